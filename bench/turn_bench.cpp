// One whole turn (the swipe, the swap, the clearing, settling, refill and any cascade, every
// frame of it at 1/60 s) and the start-grid fix of a fresh board.
// Goal: a whole turn in at most 0.5 ms of CPU, so a bot can play a level a thousand times in seconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "game/play/play_state.h"
#include "hosts/headless/driver.h"

namespace spindle {
namespace {

using nlohmann::json;

const char* const kPattern[] = {"Red", "Blue", "Green", "Yellow"};

/// A level that never ends: many moves, a condition no turn meets.
std::string LevelFile() {
  const auto path = std::filesystem::temp_directory_path() / "spindle-turn-bench-levels.json";
  const json levels =
      json::array({json{{"LevelNumber", 1},
                        {"Colors", {"Red", "Blue", "Green", "Yellow"}},
                        {"MaxMoves", 1000000},
                        {"Balls", json::array()},
                        {"WinConditions", {{{"Ball", "Purple"}, {"Cell", ""}, {"Need", 1000000}}}}}});
  std::ofstream(path) << levels.dump();
  return path.string();
}

Driver MakeDriver() {
  HeadlessOptions o;
  o.seed = 11;
  o.levelsFile = LevelFile();
  return Driver(o);
}

void Frames(Driver& d, int n) {
  for (int i = 0; i < n; ++i) d.game().Step();
}

/// The tower whose low spheres face the camera, so that the driver can swipe them.
int FrontColumn(Driver& d) {
  for (int c = 0; c < 8; ++c)
    if (!d.Command({{"cmd", "swipe"}, {"row", 3}, {"col", c}, {"dir", "left"}, {"pixels", 10}})
             .contains("error"))
      return c;
  return 0;
}

/// No two alike side by side, except the front tower's Red, Red, Blue, Red from the bottom:
/// swiping its row 3 down makes one line of three.
void Paint(Driver& d, int front) {
  json towers = json::array();
  for (int c = 0; c < 8; ++c) {
    json t = json::array();
    for (int r = 0; r < 11; ++r) t.push_back(kPattern[((c - front + 8) % 8 + 2 * r) % 4]);
    towers.push_back(t);
  }
  towers[static_cast<size_t>(front)][1] = "Red";
  towers[static_cast<size_t>(front)][2] = "Blue";
  towers[static_cast<size_t>(front)][3] = "Red";
  d.Command({{"cmd", "set_tags"}, {"towers", towers}});
}

void BM_WholeTurn(benchmark::State& state) {
  Driver d = MakeDriver();
  d.Command({{"cmd", "advance"}, {"frames", 1}});
  d.Command({{"cmd", "call"}, {"method", "CreateNewGrid"}});
  d.Command({{"cmd", "advance"}, {"seconds", 5.0}});
  play::PlayState& play = d.game().play();
  const int front = FrontColumn(d);
  play.inputOpen = true;
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Paint(d, front);
    d.game().world().log.Take();
    state.ResumeTiming();

    d.Command({{"cmd", "swipe"}, {"row", 3}, {"col", front}, {"dir", "down"}});
    Frames(d, 30);  // the swap and the wait before its check
    frames += 36;
    int guard = 0;
    while ((play.match.turn.busy || play.match.turn.swapOpen) && ++guard < 100000) {
      d.game().Step();
      ++frames;
    }
  }
  state.counters["frames/turn"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeTurn)->Unit(benchmark::kMicrosecond);

void BM_StartGridFix(benchmark::State& state) {
  Driver d = MakeDriver();
  d.Command({{"cmd", "advance"}, {"frames", 1}});
  rules::Match& match = d.game().play().match;
  for (auto _ : state) {
    state.PauseTiming();
    match.ClearGrid();
    Frames(d, 1);
    match.StartNewBoard();
    Frames(d, 61);  // the fresh board stands, every sphere in the template's colour
    d.game().world().log.Take();
    state.ResumeTiming();

    match.FixStartGrid();

    state.PauseTiming();
    Frames(d, 70);  // the fixer's own call, on a board already fixed
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartGridFix)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace spindle
