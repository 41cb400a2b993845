// Clearing matched spheres: counting, score texts, ice balls and trap cells, specials left
// for later; the drop, the rebuild, the colours new spheres take; and how the board shows
// it: score texts, dressing and hit effects.
#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <set>
#include <string>
#include <vector>

#include "game/control/board_controller.h"
#include "game/view/board_view.h"
#include "game/view/looks.h"
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

using rules::EventKind;
using rules::OverlayKind;
using rules::SphereId;

// The colours the random draw falls back on when the level gives none. Being a set, it compares
// equal to the drawn colours whatever order they came in.
const std::set<std::string> kSix = {"Red", "Blue", "Green", "Yellow", "Purple", "Cyan"};

// One entry of a level's win conditions. The tests fill either the ball or the cell and leave the
// other empty, and Done later finds the entry by that same pair of strings.
json Condition(const std::string& ball, const std::string& cell, int need) {
  return json{{"Ball", ball}, {"Cell", cell}, {"Need", need}};
}

/// A level whose conditions count every kind of clearing.
json CountingLevel(std::vector<std::string> colors = {"Red", "Blue", "Green", "Yellow"}) {
  // The needs lie far above what one clearing here reaches: the largest takes 10 spheres against a
  // need of 30, and breaks one overlay against a need of 5. The level therefore stays unwon, and a
  // win cannot disturb the counts under test.
  return LevelJson(colors, 20, json::array(),
                   json::array({Condition("Red", "", 30), Condition("Blue", "", 30),
                                Condition("", "Glass", 5), Condition("", "Trap", 5)}));
}

// ---- the rules of a clearing ----

class ClearingTest : public RulesTest {
 protected:
  // Reshuffling is switched off because the tests pick their spheres by row and column and need
  // them to stay there.
  ClearingTest() { play.reshuffle.on = false; }
  /// A standing board of this level.
  void LaunchBoard(const json& level = CountingLevel()) {
    // The level must be loaded before the board is built from it. Events and log lines of the
    // build are then taken away, so that later counts hold only what the test itself causes.
    UseLevels(json::array({level}));
    BuildBoard();
    TakeEvents();
    log.Take();
  }
  /// A fresh game on the same level: an empty board, nothing counted, a new board built.
  void Relaunch() {
    // Levels are not loaded again here, so LaunchBoard has to run first. Tests that loop over
    // cases call this each time, since the previous case left holes in the board and counts on the
    // conditions.
    match().Reset();
    BuildBoard();
    TakeEvents();
    log.Take();
  }
  // Gives an id and not a pointer, with kNoSphere for an empty cell, so a test can ask about a
  // hole without touching a null sphere.
  SphereId SphereAt(int row, int col) {
    const rules::Sphere* s = match().board.FiledAt(row, col);
    return s ? s->id : rules::kNoSphere;
  }
  /// The clearing's selection: these cells, retagged.
  void Select(const std::vector<std::pair<int, int>>& cells, const std::string& tag) {
    // Replaces whatever the selection held, so no match pass is needed and the cells need not form
    // a line. The order of the cells becomes the order of the clearing. The assertion on an empty
    // cell leaves only this helper: the failure is recorded, but the calling test runs on.
    probe().selected().clear();
    for (auto [row, col] : cells) {
      const SphereId s = SphereAt(row, col);
      ASSERT_NE(s, rules::kNoSphere);
      match().Retag(s, match().board.tags.Intern(tag));
      probe().selected().push_back(s);
    }
  }
  /// An ice ball ("Glass") or trap cell ("Trap") lying on a cell on its own, as one stands once
  /// it has left its sphere; its index in its list.
  size_t Overlay(OverlayKind kind, int row, int col) {
    // The overlay goes straight into the board's list, present and tied to no sphere. The index is
    // returned because a reference could dangle when the vector grows; the tests use it again
    // after the overlay is broken, so entries must keep their places.
    std::vector<rules::Overlay>& list = match().board.overlays(kind);
    list.push_back(rules::Overlay{kind, row, col, true, false, rules::kNoSphere});
    return list.size() - 1;
  }
  // Both strings must match exactly. A condition the level does not have gives -1, which cannot be
  // mistaken for one that has counted nothing yet.
  int Done(const std::string& ball, const std::string& cell) {
    for (const WinCondition& c : match().CurrentLevel()->WinConditions)
      if (c.Ball == ball && c.Cell == cell) return c.Done;
    return -1;
  }
  // Copies the pending events of one kind in the order they were raised, without taking them from
  // the list. Call it before the next TakeEvents.
  std::vector<rules::Event> EventsOf(EventKind kind) const {
    std::vector<rules::Event> out;
    for (const rules::Event& e : match().events.list)
      if (e.kind == kind) out.push_back(e);
    return out;
  }
};

