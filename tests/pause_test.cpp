// Pausing a level through the driver as a player would: the pause control and its panel, a
// game that stands still while paused and resumes as if never paused, giving a level up
// (restart, back to the levels) with nothing of it entered, the host's pause, and the sound
// and music toggles with their keys in the settings store.
#include <functional>
#include <string>
#include <vector>

#include "platform/components.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

/// Red on row 0 of towers 7 and 0 and on row 1 of tower 1: swiping that one down makes a ring
/// line of three Red on the camera's side. Red appears nowhere else.
const Layout kOneRedLine = {{{0, 7}, "Red"}, {{0, 0}, "Red"}, {{1, 1}, "Red"}};

json Levels(int redNeeded) {
  json level = LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(),
                         json::array({{{"Ball", "Red"}, {"Cell", ""}, {"Need", redNeeded}}}));
  return json::array({level, level});
}

class PauseTest : public DriverTest {
 protected:
  /// Home → Play → the first level button, and the wait until input opens.
  void PlayFirstLevel() {
    Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
    Frames(1);
    Cmd({{"cmd", "tap_level"}, {"index", 0}});
    Advance(4.2);
  }
  /// A finger's press and release on the centre of an active UI object.
  void Touch(const std::string& name) {
    const json at = Cmd({{"cmd", "locate"}, {"name", name}});
    Cmd({{"cmd", "press"}, {"x", at["center"][0]}, {"y", at["center"][1]}});
    Cmd({{"cmd", "release"}, {"x", at["center"][0]}, {"y", at["center"][1]}});
  }
  void SwipeTheRedLine() {
    LayTags(kOneRedLine);
    Cmd({{"cmd", "swipe"}, {"row", 1}, {"col", 1}, {"dir", "down"}});
  }
  bool Screen(const char* name) { return State()["screens"][name].get<bool>(); }
  bool Paused() { return State()["flags"]["paused"].get<bool>(); }
};

TEST_F(PauseTest, TheControlIsOfferedOnlyWhileALevelIsPlayed) {
  Launch(Levels(3));
  struct Step {
    const char* where;
    std::function<void()> reach;
    bool offered;
  };
  const Step steps[] = {
      {"home", [] {}, false},
      {"level select",
       [&] {
         Cmd({{"cmd", "tap"}, {"name", "PlayButton"}}), Frames(1);
       },
       false},
      {"the level change, the cover still over the list",
       [&] {
         Cmd({{"cmd", "tap_level"}, {"index", 0}});
       },
       false},
      {"the board being built", [&] { Advance(1.5); }, true},
      {"play", [&] { Advance(2.7); }, true},
      {"the second between the win and the game-over panel", [&] { SwipeTheRedLine(), Advance(0.6); }, false},
      {"game over", [&] { Advance(1.5); }, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.where);
    s.reach();
    Frames(1);
    EXPECT_EQ(Screen("PauseButton"), s.offered);
    const json answer = Cmd({{"cmd", "host_pause"}});
    EXPECT_EQ(answer["paused"].get<bool>(), s.offered);
    EXPECT_EQ(Paused(), s.offered);
    EXPECT_EQ(Screen("PausePanel"), s.offered);
    if (s.offered) Touch("ResumeButton");
    EXPECT_FALSE(Paused());
  }
  EXPECT_TRUE(Screen("GameoverScreen"));
}

TEST_F(PauseTest, EscapePausesAndResumesALevelOnly) {
  Launch(Levels(30));
  Cmd({{"cmd", "key"}, {"key", "Escape"}});
  EXPECT_FALSE(Paused());  // home
  PlayFirstLevel();
  Cmd({{"cmd", "key"}, {"key", "Escape"}});
  EXPECT_TRUE(Paused());
  EXPECT_TRUE(Screen("PausePanel"));
  Cmd({{"cmd", "key"}, {"key", "Escape"}});
  EXPECT_FALSE(Paused());
  EXPECT_FALSE(Screen("PausePanel"));
}

