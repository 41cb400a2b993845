// The soak's checks of a board at rest, its memory trend, and a short soak that keeps every rule.
#include "hosts/headless/soak.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/view/board_view.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

// Starts one level and reaches each sphere from two sides, as the scene's object and as the rules'
// record, so that a test can put one out of step with the other.
class SoakChecks : public DriverTest {
 protected:
  void SetUp() override {
    Launch(json::array({LevelJson()}));
    StartLevel(0);
  }
  /// The scene object at child `row` of tower `col`, and the rules' sphere it shows.
  GameObject* SphereOf(int row, int col) { return Controller().view->Tower(col)->GetChild(row); }
  // The lookup starts from the scene's child order, so once a sphere has been moved among its
  // siblings the same row and col lead to another one. The sphere must exist on both sides.
  rules::Sphere& RuleOf(int row, int col) {
    return *Rules().board.Get(Controller().view->SphereOf(SphereOf(row, col)));
  }
};

// An empty string is the answer for a board without faults.
TEST_F(SoakChecks, AWholeBoardHasNoFault) { EXPECT_EQ(BoardFault(Controller()), ""); }

TEST_F(SoakChecks, EachBrokenRuleIsNamed) {
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    const char* words;
  };
  const std::vector<Case> cases = {
      {"a sphere off its slot", [this] { SphereOf(4, 2)->localPosition.y += 0.05f; }, "off its slot"},
      {"a wrong col", [this] { RuleOf(4, 2).col = 3; }, "has col 3"},
      {"the scene's order not the rules'", [this] { SphereOf(4, 2)->SetSiblingIndex(6); },
       "is not the rules' sphere there"},
      {"child order not row order",
       [this] {
         // The rules' order is changed first, while child 4 is still the sphere meant. Both sides
         // then agree with each other, and only the rows are out of order.
         Rules().board.SetIndex(RuleOf(4, 2).id, 6);
         SphereOf(4, 2)->SetSiblingIndex(6);
       },
       "child order is not row order"},
      {"a sphere shown in another colour", [this] { SphereOf(4, 2)->tag = "Cyan"; }, "shows Cyan"},
      {"a sphere gone from the scene",
       [this] {
         // The frame lets the destroyed object leave its tower before the check counts the
         // children.
         GameWorld().Destroy(SphereOf(10, 5));
         Frames(1);
       },
       "tower 5 shows 10 spheres, the rules hold 11"},
      {"a sphere gone from the rules", [this] { Rules().board.Remove(RuleOf(10, 5).id); },
       "tower 5 holds 10 spheres, not 11"},
      {"a twelfth sphere in a tower",
       [this] {
         // The top sphere is copied before the board grows, and the new one gets the same tower
         // and row.
         const rules::Sphere top = RuleOf(10, 1);
         Rules().board.Make(top.made, top.tag, 1, 10, 10);
       },
       "tower 1"},
  };
  for (const Case& c : cases) {
    // Each case damages the board, so each starts from a new one; the check before the break shows
    // that the fault found afterwards comes from the break.
    Launch(json::array({LevelJson()}));
    StartLevel(0);
    ASSERT_EQ(BoardFault(Controller()), "");
    c.breakIt();
    const std::string fault = BoardFault(Controller());
    EXPECT_NE(fault.find(c.words), std::string::npos) << c.what << ": " << fault;
  }
}

TEST(SoakMemory, GrowthOverTheLastHalfBeyondTheSlackIsNoticed) {
  struct Case {
    std::vector<size_t> samples;
    bool grows;
  };
  // The noisy samples swing between 1000 and 1180, within the slack of 500. The climbing ones gain
  // about 2000 over their last 200 samples. Three samples rising by 2 in all are no growth either.
  std::vector<size_t> flat(400, 1000), noisy, climbing;
  for (size_t i = 0; i < 400; ++i) {
    noisy.push_back(1000 + (i % 7) * 30);
    climbing.push_back(1000 + i * 10);
  }
  for (const Case& c : {Case{flat, false}, Case{noisy, false}, Case{climbing, true}, Case{{1, 2, 3}, false}})
    EXPECT_EQ(MemoryGrows(c.samples, 500), c.grows);
}

TEST(Soak, AShortSoakPlaysItsTurnsOverBothLevelFiles) {
  TempDir dir;
  json trap = {{"Coordinates", "3,4"}, {"Type", "Blue"}, {"Cell", "Trap"}};
  json glass = {{"Coordinates", "5,1"}, {"Type", "Red"}, {"Cell", "Glass"}};
  const std::string file = dir.Write(
      "levels.json", json::array({LevelJson({"Red", "Blue", "Green", "Yellow"}, 6, json::array({trap, glass}),
                                            json::array({{{"Ball", "Red"}, {"Cell", ""}, {"Need", 6}}}))})
                         .dump());
  SoakOptions o;
  o.turns = 40;
  o.seed = 3;
  o.levelFiles = {file};
  int seen = 0;
  // The callback must come once for each turn, numbered 1, 2, 3 and so on without a gap.
  o.onTurn = [&](int turn) { EXPECT_EQ(turn, ++seen); };
  const SoakReport r = RunSoak(o);
  EXPECT_EQ(r.fault, "");
  EXPECT_EQ(r.turns, 40);
  EXPECT_EQ(seen, 40);
  EXPECT_GE(r.wins + r.losses, 40 / 6) << "a level of six moves is decided every six turns or sooner";
  // The same as saying that at least as many levels were started as were decided; the last one may
  // still be in play.
  EXPECT_GT(r.levelsStarted, r.wins + r.losses - 1);
}

TEST(Soak, AFaultsTurnIsTheLengthOfASoakThatMeetsItAgain) {
  TempDir dir;
  // A file without levels fails before its first turn is counted.
  SoakOptions o;
  o.turns = 50;
  o.levelFiles = {dir.Write("levels.json", "[]")};
  const SoakReport r = RunSoak(o);
  ASSERT_NE(r.fault, "");
  // The fault's turn is used as the length of the next soak, so it must be at least 1 even when no
  // turn was played.
  EXPECT_GE(r.faultTurn, 1) << "a soak takes 1 turn or more";
  // Only the length changes; the seed and the files stay the same, so the second soak must meet
  // the same fault at its last turn.
  o.turns = r.faultTurn;
  const SoakReport again = RunSoak(o);
  EXPECT_EQ(again.fault, r.fault);
  EXPECT_EQ(again.faultTurn, r.faultTurn);
}

}  // namespace
}  // namespace spindle::testing
