// The level result after a clearing (won, lost with its summary, or going on), the
// game-over screen, the high-score entry and the countdown.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game/board/countdown_timer.h"
#include "game/board/swipe_match.h"
#include "game/levels/level_manager.h"
#include "game/levels/load_json_data.h"
#include "game/presentation/camera_orbit.h"
#include "game/records/game_data.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

// Plays levels through the driver fixture and checks what follows a clearing. A typical test
// launches a level, builds its board, sets the move count, tags three spheres Red and destroys
// them, then reads the log, the labels and which objects are active. Simulated time moves on
// between checks, so delayed effects are tested just before and just after they are due. The score
// table and the level index are static state shared between tests, so tests set them before
// relying on them. The later tests cover time formatting, score insertion and the countdown.
json Condition(const std::string& ball, const std::string& cell, int need) {
  return json{{"Ball", ball}, {"Cell", cell}, {"Need", need}};
}

class ResultTest : public DriverTest {
 protected:
  // The second, default level gives the first one a successor. The closing log read drops its
  // result; it is there so that lines written during the build stay out of the test's own reads.
  // Call this before ClearThreeRed, which needs a built tower 6.
  void LaunchLevel(json conditions, int maxMoves = 10) {
    Launch(json::array(
        {LevelJson({"Red", "Blue", "Green", "Yellow"}, maxMoves, json::array(), conditions), LevelJson()}));
    BuildBoard();
    Log();
  }
  /// Clears three spheres of tower 6 as Red, as a line found by the match check would.
  void ClearThreeRed() {
    Board().CurrentSelected.clear();
    for (int r = 4; r < 7; ++r) {
      GameObject* s = Board().GetSphereInRow(Board().Tower(6), r)->gameObject();
      // The tag is overwritten whatever colour was dealt, so the clearing counts as exactly three
      // Reds and a Red condition with a need of 3 is met by one call.
      s->tag = "Red";
      Board().CurrentSelected.push_back(s);
    }
    Board().DestroyMatchedObjects();
  }
  std::vector<WinCondition>& Conditions() { return Board().CurrentLevel()->WinConditions; }
  bool Shown(const Ref<GameObject>& o) { return o && o->activeSelf(); }
  /// The table as the settings store sees it right now, with our own starting entries.
  void StartTable(const std::array<int, 10>& scores) {
    // Load first, then overwrite: in the other order a load could replace the entries set here.
    GameData::EnsureLoaded(GameWorld().settings());
    GameData::highScores = scores;
    // Moves of 100 + i and times of 200 + i mark each row with its starting place, so a later
    // check can tell which row moved where, even among equal scores.
    for (size_t i = 0; i < 10; ++i) {
      GameData::highMoves[i] = 100 + static_cast<int>(i);
      GameData::highTimes[i] = 200 + static_cast<int>(i);
    }
  }
};

