// The move finder: which swaps clear something, and what each would clear at once. It carries
// the swap out with the match's own rules on a copy, so every answer is checked here against
// what the same swap really does when it is played on the match: the first clearing it sets
// off (its spheres by tag, the overlays it breaks, the specials it makes, its points). Also
// the pieces the finder, the deal and the reshuffle share: swipe targets, the line test of one
// cell, the deal that avoids lines, and the board read cell by cell.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/rules/deal.h"
#include "game/rules/lines.h"
#include "game/rules/moves.h"
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

using rules::EventKind;
using rules::SphereId;
using rules::SwapResult;
using rules::TagId;

/// Spheres cleared by tag text (tags with none left out), for readable comparisons.
using ByTag = std::map<std::string, int>;

/// What playing a swap on the match really did in its first clearing.
struct Played {
  bool moved = false;    ///< the swap was made (a move was counted)
  bool cleared = false;  ///< something was cleared before the turn swapped back or ended
  ByTag byTag;           ///< of the spheres that stood on the board before the swap
  int fresh = 0;  ///< spheres the turn itself made (a fresh column, its colours drawn at random) and cleared
  int iceBroken = 0, trapsBroken = 0, lineClearersMade = 0, colorBombsMade = 0, points = 0;
};

class MoveFinderTest : public RulesTest {
 protected:
  void SetUp() override { LaunchBoard(); }
  /// A fresh game on a plain level (five colours, a goal that keeps it open), its board built.
  /// The base board has no move: nothing reshuffles it.
  void LaunchBoard() {
    play.ResetScene();
    play.reshuffle.on = false;
    UseLevels(json::array({LevelJson({"Red", "Blue", "Green", "Yellow", "Purple"}, 500, json::array(),
                                     json::array({{{"Ball", "Cyan"}, {"Cell", ""}, {"Need", 1000}}}))}));
    BuildBoard();
  }
  /// A fresh board: the base board with `cells` laid over it, and overlays lying on these cells.
  void Board(const Layout& cells, std::vector<Cell> ice = {}, std::vector<Cell> traps = {}) {
    LaunchBoard();
    Lay(cells);
    for (Cell c : ice)
      match().board.overlays(rules::OverlayKind::Ice).push_back({rules::OverlayKind::Ice, c.row, c.col});
    for (Cell c : traps)
      match().board.overlays(rules::OverlayKind::Trap).push_back({rules::OverlayKind::Trap, c.row, c.col});
    log.Take();
    TakeEvents();
  }
  SwapResult Evaluate(Cell from, const std::string& dir) {
    return play.finder.Evaluate(match(), from.row, from.col, dir);
  }
  ByTag ByTagOf(const SwapResult& r) const {
    ByTag out;
    for (size_t t = 0; t < r.cleared.size(); ++t)
      if (r.cleared[t] > 0) out[match().board.tags.Text(static_cast<TagId>(t))] = r.cleared[t];
    return out;
  }
  TagId Tag(const std::string& text) { return match().board.tags.Intern(text); }

