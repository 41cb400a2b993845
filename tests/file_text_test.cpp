// Reading a text file whole: a regular file up to its size limit, and nothing else.
#include "hosts/common/file_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

TEST(ReadRegularFile, ReadsARegularFileUpToItsLimitAndRefusesAnythingElse) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("folder"));
  std::filesystem::create_symlink(dir.Write("target", "0123456789"), dir.File("link"));
  const struct {
    const char* name;
    std::string path;
    size_t limit;
    std::optional<std::string> text;
    FileRefusal why = FileRefusal::CannotOpen;
  } cases[] = {
      {"under its limit", dir.Write("a", "0123456789"), 11, "0123456789"},
      {"at its limit", dir.Write("b", "0123456789"), 10, "0123456789"},
      {"one byte over", dir.Write("c", "0123456789"), 9, std::nullopt, FileRefusal::TooLarge},
      {"empty", dir.Write("d", ""), 0, ""},
      {"through a link", dir.File("link"), 10, "0123456789"},
      {"missing", dir.File("none"), 10, std::nullopt, FileRefusal::CannotOpen},
      {"a directory", dir.File("folder"), 10, std::nullopt, FileRefusal::Directory},
      {"a pipe without a writer", fifo, 10, std::nullopt, FileRefusal::NotRegular},
      {"a device without end", "/dev/zero", 10, std::nullopt, FileRefusal::NotRegular},
      {"an empty device", "/dev/null", 10, std::nullopt, FileRefusal::NotRegular},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileRefusal why = FileRefusal::CannotRead;
    EXPECT_EQ(ReadRegularFile(c.path, c.limit, why), c.text);
    if (!c.text) {
      EXPECT_EQ(why, c.why);
    }
  }
}

TEST(ReadRegularFile, AFileWhoseSizeSaysNothingIsReadToItsEndOrCutAtItsLimit) {
  // Files of the kernel's own tell a size of 0 and hold more.
  FileRefusal why = FileRefusal::CannotRead;
  const std::optional<std::string> status = ReadRegularFile("/proc/self/status", 1 << 20, why);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("Name:"), std::string::npos);
  EXPECT_EQ(ReadRegularFile("/proc/self/status", 10, why), std::nullopt);
  EXPECT_EQ(why, FileRefusal::TooLarge);
}

}  // namespace
}  // namespace spindle::testing