// Calls the clearing directly on three red spheres and a blue one that stands apart, which shows
// that counting goes by each sphere's own tag and not by the line it belongs to.
TEST_F(ClearingTest, ClearedSpheresAreCountedByColourAndEachShowsTheScore) {
  LaunchBoard();
  Select({{2, 1}, {3, 1}, {4, 1}}, "Red");
  const SphereId blue = SphereAt(6, 5);
  match().Retag(blue, match().board.tags.Intern("Blue"));
  probe().selected().push_back(blue);
  const std::vector<SphereId> selected = match().selected();
  // A value other than the 10 the view test reads on screen, so the texts can only match if they
  // take their number from this setting.
  match().score.eachBall = 15;
  TakeEvents();

  probe().DestroyMatchedObjects();

  EXPECT_EQ(Done("Red", ""), 3);
  EXPECT_EQ(Done("Blue", ""), 1);
  // Clearing only marks the spheres: their ids still resolve here, and the cells empty when the
  // frame ends.
  for (SphereId s : selected) EXPECT_TRUE(match().board.Get(s)->removing);
  const std::vector<rules::Event> texts = EventsOf(EventKind::ScoreText);
  ASSERT_EQ(texts.size(), 4u);
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].a, selected[i]) << "over each cleared sphere, in the clearing's order";
    EXPECT_EQ(texts[i].value, 15);
  }
  EXPECT_EQ(Count(EventKind::SphereCleared), 4);
  Frames(1);
  EXPECT_EQ(SphereAt(3, 1), rules::kNoSphere) << "gone at the end of the frame";
  // The tower's list closes up at once: 11 spheres less rows 2, 3 and 4 leaves 8.
  EXPECT_EQ(match().board.Tower(1).size(), 8u);
  EXPECT_EQ(match().selected().size(), 4u) << "the list keeps its entries for the next match pass";
}

// Runs the same clearing with and without a repeated entry and compares the two outcomes, first
// for a plain sphere and then for a ring clearer.
TEST_F(ClearingTest, ASphereListedTwiceIsClearedAndScoredOnce) {
  // A sphere where a ring line crosses a tower line is in the selection twice; a line clearer
  // reached twice goes off once.
  struct Outcome {
    int red = 0, points = 0, texts = 0, cleared = 0;
  };
  LaunchBoard();
  for (const bool clearer : {false, true}) {
    Outcome outcome[2];
    for (const bool twice : {false, true}) {
      // Both runs must start from equal boards and a score at its starting value, or the second
      // run's points would include the first's.
      Relaunch();
      Select({{2, 1}, {3, 1}, {4, 1}}, "Red");
      const SphereId middle = SphereAt(3, 1);
      if (clearer) {
        // The middle sphere becomes a clearer in place, keeping its id, cell and red tag, so the
        // selection made above still holds.
        rules::Sphere* s = match().board.Get(middle);
        s->special = rules::Special::RingClearer;
        s->clearsRing = true;
      }
      if (twice) probe().selected().push_back(middle);
      TakeEvents();
      probe().DestroyMatchedObjects();
      // The flag doubles as the index: element 0 is the run without the duplicate, element 1 the
      // run with it.
      outcome[twice] = {Done("Red", ""), match().score.points, Count(EventKind::ScoreText),
                        Count(EventKind::SphereCleared)};
    }
    const char* what = clearer ? "line clearer" : "plain sphere";
    EXPECT_EQ(outcome[1].red, outcome[0].red) << what;
    EXPECT_EQ(outcome[1].texts, outcome[0].texts) << what;
    EXPECT_EQ(outcome[1].cleared, outcome[0].cleared) << what;
    // The ring at row 3 has one sphere in each of 8 towers. One of them is the clearer itself,
    // already among the 3 selected, so 7 more go and 10 are cleared in all.
    EXPECT_EQ(outcome[0].cleared, clearer ? 3 + 7 : 3) << what << ": the clearer takes its ring";
    // The clearer's points count the list as it stands when it goes off, the duplicate too.
    EXPECT_EQ(outcome[1].points, outcome[0].points + (clearer ? 10 : 0)) << what;
  }
}

