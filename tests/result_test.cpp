// The level result after a clearing (won, lost with its summary, or going on), the game-over
// screen a second later, the high-score entry and the countdown: the rules of it on the play
// state alone, and the panels and labels that show it in the scene.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game/view/board_view.h"
#include "game/view/camera_orbit.h"
#include "game/view/hud.h"
#include "game/view/screens.h"
#include "tests/driver_fixture.h"
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

using rules::EventKind;

// Builds one goal as the level file writes it. A goal names a ball or a cell and leaves the other
// empty, so Condition("", "Glass", 3) asks for three Glass cells.
json Condition(const std::string& ball, const std::string& cell, int need) {
  return json{{"Ball", ball}, {"Cell", cell}, {"Need", need}};
}

json LevelWith(json conditions, int maxMoves) {
  return LevelJson({"Red", "Blue", "Green", "Yellow"}, maxMoves, json::array(), std::move(conditions));
}

// ---- the rules of the result ----

class ResultRulesTest : public RulesTest {
 protected:
  /// Level 1 with these goals, on a board at rest, and a second level after it.
  void PlayLevel(json conditions, int maxMoves = 10) {
    // The second level gives a win something to unlock; the result test reads its state at index
    // 1.
    UseLevels(json::array({LevelWith(std::move(conditions), maxMoves), LevelJson()}));
    BuildBoard();
    // Log lines and events from building the board are dropped here, so later counts cover only
    // what the test itself causes.
    log.Take();
    TakeEvents();
  }
  /// Clears three spheres of tower 6 as Red, as a line found by the match check would.
  void ClearThreeRed() { ClearAsLine(match(), 6, {4, 5, 6}, "Red"); }
  // A reference into the live level, not a copy: tests set Done through it and the next clearing
  // sees the change.
  std::vector<WinCondition>& Goals() { return match().CurrentLevel()->WinConditions; }
};

TEST_F(ResultRulesTest, GoalsCountOnlyExactMatchesAndStopAtTheirNeed) {
  // Goals 0 and 2 both ask for Red, with needs of 2 and 1, so one count must advance both and each
  // must stop at its own need.
  PlayLevel(json::array({Condition("Red", "", 2), Condition("", "Glass", 3), Condition("Red", "", 1),
                         Condition("ColorBomb", "", 1), Condition("", "Trap", 1)}));
  struct Case {
    std::string ball, cell;
    std::vector<int> done;  // Done of every goal after the count
  };
  // The rows are cumulative, as nothing is reset between them. The first Red gives goals 0 and 2
  // one each; the second fills goal 0 and leaves goal 2 at 1; the third changes nothing. The Red
  // and Glass pair counts for no goal: goal 1 stands at 1 of 3 and could still grow, but its ball
  // is empty, so the pair is no exact match.
  const Case cases[] = {
      {"Red", "", {1, 0, 1, 0, 0}},      {"Red", "", {2, 0, 1, 0, 0}},       {"Red", "", {2, 0, 1, 0, 0}},
      {"", "Glass", {2, 1, 1, 0, 0}},    {"Blue", "", {2, 1, 1, 0, 0}},      {"", "", {2, 1, 1, 0, 0}},
      {"Red", "Glass", {2, 1, 1, 0, 0}}, {"ColorBomb", "", {2, 1, 1, 1, 0}}, {"", "Trap", {2, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ball + "/" + c.cell);
    probe().CountGoal(c.ball, c.cell);
    std::vector<int> done;
    for (const WinCondition& w : Goals()) done.push_back(w.Done);
    EXPECT_EQ(done, c.done);
  }
}

/// One clearing of three Red, and what the level makes of it.
struct ResultCase {
  const char* name;
  std::vector<json> goals;
  int doneOfSecond;  // Done of the second goal before the clearing
  int moves, maxMoves;
  enum Outcome { Won, Lost, GoesOn } outcome;
  std::vector<std::string> found;  // the loss's FOUND lines, in order
};
// GoogleTest finds this overload by argument lookup and names a failing case with it instead of
// dumping the struct's bytes.
void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

// Joins the rules fixture with a case parameter; the test below runs once for each ResultCase in
// the instantiation, each time on a fresh fixture.
class ClearingResultTest : public ResultRulesTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ClearingResultTest, DecidesTheLevelOnceAndEndsTheGameASecondLater) {
  const ResultCase& c = GetParam();
  PlayLevel(json(c.goals), c.maxMoves);
  // Written after the level is loaded, so it lands in the goals the clearing will read. Every case
  // must list at least two goals for this index to exist, which is why some carry a second goal
  // with a need of 0.
  Goals()[1].Done = c.doneOfSecond;
  match().score.moves = c.moves;
  // The points and bonus seconds are marks that must come out in the high-score table: 120 as the
  // score, and 7 on top of 300 as the time, 307 s or "5m:7s".
  match().score.points = 120;
  match().score.bonusSeconds = 7;
  ClearThreeRed();