  /// The first clearing's figures from the events, the board as the frame left it before its end.
  void Read(Played& p, const std::map<SphereId, TagId>& before) {
    for (const rules::Event& e : match().events.list) {
      if (e.kind == EventKind::SphereCleared) {
        const auto known = before.find(e.a);
        if (known != before.end())
          ++p.byTag[match().board.tags.Text(known->second)];
        else
          ++p.fresh;
      } else if (e.kind == EventKind::OverlayBroken) {
        ++(e.overlay == rules::OverlayKind::Ice ? p.iceBroken : p.trapsBroken);
      } else if (e.kind == EventKind::SphereMade) {
        const rules::Sphere* s = match().board.Get(e.a);
        if (s && s->made == rules::Made::ColorBomb) ++p.colorBombsMade;
        if (s && s->made == rules::Made::LineClearer) ++p.lineClearersMade;
      }
    }
  }
  /// Plays the swap as a player's swipe and watches the turn until its first clearing has
  /// been carried out (or the turn swapped back, ended, or never began).
  Played Play(Cell from, const std::string& dir) {
    Played p;
    std::map<SphereId, TagId> tags;
    for (int c = 0; c < kTowers; ++c)
      for (SphereId id : match().board.Tower(c)) tags[id] = match().board.Get(id)->tag;
    const int points = match().score.points, moves = match().score.moves;
    rules::SwipeAxis axis{};
    rules::SwipeDirection direction{};
    EXPECT_TRUE(rules::ParseDirection(dir, axis, direction));
    TakeEvents();
    EXPECT_TRUE(play.Released());
    match().SwipeCell(from.row, from.col, axis, direction);
    p.moved = match().score.moves == moves + 1;
    auto clearedYet = [&] { return Count(EventKind::SphereCleared) > 0; };
    auto over = [&] {
      return match().turn.phase == rules::TurnPhase::SwappingBack ||
             (!match().turn.swapOpen && !match().turn.busy);
    };
    // Each frame is read before its end, while what it took off is still on the board (the
    // turn's own new spheres may go in the frame they were made in).
    for (int f = 0; f < 120 && !clearedYet() && !over(); ++f) {
      clock.Advance(kDt);
      play.SetClock(clock);
      play.EarlyFrame(random, play.AtRest());
      play.LateFrame();
      if (clearedYet()) Read(p, tags);
      play.EndFrame();
    }
    p.cleared = clearedYet();
    p.points = match().score.points - points;
    return p;
  }
  /// The finder's answer for the swap is what playing it does. The colours of spheres the turn
  /// makes and clears at once are drawn at random, by the copy as by the game: those count by
  /// number only.
  void ExpectPlayedAsFound(Cell from, const std::string& dir, const SwapResult& found) {
    const Played p = Play(from, dir);
    EXPECT_EQ(p.cleared, found.Clears()) << "whether it clears";
    const ByTag predicted = ByTagOf(found);
    int stood = 0;
    for (const auto& [tag, n] : p.byTag) {
      const auto it = predicted.find(tag);
      EXPECT_GE(it == predicted.end() ? 0 : it->second, n) << tag << " spheres cleared";
      stood += n;
    }
    EXPECT_EQ(found.totalCleared(), stood + p.fresh) << "the spheres cleared";
    if (p.fresh == 0) {
      EXPECT_EQ(p.byTag, predicted) << "the spheres cleared";
    }
    EXPECT_EQ(p.points, found.points);
    EXPECT_EQ(p.iceBroken, found.BrokenOf(rules::OverlayKind::Ice));
    EXPECT_EQ(p.trapsBroken, found.BrokenOf(rules::OverlayKind::Trap));
    EXPECT_EQ(p.lineClearersMade, found.lineClearersMade);
    EXPECT_EQ(p.colorBombsMade, found.colorBombsMade);
  }
};

TEST_F(MoveFinderTest, TheBaseBoardHasNoLineAndNoMove) {
  Board({});
  EXPECT_FALSE(match().HasLine());
  EXPECT_TRUE(play.finder.FindMoves(match()).empty());
  EXPECT_FALSE(play.finder.HasMove(match()));
  // Every pair of neighbours once: rings wrap (N pairs a row), towers do not (R - 1 a tower).
  const std::vector<rules::Move> all = play.finder.AllSwaps(match());
  EXPECT_EQ(all.size(), static_cast<size_t>(kTowers * kRows + kTowers * (kRows - 1)));
  for (const rules::Move& m : all) EXPECT_TRUE(m.dir == "left" || m.dir == "up") << m.dir;
  EXPECT_EQ(match().score.points, 0) << "the finder leaves the match as it was";
  EXPECT_EQ(Count(EventKind::SphereCleared), 0);
}

TEST(MoveFinder, SwipeTargetsWrapAroundTheRingButNotTheTower) {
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
    EXPECT_EQ(rules::SwipeTarget(kTowers, kRows, c.row, c.col, c.dir, r, col), c.ok)
        << c.row << "," << c.col << " " << c.dir;
    if (c.ok) {
      EXPECT_EQ(std::pair(r, col), std::pair(c.toRow, c.toCol)) << c.row << "," << c.col << " " << c.dir;
    }
  }
}

