// Settling the towers (targets, traps, slides, child order), the trap test, the duplicate
// sweep, and the refill with its timing.
#include "game/rearrangement/rearrangement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/board/swipe_match.h"
#include "game/levels/load_json_data.h"
#include "game/startgrid/grid_match_fixer.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

const char* const kCycle[] = {"Red", "Blue", "Green", "Yellow"};

float SlotY(int row) { return static_cast<float>(row) * 0.2f - 1.0f; }

class RearrangementTest : public DriverTest {
 protected:
  /// A game on these colours with every tower empty: the tests stack their own spheres.
  void LaunchEmpty(std::vector<std::string> colors = {"Red", "Blue", "Green", "Yellow"}) {
    // The record takes the colours directly: the level file refuses fewer than two, or names
    // that are no colour.
    Launch(json::array({LevelJson()}));
    Board().levelData->levels[0].Colors = colors;
    re = Board().rearrangement();
    Log();
  }
  /// A sphere as the last child of tower `col`, at the slot of `row`, filed as `filedRow`
  /// (default: `row`) and `filedCol` (default: `col`).
  GameObject* Put(int col, int row, std::optional<int> filedRow = {}, std::optional<int> filedCol = {}) {
    GameObject* s = GameWorld().Instantiate(*Board().spherePrefab, Board().Tower(col));
    s->localPosition = {-0.5f, SlotY(row), 0.0f};
    s->tag = kCycle[(row + col) % 4];  // no three alike in a tower or a ring
    auto* script = s->GetComponent<SphereScript>();
    script->row = filedRow.value_or(row);
    script->col = filedCol.value_or(col);
    return s;
  }
  void FillTower(int col, const std::vector<int>& rows) {
    for (int r : rows) Put(col, r);
  }
  void FillAllButTower0() {
    for (int c = 1; c < 8; ++c)
      for (int r = 0; r < 11; ++r) Put(c, r);
  }
  GameObject* Trap(int row, int col) {
    LoadJsonData* data = Board().levelData.Get();
    GameObject* o = GameWorld().Instantiate(*data->trapCellPrefab);
    o->GetComponent<Iceball>()->row = row;
    o->GetComponent<Iceball>()->col = col;
    data->trapCells.push_back(o);
    return o;
  }
  std::vector<int> RowsOf(int col) {
    std::vector<int> rows;
    GameObject* tower = Board().Tower(col);
    for (int i = 0; i < tower->childCount(); ++i)
      rows.push_back(tower->GetChild(i)->GetComponent<SphereScript>()->row);
    return rows;
  }
  static size_t CountStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
  Rearrangement* re = nullptr;
};

