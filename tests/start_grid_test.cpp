// The match-free start grid: one recolouring pass selects exactly the runs it should, a
// fresh level starts with no line, dealt evenly from the level's colours, dressed and
// resting on its slots.
#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/control/board_controller.h"
#include "game/view/board_view.h"
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

using rules::EventKind;
using rules::SphereId;

const std::vector<std::string> kTags = {"Red", "Blue", "Green", "Yellow", "Purple", "Cyan"};

std::string TagOf(char letter) {
  switch (letter) {
    case 'R':
      return "Red";
    case 'B':
      return "Blue";
    case 'G':
      return "Green";
    case 'Y':
      return "Yellow";
    case 'P':
      return "Purple";
    case 'C':
      return "Cyan";
    default:
      return std::string(1, letter);
  }
}

int ColorIndex(const std::string& tag) {
  auto it = std::find(kTags.begin(), kTags.end(), tag);
  return it == kTags.end() ? -1 : static_cast<int>(it - kTags.begin());
}

/// Tags by tower, then row ("" for an empty cell).
using Tags = std::vector<std::vector<std::string>>;

/// Every line of three or more along a tower (by row) or around a ring (across the seam):
/// "tower c" / "row r" entries. A line finder of the test's own, to check the game's by.
std::vector<std::string> LinesOnBoard(const Tags& tag) {
  std::vector<std::string> lines;
  const size_t n = tag.size();
  size_t rows = 0;
  for (const auto& tower : tag) rows = std::max(rows, tower.size());
  for (size_t c = 0; c < n; ++c)
    for (size_t r = 0; r + 2 < tag[c].size(); ++r)
      if (!tag[c][r].empty() && tag[c][r] == tag[c][r + 1] && tag[c][r] == tag[c][r + 2])
        lines.push_back("tower " + std::to_string(c) + " from row " + std::to_string(r));
  for (size_t r = 0; r < rows && n >= 3; ++r)  // a ring shorter than a line holds none
    for (size_t c = 0; c < n; ++c) {
      auto at = [&](size_t k) { return r < tag[k % n].size() ? tag[k % n][r] : std::string(); };
      if (!at(c).empty() && at(c) == at(c + 1) && at(c) == at(c + 2))
        lines.push_back("row " + std::to_string(r) + " from tower " + std::to_string(c));
    }
  return lines;
}

/// The tags of the driver's state, by the row each sphere is filed under.
Tags TagsOfState(const json& towers) {
  Tags tag(towers.size());
  for (size_t c = 0; c < towers.size(); ++c)
    for (const json& s : towers[c]) {
      const size_t r = s["row"].get<size_t>();
      if (tag[c].size() <= r) tag[c].resize(r + 1);
      tag[c][r] = s["tag"].get<std::string>();
    }
  return tag;
}

/// The tags of the rules' board, as its towers file them.
Tags TagsOf(const rules::Match& match) {
  Tags tag(static_cast<size_t>(match.board.towers()));
  for (int c = 0; c < match.board.towers(); ++c)
    for (int r = 0; r < match.board.rows(); ++r) {
      const rules::Sphere* s = match.board.FiledInTower(c, r);
      tag[static_cast<size_t>(c)].push_back(s ? match.board.tags.Text(s->tag) : std::string());
    }
  return tag;
}

// ---- one pass of the fixer on a small board of our own ----

