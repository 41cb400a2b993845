#pragma once
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

class SwipeMatch;

/// A position as the log writes it: "(x, y, z)", each with two decimals as "%.2f" gives them.
std::string VectorText(glm::vec3 v);

/// Settles the towers after a clearing and regenerates the empty rows.
class Rearrangement final : public Component {
 public:
  Ref<SwipeMatch> swipeMatch;
  float RearrangementTime = 0.25f;
  Ref<Label> status;  ///< kept from the game's rules; no code reads or writes it
  std::vector<int> missingRows;
  PrefabRef spherePrefab;
  bool fromrearrange = false;

  void Start() override;
  void Update() override;
  void CheckEachColumnForRearrangment();
  void RemoveDuplicates();
  bool CheckTrap(GameObject* sphere) const;
  void ResetButton();

  // settling.cpp
  Task Mover();
  /// One sphere's slide in a settle pass: from `start` to `end`, both positions in the tower of
  /// `newCol` (towers stand still, so the straight line is the same one as in the world), then
  /// filed under (newRow, newCol).
  struct Slide {
    Ref<GameObject> obj;
    glm::vec3 start, end;
    int newRow, newCol;
    bool inPlace = false;  ///< it starts where it ends (set by MoveObject)
  };
  /// The slides of one settle pass, in step over `duration` seconds, and each sphere filed when
  /// they end, in the order the pass began them. The same, frame by frame, as a sequence of its
  /// own for every slide: they all begin in one frame, last as long and follow one another within
  /// a frame; one sequence keeps a pass of many slides that stay in place from costing a
  /// sequence's step per sphere and frame.
  Task MoveObject(std::vector<Slide> slides, float duration);
  /// The end of a slide: the sphere at `end`, then filed in its tower and the tower sorted.
  void FileSphere(const Slide& slide);
  void ReorderSpheresInTower(int towerCol);
  glm::vec3 CalculateEndPosition(int row) const;
  // regeneration.cpp
  Task CheckAndFillTraps();
  Task regenerate();
  void CreateChild(GameObject* sphere);
};

}  // namespace spindle
