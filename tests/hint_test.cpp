// The hint: after five seconds at rest with no touch, the two spheres of a swap that makes a
// line pulse (their inner objects only); a swap round the back of the cylinder gets an arrow
// that shows which way to turn the view; any touch ends it. The driver's `hint` answers the
// swap the game would show.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/rules/moves.h"
#include "game/view/board_view.h"
#include "game/view/looks.h"
#include "game/view/move_hint.h"
#include "game/view/sphere_pulse.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

/// Above the board: a touch there picks no sphere.
constexpr float kOffX = 540.0f, kOffY = 1780.0f;

class HintTest : public DriverTest {
 protected:
  void SetUp() override {
    reshuffle = false;  // some boards here have no move on purpose
    Launch(json::array({LevelJson({"Red", "Blue", "Green", "Yellow", "Purple"}, 20, json::array(),
                                  json::array({{{"Ball", "Cyan"}, {"Cell", ""}, {"Need", 500}}}))}));
    BuildBoard();
    Advance(1.0);
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
    Frames(1);
  }
  json Hint() { return Cmd({{"cmd", "hint"}}); }
  /// The two cells a swipe answer names: the swiped sphere's and its neighbour's.
  std::set<Cell> CellsOf(const json& hint) {
    int toRow = 0, toCol = 0;
    EXPECT_TRUE(rules::SwipeTarget(kTowers, kRows, hint["row"], hint["col"], hint["dir"].get<std::string>(),
                                   toRow, toCol));
    return {Cell{hint["row"], hint["col"]}, Cell{toRow, toCol}};
  }
  GameObject* SphereAt(Cell c) { return Controller().SphereInRow(c.col, c.row); }
  /// The swaps that make a line on the board as it stands.
  std::vector<rules::Move> Moves() { return Play().finder.FindMoves(Rules()); }
  std::vector<glm::vec3> InnerScales(Cell c) {
    std::vector<glm::vec3> out;
    GameObject* sphere = SphereAt(c);
    for (int i = 0; i < sphere->childCount(); ++i)
      if (IsInnerObject(*sphere->GetChild(i))) out.push_back(sphere->GetChild(i)->localScale);
    return out;
  }
  bool Shown() { return Hint()["shown"].get<bool>(); }
  bool ArrowShown(const char* name) {
    return !driver->Command({{"cmd", "locate"}, {"name", name}}).contains("error");
  }
  /// A drag from above the board across `pixels` to the right (negative: to the left), then
  /// time for the view to settle.
  /// A short flick off the board: the view turns one tower the finger's way.
  void TurnView(float pixels) {
    Cmd({{"cmd", "drag"}, {"from", {kOffX, kOffY}}, {"to", {kOffX + pixels, kOffY}}, {"frames", 3}});
    Advance(0.5);
  }
};

TEST_F(HintTest, ABoardWithOneMoveGetsThatMoveAndSwipingItMakesALine) {
  // Towers 7, 0 and 1 face the camera; red appears only where a case puts it.
  struct Case {
    const char* name;
    Layout cells;
    std::set<Cell> pair;
  };
  const Case cases[] = {
      {"down a tower, the line round the seam",
       {{{5, 7}, "Red"}, {{5, 1}, "Red"}, {{6, 0}, "Red"}},
       {{6, 0}, {5, 0}}},
      {"along a ring, up a tower", {{{2, 0}, "Red"}, {{3, 0}, "Red"}, {{4, 1}, "Red"}}, {{4, 1}, {4, 0}}},
      {"with a partner round the side",
       {{{3, 7}, "Red"}, {{3, 0}, "Red"}, {{3, 2}, "Red"}},
       {{3, 2}, {3, 1}}},
  };
  for (const Case& c : cases) {
    SetUp();
    LayTags(c.cells);
    ASSERT_EQ(Moves().size(), 1u) << c.name << ": the fixture has one move";
    const json hint = Hint();
    ASSERT_FALSE(hint.contains("none")) << c.name;
    EXPECT_TRUE(hint["visible"].get<bool>()) << c.name;
    EXPECT_FALSE(hint.contains("orbit")) << c.name;
    EXPECT_EQ(CellsOf(hint), c.pair) << c.name << ": " << hint.dump();
    Log();
    Cmd({{"cmd", "swipe"}, {"row", hint["row"]}, {"col", hint["col"]}, {"dir", hint["dir"]}});
    Advance(1.0);
    const std::vector<std::string> lines = Log();
    EXPECT_TRUE(Has(lines, "Total matches found: 3")) << c.name;
    EXPECT_FALSE(Has(lines, "Reverse swapping now")) << c.name;
    EXPECT_EQ(Rules().score.moves, 1) << c.name;
  }
}

