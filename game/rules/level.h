#pragma once
// The level file's records. Constructors set nothing beyond zero values; the file is read
// into them by ReadLevelFile (game/levels/level_check.h), which says what a missing field becomes.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
  /// Score thresholds of one, two and three stars, ascending; empty when the level shows no stars.
  std::vector<int> Stars;
};

/// Stars a score earns on `level`: one for each threshold it reaches, 0 without thresholds.
inline int StarsEarned(const Level& level, int score) {
  int stars = 0;
  for (int threshold : level.Stars) stars += score >= threshold ? 1 : 0;
  return stars;
}

struct LevelWrapper {
  std::vector<Level> Levels;
};

/// A ball's "row,col" (spaces around a number and a leading '+' are allowed; pieces after
/// the second are ignored); none when the first two pieces are not decimal integers.
std::optional<std::pair<int, int>> ParseCoordinates(std::string_view text);

}  // namespace spindle
