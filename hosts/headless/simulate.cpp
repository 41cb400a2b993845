/*
 * Plays many bot games on levels and turns their results into statistics and a chart. RunPlays
 * works through a list of tasks, in this process or in forked workers that send results back
 * through pipes as lines of JSON, and returns the records sorted by bot, level and play. Summarise
 * takes those records and builds one set of figures per bot and level, using the quantile, median
 * and Wilson interval helpers. FiguresJson and WinRateChart then only format finished figures, as
 * JSON and as SVG, so they must come after Summarise.
 */
#include "hosts/headless/simulate.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace spindle {

using nlohmann::json;

namespace {

// Together with RecordFrom this forms the format between worker and parent, so a field added to
// one must be added to the other under the same key. Each goal becomes a two-element array, done
// first and need second.
json RecordJson(const PlayRecord& r) {
  json goals = json::array();
  for (const auto& [done, need] : r.result.goals) goals.push_back({done, need});
  return json{{"bot", BotName(r.task.bot)},
              {"level", r.task.level},
              {"play", r.task.play},
              {"won", r.result.won},
              {"moves", r.result.moves},
              {"score", r.result.score},
              {"starsScore", r.result.starsScore},
              {"goals", goals},
              {"error", r.result.error},
              {"choice", r.result.choiceSeconds},
              {"total", r.result.totalSeconds},
              {"frames", r.result.frames}};
}

// Reads what RecordJson wrote. `at` throws when a key is missing, so a mismatch between the two
// functions shows at once instead of leaving a default value. Plays run without workers never pass
// through here.
PlayRecord RecordFrom(const json& j) {
  PlayRecord r;
  r.task.bot = ParseBotKind(j.at("bot").get<std::string>()).value_or(BotKind::Greedy);
  r.task.level = j.at("level").get<int>();
  r.task.play = j.at("play").get<int>();
  r.result.won = j.at("won").get<bool>();
  r.result.moves = j.at("moves").get<int>();
  r.result.score = j.at("score").get<int>();
  r.result.starsScore = j.at("starsScore").get<int>();
  for (const json& g : j.at("goals")) r.result.goals.emplace_back(g[0].get<int>(), g[1].get<int>());
  r.result.error = j.at("error").get<std::string>();
  r.result.choiceSeconds = j.at("choice").get<double>();
  r.result.totalSeconds = j.at("total").get<double>();
  r.result.frames = j.at("frames").get<int64_t>();
  return r;
}

// The seed comes from the run's seed, the level and the play number, not from the bot or the
// worker. Both bots therefore get the same seed for the same level and play, and the number of
// jobs does not change it.
PlayRecord Play(const SimulateOptions& options, const PlayTask& task) {
  PlayOptions o;
  o.levelsFile = options.levelsFile;
  o.levelsText = options.levelsText;
  o.level = task.level;
  o.bot = task.bot;
  o.seed = PlaySeed(options.seed, task.level, task.play);
  return PlayRecord{task, PlayLevel(o)};
}

// A write to a pipe may take only part of the text or be interrupted by a signal, so the loop
// carries on from the bytes already written. False means the text could not be sent in full, and
// the worker then ends its loop.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool TaskBefore(const PlayTask& a, const PlayTask& b) {
  return std::tuple(static_cast<int>(a.bot), a.level, a.play) <
         std::tuple(static_cast<int>(b.bot), b.level, b.play);
}

// Takes its list by value because it sorts it. With five values and q = 0.3 the rank is ceil(1.5)
// = 2, so the second smallest is returned; the result is always one of the values, never a mean of
// two. An empty list gives 0.
double Quantile(std::vector<int> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The nearest-rank quantile: the smallest value with at least q of the values at or below it.
  const size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(values.size())));
  // The clamp keeps the rank inside the list: q = 0 would give rank 0 and an index below the
  // start.
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

// An even count averages the two middle values, which is why the result is a double: 3, 5, 8, 9
// gives 6.5. An empty list gives 0, which a reader can't tell from a real median of 0.
double Median(const std::vector<int>& values) {
  if (values.empty()) return 0;
  std::vector<int> v = values;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

}  // namespace