// A result counts by tag: the colours' and the bomb's kept in place, a tag a level names past
// them as well, and every tag below the highest counted reads (as none when none went).
TEST(MoveFinder, AResultCountsTheTagsPastTheColoursToo) {
  SwapResult r;
  EXPECT_EQ(r.cleared.size(), 0u);
  EXPECT_EQ(r.ClearedOf(2), 0);
  r.cleared.Add(2, 7);  // a colour, with seven tags known
  EXPECT_EQ(r.cleared.size(), 7u);
  r.cleared.Add(11, 7);  // a tag met past the ones known
  r.cleared.Add(11, 12);
  r.cleared.Add(static_cast<size_t>(rules::kColorBomb), 12);
  ASSERT_EQ(r.cleared.size(), 12u);
  for (size_t t = 0; t < r.cleared.size(); ++t)
    EXPECT_EQ(r.cleared[t], t == 2 || t == static_cast<size_t>(rules::kColorBomb) ? 1 : t == 11 ? 2 : 0) << t;
  EXPECT_EQ(r.ClearedOf(11), 2);
  EXPECT_EQ(r.ClearedOf(12), 0);
  EXPECT_EQ(r.totalCleared(), 4);
}

/// Lines a swap makes, with the figures the match check gives them.
TEST_F(MoveFinderTest, LinesAndTheirPointsAndSpecials) {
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
    SCOPED_TRACE(c.what);
    Board(c.cells);
    const SwapResult r = Evaluate(c.from, c.dir);
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.Clears(), c.lines > 0);
    EXPECT_EQ(r.effect, c.lines > 0 ? SwapResult::Effect::Lines : SwapResult::Effect::None);
    EXPECT_EQ(r.points, c.points);
    EXPECT_EQ(r.ClearedOf(Tag("Red")), c.redCleared);
    EXPECT_EQ(r.totalCleared(), c.redCleared);
    EXPECT_EQ(r.lineClearersMade, c.lineClearers);
    EXPECT_EQ(r.colorBombsMade, c.colorBombs);
    ExpectPlayedAsFound(c.from, c.dir, r);
  }
}

TEST_F(MoveFinderTest, TrapCellsRefuseTheSwapAndDropOutOfCascadeLines) {
  // A trapped sphere cannot be swapped, nor swapped with.
  Board({{{1, 2}, "Red"}, {{2, 2}, "Red"}, {{4, 2}, "Red"}}, {}, {{4, 2}});
  const SwapResult refused = Evaluate({3, 2}, "up");
  EXPECT_FALSE(refused.Clears());
  const Played p = Play({3, 2}, "up");
  EXPECT_FALSE(p.moved) << "the game refuses it too";
  EXPECT_FALSE(p.cleared);
  // The same line made with the trapped sphere in it as a swapped one: all three go, the trap too.
  Board({{{1, 2}, "Red"}, {{2, 2}, "Red"}, {{3, 3}, "Red"}}, {}, {{2, 2}});
  const SwapResult made = Evaluate({3, 3}, "right");
  EXPECT_EQ(made.ClearedOf(Tag("Red")), 3);
  EXPECT_EQ(made.BrokenOf(rules::OverlayKind::Trap), 1);
  ExpectPlayedAsFound({3, 3}, "right", made);
  // A run of four made by a swap keeps its trapped sphere in the line; the trap cell under it breaks.
  Board({{{5, 1}, "Red"}, {{5, 2}, "Red"}, {{5, 3}, "Red"}, {{6, 4}, "Red"}}, {}, {{5, 1}});
  const SwapResult four = Evaluate({6, 4}, "down");
  EXPECT_EQ(four.lines, 1);
  EXPECT_EQ(four.ClearedOf(Tag("Red")), 4);
  EXPECT_EQ(four.lineClearersMade, 1);
  EXPECT_EQ(four.BrokenOf(rules::OverlayKind::Trap), 1);
  ExpectPlayedAsFound({6, 4}, "down", four);
}

TEST_F(MoveFinderTest, ALineWithoutASwappedSpherePassesOverTrappedOnes) {
  struct Case {
    int reds;
    bool trap;
    bool line;
  };
  for (const Case& c : {Case{3, false, true}, Case{3, true, false}, Case{4, true, true}}) {
    Layout cells;
    for (int i = 0; i < c.reds; ++i) cells[{5, 1 + i}] = "Red";
    Board(cells, {}, c.trap ? std::vector<Cell>{{5, 1}} : std::vector<Cell>{});
    EXPECT_EQ(match().HasLine(), c.line) << c.reds << " reds, trap " << c.trap;
  }
}