  const bool decided = c.outcome != ResultCase::GoesOn;
  EXPECT_EQ(Logged("LEVEL CLEARED"), c.outcome == ResultCase::Won);
  EXPECT_EQ(Logged("LEVEL FAILED"), c.outcome == ResultCase::Lost);
  std::vector<std::string> found;
  // Only lines that begin with FOUND= are kept, in log order, so the comparison checks both which
  // goals are listed and their sequence.
  for (const LogLine& l : log.Pending())
    if (l.text.rfind("FOUND=", 0) == 0) found.push_back(l.text);
  EXPECT_EQ(found, c.found);
  EXPECT_EQ(match().turn.decided, decided);
  // An assertion rather than an expectation: the loop below checks the flag of whatever Decided
  // events it finds and would pass without a check if there were none.
  ASSERT_EQ(Count(EventKind::Decided), decided ? 1 : 0);
  for (const rules::Event& e : match().events.list)
    if (e.kind == EventKind::Decided) {
      EXPECT_EQ(e.flag, c.outcome == ResultCase::Won);
    }
  // A level that goes on plays the clearing's sound; its towers settle a quarter second later.
  EXPECT_EQ(Count(EventKind::Sound), decided ? 0 : 1);

  // Time since the clearing adds up over the runs: 0.2, 0.3, 0.9 and 1.1 s. Each pair of checks
  // brackets one delay, the quarter second before the towers settle and the full second before the
  // game-over screen, with a few frames to spare on either side.
  Run(0.2);
  EXPECT_FALSE(Logged("Inside Checking"));
  Run(0.1);
  EXPECT_EQ(Logged("Inside Checking"), !decided) << "a decided level starts no refill";
  Run(0.6);  // 0.9 s after the result
  EXPECT_EQ(Count(EventKind::GameOver), 0) << "the game-over screen waits a second";
  EXPECT_TRUE(play.inputOpen);
  Run(0.2);
  EXPECT_EQ(Count(EventKind::GameOver), decided ? 1 : 0);
  EXPECT_EQ(play.inputOpen, !decided);
  if (decided) {
    EXPECT_EQ(play.formattedTime, "5m:7s");
    EXPECT_EQ(play.records.scores[0], 120);
    EXPECT_EQ(play.records.moves[0], c.moves);
    EXPECT_EQ(play.records.times[0], 307);
    EXPECT_EQ(store.GetInt("HighScore1", -1), 120);
    // Three spheres of tower 6 were cleared, so 8 are left of 11. The count and the missing
    // SphereMade events together show that no refill began, even after the game ended.
    EXPECT_EQ(match().board.Tower(6).size(), 8u) << "the cleared rows stay empty";
    EXPECT_EQ(Count(EventKind::SphereMade), 0);
  } else {
    EXPECT_EQ(play.records.scores[0], 0);
    EXPECT_GT(Count(EventKind::SphereMade), 0) << "the emptied rows are refilled";
  }
  // Only a win moves the player on.
  EXPECT_EQ(play.progress.At(0) == play::LevelState::Completed, c.outcome == ResultCase::Won);
  EXPECT_EQ(play.progress.At(1) == play::LevelState::Unlocked, c.outcome == ResultCase::Won);
}

