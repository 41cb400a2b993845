// Whole turns: a swipe that makes a line, the settling and refill, the cascade, trap cells on
// the move and in the cascade, and a turn that wins or loses. The rules alone, on their own
// clock; through the driver only what a level's start and its result show on screen.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/view/screens.h"
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

using rules::EventKind;
using rules::SwipeAxis;
using rules::SwipeDirection;

const char* const kPattern[] = {"Red", "Blue", "Green", "Yellow"};

json Condition(const std::string& ball, const std::string& cell, int need) {
  return json{{"Ball", ball}, {"Cell", cell}, {"Need", need}};
}

/// Every line of three or more along a tower or around a ring, read cell by cell from the
/// board's records (a check of our own, apart from the game's line finder).
std::vector<std::string> LinesOnBoard(const rules::Board& board) {
  std::vector<std::string> lines;
  const int n = board.towers(), rows = board.rows();
  std::vector<std::vector<std::string>> tag(static_cast<size_t>(n),
                                            std::vector<std::string>(static_cast<size_t>(rows)));
  for (int c = 0; c < n; ++c)
    for (rules::SphereId id : board.Tower(c)) {
      const rules::Sphere* s = board.Get(id);
      if (!s->removing && s->row >= 0 && s->row < rows)
        tag[static_cast<size_t>(c)][static_cast<size_t>(s->row)] = board.tags.Text(s->tag);
    }
  auto at = [&](int c, int r) -> const std::string& {
    return tag[static_cast<size_t>(c)][static_cast<size_t>(r)];
  };
  for (int c = 0; c < n; ++c)
    for (int r = 0; r + 2 < rows; ++r)
      if (!at(c, r).empty() && at(c, r) == at(c, r + 1) && at(c, r) == at(c, r + 2))
        lines.push_back("tower " + std::to_string(c));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < n; ++c)
      if (!at(c, r).empty() && at(c, r) == at((c + 1) % n, r) && at(c, r) == at((c + 2) % n, r))
        lines.push_back("row " + std::to_string(r));
  return lines;
}

/// The board the turn tests play: no two alike side by side anywhere, except the front tower,
/// which reads Red, Red, Blue, Red from the bottom (swiping its row 3 down makes a line of
/// three), and purples where a test asks (towers counted from the front one, row).
Layout TurnBoard(int front, const std::vector<std::pair<int, int>>& extraPurple = {}) {
  Layout cells;
  for (int c = 0; c < kTowers; ++c) {
    const int k = ((c - front) % kTowers + kTowers) % kTowers;
    for (int r = 0; r < kRows; ++r) cells[{r, c}] = kPattern[(k + 2 * r) % 4];
  }
  cells[{1, front}] = "Red";
  cells[{2, front}] = "Blue";
  cells[{3, front}] = "Red";
  for (auto [k, row] : extraPurple) cells[{row, ((front + k) % kTowers + kTowers) % kTowers}] = "Purple";
  return cells;
}

class TurnTest : public RulesTest {
 protected:
  int At(int k) const {
    return ((front + k) % kTowers + kTowers) % kTowers;
  }  ///< k towers from the front one

  /// A board of `level` (the first of two), its overlays let go of their spheres, painted, input open.
  void Play(const json& level) {
    UseLevels(json::array({level, LevelJson()}));
    BuildBoard();
    Run(2.0);  // overlays leave their spheres 3 s after the setup
    Lay(TurnBoard(front, extraPurple));
    ASSERT_EQ(LinesOnBoard(match().board), std::vector<std::string>{});
    log.Take();
    TakeEvents();
  }
  void SwipeTheLine() { Swipe(3, front, SwipeAxis::Vertical, SwipeDirection::Down); }
  bool TurnOver() const { return !match().turn.busy && !match().turn.swapOpen; }
  /// Frames until the turn is over (or `limit` seconds); whether it ended.
  bool UntilTurnEnds(double limit = 30.0) {
    Run(0.6);  // the swap and the wait before its match check
    return RunUntil([&] { return TurnOver(); }, limit);
  }
  int Done(const std::string& ball, const std::string& cell) {
    for (const WinCondition& c : match().CurrentLevel()->WinConditions)
      if (c.Ball == ball && c.Cell == cell) return c.Done;
    return -1;
  }
  /// The lines taken since the last call that begin with `prefix`; error lines only when `errors`.
  int Lines(const std::string& prefix, bool errors = false) {
    int n = 0;
    for (const LogLine& l : log.Take())
      if (l.text.rfind(prefix, 0) == 0 && (!errors || l.level == LogLine::Level::Error)) ++n;
    return n;
  }
  /// Whether an event of `kind` names sphere `id`.
  bool EventFor(EventKind kind, rules::SphereId id) const {
    return std::any_of(match().events.list.begin(), match().events.list.end(),
                       [&](const rules::Event& e) { return e.kind == kind && e.a == id; });
  }