TEST_F(MoveFinderTest, FindMovesListsEachSwapThatClears) {
  Board({{{1, 2}, "Red"}, {{2, 2}, "Red"}, {{4, 2}, "Red"}});
  std::vector<rules::Move> moves = play.finder.FindMoves(match());
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].row, 3);
  EXPECT_EQ(moves[0].col, 2);
  EXPECT_EQ(moves[0].dir, "up");
  EXPECT_TRUE(play.finder.HasMove(match()));
  ExpectPlayedAsFound({3, 2}, "up", moves[0].result);
  Board({{{1, 2}, "Red"}, {{2, 2}, "Red"}, {{4, 2}, "Red"}}, {}, {{4, 2}});
  EXPECT_TRUE(play.finder.FindMoves(match()).empty());
  EXPECT_FALSE(play.finder.HasMove(match()));
}

TEST_F(MoveFinderTest, SpecialSwaps) {
  // A colour bomb and the sphere above it: the bomb and every sphere of that sphere's colour.
  {
    Board({{{5, 3}, "ColorBomb"}});
    const std::string other = TagAt(6, 3);
    int ofColour = 0;
    for (int c = 0; c < kTowers; ++c)
      for (int r = 0; r < kRows; ++r) ofColour += TagAt(r, c) == other;
    const SwapResult r = Evaluate({5, 3}, "up");
    EXPECT_EQ(r.effect, SwapResult::Effect::ColorBomb);
    EXPECT_EQ(r.ClearedOf(Tag(other)), ofColour);
    EXPECT_EQ(r.ClearedOf(rules::kColorBomb), 1);
    EXPECT_EQ(r.points, 10 * (ofColour + 1));
    ExpectPlayedAsFound({5, 3}, "up", r);
  }
  // Two colour bombs: the whole board, every overlay with it.
  {
    Board({{{5, 3}, "ColorBomb"}, {{6, 3}, "ColorBomb"}}, {{0, 0}}, {{10, 7}});
    const SwapResult r = Evaluate({5, 3}, "up");
    EXPECT_EQ(r.effect, SwapResult::Effect::ClearAll);
    EXPECT_EQ(r.totalCleared(), kTowers * kRows);
    EXPECT_EQ(r.points, 10 * kTowers * kRows);
    EXPECT_EQ(r.BrokenOf(rules::OverlayKind::Ice), 1);
    EXPECT_EQ(r.BrokenOf(rules::OverlayKind::Trap), 1);
    ExpectPlayedAsFound({5, 3}, "up", r);
  }
  // Two line clearers, at once (the three rings follow a second later, once the towers are
  // refilled): the three towers around the picked sphere's new cell, each given a fresh column;
  // then both clearers go off in that clearing, in the order it meets them: the ring clearer
  // adds its ring beyond those towers, the tower clearer its tower again, with the column just
  // made for it. Each earns 10 a sphere of the clearing as far as it has come.
  struct ThreeLines {
    Cell from;
    const char* dir;
    int points;
  };
  const int towers = 3 * kRows, ring = kTowers - 3, column = kRows;
  const int towerFirst = 30 * kRows + 10 * (towers + column) + 10 * (towers + column + ring);
  const int ringFirst = 30 * kRows + 10 * (towers + ring) + 10 * (towers + ring + column);
  for (const ThreeLines& t : {ThreeLines{{5, 3}, "up", towerFirst}, ThreeLines{{9, 0}, "up", towerFirst},
                              ThreeLines{{0, 7}, "left", ringFirst}}) {
    SCOPED_TRACE(::testing::Message() << t.from << " " << t.dir);
    int toRow = 0, toCol = 0;
    ASSERT_TRUE(rules::SwipeTarget(kTowers, kRows, t.from.row, t.from.col, t.dir, toRow, toCol));
    Board({{t.from, "RowClearer:Red"}, {{toRow, toCol}, "TowerClearer:Green"}});
    const SwapResult r = Evaluate(t.from, t.dir);
    EXPECT_EQ(r.effect, SwapResult::Effect::ThreeLines);
    EXPECT_EQ(r.totalCleared(), towers + ring + column);
    EXPECT_EQ(r.points, t.points);
    ExpectPlayedAsFound(t.from, t.dir, r);
  }
}

