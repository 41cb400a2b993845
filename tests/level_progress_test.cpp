// Level progress: the states in the settings store, the level-select buttons, starting
// a level from them, and the one play state kept across scene loads.
#include <array>
#include <map>

#include "game/play/progress.h"
#include "game/view/level_select.h"
#include "game/view/screens.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

using play::LevelProgress;
using play::LevelState;

// Plain ints let a whole list be compared at once, and a stored value with no named state, such as
// 7, comes through the cast unchanged.
std::vector<int> StatesOf(const LevelProgress& progress) {
  std::vector<int> out;
  for (LevelState s : progress.states) out.push_back(static_cast<int>(s));
  return out;
}

// Each helper looks its object up again on every call instead of keeping a pointer, so the same
// helpers work on the new board and list after a scene load.
class LevelProgressTest : public DriverTest {
 protected:
  void LaunchLevels(int count) {
    // Every level is the same JSON, so tests tell levels apart by index alone.
    json levels = json::array();
    for (int i = 0; i < count; ++i) levels.push_back(LevelJson());
    Launch(levels);
  }
  /// The level list on the level-select screen (shown or not).
  LevelSelect& List() {
    LevelSelect* l = Controller().screens->LevelsScreen->GetComponent<LevelSelect>();
    EXPECT_NE(l, nullptr);
    return *l;
  }
  // The cast is to a reference, so a world running on another kind of store throws here instead of
  // letting a test read the wrong one.
  MemorySettingsStore& Store() { return dynamic_cast<MemorySettingsStore&>(GameWorld().settings()); }
  /// Opens the level-select screen (the manager reloads and rebuilds) and lets the frame end.
  void OpenLevelSelect() {
    Cmd({{"cmd", "call"}, {"method", "PlayButton"}});
    Frames(1);
  }
  void CloseLevelSelect() {
    if (GameObject* s = Controller().screens->LevelsScreen.Get()) s->SetActive(false);
  }
  GameObject* LevelButton(int i) {
    // Gives null when the list has no content parent or fewer than i + 1 children, which is why
    // the callers assert on the result before using it.
    GameObject* content = List().contentParent.Get();
    return content && i < content->childCount() ? content->GetChild(i) : nullptr;
  }
  std::vector<int> States() { return StatesOf(Play().progress); }
};

