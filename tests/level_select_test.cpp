// The level list in pages, with the best stars of each level, the way back home from it, and
// the stars a win earns on the game-over panel, kept as each level's best.
#include "game/view/level_select.h"

#include <fstream>
#include <sstream>

#include "game/view/hud.h"
#include "game/view/screens.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

/// 40 levels, each won by clearing three Purple; all but the last have the thresholds
/// 1000, 2000 and 3000.
json FortyLevels() {
  std::ifstream in(std::string(SPINDLE_TEST_FIXTURES) + "/levels_40.json");
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

class LevelSelectTest : public DriverTest {
 protected:
  void SetUp() override { Launch(FortyLevels()); }
  MemorySettingsStore& Store() { return dynamic_cast<MemorySettingsStore&>(GameWorld().settings()); }
  /// Opens the level list from whatever panel is up (as Play and the game-over panel's Levels do).
  void OpenLevelSelect() {
    Cmd({{"cmd", "call"}, {"method", "PlayButton"}});
    Frames(1);
  }
  /// The list's page, its pages and the levels shown (the stars each tile shows left out).
  json Page() {
    json page = Cmd({{"cmd", "state"}, {"fields", {"levelSelect"}}})["levelSelect"];
    page.erase("stars");
    return page;
  }
  static json Range(int from, int to) {
    json out = json::array();
    for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
  }
  bool Interactable(const std::string& name) {
    std::function<GameObject*(GameObject*)> find = [&](GameObject* o) -> GameObject* {
      if (o->name == name) return o;
      for (int i = 0; i < o->childCount(); ++i)
        if (GameObject* f = find(o->GetChild(i))) return f;
      return nullptr;
    };
    for (GameObject* r : GameWorld().Roots())
      if (GameObject* o = find(r)) return o->activeInHierarchy() && o->GetComponent<Button>()->interactable;
    ADD_FAILURE() << "no " << name;
    return false;
  }
  /// A board with no line and one swap (row 1 of tower 1, down) that lines up three of
  /// `colour`; the swap is played and the turn waited out.
  void PlayOneLineOf(const char* colour) {
    const char* colours[] = {"Red", "Blue", "Green", "Yellow"};
    json towers = json::array();
    for (int c = 0; c < kTowers; ++c) {
      json tower = json::array();
      for (int r = 0; r < kRows; ++r) tower.push_back(colours[(c + 2 * r) % 4]);
      towers.push_back(tower);
    }
    towers[7][0] = towers[0][0] = towers[1][1] = colour;
    Cmd({{"cmd", "set_tags"}, {"towers", towers}});
    Cmd({{"cmd", "swipe"}, {"row", 1}, {"col", 1}, {"dir", "down"}});
    Advance(2.5);
  }
  /// Three Purple meet every level's goal.
  void WinByOneMove() { PlayOneLineOf("Purple"); }
  /// Plays level `index` from its button and wins it with `points` already scored, leaving
  /// `movesLeft` moves unused.
  void WinLevel(int index, int points, int movesLeft = 0) {
    OpenLevelSelect();
    Cmd({{"cmd", "tap_level"}, {"index", index}});
    Advance(4.5);
    Cmd({{"cmd", "set"}, {"field", "currentPoints"}, {"value", points}});
    Cmd({{"cmd", "set"},
         {"field", "moveCount"},
         {"value", Rules().CurrentLevel()->MaxMoves - 1 - movesLeft}});
    WinByOneMove();
    ASSERT_TRUE(State()["screens"]["GameoverScreen"].get<bool>());
    ASSERT_TRUE(State()["screens"]["wintitle"].get<bool>());
  }
  /// The pictures of a star row: 'E' earned, 'm' missing; "" when the row is hidden.
  std::string Stars(GameObject* row) {
    if (!row || !row->activeSelf()) return "";
    const WinStars* panel = &Panel();
    std::string out;
    for (int i = 0; i < row->childCount(); ++i) {
      const SpriteRef& s = row->GetChild(i)->GetComponent<Image>()->sprite;
      out += s == panel->earnedSprite ? 'E' : s == panel->missingSprite ? 'm' : '?';
    }
    return out;
  }
  /// The level list on the level-select screen (shown or not).
  LevelSelect& List() { return *Controller().screens->LevelsScreen->GetComponent<LevelSelect>(); }
  GameObject* ButtonStars(int level) {
    GameObject* b = List().contentParent->GetChild(level);
    for (int i = 0; i < b->childCount(); ++i)
      if (b->GetChild(i)->name == "Stars") return b->GetChild(i);
    return nullptr;
  }
  WinStars& Panel() { return *Controller().screens->GameoverScreen->GetComponent<WinStars>(); }
};

TEST_F(LevelSelectTest, FortyLevelsShowSixteenAPageAndThePageControlsTurnThem) {
  OpenLevelSelect();
  EXPECT_EQ(Page(), json({{"page", 0}, {"pages", 3}, {"shown", Range(0, 15)}}));
  EXPECT_FALSE(Interactable("PrevPageButton"));
  EXPECT_TRUE(Interactable("NextPageButton"));
  EXPECT_EQ(List().pageText->text, "1 / 3");
  Cmd({{"cmd", "tap"}, {"name", "NextPageButton"}});
  EXPECT_EQ(Page(), json({{"page", 1}, {"pages", 3}, {"shown", Range(16, 31)}}));
  EXPECT_TRUE(Interactable("PrevPageButton"));
  Cmd({{"cmd", "tap"}, {"name", "NextPageButton"}});
  EXPECT_EQ(Page(), json({{"page", 2}, {"pages", 3}, {"shown", Range(32, 39)}}));
  EXPECT_FALSE(Interactable("NextPageButton"));
  EXPECT_EQ(List().pageText->text, "3 / 3");
  EXPECT_TRUE(driver->Command({{"cmd", "tap"}, {"name", "NextPageButton"}}).contains("error"))
      << "no page after the last";
  Cmd({{"cmd", "tap"}, {"name", "PrevPageButton"}});
  Cmd({{"cmd", "tap"}, {"name", "PrevPageButton"}});
  EXPECT_EQ(Page()["page"], 0);
  // Each shown button stands in the grid's first cells, whatever page it is on.
  Cmd({{"cmd", "tap"}, {"name", "NextPageButton"}});
  const json first = Cmd({{"cmd", "locate"}, {"level", 16}});
  Cmd({{"cmd", "tap"}, {"name", "PrevPageButton"}});
  EXPECT_EQ(Cmd({{"cmd", "locate"}, {"level", 0}})["min"], first["min"]);
}

TEST_F(LevelSelectTest, EveryLevelKeepsItsButtonStateAndClickOnEveryPage) {
  // Levels 1 to 20 won, 21 open: the states and pictures of every page follow the store.
  for (int i = 0; i < 20; ++i) Store().SetInt("LevelState_" + std::to_string(i), 2);
  Store().SetInt("LevelState_20", 1);
  OpenLevelSelect();
  LevelSelect& m = List();
  ASSERT_EQ(m.contentParent->childCount(), 40);
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    GameObject* b = m.contentParent->GetChild(i);
    EXPECT_EQ(b->GetComponentInChildren<Label>(true)->text, "Level\n" + std::to_string(i + 1));
    EXPECT_EQ(b->GetComponent<Image>()->sprite, i < 20    ? m.completedSprite
                                                : i == 20 ? m.unlockedSprite
                                                          : m.lockedSprite);
    EXPECT_EQ(b->GetComponent<Button>()->interactable, i <= 20);
  }
  // A level on another page is paged to and started by its button.
  Log();
  Cmd({{"cmd", "tap_level"}, {"index", 20}});
  EXPECT_EQ(Page()["page"], 1);
  EXPECT_TRUE(Has(Log(), "Selected Level: 20"));
  EXPECT_EQ(State()["level_id"], 20);
  // A locked one on the last page only says so.
  Advance(4.5);
  OpenLevelSelect();
  EXPECT_TRUE(driver->Command({{"cmd", "tap_level"}, {"index", 35}}).contains("error"));
  Cmd({{"cmd", "call"}, {"method", "OnLevelButtonClicked"}, {"index", 35}});
  EXPECT_TRUE(Has(Log(), "Level 36 is locked."));
}

