// A level change to a level that does not exist is refused: an error line, the panels stay
// as they are, nothing is built or saved.
#include <functional>

#include "tests/driver_fixture.h"
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

class MissingLevelTest : public DriverTest {
 protected:
  json Screens() { return State()["screens"]; }
  bool RefusedWithError() {
    const json lines = Cmd({{"cmd", "log"}})["lines"];
    for (const json& l : lines)
      if (l["level"] == "error" &&
          l["text"].get<std::string>().find("level change is refused") != std::string::npos)
        return true;
    return false;
  }
};

TEST_F(MissingLevelTest, EveryWayIntoALevelIsRefusedWithAnEmptyLevelFile) {
  Launch(json::array());
  Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
  Frames(1);
  ASSERT_TRUE(Screens()["LevelsScreen"].get<bool>());
  for (const char* method : {"LevelsNext", "PlayAgain", "NextLevel", "ShowFade"}) {
    SCOPED_TRACE(method);
    Log();
    const json before = Screens();
    Cmd({{"cmd", "call"}, {"method", method}});
    EXPECT_TRUE(RefusedWithError());
    Advance(2.5);
    EXPECT_EQ(Screens(), before);
    json st = State();
    for (const json& tower : st["towers"]) EXPECT_TRUE(tower.empty());
    EXPECT_TRUE(st["settings"].empty());
    EXPECT_EQ(st["level_id"], 0);
    EXPECT_FALSE(Play().levelChanging);
  }
}

TEST_F(MissingLevelTest, AnIndexPastTheEndIsRefusedAndAValidOneStillStarts) {
  Launch(json::array({LevelJson(), LevelJson()}));
  Cmd({{"cmd", "set"}, {"field", "level_id"}, {"value", 5}});
  Log();
  Cmd({{"cmd", "call"}, {"method", "LevelsNext"}});
  EXPECT_TRUE(RefusedWithError());
  Advance(2.5);
  EXPECT_FALSE(Screens()["Fade"].get<bool>());
  EXPECT_TRUE(State()["towers"][0].empty());

  Cmd({{"cmd", "set"}, {"field", "level_id"}, {"value", 1}});
  Cmd({{"cmd", "call"}, {"method", "LevelsNext"}});
  EXPECT_FALSE(RefusedWithError());
  Advance(2.5);
  EXPECT_EQ(State()["towers"][0].size(), 11u);
}

// The same refusal on the play state alone: no fade, no counters set back, no board.
class MissingLevelRulesTest : public RulesTest {
 protected:
  bool RefusedWithError() {
    bool refused = false;
    for (const LogLine& l : log.Take())
      refused |=
          l.level == LogLine::Level::Error && l.text.find("level change is refused") != std::string::npos;
    return refused;
  }
  int Spheres() const {
    int n = 0;
    for (int c = 0; c < kTowers; ++c) n += static_cast<int>(match().board.Tower(c).size());
    return n;
  }
};

TEST_F(MissingLevelRulesTest, ALevelChangeToNoLevelIsRefusedAndChangesNothing) {
  struct Case {
    const char* name;
    int levels, level;
    std::function<void(play::PlayState&)> change;
  };
  const Case cases[] = {
      {"a level change with an empty level file", 0, 0, [](play::PlayState& p) { p.StartLevelChange(); }},
      {"the next level with an empty level file", 0, 0, [](play::PlayState& p) { p.NextLevel(); }},
      {"a level change to an index past the end", 2, 5, [](play::PlayState& p) { p.StartLevelChange(); }},
      {"the next level from an index past the end", 2, 5, [](play::PlayState& p) { p.NextLevel(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json levels = json::array();
    for (int i = 0; i < c.levels; ++i) levels.push_back(LevelJson());
    UseLevels(levels);
    play.SetLevel(c.level);
    match().score.points = 40;
    log.Take();
    TakeEvents();
    c.change(play);
    EXPECT_TRUE(RefusedWithError());
    EXPECT_FALSE(play.levelChanging);
    Run(2.5);
    EXPECT_EQ(match().events.list.size(), 0u) << "nothing to show";
    EXPECT_EQ(Spheres(), 0);
    EXPECT_EQ(match().score.points, 40);
    EXPECT_EQ(play.level(), c.level);
    EXPECT_EQ(store.All().size(), 0u);
  }
  // A level that is there still starts.
  play.SetLevel(1);
  play.StartLevelChange();
  EXPECT_FALSE(RefusedWithError());
  Run(2.5);
  EXPECT_EQ(Spheres(), kTowers * kRows);
}

}  // namespace
}  // namespace spindle::testing