TEST_F(PauseTest, APausedGameStandsStillAndTakesNoInput) {
  Launch(Levels(30));
  PlayFirstLevel();
  SwipeTheRedLine();
  Frames(40);
  ASSERT_TRUE(State()["flags"]["inProcess"].get<bool>());  // in the middle of the turn's cascade
  Touch("PauseButton");
  ASSERT_TRUE(Paused());
  EXPECT_TRUE(Screen("PausePanel"));
  const json before = State();
  Advance(10.0);
  EXPECT_EQ(State(), before);
  // Neither a swipe nor a key reaches the game: the driver's finger moves as ever, the paused
  // game takes nothing of it.
  EXPECT_EQ(Cmd({{"cmd", "swipe"}, {"row", 3}, {"col", 0}, {"dir", "up"}})["ok"], true);
  EXPECT_EQ(State(), before);
  Cmd({{"cmd", "key"}, {"key", "Space"}});
  Advance(1.0);
  EXPECT_EQ(State(), before);
}

TEST_F(PauseTest, AGameResumedGoesOnFrameByFrameAsOneNeverPaused) {
  // The same game twice (one game at a time: the game's statics belong to one launch), once
  // straight through and once paused by touch for 10 s in the middle of the turn's cascade.
  constexpr int kFramesAfter = 240;
  auto playToTheCascade = [&] {
    Launch(Levels(30), 11);
    PlayFirstLevel();
    SwipeTheRedLine();
    Frames(40);
  };
  playToTheCascade();
  std::vector<json> straight;
  Frames(1);  // the frame of the press on the pause control
  Frames(1);  // the frame of the release on the resume button
  straight.push_back(State());
  for (int f = 0; f < kFramesAfter; ++f) {
    Frames(1);
    straight.push_back(State());
  }
  EXPECT_NE(straight.back()["towers"], straight.front()["towers"]);  // the cascade goes on
  EXPECT_FALSE(straight.back()["flags"]["inProcess"].get<bool>());   // to the end of the turn

  playToTheCascade();
  const json pause = Cmd({{"cmd", "locate"}, {"name", "PauseButton"}});
  Cmd({{"cmd", "press"}, {"x", pause["center"][0]}, {"y", pause["center"][1]}});
  Cmd({{"cmd", "release"}, {"x", pause["center"][0]}, {"y", pause["center"][1]}});
  ASSERT_TRUE(Paused());
  ASSERT_TRUE(State()["flags"]["inProcess"].get<bool>());
  Advance(10.0);
  const json resume = Cmd({{"cmd", "locate"}, {"name", "ResumeButton"}});
  Cmd({{"cmd", "press"}, {"x", resume["center"][0]}, {"y", resume["center"][1]}});
  Cmd({{"cmd", "release"}, {"x", resume["center"][0]}, {"y", resume["center"][1]}});
  ASSERT_EQ(State(), straight[0]);
  for (int f = 1; f <= kFramesAfter; ++f) {
    Frames(1);
    ASSERT_EQ(State(), straight[static_cast<size_t>(f)]) << "frame " << f << " after the resume";
  }
}

TEST_F(PauseTest, ATouchThatResumesIsNoSwipeOnTheBoard) {
  Launch(Levels(30));
  PlayFirstLevel();
  LayTags(kOneRedLine);
  // The finger is on a sphere when the host pauses the game.
  const json sphere = Cmd({{"cmd", "locate"}, {"row", 1}, {"col", 1}});
  Cmd({{"cmd", "press"}, {"x", sphere["center"][0]}, {"y", sphere["center"][1]}});
  ASSERT_TRUE(Cmd({{"cmd", "host_pause"}})["paused"].get<bool>());
  Cmd({{"cmd", "release"}, {"x", sphere["center"][0]}, {"y", sphere["center"][1]}});
  Touch("ResumeButton");
  Advance(1.0);
  EXPECT_FALSE(Paused());
  EXPECT_EQ(Rules().score.moves, 0);
  EXPECT_FALSE(State()["flags"]["inProcess"].get<bool>());
}