TEST_F(LevelProgressTest, FreshInstallShowsNumberedButtonsWithOnlyTheFirstOpen) {
  LaunchLevels(5);
  OpenLevelSelect();
  LevelSelect& m = List();
  ASSERT_EQ(m.contentParent->childCount(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    GameObject* b = LevelButton(i);
    ASSERT_NE(b, nullptr);
    // Labels count from 1 while indexes and store keys count from 0, so button 0 reads "Level", a
    // line break, then "1".
    EXPECT_EQ(b->GetComponentInChildren<Label>()->text, "Level\n" + std::to_string(i + 1));
    EXPECT_EQ(b->GetComponent<Image>()->sprite, i == 0 ? m.unlockedSprite : m.lockedSprite);
    EXPECT_EQ(b->GetComponent<Button>()->interactable, i == 0);
  }
  EXPECT_EQ(States(), (std::vector<int>{1, 0, 0, 0, 0}));
  // The open first level lives in memory only until the first save.
  EXPECT_FALSE(Store().HasKey("LevelState_0"));
  // The driver's own report has to agree with the play state read directly above.
  EXPECT_EQ(State()["levelStates"], json({1, 0, 0, 0, 0}));
}

TEST_F(LevelProgressTest, StoredStatesPickPicturesAndClickability) {
  struct Case {
    const char* name;
    std::map<std::string, int> stored;
    std::vector<int> states;
  };
  // The first level opens by itself only when its key is absent; a stored 0 is respected. Then
  // each completed level opens a locked successor. With only LevelState_1 = 2 stored, level 0 has
  // no key and becomes 1, level 1 stays 2, and level 2 rises from 0 to 1, giving {1, 2, 1}.
  const Case cases[] = {
      {"fresh install", {}, {1, 0, 0}},
      {"first stored as locked stays locked", {{"LevelState_0", 0}}, {0, 0, 0}},
      {"progress", {{"LevelState_0", 2}, {"LevelState_1", 2}, {"LevelState_2", 1}}, {2, 2, 1}},
      {"later keys without the first key", {{"LevelState_1", 1}}, {1, 1, 0}},
      {"unknown value", {{"LevelState_0", 2}, {"LevelState_1", 7}}, {2, 7, 0}},
      // A win cut short between its two saves by an older game left these.
      {"a completed level opens its locked successor", {{"LevelState_0", 2}, {"LevelState_1", 0}}, {2, 1, 0}},
      {"each completed level opens its successor",
       {{"LevelState_0", 2}, {"LevelState_1", 2}, {"LevelState_2", 0}},
       {2, 2, 1}},
      {"completed after a fresh start", {{"LevelState_1", 2}}, {1, 2, 1}},
      {"an unlocked level opens nothing", {{"LevelState_0", 1}, {"LevelState_1", 0}}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Launching for each case matters: expectations such as {1, 0, 0} hold only if no keys are
    // left from the case before.
    LaunchLevels(3);
    // The keys go in after the launch but before the list opens, because opening the list is what
    // reads them into the progress.
    for (const auto& [k, v] : c.stored) Store().SetInt(k, v);
    OpenLevelSelect();
    // Stops the case on a mismatch, since the button checks below take their expected look from
    // the same list.
    ASSERT_EQ(States(), c.states);
    LevelSelect& m = List();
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

// A win is one save: a crash can never keep the level's completion and lose the next level's unlock.
TEST(LevelProgressRules, WinsCompleteAndUnlockInOneSaveOfEveryKeyOnlyWhenSomethingChanges) {
  struct Case {
    const char* name;
    std::map<std::string, int> stored;
    // Index of the level won, counted from 0.
    int won;
    std::vector<int> after;
    // Saves counted over the load and the win together, so a load that saved on its own account
    // would show up here too.
    int saves;
  };
  // In the case with only LevelState_0 = 2 stored, loading already opens level 1 in memory, so the
  // win leaves the states as they were. One save is still expected, because that unlock is not in
  // the store yet. With LevelState_1 = 1 stored as well there is nothing new to write, and the
  // count stays 0.
  const Case cases[] = {
      {"first win of a fresh install", {}, 0, {2, 1, 0, 0}, 1},
      {"first win of a later level", {{"LevelState_0", 2}, {"LevelState_1", 1}}, 1, {2, 2, 1, 0}, 1},
      {"winning a completed level with the next open",
       {{"LevelState_0", 2}, {"LevelState_1", 1}},
       0,
       {2, 1, 0, 0},
       0},
      {"winning a completed level with the next locked", {{"LevelState_0", 2}}, 0, {2, 1, 0, 0}, 1},
      {"next already completed keeps its state (and the one after it opens)",
       {{"LevelState_0", 1}, {"LevelState_1", 2}},
       0,
       {2, 2, 1, 0},
       1},
      {"the last level unlocks nothing",
       {{"LevelState_0", 2}, {"LevelState_1", 2}, {"LevelState_2", 2}, {"LevelState_3", 1}},
       3,
       {2, 2, 2, 2},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySettingsStore store;
    // Setting a key does not count as a save: the case that expects 0 saves also sets two keys
    // here.
    for (const auto& [k, v] : c.stored) store.SetInt(k, v);
    LevelProgress progress;
    progress.Load(&store, 4);  // as the level list reads it
    progress.Win(&store, c.won, 4);
    EXPECT_EQ(StatesOf(progress), c.after);
    EXPECT_EQ(store.saves, c.saves);
    // A save writes the locked levels too, and the default of -1 tells a missing key from a stored
    // 0. Without a save the later levels may have no key at all, so the check is skipped.
    if (c.saves > 0) {
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(store.GetInt(play::LevelStateKey(i), -1), c.after[static_cast<size_t>(i)]) << i;
      }
    }
  }
}

// The records as the game saves them: place k's score, moves and time under "HighScore",
// "HighMove" and "HighTime" with k, the places after these empty.
std::map<std::string, int> Records(const std::vector<std::array<int, 3>>& places) {
  std::map<std::string, int> out;
  // Unused places are written as zeros rather than left out, because the merge results are
  // compared as whole maps and a missing key would count as a difference.
  for (size_t i = 0; i < play::HighScores::kPlaces; ++i) {
    const std::array<int, 3> place = i < places.size() ? places[i] : std::array<int, 3>{0, 0, 0};
    // Places count from 1 in the keys, so places[0] becomes HighScore1, HighMove1 and HighTime1.
    const std::string k = std::to_string(i + 1);
    out["HighScore" + k] = place[0];
    out["HighMove" + k] = place[1];
    out["HighTime" + k] = place[2];
  }
  return out;
}

std::map<std::string, int> With(std::map<std::string, int> a, const std::map<std::string, int>& b) {
  // Insert skips keys already present, so on a duplicate the value from the first map stays.
  a.insert(b.begin(), b.end());
  return a;
}

// What a save writes over a store that another launch saved to since this one read it.
TEST(SavesOfTwoLaunches, MergeKeepsTheGreaterProgressTheBestRecordsAndTheSaversPreferences) {
  const std::vector<std::array<int, 3>> ten = {{1000, 1, 300}, {900, 2, 300}, {800, 3, 300}, {700, 4, 300},
                                               {600, 5, 300},  {500, 6, 300}, {400, 7, 300}, {300, 8, 300},
                                               {200, 9, 300},  {100, 10, 300}};
  // The ten with a result between the first two, the last gone.
  std::vector<std::array<int, 3>> withBetter = ten;
  // 950 belongs between 1000 and 900, so it goes in at index 1. That makes eleven results, and
  // dropping the last one removes the score of 100.
  withBetter.insert(withBetter.begin() + 1, {950, 2, 299});
  withBetter.pop_back();
  // "stored" is what the store holds at the time of the save, "mine" is what the saving launch
  // holds, and "merged" is what must be written.
  const struct {
    const char* name;
    std::map<std::string, int> stored, mine, merged;
  } cases[] = {
      {"a level completed elsewhere stays completed",
       {{"LevelState_0", 2}, {"LevelState_1", 2}, {"LevelState_2", 1}},
       {{"LevelState_0", 2}, {"LevelState_1", 1}},
       {{"LevelState_0", 2}, {"LevelState_1", 2}, {"LevelState_2", 1}}},
      {"this launch's own progress stays too",
       {{"LevelState_0", 1}},
       {{"LevelState_0", 2}, {"LevelState_1", 1}},
       {{"LevelState_0", 2}, {"LevelState_1", 1}}},
      {"the better stars of a level",
       {{"LevelStars_3", 3}, {"LevelStars_4", 1}},
       {{"LevelStars_3", 1}, {"LevelStars_4", 2}},
       {{"LevelStars_3", 3}, {"LevelStars_4", 2}}},
      {"a preference is the saver's, one only stored is kept",
       {{"SoundOn", 0}, {"GuideDone", 1}},
       {{"SoundOn", 1}, {"MusicOn", 0}},
       {{"SoundOn", 1}, {"MusicOn", 0}, {"GuideDone", 1}}},
      {"results of both, one both read counted once", Records({{900, 3, 310}, {500, 5, 300}}),
       Records({{700, 4, 320}, {500, 5, 300}}), Records({{900, 3, 310}, {700, 4, 320}, {500, 5, 300}})},
      {"equal scores of both are both kept, the saver's first", Records({{500, 9, 400}}),
       Records({{500, 5, 300}}), Records({{500, 5, 300}, {500, 9, 400}})},
      {"the best ten of both: the lowest goes", Records({{950, 2, 299}}), Records(ten), Records(withBetter)},
      {"a table this launch never changed is still the stored one",
       With(Records(ten), {{"LevelState_0", 2}}),
       {{"LevelState_0", 2}},
       With(Records(ten), {{"LevelState_0", 2}})},
      {"no records anywhere add no empty places",
       {{"LevelState_0", 1}},
       {{"SoundOn", 0}},
       {{"LevelState_0", 1}, {"SoundOn", 0}}},
      {"a record of the saver's alone keeps its keys as they are",
       {{"LevelState_0", 2}},
       {{"HighScore1", 40}},
       {{"HighScore1", 40}, {"LevelState_0", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole maps are compared, so an extra or lost key fails as well as a wrong value. A result
    // counts as the same only if score, moves and time all match: {500, 5, 300} on both sides
    // appears once, while {500, 5, 300} and {500, 9, 400} take two places.
    EXPECT_EQ(play::MergeSaved(c.stored, c.mine), c.merged);
  }
}

TEST(LevelProgressRules, AWinWithoutTheLevelListOpenedInThisRunKeepsStoredProgress) {
  // A game can start from the game-over panel of a game begun before a scene load; the
  // progress still reads the store before it writes to it.
  MemorySettingsStore store;
  store.SetInt("LevelState_0", 2);
  store.SetInt("LevelState_1", 2);
  store.SetInt("LevelState_2", 1);
  LevelProgress progress;
  // No Load comes first. If the win started from empty states, its save of every key would put 0
  // over the stored 2 of levels 0 and 1.
  progress.Win(&store, 2, 4);
  EXPECT_EQ(store.GetInt("LevelState_0", -1), 2);
  EXPECT_EQ(store.GetInt("LevelState_1", -1), 2);
  EXPECT_EQ(store.GetInt("LevelState_2", -1), 2);
  // Level 3 had no key before; winning level 2 opens it in the same save.
  EXPECT_EQ(store.GetInt("LevelState_3", -1), 1);
}

TEST(LevelProgressRules, WithoutAStoreTheProgressLivesInMemory) {
  LevelProgress progress;
  // With no store there is nothing to read, so the states come from the count: three levels, the
  // first open. Winning level 0 then gives {2, 1, 0}.
  progress.Win(nullptr, 0, 3);
  EXPECT_EQ(StatesOf(progress), (std::vector<int>{2, 1, 0}));
  // An index past the end reads as locked instead of reaching outside the list.
  EXPECT_EQ(progress.At(5), LevelState::Locked) << "no such level";
}

TEST_F(LevelProgressTest, ClickingAnOpenButtonSelectsTheLevelAndStartsTheLevelChange) {
  LaunchLevels(5);
  // Opens levels 0 to 2 directly in the store; on a fresh one only level 0 would take the tap.
  for (int i = 0; i < 3; ++i) Store().SetInt("LevelState_" + std::to_string(i), 1);
  OpenLevelSelect();
  // Reading the log also empties it, so the next read holds only lines written after this point.
  Log();
  Cmd({{"cmd", "tap_level"}, {"index", 2}});
  EXPECT_TRUE(Has(Log(), "Selected Level: 2"));
  EXPECT_EQ(Play().level(), 2);
  // The level is selected at once, but the change itself runs behind the fade, so the screens are
  // checked only after time has passed.
  EXPECT_TRUE(State()["screens"]["Fade"].get<bool>());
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
  // The refused tap must not reach the handler, which would have logged a line.
  EXPECT_TRUE(Log().empty());
  // A call for it (the driver reaches the handler too) writes the line and changes nothing.
  Cmd({{"cmd", "call"}, {"method", "OnLevelButtonClicked"}, {"index", 3}});
  // The message uses the number shown on the button, so index 3 is level 4.
  EXPECT_EQ(Log(), std::vector<std::string>{"Level 4 is locked."});
  EXPECT_EQ(Play().level(), 0);
  EXPECT_FALSE(State()["screens"]["Fade"].get<bool>());
  // Index 9 is past the five levels and must get its own message rather than be reported as
  // locked.
  Controller().screens->OnLevelButtonClicked(9);
  EXPECT_EQ(Log(), std::vector<std::string>{"Level 10 does not exist."});
}

TEST_F(LevelProgressTest, ATapOnALockedTileShakesItAndSaysWhichWinOpensIt) {
  struct Case {
    const char* name;
    std::map<std::string, int> stored;
    int tapped;
    std::string title;  // while the hint holds
  };
  // The hint names the level before the tapped one. Counted from 1, that number equals the tapped
  // index: index 3 is level 4, opened by winning level 3. Index 0 has no level before it, so the
  // title keeps its usual text.
  const Case cases[] = {
      {"the next level", {}, 1, "Win level 1 first"},
      {"a later one", {{"LevelState_0", 2}, {"LevelState_1", 1}}, 3, "Win level 3 first"},
      {"the first, locked by the store", {{"LevelState_0", 0}}, 0, "Choose a level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchLevels(5);
    for (const auto& [k, v] : c.stored) Store().SetInt(k, v);
    OpenLevelSelect();
    GameObject* tile = LevelButton(c.tapped);
    // Taken before the tap, as the resting place that the shake must leave and return to.
    const ScreenRect before = ScreenRectOf(*tile);
    const glm::vec2 centre = (before.min + before.max) * 0.5f;
    Log();
    // A finger's tap, by where it lands.
    EXPECT_TRUE(driver->Command({{"cmd", "tap"}, {"x", centre.x}, {"y", centre.y}}).contains("error"))
        << "the level does not start";
    Frames(3);
    EXPECT_NE(ScreenRectOf(*tile).min.x, before.min.x) << "it shakes";
    // The shake is sideways only, so the vertical position must match exactly even in mid-shake.
    EXPECT_EQ(ScreenRectOf(*tile).min.y, before.min.y);
    EXPECT_EQ(List().title->text, c.title);
    EXPECT_EQ(Play().level(), 0);
    EXPECT_FALSE(State()["screens"]["Fade"].get<bool>());
    EXPECT_TRUE(Log().empty());
    Advance(0.5);
    EXPECT_EQ(ScreenRectOf(*tile).min.x, before.min.x) << "and comes to rest in its cell";
    // The hint outlasts the shake: the tile is already at rest by now, and the title goes back to
    // its usual text only after this further wait.
    Advance(1.6);
    EXPECT_EQ(List().title->text, "Choose a level");
  }
}

TEST_F(LevelProgressTest, OpeningTheListAgainLeavesOneSetOfButtons) {
  LaunchLevels(3);
  OpenLevelSelect();
  // The screen is closed first, so that the next call is a real second opening with the first set
  // of buttons still in the list.
  CloseLevelSelect();
  Cmd({{"cmd", "call"}, {"method", "PlayButton"}});
  // In the same frame the new buttons already hold the list's places.
  EXPECT_EQ(List().contentParent->childCount(), 3);
  // Once the frame has ended, the count must be the same: the old set is gone and the new one
  // remains.
  Frames(1);
  EXPECT_EQ(List().contentParent->childCount(), 3);
  Cmd({{"cmd", "tap_level"}, {"index", 0}});
  EXPECT_TRUE(Has(Log(), "Selected Level: 0"));
}

TEST_F(LevelProgressTest, NoLevelsMeansNoButtons) {
  Launch(json::array());
  OpenLevelSelect();
  EXPECT_EQ(List().contentParent->childCount(), 0);
  EXPECT_TRUE(Play().progress.states.empty());
  // Winning level 0 of no levels must neither add a state nor save, even though the index looks
  // valid.
  Play().progress.Win(&Store(), 0, Play().levelCount());
  EXPECT_EQ(Store().saves, 0);
}

TEST_F(LevelProgressTest, AfterASceneLoadTheKeptPlayStateStartsLevelsOnTheNewBoard) {
  LaunchLevels(3);
  OpenLevelSelect();
  // A raw pointer is enough here, as it serves only to compare identity after the load.
  play::PlayState* kept = &Play();
  // These references turn false once their object is destroyed, which is how the test proves that
  // the old scene is really gone before it looks at the new one.
  const Ref<BoardController> oldBoard(&Controller());
  const Ref<LevelSelect> oldList(&List());
  Cmd({{"cmd", "call"}, {"method", "ResetButton"}});
  Frames(2);
  ASSERT_FALSE(oldBoard);
  ASSERT_FALSE(oldList);
  EXPECT_EQ(&Play(), kept) << "the runner's play state outlives the scene";
  // The new scene's parts all play that one state.
  EXPECT_EQ(Controller().play, kept);
  EXPECT_EQ(Controller().screens->play, kept);
  EXPECT_EQ(List().play, kept);

  // The new scene's list has to be opened again, as its buttons are built on opening.
  OpenLevelSelect();
  EXPECT_EQ(GameWorld().FindObjectsOfType<LevelSelect>().size(), 1u) << "one level list, the new scene's";
  EXPECT_EQ(List().contentParent->childCount(), 3);
  Log();
  Cmd({{"cmd", "tap_level"}, {"index", 0}});
  EXPECT_TRUE(Has(Log(), "Selected Level: 0"));
  // Long enough for the level change to finish, so the flags and towers read next belong to the
  // started level.
  Advance(4.2);
  const json st = State();
  EXPECT_FALSE(st["screens"]["LevelsScreen"].get<bool>());
  EXPECT_TRUE(st["flags"]["gameState"].get<bool>());
  for (const json& tower : st["towers"]) EXPECT_EQ(tower.size(), 11u);
}

TEST_F(LevelProgressTest, ProgressSurvivesARelaunch) {
  LaunchLevels(3);
  OpenLevelSelect();
  // This win saves {2, 1, 0}, and the store is the only thing meant to carry it over the relaunch.
  Play().progress.Win(&Store(), 0, 3);
  Cmd({{"cmd", "new"}});
  Frames(1);
  // Opening the list makes the new run read its progress from the store, so the check below does
  // not rest on states left in memory.
  OpenLevelSelect();
  EXPECT_EQ(States(), (std::vector<int>{2, 1, 0}));
}

}  // namespace
}  // namespace spindle::testing
