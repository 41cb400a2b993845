// The browser host's portable parts: the localStorage settings store, button clicks from
// touches, and the driver's `locate` command that the browser tests aim their touches with.
// (Its touches reach the game through the pointer mapper, tested in pointer_mapper_test.cpp.)
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/view/level_select.h"
#include "game/view/screens.h"
#include "hosts/common/button_clicks.h"
#include "hosts/web/web_settings_store.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

/// localStorage as a map, with the failures a browser can have.
class FakeStorage : public web::KeyValueStorage {
 public:
  bool Available() const override { return available; }
  // A missing key gives nullopt, which is different from a stored empty string. Neither flag is
  // looked at here, so a test can make writes fail while earlier values stay readable.
  std::optional<std::string> Read(const std::string& key) const override {
    auto it = values.find(key);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  // A refused write changes neither the map nor the count, so `writes` is the number of values
  // really stored and the old value under the key survives.
  bool Write(const std::string& key, const std::string& value) override {
    if (!available || failWrites) return false;
    values[key] = value;
    ++writes;
    return true;
  }
  std::map<std::string, std::string> values;
  // Tests flip these while a store is alive. Set before the store is built, a flag affects its
  // loading too; set afterwards, it affects only later saves.
  bool available = true, failWrites = false;
  int writes = 0;
};

// Take empties the log, so lines of other levels are dropped here as well and a second call sees
// only what was logged in between. Tests therefore call this once, after the last step they check.
std::vector<std::string> ErrorLines(Log& log) {
  std::vector<std::string> out;
  for (const LogLine& l : log.Take())
    if (l.level == LogLine::Level::Error) out.push_back(l.text);
  return out;
}

TEST(WebSettingsStoreTest, SavesTheWholeStoreAndReadsItBackAtTheNextLaunch) {
  FakeStorage storage;
  Log log;
  {
    web::WebSettingsStore store(storage);
    store.AttachLog(&log);
    store.SetInt("LevelState_0", 2);
    store.SetInt("HighScore1", 450);
    EXPECT_EQ(storage.writes, 0) << "nothing is written before Save";
    store.Save();
    store.SetInt("LevelState_1", 1);
    store.Save();
  }
  // Three values were set but only two saves made: each Save writes the whole store under one key
  // in a single write.
  EXPECT_EQ(storage.writes, 2);
  // Compared as parsed JSON, so the order of the keys and the spacing of the stored text do not
  // matter.
  EXPECT_EQ(json::parse(storage.values.at("spindle.settings")),
            json({{"HighScore1", 450}, {"LevelState_0", 2}, {"LevelState_1", 1}}));
  // A second store over the same storage plays the next launch. The default of -1 is no value
  // saved here, so a key that was lost cannot pass for one that was read.
  web::WebSettingsStore again(storage);
  again.AttachLog(&log);
  EXPECT_EQ(again.GetInt("LevelState_0", -1), 2);
  EXPECT_EQ(again.GetInt("LevelState_1", -1), 1);
  EXPECT_EQ(again.GetInt("HighScore1", -1), 450);
  EXPECT_FALSE(again.HasKey("HighScore2"));
  EXPECT_TRUE(ErrorLines(log).empty());
}

// Two pages of the game open at once: the one that saves last keeps what the other saved.
TEST(WebSettingsStoreTest, ASaveKeepsWhatAnotherPageSavedMeanwhile) {
  FakeStorage storage;
  storage.values["spindle.settings"] = R"({"LevelState_0":2,"LevelState_1":1,"SoundOn":1})";
  Log log;
  // Both pages open on the same text, so `first` still has LevelState_1 as 1 after `second` has
  // saved it as 2.
  web::WebSettingsStore first(storage), second(storage);
  first.AttachLog(&log);
  second.AttachLog(&log);
  second.SetInt("LevelState_1", 2);
  second.SetInt("LevelState_2", 1);
  second.Save();
  // Only SoundOn is changed on this page, so its save may replace only that key. Writing out
  // everything it loaded would put LevelState_1 back from 2 to 1 and lose LevelState_2.
  first.SetInt("SoundOn", 0);
  first.Save();
  EXPECT_EQ(json::parse(storage.values.at("spindle.settings")),
            json({{"LevelState_0", 2}, {"LevelState_1", 2}, {"LevelState_2", 1}, {"SoundOn", 0}}));
  EXPECT_EQ(first.GetInt("LevelState_2", -1), 1) << "the saving page now plays on with it";
  EXPECT_TRUE(ErrorLines(log).empty());
}

TEST(WebSettingsStoreTest, DamagedSettingsAreKeptAsideAndTheStoreStartsEmpty) {
  struct Case {
    const char* name;
    std::string stored;
    const char* why;
  };
  // Each text breaks one rule. 1099511627776 is 2 to the power 40 and -3000000000 lies below
  // -2147483648, so neither fits 32 bits. The last one is valid JSON, as trailing spaces are
  // allowed, and is refused for its length alone.
  const Case cases[] = {
      {"not JSON", "{\"LevelState_0\": 2", "cannot be parsed"},
      {"an array", "[1, 2]", "is not a JSON object"},
      {"a fraction", "{\"LevelState_0\": 1.5}", "not a 32-bit integer"},
      {"a string", "{\"HighScore1\": \"3\"}", "not a 32-bit integer"},
      {"too big for an int", "{\"HighScore1\": 1099511627776}", "not a 32-bit integer"},
      {"too small for an int", "{\"HighScore1\": -3000000000}", "not a 32-bit integer"},
      {"longer than a settings text may be", "{\"HighScore1\": 1" + std::string(kSettingsMaxBytes, ' ') + "}",
       "is larger than 256 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeStorage storage;
    storage.values["spindle.settings"] = c.stored;
    Log log;
    web::WebSettingsStore store(storage);
    // One bad value empties the whole store; no part of a damaged text is taken over.
    EXPECT_TRUE(store.All().empty());
    store.AttachLog(&log);  // lines found before the log was there arrive now
    const std::vector<std::string> errors = ErrorLines(log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.why), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("spindle.settings.corrupt"), std::string::npos) << errors[0];
    // The copy holds the exact text that was found, not a repaired or reformatted one.
    EXPECT_EQ(storage.values.at("spindle.settings.corrupt"), c.stored);
    // Play goes on and saves over the damaged value only once it is safe elsewhere.
    store.SetInt("LevelState_0", 1);
    store.Save();
    EXPECT_EQ(json::parse(storage.values.at("spindle.settings")), json({{"LevelState_0", 1}}));
    EXPECT_EQ(storage.values.at("spindle.settings.corrupt"), c.stored);
    EXPECT_FALSE(storage.values.count("spindle.settings.corrupt.1")) << "the damage is kept once";
  }
}

// A second damaged value must not replace the first one kept aside.
TEST(WebSettingsStoreTest, DamagedSettingsAreKeptUnderTheFirstFreeNumberedKey) {
  const struct {
    const char* name;
    // Each older copy holds its own key as its value, so a copy that was overwritten or swapped
    // with another shows up in the last loop.
    std::vector<std::string> older;  // copies already kept, each holding its own key
    std::string expected;
  } cases[] = {
      {"no older copy", {}, "spindle.settings.corrupt"},
      {"one older copy", {"spindle.settings.corrupt"}, "spindle.settings.corrupt.1"},
      {"two older copies",
       {"spindle.settings.corrupt", "spindle.settings.corrupt.1"},
       "spindle.settings.corrupt.2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeStorage storage;
    for (const auto& key : c.older) storage.values[key] = key;
    storage.values["spindle.settings"] = "newer damage";
    Log log;
    web::WebSettingsStore store(storage);
    store.AttachLog(&log);
    const std::vector<std::string> errors = ErrorLines(log);
    ASSERT_EQ(errors.size(), 1u);
    // The error names the key really used. With "corrupt" and "corrupt.1" taken, the search goes
    // on to "corrupt.2".
    EXPECT_NE(errors[0].find("kept as \"" + c.expected + "\""), std::string::npos) << errors[0];
    EXPECT_EQ(storage.values.at(c.expected), "newer damage");
    for (const auto& key : c.older) EXPECT_EQ(storage.values.at(key), key);
  }
}

// Nesting that deep once overflowed the stack while the error was written, at every launch.
TEST(WebSettingsStoreTest, DeeplyNestedSettingsAreKeptAsideWithoutBeingParsed) {
  // This text is 200016 bytes, under the 256 KiB limit, so the size check lets it through and the
  // depth check has to refuse it.
  const std::string text = "{\"HighScore1\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  FakeStorage storage;
  storage.values["spindle.settings"] = text;
  Log log;
  web::WebSettingsStore store(storage);
  store.AttachLog(&log);
  EXPECT_TRUE(store.All().empty());
  const std::vector<std::string> errors = ErrorLines(log);
  ASSERT_EQ(errors.size(), 1u);
  // The failure message is cut to 300 characters, in case the error line carries the long text
  // with it.
  EXPECT_NE(errors[0].find("nested more than 64 levels deep"), std::string::npos) << errors[0].substr(0, 300);
  EXPECT_EQ(storage.values.at("spindle.settings.corrupt"), text);
}

TEST(WebSettingsStoreTest, DamagedSettingsThatCannotBeCopiedAsideAreNeverOverwritten) {
  FakeStorage storage;
  storage.values["spindle.settings"] = "garbage";
  // Set before the store is built, because the copy aside is tried while the damaged value is
  // loaded, not at the first Save.
  storage.failWrites = true;
  Log log;
  web::WebSettingsStore store(storage);
  store.AttachLog(&log);
  store.SetInt("LevelState_0", 2);
  store.Save();
  // Writing works again from here, yet the second Save must refuse as well: the damaged text still
  // has no copy, and saving would destroy the only one.
  storage.failWrites = false;
  store.Save();
  const std::vector<std::string> errors = ErrorLines(log);
  // One line for the failed copy and one for each of the two refused saves.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("could not be copied aside"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("Settings not saved"), std::string::npos) << errors[1];
  EXPECT_EQ(storage.values.at("spindle.settings"), "garbage");
  EXPECT_FALSE(storage.values.count("spindle.settings.corrupt"));
  EXPECT_EQ(store.GetInt("LevelState_0", 0), 2) << "the game still runs on the values in memory";
}

TEST(WebSettingsStoreTest, WithoutStorageTheGameKeepsItsSettingsInMemoryAndSaysSo) {
  FakeStorage storage;
  storage.available = false;
  Log log;
  web::WebSettingsStore store(storage);
  store.SetInt("HighScore1", 10);
  store.AttachLog(&log);
  store.Save();
  const std::vector<std::string> errors = ErrorLines(log);
  // The missing storage is noticed before a log is attached, so that line waits and arrives first;
  // the refused Save adds the second. Setting a value logs nothing.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("not available"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("Settings not saved"), std::string::npos) << errors[1];
  EXPECT_EQ(store.GetInt("HighScore1", 0), 10);
}

TEST(WebSettingsStoreTest, AFailedWriteIsLoggedAndTheStoredCopyStaysAsItWas) {
  FakeStorage storage;
  storage.values["spindle.settings"] = R"({"LevelState_0":1})";
  Log log;
  web::WebSettingsStore store(storage);
  store.AttachLog(&log);
  store.SetInt("LevelState_0", 2);
  // Turned on only after the store has loaded, so the single error expected below comes from the
  // save.
  storage.failWrites = true;  // quota exceeded
  store.Save();
  const std::vector<std::string> errors = ErrorLines(log);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("the write failed"), std::string::npos) << errors[0];
  EXPECT_EQ(storage.values.at("spindle.settings"), R"({"LevelState_0":1})");
}

/// The game scene with the driver, for clicks and `locate`.
class WebDriverTest : public DriverTest {
 protected:
  // Two levels make 0 and 1 the valid level indices. One test also calls this again in its loop to
  // get a fresh launch.
  void SetUp() override {
    Launch(json::array({LevelJson(), LevelJson()}));
    Frames(2);
  }
  glm::vec2 Center(const json& located) {
    return {located["center"][0].get<float>(), located["center"][1].get<float>()};
  }
  /// This frame's input for a primary pointer event at `p`.
  static InputState Pointer(glm::vec2 p, bool down, bool up) {
    InputState in;
    in.pointer = p;
    in.buttonDown = down;
    in.buttonUp = up;
    // The button counts as held from the frame of the press on, and no longer in the frame of the
    // lift.
    in.buttonHeld = !up;
    return in;
  }
  bool LevelsShown() { return State()["screens"]["LevelsScreen"].get<bool>(); }
};

TEST_F(WebDriverTest, AButtonIsClickedWhenThePointerGoesDownAndUpOnIt) {
  const json play = Cmd({{"cmd", "locate"}, {"name", "PlayButton"}});
  const glm::vec2 on = Center(play);
  // Far enough from the centre to be outside the button.
  const glm::vec2 off = on + glm::vec2(0.0f, 2000.0f);
  struct Case {
    const char* name;
    glm::vec2 press, lift;
    bool clicked;
  };
  // A click needs both ends on the button. The first case lifts a few units away from the press,
  // since a finger seldom lifts exactly where it landed.
  const Case cases[] = {
      {"down and up on the button", on, on + glm::vec2(3.0f, -2.0f), true},
      {"slid off the button before the lift", on, off, false},
      {"came onto the button from elsewhere", off, on, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case opens the levels screen, so without a relaunch the next one would not start
    // on the home screen. The points located earlier still hold, as the same scene is launched.
    SetUp();  // a fresh launch on the home screen
    ASSERT_FALSE(LevelsShown());
    ButtonClicks clicks;
    EXPECT_EQ(clicks.Process(GameWorld(), Pointer(c.press, true, false)), nullptr);
    Frames(1);
    // Process performs the click as well as returning the button: nothing here acts on `b`, yet
    // the levels screen is expected to open.
    Button* b = clicks.Process(GameWorld(), Pointer(c.lift, false, true));
    EXPECT_EQ(b != nullptr, c.clicked);
    if (b) {
      EXPECT_EQ(b->gameObject()->name, "PlayButton");
    }
    Frames(1);
    EXPECT_EQ(LevelsShown(), c.clicked);
  }
}

TEST_F(WebDriverTest, ALiftWithNoPressOrAfterAResetClicksNothing) {
  const glm::vec2 on = Center(Cmd({{"cmd", "locate"}, {"name", "PlayButton"}}));
  ButtonClicks clicks;
  // The same ButtonClicks serves the whole test, so this stray lift must also leave nothing behind
  // for the next pair.
  EXPECT_EQ(clicks.Process(GameWorld(), Pointer(on, false, true)), nullptr);
  clicks.Process(GameWorld(), Pointer(on, true, false));
  // Reset forgets the press, so the lift that follows counts as one without a press, even though
  // both are on the button.
  clicks.Reset();
  EXPECT_EQ(clicks.Process(GameWorld(), Pointer(on, false, true)), nullptr);
  Frames(1);
  EXPECT_FALSE(LevelsShown());
}

TEST_F(WebDriverTest, LocateFindsButtonsLevelButtonsAndSpheresWhereTheGameSeesThem) {
  const json play = Cmd({{"cmd", "locate"}, {"name", "PlayButton"}});
  const glm::vec2 mn{play["min"][0].get<float>(), play["min"][1].get<float>()};
  const glm::vec2 mx{play["max"][0].get<float>(), play["max"][1].get<float>()};
  EXPECT_LT(mn.x, mx.x);
  EXPECT_LT(mn.y, mx.y);
  // The located centre goes back through the game's own hit test, which shows that both use the
  // same coordinates and that the point really reaches this button.
  ASSERT_NE(ButtonAt(GameWorld(), Center(play)), nullptr);
  EXPECT_EQ(ButtonAt(GameWorld(), Center(play))->gameObject()->name, "PlayButton");

  // Command is called directly where an error is the expected answer.
  EXPECT_TRUE(driver->Command({{"cmd", "locate"}, {"level", 0}}).contains("error")) << "no level screen yet";
  Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
  Frames(1);
  const json first = Cmd({{"cmd", "locate"}, {"level", 0}});
  Button* b = ButtonAt(GameWorld(), Center(first));
  ASSERT_NE(b, nullptr);
  const LevelSelect* list = Controller().screens->LevelsScreen->GetComponent<LevelSelect>();
  ASSERT_NE(list, nullptr);
  // Level 0 is the first child of the list's content, so the index given to `locate` follows the
  // order of the buttons.
  EXPECT_EQ(b->gameObject(), list->contentParent->GetChild(0));
  const json second = Cmd({{"cmd", "locate"}, {"level", 1}});  // locked, but on screen
  // A different centre shows that the index is used, rather than the first button being returned
  // for every level.
  EXPECT_NE(second["center"], first["center"]);
  EXPECT_TRUE(driver->Command({{"cmd", "locate"}, {"level", 2}}).contains("error")) << "two levels only";

  BuildBoard();
  const json sphere = Cmd({{"cmd", "locate"}, {"row", 5}, {"col", 0}});
  ASSERT_TRUE(sphere["visible"].get<bool>());
  // The same point the driver's own swipe starts from.
  const json swipe = Cmd({{"cmd", "swipe"}, {"row", 5}, {"col", 0}, {"dir", "up"}});
  // A touch aimed with `locate` therefore lands on the same point of the sphere as a swipe made by
  // the driver.
  EXPECT_EQ(swipe["from"], sphere["center"]);

  // An unknown name, a row one past the last (rows run from 0 to 10), a name that is not a string,
  // and no target at all. Each must be answered with an error, not with a position.
  for (const json& bad :
       {json{{"cmd", "locate"}, {"name", "NoSuchThing"}}, json{{"cmd", "locate"}, {"row", 11}, {"col", 0}},
        json{{"cmd", "locate"}, {"name", 3}}, json{{"cmd", "locate"}}}) {
    SCOPED_TRACE(bad.dump());
    EXPECT_TRUE(driver->Command(bad).contains("error"));
  }
}

}  // namespace
}  // namespace spindle::testing
