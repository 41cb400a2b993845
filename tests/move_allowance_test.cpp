// The move allowance: a level is lost once the allowance is used up with a condition open,
// also when the last move made no line; a decided level takes no further move.
#include "game/board/swipe_match.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

const std::vector<std::string> kFour = {"Red", "Blue", "Green", "Yellow"};

class MoveAllowanceTest : public DriverTest {
 protected:
  void StartWith(int maxMoves, json conditions) {
    Launch(json::array({LevelJson(kFour, maxMoves, json::array(), std::move(conditions))}));
    StartLevel(0);
    // Rows alternate two colours and towers climb through all four: no line anywhere, and no
    // swap up or down a tower makes one.
    json towers = json::array();
    for (int c = 0; c < 8; ++c) {
      json tower = json::array();
      for (int r = 0; r < 11; ++r) tower.push_back(kFour[static_cast<size_t>((r + 2 * c) % 4)]);
      towers.push_back(tower);
    }
    Cmd({{"cmd", "set_tags"}, {"towers", towers}});
    Log();
  }
  json SwipeUp(int row, int col) {
    json a = Cmd({{"cmd", "swipe"}, {"row", row}, {"col", col}, {"dir", "up"}});
    Advance(1.0);
    return a;
  }
};

json Open(const std::string& ball, int need) {
  return json{{"Ball", ball}, {"Cell", ""}, {"Need", need}, {"Done", 0}};
}

TEST_F(MoveAllowanceTest, TheLastMoveWithoutALineLosesTheLevel) {
  StartWith(2, json::array({Open("Red", 50)}));
  SwipeUp(0, 1);
  EXPECT_EQ(State()["moveCount"], 1);
  EXPECT_FALSE(Has(Log(), "LEVEL FAILED"));

  SwipeUp(4, 7);
  const auto lines = Log();
  EXPECT_TRUE(Has(lines, "Reverse swapping now"));
  EXPECT_TRUE(Has(lines, "LEVEL FAILED"));
  EXPECT_TRUE(Has(lines, "FOUND=Red"));
  Advance(1.0);  // the game-over screen follows a second after the result
  json st = State();
  EXPECT_EQ(st["moveCount"], 2);
  EXPECT_TRUE(st["screens"]["GameoverScreen"].get<bool>());
  EXPECT_TRUE(st["screens"]["losetitle"].get<bool>());
  EXPECT_FALSE(st["screens"]["wintitle"].get<bool>());
  EXPECT_FALSE(st["flags"]["gameState"].get<bool>());
  const GameObject* stats = Board().StatsParent.Get();
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->childCount(), 1);
}

TEST_F(MoveAllowanceTest, NoMoveStartsInTheSecondBeforeTheGameOverScreen) {
  StartWith(1, json::array({Open("Red", 50)}));
  Cmd({{"cmd", "swipe"}, {"row", 0}, {"col", 1}, {"dir", "up"}});
  // The swap, its check and the swap back take 0.75 s; the loss follows.
  Advance(0.85);
  ASSERT_TRUE(Has(Log(), "LEVEL FAILED"));
  ASSERT_FALSE(State()["screens"]["GameoverScreen"].get<bool>());
  Cmd({{"cmd", "swipe"}, {"row", 2}, {"col", 7}, {"dir", "up"}});
  Advance(1.0);
  EXPECT_FALSE(Has(Log(), "TRAP: False"));
  EXPECT_EQ(State()["moveCount"], 1);
  EXPECT_TRUE(State()["screens"]["GameoverScreen"].get<bool>());
}

TEST_F(MoveAllowanceTest, AWinOnTheLastMoveStillWins) {
  StartWith(2, json::array({Open("Red", 3)}));
  Cmd({{"cmd", "set"}, {"field", "moveCount"}, {"value", 1}});
  // Tower 0 reads Red, Blue, Green, Yellow from the bottom: make it Red, Red, Blue, Red so a
  // swap of rows 2 and 3 lines up three reds.
  Cmd({{"cmd", "set_tags"}, {"towers", json::array({json::array({"Red", "Red", "Blue", "Red"})})}});
  Log();
  SwipeUp(2, 0);
  const auto lines = Log();
  EXPECT_TRUE(Has(lines, "LEVEL CLEARED"));
  EXPECT_FALSE(Has(lines, "LEVEL FAILED"));
  Advance(0.5);
  json st = State();
  EXPECT_EQ(st["moveCount"], 2);
  EXPECT_TRUE(st["screens"]["GameoverScreen"].get<bool>());
  EXPECT_TRUE(st["screens"]["wintitle"].get<bool>());
}

TEST_F(MoveAllowanceTest, AClearingPastTheAllowanceLoses) {
  // However the count got past the allowance, the next clearing with a condition open loses.
  StartWith(2, json::array({Open("Blue", 50)}));
  Cmd({{"cmd", "set"}, {"field", "moveCount"}, {"value", 5}});
  Cmd({{"cmd", "set_tags"}, {"towers", json::array({json::array({"Red", "Red", "Blue", "Red"})})}});
  Log();
  SwipeUp(2, 0);
  EXPECT_TRUE(Has(Log(), "LEVEL FAILED"));
}

}  // namespace
}  // namespace spindle::testing
