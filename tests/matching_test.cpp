// Finding lines: runs along a ring (the seam between tower 7 and tower 0 included) and up
// a tower, the trap filter, scores and noted specials, and the three ways a check goes on.
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

using rules::EventKind;
using rules::SphereId;

/// Red cells along ring `row` in these towers.
Layout Ring(int row, std::vector<int> cols) {
  Layout m;
  for (int c : cols) m[{row, c}] = "Red";
  return m;
}
/// Red cells up tower `col` from `fromRow` to `toRow`.
Layout Tower(int col, int fromRow, int toRow) {
  Layout m;
  for (int r = fromRow; r <= toRow; ++r) m[{r, col}] = "Red";
  return m;
}

struct Noted {
  Cell cell;
  std::string name, type, color;
  bool operator==(const Noted& o) const {
    return cell == o.cell && name == o.name && type == o.type && color == o.color;
  }
};
std::ostream& operator<<(std::ostream& os, const Noted& n) {
  return os << n.name << "/" << n.type << "/" << n.color << " at " << n.cell;
}

/// The trap cell every board of these tests carries.
constexpr Cell kTrap{9, 3};

class MatchingTest : public RulesTest {
 protected:
  void SetUp() override {
    play.reshuffle.on = false;  // the laid boards are played as they are
    json trap = {{"Coordinates", "9,3"}, {"Type", "Blue"}, {"Cell", "Trap"}};
    UseLevels(json::array({LevelJson({"Red", "Blue", "Green", "Yellow", "Purple"}, 20, json::array({trap}),
                                     json::array({{{"Ball", "Cyan"}, {"Cell", ""}, {"Need", 500}}}))}));
    BuildBoard();
  }
  /// A board of its own: the last one emptied and a fresh one built.
  void FreshBoard() {
    match().ClearGrid();
    Frames(1);
    BuildBoard();
  }

  /// The base board with these cells laid over it; the check's working lists and the score emptied.
  void Lay(const Layout& cells) {
    RulesTest::Lay(cells);
    probe().selected().clear();
    probe().noted().clear();
    probe().swapped().clear();
    match().score.points = 0;
    match().score.eachBall = 0;
    TakeEvents();
    log.Take();
  }
  SphereId At(Cell c) {
    const rules::Sphere* s = match().board.FiledAt(c.row, c.col);
    return s ? s->id : rules::kNoSphere;
  }
  std::vector<Cell> Selected() {
    std::vector<Cell> out;
    for (SphereId id : match().selected()) {
      const rules::Sphere* s = match().board.Get(id);
      out.push_back(s ? Cell{s->row, s->col} : Cell{-1, -1});
    }
    return out;
  }
  std::vector<Noted> NotedSpecials() {
    std::vector<Noted> out;
    for (const rules::NotedSpecial& i : match().noted())
      out.push_back({{i.row, i.col},
                     rules::NameOf(i.name),
                     rules::NameOf(i.type),
                     i.color == rules::kNoTag ? std::string() : match().board.tags.Text(i.color)});
    return out;
  }
};