TEST_F(HintTest, OfTwoMovesInViewTheOneNearerTheMiddleOfTheScreen) {
  // One swap at the foot of tower 0 (first in board order), one halfway up it.
  LayTags({{{0, 7}, "Red"},
           {{0, 1}, "Red"},
           {{1, 0}, "Red"},
           {{5, 7}, "Cyan"},
           {{5, 1}, "Cyan"},
           {{6, 0}, "Cyan"}});
  ASSERT_EQ(Moves().size(), 2u);
  EXPECT_EQ(CellsOf(Hint()), (std::set<Cell>{{5, 0}, {6, 0}}));
}

TEST_F(HintTest, AMoveFreeBoardGetsNone) {
  LayTags({});
  const json hint = Hint();
  EXPECT_EQ(hint, (json{{"ok", true}, {"none", true}, {"shown", false}}));
  Advance(6.0);
  EXPECT_FALSE(Shown()) << "nothing to show after the idle time either";
  EXPECT_FALSE(ArrowShown("HintOrbitLeft"));
  EXPECT_FALSE(ArrowShown("HintOrbitRight"));
}

TEST_F(HintTest, AfterFiveIdleSecondsTheTwoSpheresPulseUntilATouch) {
  LayTags({{{5, 7}, "Red"}, {{5, 1}, "Red"}, {{6, 0}, "Red"}});
  const Cell a{6, 0}, b{5, 0}, other{7, 0};
  const std::vector<glm::vec3> baseA = InnerScales(a), baseB = InnerScales(b), baseOther = InnerScales(other);
  ASSERT_EQ(baseA.size(), 1u);
  GameObject* sphere = SphereAt(a);
  const glm::vec3 position = sphere->localPosition, scale = sphere->localScale, euler = sphere->eulerAngles();
  const int sibling = sphere->GetSiblingIndex();
  const json hashBefore = Cmd({{"cmd", "hash"}})["hash"];

  Advance(4.8);
  EXPECT_FALSE(Shown()) << "not before five seconds";
  EXPECT_EQ(InnerScales(a), baseA);
  Advance(0.5);
  ASSERT_TRUE(Shown());
  bool grewA = false, grewB = false;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    grewA = grewA || InnerScales(a)[0].x > baseA[0].x * 1.05f;
    grewB = grewB || InnerScales(b)[0].x > baseB[0].x * 1.05f;
    EXPECT_EQ(InnerScales(other), baseOther) << "only the hinted pair pulses";
  }
  EXPECT_TRUE(grewA);
  EXPECT_TRUE(grewB);
  // The sphere itself, its cell and the course of the game are untouched.
  EXPECT_EQ(sphere->localPosition, position);
  EXPECT_EQ(sphere->localScale, scale);
  EXPECT_EQ(sphere->eulerAngles(), euler);
  EXPECT_EQ(sphere->GetSiblingIndex(), sibling);
  EXPECT_EQ(sphere->tag, "Red");
  EXPECT_EQ(Cmd({{"cmd", "hash"}})["hash"], hashBefore);

  // A touch anywhere, here off the board, ends it and gives the shapes their size back.
  Cmd({{"cmd", "press"}, {"x", kOffX}, {"y", kOffY}});
  EXPECT_FALSE(Shown());
  EXPECT_EQ(InnerScales(a), baseA);
  EXPECT_EQ(InnerScales(b), baseB);
  Cmd({{"cmd", "release"}, {"x", kOffX}, {"y", kOffY}});
  Advance(4.5);
  EXPECT_FALSE(Shown()) << "the idle time starts again at the touch";
  Advance(1.0);
  EXPECT_TRUE(Shown());
}

