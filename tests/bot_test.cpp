// The level bots: the greedy and random choices on boards of the test's own, the finger that
// swipes through the game's input path with the camera turned to any tower, and whole plays.
#include "hosts/headless/bot.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/driver_fixture.h"
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

using rules::Move;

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

/// The bots' choices on a board of the test's own: the rules' board laid with these cells
/// (ice balls on `ice`), at rest, and never reshuffled.
class BotChoice : public RulesTest {
 protected:
  void Board(const Layout& cells, const std::vector<Cell>& ice = {}) {
    json balls = json::array();
    for (const Cell& c : ice)
      balls.push_back({{"Coordinates", std::to_string(c.row) + "," + std::to_string(c.col)},
                       {"Type", "Blue"},
                       {"Cell", "Glass"}});
    UseLevels(json::array({LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, balls)}));
    play.reshuffle.on = false;
    BuildBoard();
    Lay(cells);
  }
  std::optional<Move> Choose(BotPlayer& bot, const std::vector<WinCondition>& goals,
                             const std::vector<Move>& refused = {}) {
    return bot.Choose(match(), play.finder, goals, refused);
  }
};

TEST_F(BotChoice, GreedyPutsGoalProgressFirstThenSpecialsThenPoints) {
  Board(kTwoMoves);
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
      const std::optional<Move> m = Choose(bot, c.goals);
      ASSERT_TRUE(m) << c.what;
      EXPECT_EQ((Cell{m->row, m->col}), c.expected) << c.what;
    }
}

TEST_F(BotChoice, GreedyDrawsTiesFromTheSeededSource) {
  // Two equal lines of three in towers 1 and 5.
  Board(
      {{{1, 1}, "Red"}, {{2, 1}, "Red"}, {{4, 1}, "Red"}, {{1, 5}, "Red"}, {{2, 5}, "Red"}, {{4, 5}, "Red"}});
  std::set<int> picked;
  for (uint64_t seed = 1; seed <= 16; ++seed) {
    BotPlayer a(BotKind::Greedy, seed), again(BotKind::Greedy, seed);
    const Move m = *Choose(a, {});
    EXPECT_EQ(m.col, Choose(again, {})->col) << "the same seed draws the same";
    picked.insert(m.col);
  }
  EXPECT_EQ(picked, (std::set<int>{1, 5}));
}

TEST_F(BotChoice, RandomPlaysALineWhenThereIsOne) {
  Board({{{1, 2}, "Red"}, {{2, 2}, "Red"}, {{4, 2}, "Red"}});
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    BotPlayer bot(BotKind::Random, seed);
    const Move m = *Choose(bot, {});
    EXPECT_EQ((Cell{m.row, m.col}), (Cell{3, 2}));
    EXPECT_EQ(m.dir, "up");
  }
  // Refused swaps are left out; with every swap refused there is nothing to choose.
  BotPlayer bot(BotKind::Random, 1);
  EXPECT_FALSE(Choose(bot, {}, play.finder.AllSwaps(match())));
}

TEST_F(BotChoice, RandomPlaysAnySwapWhenThereIsNoLine) {
  Board({});
  std::set<std::pair<int, int>> anySwaps;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    BotPlayer bot(BotKind::Random, seed);
    const Move n = *Choose(bot, {});
    EXPECT_FALSE(n.result.Clears());
    anySwaps.insert({n.row, n.col});
  }
  EXPECT_GT(anySwaps.size(), 10u) << "drawn from every swap the board allows";
}

TEST_F(BotChoice, GoalProgressCountsOnlyWhatIsStillNeeded) {
  Board({{{1, 2}, "Red"}, {{2, 2}, "Red"}, {{4, 2}, "Red"}}, {{1, 2}, {2, 2}});
  const rules::SwapResult r = play.finder.Evaluate(match(), 3, 2, "up");
  ASSERT_EQ(r.BrokenOf(rules::OverlayKind::Ice), 2) << "the fixture's line breaks both ice balls";
  struct Case {
    std::vector<WinCondition> goals;
    int progress;
  };
  for (const Case& c :
       {Case{{Goal("Red", "", 15)}, 3}, Case{{Goal("Red", "", 15, 13)}, 2}, Case{{Goal("", "Glass", 5)}, 2},
        Case{{Goal("", "Trap", 5)}, 0}, Case{{Goal("Blue", "", 5), Goal("", "Glass", 1)}, 1}, Case{{}, 0}})
    EXPECT_EQ(GoalProgress(match(), r, c.goals), c.progress);
}

TEST(Bots, NamesParse) {
  EXPECT_EQ(ParseBotKind("greedy"), BotKind::Greedy);
  EXPECT_EQ(ParseBotKind("random"), BotKind::Random);
  EXPECT_EQ(ParseBotKind("player"), BotKind::Player);
  EXPECT_FALSE(ParseBotKind("Greedy"));
  EXPECT_STREQ(BotName(BotKind::Random), "random");
  EXPECT_STREQ(BotName(BotKind::Player), "player");
}

