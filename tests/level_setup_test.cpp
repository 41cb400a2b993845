// Placing a level on a fresh board: the preset balls' tags and looks, the overlays that ride
// on their spheres for 3 s and then stand on their own, the goals' counts set back (the rules
// of it on the play state alone); and in the scene the labels, one display entry per goal with
// a need, the balls' materials and the overlays' objects.
#include <algorithm>
#include <string>
#include <vector>

#include "game/view/board_view.h"
#include "game/view/hud.h"
#include "tests/driver_fixture.h"
#include "tests/rules_fixture.h"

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

// ---- the rules of the setup ----

class LevelSetupRulesTest : public RulesTest {
 protected:
  void SetUp() override {
    UseLevels(json::array({PresetLevel(), BadCoordinatesLevel(), LevelJson({"Red"}, 5)}));
    log.Take();
  }
  /// Builds level `index` and stops right after setup, before the start grid is recoloured.
  void SetUpBoard(int index) {
    play.SetLevel(index);
    match().StartNewBoard();
    Run(1.05);
  }
  const rules::Sphere& SphereAt(int row, int col) {
    const rules::Sphere* s = match().board.FiledInTower(col, row);
    EXPECT_NE(s, nullptr) << Cell{row, col};
    static const rules::Sphere none;
    return s ? *s : none;
  }
  /// The cells of the overlays of a kind still on the board, and whether each rides on the
  /// sphere of its cell.
  std::vector<std::pair<Cell, bool>> Overlays(rules::OverlayKind kind) {
    std::vector<std::pair<Cell, bool>> out;
    for (const rules::Overlay& o : match().board.overlays(kind))
      if (o.present)
        out.push_back(
            {Cell{o.row, o.col}, o.carrier != rules::kNoSphere && o.carrier == SphereAt(o.row, o.col).id});
    return out;
  }
  std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const LogLine& l : log.Take())
      if (l.level == LogLine::Level::Error) out.push_back(l.text);
    return out;
  }
};

TEST_F(LevelSetupRulesTest, PresetBallsTagTheirSpheresAndLayTheirOverlays) {
  SetUpBoard(0);
  for (size_t k = 0; k < kColours.size(); ++k)
    for (int col : {0, 1, 2}) {
      SCOPED_TRACE(kColours[k] + " in tower " + std::to_string(col));
      const rules::Sphere& s = SphereAt(static_cast<int>(k), col);
      EXPECT_EQ(TagAt(static_cast<int>(k), col), kColours[k]);
      EXPECT_EQ(s.presetLook, col > 0) << "an enhanced ball has the line clearer's look";
      EXPECT_EQ(s.clearsRing, col == 1);
      EXPECT_FALSE(s.lineClearer()) << "but plain rules";
    }
  EXPECT_EQ(TagAt(9, 7), "Cyan") << "two balls on one cell: the later decides";
  EXPECT_EQ(TagAt(9, 5), "Stone") << "not a colour: the tag all the same";
  using O = std::vector<std::pair<Cell, bool>>;
  EXPECT_EQ(Overlays(rules::OverlayKind::Ice), (O{{{7, 3}, true}, {{9, 7}, true}}));
  EXPECT_EQ(Overlays(rules::OverlayKind::Trap), (O{{{8, 4}, true}, {{9, 7}, true}}))
      << "both overlays of one cell stay; none for a cell kind the game does not know";
  EXPECT_TRUE(Errors().empty());
  for (const WinCondition& c : match().SetUpLevel()->WinConditions) EXPECT_EQ(c.Done, 0);
}