TEST_F(MoveFinderTest, ALineClearerCaughtInALineClearsItsRingOrTower) {
  // Red line in tower 2 (rows 1-3); a ring clearer sits in it at row 2.
  Board({{{1, 2}, "Red"}, {{2, 2}, "RowClearer:Red"}, {{4, 2}, "Red"}});
  const SwapResult r = Evaluate({3, 2}, "up");
  EXPECT_EQ(r.totalCleared(), 3 + (kTowers - 1));
  EXPECT_EQ(r.points, 30 + 10 * (3 + kTowers - 1));
  ExpectPlayedAsFound({3, 2}, "up", r);
  // Red line in ring 5 (towers 1-3); a tower clearer sits in it in tower 2.
  Board({{{5, 1}, "Red"}, {{5, 2}, "TowerClearer:Red"}, {{6, 3}, "Red"}});
  const SwapResult t = Evaluate({6, 3}, "down");
  EXPECT_EQ(t.totalCleared(), 3 + (kRows - 1));
  EXPECT_EQ(t.points, 30 + 10 * (3 + kRows - 1));
  ExpectPlayedAsFound({6, 3}, "down", t);
}

TEST_F(MoveFinderTest, IceUnderAClearedSphereBreaks) {
  Board({{{1, 2}, "Red"}, {{2, 2}, "Red"}, {{4, 2}, "Red"}},
        {{1, 2}, {0, 2}});  // (0, 2): under one that stays
  const SwapResult r = Evaluate({3, 2}, "up");
  EXPECT_EQ(r.BrokenOf(rules::OverlayKind::Ice), 1);
  ExpectPlayedAsFound({3, 2}, "up", r);
}

TEST_F(MoveFinderTest, EveryAnswerOnADealtBoardIsWhatTheTurnDoes) {
  // A dealt board played for two dozen turns, alternating the swap that clears for the most
  // points (so that specials are made, and later set off) with one that clears nothing.
  play.reshuffle.on = true;
  int cleared = 0, swappedBack = 0;
  for (int turn = 0; turn < 24; ++turn) {
    SCOPED_TRACE(turn);
    ASSERT_TRUE(RunUntil([&] { return play.AtRest(); }, 60.0));
    Frames(1);  // the board seen at rest (a reshuffle, if any, has dealt)
    const std::vector<rules::Move> all = play.finder.AllSwaps(match());
    std::vector<const rules::Move*> clearing, nothing;
    for (const rules::Move& m : all) (m.result.Clears() ? clearing : nothing).push_back(&m);
    ASSERT_FALSE(clearing.empty());
    ASSERT_FALSE(nothing.empty());
    // The clearing swap worth the most points: it makes specials, and sets off the ones made.
    const rules::Move* best = clearing.front();
    for (const rules::Move* m : clearing)
      if (m->result.points > best->result.points) best = m;
    const rules::Move& pick = turn % 2 == 0 ? *best : *nothing[static_cast<size_t>(turn) % nothing.size()];
    EXPECT_EQ(play.finder.Evaluate(match(), pick.row, pick.col, pick.dir).points, pick.result.points)
        << "one swap answers alike alone and among all";
    ExpectPlayedAsFound({pick.row, pick.col}, pick.dir, pick.result);
    (pick.result.Clears() ? cleared : swappedBack)++;
  }
  EXPECT_EQ(cleared, 12);
  EXPECT_EQ(swappedBack, 12);
}

// ---- what the finder, the deal and the reshuffle share ----

/// Keys of a board of `towers` × `rows` in the base pattern with `cells` laid over it; tags
/// become their colour index (any other tag: 99).
std::vector<int> Keys(const Layout& cells, int towers = kTowers, int rows = kRows) {
  std::vector<int> keys(static_cast<size_t>(towers * rows));
  for (int c = 0; c < towers; ++c)
    for (int r = 0; r < rows; ++r) {
      const auto it = cells.find({r, c});
      const std::string tag = it != cells.end() ? it->second : BaseTag(c, r);
      const int colour = rules::ColorIndexOf(tag);
      keys[static_cast<size_t>(c * rows + r)] = colour >= 0 ? colour : 99;
    }
  return keys;
}

