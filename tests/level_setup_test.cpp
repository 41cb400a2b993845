// Placing a level on a fresh board: the labels, one display entry per open win condition,
// the preset balls' tags and materials, and the overlays that ride on their spheres for
// 3 s and then stand on their own.
#include <algorithm>
#include <string>
#include <vector>

#include "game/board/swipe_match.h"
#include "game/levels/load_json_data.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

const std::vector<std::string> kColours = {"Red", "Blue", "Green", "Yellow", "Purple", "Cyan"};

json BallJson(const std::string& at, const std::string& type, const std::string& cell = "",
              bool enhanced = false, bool horizontal = false) {
  return json{{"Coordinates", at},
              {"Type", type},
              {"isEnhanced", enhanced},
              {"Enhanced", {{"isHorizontal", horizontal}}},
              {"Cell", cell}};
}

json Condition(const std::string& ball, const std::string& cell, int need) {
  return json{{"Ball", ball}, {"Cell", cell}, {"Need", need}};
}

/// Level 0: every colour plain, enhanced horizontal and enhanced vertical (row = colour
/// index, tower 0, 1, 2), a few overlays and odd cases; conditions of every picture kind.
json PresetLevel() {
  json balls = json::array();
  for (size_t k = 0; k < kColours.size(); ++k) {
    const std::string row = std::to_string(k);
    balls.push_back(BallJson(row + ",0", kColours[k]));
    balls.push_back(BallJson(row + ",1", kColours[k], "", true, true));
    balls.push_back(BallJson(row + ",2", kColours[k], "", true, false));
  }
  balls.push_back(BallJson("7,3", "Blue", "Glass"));
  balls.push_back(BallJson("8,4", "Green", "Trap"));
  balls.push_back(BallJson("9,5", "Stone"));            // not a colour: the tag, no material
  balls.push_back(BallJson("10,6", "Yellow", "Lava"));  // no overlay of that kind
  balls.push_back(BallJson("9,7", "Purple", "Glass"));  // two balls on one cell:
  balls.push_back(BallJson("9,7", "Cyan", "Trap"));     // the later one colours it, both overlays stay
  json conditions = json::array({Condition("Red", "", 0), Condition("Blue", "", 2), Condition("", "Glass", 3),
                                 Condition("", "Trap", 1), Condition("Stone", "", 4)});
  json level = LevelJson({"Red", "Blue", "Green"}, 17, balls, conditions);
  level["LevelNumber"] = 40;
  return level;
}

/// Level 1: coordinates that name no sphere, around one good ball.
json BadCoordinatesLevel() {
  json balls = json::array({BallJson("x,1", "Blue", "Glass"), BallJson("3", "Blue", "Glass"),
                            BallJson("11,2", "Blue", "Glass"), BallJson("2,8", "Blue", "Glass"),
                            BallJson("-1,0", "Blue", "Glass"), BallJson(" 4 , 5 ", "Cyan", "Glass")});
  json level = LevelJson({"Red", "Blue"}, 9, balls, json::array({Condition("", "Glass", 1)}));
  level["LevelNumber"] = 7;
  return level;
}

