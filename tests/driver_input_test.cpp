// The driver takes nothing on trust: numbers are checked against their ranges before any
// conversion, fixtures name only what a board can hold and wait for the board to rest, and
// every answer is one valid JSON line, whatever bytes came in.
#include <climits>
#include <string>

#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

class DriverInputTest : public DriverTest {
 protected:
  void SetUp() override {
    Launch(json::array({LevelJson()}));
    BuildBoard();
  }
  /// Every sphere's tag, tower by tower.
  std::string Tags() {
    std::string out;
    const json st = State();
    for (const json& tower : st["towers"]) {
      for (const json& s : tower) out += s["tag"].get<std::string>() + ",";
      out += "|";
    }
    return out;
  }
  json Fields() {
    const json st = State();
    return {st["frame"], st["moveCount"], st["currentPoints"], st["level_id"], st["timer"], st["camera"]};
  }
};

TEST_F(DriverInputTest, NumbersOutsideTheirRangeAnswerAnErrorAndChangeNothing) {
  const json bad[] = {
      {{"cmd", "advance"}, {"frames", 1e10}},
      {{"cmd", "advance"}, {"frames", -1}},
      {{"cmd", "advance"}, {"seconds", 1e9}},
      {{"cmd", "advance"}, {"seconds", -0.5}},
      {{"cmd", "press"}, {"x", 3e38}, {"y", 100}},
      {{"cmd", "move"}, {"x", 100}, {"y", -3e38}},
      {{"cmd", "release"}, {"x", 1e300}, {"y", 1}},
      {{"cmd", "drag"}, {"from", {3e38, 0}}, {"to", {0, 0}}},
      {{"cmd", "drag"}, {"from", {0, 0}}, {"to", {0, 0}}, {"frames", 1e9}},
      {{"cmd", "drag"}, {"from", {0, 0}}, {"to", {0, 0}}, {"frames", 0}},
      {{"cmd", "swipe"}, {"row", 1e10}, {"col", 0}, {"dir", "left"}},
      {{"cmd", "swipe"}, {"row", 3}, {"col", 0}, {"dir", "left"}, {"pixels", 1e30}},
      {{"cmd", "locate"}, {"row", 3}, {"col", -1e12}},
      {{"cmd", "locate"}, {"level", 1e10}},
      {{"cmd", "tap"}, {"x", 1e39}, {"y", 0}},
      {{"cmd", "tap_level"}, {"index", -1e10}},
      {{"cmd", "call"}, {"method", "OnLevelButtonClicked"}, {"index", 5e9}},
      {{"cmd", "set"}, {"field", "moveCount"}, {"value", INT_MAX}},
      {{"cmd", "set"}, {"field", "moveCount"}, {"value", -1}},
      {{"cmd", "set"}, {"field", "currentPoints"}, {"value", 1e10}},
      {{"cmd", "set"}, {"field", "level_id"}, {"value", INT_MAX}},
      {{"cmd", "set"}, {"field", "timeRemaining"}, {"value", 1e39}},
      {{"cmd", "set"}, {"field", "gameState"}, {"value", 1}},
      {{"cmd", "new"}, {"seed", -1}},
      {{"cmd", "new"}, {"seed", 1.5e30}},
      {{"cmd", "new"}, {"seed", 2.5}},
      {{"cmd", "new"}, {"dt", 1e-45}},
      {{"cmd", "new"}, {"dt", 2}},
      {{"cmd", "new"}, {"levels", 7}},
  };
  for (const json& cmd : bad) {
    SCOPED_TRACE(cmd.dump());
    const json before = Fields();
    const json answer = json::parse(driver->Handle(cmd.dump()));
    EXPECT_TRUE(answer.contains("error")) << answer.dump();
    EXPECT_EQ(Fields(), before);
  }
}

TEST_F(DriverInputTest, NumbersAtTheEdgesOfTheirRangesAreTaken) {
  const json good[] = {
      {{"cmd", "advance"}, {"frames", 0}},
      {{"cmd", "advance"}, {"seconds", 0}},
      {{"cmd", "set"}, {"field", "moveCount"}, {"value", 1e9}},
      {{"cmd", "set"}, {"field", "currentPoints"}, {"value", 0}},
      {{"cmd", "set"}, {"field", "level_id"}, {"value", 0}},
      {{"cmd", "set"}, {"field", "timeRemaining"}, {"value", -1}},
  };
  for (const json& cmd : good) Cmd(cmd);
  EXPECT_EQ(State()["moveCount"], 1000000000);
  Cmd({{"cmd", "new"}, {"seed", 18446744073709551615ull}, {"dt", 1e-4}});
  EXPECT_EQ(Frames(2)["frame"], 2);
  EXPECT_NEAR(State()["time"].get<double>(), 2e-4, 1e-9);
}

