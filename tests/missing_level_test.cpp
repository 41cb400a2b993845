// A level change to a level that does not exist is refused: an error line, the panels stay
// as they are, nothing is built or saved.
#include "game/board/swipe_match.h"
#include "tests/driver_fixture.h"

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
    EXPECT_EQ(State()["level_id"], 0);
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

}  // namespace
}  // namespace spindle::testing