TEST_F(ResultTest, WinConditionsCountOnlyExactMatchesAndStopAtTheirNeed) {
  // Two conditions share Red with different needs, so one call must advance both, and each must
  // stop at its own need.
  LaunchLevel(json::array({Condition("Red", "", 2), Condition("", "Glass", 3), Condition("Red", "", 1),
                           Condition("ColorBomb", "", 1), Condition("", "Trap", 1)}));
  struct Case {
    std::string ball, cell;
    std::vector<int> done;  // Done of every condition after the call
  };
  // The cases run in order on the same conditions, so each expected row includes the earlier
  // calls. The third Red changes nothing because the needs of 2 and 1 are already met. Red with
  // Glass matches neither the Red nor the Glass condition, since both fields have to agree.
  const Case cases[] = {
      {"Red", "", {1, 0, 1, 0, 0}},      {"Red", "", {2, 0, 1, 0, 0}},       {"Red", "", {2, 0, 1, 0, 0}},
      {"", "Glass", {2, 1, 1, 0, 0}},    {"Blue", "", {2, 1, 1, 0, 0}},      {"", "", {2, 1, 1, 0, 0}},
      {"Red", "Glass", {2, 1, 1, 0, 0}}, {"ColorBomb", "", {2, 1, 1, 1, 0}}, {"", "Trap", {2, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ball + "/" + c.cell);
    Board().UpdateWinConditions(c.ball, c.cell);
    std::vector<int> done;
    for (const WinCondition& w : Conditions()) done.push_back(w.Done);
    EXPECT_EQ(done, c.done);
  }
}

TEST_F(ResultTest, AClearingThatMeetsTheLastConditionWinsEvenOnTheLastMove) {
  // With a limit of 10, 3 leaves moves over and 10 is the last one, where a win has to take
  // precedence over running out of moves.
  for (int moves : {3, 10}) {
    SCOPED_TRACE(moves == 10 ? "on the last allowed move" : "with moves left");
    LaunchLevel(json::array({Condition("Red", "", 3)}), 10);
    // An all-zero table guarantees that the 120 points land in place 0.
    StartTable({});
    Board().moveCount = moves;
    Board().currentPoints = 120;
    Board().addedTime = 7;
    // Set to true so that the false seen after the screen opens is a real change.
    Board().gameState = true;
    ClearThreeRed();
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(Has(log, "LEVEL CLEARED"));
    EXPECT_FALSE(Has(log, "LEVEL FAILED"));
    EXPECT_TRUE(Shown(Board().wintitle));
    EXPECT_FALSE(Shown(Board().losetitle));
    EXPECT_TRUE(Shown(Board().NextLevelButton));
    EXPECT_EQ(Board().LevelNo->text, "LEVEL 1");
    Advance(0.9);
    EXPECT_FALSE(Shown(Board().GameoverScreen)) << "the game-over screen waits a second";
    EXPECT_TRUE(Board().gameState);
    // 0.9 s and then 0.2 s bracket the one-second delay: still hidden at 0.9, shown by 1.1.
    Advance(0.2);
    EXPECT_TRUE(Shown(Board().GameoverScreen));
    EXPECT_FALSE(Board().gameState);
    EXPECT_EQ(Board().formattedTime, "5m:7s");
    EXPECT_EQ(GameData::highScores[0], 120);
    EXPECT_EQ(GameData::highMoves[0], moves);
    // The 7 added seconds come on top of 300: 307 s, which is 5 * 60 + 7 and reads 5m:7s.
    EXPECT_EQ(GameData::highTimes[0], 307);
    // A decided level starts no refill: the cleared rows stay empty.
    EXPECT_FALSE(Has(Log(), "Inside Checking"));
    EXPECT_EQ(Board().Tower(6)->childCount(), 8);
  }
}

TEST_F(ResultTest, LosingOnTheLastMoveListsEveryConditionWithItsCount) {
  LaunchLevel(json::array({Condition("Red", "", 3), Condition("Blue", "", 10), Condition("Green", "", 0)}),
              5);
  // Blue starts at 3 of 10 and the clearing adds only Reds. Red therefore ends at 3 of 3, Blue
  // stays open, and Green with a need of 0 gets no line.
  Conditions()[1].Done = 3;
  Board().moveCount = 5;
  ClearThreeRed();
  const std::vector<std::string> log = Log();
  EXPECT_TRUE(Has(log, "LEVEL FAILED"));
  EXPECT_TRUE(Has(log, "FOUND=Blue"));
  EXPECT_FALSE(Has(log, "FOUND=Red"));
  EXPECT_FALSE(Shown(Board().wintitle));
  EXPECT_TRUE(Shown(Board().losetitle));
  EXPECT_FALSE(Shown(Board().NextLevelButton));
  EXPECT_EQ(Board().LevelNo->text, "LEVEL 1") << "the level just played";

  GameObject* parent = Board().StatsParent.Get();
  ASSERT_EQ(parent->childCount(), 2) << "one line per condition with a need";
  GameObject* met = parent->GetChild(0);
  GameObject* open = parent->GetChild(1);
  // The true argument includes inactive objects; without it the label under the hidden met line
  // would not be found.
  const Label* metLabel = met->GetComponentInChildren<Label>(true);
  const Label* openLabel = open->GetComponentInChildren<Label>(true);
  ASSERT_TRUE(metLabel && openLabel);
  EXPECT_FALSE(met->activeSelf()) << "the met line's image is its root";
  EXPECT_EQ(metLabel->text, "");
  EXPECT_TRUE(open->activeSelf());
  EXPECT_EQ(openLabel->text, "3/10");
  EXPECT_EQ(open->GetComponent<Image>()->sprite, Board().levelData->BallTypesSprites[1]);

  Advance(0.9);
  EXPECT_FALSE(Shown(Board().GameoverScreen));
  Advance(0.2);
  EXPECT_TRUE(Shown(Board().GameoverScreen));
}

TEST_F(ResultTest, TheGameOverPanelNamesTheLevelJustPlayedAfterAWinOrALoss) {
  struct Case {
    int level;
    bool win;
  };
  // Levels are zero-based here and one-based in the label, so index 2 must read LEVEL 3. The last
  // case wins the final level of the list, where no next level exists to be named.
  const Case cases[] = {{0, true}, {1, false}, {2, false}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level + 1) + (c.win ? " won" : " lost"));
    // Three Reds meet a need of 3 but not one of 30; with all 5 moves used, the second case loses
    // instead of going on.
    const json level = LevelJson({"Red", "Blue", "Green", "Yellow"}, 5, json::array(),
                                 json::array({Condition("Red", "", c.win ? 3 : 30)}));
    Launch(json::array({level, level, level}));
    // The level is chosen before the board is built, so that the board belongs to it.
    Cmd({{"cmd", "set"}, {"field", "level_id"}, {"value", c.level}});
    BuildBoard();
    Board().LevelNo->text = "LEVEL 1";  // left from an earlier game
    Board().moveCount = 5;
    ClearThreeRed();
    EXPECT_TRUE(Has(Log(), c.win ? "LEVEL CLEARED" : "LEVEL FAILED"));
    EXPECT_EQ(Board().LevelNo->text, "LEVEL " + std::to_string(c.level + 1));
  }
}

