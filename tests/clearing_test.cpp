// Clearing matched spheres: counting, score texts, ice balls and trap cells, specials left
// for later; the drop, the rebuild, dressing and hit effects.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/board/swipe_match.h"
#include "game/levels/level_manager.h"
#include "game/levels/load_json_data.h"
#include "game/rearrangement/rearrangement.h"
#include "game/startgrid/grid_match_fixer.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

// Launches small levels through the driver fixture, puts chosen cells of a built board into
// CurrentSelected, runs one step of clearing, dropping, rebuilding or dressing, and compares
// counts, objects and log lines. Most tests start from LaunchBoard, and Select and Overlay then
// set the scene. Destroying an object only marks it until a frame is stepped, so the tests look at
// marks before Frames and at empty references after it. Reading the log empties it, which is why
// some calls to Log drop their result.
const std::set<std::string> kSix = {"Red", "Blue", "Green", "Yellow", "Purple", "Cyan"};

json Condition(const std::string& ball, const std::string& cell, int need) {
  return json{{"Ball", ball}, {"Cell", cell}, {"Need", need}};
}

// Holds the steps shared by the clearing tests. Each helper works on the board of the latest
// launch, so pointers from an earlier launch must not be carried over.
class ClearingTest : public DriverTest {
 protected:
  /// A level whose conditions count every kind of clearing, on a standing board.
  void LaunchBoard(std::vector<std::string> colors = {"Red", "Blue", "Green", "Yellow"}) {
    // The needs stay above what one clearing here reaches, so the counts can be read while the
    // level is still unwon.
    Launch(json::array({LevelJson(colors, 20, json::array(),
                                  json::array({Condition("Red", "", 30), Condition("Blue", "", 30),
                                               Condition("", "Glass", 5), Condition("", "Trap", 5)}))}));
    BuildBoard();
    // Drops the lines of launching and building, so a later Log returns only what the tested step
    // wrote.
    Log();
  }
  // Takes the row first, although the tower is picked by the column. An empty cell gives nullptr.
  GameObject* SphereAt(int row, int col) {
    SphereScript* s = Board().GetSphereInRow(Board().Tower(col), row);
    return s ? s->gameObject() : nullptr;
  }
  // Replaces the selection and retags the spheres without changing their materials. The order of
  // the cells becomes the order of the list, which the position checks depend on. A missing sphere
  // ends only this helper, not the calling test.
  void Select(const std::vector<std::pair<int, int>>& cells, const std::string& tag) {
    Board().CurrentSelected.clear();
    for (auto [row, col] : cells) {
      GameObject* s = SphereAt(row, col);
      ASSERT_NE(s, nullptr);
      s->tag = tag;
      Board().CurrentSelected.push_back(s);
    }
  }
  /// An ice ball ("Glass") or trap cell ("Trap") over a cell, as the level setup leaves it.
  GameObject* Overlay(const std::string& kind, int row, int col) {
    LoadJsonData* data = Board().levelData.Get();
    // Both prefabs carry an Iceball component, so a trap cell gets its row and column the same way
    // as an ice ball.
    GameObject* o = GameWorld().Instantiate(kind == "Glass" ? *data->iceBallPrefab : *data->trapCellPrefab);
    o->GetComponent<Iceball>()->row = row;
    o->GetComponent<Iceball>()->col = col;
    (kind == "Glass" ? data->iceBalls : data->trapCells).push_back(o);
    return o;
  }
  // Looks up a condition by the same ball and cell pair it was made with. The -1 keeps a missing
  // condition apart from one that has counted nothing.
  int Done(const std::string& ball, const std::string& cell) {
    for (const WinCondition& c : Board().CurrentLevel()->WinConditions)
      if (c.Ball == ball && c.Cell == cell) return c.Done;
    return -1;
  }
  // Leaves out objects already marked for destruction, since they stay among the roots until the
  // frame ends. Children are not searched.
  std::vector<GameObject*> RootsNamed(const std::string& name) {
    std::vector<GameObject*> out;
    for (GameObject* o : GameWorld().Roots())
      if (o->name == name && !o->destroyPending()) out.push_back(o);
    return out;
  }
};

