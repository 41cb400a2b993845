#pragma once
// Many bot plays of many levels, spread over worker processes, and their figures.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless/bot.h"

namespace spindle {

/// One play to make: which bot, which level (0-based index), which play of that level.
struct PlayTask {
  BotKind bot = BotKind::Greedy;
  int level = 0;
  int play = 0;
};

/// A finished play as a worker reports it.
struct PlayRecord {
  PlayTask task;
  PlayResult result;
};

struct SimulateOptions {
  std::optional<std::string> levelsFile;
  std::optional<std::string> levelsText;  ///< the file's text, read once for every play
  uint64_t seed = 1;
  int jobs = 1;
};

/// Plays every task in `jobs` forked workers (1: in this process). Each task's play is seeded from
/// (seed, level, play) alone, so the records do not depend on the number of workers.
/// `onRecord` is called in this process for every record as it arrives; `stop` is polled and
/// ends the run early (the records so far are kept). Returns the records, sorted by task.
std::vector<PlayRecord> RunPlays(const SimulateOptions& options, const std::vector<PlayTask>& tasks,
                                 const std::function<void(const PlayRecord&)>& onRecord,
                                 const std::function<bool()>& stop);

/// The figures of one bot on one level.
struct LevelFigures {
  BotKind bot = BotKind::Greedy;
  int level = 0;
  int levelNumber = 0;
  int plays = 0, wins = 0, losses = 0, errors = 0;
  double winRate = 0, winLow = 0, winHigh = 0;  ///< with its 95 % (Wilson) interval
  double movesMedianWins = 0, movesP90Wins = 0;
  double scoreMedian = 0;
  /// The 30th, 60th and 90th percentiles (nearest rank) of the stars scores of wins (the points
  /// and the bonus for the moves left): the level's one-, two- and three-star thresholds when
  /// they are set from the greedy bot's wins.
  double starsScoreP30 = 0, starsScoreP60 = 0, starsScoreP90 = 0;
  /// The goal most often left open in losses: its index (-1 for none), name, how many losses
  /// left it open and the median of its Done there, out of its Need.
  int openGoal = -1;
  std::string openGoalName;
  int openGoalLosses = 0;
  double openGoalDoneMedian = 0;
  int openGoalNeed = 0;
  double playSeconds = 0;  ///< summed over the plays
  std::string firstError;
  std::vector<int> openByGoal;                   ///< raw count of losses leaving each goal open
  std::vector<std::pair<int, int>> winsByMoves;  ///< (moves used, wins), ascending
};

/// Wilson score interval for `wins` of `n` at 95 %.
void WilsonInterval(int wins, int n, double& low, double& high);

/// The figures of each (bot, level) pair present in the records, in task order.
/// `goalNames[level][k]` names win condition k of each level.
std::vector<LevelFigures> Summarise(const std::vector<PlayRecord>& records,
                                    const std::vector<int>& levelNumbers,
                                    const std::vector<std::vector<std::string>>& goalNames);

/// The figures as one JSON object: what the plays gave, nothing of how fast they ran, so that
/// one seed gives the same object whatever the number of workers.
nlohmann::json FiguresJson(const LevelFigures& f);

/// An SVG chart of win rate by level with the intervals, one series per bot.
std::string WinRateChart(const std::vector<LevelFigures>& figures);

}  // namespace spindle