// The cases walk the edges of the decision. Meeting every goal wins even on move 10 of 10, so
// goals are weighed before the move limit. With a goal open, reaching the limit loses (5 of 5), as
// does being past it (3 of 2), while 9 of 10 goes on. In the first loss Red is met by the clearing
// and Green needs 0, so only Blue, at 3 of 10, is listed. In the second, a goal whose cell is
// neither Glass nor Trap still gets a line, with nothing after the equals sign.
INSTANTIATE_TEST_SUITE_P(Results, ClearingResultTest,
                         ::testing::Values(ResultCase{"the last goal met with moves left",
                                                      {Condition("Red", "", 3), Condition("Blue", "", 0)},
                                                      0,
                                                      3,
                                                      10,
                                                      ResultCase::Won,
                                                      {}},
                                           ResultCase{"the last goal met on the last allowed move",
                                                      {Condition("Red", "", 3), Condition("Blue", "", 0)},
                                                      0,
                                                      10,
                                                      10,
                                                      ResultCase::Won,
                                                      {}},
                                           ResultCase{"goals open on the last move: every open goal listed",
                                                      {Condition("Red", "", 3), Condition("Blue", "", 10),
                                                       Condition("Green", "", 0)},
                                                      3,
                                                      5,
                                                      5,
                                                      ResultCase::Lost,
                                                      {"FOUND=Blue"}},
                                           ResultCase{"goals open past the allowance",
                                                      {Condition("Cyan", "", 4), Condition("", "Glass", 2),
                                                       Condition("", "Trap", 2), Condition("", "Lava", 1)},
                                                      0,
                                                      3,
                                                      2,
                                                      ResultCase::Lost,
                                                      {"FOUND=Cyan", "FOUND=Glass", "FOUND=Trap", "FOUND="}},
                                           ResultCase{"a goal open with moves left",
                                                      {Condition("Blue", "", 30), Condition("Red", "", 3)},
                                                      0,
                                                      9,
                                                      10,
                                                      ResultCase::GoesOn,
                                                      {}},
                                           ResultCase{"no move made yet",
                                                      {Condition("Blue", "", 30), Condition("Red", "", 3)},
                                                      0,
                                                      0,
                                                      10,
                                                      ResultCase::GoesOn,
                                                      {}}));

TEST_F(ResultRulesTest, ALevelThatGoesOnForgetsTheSpecialsNotedForTheClearing) {
  // A Blue goal of 30 cannot be met by clearing three Red, and no move has been made, so the level
  // is sure to go on.
  PlayLevel(json::array({Condition("Blue", "", 30)}));
  // Planted by hand: a red ring clearer for cell (0, 0), which is outside the cleared tower 6. If
  // the note outlived the clearing, a special could turn up on a sphere that had no part in it.
  probe().noted() = {rules::NotedSpecial{0, 0, rules::Leaves::LineClearer, rules::LineAxis::Ring,
                                         match().board.tags.Intern("Red")}};
  const std::string before = TagAt(0, 0);
  ClearThreeRed();
  EXPECT_TRUE(match().noted().empty());
  EXPECT_EQ(TagAt(0, 0), before);
  EXPECT_FALSE(match().board.FiledAt(0, 0)->lineClearer()) << "no special made off the clearing's cells";
}

TEST_F(ResultRulesTest, WithoutALevelRecordTheClearingSaysSoAndTheBoardRefills) {
  PlayLevel(json::array({Condition("Red", "", 3)}));
  // Set after the board is built, so the board itself is a normal one and only the clearing meets
  // the absent record. The list has two levels, so index 7 names none.
  play.SetLevel(7);  // past the end of the level list
  ClearThreeRed();
  // Taking the lines here also keeps them apart from those of the run below.
  const std::vector<LogLine> lines = log.Take();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const LogLine& l) { return l.level == LogLine::Level::Error; }));
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const LogLine& l) {
    return l.text == "LEVEL CLEARED" || l.text == "LEVEL FAILED";
  }));
  EXPECT_EQ(Count(EventKind::Decided), 0);
  // Just past the quarter second after which towers settle: with no record there is no decision,
  // and the clearing carries on like that of an undecided level.
  Run(0.3);
  EXPECT_TRUE(Logged("Inside Checking"));
}