  int front = 0;
  std::vector<std::pair<int, int>> extraPurple;  // (towers from the front, row)
};

TEST_F(TurnTest, ACascadeThatNeverRunsDryIsStoppedWithAnErrorLine) {
  // One colour: every refill makes lines again. (The level file refuses such a level; the
  // board must not hang on one that reaches it all the same.)
  UseLevels(json::array(
      {LevelJson({"Red", "Blue"}, 20, json::array(), json::array({Condition("Red", "", 1000000)}))}));
  BuildBoard();
  match().CurrentLevel()->Colors = {"Red"};
  Layout red;
  for (int c = 0; c < kTowers; ++c)
    for (int r = 0; r < kRows; ++r) red[{r, c}] = "Red";
  Lay(red);
  log.Take();
  match().CheckAllMatches();
  ASSERT_TRUE(match().turn.busy);
  int checks = 0, stopped = 0;
  for (int second = 0; second < static_cast<int>(1.2 * rules::TurnState::kMostChecks) + 5; ++second) {
    Run(1.0);
    for (const LogLine& l : log.Take()) {
      checks += l.text.rfind("Total matches found: ", 0) == 0 ? 1 : 0;
      stopped += l.level == LogLine::Level::Error && l.text.find("cascade") != std::string::npos ? 1 : 0;
    }
  }
  EXPECT_FALSE(match().turn.busy) << "the cascade still runs";
  EXPECT_EQ(match().turn.phase, rules::TurnPhase::Idle);
  EXPECT_EQ(checks, rules::TurnState::kMostChecks + 1);
  EXPECT_EQ(stopped, 1);
  const int points = match().score.points;
  Run(5.0);
  EXPECT_EQ(match().score.points, points) << "the board stands still";
  EXPECT_FALSE(LinesOnBoard(match().board).empty()) << "the lines are left for the next turn";
}

TEST_F(TurnTest, ALineSettlesRefillsAndEndsWithAWholeBoard) {
  Play(LevelJson({"Purple", "Cyan"}, 20, json::array(), json::array({Condition("Red", "", 30)})));
  SwipeTheLine();
  EXPECT_EQ(match().turn.phase, rules::TurnPhase::Swapping);

  // The clearing, the settle pass and the next check 0.85 s after the pass starts.
  int settleFrame = -1, checkFrame = -1, matchesSeen = 0;
  std::vector<rules::TurnPhase> phases{match().turn.phase};  // each phase the turn goes through, once
  for (int f = 0; f < 240 && checkFrame < 0; ++f) {
    Frames(1);
    if (match().turn.phase != phases.back()) phases.push_back(match().turn.phase);
    for (const LogLine& l : log.Take()) {
      if (l.text == "Total matches found: 3" && settleFrame < 0) ++matchesSeen;
      if (l.text == "Inside Checking" && settleFrame < 0) settleFrame = f;
      if (settleFrame >= 0 && l.text.rfind("Total matches found: ", 0) == 0) checkFrame = f;
    }
  }
  EXPECT_EQ(matchesSeen, 1);
  ASSERT_GE(settleFrame, 0);
  EXPECT_NEAR(checkFrame - settleFrame, 51, 1);
  EXPECT_EQ(phases,
            (std::vector<rules::TurnPhase>{rules::TurnPhase::Swapping, rules::TurnPhase::AwaitingCheck,
                                           rules::TurnPhase::Clearing, rules::TurnPhase::Idle}))
      << "a turn that clears never swaps back, and ends with the check that finds nothing";
  ASSERT_TRUE(UntilTurnEnds());

  const rules::TurnState& turn = match().turn;
  EXPECT_EQ(turn.phase, rules::TurnPhase::Idle);
  EXPECT_FALSE(turn.busy);
  EXPECT_FALSE(turn.afterRefill);
  EXPECT_TRUE(turn.cleared);
  EXPECT_EQ(match().score.moves, 1);
  EXPECT_GE(match().score.points, 30);
  EXPECT_EQ(Done("Red", ""), 3);
  EXPECT_TRUE(match().BoardSettled());
  std::set<std::pair<int, int>> cells;
  for (int c = 0; c < kTowers; ++c) {
    const std::vector<rules::SphereId>& tower = match().board.Tower(c);
    ASSERT_EQ(tower.size(), static_cast<size_t>(kRows)) << "tower " << c;
    for (int r = 0; r < kRows; ++r) {
      const rules::Sphere* s = match().board.Get(tower[static_cast<size_t>(r)]);
      EXPECT_EQ(s->row, r) << "the tower's order is row order";
      EXPECT_EQ(s->col, c);
      EXPECT_EQ(s->slot, r) << "standing in its row's slot";
      cells.insert({r, c});
    }
  }
  EXPECT_EQ(cells.size(), 88u) << "no duplicate cell";
  EXPECT_EQ(LinesOnBoard(match().board), std::vector<std::string>{});
  // The front tower lost its three Reds: what stood above dropped three rows, and the top
  // three are new spheres of the level's colours, shown in their colours.
  const std::vector<std::string> dropped = {"Blue", "Red", "Green", "Red", "Green", "Red", "Green", "Red"};
  for (int r = 0; r < 8; ++r) EXPECT_EQ(TagAt(r, front), dropped[static_cast<size_t>(r)]) << "row " << r;
  for (int r = 8; r < kRows; ++r) {
    const std::string tag = TagAt(r, front);
    EXPECT_TRUE(tag == "Purple" || tag == "Cyan") << tag;
    const rules::SphereId id = match().board.FiledAt(r, front)->id;
    EXPECT_TRUE(EventFor(EventKind::SphereMade, id)) << "row " << r;
    EXPECT_TRUE(EventFor(EventKind::SphereDressed, id)) << "row " << r;
  }
}