TEST_F(LevelSetupRulesTest, OverlaysLeaveTheirSpheresThreeSecondsAfterSetup) {
  SetUpBoard(0);
  Run(1.9);  // the board has dropped into its slots, the overlays with their spheres
  for (rules::OverlayKind kind : {rules::OverlayKind::Ice, rules::OverlayKind::Trap})
    for (const auto& [cell, rides] : Overlays(kind)) EXPECT_TRUE(rides) << cell;
  Run(1.1);  // 3 s after setup
  for (rules::OverlayKind kind : {rules::OverlayKind::Ice, rules::OverlayKind::Trap}) {
    ASSERT_EQ(match().board.overlays(kind).size(), 2u);
    for (const rules::Overlay& o : match().board.overlays(kind)) {
      EXPECT_EQ(o.carrier, rules::kNoSphere) << Cell{o.row, o.col};
      EXPECT_TRUE(o.present) << "it keeps its cell";
    }
  }
  EXPECT_EQ(Count(rules::EventKind::OverlaysDetached), 1);
}

TEST_F(LevelSetupRulesTest, SettingUpAgainSetsTheCountsBackAndReplacesTheOverlays) {
  SetUpBoard(0);
  probe().CountGoal("Blue", "");
  probe().CountGoal("", "Glass");
  ASSERT_EQ(match().CurrentLevel()->WinConditions[1].Done, 1);
  probe().SetupLevel();
  for (const WinCondition& c : match().SetUpLevel()->WinConditions) EXPECT_EQ(c.Done, 0);
  EXPECT_EQ(match().board.overlays(rules::OverlayKind::Ice).size(), 2u) << "the old ones went";
  EXPECT_EQ(match().board.overlays(rules::OverlayKind::Trap).size(), 2u);
  // A level without goals or balls clears everything and lays nothing.
  play.SetLevel(2);
  probe().SetupLevel();
  EXPECT_TRUE(match().board.overlays(rules::OverlayKind::Ice).empty());
  EXPECT_TRUE(match().board.overlays(rules::OverlayKind::Trap).empty());
  Run(3.1);  // its delayed detach finds nothing to do
  EXPECT_TRUE(Errors().empty());
}

TEST_F(LevelSetupRulesTest, BallsOffTheBoardAreLeftOutWithAnErrorLine) {
  SetUpBoard(1);
  const std::vector<std::string> errors = Errors();
  EXPECT_EQ(errors.size(), 5u);
  for (const std::string& e : errors) EXPECT_EQ(e.rfind("Ball ", 0), 0u) << e;
  using O = std::vector<std::pair<Cell, bool>>;
  EXPECT_EQ(Overlays(rules::OverlayKind::Ice), (O{{{4, 5}, true}}));
  EXPECT_EQ(TagAt(4, 5), "Cyan");
}

TEST_F(LevelSetupRulesTest, ALevelIndexWithoutARecordSetsUpNothing) {
  SetUpBoard(0);
  play.SetLevel(5);
  probe().SetupLevel();
  EXPECT_EQ(Errors(), std::vector<std::string>{"No level 5 to set up (3 levels loaded)"});
  EXPECT_EQ(match().SetUpLevel(), nullptr);
  EXPECT_TRUE(match().board.overlays(rules::OverlayKind::Ice).empty());
  EXPECT_TRUE(match().board.overlays(rules::OverlayKind::Trap).empty());
}