TEST_F(ResultTest, LossSummaryPicturesFollowBallThenCell) {
  LaunchLevel(json::array({Condition("Cyan", "", 4), Condition("", "Glass", 2), Condition("", "Trap", 2),
                           Condition("", "Lava", 1)}),
              2);
  Board().moveCount = 2;
  ClearThreeRed();
  const std::vector<std::string> log = Log();
  for (const char* line : {"FOUND=Cyan", "FOUND=Glass", "FOUND=Trap", "FOUND="})
    EXPECT_TRUE(Has(log, line)) << line;
  GameObject* parent = Board().StatsParent.Get();
  ASSERT_EQ(parent->childCount(), 4);
  const auto& sprites = Board().levelData->BallTypesSprites;
  EXPECT_EQ(parent->GetChild(0)->GetComponent<Image>()->sprite, sprites[5]);
  EXPECT_EQ(parent->GetChild(1)->GetComponent<Image>()->sprite, sprites[6]);
  EXPECT_EQ(parent->GetChild(2)->GetComponent<Image>()->sprite, sprites[7]);
  // An untouched copy of the prefab supplies the default picture to compare with; the Lava line
  // must still have it.
  GameObject* plain = GameWorld().Instantiate(*Board().StatsPrefab);
  EXPECT_EQ(parent->GetChild(3)->GetComponent<Image>()->sprite, plain->GetComponent<Image>()->sprite)
      << "no picture for a condition of neither kind";
  const Label* last = parent->GetChild(3)->GetComponentInChildren<Label>(true);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->text, "0/1");
}

TEST_F(ResultTest, ALevelThatGoesOnSettlesTheTowersAQuarterSecondLater) {
  // All three counts are below the limit of 10, and 9 is the highest that still leaves a move.
  // Three Reds do nothing for the Blue goal, so the level stays undecided.
  for (int moves : {0, 4, 9}) {
    SCOPED_TRACE(moves);
    LaunchLevel(json::array({Condition("Blue", "", 30)}), 10);
    Board().moveCount = moves;
    // A leftover entry, so that the empty list after the clearing proves it was reset.
    Board().Superballs = {SuperballInfo{0, 0, SpecialKind::Enhanced, LineType::Row, "Red"}};
    auto* orbit = Board().Cam->GetComponent<SwipeCameraController>();
    // Switched off by hand so that the test can see the settling step switch it on again.
    orbit->SetEnabled(false);
    const size_t sounds = State()["sfx"].size();
    ClearThreeRed();
    EXPECT_TRUE(Board().Superballs.empty());
    const json sfx = State()["sfx"];
    // One sound for the whole clearing, not one for each of the three spheres.
    ASSERT_EQ(sfx.size(), sounds + 1);
    EXPECT_EQ(sfx.back(), 1);
    EXPECT_FALSE(Has(Log(), "LEVEL FAILED"));
    Advance(0.2);
    EXPECT_FALSE(Has(Log(), "Inside Checking"));
    EXPECT_FALSE(orbit->enabled());
    // 0.2 s is too early and 0.3 s is late enough, which brackets the quarter-second delay.
    Advance(0.1);
    EXPECT_TRUE(Has(Log(), "Inside Checking"));
    EXPECT_TRUE(orbit->enabled());
  }
}

