// Screens and game flow: which panel each button action shows and hides, the level
// change, replay and next level, refused overlapping level changes, scene buttons, and
// one whole session through the driver.
#include <algorithm>
#include <functional>
#include <map>

#include "game/view/screens.h"
#include "game/view/switch_scenes.h"
#include "platform/components.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

const char* const kPanels[] = {"HomeScreen",   "LevelsScreen",  "GameoverScreen",
                               "RecordScreen", "LoadingScreen", "Fade"};

class FlowTest : public DriverTest {
 protected:
  void LaunchLevels(int count) {
    json levels = json::array();
    for (int i = 0; i < count; ++i)
      levels.push_back(LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(),
                                 json::array({{{"Ball", "Purple"}, {"Cell", ""}, {"Need", 3}}})));
    Launch(levels);
  }
  Ref<GameObject> Panel(const std::string& name) {
    const Screens& b = *Controller().screens;
    const std::map<std::string, Ref<GameObject>> panels = {
        {"HomeScreen", b.HomeScreen},         {"LevelsScreen", b.LevelsScreen},
        {"GameoverScreen", b.GameoverScreen}, {"RecordScreen", b.RecordScreen},
        {"LoadingScreen", b.LoadingScreen},   {"Fade", b.Fade}};
    return panels.at(name);
  }
  void SetAllPanels(bool shown) {
    for (const char* p : kPanels) Panel(p)->SetActive(shown);
  }
  bool Shown(const std::string& name) { return State()["screens"][name].get<bool>(); }
  int Spheres() {
    int n = 0;
    const json st = State();
    for (const json& tower : st["towers"])
      for (const json& s : tower) n += s["destroyPending"].get<bool>() ? 0 : 1;
    return n;
  }
  /// Paints a board with no line anywhere, then a Purple pair in row 0 (towers 7 and 0,
  /// across the seam) and a Purple at row 1 of tower 1: swiping that one down makes a line
  /// of three on the camera's side.
  void ArrangeOneMoveWin() {
    const char* colours[] = {"Red", "Blue", "Green", "Yellow"};
    json towers = json::array();
    for (int c = 0; c < 8; ++c) {
      json tower = json::array();
      for (int r = 0; r < 11; ++r) tower.push_back(colours[(c + 2 * r) % 4]);
      towers.push_back(tower);
    }
    towers[7][0] = towers[0][0] = towers[1][1] = "Purple";
    Cmd({{"cmd", "set_tags"}, {"towers", towers}});
  }
  /// Plays the arranged winning move and waits for the game-over panel.
  void WinByOneMove() {
    ArrangeOneMoveWin();
    Cmd({{"cmd", "swipe"}, {"row", 1}, {"col", 1}, {"dir", "down"}});
    Advance(2.5);
  }
};

TEST_F(FlowTest, EachActionShowsAndHidesItsPanels) {
  // 's' shows, 'h' hides, '.' leaves the panel as it was; columns follow kPanels.
  struct Case {
    const char* action;
    const char* effect;
  };
  const Case cases[] = {
      {"PlayButton", "hsh.h."},  {"HomeButton", "hsh.h."}, {"RecordsButton", "h..sh."},
      {"RecordsBack", "s..h.."}, {"PlayAgain", "..h..s"},  {"NextLevel", "..h..s"},
      {"LevelsNext", ".....s"},  {"LevelsBack", "sh...."},
  };
  for (const Case& c : cases)
    for (bool start : {false, true}) {
      SCOPED_TRACE(std::string(c.action) + (start ? " from every panel shown" : " from every panel hidden"));
      LaunchLevels(2);
      SetAllPanels(start);
      Cmd({{"cmd", "call"}, {"method", c.action}});
      for (size_t p = 0; p < 6; ++p) {
        const char e = c.effect[p];
        EXPECT_EQ(Shown(kPanels[p]), e == 's' ? true : e == 'h' ? false : start) << kPanels[p];
      }
    }
}

TEST_F(FlowTest, TheLevelChangeCoversResetsRebuildsAndOpensInputLater) {
  LaunchLevels(1);
  Cmd({{"cmd", "call"}, {"method", "PlayButton"}});
  BuildBoard();
  Cmd({{"cmd", "set"}, {"field", "currentPoints"}, {"value", 120}});
  Cmd({{"cmd", "set"}, {"field", "moveCount"}, {"value", 5}});
  Rules().score.bonusSeconds = 9;
  Cmd({{"cmd", "call"}, {"method", "ShowFade"}});
  EXPECT_TRUE(Shown("Fade"));
  Advance(0.9);
  EXPECT_TRUE(Shown("LevelsScreen"));
  EXPECT_EQ(State()["currentPoints"], 120);
  Advance(0.15);  // 1 s in
  json st = State();
  EXPECT_FALSE(st["screens"]["LevelsScreen"].get<bool>());
  EXPECT_TRUE(st["screens"]["Fade"].get<bool>());
  EXPECT_EQ(st["currentPoints"], 0);
  EXPECT_EQ(st["moveCount"], 0);
  EXPECT_EQ(st["addedTime"], 0);
  EXPECT_EQ(st["labels"]["PointsText"], "0");
  EXPECT_EQ(Spheres(), 0);  // the old board went
  Advance(1.0);             // 2 s in
  EXPECT_FALSE(Shown("Fade"));
  EXPECT_EQ(Spheres(), 88);
  EXPECT_FALSE(State()["flags"]["gameState"].get<bool>());
  Advance(1.8);  // 3.9 s in: the countdown opens input 3 s after it was started
  EXPECT_FALSE(State()["flags"]["gameState"].get<bool>());
  Advance(0.2);
  EXPECT_TRUE(State()["flags"]["gameState"].get<bool>());
}