TEST_F(PauseTest, GivingALevelUpEntersNothingOfIt) {
  struct Case {
    const char* when;
    const char* button;
    int redNeeded;    ///< 3: the swipe would win the level
    int framesAfter;  ///< frames from the swipe to the pause; -1: no swipe, paused as the board is built
  };
  const Case cases[] = {
      {"the winning swap slides", "LevelsButton", 3, 3},
      {"the cascade runs", "LevelsButton", 30, 40},
      {"the board is being built, input not open yet", "LevelsButton", 30, -1},
      {"the winning swap slides", "RestartButton", 3, 3},
      {"the cascade runs", "RestartButton", 30, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " while " + c.when);
    const bool replays = std::string(c.button) == "RestartButton";
    Launch(Levels(c.redNeeded));
    if (c.framesAfter < 0) {
      Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
      Frames(1);
      Cmd({{"cmd", "tap_level"}, {"index", 0}});
      Advance(2.5);
      ASSERT_FALSE(State()["flags"]["gameState"].get<bool>());
    } else {
      PlayFirstLevel();
      SwipeTheRedLine();
      Frames(c.framesAfter);
    }
    const json before = State();
    Touch("PauseButton");
    ASSERT_TRUE(Paused());
    Log();
    Touch(c.button);
    EXPECT_FALSE(Paused());
    EXPECT_FALSE(Screen("PausePanel"));
    std::vector<std::string> lines = Log();
    EXPECT_TRUE(Has(lines, "Level 1 given up."));
    const size_t heard = State()["sfx"].size();
    Advance(6.0);
    const json after = State();
    for (const std::string& l : Log()) lines.push_back(l);
    EXPECT_FALSE(Has(lines, "LEVEL CLEARED"));
    EXPECT_FALSE(Has(lines, "LEVEL FAILED"));
    EXPECT_EQ(after["levelStates"], before["levelStates"]);
    EXPECT_EQ(after["highScores"], before["highScores"]);
    EXPECT_EQ(after["settings"], before["settings"]);
    EXPECT_FALSE(after["screens"]["GameoverScreen"].get<bool>());
    EXPECT_FALSE(after["screens"]["Fade"].get<bool>());
    EXPECT_FALSE(after["labels"]["AddedTimeShown"].get<bool>());
    EXPECT_EQ(after["screens"]["LevelsScreen"].get<bool>(), !replays);
    EXPECT_EQ(after["flags"]["gameState"].get<bool>(), replays);
    EXPECT_FALSE(after["flags"]["inProcess"].get<bool>());
    if (replays) {
      // A whole new board, every sphere in its cell, as a replay gives.
      EXPECT_EQ(after["moveCount"], 0);
      EXPECT_TRUE(Has(lines, "Showing interstitial ad.") || Has(lines, "Interstitial ad is not ready yet."));
      for (int col = 0; col < kTowers; ++col) {
        ASSERT_EQ(after["towers"][col].size(), static_cast<size_t>(kRows));
        for (int row = 0; row < kRows; ++row) {
          EXPECT_EQ(after["towers"][col][row]["row"], row);
          EXPECT_EQ(after["towers"][col][row]["col"], col);
        }
      }
    } else {
      // Nothing of the given-up game goes on under the level list: no sphere made, no sound.
      for (int col = 0; col < kTowers; ++col) EXPECT_EQ(after["towers"][col].size(), 0u) << "tower " << col;
      EXPECT_EQ(after["sfx"].size(), heard);
      // The level is played again from the list, and won this time.
      Cmd({{"cmd", "tap_level"}, {"index", 0}});
      Advance(4.2);
      EXPECT_TRUE(State()["flags"]["gameState"].get<bool>());
    }
  }
}

