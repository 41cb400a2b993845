// The same seed, level file and inputs give the same game: 200 scripted turns at the fixed frame
// time reach a recorded hash of the state. The browser test plays the same script in the page
// and against the native driver, and compares the two.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

// Recorded from this script; a change of play (how boards are coloured, a rule's course) changes
// it, and whoever makes that change records it again.
constexpr const char* kRecordedHash = "9983e084195f3880";

/// The phone of the browser test: 390 x 844 CSS pixels at device scale 3.
constexpr glm::vec2 kPhoneCanvas{1170.0f, 2532.0f};

/// The campaign's levels as the hash was recorded on them (the shipped file is tuned anew).
std::string RecordedCampaign() {
  std::ifstream in(std::string(SPINDLE_TEST_FIXTURES) + "/campaign_40.json");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The scripted game, as the browser test plays it: seed 2026 on the recorded campaign,
/// level 1 started as its button would, then `turns` turns, each a swipe on the first sphere
/// the camera sees in an order of cells that moves on every turn, and the turn's course.
class DeterminismTest : public DriverTest {
 protected:
  json Run(const json& cmd) {
    GameWorld().screenSize = kPhoneCanvas;
    return driver->Command(cmd);
  }
  /// `settings`: the player's choices in the store before the game starts.
  std::string Play(int turns, const std::map<std::string, int>& settings = {}) {
    driver = std::make_unique<Driver>(HeadlessOptions{});
    for (const auto& [key, value] : settings) GameWorld().settings().SetInt(key, value);
    moves = levels = 0;
    for (const json& cmd :
         {json{{"cmd", "new"}, {"seed", 2026}, {"levelsText", RecordedCampaign()}},
          json{{"cmd", "advance"}, {"frames", 1}}, json{{"cmd", "set"}, {"field", "level_id"}, {"value", 0}},
          json{{"cmd", "call"}, {"method", "ShowFade"}}, json{{"cmd", "advance"}, {"seconds", 4.2}}})
      EXPECT_FALSE(Run(cmd).contains("error")) << cmd.dump();
    static const char* const kDirs[] = {"left", "right", "up", "down"};
    constexpr int kCells = kTowers * kRows;
    for (int t = 0; t < turns; ++t) {
      // A decided level is started again, as a player taps its button again.
      if (Run({{"cmd", "state"}, {"fields", {"screens"}}})["screens"]["GameoverScreen"].get<bool>()) {
        ++levels;
        for (const json& cmd :
             {json{{"cmd", "set"}, {"field", "level_id"}, {"value", 0}},
              json{{"cmd", "call"}, {"method", "ShowFade"}}, json{{"cmd", "advance"}, {"seconds", 4.2}}})
          EXPECT_FALSE(Run(cmd).contains("error")) << cmd.dump();
      }
      for (int k = 0; k < kCells; ++k) {
        const int cell = (t * 37 + k * 11) % kCells, row = cell % kRows, col = cell / kRows;
        const json at = Run({{"cmd", "locate"}, {"row", row}, {"col", col}});
        if (at.contains("error") || !at["visible"].get<bool>()) continue;
        moves += !Run({{"cmd", "swipe"}, {"row", row}, {"col", col}, {"dir", kDirs[(t + k) % 4]}})
                      .contains("error");
        break;
      }
      Run({{"cmd", "advance"}, {"seconds", 1.5}});
    }
    return Run({{"cmd", "hash"}})["hash"].get<std::string>();
  }
  int moves = 0;   ///< swipes made
  int levels = 0;  ///< levels started again
};

TEST_F(DeterminismTest, TwoHundredScriptedTurnsReachTheRecordedHash) {
  const std::string first = Play(200);
  EXPECT_GE(moves, 150) << "the script swipes on most turns";
  EXPECT_GE(levels, 3) << "the script plays through several levels";
  EXPECT_EQ(first, Play(200)) << "the same game twice in one process";
  EXPECT_EQ(first, kRecordedHash);
}

TEST_F(DeterminismTest, ThePlayersLooksAndFeelChoicesLeaveTheHashAsRecorded) {
  // Motion reduced and vibration off change how the game looks and feels, never its course.
  EXPECT_EQ(Play(200, {{"ReducedMotion", 1}, {"VibrateOn", 0}}), kRecordedHash);
  EXPECT_GE(moves, 150);
}

TEST_F(DeterminismTest, TheHashFollowsTheGamesCourse) {
  Launch(json::array({LevelJson()}));
  BuildBoard();
  const std::string before = Cmd({{"cmd", "hash"}})["hash"].get<std::string>();
  EXPECT_EQ(Cmd({{"cmd", "hash"}})["hash"], before) << "reading it changes nothing";
  EXPECT_EQ(before.size(), 16u);
  struct Case {
    const char* name;
    json cmd;
  };
  const Case cases[] = {
      {"a tag", {{"cmd", "set_tags"}, {"towers", json::array({json::array({"Cyan"})})}}},
      {"points", {{"cmd", "set"}, {"field", "currentPoints"}, {"value", 7}}},
      {"moves", {{"cmd", "set"}, {"field", "moveCount"}, {"value", 3}}},
      {"a flag", {{"cmd", "set"}, {"field", "gameState"}, {"value", true}}},
      {"the countdown", {{"cmd", "set"}, {"field", "timeRemaining"}, {"value", 12.5}}},
  };
  std::string last = before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cmd(c.cmd);
    const std::string now = Cmd({{"cmd", "hash"}})["hash"].get<std::string>();
    EXPECT_NE(now, last);
    last = now;
  }
}

TEST_F(DriverTest, StateAnswersOnlyTheNamedParts) {
  Launch(json::array({LevelJson()}));
  BuildBoard();
  const json whole = State();
  const json some = Cmd({{"cmd", "state"}, {"fields", {"flags", "moveCount", "towers"}}});
  EXPECT_EQ(
      some,
      (json{{"flags", whole["flags"]}, {"moveCount", whole["moveCount"]}, {"towers", whole["towers"]}}));
  json every = json::array();
  for (const auto& [key, value] : whole.items()) every.push_back(key);
  EXPECT_EQ(Cmd({{"cmd", "state"}, {"fields", every}}), whole) << "every part by name is the whole state";
  EXPECT_EQ(Cmd({{"cmd", "state"}, {"fields", json::array()}}), json::object());
  for (const json& bad :
       {json{{"cmd", "state"}, {"fields", {"flags", "nope"}}}, json{{"cmd", "state"}, {"fields", "flags"}},
        json{{"cmd", "state"}, {"fields", {3}}}}) {
    SCOPED_TRACE(bad.dump());
    EXPECT_TRUE(driver->Command(bad).contains("error"));
  }
}

}  // namespace
}  // namespace spindle::testing