/// A match with no scene on towers given bottom-up by letter, and one level whose colours the
/// recolouring draws from.
class FixerPassTest : public ::testing::Test {
 protected:
  void Build(const std::vector<std::string>& towers, const std::vector<std::string>& levelColors = kTags) {
    const int rows = static_cast<int>(towers.empty() ? 0 : towers[0].size());
    match = std::make_unique<rules::Match>(static_cast<int>(towers.size()), rows, random);
    match->log = &log;
    match->levels = {Level{1, levelColors, 20, {}, {}, {}}};
    for (size_t c = 0; c < towers.size(); ++c)
      for (size_t r = 0; r < towers[c].size(); ++r)
        match->board.Make(rules::Made::Plain, match->board.tags.Intern(TagOf(towers[c][r])),
                          static_cast<int>(c), static_cast<int>(r), static_cast<int>(r));
    log.Take();
  }
  /// The first pass's log lines, up to its count line, each sphere it names written
  /// "s<col>_<row>". A pass recolours what it selected in the order it selected it, so the
  /// first pass's recolourings say which sphere each of its lines names.
  std::vector<std::string> FirstPass() {
    std::vector<SphereId> recoloured;
    for (const rules::Event& e : match->events.list)
      if (e.kind == EventKind::SphereRetagged) recoloured.push_back(e.a);
    std::vector<std::string> out;
    size_t named = 0;
    for (const LogLine& l : log.Take()) {
      std::string line = l.text;
      if (line.rfind("Added", 0) == 0) {
        const std::string name = "Sphere";
        EXPECT_EQ(line.substr(line.size() - name.size()), name) << line;
        if (named >= recoloured.size()) {
          ADD_FAILURE() << "more selections than recolourings";
          break;
        }
        const rules::Sphere* s = match->board.Get(recoloured[named++]);
        line = line.substr(0, line.size() - name.size()) + "s" + std::to_string(s->col) + "_" +
               std::to_string(s->row);
      }
      out.push_back(line);
      if (line.rfind("Fixing - current selected count: ", 0) == 0) break;
    }
    return out;
  }

  rules::MatchProbe probe() { return rules::MatchProbe(*match); }
  int Count(EventKind kind) const {
    return static_cast<int>(std::count_if(match->events.list.begin(), match->events.list.end(),
                                          [&](const rules::Event& e) { return e.kind == kind; }));
  }

  Random random{5};
  Log log;
  std::unique_ptr<rules::Match> match;
};