// Puts one overlay over one selected red sphere and checks the overlay, the sphere, both counts
// and the log. The case that differs is the trap cell in a cascade: overlay and sphere both stay
// and nothing is counted, yet the score text still appears.
TEST_F(ClearingTest, IceBallsBreakAlwaysTrapCellsOnlyOnThePlayersMove) {
  struct Case {
    // The last field lists the log lines expected from the ice ball pass, which show how far it
    // got: an ice ball broken earlier still enters the loop but goes no further.
    const char* name;
    OverlayKind overlay;
    bool cascade;
    bool brokenBefore;
    bool overlayStays, sphereStays;
    int overlayCount, redCount;
    std::vector<std::string> iceLines;
  };
  const Case cases[] = {
      {"ice ball, player's move",
       OverlayKind::Ice,
       false,
       false,
       false,
       false,
       1,
       1,
       {"inside iceballs loop", "inside iceballs loop2", "ice ball destroyed"}},
      {"ice ball, cascade",
       OverlayKind::Ice,
       true,
       false,
       false,
       false,
       1,
       1,
       {"inside iceballs loop", "inside iceballs loop2", "ice ball destroyed"}},
      {"ice ball broken earlier",
       OverlayKind::Ice,
       false,
       true,
       false,
       false,
       0,
       1,
       {"inside iceballs loop"}},
      {"trap cell, player's move", OverlayKind::Trap, false, false, false, false, 1, 1, {}},
      {"trap cell, cascade", OverlayKind::Trap, true, false, true, true, 0, 0, {}},
  };
  LaunchBoard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Relaunch();
    const size_t overlay = Overlay(c.overlay, 5, 2);
    if (c.brokenBefore) {
      // The overlay is broken before the clearing and a frame is run to complete the removal, so
      // the clearing meets an entry that is still listed but no longer present.
      match().board.RemoveOverlay(c.overlay, overlay);
      Frames(1);
    }
    Select({{5, 2}}, "Red");
    const SphereId sphere = match().selected()[0];
    // This flag is what tells a cascade from the player's own move; the selection is the same in
    // both.
    match().turn.afterRefill = c.cascade;
    match().score.eachBall = 10;
    log.Take();
    TakeEvents();

    probe().DestroyMatchedObjects();

    // Other log lines are dropped. The prefix test lets through both loop lines, and the trap
    // cases are expected to leave this list empty.
    std::vector<std::string> iceLines;
    for (const LogLine& l : log.Take())
      if (l.text.rfind("inside iceballs", 0) == 0 || l.text == "ice ball destroyed")
        iceLines.push_back(l.text);
    EXPECT_EQ(iceLines, c.iceLines);
    const char* cell = c.overlay == OverlayKind::Ice ? "Glass" : "Trap";
    EXPECT_EQ(Done("", cell), c.overlayCount);
    EXPECT_EQ(Done("Red", ""), c.redCount);
    EXPECT_EQ(Count(EventKind::OverlayBroken), c.brokenBefore ? 0 : c.overlayCount);
    EXPECT_EQ(Count(EventKind::ScoreText), 1) << "the score text shows either way";
    // Removal completes at the end of the frame, so presence is checked only after one has run.
    Frames(1);
    EXPECT_EQ(match().board.overlays(c.overlay)[overlay].present, c.overlayStays);
    EXPECT_EQ(match().board.Get(sphere) != nullptr, c.sphereStays);
  }
}