TEST_F(DriverInputTest, SetTagsTakesOnlyTagsTheBoardKnowsAndChangesNothingOnARefusal) {
  const std::string before = Tags();
  const json row12 = json::array({json(std::vector<std::string>(kRows + 1, "Red"))});
  json nine = LayoutTowers({});
  nine.push_back(json::array({"Red"}));
  const json badTowers[] = {
      json::array({json::array({"Pink"})}),
      json::array({json::array({"Red", "red"})}),
      json::array({json::array({"Red", ""})}),
      json::array({json::array({"Blue", "Enhanced"})}),
      json::array({json::array({"Blue", "RowClearer:"})}),
      json::array({json::array({"Blue", "TowerClearer:Pink"})}),
      json::array({json::array({"Blue", 5})}),
      json::array({json::array({"Blue"}), "Red"}),
      row12,
      nine,
  };
  for (const json& towers : badTowers) {
    SCOPED_TRACE(towers.dump());
    const json answer = driver->Command({{"cmd", "set_tags"}, {"towers", towers}});
    EXPECT_TRUE(answer.contains("error")) << answer.dump();
    Frames(1);
    EXPECT_EQ(Tags(), before) << "a refused fixture changes no sphere, not even the first ones";
  }
  // The tags the board knows, and null, are taken.
  const json good =
      json::array({json::array({"Cyan", nullptr, "ColorBomb", "RowClearer:Red", "TowerClearer:Purple"})});
  EXPECT_EQ(Cmd({{"cmd", "set_tags"}, {"towers", good}})["changed"], 4);
}

TEST_F(DriverInputTest, SetTagsWaitsUntilTheBoardRests) {
  // Three reds up the bottom of tower 0 clear in a cascade that runs for a while.
  LayTags({{{0, 0}, "Red"}, {{1, 0}, "Red"}, {{2, 0}, "Red"}});
  Cmd({{"cmd", "call"}, {"method", "CheckAllMatches"}});
  Frames(1);
  ASSERT_TRUE(State()["flags"]["inProcess"].get<bool>());
  const json state = State();
  const json answer = driver->Command({{"cmd", "set_tags"}, {"towers", LayoutTowers({})}});
  EXPECT_TRUE(answer.contains("error")) << answer.dump();
  EXPECT_EQ(State()["towers"], state["towers"]) << "nothing was replaced mid-turn";
  Advance(3.0);  // the cascade has settled; the flag is the game's to clear
  Cmd({{"cmd", "set"}, {"field", "inProcess"}, {"value", false}});
  const json farTower =
      json::array({json::array(), json::array(), json::array(), json::array(), json::array({"Cyan"})});
  EXPECT_EQ(Cmd({{"cmd", "set_tags"}, {"towers", farTower}})["changed"], 1)
      << "a board at rest takes fixtures";
}

TEST_F(DriverInputTest, SetTagsWaitsUntilASwapsTurnIsOver) {
  // A special in place of the swiped sphere (tower 0, row 7) would take it from its partner.
  const json bombAt7 = json::array(
      {json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "ColorBomb"})});
  for (const rules::TurnPhase phase :
       {rules::TurnPhase::Swapping, rules::TurnPhase::AwaitingCheck, rules::TurnPhase::SwappingBack}) {
    SCOPED_TRACE(rules::NameOf(phase));
    SetUp();
    LayTags({});
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
    // A swap that makes no line: it slides, waits for its check and slides back.
    Cmd({{"cmd", "swipe"}, {"row", 7}, {"col", 0}, {"dir", "left"}});
    for (int frame = 0; frame < 120 && Rules().turn.phase != phase; ++frame) Frames(1);
    ASSERT_EQ(Rules().turn.phase, phase);
    const std::string before = Tags();
    const json answer = driver->Command({{"cmd", "set_tags"}, {"towers", bombAt7}});
    EXPECT_TRUE(answer.contains("error")) << answer.dump();
    EXPECT_EQ(Tags(), before);
    Advance(1.0);
    for (const std::string& line : Log()) EXPECT_EQ(line.rfind("Swap stopped", 0), std::string::npos) << line;
    EXPECT_EQ(Rules().turn.phase, rules::TurnPhase::Idle);
    EXPECT_TRUE(Rules().turn.swappingBack) << "the swap went back as a swap without a line does";
    EXPECT_EQ(Cmd({{"cmd", "set_tags"}, {"towers", bombAt7}})["changed"], 1)
        << "a board at rest takes fixtures";
  }
}

TEST_F(DriverInputTest, AnswersAreValidJsonWhateverBytesCameIn) {
  struct Case {
    std::string line;
    bool error;
  };
  const Case cases[] = {
      {"{\"cmd\":\"\xC3", true},                 // half a two-byte character at the end
      {"{\"cmd\":\"st\xFF\"}", true},            // a byte that is never UTF-8
      {"\xE2\x80\x9C{\"cmd\":1}", true},         // typographic quotes
      {"\xEF\xBB\xBF{\"cmd\":\"log\"}", false},  // a byte-order mark before a good command
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string answer;
    ASSERT_NO_THROW(answer = driver->Handle(c.line));
    const json parsed = json::parse(answer, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << answer;
    EXPECT_EQ(parsed.contains("error"), c.error) << answer;
  }
  // Text that reached the game's log unchecked still comes out as valid UTF-8.
  GameWorld().log.Error("bad byte \xFF here");
  const json log = json::parse(driver->Handle("{\"cmd\":\"log\"}"), nullptr, false);
  ASSERT_FALSE(log.is_discarded());
  EXPECT_EQ(log["lines"].back()["text"], "bad byte \xEF\xBF\xBD here");
}

}  // namespace
}  // namespace spindle::testing
