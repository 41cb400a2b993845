// Colour tools: the assigner that keeps three of a colour from stacking in a tower, the
// ring check of a sphere list, the row check of the board and the row-number check.
#include "game/startgrid/color_tools.h"

#include <memory>

#include "game/board/swipe_match.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

const std::string kThree = "Three or more spheres of the same color are placed consecutively.";
const std::string kNoThree = "No three or more spheres of the same color are placed consecutively.";

MaterialRef Mat(const std::string& name, glm::vec4 color) {
  auto m = std::make_shared<Material>();
  m->name = name;
  m->color = color;
  return m;
}

/// The six board colours, in colour-index order.
std::vector<MaterialRef> SixColours() {
  return {Mat("Red", {1, 0, 0, 1}),    Mat("Blue", {0, 0, 1, 1}),   Mat("Green", {0, 1, 0, 1}),
          Mat("Yellow", {1, 1, 0, 1}), Mat("Purple", {1, 0, 1, 1}), Mat("Cyan", {0, 1, 1, 1})};
}

std::vector<std::string> Texts(World& w) {
  std::vector<std::string> out;
  for (const LogLine& l : w.log.Take()) out.push_back(l.text);
  return out;
}

TEST(SameColorTest, ChannelDistanceBelowTheToleranceIsTheSameColour) {
  struct Case {
    glm::vec4 a, b;
    bool same;
  };
  const Case cases[] = {
      {{0.2f, 0.4f, 0.6f, 1.0f}, {0.2f, 0.4f, 0.6f, 1.0f}, true},
      {{0.2f, 0.4f, 0.6f, 1.0f}, {0.2f, 0.400001f, 0.6f, 1.0f}, true},
      {{0.2f, 0.4f, 0.6f, 1.0f}, {0.2f, 0.4f, 0.60002f, 1.0f}, false},
      {{1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, false},  // alpha counts
      {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameColor(c.a, c.b), c.same) << c.a.x << "," << c.a.y << "," << c.a.z << "," << c.a.w;
    EXPECT_EQ(SameColor(c.b, c.a), c.same);
  }
}

/// A board object with SwipeMatch and the assigner over towers of plain spheres; the
/// world is never stepped, so only the tools under test run.
class BoardToolsTest : public ::testing::Test {
 protected:
  void Build(int towers, int rows, std::vector<MaterialRef> palette, int tallerTower = -1, int extra = 0) {
    GameObject* b = world.CreateObject("Board");
    board = b->AddComponent<SwipeMatch>();
    assigner = b->AddComponent<SphereColorAssigner>();
    board->Materials = std::move(palette);
    board->totalRows = rows;
    for (int c = 0; c < towers; ++c) {
      GameObject* t = world.CreateObject("Tower" + std::to_string(c));
      board->SphereParents.push_back(t);
      const int height = rows + (c == tallerTower ? extra : 0);
      for (int r = 0; r < height; ++r) {
        GameObject* s = world.CreateObject("Sphere", t);
        s->AddComponent<MeshRenderer>();
        auto* script = s->AddComponent<SphereScript>();
        script->row = r;
        script->col = c;
        Paint(c, r, 5);
      }
    }
  }
  GameObject* Sphere(int c, int r) { return board->SphereParents[static_cast<size_t>(c)]->GetChild(r); }
  void Paint(int c, int r, int colour) {
    GameObject* s = board->SphereParents[static_cast<size_t>(c)]->GetChild(r);
    s->GetComponent<MeshRenderer>()->material = six[static_cast<size_t>(colour)];
    s->tag = six[static_cast<size_t>(colour)]->name;
  }
  /// Every row free of equal neighbours around the ring (8 towers, a period of 4).
  void PaintWithoutRuns() {
    for (int c = 0; c < board->towerCount(); ++c)
      for (int r = 0; r < board->SphereParents[static_cast<size_t>(c)]->childCount(); ++r)
        Paint(c, r, (c + r) % 4);
  }
  glm::vec4 ColourAt(int c, int r) { return Sphere(c, r)->GetComponent<MeshRenderer>()->color(); }

  World world{Services{}};
  std::vector<MaterialRef> six = SixColours();
  SwipeMatch* board = nullptr;
  SphereColorAssigner* assigner = nullptr;
};

TEST_F(BoardToolsTest, AssignedTowersNeverStackThreeAndTheTopThreeDifferFromBelow) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    world.random.Seed(seed);
    Build(8, 6, {six[0], six[1]});
    assigner->AssignSphereColors();
    EXPECT_TRUE(world.log.Pending().empty());
    int red = 0;
    for (int c = 0; c < 8; ++c) {
      for (int r = 0; r < 6; ++r) {
        const glm::vec4 col = ColourAt(c, r);
        const std::string tag = SameColor(col, six[0]->color) ? "Red" : "Blue";
        ASSERT_TRUE(SameColor(col, six[0]->color) || SameColor(col, six[1]->color));
        EXPECT_EQ(Sphere(c, r)->tag, tag);
        red += tag == "Red";
        if (r >= 2) {
          EXPECT_FALSE(SameColor(col, ColourAt(c, r - 1)) && SameColor(col, ColourAt(c, r - 2)));
        }
        if (r >= 3) {
          EXPECT_FALSE(SameColor(col, ColourAt(c, r - 1))) << "tower " << c << " row " << r;
        }
      }
    }
    EXPECT_GT(red, 0);
    EXPECT_LT(red, 48);
    for (GameObject* r : world.Roots()) world.Destroy(r);
    world.Step(0.0f);
  }
}