// Notes an earned special by hand, runs a clearing, and looks at whether the note survives. It is
// used up in an ordinary clearing and kept while the three-line flag is set.
TEST_F(ClearingTest, EarnedSpecialsAreConsumedExceptDuringTheThreeLineEffect) {
  // A level without conditions is won by the clearing, and a won level leaves the list as the
  // clearing left it.
  LaunchBoard(LevelJson());
  for (bool in3line : {false, true}) {
    SCOPED_TRACE(in3line ? "three-line effect running" : "ordinary clearing");
    Relaunch();
    Select({{1, 0}, {2, 0}, {3, 0}}, "Blue");
    // No sphere of the clearing stands at that cell.
    probe().noted() = {rules::NotedSpecial{9, 0, rules::Leaves::Nothing, rules::LineAxis::Normal,
                                           match().board.tags.Intern("Blue")}};
    match().turn.threeLines = in3line;
    probe().DestroyMatchedObjects();
    // Confirms the premise of the test: had the level not been won, later handling could have
    // changed the noted list before it is checked.
    EXPECT_TRUE(match().turn.decided) << "won";
    EXPECT_EQ(match().noted().size(), in3line ? 1u : 0u);
  }
}

// Starts drops by hand on small lists, some with gaps, and follows each from its first step to its
// landing. Even a list with nothing left in it must begin, run and land like the others, because
// dropsRunning has to return to zero.
TEST_F(ClearingTest, ADropLowersEachPresentSphereOverATenthOfASecond) {
  struct Case {
    const char* name;
    int steps;
    std::vector<bool> missing;  // entries gone before the drop starts
  };
  const Case cases[] = {
      {"a whole tower's height", 11, {false, false, false}},
      {"three rows", 3, {false, false, false}},
      {"gaps in the list", 2, {false, true, false}},
      {"every entry missing", 5, {true, true}},
  };
  UseLevels(json::array({LevelJson()}));
  Frames(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    match().Reset();
    std::vector<SphereId> list, present;
    std::vector<int> start;
    for (size_t i = 0; i < c.missing.size(); ++i) {
      const int row = static_cast<int>(i);
      rules::Sphere* s = match().board.Make(rules::Made::Plain, 0, 2, row, row + 20);
      list.push_back(s->id);
      // The starting slot is read while the sphere surely exists, as the next lines may remove it.
      // Slots start high above the rows so that the longest drop, 11 steps, has room below: slot
      // 20 would land on 9.
      start.push_back(s->slot);
      if (c.missing[i])
        match().board.Remove(s->id);
      else
        present.push_back(s->id);
    }
    // Lets the removals finish, so the drop receives ids that no longer lead to a sphere.
    Frames(1);
    TakeEvents();
    probe().StartDrop(list, c.steps);
    const std::vector<rules::Event> begun = [&] {
      std::vector<rules::Event> out;
      for (const rules::Event& e : match().events.list)
        if (e.kind == EventKind::DropBegun) out.push_back(e);
      return out;
    }();
    ASSERT_EQ(begun.size(), 1u);
    EXPECT_EQ(begun[0].value, c.steps);
    // An event does not carry its spheres itself: first and count mark its stretch of the shared
    // sphere list. The stretch is copied now, before further frames can alter that list.
    const std::vector<SphereId> falling(match().events.spheres.begin() + begun[0].first,
                                        match().events.spheres.begin() + begun[0].first + begun[0].count);
    EXPECT_EQ(falling, present) << "only the spheres still there fall";
    EXPECT_EQ(match().dropsRunning(), 1);
    // Returns the time of the latest step, since later events overwrite earlier ones, or -1 when
    // no step has been raised.
    auto lastStep = [&] {
      float t = -1.0f;
      for (const rules::Event& e : match().events.list)
        if (e.kind == EventKind::DropStep) t = e.t;
      return t;
    };
    // The step at time 0 is raised by StartDrop itself, before any frame runs.
    EXPECT_EQ(lastStep(), 0.0f);
    // A falling sphere has no slot of its own until it lands.
    for (SphereId s : present) EXPECT_EQ(match().board.Get(s)->slot, rules::kMoving);
    Frames(3);  // the drop's clock runs at ten times the frame time
    // Three frames of a sixtieth of a second at ten times the speed give 3 * 10 / 60 = 0.5. Four
    // more carry the clock past 1, where the drop lands.
    EXPECT_NEAR(lastStep(), 0.5f, 1e-4f);
    EXPECT_EQ(Count(EventKind::DropLanded), 0);
    Frames(4);
    EXPECT_EQ(Count(EventKind::DropLanded), 1);
    EXPECT_EQ(match().dropsRunning(), 0);
    for (size_t i = 0; i < list.size(); ++i) {
      const rules::Sphere* s = match().board.Get(list[i]);
      ASSERT_EQ(s != nullptr, !c.missing[i]) << "entry " << i;
      if (s) {
        EXPECT_EQ(s->slot, start[i] - c.steps) << "entry " << i << " landed " << c.steps << " rows lower";
      }
    }
  }
}