TEST_F(MatchingTest, RunsAlongRingsAndTowersScoreAndNoteTheirSpecials) {
  ASSERT_EQ(match().board.towers(), kTowers);
  struct Case {
    const char* name;
    Layout cells;
    std::vector<Cell> swiped;
    std::vector<Cell> selected;
    int points;
    int scoreEachBall;
    std::vector<Noted> noted;
  };
  const Case cases[] = {
      {"a ring run of three", Ring(5, {2, 3, 4}), {}, {{5, 2}, {5, 3}, {5, 4}}, 30, 10, {}},
      {"a ring run of two is no line", Ring(5, {2, 3}), {}, {}, 0, 0, {}},
      {"a tower run of two is no line", Tower(4, 3, 4), {}, {}, 0, 0, {}},
      {"a ring run of four",
       Ring(5, {2, 3, 4, 5}),
       {},
       {{5, 2}, {5, 3}, {5, 4}, {5, 5}},
       60,
       15,
       {{{5, 4}, "Enhanced", "row", "Red"}}},
      {"a tower run of five",
       Tower(6, 0, 4),
       {},
       {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}},
       100,
       20,
       {{{2, 6}, "ColorBomb", "normal", ""}}},
      {"a tower run of six",
       Tower(6, 0, 5),
       {},
       {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}},
       120,
       20,
       {{{3, 6}, "ColorBomb", "normal", ""}}},
      {"a tower run of four notes a tower clearer",
       Tower(1, 6, 9),
       {},
       {{6, 1}, {7, 1}, {8, 1}, {9, 1}},
       60,
       15,
       {{{8, 1}, "Enhanced", "col", "Red"}}},
      {"two equal spheres either side of the seam", Ring(5, {7, 0}), {}, {}, 0, 0, {}},
      {"four over towers 6, 7, 0, 1: the seam run alone",
       Ring(5, {6, 7, 0, 1}),
       {},
       {{5, 7}, {5, 0}, {5, 1}, {5, 6}},
       60,
       15,
       {{{5, 1}, "Enhanced", "row", "Red"}}},
      {"four over towers 5, 6, 7, 0: a line before the seam and the seam run",
       Ring(5, {5, 6, 7, 0}),
       {},
       {{5, 5}, {5, 6}, {5, 7}, {5, 0}},
       90,
       15,
       {{{5, 6}, "Enhanced", "row", "Red"}}},
      {"three over towers 7, 0, 1", Ring(3, {7, 0, 1}), {}, {{3, 7}, {3, 0}, {3, 1}}, 30, 10, {}},
      {"a whole ring: both passes see all eight",
       Ring(5, {0, 1, 2, 3, 4, 5, 6, 7}),
       {},
       {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}},
       320,
       20,
       {{{5, 4}, "ColorBomb", "normal", ""}, {{5, 3}, "ColorBomb", "normal", ""}}},
      {"ColorBomb tags make runs too",
       {{{2, 2}, "ColorBomb"}, {{2, 3}, "ColorBomb"}, {{2, 4}, "ColorBomb"}},
       {},
       {{2, 2}, {2, 3}, {2, 4}},
       30,
       10,
       {}},
      {"a trapped sphere is passed over by a line that forms on its own",
       Ring(9, {2, 3, 4, 5}),
       {},
       {{9, 2}, {9, 4}, {9, 5}},
       30,
       10,
       {}},
      {"a swap frees the trapped sphere of its line",
       Ring(9, {2, 3, 4, 5}),
       {{9, 5}, {8, 5}},
       {{9, 2}, {9, 3}, {9, 4}, {9, 5}},
       60,
       15,
       {{{9, 4}, "Enhanced", "row", "Red"}}},
      {"a sphere in a ring line and a tower line is selected once, both lines score",
       [] {
         auto m = Ring(5, {2, 3, 4});
         m[{6, 3}] = m[{7, 3}] = "Red";
         return m;
       }(),
       {},
       {{5, 2}, {5, 3}, {5, 4}, {6, 3}, {7, 3}},
       60,
       10,
       {}},
      {"a tower line through the middle of a ring line keeps the order spheres were first met in",
       [] {
         auto m = Ring(5, {2, 3, 4});
         m[{4, 3}] = m[{6, 3}] = "Red";
         return m;
       }(),
       {},
       {{5, 2}, {5, 3}, {5, 4}, {4, 3}, {6, 3}},
       60,
       10,
       {}},
      {"no run at all", {}, {}, {}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(c.cells);
    const auto& traps = match().board.overlays(rules::OverlayKind::Trap);
    ASSERT_EQ(traps.size(), 1u);
    ASSERT_TRUE(traps[0].present && traps[0].row == kTrap.row && traps[0].col == kTrap.col)
        << "the trap cell stands";
    for (const Cell& s : c.swiped) probe().swapped().push_back(At(s));
    probe().AddLinesFound();
    EXPECT_EQ(Selected(), c.selected);
    EXPECT_EQ(match().score.points, c.points);
    EXPECT_EQ(match().score.eachBall, c.scoreEachBall);
    EXPECT_EQ(NotedSpecials(), c.noted);
  }
}

