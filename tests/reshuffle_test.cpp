// A board that comes to rest with no swap left that makes a line is reshuffled: its ordinary
// spheres' colours are dealt again so that it has no line and a move, specials and overlays
// keep their cells, no move is charged. Swaps back and fixtures laid at rest shuffle nothing.
// The rules alone; through the driver, the reshuffled board on screen, the frame's reading of
// "at rest", and the driver's switches that turn it off.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/rules/deal.h"
#include "game/view/board_view.h"
#include "game/view/looks.h"
#include "tests/rules_fixture.h"

namespace spindle::testing {
namespace {

using rules::EventKind;
using rules::TagGrid;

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

class ReshuffleTest : public RulesTest {
 protected:
  /// A board built and dropped into place, input still closed (not at rest).
  void LaunchBoard(bool on = true, const json& level = ReshuffleLevel()) {
    play.ResetScene();
    play.reshuffle.on = on;
    UseLevels(level);
    match().StartNewBoard();
    ASSERT_TRUE(RunUntil([&] { return match().BoardSettled(); }, 4.0));
    Run(1.0);
    ASSERT_FALSE(play.AtRest());
    log.Take();
  }
  /// Opens input: the board comes to rest in the next frame.
  void OpenInput() {
    play.inputOpen = true;
    Frames(1);
  }
  /// The cells laid over the base board as Lay lays them, but with no frame after them: the
  /// game has not looked at the board since.
  void LayNow(const Layout& cells) {
    const json towers = LayoutTowers(cells);
    for (int c = 0; c < kTowers; ++c)
      for (int r = 0; r < kRows; ++r) {
        const rules::Sphere* s = match().board.FiledInTower(c, r);
        ASSERT_NE(s, nullptr) << Cell{r, c};
        const std::string tag = towers[c][r].get<std::string>();
        const size_t colon = tag.find(':');
        if (colon == std::string::npos) {
          match().Retag(s->id, match().board.tags.Intern(tag));
          continue;
        }
        match().PlaceSpecial(
            s->id, rules::Leaves::LineClearer,
            tag.substr(0, colon) == "RowClearer" ? rules::LineAxis::Ring : rules::LineAxis::Tower,
            match().board.tags.Intern(tag.substr(colon + 1)));
      }
  }
  TagGrid Tags() const { return rules::ReadGrid(match().board); }
  std::map<std::string, int> OrdinaryColours(const TagGrid& b) const {
    std::map<std::string, int> count;
    for (int c = 0; c < b.towers(); ++c)
      for (int r = 0; r < b.rows(); ++r)
        if (!b.cell(r, c).lineClearer && rules::IsColor(b.at(r, c)))
          ++count[match().board.tags.Text(b.at(r, c))];
    return count;
  }
  /// Every overlay's cell and state, list by list.
  std::vector<std::vector<int>> Overlays() const {
    std::vector<std::vector<int>> out;
    for (rules::OverlayKind kind : {rules::OverlayKind::Ice, rules::OverlayKind::Trap}) {
      out.emplace_back();
      for (const rules::Overlay& o : match().board.overlays(kind))
        out.back().insert(out.back().end(), {o.row, o.col, o.present ? 1 : 0});
    }
    return out;
  }
  bool Shuffled() { return Logged(kShuffling); }

