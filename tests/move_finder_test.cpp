// The move finder: which swaps make a line on a board of tags, and what each would clear at
// once. Small boards of the test's own, and a check against the real game's first clearing.
#include "game/board/move_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board/board_tags_of.h"
#include "game/board/swipe_match.h"
#include "hosts/headless/bot.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

/// A board of `towers` × `rows` in the fixture's base pattern (no two neighbours alike, the
/// seam included) with `cells` laid over it: a colour tag, "ColorBomb", "Row:<colour>" (a ring
/// clearer) or "Tower:<colour>".
BoardTags MakeBoard(const Layout& cells, int towers = kTowers, int rows = kRows) {
  BoardTags b(towers, rows);
  for (int c = 0; c < towers; ++c)
    for (int r = 0; r < rows; ++r) b.Set(r, c, BaseTag(c, r));
  for (const auto& [cell, tag] : cells) {
    if (tag.rfind("Row:", 0) == 0)
      b.Set(cell.row, cell.col, tag.substr(4), true, true);
    else if (tag.rfind("Tower:", 0) == 0)
      b.Set(cell.row, cell.col, tag.substr(6), true, false);
    else
      b.Set(cell.row, cell.col, tag);
  }
  return b;
}

TEST(MoveFinder, TheBaseBoardHasNoLineAndNoMove) {
  const BoardTags b = MakeBoard({});
  EXPECT_FALSE(HasLine(b));
  EXPECT_TRUE(FindMoves(b).empty());
  EXPECT_FALSE(HasMove(b));
  // Every pair of neighbours once: rings wrap (N pairs a row), towers do not (R - 1 a tower).
  EXPECT_EQ(AllSwaps(b).size(), static_cast<size_t>(kTowers * kRows + kTowers * (kRows - 1)));
}

TEST(MoveFinder, SwipeTargetsWrapAroundTheRingButNotTheTower) {
  const BoardTags b = MakeBoard({});
  struct Case {
    int row, col;
    const char* dir;
    bool ok;
    int toRow, toCol;
  };
  const Case cases[] = {
      {3, 3, "right", true, 3, 2}, {3, 0, "right", true, 3, 7}, {3, 7, "left", true, 3, 0},
      {3, 3, "left", true, 3, 4},  {0, 2, "down", false, 0, 0}, {10, 2, "up", false, 0, 0},
      {4, 2, "up", true, 5, 2},    {4, 2, "down", true, 3, 2},  {4, 2, "sideways", false, 0, 0},
  };
  for (const Case& c : cases) {
    int r = -1, col = -1;
    EXPECT_EQ(SwipeTarget(b, c.row, c.col, c.dir, r, col), c.ok) << c.row << "," << c.col << " " << c.dir;
    if (c.ok) {
      EXPECT_EQ(std::pair(r, col), std::pair(c.toRow, c.toCol)) << c.row << "," << c.col << " " << c.dir;
    }
  }
}

