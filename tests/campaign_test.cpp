// The shipped campaign: every level can be won by a player who plays well, through the game's
// own input path and rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/levels/level_check.h"
#include "hosts/common/file_resources.h"
#include "hosts/headless/bot.h"
#include "hosts/headless/levels_page.h"
#include "hosts/headless/simulate.h"
#include "scene/scene_values.h"

namespace spindle::testing {
namespace {

// Plays of one level the test may make before it gives up: the greedy bot wins even the
// hardest level in about one play of four, so a few plays find a win.
constexpr int kPlaysPerLevel = 12;

/// The shipped levels as the game reads them; empty when the file is not sound.
const std::vector<Level>& ShippedLevels() {
  static const std::vector<Level> levels = [] {
    const std::optional<std::string> text = FileResources().LoadText("LevelsData");
    if (!text) return std::vector<Level>{};
    const LevelFileReading reading = ReadLevelFile(*text, BoardShape{scene::kRows, scene::kTowers});
    return reading.sound() && reading.levels ? *reading.levels : std::vector<Level>{};
  }();
  return levels;
}

TEST(Campaign, TheShippedLevelFileIsSoundAndHoldsLevels) { EXPECT_FALSE(ShippedLevels().empty()); }

// What the curve asks of the file itself: no level under the fewest moves, the hard levels
// marked where they are due, and a hard level harder through bigger goals rather than fewer
// moves than the level before it.
TEST(Campaign, TheShippedCurveGivesEnoughMovesAndMarksItsHardLevelsWhereDue) {
  const std::vector<Level>& levels = ShippedLevels();
  ASSERT_FALSE(levels.empty());
  const std::vector<CurveCheck> checks = CheckCurve(levels, {});
  ASSERT_GE(checks.size(), 2u);
  for (size_t k = 0; k < 2; ++k) EXPECT_TRUE(checks[k].holds) << checks[k].what << ": " << checks[k].detail;
  for (size_t i = 1; i < levels.size(); ++i)
    if (levels[i].Hard) {
      EXPECT_GE(levels[i].MaxMoves, levels[i - 1].MaxMoves) << "level " << i + 1;
    }
}

// One case per level, so that the levels are played side by side.
class GreedyWins : public ::testing::TestWithParam<int> {};

TEST_P(GreedyWins, TheShippedLevel) {
  const size_t level = static_cast<size_t>(GetParam());
  ASSERT_LT(level, ShippedLevels().size());
  const Level& record = ShippedLevels()[level];
  bool won = false;
  for (int play = 0; play < kPlaysPerLevel && !won; ++play) {
    PlayOptions o;
    o.level = static_cast<int>(level);
    o.bot = BotKind::Greedy;
    // The seeds of `simulate --seed 1`, so a failure here can be looked at with the tool.
    o.seed = PlaySeed(1, o.level, play);
    const PlayResult r = PlayLevel(o);
    ASSERT_TRUE(r.error.empty()) << "play " << play << ": " << r.error;
    if (!r.won) continue;
    won = true;
    // A win is every goal met within the allowance.
    EXPECT_LE(r.moves, record.MaxMoves) << "play " << play;
    ASSERT_EQ(r.goals.size(), record.WinConditions.size());
    for (const auto& [done, need] : r.goals) EXPECT_GE(done, need) << "play " << play;
  }
  EXPECT_TRUE(won) << "no win in " << kPlaysPerLevel << " greedy plays of level " << level + 1;
}

// The player bot too wins every level within a few plays (it wins the hardest about one play in
// four or five).
class PlayerWins : public ::testing::TestWithParam<int> {};

TEST_P(PlayerWins, TheShippedLevel) {
  const int level = GetParam();
  bool won = false;
  for (int play = 0; play < 2 * kPlaysPerLevel && !won; ++play) {
    PlayOptions o;
    o.level = level;
    o.bot = BotKind::Player;
    o.seed = PlaySeed(1, o.level, play);
    const PlayResult r = PlayLevel(o);
    ASSERT_TRUE(r.error.empty()) << "play " << play << ": " << r.error;
    won = r.won;
  }
  EXPECT_TRUE(won) << "no win in " << 2 * kPlaysPerLevel << " player plays of level " << level + 1;
}

// With no sound file there is no case to make; the test above fails for it.
std::string LevelName(const ::testing::TestParamInfo<int>& info) {
  return "Level" + std::to_string(info.param + 1);
}
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GreedyWins);
INSTANTIATE_TEST_SUITE_P(Campaign, GreedyWins, ::testing::Range(0, static_cast<int>(ShippedLevels().size())),
                         LevelName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PlayerWins);
INSTANTIATE_TEST_SUITE_P(Campaign, PlayerWins, ::testing::Range(0, static_cast<int>(ShippedLevels().size())),
                         LevelName);

}  // namespace
}  // namespace spindle::testing
