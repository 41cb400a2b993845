#pragma once
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

class SwipeMatch;

/// Recolours a fresh board until no tower and no row holds a line, then reveals it.
class GridMatchFixer : public Component {
 public:
  bool ShowActualLevels = false;
  std::vector<PrefabRef> InnerObjects;
  Ref<GameObject> LevelData;
  Ref<GameObject> WaitScreen;

  void Start() override;
  void Fix();
  void CheckForMatches();
  void DisplayGrid();
  void PlaceInnerObjects();
  void ChangeColor(GameObject* sphere);

 private:
  Ref<SwipeMatch> swipeMatch;
};

}  // namespace spindle
