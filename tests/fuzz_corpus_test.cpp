// Every input in tests/fuzz/corpus/ (the fuzzers' seeds and each input a fuzzer once found
// failing) replayed through the same checks the fuzz targets make, in the ordinary test build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/driver_fixture.h"
#include "tests/fuzz/fuzz_checks.h"

namespace spindle {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CorpusOf(const std::string& target) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(SPINDLE_FUZZ_CORPUS) / target))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzCorpus, EveryStoredInputIsHandledSoundly) {
  testing::TempDir dir;
  const struct {
    const char* target;
    std::function<std::string(std::string_view)> check;
  } targets[] = {
      {"levels", fuzz::CheckLevelFile},
      {"settings",
       [&](std::string_view text) {
         const std::string file = fuzz::CheckSettingsFile(text, dir.File(""));
         return file.empty() ? fuzz::CheckSettingsValue(text) : file;
       }},
      {"driver", fuzz::CheckDriverSession},
  };
  for (const auto& t : targets) {
    const auto files = CorpusOf(t.target);
    EXPECT_GE(files.size(), 5u) << t.target << " has too few seeds to start a fuzzer from";
    for (const fs::path& file : files) {
      SCOPED_TRACE(file.string());
      std::string fault;
      EXPECT_NO_THROW(fault = t.check(fuzz::detail::ReadAll(file)));
      EXPECT_EQ(fault, "");
    }
  }
}

}  // namespace
}  // namespace spindle