TEST_F(ClearingTest, ClearedSpheresAreCountedByColourAndEachShowsTheScore) {
  LaunchBoard();
  Select({{2, 1}, {3, 1}, {4, 1}}, "Red");
  GameObject* blue = SphereAt(6, 5);
  blue->tag = "Blue";
  Board().CurrentSelected.push_back(blue);
  // Positions are copied before the clearing, so each text is compared with the place where its
  // sphere stood.
  std::vector<glm::vec3> at;
  for (const auto& r : Board().CurrentSelected) at.push_back(r->position());
  Board().scoreEachBall = 15;

  Board().DestroyMatchedObjects();

  EXPECT_EQ(Done("Red", ""), 3);
  EXPECT_EQ(Done("Blue", ""), 1);
  for (const auto& r : Board().CurrentSelected) EXPECT_TRUE(r->destroyPending());
  std::vector<GameObject*> texts = RootsNamed(Board().scoretextPrefab->name);
  ASSERT_EQ(texts.size(), 4u);
  const glm::quat camRotation = Board().Cam->rotation();
  // Text i is matched with selected sphere i, so this also holds the texts to the order of the
  // selection.
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i]->GetComponent<TextMesh>()->text, "15");
    EXPECT_NEAR(glm::distance(texts[i]->position(), at[i]), 0.0f, 1e-5f);
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_NEAR(std::abs(glm::dot(texts[i]->rotation(), camRotation)), 1.0f, 1e-5f);
  }
  Frames(1);
  EXPECT_EQ(SphereAt(3, 1), nullptr) << "gone at the end of the frame";
  // Three of the eleven spheres in tower 1 are gone, 11 - 3 = 8; the blue one stood in tower 5.
  EXPECT_EQ(Board().Tower(1)->childCount(), 8);
  EXPECT_EQ(Board().CurrentSelected.size(), 4u) << "the list keeps its entries for the next match pass";
}

TEST_F(ClearingTest, ASphereListedTwiceIsClearedAndScoredOnce) {
  // A sphere where a ring line crosses a tower line is in the selection twice; a line clearer
  // reached twice goes off once.
  struct Outcome {
    int red = 0, points = 0;
    size_t texts = 0;
  };
  for (const bool clearer : {false, true}) {
    Outcome outcome[2];
    for (const bool twice : {false, true}) {
      // A launch for each run keeps the counts, points and texts of one run out of the next.
      LaunchBoard();
      Select({{2, 1}, {3, 1}, {4, 1}}, "Red");
      GameObject* middle = SphereAt(3, 1);
      if (clearer) {
        auto* script = middle->GetComponent<SphereScript>();
        script->isEnhanced = true;
        script->isHorizontal = true;
      }
      // The middle sphere is already second in the list, so the list now has four entries for
      // three spheres.
      if (twice) Board().CurrentSelected.push_back(middle);
      Board().DestroyMatchedObjects();
      // The flag serves as the index: 0 is the run without the duplicate, 1 the run with it.
      outcome[twice] = {Done("Red", ""), Board().currentPoints,
                        RootsNamed(Board().scoretextPrefab->name).size()};
    }
    const char* what = clearer ? "line clearer" : "plain sphere";
    EXPECT_EQ(outcome[1].red, outcome[0].red) << what;
    EXPECT_EQ(outcome[1].texts, outcome[0].texts) << what;
    // The clearer's points count the list as it stands when it goes off, the duplicate too.
    EXPECT_EQ(outcome[1].points, outcome[0].points + (clearer ? 10 : 0)) << what;
  }
}

