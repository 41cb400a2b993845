// Many plays of many levels: the figures, the chart, and the same figures whatever the number
// of worker processes.
#include "hosts/headless/simulate.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

/// Runs a command; its stdout and exit status.
std::pair<std::string, int> RunTool(const std::string& command) {
  std::string out;
  // popen hands the command to the shell, so redirections written in it work; stderr ends up in
  // the returned text only when the command adds 2>&1.
  FILE* p = popen(command.c_str(), "r");
  if (!p) return {"", -1};
  // Reading goes on until fread returns 0, that is until the tool closes its output. Closing the
  // pipe sooner could stop a tool that still has figures to write.
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int status = pclose(p);
  // pclose gives a wait status, not the exit code, so it is unpacked here. A tool ended by a
  // signal has no exit code and gives -1, which the checks for 0 or 1 turn down.
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

/// The JSON lines of a run.
std::vector<json> Figures(const std::string& out) {
  std::vector<json> figures;
  std::istringstream in(out);
  // Each line must be a whole JSON document: parse throws on anything else, so stray text on
  // stdout fails the test. Empty output gives an empty list.
  for (std::string line; std::getline(in, line);) figures.push_back(json::parse(line));
  return figures;
}

std::string TwoLevels(const TempDir& dir) {
  json a = LevelJson({"Red", "Blue", "Green", "Yellow"}, 12, json::array(),
                     json::array({{{"Ball", "Red"}, {"Cell", ""}, {"Need", 14}}}));
  json b = LevelJson({"Red", "Blue", "Green", "Yellow", "Purple"}, 8, json::array(),
                     json::array({{{"Ball", "Blue"}, {"Cell", ""}, {"Need", 9}}}));
  // The helper is given no level number, so the second level gets its own here.
  b["LevelNumber"] = 2;
  return dir.Write("levels.json", json::array({a, b}).dump());
}

TEST(Simulate, TheSameSeedGivesTheSameFiguresWithOneWorkerOrEight) {
  TempDir dir;
  const std::string file = TwoLevels(dir);
  // The string ends in "--jobs " so that each run adds just its worker count. The shell takes the
  // redirection out wherever it stands, so the option after it still reaches the tool.
  const std::string base = std::string(SPINDLE_SIMULATE_PATH) + " --levels " + file +
                           " --plays 6 --bot both --seed 5 --json 2>/dev/null --jobs ";
  const auto [one, oneStatus] = RunTool(base + "1");
  const auto [eight, eightStatus] = RunTool(base + "8");
  ASSERT_EQ(oneStatus, 0);
  ASSERT_EQ(eightStatus, 0);
  const std::vector<json> a = Figures(one), b = Figures(eight);
  ASSERT_EQ(a.size(), 4u) << "two bots on two levels";
  // Comparing the text is stricter than comparing parsed figures: the order of the lines and the
  // way numbers are written must not depend on which worker finishes first.
  EXPECT_EQ(one, eight) << "the JSON itself, byte for byte";
  for (const json& f : a) {
    EXPECT_EQ(f["plays"], 6);
    // A play that ends in an error is neither a win nor a loss, so a sum of 6 also shows that no
    // play failed.
    EXPECT_EQ(f["counts"]["wins"].get<int>() + f["counts"]["losses"].get<int>(), 6) << f.dump();
  }
  // Another seed plays other games.
  const auto [other, otherStatus] = RunTool(std::string(SPINDLE_SIMULATE_PATH) + " --levels " + file +
                                            " --plays 6 --bot both --seed 6 --json --jobs 4 2>/dev/null");
  ASSERT_EQ(otherStatus, 0);
  // One differing figure in any of the four entries is enough here.
  EXPECT_NE(Figures(other), a);
}

TEST(Simulate, PrintsATableRowPerLevelAndWritesTheChart) {
  TempDir dir;
  const std::string file = TwoLevels(dir), chart = dir.File("chart.svg");
  // No --bot is given, so the greedy rows looked for below come from the tool's default choice of
  // bots.
  const auto [out, status] = RunTool(std::string(SPINDLE_SIMULATE_PATH) + " --levels " + file +
                                     " --plays 4 --jobs 2 --chart " + chart + " 2>/dev/null");
  ASSERT_EQ(status, 0);
  EXPECT_NE(out.find("greedy  1 "), std::string::npos) << out;
  EXPECT_NE(out.find("greedy  2 "), std::string::npos) << out;
  std::ifstream in(chart);
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // rfind with position 0 can match only at the very start, so nothing may precede the svg
  // element.
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("greedy, level 2"), std::string::npos);
}

