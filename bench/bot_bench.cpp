// Level bots: whole greedy plays of level 1 through the real game. Level 1 is the recorded
// campaign's (tests/fixtures/campaign_40.json), on which the figures before and after the rules'
// rework were measured: the shipped file is tuned anew from time to time.
// Goals: 1,000 greedy plays of level 1 in at most 2 s of wall time on a 15-core machine (all
// cores as worker processes), and at least 100 plays per second per core. Both benchmarks
// report plays per second per core and the share of the time spent in the bot's own choice.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>

#include "hosts/headless/bot.h"
#include "hosts/headless/simulate.h"

namespace spindle {
namespace {

/// The recorded campaign's level file.
std::string CampaignText() { return LevelsTextOf(PlayOptions{.levelsFile = SPINDLE_BENCH_CAMPAIGN}); }

/// One greedy play of the recorded campaign's level 1 per iteration, on one core.
void BM_GreedyPlayOfLevel1(benchmark::State& state) {
  double choice = 0, total = 0;
  int play = 0, wins = 0;
  const std::string levels = CampaignText();  // read once
  for (auto _ : state) {
    PlayOptions o;
    o.levelsText = levels;
    o.seed = PlaySeed(1, 0, play++);
    const PlayResult r = PlayLevel(o);
    choice += r.choiceSeconds;
    total += r.totalSeconds;
    wins += r.won;
    benchmark::DoNotOptimize(r.score);
  }
  state.counters["plays_per_s_per_core"] =
      benchmark::Counter(static_cast<double>(play), benchmark::Counter::kIsRate);
  state.counters["choice_share"] = total > 0 ? choice / total : 0;
  state.counters["win_rate"] = play ? static_cast<double>(wins) / play : 0;
}
BENCHMARK(BM_GreedyPlayOfLevel1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

/// 1,000 greedy plays of level 1 spread over one worker process per core, as `simulate` runs them.
void BM_ThousandGreedyPlaysOnAllCores(benchmark::State& state) {
  const int cores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  std::vector<PlayTask> tasks;
  for (int p = 0; p < 1000; ++p) tasks.push_back(PlayTask{BotKind::Greedy, 0, p});
  double choice = 0, total = 0, wall = 0;
  const std::string campaign = CampaignText();
  for (auto _ : state) {
    SimulateOptions o;
    o.seed = 1;
    o.jobs = cores;
    o.levelsText = campaign;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<PlayRecord> records = RunPlays(o, tasks, nullptr, nullptr);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const PlayRecord& r : records) {
      choice += r.result.choiceSeconds;
      total += r.result.totalSeconds;
    }
    if (records.size() != tasks.size()) state.SkipWithError("not every play came back");
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["cores"] = cores;
  state.counters["wall_s_per_1000"] = wall / runs;
  state.counters["plays_per_s_per_core"] = total > 0 ? 1000.0 * runs / total : 0;
  state.counters["choice_share"] = total > 0 ? choice / total : 0;
}
BENCHMARK(BM_ThousandGreedyPlaysOnAllCores)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace spindle