TEST_F(BotChoice, ThePlayerSeesTheFacingTowerAndOneEachSide) {
  Board({});
  const BotPlayer bot(BotKind::Player, 1);
  struct Case {
    int view, col;
    const char* dir;
    bool seen;
  };
  for (const Case& c :
       {Case{0, 0, "up", true}, Case{0, 1, "up", true}, Case{0, 7, "down", true}, Case{0, 2, "up", false},
        Case{0, 6, "up", false}, Case{0, 7, "left", true},  // 7 and 0
        Case{0, 1, "left", false},                          // 1 and 2
        Case{0, 1, "right", true}, Case{4, 3, "left", true}, Case{4, 5, "left", false},
        Case{6, 7, "left", false}, Case{7, 7, "left", true}}) {
    Move m;
    m.row = 4;
    m.col = c.col;
    m.dir = c.dir;
    EXPECT_EQ(bot.Sees(match().board, m, c.view), c.seen)
        << "view " << c.view << ": " << c.col << " " << c.dir;
  }
}

TEST_F(BotChoice, ThePlayerPlaysForSpecialsAndForWhatItSees) {
  // In view (towers 7, 0 and 1): (3, 0) up makes three Red; (5, 0) up makes four Cyan across
  // towers 7 to 2, a line clearer. Round the back, (3, 5) right makes four Red in tower 4.
  Board({{{1, 0}, "Red"},
         {{2, 0}, "Red"},
         {{4, 0}, "Red"},
         {{5, 7}, "Cyan"},
         {{5, 1}, "Cyan"},
         {{5, 2}, "Cyan"},
         {{6, 0}, "Cyan"},
         {{1, 4}, "Red"},
         {{2, 4}, "Red"},
         {{4, 4}, "Red"},
         {{3, 5}, "Red"}});
  struct Case {
    const char* what;
    BotKind kind;
    std::vector<WinCondition> goals;
    Cell expected;
  };
  const std::vector<Case> cases = {
      {"greedy, a Red goal: the most Red, round the back", BotKind::Greedy, {Goal("Red", "", 15)}, {3, 4}},
      {"player, a Red goal: a special in view beats three Red",
       BotKind::Player,
       {Goal("Red", "", 15)},
       {5, 0}},
      {"player, a Cyan goal: the Cyan line clearer", BotKind::Player, {Goal("Cyan", "", 10)}, {5, 0}},
  };
  PlayerHabits steady;
  steady.slipsPerHundred = 0;
  for (const Case& c : cases)
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
      BotPlayer bot(c.kind, seed, steady);
      const std::optional<Move> m = Choose(bot, c.goals);
      ASSERT_TRUE(m) << c.what;
      EXPECT_EQ((Cell{m->row, m->col}), c.expected) << c.what << ", seed " << seed;
      if (c.kind == BotKind::Player) {
        EXPECT_EQ(bot.view(), 0) << c.what << ": something worth playing in view, no turn";
      }
    }
}

TEST_F(BotChoice, ThePlayerTurnsTheViewWhenNothingInViewIsWorthPlaying) {
  // The only line is round the back, in tower 4: the player turns three towers either way and
  // finds it, or keeps turning until it does.
  Board({{{1, 4}, "Red"}, {{2, 4}, "Red"}, {{4, 4}, "Red"}});
  PlayerHabits steady;
  steady.slipsPerHundred = 0;
  std::set<int> views;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    BotPlayer bot(BotKind::Player, seed, steady);
    const Move m = *Choose(bot, {Goal("Red", "", 10)});
    EXPECT_EQ((Cell{m.row, m.col}), (Cell{3, 4})) << "seed " << seed;
    EXPECT_TRUE(bot.Sees(match().board, m, bot.view()));
    views.insert(bot.view());
  }
  EXPECT_GT(views.size(), 1u) << "it turns either way, as drawn";
  EXPECT_EQ(views.count(0), 0u);
}