// The flag fromrearrange tells a cascade from the player's move. In a cascade a trap cell survives
// and shields its sphere, so neither is counted; an ice ball breaks in both.
TEST_F(ClearingTest, IceBallsBreakAlwaysTrapCellsOnlyOnThePlayersMove) {
  struct Case {
    const char* name;
    const char* overlay;
    bool cascade;
    bool brokenBefore;
    bool overlayStays, sphereStays;
    int overlayCount, redCount;
    std::vector<std::string> iceLines;
  };
  const Case cases[] = {
      {"ice ball, player's move",
       "Glass",
       false,
       false,
       false,
       false,
       1,
       1,
       {"inside iceballs loop", "inside iceballs loop2", "ice ball destroyed"}},
      {"ice ball, cascade",
       "Glass",
       true,
       false,
       false,
       false,
       1,
       1,
       {"inside iceballs loop", "inside iceballs loop2", "ice ball destroyed"}},
      {"ice ball broken earlier", "Glass", false, true, false, false, 0, 1, {"inside iceballs loop"}},
      {"trap cell, player's move", "Trap", false, false, false, false, 1, 1, {}},
      {"trap cell, cascade", "Trap", true, false, true, true, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchBoard();
    GameObject* overlay = Overlay(c.overlay, 5, 2);
    // Turns false once the object is gone, so the outcome can be read after the frame without
    // touching the raw pointer.
    const Ref<GameObject> overlayRef = overlay;
    // The overlay goes a full frame earlier while its entry stays in the level data. The loop must
    // pass over that empty entry: it logs its first line, counts no ice ball and still clears the
    // sphere.
    if (c.brokenBefore) {
      GameWorld().Destroy(overlay);
      Frames(1);
    }
    Select({{5, 2}}, "Red");
    const Ref<GameObject> sphere = Board().CurrentSelected[0];
    Board().rearrangement()->fromrearrange = c.cascade;
    Board().scoreEachBall = 10;
    Log();

    Board().DestroyMatchedObjects();

    std::vector<std::string> iceLines;
    // rfind from position 0 is a prefix test, so both loop lines are kept and unrelated log lines
    // are ignored.
    for (const std::string& l : Log())
      if (l.rfind("inside iceballs", 0) == 0 || l == "ice ball destroyed") iceLines.push_back(l);
    EXPECT_EQ(iceLines, c.iceLines);
    EXPECT_EQ(Done("", c.overlay), c.overlayCount);
    EXPECT_EQ(Done("Red", ""), c.redCount);
    EXPECT_EQ(RootsNamed(Board().scoretextPrefab->name).size(), 1u) << "the score text shows either way";
    Frames(1);
    EXPECT_EQ(static_cast<bool>(overlayRef), c.overlayStays);
    EXPECT_EQ(static_cast<bool>(sphere), c.sphereStays);
  }
}

TEST_F(ClearingTest, EarnedSpecialsAreConsumedExceptDuringTheThreeLineEffect) {
  for (bool in3line : {false, true}) {
    SCOPED_TRACE(in3line ? "three-line effect running" : "ordinary clearing");
    // A level without conditions is won by the clearing, and a won level leaves the list
    // as the clearing left it.
    Launch(json::array({LevelJson()}));
    BuildBoard();
    Select({{1, 0}, {2, 0}, {3, 0}}, "Blue");
    Board().Superballs = {SuperballInfo{0, 9, SpecialKind::None, LineType::Normal,
                                        "Blue"}};  // no sphere of the clear at that cell
    // While this flag is set the earned special must outlast the clearing; otherwise the same call
    // empties the list.
    Board().in3line = in3line;
    Board().DestroyMatchedObjects();
    EXPECT_EQ(Board().Superballs.size(), in3line ? 1u : 0u);
  }
}

TEST_F(ClearingTest, DropLowersEachPresentSphereLinearlyOverATenthOfASecond) {
  struct Case {
    const char* name;
    // Entries before index from stay where they are; steps counts rows of 0.2 units, so 3 steps
    // lower a sphere by 0.6.
    int from, steps;
    std::vector<bool> missing;  // entries destroyed before the drop starts
  };
  const Case cases[] = {
      {"whole list", 0, 11, {false, false, false}},
      {"from the second entry", 1, 3, {false, false, false}},
      {"gaps in the list", 0, 2, {false, true, false}},
      {"every entry missing", 0, 5, {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launch(json::array({LevelJson()}));
    std::vector<Ref<GameObject>> list;
    std::vector<glm::vec3> start;
    for (size_t i = 0; i < c.missing.size(); ++i) {
      GameObject* o = GameWorld().CreateObject("Dropped" + std::to_string(i));
      o->SetPosition({0.3f * static_cast<float>(i), 2.0f, -0.1f});
      list.push_back(o);
      start.push_back(o->position());
      if (c.missing[i]) GameWorld().Destroy(o);
    }
    // The destroyed entries become empty references here, while the list keeps its length and
    // indexes.
    Frames(1);
    Board().Run(Board().MoveSpheresDown(c.from, c.steps, list));
    EXPECT_EQ(Board().timeSpan, 1.0f);
    const float drop = 0.2f * static_cast<float>(c.steps);
    auto expectLowered = [&](float fraction) {
      for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;
        // For "from the second entry", entry 0 has to stay at its height while entries 1 and 2
        // sink by 0.6 * fraction.
        const float lowered = static_cast<int>(i) < c.from ? 0.0f : drop * fraction;
        EXPECT_NEAR(list[i]->position().y, start[i].y - lowered, 1e-4f) << "entry " << i;
        EXPECT_EQ(list[i]->position().x, start[i].x);
      }
    };
    expectLowered(0.0f);
    Frames(3);  // the drop clock runs at ten times the frame time
    expectLowered(0.5f);
    // Three frames made half the drop, so seven run past its end; the spheres must stop at the
    // full distance and not overshoot.
    Frames(4);
    expectLowered(1.0f);
  }
}

TEST_F(ClearingTest, RefreshGridRebuildsTheBoardFromTheLevelsColoursAfterASecond) {
  LaunchBoard({"Green", "Cyan"});
  // The towers are emptied first, and the frame lets the old spheres go, so every sphere counted
  // later comes from the rebuild.
  Cmd({{"cmd", "call"}, {"method", "ClearGrid"}});
  Frames(1);
  // Set by hand, as the rebuild is started directly; RefreshGrid has to clear it when the board is
  // ready.
  Board().inProcess = true;
  Board().Run(Board().RefreshGrid());
  Advance(0.9);
  EXPECT_EQ(Board().Tower(0)->childCount(), 0);
  EXPECT_TRUE(Board().inProcess);
  // Makes 1.1 seconds in all, just past the one-second wait; at 0.9 the towers were still empty.
  Advance(0.2);
  EXPECT_FALSE(Board().inProcess);
  ASSERT_EQ(Board().NewCols.size(), 8u);
  std::set<std::string> tags;
  for (int c = 0; c < 8; ++c) {
    GameObject* tower = Board().Tower(c);
    ASSERT_EQ(tower->childCount(), 11);
    EXPECT_EQ(Board().NewCols[static_cast<size_t>(c)].SelectedCols.size(), 11u);
    for (int r = 0; r < 11; ++r) {
      GameObject* s = tower->GetChild(r);
      EXPECT_EQ(s->GetComponent<SphereScript>()->row, r);
      EXPECT_EQ(s->GetComponent<SphereScript>()->col, c);
      EXPECT_EQ(s->GetComponent<MeshRenderer>()->material, Board().MaterialForTag(s->tag));
      EXPECT_EQ(s->childCount(), 1) << "dressed";
      tags.insert(s->tag);
    }
  }
  EXPECT_EQ(tags, (std::set<std::string>{"Green", "Cyan"}));
  // Gives the new spheres time to settle. Row r then rests at -1 + 0.2 * r, from -1 for row 0 to 1
  // for row 10.
  Advance(0.2);
  for (int r = 0; r < 11; ++r)
    EXPECT_NEAR(Board().Tower(4)->GetChild(r)->localPosition.y, -1.0f + 0.2f * r, 1e-4f);
}

TEST_F(ClearingTest, NewColoursComeFromTheLevelOrFromTheSixWhenItHasNone) {
  struct Case {
    const char* name;
    std::vector<std::string> colors;
    int levelId;
    std::set<std::string> expected;
    bool error;
  };
  const Case cases[] = {
      {"level colours", {"Purple", "Yellow"}, 0, {"Purple", "Yellow"}, false},
      {"empty colour list", {}, 0, kSix, true},
      {"no such level", {"Red"}, 3, kSix, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The level file refuses fewer than two colours, so the record is given them directly.
    Launch(json::array({LevelJson()}));
    Board().levelData->levels[0].Colors = c.colors;
    // Level 3 does not exist in a file of one level. The id is static and outlives the launch, so
    // it is put back to 0 at the end of each case.
    LevelManager::level_id = c.levelId;
    std::set<std::string> drawn;
    // With 300 draws even one colour of six is practically certain to turn up, so the drawn set
    // can be compared exactly.
    for (int i = 0; i < 300; ++i) drawn.insert(Board().RandomLevelColor());
    EXPECT_EQ(drawn, c.expected);
    // Read through the driver command because the level of each line is needed, which Log does not
    // return.
    const json lines = Cmd({{"cmd", "log"}})["lines"];
    const auto errors =
        std::count_if(lines.begin(), lines.end(), [](const json& l) { return l["level"] == "error"; });
    EXPECT_EQ(errors, c.error ? 1 : 0) << "one line, not one per sphere";
    LevelManager::level_id = 0;
  }
}

TEST_F(ClearingTest, PlaceInnerDressesBySixColoursAndTurnsToTheColumn) {
  struct Case {
    std::string tag;
    int inner;  // index into InnerObjects, -1 for none
    float y;
  };
  const Case cases[] = {{"Red", 0, 0.0f},      {"Blue", 1, 0.0f}, {"Green", 2, 0.0f},   {"Yellow", 3, 0.0f},
                        {"Purple", 4, -0.37f}, {"Cyan", 5, 0.0f}, {"ColorBomb", -1, 0}, {"Magenta", -1, 0}};
  Launch(json::array({LevelJson()}));
  const GridMatchFixer* fixer = Board().fixer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    GameObject* s = GameWorld().Instantiate(*Board().spherePrefab, Board().Tower(3));
    // PlaceInner turns the sphere by its column, so the column has to be set before the call.
    s->GetComponent<SphereScript>()->col = 3;
    s->tag = c.tag;
    Board().PlaceInner(s);
    // The sphere's own renderer goes off for every tag here, even for those that get no inner
    // object.
    EXPECT_FALSE(s->GetComponent<MeshRenderer>()->rendererEnabled);
    if (c.inner < 0) {
      EXPECT_EQ(s->childCount(), 0);
    } else {
      ASSERT_EQ(s->childCount(), 1);
      EXPECT_EQ(s->GetChild(0)->name, fixer->InnerObjects[static_cast<size_t>(c.inner)]->name);
      EXPECT_NEAR(s->GetChild(0)->localPosition.y, c.y, 1e-6f);
      EXPECT_EQ(s->GetChild(0)->localPosition.x, 0.0f);
    }
    // The expected direction is the forward axis turned about y by the angle for column 3.
    // Comparing directions avoids the two signs a quaternion can have.
    const glm::vec3 expected =
        glm::angleAxis(glm::radians(Board().Rots[3]), glm::vec3(0, 1, 0)) * glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::dot(s->rotation() * glm::vec3(0, 0, 1), expected), 1.0f, 1e-5f);
  }
}

TEST_F(ClearingTest, HitEffectsAppearOverEverySelectedSphere) {
  struct Case {
    Effect effect;
    const char* expectedName;  // nullptr: nothing is made
    bool templateMissing = false;
  };
  const Case cases[] = {
      {Effect::StarHit, "StarHit"}, {Effect::ElectroHit, "ElectroHit"}, {Effect::ElectroHit, nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedName ? c.expectedName : "no template");
    LaunchBoard();
    if (c.templateMissing) Board().ElectroHitPrefab = nullptr;
    Select({{0, 4}, {1, 4}, {2, 4}}, "Red");
    // With the template missing there is no name to search for, so an unchanged number of roots
    // shows that nothing was made.
    const size_t before = GameWorld().Roots().size();
    Board().CreateVfx(c.effect);
    if (!c.expectedName) {
      EXPECT_EQ(GameWorld().Roots().size(), before);
      continue;
    }
    std::vector<GameObject*> made = RootsNamed(c.expectedName);
    ASSERT_EQ(made.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(glm::distance(made[i]->position(), Board().CurrentSelected[i]->position()), 0.0f, 1e-5f);
  }
}

}  // namespace
}  // namespace spindle::testing
