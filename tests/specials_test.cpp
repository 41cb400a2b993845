// Special spheres: how line clearers and colour bombs are made and look, and what each
// effect clears, scores and adds to the countdown; the board is whole after every effect,
// and an effect that ends the level stops there.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/board/countdown_timer.h"
#include "game/board/swipe_match.h"
#include "game/levels/load_json_data.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

json Condition(const std::string& ball, const std::string& cell, int need) {
  return json{{"Ball", ball}, {"Cell", cell}, {"Need", need}};
}

json Overlay(const Cell& at, const std::string& cell) {
  return json{{"Coordinates", std::to_string(at.row) + "," + std::to_string(at.col)},
              {"Type", "Blue"},
              {"Cell", cell}};
}

/// The line-clearer template's colour children, in its own order.
const std::vector<std::string> kClearerChildren = {"Red", "Blue", "Green", "Purple", "Yellow", "Cyan"};

class SpecialsTest : public DriverTest {
 protected:
  /// A level of these conditions on a standing board, pointer input open, the countdown
  /// still (so it reads exactly 300 plus the bonuses).
  void LaunchLevel(json winConditions = json::array({Condition("Cyan", "", 500)}), int maxMoves = 20,
                   json balls = json::array()) {
    Launch(json::array(
        {LevelJson({"Red", "Blue", "Green", "Yellow", "Purple"}, maxMoves, balls, winConditions)}));
    BuildBoard();
    Advance(2.0);  // the overlays have left their spheres by now
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
  }

  /// Lays the base board with these cells, lets the replaced spheres go, starts a fresh log.
  void Lay(const Layout& cells) {
    LayTags(cells);
    Collect();
    seen.clear();
    errors.clear();
  }

  /// set_tags on one cell only.
  void SetOne(Cell cell, const std::string& kind) {
    json towers = json::array();
    for (int c = 0; c <= cell.col; ++c) towers.push_back(json::array());
    for (int r = 0; r <= cell.row; ++r)
      towers[static_cast<size_t>(cell.col)].push_back(r == cell.row ? json(kind) : json());
    Cmd({{"cmd", "set_tags"}, {"towers", towers}});
  }

  /// The live sphere filed under a cell.
  GameObject* At(Cell cell) {
    GameObject* tower = Board().Tower(cell.col);
    for (int i = 0; tower && i < tower->childCount(); ++i) {
      GameObject* child = tower->GetChild(i);
      const auto* s = child->GetComponent<SphereScript>();
      if (s && s->row == cell.row && s->col == cell.col && !child->destroyPending()) return child;
    }
    return nullptr;
  }

  /// Children of a tower that are not on their way out.
  int LiveChildren(int col) {
    GameObject* tower = Board().Tower(col);
    int n = 0;
    for (int i = 0; tower && i < tower->childCount(); ++i) n += tower->GetChild(i)->destroyPending() ? 0 : 1;
    return n;
  }

  int LiveRootsNamed(const std::string& name) {
    int n = 0;
    for (GameObject* o : GameWorld().Roots()) n += o->name == name && !o->destroyPending() ? 1 : 0;
    return n;
  }

  float TimeRemaining() { return Board().timer->timeRemaining; }

