// Level progress: the states in the settings store, the level-select buttons, starting
// a level from them, and the one level manager kept across scene loads.
#include <map>

#include "game/board/swipe_match.h"
#include "game/levels/level_manager.h"
#include "game/levels/load_json_data.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

// Drives the game through the driver with a chosen number of levels, then compares the store, the
// manager's states and the buttons. Tests launch first, write any stored progress next and open
// the list last, because opening is what makes the manager reload the states and rebuild its
// buttons.
class LevelProgressTest : public DriverTest {
 protected:
  // The levels are identical copies of LevelJson(), so only their index tells them apart. A later
  // launch starts with an empty store, which the table tests below depend on.
  void LaunchLevels(int count) {
    json levels = json::array();
    for (int i = 0; i < count; ++i) levels.push_back(LevelJson());
    Launch(levels);
  }
  LevelManager& Manager() {
    LevelManager* m = LevelManager::Instance.Get();
    EXPECT_NE(m, nullptr);
    return *m;
  }
  // The cast gives access to the save counter, and it throws std::bad_cast if the world runs on
  // another kind of store.
  MemorySettingsStore& Store() { return dynamic_cast<MemorySettingsStore&>(GameWorld().settings()); }
  /// Opens the level-select screen (the manager reloads and rebuilds) and lets the frame end.
  void OpenLevelSelect() {
    Cmd({{"cmd", "call"}, {"method", "PlayButton"}});
    Frames(1);
  }
  // Hides the screen directly and does nothing when the board holds no such screen.
  void CloseLevelSelect() {
    if (GameObject* s = Board().LevelsScreen.Get()) s->SetActive(false);
  }
  // Gives null for an index past the last button or when there is no list, so callers assert on it
  // before use. The index must not be negative.
  GameObject* LevelButton(int i) {
    GameObject* content = Manager().contentParent.Get();
    return content && i < content->childCount() ? content->GetChild(i) : nullptr;
  }
  // Plain integers compare directly with the expected lists and keep values that have no named
  // state, such as the 7 stored in one case below.
  std::vector<int> States() {
    std::vector<int> out;
    for (LevelState s : Manager().levelStates) out.push_back(static_cast<int>(s));
    return out;
  }
};

