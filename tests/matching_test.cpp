// Finding lines: runs along a ring (the seam between tower 7 and tower 0 included) and up
// a tower, the trap filter, scores and noted specials, and the three ways a check goes on.
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/board/swipe_match.h"
#include "game/levels/load_json_data.h"
#include "game/rearrangement/rearrangement.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

/// A cell row r = Red in towers [from, to] (indices mod 8), i.e. a run around the ring.
std::map<Cell, std::string> Ring(int row, std::vector<int> cols) {
  std::map<Cell, std::string> m;
  for (int c : cols) m[{row, c}] = "Red";
  return m;
}
std::map<Cell, std::string> Tower(int col, int fromRow, int toRow) {
  std::map<Cell, std::string> m;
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

class MatchingTest : public DriverTest {
 protected:
  void SetUp() override {
    json trap = {{"Coordinates", "9,3"}, {"Type", "Blue"}, {"Cell", "Trap"}};
    Launch(json::array({LevelJson({"Red", "Blue", "Green", "Yellow", "Purple"}, 20, json::array({trap}),
                                  json::array({{{"Ball", "Cyan"}, {"Cell", ""}, {"Need", 500}}}))}));
    BuildBoard();
  }

  /// The base board with these cells laid over it; the check's working fields emptied.
  void Lay(const std::map<Cell, std::string>& cells) {
    LayTags(cells);
    SwipeMatch& sm = Board();
    sm.CurrentSelected.clear();
    sm.Superballs.clear();
    sm.TwoSwipedOnes.clear();
    sm.currentPoints = 0;
    sm.scoreEachBall = 0;
    Log();
  }
  GameObject* At(Cell c) {
    SphereScript* s = Board().GetSphereInRow(Board().Tower(c.col), c.row);
    return s ? s->gameObject() : nullptr;
  }
  std::vector<Cell> Selected() {
    std::vector<Cell> out;
    for (const Ref<GameObject>& r : Board().CurrentSelected) {
      const auto* s = r->GetComponent<SphereScript>();
      out.push_back({s->row, s->col});
    }
    return out;
  }
  std::vector<Noted> NotedSpecials() {
    std::vector<Noted> out;
    for (const SuperballInfo& i : Board().Superballs)
      out.push_back({{i.row, i.col}, NameOf(i.name), NameOf(i.type), i.color});
    return out;
  }
  /// Every row, every tower, then the duplicate sweep: CheckAllMatches without its decision.
  void CheckEverything() {
    for (int r = 0; r < kRows; ++r) Board().CheckRowForMatches(r);
    for (int c = 0; c < kTowers; ++c) Board().CheckColumnForMatches(c);
    Board().RemoveDuplicates(Board().CurrentSelected);
  }
};

TEST_F(MatchingTest, RunsAlongRingsAndTowersScoreAndNoteTheirSpecials) {
  ASSERT_EQ(Board().towerCount(), kTowers);
  struct Case {
    const char* name;
    std::map<Cell, std::string> cells;
    int row = -1, col = -1;  // which check runs: one row, one tower, or (both -1) everything
    std::vector<Cell> swiped;
    std::vector<Cell> selected;
    int points;
    int scoreEachBall;
    std::vector<Noted> noted;
  };
  const Case cases[] = {
      {"a ring run of three", Ring(5, {2, 3, 4}), 5, -1, {}, {{5, 2}, {5, 3}, {5, 4}}, 30, 10, {}},
      {"a ring run of four",
       Ring(5, {2, 3, 4, 5}),
       5,
       -1,
       {},
       {{5, 2}, {5, 3}, {5, 4}, {5, 5}},
       60,
       15,
       {{{5, 4}, "Enhanced", "row", "Red"}}},
      {"a tower run of five",
       Tower(6, 0, 4),
       -1,
       6,
       {},
       {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}},
       100,
       20,
       {{{2, 6}, "ColorBomb", "normal", ""}}},
      {"a tower run of six",
       Tower(6, 0, 5),
       -1,
       6,
       {},
       {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}},
       120,
       20,
       {{{3, 6}, "ColorBomb", "normal", ""}}},
      {"a tower run of four notes a tower clearer",
       Tower(1, 6, 9),
       -1,
       1,
       {},
       {{6, 1}, {7, 1}, {8, 1}, {9, 1}},
       60,
       15,
       {{{8, 1}, "Enhanced", "col", "Red"}}},
      {"two equal spheres either side of the seam", Ring(5, {7, 0}), 5, -1, {}, {}, 0, 0, {}},
      {"four over towers 6, 7, 0, 1: the seam run alone",
       Ring(5, {6, 7, 0, 1}),
       5,
       -1,
       {},
       {{5, 7}, {5, 0}, {5, 1}, {5, 6}},
       60,
       15,
       {{{5, 1}, "Enhanced", "row", "Red"}}},
      {"four over towers 5, 6, 7, 0: a line before the seam and the seam run",
       Ring(5, {5, 6, 7, 0}),
       5,
       -1,
       {},
       {{5, 5}, {5, 6}, {5, 7}, {5, 0}},
       90,
       15,
       {{{5, 6}, "Enhanced", "row", "Red"}}},
      {"three over towers 7, 0, 1", Ring(3, {7, 0, 1}), 3, -1, {}, {{3, 7}, {3, 0}, {3, 1}}, 30, 10, {}},
      {"a whole ring: both passes see all eight",
       Ring(5, {0, 1, 2, 3, 4, 5, 6, 7}),
       5,
       -1,
       {},
       {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}},
       320,
       20,
       {{{5, 4}, "ColorBomb", "normal", ""}, {{5, 3}, "ColorBomb", "normal", ""}}},
      {"ColorBomb tags make runs too",
       {{{2, 2}, "ColorBomb"}, {{2, 3}, "ColorBomb"}, {{2, 4}, "ColorBomb"}},
       2,
       -1,
       {},
       {{2, 2}, {2, 3}, {2, 4}},
       30,
       10,
       {}},
      {"a trapped sphere is passed over by a line that forms on its own",
       Ring(9, {2, 3, 4, 5}),
       9,
       -1,
       {},
       {{9, 2}, {9, 4}, {9, 5}},
       30,
       10,
       {}},
      {"a swap frees the trapped sphere of its line",
       Ring(9, {2, 3, 4, 5}),
       9,
       -1,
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
       -1,
       -1,
       {},
       {{5, 2}, {5, 3}, {5, 4}, {6, 3}, {7, 3}},
       60,
       10,
       {}},
      {"no run at all", {}, -1, -1, {}, {}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(c.cells);
    ASSERT_TRUE(Board().levelData->trapCells.at(0)) << "the trap cell stands";
    for (const Cell& s : c.swiped) Board().TwoSwipedOnes.push_back(At(s));
    if (c.row >= 0)
      Board().CheckRowForMatches(c.row);
    else if (c.col >= 0)
      Board().CheckColumnForMatches(c.col);
    else
      CheckEverything();
    EXPECT_EQ(Selected(), c.selected);
    EXPECT_EQ(Board().currentPoints, c.points);
    EXPECT_EQ(Board().scoreEachBall, c.scoreEachBall);
    EXPECT_EQ(NotedSpecials(), c.noted);
  }
}

