// Settling the towers (targets, traps, slides, the towers' order), the trap test, the duplicate
// sweep, and the refill with its timing: the rules alone, on towers the tests stack themselves.
// Through the driver: the slides and the new spheres as they are shown, and the keys and
// buttons that reach these routines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/rules/text.h"
#include "game/view/board_view.h"
#include "game/view/looks.h"
#include "game/view/screens.h"
#include "scene/scene_values.h"
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

using rules::EventKind;
using rules::SphereId;

const char* const kCycle[] = {"Red", "Blue", "Green", "Yellow"};

class RearrangementTest : public RulesTest {
 protected:
  void SetUp() override { LaunchEmpty(); }
  /// A game on these colours with every tower empty: the tests stack their own spheres.
  void LaunchEmpty(std::vector<std::string> colors = {"Red", "Blue", "Green", "Yellow"}) {
    play.ResetScene();
    UseLevels(json::array({LevelJson()}));
    // The record takes the colours directly: the level file refuses fewer than two, or names
    // that are no colour.
    match().levels[0].Colors = std::move(colors);
    Frames(1);  // a frame's time on the clock, as any routine started in a game has
    log.Take();
    TakeEvents();
  }
  /// A sphere as the last of tower `col`'s list, standing in the slot of `row`, filed as
  /// `filedRow` (default: `row`) and `filedCol` (default: `col`).
  SphereId Put(int col, int row, std::optional<int> filedRow = {}, std::optional<int> filedCol = {}) {
    const rules::TagId tag = match().board.tags.Intern(kCycle[(row + col) % 4]);  // no three alike anywhere
    rules::Sphere* s = match().board.Make(rules::Made::Plain, tag, col, filedRow.value_or(row), row);
    s->col = filedCol.value_or(col);
    return s->id;
  }
  void FillTower(int col, const std::vector<int>& rows) {
    for (int r : rows) Put(col, r);
  }
  void FillAllButTower0() {
    for (int c = 1; c < kTowers; ++c)
      for (int r = 0; r < kRows; ++r) Put(c, r);
  }
  void Trap(int row, int col) {
    match().board.overlays(rules::OverlayKind::Trap).push_back({rules::OverlayKind::Trap, row, col});
  }
  const rules::Sphere& Of(SphereId id) const { return *match().board.Get(id); }
  SphereId Child(int col, size_t index) const { return match().board.Tower(col)[index]; }
  std::vector<int> RowsOf(int col) const {
    std::vector<int> rows;
    for (SphereId id : match().board.Tower(col)) rows.push_back(Of(id).row);
    return rows;
  }
  /// The log lines taken since the last call.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const LogLine& l : log.Take()) out.push_back(l.text);
    return out;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }
  static size_t CountStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
  /// Every sphere of the tower stands in the slot of its row.
  void ExpectInTheirSlots(int col) {
    for (SphereId id : match().board.Tower(col)) EXPECT_EQ(Of(id).slot, Of(id).row) << "tower " << col;
  }
};

