#pragma once
// The command line of the desktop programs (the window and the screenshot tool): one parser,
// so that both take their options, and report mistakes, the same way.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "hosts/desktop/size_option.h"
#include "hosts/headless/tool_options.h"

namespace spindle::desktop {

/// An option that takes a value; `set` throws std::exception on a value it cannot take.
struct Option {
  const char* name;
  std::function<void(const std::string& value)> set;
};

/// Parses argv by `options`. `--help` or `-h` prints `usage` and exits 0; an unknown option,
/// a missing value or a value its option refuses prints why and the usage, and exits 2.
inline void ParseOptions(int argc, char** argv, const char* program, const char* usage,
                         std::initializer_list<Option> options) {
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s\n%s", program, why.c_str(), usage);
    std::exit(2);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      std::exit(0);
    }
    const Option* option = nullptr;
    for (const Option& o : options)
      if (a == o.name) option = &o;
    if (!option) fail("unknown option " + a);
    if (i + 1 >= argc) fail(a + " needs a value");
    try {
      option->set(argv[++i]);
    } catch (const std::exception&) {
      fail("bad value for " + a);
    }
  }
}

/// A whole number for --frames, --samples and the like: digits only, within [lo, hi].
inline long long WholeNumber(const std::string& v, long long lo, long long hi) {
  long long n = 0;
  if (!ParseIntOption(v, lo, hi, n)) throw std::out_of_range(v);
  return n;
}

/// A seed: digits only, any 64-bit value.
inline uint64_t Seed(const std::string& v) {
  uint64_t n = 0;
  if (!ParseSeedOption(v, n)) throw std::invalid_argument(v);
  return n;
}

}  // namespace spindle::desktop
