// spindle_simulate: plays levels many times with a bot and prints how hard each one is.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "game/levels/level_check.h"
#include "hosts/headless/levels_page.h"
#include "hosts/headless/simulate.h"
#include "hosts/headless/tool_options.h"
#include "scene/scene_values.h"

using namespace spindle;
using nlohmann::json;

namespace {

// Set from the signal handler and read in main through the stop callback given to RunPlays. It is
// atomic because a handler may break in at nearly any point, and storing to a lock-free atomic is
// among the few things one may do there.
std::atomic<bool> interrupted{false};
void OnInterrupt(int) { interrupted = true; }

// Returns 2 so that a caller can print and leave in one statement, `return Usage(...)`. An empty
// `why` prints the usage text alone, which is how --help calls it.
int Usage(const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "simulate: %s\n", why.c_str());
  std::fprintf(
      stderr,
      "usage: simulate [--levels FILE] [--level N|all] [--plays N] [--bot greedy|random|player|both|all]\n"
      "                [--seed S] [--jobs N] [--json] [--chart FILE.svg]\n"
      "                [--markdown FILE.md [--notes FILE]]\n");
  return 2;
}

// A non-empty "Ball" wins over "Cell", and a condition with neither gives "?". The condition must
// be a JSON object, since value() throws on other kinds; main tests is_object() before calling.
std::string Goal(const json& condition) {
  const std::string ball = condition.value("Ball", ""), cell = condition.value("Cell", "");
  return !ball.empty() ? ball : !cell.empty() ? cell : "?";
}

