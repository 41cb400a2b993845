// Whole turns through the driver: a swipe that makes a line, the settling and refill, the
// cascade, trap cells on the move and in the cascade, and a turn that wins or loses.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/board/swipe_match.h"
#include "game/levels/load_json_data.h"
#include "game/records/game_data.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

const char* const kPattern[] = {"Red", "Blue", "Green", "Yellow"};

json Condition(const std::string& ball, const std::string& cell, int need) {
  return json{{"Ball", ball}, {"Cell", cell}, {"Need", need}};
}

/// Every line of three or more along a tower or around a ring, from the driver's state.
std::vector<std::string> LinesOnBoard(const json& towers) {
  std::vector<std::string> lines;
  const size_t n = towers.size();
  std::vector<std::vector<std::string>> tag(n, std::vector<std::string>(11));
  for (size_t c = 0; c < n; ++c)
    for (const json& s : towers[c]) tag[c][s["row"].get<size_t>()] = s["tag"].get<std::string>();
  for (size_t c = 0; c < n; ++c)
    for (size_t r = 0; r + 2 < 11; ++r)
      if (tag[c][r] == tag[c][r + 1] && tag[c][r] == tag[c][r + 2])
        lines.push_back("tower " + std::to_string(c));
  for (size_t r = 0; r < 11; ++r)
    for (size_t c = 0; c < n; ++c)
      if (tag[c][r] == tag[(c + 1) % n][r] && tag[c][r] == tag[(c + 2) % n][r])
        lines.push_back("row " + std::to_string(r));
  return lines;
}

class TurnTest : public DriverTest {
 protected:
  /// The tower whose low spheres face the camera (the driver can swipe them).
  int FrontColumn() {
    Launch(json::array({LevelJson()}));
    BuildBoard();
    for (int c = 0; c < 8; ++c) {
      const json a =
          driver->Command({{"cmd", "swipe"}, {"row", 3}, {"col", c}, {"dir", "left"}, {"pixels", 10}});
      if (!a.contains("error")) return c;
    }
    ADD_FAILURE() << "no tower faces the camera";
    return 0;
  }
  int At(int k) const { return ((front + k) % 8 + 8) % 8; }  ///< the tower k places from the front one

  /// A board with no two alike side by side anywhere, except the front tower, which reads
  /// Red, Red, Blue, Red from the bottom: swiping its row 3 down makes a line of three.
  void PaintBoard() {
    json towers = json::array();
    for (int c = 0; c < 8; ++c) {
      json t = json::array();
      const int k = ((c - front) % 8 + 8) % 8;
      for (int r = 0; r < 11; ++r) t.push_back(kPattern[(k + 2 * r) % 4]);
      towers.push_back(t);
    }
    towers[static_cast<size_t>(front)][1] = "Red";
    towers[static_cast<size_t>(front)][2] = "Blue";
    towers[static_cast<size_t>(front)][3] = "Red";
    for (auto [k, row] : extraPurple) towers[static_cast<size_t>(At(k))][static_cast<size_t>(row)] = "Purple";
    Cmd({{"cmd", "set_tags"}, {"towers", towers}});
    ASSERT_EQ(LinesOnBoard(State()["towers"]), std::vector<std::string>{});
  }
  void Play(const json& level) {
    Launch(json::array({level, LevelJson()}));
    BuildBoard();
    Advance(2.0);  // overlays leave their spheres 3 s after the setup
    PaintBoard();
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
    Log();
  }
  void SwipeTheLine() { Cmd({{"cmd", "swipe"}, {"row", 3}, {"col", front}, {"dir", "down"}}); }
  /// Frames until the turn is over (or `limit` seconds); the log lines seen on the way.
  std::vector<std::string> UntilTurnEnds(double limit = 30.0) {
    std::vector<std::string> seen;
    Advance(0.6);  // the swap and the wait before its match check
    for (int f = 0; f < static_cast<int>(limit * 60); ++f) {
      for (const std::string& l : Log()) seen.push_back(l);
      if (!Board().inProcess && !Board().swapTurnOpen) break;
      Frames(1);
    }
    for (const std::string& l : Log()) seen.push_back(l);
    return seen;
  }
  int Done(const std::string& ball, const std::string& cell) {
    for (const WinCondition& c : Board().CurrentLevel()->WinConditions)
      if (c.Ball == ball && c.Cell == cell) return c.Done;
    return -1;
  }

  int front = 0;
  std::vector<std::pair<int, int>> extraPurple;  // (towers from the front, row)
};

