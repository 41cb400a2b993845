// The campaign's page: what each level brings first, the curve's checks, the star thresholds
// and the designer's notes, made from a run's figures.
#include "hosts/headless/levels_page.h"

#include <gtest/gtest.h>

#include <functional>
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

TEST(LevelsPage, StarThresholdsAreTheThirtiethSixtiethAndNinetiethPercentilesOfWinStarsScores) {
  std::vector<PlayRecord> records;
  for (int p = 0; p < 10; ++p) {
    PlayRecord r;
    r.task = PlayTask{BotKind::Greedy, 0, p};
    r.result.won = true;
    r.result.starsScore = 100 * (10 - p);       // 1000 down to 100, in no order that matters
    r.result.score = r.result.starsScore - 50;  // the points alone set no star: the bonus counts too
    r.result.goals = {{1, 1}};
    records.push_back(r);
  }
  PlayRecord loss;
  loss.task = PlayTask{BotKind::Greedy, 0, 10};
  loss.result.score = loss.result.starsScore = 5000;  // a loss's score sets no star
  loss.result.goals = {{0, 1}};
  records.push_back(loss);
  const std::vector<LevelFigures> f = Summarise(records, {1}, {{"Red"}});
  ASSERT_EQ(f.size(), 1u);
  EXPECT_DOUBLE_EQ(f[0].starsScoreP30, 300);
  EXPECT_DOUBLE_EQ(f[0].starsScoreP60, 600);
  EXPECT_DOUBLE_EQ(f[0].starsScoreP90, 900);
  EXPECT_EQ(MeasuredStars(f[0]), (std::array<int, 3>{300, 600, 900}));
  EXPECT_EQ(FiguresJson(f[0])["starsScoreP60"], 600);
  // Thresholds ascend even where percentiles tie.
  LevelFigures tied = f[0];
  tied.starsScoreP60 = tied.starsScoreP30;
  tied.starsScoreP90 = tied.starsScoreP30;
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

/// Six levels of ten moves under bands of their own: levels 1 and 2 the easy start, 3 and 5
/// hard, 4 and 6 the others; and figures of both bots that keep every band.
struct Curve {
  CurveBands bands;
  std::vector<Level> levels;
  std::vector<LevelFigures> figures;
  Curve() {
    bands.easyUpTo = 2;
    bands.firstHard = 3;
    bands.hardEvery = 2;
    for (int i = 0; i < 6; ++i) levels.push_back(MakeLevel(kFour, {Goal("Red", "", 10)}));
    levels[2].Hard = levels[4].Hard = true;
    const double greedy[] = {0.95, 0.90, 0.50, 0.80, 0.55, 0.75},
                 player[] = {0.85, 0.80, 0.30, 0.60, 0.40, 0.55};
    for (int i = 0; i < 6; ++i) {
      figures.push_back(Figures(BotKind::Greedy, i, greedy[i], greedy[i] - 0.03, greedy[i] + 0.03));
      figures.push_back(Figures(BotKind::Player, i, player[i], player[i] - 0.03, player[i] + 0.03));
    }
  }
  LevelFigures& Of(BotKind bot, int level) {
    for (LevelFigures& f : figures)
      if (f.bot == bot && f.level == level) return f;
    return figures.front();
  }
  /// The checks that do not hold, by their place in the list.
  std::vector<size_t> Failing() const {
    std::vector<size_t> out;
    const std::vector<CurveCheck> checks = CheckCurve(levels, figures, bands);
    for (size_t k = 0; k < checks.size(); ++k)
      if (!checks[k].holds) out.push_back(k);
    return out;
  }
};

TEST(LevelsPage, TheCurveIsCheckedWithBothBots) {
  // The checks in order: 0 the fewest moves, 1 where the hard levels are, 2 the easy start,
  // 3 the hard levels' band, 4 the other levels, 5 an easier level after each hard one.
  EXPECT_EQ(CheckCurve(Curve().levels, Curve().figures, Curve().bands).size(), 6u);
  EXPECT_EQ(Curve().Failing(), std::vector<size_t>{}) << "the curve as made keeps every band";
  const BotKind g = BotKind::Greedy, p = BotKind::Player;
  struct Case {
    const char* what;
    std::function<void(Curve&)> change;
    std::vector<size_t> failing;
  };
  const std::vector<Case> cases = {
      {"seven moves", [](Curve& c) { c.levels[5].MaxMoves = 7; }, {0}},
      {"eight moves", [](Curve& c) { c.levels[5].MaxMoves = 8; }, {}},
      {"a hard level not marked", [](Curve& c) { c.levels[4].Hard = false; }, {1, 4}},
      {"a level marked hard out of turn", [](Curve& c) { c.levels[3].Hard = true; }, {1, 3, 5}},
      {"the easy start too hard for greedy", [&](Curve& c) { c.Of(g, 1).winRate = 0.84; }, {2}},
      {"the easy start too hard for the player", [&](Curve& c) { c.Of(p, 0).winRate = 0.69; }, {2}},
      {"a hard level too easy for the player", [&](Curve& c) { c.Of(p, 2).winRate = 0.46; }, {3}},
      {"a hard level too hard for greedy", [&](Curve& c) { c.Of(g, 4).winRate = 0.44; }, {3}},
      {"another level too hard for greedy", [&](Curve& c) { c.Of(g, 3).winRate = 0.64; }, {4}},
      {"no easier level after a hard one", [&](Curve& c) { c.Of(p, 3).winLow = 0.32; }, {5}},
      {"the player bot did not play level 6",
       [](Curve& c) { c.figures.erase(c.figures.begin() + 11); },
       {4, 5}},
  };
  for (const Case& c : cases) {
    Curve curve;
    c.change(curve);
    EXPECT_EQ(curve.Failing(), c.failing) << c.what;
  }
}

TEST(LevelsPage, ThePageChecksTheCurveAndTheFilesStars) {
  LevelsPageInput in;
  in.levels = {MakeLevel(kFour, {Goal("Red", "", 10)}), MakeLevel(kFour, {Goal("Blue", "", 12)}),
               MakeLevel(kFive, {Goal("", "Glass", 1)}, {Preset("2,1", "Glass")})};
  in.levels[2].MaxMoves = 6;
  in.levels[2].Hard = true;
  const BotKind g = BotKind::Greedy, r = BotKind::Random, p = BotKind::Player;
  in.figures = {Figures(g, 0, 0.99, 0.97, 1.0),  Figures(g, 1, 0.96, 0.93, 0.98),
                Figures(g, 2, 0.10, 0.06, 0.16), Figures(r, 0, 0.50, 0.45, 0.55),
                Figures(r, 1, 0.94, 0.91, 0.97), Figures(r, 2, 0.02, 0.0, 0.05),
                Figures(p, 0, 0.90, 0.85, 0.94), Figures(p, 1, 0.66, 0.60, 0.71)};
  in.figures[0].starsScoreP30 = 100;
  in.figures[0].starsScoreP60 = 200;
  in.figures[0].starsScoreP90 = 300;
  in.figures[1].starsScoreP30 = 150;
  in.figures[1].starsScoreP60 = 250;
  in.figures[1].starsScoreP90 = 350.5;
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
  has("The greedy bot overrates a new player.");
  has("- No level gives fewer than 8 moves: **no** (the fewest: 6, level 3).\n");
  has("- The levels marked \"Hard\" are level 10 and every fifth after it: **no** (marked: 3).\n");
  has("- Levels 1 to 9: greedy at least 85 %, player at least 70 %: **no** (greedy's lowest 10.0 % on level "
      "3;"
      " player's lowest 66.0 % on level 2).\n");
  has("- The hard levels: greedy 45 to 60 %, player 20 to 45 %: yes (no level is one of these).\n");
  has("- The other levels: greedy at least 65 %, player at least 45 %: yes (no level is one of these).\n");
  has("each neighbour's): level 3.");
  has("the bottom of greedy's): **no**, on 1 level; the smallest gap is 2.0 points, on level 2.");
  has("differ from the ones measured here on levels 2, 3;");
  has("| 1 | 4 | 20 | Red 10 | - | 99.0 % (97.0-100.0) | 90.0 % (85.0-94.0) | 50.0 % | 0.0 | 100 / 200 / 300 "
      "|"
      " 100 / 200 / 300 | four colours, a colour goal | first \\| steps |");
  has("| 3 Hard | 5 | 6 | 1 ice ball | 1 ice ball | 10.0 % (6.0-16.0) | - |");
}

}  // namespace
}  // namespace spindle::testing
