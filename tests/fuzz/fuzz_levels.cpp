// Fuzz target: the level file, from raw bytes, as the game loads and builds it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = spindle::fuzz::CheckLevelFile({reinterpret_cast<const char*>(data), size});
  if (!fault.empty()) {
    std::fprintf(stderr, "level file: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