TEST_F(RearrangementTest, SettlePassLandsEachSphereOnTheOneBelowUnlessTrapped) {
  struct Case {
    const char* name;
    std::vector<int> rows;           // child order, bottom-up
    std::vector<int> traps;          // trapped rows of this tower
    std::vector<int> after;          // rows in child order right after the pass
    std::vector<std::string> moves;  // its "Trying to move" lines
    std::vector<int> settled;        // rows in child order once the slides have ended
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
      {"row 0 that is not the first child", {5, 0}, {}, {0, 0}, {"row 5 in col 0 to row 0"}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchEmpty();
    FillTower(0, c.rows);
    for (int t : c.traps) Trap(t, 0);
    re->CheckEachColumnForRearrangment();
    EXPECT_EQ(RowsOf(0), c.after) << "rows are written as the slides begin";
    std::vector<std::string> moves;
    const std::vector<std::string> log = Log();
    EXPECT_EQ(log.front(), "Inside Checking");
    for (const std::string& l : log)
      if (l.rfind("Trying to move object at ", 0) == 0) moves.push_back(l.substr(25));
    EXPECT_EQ(moves, c.moves);

    Advance(0.3);  // every slide has ended; the refill is still 0.05 s away
    EXPECT_EQ(RowsOf(0), c.settled) << "each slide ends by sorting its tower";
    EXPECT_EQ(CountStarting(Log(), "Reordered tower 0 spheres based on row numbers."), c.moves.size());
    GameObject* tower = Board().Tower(0);
    for (int i = 0; i < tower->childCount(); ++i) {
      GameObject* s = tower->GetChild(i);
      EXPECT_NEAR(s->localPosition.y, SlotY(s->GetComponent<SphereScript>()->row), 1e-5f) << "child " << i;
      EXPECT_EQ(s->GetComponent<SphereScript>()->col, 0);
    }
  }
}

TEST_F(RearrangementTest, SlidesAreStraightAndSteadyOverRearrangementTime) {
  LaunchEmpty();
  FillTower(0, {0, 6});
  GameObject* s = Board().Tower(0)->GetChild(1);
  const glm::vec3 start = s->position();
  const glm::vec3 end = Board().Tower(0)->position() + glm::vec3(-0.5f, SlotY(1), 0.0f);
  ASSERT_EQ(re->RearrangementTime, 0.25f);
  re->CheckEachColumnForRearrangment();
  EXPECT_NEAR(glm::distance(s->position(), start), 0.0f, 1e-6f);
  for (int frame = 1; frame <= 14; ++frame) {
    Frames(1);
    const float f = static_cast<float>(frame) / 60.0f / 0.25f;
    EXPECT_NEAR(glm::distance(s->position(), start + (end - start) * f), 0.0f, 1e-4f) << "frame " << frame;
  }
  Frames(2);
  EXPECT_NEAR(glm::distance(s->position(), end), 0.0f, 1e-5f);
}

TEST_F(RearrangementTest, ASphereDestroyedWhileSlidingIsLeftAlone) {
  LaunchEmpty();
  FillTower(0, {0, 5});
  const Ref<GameObject> sliding = Board().Tower(0)->GetChild(1);
  re->CheckEachColumnForRearrangment();
  Frames(2);
  GameWorld().Destroy(sliding.Get());
  Advance(0.3);
  EXPECT_FALSE(sliding);
  EXPECT_EQ(CountStarting(Log(), "Reordered tower"), 0u);
  EXPECT_EQ(RowsOf(0), std::vector<int>{0});
}

TEST_F(RearrangementTest, SlidesOfOnePassEndInOneFrameInTheOrderTheyBegan) {
  LaunchEmpty();
  FillTower(0, {0, 1, 4, 5});  // row 1 in place, then 4 and 5 down to 2 and 3
  FillTower(1, {2, 3});        // both down to 0 and 1
  FillTower(2, {0, 1, 2, 3});  // all in place; the one in row 2 is destroyed on the way
  const Ref<GameObject> doomed = Board().Tower(2)->GetChild(2);
  re->CheckEachColumnForRearrangment();
  std::vector<std::string> began;
  for (const std::string& l : Log())
    if (l.rfind("Trying to move object at ", 0) == 0) began.push_back(l.substr(l.find(" in col ") + 8, 1));
  ASSERT_EQ(began, (std::vector<std::string>{"0", "0", "0", "1", "1", "2", "2", "2"}));

  std::vector<std::string> filed;  // the tower of each "Reordered" line, in order
  std::set<int> frames;            // the frames that wrote one
  for (int frame = 1; frame <= 20; ++frame) {
    Frames(1);
    if (frame == 3) GameWorld().Destroy(doomed.Get());
    for (const std::string& l : Log())
      if (l.rfind("Reordered tower ", 0) == 0) {
        filed.push_back(l.substr(16, 1));
        frames.insert(frame);
      }
  }
  EXPECT_EQ(filed, (std::vector<std::string>{"0", "0", "0", "1", "1", "2", "2"}))
      << "every sphere but the destroyed one, in the order its slide began";
  ASSERT_EQ(frames.size(), 1u) << "every slide of the pass ends in one frame";
  EXPECT_NEAR(*frames.begin(), 15, 1) << "RearrangementTime, rounded up to whole frames";
  EXPECT_EQ(RowsOf(0), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(RowsOf(1), (std::vector<int>{0, 1}));
  EXPECT_EQ(RowsOf(2), (std::vector<int>{0, 1, 3}));
  for (int col : {0, 1, 2})
    for (int i = 0; i < Board().Tower(col)->childCount(); ++i) {
      const GameObject* s = Board().Tower(col)->GetChild(i);
      EXPECT_EQ(s->localPosition, glm::vec3(-0.5f, SlotY(s->GetComponent<SphereScript>()->row), 0.0f))
          << "tower " << col << ", child " << i;
    }
}

TEST_F(RearrangementTest, ASlideOfNoTimeFilesItsSphereBeforeThePassGoesOn) {
  for (const float duration : {0.0f, -0.25f, std::nanf("")}) {
    SCOPED_TRACE(duration);
    LaunchEmpty();
    re->RearrangementTime = duration;
    FillTower(0, {0, 3, 4});
    re->CheckEachColumnForRearrangment();
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"Inside Checking", "Trying to move object at row 3 in col 0 to row 1",
                                        "Reordered tower 0 spheres based on row numbers.",
                                        "Trying to move object at row 4 in col 0 to row 2",
                                        "Reordered tower 0 spheres based on row numbers."}));
    EXPECT_EQ(RowsOf(0), (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Board().Tower(0)->GetChild(i)->localPosition, glm::vec3(-0.5f, SlotY(i), 0.0f))
          << "child " << i;
    Frames(3);
    EXPECT_EQ(CountStarting(Log(), "Reordered tower "), 0u) << "nothing is left to end later";
  }
}

