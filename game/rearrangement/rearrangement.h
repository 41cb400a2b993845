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
  /// Slides a sphere of tower `newCol` from `start` to `end`, both positions in that tower
  /// (towers stand still, so the straight line is the same one as in the world), and files it
  /// under (newRow, newCol) when the slide ends.
  Task MoveObject(Ref<GameObject> obj, glm::vec3 start, glm::vec3 end, float duration, int newRow,
                  int newCol);
  void ReorderSpheresInTower(int towerCol);
  glm::vec3 CalculateEndPosition(int row) const;
  // regeneration.cpp
  Task CheckAndFillTraps();
  Task regenerate();
  void CreateChild(GameObject* sphere);
};

}  // namespace spindle
