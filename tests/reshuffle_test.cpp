// A board that comes to rest with no swap left that makes a line is reshuffled: its ordinary
// spheres' colours are dealt again so that it has no line and a move, specials and overlays
// keep their cells, no move is charged. Swaps back and fixtures laid at rest shuffle nothing,
// and the driver can turn it off.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/board/board_layout.h"
#include "game/board/board_tags_of.h"
#include "game/board/move_finder.h"
#include "game/board/reshuffler.h"
#include "game/board/swipe_match.h"
#include "game/levels/load_json_data.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

constexpr const char* kShuffling = "No moves left: shuffling";
constexpr Cell kIce{3, 6};
constexpr Cell kTrap{2, 7};
constexpr Cell kRowClearer{5, 1};
constexpr Cell kTowerClearer{8, 4};

/// The base board (no move) with two red line clearers far apart: still no move.
const Layout kMoveFree = {{kRowClearer, "RowClearer:Red"}, {kTowerClearer, "TowerClearer:Red"}};

/// An ice ball and a trap cell from the level file, and a goal that keeps the level open.
json ReshuffleLevel(
    json balls = json::array({{{"Coordinates", "3,6"}, {"Type", "Blue"}, {"Cell", "Glass"}},
                              {{"Coordinates", "2,7"}, {"Type", "Green"}, {"Cell", "Trap"}}})) {
  return json::array({LevelJson({"Red", "Blue", "Green", "Yellow", "Purple"}, 20, std::move(balls),
                                json::array({{{"Ball", "Cyan"}, {"Cell", ""}, {"Need", 500}}}))});
}

class ReshuffleTest : public DriverTest {
 protected:
  /// A board built and dropped into place, input still closed (not at rest).
  void LaunchBoard(bool on = true, json level = ReshuffleLevel()) {
    reshuffle = on;
    Launch(level);
    BuildBoard();
    Advance(1.0);
  }
  /// Opens input: the board comes to rest in the next frame.
  void OpenInput() {
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
    Frames(1);
  }
  BoardTags Tags() { return ReadBoardTags(Board()); }
  std::map<std::string, int> OrdinaryColours(const BoardTags& b) {
    std::map<std::string, int> count;
    for (int c = 0; c < b.towers(); ++c)
      for (int r = 0; r < b.rows(); ++r)
        if (!b.at(r, c).lineClearer && ColorIndexOf(b.Tag(r, c)) >= 0) ++count[b.Tag(r, c)];
    return count;
  }
  json Overlays() {
    const json st = State();
    return json{st["iceBalls"], st["trapCells"]};
  }

  /// Every tower whole: one sphere per row in row order, in its slot, dressed in the inner
  /// object of its colour (and only that one once the frame has ended).
  void ExpectWholeAndDressed() {
    for (int c = 0; c < kTowers; ++c) {
      GameObject* tower = Board().Tower(c);
      ASSERT_EQ(tower->childCount(), kRows) << "tower " << c;
      for (int r = 0; r < kRows; ++r) {
        GameObject* sphere = tower->GetChild(r);
        const auto* s = sphere->GetComponent<SphereScript>();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->row, r);
        EXPECT_EQ(s->col, c);
        EXPECT_LT(glm::distance(sphere->localPosition, SlotPosition(r)), 1e-3f) << r << "," << c;
        if (s->isEnhanced || ColorIndexOf(sphere->tag) < 0) continue;
        int inner = 0;
        for (int i = 0; i < sphere->childCount(); ++i) {
          GameObject* child = sphere->GetChild(i);
          const auto* mr = child->GetComponent<MeshRenderer>();
          if (!mr || child->GetComponent<Iceball>() || child->destroyPending()) continue;
          ++inner;
          EXPECT_EQ(mr->material->name, sphere->tag + "Inner") << r << "," << c;
        }
        EXPECT_EQ(inner, 1) << "one inner object at " << r << "," << c;
        const auto* own = sphere->GetComponent<MeshRenderer>();
        EXPECT_EQ(own->material, Board().MaterialForTag(sphere->tag)) << r << "," << c;
        EXPECT_FALSE(own->rendererEnabled);
      }
    }
  }

  /// What a reshuffle keeps and what it gives, against the board before it.
  void ExpectReshuffledFrom(const BoardTags& before, const json& overlaysBefore, int moves) {
    const BoardTags after = Tags();
    EXPECT_FALSE(HasLine(after));
    EXPECT_FALSE(FindMoves(after).empty());
    EXPECT_FALSE(SameBoard(before, after));
    EXPECT_EQ(OrdinaryColours(after), OrdinaryColours(before)) << "the colours are permuted among themselves";
    for (Cell special : {kRowClearer, kTowerClearer}) {
      const BoardTags::Cell& was = before.at(special.row, special.col);
      const BoardTags::Cell& is = after.at(special.row, special.col);
      EXPECT_EQ(after.Tag(special.row, special.col), before.Tag(special.row, special.col)) << special;
      EXPECT_TRUE(is.lineClearer) << special;
      EXPECT_EQ(is.clearsRow, was.clearsRow) << special;
    }
    EXPECT_EQ(Overlays(), overlaysBefore) << "ice balls and trap cells stay on their cells";
    EXPECT_TRUE(after.at(kIce.row, kIce.col).ice);
    EXPECT_TRUE(after.at(kTrap.row, kTrap.col).trap);
    EXPECT_EQ(Board().moveCount, moves) << "a reshuffle charges no move";
    ExpectWholeAndDressed();
    Frames(1);  // the old inner objects are gone at the end of the frame
    ExpectWholeAndDressed();
  }
};