TEST_F(RearrangementTest, SettlePassLandsEachSphereOnTheOneBelowUnlessTrapped) {
  struct Case {
    const char* name;
    std::vector<int> rows;           // the tower's order, bottom-up
    std::vector<int> traps;          // trapped rows of this tower
    std::vector<int> after;          // rows in the tower's order right after the pass
    std::vector<std::string> moves;  // its "Trying to move" lines
    std::vector<int> settled;        // rows in the tower's order once the slides have ended
  };
  const Case cases[] = {
      {"rows 3 to 5 cleared under a trap at row 8",
       {0, 1, 2, 6, 7, 8, 9, 10},
       {8},
       {0, 1, 2, 3, 4, 8, 9, 10},
       {"row 1 in col 0 to row 1", "row 2 in col 0 to row 2", "row 6 in col 0 to row 3",
        "row 7 in col 0 to row 4", "row 9 in col 0 to row 9", "row 10 in col 0 to row 10"},
       {0, 1, 2, 3, 4, 8, 9, 10}},
      {"no gaps",
       {0, 1, 2, 3},
       {},
       {0, 1, 2, 3},
       {"row 1 in col 0 to row 1", "row 2 in col 0 to row 2", "row 3 in col 0 to row 3"},
       {0, 1, 2, 3}},
      {"lowest sphere in row 3",
       {3, 4, 5},
       {},
       {0, 1, 2},
       {"row 3 in col 0 to row 0", "row 4 in col 0 to row 1", "row 5 in col 0 to row 2"},
       {0, 1, 2}},
      {"trapped sphere over cleared rows", {0, 5, 6}, {5}, {0, 5, 6}, {"row 6 in col 0 to row 6"}, {0, 5, 6}},
      {"target past the top", {10, 3}, {10}, {10, 3}, {}, {10, 3}},
      // The two row-0 spheres share a cell; the refill's first sweep (0.1 s) removes the later.
      {"row 0 that is not the first in the tower", {5, 0}, {}, {0, 0}, {"row 5 in col 0 to row 0"}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchEmpty();
    FillTower(0, c.rows);
    for (int t : c.traps) Trap(t, 0);
    match().StartSettle();
    EXPECT_EQ(RowsOf(0), c.after) << "rows are written as the slides begin";
    std::vector<std::string> moves;
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Inside Checking");
    for (const std::string& l : lines)
      if (l.rfind("Trying to move object at ", 0) == 0) moves.push_back(l.substr(25));
    EXPECT_EQ(moves, c.moves);

    Run(0.3);  // every slide has ended; the refill is still 0.05 s away
    EXPECT_EQ(RowsOf(0), c.settled) << "each slide ends by sorting its tower";
    EXPECT_EQ(CountStarting(Lines(), "Reordered tower 0 spheres based on row numbers."), c.moves.size());
    ExpectInTheirSlots(0);
    for (SphereId id : match().board.Tower(0)) EXPECT_EQ(Of(id).col, 0);
  }
}

TEST_F(RearrangementTest, ASphereTakenOffWhileSlidingIsLeftAlone) {
  FillTower(0, {0, 5});
  const SphereId sliding = Child(0, 1);
  match().StartSettle();
  Frames(2);
  match().board.Remove(sliding);
  Run(0.3);
  EXPECT_EQ(match().board.Get(sliding), nullptr);
  EXPECT_EQ(CountStarting(Lines(), "Reordered tower"), 0u);
  EXPECT_EQ(RowsOf(0), std::vector<int>{0});
}

TEST_F(RearrangementTest, SlidesOfOnePassEndInOneFrameInTheOrderTheyBegan) {
  FillTower(0, {0, 1, 4, 5});  // row 1 in place, then 4 and 5 down to 2 and 3
  FillTower(1, {2, 3});        // both down to 0 and 1
  FillTower(2, {0, 1, 2, 3});  // all in place; the one in row 2 is taken off on the way
  const SphereId doomed = Child(2, 2);
  match().StartSettle();
  std::vector<std::string> began;
  for (const std::string& l : Lines())
    if (l.rfind("Trying to move object at ", 0) == 0) began.push_back(l.substr(l.find(" in col ") + 8, 1));
  ASSERT_EQ(began, (std::vector<std::string>{"0", "0", "0", "1", "1", "2", "2", "2"}));

  std::vector<std::string> filed;  // the tower of each "Reordered" line, in order
  std::set<int> frames;            // the frames that wrote one
  for (int frame = 1; frame <= 20; ++frame) {
    Frames(1);
    if (frame == 3) match().board.Remove(doomed);
    for (const std::string& l : Lines())
      if (l.rfind("Reordered tower ", 0) == 0) {
        filed.push_back(l.substr(16, 1));
        frames.insert(frame);
      }
  }
  EXPECT_EQ(filed, (std::vector<std::string>{"0", "0", "0", "1", "1", "2", "2"}))
      << "every sphere but the one taken off, in the order its slide began";
  ASSERT_EQ(frames.size(), 1u) << "every slide of the pass ends in one frame";
  EXPECT_NEAR(*frames.begin(), 15, 1) << "RearrangementTime, rounded up to whole frames";
  EXPECT_EQ(RowsOf(0), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(RowsOf(1), (std::vector<int>{0, 1}));
  EXPECT_EQ(RowsOf(2), (std::vector<int>{0, 1, 3}));
  for (int col : {0, 1, 2}) ExpectInTheirSlots(col);
}

TEST_F(RearrangementTest, ASlideOfNoTimeFilesItsSphereBeforeThePassGoesOn) {
  for (const float duration : {0.0f, -0.25f, std::nanf("")}) {
    SCOPED_TRACE(duration);
    LaunchEmpty();
    match().timing.settleTime = duration;
    FillTower(0, {0, 3, 4});
    match().StartSettle();
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"Inside Checking", "Trying to move object at row 3 in col 0 to row 1",
                                        "Reordered tower 0 spheres based on row numbers.",
                                        "Trying to move object at row 4 in col 0 to row 2",
                                        "Reordered tower 0 spheres based on row numbers."}));
    EXPECT_EQ(RowsOf(0), (std::vector<int>{0, 1, 2}));
    ExpectInTheirSlots(0);
    EXPECT_EQ(Count(EventKind::SlidesBegun), 0) << "nothing is shown sliding";
    Frames(3);
    EXPECT_EQ(CountStarting(Lines(), "Reordered tower "), 0u) << "nothing is left to end later";
  }
}

