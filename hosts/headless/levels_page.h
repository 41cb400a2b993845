#pragma once
// The campaign's page (docs/levels.md): every level's content and measured figures, the curve's
// checks and how the star thresholds were set, made from a simulate run so that it always shows
// the file that ships.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/rules/level.h"
#include "hosts/headless/simulate.h"

namespace spindle {

/// What first appears in each level of a list, in the order of the list: a colour count not
/// played before, a kind of goal, ice balls, trap cells, preset line clearers, goals of several
/// kinds at once. An entry is empty when a level brings nothing new.
std::vector<std::vector<std::string>> NewInLevels(const std::vector<Level>& levels);

/// The star thresholds a level's greedy wins give: the 30th, 60th and 90th percentiles of their
/// scores, rounded down to whole points, each raised where needed to one point above the one
/// before (thresholds ascend). None without wins.
std::optional<std::array<int, 3>> MeasuredStars(const LevelFigures& greedy);

/// A level counts as hard when the top of its greedy 95 % interval lies below the bottom of each
/// neighbour's (the first and last level have one neighbour).
std::vector<int> ClearlyHarderThanNeighbours(const std::vector<LevelFigures>& greedy);

/// The curve the campaign is tuned to, set with the greedy and the player bot together: the
/// greedy bot finds the best swap anywhere, the player bot plays more as a person does, and a
/// new player does worse than either.
struct CurveBands {
  int fewestMoves = 8;  ///< no level gives fewer moves
  int easyUpTo = 9;     ///< levels 1 to this one are the easy start
  double easyGreedy = 0.85, easyPlayer = 0.70;
  int firstHard = 10, hardEvery = 5;  ///< the hard levels: 10, 15, 20, ...
  double hardGreedyLow = 0.45, hardGreedyHigh = 0.60;
  double hardPlayerLow = 0.20, hardPlayerHigh = 0.45;
  double otherGreedy = 0.65, otherPlayer = 0.45;  ///< the levels past the start that are not hard
};

/// One check of the curve, as the page states it: what is checked, whether it holds, and the
/// figures that show it.
struct CurveCheck {
  std::string what;
  bool holds = false;
  std::string detail;
};

/// The curve's checks of a run's figures (either bot may be missing: its checks say so).
std::vector<CurveCheck> CheckCurve(const std::vector<Level>& levels, const std::vector<LevelFigures>& figures,
                                   const CurveBands& bands = {});

struct LevelsPageInput {
  std::vector<Level> levels;          ///< as the game reads them, "Stars" too
  std::vector<std::string> notes;     ///< the designer's line per level (may be empty)
  std::vector<LevelFigures> figures;  ///< of the run, both bots or one
  std::string levelsFile;             ///< as named on the command line
  std::string chartLink;              ///< the chart, relative to the page; empty: none
  std::string command;                ///< the command that makes the page
  int plays = 0;
  uint64_t seed = 1;
};

/// The page in Markdown.
std::string LevelsPage(const LevelsPageInput& input);

/// Reads the designer's notes: lines "N: text" (N counts levels from 1); blank lines and lines
/// starting with '#' are skipped. `error` names the first line that is neither.
std::vector<std::string> ParseLevelNotes(const std::string& text, size_t levelCount, std::string& error);

}  // namespace spindle