TEST_F(LevelSelectTest, TheListOpensOnThePageOfTheCurrentLevel) {
  struct Case {
    int level_id, page;
  };
  const Case cases[] = {{0, 0}, {15, 0}, {16, 1}, {31, 1}, {32, 2}, {39, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level_id);
    Cmd({{"cmd", "set"}, {"field", "level_id"}, {"value", c.level_id}});
    // Turned away from it before, the list still opens on the current level's page.
    OpenLevelSelect();
    Cmd({{"cmd", "tap"}, {"name", c.page == 0 ? "NextPageButton" : "PrevPageButton"}});
    Cmd({{"cmd", "tap"}, {"name", "LevelsBackButton"}});
    OpenLevelSelect();
    EXPECT_EQ(Page()["page"], c.page);
    const json shown = Page()["shown"];
    EXPECT_NE(std::find(shown.begin(), shown.end(), json(c.level_id)), shown.end());
    Cmd({{"cmd", "tap"}, {"name", "LevelsBackButton"}});
  }
}

TEST_F(LevelSelectTest, EachLaunchOpensTheListOnTheFurthestOpenLevel) {
  struct Case {
    int won, page;  // levels won from the first on; the next one is open
  };
  const Case cases[] = {{0, 0}, {15, 0}, {16, 1}, {31, 1}, {32, 2}, {39, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.won);
    for (int i = 0; i < 40; ++i) Store().SetInt("LevelState_" + std::to_string(i), i < c.won ? 2 : 0);
    Store().SetInt("LevelState_" + std::to_string(std::min(c.won, 39)), c.won < 40 ? 1 : 2);
    Cmd({{"cmd", "new"}});
    Frames(1);
    OpenLevelSelect();
    EXPECT_EQ(Page()["page"], c.page);
    // Level 1 played since: the list still opens where the campaign goes on.
    Cmd({{"cmd", "tap_level"}, {"index", 0}});
    Advance(4.5);
    OpenLevelSelect();
    EXPECT_EQ(Page()["page"], c.page);
  }
}

