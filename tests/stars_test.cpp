// Stars: a win earns one star for each threshold that its points and its moves left reach, and
// never fewer than one.
#include <gtest/gtest.h>

#include "game/rules/level.h"
#include "game/view/level_select.h"

namespace spindle::testing {
namespace {

TEST(Stars, AWinEarnsOneStarForEachThresholdItsStarsScoreReachesAndAtLeastOne) {
  struct Case {
    std::vector<int> thresholds;
    int points;
    int movesLeft;
    int stars;
  };
  const int bonus = kStarPointsPerMoveLeft;
  const Case cases[] = {
      {{100, 250, 400}, 0, 0, 1},  // the win itself earns a star
      {{100, 250, 400}, 99, 0, 1},
      {{100, 250, 400}, 100, 0, 1},
      {{100, 250, 400}, 249, 0, 1},
      {{100, 250, 400}, 250, 0, 2},
      {{100, 250, 400}, 399, 0, 2},
      {{100, 250, 400}, 400, 0, 3},
      {{100, 250, 400}, 9000, 0, 3},
      {{1000, 2000, 3000}, 2000 - bonus, 1, 2},  // one move left makes up the difference
      {{1000, 2000, 3000}, 2000 - bonus - 1, 1, 1},
      {{1000, 2000, 3000}, 3000 - 4 * bonus, 4, 3},
      {{1000, 2000, 3000}, 3000 - 4 * bonus, 3, 2},
      {{1000, 2000, 3000}, 2500, -3, 2},  // no bonus without moves left
      {{}, 5000, 10, 0},                  // a level without thresholds shows no stars
  };
  for (const Case& c : cases) {
    Level level;
    level.Stars = c.thresholds;
    EXPECT_EQ(StarsEarned(level, c.points, c.movesLeft), c.stars)
        << "points " << c.points << ", moves left " << c.movesLeft;
  }
}

TEST(Stars, TheWinPanelShowsThePointsAndTheMovesLeft) {
  struct Case {
    int points, movesLeft;
    const char* text;
  };
  for (const Case& c : {Case{2430, 5, "2430 + 5 moves left"}, Case{2430, 1, "2430 + 1 move left"},
                        Case{2430, 0, "2430"}, Case{0, 2, "0 + 2 moves left"}})
    EXPECT_EQ(WinScoreText(c.points, c.movesLeft), c.text);
}

}  // namespace
}  // namespace spindle::testing