TEST_F(FlowTest, ASecondLevelChangeWhileOneRunsIsRefused) {
  LaunchLevels(3);
  Cmd({{"cmd", "call"}, {"method", "PlayButton"}});
  Frames(1);
  Log();
  Cmd({{"cmd", "call"}, {"method", "ShowFade"}});
  Advance(0.5);
  const std::string refused = "A level change is already running; this one is refused.";
  struct Case {
    const char* how;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"ShowFade",
       [&] {
         Cmd({{"cmd", "call"}, {"method", "ShowFade"}});
       }},
      {"LevelsNext",
       [&] {
         Cmd({{"cmd", "call"}, {"method", "LevelsNext"}});
       }},
      {"NextLevel",
       [&] {
         Cmd({{"cmd", "call"}, {"method", "NextLevel"}});
       }},
      {"PlayAgain",
       [&] {
         Cmd({{"cmd", "call"}, {"method", "PlayAgain"}});
       }},
      {"a level button",
       [&] {
         Cmd({{"cmd", "tap_level"}, {"index", 0}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    c.act();
    const auto lines = Log();
    EXPECT_EQ(lines, std::vector<std::string>{refused});
    EXPECT_EQ(Play().level(), 0);
  }
  Advance(3.0);
  EXPECT_EQ(Spheres(), 88);  // one board, not two
  // Once it has ended a new level change goes ahead.
  Cmd({{"cmd", "call"}, {"method", "NextLevel"}});
  EXPECT_EQ(Play().level(), 1);
  EXPECT_FALSE(Has(Log(), refused));
}

// The next level's rule, on the play state alone: on to the next level, the last one replayed,
// the clearing under way forgotten, and the level change begun.
TEST(NextLevel, AdvancesUntilTheLastLevelThenReplaysIt) {
  struct Case {
    int levels, from, to;
  };
  const Case cases[] = {{3, 0, 1}, {3, 1, 2}, {3, 2, 2}, {1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.levels) + " levels from " + std::to_string(c.from));
    Random random{7};
    play::PlayState play(kTowers, kRows, random);
    json levels = json::array();
    for (int i = 0; i < c.levels; ++i) levels.push_back(LevelJson());
    play.LoadLevels(levels.dump());
    play.SetLevel(c.from);
    play.match.ForceBusy(true);
    play.NextLevel();
    EXPECT_EQ(play.level(), c.to);
    EXPECT_FALSE(play.match.turn.busy);
    EXPECT_TRUE(play.levelChanging);
    const std::vector<rules::Event>& events = play.match.events.list;
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const rules::Event& e) {
      return e.kind == rules::EventKind::LevelChangeBegun;
    }));
  }
}

TEST_F(FlowTest, PlayAgainEmptiesTheLossSummaryAndAsksForTheAd) {
  LaunchLevels(1);
  GameObject* stats = Controller().screens->StatsParent.Get();
  ASSERT_NE(stats, nullptr);
  for (int i = 0; i < 3; ++i) GameWorld().CreateObject("line", stats);
  Cmd({{"cmd", "set"}, {"field", "inProcess"}, {"value", true}});
  Log();
  Cmd({{"cmd", "call"}, {"method", "PlayAgain"}});
  const auto lines = Log();
  EXPECT_TRUE(Has(lines, "Showing interstitial ad.") || Has(lines, "Interstitial ad is not ready yet."));
  EXPECT_FALSE(State()["flags"]["inProcess"].get<bool>());
  Frames(1);
  EXPECT_EQ(stats->childCount(), 0);
}

TEST_F(FlowTest, HomeButtonLeadsToTheLevelListAndKeepsTheLossSummary) {
  // HomeButton leaves the lines of a lost game; only PlayAgain empties them.
  LaunchLevels(1);
  GameObject* stats = Controller().screens->StatsParent.Get();
  GameWorld().CreateObject("first game's line", stats);
  Cmd({{"cmd", "call"}, {"method", "HomeButton"}});
  EXPECT_TRUE(Shown("LevelsScreen"));
  EXPECT_FALSE(Shown("HomeScreen"));
  Frames(1);
  EXPECT_EQ(stats->childCount(), 1);
}