/// Lines a swap makes, with the figures the match check gives them.
TEST(MoveFinder, LinesAndTheirPointsAndSpecials) {
  struct Case {
    const char* what;
    Layout cells;
    Cell from;
    const char* dir;
    int lines, points, redCleared, lineClearers, colorBombs;
  };
  const std::vector<Case> cases = {
      {"three in a tower by a swap up",
       {{{1, 2}, "Red"}, {{2, 2}, "Red"}, {{4, 2}, "Red"}},
       {3, 2},
       "up",
       1,
       30,
       3,
       0,
       0},
      {"three in a row by a swap down",
       {{{5, 1}, "Red"}, {{5, 2}, "Red"}, {{6, 3}, "Red"}},
       {6, 3},
       "down",
       1,
       30,
       3,
       0,
       0},
      {"three across the seam (towers 7, 0, 1) by a swap up",
       {{{5, 7}, "Red"}, {{4, 0}, "Red"}, {{5, 1}, "Red"}},
       {4, 0},
       "up",
       1,
       30,
       3,
       0,
       0},
      {"four in a row leave a line clearer",
       {{{5, 2}, "Red"}, {{5, 3}, "Red"}, {{5, 5}, "Red"}, {{6, 4}, "Red"}},
       {6, 4},
       "down",
       1,
       60,
       4,
       1,
       0},
      {"five in a tower leave a colour bomb",
       {{{0, 4}, "Red"}, {{1, 4}, "Red"}, {{3, 4}, "Red"}, {{4, 4}, "Red"}, {{2, 5}, "Red"}},
       {2, 5},
       "right",
       1,
       100,
       5,
       0,
       1},
      {"a row line and a tower line through one sphere both score",
       {{{5, 1}, "Red"}, {{5, 2}, "Red"}, {{6, 3}, "Red"}, {{3, 3}, "Red"}, {{4, 3}, "Red"}},
       {6, 3},
       "down",
       2,
       60,
       5,
       0,
       0},
      {"no line: nothing happens", {{{5, 1}, "Red"}, {{6, 3}, "Red"}}, {6, 3}, "down", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const BoardTags b = MakeBoard(c.cells);
    const SwapResult r = EvaluateSwap(b, c.from.row, c.from.col, c.dir);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.Clears(), c.lines > 0);
    EXPECT_EQ(r.points, c.points);
    EXPECT_EQ(r.ClearedOf(b, "Red"), c.redCleared);
    EXPECT_EQ(r.totalCleared(), c.redCleared);
    EXPECT_EQ(r.lineClearersMade, c.lineClearers);
    EXPECT_EQ(r.colorBombsMade, c.colorBombs);
  }
}

TEST(MoveFinder, TrapCellsRefuseTheSwapAndDropOutOfCascadeLines) {
  // A trapped sphere cannot be swapped, nor swapped with.
  BoardTags b = MakeBoard({{{1, 2}, "Red"}, {{2, 2}, "Red"}, {{4, 2}, "Red"}});
  b.SetTrap(4, 2);
  EXPECT_FALSE(EvaluateSwap(b, 3, 2, "up").Clears());
  // The same line made with the trapped sphere in it as a swapped one: all three go, the trap too.
  BoardTags c = MakeBoard({{{1, 2}, "Red"}, {{2, 2}, "Red"}, {{3, 3}, "Red"}});
  c.SetTrap(2, 2);
  const SwapResult made = EvaluateSwap(c, 3, 3, "right");
  EXPECT_EQ(made.ClearedOf(c, "Red"), 3);
  EXPECT_EQ(made.trapsBroken, 1);
  // A run of four made by a swap keeps its trapped sphere; the trap cell under it breaks.
  BoardTags d = MakeBoard({{{5, 1}, "Red"}, {{5, 2}, "Red"}, {{5, 3}, "Red"}, {{6, 4}, "Red"}});
  d.SetTrap(5, 1);
  const SwapResult four = EvaluateSwap(d, 6, 4, "down");
  EXPECT_EQ(four.lines, 1);
  EXPECT_EQ(four.ClearedOf(d, "Red"), 4);
  EXPECT_EQ(four.lineClearersMade, 1);
  EXPECT_EQ(four.trapsBroken, 1);
}

TEST(MoveFinder, ALineWithoutASwappedSpherePassesOverTrappedOnes) {
  struct Case {
    int reds;
    bool trap;
    bool line;
  };
  for (const Case& c : {Case{3, false, true}, Case{3, true, false}, Case{4, true, true}}) {
    Layout cells;
    for (int i = 0; i < c.reds; ++i) cells[{5, 1 + i}] = "Red";
    BoardTags b = MakeBoard(cells);
    if (c.trap) b.SetTrap(5, 1);
    EXPECT_EQ(HasLine(b), c.line) << c.reds << " reds, trap " << c.trap;
  }
}

