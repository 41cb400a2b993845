#pragma once
// Level bots: players that choose swaps on the rules' board, and the play of a level by one of
// them on a course (a game that takes swipes frame by frame): the rules alone here, with no
// scene at all, or the whole game (hosts/headless/bot.h). Both ways play the same game frame
// for frame.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/play/play_state.h"
#include "game/rules/match.h"
#include "game/rules/moves.h"
#include "platform/services.h"

namespace spindle {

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

/// The sphere a finger on (row, col) picks: the one of tower `col` filed there; null when none.
const rules::Sphere* SphereUnder(const rules::Board& board, int row, int col);

/// Frames a bot's swipe drags for between its press and its release, as a finger would.
inline constexpr int kDragFrames = 4;

/// One player's turn at rest: nothing moving, input open, or the level decided.
enum class Rest { Open, Decided, Stuck };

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

/// The game a bot plays, one way or the other.
class Course {
 public:
  virtual ~Course() = default;
  virtual play::PlayState& play() = 0;
  virtual void Step() = 0;
  virtual int64_t frame() const = 0;
  virtual float dt() const = 0;
  /// The press, the drag and the release of a swipe of (row, col) `dir`; false when the sphere
  /// cannot be brought under the finger.
  virtual bool Swipe(int row, int col, const std::string& dir) = 0;
  /// What the game logged since is nobody's: let it go.
  virtual void Forget() {}
};

/// The board a course is played on: its size and the rules' times (the scene's values).
struct CourseShape {
  int towers = 8;
  int rows = 11;
  rules::Timing timing;
};

/// On the rules alone: the same frames in the same order as the game runs them (the input, the
/// reshuffle's look and the countdown, then the rules' due routines, then the end of the frame),
/// with no scene, no log and no events.
class RulesCourse final : public Course {
 public:
  RulesCourse(uint64_t seed, const std::vector<Level>& levels, const CourseShape& shape);
  play::PlayState& play() override { return play_; }
  void Step() override { Frame(); }
  int64_t frame() const override { return play_.match.agenda.clock.frame; }
  float dt() const override { return dt_; }
  bool Swipe(int row, int col, const std::string& dir) override;

 private:
  void Frame();
  template <class Input>
  void Frame(Input input);
  void Run();
  Random random_;
  MemorySettingsStore store_;
  play::PlayState play_;
  float dt_ = 1.0f / 60.0f;
  bool quiet_ = false;  ///< nothing ran in the last frame
  rules::Agenda::Outlook outlook_;
};

/// Starts level `index` on a course as its level button does and waits until input opens;
/// false (with the reason in `why`) when the level cannot be started.
bool StartOn(Course& course, int index, std::string& why);
/// Advances a course's frames until the turn under way comes to rest, at most `maxFrames`.
Rest WaitOn(Course& course, int maxFrames);

/// A well-mixed 64-bit value of `x` (SplitMix64's finaliser).
uint64_t SplitMix(uint64_t x);
/// The seed of play `play` of level `level` in a run seeded `seed`: the same whichever worker plays it.
uint64_t PlaySeed(uint64_t seed, int level, int play);

/// Plays level `level` on a fresh course (its first frame not yet run) with bot `kind`, its
/// choices drawn from `seed`, until the level is won or lost. `seconds`, when given, reads a
/// clock for the result's timings.
PlayResult PlayOn(Course& course, int level, BotKind kind, uint64_t seed, double (*seconds)() = nullptr);

}  // namespace spindle