TEST(GameOverTime, MinutesAndSecondsWithoutLeadingZeros) {
  // Minutes are not carried into hours: 3725 s is 62 times 60 plus 5, so "62m:5s".
  const std::pair<int, std::string> cases[] = {
      {125, "2m:5s"}, {300, "5m:0s"}, {59, "0m:59s"}, {0, "0m:0s"}, {3725, "62m:5s"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(play::MinutesAndSeconds(seconds), text) << seconds;
}

// A result enters at the first place whose score is strictly lower. With {500, 400} followed by
// zeros, 400 passes both and takes place 2, while 0 beats none of the zeros and stays out. In a
// full table 95 goes on top and pushes the 5 off the end, but another 5 does not enter.
TEST(HighScoresEntry, ANewResultGoesBelowEqualScores) {
  struct Case {
    const char* name;
    // Places not written out are zero, as aggregate initialization fills the rest of the array.
    std::array<int, 10> before;
    int score;
    std::array<int, 10> scores;
    int place;  // -1: the table is unchanged
  };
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
    MemorySettingsStore store;
    play::HighScores table;
    table.EnsureLoaded(store);
    table.scores = c.before;
    for (size_t i = 0; i < 10; ++i) {
      // Each row gets its own moves and times, 100 and 200 plus its index, so a row that fails to
      // move along with its score can be told from its neighbours.
      table.moves[i] = 100 + static_cast<int>(i);
      table.times[i] = 200 + static_cast<int>(i);
    }
    table.Enter(&store, c.score, 9, 321);
    EXPECT_EQ(table.scores, c.scores);
    EXPECT_EQ(store.saves, c.place >= 0 ? 1 : 0) << "saved only when it entered";
    for (int i = 0; i < 10; ++i) {
      const size_t at = static_cast<size_t>(i);
      // The old index of the row now at i. After an entry at place 1, row 0 keeps 100, row 1 holds
      // the new 9, and row 2 must hold what row 1 had, 101. Without an entry every row stays put.
      const int shiftedFrom = c.place >= 0 && i > c.place ? i - 1 : i;
      if (i == c.place) {
        EXPECT_EQ(table.moves[at], 9);
        EXPECT_EQ(table.times[at], 321);
      } else {
        EXPECT_EQ(table.moves[at], 100 + shiftedFrom) << "place " << i;
        EXPECT_EQ(table.times[at], 200 + shiftedFrom) << "place " << i;
      }
      // The stored scores are read back only after an entry, since a table left unchanged is not
      // saved. The keys count from 1 where the array counts from 0.
      if (c.place >= 0) {
        EXPECT_EQ(store.GetInt("HighScore" + std::to_string(i + 1), -1), c.scores[at]);
      }
    }
  }
}

// ---- the countdown ----

TEST_F(ResultRulesTest, TheCountdownRunsFromThreeSecondsAfterTheNewBoardAndOpensInput) {
  UseLevels(json::array({LevelJson()}));
  play.StartLevelChange();
  int frames = 0;
  // The frame limit ends the loop with a failed count, instead of a hang, if the countdown never
  // starts.
  while (!play.countdown.running && frames < 1000) {
    EXPECT_FALSE(play.inputOpen);
    EXPECT_EQ(play.countdown.timeRemaining, 300.0f);
    Frame();
    ++frames;
  }
  // One second is 60 frames and three more are 180, which makes 240.
  EXPECT_EQ(frames, 240) << "the board a second in, the countdown 3 s later, at 60 frames a second";
  EXPECT_TRUE(play.inputOpen);
  EXPECT_EQ(Count(EventKind::InputOpened), 1);
  Run(0.5);
  // Half a second of the 300 has gone. The label drops the fraction, so 299.5 already reads
  // "4:59".
  EXPECT_NEAR(play.countdown.timeRemaining, 299.5f, 0.02f);
  EXPECT_EQ(play::CountdownText(play.countdown.timeRemaining), "4:59");
  // A later level change goes on from the time left, and the countdown runs through it.
  play.StartLevelChange();
  // 4.1 s outlasts the whole change. 299.5 less 4.1 is 295.4, so the countdown was neither paused
  // nor set back to 300 on the way.
  Run(4.1);
  EXPECT_NEAR(play.countdown.timeRemaining, 295.4f, 0.05f);
  EXPECT_TRUE(play.inputOpen);
}

TEST_F(ResultRulesTest, TheCountdownStopsAtZeroAndTheGameGoesOn) {
  UseLevels(json::array({LevelJson()}));
  play.StartLevelChange();
  ASSERT_TRUE(RunUntil([&] { return play.inputOpen; }, 5.0));
  // Less than one frame, which is about 0.0167 s, so the next step would pass below zero; the
  // exact comparison with 0 shows that the time is held there.
  play.countdown.timeRemaining = 0.01f;
  Frame();
  EXPECT_EQ(play.countdown.timeRemaining, 0.0f);
  EXPECT_EQ(play::CountdownText(play.countdown.timeRemaining), "0:00");
  Frames(10);
  EXPECT_EQ(play.countdown.timeRemaining, 0.0f);
  EXPECT_TRUE(play.inputOpen) << "the countdown never ends a game";
  EXPECT_EQ(Count(EventKind::GameOver), 0);
  play.BonusSeconds(5);  // a time bonus makes it run again
  Frame();
  // The bonus is added to a time of exactly 0 and one frame is then taken off, which shows both
  // that the five seconds arrived and that the countdown moves again.
  EXPECT_NEAR(play.countdown.timeRemaining, 5.0f - kDt, 1e-4f);
}

// Seconds are cut, not rounded: 59.5 gives "0:59" and 119.99 gives "1:59". Minutes have no leading
// zero and may take two digits.
TEST(CountdownText, WholeMinutesAndTwoDigitSeconds) {
  const std::pair<float, std::string> cases[] = {{300.0f, "5:00"}, {59.5f, "0:59"},   {0.0f, "0:00"},
                                                 {61.0f, "1:01"},  {600.0f, "10:00"}, {119.99f, "1:59"}};
  for (const auto& [t, text] : cases) EXPECT_EQ(play::CountdownText(t), text) << t;
}

// ---- the panels and labels that show it ----

class ResultTest : public DriverTest {
 protected:
  void LaunchLevel(json conditions, int maxMoves = 10) {
    Launch(json::array({LevelWith(std::move(conditions), maxMoves), LevelJson()}));
    BuildBoard();
    Log();
  }
  /// Clears three spheres of tower 6 as Red between two frames, and shows what it did.
  void ClearThreeRed() {
    ClearAsLine(Rules(), 6, {4, 5, 6}, "Red");
    // The clearing is made straight on the rules, outside a frame, so its events have to be handed
    // to the scene here. Tests read the panels right after this call, and advancing a frame
    // instead would shift the delays they measure from the clearing.
    Controller().Present();
  }
  Screens& Panels() { return *Controller().screens; }
  // An empty reference counts as not shown. The flag read is the object's own, which is why a
  // title can count as shown while the game-over screen is still hidden.
  bool Shown(const Ref<GameObject>& o) { return o && o->activeSelf(); }
};

TEST_F(ResultTest, AWinShowsTheWinTitleAndNextLevelAndTheGameOverScreenASecondLater) {
  for (int moves : {3, 10}) {
    SCOPED_TRACE(moves == 10 ? "on the last allowed move" : "with moves left");
    LaunchLevel(json::array({Condition("Red", "", 3)}), 10);
    Rules().score.moves = moves;
    // Input is opened by hand so that the gameState flag starts out true and its fall to false
    // with the game-over screen can be seen.
    Play().inputOpen = true;
    ClearThreeRed();
    Screens& s = Panels();
    EXPECT_TRUE(Shown(s.wintitle));
    EXPECT_FALSE(Shown(s.losetitle));
    EXPECT_TRUE(Shown(s.NextLevelButton));
    EXPECT_FALSE(Shown(s.StatsParent)) << "a win shows no loss summary";
    EXPECT_EQ(s.LevelNo->text, "LEVEL 1");
    Advance(0.9);
    EXPECT_FALSE(Shown(s.GameoverScreen)) << "the game-over screen waits a second";
    EXPECT_TRUE(State()["flags"]["gameState"].get<bool>());
    // 1.1 s after the clearing, just past the one-second wait.
    Advance(0.2);
    EXPECT_TRUE(Shown(s.GameoverScreen));
    EXPECT_FALSE(State()["flags"]["gameState"].get<bool>());
    // A decided level starts no refill: the cleared rows stay empty in the scene too.
    EXPECT_EQ(State()["towers"][6].size(), 8u);
    EXPECT_EQ(Controller().view->Tower(6)->childCount(), 8);
  }
}

TEST_F(ResultTest, ALossOnTheLastMoveListsEveryGoalWithANeedAndItsCount) {
  LaunchLevel(json::array({Condition("Red", "", 3), Condition("Blue", "", 10), Condition("Green", "", 0)}),
              5);
  // Blue starts at 3 of 10 and the clearing adds only Red. With 5 of 5 moves made, the level is
  // lost while Red is met and Blue is open, so the summary has one line of each sort.
  Rules().CurrentLevel()->WinConditions[1].Done = 3;
  Rules().score.moves = 5;
  ClearThreeRed();
  EXPECT_TRUE(Has(Log(), "LEVEL FAILED"));
  Screens& s = Panels();
  EXPECT_FALSE(Shown(s.wintitle));
  EXPECT_TRUE(Shown(s.losetitle));
  EXPECT_FALSE(Shown(s.NextLevelButton));
  EXPECT_EQ(s.LevelNo->text, "LEVEL 1") << "the level just played";

  GameObject* parent = s.StatsParent.Get();
  // Three goals but two lines, because Green needs 0. The lines keep the order of the goals: Red
  // first, then Blue.
  ASSERT_EQ(parent->childCount(), 2) << "one line per goal with a need";
  GameObject* met = parent->GetChild(0);
  GameObject* open = parent->GetChild(1);
  // The met line is inactive, so the search for its label has to include inactive objects; that is
  // what the argument asks for.
  const Label* metLabel = met->GetComponentInChildren<Label>(true);
  const Label* openLabel = open->GetComponentInChildren<Label>(true);
  ASSERT_TRUE(metLabel && openLabel);
  EXPECT_FALSE(met->activeSelf()) << "the met line's image is its root";
  EXPECT_EQ(metLabel->text, "");
  EXPECT_TRUE(open->activeSelf());
  EXPECT_EQ(openLabel->text, "3/10");
  EXPECT_EQ(open->GetComponent<Image>()->sprite, s.BallTypesSprites[1]);

  Advance(0.9);
  EXPECT_FALSE(Shown(s.GameoverScreen));
  Advance(0.2);
  EXPECT_TRUE(Shown(s.GameoverScreen));
}

TEST_F(ResultTest, TheGameOverPanelNamesTheLevelJustPlayedAfterAWinOrALoss) {
  struct Case {
    int level;
    bool win;
  };
  // The third level is both lost and won, as it is the last in the list and a win there has no
  // level to go on to.
  const Case cases[] = {{0, true}, {1, false}, {2, false}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level + 1) + (c.win ? " won" : " lost"));
    // Three Red meet a need of 3 but not one of 30, and five moves of five are made, so the need
    // alone settles whether the case is a win or a loss.
    const json level = LevelWith(json::array({Condition("Red", "", c.win ? 3 : 30)}), 5);
    Launch(json::array({level, level, level}));
    // The level is chosen before the board is built, so that the board and its goals belong to it.
    Cmd({{"cmd", "set"}, {"field", "level_id"}, {"value", c.level}});
    BuildBoard();
    // Old text must be replaced, not merely happen to fit. For the first level it equals the
    // expected text, so it is the cases of levels 2 and 3 that prove the label is written.
    Panels().LevelNo->text = "LEVEL 1";  // left from an earlier game
    Rules().score.moves = 5;
    ClearThreeRed();
    EXPECT_TRUE(Has(Log(), c.win ? "LEVEL CLEARED" : "LEVEL FAILED"));
    EXPECT_EQ(Panels().LevelNo->text, "LEVEL " + std::to_string(c.level + 1));
  }
}

