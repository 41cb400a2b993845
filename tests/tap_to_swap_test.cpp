// Tap to swap: a tap lifts a sphere as a held one is lifted, a tap on a neighbour (round the
// ring too) swaps the two as a swipe from the lifted one would, and a tap on it again, off the
// board or on another sphere puts it down.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/view/touch_feedback.h"
#include "tests/driver_fixture.h"
#include "tests/scripted_course.h"

namespace spindle::testing {
namespace {

/// Off the spheres, beside the board.
constexpr glm::vec2 kOffBoard{20.0f, 960.0f};

class TapToSwapTest : public DriverTest {
 protected:
  void SetUp() override {
    const json goal = json::array({{{"Ball", "Red"}, {"Need", 99}}});
    Launch(json::array({LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(), goal)}));
  }
  /// A fresh launch with the level opened as a player opens it, on the board of kOneRedLine.
  void OpenBoard() {
    Cmd({{"cmd", "new"}});
    Frames(1);
    Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
    Cmd({{"cmd", "tap_level"}, {"index", 0}});
    Advance(4.5);
    LayTags(kOneRedLine);
  }
  glm::vec2 Centre(int row, int col) {
    const json at = Cmd({{"cmd", "locate"}, {"row", row}, {"col", col}});
    EXPECT_TRUE(at["visible"].get<bool>()) << row << "," << col;
    return {at["center"][0].get<float>(), at["center"][1].get<float>()};
  }
  json Tap(glm::vec2 p) { return Cmd({{"cmd", "tap"}, {"x", p.x}, {"y", p.y}}); }
  json Tap(int row, int col) { return Tap(Centre(row, col)); }
  json Touch() { return Cmd({{"cmd", "state"}, {"fields", {"touch"}}})["touch"]; }
  /// The sphere a tap lifted, as [row, col], or null.
  json Lifted() { return Touch()["lifted"]; }
  /// The lines of the log from the first "Asked: " on.
  std::vector<std::string> MoveLines() {
    std::vector<std::string> lines = Log();
    auto from = std::find_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.starts_with("Asked: "); });
    return {from, lines.end()};
  }
  /// What a move leaves on the board, a few seconds on: every sphere's tag and cell, points and moves.
  json Outcome() {
    Advance(3.0);
    const json st = Cmd({{"cmd", "state"}, {"fields", {"towers", "currentPoints", "moveCount"}}});
    json cells = json::array();
    for (const json& tower : st["towers"])
      for (const json& s : tower) cells.push_back({s["row"], s["col"], s["tag"]});
    return {{"cells", cells}, {"points", st["currentPoints"]}, {"moves", st["moveCount"]}};
  }
};

TEST_F(TapToSwapTest, ATapLiftsTheSphereAsAFingerHoldingItDoes) {
  OpenBoard();
  const json answer = Tap(5, 0);
  EXPECT_TRUE(answer["button"].is_null()) << "a touch on the game, not a button";
  EXPECT_EQ(Lifted(), json({5, 0}));
  Frames(10);
  TouchFeedback& feedback = *Controller().GetComponent<TouchFeedback>();
  GameObject& tapped = *Controller().SphereInRow(0, 5);
  EXPECT_FLOAT_EQ(feedback.LiftOf(tapped), 1.0f) << "fully up, and it stays up";
  // A finger held on another sphere lifts it the same way, and the tapped one stays up.
  GameObject& held = *Controller().SphereInRow(2, 3);
  Cmd({{"cmd", "press"}, {"x", Centre(3, 2).x}, {"y", Centre(3, 2).y}});
  Frames(10);
  EXPECT_FLOAT_EQ(feedback.LiftOf(held), feedback.LiftOf(tapped));
  const auto glow = [](GameObject& s) { return s.GetComponentInChildren<MeshRenderer>()->glow; };
  EXPECT_FLOAT_EQ(glow(held), glow(tapped)) << "the same look";
  EXPECT_EQ(Touch()["raised"], json({{5, 0}, {3, 2}}));
  EXPECT_EQ(State()["moveCount"], 0);
}