TEST_F(LevelSelectTest, TheBackButtonLeadsHomeAndRecordsStillWorkAnyNumberOfTimes) {
  // Each tap by name, and the screen it leaves open in place of the one it closed.
  struct Step {
    const char* tap;
    const char* shown;
    const char* hidden;
  };
  const Step round[] = {{"PlayButton", "LevelsScreen", "HomeScreen"},
                        {"LevelsBackButton", "HomeScreen", "LevelsScreen"},
                        {"RecordsButton", "RecordScreen", "HomeScreen"},
                        {"RecordsBack", "HomeScreen", "RecordScreen"}};
  for (int r = 0; r < 3; ++r)
    for (const Step& step : round) {
      SCOPED_TRACE(::testing::Message() << "round " << r << ", " << step.tap);
      Cmd({{"cmd", "tap"}, {"name", step.tap}});
      Frames(1);
      const json screens = State()["screens"];
      EXPECT_TRUE(screens[step.shown].get<bool>());
      EXPECT_FALSE(screens[step.hidden].get<bool>());
    }
  // The list opened again is one set of 40 buttons.
  OpenLevelSelect();
  EXPECT_EQ(List().contentParent->childCount(), 40);
}

TEST_F(LevelSelectTest, AHardLevelSaysSoOnItsTileAndAsItStarts) {
  // Levels 1 and 3 of three are marked hard; all three are open.
  json levels = json::array({FortyLevels()[0], FortyLevels()[1], FortyLevels()[2]});
  levels[0]["Hard"] = levels[2]["Hard"] = true;
  Launch(levels);
  Store().SetInt("LevelState_1", 1);
  Store().SetInt("LevelState_2", 1);
  OpenLevelSelect();
  auto hardShown = [&](int level) {
    GameObject* b = List().contentParent->GetChild(level);
    for (int i = 0; i < b->childCount(); ++i)
      if (b->GetChild(i)->name == "Hard") {
        const Label* l = b->GetChild(i)->GetComponent<Label>();
        return b->GetChild(i)->activeSelf() && l && l->text == "Hard";
      }
    return false;
  };
  EXPECT_TRUE(hardShown(0));
  EXPECT_FALSE(hardShown(1));
  EXPECT_TRUE(hardShown(2));
  // As each level starts, the award line says whether it is hard.
  const Label& status = *Controller().hud->StatusText.Get();
  for (int level : {0, 1, 2, 1}) {
    OpenLevelSelect();
    Cmd({{"cmd", "tap_level"}, {"index", level}});
    Advance(4.5);
    if (level == 1) {
      EXPECT_NE(status.text, "Hard level") << "after a hard level too";
    } else {
      EXPECT_EQ(status.text, "Hard level") << "level " << level + 1;
    }
  }
}

