// Special spheres: how line clearers and colour bombs are made, and what each effect clears,
// scores and adds to the countdown; the board is whole after every effect, and an effect that
// ends the level stops there (rules tests, with no scene). Then what the scene shows of them:
// their looks, the fixtures that lay them, the hits, the bonus label and the game over.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/control/board_controller.h"
#include "game/rules/moves.h"
#include "game/view/board_view.h"
#include "game/view/hud.h"
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

using rules::EventKind;
using rules::SphereId;

json Condition(const std::string& ball, const std::string& cell, int need) {
  return json{{"Ball", ball}, {"Cell", cell}, {"Need", need}};
}

json Overlay(const Cell& at, const std::string& cell) {
  return json{{"Coordinates", std::to_string(at.row) + "," + std::to_string(at.col)},
              {"Type", "Blue"},
              {"Cell", cell}};
}

/// A level of these conditions, as the tests here play it.
json SpecialsLevel(json winConditions = json::array({Condition("Cyan", "", 500)}), int maxMoves = 20,
                   json balls = json::array()) {
  return LevelJson({"Red", "Blue", "Green", "Yellow", "Purple"}, maxMoves, balls, winConditions);
}

/// Eleven red spheres apart from each other, none on rows 5 and 6 or in tower 0.
const std::vector<Cell> kLoneReds = {{1, 2}, {1, 4}, {1, 6},  {3, 3},  {3, 5}, {8, 2},
                                     {8, 4}, {8, 6}, {10, 3}, {10, 5}, {0, 1}};

// ---- the rules of specials ----

class SpecialsTest : public RulesTest {
 protected:
  /// A fresh game of this level on a standing board, input open, the countdown still (so it
  /// reads exactly 300 plus the bonuses).
  void LaunchLevel(const json& level = SpecialsLevel()) {
    play.ResetScene();
    play.reshuffle.on = false;  // the laid boards are played as they are
    UseLevels(json::array({level}));
    BuildBoard();
    Run(2.0);  // the overlays have left their spheres by now
    play.inputOpen = true;
  }

  /// Lays the base board with these cells, lets the replaced spheres go, starts a fresh log.
  void Lay(const Layout& cells) {
    RulesTest::Lay(cells);
    Collect();
    seen.clear();
    errors.clear();
  }

  const rules::Sphere* At(Cell cell) { return match().board.FiledAt(cell.row, cell.col); }
  SphereId IdAt(Cell cell) {
    const rules::Sphere* s = At(cell);
    return s ? s->id : rules::kNoSphere;
  }
  /// Whether a sphere has been taken off the board (gone, or going at the frame's end).
  bool Gone(SphereId id) {
    const rules::Sphere* s = match().board.Get(id);
    return !s || s->removing;
  }
  /// Spheres of a tower that are not on their way out.
  int LiveIn(int col) {
    int n = 0;
    for (SphereId id : match().board.Tower(col)) n += match().board.Get(id)->removing ? 0 : 1;
    return n;
  }
  /// Spheres the hits of this kind have played over so far.
  int HitSpheres(rules::Hit hit) const {
    int n = 0;
    for (const rules::Event& e : match().events.list)
      if (e.kind == EventKind::Hit && e.hit == hit) n += static_cast<int>(e.count);
    return n;
  }
  /// The bonus the "+N secs" label shows: the last one granted.
  int LastBonus() const {
    int last = -1;
    for (const rules::Event& e : match().events.list)
      if (e.kind == EventKind::Bonus) last = e.value;
    return last;
  }
  float TimeRemaining() const { return play.countdown.timeRemaining; }