TEST(Simulate, AllIsTheThreeBotsAndBothStaysGreedyAndRandom) {
  TempDir dir;
  // Only one level is played, so what varies between the cases is the set of bots. The string ends
  // in "--bot " for the case to complete.
  const std::string base = std::string(SPINDLE_SIMULATE_PATH) + " --levels " + TwoLevels(dir) +
                           " --level 2 --plays 3 --json --jobs 2 --bot ";
  struct Case {
    const char* bot;
    std::vector<std::string> bots;
  };
  for (const Case& c : {Case{"all", {"greedy", "random", "player"}}, Case{"both", {"greedy", "random"}},
                        Case{"player", {"player"}}}) {
    const auto [out, status] = RunTool(base + c.bot + " 2>/dev/null");
    ASSERT_EQ(status, 0) << c.bot;
    std::vector<std::string> bots;
    for (const json& f : Figures(out)) {
      // Each bot is noted once, however many lines it has; both lists are sorted afterwards, so
      // the order in which the tool reports its bots is left free.
      if (std::find(bots.begin(), bots.end(), f["bot"].get<std::string>()) == bots.end())
        bots.push_back(f["bot"].get<std::string>());
      EXPECT_EQ(f["plays"], 3) << c.bot;
    }
    std::sort(bots.begin(), bots.end());
    std::vector<std::string> expected = c.bots;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(bots, expected) << c.bot;
  }
}

TEST(Simulate, RefusesBadOptions) {
  TempDir dir;
  // The leading space lets this follow an option. With a readable file of two levels, 0 and 3 lie
  // just outside the range on either side.
  const std::string two = " --levels " + TwoLevels(dir);
  for (const std::string& args : std::vector<std::string>{
           "--plays 0", "--bot clever", "--level 0" + two, "--level 3" + two, "--jobs x", "--frobnicate",
           std::string("--levels /nonexistent/levels.json"), "--notes n.txt" + two}) {
    const auto [out, status] = RunTool(std::string(SPINDLE_SIMULATE_PATH) + " " + args + " 2>/dev/null");
    EXPECT_NE(status, 0) << args;
    // A refusal must leave stdout empty, so that a reader of the figures never takes a message for
    // data; stderr is dropped by the command.
    EXPECT_EQ(out, "") << args;
  }
}

TEST(Simulate, NamesWhatIsWrongWithTheLevelList) {
  TempDir dir;
  // Both texts are valid JSON: the first is a list with nothing in it, the second an object where
  // a list is expected, and each has its own message.
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"[]", "holds no level"},
      {"{\"Levels\": []}", "is not a list of levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = dir.Write("levels.json", c.text);
    // Both streams are merged, so the exact comparison below also rules out any output besides the
    // one message.
    const auto [out, status] = RunTool(std::string(SPINDLE_SIMULATE_PATH) + " --levels " + file + " 2>&1");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "simulate: the level file " + file + " " + c.says + "\n");
  }
}

