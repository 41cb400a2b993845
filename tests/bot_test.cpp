// The level bots: the greedy and random choices on boards of the test's own, the finger that
// swipes through the game's input path with the camera turned to any tower, and whole plays.
#include "hosts/headless/bot.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/board/board_tags_of.h"
#include "game/board/swipe_match.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

BoardTags Board(const Layout& cells) {
  BoardTags b(kTowers, kRows);
  for (int c = 0; c < kTowers; ++c)
    for (int r = 0; r < kRows; ++r) {
      auto it = cells.find({r, c});
      b.Set(r, c, it != cells.end() ? it->second : BaseTag(c, r));
    }
  return b;
}

/// Swaps that clear: (3, 2) up makes three Red; (5, 5) up makes four Cyan in ring 5
/// (a line clearer, 60 points).
const Layout kTwoMoves = {{{1, 2}, "Red"},  {{2, 2}, "Red"},  {{4, 2}, "Red"}, {{5, 4}, "Cyan"},
                          {{5, 6}, "Cyan"}, {{5, 7}, "Cyan"}, {{6, 5}, "Cyan"}};

WinCondition Goal(const std::string& ball, const std::string& cell, int need, int done = 0) {
  WinCondition c;
  c.Ball = ball;
  c.Cell = cell;
  c.Need = need;
  c.Done = done;
  return c;
}

TEST(GreedyBot, GoalProgressComesFirstThenSpecialsThenPoints) {
  const BoardTags b = Board(kTwoMoves);
  struct Case {
    const char* what;
    std::vector<WinCondition> goals;
    Cell expected;
  };
  const std::vector<Case> cases = {
      {"a Red goal open: the Red line", {Goal("Red", "", 15)}, {3, 2}},
      {"no goal: the line clearer", {}, {5, 5}},
      {"the Red goal met: the line clearer", {Goal("Red", "", 15, 15)}, {5, 5}},
      {"a Cyan goal: the Cyan line", {Goal("Cyan", "", 4), Goal("Red", "", 1)}, {5, 5}},
  };
  for (const Case& c : cases)
    for (uint64_t seed : {1u, 2u, 3u}) {
      BotPlayer bot(BotKind::Greedy, seed);
      const std::optional<Move> m = bot.Choose(b, c.goals);
      ASSERT_TRUE(m) << c.what;
      EXPECT_EQ((Cell{m->row, m->col}), c.expected) << c.what;
    }
}

TEST(GreedyBot, TiesAreDrawnFromTheSeededSource) {
  // Two equal lines of three in towers 1 and 5.
  const BoardTags b = Board(
      {{{1, 1}, "Red"}, {{2, 1}, "Red"}, {{4, 1}, "Red"}, {{1, 5}, "Red"}, {{2, 5}, "Red"}, {{4, 5}, "Red"}});
  std::set<int> picked;
  for (uint64_t seed = 1; seed <= 16; ++seed) {
    BotPlayer a(BotKind::Greedy, seed), again(BotKind::Greedy, seed);
    const Move m = *a.Choose(b, {});
    EXPECT_EQ(m.col, again.Choose(b, {})->col) << "the same seed draws the same";
    picked.insert(m.col);
  }
  EXPECT_EQ(picked, (std::set<int>{1, 5}));
}

TEST(RandomBot, PlaysALineWhenThereIsOneAndAnySwapWhenThereIsNone) {
  const BoardTags one = Board({{{1, 2}, "Red"}, {{2, 2}, "Red"}, {{4, 2}, "Red"}});
  const BoardTags none = Board({});
  std::set<std::pair<int, int>> anySwaps;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    BotPlayer bot(BotKind::Random, seed);
    const Move m = *bot.Choose(one, {});
    EXPECT_EQ((Cell{m.row, m.col}), (Cell{3, 2}));
    EXPECT_EQ(m.dir, "up");
    const Move n = *bot.Choose(none, {});
    EXPECT_FALSE(n.result.Clears());
    anySwaps.insert({n.row, n.col});
  }
  EXPECT_GT(anySwaps.size(), 10u) << "drawn from every swap the board allows";
  // Refused swaps are left out; with every swap refused there is nothing to choose.
  BotPlayer bot(BotKind::Random, 1);
  EXPECT_FALSE(bot.Choose(one, {}, AllSwaps(one)));
}