TEST_F(FixerPassTest, OnePassSelectsExactlyTheFirstRunOfEachTowerAndRow) {
  struct Case {
    const char* name;
    std::vector<std::string> towers;  // bottom-up letters, one string per tower
    std::vector<std::string> lines;   // the selection lines of the first pass, in order
  };
  const Case cases[] = {
      {"tower run followed by a pair",
       {"RRRBB", "GYGYG", "YGYGY", "CPCPC"},
       {"Added: s0_0", "Added: s0_1", "Added: s0_2"}},
      {"tower ending in a run",
       {"BGRRR", "GYGYG", "YGYGY", "CPCPC"},
       {"Added for deletion: s0_2", "Added for deletion: s0_3", "Added for deletion: s0_4"}},
      {"row run across the seam",
       {"RG", "RY", "BG", "RY"},
       {"Added for deletion: s3_0", "Added for deletion: s0_0", "Added for deletion: s1_0"}},
      {"row run ending at the last tower",
       {"BG", "RY", "RG", "RY"},
       {"Added for deletion: s1_0", "Added for deletion: s2_0", "Added for deletion: s3_0",
        "3 in a ROW MATCH FOUND in row 0"}},
      {"whole ring of one colour",
       {"RG", "RY", "RG", "RY"},
       {"Added for deletion: s0_0", "Added for deletion: s1_0", "Added for deletion: s2_0",
        "Added for deletion: s3_0"}},
      {"only the first of two runs in a row",
       {"RG", "RY", "RG", "BY", "GC", "GY", "GC", "YP"},
       {"Added for deletion: s0_0", "Added for deletion: s1_0", "Added for deletion: s2_0"}},
      // A ring shorter than a line holds none, whatever its colours.
      {"a ring of two towers of one colour", {"RG", "RY"}, {}},
      {"a ring of two towers of two colours", {"RG", "BY"}, {}},
      {"a ring of one tower", {"RGB"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.towers);
    probe().FixStartGrid();
    std::vector<std::string> selections;
    std::string count;
    for (const std::string& l : FirstPass()) {
      if (l.rfind("Added", 0) == 0 || l.find("ROW MATCH FOUND") != std::string::npos) selections.push_back(l);
      if (l.rfind("Fixing - current selected count: ", 0) == 0) count = l;
    }
    EXPECT_EQ(selections, c.lines);
    const size_t selected = static_cast<size_t>(std::count_if(
        c.lines.begin(), c.lines.end(), [](const std::string& l) { return l.rfind("Added", 0) == 0; }));
    EXPECT_EQ(count, "Fixing - current selected count: " + std::to_string(selected));
    EXPECT_TRUE(match->selected().empty());
    EXPECT_EQ(LinesOnBoard(TagsOf(*match)), std::vector<std::string>{}) << "freed in the end";
  }
}

TEST_F(FixerPassTest, RecolouringAlwaysChangesTheTagToOneOfTheLevelsColours) {
  // The new colour is one of the level's, as the refill draws them.
  const std::vector<std::vector<std::string>> palettes = {
      kTags, {"Blue", "Green"}, {"Red", "Cyan", "Purple"}};
  for (const std::vector<std::string>& palette : palettes) {
    SCOPED_TRACE(palette.size());
    std::set<std::string> taken;
    for (int i = 0; i < 30; ++i) {
      // A run of each colour in turn up tower 0, so that every colour of the palette can be drawn.
      Build({std::string(3, "RBGYPC"[i % 6]), "GYG", "YGY"}, palette);
      probe().FixStartGrid();
      int changes = 0;
      for (const LogLine& l : log.Take()) {
        const std::string prefix = "Changed from ";
        if (l.text.rfind(prefix, 0) != 0) continue;
        ++changes;
        const size_t to = l.text.find(" to ");
        ASSERT_NE(to, std::string::npos) << l.text;
        const std::string before = l.text.substr(prefix.size(), to - prefix.size());
        const std::string after = l.text.substr(to + 4);
        ASSERT_NE(after, before);
        ASSERT_NE(std::find(palette.begin(), palette.end(), after), palette.end()) << after;
        taken.insert(after);
      }
      EXPECT_GE(changes, 3) << "the tower's run is recoloured";
      EXPECT_EQ(changes, Count(EventKind::SphereRetagged)) << "the look of every recoloured sphere follows";
      for (int r = 0; r < 3; ++r) {
        const std::string now = match->board.tags.Text(match->board.FiledInTower(0, r)->tag);
        EXPECT_NE(std::find(palette.begin(), palette.end(), now), palette.end()) << now;
      }
    }
    EXPECT_EQ(taken.size(), palette.size());
  }
}

TEST_F(FixerPassTest, BoardsThatCannotBeFreedStillFinishInOneCall) {
  // A palette of one colour cannot recolour anything: the board is shown with an error line
  // instead of hanging.
  struct Case {
    const char* name;
    std::vector<std::string> towers;
    size_t paletteSize;
  };
  const Case cases[] = {{"one colour", {"RRR", "RRR", "RRR"}, 1},
                        {"one colour on four towers", {"RR", "RR", "RR", "RR"}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.towers,
          std::vector<std::string>(kTags.begin(), kTags.begin() + static_cast<long>(c.paletteSize)));
    probe().FixStartGrid();
    bool error = false;
    for (const LogLine& l : log.Take()) error = error || l.level == LogLine::Level::Error;
    EXPECT_TRUE(error);
    EXPECT_TRUE(match->selected().empty());
    EXPECT_EQ(Count(EventKind::BoardShown), 1) << "shown as it stands";
  }
}

// ---- a fresh level's board, by the rules ----

class StartBoardTest : public RulesTest {
 protected:
  StartBoardTest() { play.reshuffle.on = false; }
};

TEST_F(StartBoardTest, TheStartBoardIsDealtEvenlyFromTheLevelsColours) {
  struct Case {
    const char* name;
    std::vector<std::string> levelColors;
    std::vector<std::string> expected;  // the colours the board may hold
    bool errorLine;
  };
  const Case cases[] = {
      // Red, the template's colour, is not among them.
      {"four colours", {"Blue", "Green", "Purple", "Cyan"}, {"Blue", "Green", "Purple", "Cyan"}, false},
      {"five colours",
       {"Red", "Blue", "Green", "Yellow", "Purple"},
       {"Red", "Blue", "Green", "Yellow", "Purple"},
       false},
      {"no colours: the six", {}, kTags, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double share = 1.0 / static_cast<double>(c.expected.size());
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(seed);
      random.Seed(seed);
      match().Reset();
      log.Take();
      UseLevels(json::array({LevelJson(c.levelColors)}));
      BuildBoard();
      ASSERT_TRUE(match().BoardSettled());
      const Tags tags = TagsOf(match());
      EXPECT_EQ(LinesOnBoard(tags), std::vector<std::string>{});
      EXPECT_FALSE(match().HasLine());
      std::map<std::string, int> count;
      int cells = 0;
      for (const auto& tower : tags)
        for (const std::string& tag : tower) {
          ++count[tag];
          ++cells;
        }
      ASSERT_EQ(cells, kTowers * kRows);
      for (const auto& [tag, n] : count)
        EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), tag), c.expected.end()) << tag;
      for (const std::string& tag : c.expected) {
        const double got = static_cast<double>(count[tag]) / cells;
        EXPECT_GE(got, share * 0.6) << tag;
        EXPECT_LE(got, share * 1.4) << tag;
      }
      const std::vector<LogLine> lines = log.Take();
      const bool error = std::any_of(lines.begin(), lines.end(),
                                     [](const LogLine& l) { return l.level == LogLine::Level::Error; });
      EXPECT_EQ(error, c.errorLine);
    }
  }
}