TEST(Simulate, CtrlCStopsWithTheFiguresSoFar) {
  TempDir dir;
  const std::string file = TwoLevels(dir), out = dir.File("out.txt");
  // Interrupted before any play is done it has no figures to give; a loaded machine under
  // the sanitizers may need a longer wait for the first plays.
  std::vector<json> figures;
  // The waits are 2, 4, 8, 16 and 32 seconds, and the loop ends at the first run that gives
  // figures; at worst it sleeps 62 seconds.
  for (int wait = 2; wait <= 32 && figures.empty(); wait *= 2) {
    // fork and exec are used in place of RunTool because the signal needs the tool's process id,
    // which popen does not give.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The redirected streams survive execl. Mode "w" empties the file, so a retry never reads
      // the figures of the run before.
      std::freopen(out.c_str(), "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      execl(SPINDLE_SIMULATE_PATH, SPINDLE_SIMULATE_PATH, "--levels", file.c_str(), "--plays", "1000000",
            "--jobs", "2", "--json", static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit ends the child without running the exit handlers or
      // flushing the buffers it copied from the test process; 127 then fails the status check
      // below.
      _exit(127);
    }
    sleep(static_cast<unsigned>(wait));
    // The signal goes to this one process, not to its whole group as a Ctrl-C typed at a terminal
    // would.
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    // The tool has to catch the signal and exit by itself; being killed by it would fail here. 130
    // is the shell's convention of 128 plus the signal number, 2 for SIGINT.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    std::ifstream in(out);
    figures = Figures(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  ASSERT_FALSE(figures.empty()) << "the figures of the plays done so far";
  EXPECT_GT(figures[0]["plays"].get<int>(), 0);
  EXPECT_LT(figures[0]["plays"].get<int>(), 1000000);
}

TEST(SimulateFigures, WilsonInterval) {
  struct Case {
    int wins, n;
    double low, high;
  };
  // With z = 1.96, no wins in 10 gives an upper end of 3.84 / 13.84 = 0.2775, and 10 of 10 is its
  // mirror image, 0.7225. No plays at all give the whole range from 0 to 1 and no division by
  // zero.
  for (const Case& c : {Case{0, 10, 0.0, 0.2775}, Case{5, 10, 0.2366, 0.7634}, Case{10, 10, 0.7225, 1.0},
                        Case{50, 100, 0.4038, 0.5962}, Case{0, 0, 0.0, 1.0}}) {
    // -1 lies outside every expected range, so an end left unwritten is noticed.
    double low = -1, high = -1;
    WilsonInterval(c.wins, c.n, low, high);
    EXPECT_NEAR(low, c.low, 1e-4) << c.wins << "/" << c.n;
    EXPECT_NEAR(high, c.high, 1e-4) << c.wins << "/" << c.n;
  }
}

// `level` is an index from 0 into the lists given to Summarise, not a level number. Each goal is a
// pair of done and needed.
PlayRecord Record(BotKind bot, int level, int play, bool won, int moves, int score,
                  std::vector<std::pair<int, int>> goals, std::string error = "") {
  PlayRecord r;
  r.task = {bot, level, play};
  r.result.won = won;
  r.result.moves = moves;
  r.result.score = score;
  r.result.goals = std::move(goals);
  r.result.error = std::move(error);
  r.result.totalSeconds = 0.01;
  return r;
}

TEST(SimulateFigures, SummariseCountsWinsMovesScoresAndTheGoalLeftOpen) {
  const std::vector<PlayRecord> records = {
      Record(BotKind::Greedy, 0, 0, true, 10, 900, {{15, 15}, {6, 6}}),
      Record(BotKind::Greedy, 0, 1, true, 14, 1100, {{15, 15}, {6, 6}}),
      Record(BotKind::Greedy, 0, 2, true, 20, 1000, {{15, 15}, {6, 6}}),
      Record(BotKind::Greedy, 0, 3, false, 25, 500, {{9, 15}, {6, 6}}),
      Record(BotKind::Greedy, 0, 4, false, 25, 700, {{12, 15}, {3, 6}}),
      Record(BotKind::Greedy, 0, 5, false, 25, 300, {{4, 15}, {6, 6}}),
      Record(BotKind::Greedy, 0, 6, false, 0, 0, {}, "stuck"),
      Record(BotKind::Random, 1, 0, false, 8, 100, {{0, 9}}),
  };
  // Records are grouped by bot and level, so the eight give two entries. Level index 1 picks the
  // number 2 and the goal name "Blue".
  const std::vector<LevelFigures> f = Summarise(records, {1, 2}, {{"Red", "Glass"}, {"Blue"}});
  ASSERT_EQ(f.size(), 2u);
  const LevelFigures& g = f[0];
  EXPECT_EQ(g.plays, 7);
  EXPECT_EQ(g.wins, 3);
  EXPECT_EQ(g.losses, 3);
  EXPECT_EQ(g.errors, 1);
  EXPECT_EQ(g.firstError, "stuck");
  // The rate is taken over decided plays: 3 wins of 6, with the play that failed left out.
  EXPECT_DOUBLE_EQ(g.winRate, 0.5);
  EXPECT_DOUBLE_EQ(g.movesMedianWins, 14);
  EXPECT_DOUBLE_EQ(g.movesP90Wins, 20);
  // The six decided scores are 300, 500, 700, 900, 1000 and 1100, so the median is 800. Counting
  // the failed play's 0 would make it 700.
  EXPECT_DOUBLE_EQ(g.scoreMedian, (700 + 900) / 2.0);
  EXPECT_EQ(g.openGoal, 0);
  EXPECT_EQ(g.openGoalName, "Red");
  EXPECT_EQ(g.openGoalLosses, 3);
  // The first goal was left at 9, 12 and 4 of 15 in the three losses, so the median is 9.
  EXPECT_DOUBLE_EQ(g.openGoalDoneMedian, 9);
  EXPECT_EQ(g.openGoalNeed, 15);
  // A loss counts under each goal it left open: the one that ended at 12 of 15 and 3 of 6 counts
  // twice, so the sum, 4, exceeds the 3 losses.
  EXPECT_EQ(g.openByGoal, (std::vector<int>{3, 1}));
  EXPECT_EQ(g.winsByMoves, (std::vector<std::pair<int, int>>{{10, 1}, {14, 1}, {20, 1}}));
  EXPECT_EQ(f[1].bot, BotKind::Random);
  EXPECT_EQ(f[1].levelNumber, 2);
  EXPECT_EQ(f[1].openGoalName, "Blue");
  EXPECT_DOUBLE_EQ(f[1].winRate, 0);
}

TEST(SimulateFigures, TheChartHasABarAndAnIntervalPerBotAndLevel) {
  std::vector<PlayRecord> records;
  // Level index 0 wins 1 play of 4, index 1 wins 2 and index 2 wins 3, which gives the 75.0 %
  // expected for level 3.
  for (int level = 0; level < 3; ++level)
    for (BotKind bot : {BotKind::Greedy, BotKind::Random})
      for (int p = 0; p < 4; ++p) records.push_back(Record(bot, level, p, p < level + 1, 5, 100, {{1, 1}}));
  const std::string svg = WinRateChart(Summarise(records, {1, 2, 3}, {}));
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<title>"), 6u);
  EXPECT_EQ(count("<path"), 6u);
  EXPECT_NE(svg.find("random, level 3: 75.0 % of 4 plays"), std::string::npos) << svg;
  EXPECT_NE(svg.find("greedy bot"), std::string::npos);
}

}  // namespace
}  // namespace spindle::testing