class LevelSetupTest : public DriverTest {
 protected:
  void SetUp() override {
    Launch(json::array({PresetLevel(), BadCoordinatesLevel(), LevelJson({"Red"}, 5)}));
    Log();
  }
  /// Builds level `index` and stops right after setup, before the start grid is recoloured.
  void SetUpBoard(int index) {
    Cmd({{"cmd", "set"}, {"field", "level_id"}, {"value", index}});
    Cmd({{"cmd", "call"}, {"method", "CreateNewGrid"}});
    Advance(1.05);
  }
  LoadJsonData& Data() { return *Board().levelData; }
  GameObject* Sphere(int row, int col) { return Board().Tower(col)->GetChild(row); }
  /// The display entries not on their way out, in child order.
  std::vector<GameObject*> Entries() {
    std::vector<GameObject*> out;
    GameObject* parent = Data().WinCondParent.Get();
    for (int i = 0; i < parent->childCount(); ++i)
      if (!parent->GetChild(i)->destroyPending()) out.push_back(parent->GetChild(i));
    return out;
  }
  std::vector<std::string> EntryTexts() {
    std::vector<std::string> out;
    for (GameObject* e : Entries()) out.push_back(e->GetComponentInChildren<Label>(true)->text);
    return out;
  }
  int LiveOverlays() {
    int n = 0;
    for (Iceball* m : GameWorld().FindObjectsOfType<Iceball>())
      n += m->gameObject()->destroyPending() ? 0 : 1;
    return n;
  }
  std::vector<std::string> Errors() {
    std::vector<std::string> out;
    const json answer = Cmd({{"cmd", "log"}});
    for (const json& l : answer["lines"])
      if (l["level"] == "error") out.push_back(l["text"].get<std::string>());
    return out;
  }
};

TEST_F(LevelSetupTest, LabelsShowNoMovesYetAndTheOneBasedLevelIndex) {
  struct Case {
    int index;
    const char* moves;
    const char* number;
  };
  for (const Case c : {Case{0, "0/17", "1"}, Case{1, "0/9", "2"}, Case{2, "0/5", "3"}}) {
    SCOPED_TRACE(c.index);
    SetUpBoard(c.index);
    const json labels = State()["labels"];
    EXPECT_EQ(labels["totalMovesText"], c.moves);
    EXPECT_EQ(labels["levelnum"], c.number) << "whatever LevelNumber says";
  }
}

TEST_F(LevelSetupTest, EveryConditionWithANeedGetsOneEntryWithItsPicture) {
  SetUpBoard(0);
  EXPECT_EQ(EntryTexts(), (std::vector<std::string>{"0/2", "0/3", "0/1", "0/4"}));
  const std::vector<GameObject*> entries = Entries();
  ASSERT_EQ(entries.size(), 4u);
  const std::vector<SpriteRef>& pictures = Data().BallTypesSprites;
  ASSERT_EQ(pictures.size(), 8u);
  auto pictureOf = [](GameObject* entry) { return entry->GetChild(0)->GetComponent<Image>()->sprite; };
  EXPECT_EQ(pictureOf(entries[0]), pictures[1]) << "Blue";
  EXPECT_EQ(pictureOf(entries[1]), pictures[6]) << "Glass";
  EXPECT_EQ(pictureOf(entries[2]), pictures[7]) << "Trap";
  EXPECT_EQ(pictureOf(entries[3]), nullptr) << "neither a colour nor an overlay: the template's own picture";
  EXPECT_EQ(pictures[6]->name, "Glass");
  EXPECT_EQ(pictures[7]->name, "Trap");
  const json st = State();
  for (const json& c : st["winConditions"]) EXPECT_EQ(c["Done"], 0);
}

