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

enum class BotKind { Random, Greedy, Player };

/// "random", "greedy" or "player"; nullopt for any other name.
std::optional<BotKind> ParseBotKind(const std::string& name);
const char* BotName(BotKind kind);

/// Progress a swap would make on the open goals (each counted up to what it still needs).
int GoalProgress(const rules::Match& match, const rules::SwapResult& result,
                 const std::vector<WinCondition>& goals);

/// How the `player` bot plays: more like a person than the greedy bot.
struct PlayerHabits {
  /// Goal progress a special made is worth to it (a person plays for specials).
  int lineClearerWorth = 4;
  int colorBombWorth = 12;
  /// It sees the towers at most this far round the ring from the one it faces.
  int facingReach = 1;
  /// With nothing worth playing in view it turns the view this many towers (a swipe beside the
  /// board), at most once a move.
  int turnTowers = 3;
  /// Swaps in a hundred that it makes without a line (a slip, or a guess).
  int slipsPerHundred = 5;
};

/// The choice of a move on a board. `random`: a uniformly drawn swap that clears something,
/// or any swap when none does. `greedy`: the swap with the most goal progress, then the most
/// specials made, then the most points; ties drawn from the seeded source. `player`: among the
/// swaps it can see, the one with the most goal progress and specials made (by `PlayerHabits`),
/// then the most points; it turns the view when nothing in view is worth anything, and now and
/// then makes a swap without a line.
class BotPlayer {
 public:
  BotPlayer(BotKind kind, uint64_t seed, PlayerHabits habits = {})
      : kind_(kind), random_(seed), habits_(habits) {}
  BotKind kind() const { return kind_; }
  /// Nullopt when the board allows no swap at all (`refused` swaps left out).
  std::optional<rules::Move> Choose(const rules::Match& match, rules::MoveFinder& finder,
                                    const std::vector<WinCondition>& goals,
                                    const std::vector<rules::Move>& refused = {});
  /// The tower the player bot faces (it starts facing tower 0, as the camera does).
  int view() const { return view_; }
  /// Whether the player bot facing `view` sees both ends of a swap.
  bool Sees(const rules::Board& board, const rules::Move& m, int view) const;

 private:
  std::optional<rules::Move> ChooseAsPlayer(const rules::Match& match, const std::vector<rules::Move>& swaps,
                                            const std::vector<WinCondition>& goals);
  BotKind kind_;
  Random random_;
  PlayerHabits habits_;
  int view_ = 0;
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
  /// What the stars count at the decision: the points and the bonus for the moves left.
  int starsScore = 0;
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
