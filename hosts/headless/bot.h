#pragma once
// Level bots in this process: a finger on the whole game's input, and a level's play either
// through the real game (a finger's press, drag and release, frame by frame) or on the rules
// alone (game/play/bot.h). Both ways play the same game frame for frame.
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <string>

#include "game/play/bot.h"

namespace spindle {

class HeadlessGame;

/// A finger on the game's input service: what a player's touch would give it, one frame at a time.
class BotHand {
 public:
  explicit BotHand(HeadlessGame& game) : game_(game) {}
  /// Turns the camera (for free, as an orbit would) until the sphere at (row, col) is the one
  /// the pointer ray through its centre hits, then swipes it `dir` past the threshold.
  /// False, with nothing done to the board, when the sphere cannot be brought under the finger.
  bool Swipe(int row, int col, const std::string& dir);

 private:
  bool Reachable(int row, int col, glm::vec2& screen);
  void Frame(glm::vec2 pointer, bool down, bool held, bool up, glm::vec2 delta);
  HeadlessGame& game_;
};

/// How a play is played: through the whole game (its scene, its input, its frames), or on the
/// rules alone, skipping the game time nothing waits on.
enum class Way { WholeGame, Rules };

struct PlayOptions {
  std::optional<std::string> levelsFile;
  std::optional<std::string> levelsText;  ///< the level file's text itself, in its place
  int level = 0;
  BotKind bot = BotKind::Greedy;
  uint64_t seed = 1;  ///< the play's seed: the game's random source and the bot's come from it
  Way way = Way::Rules;
  bool hash = false;  ///< the result carries the game's hash at its end
  /// The player's choices in the whole game's settings store (the rules alone read none).
  std::map<std::string, int> settings;
};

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
