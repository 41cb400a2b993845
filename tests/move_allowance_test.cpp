// The move allowance: a level is lost once the allowance is used up with a condition open,
// also when the last move made no line; a decided level takes no further move. Rules alone.
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

using rules::EventKind;
using rules::SwipeAxis;
using rules::SwipeDirection;

const std::vector<std::string> kFour = {"Red", "Blue", "Green", "Yellow"};

json Open(const std::string& ball, int need) {
  return json{{"Ball", ball}, {"Cell", ""}, {"Need", need}, {"Done", 0}};
}

class MoveAllowanceTest : public RulesTest {
 protected:
  /// A board of this level, input open. Rows alternate two colours and towers climb through
  /// all four: no line anywhere, and no swap up or down a tower makes one. `cells` go over it.
  void StartWith(int maxMoves, json conditions, const Layout& cells = {}) {
    play.ResetScene();  // a scene load: a fresh game on an empty board
    UseLevels(json::array({LevelJson(kFour, maxMoves, json::array(), std::move(conditions))}));
    BuildBoard();
    Frames(1);  // seen at rest: the fixture below is laid on a board the player has had
    Layout all;
    for (int c = 0; c < kTowers; ++c)
      for (int r = 0; r < kRows; ++r) all[{r, c}] = kFour[static_cast<size_t>((r + 2 * c) % 4)];
    for (const auto& [cell, tag] : cells) all[cell] = tag;
    Lay(all);
    ASSERT_TRUE(play.AtRest());
    log.Take();
    TakeEvents();
  }
  /// A swipe up from (row, col), and a second for the swap to land and its check to run.
  void SwipeUp(int row, int col) {
    Swipe(row, col, SwipeAxis::Vertical, SwipeDirection::Up);
    Run(1.0);
  }
  /// The result the rules reported: won (1), lost (0), or none yet (-1).
  int Result() const {
    int result = -1;
    for (const rules::Event& e : match().events.list)
      if (e.kind == EventKind::Decided) result = e.flag ? 1 : 0;
    return result;
  }
};

/// Tower 0 reads Purple, Purple, Green, Purple from the bottom: a swap of rows 2 and 3 lines up
/// three purples, and no other line (no other sphere is purple).
const Layout kThreePurples = {{{0, 0}, "Purple"}, {{1, 0}, "Purple"}, {{3, 0}, "Purple"}};

TEST_F(MoveAllowanceTest, TheLastMoveWithoutALineLosesTheLevel) {
  StartWith(2, json::array({Open("Red", 50)}));
  SwipeUp(0, 1);
  EXPECT_EQ(match().score.moves, 1);
  EXPECT_TRUE(Logged("Reverse swapping now"));
  EXPECT_FALSE(Logged("LEVEL FAILED"));
  EXPECT_EQ(Result(), -1);
  EXPECT_TRUE(play.TakesMove()) << "one move is left";
  log.Take();

  SwipeUp(4, 7);
  EXPECT_TRUE(Logged("Reverse swapping now"));
  EXPECT_TRUE(Logged("LEVEL FAILED"));
  EXPECT_TRUE(Logged("FOUND=Red"));
  EXPECT_EQ(Result(), 0);
  EXPECT_TRUE(match().turn.decided);
  EXPECT_EQ(match().turn.phase, rules::TurnPhase::Decided);
  TakeEvents();
  Run(1.0);  // the game over follows a second after the result
  EXPECT_EQ(Count(EventKind::GameOver), 1);
  EXPECT_EQ(match().score.moves, 2);
  EXPECT_FALSE(play.inputOpen);
  EXPECT_FALSE(play.progress.At(0) == play::LevelState::Completed) << "a lost level is not completed";
}

TEST_F(MoveAllowanceTest, NoMoveStartsInTheSecondBeforeTheGameOver) {
  StartWith(1, json::array({Open("Red", 50)}));
  Swipe(0, 1, SwipeAxis::Vertical, SwipeDirection::Up);
  // The swap, its check and the swap back take 0.75 s; the loss follows.
  Run(0.85);
  ASSERT_TRUE(Logged("LEVEL FAILED"));
  ASSERT_EQ(Count(EventKind::GameOver), 0);
  ASSERT_TRUE(play.inputOpen) << "input is still open until the game over";
  log.Take();
  EXPECT_FALSE(play.TakesMove());
  EXPECT_FALSE(play.Released()) << "a release on a decided level starts no swipe";
  Run(1.0);
  EXPECT_FALSE(Logged("TRAP: False"));
  EXPECT_EQ(match().score.moves, 1);
  EXPECT_EQ(Count(EventKind::GameOver), 1);
}

TEST_F(MoveAllowanceTest, AWinOnTheLastMoveStillWins) {
  StartWith(2, json::array({Open("Purple", 3)}), kThreePurples);
  match().score.moves = 1;
  SwipeUp(2, 0);
  EXPECT_TRUE(Logged("LEVEL CLEARED"));
  EXPECT_FALSE(Logged("LEVEL FAILED"));
  EXPECT_EQ(Result(), 1);
  Run(0.5);
  EXPECT_EQ(match().score.moves, 2);
  EXPECT_EQ(Count(EventKind::GameOver), 1);
  EXPECT_EQ(play.progress.At(0), play::LevelState::Completed);
}

TEST_F(MoveAllowanceTest, AClearingAtOrPastTheAllowanceWithAGoalOpenLoses) {
  // However the count got there, the next clearing with a condition open loses.
  for (int movesBefore : {1, 5}) {
    SCOPED_TRACE(movesBefore);
    StartWith(2, json::array({Open("Blue", 50)}), kThreePurples);
    match().score.moves = movesBefore;
    SwipeUp(2, 0);
    EXPECT_TRUE(Logged("Total matches found: 3"));
    EXPECT_TRUE(Logged("LEVEL FAILED"));
    EXPECT_TRUE(Logged("FOUND=Blue"));
    EXPECT_EQ(Result(), 0);
    EXPECT_FALSE(Logged("Inside Checking")) << "a decided level does not settle";
  }
}

TEST_F(MoveAllowanceTest, AClearingBeforeTheLastMoveGoesOn) {
  StartWith(3, json::array({Open("Blue", 50)}), kThreePurples);
  match().score.moves = 1;
  SwipeUp(2, 0);
  EXPECT_TRUE(Logged("Total matches found: 3"));
  EXPECT_EQ(Result(), -1);
  EXPECT_TRUE(Logged("Inside Checking")) << "the towers settle";
}

}  // namespace
}  // namespace spindle::testing