  /// Log lines so far, kept for the whole test; error lines also apart.
  void Collect() {
    for (const LogLine& l : log.Take()) {
      seen.push_back(l.text);
      if (l.level == LogLine::Level::Error) errors.push_back(l.text);
    }
  }
  int Said(const std::string& text) { return static_cast<int>(std::count(seen.begin(), seen.end(), text)); }
  int SaidStarting(const std::string& prefix) {
    return static_cast<int>(std::count_if(seen.begin(), seen.end(),
                                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }

  /// Runs frame by frame until `done` holds (checked after each frame); false if it never does.
  bool AdvanceUntil(const std::function<bool()>& done, double seconds = 5.0) {
    const int frames = static_cast<int>(seconds * 60.0);
    for (int i = 0; i < frames; ++i) {
      Frame();
      Collect();
      if (done()) return true;
    }
    return false;
  }

  /// Lets the turn play out: it is over once the board has waited for the player for a
  /// second and a half (a cascade checks again 1.1 s after each clearing) and the last check
  /// found no line.
  void FinishTurn() {
    int quiet = 0;
    for (int i = 0; i < 60 * 40 && quiet < 90; ++i) {
      Frame();
      Collect();
      quiet = match().BoardSettled() ? quiet + 1 : 0;
    }
    const std::string check = "Total matches found";
    auto last = std::find_if(seen.rbegin(), seen.rend(),
                             [&](const std::string& l) { return l.rfind(check, 0) == 0; });
    if (quiet >= 90 && last != seen.rend() && *last == check + ": 0") return;
    std::string tail;
    for (size_t i = seen.size() > 8 ? seen.size() - 8 : 0; i < seen.size(); ++i) tail += "\n  " + seen[i];
    FAIL() << "the turn never ended; busy " << match().turn.busy << ", three lines "
           << match().turn.threeLines << ", phase " << rules::NameOf(match().turn.phase)
           << "; last lines:" << tail;
  }

  /// Every tower holds one sphere per row, in row order, standing on its slot.
  void ExpectBoardWhole() {
    for (int c = 0; c < kTowers; ++c) {
      const std::vector<SphereId>& tower = match().board.Tower(c);
      ASSERT_EQ(tower.size(), static_cast<size_t>(kRows)) << "tower " << c;
      for (int r = 0; r < kRows; ++r) {
        const rules::Sphere* s = match().board.Get(tower[static_cast<size_t>(r)]);
        EXPECT_EQ(s->row, r) << "tower " << c << " entry " << r;
        EXPECT_EQ(s->col, c) << "tower " << c << " entry " << r;
        EXPECT_FALSE(s->removing);
        EXPECT_EQ(s->slot, r) << "tower " << c << " entry " << r;
      }
    }
  }

  /// The special at a cell: a colour bomb, or a red line clearer of its ring ("row") or tower ("col").
  void ExpectSpecial(Cell cell, const std::string& kind) {
    const rules::Sphere* s = At(cell);
    ASSERT_NE(s, nullptr) << "no sphere at row " << cell.row << ", col " << cell.col;
    if (kind == "ColorBomb") {
      EXPECT_EQ(s->made, rules::Made::ColorBomb);
      EXPECT_EQ(s->tag, rules::kColorBomb);
      EXPECT_FALSE(s->lineClearer());
      return;
    }
    EXPECT_EQ(s->made, rules::Made::LineClearer);
    EXPECT_EQ(match().board.tags.Text(s->tag), "Red");
    EXPECT_EQ(s->special, kind == "row" ? rules::Special::RingClearer : rules::Special::TowerClearer);
    EXPECT_EQ(s->clearsRing, kind == "row");
  }
  /// The position of a sphere in its tower's list.
  int IndexInTower(SphereId id) {
    const std::vector<SphereId>& tower = match().board.Tower(match().board.TowerOf(id));
    return static_cast<int>(std::find(tower.begin(), tower.end(), id) - tower.begin());
  }

  /// Swipes a sphere as a finger would and runs until the swap has set its effect off.
  void SwipeAndWait(Cell picked, const std::string& dir, const std::function<bool()>& wentOff) {
    rules::SwipeAxis axis;
    rules::SwipeDirection direction;
    ASSERT_TRUE(rules::ParseDirection(dir, axis, direction)) << dir;
    Swipe(picked.row, picked.col, axis, direction);
    Collect();
    ASSERT_TRUE(AdvanceUntil(wentOff, 2.0)) << "the swap set nothing off";
  }

  std::vector<std::string> seen, errors;
};

// ---- making specials ----

TEST_F(SpecialsTest, ARecordNamingNoSpecialMakesNothingAndSaysSo) {
  LaunchLevel();
  Lay({});
  const size_t before = match().board.Tower(1).size();
  TakeEvents();
  probe().CreateSuperball(
      rules::NotedSpecial{3, 1, rules::Leaves::Nothing, rules::LineAxis::Normal, rules::kNoTag});
  EXPECT_EQ(match().board.Tower(1).size(), before);
  EXPECT_EQ(Count(EventKind::SphereMade), 0);
  Collect();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], seen.back());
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
    const SphereId replaced = IdAt(c.special);
    match().CheckAllMatches();
    // The special stands in front of the matched sphere it replaces, which goes.
    ExpectSpecial(c.special, c.superball);
    const SphereId special = IdAt(c.special);
    ASSERT_NE(special, rules::kNoSphere);
    EXPECT_NE(special, replaced);
    EXPECT_TRUE(Gone(replaced));
    EXPECT_EQ(IndexInTower(special), c.special.row);
    EXPECT_EQ(match().score.points, c.points);
    Frames(1);
    for (const Cell& cell : c.line) {
      const bool specialCell = cell.row == c.special.row && cell.col == c.special.col;
      EXPECT_EQ(IdAt(cell), specialCell ? special : rules::kNoSphere)
          << "row " << cell.row << ", col " << cell.col;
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
    match().CheckAllMatches();
    Frames(1);  // the matched spheres are gone
    const std::vector<SphereId>& tower = match().board.Tower(c.specials[0].col);
    ASSERT_EQ(tower.size(), static_cast<size_t>(kRows));
    for (int i = 0; i < kRows; ++i) {
      const rules::Sphere* s = match().board.Get(tower[static_cast<size_t>(i)]);
      EXPECT_EQ(s->row, i) << "entry " << i;
      EXPECT_EQ(s->slot, i) << "entry " << i;
    }
    std::vector<SphereId> specials;
    for (const Cell& cell : c.specials) {
      const SphereId s = IdAt(cell);
      ASSERT_NE(s, rules::kNoSphere);
      EXPECT_NE(match().board.Get(s)->made, rules::Made::Plain);
      EXPECT_EQ(IndexInTower(s), cell.row);
      specials.push_back(s);
    }
    FinishTurn();
    ExpectBoardWhole();
    for (size_t i = 0; i < specials.size(); ++i)
      EXPECT_EQ(IdAt(c.specials[i]), specials[i]) << "special " << i;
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
    std::vector<SphereId> standing;
    for (const Cell& cell : c.cleared) standing.push_back(IdAt(cell));
    TakeEvents();
    match().CheckAllMatches();
    EXPECT_EQ(match().score.points, 30 + 10 * c.n);
    EXPECT_EQ(match().score.eachBall, 10);
    EXPECT_EQ(match().score.bonusSeconds, c.n);
    EXPECT_FLOAT_EQ(TimeRemaining(), 300.0f + static_cast<float>(c.n));
    EXPECT_EQ(LastBonus(), c.n);
    // The line's own star hit, then one over every sphere of the clearing when it goes off.
    EXPECT_EQ(HitSpheres(rules::Hit::StarHit), 3 + c.n);
    for (size_t i = 0; i < standing.size(); ++i)
      EXPECT_TRUE(Gone(standing[i])) << "row " << c.cleared[i].row << ", col " << c.cleared[i].col;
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
  match().CheckAllMatches();
  const int rings5 = 8, plusTower6 = rings5 + 10, plusRing9 = plusTower6 + 7;
  EXPECT_EQ(match().score.points, 30 + 10 * (rings5 + plusTower6 + plusRing9));
  EXPECT_EQ(match().score.bonusSeconds, rings5 + plusTower6 + plusRing9);
  EXPECT_EQ(static_cast<int>(match().selected().size()), plusRing9);
  const std::set<SphereId> distinct(match().selected().begin(), match().selected().end());
  EXPECT_EQ(distinct.size(), match().selected().size());
  FinishTurn();
  ExpectBoardWhole();
}

// ---- swapped specials ----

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
    std::vector<SphereId> reds;
    for (const Cell& red : kLoneReds) reds.push_back(IdAt(red));
    const SphereId bomb = IdAt({5, 0}), partner = IdAt({6, 0});
    const int n = 1 + 1 + static_cast<int>(kLoneReds.size());
    TakeEvents();
    SwipeAndWait(c.picked, c.dir, [&] { return match().turn.bombing; });
    EXPECT_EQ(Said("Applying color bomb to objects of color " + c.loggedTag), 1);
    EXPECT_EQ(match().score.points, 10 * n + 10 * c.clearerN);
    EXPECT_EQ(match().score.bonusSeconds, n + c.clearerN);
    EXPECT_FLOAT_EQ(TimeRemaining(), 300.0f + static_cast<float>(n + c.clearerN));
    EXPECT_EQ(LastBonus(), c.clearerN ? c.clearerN : n);
    EXPECT_EQ(HitSpheres(rules::Hit::ElectroHit), n);
    for (size_t i = 0; i < reds.size(); ++i)
      EXPECT_TRUE(Gone(reds[i])) << "row " << kLoneReds[i].row << ", col " << kLoneReds[i].col;
    EXPECT_TRUE(Gone(bomb));
    EXPECT_TRUE(Gone(partner));
    FinishTurn();
    EXPECT_EQ(Said("Reverse swapping now"), 0);
    EXPECT_EQ(match().score.moves, 1);
    EXPECT_FALSE(match().turn.bombing);
    ExpectBoardWhole();
  }
}