// Clears the board and follows the rebuild through its wait, the new spheres and their fall. The
// level has only two colours, so a tag from anywhere else would show.
TEST_F(ClearingTest, TheRebuildMakesANewBoardFromTheLevelsColoursAfterASecond) {
  LaunchBoard(CountingLevel({"Green", "Cyan"}));
  // The frame completes the removal of the old spheres, which must be gone before the towers are
  // checked for being empty.
  match().ClearGrid();
  Frames(1);
  // Set by hand so the test can see the rebuild hold the turn through its wait and release it once
  // the board is made.
  match().turn.busy = true;
  probe().StartRebuild();
  Run(0.9);
  EXPECT_TRUE(match().board.Tower(0).empty());
  EXPECT_TRUE(match().turn.busy);
  TakeEvents();
  // Brings the total to 1.1 seconds, just past the one-second wait that the check at 0.9 seconds
  // found still running.
  Run(0.2);
  EXPECT_FALSE(match().turn.busy);
  ASSERT_EQ(match().newColumns().size(), 8u);
  std::set<SphereId> dressed;
  for (const rules::Event& e : match().events.list)
    if (e.kind == EventKind::SphereDressed) dressed.insert(e.a);
  std::set<std::string> tags;
  for (int c = 0; c < kTowers; ++c) {
    const std::vector<SphereId>& tower = match().board.Tower(c);
    ASSERT_EQ(tower.size(), 11u);
    // The new columns must list the same ids in the same order as the towers, with the index in
    // the list equal to the row.
    EXPECT_EQ(match().newColumns()[static_cast<size_t>(c)], tower) << "tower " << c;
    for (int r = 0; r < kRows; ++r) {
      const rules::Sphere* s = match().board.Get(tower[static_cast<size_t>(r)]);
      EXPECT_EQ(s->row, r);
      EXPECT_EQ(s->col, c);
      EXPECT_EQ(dressed.count(s->id), 1u) << "dressed";
      tags.insert(match().board.tags.Text(s->tag));
    }
  }
  // Equality also demands that both colours turn up, which 88 spheres make all but certain.
  EXPECT_EQ(tags, (std::set<std::string>{"Green", "Cyan"}));
  Run(0.2);
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(match().board.Get(match().board.At(4, r))->slot, r) << "landed";
}

// Draws colours for a level with its own list, for one with an empty list and for an index past
// the loaded levels. The last two fall back on the six colours and log an error.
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
  UseLevels(json::array({LevelJson()}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    match().Reset();
    log.Take();
    // The level file refuses fewer than two colours, so the record is given them directly.
    match().levels[0].Colors = c.colors;
    // Only one level is loaded, so index 3 points at none.
    match().levelIndex = c.levelId;
    std::set<std::string> drawn;
    // Enough draws that a missing colour means a fault in the choice and not bad luck: with six
    // equally likely colours, the chance of missing one is about 6 * (5/6)^300, practically zero.
    for (int i = 0; i < 300; ++i) drawn.insert(match().board.tags.Text(probe().RandomLevelColor()));
    EXPECT_EQ(drawn, c.expected);
    const std::vector<LogLine> lines = log.Take();
    const auto errors = std::count_if(lines.begin(), lines.end(),
                                      [](const LogLine& l) { return l.level == LogLine::Level::Error; });
    EXPECT_EQ(errors, c.error ? 1 : 0) << "one line, not one per sphere";
    // Points back at the loaded level, so neither the next Reset nor the end of the test runs with
    // an index past the list.
    match().levelIndex = 0;
  }
}

// ---- what the scene shows of a clearing ----

class ClearingViewTest : public DriverTest {
 protected:
  void LaunchBoard() {
    Launch(json::array({CountingLevel()}));
    BuildBoard();
    Log();
  }
  BoardView& View() { return *Controller().view.Get(); }
  GameObject* SphereAt(int row, int col) { return Controller().SphereAt(row, col); }
  // Objects awaiting destruction are skipped, so leftovers are not counted. Searching by name
  // works because the tests expect an instance to carry its template's name.
  std::vector<GameObject*> RootsNamed(const std::string& name) {
    std::vector<GameObject*> out;
    for (GameObject* o : GameWorld().Roots())
      if (o->name == name && !o->destroyPending()) out.push_back(o);
    return out;
  }
};