TEST_F(HintTest, NoHintWhileATurnRunsOrInputIsClosed) {
  LayTags({{{5, 7}, "Red"}, {{5, 1}, "Red"}, {{6, 0}, "Red"}});
  Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", false}});
  Advance(6.0);
  EXPECT_FALSE(Shown()) << "input closed";
  Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
  Cmd({{"cmd", "set"}, {"field", "inProcess"}, {"value", true}});
  Advance(6.0);
  EXPECT_FALSE(Shown()) << "a turn under way";
  Cmd({{"cmd", "set"}, {"field", "inProcess"}, {"value", false}});
  Advance(5.2);
  EXPECT_TRUE(Shown());
}

TEST_F(HintTest, AMoveRoundTheBackShowsWhichWayToTurnTheView) {
  struct Case {
    const char* name;
    Layout cells;
    Cell target;  ///< a sphere of the only move
  };
  const Case cases[] = {
      {"towers 3 to 5, swap in tower 5", {{{5, 3}, "Red"}, {{5, 4}, "Red"}, {{6, 5}, "Red"}}, {6, 5}},
      {"towers 3 to 5, swap in tower 3", {{{5, 4}, "Red"}, {{5, 5}, "Red"}, {{6, 3}, "Red"}}, {6, 3}},
  };
  std::set<std::string> ways;
  for (const Case& c : cases) {
    for (int way : {1, -1}) {
      SetUp();
      LayTags(c.cells);
      const json hint = Hint();
      ASSERT_FALSE(hint.contains("none")) << c.name;
      EXPECT_FALSE(hint["visible"].get<bool>()) << c.name;
      ASSERT_TRUE(hint.contains("orbit")) << c.name;
      const std::string orbit = hint["orbit"];
      ways.insert(orbit);
      const char* arrow = orbit == "right" ? "HintOrbitRight" : "HintOrbitLeft";
      const char* otherArrow = orbit == "right" ? "HintOrbitLeft" : "HintOrbitRight";
      Advance(5.2);
      EXPECT_TRUE(Shown()) << c.name;
      EXPECT_TRUE(ArrowShown(arrow)) << c.name;
      EXPECT_FALSE(ArrowShown(otherArrow)) << c.name;
      // Three towers' turn (45 degrees each) the way the arrow says brings the move to the front;
      // the same turn the other way does not.
      const float pixels = (orbit == "right" ? 40.0f : -40.0f) * static_cast<float>(way);
      for (int i = 0; i < 3; ++i) TurnView(pixels);
      EXPECT_FALSE(ArrowShown(arrow)) << c.name << ": the drag ended the hint";
      const json at = Cmd({{"cmd", "locate"}, {"row", c.target.row}, {"col", c.target.col}});
      EXPECT_EQ(at["visible"].get<bool>(), way == 1)
          << c.name << " turned " << (way == 1 ? "as shown" : "the other way");
      if (way == 1) {
        const json again = Hint();
        EXPECT_TRUE(again["visible"].get<bool>()) << c.name;
        EXPECT_FALSE(again.contains("orbit")) << c.name;
      }
    }
  }
  EXPECT_EQ(ways, (std::set<std::string>{"left", "right"})) << "the two cases lie on either side";
}

/// Three of `tag` up tower `col` once rows 4 and 5 swap: the only swap it gives stays in
/// that tower.
Layout TowerMove(int col, const std::string& tag) {
  return {{{2, col}, tag}, {{3, col}, tag}, {{5, col}, tag}};
}