TEST_F(MatchingTest, AMissingSphereEndsARun) {
  struct Case {
    const char* name;
    std::map<Cell, std::string> cells;
    Cell gap;
    bool ring;
  };
  const Case cases[] = {
      {"in a ring", Ring(5, {1, 2, 3, 4, 5}), {5, 3}, true},
      {"at the seam", Ring(5, {6, 7, 0, 1}), {5, 7}, true},
      {"in a tower", Tower(4, 1, 5), {3, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) SetUp();  // the gap stays: a board of its own for each case
    Lay(c.cells);
    GameWorld().Destroy(At(c.gap));
    Frames(1);
    ASSERT_EQ(At(c.gap), nullptr);
    if (c.ring)
      Board().CheckRowForMatches(c.gap.row);
    else
      Board().CheckColumnForMatches(c.gap.col);
    EXPECT_TRUE(Board().CurrentSelected.empty());
    EXPECT_EQ(Board().currentPoints, 0);
  }
}

TEST_F(MatchingTest, TheLengthOfALineIsThreeWhateverMinimumMatchesSays) {
  for (int minimum : {0, 2, 4, 100}) {
    SCOPED_TRACE(minimum);
    Board().minimumMatches = minimum;
    Lay(Ring(5, {2, 3, 4}));
    Board().CheckRowForMatches(5);
    EXPECT_EQ(Selected().size(), 3u);
    Lay(Ring(5, {2, 3}));
    Board().CheckRowForMatches(5);
    EXPECT_TRUE(Selected().empty());
  }
}

TEST_F(MatchingTest, RemoveDuplicatesKeepsFirstOccurrencesInOrder) {
  Lay({});
  GameObject *a = At({0, 0}), *b = At({1, 0}), *c = At({2, 0});
  std::vector<Ref<GameObject>> list = {b, a, b, c, a, c, b};
  Board().RemoveDuplicates(list);
  EXPECT_EQ(list, (std::vector<Ref<GameObject>>{b, a, c}));
  // Entries whose object has gone are kept once too.
  GameWorld().Destroy(a);
  Frames(1);
  std::vector<Ref<GameObject>> withDead = {Ref<GameObject>(b), list[1], list[1], Ref<GameObject>(c)};
  Board().RemoveDuplicates(withDead);
  ASSERT_EQ(withDead.size(), 3u);
  EXPECT_FALSE(withDead[1]);
}

TEST_F(MatchingTest, ACheckClearsEndsTheTurnOrSwapsBack) {
  struct Case {
    const char* name;
    std::map<Cell, std::string> cells;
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
    if (&c != cases) SetUp();  // a board of its own for each case
    Lay(c.cells);
    SwipeMatch& sm = Board();
    Rearrangement& re = *sm.rearrangement();
    sm.rearranged = c.rearrangedBefore;
    sm.inProcess = c.rearrangedBefore;
    sm.swapTurnOpen = true;
    sm.colorBombing = true;
    sm.reverseSwap = false;
    re.fromrearrange = true;
    // The pair of the last forward swap, (5,6) having moved from (5,5).
    sm.swipeType = SwipeAxis::Horizontal;
    sm.SavedObject1 = At({5, 5});
    sm.SavedObject2 = At({5, 6});
    const std::vector<Cell> lineCells = {{5, 2}, {5, 3}, {5, 4}};
    std::vector<Ref<GameObject>> line;
    for (const Cell& l : lineCells) line.push_back(At(l));
    const int sfxBefore = static_cast<int>(State()["sfx"].size());

    sm.CheckAllMatches();
    const std::vector<std::string> log = Log();
    const auto total =
        std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("Total", 0) == 0; });
    ASSERT_NE(total, log.end());
    ASSERT_NE(total + 1, log.end());
    EXPECT_EQ(*total, c.total);
    EXPECT_EQ(*(total + 1), c.rearrangedLine);
    const bool lines = !c.cells.empty();
    EXPECT_EQ(Has(log, "Reverse swapping now"), !lines && !c.rearrangedBefore);
    if (lines) {
      EXPECT_TRUE(sm.inProcess);
      EXPECT_TRUE(sm.rearranged);
      EXPECT_FALSE(sm.reverseSwap);
      for (const Ref<GameObject>& s : line) EXPECT_TRUE(s->destroyPending()) << "cleared";
    } else if (c.rearrangedBefore) {
      EXPECT_FALSE(sm.inProcess);
      EXPECT_FALSE(sm.swapTurnOpen) << "input is open again";
      EXPECT_FALSE(sm.colorBombing);
      EXPECT_FALSE(re.fromrearrange);
    } else {
      EXPECT_TRUE(sm.reverseSwap);
      EXPECT_FALSE(sm.inProcess);
      const Ref<GameObject> o1 = sm.SavedObject1, o2 = sm.SavedObject2;
      Advance(0.5);
      EXPECT_EQ(o1->GetComponent<SphereScript>()->col, 6) << "the pair is swapped back";
      EXPECT_EQ(o2->GetComponent<SphereScript>()->col, 5);
      EXPECT_FALSE(sm.inProcess);
      EXPECT_FALSE(sm.swapTurnOpen);
      const json sfx = State()["sfx"];
      ASSERT_EQ(static_cast<int>(sfx.size()), sfxBefore + 1);
      EXPECT_EQ(sfx.back(), 2);
    }
  }
}

}  // namespace
}  // namespace spindle::testing