// Goes through the real match check, unlike the rules tests above, and looks at the text objects
// in the scene.
TEST_F(ClearingViewTest, AClearedSphereShowsItsScoreWhereItStoodFacingTheCamera) {
  LaunchBoard();
  LayTags({{{5, 2}, "Red"}, {{5, 3}, "Red"}, {{5, 4}, "Red"}});
  std::vector<glm::vec3> at;
  // Positions are noted before the match is checked, because the spheres are cleared by it.
  for (int col : {2, 3, 4}) at.push_back(SphereAt(5, col)->position());
  ASSERT_TRUE(RootsNamed(View().scoreTextPrefab->name).empty());

  Cmd({{"cmd", "call"}, {"method", "CheckAllMatches"}});

  std::vector<GameObject*> texts = RootsNamed(View().scoreTextPrefab->name);
  ASSERT_EQ(texts.size(), 3u);
  const glm::quat camRotation = View().cam->rotation();
  for (size_t i = 0; i < texts.size(); ++i) {
    const TextMesh* t = texts[i]->GetComponentInChildren<TextMesh>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, "10");
    EXPECT_NEAR(glm::distance(texts[i]->position(), at[i]), 0.0f, 1e-5f);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(texts[i]->rotation(), camRotation)), 1.0f, 1e-5f);
  }
}

// Checks the scene side of a rebuild: each object's material must follow its tag, and each must
// have one inner object as a child.
TEST_F(ClearingViewTest, ARebuiltBoardIsShownInItsColoursDressedAndFallsOntoItsSlots) {
  LaunchBoard();
  Cmd({{"cmd", "call"}, {"method", "ClearGrid"}});
  Frames(1);
  rules::MatchProbe(Rules()).StartRebuild();
  // Just past the one-second wait, so the new board exists but its tenth of a second of falling is
  // not over; the 0.2 seconds further down finish it.
  Advance(1.05);
  for (int c = 0; c < kTowers; ++c) {
    GameObject* tower = View().Tower(c);
    ASSERT_EQ(tower->childCount(), kRows);
    for (int r = 0; r < kRows; ++r) {
      GameObject* s = tower->GetChild(r);
      EXPECT_EQ(s->GetComponent<MeshRenderer>()->material, View().MaterialForTag(s->tag)) << s->tag;
      EXPECT_EQ(s->childCount(), 1) << "dressed";
    }
  }
  Advance(0.2);
  for (int r = 0; r < kRows; ++r)
    EXPECT_NEAR(View().Tower(4)->GetChild(r)->localPosition.y, -1.0f + 0.2f * static_cast<float>(r), 1e-4f);
}

TEST_F(ClearingViewTest, AFallingColumnIsLoweredLinearlyOverATenthOfASecond) {
  Launch(json::array({LevelJson()}));
  Cmd({{"cmd", "call"}, {"method", "CreateNewGrid"}});
  // The board is made above its towers a second from now, and drops a second after that.
  Advance(1.5);
  GameObject* tower = View().Tower(3);
  ASSERT_EQ(tower->childCount(), kRows);
  std::vector<float> start;
  for (int r = 0; r < kRows; ++r) start.push_back(tower->GetChild(r)->localPosition.y);
  // One whole board above its resting place: slot 0 lies at -1.0, and 11 rows of 0.2 add 2.2.
  EXPECT_NEAR(start[0], 1.2f, 1e-4f) << "made above the tower";
  // Frame by frame until the fall begins; then a sixth of its height a frame.
  int frames = 0;
  while (std::abs(tower->GetChild(0)->localPosition.y - start[0]) < 1e-6f && frames++ < 60) Frames(1);
  // The fall is due about 30 frames after the 1.5 seconds already run, so 60 frames is a limit
  // that keeps a board that never moves from looping forever.
  ASSERT_LT(frames, 60) << "the board never fell";
  const float height = 0.2f * static_cast<float>(kRows);
  // The waiting loop ends with the first step already taken, so each pass checks before it
  // advances. Row 0 stands at 1.2 - 2.2 / 6, about 0.83, in step 1 and at about -0.63 in step 5.
  for (int step = 1; step <= 5; ++step) {
    for (int r = 0; r < kRows; ++r)
      EXPECT_NEAR(tower->GetChild(r)->localPosition.y, start[static_cast<size_t>(r)] - height * step / 6.0f,
                  1e-4f)
          << "row " << r << ", step " << step;
    Frames(1);
  }
  Frames(2);
  for (int r = 0; r < kRows; ++r)
    EXPECT_NEAR(tower->GetChild(r)->localPosition.y, -1.0f + 0.2f * static_cast<float>(r), 1e-4f)
        << "row " << r;
}