TEST(MoveFinder, FindMovesListsEachSwapThatClears) {
  BoardTags b = MakeBoard({{{1, 2}, "Red"}, {{2, 2}, "Red"}, {{4, 2}, "Red"}});
  std::vector<Move> moves = FindMoves(b);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].row, 3);
  EXPECT_EQ(moves[0].col, 2);
  EXPECT_EQ(moves[0].dir, "up");
  EXPECT_TRUE(HasMove(b));
  b.SetTrap(4, 2);
  EXPECT_TRUE(FindMoves(b).empty());
  EXPECT_FALSE(HasMove(b));
}

TEST(MoveFinder, SpecialSwaps) {
  // A colour bomb and a Blue sphere: the bomb and every Blue sphere.
  {
    BoardTags b = MakeBoard({{{5, 3}, "ColorBomb"}});
    const std::string other = b.Tag(6, 3);
    int ofColour = 0;
    for (int c = 0; c < kTowers; ++c)
      for (int r = 0; r < kRows; ++r) ofColour += b.Tag(r, c) == other;
    const SwapResult r = EvaluateSwap(b, 5, 3, "up");
    EXPECT_EQ(r.effect, SwapResult::Effect::ColorBomb);
    EXPECT_EQ(r.ClearedOf(b, other), ofColour);
    EXPECT_EQ(r.ClearedOf(b, "ColorBomb"), 1);
    EXPECT_EQ(r.points, 10 * (ofColour + 1));
  }
  // Two colour bombs: the whole board, every overlay with it.
  {
    BoardTags b = MakeBoard({{{5, 3}, "ColorBomb"}, {{6, 3}, "ColorBomb"}});
    b.SetIce(0, 0);
    b.SetTrap(10, 7);
    const SwapResult r = EvaluateSwap(b, 5, 3, "up");
    EXPECT_EQ(r.effect, SwapResult::Effect::ClearAll);
    EXPECT_EQ(r.totalCleared(), kTowers * kRows);
    EXPECT_EQ(r.points, 10 * kTowers * kRows);
    EXPECT_EQ(r.iceBroken, 1);
    EXPECT_EQ(r.trapsBroken, 1);
  }
  // Two line clearers: three towers around the picked sphere's new cell, then three rings
  // (at the top row, the two rings below it).
  struct ThreeLines {
    Cell from;
    const char* dir;
    int cleared;
  };
  for (const ThreeLines& t : {ThreeLines{{5, 3}, "up", 3 * kRows + 3 * (kTowers - 3)},
                              ThreeLines{{9, 0}, "up", 3 * kRows + 3 * (kTowers - 3)},
                              ThreeLines{{0, 7}, "left", 3 * kRows + 3 * (kTowers - 3)}}) {
    int toRow = 0, toCol = 0;
    BoardTags probe = MakeBoard({});
    ASSERT_TRUE(SwipeTarget(probe, t.from.row, t.from.col, t.dir, toRow, toCol));
    const BoardTags b = MakeBoard({{t.from, "Row:Red"}, {{toRow, toCol}, "Tower:Green"}});
    const SwapResult r = EvaluateSwap(b, t.from.row, t.from.col, t.dir);
    EXPECT_EQ(r.effect, SwapResult::Effect::ThreeLines) << t.from;
    EXPECT_EQ(r.totalCleared(), t.cleared) << t.from;
    EXPECT_EQ(r.points, 30 * kRows + 30 * kTowers) << t.from;
  }
}

TEST(MoveFinder, ALineClearerCaughtInALineClearsItsRingOrTower) {
  // Red line in tower 2 (rows 1-3); a ring clearer sits in it at row 2, a tower clearer
  // in another board's line.
  const BoardTags ring = MakeBoard({{{1, 2}, "Red"}, {{2, 2}, "Row:Red"}, {{4, 2}, "Red"}});
  const SwapResult r = EvaluateSwap(ring, 3, 2, "up");
  EXPECT_EQ(r.totalCleared(), 3 + (kTowers - 1));
  EXPECT_EQ(r.points, 30 + 10 * (3 + kTowers - 1));
  const BoardTags tower = MakeBoard({{{5, 1}, "Red"}, {{5, 2}, "Tower:Red"}, {{6, 3}, "Red"}});
  const SwapResult t = EvaluateSwap(tower, 6, 3, "down");
  EXPECT_EQ(t.totalCleared(), 3 + (kRows - 1));
}