TEST_F(TapToSwapTest, ATapOnANeighbourSwapsThemAsASwipeFromTheLiftedOneWould) {
  struct Case {
    const char* name;
    int row, col;       ///< tapped first
    int toRow, toCol;   ///< its neighbour, tapped next
    const char* dir;    ///< the swipe from the first that reaches it
    const char* asked;  ///< what the rules are asked for
  };
  const Case cases[] = {
      {"down: a line round the seam", 6, 0, 5, 0, "down", "Asked: vertical down 6 0"},
      {"up", 5, 0, 6, 0, "up", "Asked: vertical up 5 0"},
      {"to the right, across the seam", 5, 0, 5, 7, "right", "Asked: horizontal right 5 0"},
      {"to the left, across the seam", 5, 7, 5, 0, "left", "Asked: horizontal left 5 7"},
      {"to the left", 4, 0, 4, 1, "left", "Asked: horizontal left 4 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenBoard();
    Log();
    Tap(c.row, c.col);
    Tap(c.toRow, c.toCol);
    EXPECT_TRUE(Lifted().is_null()) << "the swap puts it down";
    const std::vector<std::string> tapped = MoveLines();
    ASSERT_FALSE(tapped.empty());
    EXPECT_EQ(tapped.front(), c.asked);
    const json byTap = Outcome();
    EXPECT_EQ(byTap["moves"], 1);

    // The same move swiped, from the sphere tapped first toward the other.
    OpenBoard();
    Log();
    Cmd({{"cmd", "swipe"}, {"row", c.row}, {"col", c.col}, {"dir", c.dir}});
    EXPECT_EQ(MoveLines(), tapped) << "the same swap, line for line";
    EXPECT_EQ(Outcome(), byTap);
  }
}

TEST_F(TapToSwapTest, ATapOnItAgainOffTheBoardOrOnAnotherSpherePutsItDown) {
  struct Case {
    const char* name;
    std::function<void()> then;
    json lifted;  ///< what stays lifted
    int moves;
  };
  const Case cases[] = {
      {"on it again", [this] { Tap(5, 0); }, nullptr, 0},
      {"off the board", [this] { Tap(kOffBoard); }, nullptr, 0},
      {"on a sphere that is no neighbour: that one lifts", [this] { Tap(3, 1); }, {3, 1}, 0},
      {"a neighbour's neighbour", [this] { Tap(7, 0); }, {7, 0}, 0},
      {"a swipe of another sphere swipes it",
       [this] {
         Cmd({{"cmd", "swipe"}, {"row", 6}, {"col", 0}, {"dir", "up"}});
       },
       nullptr, 1},
      {"a press let go short of a swipe, past a tap, leaves it up",
       [this] {
         const glm::vec2 at = Centre(6, 0);
         Cmd({{"cmd", "drag"}, {"from", {at.x, at.y}}, {"to", {at.x + 35.0f, at.y}}, {"frames", 3}});
       },
       {5, 0},
       0},
      {"a press let go 15 pixels off is still a tap",
       [this] {
         const glm::vec2 at = Centre(6, 0);
         Cmd({{"cmd", "drag"}, {"from", {at.x, at.y}}, {"to", {at.x + 15.0f, at.y - 10.0f}}, {"frames", 2}});
       },
       nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenBoard();
    Tap(5, 0);
    ASSERT_EQ(Lifted(), json({5, 0}));
    c.then();
    EXPECT_EQ(Lifted(), c.lifted);
    EXPECT_EQ(State()["moveCount"], c.moves);
    Advance(0.5);
    if (c.lifted.is_null()) {
      EXPECT_EQ(Touch()["raised"], json::array()) << "it settles back";
    }
  }
}

TEST_F(TapToSwapTest, NothingIsLiftedWhileTheBoardTakesNoMoveAndGivingTheLevelUpPutsItDown) {
  // While a turn runs a tap lifts nothing, and the neighbour tapped next is no swap.
  OpenBoard();
  Cmd({{"cmd", "swipe"}, {"row", 6}, {"col", 0}, {"dir", "down"}});
  Tap(2, 0);
  EXPECT_TRUE(Lifted().is_null());
  Advance(4.0);
  Tap(3, 0);
  EXPECT_EQ(Lifted(), json({3, 0})) << "the tap after the turn lifts";
  EXPECT_EQ(State()["moveCount"], 1);

  // Before the level's countdown opens input.
  Cmd({{"cmd", "new"}});
  Frames(1);
  BuildBoard();
  Tap(5, 0);
  EXPECT_TRUE(Lifted().is_null());

  // The level given up with a sphere lifted: it goes down and stays down.
  OpenBoard();
  Tap(5, 0);
  ASSERT_TRUE(Cmd({{"cmd", "host_pause"}})["paused"].get<bool>());
  Cmd({{"cmd", "tap"}, {"name", "LevelsButton"}});
  Frames(2);
  ASSERT_TRUE(State()["screens"]["LevelsScreen"].get<bool>());
  EXPECT_TRUE(Lifted().is_null());
  Advance(0.5);
  EXPECT_EQ(Touch()["raised"], json::array());
}

TEST_F(TapToSwapTest, APauseKeepsTheSphereLiftedAndItsSwapWaitsForTheResume) {
  OpenBoard();
  Tap(6, 0);
  ASSERT_TRUE(Cmd({{"cmd", "host_pause"}})["paused"].get<bool>());
  Advance(1.0);
  EXPECT_EQ(Lifted(), json({6, 0})) << "paused";
  Cmd({{"cmd", "tap"}, {"name", "ResumeButton"}});
  Frames(1);
  EXPECT_EQ(Lifted(), json({6, 0}));
  Tap(5, 0);
  EXPECT_EQ(State()["moveCount"], 1);
  Advance(2.0);
  EXPECT_GT(State()["currentPoints"].get<int>(), 0) << "the line round the seam cleared";
}

}  // namespace
}  // namespace spindle::testing