TEST_F(LevelSelectTest, TheWinPanelShowsTheScoreAndTheStarsItEarned) {
  // Level 1's stars are at 1000, 2000 and 3000.
  struct Case {
    int points;     // scored before the winning move, which adds less than 1000
    int movesLeft;  // after the winning move
    int stars;
    const char* row;
    const char* left;  // what the score line shows after the points
  };
  const Case cases[] = {{0, 0, 1, "Emm", ""},  // the win itself earns a star
                        {1000, 0, 1, "Emm", ""},
                        {2400, 0, 2, "EEm", ""},
                        {5000, 0, 3, "EEE", ""},
                        {0, 12, 3, "EEE", " + 12 moves left"},  // a quick win earns more
                        {1000, 1, 1, "Emm", " + 1 move left"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.points << " points, " << c.movesLeft << " moves left");
    SetUp();  // a fresh install each time
    WinLevel(0, c.points, c.movesLeft);
    const int score = Rules().score.points;
    EXPECT_GT(score, c.points);
    EXPECT_LT(score, c.points + 1000);
    EXPECT_EQ(Panel().scoreText->text, "SCORE " + std::to_string(score) + c.left);
    EXPECT_TRUE(Panel().scoreText->gameObject()->activeSelf());
    EXPECT_EQ(Stars(Panel().starRow.Get()), c.row);
    EXPECT_EQ(State()["stars"]["winPanel"], c.stars);
    EXPECT_EQ(Store().GetInt("LevelStars_0", -1), c.stars);
  }
}

TEST_F(LevelSelectTest, ALossOrALevelWithoutThresholdsShowsNoStars) {
  // The last level has no thresholds: the score shows, no stars, nothing kept.
  Store().SetInt("LevelState_39", 1);
  WinLevel(39, 5000);
  EXPECT_EQ(Stars(Panel().starRow.Get()), "");
  EXPECT_TRUE(Panel().scoreText->gameObject()->activeSelf());
  EXPECT_TRUE(State()["stars"]["winPanel"].is_null());
  EXPECT_FALSE(Store().HasKey("LevelStars_39"));
  OpenLevelSelect();
  EXPECT_EQ(Stars(ButtonStars(39)), "");
  // A lost level shows neither score nor stars.
  Cmd({{"cmd", "tap_level"}, {"index", 0}});
  Advance(4.5);
  Cmd({{"cmd", "set"}, {"field", "moveCount"}, {"value", 19}});
  Cmd({{"cmd", "set"}, {"field", "currentPoints"}, {"value", 5000}});
  PlayOneLineOf("Red");  // a line on the last move, but not of the Purple the level needs
  ASSERT_TRUE(State()["screens"]["losetitle"].get<bool>());
  EXPECT_EQ(Stars(Panel().starRow.Get()), "");
  EXPECT_FALSE(Panel().scoreText->gameObject()->activeSelf());
  EXPECT_TRUE(State()["stars"]["winPanel"].is_null());
}