TEST_F(SpecialsTest, TwoColourBombsClearTheWholeBoardAndANewOneDropsInASecondLater) {
  const std::vector<Cell> ice = {{2, 3}, {7, 5}}, traps = {{9, 2}};
  json balls = json::array();
  for (const Cell& at : ice) balls.push_back(Overlay(at, "Glass"));
  for (const Cell& at : traps) balls.push_back(Overlay(at, "Trap"));
  LaunchLevel(SpecialsLevel(json::array({Condition("Blue", "", 500), Condition("ColorBomb", "", 50),
                                         Condition("", "Glass", 10), Condition("", "Trap", 10)}),
                            20, balls));
  Lay({{{5, 0}, "ColorBomb"}, {{6, 0}, "ColorBomb"}});
  int blues = 0;
  for (int c = 0; c < kTowers; ++c)
    for (int r = 0; r < kRows; ++r)
      blues += BaseTag(c, r) == "Blue" && !(c == 0 && (r == 5 || r == 6)) ? 1 : 0;
  TakeEvents();

  SwipeAndWait({5, 0}, "up", [&] { return match().score.bonusSeconds > 0; });
  const double clearedAt = clock.time;
  EXPECT_EQ(Said("Destroy everything"), 1);
  EXPECT_EQ(Said("Destroying default grid"), 1);
  EXPECT_EQ(match().score.points, 880);
  EXPECT_EQ(match().score.bonusSeconds, 88);
  EXPECT_FLOAT_EQ(TimeRemaining(), 388.0f);
  EXPECT_EQ(LastBonus(), 88);
  EXPECT_EQ(HitSpheres(rules::Hit::StarHit), 88);
  for (int c = 0; c < kTowers; ++c) EXPECT_EQ(LiveIn(c), 0) << "tower " << c;
  const auto& conds = match().CurrentLevel()->WinConditions;
  EXPECT_EQ(conds[0].Done, blues);
  EXPECT_EQ(conds[1].Done, 2);
  EXPECT_EQ(conds[2].Done, static_cast<int>(ice.size()));
  EXPECT_EQ(conds[3].Done, static_cast<int>(traps.size()));
  Frames(1);
  for (const rules::Overlay& o : match().board.overlays(rules::OverlayKind::Ice)) EXPECT_FALSE(o.present);
  for (const rules::Overlay& o : match().board.overlays(rules::OverlayKind::Trap)) EXPECT_FALSE(o.present);

  // The refill comes first; then, a second after the clearing, one new board in place of it:
  // never two spheres on a cell.
  ASSERT_TRUE(AdvanceUntil([&] { return clock.time >= clearedAt + 0.9 - 1e-6; }, 2.0));
  for (int c = 0; c < kTowers; ++c) EXPECT_EQ(LiveIn(c), kRows) << "refilled tower " << c;
  ASSERT_TRUE(AdvanceUntil([&] { return clock.time >= clearedAt + 1.0 - 1e-6; }, 2.0));
  ASSERT_EQ(match().newColumns().size(), static_cast<size_t>(kTowers));
  EXPECT_GT(match().dropsRunning(), 0) << "the new board is falling";
  for (int c = 0; c < kTowers; ++c) {
    std::vector<SphereId> live;
    for (SphereId id : match().board.Tower(c))
      if (!match().board.Get(id)->removing) live.push_back(id);
    EXPECT_EQ(live, match().newColumns()[static_cast<size_t>(c)])
        << "tower " << c << " holds the new board alone";
  }
  Frames(1);
  for (int c = 0; c < kTowers; ++c) EXPECT_EQ(match().board.Tower(c).size(), static_cast<size_t>(kRows)) << c;
  FinishTurn();
  EXPECT_EQ(Said("Reverse swapping now"), 0);
  ExpectBoardWhole();
}