// A goal's picture comes from its ball if that names a colour, otherwise from its cell: Cyan uses
// sprite 5, Glass 6 and Trap 7.
TEST_F(ResultTest, LossSummaryPicturesFollowBallThenCell) {
  LaunchLevel(json::array({Condition("Cyan", "", 4), Condition("", "Glass", 2), Condition("", "Trap", 2),
                           Condition("", "Lava", 1)}),
              2);
  Rules().score.moves = 2;
  ClearThreeRed();
  Screens& s = Panels();
  GameObject* parent = s.StatsParent.Get();
  ASSERT_EQ(parent->childCount(), 4);
  const std::vector<SpriteRef>& sprites = s.BallTypesSprites;
  EXPECT_EQ(parent->GetChild(0)->GetComponent<Image>()->sprite, sprites[5]);
  EXPECT_EQ(parent->GetChild(1)->GetComponent<Image>()->sprite, sprites[6]);
  EXPECT_EQ(parent->GetChild(2)->GetComponent<Image>()->sprite, sprites[7]);
  // A bare copy of the line's prefab supplies the picture to compare with: the Lava goal has
  // neither a known ball nor a known cell, so its line must keep the prefab's own sprite. It still
  // shows its count.
  GameObject* plain = GameWorld().Instantiate(*s.StatsPrefab);
  EXPECT_EQ(parent->GetChild(3)->GetComponent<Image>()->sprite, plain->GetComponent<Image>()->sprite)
      << "no picture for a goal of neither kind";
  const Label* last = parent->GetChild(3)->GetComponentInChildren<Label>(true);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->text, "0/1");
}

