// Fuzz target: the settings store's text, as the settings file and as the localStorage value.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/fuzz/fuzz_checks.h"

namespace {

namespace fs = std::filesystem;

// A directory of its own for each input (libFuzzer's exit runs no clean-up), in memory where
// there is a tmpfs, since every save syncs to disk.
class InputDir {
 public:
  InputDir() {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "spindle-fuzz-settings-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~InputDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string fault;
  {
    InputDir dir;
    fault = spindle::fuzz::CheckSettingsFile(text, dir.path);
  }
  if (fault.empty()) fault = spindle::fuzz::CheckSettingsValue(text);
  if (!fault.empty()) {
    std::fprintf(stderr, "settings: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