TEST(MoveFinder, IceUnderAClearedSphereBreaks) {
  BoardTags b = MakeBoard({{{1, 2}, "Red"}, {{2, 2}, "Red"}, {{4, 2}, "Red"}});
  b.SetIce(1, 2);
  b.SetIce(0, 2);  // under a sphere that stays
  EXPECT_EQ(EvaluateSwap(b, 3, 2, "up").iceBroken, 1);
}

TEST(MoveFinder, MakesRunAtLooksUpDownAndAroundTheRing) {
  struct Case {
    const char* name;
    Layout cells;
    int towers;
    Cell at;
    const char* tag;
    bool run;
  };
  const Case cases[] = {
      {"two below in the tower", {{{3, 2}, "Red"}, {{4, 2}, "Red"}}, kTowers, {5, 2}, "Red", true},
      {"one below and one above", {{{4, 2}, "Red"}, {{6, 2}, "Red"}}, kTowers, {5, 2}, "Red", true},
      {"two above", {{{6, 2}, "Red"}, {{7, 2}, "Red"}}, kTowers, {5, 2}, "Red", true},
      {"a gap in the tower", {{{3, 2}, "Red"}, {{6, 2}, "Red"}}, kTowers, {5, 2}, "Red", false},
      {"across the seam", {{{5, 7}, "Red"}, {{5, 0}, "Red"}}, kTowers, {5, 1}, "Red", true},
      {"both sides of the seam", {{{5, 7}, "Red"}, {{5, 1}, "Red"}}, kTowers, {5, 0}, "Red", true},
      {"another colour beside", {{{5, 0}, "Red"}, {{5, 1}, "Blue"}}, kTowers, {5, 2}, "Red", false},
      {"a tag no cell holds", {}, kTowers, {5, 2}, "Cyan", false},
      {"two towers make no ring", {{{5, 1}, "Red"}}, 2, {5, 0}, "Red", false},
      {"the cell's own tag is not looked at",
       {{{5, 2}, "Red"}, {{4, 2}, "Red"}},
       kTowers,
       {5, 2},
       "Red",
       false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakesRunAt(MakeBoard(c.cells, c.towers), c.at.row, c.at.col, c.tag), c.run) << c.name;
}

TEST(MoveFinder, DealWithoutRunsTakesTheFirstCardThatFits) {
  BoardTags b = MakeBoard({{{3, 2}, "Red"}, {{4, 2}, "Red"}, {{5, 0}, "Cyan"}, {{5, 1}, "Cyan"}});
  for (int r = 5; r <= 8; ++r) b.Clear(r, 2);
  // (5, 2): Red would stand on two reds, Cyan beside two cyans: Blue, the first that fits.
  // (6, 2) and (7, 2) take the cards left in order; (8, 2) finds the deck run out.
  std::vector<std::string> deck = {"Red", "Cyan", "Blue"};
  DealWithoutRuns(b, {{5, 2}, {6, 2}, {7, 2}, {8, 2}}, deck);
  EXPECT_EQ(b.Tag(5, 2), "Blue");
  EXPECT_EQ(b.Tag(6, 2), "Red");
  EXPECT_EQ(b.Tag(7, 2), "Cyan");
  EXPECT_EQ(b.Tag(8, 2), "") << "a cell beyond the deck stays as it was";
  EXPECT_TRUE(deck.empty());

  // Where every card makes a run, the first card left is dealt all the same.
  BoardTags full = MakeBoard({{{3, 2}, "Red"}, {{4, 2}, "Red"}});
  full.Clear(5, 2);
  std::vector<std::string> reds = {"Red", "Red"};
  DealWithoutRuns(full, {{5, 2}}, reds);
  EXPECT_EQ(full.Tag(5, 2), "Red");
  EXPECT_EQ(reds.size(), 1u);
}

TEST(MoveFinder, SameBoardComparesTagsLooksAndOverlays) {
  const BoardTags base = MakeBoard({{{2, 2}, "Row:Red"}});
  EXPECT_TRUE(SameBoard(base, MakeBoard({{{2, 2}, "Row:Red"}})));
  EXPECT_FALSE(SameBoard(base, MakeBoard({{{2, 2}, "Tower:Red"}}))) << "the clearer's direction";
  EXPECT_FALSE(SameBoard(base, MakeBoard({{{2, 2}, "Red"}}))) << "a plain sphere of the clearer's colour";
  EXPECT_FALSE(SameBoard(base, MakeBoard({{{2, 3}, "Row:Red"}}))) << "another cell";
  BoardTags iced = MakeBoard({{{2, 2}, "Row:Red"}});
  iced.SetIce(4, 4);
  EXPECT_FALSE(SameBoard(base, iced));
  BoardTags trapped = MakeBoard({{{2, 2}, "Row:Red"}});
  trapped.SetTrap(4, 4);
  EXPECT_FALSE(SameBoard(base, trapped));
  EXPECT_FALSE(SameBoard(base, MakeBoard({{{2, 2}, "Row:Red"}}, kTowers - 1)));
}

/// The finder's figures are the game's: each predicted line swap, made through the real input
/// path on a real board, gives the predicted points and spheres in the turn's first check, and
/// a swap predicted to make nothing is swapped back.
class MoveFinderInGame : public DriverTest {};

TEST_F(MoveFinderInGame, PredictionsMatchTheFirstClearing) {
  Launch(json::array({LevelJson({"Red", "Blue", "Green", "Yellow"}, 500, json::array(),
                                json::array({{{"Ball", "Cyan"}, {"Cell", ""}, {"Need", 1000}}}))}));
  StartLevel(0);
  int checked = 0, swappedBack = 0;
  for (int turn = 0; turn < 12; ++turn) {
    const BoardTags tags = ReadBoardTags(Board());
    std::vector<Move> all = AllSwaps(tags);
    // Alternate a plain line swap with a swap that makes nothing.
    const Move* pick = nullptr;
    for (const Move& m : all) {
      const bool plainLine = m.result.effect == SwapResult::Effect::Lines && m.result.specialsMade() == 0;
      const bool nothing = !m.result.Clears();
      if ((turn % 2 == 0 && plainLine) || (turn % 2 == 1 && nothing)) {
        pick = &m;
        break;
      }
    }
    ASSERT_NE(pick, nullptr);
    // A line clearer on the board could go off and add its points: compare plain clearings only.
    bool clearerCaught = false;
    for (int c = 0; c < tags.towers(); ++c)
      for (int r = 0; r < tags.rows(); ++r) clearerCaught |= tags.at(r, c).lineClearer;
    const int points = Board().currentPoints, moves = Board().moveCount;
    Log();
    BotHand hand(driver->game());
    ASSERT_TRUE(hand.Swipe(pick->row, pick->col, pick->dir));
    // Frame by frame until the first check of the turn has run.
    int found = -1;
    for (int f = 0; f < 120 && found < 0; ++f) {
      for (const LogLine& l : GameWorld().log.Pending())
        if (l.text.rfind("Total matches found: ", 0) == 0) found = std::stoi(l.text.substr(21));
      if (found < 0) driver->game().Step();
    }
    ASSERT_GE(found, 0) << "no match check ran";
    EXPECT_EQ(Board().moveCount, moves + 1);
    if (pick->result.Clears()) {
      if (!clearerCaught) {
        EXPECT_EQ(found, pick->result.totalCleared()) << "turn " << turn;
        EXPECT_EQ(Board().currentPoints - points, pick->result.points) << "turn " << turn;
      }
      ++checked;
    } else {
      EXPECT_EQ(found, 0);
      ++swappedBack;
    }
    ASSERT_EQ(WaitForRest(driver->game(), 60 * 60), Rest::Open);
  }
  EXPECT_EQ(checked, 6);
  EXPECT_EQ(swappedBack, 6);
}

}  // namespace
}  // namespace spindle::testing