TEST_F(TurnTest, ACascadeThatNeverRunsDryIsStoppedWithAnErrorLine) {
  // One colour: every refill makes lines again. (The level file refuses such a level; the
  // board must not hang on one that reaches it all the same.)
  Launch(json::array(
      {LevelJson({"Red", "Blue"}, 20, json::array(), json::array({Condition("Red", "", 1000000)}))}));
  BuildBoard();
  Board().CurrentLevel()->Colors = {"Red"};
  json towers = json::array();
  for (int c = 0; c < 8; ++c) towers.push_back(json(std::vector<std::string>(11, "Red")));
  Cmd({{"cmd", "set_tags"}, {"towers", towers}});
  Frames(1);
  Log();
  Cmd({{"cmd", "call"}, {"method", "CheckAllMatches"}});
  ASSERT_TRUE(Board().inProcess);
  int checks = 0, stopped = 0;
  // The log is read every second: an unread log keeps only its latest lines.
  for (int second = 0; second < static_cast<int>(1.2 * SwipeMatch::kMaxCascadeChecks) + 5; ++second) {
    Advance(1.0);
    const json lines = Cmd({{"cmd", "log"}})["lines"];
    for (const json& l : lines) {
      const std::string text = l["text"].get<std::string>();
      checks += text.rfind("Total matches found: ", 0) == 0 ? 1 : 0;
      stopped += l["level"] == "error" && text.find("cascade") != std::string::npos ? 1 : 0;
    }
  }
  EXPECT_FALSE(Board().inProcess) << "the cascade still runs";
  EXPECT_EQ(checks, SwipeMatch::kMaxCascadeChecks + 1);
  EXPECT_EQ(stopped, 1);
  const int points = Board().currentPoints;
  Advance(5.0);
  EXPECT_EQ(Board().currentPoints, points) << "the board stands still";
  EXPECT_FALSE(LinesOnBoard(State()["towers"]).empty()) << "the lines are left for the next turn";
}

TEST_F(TurnTest, AFreshLevelStartsWithoutLinesAndOpensInput) {
  Launch(json::array({LevelJson()}));
  StartLevel(0);
  const json st = State();
  EXPECT_EQ(LinesOnBoard(st["towers"]), std::vector<std::string>{});
  EXPECT_FALSE(st["screens"]["WaitScreen"].get<bool>());
  EXPECT_TRUE(st["flags"]["gameState"].get<bool>());
  for (const json& tower : st["towers"]) {
    ASSERT_EQ(tower.size(), 11u);
    for (size_t r = 0; r < 11; ++r) EXPECT_NEAR(tower[r]["local"][1].get<float>(), -1.0f + 0.2f * r, 1e-4f);
  }
}

TEST_F(TurnTest, ALineSettlesRefillsAndEndsWithAWholeBoard) {
  front = FrontColumn();
  Play(LevelJson({"Purple", "Cyan"}, 20, json::array(), json::array({Condition("Red", "", 30)})));
  SwipeTheLine();

  // The clearing, the settle pass and the next check 0.85 s after the pass starts.
  int settleFrame = -1, checkFrame = -1, matchesSeen = 0;
  for (int f = 0; f < 240 && checkFrame < 0; ++f) {
    Frames(1);
    for (const std::string& l : Log()) {
      if (l == "Total matches found: 3" && settleFrame < 0) ++matchesSeen;
      if (l == "Inside Checking" && settleFrame < 0) settleFrame = f;
      if (settleFrame >= 0 && l.rfind("Total matches found: ", 0) == 0) checkFrame = f;
    }
  }
  EXPECT_EQ(matchesSeen, 1);
  ASSERT_GE(settleFrame, 0);
  EXPECT_NEAR(checkFrame - settleFrame, 51, 1);
  UntilTurnEnds();

  const json st = State();
  EXPECT_FALSE(st["flags"]["inProcess"].get<bool>());
  EXPECT_FALSE(st["flags"]["fromrearrange"].get<bool>());
  EXPECT_EQ(st["moveCount"], 1);
  EXPECT_GE(st["currentPoints"].get<int>(), 30);
  EXPECT_EQ(Done("Red", ""), 3);
  std::set<std::pair<int, int>> cells;
  for (size_t c = 0; c < 8; ++c) {
    const json& tower = st["towers"][c];
    ASSERT_EQ(tower.size(), 11u) << "tower " << c;
    for (size_t r = 0; r < 11; ++r) {
      EXPECT_EQ(tower[r]["row"], static_cast<int>(r)) << "child order is row order";
      EXPECT_EQ(tower[r]["col"], static_cast<int>(c));
      EXPECT_NEAR(tower[r]["local"][1].get<float>(), -1.0f + 0.2f * r, 1e-4f);
      cells.insert({static_cast<int>(r), static_cast<int>(c)});
    }
  }
  EXPECT_EQ(cells.size(), 88u) << "no duplicate cell";
  EXPECT_EQ(LinesOnBoard(st["towers"]), std::vector<std::string>{});
  // The front tower lost its three Reds: what stood above dropped three rows, and the top
  // three are new spheres of the level's colours.
  const json& tower = st["towers"][static_cast<size_t>(front)];
  const std::vector<std::string> dropped = {"Blue", "Red", "Green", "Red", "Green", "Red", "Green", "Red"};
  for (size_t r = 0; r < 8; ++r) EXPECT_EQ(tower[r]["tag"], dropped[r]) << "row " << r;
  for (size_t r = 8; r < 11; ++r) {
    const std::string tag = tower[r]["tag"];
    EXPECT_TRUE(tag == "Purple" || tag == "Cyan") << tag;
    EXPECT_EQ(Board().Tower(front)->GetChild(static_cast<int>(r))->childCount(), 1) << "dressed";
  }
}

