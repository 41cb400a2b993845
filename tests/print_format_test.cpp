// The page's own snprintf (hosts/web/print_format.h) against the C library's, on every form the
// page's code and its JSON library format with, and on the flags, widths and lengths around them.
#include "hosts/web/print_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace spindle::web {
namespace {

struct Both {
  std::string library, ours;
  int libraryCount = 0, ourCount = 0;
};

// Formats with both into a buffer of `size` bytes (0: no buffer).
Both Format(size_t size, const char* format, ...) {
  char a[64] = {}, b[64] = {};
  Both both;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  both.libraryCount = std::vsnprintf(size ? a : nullptr, size, format, args);
  both.ourCount = FormatText(size ? b : nullptr, size, format, copy);
  va_end(copy);
  va_end(args);
  both.library = a;
  both.ours = b;
  return both;
}

#define EXPECT_SAME(...)                                         \
  do {                                                           \
    const Both both = Format(__VA_ARGS__);                       \
    EXPECT_EQ(both.ours, both.library) << #__VA_ARGS__;          \
    EXPECT_EQ(both.ourCount, both.libraryCount) << #__VA_ARGS__; \
  } while (0)

TEST(PrintFormat, TheFormsThePageUses) {
  // The countdown, the state hash, the JSON writer's escapes and the JSON reader's error text.
  EXPECT_SAME(64, "%d:%02d", 4, 7);
  EXPECT_SAME(64, "%d:%02d", 0, 0);
  EXPECT_SAME(64, "%d:%02d", 123, 59);
  EXPECT_SAME(64, "%016llx", 0xfedcba9876543210ULL);
  EXPECT_SAME(64, "%016llx", 0x1ULL);
  EXPECT_SAME(64, "%016llx", 0ULL);
  EXPECT_SAME(64, "\\u%04x", 0x1f);
  EXPECT_SAME(64, "\\u%04x\\u%04x", 0xd83d, 0xde00);
  EXPECT_SAME(64, "<U+%.4X>", static_cast<unsigned char>(0x0a));
  EXPECT_SAME(64, "%.2hhX", static_cast<unsigned char>(0xab));
}

TEST(PrintFormat, FlagsWidthsPrecisionsAndLengths) {
  EXPECT_SAME(64, "[%5d|%-5d|%05d|%+d|% d|%.3d|%8.3d|%-8.3d|%.0d]", 42, 42, 42, 42, 42, 42, 42, 42, 0);
  EXPECT_SAME(64, "[%05d|%+05d|% 5d|%-+5d]", -42, 42, 42, 42);
  EXPECT_SAME(64, "[%08.3d|%-08d|%08.3x|%#06x]", 42, 42, 0xabu, 0xabu);
  EXPECT_SAME(64, "[%d|%d|%i]", INT_MIN, INT_MAX, -1);
  EXPECT_SAME(64, "[%u|%x|%X|%#x|%#X|%#x]", 4294967295u, 0xbeefu, 0xbeefu, 0xbeefu, 0xbeefu, 0u);
  EXPECT_SAME(64, "[%lld|%lld|%llu]", LLONG_MIN, LLONG_MAX, ULLONG_MAX);
  EXPECT_SAME(64, "[%ld|%lu|%zu|%hd|%hu|%hhd|%hhu]", -7L, 7UL, sizeof(int), 70000, 70000u, 300, 300u);
  EXPECT_SAME(64, "[%*d|%-*d|%.*d|%*d]", 6, 12, 6, 12, 4, 12, -6, 12);
  EXPECT_SAME(64, "[%c|%3c|%-3c|%%|%s|%8s|%-8s|%.2s|%.*s]", 'a', 'b', 'c', "text", "right", "left", "cut", 1,
              "one");
}

TEST(PrintFormat, ACutOffTextStillCountsAndEnds) {
  EXPECT_SAME(5, "%d:%02d", 1234, 5);
  EXPECT_SAME(1, "%s", "nothing fits");
  EXPECT_SAME(0, "%016llx", 0xabcULL);
  EXPECT_SAME(8, "abcdefghij");
}

TEST(PrintFormat, AnotherConversionIsAnError) {
  char out[32] = "unchanged";
  EXPECT_EQ(PrintFormat(out, sizeof out, "x=%f", 1.5), -1);
  EXPECT_STREQ(out, "x=");
  EXPECT_EQ(PrintFormat(out, sizeof out, "%p", static_cast<void*>(out)), -1);
}

}  // namespace
}  // namespace spindle::web
