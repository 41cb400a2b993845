#pragma once
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

class LoadJsonData;
class SwipeMatch;

enum class LevelState { Locked = 0, Unlocked = 1, Completed = 2 };

/// The settings key of a level's state ("LevelState_" and its index).
std::string LevelStateKey(int levelIndex);

/// Level progress and the level-select buttons; one instance for the whole run.
class LevelManager : public Component {
 public:
  static Ref<LevelManager> Instance;
  static int level_id;

  Ref<LoadJsonData> data;
  Ref<SwipeMatch> swipeMatch;
  PrefabRef buttonPrefab;
  Ref<GameObject> contentParent;
  int numberOfLevels = 0;
  SpriteRef lockedSprite, unlockedSprite, completedSprite;
  std::vector<LevelState> levelStates;

  /// The kept instance's handle goes with its world, so a later world never reads a dead one.
  ~LevelManager() override;
  void Awake() override;
  void OnEnable() override;
  void MarkLevelAsCompleted(int levelIndex);
  void UnlockNextLevel(int levelIndex);
  void OnLevelButtonClicked(int levelIndex);
  void LoadLevelProgress();
  void SaveLevelProgress();
  void GenerateLevelButtons();

 private:
  Ref<LevelManager> self_;  // this instance as it was kept; compared without reading the world
};

}  // namespace spindle