TEST_F(ResultTest, ALevelThatGoesOnSoundsTheClearingAndFreesTheOrbitAsTheTowersSettle) {
  // All three values lie below the allowance of 10, from no move made to one move left, so none
  // may end the level.
  for (int moves : {0, 4, 9}) {
    SCOPED_TRACE(moves);
    LaunchLevel(json::array({Condition("Blue", "", 30)}), 10);
    Rules().score.moves = moves;
    auto* orbit = Controller().Cam->GetComponent<SwipeCameraController>();
    orbit->SetEnabled(false);  // a finger on a sphere holds the view
    // Sounds played before the clearing stay in the list, so the check is for exactly one more.
    const size_t sounds = State()["sfx"].size();
    ClearThreeRed();
    const json sfx = State()["sfx"];
    ASSERT_EQ(sfx.size(), sounds + 1);
    EXPECT_EQ(sfx.back(), 1);
    EXPECT_FALSE(Has(Log(), "LEVEL FAILED"));
    Advance(0.2);
    EXPECT_FALSE(Has(Log(), "Inside Checking"));
    // The clearing alone does not give the view back. The orbit stays off at 0.2 s and is on at
    // 0.3 s, together with the settling of the towers.
    EXPECT_FALSE(orbit->enabled());
    Advance(0.1);
    EXPECT_TRUE(Has(Log(), "Inside Checking"));
    EXPECT_TRUE(orbit->enabled());
  }
}