TEST_F(LevelSetupTest, PresetBallsGetTheirTagAndTheMaterialOfTheirColourAndLook) {
  SetUpBoard(0);
  const SwipeMatch& sm = Board();
  ASSERT_EQ(sm.Materials.size(), 6u);
  ASSERT_EQ(sm.EnhancedMaterials.size(), 12u);
  struct Look {
    int col;
    const char* suffix;
    bool horizontal;
  };
  for (size_t k = 0; k < kColours.size(); ++k)
    for (const Look look : {Look{0, "", false}, Look{1, "Horizontal", true}, Look{2, "Vertical", false}}) {
      SCOPED_TRACE(kColours[k] + look.suffix);
      GameObject* s = Sphere(static_cast<int>(k), look.col);
      EXPECT_EQ(s->tag, kColours[k]);
      const MaterialRef m = s->GetComponent<MeshRenderer>()->material;
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->name, kColours[k] + look.suffix);
      const std::vector<MaterialRef>& from = look.col == 0 ? sm.Materials : sm.EnhancedMaterials;
      EXPECT_NE(std::find(from.begin(), from.end(), m), from.end());
      EXPECT_EQ(s->GetComponent<SphereScript>()->isHorizontal, look.horizontal);
      EXPECT_FALSE(s->GetComponent<SphereScript>()->isEnhanced) << "left as the template has it";
    }
  // Two balls on one cell: the later decides.
  EXPECT_EQ(Sphere(9, 7)->tag, "Cyan");
  EXPECT_EQ(Sphere(9, 7)->GetComponent<MeshRenderer>()->material->name, "Cyan");
  EXPECT_TRUE(Errors().empty());

  // Not a colour: the tag only; the material stays the one the sphere was dealt, as the same
  // seed deals it on the same level without that ball.
  EXPECT_EQ(Sphere(9, 5)->tag, "Stone");
  const MaterialRef kept = Sphere(9, 5)->GetComponent<MeshRenderer>()->material;
  json withoutStone = PresetLevel();
  json& balls = withoutStone["Balls"];
  balls.erase(std::remove_if(balls.begin(), balls.end(), [](const json& b) { return b["Type"] == "Stone"; }),
              balls.end());
  Launch(json::array({withoutStone}));
  SetUpBoard(0);
  const MaterialRef dealt = Sphere(9, 5)->GetComponent<MeshRenderer>()->material;
  ASSERT_TRUE(kept && dealt);
  EXPECT_EQ(kept->name, dealt->name);
  EXPECT_NE(Sphere(9, 5)->tag, "Stone");
}

TEST_F(LevelSetupTest, OverlaysRideOnTheirSpheresForThreeSecondsThenStandAlone) {
  SetUpBoard(0);
  json st = State();
  struct Expect {
    const char* list;
    int row, col;
  };
  const Expect expected[] = {
      {"iceBalls", 7, 3}, {"iceBalls", 9, 7}, {"trapCells", 8, 4}, {"trapCells", 9, 7}};
  ASSERT_EQ(st["iceBalls"].size(), 2u);
  ASSERT_EQ(st["trapCells"].size(), 2u);
  std::vector<GameObject*> overlays;
  for (const Expect& e : expected) {
    SCOPED_TRACE(std::string(e.list) + " " + std::to_string(e.row) + "," + std::to_string(e.col));
    const std::vector<Ref<GameObject>>& list =
        std::string(e.list) == "iceBalls" ? Data().iceBalls : Data().trapCells;
    GameObject* overlay = nullptr;
    for (const Ref<GameObject>& r : list)
      if (r && r->GetComponent<Iceball>()->row == e.row && r->GetComponent<Iceball>()->col == e.col)
        overlay = r.Get();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parent(), Sphere(e.row, e.col));
    EXPECT_NEAR(glm::length(overlay->localPosition), 0.0f, 1e-6f);
    ASSERT_GE(overlay->childCount(), 1);
    EXPECT_FALSE(overlay->GetChild(0)->activeSelf()) << "its look is revealed with the start grid";
    overlays.push_back(overlay);
  }
  EXPECT_EQ(LiveOverlays(), 4) << "no overlay for a cell kind the game does not know";

  Advance(1.85);  // the board has dropped into its slots, the overlays with it
  for (GameObject* o : overlays) EXPECT_NE(o->parent(), nullptr);
  Advance(1.2);  // 3 s after setup
  for (size_t i = 0; i < overlays.size(); ++i) {
    GameObject* o = overlays[i];
    EXPECT_EQ(o->parent(), nullptr);
    EXPECT_NEAR(glm::distance(o->position(), Sphere(expected[i].row, expected[i].col)->position()), 0.0f,
                1e-5f)
        << "keeps its place in the world";
    EXPECT_NEAR(o->lossyScale().x, Sphere(expected[i].row, expected[i].col)->lossyScale().x, 1e-5f);
  }
  // From now on a sphere moves without its overlay.
  const glm::vec3 at = overlays[0]->position();
  Sphere(7, 3)->SetPosition(Sphere(7, 3)->position() + glm::vec3(0.0f, 0.4f, 0.0f));
  EXPECT_NEAR(glm::distance(overlays[0]->position(), at), 0.0f, 1e-6f);
}