TEST_F(LevelSelectTest, TheBestStarsAreKeptAndShownOnTheLevelsButtonAcrossALaunch) {
  WinLevel(0, 2400);  // two stars
  EXPECT_EQ(Store().GetInt("LevelStars_0", -1), 2);
  Cmd({{"cmd", "call"}, {"method", "PlayAgain"}});
  Advance(5.0);  // the advertisement of a replay closes itself after 4 s
  Cmd({{"cmd", "set"}, {"field", "currentPoints"}, {"value", 1000}});
  Cmd({{"cmd", "set"}, {"field", "moveCount"}, {"value", 19}});
  WinByOneMove();  // one star on the last move: the best stays two
  EXPECT_EQ(State()["stars"]["winPanel"], 1);
  EXPECT_EQ(Store().GetInt("LevelStars_0", -1), 2);
  OpenLevelSelect();
  EXPECT_EQ(Stars(ButtonStars(0)), "EEm");
  EXPECT_EQ(Stars(ButtonStars(1)), "mmm") << "an open level not won yet shows three empty stars";
  EXPECT_EQ(Stars(ButtonStars(2)), "") << "a locked level shows none";
  // The level-state keys are those they always were.
  EXPECT_EQ(Store().GetInt("LevelState_0", -1), 2);
  EXPECT_EQ(Store().GetInt("LevelState_1", -1), 1);
  // A new launch on the same store shows them again.
  Cmd({{"cmd", "new"}});
  Frames(1);
  OpenLevelSelect();
  EXPECT_EQ(Stars(ButtonStars(0)), "EEm");
  EXPECT_EQ(State()["stars"]["best"][0], 2);
  // The state says what the tiles show: two stars, none yet, and no row on the locked ones.
  const json tiles = State()["levelSelect"]["stars"];
  ASSERT_EQ(tiles.size(), 16u);
  EXPECT_EQ(tiles[0], 2);
  EXPECT_EQ(tiles[1], 0);
  EXPECT_TRUE(tiles[2].is_null());
  // Three stars beat two.
  WinLevel(0, 5000);
  EXPECT_EQ(Store().GetInt("LevelStars_0", -1), 3);
  OpenLevelSelect();
  EXPECT_EQ(Stars(ButtonStars(0)), "EEE");
}

// The page has no files: a relaunch can carry the level file's text itself.
TEST_F(LevelSelectTest, ARelaunchCanCarryTheLevelFilesTextInsteadOfAFile) {
  const json forty = FortyLevels();
  const json two = json::array({forty[0], forty[1]});
  Cmd({{"cmd", "new"}, {"levelsText", two.dump()}});
  Frames(1);
  OpenLevelSelect();
  EXPECT_EQ(List().contentParent->childCount(), 2);
  EXPECT_EQ(Page(), json({{"page", 0}, {"pages", 1}, {"shown", {0, 1}}}));
  EXPECT_FALSE(List().nextButton->gameObject()->activeSelf()) << "one page needs no controls";
  for (const json& bad : {json{{"cmd", "new"}, {"levelsText", 5}},
                          json{{"cmd", "new"}, {"levelsText", "[]"}, {"levels", "x.json"}}}) {
    SCOPED_TRACE(bad.dump());
    EXPECT_TRUE(driver->Command(bad).contains("error"));
    EXPECT_EQ(Play().levelCount(), 2) << "the game runs on";
  }
  // Text that is no level file loads nothing, as a missing file does.
  Cmd({{"cmd", "new"}, {"levelsText", "not json"}});
  Frames(1);
  EXPECT_EQ(Play().levelCount(), 0);
  EXPECT_FALSE(Play().levelsLoaded);
}

TEST(BestStars, AStoredValueOutOfRangeReadsWithinZeroToThree) {
  struct Case {
    int stored, read;
  };
  const Case cases[] = {{-4, 0}, {0, 0}, {2, 2}, {3, 3}, {9, 3}};
  for (const Case& c : cases) {
    MemorySettingsStore store;
    store.SetInt(BestStarsKey(5), c.stored);
    EXPECT_EQ(BestStars(store, 5), c.read) << c.stored;
    // Only more stars than the (read) best are kept.
    EXPECT_EQ(KeepBestStars(store, 5, 2), c.read < 2);
  }
  MemorySettingsStore fresh;
  EXPECT_EQ(BestStars(fresh, 0), 0);
  EXPECT_FALSE(KeepBestStars(fresh, 0, 0));
  EXPECT_FALSE(fresh.HasKey(BestStarsKey(0)));
  EXPECT_TRUE(KeepBestStars(fresh, 0, 7));
  EXPECT_EQ(fresh.GetInt(BestStarsKey(0), -1), 3);
  EXPECT_EQ(fresh.saves, 1);
}

}  // namespace
}  // namespace spindle::testing
