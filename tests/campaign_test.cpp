// The shipped campaign: every level can be won by a player who plays well, through the game's
// own input path and rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/levels/level_check.h"
#include "hosts/common/file_resources.h"
#include "hosts/headless/bot.h"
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

// With no sound file there is no case to make; the test above fails for it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GreedyWins);
INSTANTIATE_TEST_SUITE_P(Campaign, GreedyWins, ::testing::Range(0, static_cast<int>(ShippedLevels().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Level" + std::to_string(info.param + 1);
                         });

}  // namespace
}  // namespace spindle::testing
