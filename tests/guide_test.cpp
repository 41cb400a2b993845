// The first-level guide: a hand that shows a swipe making a line and an orbit drag, on the
// first level of a fresh install only, gone for good at the first swap that clears spheres,
// and never a change to the game it plays over.
#include <string>
#include <vector>

#include "game/rules/moves.h"
#include "game/view/first_level_guide.h"
#include "game/view/level_cards.h"
#include "tests/driver_fixture.h"
#include "tests/scripted_course.h"

namespace spindle::testing {
namespace {

class GuideTest : public DriverTest {
 protected:
  // Goals far out of reach: the game goes on after the swaps a test makes.
  void SetUp() override {
    const json goal = json::array({{{"Ball", "Red"}, {"Need", 99}}});
    Launch(json::array({LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(), goal),
                        LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(), goal)}));
  }
  /// A launch of the game with the guide, as a player's host makes it.
  void Relaunch(json extra = json::object()) {
    json cmd = {{"cmd", "new"}, {"guide", true}};
    cmd.update(extra);
    Cmd(cmd);
    // The first level's card (its colour goal) was seen: the guide is shown alone.
    GameWorld().services.settings->SetInt(LevelCards::kSeenKey, LevelCards::ColourGoal);
    Frames(1);
  }
  json Shown() { return State()["screens"]["Guide"]; }
  json Settings() { return State()["settings"]; }
  const FirstLevelGuide* Guide() { return Controller().GetComponent<FirstLevelGuide>(); }
  /// What the rules say the swipe would do on the board as it stands.
  rules::SwapResult::Effect Effect(int row, int col, const std::string& dir) {
    return rules::MoveFinder().Evaluate(Rules(), row, col, dir).effect;
  }
  /// A finger that touches the empty space beside the board and lifts again: no swipe.
  void TapBesideTheBoard() {
    Cmd({{"cmd", "press"}, {"x", 20}, {"y", 960}});
    Cmd({{"cmd", "release"}, {"x", 20}, {"y", 960}});
  }
  json Swipe(int row, int col, const std::string& dir) {
    return Cmd({{"cmd", "swipe"}, {"row", row}, {"col", col}, {"dir", dir}});
  }
};

TEST_F(GuideTest, ShowsOnTheFirstLevelOfAFreshInstallOnceInputOpens) {
  Relaunch();
  Cmd({{"cmd", "set"}, {"field", "level_id"}, {"value", 0}});
  Cmd({{"cmd", "call"}, {"method", "ShowFade"}});
  Advance(2.0);
  EXPECT_EQ(Shown(), false) << "not over the fade and the building board";
  Advance(2.2);
  ASSERT_EQ(State()["flags"]["gameState"], true);
  EXPECT_EQ(Shown(), true);
  // The round goes on while input stays open: the hand, then the orbit drag, then again.
  const float first = Guide()->roundTime();
  Advance(1.0);
  EXPECT_NEAR(Guide()->roundTime(), first + 1.0f, 0.05f);
  Advance(FirstLevelGuide::kRound);
  EXPECT_EQ(Shown(), true);
  EXPECT_FALSE(Settings().contains("GuideDone")) << "showing is not finishing";
}

TEST_F(GuideTest, TheSwipeItShowsMakesALineOnTheTowersFacingThePlayer) {
  Relaunch();
  StartLevel(0);
  ASSERT_EQ(Shown(), true);
  ASSERT_TRUE(Guide()->swipe().has_value()) << "a start board has a move in front";
  const FirstLevelGuide::Swipe s = *Guide()->swipe();
  EXPECT_EQ(Effect(s.row, s.col, s.dir), rules::SwapResult::Effect::Lines);
  int toRow = 0, toCol = 0;
  ASSERT_TRUE(rules::SwipeTarget(kTowers, kRows, s.row, s.col, s.dir, toRow, toCol));
  EXPECT_EQ(std::pair(s.toRow, s.toCol), std::pair(toRow, toCol)) << "the hand goes to the neighbour";
  for (auto [row, col] : {std::pair(s.row, s.col), std::pair(toRow, toCol)}) {
    SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
    EXPECT_EQ(Cmd({{"cmd", "locate"}, {"row", row}, {"col", col}})["visible"], true);
  }
  // Made by a finger, it is the player's first successful swap.
  Swipe(s.row, s.col, s.dir);
  Advance(0.6);
  EXPECT_EQ(Settings()["GuideDone"], 1);
  EXPECT_EQ(Shown(), false);
}

TEST_F(GuideTest, ChoosesAgainFromTheBoardAsItStands) {
  Relaunch();
  StartLevel(0);
  LayTags(kOneRedLine);
  TapBesideTheBoard();  // the finger hides the hand; it comes back looking at the new board
  Frames(1);
  ASSERT_EQ(Shown(), true);
  ASSERT_TRUE(Guide()->swipe().has_value());
  const FirstLevelGuide::Swipe s = *Guide()->swipe();
  EXPECT_EQ(Effect(s.row, s.col, s.dir), rules::SwapResult::Effect::Lines);
}

