// The player's move. The rules alone: a swipe reaches its neighbour (rings wrap, towers do
// not), counts the move and swaps; a swap that makes no line goes back; refused swaps leave
// everything as it was; specials swapped together set off their effect; no second swap starts
// while a swap's turn is under way. Through the driver: what a finger's drag becomes, what
// the swap looks like on screen, and the debug key.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/rules/moves.h"
#include "game/view/board_view.h"
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

using rules::EventKind;
using rules::SphereId;

/// The trap cell of the test level; tower 7 faces the camera.
constexpr Cell kTrap{2, 7};

/// The test level: five colours, a trap cell, a goal that keeps the level open.
json SwipeLevel() {
  json trap = {{"Coordinates", "2,7"}, {"Type", "Blue"}, {"Cell", "Trap"}};
  return json::array({LevelJson({"Red", "Blue", "Green", "Yellow", "Purple"}, 20, json::array({trap}),
                                json::array({{{"Ball", "Cyan"}, {"Cell", ""}, {"Need", 500}}}))});
}

class SwipeTest : public RulesTest {
 protected:
  void SetUp() override { LaunchBoard(); }

  /// A fresh game on the test level, its board built and input open. The base board has no
  /// move: these tests swipe on it as it is, so nothing reshuffles it.
  void LaunchBoard() {
    play.ResetScene();
    play.reshuffle.on = false;
    UseLevels(SwipeLevel());
    BuildBoard();
    Run(1.0);
  }
  /// The base board with these cells laid over it; a fresh log and no events.
  void LayCells(const Layout& cells = {}) {
    Lay(cells);
    log.Take();
    TakeEvents();
  }
  /// A swipe as the player's finger names it: "left", "right", "up" or "down".
  void SwipeDir(Cell from, const std::string& dir) {
    rules::SwipeAxis axis{};
    rules::SwipeDirection direction{};
    ASSERT_TRUE(rules::ParseDirection(dir, axis, direction)) << dir;
    Swipe(from.row, from.col, axis, direction);
  }
  SphereId IdAt(Cell c) const {
    const rules::Sphere* s = match().board.FiledAt(c.row, c.col);
    return s ? s->id : rules::kNoSphere;
  }
  Cell CellOf(SphereId id) const {
    const rules::Sphere* s = match().board.Get(id);
    return s ? Cell{s->row, s->col} : Cell{-1, -1};
  }
  /// Every tower's spheres in their order: number, tag, cell and where each stands.
  std::vector<std::vector<std::string>> Snapshot() const {
    std::vector<std::vector<std::string>> out;
    for (int c = 0; c < kTowers; ++c) {
      out.emplace_back();
      for (SphereId id : match().board.Tower(c)) {
        const rules::Sphere* s = match().board.Get(id);
        out.back().push_back(std::to_string(id) + " " + match().board.tags.Text(s->tag) + " " +
                             std::to_string(s->row) + "," + std::to_string(s->col) + " @" +
                             std::to_string(s->slot));
      }
    }
    return out;
  }
  int CountStarting(const std::string& prefix) const {
    const std::vector<LogLine>& lines = log.Pending();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const LogLine& l) { return l.text.rfind(prefix, 0) == 0; }));
  }
  int CountLine(const std::string& text) const {
    const std::vector<LogLine>& lines = log.Pending();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == text; }));
  }
  bool TurnOver() const { return !match().turn.busy && !match().turn.swapOpen; }
  /// The value of the last event of `kind`, or -1.
  int LastValue(EventKind kind) const {
    int value = -1;
    for (const rules::Event& e : match().events.list)
      if (e.kind == kind) value = e.value;
    return value;
  }
};

// ---- swaps that make a line ----