TEST_F(PauseTest, ThePanelStandsOverAnAdvertisementWhoseTimeStandsStill) {
  Launch(Levels(30));
  PlayFirstLevel();
  Cmd({{"cmd", "call"}, {"method", "ShowInterstitialAd"}});
  Frames(1);
  ASSERT_FALSE(driver->Command({{"cmd", "locate"}, {"name", "HouseAd"}}).contains("error"));
  ASSERT_TRUE(Cmd({{"cmd", "host_pause"}})["paused"].get<bool>());
  Advance(10.0);  // more than the advertisement's own time
  EXPECT_FALSE(driver->Command({{"cmd", "locate"}, {"name", "HouseAd"}}).contains("error"));
  const json resume = Cmd({{"cmd", "locate"}, {"name", "ResumeButton"}});
  EXPECT_EQ(Cmd({{"cmd", "tap"}, {"x", resume["center"][0]}, {"y", resume["center"][1]}})["button"],
            "ResumeButton");
  EXPECT_FALSE(Paused());
  Advance(4.5);
  EXPECT_TRUE(driver->Command({{"cmd", "locate"}, {"name", "HouseAd"}}).contains("error"));
}

TEST_F(PauseTest, SoundAndMusicAreOnUntilTheKeysSayOtherwise) {
  Launch(Levels(30));
  EXPECT_FALSE(State()["settings"].contains("SoundOn"));
  EXPECT_TRUE(State()["music"].get<bool>());
  PlayFirstLevel();
  Touch("PauseButton");
  struct Case {
    const char* toggle;
    int soundOn, musicOn;
    const char* soundText;
    const char* musicText;
    bool music;
  };
  const Case cases[] = {
      {"SoundToggle", 0, 1, "Sound: off", "Music: on", true},
      {"MusicToggle", 0, 0, "Sound: off", "Music: off", false},
      {"SoundToggle", 1, 0, "Sound: on", "Music: off", false},
      {"MusicToggle", 1, 1, "Sound: on", "Music: on", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.toggle) + " to " + c.soundText + ", " + c.musicText);
    Touch(c.toggle);
    const json st = State();
    EXPECT_EQ(st["settings"]["SoundOn"], c.soundOn);
    EXPECT_EQ(st["settings"]["MusicOn"], c.musicOn);
    EXPECT_EQ(st["music"].get<bool>(), c.music);
    const auto caption = [&](const char* name) {
      return GameWorld().Find(name)->GetComponentInChildren<Label>()->text;
    };
    EXPECT_EQ(caption("SoundToggle"), c.soundText);
    EXPECT_EQ(caption("MusicToggle"), c.musicText);
    EXPECT_TRUE(Paused());  // the toggles leave the game paused
  }
}

TEST_F(PauseTest, TurningSoundOffCutsTheEffectAlreadyPlaying) {
  Launch(Levels(30));
  PlayFirstLevel();
  const RecordingAudio& audio = driver->game().audio();
  const size_t heard = audio.played.size();
  SwipeTheRedLine();
  for (int frame = 0; frame < 120 && audio.played.size() == heard; ++frame) Frames(1);
  ASSERT_GT(audio.played.size(), heard) << "the clearing's effect is playing";
  Touch("PauseButton");
  const int stops = audio.stops;
  Touch("SoundToggle");
  EXPECT_EQ(State()["settings"]["SoundOn"], 0);
  EXPECT_EQ(audio.stops, stops + 1) << "the effect playing stops with the sound";
  Touch("SoundToggle");
  EXPECT_EQ(State()["settings"]["SoundOn"], 1);
  EXPECT_EQ(audio.stops, stops + 1) << "turning sound on cuts nothing";
}

TEST_F(PauseTest, TheHomeScreenTogglesAreTheSameChoice) {
  Launch(Levels(30));
  const auto caption = [&](const char* name) {
    return GameWorld().Find(name)->GetComponentInChildren<Label>()->text;
  };
  Touch("SoundToggle");  // the home screen's
  Touch("MusicToggle");
  EXPECT_EQ(State()["settings"]["SoundOn"], 0);
  EXPECT_EQ(State()["settings"]["MusicOn"], 0);
  EXPECT_FALSE(State()["music"].get<bool>());
  EXPECT_EQ(caption("SoundToggle"), "Sound: off");
  PlayFirstLevel();
  Touch("PauseButton");
  EXPECT_EQ(caption("SoundToggle"), "Sound: off");  // now the pause panel's
  EXPECT_EQ(caption("MusicToggle"), "Music: off");
}

