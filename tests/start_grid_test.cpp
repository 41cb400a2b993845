// The match-free start grid: one recolouring pass selects exactly the runs it should, a
// fresh level starts with no line, dressed and resting on its slots.
#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <map>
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

/// Every line of three or more along a tower (by row) or around a ring (across the seam),
/// read from the driver's state: "tower c" / "row r" entries.
std::vector<std::string> LinesOnBoard(const json& towers) {
  std::vector<std::string> lines;
  const size_t n = towers.size();
  size_t rows = 0;
  std::vector<std::vector<std::string>> tag(n);
  for (size_t c = 0; c < n; ++c) {
    for (const json& s : towers[c]) {
      const size_t r = s["row"].get<size_t>();
      if (tag[c].size() <= r) tag[c].resize(r + 1);
      tag[c][r] = s["tag"].get<std::string>();
    }
    rows = std::max(rows, tag[c].size());
  }
  for (size_t c = 0; c < n; ++c)
    for (size_t r = 0; r + 2 < tag[c].size(); ++r)
      if (!tag[c][r].empty() && tag[c][r] == tag[c][r + 1] && tag[c][r] == tag[c][r + 2])
        lines.push_back("tower " + std::to_string(c) + " from row " + std::to_string(r));
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < n; ++c) {
      auto at = [&](size_t k) { return r < tag[k % n].size() ? tag[k % n][r] : std::string(); };
      if (!at(c).empty() && at(c) == at(c + 1) && at(c) == at(c + 2))
        lines.push_back("row " + std::to_string(r) + " from tower " + std::to_string(c));
    }
  return lines;
}

// ---- one pass of the fixer on a small board of our own ----

/// A world with just the board controller, its companions and towers of named spheres
/// ("s<col>_<row>"), so that one pass's log names exactly the spheres it selected.
class FixerPassTest : public ::testing::Test {
 protected:
  /// `levelColors`: the colours of the one level being played, which recolouring draws from.
  void Build(const std::vector<std::string>& towers, const std::vector<std::string>& levelColors = kTags) {
    world = std::make_unique<World>(Services{&store, &resources, &audio, nullptr, nullptr}, 5);
    sphere_ = std::make_shared<Prefab>(Prefab{"Sphere", [](GameObject& o) {
                                                o.tag = "Red";
                                                o.AddComponent<MeshRenderer>();
                                                o.AddComponent<SphereScript>();
                                              }});
    GameObject* board = world->CreateObject("Board");
    sm = board->AddComponent<SwipeMatch>();
    board->AddComponent<Rearrangement>();
    fixer = board->AddComponent<GridMatchFixer>();
    sm->tagsList = kTags;
    for (size_t i = 0; i < kTags.size(); ++i)
      sm->Materials.push_back(std::make_shared<Material>(Material{kTags[i]}));
    sm->totalRows = static_cast<int>(towers.empty() ? 0 : towers[0].size());
    for (size_t c = 0; c < towers.size(); ++c) {
      GameObject* tower = world->CreateObject("Tower" + std::to_string(c));
      sm->SphereParents.push_back(tower);
      for (size_t r = 0; r < towers[c].size(); ++r) {
        GameObject* s = world->Instantiate(*sphere_, tower);
        s->name = "s" + std::to_string(c) + "_" + std::to_string(r);
        s->tag = TagOf(towers[c][r]);
        s->GetComponent<SphereScript>()->row = static_cast<int>(r);
        s->GetComponent<SphereScript>()->col = static_cast<int>(c);
      }
    }
    world->Step(1.0f / 60.0f);  // first activation binds the companions
    LoadJsonData* data = world->CreateObject("Levels")->AddComponent<LoadJsonData>();
    data->levels = {Level{1, levelColors, 20, {}, {}, {}}};
    sm->levelData = data;
    LevelManager::level_id = 0;
    world->log.Take();
  }
  /// Log lines of the first pass, up to its count line.
  std::vector<std::string> FirstPass() {
    std::vector<std::string> out;
    for (const LogLine& l : world->log.Take()) {
      out.push_back(l.text);
      if (l.text.rfind("Fixing - current selected count: ", 0) == 0) break;
    }
    return out;
  }

  MemorySettingsStore store;
  MemoryResources resources;
  RecordingAudio audio;
  std::unique_ptr<World> world;
  SwipeMatch* sm = nullptr;
  GridMatchFixer* fixer = nullptr;
  std::shared_ptr<Prefab> sphere_;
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.towers);
    fixer->CheckForMatches();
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
    EXPECT_TRUE(sm->CurrentSelected.empty());
  }
}

