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
  /// The level is one of the curve's hard steps: its tile and its start say "Hard".
  bool Hard = false;
};

/// What each move left at a win adds to the score its stars are counted from; the points shown
/// and recorded stay as the rules count them.
inline constexpr int kStarPointsPerMoveLeft = 250;

/// The score a win's stars are counted from: its points and a bonus for each move left.
inline int StarsScore(int points, int movesLeft) {
  return points + kStarPointsPerMoveLeft * (movesLeft > 0 ? movesLeft : 0);
}

/// Stars a win earns on `level`: one for each threshold its stars score reaches, and at least the
/// one that the win itself earns; 0 on a level without thresholds.
inline int StarsEarned(const Level& level, int points, int movesLeft) {
  if (level.Stars.empty()) return 0;
  const int score = StarsScore(points, movesLeft);
  int stars = 0;
  for (int threshold : level.Stars) stars += score >= threshold ? 1 : 0;
  return stars > 1 ? stars : 1;
}

struct LevelWrapper {
  std::vector<Level> Levels;
};

/// A ball's "row,col" (spaces around a number and a leading '+' are allowed; pieces after
/// the second are ignored); none when the first two pieces are not decimal integers.
std::optional<std::pair<int, int>> ParseCoordinates(std::string_view text);

}  // namespace spindle