TEST_F(SwipeTest, ASwipeThatMakesALineCountsTheMoveAndScoresIt) {
  struct Case {
    const char* name;
    Layout cells;
    Cell from;
    const char* dir;
    Cell neighbour;
  };
  const Case cases[] = {
      {"a line along a ring, made by a vertical swap",
       {{{5, 0}, "Red"}, {{5, 2}, "Red"}, {{6, 1}, "Red"}},
       {6, 1},
       "down",
       {5, 1}},
      {"a line across the seam, towers 7, 0 and 1",
       {{{5, 7}, "Red"}, {{5, 0}, "Red"}, {{6, 1}, "Red"}},
       {6, 1},
       "down",
       {5, 1}},
      {"a line up a tower, made by a swipe to the right (to the lower tower)",
       {{{3, 0}, "Red"}, {{4, 0}, "Red"}, {{5, 1}, "Red"}},
       {5, 1},
       "right",
       {5, 0}},
      {"a swipe to the right from tower 0 reaches tower 7",
       {{{3, 7}, "Red"}, {{4, 7}, "Red"}, {{5, 0}, "Red"}},
       {5, 0},
       "right",
       {5, 7}},
      {"a swipe to the left from tower 7 reaches tower 0",
       {{{6, 0}, "Red"}, {{7, 0}, "Red"}, {{8, 7}, "Red"}},
       {8, 7},
       "left",
       {8, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) LaunchBoard();
    LayCells(c.cells);
    const SphereId picked = IdAt(c.from), neighbour = IdAt(c.neighbour);
    SwipeDir(c.from, c.dir);
    EXPECT_EQ(match().score.moves, 1);
    EXPECT_EQ(LastValue(EventKind::MoveCounted), 1);
    ASSERT_TRUE(RunUntil([&] { return CellOf(picked) == c.neighbour; }, 0.5));
    EXPECT_EQ(CellOf(neighbour), c.from);
    ASSERT_TRUE(RunUntil([&] { return CountStarting("Total matches found") > 0; }, 1.0));
    EXPECT_EQ(CountLine("Total matches found: 3"), 1);
    EXPECT_EQ(match().score.points, 30);
    EXPECT_TRUE(Logged("Rearranged=False"));
    EXPECT_FALSE(Logged("Reverse swapping now"));
    EXPECT_EQ(match().board.Get(picked), nullptr) << "the swiped sphere was in the line and is cleared";
    EXPECT_EQ(Count(EventKind::SphereCleared), 3);
    EXPECT_TRUE(match().turn.busy);
    ASSERT_TRUE(RunUntil([&] { return TurnOver(); }, 20.0));
    EXPECT_EQ(match().score.moves, 1);
  }
}

/// Swaps across the seam, between towers and up and down a tower.
struct SwapCase {
  const char* name;
  Cell from;
  const char* dir;
  Cell to;
};
const SwapCase kSwapCases[] = {
    {"between towers 1 and 0", {5, 1}, "right", {5, 0}},
    {"between towers 0 and 7", {4, 0}, "right", {4, 7}},
    {"up a tower", {5, 0}, "up", {6, 0}},
    {"down a tower", {5, 7}, "down", {4, 7}},
};

TEST_F(SwipeTest, AFinishedSwapFilesTheSpheresInTheirNewCellsAndChecksLater) {
  for (const SwapCase& c : kSwapCases) {
    SCOPED_TRACE(c.name);
    LayCells();
    const SphereId picked = IdAt(c.from), other = IdAt(c.to);
    SwipeDir(c.from, c.dir);
    EXPECT_EQ(CellOf(picked), c.from) << "filed where it was while it moves";
    EXPECT_EQ(match().board.Get(picked)->slot, rules::kMoving);
    EXPECT_EQ(match().turn.phase, rules::TurnPhase::Swapping);
    ASSERT_TRUE(RunUntil([&] { return CellOf(picked) == c.to; }, 0.5));
    const int64_t filed = clock.frame;
    EXPECT_EQ(CellOf(other), c.from);
    for (SphereId s : {picked, other}) {
      const Cell cell = CellOf(s);
      const std::vector<SphereId>& tower = match().board.Tower(cell.col);
      EXPECT_EQ(match().board.TowerOf(s), cell.col) << "in the tower of its column";
      EXPECT_EQ(std::find(tower.begin(), tower.end(), s) - tower.begin(), cell.row)
          << "at the place of its row";
      EXPECT_EQ(match().board.Get(s)->slot, cell.row) << "standing in its row's slot";
    }
    EXPECT_EQ(probe().swapped(), (std::vector<SphereId>{other, picked}));
    EXPECT_EQ(match().turn.phase, rules::TurnPhase::AwaitingCheck);
    // The check comes RearrangementTime (0.25 s) later, and swaps this lineless pair back.
    ASSERT_TRUE(RunUntil([&] { return CountStarting("Total matches found") > 0; }, 1.0));
    EXPECT_NEAR(static_cast<double>(clock.frame - filed) / 60.0, match().timing.settleTime, 1.5 / 60.0);
    ASSERT_TRUE(RunUntil([&] { return TurnOver(); }, 2.0));
  }
}

// ---- swapping back ----

TEST_F(SwipeTest, ASwapThatMakesNoLineGoesBackAtItsOwnPace) {
  LayCells();
  match().timing.reverseSwapDuration = 0.5f;  // twice the forward swap's duration
  const std::vector<std::vector<std::string>> before = Snapshot();
  SwipeDir({5, 0}, "up");
  ASSERT_TRUE(RunUntil([&] { return Logged("Reverse swapping now"); }, 1.0));
  const int64_t back = clock.frame;
  EXPECT_EQ(LastValue(EventKind::Sound), 2) << "the swap back plays clip 2";
  EXPECT_TRUE(match().turn.swappingBack);
  EXPECT_EQ(match().turn.phase, rules::TurnPhase::SwappingBack);
  TakeEvents();
  Run(0.3);  // past the forward swap's duration, not yet the swap back's
  float along = -1.0f;
  for (const rules::Event& e : match().events.list)
    if (e.kind == EventKind::SwapStep) along = e.t;
  EXPECT_GT(along, 0.1f);
  EXPECT_LT(along, 0.9f);
  EXPECT_EQ(Count(EventKind::SwapLanded), 0);
  ASSERT_TRUE(RunUntil([&] { return TurnOver(); }, 0.5));
  EXPECT_NEAR(static_cast<double>(clock.frame - back) / 60.0, 0.5, 1.5 / 60.0);
  EXPECT_EQ(Snapshot(), before) << "both spheres are back in their cells and slots";
  EXPECT_EQ(match().score.moves, 1) << "a swap back counts nothing";
  EXPECT_FALSE(match().turn.busy);
  EXPECT_EQ(match().turn.phase, rules::TurnPhase::Idle);
  EXPECT_EQ(CountStarting("Total matches found"), 1) << "no check after a swap back";
  Run(1.0);
  EXPECT_EQ(CountStarting("Total matches found"), 1);
  SwipeDir({5, 0}, "up");
  EXPECT_EQ(match().score.moves, 2) << "the player may move again";
}

// ---- refusals ----

TEST_F(SwipeTest, RefusedSwapsLeaveTheBoardAndTheMoveCountAlone) {
  struct Case {
    const char* name;
    Cell from;
    const char* dir;
    std::vector<std::string> logged;
    std::vector<std::string> notLogged;
    std::function<void()> prepare = [] {};
  };
  const Case cases[] = {
      {"down from the bottom row",
       {0, 0},
       "down",
       {"Asked: vertical down 0 0", "Looking for row-1 col0", "Invalid seek"},
       {"TRAP: False"}},
      {"up from the top row", {10, 1}, "up", {"Looking for row11 col1", "Invalid seek"}, {"TRAP: False"}},
      {"a sphere on a trap cell", kTrap, "up", {"trap found", "TRAP: True"}, {}},
      {"a sphere swiped onto a trap cell",
       {kTrap.row + 1, kTrap.col},
       "down",
       {"trap found", "TRAP: True"},
       {}},
      {"no sphere filed under the target cell",
       {5, 0},
       "up",
       {"Looking for row6 col0"},
       {"TRAP: False"},
       [this] {
         match().board.Get(IdAt({6, 0}))->row = 40;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) LaunchBoard();
    LayCells();
    c.prepare();
    const std::vector<std::vector<std::string>> before = Snapshot();
    SwipeDir(c.from, c.dir);
    Run(1.0);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(match().score.moves, 0);
    EXPECT_EQ(Count(EventKind::MoveCounted), 0);
    for (const std::string& line : c.logged) EXPECT_TRUE(Logged(line)) << line;
    for (const std::string& line : c.notLogged) EXPECT_FALSE(Logged(line)) << line;
    EXPECT_EQ(CountStarting("Total matches found"), 0);
    EXPECT_FALSE(match().turn.swapOpen) << "the player may swipe again";
    EXPECT_TRUE(play.TakesMove());
  }
}

TEST_F(SwipeTest, TheNeighbourCellWrapsAroundTheRingButNotUpTheTowers) {
  struct Case {
    rules::SwipeAxis axis;
    rules::SwipeDirection dir;
    Cell from;
    std::string lookingFor;  // "" for an invalid seek
  };
  using A = rules::SwipeAxis;
  using D = rules::SwipeDirection;
  const Case cases[] = {
      {A::Horizontal, D::Right, {5, 3}, "Looking for row5 col2"},
      {A::Horizontal, D::Right, {5, 0}, "Looking for row5 col7"},
      {A::Horizontal, D::Left, {5, 7}, "Looking for row5 col0"},
      {A::Horizontal, D::Left, {5, 3}, "Looking for row5 col4"},
      {A::Vertical, D::Up, {4, 2}, "Looking for row5 col2"},
      {A::Vertical, D::Down, {4, 2}, "Looking for row3 col2"},
      {A::Vertical, D::Up, {10, 2}, ""},
      {A::Vertical, D::Down, {0, 5}, ""},
  };
  for (const Case& c : cases) {
    const std::string asked = std::string(rules::NameOf(c.axis)) + " " + rules::NameOf(c.dir) + " " +
                              std::to_string(c.from.row) + " " + std::to_string(c.from.col);
    SCOPED_TRACE(asked);
    LayCells();
    match().Release();  // the rules' own release: the last swap back is forgotten
    match().Swipe(IdAt(c.from), c.axis, c.dir);
    EXPECT_TRUE(Logged("Asked: " + asked));
    EXPECT_EQ(Logged("Invalid seek"), c.lookingFor.empty());
    if (!c.lookingFor.empty()) {
      EXPECT_TRUE(Logged(c.lookingFor));
      EXPECT_EQ(match().score.moves, 1);
      ASSERT_TRUE(RunUntil([&] { return TurnOver(); }, 2.0)) << "swapped and swapped back";
    } else {
      EXPECT_EQ(match().score.moves, 0);
    }
    match().score.moves = 0;
  }
}

// ---- specials swapped together ----

TEST_F(SwipeTest, SwappedSpecialsSetOffTheirEffect) {
  struct Case {
    const char* name;
    Layout cells;
    Cell from;
    const char* dir;
    std::string line;
  };
  const std::string above = BaseTag(0, 6);  // the plain sphere above (5,0)
  const Case cases[] = {
      {"a colour bomb swiped onto a sphere",
       {{{5, 0}, "ColorBomb"}},
       {5, 0},
       "up",
       "Applying color bomb to objects of color " + above},
      {"a sphere swiped onto a colour bomb",
       {{{5, 0}, "ColorBomb"}},
       {6, 0},
       "down",
       "Applying color bomb to objects of color ColorBomb"},
      {"two colour bombs",
       {{{5, 0}, "ColorBomb"}, {{6, 0}, "ColorBomb"}},
       {5, 0},
       "up",
       "Destroy everything"},
      {"two line clearers",
       {{{5, 0}, "RowClearer:Blue"}, {{6, 0}, "TowerClearer:Red"}},
       {5, 0},
       "up",
       "Destroy 3x3 originating from row6"},
      {"a colour bomb and a line clearer",
       {{{5, 0}, "ColorBomb"}, {{6, 0}, "RowClearer:Red"}},
       {5, 0},
       "up",
       "Applying color bomb to objects of color Red"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) LaunchBoard();
    LayCells(c.cells);
    SwipeDir(c.from, c.dir);
    ASSERT_TRUE(RunUntil([&] { return Logged(c.line); }, 1.0));
    EXPECT_TRUE(match().turn.cleared) << "the turn ends without a swap back";
    EXPECT_EQ(match().turn.phase, rules::TurnPhase::Clearing);
    EXPECT_EQ(match().score.moves, 1);
    if (c.line == "Destroy everything") {
      EXPECT_EQ(match().score.bonusSeconds, kRows * kTowers);
      EXPECT_EQ(match().score.points, 10 * kRows * kTowers);
    }
    if (c.line.rfind("Destroy 3x3", 0) == 0) {
      EXPECT_TRUE(match().turn.threeLines);
    }
    ASSERT_TRUE(RunUntil([&] { return TurnOver() && !match().turn.threeLines; }, 20.0));
    EXPECT_FALSE(Logged("Reverse swapping now"));
  }
}

TEST_F(SwipeTest, ALineClearerSwappedWithAPlainSphereIsAnOrdinarySwap) {
  LayCells({{{5, 0}, "RowClearer:Red"}});
  SwipeDir({5, 0}, "up");
  ASSERT_TRUE(RunUntil([&] { return Logged("Reverse swapping now"); }, 1.0));
  EXPECT_FALSE(match().turn.cleared);
}

// ---- one swap at a time ----

TEST_F(SwipeTest, ASecondSwipeWaitsUntilTheFirstSwapsTurnIsOver) {
  struct Case {
    const char* name;
    Layout cells;
    std::vector<rules::TurnPhase> during;  ///< the phase at each held-back release
  };
  using P = rules::TurnPhase;
  const Case cases[] = {
      {"the first swap makes no line and goes back", {}, {P::Swapping, P::AwaitingCheck, P::SwappingBack}},
      {"the first swap makes a line and clears it",
       {{{5, 0}, "Red"}, {{5, 2}, "Red"}, {{6, 1}, "Red"}},
       {P::Swapping, P::AwaitingCheck, P::Clearing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) LaunchBoard();
    LayCells(c.cells);
    const SphereId second = IdAt({3, 7}), secondNeighbour = IdAt({4, 7});
    SwipeDir({6, 1}, "down");
    EXPECT_EQ(match().score.moves, 1);
    EXPECT_TRUE(match().turn.swapOpen);
    // Released while the first swap is still moving, then while its check is pending, then
    // (no line) while it goes back or (a line) while the cascade runs: as a finger does, a
    // release that counts swipes the second sphere.
    for (size_t attempt = 0; attempt < c.during.size(); ++attempt) {
      Run(0.2);
      EXPECT_EQ(match().turn.phase, c.during[attempt]) << "attempt " << attempt;
      EXPECT_FALSE(play.TakesMove()) << "attempt " << attempt;
      if (play.Released()) match().SwipeCell(3, 7, rules::SwipeAxis::Vertical, rules::SwipeDirection::Up);
      EXPECT_EQ(match().score.moves, 1) << "attempt " << attempt;
    }
    EXPECT_EQ(CellOf(second), (Cell{3, 7}));
    EXPECT_EQ(CellOf(secondNeighbour), (Cell{4, 7}));
    ASSERT_TRUE(RunUntil([&] { return TurnOver(); }, 20.0));
    EXPECT_EQ(CellOf(second), (Cell{3, 7})) << "no swap was started by the held-back releases";
    SwipeDir({3, 7}, "up");
    EXPECT_EQ(match().score.moves, 2) << "once the turn is over the next swipe counts";
    ASSERT_TRUE(RunUntil([&] { return TurnOver(); }, 20.0));
  }
}

// ---- through the driver: the finger, the screen, the keys ----

class SwipeOnScreen : public DriverTest {
 protected:
  void SetUp() override { LaunchBoard(); }
  void LaunchBoard() {
    reshuffle = false;  // the base board has no move, and input opens on it
    Launch(SwipeLevel());
    BuildBoard();
    Advance(1.0);
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
  }
  /// The base board with these cells laid over it; a fresh log.
  void Lay(const Layout& cells = {}) {
    LayTags(cells);
    Log();
  }
  json Swipe(Cell from, const std::string& dir) {
    return Cmd({{"cmd", "swipe"}, {"row", from.row}, {"col", from.col}, {"dir", dir}});
  }
  json Drag(glm::vec2 from, glm::vec2 to) {
    return Cmd({{"cmd", "drag"}, {"from", {from.x, from.y}}, {"to", {to.x, to.y}}, {"frames", 4}});
  }
  GameObject* At(Cell c) { return Controller().SphereAt(c.row, c.col); }
  glm::vec2 ScreenOf(Cell c) {
    const glm::vec3 s = Camera::Main(GameWorld())->WorldToScreenPoint(At(c)->position());
    return {s.x, s.y};
  }
  /// Every tower's spheres: name, tag and cell, in the tower's order.
  std::vector<std::vector<std::string>> Snapshot() {
    std::vector<std::vector<std::string>> out;
    const json st = State();
    for (const json& tower : st["towers"]) {
      out.emplace_back();
      for (const json& s : tower)
        out.back().push_back(s["name"].get<std::string>() + " " + s["tag"].get<std::string>() + " " +
                             s["row"].dump() + "," + s["col"].dump());
    }
    return out;
  }
  bool TurnOver() { return !Rules().turn.busy && !Rules().turn.swapOpen; }
  bool AdvanceUntil(const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
};

TEST_F(SwipeOnScreen, AMoveIsCountedAndShownBeforeTheSwapMoves) {
  Lay();
  Cmd({{"cmd", "set"}, {"field", "moveCount"}, {"value", 4}});
  const Ref<GameObject> picked = At({5, 0});
  const glm::vec3 at = picked->position();
  Swipe({5, 0}, "up");
  EXPECT_EQ(Rules().score.moves, 5);
  EXPECT_EQ(State()["labels"]["movestext"], "5/20");
  EXPECT_NEAR(glm::distance(picked->position(), at), 0.0f, 1e-5f);
}

TEST_F(SwipeOnScreen, ASwapIsShownFromWhereTheSpheresStandAndBackAtItsOwnPace) {
  for (const SwapCase& c : kSwapCases) {
    SCOPED_TRACE(c.name);
    Lay();
    Rules().timing.reverseSwapDuration = 0.5f;  // twice the forward swap's duration
    const Ref<GameObject> picked = At(c.from), other = At(c.to);
    const glm::vec3 pickedAt = picked->position(), otherAt = other->position();
    Swipe(c.from, c.dir);
    EXPECT_NEAR(glm::distance(picked->position(), pickedAt), 0.0f, 1e-5f)
        << "the slide starts where they stand";
    const rules::SphereId id = Controller().view->SphereOf(picked.Get());
    auto cellOf = [&] {
      const rules::Sphere* s = Rules().board.Get(id);
      return Cell{s->row, s->col};
    };
    ASSERT_TRUE(AdvanceUntil([&] { return cellOf() == c.to; }, 0.5));
    EXPECT_NEAR(glm::distance(picked->position(), otherAt), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(other->position(), pickedAt), 0.0f, 1e-5f);
    for (const Ref<GameObject>& s : {picked, other}) {
      const rules::Sphere* rs = Rules().board.Get(Controller().view->SphereOf(s.Get()));
      EXPECT_EQ(s->parent(), Controller().view->Tower(rs->col)) << "a child of the tower of its column";
      EXPECT_EQ(s->GetSiblingIndex(), rs->row) << "at the sibling index of its row";
    }
    // No line: the check swaps the pair back, at the swap back's pace.
    ASSERT_TRUE(AdvanceUntil([&] { return Rules().turn.swappingBack; }, 1.0));
    Advance(0.3);  // past the forward swap's duration, not yet the swap back's
    const float along = glm::distance(other->position(), pickedAt) / glm::distance(pickedAt, otherAt);
    EXPECT_GT(along, 0.1f);
    EXPECT_LT(along, 0.9f);
    ASSERT_TRUE(AdvanceUntil([&] { return TurnOver(); }, 0.5));
    EXPECT_NEAR(glm::distance(picked->position(), pickedAt), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(other->position(), otherAt), 0.0f, 1e-5f);
    EXPECT_EQ(State()["sfx"].back(), 2) << "the swap back plays clip 2";
  }
}

TEST_F(SwipeOnScreen, DragsThatAreNoSwipeLeaveTheBoardAndTheMoveCountAlone) {
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> logged;
    std::vector<std::string> notLogged;
    std::function<void()> prepare = [] {};
  };
  const glm::vec2 off{540.0f, 1780.0f};  // above the board
  // Whole pixels, so that the travel is exactly what the case says.
  auto on = [this](Cell c) { return glm::round(ScreenOf(c)); };
  const Case cases[] = {
      {"a press off the spheres",
       [this, off] { Drag(off, off + glm::vec2(120.0f, 0.0f)); },
       {"inside detect object"},
       {"Right Swipe"}},
      {"a press off the spheres ending on one",
       [this, off] {
         Drag(glm::vec2(ScreenOf({5, 0}).x, off.y), ScreenOf({5, 0}));
       },
       {"inside detect object"},
       {"Down Swipe"}},
      {"a travel of exactly the threshold",
       [this, on] {
         Drag(on({5, 0}), on({5, 0}) + glm::vec2(50, 0));
       },
       {"Swiped object: Sphere"},
       {"Right Swipe"}},
      {"a diagonal drag",
       [this, on] {
         Drag(on({5, 0}), on({5, 0}) + glm::vec2(70, 70));
       },
       {"Swiped object: Sphere"},
       {"Right Swipe", "Up Swipe"}},
      {"a sphere whose tag cannot be picked",
       [this] {
         Swipe({5, 0}, "up");
       },
       {"Sphere has tag: Stone"},
       {"Swiped object: Sphere", "Up Swipe"},
       [this] {
         At({5, 0})->tag = "Stone";
       }},
      {"a swipe while pointer input is closed",
       [this] {
         Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", false}});
         Swipe({5, 0}, "up");
       },
       {},
       {"inside detect object"}},
      {"a swipe while a cascade is under way",
       [this] {
         Cmd({{"cmd", "set"}, {"field", "inProcess"}, {"value", true}});
         Swipe({5, 0}, "up");
       },
       {},
       {"inside detect object"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) LaunchBoard();
    Lay();
    c.prepare();
    const json labelsBefore = State()["labels"];
    const std::vector<std::vector<std::string>> before = Snapshot();
    c.act();
    Advance(1.0);
    const std::vector<std::string> lines = Log();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Rules().score.moves, 0);
    EXPECT_EQ(State()["labels"]["movestext"], labelsBefore["movestext"]);
    for (const std::string& line : c.logged) EXPECT_TRUE(Has(lines, line)) << line;
    for (const std::string& line : c.notLogged) EXPECT_FALSE(Has(lines, line)) << line;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Total matches found", 0) == 0; }),
              0);
  }
}

TEST_F(SwipeOnScreen, TheUpArrowRunsTheRowCheckerWhetherOrNotAGameRuns) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open);
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", open}});
    Log();
    Cmd({{"cmd", "key"}, {"key", "UpArrow"}});
    const std::vector<std::string> lines = Log();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Checking mismatches"), 1);
  }
}

}  // namespace
}  // namespace spindle::testing