TEST_F(ResultTest, WithoutALevelRecordTheClearingSaysSoAndTheBoardRefills) {
  LaunchLevel(json::array({Condition("Red", "", 3)}));
  LevelManager::level_id = 7;  // past the end of the level list
  ClearThreeRed();
  // The raw lines are needed here because the check looks at each line's level as well as its
  // text.
  const json lines = Cmd({{"cmd", "log"}})["lines"];
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const json& l) { return l["level"] == "error"; }));
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const json& l) {
    return l["text"] == "LEVEL CLEARED" || l["text"] == "LEVEL FAILED";
  }));
  Advance(0.3);
  EXPECT_TRUE(Has(Log(), "Inside Checking"));
  // The index is static and would carry over into later tests.
  LevelManager::level_id = 0;
}

TEST_F(ResultTest, ConvertTimeWritesMinutesAndSecondsWithoutLeadingZeros) {
  Launch(json::array({LevelJson()}));
  // Minutes do not roll over into hours: 3725 s is 62 * 60 + 5, written 62m:5s.
  const std::pair<int, std::string> cases[] = {
      {125, "2m:5s"}, {300, "5m:0s"}, {59, "0m:59s"}, {0, "0m:0s"}, {3725, "62m:5s"}};
  for (const auto& [seconds, text] : cases) {
    Board().ConvertTime(seconds);
    EXPECT_EQ(Board().formattedTime, text) << seconds;
  }
}