TEST_F(TurnTest, TrapCellsBreakOnTheMoveAndHoldInTheCascade) {
  // After the drop, row 2 reads Purple in the towers one before, at, one and two after the
  // front one: a cascade line whose second sphere stands on a trap cell.
  front = 3;
  extraPurple = {{-1, 2}, {0, 5}, {1, 2}, {2, 2}};
  const std::string moveTrap = "1," + std::to_string(front);
  const std::string cascadeTrap = "2," + std::to_string(At(1));
  Play(LevelJson(
      {"Cyan"}, 20,
      json::array({json{{"Coordinates", moveTrap}, {"Type", "Red"}, {"Cell", "Trap"}},
                   json{{"Coordinates", cascadeTrap}, {"Type", "Purple"}, {"Cell", "Trap"}}}),
      json::array({Condition("", "Trap", 5), Condition("Purple", "", 10), Condition("Red", "", 10)})));
  const std::vector<rules::Overlay>& traps = match().board.overlays(rules::OverlayKind::Trap);
  ASSERT_EQ(traps.size(), 2u);
  const rules::SphereId held = match().board.FiledInTower(At(1), 2)->id;
  SwipeTheLine();
  ASSERT_TRUE(UntilTurnEnds());

  EXPECT_TRUE(Logged("Total matches found: 3")) << "the swap's line, trapped sphere included";
  EXPECT_FALSE(traps[0].present) << "broken by the player's move";
  EXPECT_TRUE(traps[1].present) << "left alone by the cascade";
  EXPECT_EQ(Done("", "Trap"), 1);
  EXPECT_GE(Done("Red", ""), 3) << "the swap's line; the shifted towers may line up more";
  EXPECT_EQ(Done("Purple", ""), 3) << "the trapped Purple is neither cleared nor counted";
  const rules::Sphere* s = match().board.Get(held);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->row, 2);
  EXPECT_EQ(match().board.TowerOf(held), At(1));
}

TEST_F(TurnTest, AClearingThatMeetsTheLastConditionWinsTheLevel) {
  Play(LevelJson({"Cyan"}, 20, json::array(), json::array({Condition("Red", "", 3)})));
  SwipeTheLine();
  Run(0.6);
  EXPECT_TRUE(Logged("LEVEL CLEARED"));
  EXPECT_FALSE(Logged("LEVEL FAILED"));
  EXPECT_EQ(match().turn.phase, rules::TurnPhase::Decided);
  ASSERT_EQ(Count(EventKind::Decided), 1);
  EXPECT_EQ(Count(EventKind::GameOver), 0);
  EXPECT_TRUE(play.inputOpen);
  Run(1.0);
  EXPECT_EQ(Count(EventKind::GameOver), 1) << "a second after the result";
  EXPECT_FALSE(play.inputOpen);
  EXPECT_EQ(play.records.scores[0], match().score.points);
  EXPECT_EQ(play.records.moves[0], 1);
  EXPECT_EQ(play.records.times[0], 300 + match().score.bonusSeconds);
  EXPECT_EQ(play.formattedTime, play::MinutesAndSeconds(300 + match().score.bonusSeconds));
  EXPECT_EQ(play.progress.At(0), play::LevelState::Completed);
  EXPECT_EQ(play.progress.At(1), play::LevelState::Unlocked);
  EXPECT_EQ(match().board.Tower(front).size(), 8u) << "a won level is left as it stands";
  EXPECT_FALSE(Logged("Inside Checking"));
}