  /// Log lines so far, kept for the whole test; error lines also apart.
  void Collect() {
    const json answer = Cmd({{"cmd", "log"}});
    for (const json& l : answer["lines"]) {
      seen.push_back(l["text"].get<std::string>());
      if (l["level"] == "error") errors.push_back(seen.back());
    }
  }
  int Count(const std::string& text) { return static_cast<int>(std::count(seen.begin(), seen.end(), text)); }
  int CountStarting(const std::string& prefix) {
    return static_cast<int>(std::count_if(seen.begin(), seen.end(),
                                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }

  /// Runs frame by frame until `done` holds (checked after each frame); false if it never does.
  bool AdvanceUntil(const std::function<bool()>& done, double seconds = 5.0) {
    const int frames = static_cast<int>(seconds * 60.0);
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      Collect();
      if (done()) return true;
    }
    return false;
  }

  /// Lets the turn play out: it is over once a check has found no line, no effect or
  /// cascade is under way and no further check follows (a cascade checks again 1.1 s after
  /// each clearing).
  void FinishTurn() {
    const std::string check = "Total matches found";
    int checks = CountStarting(check), quiet = 0;
    for (int i = 0; i < 60 * 40; ++i) {
      Frames(1);
      Collect();
      if (const int now = CountStarting(check); now != checks) {
        checks = now;
        quiet = 0;
      } else {
        ++quiet;
      }
      auto last = std::find_if(seen.rbegin(), seen.rend(),
                               [&](const std::string& l) { return l.rfind(check, 0) == 0; });
      const bool nothingFound = last != seen.rend() && *last == check + ": 0";
      if (nothingFound && quiet >= 90 && !Board().inProcess && !Board().in3line) return;
    }
    std::string tail;
    for (size_t i = seen.size() > 8 ? seen.size() - 8 : 0; i < seen.size(); ++i) tail += "\n  " + seen[i];
    FAIL() << "the turn never ended; inProcess " << Board().inProcess << ", in3line " << Board().in3line
           << "; last lines:" << tail;
  }

  /// Every tower holds one sphere per row, in row order, standing on its slot.
  void ExpectBoardWhole() {
    const json st = State();
    ASSERT_EQ(st["towers"].size(), static_cast<size_t>(kTowers));
    for (int c = 0; c < kTowers; ++c) {
      const json& tower = st["towers"][static_cast<size_t>(c)];
      ASSERT_EQ(tower.size(), static_cast<size_t>(kRows)) << "tower " << c;
      for (int r = 0; r < kRows; ++r) {
        const json& s = tower[static_cast<size_t>(r)];
        EXPECT_EQ(s["row"], r) << "tower " << c << " child " << r;
        EXPECT_EQ(s["col"], c) << "tower " << c << " child " << r;
        EXPECT_FALSE(s["destroyPending"].get<bool>());
        EXPECT_NEAR(s["local"][1].get<float>(), -1.0f + 0.2f * static_cast<float>(r), 1e-3f)
            << "tower " << c << " child " << r;
      }
    }
  }

  /// The look of a special: a colour bomb, or a line clearer of that colour whose ring
  /// (row) or tower (col) mark stays.
  void ExpectLook(Cell cell, const std::string& kind, const std::string& color) {
    GameObject* s = At(cell);
    ASSERT_NE(s, nullptr) << "no sphere at row " << cell.row << ", col " << cell.col;
    const auto* script = s->GetComponent<SphereScript>();
    if (kind == "ColorBomb") {
      EXPECT_EQ(s->tag, "ColorBomb");
      EXPECT_EQ(s->name, "ColorBomb");
      EXPECT_FALSE(script->isEnhanced);
      return;
    }
    EXPECT_EQ(s->tag, color);
    EXPECT_TRUE(script->isEnhanced);
    EXPECT_EQ(script->isHorizontal, kind == "row");
    ASSERT_EQ(s->childCount(), 6);
    for (int i = 0; i < 6; ++i) {
      GameObject* child = s->GetChild(i);
      EXPECT_EQ(child->name, kClearerChildren[static_cast<size_t>(i)]);
      EXPECT_EQ(child->activeSelf(), child->name == color) << child->name;
      if (child->name != color) continue;
      ASSERT_EQ(child->childCount(), 2);
      EXPECT_EQ(child->GetChild(0)->activeSelf(), kind == "row") << "ring mark";
      EXPECT_EQ(child->GetChild(1)->activeSelf(), kind != "row") << "tower mark";
    }
  }

  /// Swipes a sphere and runs until the swap has set its effect off.
  void SwipeAndWait(Cell picked, const std::string& dir, const std::function<bool()>& wentOff) {
    Cmd({{"cmd", "swipe"}, {"row", picked.row}, {"col", picked.col}, {"dir", dir}});
    Collect();
    ASSERT_TRUE(AdvanceUntil(wentOff, 2.0)) << "the swap set nothing off";
  }

  std::vector<std::string> seen, errors;
};

// ---- making specials ----

TEST_F(SpecialsTest, SetTagsPutsRealSpecialsInPlaceOfTheSphere) {
  struct Case {
    std::string kind;
    std::string superball;  // "ColorBomb", "row" or "col"
    std::string color;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"ColorBomb", "ColorBomb", "", {}},
      {"RowClearer:Red", "row", "Red", {"Matched Color: Red   Type:row", "child 1 off"}},
      {"TowerClearer:Red", "col", "Red", {"Matched Color: Red   Type:col", "child 0 off"}},
      // Purple and Yellow sit the other way round among the template's colour children.
      {"RowClearer:Purple", "row", "Purple", {"Matched Color: Purple   Type:row", "child 1 off"}},
      {"TowerClearer:Yellow", "col", "Yellow", {"Matched Color: Yellow   Type:col", "child 0 off"}},
      {"TowerClearer:Cyan", "col", "Cyan", {"Matched Color: Cyan   Type:col", "child 0 off"}},
  };
  LaunchLevel();
  Lay({});
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.kind);
    const Cell cell{4, static_cast<int>(i)};
    const glm::vec3 where = At(cell)->position();
    SetOne(cell, c.kind);
    const std::vector<std::string> lines = Log();
    for (const std::string& line : c.log) EXPECT_TRUE(Has(lines, line)) << line;
    Frames(1);
    ExpectLook(cell, c.superball, c.color);
    GameObject* special = At(cell);
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->GetSiblingIndex(), cell.row);
    EXPECT_NEAR(glm::distance(special->position(), where), 0.0f, 1e-4f);
    const float yaw = Board().Rots[static_cast<size_t>(cell.col)];
    EXPECT_NEAR(std::remainder(special->eulerAngles().y - yaw, 360.0f), 0.0f, 1e-2f);
    EXPECT_EQ(Board().Tower(cell.col)->childCount(), kRows);
  }
}