// The text is cut at 63 characters, the buffer less its terminator.
std::string Fixed(double v, int digits) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", digits, v);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a Ctrl-C while the run is still being set up ends it as cleanly as one later.
  struct sigaction sa {};
  // The braces above zero the flags too, so SA_RESTART is off and a blocking call that a signal
  // breaks into can return early with EINTR.
  sa.sa_handler = OnInterrupt;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  std::optional<std::string> levelsFile;
  std::string levelArg = "all", botArg = "greedy";
  std::optional<std::string> chart, markdown, notesFile;
  // These are long long because ParseIntOption writes through a reference to that type. The bounds
  // given below for --plays and --jobs keep those values small enough for the later casts to int.
  long long plays = 100, seed = 1, jobs = sysconf(_SC_NPROCESSORS_ONLN);
  bool asJson = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument and moves `i` onto it, so the loop's own ++i then goes to the next
    // option. It gives nullopt when the option stands last on the line.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    std::optional<std::string> v;
    if (a == "--json") {
      asJson = true;
    } else if (a == "--levels" || a == "--level" || a == "--plays" || a == "--bot" || a == "--seed" ||
               a == "--jobs" || a == "--chart" || a == "--markdown" || a == "--notes") {
      // The assignment inside the test fills `v`, so each *v below has a value. An option given
      // twice keeps its last value.
      if (!(v = value())) return Usage(a + " needs a value");
      if (a == "--levels") levelsFile = *v;
      if (a == "--level") levelArg = *v;
      if (a == "--bot") botArg = *v;
      if (a == "--chart") chart = *v;
      if (a == "--markdown") markdown = *v;
      if (a == "--notes") notesFile = *v;
      if (a == "--plays" && !ParseIntOption(*v, 1, 10'000'000, plays))
        return Usage("--plays takes 1 to 10000000");
      // The upper bound is that of the signed variable, so seeds above INT64_MAX are refused here
      // although SimulateOptions holds an unsigned one.
      if (a == "--seed" && !ParseIntOption(*v, 0, INT64_MAX, seed))
        return Usage("--seed takes a non-negative integer");
      if (a == "--jobs" && !ParseIntOption(*v, 1, 1024, jobs)) return Usage("--jobs takes 1 to 1024");
    } else if (a == "-h" || a == "--help") {
      // Both branches give 0: the call is made for its printing, and asking for help counts as
      // success, not as the 2 of a wrong option.
      return Usage("") == 2 ? 0 : 0;
    } else {
      return Usage("unknown option " + a);
    }
  }
  // Tested after the loop so that --notes may come before --markdown.
  if (notesFile && !markdown) return Usage("--notes goes with --markdown");
  std::vector<BotKind> bots;
  if (botArg == "both") {
    bots = {BotKind::Greedy, BotKind::Random};
  } else if (botArg == "all") {
    bots = {BotKind::Greedy, BotKind::Random, BotKind::Player};
  } else if (auto kind = ParseBotKind(botArg)) {
    bots = {*kind};
  } else {
    return Usage("--bot is greedy, random, player, both (greedy and random) or all");
  }

  // The level list, for its length, level numbers and goal names.
  const std::string path = levelsFile.value_or(std::string(SPINDLE_SOURCE_ASSETS) + "/LevelsData.json");
  json levels;
  // Each thrown text finishes the sentence printed in the handler, as in "the level file X cannot
  // be read"; a parse error brings its own wording.
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot be read");
    levels = json::parse(in);
    if (!levels.is_array()) throw std::runtime_error("is not a list of levels");
    if (levels.empty()) throw std::runtime_error("holds no level");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "simulate: the level file %s %s\n", path.c_str(), e.what());
    return 1;
  }
  std::vector<int> numbers;
  std::vector<std::vector<std::string>> goalNames;
  for (size_t i = 0; i < levels.size(); ++i) {
    const json& l = levels[i];
    // One number is pushed for every entry, even a malformed one, so the list stays aligned with
    // the level index. An entry at index 4 without an integer LevelNumber gets 5.
    numbers.push_back(l.is_object() && l.contains("LevelNumber") && l["LevelNumber"].is_number_integer()
                          ? l["LevelNumber"].get<int>()
                          : static_cast<int>(i) + 1);
    std::vector<std::string> names;
    // A condition that is not an object still takes a "?" place, because names are looked up by
    // the condition's index.
    if (l.is_object() && l.contains("WinConditions") && l["WinConditions"].is_array())
      for (const json& c : l["WinConditions"]) names.push_back(c.is_object() ? Goal(c) : "?");
    goalNames.push_back(names);
  }
  // The page reads the levels as the game does, the notes as the designer wrote them.
  std::vector<std::string> notes;
  std::vector<Level> levelRecords;
  if (markdown) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const LevelFileReading reading = ReadLevelFile(text.str(), BoardShape{scene::kRows, scene::kTowers});
    if (reading.levels) levelRecords = *reading.levels;
    if (notesFile) {
      std::ifstream notesIn(*notesFile, std::ios::binary);
      if (!notesIn) {
        std::fprintf(stderr, "simulate: the notes file %s cannot be read\n", notesFile->c_str());
        return 1;
      }
      std::ostringstream notesText;
      notesText << notesIn.rdbuf();
      std::string error;
      // A non-empty `error` marks failure. Reading the notes here lets a bad file end the program
      // before any play is made.
      notes = ParseLevelNotes(notesText.str(), levels.size(), error);
      if (!error.empty()) {
        std::fprintf(stderr, "simulate: the notes file %s: %s\n", notesFile->c_str(), error.c_str());
        return 1;
      }
    }
  }
  std::vector<int> chosen;
  if (levelArg == "all") {
    for (size_t i = 0; i < levels.size(); ++i) chosen.push_back(static_cast<int>(i));
  } else {
    // N is the position in the file, not its LevelNumber: --level 3 picks index 2. The table
    // prints the same position back as f.level + 1.
    long long n = 0;
    if (!ParseIntOption(levelArg, 1, static_cast<long long>(levels.size()), n))
      return Usage("--level takes all or 1 to " + std::to_string(levels.size()));
    chosen.push_back(static_cast<int>(n) - 1);
  }

  // Bot is the outermost loop, then level, then play. Two bots on 10 levels with 100 plays make
  // 2000 tasks.
  std::vector<PlayTask> tasks;
  for (BotKind bot : bots)
    for (int level : chosen)
      for (int p = 0; p < plays; ++p) tasks.push_back(PlayTask{bot, level, p});

  SimulateOptions options;
  options.levelsFile = levelsFile;
  options.seed = static_cast<uint64_t>(seed);
  options.jobs = static_cast<int>(jobs);
  const auto start = std::chrono::steady_clock::now();
  const bool bar = isatty(STDERR_FILENO);
  size_t done = 0;
  auto lastDraw = start;
  // Redraws at most every 100 ms, except that the last record is drawn regardless, so a full run
  // ends on a full bar. With 500 of 2000 plays done after 2 s, the rate is 250 plays/s, 6 s are
  // left and 30 * 500 / 2000 fills 7 marks. `tasks` cannot be empty here, as plays and levels are
  // both at least 1.
  auto progress = [&](const PlayRecord&) {
    ++done;
    const auto now = std::chrono::steady_clock::now();
    if (!bar || (now - lastDraw < std::chrono::milliseconds(100) && done < tasks.size())) return;
    lastDraw = now;
    const double elapsed = std::chrono::duration<double>(now - start).count();
    const double rate = elapsed > 0 ? done / elapsed : 0;
    const double left = rate > 0 ? (tasks.size() - done) / rate : 0;
    const int width = 30, filled = static_cast<int>(width * done / tasks.size());
    std::fprintf(stderr, "\r[%s%s] %zu/%zu plays, %.0f plays/s, %.0f s left  ",
                 std::string(filled, '#').c_str(), std::string(width - filled, '.').c_str(), done,
                 tasks.size(), rate, left);
  };
  const std::vector<PlayRecord> records =
      RunPlays(options, tasks, progress, [] { return interrupted.load(); });
  if (bar) std::fprintf(stderr, "\n");
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (interrupted)
    std::fprintf(stderr, "simulate: interrupted; the figures of the %zu plays done so far follow\n",
                 records.size());

  const std::vector<LevelFigures> figures = Summarise(records, numbers, goalNames);
  // One object per line; progress and error messages go to stderr, so they do not mix with it.
  if (asJson) {
    for (const LevelFigures& f : figures) std::cout << FiguresJson(f).dump() << "\n";
  } else {
    std::printf("%-7s %-5s %6s %6s %-15s %10s %10s %8s  %-20s %-26s %8s\n", "bot", "level", "plays", "win",
                "95% interval", "moves med", "moves p90", "score", "win score p30/60/90",
                "open in losses (median)", "plays/s");
    for (const LevelFigures& f : figures) {
      std::string open = "-";
      if (f.openGoal >= 0)
        open = f.openGoalName + " " + Fixed(f.openGoalDoneMedian, 0) + "/" + std::to_string(f.openGoalNeed) +
               " in " + std::to_string(f.openGoalLosses);
      const std::string interval = Fixed(100 * f.winLow, 1) + "-" + Fixed(100 * f.winHigh, 1) + " %";
      // playSeconds adds up time spent side by side in the workers, so it is divided by their
      // number: 100 plays in 40 summed seconds with 8 workers show as 20 plays/s.
      const double rate = f.playSeconds > 0 ? f.plays * options.jobs / f.playSeconds : 0;
      const std::string stars = f.wins ? Fixed(f.starsScoreP30, 0) + "/" + Fixed(f.starsScoreP60, 0) + "/" +
                                             Fixed(f.starsScoreP90, 0)
                                       : "-";
      // The strings made by Fixed live until the end of this whole call, so their c_str() pointers
      // hold while printf reads them. Figures taken over wins show "-" when there are none.
      std::printf("%-7s %-5d %6d %5s%% %-15s %10s %10s %8s  %-20s %-26s %8.0f\n", BotName(f.bot), f.level + 1,
                  f.plays, Fixed(100 * f.winRate, 1).c_str(), interval.c_str(),
                  f.wins ? Fixed(f.movesMedianWins, 1).c_str() : "-",
                  f.wins ? Fixed(f.movesP90Wins, 0).c_str() : "-", Fixed(f.scoreMedian, 0).c_str(),
                  stars.c_str(), open.c_str(), rate);
      if (f.errors)
        std::printf("        %d plays could not be finished; the first: %s\n", f.errors,
                    f.firstError.c_str());
    }
    std::printf("%zu plays in %.1f s with %d workers\n", records.size(), wall, options.jobs);
  }
  if (chart) {
    std::ofstream out(*chart, std::ios::binary);
    out << WinRateChart(figures);
    // A stream that failed to open is already in a failed state, so this one test covers that case
    // too.
    if (!out) {
      std::fprintf(stderr, "simulate: the chart could not be written to %s\n", chart->c_str());
      return 1;
    }
  }
  if (markdown) {
    namespace fs = std::filesystem;
    LevelsPageInput page;
    page.levels = levelRecords;
    page.notes = notes;
    page.figures = figures;
    page.levelsFile = levelsFile.value_or("assets/LevelsData.json");
    page.plays = static_cast<int>(plays);
    page.seed = static_cast<uint64_t>(seed);
    if (chart) {
      // The link is made relative to the page's directory: a page docs/levels.md with a chart
      // docs/img/win.svg gives img/win.svg. Both paths are made absolute first, since
      // lexically_relative gives an empty path when only one of them is.
      const fs::path base = fs::absolute(*markdown).parent_path();
      page.chartLink = fs::absolute(*chart).lexically_relative(base).generic_string();
    }
    page.command = "./spindle simulate";
    for (int i = 1; i < argc; ++i) page.command += std::string(" ") + argv[i];
    std::ofstream out(*markdown, std::ios::binary);
    out << LevelsPage(page);
    if (!out) {
      std::fprintf(stderr, "simulate: the page could not be written to %s\n", markdown->c_str());
      return 1;
    }
  }
  // 130 is the shell's convention for an end by SIGINT, 128 + 2; SIGTERM gives it here as well.
  // The figures, chart and page have been written by then, from the records that were kept.
  return interrupted ? 130 : 0;
}