TEST_F(TurnTest, AClearingOnTheLastMoveWithAConditionOpenLoses) {
  Play(LevelJson({"Cyan"}, 1, json::array(),
                 json::array({Condition("Red", "", 10), Condition("Blue", "", 5)})));
  SwipeTheLine();
  Run(0.6);
  EXPECT_TRUE(Logged("LEVEL FAILED"));
  EXPECT_TRUE(Logged("FOUND=Red"));
  EXPECT_TRUE(Logged("FOUND=Blue"));
  EXPECT_EQ(match().turn.phase, rules::TurnPhase::Decided);
  EXPECT_EQ(Done("Red", ""), 3);
  EXPECT_EQ(Done("Blue", ""), 0);
  Run(1.0);
  EXPECT_EQ(Count(EventKind::GameOver), 1);
  EXPECT_FALSE(play.inputOpen);
  EXPECT_NE(play.progress.At(0), play::LevelState::Completed) << "a lost level is not completed";
  EXPECT_NE(play.progress.At(1), play::LevelState::Unlocked) << "nor is the next one opened";
}

// ---- on screen ----

class TurnOnScreen : public DriverTest {
 protected:
  /// The tower whose low spheres face the camera (the driver can swipe them).
  int FrontColumn() {
    for (int c = 0; c < kTowers; ++c) {
      const json a =
          driver->Command({{"cmd", "swipe"}, {"row", 3}, {"col", c}, {"dir", "left"}, {"pixels", 10}});
      if (!a.contains("error")) return c;
    }
    ADD_FAILURE() << "no tower faces the camera";
    return 0;
  }
};

TEST_F(TurnOnScreen, AFreshLevelStartsWithoutLinesAndOpensInput) {
  Launch(json::array({LevelJson()}));
  StartLevel(0);
  EXPECT_EQ(LinesOnBoard(Rules().board), std::vector<std::string>{});
  const json st = State();
  EXPECT_FALSE(st["screens"]["WaitScreen"].get<bool>());
  EXPECT_TRUE(st["flags"]["gameState"].get<bool>());
  for (const json& tower : st["towers"]) {
    ASSERT_EQ(tower.size(), 11u);
    for (size_t r = 0; r < 11; ++r)
      EXPECT_NEAR(tower[r]["local"][1].get<float>(), -1.0f + 0.2f * static_cast<float>(r), 1e-4f);
  }
}

TEST_F(TurnOnScreen, TheResultOfATurnIsShownAndTheGameOverScreenFollows) {
  struct Case {
    const char* name;
    json level;
    bool won;
    std::vector<std::string> goalsShown;  ///< the open goals' counts on the lose screen
  };
  const Case cases[] = {
      {"the last goal met",
       LevelJson({"Cyan"}, 20, json::array(), json::array({Condition("Red", "", 3)})),
       true,
       {}},
      {"the last move with goals open",
       LevelJson({"Cyan"}, 1, json::array(),
                 json::array({Condition("Red", "", 10), Condition("Blue", "", 5)})),
       false,
       {"3/10", "0/5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launch(json::array({c.level, LevelJson()}));
    BuildBoard();
    const int front = FrontColumn();
    Advance(2.0);
    LayTags(TurnBoard(front));
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
    Cmd({{"cmd", "swipe"}, {"row", 3}, {"col", front}, {"dir", "down"}});
    Advance(0.6);
    json st = State();
    EXPECT_EQ(st["screens"]["wintitle"].get<bool>(), c.won);
    EXPECT_EQ(st["screens"]["losetitle"].get<bool>(), !c.won);
    EXPECT_EQ(st["screens"]["NextLevelButton"].get<bool>(), c.won);
    EXPECT_EQ(st["labels"]["LevelNo"], "LEVEL 1");
    EXPECT_FALSE(st["screens"]["GameoverScreen"].get<bool>()) << "not before a second has passed";
    if (!c.won) {
      const GameObject* parent = Controller().screens->StatsParent.Get();
      ASSERT_NE(parent, nullptr);
      std::vector<std::string> counts;
      for (int i = 0; i < parent->childCount(); ++i)
        counts.push_back(parent->GetChild(i)->GetComponentInChildren<Label>(true)->text);
      EXPECT_EQ(counts, c.goalsShown);
    }
    Advance(1.0);
    st = State();
    EXPECT_TRUE(st["screens"]["GameoverScreen"].get<bool>());
    EXPECT_FALSE(st["flags"]["gameState"].get<bool>());
    if (c.won) {
      EXPECT_EQ(st["levelStates"][0], 2) << "completed";
      EXPECT_EQ(st["levelStates"][1], 1) << "unlocked";
      EXPECT_EQ(st["highScores"]["scores"][0], st["currentPoints"]);
      EXPECT_EQ(st["highScores"]["moves"][0], 1);
    }
  }
}

}  // namespace
}  // namespace spindle::testing