TEST_F(LevelProgressTest, FreshInstallShowsNumberedButtonsWithOnlyTheFirstOpen) {
  LaunchLevels(5);
  OpenLevelSelect();
  LevelManager& m = Manager();
  ASSERT_EQ(m.contentParent->childCount(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    GameObject* b = LevelButton(i);
    ASSERT_NE(b, nullptr);
    // Labels count from 1 while indices and store keys count from 0, so button 0 reads "Level" and
    // 1 on two lines.
    EXPECT_EQ(b->GetComponentInChildren<Label>()->text, "Level\n" + std::to_string(i + 1));
    EXPECT_EQ(b->GetComponent<Image>()->sprite, i == 0 ? m.unlockedSprite : m.lockedSprite);
    EXPECT_EQ(b->GetComponent<Button>()->interactable, i == 0);
  }
  // In these lists 0 is locked, 1 is open and 2 is completed.
  EXPECT_EQ(States(), (std::vector<int>{1, 0, 0, 0, 0}));
  // The open first level lives in memory only until the first save.
  EXPECT_FALSE(Store().HasKey("LevelState_0"));
  EXPECT_EQ(State()["levelStates"], json({1, 0, 0, 0, 0}));
}

// A missing first key opens level 0, but a stored 0 keeps it locked. With only LevelState_1 stored
// as 1, level 0 still opens by default, which gives 1, 1, 0.
TEST_F(LevelProgressTest, StoredStatesPickPicturesAndClickability) {
  struct Case {
    const char* name;
    std::map<std::string, int> stored;
    std::vector<int> states;
  };
  const Case cases[] = {
      {"fresh install", {}, {1, 0, 0}},
      {"first stored as locked stays locked", {{"LevelState_0", 0}}, {0, 0, 0}},
      {"progress", {{"LevelState_0", 2}, {"LevelState_1", 2}, {"LevelState_2", 1}}, {2, 2, 1}},
      {"later keys without the first key", {{"LevelState_1", 1}}, {1, 1, 0}},
      {"unknown value", {{"LevelState_0", 2}, {"LevelState_1", 7}}, {2, 7, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh launch: the third stores 2 for level 0, and the fourth expects that
    // key to be gone.
    LaunchLevels(3);
    for (const auto& [k, v] : c.stored) Store().SetInt(k, v);
    OpenLevelSelect();
    // Asserted before the buttons are checked, since the switch below picks its expectations from
    // these states.
    ASSERT_EQ(States(), c.states);
    LevelManager& m = Manager();
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      GameObject* b = LevelButton(i);
      ASSERT_NE(b, nullptr);
      const auto* image = b->GetComponent<Image>();
      const auto* button = b->GetComponent<Button>();
      switch (c.states[static_cast<size_t>(i)]) {
        case 0:
          EXPECT_EQ(image->sprite, m.lockedSprite);
          EXPECT_FALSE(button->interactable);
          break;
        case 1:
          EXPECT_EQ(image->sprite, m.unlockedSprite);
          EXPECT_TRUE(button->interactable);
          break;
        case 2:
          EXPECT_EQ(image->sprite, m.completedSprite);
          EXPECT_TRUE(button->interactable);
          break;
        default:  // the template's own look
          EXPECT_NE(image->sprite, m.lockedSprite);
          EXPECT_NE(image->sprite, m.unlockedSprite);
          EXPECT_NE(image->sprite, m.completedSprite);
          EXPECT_TRUE(button->interactable);
      }
    }
  }
}

// Completing and unlocking each save at most once, and only on a change. On a fresh install level
// 0 goes from 1 to 2 and level 1 from 0 to 1, so two saves; if level 0 was already completed, only
// the unlock saves.
TEST_F(LevelProgressTest, WinsCompleteAndUnlockWritingEveryKeyOnlyWhenSomethingChanges) {
  struct Case {
    const char* name;
    std::map<std::string, int> stored;
    int won;
    std::vector<int> after;
    int saves;
  };
  const Case cases[] = {
      {"first win of a fresh install", {}, 0, {2, 1, 0, 0}, 2},
      {"winning a completed level with the next open",
       {{"LevelState_0", 2}, {"LevelState_1", 1}},
       0,
       {2, 1, 0, 0},
       0},
      {"winning a completed level with the next locked", {{"LevelState_0", 2}}, 0, {2, 1, 0, 0}, 1},
      {"next already completed keeps its state",
       {{"LevelState_0", 1}, {"LevelState_1", 2}},
       0,
       {2, 2, 0, 0},
       1},
      {"the last level unlocks nothing",
       {{"LevelState_0", 2}, {"LevelState_1", 2}, {"LevelState_2", 2}, {"LevelState_3", 1}},
       3,
       {2, 2, 2, 2},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchLevels(4);
    for (const auto& [k, v] : c.stored) Store().SetInt(k, v);
    OpenLevelSelect();
    // Taken after the seeding and the opening, so the difference counts only the two calls under
    // test.
    const int before = Store().saves;
    Manager().MarkLevelAsCompleted(c.won);
    Manager().UnlockNextLevel(c.won);
    EXPECT_EQ(States(), c.after);
    EXPECT_EQ(Store().saves - before, c.saves);
    // Without a save, levels 2 and 3 have no keys and would read as -1 instead of 0, so the keys
    // are compared only when something was written.
    if (c.saves > 0) {
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Store().GetInt("LevelState_" + std::to_string(i), -1), c.after[static_cast<size_t>(i)])
            << i;
      }
    }
  }
}

TEST_F(LevelProgressTest, AWinWithoutTheLevelListOpenedInThisRunKeepsStoredProgress) {
  // A game can start from the game-over panel of a game begun before a scene load; the
  // manager still reads the store before it writes to it.
  LaunchLevels(4);
  Store().SetInt("LevelState_0", 2);
  Store().SetInt("LevelState_1", 2);
  Store().SetInt("LevelState_2", 1);
  // A save writes every level's key, so a manager that had not read the store first would
  // overwrite the 2s of levels 0 and 1.
  Manager().MarkLevelAsCompleted(2);
  Manager().UnlockNextLevel(2);
  EXPECT_EQ(Store().GetInt("LevelState_0", -1), 2);
  EXPECT_EQ(Store().GetInt("LevelState_1", -1), 2);
  EXPECT_EQ(Store().GetInt("LevelState_2", -1), 2);
  EXPECT_EQ(Store().GetInt("LevelState_3", -1), 1);
}

TEST_F(LevelProgressTest, ClickingAnOpenButtonSelectsTheLevelAndStartsTheLevelChange) {
  LaunchLevels(5);
  for (int i = 0; i < 3; ++i) Store().SetInt("LevelState_" + std::to_string(i), 1);
  OpenLevelSelect();
  // Reading the log also empties it, so the later check sees only lines written from here on.
  Log();
  Cmd({{"cmd", "tap_level"}, {"index", 2}});
  EXPECT_TRUE(Has(Log(), "Selected Level: 2"));
  EXPECT_EQ(LevelManager::level_id, 2);
  EXPECT_TRUE(State()["screens"]["Fade"].get<bool>());
  // The level change takes time: the fade is up right after the tap, and the list is closed with
  // the game running only after this wait.
  Advance(4.2);
  const json st = State();
  EXPECT_FALSE(st["screens"]["LevelsScreen"].get<bool>());
  EXPECT_TRUE(st["flags"]["gameState"].get<bool>());
  for (const json& tower : st["towers"]) EXPECT_EQ(tower.size(), 11u);
}

TEST_F(LevelProgressTest, ALockedLevelOnlyLogsThatItIsLocked) {
  LaunchLevels(5);
  OpenLevelSelect();
  Log();
  // The button itself takes no click.
  EXPECT_TRUE(driver->Command({{"cmd", "tap_level"}, {"index", 3}}).contains("error"));
  EXPECT_TRUE(Log().empty());
  // A call for it (the driver reaches the handler too) writes the line and changes nothing.
  Cmd({{"cmd", "call"}, {"method", "OnLevelButtonClicked"}, {"index", 3}});
  EXPECT_EQ(Log(), std::vector<std::string>{"Level 4 is locked."});
  EXPECT_EQ(LevelManager::level_id, 0);
  EXPECT_FALSE(State()["screens"]["Fade"].get<bool>());
  // Index 9 is beyond the five levels; the message counts from 1 and so names level 10.
  Manager().OnLevelButtonClicked(9);
  EXPECT_EQ(Log(), std::vector<std::string>{"Level 10 does not exist."});
}

TEST_F(LevelProgressTest, OpeningTheListAgainLeavesOneSetOfButtons) {
  LaunchLevels(3);
  OpenLevelSelect();
  CloseLevelSelect();
  Cmd({{"cmd", "call"}, {"method", "PlayButton"}});
  // In the same frame the new buttons already hold the list's places.
  EXPECT_EQ(Manager().contentParent->childCount(), 3);
  // Once the frame has ended the count must still be 3, neither doubled by old buttons nor reduced
  // by late removal.
  Frames(1);
  EXPECT_EQ(Manager().contentParent->childCount(), 3);
  Cmd({{"cmd", "tap_level"}, {"index", 0}});
  EXPECT_TRUE(Has(Log(), "Selected Level: 0"));
}

TEST_F(LevelProgressTest, NoLevelsMeansNoButtons) {
  Launch(json::array());
  OpenLevelSelect();
  EXPECT_EQ(Manager().contentParent->childCount(), 0);
  EXPECT_TRUE(Manager().levelStates.empty());
  // With an empty list even index 0 is out of range, so both calls must change nothing and save
  // nothing.
  Manager().MarkLevelAsCompleted(0);
  Manager().UnlockNextLevel(0);
  EXPECT_EQ(Store().saves, 0);
}

TEST_F(LevelProgressTest, AfterASceneLoadTheKeptManagerStartsLevelsOnTheNewBoard) {
  LaunchLevels(3);
  OpenLevelSelect();
  const Ref<LevelManager> kept = LevelManager::Instance;
  // This reference tests false once the old board is destroyed, which proves that the scene was
  // really replaced.
  const Ref<SwipeMatch> oldBoard(&Board());
  Cmd({{"cmd", "call"}, {"method", "ResetButton"}});
  Frames(2);
  ASSERT_FALSE(oldBoard);
  EXPECT_EQ(LevelManager::Instance, kept);
  ASSERT_TRUE(kept);
  // One manager object: the new scene's copy went away.
  int managers = 0;
  for (GameObject* r : GameWorld().Roots()) managers += r->GetComponent<LevelManager>() != nullptr;
  EXPECT_EQ(managers, 1);
  // The kept manager must point at the new scene's board and level data, or a tapped level would
  // start on destroyed objects.
  EXPECT_EQ(kept->swipeMatch.Get(), &Board());
  EXPECT_EQ(kept->data.Get(), Board().levelData.Get());

  OpenLevelSelect();
  EXPECT_EQ(kept->contentParent->childCount(), 3);
  Log();
  Cmd({{"cmd", "tap_level"}, {"index", 0}});
  EXPECT_TRUE(Has(Log(), "Selected Level: 0"));
  Advance(4.2);
  const json st = State();
  EXPECT_FALSE(st["screens"]["LevelsScreen"].get<bool>());
  EXPECT_TRUE(st["flags"]["gameState"].get<bool>());
  for (const json& tower : st["towers"]) EXPECT_EQ(tower.size(), 11u);
}

TEST_F(LevelProgressTest, ProgressSurvivesARelaunch) {
  LaunchLevels(3);
  OpenLevelSelect();
  Manager().MarkLevelAsCompleted(0);
  Manager().UnlockNextLevel(0);
  // Unlike LaunchLevels, this relaunch keeps the store, so the states 2, 1, 0 can only come from
  // the saved keys.
  Cmd({{"cmd", "new"}});
  Frames(1);
  OpenLevelSelect();
  EXPECT_EQ(States(), (std::vector<int>{2, 1, 0}));
}

}  // namespace
}  // namespace spindle::testing