TEST(Bots, GoalProgressCountsOnlyWhatIsStillNeeded) {
  BoardTags b = Board({{{1, 2}, "Red"}, {{2, 2}, "Red"}, {{4, 2}, "Red"}});
  b.SetIce(1, 2);
  b.SetIce(2, 2);
  const SwapResult r = EvaluateSwap(b, 3, 2, "up");
  struct Case {
    std::vector<WinCondition> goals;
    int progress;
  };
  for (const Case& c :
       {Case{{Goal("Red", "", 15)}, 3}, Case{{Goal("Red", "", 15, 13)}, 2}, Case{{Goal("", "Glass", 5)}, 2},
        Case{{Goal("", "Trap", 5)}, 0}, Case{{Goal("Blue", "", 5), Goal("", "Glass", 1)}, 1}, Case{{}, 0}})
    EXPECT_EQ(GoalProgress(b, r, c.goals), c.progress);
}

TEST(Bots, NamesParse) {
  EXPECT_EQ(ParseBotKind("greedy"), BotKind::Greedy);
  EXPECT_EQ(ParseBotKind("random"), BotKind::Random);
  EXPECT_FALSE(ParseBotKind("Greedy"));
  EXPECT_STREQ(BotName(BotKind::Random), "random");
}

class BotHandTest : public DriverTest {};

TEST_F(BotHandTest, SwipesEveryTowerThroughTheInputPath) {
  Launch(json::array({LevelJson({"Red", "Blue", "Green", "Yellow", "Purple"}, 100, json::array(),
                                json::array({{{"Ball", "Cyan"}, {"Cell", ""}, {"Need", 50}}}))}));
  StartLevel(0);
  LayTags({});
  BotHand hand(driver->game());
  for (int col = 0; col < kTowers; ++col)
    for (const char* dir : {"up", "left"}) {
      const int moves = Board().moveCount;
      Log();
      ASSERT_TRUE(hand.Swipe(4, col, dir)) << col;
      const std::vector<std::string> lines = Log();
      // The game's own swipe: the picked sphere and the neighbour the direction names.
      EXPECT_TRUE(Has(lines, std::string("Asked: ") +
                                 (dir[0] == 'u' ? "vertical up 4 " : "horizontal left 4 ") +
                                 std::to_string(col)))
          << col << " " << dir;
      EXPECT_EQ(Board().moveCount, moves + 1);
      ASSERT_EQ(WaitForRest(driver->game(), 600), Rest::Open);
    }
}

TEST(BotPlay, APlayIsDecidedAndTheSameSeedPlaysTheSameGame) {
  TempDir dir;
  const std::string file = dir.Write(
      "levels.json", json::array({LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(),
                                            json::array({{{"Ball", "Red"}, {"Cell", ""}, {"Need", 12}}}))})
                         .dump());
  std::set<int> scores;
  for (BotKind kind : {BotKind::Greedy, BotKind::Random})
    for (uint64_t seed : {3u, 4u}) {
      PlayOptions o;
      o.levelsFile = file;
      o.bot = kind;
      o.seed = seed;
      const PlayResult a = PlayLevel(o), b = PlayLevel(o);
      EXPECT_EQ(a.error, "");
      EXPECT_GT(a.moves, 0);
      EXPECT_LE(a.moves, 20);
      ASSERT_EQ(a.goals.size(), 1u);
      EXPECT_EQ(a.won, a.goals[0].first >= 12);
      if (!a.won) {
        EXPECT_EQ(a.moves, 20) << "a loss uses the whole allowance";
      }
      EXPECT_EQ(std::tie(a.won, a.moves, a.score, a.goals, a.frames),
                std::tie(b.won, b.moves, b.score, b.goals, b.frames));
      scores.insert(a.score);
    }
  EXPECT_GT(scores.size(), 1u) << "seeds and bots play different games";
}

TEST(BotPlay, ALevelThatCannotStartIsAnError) {
  PlayOptions o;
  o.level = 99;
  const PlayResult r = PlayLevel(o);
  EXPECT_NE(r.error, "");
  EXPECT_FALSE(r.won);
}

}  // namespace
}  // namespace spindle::testing