TEST_F(RearrangementTest, ReorderSortsATowerByRowStablyWithOtherChildrenLast) {
  struct Case {
    const char* name;
    std::vector<int> filed;  ///< the filed row of each child in child order; -1: not a sphere
    std::vector<int> order;  ///< the children after the sort, each named by its position before
  };
  const Case cases[] = {
      {"in order already", {0, 1, 2, 3}, {0, 1, 2, 3}},
      {"one out of place", {0, 2, 1, 3}, {0, 2, 1, 3}},
      {"reversed", {3, 2, 1, 0}, {3, 2, 1, 0}},
      {"equal rows keep their order", {2, 1, 2, 1}, {1, 3, 0, 2}},
      {"a child that is no sphere goes last", {-1, 1, 0}, {2, 1, 0}},
      {"two such children keep their order", {-1, 0, -1}, {1, 0, 2}},
  };
  for (const Case& c : cases) {
    LaunchEmpty();
    GameObject* tower = Board().Tower(0);
    std::vector<GameObject*> made;
    for (size_t k = 0; k < c.filed.size(); ++k) {
      if (c.filed[k] < 0) {
        made.push_back(GameWorld().CreateObject("Marker" + std::to_string(k), tower));
        continue;
      }
      made.push_back(Put(0, static_cast<int>(k), c.filed[k]));
    }
    re->ReorderSpheresInTower(0);
    std::vector<GameObject*> want;
    for (int k : c.order) want.push_back(made[static_cast<size_t>(k)]);
    std::vector<GameObject*> got;
    for (int i = 0; i < tower->childCount(); ++i) got.push_back(tower->GetChild(i));
    EXPECT_EQ(got, want) << c.name;
    EXPECT_EQ(Log(), std::vector<std::string>{"Reordered tower 0 spheres based on row numbers."}) << c.name;
  }
}