TEST_F(ResultTest, TheCountdownLabelFollowsTheCountdownOnceItRuns) {
  Launch(json::array({LevelJson()}));
  EXPECT_EQ(State()["timer"]["text"], "5:00");
  Cmd({{"cmd", "call"}, {"method", "ShowFade"}});
  // Just short of the 4 s that pass between the start of the level change and the countdown. The
  // next step reaches 4.5 s, when about half a second has run off 5:00 and the label reads "4:59".
  Advance(3.9);
  EXPECT_FALSE(State()["timer"]["gameStart"].get<bool>());
  Advance(0.6);
  EXPECT_TRUE(State()["timer"]["gameStart"].get<bool>());
  EXPECT_EQ(State()["timer"]["text"], "4:59");
}

TEST_F(ResultTest, TheCountdownLabelIsRightEvenWhenTheShownSecondStaysTheSame) {
  Launch(json::array({LevelJson()}));
  Hud& hud = *Controller().hud;
  // Started by hand, so each step can set the time itself and call the label's update directly,
  // with no frame taking time off in between.
  Play().countdown.running = true;
  struct Step {
    float time;
    const char* overwrite;  // written into the label before it is shown, or null
    const char* text;
  };
  // The steps catch an update skipped too eagerly. At 90.1 the shown second has not changed, yet
  // the overwritten "9:99" must be replaced, so the label's actual text counts and not just the
  // last time shown. From 29.0 to 89.2 the seconds are 29 both times and only the minute differs,
  // so comparing seconds alone would leave "0:29" standing.
  const Step steps[] = {
      {90.9f, nullptr, "1:30"}, {90.1f, nullptr, "1:30"}, {90.1f, "9:99", "1:30"},  {89.9f, nullptr, "1:29"},
      {89.5f, "", "1:29"},      {29.0f, nullptr, "0:29"}, {89.2f, nullptr, "1:29"}, {0.0f, "x", "0:00"},
  };
  for (const Step& s : steps) {
    if (s.overwrite) hud.timerText->text = s.overwrite;
    Play().countdown.timeRemaining = s.time;
    hud.ShowCountdown(Play());
    EXPECT_EQ(hud.timerText->text, s.text) << s.time << (s.overwrite ? " after an overwrite" : "");
  }
}

}  // namespace
}  // namespace spindle::testing
