#pragma once
// The level file's records. Constructors set nothing beyond zero values; the file is read
// into them by ReadLevelFile (level_check.h), which says what a missing field becomes.
#include <string>
#include <vector>

namespace spindle {

struct Enhanced {
  bool isHorizontal = false;
};

struct Ball {
  std::string Coordinates;
  std::string Type;
  bool isEnhanced = false;
  spindle::Enhanced Enhanced;
  std::string Cell;
};

struct WinCondition {
  std::string Ball;
  std::string Cell;
  int Need = 0;
  int Done = 0;
};

struct Level {
  int LevelNumber = 0;
  std::vector<std::string> Colors;
  int MaxMoves = 0;
  std::vector<spindle::Ball> Balls;
  std::vector<WinCondition> WinConditions;
};

struct LevelWrapper {
  std::vector<Level> Levels;
};

}  // namespace spindle