TEST_F(GuideTest, GoesAtTheFirstSuccessfulSwapAndNeverComesBack) {
  Relaunch();
  StartLevel(0);
  LayTags(kOneRedLine);

  // A swap that makes no line is swapped back: the hand waits out the turn and comes back.
  Swipe(6, 0, "up");
  EXPECT_EQ(Shown(), false) << "hidden while the swap runs";
  Advance(1.0);
  ASSERT_EQ(State()["moveCount"], 1);
  EXPECT_EQ(Shown(), true);
  EXPECT_FALSE(Settings().contains("GuideDone"));

  Swipe(6, 0, "down");
  Advance(0.7);
  EXPECT_EQ(Settings()["GuideDone"], 1) << "written when the swap's turn clears spheres";
  EXPECT_EQ(Shown(), false);
  Advance(4.0);  // the turn is over and input open again
  ASSERT_EQ(State()["flags"]["inProcess"], false);
  EXPECT_EQ(Shown(), false);

  // The next launch of the game reads the key: the first level plays without the guide.
  Relaunch();
  StartLevel(0);
  EXPECT_EQ(Shown(), false);
  EXPECT_TRUE(Guide()->done());
  Advance(FirstLevelGuide::kRound);
  EXPECT_EQ(Shown(), false);
}

TEST_F(GuideTest, StepsAsideWhileTheGameIsPaused) {
  Relaunch();
  // As a player comes to it: Play, the first level's button, the level change.
  Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
  Advance(0.3);
  Cmd({{"cmd", "tap_level"}, {"index", 0}});
  Advance(4.5);
  ASSERT_EQ(Shown(), true);
  Cmd({{"cmd", "tap"}, {"name", "PauseButton"}});
  Frames(1);
  ASSERT_EQ(State()["flags"]["paused"], true);
  EXPECT_EQ(Shown(), false);
  Advance(2.0);
  EXPECT_EQ(Shown(), false);
  Cmd({{"cmd", "tap"}, {"name", "ResumeButton"}});
  Frames(1);
  ASSERT_EQ(State()["flags"]["paused"], false);
  EXPECT_EQ(Shown(), true);
}

TEST_F(GuideTest, NotShownOnAnotherLevel) {
  Relaunch();
  StartLevel(1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Shown(), false);
    Advance(2.0);
  }
  EXPECT_FALSE(Settings().contains("GuideDone"));
  // The same launch on the first level does show it.
  StartLevel(0);
  EXPECT_EQ(Shown(), true);
}

TEST_F(GuideTest, NotShownOnAnInstallThatIsNotFresh) {
  struct Case {
    const char* name;
    const char* settings;
  };
  const Case cases[] = {
      {"the guide was seen through", R"({"GuideDone": 1})"},
      {"the first level was cleared before there was a guide", R"({"LevelState_0": 2, "LevelState_1": 1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Relaunch({{"settings",
               dir.Write(std::string("settings-") + std::to_string(&c - cases) + ".json", c.settings)}});
    StartLevel(0);
    EXPECT_EQ(Shown(), false);
    Advance(2.0);
    EXPECT_EQ(Shown(), false);
  }
  // An empty settings file is a fresh install.
  Relaunch({{"settings", dir.Write("fresh.json", "{}")}});
  StartLevel(0);
  EXPECT_EQ(Shown(), true);
}

TEST_F(GuideTest, TheDriverLeavesItOutUnlessAsked) {
  StartLevel(0);
  EXPECT_EQ(Shown(), nullptr) << "no guide is built";
  LayTags(kOneRedLine);
  Swipe(6, 0, "down");
  Advance(4.0);
  ASSERT_GT(State()["currentPoints"].get<int>(), 0);
  EXPECT_FALSE(Settings().contains("GuideDone"));
  // `new` without "guide" goes back to the driver's own choice.
  Relaunch();
  Cmd({{"cmd", "new"}});
  Frames(1);
  StartLevel(0);
  EXPECT_EQ(Shown(), nullptr);
}

TEST_F(GuideTest, AGuideIsTrueOrFalse) {
  const json a = driver->Command({{"cmd", "new"}, {"guide", 1}});
  ASSERT_TRUE(a.contains("error"));
  EXPECT_NE(a["error"].get<std::string>().find("guide"), std::string::npos);
}

TEST_F(GuideTest, NeverChangesTheGameItPlaysOver) {
  // The same seeded game, played frame by frame by the same fingers, with and without the
  // guide: every frame's state and the whole log agree, but for the guide's own screen and key.
  std::vector<json> script = FirstLevelWithOneRedLine();
  script.insert(script.end(), {
                                  {{"cmd", "swipe"}, {"row", 6}, {"col", 0}, {"dir", "up"}},
                                  {{"cmd", "advance"}, {"frames", 60}},
                                  {{"cmd", "swipe"}, {"row", 6}, {"col", 0}, {"dir", "down"}},
                                  {{"cmd", "advance"}, {"frames", 200}},
                              });
  auto trim = [](json& st) {
    st["screens"].erase("Guide");
    st["settings"].erase("GuideDone");
    st["settings"].erase(LevelCards::kSeenKey);
  };
  Cmd({{"cmd", "new"}});
  Frames(1);
  const Course without = RecordCourse(*driver, script, trim);
  Relaunch();
  const Course with = RecordCourse(*driver, script, trim);
  for (const std::string& line : with.log) EXPECT_EQ(line.find("command failed"), std::string::npos) << line;
  ASSERT_EQ(State()["settings"]["GuideDone"], 1) << "the guide did play and finish";
  ASSERT_GT(with.frames.back()["currentPoints"].get<int>(), 0);
  EXPECT_EQ(FirstDifference(without, with), -1);
}

}  // namespace
}  // namespace spindle::testing