namespace spindle::testing {
namespace {

// The 40 levels of the campaign as they shipped before the rules became a model of their own,
// and the figures a thousand plays of each gave then (seed 1, both bots). The rules played
// today must give the same game: each level's win rate within sampling error of its figure.
TEST(Simulate, TheCampaignPlaysAsItsRecordedFiguresSay) {
  std::map<std::pair<std::string, int>, json> recorded;
  std::ifstream in(std::string(SPINDLE_TEST_FIXTURES) + "/campaign_40_figures.jsonl");
  for (std::string line; std::getline(in, line);) {
    const json j = json::parse(line);
    recorded[{j["bot"].get<std::string>(), j["level"].get<int>()}] = j;
  }
  // 40 levels by two bots. A repeated pair of bot and level would overwrite its entry and leave
  // fewer than 80.
  ASSERT_EQ(recorded.size(), 80u);
  const auto [out, status] =
      RunTool(std::string(SPINDLE_SIMULATE_PATH) + " --levels " + SPINDLE_TEST_FIXTURES +
              "/campaign_40.json --level all --plays 100 --bot both --seed 3 --json 2>/dev/null");
  ASSERT_EQ(status, 0);
  const std::vector<json> now = Figures(out);
  ASSERT_EQ(now.size(), 80u);
  for (const json& f : now) {
    const json& then = recorded.at({f["bot"].get<std::string>(), f["level"].get<int>()});
    SCOPED_TRACE(f["bot"].get<std::string>() + " level " + std::to_string(f["level"].get<int>()));
    EXPECT_EQ(f["counts"]["errors"], 0);
    // A two-proportion test: 80 comparisons of 100 plays against 1000 stay well inside 4.5
    // standard errors unless the game itself changed.
    const double n1 = then["plays"].get<double>(), n2 = f["plays"].get<double>();
    const double p1 = then["winRate"].get<double>(), p2 = f["winRate"].get<double>();
    // The pooled rate weighs each side by its plays, so the recorded thousand count for more than
    // the hundred played now.
    const double p = (p1 * n1 + p2 * n2) / (n1 + n2);
    // The floor 0.25 / n2 keeps the error above zero when every play is won or lost; otherwise
    // even equal rates would fail the strict comparison. With 0 wins recorded in 1000 plays, 2 in
    // 100 still pass (0.02 against 0.0236) and 3 do not.
    const double se = std::sqrt(std::max(p * (1 - p), 0.25 / n2) * (1 / n1 + 1 / n2));
    EXPECT_LT(std::abs(p2 - p1), 4.5 * se) << "win rate " << p1 << " then, " << p2 << " now";
  }
}

}  // namespace
}  // namespace spindle::testing