  /// What a reshuffle keeps and what it gives, against the board before it.
  void ExpectReshuffledFrom(const TagGrid& before, const std::vector<std::vector<int>>& overlaysBefore,
                            int moves) {
    const TagGrid after = Tags();
    EXPECT_FALSE(match().HasLine());
    EXPECT_FALSE(play.finder.FindMoves(match()).empty());
    EXPECT_FALSE(after == before);
    EXPECT_EQ(OrdinaryColours(after), OrdinaryColours(before)) << "the colours are permuted among themselves";
    for (Cell special : {kRowClearer, kTowerClearer}) {
      const TagGrid::Cell& was = before.cell(special.row, special.col);
      const TagGrid::Cell& is = after.cell(special.row, special.col);
      EXPECT_EQ(is.tag, was.tag) << special;
      EXPECT_TRUE(is.lineClearer) << special;
      EXPECT_EQ(is.clearsRing, was.clearsRing) << special;
    }
    EXPECT_EQ(Overlays(), overlaysBefore) << "ice balls and trap cells stay on their cells";
    EXPECT_TRUE(after.cell(kIce.row, kIce.col).Has(rules::OverlayKind::Ice));
    EXPECT_TRUE(after.cell(kTrap.row, kTrap.col).Has(rules::OverlayKind::Trap));
    EXPECT_EQ(match().score.moves, moves) << "a reshuffle charges no move";
    EXPECT_TRUE(match().BoardSettled()) << "every sphere stays in its cell and slot";
    // Every sphere that changed colour is shown in its new one.
    for (int c = 0; c < kTowers; ++c)
      for (int r = 0; r < kRows; ++r) {
        if (after.at(r, c) == before.at(r, c)) continue;
        const rules::SphereId id = match().board.FiledInTower(c, r)->id;
        EXPECT_TRUE(std::any_of(
            match().events.list.begin(), match().events.list.end(),
            [&](const rules::Event& e) { return e.kind == EventKind::SphereRetagged && e.a == id; }))
            << Cell{r, c};
      }
  }
};

TEST_F(ReshuffleTest, ANewBoardWithNoMoveIsReshuffledWhenItComesToRest) {
  LaunchBoard();
  LayNow(kMoveFree);  // input still closed: the board is not at rest yet
  Frames(1);
  ASSERT_FALSE(play.finder.HasMove(match()));
  EXPECT_FALSE(Shuffled());
  const TagGrid before = Tags();
  const std::vector<std::vector<int>> overlays = Overlays();
  TakeEvents();
  OpenInput();
  EXPECT_TRUE(Shuffled());
  ExpectReshuffledFrom(before, overlays, 0);
  log.Take();
  Run(3.0);
  EXPECT_FALSE(Shuffled()) << "once: the board at rest is not shuffled again";
}

TEST_F(ReshuffleTest, ATurnThatEndsWithNoMoveIsReshuffled) {
  LaunchBoard();
  OpenInput();
  // Three reds in ring 5 (across the seam) once (6, 0) comes down: a line, a clearing and a refill.
  Lay({{{5, 7}, "Red"}, {{5, 1}, "Red"}, {{6, 0}, "Red"}});
  log.Take();
  Swipe(6, 0, rules::SwipeAxis::Vertical, rules::SwipeDirection::Down);
  ASSERT_TRUE(
      RunUntil([&] { return match().turn.cleared && !match().turn.busy && !match().turn.swapOpen; }, 10.0))
      << "the turn ended";
  ASSERT_EQ(match().score.moves, 1);
  // The refill is random: the board the turn leaves is made move-free before the game has
  // seen it at rest.
  ASSERT_FALSE(Shuffled());
  LayNow(kMoveFree);
  const TagGrid before = Tags();
  const std::vector<std::vector<int>> overlays = Overlays();
  TakeEvents();
  Frames(2);  // the spheres the line clearers replace go at the end of the first
  EXPECT_TRUE(Shuffled());
  ExpectReshuffledFrom(before, overlays, 1);
}

TEST_F(ReshuffleTest, ASwapBackOrAFixtureLaidAtRestShufflesNothing) {
  LaunchBoard();
  OpenInput();
  ASSERT_FALSE(Shuffled()) << "the start grid has a move";
  Lay(kMoveFree);
  const TagGrid fixture = Tags();
  Run(1.0);
  EXPECT_FALSE(Shuffled()) << "a fixture laid at rest waits for the board to come to rest again";
  Swipe(4, 0, rules::SwipeAxis::Vertical, rules::SwipeDirection::Up);  // no line: swapped back
  Run(2.0);
  EXPECT_TRUE(Logged("Reverse swapping now"));
  EXPECT_TRUE(play.AtRest());
  EXPECT_FALSE(Shuffled()) << "a swap back leaves the board as it was";
  EXPECT_TRUE(Tags() == fixture);
  EXPECT_EQ(match().score.moves, 1);
}

TEST_F(ReshuffleTest, TurnedOffTheBoardStaysWithoutAMove) {
  LaunchBoard(false);
  LayNow(kMoveFree);
  const TagGrid before = Tags();
  OpenInput();
  Run(1.0);
  EXPECT_TRUE(play.AtRest());
  EXPECT_FALSE(Shuffled());
  EXPECT_TRUE(Tags() == before);
}

TEST_F(ReshuffleTest, ABoardNoShuffleCanFreeIsLeftWithAnErrorLine) {
  // A trap cell on every cell: no swap is ever possible, whatever the colours.
  json traps = json::array();
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kTowers; ++c)
      traps.push_back({{"Coordinates", std::to_string(r) + "," + std::to_string(c)}, {"Cell", "Trap"}});
  LaunchBoard(true, ReshuffleLevel(traps));
  const TagGrid before = Tags();
  OpenInput();
  EXPECT_TRUE(Shuffled());
  int errors = 0;
  for (const LogLine& l : log.Pending())
    errors +=
        l.level == LogLine::Level::Error &&
        l.text == "No shuffle of the board's 88 ordinary spheres leaves a move; the board stays as it is";
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(Tags() == before);
  log.Take();
  Run(2.0);
  EXPECT_FALSE(Shuffled()) << "tried once, not every frame";
}

TEST_F(ReshuffleTest, ShufflingFindsABoardForPalettesOfTwoToSixColours) {
  for (int colours = 2; colours <= 6; ++colours) {
    SCOPED_TRACE(::testing::Message() << colours << " colours");
    LaunchBoard();
    Layout cells = kMoveFree;
    for (int c = 0; c < kTowers; ++c)
      for (int r = 0; r < kRows; ++r)
        if (!cells.count({r, c}))
          cells[{r, c}] = rules::kColorTags[static_cast<size_t>((c + 2 * r) % colours)];
    LayNow(cells);
    Frames(1);
    const TagGrid before = Tags();
    const std::vector<std::vector<int>> overlays = Overlays();
    TakeEvents();
    EXPECT_TRUE(play.reshuffle.Shuffle(match(), play.finder, random));
    ExpectReshuffledFrom(before, overlays, 0);
  }
}

// ---- through the driver ----

class ReshuffleOnScreen : public DriverTest {
 protected:
  /// A board built and dropped into place, input still closed (not at rest).
  void LaunchBoard(bool on = true) {
    reshuffle = on;
    Launch(ReshuffleLevel());
    BuildBoard();
    Advance(1.0);
  }
  void OpenInput() {
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
    Frames(1);
  }
  TagGrid Tags() { return rules::ReadGrid(Rules().board); }
  /// Every tower whole on screen: one sphere per row in row order, in its slot, dressed in the
  /// inner object of its colour (and only that one once the frame has ended).
  void ExpectWholeAndDressed() {
    const BoardView& view = *Controller().view;
    for (int c = 0; c < kTowers; ++c) {
      GameObject* tower = view.Tower(c);
      ASSERT_EQ(tower->childCount(), kRows) << "tower " << c;
      for (int r = 0; r < kRows; ++r) {
        GameObject* sphere = tower->GetChild(r);
        const rules::Sphere* s = Rules().board.Get(view.SphereOf(sphere));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->row, r);
        EXPECT_EQ(s->col, c);
        EXPECT_EQ(sphere->tag, Rules().board.tags.Text(s->tag)) << r << "," << c;
        EXPECT_LT(glm::distance(sphere->localPosition, SlotPosition(r)), 1e-3f) << r << "," << c;
        if (s->lineClearer() || ColorIndexOf(sphere->tag) < 0) continue;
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
        EXPECT_EQ(own->material, view.MaterialForTag(sphere->tag)) << r << "," << c;
        EXPECT_FALSE(own->rendererEnabled);
      }
    }
  }
};