// Dresses one sphere per tag in tower 3. Tags outside the six colours get no inner object, but
// their own renderer is still switched off and they are still turned to the column.
TEST_F(ClearingViewTest, DressingGivesTheInnerObjectOfTheSixColoursAndTurnsToTheColumn) {
  struct Case {
    std::string tag;
    int inner;  // index into the inner objects, -1 for none
    float y;
  };
  const Case cases[] = {{"Red", 0, 0.0f},      {"Blue", 1, 0.0f}, {"Green", 2, 0.0f},   {"Yellow", 3, 0.0f},
                        {"Purple", 4, -0.37f}, {"Cyan", 5, 0.0f}, {"ColorBomb", -1, 0}, {"Magenta", -1, 0}};
  Launch(json::array({LevelJson()}));
  const BoardView& view = View();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    GameObject* s = GameWorld().Instantiate(*view.PrefabOf(rules::Made::Plain), view.Tower(3));
    s->tag = c.tag;
    DressSphere(*s, view.innerObjects, YawOfColumn(view.yaws, 3));
    EXPECT_FALSE(s->GetComponent<MeshRenderer>()->rendererEnabled);
    if (c.inner < 0) {
      EXPECT_EQ(s->childCount(), 0);
    } else {
      ASSERT_EQ(s->childCount(), 1);
      EXPECT_EQ(s->GetChild(0)->name, view.innerObjects[static_cast<size_t>(c.inner)]->name);
      EXPECT_NEAR(s->GetChild(0)->localPosition.y, c.y, 1e-6f);
      EXPECT_EQ(s->GetChild(0)->localPosition.x, 0.0f);
    }
    // The forward axis turned by the column's yaw about the vertical. A dot product of 1 with the
    // sphere's own forward axis means both point the same way.
    const glm::vec3 expected =
        glm::angleAxis(glm::radians(view.yaws[3]), glm::vec3(0, 1, 0)) * glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::dot(s->rotation() * glm::vec3(0, 0, 1), expected), 1.0f, 1e-5f);
  }
}

// Shows a hit over three chosen spheres and looks for one effect at each, in the order of the
// selection. With its template missing, the effect must add nothing to the scene.
TEST_F(ClearingViewTest, HitEffectsAppearOverEverySelectedSphere) {
  struct Case {
    rules::Hit effect;
    const char* expectedName;  // nullptr: nothing is made
    bool templateMissing = false;
  };
  const Case cases[] = {{rules::Hit::StarHit, "StarHit"},
                        {rules::Hit::ElectroHit, "ElectroHit"},
                        {rules::Hit::ElectroHit, nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedName ? c.expectedName : "no template");
    LaunchBoard();
    // Must follow LaunchBoard, as the template is taken from the view of the game just launched.
    if (c.templateMissing) View().electroHitPrefab = nullptr;
    rules::MatchProbe probe(Rules());
    probe.selected().clear();
    for (int row : {0, 1, 2}) probe.selected().push_back(Rules().board.FiledAt(row, 4)->id);
    // Counted after the launch and before the hit, so any difference comes from the effect. The
    // missing-template case has no name to search for and relies on this count.
    const size_t before = GameWorld().Roots().size();
    probe.ShowHit(c.effect);
    // The rules only record the hit; presenting is what lets the view turn it into objects.
    Controller().Present();
    if (!c.expectedName) {
      EXPECT_EQ(GameWorld().Roots().size(), before);
      continue;
    }
    std::vector<GameObject*> made = RootsNamed(c.expectedName);
    ASSERT_EQ(made.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(glm::distance(made[i]->position(), SphereAt(static_cast<int>(i), 4)->position()), 0.0f,
                  1e-5f);
  }
}

}  // namespace
}  // namespace spindle::testing