TEST_F(SpecialsTest, AfterTwoColourBombsNoCheckReadsTheNewBoardWhileItDrops) {
  // The refill cascade of the destroy-everything checks about the time the new board drops
  // in; any seed whose new board holds lines showed it (specials made in mid-air).
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    random.Seed(seed);
    LaunchLevel(LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(),
                          json::array({Condition("Cyan", "", 500)})));
    Lay({{{5, 0}, "ColorBomb"}, {{6, 0}, "ColorBomb"}});
    SwipeAndWait({5, 0}, "up", [&] { return match().score.bonusSeconds > 0; });
    // No sphere a check of this turn clears is still falling: read in the order the rules
    // report them, no sphere is cleared between the start of its drop and its landing.
    std::map<SphereId, uint32_t> falling;  // sphere, the drop it is in
    size_t looked = match().events.list.size();
    for (int frame = 0; frame < 60 * 20 && (match().turn.busy || match().turn.swapOpen); ++frame) {
      Frame();
      for (const rules::Events& ev = match().events; looked < ev.list.size(); ++looked) {
        const rules::Event& e = ev.list[looked];
        if (e.kind == EventKind::DropBegun) {
          for (uint32_t k = e.first; k < e.first + e.count; ++k) falling[ev.spheres[k]] = e.motion;
        } else if (e.kind == EventKind::DropLanded) {
          for (auto it = falling.begin(); it != falling.end();)
            it = it->second == e.motion ? falling.erase(it) : ++it;
        } else if (e.kind == EventKind::SphereCleared) {
          ASSERT_EQ(falling.count(e.a), 0u) << "a check cleared a sphere in mid-drop (frame " << frame << ")";
        }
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
    SwipeAndWait(c.picked, c.dir, [&] { return match().turn.threeLines; });
    const double step1 = clock.time;
    EXPECT_EQ(Said("Destroy 3x3 originating from row" + std::to_string(c.centre)), 1);
    for (int col : {0, 1, 7}) EXPECT_EQ(LiveIn(col), 0) << "tower " << col;
    for (int col : {2, 3, 4, 5, 6}) EXPECT_EQ(LiveIn(col), kRows) << "tower " << col;
    const int step1Points = 30 * kRows + 10 * (33 + 11) + 10 * (33 + 22);
    const int step1Bonus = 3 * kRows + (33 + 11) + (33 + 22);
    EXPECT_EQ(match().score.points, step1Points);
    EXPECT_EQ(match().score.bonusSeconds, step1Bonus);

    // Step 2, a second later: the centre row and its neighbours, in every tower.
    ASSERT_TRUE(AdvanceUntil([&] { return SaidStarting("will remove rows:") > 0; }, 2.0));
    EXPECT_NEAR(clock.time - step1, 1.0, 1.0 / 60.0 + 1e-6);
    EXPECT_EQ(Said("will remove rows:" + std::to_string(c.rings[0]) + " " + std::to_string(c.rings[1]) +
                   " and " + std::to_string(c.rings[2])),
              1);
    for (int ring : c.rings)
      for (int col = 0; col < kTowers; ++col)
        EXPECT_EQ(At({ring, col}), nullptr) << "row " << ring << ", tower " << col;
    EXPECT_EQ(match().score.points, step1Points + 30 * kTowers);
    EXPECT_EQ(match().score.bonusSeconds, step1Bonus + 3 * kTowers);
    EXPECT_FLOAT_EQ(TimeRemaining(), 300.0f + static_cast<float>(step1Bonus + 3 * kTowers));
    EXPECT_TRUE(match().turn.threeLines);

    // Step 3, a second later: the held-back match check, then the effect is over.
    ASSERT_TRUE(AdvanceUntil([&] { return !match().turn.threeLines; }, 2.0));
    FinishTurn();
    EXPECT_EQ(Said("Reverse swapping now"), 0);
    EXPECT_FALSE(match().turn.threeLines);
    EXPECT_EQ(match().score.moves, 1);
    ExpectBoardWhole();
  }
}

