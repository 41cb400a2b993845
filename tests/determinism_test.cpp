// The same seed, level file and inputs give the same game: 200 scripted turns at the fixed frame
// time reach a recorded hash of the state. The browser test plays the same script in the page.
#include <string>

#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

// Recorded from this script; a change of play (how boards are coloured, a rule's course) changes
// it, and whoever makes that change records it again.
constexpr const char* kRecordedHash = "fa2f896612523d18";

/// The scripted game: seed 2026 on the level of `levelJson`, started as a level button would,
/// then `turns` swipes, each on the first sphere the camera sees in an order that moves on
/// every turn, each followed by the turn's course.
class DeterminismTest : public DriverTest {
 protected:
  std::string Play(int turns) {
    json level = LevelJson({"Red", "Blue", "Green", "Yellow", "Purple"}, 999,
                           json::array({json{{"Coordinates", "2,3"}, {"Type", "Blue"}, {"isEnhanced", false},
                                             {"Cell", "Glass"}},
                                        json{{"Coordinates", "5,1"}, {"Type", "Green"}, {"isEnhanced", false},
                                             {"Cell", "Trap"}}}),
                           json::array({json{{"Ball", "Red"}, {"Cell", ""}, {"Need", 100000}}}));
    Launch(json::array({level}), 2026);
    StartLevel();
    static const char* const kDirs[] = {"left", "right", "up", "down"};
    moves = 0;
    for (int turn = 0; turn < turns; ++turn) {
      for (int k = 0; k < kTowers * kRows; ++k) {
        const int cell = (turn * 37 + k * 11) % (kTowers * kRows);
        const json at = driver->Command({{"cmd", "locate"}, {"row", cell % kRows}, {"col", cell / kRows}});
        if (at.contains("error") || !at["visible"].get<bool>()) continue;
        const json swipe = driver->Command({{"cmd", "swipe"},
                                            {"row", cell % kRows},
                                            {"col", cell / kRows},
                                            {"dir", kDirs[(turn + k) % 4]}});
        EXPECT_FALSE(swipe.contains("error")) << swipe.dump();
        break;
      }
      Advance(1.5);
    }
    moves = State()["moveCount"].get<int>();
    return Cmd({{"cmd", "hash"}})["hash"].get<std::string>();
  }
  int moves = 0;
};

TEST_F(DeterminismTest, TwoHundredScriptedTurnsReachTheRecordedHash) {
  const std::string first = Play(200);
  EXPECT_GT(moves, 50) << "the script makes real moves";
  EXPECT_EQ(first, Play(200)) << "the same game twice in one process";
  EXPECT_EQ(first, kRecordedHash);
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
  EXPECT_EQ(some, (json{{"flags", whole["flags"]}, {"moveCount", whole["moveCount"]}, {"towers", whole["towers"]}}));
  json every = json::array();
  for (const auto& [key, value] : whole.items()) every.push_back(key);
  EXPECT_EQ(Cmd({{"cmd", "state"}, {"fields", every}}), whole) << "every part by name is the whole state";
  EXPECT_EQ(Cmd({{"cmd", "state"}, {"fields", json::array()}}), json::object());
  for (const json& bad : {json{{"cmd", "state"}, {"fields", {"flags", "nope"}}}, json{{"cmd", "state"}, {"fields", "flags"}},
                          json{{"cmd", "state"}, {"fields", {3}}}}) {
    SCOPED_TRACE(bad.dump());
    EXPECT_TRUE(driver->Command(bad).contains("error"));
  }
}

}  // namespace
}  // namespace spindle::testing
