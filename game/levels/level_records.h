#pragma once
// The level file's records. Constructors set nothing beyond zero values; a field the
// file leaves out keeps that value.
#include <nlohmann/json.hpp>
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

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Enhanced, isHorizontal)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Ball, Coordinates, Type, isEnhanced, Enhanced, Cell)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(WinCondition, Ball, Cell, Need, Done)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Level, LevelNumber, Colors, MaxMoves, Balls, WinConditions)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(LevelWrapper, Levels)

}  // namespace spindle
