// The player's move through the driver: a swipe picks the sphere under the press point,
// finds its neighbour (rows wrap, towers do not), counts the move and swaps; a swap that
// makes no line goes back; refused swipes leave everything as it was; specials swapped
// together set off their effect; input waits while a swap's turn is under way.
#include <algorithm>
#include <functional>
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

/// The trap cell of the test level; tower 7 faces the camera.
constexpr Cell kTrap{2, 7};

class SwipeTest : public DriverTest {
 protected:
  void SetUp() override { LaunchBoard(); }

  void LaunchBoard() {
    // The base board has no move, and input opens on it: these tests swipe on it as it is.
    reshuffle = false;
    json trap = {{"Coordinates", "2,7"}, {"Type", "Blue"}, {"Cell", "Trap"}};
    Launch(json::array({LevelJson({"Red", "Blue", "Green", "Yellow", "Purple"}, 20, json::array({trap}),
                                  json::array({{{"Ball", "Cyan"}, {"Cell", ""}, {"Need", 500}}}))}));
    BuildBoard();
    Advance(1.0);
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
  }

  /// The base board with these cells laid over it; a fresh log.
  void Lay(const Layout& cells = {}) {
    LayTags(cells);
    seen.clear();
    Collect();
    seen.clear();
  }

  json Swipe(Cell from, const std::string& dir, float pixels = 80.0f) {
    return Cmd({{"cmd", "swipe"}, {"row", from.row}, {"col", from.col}, {"dir", dir}, {"pixels", pixels}});
  }
  json Drag(glm::vec2 from, glm::vec2 to) {
    return Cmd({{"cmd", "drag"}, {"from", {from.x, from.y}}, {"to", {to.x, to.y}}, {"frames", 4}});
  }
  glm::vec2 ScreenOf(Cell c) {
    const glm::vec3 s = Camera::Main(GameWorld())->WorldToScreenPoint(At(c)->position());
    return {s.x, s.y};
  }

  /// The live sphere filed under a cell.
  GameObject* At(Cell cell) {
    for (int t = 0; t < kTowers; ++t) {
      GameObject* tower = Board().Tower(t);
      for (int i = 0; i < tower->childCount(); ++i) {
        GameObject* child = tower->GetChild(i);
        const auto* s = child->GetComponent<SphereScript>();
        if (s && s->row == cell.row && s->col == cell.col && !child->destroyPending()) return child;
      }
    }
    return nullptr;
  }
  Cell CellOf(const Ref<GameObject>& o) {
    const auto* s = o->GetComponent<SphereScript>();
    return {s->row, s->col};
  }

  /// Every tower's children: name, tag and cell, in child order.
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