TEST_F(ReshuffleTest, ANewBoardWithNoMoveIsReshuffledWhenItComesToRest) {
  LaunchBoard();
  LayTags(kMoveFree);  // input still closed: the board is not at rest yet
  ASSERT_TRUE(FindMoves(Tags()).empty());
  const BoardTags before = Tags();
  const json overlays = Overlays();
  EXPECT_FALSE(Has(Log(), kShuffling));
  OpenInput();
  EXPECT_TRUE(Has(Log(), kShuffling));
  ExpectReshuffledFrom(before, overlays, 0);
  Advance(3.0);
  EXPECT_FALSE(Has(Log(), kShuffling)) << "once: the board at rest is not shuffled again";
}

TEST_F(ReshuffleTest, ATurnThatEndsWithNoMoveIsReshuffled) {
  LaunchBoard();
  OpenInput();
  // Three reds in ring 5 (across the seam) once (6, 0) comes down: a line, a clearing and a
  // refill. Tower 0 faces the camera.
  LayTags({{{5, 7}, "Red"}, {{5, 1}, "Red"}, {{6, 0}, "Red"}});
  Log();
  Cmd({{"cmd", "swipe"}, {"row", 6}, {"col", 0}, {"dir", "down"}});
  bool over = false;
  for (int i = 0; i < 600 && !over; ++i) {
    Frames(1);
    over = Board().rearranged && !Board().inProcess && !Board().swapTurnOpen;
  }
  ASSERT_TRUE(over) << "the turn ended";
  ASSERT_EQ(Board().moveCount, 1);
  // The refill is random: the board the turn leaves is made move-free before the game has
  // seen it at rest.
  Cmd({{"cmd", "set_tags"}, {"towers", LayoutTowers(kMoveFree)}});
  const BoardTags before = Tags();
  const json overlays = Overlays();
  Frames(2);  // the spheres the line clearers replace go at the end of the first
  EXPECT_TRUE(Has(Log(), kShuffling));
  ExpectReshuffledFrom(before, overlays, 1);
}

TEST_F(ReshuffleTest, ASwapBackOrAFixtureLaidAtRestShufflesNothing) {
  LaunchBoard();
  OpenInput();
  ASSERT_FALSE(Has(Log(), kShuffling)) << "the start grid has a move";
  LayTags(kMoveFree);
  const BoardTags fixture = Tags();
  Advance(1.0);
  EXPECT_FALSE(Has(Log(), kShuffling)) << "a fixture laid at rest waits for the board to come to rest again";
  Cmd({{"cmd", "swipe"}, {"row", 4}, {"col", 0}, {"dir", "up"}});  // no line: swapped back
  Advance(2.0);
  const std::vector<std::string> lines = Log();
  EXPECT_TRUE(Has(lines, "Reverse swapping now"));
  EXPECT_FALSE(Has(lines, kShuffling)) << "a swap back leaves the board as it was";
  EXPECT_TRUE(SameBoard(Tags(), fixture));
  EXPECT_EQ(Board().moveCount, 1);
}

TEST_F(ReshuffleTest, TheAtRestReadingIsTakenOncePerFrameAndAgainInTheNext) {
  LaunchBoard(false);
  OpenInput();
  ASSERT_TRUE(BoardAtRest(Board()));
  ASSERT_TRUE(Board().AtRestThisFrame());
  struct Step {
    const char* field;
    bool value;
    bool atRest;  ///< in the frame after the change
  };
  const Step steps[] = {
      {"inProcess", true, false},
      {"inProcess", false, true},
      {"gameState", false, false},
      {"gameState", true, true},
  };
  for (const Step& s : steps) {
    const bool before = Board().AtRestThisFrame();
    Cmd({{"cmd", "set"}, {"field", s.field}, {"value", s.value}});
    EXPECT_EQ(Board().AtRestThisFrame(), before) << s.field << ": the frame's reading stands until it ends";
    Frames(1);
    EXPECT_EQ(Board().AtRestThisFrame(), s.atRest) << s.field << " " << s.value;
    EXPECT_EQ(BoardAtRest(Board()), s.atRest) << s.field << " " << s.value;
  }
}

