#pragma once
// The headless driver: one JSON command in, exactly one JSON answer out.
#include <cstddef>
#include <istream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hosts/common/file_text.h"
#include "hosts/headless/headless_game.h"
#include "platform/input.h"

namespace spindle {

namespace play {
class PlayState;
}

/// A hash of a game's course: every sphere's tag and cell in its tower's order, the ice balls
/// and trap cells, points, moves, the countdown and the turn's flags (positions are left out:
/// they are drawing, and the trigonometry behind them may differ in the last bit between C
/// libraries). The same game gives the same hash on every build, with a scene or without one.
std::string StateHash(const play::PlayState& play);

/// The drag of a swipe `dir` ("left", "right", "up", "down") of `pixels` on screen (y up), or
/// nullopt for any other direction.
std::optional<glm::vec2> SwipeVector(const std::string& dir, float pixels);

/// The longest command line the driver reads, in bytes without its newline: room for a `new`
/// whose "levelsText" holds a level file of the largest size (kLevelFileMaxBytes), with its
/// quotes and line ends escaped. A longer line is answered with an error and not kept.
inline constexpr std::size_t kCommandMaxBytes = 4 * kLevelFileMaxBytes;

/// The answer to a command line longer than kCommandMaxBytes.
std::string CommandTooLongAnswer();

/// Reads the next line of `in` into `line`, without its newline; false at the end of the input.
/// Of a line longer than kCommandMaxBytes only the first kCommandMaxBytes + 1 bytes are kept
/// (the rest is read and dropped), which Driver::Handle refuses for their length.
bool ReadCommandLine(std::istream& in, std::string& line);

class Driver {
 public:
  /// A driver on files: the packaged assets, settings in memory for the driver's lifetime
  /// (they persist across `new`, as a file does across launches) unless a settings file is named.
  explicit Driver(HeadlessOptions defaults);
  /// A driver whose every launch (the first, and each `new`) gets its services from `services`.
  Driver(HeadlessOptions defaults, ServicesFor services);
  ~Driver();
  /// One line of input → one line of output (no newline). A line longer than kCommandMaxBytes
  /// or nested deeper than kRecordMaxDepth is refused with an error answer. Never throws.
  std::string Handle(const std::string& line);
  /// The same on parsed JSON; errors answer {"error": "..."}.
  nlohmann::json Command(const nlohmann::json& cmd);
  HeadlessGame& game() { return *game_; }
  /// The state object (see docs/driver.md); with `only`, just those parts.
  nlohmann::json State(const std::set<std::string>* only = nullptr);
  /// The names of the state object's parts.
  static const std::vector<std::string>& StateFields();
  /// A hash of the game's course (tags, cells, overlays, points, moves, countdown, flags), the
  /// same on every build of the game for the same game.
  std::string Hash();

 private:
  nlohmann::json Dispatch(const nlohmann::json& cmd);
  void NewGame(const nlohmann::json& cmd);
  /// Advances one frame with the driver's pointer applied.
  void Frame();
  void PointerTo(glm::vec2 p);
  nlohmann::json Swipe(const nlohmann::json& cmd);
  nlohmann::json Drag(glm::vec2 from, glm::vec2 to, int frames);
  nlohmann::json Tap(const nlohmann::json& cmd);
  nlohmann::json Call(const std::string& method);
  nlohmann::json SetTags(const nlohmann::json& cmd);
  nlohmann::json SetField(const nlohmann::json& cmd);
  nlohmann::json StateOf(const nlohmann::json& fields);

  /// The pointer as the driver holds it between commands (also touch 0 while held).
  struct Pointer {
    bool held = false;
    glm::vec2 pos{0.0f};
    glm::vec2 delta{0.0f};
    bool down = false, up = false;
    TouchPhase phase = TouchPhase::Began;
  } pointer_;
  HeadlessOptions defaults_;
  ServicesFor services_;
  std::unique_ptr<HeadlessGame> game_;
};

}  // namespace spindle