TEST_F(RearrangementTest, SortingATowerOrdersItByRowAndKeepsEqualRowsInTheirOrder) {
  struct Case {
    const char* name;
    std::vector<int> filed;  ///< the filed row of each sphere in the tower's order
    std::vector<int> order;  ///< the spheres after the sort, each named by its place before
  };
  const Case cases[] = {
      {"in order already", {0, 1, 2, 3}, {0, 1, 2, 3}},
      {"one out of place", {0, 2, 1, 3}, {0, 2, 1, 3}},
      {"reversed", {3, 2, 1, 0}, {3, 2, 1, 0}},
      {"equal rows keep their order", {2, 1, 2, 1}, {1, 3, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchEmpty();
    std::vector<SphereId> made;
    for (size_t k = 0; k < c.filed.size(); ++k) made.push_back(Put(0, static_cast<int>(k), c.filed[k]));
    const bool inOrder = std::is_sorted(c.filed.begin(), c.filed.end());
    EXPECT_EQ(match().board.SortTower(0), !inOrder) << "whether it changed anything";
    std::vector<SphereId> want;
    for (int k : c.order) want.push_back(made[static_cast<size_t>(k)]);
    EXPECT_EQ(match().board.Tower(0), want);
  }
}

TEST_F(RearrangementTest, TheTrapTestComparesCellsOfOverlaysThatStillLie) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> traps;  // (row, col)
    bool breakFirst;
    bool expected;
  };
  const Case cases[] = {
      {"no trap cells", {}, false, false},
      {"same cell", {{4, 2}}, false, true},
      {"same row, other tower", {{4, 3}}, false, false},
      {"same tower, other row", {{5, 2}}, false, false},
      {"broken overlay", {{4, 2}}, true, false},
      {"second entry matches", {{1, 1}, {4, 2}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchEmpty();
    const SphereId sphere = Put(2, 4);
    match().board.Get(sphere)->slot = rules::kMoving;  // where it stands plays no part
    for (auto [row, col] : c.traps) Trap(row, col);
    if (c.breakFirst) {
      match().board.RemoveOverlay(rules::OverlayKind::Trap, 0);
      EXPECT_TRUE(match().board.Held(Of(sphere))) << "a trap broken in this frame lies until the frame ends";
      Frames(1);
    }
    EXPECT_EQ(match().board.Held(Of(sphere)), c.expected);
  }
}

TEST_F(RearrangementTest, DuplicateSweepKeepsTheFirstClaimOfEveryCell) {
  struct Extra {
    int tower, row, filedCol;
  };
  struct Case {
    const char* name;
    std::vector<Extra> extras;                 // spheres added after full towers
    std::vector<std::pair<int, int>> removed;  // (tower, place) swept
    std::vector<size_t> counts;                // the count line of each tower
  };
  const Case cases[] = {
      {"no duplicates", {}, {}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"later one in its own tower", {{2, 6, 2}}, {{2, 11}}, {0, 0, 1, 0, 0, 0, 0, 0}},
      {"filed under an earlier tower", {{3, 4, 1}}, {{3, 11}}, {0, 0, 0, 1, 0, 0, 0, 0}},
      {"filed under a later tower", {{0, 4, 1}}, {{1, 4}}, {0, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchEmpty();
    for (int t = 0; t < kTowers; ++t)
      for (int r = 0; r < kRows; ++r) Put(t, r);
    for (const Extra& e : c.extras) Put(e.tower, e.row, e.row, e.filedCol);
    std::vector<SphereId> doomed;
    for (auto [t, i] : c.removed) doomed.push_back(Child(t, static_cast<size_t>(i)));
    match().RemoveDuplicates();
    std::vector<std::string> lines;
    for (const std::string& l : Lines())
      if (l.rfind("Removed ", 0) == 0) lines.push_back(l);
    std::vector<std::string> expected;
    for (size_t n : c.counts) expected.push_back("Removed " + std::to_string(n) + " duplicate spheres.");
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(Count(EventKind::SphereRemoved), static_cast<int>(doomed.size()));
    for (SphereId d : doomed) EXPECT_TRUE(Of(d).removing);
    Frames(1);
    for (SphereId d : doomed) EXPECT_EQ(match().board.Get(d), nullptr);
    size_t total = 0;
    for (int t = 0; t < kTowers; ++t) total += match().board.Tower(t).size();
    EXPECT_EQ(total, 88u + c.extras.size() - c.removed.size());
  }
}

// ---- the refill ----

TEST_F(RearrangementTest, RefillRunsAtItsTimesFromTheSettlePass) {
  // Times from the first step of the settle pass: first sweep at 0.1 s, new spheres, the
  // second sweep and the sound at 0.35 s, the next match check at 0.85 s.
  FillAllButTower0();
  FillTower(0, {0, 1, 2, 6, 7, 8, 9, 10});
  Trap(8, 0);
  match().turn.cleared = true;  // this refill follows a clearing of the turn
  match().StartSettle();
  Lines();
  TakeEvents();
  struct Mark {
    const char* line;
    int frame = -1;
  };
  Mark marks[] = {{"Regenerate the missing spheres"},
                  {"Generated new sphere at col 0, row 5"},
                  {"Total matches found: "}};
  int soundFrame = -1, sound = -1;
  for (int frame = 1; frame <= 70; ++frame) {
    Frames(1);
    for (const std::string& l : Lines())
      for (Mark& m : marks)
        if (m.frame < 0 && l.rfind(m.line, 0) == 0) m.frame = frame;
    for (const rules::Event& e : match().events.list)
      if (e.kind == EventKind::Sound && soundFrame < 0) {
        soundFrame = frame;
        sound = e.value;
      }
    TakeEvents();
  }
  EXPECT_NEAR(marks[0].frame, 6, 1);
  EXPECT_NEAR(marks[1].frame, 21, 1);
  EXPECT_NEAR(soundFrame, 21, 1);
  EXPECT_EQ(sound, 0);
  EXPECT_NEAR(marks[2].frame, 51, 1);
}

TEST_F(RearrangementTest, EmptyRowsBelowATrappedSphereAreFilledInPlace) {
  LaunchEmpty({"Purple"});
  FillAllButTower0();
  FillTower(0, {0, 1, 2, 6, 7, 8, 9, 10});
  Trap(8, 0);
  const SphereId trapped = Child(0, 5);
  match().StartSettle();
  Run(0.36);
  EXPECT_EQ(RowsOf(0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(Child(0, 8), trapped);
  EXPECT_EQ(Of(trapped).slot, 8);
  const std::vector<std::string> lines = Lines();
  for (int r : {5, 6, 7}) {
    const rules::Sphere& fresh = Of(Child(0, static_cast<size_t>(r)));
    EXPECT_EQ(match().board.tags.Text(fresh.tag), "Purple");
    EXPECT_EQ(fresh.slot, r) << "made in its row's slot";
    EXPECT_TRUE(Has(lines, "Generated new sphere at col 0, row " + std::to_string(r) +
                               " with position (-0.50, " +
                               (r == 5   ? "0.00"
                                : r == 6 ? "0.20"
                                         : "0.40") +
                               ", 0.00)"));
  }
  EXPECT_EQ(CountStarting(lines, "Generated new sphere"), 3u);
}

TEST_F(RearrangementTest, NewSpheresAreMadeBottomUpInTheLevelsColours) {
  struct Case {
    const char* name;
    std::vector<std::string> colors;
    std::set<std::string> allowed;
    bool error;
  };
  const Case cases[] = {
      {"level colours", {"Cyan", "Yellow"}, {"Cyan", "Yellow"}, false},
      {"no colours in the level", {}, {"Red", "Blue", "Green", "Yellow", "Purple", "Cyan"}, true},
      {"a tag outside the six", {"Magenta"}, {"Magenta"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchEmpty(c.colors);
    FillAllButTower0();
    FillTower(0, {0, 1, 2, 3, 4, 5, 6, 7});
    match().StartRegenerate();
    std::vector<std::string> generated;
    int errors = 0;
    for (const LogLine& l : log.Take()) {
      if (l.text.rfind("Generated new sphere", 0) == 0 || l.text.rfind("col rot: ", 0) == 0)
        generated.push_back(l.text);
      errors += l.level == LogLine::Level::Error;
    }
    EXPECT_EQ(generated,
              (std::vector<std::string>{
                  "col rot: 0", "Generated new sphere at col 0, row 8 with position (-0.50, 0.60, 0.00)",
                  "col rot: 0", "Generated new sphere at col 0, row 9 with position (-0.50, 0.80, 0.00)",
                  "col rot: 0", "Generated new sphere at col 0, row 10 with position (-0.50, 1.00, 0.00)"}));
    EXPECT_EQ(errors, c.error ? 1 : 0);
    for (int r = 8; r < kRows; ++r) {
      const SphereId id = Child(0, static_cast<size_t>(r));
      EXPECT_EQ(Of(id).row, r);
      EXPECT_EQ(Of(id).slot, r);
      EXPECT_EQ(Of(id).made, rules::Made::Plain);
      EXPECT_TRUE(c.allowed.count(match().board.tags.Text(Of(id).tag)))
          << match().board.tags.Text(Of(id).tag);
      int made = 0, dressed = 0;
      for (const rules::Event& e : match().events.list) {
        made += e.kind == EventKind::SphereMade && e.a == id && e.value == r && e.value2 == 0 && !e.flag;
        dressed += e.kind == EventKind::SphereDressed && e.a == id;
      }
      EXPECT_EQ(made, 1) << "made in its slot, row " << r;
      EXPECT_EQ(dressed, 1) << "shown in its colour, row " << r;
    }
  }
}

TEST_F(RearrangementTest, ASlotStoodOnByAnySphereGetsNoNewSphere) {
  FillAllButTower0();
  FillTower(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  Put(0, 10, 9);  // stands in the slot of row 10, filed as row 9
  match().StartRegenerate();
  EXPECT_EQ(match().board.Tower(0).size(), 11u);
  EXPECT_EQ(CountStarting(Lines(), "Generated new sphere"), 0u);
}

TEST_F(RearrangementTest, TheMatchCheckFollowsHalfASecondLaterUnlessTheThreeLineEffectRuns) {
  for (bool threeLines : {false, true}) {
    SCOPED_TRACE(threeLines ? "three-line effect running" : "no effect running");
    LaunchEmpty();
    for (int c = 0; c < kTowers; ++c) FillTower(c, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    match().turn.cleared = true;
    match().turn.threeLines = threeLines;
    match().StartRegenerate();
    EXPECT_EQ(CountStarting(Lines(), "Generated new sphere"), 0u) << "a full board gets nothing";
    ASSERT_EQ(Count(EventKind::Sound), 1) << "the sound plays all the same";
    Run(0.45);
    EXPECT_EQ(CountStarting(Lines(), "Total matches found: "), 0u);
    Run(0.1);
    EXPECT_EQ(CountStarting(Lines(), "Total matches found: "), threeLines ? 0u : 1u);
    if (threeLines) {
      EXPECT_FALSE(match().turn.afterRefill) << "left as it was";
    }
  }
}

// The position in the log line, checked against the C library's own "%.2f" on ties, signs,
// large and non-finite values.
TEST(VectorText, WritesWhatTheCLibraryWritesWithTwoDecimals) {
  const float cases[] = {0.0f,
                         -0.0f,
                         -0.5f,
                         -1.0f + 0.2f * 7,
                         1.2f,
                         0.125f,
                         0.375f,
                         -0.125f,
                         0.005f,
                         -0.001f,
                         0.995f,
                         2.675f,
                         99.995f,
                         1234.5f,
                         -1e-30f,
                         3.0e38f,
                         -1.7e38f,
                         16777216.0f,
                         123456.789f,
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
  for (float x : cases) {
    char expected[128];
    std::snprintf(expected, sizeof expected, "(%.2f, %.2f, %.2f)", static_cast<double>(x), -0.5,
                  static_cast<double>(-x));
    EXPECT_EQ(rules::VectorText(x, -0.5f, -x), expected) << x;
  }
  EXPECT_EQ(rules::VectorText(std::nanf(""), 0.0f, 0.0f).substr(0, 4), "(nan");
}

// ---- through the driver ----

class RearrangementOnScreen : public DriverTest {
 protected:
  void LaunchBoard(std::vector<std::string> colors = {"Red", "Blue", "Green", "Yellow"}) {
    Launch(json::array({LevelJson(std::move(colors), 20, json::array(),
                                  json::array({{{"Ball", "Cyan"}, {"Cell", ""}, {"Need", 500}}}))}));
    BuildBoard();
    Log();
  }
  BoardView& View() { return *Controller().view; }
  GameObject* Object(int col, int row) { return Controller().SphereInRow(col, row); }
};

TEST_F(RearrangementOnScreen, SlidesAreShownStraightAndSteadyOverRearrangementTime) {
  LaunchBoard();
  // Rows 1 to 5 of tower 0 are cleared: the sphere in row 6 slides down to row 1.
  rules::MatchProbe probe(Rules());
  probe.selected().clear();
  for (int r = 1; r <= 5; ++r) probe.selected().push_back(Rules().board.FiledInTower(0, r)->id);
  const Ref<GameObject> s = Object(0, 6);
  ASSERT_TRUE(s);
  const glm::vec3 start = s->position();
  const glm::vec3 end = View().Tower(0)->position() + SlotPosition(1);
  ASSERT_EQ(Rules().timing.settleTime, 0.25f);
  probe.DestroyMatchedObjects();
  Controller().Present();
  // The settle pass begins a quarter of a second after the clearing.
  int waited = 0;
  while (!Has(Log(), "Inside Checking") && waited++ < 60) Frames(1);
  ASSERT_LT(waited, 60);
  EXPECT_NEAR(glm::distance(s->position(), start), 0.0f, 1e-6f);
  for (int frame = 1; frame <= 14; ++frame) {
    Frames(1);
    const float f = static_cast<float>(frame) / 60.0f / 0.25f;
    EXPECT_NEAR(glm::distance(s->position(), start + (end - start) * f), 0.0f, 1e-4f) << "frame " << frame;
  }
  Frames(2);
  EXPECT_NEAR(glm::distance(s->position(), end), 0.0f, 1e-5f);
}

TEST_F(RearrangementOnScreen, NewSpheresAreShownDressedInTheirColourFacingOut) {
  struct Case {
    const char* name;
    std::vector<std::string> colors;
    bool inner;  ///< a colour of the six: an inner object and its colour's material
  };
  const Case cases[] = {
      {"level colours", {"Cyan", "Yellow"}, true},
      {"a tag outside the six", {"Magenta"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchBoard();
    Rules().CurrentLevel()->Colors = c.colors;
    Cmd({{"cmd", "call"}, {"method", "ClearGrid"}});
    Frames(1);
    Rules().StartRegenerate();  // every row of every tower is refilled
    Frames(1);
    const glm::vec3 outward =
        glm::angleAxis(glm::radians(scene::TowerYaws()[0]), glm::vec3(0, 1, 0)) * glm::vec3(0, 0, 1);
    GameObject* plain = GameWorld().Instantiate(*View().PrefabOf(rules::Made::Plain));
    ASSERT_EQ(View().Tower(0)->childCount(), kRows);
    for (int r = 0; r < kRows; ++r) {
      GameObject* s = View().Tower(0)->GetChild(r);
      EXPECT_EQ(s, Object(0, r)) << "in the order of its rows";
      EXPECT_TRUE(std::count(c.colors.begin(), c.colors.end(), s->tag)) << s->tag;
      EXPECT_NEAR(glm::distance(s->localPosition, SlotPosition(r)), 0.0f, 1e-6f);
      EXPECT_FALSE(s->GetComponent<MeshRenderer>()->rendererEnabled);
      if (!c.inner) {
        EXPECT_EQ(s->childCount(), 0);
        EXPECT_EQ(s->GetComponent<MeshRenderer>()->material, plain->GetComponent<MeshRenderer>()->material)
            << "the template's material";
        continue;
      }
      EXPECT_EQ(s->GetComponent<MeshRenderer>()->material, View().MaterialForTag(s->tag));
      ASSERT_EQ(s->childCount(), 1);
      EXPECT_EQ(s->GetChild(0)->name, View().innerObjects[static_cast<size_t>(ColorIndexOf(s->tag))]->name);
      EXPECT_NEAR(glm::dot(s->rotation() * glm::vec3(0, 0, 1), outward), 1.0f, 1e-5f);
    }
  }
}

TEST_F(RearrangementOnScreen, SpaceKeyRunsOneSweepInTheFrameItGoesDown) {
  LaunchBoard();
  // The sphere in row 4 of tower 5 is filed as row 3: a duplicate of (3, 5), later in its tower.
  rules::Sphere* s = Rules().board.Get(Rules().board.FiledInTower(5, 4)->id);
  const Ref<GameObject> object = Object(5, 4);
  s->row = 3;
  Cmd({{"cmd", "key"}, {"key", "Space"}});
  std::vector<std::string> lines = Log();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("Removed ", 0) == 0; }),
            8);
  EXPECT_TRUE(Has(lines, "Removed 1 duplicate spheres."));
  EXPECT_EQ(Rules().board.Tower(5).size(), 10u);
  EXPECT_FALSE(object) << "its scene object went with it";
  EXPECT_EQ(View().Tower(5)->childCount(), 10);
  Frames(3);
  lines = Log();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("Removed ", 0) == 0; }),
            0);
}

TEST_F(RearrangementOnScreen, ResetButtonLoadsTheFirstSceneAfresh) {
  LaunchBoard();
  const Ref<BoardController> before = &Controller();
  Cmd({{"cmd", "call"}, {"method", "ResetButton"}});
  Frames(1);
  EXPECT_FALSE(before) << "the old scene is gone";
  ASSERT_NE(driver->game().controller(), nullptr);
  EXPECT_EQ(Rules().board.Tower(0).size(), 0u) << "a new scene, no board built yet";
  EXPECT_EQ(View().Tower(0)->childCount(), 0);
  EXPECT_TRUE(State()["screens"]["HomeScreen"].get<bool>());
}

}  // namespace
}  // namespace spindle::testing