TEST_F(SpecialsTest, TheClosingCheckOfTheThreeLineEffectClearsLinesWithoutSpecials) {
  LaunchLevel();
  Lay({{{5, 0}, "TowerClearer:Red"}, {{6, 0}, "TowerClearer:Red"}});
  SwipeAndWait({5, 0}, "up", [&] { return match().turn.threeLines; });
  ASSERT_TRUE(AdvanceUntil([&] { return SaidStarting("will remove rows:") > 0; }, 2.0));
  // Once the rings are refilled, a line of four for the closing check to find.
  Run(0.8);
  ASSERT_TRUE(match().turn.threeLines);
  const Layout line = {{{3, 2}, "Red"}, {{3, 3}, "Red"}, {{3, 4}, "Red"}, {{3, 5}, "Red"}};
  Lay(line);
  std::vector<SphereId> lined;
  for (const auto& [cell, tag] : line) lined.push_back(IdAt(cell));
  const int before = match().score.points;
  ASSERT_TRUE(AdvanceUntil([&] { return !match().turn.threeLines; }, 1.0));
  EXPECT_EQ(Said("Total matches found: 4"), 1);
  EXPECT_EQ(match().score.points, before + 60);
  EXPECT_TRUE(match().noted().empty());
  for (SphereId s : lined) EXPECT_TRUE(Gone(s));
  for (const auto& [cell, tag] : line)
    EXPECT_EQ(At(cell), nullptr) << "row " << cell.row << ", col " << cell.col;
  // The rings' refill was made while the effect ran: it must not end the turn over the holes
  // the closing check has just made.
  ASSERT_TRUE(AdvanceUntil([&] { return !match().turn.busy && !match().turn.swapOpen; }, 10.0));
  for (int col = 0; col < kTowers; ++col) EXPECT_EQ(LiveIn(col), kRows) << "tower " << col;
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
    LaunchLevel(SpecialsLevel(c.conditions, c.maxMoves, c.balls));
    Lay({{{5, 0}, "TowerClearer:Red"}, {{6, 0}, "TowerClearer:Red"}});
    TakeEvents();
    SwipeAndWait({5, 0}, "up", [&] { return match().score.bonusSeconds > 0; });
    if (!c.endsAtFirstStep) {
      EXPECT_EQ(Said(c.result), 0);
      ASSERT_TRUE(AdvanceUntil([&] { return SaidStarting("will remove rows:") > 0; }, 2.0));
    }
    // The level is decided by this step, and the effect is over with the step's second.
    EXPECT_EQ(Said(c.result), 1);
    Run(1.0);
    EXPECT_FALSE(match().turn.threeLines);
    Run(3.0);
    Collect();
    EXPECT_EQ(Said("LEVEL CLEARED") + Said("LEVEL FAILED"), 1);
    EXPECT_EQ(SaidStarting("will remove rows:"), c.endsAtFirstStep ? 0 : 1);
    EXPECT_EQ(SaidStarting("Total matches found"), 0);
    EXPECT_EQ(Count(EventKind::GameOver), 1) << "the game over follows the result";
    EXPECT_FALSE(play.inputOpen);
    EXPECT_TRUE(errors.empty()) << errors.front();

    // The emptied cells stay empty; a ring clearer reaching into them takes only what stands.
    std::vector<int> standing(kTowers);
    for (int col = 0; col < kTowers; ++col) standing[static_cast<size_t>(col)] = LiveIn(col);
    for (int col = 0; col < kTowers; ++col) {
      const bool emptied = col == 0 || col == 1 || col == 7;
      const int expected = c.endsAtFirstStep ? (emptied ? 0 : kRows) : kRows - 3;
      EXPECT_EQ(standing[static_cast<size_t>(col)], expected) << "tower " << col;
    }
    for (int ring : {5, kRows - 1}) {
      int expected = 0;
      for (int col = 0; col < kTowers; ++col) expected += ring < standing[static_cast<size_t>(col)] ? 1 : 0;
      probe().selected().clear();
      probe().ApplyLineClearerAt(ring, 3, true);
      EXPECT_EQ(static_cast<int>(match().selected().size()), expected) << "ring " << ring;
    }
  }
}