TEST_F(ResultTest, HighScoresTakeANewResultBelowEqualScores) {
  struct Case {
    const char* name;
    std::array<int, 10> before;
    int score;
    std::array<int, 10> scores;
    int place;  // -1: the table is unchanged
  };
  // Short lists are padded with zeros. A score of 0 stays out even though the padding leaves free
  // places, and a 5 that ties with the last entry of a full table would rank below it, so it drops
  // off.
  const Case cases[] = {
      {"between two", {500, 400}, 450, {500, 450, 400}, 1},
      {"tie goes below", {500, 400}, 400, {500, 400, 400}, 2},
      {"zero never enters", {500, 400}, 0, {500, 400}, -1},
      {"top of a full table",
       {90, 80, 70, 60, 50, 40, 30, 20, 10, 5},
       95,
       {95, 90, 80, 70, 60, 50, 40, 30, 20, 10},
       0},
      {"below a full table",
       {90, 80, 70, 60, 50, 40, 30, 20, 10, 5},
       5,
       {90, 80, 70, 60, 50, 40, 30, 20, 10, 5},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launch(json::array({LevelJson()}));
    StartTable(c.before);
    Board().UpdateHighScores(c.score, 9, 321);
    EXPECT_EQ(GameData::highScores, c.scores);
    for (int i = 0; i < 10; ++i) {
      // Rows below the new entry come from one place higher. With place 1, row 2 must hold the old
      // row 1, with 101 moves and time 201. With place -1 every row keeps its own values.
      const int shiftedFrom = c.place >= 0 && i > c.place ? i - 1 : i;
      if (i == c.place) {
        EXPECT_EQ(GameData::highMoves[static_cast<size_t>(i)], 9);
        EXPECT_EQ(GameData::highTimes[static_cast<size_t>(i)], 321);
      } else {
        EXPECT_EQ(GameData::highMoves[static_cast<size_t>(i)], 100 + shiftedFrom) << "place " << i;
        EXPECT_EQ(GameData::highTimes[static_cast<size_t>(i)], 200 + shiftedFrom) << "place " << i;
      }
    }
  }
}

// ---- the countdown ----

TEST_F(ResultTest, CountdownRunsFromThreeSecondsAfterStartTickingAndOpensInput) {
  Launch(json::array({LevelJson()}));
  CountdownTimer* timer = Board().timer.Get();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(State()["timer"]["text"], "5:00");
  timer->StartTicking();
  int frames = 0;
  // The cap makes a countdown that fails to start end in a failed check instead of an endless
  // loop.
  while (!timer->gameStart && frames < 1000) {
    EXPECT_FALSE(Board().gameState);
    EXPECT_EQ(timer->timeRemaining, 300.0f);
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(frames, 180) << "3 s at 60 frames a second";
  EXPECT_TRUE(Board().gameState);
  Advance(0.5);
  EXPECT_NEAR(timer->timeRemaining, 299.5f, 0.02f);
  EXPECT_EQ(State()["timer"]["text"], "4:59");
  // A later level change goes on from the time left.
  timer->StartTicking();
  // 299.5 - 3.1 = 296.4: the second start neither resets the time to 300 nor waits three seconds
  // again. A repeated wait would have left about 299.4.
  Advance(3.1);
  EXPECT_NEAR(timer->timeRemaining, 296.4f, 0.05f);
}

TEST_F(ResultTest, CountdownStopsAtZeroAndTheGameGoesOn) {
  Launch(json::array({LevelJson()}));
  // A frame of 0.02 s is longer than the 0.01 s left later on, so a single frame would pass zero
  // unless the time is clamped. The timer is fetched after this command because it starts a new
  // game.
  Cmd({{"cmd", "new"}, {"levels", dir.File("LevelsData.json")}, {"dt", 0.02}});
  CountdownTimer* timer = Board().timer.Get();
  timer->StartTicking();
  Advance(3.02);
  ASSERT_TRUE(timer->gameStart);
  Cmd({{"cmd", "set"}, {"field", "timeRemaining"}, {"value", 0.01}});
  Frames(1);
  EXPECT_EQ(timer->timeRemaining, 0.0f);
  EXPECT_EQ(State()["timer"]["text"], "0:00");
  Frames(10);
  EXPECT_EQ(timer->timeRemaining, 0.0f);
  EXPECT_TRUE(Board().gameState) << "the countdown never ends a game";
  timer->timeRemaining = 5.0f;  // a time bonus makes it run again
  Frames(1);
  EXPECT_NEAR(timer->timeRemaining, 4.98f, 1e-4f);
}

TEST_F(ResultTest, DisplayTimeShowsWholeMinutesAndTwoDigitSeconds) {
  Launch(json::array({LevelJson()}));
  CountdownTimer* timer = Board().timer.Get();
  // Fractions are cut off, not rounded: 59.5 shows 0:59 and 119.99 shows 1:59.
  const std::pair<float, std::string> cases[] = {{300.0f, "5:00"}, {59.5f, "0:59"},   {0.0f, "0:00"},
                                                 {61.0f, "1:01"},  {600.0f, "10:00"}, {119.99f, "1:59"}};
  for (const auto& [t, text] : cases) {
    timer->DisplayTime(t);
    EXPECT_EQ(timer->timerText->text, text) << t;
  }
}

TEST_F(ResultTest, DisplayTimeKeepsTheLabelRightWhenTheShownSecondStaysTheSame) {
  Launch(json::array({LevelJson()}));
  CountdownTimer* timer = Board().timer.Get();
  struct Step {
    float time;
    const char* overwrite;  // written into the label before the call, or null
    const char* text;
  };
  // The steps build on each other. 90.9 and 90.1 share a shown second, yet a label overwritten in
  // between must be restored. Going from 29.0 to 89.2 keeps the seconds at 29 while the minute
  // changes, so comparing the seconds part alone would not be enough.
  const Step steps[] = {
      {90.9f, nullptr, "1:30"}, {90.1f, nullptr, "1:30"}, {90.1f, "9:99", "1:30"},  {89.9f, nullptr, "1:29"},
      {89.5f, "", "1:29"},      {29.0f, nullptr, "0:29"}, {89.2f, nullptr, "1:29"}, {0.0f, "x", "0:00"},
  };
  for (const Step& s : steps) {
    // Null means leave the label alone, while an empty string is a real overwrite that blanks it.
    if (s.overwrite) timer->timerText->text = s.overwrite;
    timer->DisplayTime(s.time);
    EXPECT_EQ(timer->timerText->text, s.text) << s.time << (s.overwrite ? " after an overwrite" : "");
  }
}

}  // namespace
}  // namespace spindle::testing