TEST_F(BoardToolsTest, ValidityFollowsTheStackBelowAndTheEmptySlotAbove) {
  const glm::vec4 R = six[0]->color, B = six[1]->color, _{0.0f};
  Build(1, 6, {six[0], six[1], Mat("Clear", {0, 0, 0, 0})});
  assigner->AssignSphereColors();  // takes its materials from the board
  struct Case {
    const char* name;
    std::vector<glm::vec4> store;
    int colour, position;
    bool valid;
  };
  const Case cases[] = {
      {"third of a stack", {R, R, _, _, _, _}, 0, 2, false},
      {"other colour on a pair", {R, R, _, _, _, _}, 1, 2, true},
      {"a pair low in the tower", {R, _, _, _, _, _}, 0, 1, true},
      {"a pair in the top three", {B, R, B, _, _, _}, 1, 3, false},
      {"different in the top three", {B, R, B, _, _, _}, 0, 3, true},
      {"the top on its own colour", {B, R, B, R, B, _}, 1, 5, false},
      {"the top on another colour", {B, R, B, R, B, _}, 0, 5, true},
      {"the empty colour below the top", {_, _, _, _, _, _}, 2, 0, false},
      {"the empty colour at the top", {R, B, R, B, R, _}, 2, 5, true},
      {"a tower of one", {_}, 0, 0, true},
      {"a colour index with no material", {_, _, _, _, _, _}, 7, 0, false},
      {"a position past the store", {R, B, R, B, R, B}, 0, 6, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(assigner->IsValidColorAssignment(c.store, c.colour, c.position), c.valid) << c.name;
}

TEST_F(BoardToolsTest, PalettesThatCannotColourTheBoardAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    std::vector<MaterialRef> palette;
    int rows;
    bool refused;
  };
  const Case cases[] = {
      {"one colour", {Mat("Red", {1, 0, 0, 1})}, 6, true},
      {"two materials of one colour", {Mat("Red", {1, 0, 0, 1}), Mat("AlsoRed", {1, 0, 0, 1})}, 6, true},
      {"no materials", {}, 6, true},
      {"one colour on towers of two", {Mat("Red", {1, 0, 0, 1})}, 2, true},
      {"one colour on towers of one", {Mat("Red", {1, 0, 0, 1})}, 1, false},
      {"two colours", {Mat("Red", {1, 0, 0, 1}), Mat("Blue", {0, 0, 1, 1})}, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (GameObject* r : world.Roots()) world.Destroy(r);
    world.Step(0.0f);
    world.log.Take();
    Build(4, c.rows, c.palette);
    assigner->AssignSphereColors();  // returns: with one colour a draw loop would never end
    const auto lines = world.log.Take();
    if (c.refused) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].level, LogLine::Level::Error);
      EXPECT_NE(lines[0].text.find("nothing is recoloured"), std::string::npos) << lines[0].text;
      for (int t = 0; t < 4; ++t)
        for (int r = 0; r < c.rows; ++r) {
          EXPECT_EQ(Sphere(t, r)->GetComponent<MeshRenderer>()->material, six[5]);
          EXPECT_EQ(Sphere(t, r)->tag, "Cyan");
        }
    } else {
      EXPECT_TRUE(lines.empty());
      EXPECT_EQ(Sphere(0, 0)->tag, "Red");
    }
  }
}

TEST_F(BoardToolsTest, SpheresAboveTheHeightOfTowerZeroKeepTheirColours) {
  Build(3, 5, {six[0], six[1], six[2]}, /*tallerTower=*/1, /*extra=*/2);
  assigner->AssignSphereColors();
  const auto lines = Texts(world);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(
      lines[0],
      "AssignSphereColors: tower 1 holds 7 spheres, tower 0 only 5; the spheres above keep their colours.");
  EXPECT_EQ(Sphere(1, 5)->tag, "Cyan");
  EXPECT_EQ(Sphere(1, 6)->tag, "Cyan");
  EXPECT_NE(Sphere(1, 4)->tag, "Cyan");
}

