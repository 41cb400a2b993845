// Reading the level file we ship, as the game does at start (its start boards dealt until one
// plays) and as `levels check` does: the page carries it without
// whitespace inside its code, the other hosts read it from disk as written.
// Goal: the read costs little next to the page's first frame (a few milliseconds in the page).
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "game/levels/level_check.h"
#include "scene/scene_values.h"

namespace spindle {
namespace {

std::string ShippedLevelFile() {
  std::ifstream in(std::string(SPINDLE_SOURCE_ASSETS) + "/LevelsData.json", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ReadLevels(benchmark::State& state, const std::string& text,
                StartDeals deals = StartDeals::UntilOnePlays) {
  const BoardShape shape{scene::kRows, scene::kTowers};
  if (!ReadLevelFile(text, shape, deals).sound()) state.SkipWithError("the shipped level file has problems");
  for (auto _ : state) {
    LevelFileReading reading = ReadLevelFile(text, shape, deals);
    benchmark::DoNotOptimize(reading);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

/// Without whitespace, as the page carries it.
void BM_ReadLevelFile(benchmark::State& state) {
  static const std::string text = nlohmann::json::parse(ShippedLevelFile()).dump();
  ReadLevels(state, text);
}
BENCHMARK(BM_ReadLevelFile)->Unit(benchmark::kMicrosecond);

/// As written on disk, with its indentation.
void BM_ReadLevelFileAsWritten(benchmark::State& state) {
  static const std::string text = ShippedLevelFile();
  ReadLevels(state, text);
}
BENCHMARK(BM_ReadLevelFileAsWritten)->Unit(benchmark::kMicrosecond);

/// As `levels check` reads it: every level's start board dealt kStartDeals times.
void BM_CheckLevelFile(benchmark::State& state) {
  static const std::string text = ShippedLevelFile();
  ReadLevels(state, text, StartDeals::All);
}
BENCHMARK(BM_CheckLevelFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace spindle