TEST(MoveFinder, MakesLineAtLooksUpDownAndAroundTheRing) {
  struct Case {
    const char* name;
    Layout cells;
    int towers;
    Cell at;
    const char* tag;
    bool line;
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
  for (const Case& c : cases) {
    const std::vector<int> keys = Keys(c.cells, c.towers);
    auto key = [&](int r, int col) { return keys[static_cast<size_t>(col * kRows + r)]; };
    EXPECT_EQ(rules::MakesLineAt(c.towers, kRows, c.at.row, c.at.col, rules::ColorIndexOf(c.tag), key),
              c.line)
        << c.name;
  }
}

/// The base board as a grid of tags, with `cells` laid over it ("" empties a cell).
rules::TagGrid Grid(const Layout& cells) {
  rules::TagGrid g(kTowers, kRows);
  for (int c = 0; c < kTowers; ++c)
    for (int r = 0; r < kRows; ++r) {
      const auto it = cells.find({r, c});
      const std::string tag = it != cells.end() ? it->second : BaseTag(c, r);
      g.Set(r, c, tag.empty() ? rules::kNoTag : static_cast<TagId>(rules::ColorIndexOf(tag)));
    }
  return g;
}

TEST(MoveFinder, DealWithoutLinesTakesTheFirstCardThatFits) {
  const TagId red = 0, blue = 1, cyan = 5;
  rules::TagGrid g = Grid({{{3, 2}, "Red"},
                           {{4, 2}, "Red"},
                           {{5, 0}, "Cyan"},
                           {{5, 1}, "Cyan"},
                           {{5, 2}, ""},
                           {{6, 2}, ""},
                           {{7, 2}, ""},
                           {{8, 2}, ""}});
  // (5, 2): Red would stand on two reds, Cyan beside two cyans: Blue, the first that fits.
  // (6, 2) and (7, 2) take the cards left in order; (8, 2) finds the deck run out.
  std::vector<TagId> deck = {red, cyan, blue};
  rules::DealWithoutLines(g, {{5, 2}, {6, 2}, {7, 2}, {8, 2}}, deck);
  EXPECT_EQ(g.at(5, 2), blue);
  EXPECT_EQ(g.at(6, 2), red);
  EXPECT_EQ(g.at(7, 2), cyan);
  EXPECT_EQ(g.at(8, 2), rules::kNoTag) << "a cell beyond the deck stays as it was";
  EXPECT_TRUE(deck.empty());

  // Where every card makes a line, the first card left is dealt all the same.
  rules::TagGrid full = Grid({{{3, 2}, "Red"}, {{4, 2}, "Red"}, {{5, 2}, ""}});
  std::vector<TagId> reds = {red, red};
  rules::DealWithoutLines(full, {{5, 2}}, reds);
  EXPECT_EQ(full.at(5, 2), red);
  EXPECT_EQ(reds.size(), 1u);
}

TEST_F(MoveFinderTest, TheBoardReadCellByCellComparesTagsLooksAndOverlays) {
  Board({{{2, 2}, "RowClearer:Red"}});
  const rules::TagGrid base = rules::ReadGrid(match().board);
  EXPECT_TRUE(base.cell(2, 2).lineClearer);
  EXPECT_TRUE(base.cell(2, 2).clearsRing);
  Board({{{2, 2}, "RowClearer:Red"}});
  EXPECT_TRUE(base == rules::ReadGrid(match().board)) << "the same board laid again";
  struct Case {
    const char* name;
    Layout cells;
    std::vector<Cell> ice, traps;
  };
  const Case cases[] = {
      {"the clearer's direction", {{{2, 2}, "TowerClearer:Red"}}, {}, {}},
      {"a plain sphere of the clearer's colour", {{{2, 2}, "Red"}}, {}, {}},
      {"another cell", {{{2, 3}, "RowClearer:Red"}}, {}, {}},
      {"an ice ball", {{{2, 2}, "RowClearer:Red"}}, {{4, 4}}, {}},
      {"a trap cell", {{{2, 2}, "RowClearer:Red"}}, {}, {{4, 4}}},
  };
  for (const Case& c : cases) {
    Board(c.cells, c.ice, c.traps);
    EXPECT_FALSE(base == rules::ReadGrid(match().board)) << c.name;
  }
  EXPECT_FALSE(base == rules::TagGrid(kTowers - 1, kRows)) << "another size";
}

}  // namespace
}  // namespace spindle::testing