TEST_F(SpecialsTest, SetTagsRefusesAClearerOfNoColour) {
  LaunchLevel();
  Lay({});
  GameObject* before = At({3, 1});
  const json towers =
      json::array({json::array(), json::array({nullptr, nullptr, nullptr, "RowClearer:Pink"})});
  const json answer = driver->Command({{"cmd", "set_tags"}, {"towers", towers}});
  ASSERT_TRUE(answer.contains("error")) << answer.dump();
  Frames(1);
  EXPECT_EQ(At({3, 1}), before);
  EXPECT_EQ(Board().Tower(1)->childCount(), kRows);
}

TEST_F(SpecialsTest, CreateSuperballWithAnOddColourOrKindChangesNothingItCannotShow) {
  LaunchLevel();
  Lay({});
  SwipeMatch& sm = Board();
  // A colour outside the six: no colour child shown, and the first one's tower mark goes.
  sm.CreateSuperball(3, 0, SpecialKind::Enhanced, At({3, 0})->position(), LineType::Col, "Pink");
  GameObject* odd = sm.Tower(0)->GetChild(3);
  EXPECT_EQ(odd->tag, "Pink");
  EXPECT_TRUE(odd->GetComponent<SphereScript>()->isEnhanced);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(odd->GetChild(i)->activeSelf());
  EXPECT_FALSE(odd->GetChild(0)->GetChild(0)->activeSelf());
  EXPECT_TRUE(odd->GetChild(0)->GetChild(1)->activeSelf());
  // A record that names no special makes nothing and says so.
  const int children = sm.Tower(1)->childCount();
  sm.CreateSuperball(3, 1, SpecialKind::None, At({3, 1})->position(), LineType::Normal, "");
  EXPECT_EQ(sm.Tower(1)->childCount(), children);
  const json lines = Cmd({{"cmd", "log"}})["lines"];
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["level"], "error");
}

TEST_F(SpecialsTest, LongLinesLeaveTheirSpecialAtTheRightSphere) {
  struct Case {
    const char* name;
    std::vector<Cell> line;
    Cell special;
    std::string superball;  // "ColorBomb", "row" or "col"
    int points;
  };
  const Case cases[] = {
      {"four along a ring", {{4, 2}, {4, 3}, {4, 4}, {4, 5}}, {4, 4}, "row", 60},
      {"four along a tower", {{2, 1}, {3, 1}, {4, 1}, {5, 1}}, {4, 1}, "col", 60},
      {"five along a ring", {{6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}}, {6, 3}, "ColorBomb", 100},
      {"five along a tower", {{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}}, {3, 7}, "ColorBomb", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchLevel();
    Layout layout;
    for (const Cell& cell : c.line) layout[cell] = "Red";
    Lay(layout);
    const glm::vec3 where = At(c.special)->position();
    Cmd({{"cmd", "call"}, {"method", "CheckAllMatches"}});
    // The special stands in front of the matched sphere it replaces, which goes.
    ExpectLook(c.special, c.superball, "Red");
    GameObject* special = At(c.special);
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->GetSiblingIndex(), c.special.row);
    EXPECT_NEAR(glm::distance(special->position(), where), 0.0f, 1e-4f);
    EXPECT_EQ(Board().currentPoints, c.points);
    Frames(1);
    for (const Cell& cell : c.line) {
      const bool specialCell = cell.row == c.special.row && cell.col == c.special.col;
      EXPECT_EQ(At(cell), specialCell ? special : nullptr) << "row " << cell.row << ", col " << cell.col;
    }
    FinishTurn();
    ExpectBoardWhole();
  }
}