TEST_F(ReshuffleTest, TurnedOffTheBoardStaysWithoutAMove) {
  struct Case {
    const char* name;
    std::function<void()> turnOff;
  };
  const Case cases[] = {
      {"launched without", [this] { LaunchBoard(false); }},
      {"a new game without",
       [this] {
         LaunchBoard(true);
         EXPECT_EQ(Cmd({{"cmd", "new"}, {"reshuffle", false}})["frame"], 0);
         Frames(1);
         BuildBoard();
         Advance(1.0);
       }},
  };
  for (const Case& c : cases) {
    c.turnOff();
    LayTags(kMoveFree);
    const BoardTags before = Tags();
    OpenInput();
    Advance(1.0);
    EXPECT_FALSE(Has(Log(), kShuffling)) << c.name;
    EXPECT_TRUE(SameBoard(Tags(), before)) << c.name;
  }
  EXPECT_TRUE(driver->Command({{"cmd", "new"}, {"reshuffle", "no"}}).contains("error"));
}

TEST_F(ReshuffleTest, ABoardNoShuffleCanFreeIsLeftWithAnErrorLine) {
  // A trap cell on every cell: no swap is ever possible, whatever the colours.
  json traps = json::array();
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kTowers; ++c)
      traps.push_back({{"Coordinates", std::to_string(r) + "," + std::to_string(c)}, {"Cell", "Trap"}});
  LaunchBoard(true, ReshuffleLevel(traps));
  const BoardTags before = Tags();
  Log();
  OpenInput();
  const std::vector<std::string> lines = Log();
  EXPECT_TRUE(Has(lines, kShuffling));
  EXPECT_TRUE(
      Has(lines, "No shuffle of the board's 88 ordinary spheres leaves a move; the board stays as it is"));
  EXPECT_TRUE(SameBoard(Tags(), before));
  Advance(2.0);
  EXPECT_FALSE(Has(Log(), kShuffling)) << "tried once, not every frame";
}

TEST_F(ReshuffleTest, ShufflingFindsABoardForPalettesOfTwoToSixColours) {
  for (int colours = 2; colours <= 6; ++colours) {
    LaunchBoard();
    Layout cells = kMoveFree;
    for (int c = 0; c < kTowers; ++c)
      for (int r = 0; r < kRows; ++r)
        if (!cells.count({r, c})) cells[{r, c}] = kColorTags[static_cast<size_t>((c + 2 * r) % colours)];
    LayTags(cells);
    const BoardTags before = Tags();
    const json overlays = Overlays();
    auto* shuffler = Board().GetComponent<Reshuffler>();
    ASSERT_NE(shuffler, nullptr);
    EXPECT_TRUE(shuffler->Shuffle(Board())) << colours << " colours";
    ExpectReshuffledFrom(before, overlays, 0);
  }
}

/// The driver program's own switch.
TEST(ReshuffleDriverProgram, NoReshuffleOnTheCommandLineTurnsItOff) {
  TempDir dir;
  const json towers = LayoutTowers(kMoveFree);
  const std::string commands = dir.Write(
      "commands.txt",
      std::string("{\"cmd\":\"advance\",\"frames\":1}\n") +
          "{\"cmd\":\"call\",\"method\":\"CreateNewGrid\"}\n{\"cmd\":\"advance\",\"seconds\":3.3}\n" +
          json{{"cmd", "set_tags"}, {"towers", towers}}.dump() + "\n" +
          "{\"cmd\":\"set\",\"field\":\"gameState\",\"value\":true}\n" +
          "{\"cmd\":\"advance\",\"frames\":2}\n{\"cmd\":\"log\"}\n");
  const std::string levels = dir.Write("levels.json", ReshuffleLevel().dump());
  auto shuffled = [&](const std::string& flags) {
    const std::string line =
        std::string(SPINDLE_DRIVER_PATH) + " --levels " + levels + " " + flags + " < " + commands;
    FILE* out = popen(line.c_str(), "r");
    EXPECT_NE(out, nullptr);
    std::string text;
    char buffer[4096];
    while (out && fgets(buffer, sizeof buffer, out)) text += buffer;
    if (out) {
      EXPECT_EQ(pclose(out), 0) << line;
    }
    return text.find(kShuffling) != std::string::npos;
  };
  EXPECT_TRUE(shuffled(""));
  EXPECT_FALSE(shuffled("--no-reshuffle"));
}

}  // namespace
}  // namespace spindle::testing