// `onRecord` is called in this process for each finished play, in order of arrival, which with
// several workers is not the order of the tasks. The reference it gets points into `records` and
// may dangle once the next record is added, so a callback must copy what it wants to keep. After a
// stop the result holds only the plays received so far.
std::vector<PlayRecord> RunPlays(const SimulateOptions& given, const std::vector<PlayTask>& tasks,
                                 const std::function<void(const PlayRecord&)>& onRecord,
                                 const std::function<bool()>& stop) {
  // The level file is read once, here, for every play of every worker.
  SimulateOptions options = given;
  // Text already supplied takes precedence over the file. Filling it in before the fork lets each
  // worker inherit the same text, so an edit to the file during a run can't split the plays
  // between two contents.
  if (!options.levelsText) {
    PlayOptions file;
    file.levelsFile = options.levelsFile;
    options.levelsText = LevelsTextOf(file);
  }
  std::vector<PlayRecord> records;
  // Never more workers than tasks, and at least one job, so an empty task list takes the simple
  // loop and returns nothing.
  const int jobs = std::max(1, std::min<int>(options.jobs, static_cast<int>(tasks.size())));
  if (jobs == 1) {
    for (const PlayTask& task : tasks) {
      if (stop && stop()) break;
      records.push_back(Play(options, task));
      if (onRecord) onRecord(records.back());
    }
  } else {
    // Worker w plays tasks w, w + jobs, ...; each writes one JSON line per play to its pipe.
    struct Worker {
      pid_t pid;
      int fd;
      // Bytes received after the last newline: the start of a record whose rest is still to come.
      std::string pending;
    };
    std::vector<Worker> workers;
    // Empties the stdio buffers before forking; otherwise a child would inherit unwritten text and
    // could print it a second time.
    std::fflush(nullptr);
    for (int w = 0; w < jobs; ++w) {
      int fds[2];
      if (pipe(fds) != 0) break;
      const pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        // The child inherits the read ends of the earlier workers' pipes. Kept open, they would
        // hide from those workers that the parent had closed its end.
        for (const Worker& other : workers) close(other.fd);
        signal(SIGINT, SIG_IGN);  // the parent decides when to stop, and says so
        // With 3 jobs and 8 tasks, worker 0 plays tasks 0, 3 and 6, worker 1 plays 1, 4 and 7, and
        // worker 2 plays 2 and 5. The stride spreads neighbouring tasks, often of the same level,
        // over the workers.
        for (size_t i = static_cast<size_t>(w); i < tasks.size(); i += static_cast<size_t>(jobs))
          if (!WriteAll(fds[1], RecordJson(Play(options, tasks[i])).dump() + "\n")) break;
        close(fds[1]);
        // `_exit` ends the child without running exit handlers or flushing stdio buffers copied
        // from the parent, and keeps it from returning into the caller's code.
        _exit(0);
      }
      // The parent must drop its copy of the write end: a read reports the end of the stream only
      // when no process holds that end open.
      close(fds[1]);
      if (pid < 0) {
        close(fds[0]);
        break;
      }
      workers.push_back(Worker{pid, fds[0], {}});
    }
    size_t open = workers.size();
    // Runs until each pipe has reached its end or `stop` says so. The 200 ms timeout of the poll
    // below makes sure `stop` is asked regularly even while no worker sends anything.
    while (open > 0 && !(stop && stop())) {
      std::vector<pollfd> polls;
      for (const Worker& w : workers)
        if (w.fd >= 0) polls.push_back(pollfd{w.fd, POLLIN, 0});
      if (poll(polls.data(), polls.size(), 200) < 0) continue;  // EINTR: look at stop() again
      for (Worker& w : workers) {
        if (w.fd < 0) continue;
        auto it = std::find_if(polls.begin(), polls.end(), [&](const pollfd& p) { return p.fd == w.fd; });
        // A worker that has finished may show up as POLLHUP without POLLIN, so that must lead to a
        // read too; the read then returns 0 and closes the entry.
        if (it == polls.end() || !(it->revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[65536];
        const ssize_t n = read(w.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          close(w.fd);
          w.fd = -1;
          --open;
          continue;
        }
        w.pending.append(buffer, static_cast<size_t>(n));
        size_t line;
        // One read may hold several records or end in the middle of one. Each complete line is
        // parsed and removed, and the rest waits for the next read. Splitting at newlines works
        // because `dump` without indentation escapes any newline inside a string.
        while ((line = w.pending.find('\n')) != std::string::npos) {
          records.push_back(RecordFrom(json::parse(w.pending.substr(0, line))));
          w.pending.erase(0, line + 1);
          if (onRecord) onRecord(records.back());
        }
      }
    }
    // A descriptor still open here means the run was stopped early, so that worker is terminated
    // in the middle of its play. Each worker is waited for, finished or killed, so that none stays
    // behind as a zombie.
    for (Worker& w : workers) {
      if (w.fd >= 0) {
        kill(w.pid, SIGTERM);
        close(w.fd);
      }
      int status = 0;
      while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  // Workers' records arrive interleaved; sorting makes the order independent of the number of jobs
  // and of timing.
  std::sort(records.begin(), records.end(),
            [](const PlayRecord& a, const PlayRecord& b) { return TaskBefore(a.task, b.task); });
  return records;
}

// The 95 % Wilson score interval, which stays useful for few plays and for rates near 0 or 1: 0
// wins of 10 gives about 0 to 0.28, not a width of zero. Without plays nothing is known, hence 0
// to 1. The final clamps catch rounding just outside that range.
void WilsonInterval(int wins, int n, double& low, double& high) {
  if (n <= 0) {
    low = 0;
    high = 1;
    return;
  }
  const double z = 1.959963984540054, p = static_cast<double>(wins) / n, z2 = z * z;
  const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
  const double half = z * std::sqrt(p * (1 - p) / n + z2 / (4.0 * n * n)) / (1 + z2 / n);
  low = std::max(0.0, centre - half);
  high = std::min(1.0, centre + half);
}

// Groups the records by bot and level in one pass, then works out the figures of each group.
// Groups come out in the order they first appear, so the sorted records of RunPlays give them by
// bot, then level. `levelNumbers` and `goalNames` are indexed by the level's position from 0; a
// level beyond their end gets its position plus one, or a name such as "goal 2".
std::vector<LevelFigures> Summarise(const std::vector<PlayRecord>& records,
                                    const std::vector<int>& levelNumbers,
                                    const std::vector<std::vector<std::string>>& goalNames) {
  std::vector<LevelFigures> out;
  // Maps bot and level to a position in `out`. The four lists below use the same position, so a
  // new group must extend all of them together.
  std::map<std::pair<int, int>, size_t> index;
  std::vector<std::vector<int>> winMoves, winStarsScores, scores;
  std::vector<std::vector<std::vector<int>>>
      openDone;  // per figure, per goal: Done in the losses leaving it open
  for (const PlayRecord& r : records) {
    const auto key = std::pair(static_cast<int>(r.task.bot), r.task.level);
    auto [it, fresh] = index.emplace(key, out.size());
    if (fresh) {
      LevelFigures f;
      f.bot = r.task.bot;
      f.level = r.task.level;
      f.levelNumber = r.task.level < static_cast<int>(levelNumbers.size())
                          ? levelNumbers[static_cast<size_t>(r.task.level)]
                          : r.task.level + 1;
      out.push_back(f);
      winMoves.emplace_back();
      winStarsScores.emplace_back();
      scores.emplace_back();
      openDone.emplace_back();
    }
    const size_t i = it->second;
    // Taken only after the possible push_back above, which may move the elements of `out`.
    LevelFigures& f = out[i];
    ++f.plays;
    f.playSeconds += r.result.totalSeconds;
    // A play with an error counts in `plays` and its time is added, but it is neither win nor loss
    // and its score is left out.
    if (!r.result.error.empty()) {
      ++f.errors;
      if (f.firstError.empty()) f.firstError = r.result.error;
      continue;
    }
    scores[i].push_back(r.result.score);
    if (r.result.won) {
      ++f.wins;
      winMoves[i].push_back(r.result.moves);
      winStarsScores[i].push_back(r.result.starsScore);
      continue;
    }
    ++f.losses;
    if (openDone[i].size() < r.result.goals.size()) openDone[i].resize(r.result.goals.size());
    // One loss can leave several goals open and is then counted for each, so the counts per goal
    // may add up to more than the losses.
    for (size_t g = 0; g < r.result.goals.size(); ++g)
      if (r.result.goals[g].first < r.result.goals[g].second)
        openDone[i][g].push_back(r.result.goals[g].first);
  }
  for (size_t i = 0; i < out.size(); ++i) {
    LevelFigures& f = out[i];
    // Errors stay out of the rate: 10 plays with 6 wins, 3 losses and 1 error give 6 / 9, about
    // 0.67.
    const int decided = f.wins + f.losses;
    f.winRate = decided ? static_cast<double>(f.wins) / decided : 0;
    WilsonInterval(f.wins, decided, f.winLow, f.winHigh);
    f.movesMedianWins = Median(winMoves[i]);
    f.movesP90Wins = Quantile(winMoves[i], 0.9);
    f.scoreMedian = Median(scores[i]);
    f.starsScoreP30 = Quantile(winStarsScores[i], 0.3);
    f.starsScoreP60 = Quantile(winStarsScores[i], 0.6);
    f.starsScoreP90 = Quantile(winStarsScores[i], 0.9);
    // The ordered map yields the pairs of moves and wins by ascending moves.
    std::map<int, int> byMoves;
    for (int m : winMoves[i]) ++byMoves[m];
    f.winsByMoves.assign(byMoves.begin(), byMoves.end());
    for (size_t g = 0; g < openDone[i].size(); ++g) {
      f.openByGoal.push_back(static_cast<int>(openDone[i][g].size()));
      // Picks the goal most often left open; the strict comparison keeps the earlier goal on a
      // tie.
      if (static_cast<int>(openDone[i][g].size()) > f.openGoalLosses) {
        f.openGoal = static_cast<int>(g);
        f.openGoalLosses = static_cast<int>(openDone[i][g].size());
        f.openGoalDoneMedian = Median(openDone[i][g]);
      }
    }
    if (f.openGoal >= 0) {
      const auto& names = f.level < static_cast<int>(goalNames.size())
                              ? goalNames[static_cast<size_t>(f.level)]
                              : std::vector<std::string>{};
      f.openGoalName = f.openGoal < static_cast<int>(names.size()) ? names[static_cast<size_t>(f.openGoal)]
                                                                   : "goal " + std::to_string(f.openGoal + 1);
    }
  }
  // The Need of the open goal, from any play of its level.
  for (const PlayRecord& r : records) {
    LevelFigures& f = out[index.at({static_cast<int>(r.task.bot), r.task.level})];
    if (f.openGoal >= 0 && f.openGoal < static_cast<int>(r.result.goals.size()))
      f.openGoalNeed = r.result.goals[static_cast<size_t>(f.openGoal)].second;
  }
  return out;
}

// Levels are written counting from 1, while the open goal's `index` counts from 0. `openGoal` is
// null when no loss left a goal open.
json FiguresJson(const LevelFigures& f) {
  json open = nullptr;
  if (f.openGoal >= 0)
    open = {{"goal", f.openGoalName},
            {"index", f.openGoal},
            {"losses", f.openGoalLosses},
            {"doneMedian", f.openGoalDoneMedian},
            {"need", f.openGoalNeed}};
  // JSON keys are strings, and the library sorts them as text, so "10" comes before "9"; a reader
  // that needs numeric order must sort them itself.
  json byMoves = json::object();
  for (const auto& [moves, wins] : f.winsByMoves) byMoves[std::to_string(moves)] = wins;
  return json{{"bot", BotName(f.bot)},
              {"level", f.level + 1},
              {"levelNumber", f.levelNumber},
              {"plays", f.plays},
              {"winRate", f.winRate},
              {"winRateLow", f.winLow},
              {"winRateHigh", f.winHigh},
              {"movesMedianWins", f.movesMedianWins},
              {"movesP90Wins", f.movesP90Wins},
              {"scoreMedian", f.scoreMedian},
              {"starsScoreP30", f.starsScoreP30},
              {"starsScoreP60", f.starsScoreP60},
              {"starsScoreP90", f.starsScoreP90},
              {"openGoal", open},
              {"counts",
               {{"wins", f.wins},
                {"losses", f.losses},
                {"errors", f.errors},
                {"openByGoal", f.openByGoal},
                {"winsByMoves", byMoves}}},
              {"firstError", f.firstError.empty() ? json(nullptr) : json(f.firstError)}};
}

// Builds the SVG by hand: one group per level in ascending order, and in it one bar per bot in the
// order the bots first appear in the figures. That order also fixes the colours, which repeat
// after three bots.
std::string WinRateChart(const std::vector<LevelFigures>& figures) {
  std::vector<int> levels;
  std::vector<BotKind> bots;
  for (const LevelFigures& f : figures) {
    if (std::find(levels.begin(), levels.end(), f.level) == levels.end()) levels.push_back(f.level);
    if (std::find(bots.begin(), bots.end(), f.bot) == bots.end()) bots.push_back(f.bot);
  }
  std::sort(levels.begin(), levels.end());
  // A campaign of many levels stays about a screen wide: narrower bars past a dozen levels.
  const bool many = levels.size() > 12;
  // Two bots give groups 100 wide with bars of 40, or past a dozen levels groups 28 wide with bars
  // of 11.
  const double left = 70, top = 50, plotH = 300,
               groupW = many ? 11.0 * bots.size() + 6 : std::max(60.0, 40.0 * bots.size() + 20);
  // Counting at least one level keeps the plot from collapsing to no width when there are no
  // figures.
  const double plotW = groupW * std::max<size_t>(levels.size(), 1), width = left + plotW + 30,
               height = top + plotH + 70;
  const char* const colours[] = {"#2b7bba", "#e07b39", "#3a9a48"};
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(1);
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
    << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"sans-serif\" font-size=\"13\">\n"
    << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
    << "<text x=\"" << left << "\" y=\"24\" font-size=\"16\" font-weight=\"bold\">Win rate by level"
    << " (bars: share of plays won; whiskers: 95 % interval)</text>\n";
  for (int p = 0; p <= 100; p += 25) {
    // SVG's y axis points down, so a share is turned round: 75 % lies at 50 + 300 * 0.25 = 125,
    // and 0 % at 350.
    const double y = top + plotH * (1 - p / 100.0);
    s << "<line x1=\"" << left << "\" y1=\"" << y << "\" x2=\"" << left + plotW << "\" y2=\"" << y
      << "\" stroke=\"#ddd\"/>\n<text x=\"" << left - 8 << "\" y=\"" << y + 4 << "\" text-anchor=\"end\">"
      << p << " %</text>\n";
  }
  const double pad = many ? 3 : 10, barW = (groupW - 2 * pad) / std::max<size_t>(bots.size(), 1);
  const double inset = many ? 0.5 : 2, whisker = many ? 2.5 : 5;
  for (size_t li = 0; li < levels.size(); ++li) {
    const double gx = left + groupW * li + pad;
    s << "<text x=\"" << gx + (groupW - 2 * pad) / 2 << "\" y=\"" << top + plotH + 20
      << "\" text-anchor=\"middle\"" << (many ? " font-size=\"11\"" : "") << ">" << levels[li] + 1
      << "</text>\n";
    for (size_t bi = 0; bi < bots.size(); ++bi) {
      auto it = std::find_if(figures.begin(), figures.end(), [&](const LevelFigures& f) {
        return f.level == levels[li] && f.bot == bots[bi];
      });
      // A bot without figures for this level leaves its place empty, so the other bars keep their
      // position and colour.
      if (it == figures.end()) continue;
      const double x = gx + barW * bi, y = top + plotH * (1 - it->winRate), cx = x + barW / 2;
      const double yLow = top + plotH * (1 - it->winLow), yHigh = top + plotH * (1 - it->winHigh);
      s << "<rect x=\"" << x + inset << "\" y=\"" << y << "\" width=\"" << barW - 2 * inset << "\" height=\""
        << top + plotH - y << "\" fill=\"" << colours[bi % 3] << "\"><title>" << BotName(bots[bi])
        << ", level " << levels[li] + 1 << ": " << 100 * it->winRate << " % of " << it->plays
        << " plays</title></rect>\n"
        << "<path d=\"M" << cx << " " << yLow << "V" << yHigh << "M" << cx - whisker << " " << yLow << "h"
        << 2 * whisker << "M" << cx - whisker << " " << yHigh << "h" << 2 * whisker
        << "\" stroke=\"black\" stroke-width=\"" << (many ? 1 : 1.5) << "\" fill=\"none\"/>\n";
    }
  }
  s << "<line x1=\"" << left << "\" y1=\"" << top + plotH << "\" x2=\"" << left + plotW << "\" y2=\""
    << top + plotH << "\" stroke=\"black\"/>\n"
    << "<text x=\"" << left + plotW / 2 << "\" y=\"" << top + plotH + 42
    << "\" text-anchor=\"middle\">level</text>\n";
  for (size_t bi = 0; bi < bots.size(); ++bi) {
    const double x = left + 120 * bi, y = top + plotH + 58;
    s << "<rect x=\"" << x << "\" y=\"" << y - 10 << "\" width=\"12\" height=\"12\" fill=\""
      << colours[bi % 3] << "\"/><text x=\"" << x + 18 << "\" y=\"" << y << "\">" << BotName(bots[bi])
      << " bot</text>\n";
  }
  s << "</svg>\n";
  return s.str();
}

}  // namespace spindle
