// Stars: a won level earns one star for each score threshold its points reach.
#include <gtest/gtest.h>

#include "game/rules/level.h"

namespace spindle::testing {
namespace {

TEST(Stars, AScoreEarnsOneStarForEachThresholdItReaches) {
  struct Case {
    std::vector<int> thresholds;
    int score;
    int stars;
  };
  const Case cases[] = {
      {{100, 250, 400}, 0, 0},   {{100, 250, 400}, 99, 0},
      {{100, 250, 400}, 100, 1}, {{100, 250, 400}, 249, 1},
      {{100, 250, 400}, 250, 2}, {{100, 250, 400}, 399, 2},
      {{100, 250, 400}, 400, 3}, {{100, 250, 400}, 9000, 3},
      {{0, 1, 2}, 0, 1},         {{}, 5000, 0},  // a level without thresholds shows no stars
  };
  for (const Case& c : cases) {
    Level level;
    level.Stars = c.thresholds;
    EXPECT_EQ(StarsEarned(level, c.score), c.stars) << "score " << c.score;
  }
}

}  // namespace
}  // namespace spindle::testing