TEST(SwitchScenesTest, AButtonLoadsItsSceneAndAnEmptyNameAddsNoListener) {
  MemorySettingsStore settings;
  World w(Services{&settings, nullptr, nullptr, nullptr});
  w.RegisterScene("First", [](World& world) {
    GameObject* o = world.CreateObject("Switch");
    o->AddComponent<Button>();
    o->AddComponent<switch_scenes>()->sceneName = "Second";
    GameObject* idle = world.CreateObject("Idle");
    idle->AddComponent<Button>();
    idle->AddComponent<switch_scenes>();
  });
  w.RegisterScene("Second", [](World& world) { world.CreateObject("SecondRoot"); });
  w.LoadSceneNow(0);
  w.Step(0.02f);
  ASSERT_NE(w.Find("Switch"), nullptr);
  EXPECT_EQ(w.Find("Idle")->GetComponent<Button>()->listenerCount(), 0u);
  ASSERT_EQ(w.Find("Switch")->GetComponent<Button>()->listenerCount(), 1u);
  w.Find("Switch")->GetComponent<Button>()->Click();
  w.Step(0.02f);
  EXPECT_NE(w.Find("SecondRoot"), nullptr);
  EXPECT_EQ(w.Find("Switch"), nullptr);
  EXPECT_EQ(w.sceneIndex(), 1);
}

TEST_F(FlowTest, AWholeSessionFromAFreshSettingsFile) {
  const std::string settings = dir.File("settings.json");
  LaunchLevels(3);
  Cmd({{"cmd", "new"}, {"settings", settings}});
  Frames(1);
  Log();
  EXPECT_TRUE(Shown("HomeScreen"));

  // Home → level select.
  Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
  EXPECT_FALSE(Shown("HomeScreen"));
  EXPECT_TRUE(Shown("LevelsScreen"));
  EXPECT_EQ(State()["levelStates"], json({1, 0, 0}));

  // Level select → level 1, won in one move.
  Cmd({{"cmd", "tap_level"}, {"index", 0}});
  EXPECT_TRUE(Has(Log(), "Selected Level: 0"));
  Advance(4.2);
  EXPECT_FALSE(Shown("LevelsScreen"));
  ASSERT_TRUE(State()["flags"]["gameState"].get<bool>());
  WinByOneMove();
  json st = State();
  ASSERT_TRUE(st["screens"]["GameoverScreen"].get<bool>());
  EXPECT_TRUE(st["screens"]["wintitle"].get<bool>());
  EXPECT_TRUE(st["screens"]["NextLevelButton"].get<bool>());
  EXPECT_EQ(st["settings"]["LevelState_0"], 2);
  EXPECT_EQ(st["settings"]["LevelState_1"], 1);
  EXPECT_EQ(st["settings"]["LevelState_2"], 0);
  const int firstScore = st["currentPoints"].get<int>();
  EXPECT_GT(firstScore, 0);
  EXPECT_EQ(st["settings"]["HighScore1"], firstScore);

  // Game over → replay: the ad is asked for, the level restarts with no points.
  Log();
  Cmd({{"cmd", "tap"}, {"name", "PlayAgain"}});
  auto lines = Log();
  EXPECT_TRUE(Has(lines, "Showing interstitial ad.") || Has(lines, "Interstitial ad is not ready yet."));
  EXPECT_FALSE(Shown("GameoverScreen"));
  Advance(4.2);
  st = State();
  EXPECT_EQ(st["level_id"], 0);
  EXPECT_EQ(st["currentPoints"], 0);
  EXPECT_EQ(st["moveCount"], 0);
  EXPECT_EQ(st["labels"]["PointsText"], "0");
  ASSERT_TRUE(st["flags"]["gameState"].get<bool>());
  if (GameObject* ad = GameWorld().Find("HouseAdClose")) {  // a house ad left up is closed by hand
    ad->GetComponent<Button>()->Click();
  }

  // Won again → next level.
  WinByOneMove();
  ASSERT_TRUE(Shown("GameoverScreen"));
  Cmd({{"cmd", "tap"}, {"name", "NextLevel"}});
  EXPECT_EQ(State()["level_id"], 1);
  Advance(4.2);
  EXPECT_FALSE(Shown("GameoverScreen"));
  EXPECT_TRUE(State()["flags"]["gameState"].get<bool>());

  // Records: both wins, best first, with ranks.
  Cmd({{"cmd", "call"}, {"method", "RecordsButton"}});
  st = State();
  EXPECT_TRUE(st["screens"]["RecordScreen"].get<bool>());
  EXPECT_EQ(st["highScores"]["scores"][0], firstScore);
  EXPECT_EQ(st["highScores"]["times"][0], 300);
  Cmd({{"cmd", "tap"}, {"name", "RecordsBack"}});
  EXPECT_TRUE(Shown("HomeScreen"));
  EXPECT_FALSE(Shown("RecordScreen"));

  // A relaunch on the same file keeps the progress.
  Cmd({{"cmd", "new"}, {"settings", settings}});
  Frames(1);
  Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
  EXPECT_EQ(State()["levelStates"], json({2, 1, 0}));
}

}  // namespace
}  // namespace spindle::testing