TEST_F(RearrangementTest, CheckTrapComparesCellsOfOverlaysThatStillExist) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> traps;  // (row, col)
    bool destroyFirst;
    bool expected;
  };
  const Case cases[] = {
      {"no trap cells", {}, false, false},
      {"same cell", {{4, 2}}, false, true},
      {"same row, other tower", {{4, 3}}, false, false},
      {"same tower, other row", {{5, 2}}, false, false},
      {"destroyed overlay", {{4, 2}}, true, false},
      {"second entry matches", {{1, 1}, {4, 2}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchEmpty();
    GameObject* sphere = Put(2, 4);
    sphere->SetPosition({5.0f, 5.0f, 5.0f});  // where it stands plays no part
    for (auto [row, col] : c.traps) Trap(row, col);
    if (c.destroyFirst) {
      GameWorld().Destroy(Board().levelData->trapCells.front().Get());
      Frames(1);
    }
    EXPECT_EQ(re->CheckTrap(sphere), c.expected);
  }
}

TEST_F(RearrangementTest, DuplicateSweepKeepsTheFirstClaimOfEveryCell) {
  struct Extra {
    int tower, row, filedCol;
  };
  struct Case {
    const char* name;
    std::vector<Extra> extras;                 // spheres added after full towers
    std::vector<std::pair<int, int>> removed;  // (tower, child index) destroyed
    std::vector<size_t> counts;                // the count line of each tower
  };
  const Case cases[] = {
      {"no duplicates", {}, {}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"later sibling in its own tower", {{2, 6, 2}}, {{2, 11}}, {0, 0, 1, 0, 0, 0, 0, 0}},
      {"filed under an earlier tower", {{3, 4, 1}}, {{3, 11}}, {0, 0, 0, 1, 0, 0, 0, 0}},
      {"filed under a later tower", {{0, 4, 1}}, {{1, 4}}, {0, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchEmpty();
    for (int t = 0; t < 8; ++t)
      for (int r = 0; r < 11; ++r) Put(t, r);
    for (const Extra& e : c.extras) Put(e.tower, e.row, e.row, e.filedCol);
    std::vector<Ref<GameObject>> doomed;
    for (auto [t, i] : c.removed) doomed.push_back(Board().Tower(t)->GetChild(i));
    re->RemoveDuplicates();
    std::vector<std::string> lines;
    for (const std::string& l : Log())
      if (l.rfind("Removed ", 0) == 0) lines.push_back(l);
    std::vector<std::string> expected;
    for (size_t n : c.counts) expected.push_back("Removed " + std::to_string(n) + " duplicate spheres.");
    EXPECT_EQ(lines, expected);
    for (const auto& d : doomed) EXPECT_TRUE(d->destroyPending());
    Frames(1);
    for (const auto& d : doomed) EXPECT_FALSE(d);
    size_t total = 0;
    for (int t = 0; t < 8; ++t) total += static_cast<size_t>(Board().Tower(t)->childCount());
    EXPECT_EQ(total, 88u + c.extras.size() - c.removed.size());
  }
}

TEST_F(RearrangementTest, SpaceKeyRunsOneSweepInTheFrameItGoesDown) {
  LaunchEmpty();
  FillAllButTower0();
  Put(5, 3);  // a duplicate of (3, 5)
  Cmd({{"cmd", "key"}, {"key", "Space"}});
  std::vector<std::string> log = Log();
  EXPECT_EQ(CountStarting(log, "Removed "), 8u);
  EXPECT_EQ(Board().Tower(5)->childCount(), 11);
  Frames(3);
  EXPECT_EQ(CountStarting(Log(), "Removed "), 0u);
}

TEST_F(RearrangementTest, ResetButtonLoadsTheFirstSceneAfresh) {
  LaunchEmpty();
  BuildBoard();
  const Ref<SwipeMatch> before = &Board();
  Cmd({{"cmd", "call"}, {"method", "ResetButton"}});
  Frames(1);
  EXPECT_FALSE(before) << "the old scene is gone";
  ASSERT_NE(driver->game().board(), nullptr);
  EXPECT_EQ(Board().Tower(0)->childCount(), 0) << "a new scene, no board built yet";
  EXPECT_TRUE(State()["screens"]["HomeScreen"].get<bool>());
}

// ---- the refill ----

TEST_F(RearrangementTest, RefillRunsAtItsTimesFromTheSettlePass) {
  // Times from the first step of the settle pass: first sweep at 0.1 s, new spheres, the
  // second sweep and the sound at 0.35 s, the next match check at 0.85 s.
  LaunchEmpty();
  FillAllButTower0();
  FillTower(0, {0, 1, 2, 6, 7, 8, 9, 10});
  Trap(8, 0);
  Board().rearranged = true;  // this refill follows a clearing of the turn
  const size_t sounds = State()["sfx"].size();
  re->CheckEachColumnForRearrangment();
  Log();
  struct Mark {
    const char* line;
    int frame = -1;
  };
  Mark marks[] = {{"Regenerate the missing spheres"},
                  {"Generated new sphere at col 0, row 5"},
                  {"Total matches found: "}};
  int soundFrame = -1;
  for (int frame = 1; frame <= 70; ++frame) {
    Frames(1);
    for (const std::string& l : Log())
      for (Mark& m : marks)
        if (m.frame < 0 && l.rfind(m.line, 0) == 0) m.frame = frame;
    if (soundFrame < 0 && State()["sfx"].size() > sounds) soundFrame = frame;
  }
  EXPECT_NEAR(marks[0].frame, 6, 1);
  EXPECT_NEAR(marks[1].frame, 21, 1);
  EXPECT_NEAR(soundFrame, 21, 1);
  EXPECT_EQ(State()["sfx"][sounds], 0);
  EXPECT_NEAR(marks[2].frame, 51, 1);
}

TEST_F(RearrangementTest, EmptyRowsBelowATrappedSphereAreFilledInPlace) {
  LaunchEmpty({"Purple"});
  FillAllButTower0();
  FillTower(0, {0, 1, 2, 6, 7, 8, 9, 10});
  Trap(8, 0);
  const Ref<GameObject> trapped = Board().Tower(0)->GetChild(5);
  re->CheckEachColumnForRearrangment();
  Advance(0.36);
  EXPECT_EQ(RowsOf(0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(Board().Tower(0)->GetChild(8), trapped.Get());
  EXPECT_NEAR(trapped->localPosition.y, SlotY(8), 1e-5f);
  const std::vector<std::string> log = Log();
  for (int r : {5, 6, 7}) {
    GameObject* fresh = Board().Tower(0)->GetChild(r);
    EXPECT_EQ(fresh->tag, "Purple");
    EXPECT_NEAR(fresh->localPosition.y, SlotY(r), 1e-6f);
    EXPECT_TRUE(Has(log, "Generated new sphere at col 0, row " + std::to_string(r) +
                             " with position (-0.50, " +
                             (r == 5   ? "0.00"
                              : r == 6 ? "0.20"
                                       : "0.40") +
                             ", 0.00)"));
  }
  EXPECT_EQ(CountStarting(log, "Generated new sphere"), 3u);
}

TEST_F(RearrangementTest, NewSpheresAreDressedBottomUpWithTheLevelsColours) {
  struct Case {
    const char* name;
    std::vector<std::string> colors;
    std::set<std::string> allowed;
    bool error;
  };
  const Case cases[] = {
      {"level colours", {"Cyan", "Yellow"}, {"Cyan", "Yellow"}, false},
      {"no colours in the level", {}, {"Red", "Blue", "Green", "Yellow", "Purple", "Cyan"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchEmpty(c.colors);
    FillAllButTower0();
    FillTower(0, {0, 1, 2, 3, 4, 5, 6, 7});
    Board().Run(re->regenerate());
    const json lines = Cmd({{"cmd", "log"}})["lines"];
    std::vector<std::string> generated;
    int errors = 0;
    for (const json& l : lines) {
      const std::string t = l["text"];
      if (t.rfind("Generated new sphere", 0) == 0 || t.rfind("col rot: ", 0) == 0) generated.push_back(t);
      errors += l["level"] == "error";
    }
    EXPECT_EQ(generated,
              (std::vector<std::string>{
                  "col rot: 0", "Generated new sphere at col 0, row 8 with position (-0.50, 0.60, 0.00)",
                  "col rot: 0", "Generated new sphere at col 0, row 9 with position (-0.50, 0.80, 0.00)",
                  "col rot: 0", "Generated new sphere at col 0, row 10 with position (-0.50, 1.00, 0.00)"}));
    EXPECT_EQ(errors, c.error ? 1 : 0);
    const GridMatchFixer* fixer = Board().fixer();
    const glm::vec3 outward =
        glm::angleAxis(glm::radians(Board().Rots[0]), glm::vec3(0, 1, 0)) * glm::vec3(0, 0, 1);
    for (int r = 8; r < 11; ++r) {
      GameObject* s = Board().Tower(0)->GetChild(r);
      EXPECT_EQ(s->GetComponent<SphereScript>()->row, r);
      EXPECT_TRUE(c.allowed.count(s->tag)) << s->tag;
      EXPECT_EQ(s->GetComponent<MeshRenderer>()->material, Board().MaterialForTag(s->tag));
      EXPECT_FALSE(s->GetComponent<MeshRenderer>()->rendererEnabled);
      ASSERT_EQ(s->childCount(), 1);
      const auto k =
          std::find(Board().tagsList.begin(), Board().tagsList.end(), s->tag) - Board().tagsList.begin();
      EXPECT_EQ(s->GetChild(0)->name, fixer->InnerObjects[static_cast<size_t>(k)]->name);
      EXPECT_NEAR(glm::dot(s->rotation() * glm::vec3(0, 0, 1), outward), 1.0f, 1e-5f);
    }
  }
}

TEST_F(RearrangementTest, ATagOutsideTheSixGetsNoInnerObjectAndKeepsTheTemplateMaterial) {
  LaunchEmpty({"Magenta"});
  FillAllButTower0();
  FillTower(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  Board().Run(re->regenerate());
  GameObject* s = Board().Tower(0)->GetChild(10);
  EXPECT_EQ(s->tag, "Magenta");
  EXPECT_EQ(s->childCount(), 0);
  EXPECT_FALSE(s->GetComponent<MeshRenderer>()->rendererEnabled);
  GameObject* plain = GameWorld().Instantiate(*Board().spherePrefab);
  EXPECT_EQ(s->GetComponent<MeshRenderer>()->material, plain->GetComponent<MeshRenderer>()->material);
}

TEST_F(RearrangementTest, ASlotStoodOnByAnyChildGetsNoNewSphere) {
  LaunchEmpty();
  FillAllButTower0();
  FillTower(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  Put(0, 10, 9);  // stands on the slot of row 10, filed as row 9
  Board().Run(re->regenerate());
  EXPECT_EQ(Board().Tower(0)->childCount(), 11);
  EXPECT_EQ(CountStarting(Log(), "Generated new sphere"), 0u);
}

TEST_F(RearrangementTest, TheMatchCheckFollowsHalfASecondLaterUnlessTheThreeLineEffectRuns) {
  for (bool in3line : {false, true}) {
    SCOPED_TRACE(in3line ? "three-line effect running" : "no effect running");
    LaunchEmpty();
    for (int c = 0; c < 8; ++c) FillTower(c, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    Board().rearranged = true;
    Board().in3line = in3line;
    const size_t sounds = State()["sfx"].size();
    Board().Run(re->regenerate());
    EXPECT_EQ(CountStarting(Log(), "Generated new sphere"), 0u) << "a full board gets nothing";
    ASSERT_EQ(State()["sfx"].size(), sounds + 1) << "the sound plays all the same";
    Advance(0.45);
    EXPECT_EQ(CountStarting(Log(), "Total matches found: "), 0u);
    Advance(0.1);
    EXPECT_EQ(CountStarting(Log(), "Total matches found: "), in3line ? 0u : 1u);
    if (in3line) {
      EXPECT_FALSE(re->fromrearrange) << "left as it was";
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
    EXPECT_EQ(VectorText(glm::vec3(x, -0.5f, -x)), expected) << x;
  }
  EXPECT_EQ(VectorText(glm::vec3(std::nanf(""), 0.0f, 0.0f)).substr(0, 4), "(nan");
}

}  // namespace
}  // namespace spindle::testing
