#pragma once
// The soak: a long session of bot play over many levels, with the board's rules checked after
// every turn at rest.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace spindle {

class BoardController;

/// What is wrong with a board at rest, or "" when it is whole: every tower holds `totalRows`
/// spheres, child order is row order, each sphere's `col` is its tower, every sphere stands
/// in its slot, and no two share a cell.
std::string BoardFault(const BoardController& board);

/// Live heap bytes of this process (what the allocator has handed out and not taken back).
size_t LiveHeapBytes();

/// True when a series of memory samples grows over its last half by more than noise: the
/// median of the last quarter against the median of the second quarter, beyond `slack` bytes.
bool MemoryGrows(const std::vector<size_t>& samples, size_t slack);

struct SoakOptions {
  int turns = 1000;
  uint64_t seed = 1;
  std::vector<std::string> levelFiles;  ///< played one after the other, each as one session
  /// Called once per turn at rest with the turn number (for a progress line).
  std::function<void(int)> onTurn;
};

struct SoakReport {
  int turns = 0;
  int levelsStarted = 0, wins = 0, losses = 0, refusedSwipes = 0;
  int64_t frames = 0;
  size_t memoryFirst = 0, memoryMiddle = 0, memoryLast = 0;
  /// The first broken rule ("" when none), with where it broke.
  std::string fault;
  /// The turn it broke in, from 1: a soak of this many turns with the same seed meets it again.
  int faultTurn = 0;
  std::string faultLevelFile;
  int faultLevel = -1;
  std::string faultBot;
};

/// Plays `turns` turns: greedy and random bots in turn, each level from the first, moving on
/// after a win and replaying after a loss, through the level files in order and round again.
SoakReport RunSoak(const SoakOptions& options);

}  // namespace spindle