TEST_F(BoardToolsTest, CheckRowsLogsEachRowUntilTheFirstRunOfThree) {
  struct Painted {
    int col, row, colour;
  };
  struct Case {
    const char* name;
    std::vector<Painted> paint;
    int lastRow;                         // the row where the check ends
    std::vector<std::string> lastLines;  // what that row logs after "Checking row N"
  };
  const Case cases[] = {
      {"a run in row 0", {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}}, 0, {"2", "3", kThree}},
      {"a run across the seam", {{6, 3, 4}, {7, 3, 4}, {0, 3, 4}}, 3, {"2", "3", kThree}},
      {"a pair only", {{0, 0, 4}, {1, 0, 4}}, 10, {kNoThree}},
      {"no runs", {}, 10, {kNoThree}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (GameObject* r : world.Roots()) world.Destroy(r);
    world.Step(0.0f);
    world.log.Take();
    Build(8, 11, six);
    PaintWithoutRuns();
    for (const Painted& p : c.paint) Paint(p.col, p.row, p.colour);
    board->CheckRows();
    std::vector<std::string> expected;
    for (int r = 0; r < c.lastRow; ++r) {
      expected.push_back("Checking row " + std::to_string(r));
      if (c.paint.size() == 2 && r == 0) expected.push_back("2");
      expected.push_back(kNoThree);
    }
    expected.push_back("Checking row " + std::to_string(c.lastRow));
    expected.insert(expected.end(), c.lastLines.begin(), c.lastLines.end());
    EXPECT_EQ(Texts(world), expected);
    EXPECT_EQ(board->matchFound, c.lastLines.size() == 3);
    EXPECT_EQ(board->NewSpheres.size(), 8u);
  }
}

TEST_F(BoardToolsTest, RowCheckerReportsSpheresOutOfTheirPlace) {
  Build(8, 11, six);
  board->RowChecker();
  EXPECT_EQ(Texts(world), std::vector<std::string>{"Checking mismatches"});

  Sphere(2, 2)->GetComponent<SphereScript>()->row = 4;
  board->RowChecker();
  EXPECT_EQ(Texts(world), (std::vector<std::string>{"Checking mismatches", "Mismatch found at col 2 row 2",
                                                    "1 mismatches found!"}));

  Sphere(7, 0)->GetComponent<SphereScript>()->row = 10;
  board->RowChecker();
  EXPECT_EQ(Texts(world), (std::vector<std::string>{"Checking mismatches", "Mismatch found at col 2 row 2",
                                                    "Mismatch found at col 7 row 0", "2 mismatches found!"}));
}

TEST(SphereCheckerTest, FirstActivationLooksForThreeAroundTheRing) {
  const std::vector<MaterialRef> six = SixColours();
  struct Case {
    const char* name;
    std::vector<int> colours;  // -1: an entry whose sphere has gone
    std::string line;
  };
  const Case cases[] = {
      {"the run wraps from the last to the first", {0, 1, 0, 0}, kThree},
      {"three in the middle", {1, 0, 0, 0, 2}, kThree},
      {"a ring of two has no third", {0, 0}, kNoThree},
      {"pairs only", {0, 0, 1, 1}, kNoThree},
      {"all different", {0, 1, 2}, kNoThree},
      {"an empty list", {}, kNoThree},
      {"a gone sphere is left out", {0, -1, 0, 0, 1}, kThree},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w{Services{}};
    std::vector<Ref<GameObject>> spheres;
    for (int colour : c.colours) {
      GameObject* s = w.CreateObject("Sphere");
      s->AddComponent<MeshRenderer>()->material = six[static_cast<size_t>(colour < 0 ? 0 : colour)];
      spheres.push_back(s);
      if (colour < 0) w.Destroy(s);
    }
    w.Step(0.02f);  // the gone sphere goes
    w.CreateObject("Checker")->AddComponent<SphereChecker>()->spheres = spheres;
    w.Step(0.02f);
    EXPECT_EQ(Texts(w), std::vector<std::string>{c.line});
  }
}

class ColorToolsDriverTest : public DriverTest {};

TEST_F(ColorToolsDriverTest, ToolsReachedFromTheDriverAndTheUpArrow) {
  Launch(json::array({LevelJson()}));
  BuildBoard();
  Log();
  Cmd({{"cmd", "key"}, {"key", "UpArrow"}});
  EXPECT_EQ(Log(), std::vector<std::string>{"Checking mismatches"});

  Cmd({{"cmd", "call"}, {"method", "AssignSphereColors"}});
  EXPECT_TRUE(Log().empty());
  const json st = State();
  for (const json& tower : st["towers"]) {
    ASSERT_EQ(tower.size(), 11u);
    for (size_t r = 2; r < tower.size(); ++r)
      EXPECT_FALSE(tower[r]["tag"] == tower[r - 1]["tag"] && tower[r]["tag"] == tower[r - 2]["tag"]) << r;
  }

  Cmd({{"cmd", "call"}, {"method", "CheckRows"}});
  const auto lines = Log();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Checking row 0");
  EXPECT_TRUE(lines.back() == kThree || lines.back() == kNoThree) << lines.back();
}

}  // namespace
}  // namespace spindle::testing
