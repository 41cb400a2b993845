// spindle_soak: a long session of bot play with the board's rules checked after every turn.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/headless/soak.h"
#include "hosts/headless/tool_options.h"

using namespace spindle;

namespace {

int Usage(const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "soak: %s\n", why.c_str());
  std::fprintf(stderr, "usage: soak [--turns N] [--levels FILE] [--seed S]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long long turns = 1000, seed = 1;
  std::string levels = std::string(SPINDLE_SOURCE_ASSETS) + "/LevelsData.json";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      Usage("");
      return 0;
    }
    if (a != "--turns" && a != "--levels" && a != "--seed") return Usage("unknown option " + a);
    if (i + 1 >= argc) return Usage(a + " needs a value");
    const std::string v = argv[++i];
    if (a == "--levels") levels = v;
    if (a == "--turns" && !ParseIntOption(v, 1, 100'000'000, turns))
      return Usage("--turns takes 1 to 100000000");
    if (a == "--seed" && !ParseIntOption(v, 0, INT64_MAX, seed))
      return Usage("--seed takes a non-negative integer");
  }
  SoakOptions options;
  options.turns = static_cast<int>(turns);
  options.seed = static_cast<uint64_t>(seed);
  // The given (or shipped) levels, then the soak's own, heavy with ice balls and trap cells.
  options.levelFiles = {levels, SPINDLE_SOAK_LEVELS};
  const bool bar = isatty(STDERR_FILENO);
  const auto start = std::chrono::steady_clock::now();
  options.onTurn = [&](int turn) {
    if (bar && (turn % 50 == 0 || turn == options.turns))
      std::fprintf(stderr, "\rsoak: %d/%d turns", turn, options.turns);
  };
  const SoakReport r = RunSoak(options);
  if (bar) std::fprintf(stderr, "\n");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "soak: %d turns (%lld asked), %d games started, %d won, %d lost, %d swipes refused by the game\n",
      r.turns, turns, r.levelsStarted, r.wins, r.losses, r.refusedSwipes);
  std::printf(
      "soak: %lld frames of game time in %.1f s; live heap %zu bytes at the start, %zu halfway, %zu at the "
      "end\n",
      static_cast<long long>(r.frames), seconds, r.memoryFirst, r.memoryMiddle, r.memoryLast);
  if (!r.fault.empty()) {
    std::printf("soak: RULE BROKEN at turn %d (seed %lld, %s, level %d, %s bot): %s\n", r.faultTurn, seed,
                r.faultLevelFile.c_str(), r.faultLevel + 1, r.faultBot.c_str(), r.fault.c_str());
    std::printf("soak: replay it with: ./spindle soak --seed %lld --turns %d%s%s\n", seed, r.faultTurn,
                levels == std::string(SPINDLE_SOURCE_ASSETS) + "/LevelsData.json" ? "" : " --levels ",
                levels == std::string(SPINDLE_SOURCE_ASSETS) + "/LevelsData.json" ? "" : levels.c_str());
    return 1;
  }
  std::printf("soak: every rule held\n");
  return 0;
}