TEST_F(LevelSetupTest, RefreshAndTheTKeyRewriteTheEntriesWithTheCurrentCounts) {
  SetUpBoard(0);
  Board().UpdateWinConditions("Blue", "");
  Board().UpdateWinConditions("Blue", "");
  Board().UpdateWinConditions("", "Glass");
  EXPECT_EQ(EntryTexts()[0], "0/2") << "entries change only when refreshed";
  Data().RefreshData();
  EXPECT_EQ(EntryTexts(), (std::vector<std::string>{"2/2", "1/3", "0/1", "0/4"}));

  Board().UpdateWinConditions("", "Trap");
  Cmd({{"cmd", "key"}, {"key", "T"}});
  EXPECT_EQ(EntryTexts(), (std::vector<std::string>{"2/2", "1/3", "1/1", "0/4"}));
}

TEST_F(LevelSetupTest, SettingUpAgainReplacesEntriesOverlaysAndCounts) {
  SetUpBoard(0);
  Advance(3.0);  // the overlays stand on their own now
  Board().UpdateWinConditions("Blue", "");
  Data().RefreshData();
  ASSERT_EQ(EntryTexts()[0], "1/2");

  Data().SetupLevel(0);
  EXPECT_EQ(EntryTexts(), (std::vector<std::string>{"0/2", "0/3", "0/1", "0/4"}))
      << "the new entries, counts at 0";
  Data().RefreshData();  // in the same frame, the old entries are still children
  EXPECT_EQ(EntryTexts(), (std::vector<std::string>{"0/2", "0/3", "0/1", "0/4"}));
  Frames(1);
  EXPECT_EQ(Data().WinCondParent->childCount(), 4);
  EXPECT_EQ(LiveOverlays(), 4) << "the old overlays are gone, wherever they stood";
  EXPECT_EQ(Data().iceBalls.size(), 2u);
  EXPECT_EQ(Data().trapCells.size(), 2u);

  // A level without conditions or balls clears everything and places nothing.
  Data().SetupLevel(2);
  Frames(1);
  EXPECT_EQ(Data().WinCondParent->childCount(), 0);
  EXPECT_EQ(LiveOverlays(), 0);
  Advance(3.1);  // its delayed detach finds nothing to do
  EXPECT_TRUE(Errors().empty());
}

TEST_F(LevelSetupTest, BallsOffTheBoardAreLeftOutWithAnErrorLine) {
  SetUpBoard(1);
  const std::vector<std::string> errors = Errors();
  EXPECT_EQ(errors.size(), 5u);
  for (const std::string& e : errors) EXPECT_EQ(e.rfind("Ball ", 0), 0u) << e;
  ASSERT_EQ(Data().iceBalls.size(), 1u);
  EXPECT_EQ(Data().iceBalls[0]->parent(), Sphere(4, 5));
  EXPECT_EQ(Sphere(4, 5)->tag, "Cyan");
  EXPECT_EQ(EntryTexts(), (std::vector<std::string>{"0/1"}));
}

TEST_F(LevelSetupTest, ALevelIndexWithoutARecordSetsUpNothing) {
  SetUpBoard(0);
  Data().SetupLevel(5);
  Frames(1);
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "No level 5 to set up (3 levels loaded)");
  EXPECT_EQ(Data().WinCondParent->childCount(), 0);
  EXPECT_EQ(LiveOverlays(), 0);
  Data().RefreshData();  // no current level: nothing to refresh
  EXPECT_EQ(Data().thisLevelRecord(), nullptr);
}

}  // namespace
}  // namespace spindle::testing