TEST_F(SpecialsTest, TwoColourBombsThatWinTheLevelDecideItOnce) {
  LaunchLevel(SpecialsLevel(json::array({Condition("Blue", "", 5), Condition("ColorBomb", "", 2)})));
  Lay({{{5, 0}, "ColorBomb"}, {{6, 0}, "ColorBomb"}});
  TakeEvents();
  SwipeAndWait({5, 0}, "up", [&] { return match().score.bonusSeconds > 0; });
  EXPECT_EQ(Said("LEVEL CLEARED"), 1);
  Run(3.0);
  Collect();
  EXPECT_EQ(Said("LEVEL CLEARED"), 1);
  EXPECT_EQ(SaidStarting("Total matches found"), 0);  // no refill, so no cascade
  EXPECT_EQ(Count(EventKind::Decided), 1);
  EXPECT_EQ(Count(EventKind::GameOver), 1);
}

// ---- what the scene shows of specials ----

/// The line-clearer template's colour children, in its own order.
const std::vector<std::string> kClearerChildren = {"Red", "Blue", "Green", "Purple", "Yellow", "Cyan"};

class SpecialsViewTest : public DriverTest {
 protected:
  /// A level of these conditions on a standing board, pointer input open, the countdown still.
  void LaunchLevel(const json& level = SpecialsLevel()) {
    reshuffle = false;
    Launch(json::array({level}));
    BuildBoard();
    Advance(2.0);  // the overlays have left their spheres by now
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
  }
  /// set_tags on one cell only.
  void SetOne(Cell cell, const std::string& kind) {
    json towers = json::array();
    for (int c = 0; c <= cell.col; ++c) towers.push_back(json::array());
    for (int r = 0; r <= cell.row; ++r)
      towers[static_cast<size_t>(cell.col)].push_back(r == cell.row ? json(kind) : json());
    Cmd({{"cmd", "set_tags"}, {"towers", towers}});
  }
  BoardView& View() { return *Controller().view.Get(); }
  /// The scene object of the sphere filed under a cell.
  GameObject* At(Cell cell) { return Controller().SphereAt(cell.row, cell.col); }
  int LiveRootsNamed(const std::string& name) {
    int n = 0;
    for (GameObject* o : GameWorld().Roots()) n += o->name == name && !o->destroyPending() ? 1 : 0;
    return n;
  }
  /// Advances until `done` holds (checked after each frame); false if it never does.
  bool AdvanceUntil(const std::function<bool()>& done, double seconds = 5.0) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
      Frames(1);
      if (done()) return true;
    }
    return false;
  }

  /// The look of a special: a colour bomb, or a line clearer of that colour whose ring
  /// (row) or tower (col) mark stays.
  void ExpectLook(Cell cell, const std::string& kind, const std::string& color) {
    GameObject* s = At(cell);
    ASSERT_NE(s, nullptr) << "no sphere at row " << cell.row << ", col " << cell.col;
    const rules::Sphere* rule = Rules().board.FiledAt(cell.row, cell.col);
    ASSERT_NE(rule, nullptr);
    if (kind == "ColorBomb") {
      EXPECT_EQ(s->tag, "ColorBomb");
      EXPECT_EQ(s->name, "ColorBomb");
      EXPECT_FALSE(rule->lineClearer());
      return;
    }
    EXPECT_EQ(s->tag, color);
    EXPECT_TRUE(rule->lineClearer());
    EXPECT_EQ(rule->clearsRing, kind == "row");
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
  /// Every tower shows one sphere per row, in row order, standing on its slot.
  void ExpectBoardWhole() {
    const json st = State();
    ASSERT_EQ(st["towers"].size(), static_cast<size_t>(kTowers));
    for (int c = 0; c < kTowers; ++c) {
      const json& tower = st["towers"][static_cast<size_t>(c)];
      ASSERT_EQ(tower.size(), static_cast<size_t>(kRows)) << "tower " << c;
      ASSERT_EQ(View().Tower(c)->childCount(), kRows) << "tower " << c << " on screen";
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
};

TEST_F(SpecialsViewTest, SetTagsPutsRealSpecialsInPlaceOfTheSphere) {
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
  LayTags({});
  Log();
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
    const float yaw = View().yaws[static_cast<size_t>(cell.col)];
    EXPECT_NEAR(std::remainder(special->eulerAngles().y - yaw, 360.0f), 0.0f, 1e-2f);
    EXPECT_EQ(View().Tower(cell.col)->childCount(), kRows);
  }
}

TEST_F(SpecialsViewTest, AfterTwoColourBombsTheHudsGoalCountsMoveInTheFrameTheGamesDo) {
  LaunchLevel(SpecialsLevel(json::array(
      {Condition("Blue", "", 500), Condition("ColorBomb", "", 50), Condition("Green", "", 500)})));
  LayTags({{{5, 0}, "ColorBomb"}, {{6, 0}, "ColorBomb"}});
  const std::vector<WinCondition>& goals = Rules().CurrentLevel()->WinConditions;
  const GameObject* entries = Controller().hud->WinCondParent.Get();
  ASSERT_EQ(entries->childCount(), static_cast<int>(goals.size()));
  Cmd({{"cmd", "swipe"}, {"row", 5}, {"col", 0}, {"dir", "up"}});
  // Through the clearing, the refill and the new board's fall, frame by frame.
  for (int frame = 0; frame < 150; ++frame) {
    for (size_t k = 0; k < goals.size(); ++k)
      EXPECT_EQ(entries->GetChild(static_cast<int>(k))->GetComponentInChildren<Label>(true)->text,
                std::to_string(goals[k].Done) + "/" + std::to_string(goals[k].Need) +
                    (goals[k].Ball == "ColorBomb" ? " used" : ""))
          << "goal " << k << ", frame " << frame;
    Frames(1);
  }
  EXPECT_EQ(goals[1].Done, 2) << "the two bombs counted";
  EXPECT_GT(goals[0].Done, 0);
}

TEST_F(SpecialsViewTest, SetTagsRefusesAClearerOfNoColour) {
  LaunchLevel();
  LayTags({});
  GameObject* before = At({3, 1});
  const json towers =
      json::array({json::array(), json::array({nullptr, nullptr, nullptr, "RowClearer:Pink"})});
  const json answer = driver->Command({{"cmd", "set_tags"}, {"towers", towers}});
  ASSERT_TRUE(answer.contains("error")) << answer.dump();
  Frames(1);
  EXPECT_EQ(At({3, 1}), before);
  EXPECT_EQ(View().Tower(1)->childCount(), kRows);
}

TEST_F(SpecialsViewTest, ALineClearerOfAColourOutsideTheSixShowsNoColour) {
  LaunchLevel();
  LayTags({});
  // No colour child shown; the first one loses its ring mark, as a tower clearer's look does.
  rules::MatchProbe(Rules()).CreateSuperball(rules::NotedSpecial{
      3, 0, rules::Leaves::LineClearer, rules::LineAxis::Tower, Rules().board.tags.Intern("Pink")});
  Controller().Present();
  GameObject* odd = View().Tower(0)->GetChild(3);
  EXPECT_EQ(odd->tag, "Pink");
  EXPECT_TRUE(Rules().board.Get(View().SphereOf(odd))->lineClearer());
  ASSERT_EQ(odd->childCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(odd->GetChild(i)->activeSelf());
  EXPECT_FALSE(odd->GetChild(0)->GetChild(0)->activeSelf());
  EXPECT_TRUE(odd->GetChild(0)->GetChild(1)->activeSelf());
}

TEST_F(SpecialsViewTest, ASpecialMadeByALineShowsItsKindWhereItsSphereStood) {
  struct Case {
    const char* name;
    std::vector<Cell> line;
    Cell special;
    std::string superball;  // "ColorBomb", "row" or "col"
  };
  const Case cases[] = {
      {"four along a ring", {{4, 2}, {4, 3}, {4, 4}, {4, 5}}, {4, 4}, "row"},
      {"four along a tower", {{2, 1}, {3, 1}, {4, 1}, {5, 1}}, {4, 1}, "col"},
      {"five along a ring", {{6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}}, {6, 3}, "ColorBomb"},
      {"five along a tower", {{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}}, {3, 7}, "ColorBomb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchLevel();
    Layout layout;
    for (const Cell& cell : c.line) layout[cell] = "Red";
    LayTags(layout);
    const glm::vec3 where = At(c.special)->position();
    Cmd({{"cmd", "call"}, {"method", "CheckAllMatches"}});
    // The special stands in front of the matched sphere it replaces, which goes.
    ExpectLook(c.special, c.superball, "Red");
    GameObject* special = At(c.special);
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->GetSiblingIndex(), c.special.row);
    EXPECT_NEAR(glm::distance(special->position(), where), 0.0f, 1e-4f);
    Frames(1);
    EXPECT_EQ(At(c.special), special) << "it stays when the matched spheres go";
    EXPECT_FALSE(special->destroyPending());
  }
}

TEST_F(SpecialsViewTest, EffectsShowTheirHitsAndTheirBonusSeconds) {
  struct Case {
    const char* name;
    Layout layout;
    Cell picked;  // a swipe sets the effect off; none (-1) for a line check
    const char* dir;
    const char* effect;  // the hit played over the effect's spheres
    int hits;
    const char* label;
  };
  Layout bomb = {{{5, 0}, "ColorBomb"}, {{6, 0}, "Red"}};
  for (const Cell& red : kLoneReds) bomb[red] = "Red";
  const Case cases[] = {
      {"a ring clearer in a line of three",
       {{{5, 2}, "Red"}, {{5, 3}, "RowClearer:Red"}, {{5, 4}, "Red"}},
       {-1, -1},
       "",
       "StarHit",
       3 + 8,
       "+8 secs"},
      {"a colour bomb swapped with a red sphere", bomb, {5, 0}, "up", "ElectroHit", 13, "+13 secs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchLevel();
    LayTags(c.layout);
    const int before = LiveRootsNamed(c.effect);
    if (c.picked.row < 0) {
      Cmd({{"cmd", "call"}, {"method", "CheckAllMatches"}});
    } else {
      Cmd({{"cmd", "swipe"}, {"row", c.picked.row}, {"col", c.picked.col}, {"dir", c.dir}});
      ASSERT_TRUE(AdvanceUntil([&] { return Rules().score.bonusSeconds > 0; }, 2.0));
    }
    EXPECT_EQ(LiveRootsNamed(c.effect) - before, c.hits);
    const json labels = State()["labels"];
    EXPECT_EQ(labels["AddedTime"], c.label);
    EXPECT_TRUE(labels["AddedTimeShown"].get<bool>());
  }
}

TEST_F(SpecialsViewTest, AfterTwoColourBombsTheSceneShowsOneBoardOnItsSlots) {
  LaunchLevel();
  LayTags({{{5, 0}, "ColorBomb"}, {{6, 0}, "ColorBomb"}});
  Cmd({{"cmd", "swipe"}, {"row", 5}, {"col", 0}, {"dir", "up"}});
  ASSERT_TRUE(AdvanceUntil([&] { return Rules().score.bonusSeconds > 0; }, 2.0));
  ASSERT_TRUE(AdvanceUntil([&] { return Rules().BoardSettled(); }, 20.0)) << "the turn never ended";
  ExpectBoardWhole();
}

TEST_F(SpecialsViewTest, AnEffectThatDecidesTheLevelBringsUpTheGameOverScreen) {
  struct Case {
    const char* name;
    json conditions;
    Layout layout;
    const char* result;
  };
  const Case cases[] = {
      {"two colour bombs",
       json::array({Condition("Blue", "", 5), Condition("ColorBomb", "", 2)}),
       {{{5, 0}, "ColorBomb"}, {{6, 0}, "ColorBomb"}},
       "LEVEL CLEARED"},
      {"two line clearers",
       json::array({Condition("Yellow", "", 3)}),
       {{{5, 0}, "TowerClearer:Red"}, {{6, 0}, "TowerClearer:Red"}},
       "LEVEL CLEARED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchLevel(SpecialsLevel(c.conditions));
    LayTags(c.layout);
    Log();
    Cmd({{"cmd", "swipe"}, {"row", 5}, {"col", 0}, {"dir", "up"}});
    ASSERT_TRUE(AdvanceUntil([&] { return Rules().score.bonusSeconds > 0; }, 2.0));
    EXPECT_TRUE(Has(Log(), c.result));
    EXPECT_FALSE(State()["screens"]["GameoverScreen"].get<bool>()) << "a second after the result";
    Advance(3.0);
    EXPECT_TRUE(State()["screens"]["GameoverScreen"].get<bool>());
  }
}

}  // namespace
}  // namespace spindle::testing