TEST_F(ReshuffleOnScreen, AReshuffledBoardIsShownInItsNewColours) {
  LaunchBoard();
  LayTags(kMoveFree);
  const TagGrid before = Tags();
  OpenInput();
  ASSERT_TRUE(Has(Log(), kShuffling));
  EXPECT_FALSE(Tags() == before);
  ExpectWholeAndDressed();
  Frames(1);  // the old inner objects are gone at the end of the frame
  ExpectWholeAndDressed();
}

TEST_F(ReshuffleOnScreen, TheAtRestReadingIsTakenOncePerFrameAndAgainInTheNext) {
  LaunchBoard(false);
  OpenInput();
  ASSERT_TRUE(Play().AtRest());
  ASSERT_TRUE(Controller().atRest());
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
    const bool before = Controller().atRest();
    Cmd({{"cmd", "set"}, {"field", s.field}, {"value", s.value}});
    EXPECT_EQ(Controller().atRest(), before) << s.field << ": the frame's reading stands until it ends";
    Frames(1);
    EXPECT_EQ(Controller().atRest(), s.atRest) << s.field << " " << s.value;
    EXPECT_EQ(Play().AtRest(), s.atRest) << s.field << " " << s.value;
  }
}

TEST_F(ReshuffleOnScreen, TurnedOffTheBoardStaysWithoutAMove) {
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
    const TagGrid before = Tags();
    OpenInput();
    Advance(1.0);
    EXPECT_FALSE(Has(Log(), kShuffling)) << c.name;
    EXPECT_TRUE(Tags() == before) << c.name;
  }
  EXPECT_TRUE(driver->Command({{"cmd", "new"}, {"reshuffle", "no"}}).contains("error"));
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
