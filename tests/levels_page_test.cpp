// The campaign's page: what each level brings first, the curve's checks, the star thresholds
// and the designer's notes, made from a run's figures.
#include "hosts/headless/levels_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spindle::testing {
namespace {

const std::vector<std::string> kFour = {"Red", "Blue", "Green", "Yellow"};
const std::vector<std::string> kFive = {"Red", "Blue", "Green", "Yellow", "Purple"};
const std::vector<std::string> kSix = {"Red", "Blue", "Green", "Yellow", "Purple", "Cyan"};

Level MakeLevel(std::vector<std::string> colours, std::vector<WinCondition> goals,
                std::vector<Ball> balls = {}) {
  Level l;
  l.Colors = std::move(colours);
  l.MaxMoves = 20;
  l.WinConditions = std::move(goals);
  l.Balls = std::move(balls);
  return l;
}

Ball Preset(const char* at, const char* cell, bool clearer = false) {
  Ball b;
  b.Coordinates = at;
  b.Type = "Red";
  b.Cell = cell;
  b.isEnhanced = clearer;
  return b;
}

WinCondition Goal(const char* ball, const char* cell, int need) { return WinCondition{ball, cell, need, 0}; }

TEST(LevelsPage, EachLevelNamesWhatItBringsFirst) {
  const std::vector<Level> levels = {
      MakeLevel(kFour, {Goal("Red", "", 10)}),
      MakeLevel(kFour, {Goal("Blue", "", 12)}),
      MakeLevel(kFive, {Goal("", "Glass", 1), Goal("Red", "", 5)}, {Preset("2,1", "Glass")}),
      MakeLevel(kFour, {Goal("Red", "", 5), Goal("Blue", "", 5), Goal("ColorBomb", "", 1)}),
      MakeLevel(kSix, {Goal("", "Trap", 1), Goal("", "Glass", 1), Goal("Red", "", 5)},
                {Preset("0,0", "Trap"), Preset("3,3", "Glass"), Preset("5,5", "", true)}),
      // A condition that cannot block a win brings nothing.
      MakeLevel(kSix, {Goal("Red", "", 5), Goal("Blue", "", 0), Goal("Green", "", 0)}),
  };
  const std::vector<std::vector<std::string>> expected = {
      {"four colours", "a colour goal"},
      {},
      {"five colours", "ice balls", "an ice-ball goal", "goals of two kinds at once"},
      {"a colour-bomb goal", "two colour goals"},
      {"six colours", "trap cells", "preset line clearers", "a trap-cell goal",
       "goals of three kinds at once"},
      {},
  };
  EXPECT_EQ(NewInLevels(levels), expected);
}

LevelFigures Figures(BotKind bot, int level, double rate, double low, double high) {
  LevelFigures f;
  f.bot = bot;
  f.level = level;
  f.plays = 100;
  f.wins = static_cast<int>(rate * 100);
  f.losses = f.plays - f.wins;
  f.winRate = rate;
  f.winLow = low;
  f.winHigh = high;
  return f;
}

TEST(LevelsPage, AHardLevelIsOneClearlyBelowBothNeighbours) {
  const BotKind g = BotKind::Greedy;
  const std::vector<LevelFigures> figures = {
      Figures(g, 0, 0.90, 0.85, 0.94),  // the first level has one neighbour
      Figures(g, 1, 0.60, 0.55, 0.65),  // below 0 only
      Figures(g, 2, 0.70, 0.64, 0.75),
      Figures(g, 3, 0.30, 0.26, 0.35),  // below both
      Figures(g, 4, 0.50, 0.45, 0.55),  // below 5 only
      Figures(g, 5, 0.80, 0.75, 0.85),
      Figures(g, 6, 0.20, 0.16, 0.25),  // the last level: below its one neighbour
  };
  EXPECT_EQ(ClearlyHarderThanNeighbours(figures), (std::vector<int>{3, 6}));
}

TEST(LevelsPage, StarThresholdsAreTheThirtiethSixtiethAndNinetiethPercentilesOfWinScores) {
  std::vector<PlayRecord> records;
  for (int p = 0; p < 10; ++p) {
    PlayRecord r;
    r.task = PlayTask{BotKind::Greedy, 0, p};
    r.result.won = true;
    r.result.score = 100 * (10 - p);  // 1000 down to 100, in no order that matters
    r.result.goals = {{1, 1}};
    records.push_back(r);
  }
  PlayRecord loss;
  loss.task = PlayTask{BotKind::Greedy, 0, 10};
  loss.result.score = 5000;  // a loss's score sets no star
  loss.result.goals = {{0, 1}};
  records.push_back(loss);
  const std::vector<LevelFigures> f = Summarise(records, {1}, {{"Red"}});
  ASSERT_EQ(f.size(), 1u);
  EXPECT_DOUBLE_EQ(f[0].winScoreP30, 300);
  EXPECT_DOUBLE_EQ(f[0].winScoreP60, 600);
  EXPECT_DOUBLE_EQ(f[0].winScoreP90, 900);
  EXPECT_EQ(MeasuredStars(f[0]), (std::array<int, 3>{300, 600, 900}));
  EXPECT_EQ(FiguresJson(f[0])["winScoreP60"], 600);
  // Thresholds ascend even where percentiles tie.
  LevelFigures tied = f[0];
  tied.winScoreP60 = tied.winScoreP30;
  tied.winScoreP90 = tied.winScoreP30;
  EXPECT_EQ(MeasuredStars(tied), (std::array<int, 3>{300, 301, 302}));
  LevelFigures none = f[0];
  none.wins = 0;
  EXPECT_EQ(MeasuredStars(none), std::nullopt);
}

TEST(LevelsPage, NotesAreReadByLevelNumber) {
  std::string error;
  const std::vector<std::string> notes = ParseLevelNotes(
      "# the designer's notes\n1: first steps\r\n\n3:  a hard one\n3: with traps\n", 3, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(notes, (std::vector<std::string>{"first steps", "", "a hard one with traps"}));
  for (const char* bad :
       {"4: past the end\n", "0: before the start\n", "one: not a number\n", "no colon\n"}) {
    std::string why;
    ParseLevelNotes(std::string("1: fine\n") + bad, 3, why);
    EXPECT_EQ(why.rfind("line 2 is not \"N: text\"", 0), 0u) << bad << why;
  }
}

TEST(LevelsPage, ThePageChecksTheCurveAndTheFilesStars) {
  LevelsPageInput in;
  in.levels = {MakeLevel(kFour, {Goal("Red", "", 10)}), MakeLevel(kFour, {Goal("Blue", "", 12)}),
               MakeLevel(kFive, {Goal("", "Glass", 1)}, {Preset("2,1", "Glass")})};
  const BotKind g = BotKind::Greedy, r = BotKind::Random;
  in.figures = {Figures(g, 0, 0.99, 0.97, 1.0),  Figures(g, 1, 0.96, 0.93, 0.98),
                Figures(g, 2, 0.10, 0.06, 0.16), Figures(r, 0, 0.50, 0.45, 0.55),
                Figures(r, 1, 0.94, 0.91, 0.97), Figures(r, 2, 0.02, 0.0, 0.05)};
  in.figures[0].winScoreP30 = 100;
  in.figures[0].winScoreP60 = 200;
  in.figures[0].winScoreP90 = 300;
  in.figures[1].winScoreP30 = 150;
  in.figures[1].winScoreP60 = 250;
  in.figures[1].winScoreP90 = 350.5;
  in.levels[0].Stars = {100, 200, 300};
  in.levels[1].Stars = {150, 250, 999};
  in.notes = {"first | steps", "", ""};
  in.levelsFile = "levels.json";
  in.chartLink = "levels/win_rate.svg";
  in.command = "./spindle simulate --markdown page.md";
  in.plays = 100;
  const std::string page = LevelsPage(in);
  auto has = [&](const std::string& text) {
    EXPECT_NE(page.find(text), std::string::npos) << text << "\n---\n" << page;
  };
  has("./spindle simulate --markdown page.md\n");
  has("![Win rate by level](levels/win_rate.svg)");
  has("won by the greedy bot in at least 95 % of plays: **no** (99.0 %, 96.0 %, 10.0 %)");
  has("No level below 15 %: **no**; the lowest is level 3 at 10.0 %.");
  has("each neighbour's): level 3.");
  has("the bottom of greedy's): **no**, on 1 level; the smallest gap is 2.0 points, on level 2.");
  has("differ from the ones measured here on levels 2, 3;");
  has("| 1 | 4 | 20 | Red 10 | - | 99.0 % (97.0-100.0) | 50.0 % | 0.0 | 100 / 200 / 300 | 100 / 200 / 300 |"
      " four colours, a colour goal | first \\| steps |");
  has("| 3 | 5 | 20 | 1 ice ball | 1 ice ball |");
}

}  // namespace
}  // namespace spindle::testing