TEST_F(StartBoardTest, ShowActualLevelsRevealsTheBoardUnchanged) {
  UseLevels(json::array({LevelJson()}));
  match().showActualLevels = true;
  match().StartNewBoard();
  Run(1.05);  // built and dealt; the board is shown a second later
  ASSERT_EQ(match().newColumns().size(), static_cast<size_t>(kTowers));
  const Tags dealt = TagsOf(match());
  EXPECT_EQ(Count(EventKind::BoardShown), 0);
  TakeEvents();
  log.Take();
  Run(1.25);
  // Every sphere keeps the colour it was dealt, lines and all.
  EXPECT_EQ(TagsOf(match()), dealt);
  EXPECT_FALSE(Logged("Grid Fixed"));
  for (const LogLine& l : log.Pending()) EXPECT_NE(l.text.rfind("Changed from", 0), 0u) << l.text;
  EXPECT_EQ(Count(EventKind::SphereRetagged), 0);
  EXPECT_EQ(Count(EventKind::BoardShown), 1);
  std::set<SphereId> dressed;
  for (const rules::Event& e : match().events.list)
    if (e.kind == EventKind::SphereDressed) dressed.insert(e.a);
  for (int c = 0; c < kTowers; ++c)
    for (int r = 0; r < kRows; ++r) EXPECT_EQ(dressed.count(match().board.At(c, r)), 1u) << "dressed";
  EXPECT_TRUE(match().BoardSettled()) << "fallen onto its slots";
}

// ---- a fresh level through the driver, as the scene shows it ----

class StartGridTest : public DriverTest {
 protected:
  BoardView& View() { return *Controller().view.Get(); }
};

