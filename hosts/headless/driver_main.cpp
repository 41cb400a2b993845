// The headless driver: JSON commands on stdin, one JSON answer per line on stdout.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "hosts/headless/driver.h"
#include "hosts/headless/driver_support.h"
#include "hosts/headless/tool_options.h"

namespace {

void Usage() {
  std::cerr << "usage: spindle driver [--seed N] [--levels FILE] [--settings FILE] [--dt S] [--ad-unit ID] "
               "[--fail-ads] [--guide] [--no-reshuffle]\n";
}

}  // namespace

int main(int argc, char** argv) {
  spindle::HeadlessOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        Usage();
        std::exit(2);
      }
      return argv[++i];
    };
    try {
      if (a == "--seed") {
        if (!spindle::ParseSeedOption(next(), o.seed)) throw std::invalid_argument("seed");
      } else if (a == "--levels") {
        o.levelsFile = next();
      } else if (a == "--settings") {
        o.settingsFile = next();
      } else if (a == "--dt") {
        double dt = 0.0;
        if (!spindle::ParseNumberOption(next(), spindle::driver::kFrameTimes.lo,
                                        spindle::driver::kFrameTimes.hi, dt))
          throw std::invalid_argument("dt");
        o.dt = static_cast<float>(dt);
      } else if (a == "--ad-unit") {
        o.adUnitId = next();
      } else if (a == "--fail-ads") {
        o.failAdLoads = true;
      } else if (a == "--guide") {
        o.guide = true;
      } else if (a == "--no-reshuffle") {
        o.reshuffle = false;
      } else {
        Usage();
        return 2;
      }
    } catch (const std::exception&) {
      std::cerr << "spindle driver: bad value for " << a << "\n";
      return 2;
    }
  }
  spindle::Driver driver(o);
  std::string line;
  while (spindle::ReadCommandLine(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::cout << driver.Handle(line) << '\n' << std::flush;
  }
  return 0;
}