TEST_F(SpecialsTest, TwoSpecialsMadeInOneTowerByOneClearingEachTakeTheirOwnCell) {
  struct Case {
    const char* name;
    std::vector<Cell> lines;
    std::vector<Cell> specials;
  };
  const Case cases[] = {
      {"two ring lines of four",
       {{2, 2}, {2, 3}, {2, 4}, {2, 5}, {6, 2}, {6, 3}, {6, 4}, {6, 5}},
       {{2, 4}, {6, 4}}},
      {"two ring lines of five",
       {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 6}},
       {{1, 4}, {8, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchLevel();
    Layout layout;
    for (const Cell& cell : c.lines) layout[cell] = "Red";
    Lay(layout);
    Cmd({{"cmd", "call"}, {"method", "CheckAllMatches"}});
    Frames(1);  // the matched spheres are gone
    GameObject* tower = Board().Tower(c.specials[0].col);
    ASSERT_EQ(tower->childCount(), kRows);
    for (int i = 0; i < kRows; ++i) {
      const auto* s = tower->GetChild(i)->GetComponent<SphereScript>();
      EXPECT_EQ(s->row, i) << "child " << i;
      EXPECT_NEAR(tower->GetChild(i)->localPosition.y, -1.0f + 0.2f * static_cast<float>(i), 1e-4f)
          << "child " << i;
    }
    std::vector<GameObject*> specials;
    for (const Cell& cell : c.specials) {
      GameObject* s = At(cell);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->GetSiblingIndex(), cell.row);
      specials.push_back(s);
    }
    FinishTurn();
    ExpectBoardWhole();
    for (size_t i = 0; i < specials.size(); ++i) EXPECT_EQ(At(c.specials[i]), specials[i]) << "special " << i;
  }
}

// ---- line clearers going off in a clearing ----

TEST_F(SpecialsTest, ALineClearerInALineOfThreeClearsItsRingOrTower) {
  struct Case {
    const char* name;
    Layout layout;
    int n;  // spheres in the clearing when the clearer goes off
    std::vector<Cell> cleared;
  };
  std::vector<Cell> ring5, tower3;
  for (int c = 0; c < kTowers; ++c) ring5.push_back({5, c});
  for (int r = 0; r < kRows; ++r) tower3.push_back({r, 3});
  const Case cases[] = {
      {"ring clearer in a ring line",
       {{{5, 2}, "Red"}, {{5, 3}, "RowClearer:Red"}, {{5, 4}, "Red"}},
       8,
       ring5},
      {"tower clearer in a ring line",
       {{{5, 2}, "Red"}, {{5, 3}, "TowerClearer:Red"}, {{5, 4}, "Red"}},
       13,
       tower3},
      {"ring clearer in a tower line",
       {{{4, 3}, "Red"}, {{5, 3}, "RowClearer:Red"}, {{6, 3}, "Red"}},
       10,
       ring5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchLevel();
    Lay(c.layout);
    const int effects = LiveRootsNamed("StarHit");
    Cmd({{"cmd", "call"}, {"method", "CheckAllMatches"}});
    EXPECT_EQ(Board().currentPoints, 30 + 10 * c.n);
    EXPECT_EQ(Board().scoreEachBall, 10);
    EXPECT_EQ(Board().addedTime, c.n);
    EXPECT_FLOAT_EQ(TimeRemaining(), 300.0f + static_cast<float>(c.n));
    EXPECT_EQ(Board().AddedTime->text, "+" + std::to_string(c.n) + " secs");
    EXPECT_TRUE(Board().AddedTime->gameObject()->activeSelf());
    // The line's own starhit, then one over every sphere of the clearing when it goes off.
    EXPECT_EQ(LiveRootsNamed("StarHit") - effects, 3 + c.n);
    for (const Cell& cell : c.cleared)
      EXPECT_EQ(At(cell), nullptr) << "row " << cell.row << ", col " << cell.col;
    FinishTurn();
    ExpectBoardWhole();
  }
}

TEST_F(SpecialsTest, ChainedLineClearersEachGoOffOnceInOneClearing) {
  LaunchLevel();
  // The ring clearer reaches the tower clearer in its ring, which reaches the ring clearer
  // in its tower; the tower clearer is reached again by its own tower and goes off once.
  Lay({{{5, 2}, "Red"},
       {{5, 3}, "RowClearer:Red"},
       {{5, 4}, "Red"},
       {{5, 6}, "TowerClearer:Red"},
       {{9, 6}, "RowClearer:Red"}});
  Cmd({{"cmd", "call"}, {"method", "CheckAllMatches"}});
  const int rings5 = 8, plusTower6 = rings5 + 10, plusRing9 = plusTower6 + 7;
  EXPECT_EQ(Board().currentPoints, 30 + 10 * (rings5 + plusTower6 + plusRing9));
  EXPECT_EQ(Board().addedTime, rings5 + plusTower6 + plusRing9);
  EXPECT_EQ(static_cast<int>(Board().CurrentSelected.size()), plusRing9);
  std::set<GameObject*> distinct;
  for (const Ref<GameObject>& r : Board().CurrentSelected) distinct.insert(r.Get());
  EXPECT_EQ(distinct.size(), Board().CurrentSelected.size());
  FinishTurn();
  ExpectBoardWhole();
}

// ---- swapped specials ----

/// Eleven red spheres apart from each other, none on rows 5 and 6 or in tower 0.
const std::vector<Cell> kLoneReds = {{1, 2}, {1, 4}, {1, 6},  {3, 3},  {3, 5}, {8, 2},
                                     {8, 4}, {8, 6}, {10, 3}, {10, 5}, {0, 1}};

TEST_F(SpecialsTest, AColourBombSwappedClearsItselfAndEverySphereOfTheOtherColour) {
  struct Case {
    const char* name;
    Cell picked;
    const char* dir;
    std::string partner;  // what the bomb is swapped with, at row 6 of tower 0
    std::string loggedTag;
    int clearerN;  // spheres in the clearing when a swapped line clearer goes off; 0 for none
  };
  const Case cases[] = {
      {"bomb swiped onto a red sphere", {5, 0}, "up", "Red", "Red", 0},
      {"red sphere swiped onto the bomb", {6, 0}, "down", "Red", "ColorBomb", 0},
      // The line clearer, being red, goes off too: the bomb, the reds and its ring.
      {"bomb swiped onto a red ring clearer", {5, 0}, "up", "RowClearer:Red", "Red", 13 + 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchLevel();
    Layout layout = {{{5, 0}, "ColorBomb"}, {{6, 0}, c.partner}};
    for (const Cell& red : kLoneReds) layout[red] = "Red";
    Lay(layout);
    const int n = 1 + 1 + static_cast<int>(kLoneReds.size());
    const int effects = LiveRootsNamed("ElectroHit");
    SwipeAndWait(c.picked, c.dir, [&] { return Board().colorBombing; });
    EXPECT_EQ(Count("Applying color bomb to objects of color " + c.loggedTag), 1);
    EXPECT_EQ(Board().currentPoints, 10 * n + 10 * c.clearerN);
    EXPECT_EQ(Board().addedTime, n + c.clearerN);
    EXPECT_FLOAT_EQ(TimeRemaining(), 300.0f + static_cast<float>(n + c.clearerN));
    EXPECT_EQ(Board().AddedTime->text, "+" + std::to_string(c.clearerN ? c.clearerN : n) + " secs");
    EXPECT_EQ(LiveRootsNamed("ElectroHit") - effects, n);
    for (const Cell& red : kLoneReds) EXPECT_EQ(At(red), nullptr) << "row " << red.row << ", col " << red.col;
    EXPECT_EQ(At({5, 0}), nullptr);
    EXPECT_EQ(At({6, 0}), nullptr);
    FinishTurn();
    EXPECT_EQ(Count("Reverse swapping now"), 0);
    EXPECT_EQ(Board().moveCount, 1);
    EXPECT_FALSE(Board().colorBombing);
    ExpectBoardWhole();
  }
}

TEST_F(SpecialsTest, TwoColourBombsClearTheWholeBoardAndANewOneDropsInASecondLater) {
  const std::vector<Cell> ice = {{2, 3}, {7, 5}}, traps = {{9, 2}};
  json balls = json::array();
  for (const Cell& at : ice) balls.push_back(Overlay(at, "Glass"));
  for (const Cell& at : traps) balls.push_back(Overlay(at, "Trap"));
  LaunchLevel(json::array({Condition("Blue", "", 500), Condition("ColorBomb", "", 50),
                           Condition("", "Glass", 10), Condition("", "Trap", 10)}),
              20, balls);
  Lay({{{5, 0}, "ColorBomb"}, {{6, 0}, "ColorBomb"}});
  int blues = 0;
  for (int c = 0; c < kTowers; ++c)
    for (int r = 0; r < kRows; ++r)
      blues += BaseTag(c, r) == "Blue" && !(c == 0 && (r == 5 || r == 6)) ? 1 : 0;
  const int effects = LiveRootsNamed("StarHit");

  SwipeAndWait({5, 0}, "up", [&] { return Board().addedTime > 0; });
  const double clearedAt = GameWorld().time();
  EXPECT_EQ(Count("Destroy everything"), 1);
  EXPECT_EQ(Count("Destroying default grid"), 1);
  EXPECT_EQ(Board().currentPoints, 880);
  EXPECT_EQ(Board().addedTime, 88);
  EXPECT_FLOAT_EQ(TimeRemaining(), 388.0f);
  EXPECT_EQ(Board().AddedTime->text, "+88 secs");
  EXPECT_EQ(LiveRootsNamed("StarHit") - effects, 88);
  for (int c = 0; c < kTowers; ++c) EXPECT_EQ(LiveChildren(c), 0) << "tower " << c;
  const auto& conds = Board().CurrentLevel()->WinConditions;
  EXPECT_EQ(conds[0].Done, blues);
  EXPECT_EQ(conds[1].Done, 2);
  EXPECT_EQ(conds[2].Done, static_cast<int>(ice.size()));
  EXPECT_EQ(conds[3].Done, static_cast<int>(traps.size()));
  Frames(1);
  for (const Ref<GameObject>& o : Board().levelData->iceBalls) EXPECT_FALSE(o);
  for (const Ref<GameObject>& o : Board().levelData->trapCells) EXPECT_FALSE(o);

  // The refill comes first; then, a second after the clearing, one new board in place of it:
  // never two spheres on a cell.
  ASSERT_TRUE(AdvanceUntil([&] { return GameWorld().time() >= clearedAt + 0.9 - 1e-6; }, 2.0));
  for (int c = 0; c < kTowers; ++c) EXPECT_EQ(LiveChildren(c), kRows) << "refilled tower " << c;
  ASSERT_TRUE(AdvanceUntil([&] { return GameWorld().time() >= clearedAt + 1.0 - 1e-6; }, 2.0));
  for (int c = 0; c < kTowers; ++c) {
    EXPECT_EQ(LiveChildren(c), kRows) << "tower " << c;
    EXPECT_NEAR(Board().Tower(c)->GetChild(kRows - 1)->localPosition.y, 3.2f, 1e-3f) << "tower " << c;
  }
  Frames(1);
  for (int c = 0; c < kTowers; ++c) EXPECT_EQ(Board().Tower(c)->childCount(), kRows) << "tower " << c;
  FinishTurn();
  EXPECT_EQ(Count("Reverse swapping now"), 0);
  ExpectBoardWhole();
}

TEST_F(SpecialsTest, AfterTwoColourBombsNoCheckReadsTheNewBoardWhileItDrops) {
  // The refill cascade of the destroy-everything checks about the time the new board drops
  // in; any seed whose new board holds lines showed it (specials made in mid-air).
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Launch(json::array({LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(),
                                  json::array({Condition("Cyan", "", 500)}))}),
           seed);
    BuildBoard();
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
    Lay({{{5, 0}, "ColorBomb"}, {{6, 0}, "ColorBomb"}});
    SwipeAndWait({5, 0}, "up", [&] { return Board().addedTime > 0; });
    // Every sphere a check of this turn clears rests on a slot: its score text appears where
    // the sphere stands, on the frame of the check, before it starts to float.
    std::set<uint32_t> seenTexts;
    for (GameObject* o : GameWorld().Roots()) seenTexts.insert(o->index());
    for (int frame = 0; frame < 60 * 20 && (Board().inProcess || Board().swapTurnOpen); ++frame) {
      Frames(1);
      for (GameObject* o : GameWorld().Roots()) {
        if (o->name != "ScoreText" || !seenTexts.insert(o->index()).second) continue;
        const float rows = (o->position().y + 1.0f) / 0.2f;
        ASSERT_NEAR(rows, std::round(rows), 5e-3f)
            << "a check cleared a sphere in mid-drop, at y " << o->position().y << " (frame " << frame << ")";
        ASSERT_LE(o->position().y, 1.0f + 1e-3f);
      }
    }
    Collect();
    FinishTurn();
    ExpectBoardWhole();
    if (HasFailure()) return;
  }
}

TEST_F(SpecialsTest, TwoLineClearersClearThreeTowersThenThreeRings) {
  struct Case {
    const char* name;
    Cell first, second;  // the two tower clearers
    Cell picked;
    const char* dir;
    int centre;
    std::vector<int> rings;
  };
  const Case cases[] = {
      {"swapped up a tower", {5, 0}, {6, 0}, {5, 0}, "up", 6, {6, 5, 7}},
      {"swapped along a ring into tower 0", {5, 0}, {5, 1}, {5, 1}, "right", 5, {5, 4, 6}},
      {"centre on the bottom row", {0, 0}, {1, 0}, {1, 0}, "down", 0, {0, 1, 2}},
      {"centre on the top row", {9, 0}, {10, 0}, {9, 0}, "up", 10, {10, 9, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchLevel();
    Lay({{c.first, "TowerClearer:Red"}, {c.second, "TowerClearer:Red"}});

    // Step 1: towers 0, 1 and 7. Each swapped clearer goes off in that clearing too and takes
    // the replacement column standing in its tower by then.
    SwipeAndWait(c.picked, c.dir, [&] { return Board().in3line; });
    const double step1 = GameWorld().time();
    EXPECT_EQ(Count("Destroy 3x3 originating from row" + std::to_string(c.centre)), 1);
    for (int col : {0, 1, 7}) EXPECT_EQ(LiveChildren(col), 0) << "tower " << col;
    for (int col : {2, 3, 4, 5, 6}) EXPECT_EQ(LiveChildren(col), kRows) << "tower " << col;
    const int step1Points = 30 * kRows + 10 * (33 + 11) + 10 * (33 + 22);
    const int step1Bonus = 3 * kRows + (33 + 11) + (33 + 22);
    EXPECT_EQ(Board().currentPoints, step1Points);
    EXPECT_EQ(Board().addedTime, step1Bonus);

    // Step 2, a second later: the centre row and its neighbours, in every tower.
    ASSERT_TRUE(AdvanceUntil([&] { return CountStarting("will remove rows:") > 0; }, 2.0));
    EXPECT_NEAR(GameWorld().time() - step1, 1.0, 1.0 / 60.0 + 1e-6);
    EXPECT_EQ(Count("will remove rows:" + std::to_string(c.rings[0]) + " " + std::to_string(c.rings[1]) +
                    " and " + std::to_string(c.rings[2])),
              1);
    for (int ring : c.rings)
      for (int col = 0; col < kTowers; ++col)
        EXPECT_EQ(At({ring, col}), nullptr) << "row " << ring << ", tower " << col;
    EXPECT_EQ(Board().currentPoints, step1Points + 30 * kTowers);
    EXPECT_EQ(Board().addedTime, step1Bonus + 3 * kTowers);
    EXPECT_FLOAT_EQ(TimeRemaining(), 300.0f + static_cast<float>(step1Bonus + 3 * kTowers));
    EXPECT_TRUE(Board().in3line);

    // Step 3, a second later: the held-back match check, then the effect is over.
    ASSERT_TRUE(AdvanceUntil([&] { return !Board().in3line; }, 2.0));
    FinishTurn();
    EXPECT_EQ(Count("Reverse swapping now"), 0);
    EXPECT_FALSE(Board().in3line);
    EXPECT_EQ(Board().moveCount, 1);
    ExpectBoardWhole();
  }
}

TEST_F(SpecialsTest, TheClosingCheckOfTheThreeLineEffectClearsLinesWithoutSpecials) {
  LaunchLevel();
  Lay({{{5, 0}, "TowerClearer:Red"}, {{6, 0}, "TowerClearer:Red"}});
  SwipeAndWait({5, 0}, "up", [&] { return Board().in3line; });
  ASSERT_TRUE(AdvanceUntil([&] { return CountStarting("will remove rows:") > 0; }, 2.0));
  // Once the rings are refilled, a line of four for the closing check to find.
  Advance(0.8);
  ASSERT_TRUE(Board().in3line);
  const Layout line = {{{3, 2}, "Red"}, {{3, 3}, "Red"}, {{3, 4}, "Red"}, {{3, 5}, "Red"}};
  Lay(line);
  const int before = Board().currentPoints;
  ASSERT_TRUE(AdvanceUntil([&] { return !Board().in3line; }, 1.0));
  EXPECT_EQ(Count("Total matches found: 4"), 1);
  EXPECT_EQ(Board().currentPoints, before + 60);
  EXPECT_TRUE(Board().Superballs.empty());
  for (const auto& [cell, tag] : line)
    EXPECT_EQ(At(cell), nullptr) << "row " << cell.row << ", col " << cell.col;
  // The rings' refill was made while the effect ran: it must not end the turn over the holes
  // the closing check has just made.
  ASSERT_TRUE(AdvanceUntil([&] { return !Board().inProcess && !Board().swapTurnOpen; }, 10.0));
  for (int col = 0; col < kTowers; ++col) EXPECT_EQ(LiveChildren(col), kRows) << "tower " << col;
  FinishTurn();
  ExpectBoardWhole();
}

// ---- effects that end the level ----

TEST_F(SpecialsTest, AThreeLineEffectThatEndsTheLevelStopsAtThatStep) {
  struct Case {
    const char* name;
    json conditions;
    int maxMoves;
    json balls;
    const char* result;
    bool endsAtFirstStep;
  };
  const Case cases[] = {
      {"won by the three towers", json::array({Condition("Yellow", "", 3)}), 20, json::array(),
       "LEVEL CLEARED", true},
      {"lost on the last move", json::array({Condition("Cyan", "", 50)}), 1, json::array(), "LEVEL FAILED",
       true},
      // Tower 4 is only reached by the rings of the second step.
      {"won by the three rings", json::array({Condition("", "Glass", 1)}), 20,
       json::array({Overlay({5, 4}, "Glass")}), "LEVEL CLEARED", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchLevel(c.conditions, c.maxMoves, c.balls);
    Lay({{{5, 0}, "TowerClearer:Red"}, {{6, 0}, "TowerClearer:Red"}});
    SwipeAndWait({5, 0}, "up", [&] { return Board().addedTime > 0; });
    if (!c.endsAtFirstStep) {
      EXPECT_EQ(Count(c.result), 0);
      ASSERT_TRUE(AdvanceUntil([&] { return CountStarting("will remove rows:") > 0; }, 2.0));
    }
    // The level is decided by this step, and the effect is over with the step's second.
    EXPECT_EQ(Count(c.result), 1);
    Advance(1.0);
    EXPECT_FALSE(Board().in3line);
    Advance(3.0);
    Collect();
    EXPECT_EQ(Count("LEVEL CLEARED") + Count("LEVEL FAILED"), 1);
    EXPECT_EQ(CountStarting("will remove rows:"), c.endsAtFirstStep ? 0 : 1);
    EXPECT_EQ(CountStarting("Total matches found"), 0);
    EXPECT_TRUE(State()["screens"]["GameoverScreen"].get<bool>());
    EXPECT_TRUE(errors.empty()) << errors.front();

    // The emptied cells stay empty; a ring clearer reaching into them takes only what stands.
    std::vector<int> standing(kTowers);
    for (int col = 0; col < kTowers; ++col) standing[static_cast<size_t>(col)] = LiveChildren(col);
    for (int col = 0; col < kTowers; ++col) {
      const bool emptied = col == 0 || col == 1 || col == 7;
      const int expected = c.endsAtFirstStep ? (emptied ? 0 : kRows) : kRows - 3;
      EXPECT_EQ(standing[static_cast<size_t>(col)], expected) << "tower " << col;
    }
    for (int ring : {5, kRows - 1}) {
      int expected = 0;
      for (int col = 0; col < kTowers; ++col) expected += ring < standing[static_cast<size_t>(col)] ? 1 : 0;
      Board().CurrentSelected.clear();
      Board().ApplyEnhanced(SwipeAxis::Horizontal, ring, 3);
      EXPECT_EQ(static_cast<int>(Board().CurrentSelected.size()), expected) << "ring " << ring;
    }
  }
}

TEST_F(SpecialsTest, TwoColourBombsThatWinTheLevelDecideItOnce) {
  LaunchLevel(json::array({Condition("Blue", "", 5), Condition("ColorBomb", "", 2)}));
  Lay({{{5, 0}, "ColorBomb"}, {{6, 0}, "ColorBomb"}});
  SwipeAndWait({5, 0}, "up", [&] { return Board().addedTime > 0; });
  EXPECT_EQ(Count("LEVEL CLEARED"), 1);
  Advance(3.0);
  Collect();
  EXPECT_EQ(Count("LEVEL CLEARED"), 1);
  EXPECT_EQ(CountStarting("Total matches found"), 0);  // no refill, so no cascade
  EXPECT_TRUE(State()["screens"]["GameoverScreen"].get<bool>());
}

}  // namespace
}  // namespace spindle::testing