TEST_F(FixerPassTest, RecolouringAlwaysChangesTheTagAndTakesTheMatchingMaterial) {
  // The new colour is one of the level's, as the refill draws them.
  const std::vector<std::vector<std::string>> palettes = {
      kTags, {"Blue", "Green"}, {"Red", "Cyan", "Purple"}};
  for (const std::vector<std::string>& palette : palettes) {
    SCOPED_TRACE(palette.size());
    Build({"R"}, palette);
    GameObject* s = sm->Tower(0)->GetChild(0);
    std::set<std::string> taken;
    for (int i = 0; i < 60; ++i) {
      const std::string before = s->tag;
      fixer->ChangeColor(s);
      ASSERT_NE(s->tag, before);
      ASSERT_NE(std::find(palette.begin(), palette.end(), s->tag), palette.end()) << s->tag;
      taken.insert(s->tag);
      const int k = ColorIndex(s->tag);
      ASSERT_GE(k, 0) << s->tag;
      EXPECT_EQ(s->GetComponent<MeshRenderer>()->material, sm->Materials[static_cast<size_t>(k)]);
      EXPECT_TRUE(world->log.Contains("Changed from " + before + " to " + s->tag));
      world->log.Take();
    }
    EXPECT_EQ(taken.size(), palette.size());
  }
}

TEST_F(FixerPassTest, BoardsThatCannotBeFreedStillFinishInOneCall) {
  // A palette of one colour cannot recolour anything; a ring of one tower is always one
  // colour. Either way the board is shown with an error line instead of hanging.
  struct Case {
    const char* name;
    std::vector<std::string> towers;
    size_t paletteSize;
  };
  const Case cases[] = {{"one colour", {"RRR", "RRR", "RRR"}, 1}, {"one tower", {"RGB"}, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.towers,
          std::vector<std::string>(kTags.begin(), kTags.begin() + static_cast<long>(c.paletteSize)));
    fixer->CheckForMatches();
    bool error = false;
    for (const LogLine& l : world->log.Take()) error = error || l.level == LogLine::Level::Error;
    EXPECT_TRUE(error);
    EXPECT_TRUE(sm->CurrentSelected.empty());
  }
}

// ---- a fresh level through the driver ----

class StartGridTest : public DriverTest {};

TEST_F(StartGridTest, FreshBoardHasNoLineAndEverySphereIsDressedOnItsSlot) {
  for (uint64_t seed : {1u, 7u, 42u, 2024u}) {
    SCOPED_TRACE(seed);
    Launch(json::array({LevelJson()}), seed);
    EXPECT_TRUE(State()["screens"]["WaitScreen"].get<bool>()) << "shown from first activation";
    BuildBoard();
    const json st = State();
    EXPECT_EQ(LinesOnBoard(st["towers"]), std::vector<std::string>{});
    EXPECT_FALSE(st["screens"]["WaitScreen"].get<bool>());
    EXPECT_TRUE(Board().CurrentSelected.empty());
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(Has(log, "Grid Fixed"));

    const GridMatchFixer* fixer = Board().fixer();
    ASSERT_NE(fixer, nullptr);
    for (int c = 0; c < 8; ++c) {
      GameObject* tower = Board().Tower(c);
      ASSERT_EQ(tower->childCount(), 11);
      const glm::vec3 outward =
          glm::angleAxis(glm::radians(Board().Rots[static_cast<size_t>(c)]), glm::vec3(0, 1, 0)) *
          glm::vec3(0, 0, 1);
      for (int r = 0; r < 11; ++r) {
        GameObject* sphere = tower->GetChild(r);
        EXPECT_NEAR(sphere->localPosition.y, -1.0f + 0.2f * r, 1e-4f);
        EXPECT_NEAR(sphere->localPosition.x, -0.5f, 1e-5f);
        const int k = ColorIndex(sphere->tag);
        ASSERT_GE(k, 0) << "start grid colours come from the six board colours";
        ASSERT_EQ(sphere->childCount(), 1);
        GameObject* inner = sphere->GetChild(0);
        EXPECT_EQ(inner->name, fixer->InnerObjects[static_cast<size_t>(k)]->name);
        EXPECT_NEAR(inner->localPosition.y, sphere->tag == "Purple" ? -0.37f : 0.0f, 1e-6f);
        EXPECT_FALSE(sphere->GetComponent<MeshRenderer>()->rendererEnabled);
        const glm::vec3 facing = sphere->rotation() * glm::vec3(0, 0, 1);
        EXPECT_NEAR(glm::dot(facing, outward), 1.0f, 1e-4f) << "tower " << c << " row " << r;
      }
    }
  }
}

