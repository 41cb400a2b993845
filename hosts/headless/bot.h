#pragma once
// Level bots: players that choose swaps on the rules' board, and play a level either through
// the real game in this process (a finger's press, drag and release, frame by frame) or on the
// rules alone, with no scene at all. Both ways play the same game frame for frame.
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/play/play_state.h"
#include "game/rules/moves.h"
#include "platform/services.h"

namespace spindle {

class HeadlessGame;

enum class BotKind { Random, Greedy };

/// "random" or "greedy"; nullopt for any other name.
std::optional<BotKind> ParseBotKind(const std::string& name);
const char* BotName(BotKind kind);

/// Progress a swap would make on the open goals (each counted up to what it still needs).
int GoalProgress(const rules::Match& match, const rules::SwapResult& result,
                 const std::vector<WinCondition>& goals);

/// The choice of a move on a board. `random`: a uniformly drawn swap that clears something,
/// or any swap when none does. `greedy`: the swap with the most goal progress, then the most
/// specials made, then the most points; ties drawn from the seeded source.
class BotPlayer {
 public:
  BotPlayer(BotKind kind, uint64_t seed) : kind_(kind), random_(seed) {}
  BotKind kind() const { return kind_; }
  /// Nullopt when the board allows no swap at all (`refused` swaps left out).
  std::optional<rules::Move> Choose(const rules::Match& match, rules::MoveFinder& finder,
                                    const std::vector<WinCondition>& goals,
                                    const std::vector<rules::Move>& refused = {});

 private:
  BotKind kind_;
  Random random_;
};

/// The goals of the level being played, as they stand.
std::vector<WinCondition> Goals(const rules::Match& match);

/// A finger on the game's input service: what a player's touch would give it, one frame at a time.
class BotHand {
 public:
  explicit BotHand(HeadlessGame& game) : game_(game) {}
  /// Turns the camera (for free, as an orbit would) until the sphere at (row, col) is the one
  /// the pointer ray through its centre hits, then swipes it `dir` past the threshold.
  /// False, with nothing done to the board, when the sphere cannot be brought under the finger.
  bool Swipe(int row, int col, const std::string& dir);
  /// Frames a swipe takes: the press, the drag, the release.
  static constexpr int kDragFrames = 4;

 private:
  bool Reachable(int row, int col, glm::vec2& screen);
  void Frame(glm::vec2 pointer, bool down, bool held, bool up, glm::vec2 delta);
  HeadlessGame& game_;
};

/// One player's turn at rest: nothing moving, input open, or the level decided.
enum class Rest { Open, Decided, Stuck };

/// How a play is played: through the whole game (its scene, its input, its frames), or on the
/// rules alone, skipping the game time nothing waits on.
enum class Way { WholeGame, Rules };

/// The outcome of one play of a level.
struct PlayResult {
  bool won = false;
  int moves = 0;  ///< moves used (the move counter at the decision)
  int score = 0;  ///< points at the decision
  /// Each win condition's Done and Need at the decision, in the level's order.
  std::vector<std::pair<int, int>> goals;
  std::string error;         ///< set when the play could not be finished (the game stuck, no move possible)
  double choiceSeconds = 0;  ///< time spent in the bot's own choice (reading the board included)
  double totalSeconds = 0;
  int64_t frames = 0;
  std::vector<rules::Move> swaps;  ///< every swap the bot made, in order
  std::string hash;                ///< the game's hash when the level was decided (or the play ended)
};

struct PlayOptions {
  std::optional<std::string> levelsFile;
  std::optional<std::string> levelsText;  ///< the level file's text itself, in its place
  int level = 0;
  BotKind bot = BotKind::Greedy;
  uint64_t seed = 1;  ///< the play's seed: the game's random source and the bot's come from it
  Way way = Way::Rules;
  bool hash = false;  ///< the result carries the game's hash at its end
};

/// The seed of play `play` of level `level` in a run seeded `seed`: the same whichever worker plays it.
uint64_t PlaySeed(uint64_t seed, int level, int play);

/// Plays one level from a fresh launch of the game until it is won or lost.
PlayResult PlayLevel(const PlayOptions& options);
/// The level file's text as the whole game reads it: the options' own, or the file's (read now:
/// many plays of one file read it once and hand the text to each).
std::string LevelsTextOf(const PlayOptions& options);

/// Starts level `index` of a whole game as its level button does and waits until input opens;
/// false (with the reason) when the level cannot be started.
bool StartLevel(HeadlessGame& game, int index, std::string& why);
/// Advances a whole game's frames until the turn under way comes to rest, at most `maxFrames`.
Rest WaitForRest(HeadlessGame& game, int maxFrames);

}  // namespace spindle