TEST_F(BotChoice, ThePlayerSlipsAtItsRate) {
  Board({{{1, 0}, "Red"}, {{2, 0}, "Red"}, {{4, 0}, "Red"}});
  struct Case {
    int slipsPerHundred;
    int lineless;  // of 200 choices, swaps that make no line: at least, at most
    int atMost;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{100, 200, 200}, Case{5, 2, 25}}) {
    PlayerHabits habits;
    habits.slipsPerHundred = c.slipsPerHundred;
    int lineless = 0;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
      BotPlayer bot(BotKind::Player, seed, habits);
      const Move m = *Choose(bot, {});
      lineless += m.result.Clears() ? 0 : 1;
      EXPECT_TRUE(bot.Sees(match().board, m, 0)) << "a slip is a swap in view";
    }
    EXPECT_GE(lineless, c.lineless) << c.slipsPerHundred;
    EXPECT_LE(lineless, c.atMost) << c.slipsPerHundred;
  }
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
      const int moves = Rules().score.moves;
      Log();
      ASSERT_TRUE(hand.Swipe(4, col, dir)) << col;
      const std::vector<std::string> lines = Log();
      // The game's own swipe: the picked sphere and the neighbour the direction names.
      EXPECT_TRUE(Has(lines, std::string("Asked: ") +
                                 (dir[0] == 'u' ? "vertical up 4 " : "horizontal left 4 ") +
                                 std::to_string(col)))
          << col << " " << dir;
      EXPECT_EQ(Rules().score.moves, moves + 1);
      ASSERT_EQ(WaitForRest(driver->game(), 600), Rest::Open);
    }
}

const char* NameOf(Way way) { return way == Way::WholeGame ? "the whole game" : "the rules alone"; }

/// A play's swaps as the bot named them, one "row,col dir" each.
std::vector<std::string> SwapsOf(const PlayResult& r) {
  std::vector<std::string> out;
  for (const Move& m : r.swaps)
    out.push_back(std::to_string(m.row) + "," + std::to_string(m.col) + " " + m.dir);
  return out;
}

TEST(BotPlay, APlayIsDecidedAndTheSameSeedPlaysTheSameGame) {
  TempDir dir;
  const std::string file = dir.Write(
      "levels.json", json::array({LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(),
                                            json::array({{{"Ball", "Red"}, {"Cell", ""}, {"Need", 12}}}))})
                         .dump());
  for (Way way : {Way::WholeGame, Way::Rules}) {
    SCOPED_TRACE(NameOf(way));
    std::set<int> scores;
    for (BotKind kind : {BotKind::Greedy, BotKind::Random, BotKind::Player})
      for (uint64_t seed : {3u, 4u}) {
        PlayOptions o;
        o.levelsFile = file;
        o.bot = kind;
        o.seed = seed;
        o.way = way;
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
        EXPECT_EQ(SwapsOf(a), SwapsOf(b));
        scores.insert(a.score);
      }
    EXPECT_GT(scores.size(), 1u) << "seeds and bots play different games";
  }
}

TEST(BotPlay, TheWholeGameAndTheRulesAlonePlayTheSameGameForEverySeed) {
  // The greedy bot plays the same level from 200 seeds, once through the scene, the finger and
  // the frames of the whole game and once on the rules alone: every play makes the same swaps
  // and ends in the same state, frame for frame. Level 26 of the packaged file has ice balls,
  // trap cells and a colour goal; the greedy bot wins it about six times in seven.
  constexpr int kLevel = 25;
  int won = 0, swaps = 0;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    PlayOptions o;
    o.level = kLevel;
    o.bot = BotKind::Greedy;
    o.seed = seed;
    o.hash = true;
    o.way = Way::WholeGame;
    const PlayResult whole = PlayLevel(o);
    o.way = Way::Rules;
    const PlayResult rules = PlayLevel(o);
    ASSERT_EQ(whole.error, "");
    ASSERT_EQ(rules.error, "");
    ASSERT_FALSE(whole.hash.empty());
    ASSERT_EQ(SwapsOf(whole), SwapsOf(rules));
    ASSERT_EQ(whole.hash, rules.hash);
    ASSERT_EQ(std::tie(whole.won, whole.moves, whole.score, whole.goals, whole.frames),
              std::tie(rules.won, rules.moves, rules.score, rules.goals, rules.frames));
    won += whole.won ? 1 : 0;
    swaps += static_cast<int>(whole.swaps.size());
  }
  EXPECT_GT(won, 0) << "some plays are won";
  EXPECT_LT(won, 200) << "some plays are lost";
  EXPECT_GE(swaps, 200 * 3) << "every play makes several swaps";
}

TEST(BotPlay, ThePlayersLooksAndFeelChoicesPlayTheSameGame) {
  // Motion reduced and vibration off, through the whole game: the same swaps and the same end as
  // the rules alone, for the bots of `simulate`.
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    PlayOptions o;
    o.level = 25;
    o.seed = seed;
    o.hash = true;
    const PlayResult rules = PlayLevel(o);
    o.way = Way::WholeGame;
    o.settings = {{"ReducedMotion", 1}, {"VibrateOn", 0}};
    const PlayResult whole = PlayLevel(o);
    ASSERT_EQ(whole.error, "");
    ASSERT_EQ(SwapsOf(whole), SwapsOf(rules));
    ASSERT_EQ(whole.hash, rules.hash);
  }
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