TEST_F(PauseTest, EffectsAreSilentWhileSoundIsOffAndTheChoiceOutlivesALaunch) {
  Launch(Levels(30));
  PlayFirstLevel();
  Touch("PauseButton");
  Touch("SoundToggle");
  Touch("MusicToggle");
  Touch("ResumeButton");
  const size_t heard = State()["sfx"].size();
  SwipeTheRedLine();
  Advance(3.0);
  EXPECT_GT(Rules().score.points, 0);  // the line was cleared, with its sounds silent
  EXPECT_EQ(State()["sfx"].size(), heard);
  // A new launch on the same store starts silent, with the toggles saying so.
  Cmd({{"cmd", "new"}, {"seed", 7}, {"levels", dir.File("LevelsData.json")}});
  Frames(1);
  EXPECT_FALSE(State()["music"].get<bool>());
  EXPECT_EQ(State()["settings"]["SoundOn"], 0);
  PlayFirstLevel();
  Touch("PauseButton");
  EXPECT_EQ(GameWorld().Find("SoundToggle")->GetComponentInChildren<Label>()->text, "Sound: off");
  Touch("SoundToggle");
  Touch("ResumeButton");
  SwipeTheRedLine();
  Advance(3.0);
  EXPECT_GT(State()["sfx"].size(), 0u);
}

TEST_F(PauseTest, VibrationAndReducedMotionAreChosenOnTheHomeScreenOrThePanelAndOutliveALaunch) {
  Launch(Levels(30));
  const auto caption = [&](const char* name) {
    return GameWorld().Find(name)->GetComponentInChildren<Label>()->text;
  };
  const json fresh = State()["settings"];
  EXPECT_FALSE(fresh.contains("VibrateOn"));
  EXPECT_FALSE(fresh.contains("ReducedMotion"));
  EXPECT_EQ(caption("VibrateToggle"), "Vibration: on");
  EXPECT_EQ(caption("MotionToggle"), "Reduced motion: off");
  Touch("VibrateToggle");  // the home screen's
  Touch("MotionToggle");
  json st = State()["settings"];
  EXPECT_EQ(st["VibrateOn"], 0);
  EXPECT_EQ(st["ReducedMotion"], 1);
  EXPECT_FALSE(st.contains("SoundOn")) << "the sound is a choice of its own";
  EXPECT_EQ(caption("VibrateToggle"), "Vibration: off");
  EXPECT_EQ(caption("MotionToggle"), "Reduced motion: on");
  // A new launch on the same store reads them, and the pause panel shows and changes them.
  Cmd({{"cmd", "new"}, {"seed", 7}, {"levels", dir.File("LevelsData.json")}});
  Frames(1);
  EXPECT_EQ(caption("MotionToggle"), "Reduced motion: on");
  PlayFirstLevel();
  Touch("PauseButton");
  EXPECT_EQ(caption("VibrateToggle"), "Vibration: off");  // now the pause panel's
  EXPECT_EQ(caption("MotionToggle"), "Reduced motion: on");
  Touch("VibrateToggle");
  Touch("MotionToggle");
  st = State()["settings"];
  EXPECT_EQ(st["VibrateOn"], 1);
  EXPECT_EQ(st["ReducedMotion"], 0);
  EXPECT_EQ(caption("VibrateToggle"), "Vibration: on");
  EXPECT_EQ(caption("MotionToggle"), "Reduced motion: off");
  EXPECT_TRUE(Paused()) << "the toggles leave the game paused";
}

}  // namespace
}  // namespace spindle::testing