TEST_F(StartGridTest, TheStartBoardIsDealtEvenlyFromTheLevelsColours) {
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
      Launch(json::array({LevelJson(c.levelColors)}), seed);
      BuildBoard();
      const json st = State();
      EXPECT_EQ(LinesOnBoard(st["towers"]), std::vector<std::string>{});
      std::map<std::string, int> count;
      int cells = 0;
      for (const json& tower : st["towers"])
        for (const json& sphere : tower) {
          ++count[sphere["tag"].get<std::string>()];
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
      const json lines = Cmd({{"cmd", "log"}})["lines"];
      const bool error =
          std::any_of(lines.begin(), lines.end(), [](const json& l) { return l["level"] == "error"; });
      EXPECT_EQ(error, c.errorLine);
    }
  }
}

TEST_F(StartGridTest, ShowActualLevelsRevealsTheBoardUnchanged) {
  Launch(json::array({LevelJson()}));
  Board().fixer()->ShowActualLevels = true;
  Cmd({{"cmd", "call"}, {"method", "CreateNewGrid"}});
  Advance(1.05);  // built and dealt; the fixer waits its second
  auto tags = [](const json& towers) {
    std::vector<std::vector<std::string>> out;
    for (const json& tower : towers) {
      out.emplace_back();
      for (const json& s : tower) out.back().push_back(s["tag"].get<std::string>());
    }
    return out;
  };
  const std::vector<std::vector<std::string>> dealt = tags(State()["towers"]);
  Advance(1.25);
  const json st = State();
  // Every sphere keeps the colour it was dealt, lines and all.
  EXPECT_EQ(tags(st["towers"]), dealt);
  const std::vector<std::string> log = Log();
  EXPECT_FALSE(Has(log, "Grid Fixed"));
  EXPECT_TRUE(std::none_of(log.begin(), log.end(),
                           [](const std::string& l) { return l.rfind("Changed from", 0) == 0; }));
  EXPECT_FALSE(st["screens"]["WaitScreen"].get<bool>());
  GameObject* sphere = Board().Tower(2)->GetChild(4);
  EXPECT_EQ(sphere->childCount(), 1);
  EXPECT_NEAR(sphere->localPosition.y, -1.0f + 0.2f * 4, 1e-4f);
}

TEST_F(StartGridTest, OverlaysAreRevealedWhenTheBoardIsShown) {
  Launch(json::array({LevelJson()}));
  Cmd({{"cmd", "call"}, {"method", "CreateNewGrid"}});
  Advance(1.05);  // the board is built and the fixer waits its second
  LoadJsonData* data = Board().levelData.Get();
  ASSERT_NE(data, nullptr);
  GameObject* ice = GameWorld().Instantiate(*data->iceBallPrefab);
  GameObject* trap = GameWorld().Instantiate(*data->trapCellPrefab);
  ASSERT_GT(ice->childCount(), 0);
  ASSERT_GT(trap->childCount(), 0);
  ASSERT_FALSE(ice->GetChild(0)->activeSelf());
  data->iceBalls.push_back(ice);
  data->trapCells.push_back(trap);
  Advance(1.2);
  EXPECT_TRUE(ice->GetChild(0)->activeSelf());
  EXPECT_TRUE(trap->GetChild(0)->activeSelf());
}

TEST_F(StartGridTest, TheSixInnerObjectsHaveSixDifferentShapes) {
  Launch(json::array({LevelJson()}));
  const GridMatchFixer* fixer = Board().fixer();
  ASSERT_EQ(fixer->InnerObjects.size(), 6u);
  std::set<Mesh> shapes;
  for (const PrefabRef& p : fixer->InnerObjects) {
    GameObject* o = GameWorld().Instantiate(*p);
    const MeshRenderer* r = o->GetComponentInChildren<MeshRenderer>();
    ASSERT_NE(r, nullptr) << p->name;
    shapes.insert(r->mesh);
  }
  EXPECT_EQ(shapes.size(), 6u);
}

}  // namespace
}  // namespace spindle::testing