  void Collect() {
    const json answer = Cmd({{"cmd", "log"}});
    for (const json& l : answer["lines"]) seen.push_back(l["text"].get<std::string>());
  }
  bool Saw(const std::string& text) {
    Collect();
    return std::find(seen.begin(), seen.end(), text) != seen.end();
  }
  int CountStarting(const std::string& prefix) {
    Collect();
    return static_cast<int>(std::count_if(seen.begin(), seen.end(),
                                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
  /// Advances frame by frame until `done` holds; false if it never did within `seconds`.
  bool AdvanceUntil(const std::function<bool()>& done, double seconds) {
    const int frames = static_cast<int>(seconds * 60.0);
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  bool TurnOver() { return !Board().inProcess && !Board().swapTurnOpen; }

  std::vector<std::string> seen;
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
    Lay(c.cells);
    const Ref<GameObject> picked = At(c.from), neighbour = At(c.neighbour);
    Swipe(c.from, c.dir);
    EXPECT_EQ(Board().moveCount, 1);
    EXPECT_EQ(State()["labels"]["movestext"], "1/20");
    ASSERT_TRUE(AdvanceUntil(
        [&] { return CellOf(picked).row == c.neighbour.row && CellOf(picked).col == c.neighbour.col; }, 0.5));
    EXPECT_EQ(CellOf(neighbour).row, c.from.row);
    EXPECT_EQ(CellOf(neighbour).col, c.from.col);
    ASSERT_TRUE(AdvanceUntil([&] { return CountStarting("Total matches found") > 0; }, 1.0));
    EXPECT_TRUE(Saw("Total matches found: 3"));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "Total matches found: 3"), 1);
    EXPECT_EQ(Board().currentPoints, 30);
    EXPECT_TRUE(Saw("Rearranged=False"));
    EXPECT_FALSE(Saw("Reverse swapping now"));
    EXPECT_FALSE(picked) << "the swiped sphere was in the line and is cleared";
    EXPECT_TRUE(Board().inProcess);
    ASSERT_TRUE(AdvanceUntil([&] { return TurnOver(); }, 20.0));
    EXPECT_EQ(Board().moveCount, 1);
  }
}

TEST_F(SwipeTest, AFinishedSwapFilesTheSpheresInTheirNewCellsAndChecksLater) {
  struct Case {
    const char* name;
    Cell from;
    const char* dir;
    Cell to;
  };
  const Case cases[] = {
      {"between towers 1 and 0", {5, 1}, "right", {5, 0}},
      {"between towers 0 and 7", {4, 0}, "right", {4, 7}},
      {"up a tower", {5, 0}, "up", {6, 0}},
      {"down a tower", {5, 7}, "down", {4, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay();
    const Ref<GameObject> picked = At(c.from), other = At(c.to);
    const glm::vec3 pickedAt = picked->position(), otherAt = other->position();
    Swipe(c.from, c.dir);
    EXPECT_NEAR(glm::distance(picked->position(), pickedAt), 0.0f, 1e-5f)
        << "the animation starts where they stand";
    ASSERT_TRUE(
        AdvanceUntil([&] { return CellOf(picked).col == c.to.col && CellOf(picked).row == c.to.row; }, 0.5));
    const int64_t filed = GameWorld().frame();
    EXPECT_EQ(CellOf(other).row, c.from.row);
    EXPECT_EQ(CellOf(other).col, c.from.col);
    EXPECT_NEAR(glm::distance(picked->position(), otherAt), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(other->position(), pickedAt), 0.0f, 1e-5f);
    for (const Ref<GameObject>& s : {picked, other}) {
      EXPECT_EQ(s->parent(), Board().Tower(CellOf(s).col)) << "a child of the tower of its column";
      EXPECT_EQ(s->GetSiblingIndex(), CellOf(s).row) << "at the sibling index of its row";
    }
    EXPECT_TRUE(Board().TwoSwipedOnes.size() == 2 && Board().TwoSwipedOnes[0] == other &&
                Board().TwoSwipedOnes[1] == picked);
    // The check comes RearrangementTime (0.25 s) later, and swaps this lineless pair back.
    ASSERT_TRUE(AdvanceUntil([&] { return CountStarting("Total matches found") > 0; }, 1.0));
    EXPECT_NEAR(static_cast<double>(GameWorld().frame() - filed) / 60.0,
                Board().rearrangement()->RearrangementTime, 1.5 / 60.0);
    ASSERT_TRUE(AdvanceUntil([&] { return TurnOver(); }, 2.0));
  }
}

TEST_F(SwipeTest, AMoveIsCountedAndShownBeforeTheSwapMoves) {
  Lay();
  Cmd({{"cmd", "set"}, {"field", "moveCount"}, {"value", 4}});
  const Ref<GameObject> picked = At({5, 0});
  const glm::vec3 at = picked->position();
  Swipe({5, 0}, "up");
  EXPECT_EQ(Board().moveCount, 5);
  EXPECT_EQ(State()["labels"]["movestext"], "5/20");
  EXPECT_NEAR(glm::distance(picked->position(), at), 0.0f, 1e-5f);
}

// ---- swapping back ----

TEST_F(SwipeTest, ASwapThatMakesNoLineGoesBackAtItsOwnPace) {
  Lay();
  Board().reverseSwapDuration = 0.5f;  // twice the forward swap's duration
  const Ref<GameObject> picked = At({5, 0}), other = At({6, 0});
  const glm::vec3 pickedAt = picked->position(), otherAt = other->position();
  const std::vector<std::vector<std::string>> before = Snapshot();
  Swipe({5, 0}, "up");
  ASSERT_TRUE(AdvanceUntil([&] { return Saw("Reverse swapping now"); }, 1.0));
  EXPECT_EQ(State()["sfx"].back(), 2) << "the swap back plays clip 2";
  EXPECT_TRUE(Board().reverseSwap);
  Advance(0.3);  // past the forward swap's duration, not yet the swap back's
  const float along = glm::distance(other->position(), otherAt) / glm::distance(pickedAt, otherAt);
  EXPECT_GT(along, 0.1f);
  EXPECT_LT(along, 0.9f);
  ASSERT_TRUE(AdvanceUntil([&] { return TurnOver(); }, 0.5));
  EXPECT_NEAR(glm::distance(picked->position(), pickedAt), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(other->position(), otherAt), 0.0f, 1e-5f);
  EXPECT_EQ(Snapshot(), before) << "both spheres are back in their cells";
  EXPECT_EQ(Board().moveCount, 1) << "a swap back counts nothing";
  EXPECT_EQ(State()["labels"]["movestext"], "1/20");
  EXPECT_FALSE(Board().inProcess);
  EXPECT_EQ(CountStarting("Total matches found"), 1) << "no check after a swap back";
  Advance(1.0);
  EXPECT_EQ(CountStarting("Total matches found"), 1);
  Swipe({5, 0}, "up");
  EXPECT_EQ(Board().moveCount, 2) << "the player may move again";
}

// ---- refusals ----

TEST_F(SwipeTest, RefusedSwipesLeaveTheBoardAndTheMoveCountAlone) {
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
      {"down from the bottom row",
       [this] {
         Swipe({0, 0}, "down");
       },
       {"Down Swipe", "Asked: vertical down 0 0", "Looking for row-1 col0", "Invalid seek"},
       {}},
      {"up from the top row",
       [this] {
         Swipe({10, 1}, "up");
       },
       {"Up Swipe", "Looking for row11 col1", "Invalid seek"},
       {}},
      {"a sphere on a trap cell", [this] { Swipe(kTrap, "up"); }, {"trap found", "TRAP: True"}, {}},
      {"a sphere swiped onto a trap cell",
       [this] {
         Swipe({kTrap.row + 1, kTrap.col}, "down");
       },
       {"trap found", "TRAP: True"},
       {}},
      {"a sphere whose tag cannot be picked",
       [this] {
         Swipe({5, 0}, "up");
       },
       {"Sphere has tag: Stone"},
       {"Swiped object: Sphere", "Up Swipe"},
       [this] {
         At({5, 0})->tag = "Stone";
       }},
      {"no sphere filed under the target cell",
       [this] {
         Swipe({5, 0}, "up");
       },
       {"Up Swipe", "Looking for row6 col0"},
       {"TRAP: False"},
       [this] {
         At({6, 0})->GetComponent<SphereScript>()->row = 40;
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
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Board().moveCount, 0);
    EXPECT_EQ(State()["labels"]["movestext"], labelsBefore["movestext"]);
    for (const std::string& line : c.logged) EXPECT_TRUE(Saw(line)) << line;
    for (const std::string& line : c.notLogged) EXPECT_FALSE(Saw(line)) << line;
    EXPECT_EQ(CountStarting("Total matches found"), 0);
    if (Saw("TRAP: True")) {
      EXPECT_FALSE(Board().swapTurnOpen) << "the player may swipe again";
    }
  }
}

TEST_F(SwipeTest, TheNeighbourCellWrapsAroundTheRingButNotUpTheTowers) {
  struct Case {
    const char* side;
    const char* dir;
    Cell from;
    std::string lookingFor;  // "" for an invalid seek
  };
  const Case cases[] = {
      {"horizontal", "right", {5, 3}, "Looking for row5 col2"},
      {"horizontal", "right", {5, 0}, "Looking for row5 col7"},
      {"horizontal", "left", {5, 7}, "Looking for row5 col0"},
      {"horizontal", "left", {5, 3}, "Looking for row5 col4"},
      {"vertical", "up", {4, 2}, "Looking for row5 col2"},
      {"vertical", "down", {4, 2}, "Looking for row3 col2"},
      {"vertical", "up", {10, 2}, ""},
      {"vertical", "down", {0, 5}, ""},
  };
  Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", false}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.side) + " " + c.dir + " from " + std::to_string(c.from.row) + "," +
                 std::to_string(c.from.col));
    Lay();
    SwipeMatch& sm = Board();
    sm.swippedObject = At(c.from);
    const SwipeAxis side =
        std::string_view(c.side) == "horizontal" ? SwipeAxis::Horizontal : SwipeAxis::Vertical;
    const std::string_view dir = c.dir;
    sm.swipeType = side;
    sm.reverseSwap = false;
    sm.DetectNeighbor(side,
                      dir == "right"  ? SwipeDirection::Right
                      : dir == "left" ? SwipeDirection::Left
                      : dir == "up"   ? SwipeDirection::Up
                                      : SwipeDirection::Down,
                      c.from.row, c.from.col);
    EXPECT_TRUE(Saw("Asked: " + std::string(c.side) + " " + c.dir + " " + std::to_string(c.from.row) + " " +
                    std::to_string(c.from.col)));
    EXPECT_EQ(Saw("Invalid seek"), c.lookingFor.empty());
    if (!c.lookingFor.empty()) {
      EXPECT_TRUE(Saw(c.lookingFor));
      EXPECT_EQ(sm.moveCount, 1);
      ASSERT_TRUE(AdvanceUntil([&] { return TurnOver(); }, 2.0)) << "swapped and swapped back";
    } else {
      EXPECT_EQ(sm.moveCount, 0);
    }
    sm.moveCount = 0;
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
    Lay(c.cells);
    Swipe(c.from, c.dir);
    ASSERT_TRUE(AdvanceUntil([&] { return Saw(c.line); }, 1.0));
    EXPECT_TRUE(Board().rearranged) << "the turn ends without a swap back";
    EXPECT_EQ(Board().moveCount, 1);
    if (c.line == "Destroy everything") {
      EXPECT_EQ(Board().addedTime, kRows * kTowers);
      EXPECT_EQ(Board().currentPoints, 10 * kRows * kTowers);
    }
    if (c.line.rfind("Destroy 3x3", 0) == 0) {
      EXPECT_TRUE(Board().in3line);
    }
    ASSERT_TRUE(AdvanceUntil([&] { return TurnOver() && !Board().in3line; }, 20.0));
    EXPECT_FALSE(Saw("Reverse swapping now"));
  }
}

TEST_F(SwipeTest, ALineClearerSwappedWithAPlainSphereIsAnOrdinarySwap) {
  Lay({{{5, 0}, "RowClearer:Red"}});
  Swipe({5, 0}, "up");
  ASSERT_TRUE(AdvanceUntil([&] { return Saw("Reverse swapping now"); }, 1.0));
  EXPECT_FALSE(Board().rearranged);
}

// ---- one swap at a time ----

TEST_F(SwipeTest, ASecondSwipeWaitsUntilTheFirstSwapsTurnIsOver) {
  struct Case {
    const char* name;
    Layout cells;
  };
  const Case cases[] = {
      {"the first swap makes no line and goes back", {}},
      {"the first swap makes a line and clears it", {{{5, 0}, "Red"}, {{5, 2}, "Red"}, {{6, 1}, "Red"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) LaunchBoard();
    Lay(c.cells);
    const Ref<GameObject> second = At({3, 7}), secondNeighbour = At({4, 7});
    Swipe({6, 1}, "down");
    EXPECT_EQ(Board().moveCount, 1);
    EXPECT_TRUE(Board().swapTurnOpen);
    // Released while the first swap is still moving, then while its check is pending,
    // then (no line) while it goes back or (a line) while the cascade runs.
    for (int attempt = 0; attempt < 3; ++attempt) {
      Swipe({3, 7}, "up");
      EXPECT_EQ(Board().moveCount, 1) << "attempt " << attempt;
      Advance(0.12);
    }
    EXPECT_EQ(CellOf(second).row, 3);
    EXPECT_EQ(CellOf(secondNeighbour).row, 4);
    ASSERT_TRUE(AdvanceUntil([&] { return TurnOver(); }, 20.0));
    ASSERT_TRUE(second && secondNeighbour);
    EXPECT_EQ(CellOf(second).row, 3) << "no swap was started by the held-back releases";
    Swipe({3, 7}, "up");
    EXPECT_EQ(Board().moveCount, 2) << "once the turn is over the next swipe counts";
    ASSERT_TRUE(AdvanceUntil([&] { return TurnOver(); }, 20.0));
  }
}

// ---- keys ----

TEST_F(SwipeTest, TheUpArrowRunsTheRowCheckerWhetherOrNotAGameRuns) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open);
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", open}});
    seen.clear();
    Collect();
    seen.clear();
    Cmd({{"cmd", "key"}, {"key", "UpArrow"}});
    EXPECT_EQ(CountStarting("Checking mismatches"), 1);
  }
}

}  // namespace
}  // namespace spindle::testing