TEST_F(TurnTest, TrapCellsBreakOnTheMoveAndHoldInTheCascade) {
  front = FrontColumn();
  // After the drop, row 2 reads Purple in the towers one before, at, one and two after the
  // front one: a cascade line whose second sphere stands on a trap cell.
  extraPurple = {{-1, 2}, {0, 5}, {1, 2}, {2, 2}};
  const std::string moveTrap = "1," + std::to_string(front);
  const std::string cascadeTrap = "2," + std::to_string(At(1));
  Play(LevelJson(
      {"Cyan"}, 20,
      json::array({json{{"Coordinates", moveTrap}, {"Type", "Red"}, {"Cell", "Trap"}},
                   json{{"Coordinates", cascadeTrap}, {"Type", "Purple"}, {"Cell", "Trap"}}}),
      json::array({Condition("", "Trap", 5), Condition("Purple", "", 10), Condition("Red", "", 10)})));
  ASSERT_EQ(Board().levelData->trapCells.size(), 2u);
  const Ref<GameObject> held = Board().GetSphereInRow(Board().Tower(At(1)), 2)->gameObject();
  SwipeTheLine();
  const std::vector<std::string> log = UntilTurnEnds();

  EXPECT_TRUE(Has(log, "Total matches found: 3")) << "the swap's line, trapped sphere included";
  const json traps = State()["trapCells"];
  EXPECT_FALSE(traps[0]["present"].get<bool>()) << "broken by the player's move";
  EXPECT_TRUE(traps[1]["present"].get<bool>()) << "left alone by the cascade";
  EXPECT_EQ(Done("", "Trap"), 1);
  EXPECT_GE(Done("Red", ""), 3) << "the swap's line; the shifted towers may line up more";
  EXPECT_EQ(Done("Purple", ""), 3) << "the trapped Purple is neither cleared nor counted";
  ASSERT_TRUE(held);
  EXPECT_EQ(held->GetComponent<SphereScript>()->row, 2);
  EXPECT_EQ(held->parent(), Board().Tower(At(1)));
}

TEST_F(TurnTest, AClearingThatMeetsTheLastConditionWinsTheLevel) {
  front = FrontColumn();
  Play(LevelJson({"Cyan"}, 20, json::array(), json::array({Condition("Red", "", 3)})));
  GameData::EnsureLoaded(GameWorld().settings());
  GameData::highScores = {};
  SwipeTheLine();
  Advance(0.6);
  const std::vector<std::string> log = Log();
  EXPECT_TRUE(Has(log, "LEVEL CLEARED"));
  json st = State();
  EXPECT_TRUE(st["screens"]["wintitle"].get<bool>());
  EXPECT_FALSE(st["screens"]["losetitle"].get<bool>());
  EXPECT_TRUE(st["screens"]["NextLevelButton"].get<bool>());
  EXPECT_EQ(st["labels"]["LevelNo"], "LEVEL 1");
  EXPECT_FALSE(st["screens"]["GameoverScreen"].get<bool>());
  Advance(1.0);
  st = State();
  EXPECT_TRUE(st["screens"]["GameoverScreen"].get<bool>());
  EXPECT_FALSE(st["flags"]["gameState"].get<bool>());
  EXPECT_EQ(st["highScores"]["scores"][0], st["currentPoints"]);
  EXPECT_EQ(st["highScores"]["moves"][0], 1);
  EXPECT_EQ(st["highScores"]["times"][0], 300 + st["addedTime"].get<int>());
  EXPECT_EQ(st["levelStates"][0], 2) << "completed";
  EXPECT_EQ(st["levelStates"][1], 1) << "unlocked";
  EXPECT_EQ(st["towers"][static_cast<size_t>(front)].size(), 8u) << "a won level is left as it stands";
}

TEST_F(TurnTest, AClearingOnTheLastMoveWithAConditionOpenLoses) {
  front = FrontColumn();
  Play(LevelJson({"Cyan"}, 1, json::array(),
                 json::array({Condition("Red", "", 10), Condition("Blue", "", 5)})));
  SwipeTheLine();
  Advance(0.6);
  const std::vector<std::string> log = Log();
  EXPECT_TRUE(Has(log, "LEVEL FAILED"));
  EXPECT_TRUE(Has(log, "FOUND=Red"));
  EXPECT_TRUE(Has(log, "FOUND=Blue"));
  GameObject* parent = Board().StatsParent.Get();
  ASSERT_EQ(parent->childCount(), 2);
  std::vector<std::string> counts;
  for (int i = 0; i < 2; ++i)
    counts.push_back(parent->GetChild(i)->GetComponentInChildren<Label>(true)->text);
  EXPECT_EQ(counts, (std::vector<std::string>{"3/10", "0/5"}));
  Advance(1.0);
  const json st = State();
  EXPECT_TRUE(st["screens"]["GameoverScreen"].get<bool>());
  EXPECT_TRUE(st["screens"]["losetitle"].get<bool>());
  EXPECT_FALSE(st["screens"]["NextLevelButton"].get<bool>());
}

}  // namespace
}  // namespace spindle::testing