// ---- the setup in the scene ----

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
  /// Sets the current level up again on the board as it stands, and shows it.
  void SetUpAgain(int index) {
    Play().SetLevel(index);
    rules::MatchProbe(Rules()).SetupLevel();
    Controller().Present();
  }
  Hud& Labels() { return *Controller().hud; }
  BoardView& View() { return *Controller().view; }
  GameObject* Sphere(int row, int col) { return Controller().SphereInRow(col, row); }
  /// The display entries not on their way out, in child order.
  std::vector<GameObject*> Entries() {
    std::vector<GameObject*> out;
    GameObject* parent = Labels().WinCondParent.Get();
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
  /// The scene objects of an overlay list, in its order (null for one gone).
  std::vector<GameObject*> OverlayObjects(rules::OverlayKind kind) {
    std::vector<GameObject*> out;
    for (size_t i = 0; i < Rules().board.overlays(kind).size(); ++i)
      out.push_back(View().OverlayObject(kind, i));
    return out;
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
  const std::vector<SpriteRef>& pictures = Labels().BallTypesSprites;
  ASSERT_EQ(pictures.size(), 9u) << "six colours, the two overlays and the colour bomb";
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

TEST_F(LevelSetupTest, EachGoalsBadgeShowsTheShapeItsPiecesHaveOnTheBoard) {
  struct Case {
    const char* ball;
    const char* cell;
    int picture;
    const char* symbol;  // what the badge draws
  };
  const Case cases[] = {
      {"Red", "", 0, "cube"},        {"Blue", "", 1, "ball"},   {"Green", "", 2, "diamond"},
      {"Yellow", "", 3, "staricon"}, {"Purple", "", 4, "cone"}, {"Cyan", "", 5, "torus"},
      {"", "Glass", 6, "glass"},     {"", "Trap", 7, "trap"},   {"ColorBomb", "", kBombPicture, "bomb"},
      {"Stone", "", -1, ""},
  };
  SetUpBoard(0);
  const std::vector<SpriteRef>& pictures = Labels().BallTypesSprites;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ball) + c.cell);
    ASSERT_EQ(PictureIndexOf(c.ball, c.cell), c.picture);
    if (c.picture >= 0) {
      EXPECT_EQ(pictures.at(static_cast<size_t>(c.picture))->symbol, c.symbol);
    }
  }
  // On the board the same colours wear these shapes.
  const Mesh shapes[] = {Mesh::Cube, Mesh::Sphere, Mesh::Octahedron, Mesh::Star, Mesh::Cone, Mesh::Torus};
  ASSERT_EQ(View().innerObjects.size(), 6u);
  for (size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(kColours[k]);
    GameObject* shape = GameWorld().Instantiate(*View().innerObjects[k]);
    EXPECT_EQ(shape->GetComponentInChildren<MeshRenderer>()->mesh, shapes[k]);
  }
  // A colour bomb's goal: the bomb's look, and a count that says a bomb counts once used.
  Launch(json::array({LevelJson({"Red", "Blue"}, 9, json::array(),
                                json::array({Condition("ColorBomb", "", 2), Condition("Red", "", 5)}))}));
  SetUpBoard(0);
  EXPECT_EQ(EntryTexts(), (std::vector<std::string>{"0/2 used", "0/5"}));
  EXPECT_EQ(Entries().at(0)->GetChild(0)->GetComponent<Image>()->sprite,
            Labels().BallTypesSprites[kBombPicture]);
}

