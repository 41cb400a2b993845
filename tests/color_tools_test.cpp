// Colour tools: the assigner that keeps three of a colour from stacking in a tower and the
// row-number check (rules of their own, on a board with no scene); the ring check of a sphere
// list and the row check of the scene's board, which read the spheres' material colours.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/control/debug_keys.h"
#include "game/rules/match.h"
#include "platform/components.h"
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

std::vector<std::string> Texts(Log& log) {
  std::vector<std::string> out;
  for (const LogLine& l : log.Take()) out.push_back(l.text);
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

// ---- the assigner and the row-number check, on the rules' board ----

/// A match over towers of plain spheres tagged "Magenta" (no colour of the board), so that
/// what the tools recolour shows; nothing runs but the tool under test.
class BoardToolsTest : public ::testing::Test {
 protected:
  void Build(int towers, int rows, int tallerTower = -1, int extra = 0) {
    match = std::make_unique<rules::Match>(towers, rows, random);
    match->log = &log;
    const rules::TagId magenta = match->board.tags.Intern("Magenta");
    for (int c = 0; c < towers; ++c) {
      const int height = rows + (c == tallerTower ? extra : 0);
      for (int r = 0; r < height; ++r) match->board.Make(rules::Made::Plain, magenta, c, r, r);
    }
    log.Take();
  }
  const rules::Sphere& Sphere(int c, int r) { return *match->board.Get(match->board.At(c, r)); }
  std::string Tag(int c, int r) { return match->board.tags.Text(Sphere(c, r).tag); }

  Random random{1};
  Log log;
  std::unique_ptr<rules::Match> match;
};

TEST_F(BoardToolsTest, AssignedTowersNeverStackThreeAndTheTopThreeDifferFromBelow) {
  // Towers of every height the rules treat apart: one, two, three (all of it the top three) and six.
  for (int rows : {1, 2, 3, 6}) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE("rows " + std::to_string(rows) + ", seed " + std::to_string(seed));
      random.Seed(seed);
      Build(8, rows);
      match->AssignColors();
      EXPECT_TRUE(log.Pending().empty());
      std::set<std::string> used;
      int retagged = 0;
      for (const rules::Event& e : match->events.list) retagged += e.kind == rules::EventKind::SphereRetagged;
      EXPECT_EQ(retagged, 8 * rows) << "every sphere's look follows";
      for (int c = 0; c < 8; ++c) {
        for (int r = 0; r < rows; ++r) {
          ASSERT_TRUE(rules::IsColor(Sphere(c, r).tag)) << Tag(c, r);
          used.insert(Tag(c, r));
          if (r >= 2) {
            EXPECT_FALSE(Tag(c, r) == Tag(c, r - 1) && Tag(c, r) == Tag(c, r - 2))
                << "tower " << c << " row " << r;
          }
          if (r >= 1 && r >= rows - 3) {
            EXPECT_NE(Tag(c, r), Tag(c, r - 1)) << "tower " << c << " row " << r;
          }
        }
      }
      EXPECT_GT(used.size(), 1u);
    }
  }
}

TEST_F(BoardToolsTest, ABoardWithoutTowersIsRefused) {
  Build(0, 6);
  match->AssignColors();
  const auto lines = log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLine::Level::Error);
  EXPECT_NE(lines[0].text.find("nothing is recoloured"), std::string::npos) << lines[0].text;
}

TEST_F(BoardToolsTest, SpheresAboveTheHeightOfTowerZeroKeepTheirColours) {
  Build(3, 5, /*tallerTower=*/1, /*extra=*/2);
  match->AssignColors();
  const auto lines = log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLine::Level::Error);
  EXPECT_EQ(
      lines[0].text,
      "AssignSphereColors: tower 1 holds 7 spheres, tower 0 only 5; the spheres above keep their colours.");
  EXPECT_EQ(Tag(1, 5), "Magenta");
  EXPECT_EQ(Tag(1, 6), "Magenta");
  EXPECT_TRUE(rules::IsColor(Sphere(1, 4).tag)) << Tag(1, 4);
  EXPECT_TRUE(rules::IsColor(Sphere(2, 4).tag)) << Tag(2, 4);
}

TEST_F(BoardToolsTest, RowCheckerReportsSpheresOutOfTheirPlace) {
  Build(8, 11);
  match->RowChecker();
  EXPECT_EQ(Texts(log), std::vector<std::string>{"Checking mismatches"});

  match->board.Get(match->board.At(2, 2))->row = 4;
  match->RowChecker();
  EXPECT_EQ(Texts(log), (std::vector<std::string>{"Checking mismatches", "Mismatch found at col 2 row 2",
                                                  "1 mismatches found!"}));

  match->board.Get(match->board.At(7, 0))->row = 10;
  match->RowChecker();
  EXPECT_EQ(Texts(log), (std::vector<std::string>{"Checking mismatches", "Mismatch found at col 2 row 2",
                                                  "Mismatch found at col 7 row 0", "2 mismatches found!"}));
}

// ---- the checks that read the scene's colours ----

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
    EXPECT_EQ(Texts(w.log), std::vector<std::string>{c.line});
  }
}

class ColorToolsDriverTest : public DriverTest {};

TEST_F(ColorToolsDriverTest, CheckRowsLogsEachRowUntilTheFirstRunOfThree) {
  struct Case {
    const char* name;
    std::vector<Cell> red;               // red cells over the base board, which has no equal neighbours
    int lastRow;                         // the row where the check ends
    std::vector<std::string> lastLines;  // what that row logs after "Checking row N"
  };
  const Case cases[] = {
      {"a run in row 0", {{0, 0}, {0, 1}, {0, 2}}, 0, {"2", "3", kThree}},
      {"a run across the seam", {{3, 6}, {3, 7}, {3, 0}}, 3, {"2", "3", kThree}},
      {"a pair only", {{0, 0}, {0, 1}}, 10, {kNoThree}},
      {"no runs", {}, 10, {kNoThree}},
  };
  reshuffle = false;
  Launch(json::array({LevelJson()}));
  BuildBoard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout;
    for (const Cell& cell : c.red) layout[cell] = "Red";
    LayTags(layout);
    Log();
    Cmd({{"cmd", "call"}, {"method", "CheckRows"}});
    std::vector<std::string> expected;
    for (int r = 0; r < c.lastRow; ++r) {
      expected.push_back("Checking row " + std::to_string(r));
      if (c.red.size() == 2 && r == 0) expected.push_back("2");
      expected.push_back(kNoThree);
    }
    expected.push_back("Checking row " + std::to_string(c.lastRow));
    expected.insert(expected.end(), c.lastLines.begin(), c.lastLines.end());
    EXPECT_EQ(Log(), expected);
  }
}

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
