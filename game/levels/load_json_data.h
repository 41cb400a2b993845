#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "game/levels/level_records.h"
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

class SwipeMatch;

/// Marker on every ice ball and trap cell: the cell it covers.
class Iceball final : public Component {
 public:
  int row = 0;
  int col = 0;
};

/// Loads the level file and places a level on a fresh board.
class LoadJsonData : public Component {
 public:
  std::vector<Level> levels;
  bool levelsLoaded = false;  ///< false while `levels` is unset (no file, or a file that did not parse); read
                              ///< by the fuzz checks
  int totalLevels = 0;
  PrefabRef iceBallPrefab;
  PrefabRef trapCellPrefab;
  PrefabRef winCondPrefab;
  Ref<GameObject> WinCondParent;
  Ref<Label> totalMovesText;
  Ref<Label> levelnum;
  std::vector<SpriteRef> BallTypesSprites;
  std::vector<Ref<GameObject>> iceBalls;
  std::vector<Ref<GameObject>> trapCells;
  Ref<SwipeMatch> swipeMatch;

  void Start() override;   // loading (level_file.cpp)
  void Update() override;  // the T key (level_setup.cpp)
  void LoadLevels();       // level_file.cpp
  /// Loads the level list from the level file's text, logging every problem found in it.
  void LoadLevelsFromText(std::string_view text);
  void SetupLevel(int currentLevel);
  void RefreshData();
  void SetGlassAndTrap();
  void AssignMaterial(GameObject* ball, const std::string& _tag, int ball_id);

  /// The level at that index, or null when there is none.
  Level* LevelAt(int index);
  const Level* thisLevelRecord() const { return thisLevel; }

 private:
  Level* thisLevel = nullptr;
};

}  // namespace spindle