TEST_F(MatchingTest, AMissingSphereEndsARun) {
  struct Case {
    const char* name;
    Layout cells;
    Cell gap;
  };
  const Case cases[] = {
      {"in a ring", Ring(5, {1, 2, 3, 4, 5}), {5, 3}},
      {"at the seam", Ring(5, {6, 7, 0, 1}), {5, 7}},
      {"in a tower", Tower(4, 1, 5), {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) FreshBoard();  // the gap stays: a board of its own for each case
    Lay(c.cells);
    match().board.Remove(At(c.gap));
    Frames(1);
    ASSERT_EQ(At(c.gap), rules::kNoSphere);
    probe().AddLinesFound();
    EXPECT_TRUE(match().selected().empty());
    EXPECT_EQ(match().score.points, 0);
    EXPECT_FALSE(match().HasLine());
  }
}

TEST_F(MatchingTest, ACheckClearsEndsTheTurnOrSwapsBack) {
  struct Case {
    const char* name;
    Layout cells;
    bool rearrangedBefore;
    const char* total;
    const char* rearrangedLine;
  };
  const Case cases[] = {
      {"lines found", Ring(5, {2, 3, 4}), false, "Total matches found: 3", "Rearranged=False"},
      {"no line after a clearing", {}, true, "Total matches found: 0", "Rearranged=True"},
      {"no line right after the swap", {}, false, "Total matches found: 0", "Rearranged=False"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) FreshBoard();  // a board of its own for each case
    Lay(c.cells);
    rules::TurnState& turn = match().turn;
    turn.cleared = c.rearrangedBefore;
    turn.busy = c.rearrangedBefore;
    turn.swapOpen = true;
    turn.bombing = true;
    turn.swappingBack = false;
    turn.afterRefill = true;
    // The pair of the last forward swap, (5,6) having moved from (5,5).
    const SphereId o1 = At({5, 5}), o2 = At({5, 6});
    probe().SetLastSwap(o1, o2, rules::SwipeAxis::Horizontal);
    std::vector<SphereId> line;
    for (const Cell& l : std::vector<Cell>{{5, 2}, {5, 3}, {5, 4}}) line.push_back(At(l));

    match().CheckAllMatches();
    std::vector<std::string> lines;
    for (const LogLine& l : log.Take()) lines.push_back(l.text);
    const auto total = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.rfind("Total", 0) == 0; });
    ASSERT_NE(total, lines.end());
    ASSERT_NE(total + 1, lines.end());
    EXPECT_EQ(*total, c.total);
    EXPECT_EQ(*(total + 1), c.rearrangedLine);
    const bool found = !c.cells.empty();
    const bool reversed = std::find(lines.begin(), lines.end(), "Reverse swapping now") != lines.end();
    EXPECT_EQ(reversed, !found && !c.rearrangedBefore);
    if (found) {
      EXPECT_TRUE(turn.busy);
      EXPECT_TRUE(turn.cleared);
      EXPECT_FALSE(turn.swappingBack);
      for (SphereId s : line) EXPECT_TRUE(match().board.Get(s)->removing) << "cleared";
      EXPECT_EQ(Count(EventKind::SphereCleared), 3);
    } else if (c.rearrangedBefore) {
      EXPECT_FALSE(turn.busy);
      EXPECT_FALSE(turn.swapOpen) << "input is open again";
      EXPECT_FALSE(turn.bombing);
      EXPECT_FALSE(turn.afterRefill);
      EXPECT_EQ(turn.phase, rules::TurnPhase::Idle);
    } else {
      EXPECT_TRUE(turn.swappingBack);
      EXPECT_FALSE(turn.busy);
      Run(0.5);
      EXPECT_EQ(match().board.Get(o1)->col, 6) << "the pair is swapped back";
      EXPECT_EQ(match().board.Get(o2)->col, 5);
      EXPECT_FALSE(turn.busy);
      EXPECT_FALSE(turn.swapOpen);
      std::vector<int> sounds;
      for (const rules::Event& e : match().events.list)
        if (e.kind == EventKind::Sound) sounds.push_back(e.value);
      EXPECT_EQ(sounds, std::vector<int>{2}) << "the swap back's sound, and no other";
    }
  }
}

}  // namespace
}  // namespace spindle::testing