TEST_F(StartGridTest, FreshBoardHasNoLineAndEverySphereIsDressedOnItsSlot) {
  for (uint64_t seed : {1u, 7u, 42u, 2024u}) {
    SCOPED_TRACE(seed);
    Launch(json::array({LevelJson()}), seed);
    EXPECT_TRUE(State()["screens"]["WaitScreen"].get<bool>()) << "shown from first activation";
    BuildBoard();
    const json st = State();
    EXPECT_EQ(LinesOnBoard(TagsOfState(st["towers"])), std::vector<std::string>{});
    EXPECT_FALSE(st["screens"]["WaitScreen"].get<bool>());
    EXPECT_TRUE(Rules().selected().empty());
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(Has(log, "Grid Fixed"));

    const BoardView& view = View();
    for (int c = 0; c < 8; ++c) {
      GameObject* tower = view.Tower(c);
      ASSERT_EQ(tower->childCount(), 11);
      const glm::vec3 outward =
          glm::angleAxis(glm::radians(view.yaws[static_cast<size_t>(c)]), glm::vec3(0, 1, 0)) *
          glm::vec3(0, 0, 1);
      for (int r = 0; r < 11; ++r) {
        GameObject* sphere = tower->GetChild(r);
        EXPECT_NEAR(sphere->localPosition.y, -1.0f + 0.2f * r, 1e-4f);
        EXPECT_NEAR(sphere->localPosition.x, -0.5f, 1e-5f);
        const int k = ColorIndex(sphere->tag);
        ASSERT_GE(k, 0) << "start grid colours come from the six board colours";
        EXPECT_EQ(sphere->GetComponent<MeshRenderer>()->material, view.MaterialForTag(sphere->tag))
            << "a recoloured sphere takes its colour's material";
        ASSERT_EQ(sphere->childCount(), 1);
        GameObject* inner = sphere->GetChild(0);
        EXPECT_EQ(inner->name, view.innerObjects[static_cast<size_t>(k)]->name);
        EXPECT_NEAR(inner->localPosition.y, sphere->tag == "Purple" ? -0.37f : 0.0f, 1e-6f);
        EXPECT_FALSE(sphere->GetComponent<MeshRenderer>()->rendererEnabled);
        const glm::vec3 facing = sphere->rotation() * glm::vec3(0, 0, 1);
        EXPECT_NEAR(glm::dot(facing, outward), 1.0f, 1e-4f) << "tower " << c << " row " << r;
      }
    }
  }
}

TEST_F(StartGridTest, OverlaysAreRevealedWhenTheBoardIsShown) {
  const json balls = json::array({json{{"Coordinates", "2,3"}, {"Type", "Blue"}, {"Cell", "Glass"}},
                                  json{{"Coordinates", "6,5"}, {"Type", "Green"}, {"Cell", "Trap"}}});
  Launch(json::array({LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, balls)}));
  Cmd({{"cmd", "call"}, {"method", "CreateNewGrid"}});
  Advance(1.05);  // the board is built and its overlays laid; it is shown a second later
  GameObject* ice = View().OverlayObject(rules::OverlayKind::Ice, 0);
  GameObject* trap = View().OverlayObject(rules::OverlayKind::Trap, 0);
  ASSERT_NE(ice, nullptr);
  ASSERT_NE(trap, nullptr);
  ASSERT_GT(ice->childCount(), 0);
  ASSERT_GT(trap->childCount(), 0);
  ASSERT_FALSE(ice->GetChild(0)->activeSelf());
  ASSERT_FALSE(trap->GetChild(0)->activeSelf());
  Advance(1.2);
  EXPECT_TRUE(ice->GetChild(0)->activeSelf());
  EXPECT_TRUE(trap->GetChild(0)->activeSelf());
}

TEST_F(StartGridTest, TheSixInnerObjectsHaveSixDifferentShapes) {
  Launch(json::array({LevelJson()}));
  const BoardView& view = View();
  ASSERT_EQ(view.innerObjects.size(), 6u);
  std::set<Mesh> shapes;
  for (const PrefabRef& p : view.innerObjects) {
    GameObject* o = GameWorld().Instantiate(*p);
    const MeshRenderer* r = o->GetComponentInChildren<MeshRenderer>();
    ASSERT_NE(r, nullptr) << p->name;
    shapes.insert(r->mesh);
  }
  EXPECT_EQ(shapes.size(), 6u);
}

}  // namespace
}  // namespace spindle::testing