TEST_F(LevelSetupTest, PresetBallsGetTheMaterialOfTheirColourAndLook) {
  SetUpBoard(0);
  const BoardView& view = View();
  ASSERT_EQ(view.materials.size(), 6u);
  ASSERT_EQ(view.enhancedMaterials.size(), 12u);
  struct Look {
    int col;
    const char* suffix;
  };
  for (size_t k = 0; k < kColours.size(); ++k)
    for (const Look look : {Look{0, ""}, Look{1, "Horizontal"}, Look{2, "Vertical"}}) {
      SCOPED_TRACE(kColours[k] + look.suffix);
      GameObject* s = Sphere(static_cast<int>(k), look.col);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->tag, kColours[k]);
      const MaterialRef m = s->GetComponent<MeshRenderer>()->material;
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->name, kColours[k] + look.suffix);
      const std::vector<MaterialRef>& from = look.col == 0 ? view.materials : view.enhancedMaterials;
      EXPECT_NE(std::find(from.begin(), from.end(), m), from.end());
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
  ASSERT_EQ(st["iceBalls"].size(), 2u);
  ASSERT_EQ(st["trapCells"].size(), 2u);
  struct Expect {
    rules::OverlayKind kind;
    int row, col;
  };
  const Expect expected[] = {{rules::OverlayKind::Ice, 7, 3},
                             {rules::OverlayKind::Ice, 9, 7},
                             {rules::OverlayKind::Trap, 8, 4},
                             {rules::OverlayKind::Trap, 9, 7}};
  std::vector<GameObject*> overlays;
  for (const Expect& e : expected) {
    SCOPED_TRACE(std::to_string(e.row) + "," + std::to_string(e.col));
    GameObject* overlay = nullptr;
    for (GameObject* o : OverlayObjects(e.kind))
      if (o && o->GetComponent<Iceball>()->row == e.row && o->GetComponent<Iceball>()->col == e.col)
        overlay = o;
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

TEST_F(LevelSetupTest, RecountingAndTheTKeyRewriteTheEntriesWithTheCurrentCounts) {
  SetUpBoard(0);
  rules::MatchProbe probe(Rules());
  probe.CountGoal("Blue", "");
  probe.CountGoal("Blue", "");
  probe.CountGoal("", "Glass");
  Controller().Present();
  EXPECT_EQ(EntryTexts()[0], "0/2") << "entries change only when counted again";
  Labels().CountGoals(Play());
  EXPECT_EQ(EntryTexts(), (std::vector<std::string>{"2/2", "1/3", "0/1", "0/4"}));

  probe.CountGoal("", "Trap");
  Cmd({{"cmd", "key"}, {"key", "T"}});
  EXPECT_EQ(EntryTexts(), (std::vector<std::string>{"2/2", "1/3", "1/1", "0/4"}));
}

TEST_F(LevelSetupTest, SettingUpAgainReplacesEntriesAndOverlays) {
  SetUpBoard(0);
  Advance(3.0);  // the overlays stand on their own now
  rules::MatchProbe(Rules()).CountGoal("Blue", "");
  Labels().CountGoals(Play());
  ASSERT_EQ(EntryTexts()[0], "1/2");

  SetUpAgain(0);
  EXPECT_EQ(EntryTexts(), (std::vector<std::string>{"0/2", "0/3", "0/1", "0/4"}))
      << "the new entries, counts at 0";
  Labels().CountGoals(Play());  // in the same frame, the old entries are still children
  EXPECT_EQ(EntryTexts(), (std::vector<std::string>{"0/2", "0/3", "0/1", "0/4"}));
  Frames(1);
  EXPECT_EQ(Labels().WinCondParent->childCount(), 4);
  EXPECT_EQ(LiveOverlays(), 4) << "the old overlays are gone, wherever they stood";
  for (rules::OverlayKind kind : {rules::OverlayKind::Ice, rules::OverlayKind::Trap})
    for (GameObject* o : OverlayObjects(kind)) {
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(o->parent(), Sphere(o->GetComponent<Iceball>()->row, o->GetComponent<Iceball>()->col))
          << "the new ones ride on their spheres";
    }

  // A level without conditions or balls clears everything and places nothing.
  SetUpAgain(2);
  Frames(1);
  EXPECT_EQ(Labels().WinCondParent->childCount(), 0);
  EXPECT_EQ(LiveOverlays(), 0);
  Advance(3.1);  // its delayed detach finds nothing to do
  EXPECT_TRUE(Errors().empty());
}

TEST_F(LevelSetupTest, ABallOffTheBoardShowsNoOverlayAndTheGoodOneRidesItsSphere) {
  SetUpBoard(1);
  const std::vector<GameObject*> ice = OverlayObjects(rules::OverlayKind::Ice);
  ASSERT_EQ(ice.size(), 1u);
  ASSERT_NE(ice[0], nullptr);
  EXPECT_EQ(ice[0]->parent(), Sphere(4, 5));
  EXPECT_EQ(Sphere(4, 5)->tag, "Cyan");
  EXPECT_EQ(LiveOverlays(), 1);
  EXPECT_EQ(EntryTexts(), (std::vector<std::string>{"0/1"}));
}

TEST_F(LevelSetupTest, ALevelIndexWithoutARecordShowsNoEntriesAndNoOverlays) {
  SetUpBoard(0);
  SetUpAgain(5);
  Frames(1);
  EXPECT_EQ(Errors(), std::vector<std::string>{"No level 5 to set up (3 levels loaded)"});
  EXPECT_EQ(Labels().WinCondParent->childCount(), 0);
  EXPECT_EQ(LiveOverlays(), 0);
  Labels().CountGoals(Play());  // no level set up: nothing to count
  EXPECT_EQ(Labels().WinCondParent->childCount(), 0);
}

}  // namespace
}  // namespace spindle::testing
