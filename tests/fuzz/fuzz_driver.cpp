// Fuzz target: the driver's command line on a live game, one session of commands per input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = spindle::fuzz::CheckDriverSession({reinterpret_cast<const char*>(data), size});
  if (!fault.empty()) {
    std::fprintf(stderr, "driver: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