TEST_F(HintTest, TheSwapAHintNamesAndTheTurnItAsksFor) {
  // Towers 6 to 2 face the camera (2 and 6 edge-on), 3 to 5 stand at the back.
  struct Case {
    const char* name;
    Layout cells;
    Cell swiped;
    const char* dir;
    /// A board with the one move the hint should pick, for a swap round the back: the hint
    /// (and the turn it asks for) is the same with the other move beside it.
    Layout alone;
  };
  auto both = [](Layout a, const Layout& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"the partner at the back in tower 5: named from tower 6, swiped back to 5",
       {{{3, 7}, "Red"}, {{3, 0}, "Red"}, {{3, 5}, "Red"}},
       {3, 6},
       "right",
       {}},
      {"the partner round the side in tower 2: named from tower 1, swiped on to 2",
       {{{3, 7}, "Red"}, {{3, 0}, "Red"}, {{3, 2}, "Red"}},
       {3, 1},
       "left",
       {}},
      {"round the back, tower 3 a shorter turn away than tower 4 (before it in board order)",
       both(TowerMove(3, "Red"), TowerMove(4, "Cyan")),
       {4, 3},
       "up",
       TowerMove(3, "Red")},
      {"round the back, tower 5 a shorter turn away than tower 4 (after it in board order)",
       both(TowerMove(4, "Red"), TowerMove(5, "Cyan")),
       {4, 5},
       "up",
       TowerMove(5, "Cyan")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    LayTags(c.cells);
    ASSERT_EQ(Moves().size(), c.alone.empty() ? 1u : 2u);
    const json hint = Hint();
    EXPECT_EQ(Cell(hint["row"], hint["col"]), c.swiped) << hint.dump();
    EXPECT_EQ(hint["dir"], std::string(c.dir));
    if (c.alone.empty()) {
      // Swiped as named, the swap makes its line.
      EXPECT_TRUE(hint["visible"].get<bool>());
      Log();
      Cmd({{"cmd", "swipe"}, {"row", hint["row"]}, {"col", hint["col"]}, {"dir", hint["dir"]}});
      Advance(1.0);
      EXPECT_TRUE(Has(Log(), "Total matches found: 3"));
      continue;
    }
    EXPECT_FALSE(hint["visible"].get<bool>());
    SetUp();
    LayTags(c.alone);
    EXPECT_EQ(Hint(), hint) << "the nearer move alone";
  }
}

TEST_F(HintTest, NoHintWhileTheFirstLevelGuideShowsItsOwnSwipe) {
  Cmd({{"cmd", "new"}, {"guide", true}});
  Frames(1);
  StartLevel(0);
  ASSERT_EQ(State()["screens"]["Guide"], true);
  Advance(6.0);
  EXPECT_EQ(State()["screens"]["Guide"], true);
  EXPECT_FALSE(Shown()) << "one help on screen at a time";
}

TEST(SpherePulseFactor, RisesToItsDepthHalfwayAndComesBack) {
  struct Case {
    float seconds, factor;
  };
  for (const Case& c :
       {Case{0.0f, 1.0f}, Case{0.45f, 1.3f}, Case{0.9f, 1.0f}, Case{0.225f, 1.15f}, Case{1.35f, 1.3f}})
    EXPECT_NEAR(SpherePulse::Factor(c.seconds, 0.9f, 0.3f), c.factor, 1e-4f) << c.seconds;
  EXPECT_EQ(SpherePulse::Factor(1.0f, 0.0f, 0.3f), 1.0f) << "no period, no pulse";
}

TEST_F(HintTest, APulseScalesInnerObjectsOnlyNeverAnOverlay) {
  GameObject* sphere = SphereAt({4, 0});
  GameObject* ice = GameWorld().Instantiate(
      *Controller().view->overlayPrefabs[static_cast<size_t>(rules::OverlayKind::Ice)], sphere);
  const glm::vec3 iceScale = ice->localScale;
  const std::vector<glm::vec3> base = InnerScales({4, 0});
  ASSERT_EQ(base.size(), 1u);
  SpherePulse pulse;
  pulse.Take(*sphere);
  pulse.Apply(1.5f);
  EXPECT_EQ(InnerScales({4, 0})[0], base[0] * 1.5f);
  EXPECT_EQ(ice->localScale, iceScale);
  pulse.Release();
  EXPECT_EQ(InnerScales({4, 0}), base);
  EXPECT_TRUE(pulse.empty());
}

}  // namespace
}  // namespace spindle::testing
