// Inputs the fuzzers found that once crashed the game, each with what must happen instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/driver_fixture.h"

namespace spindle {
namespace {

using nlohmann::json;

// A parse error quotes the bytes it read, which may be half a character; answering it threw.
TEST(FuzzFindings, DriverAnswersCommandsThatAreNotUtf8WithOneValidLine) {
  const struct {
    const char* name;
    std::string line;
    std::string error;
  } cases[] = {
      {"half a character in a string", "{\"cmd\":\"\xe2\x80\"}", "malformed command"},
      {"a stray byte outside a string", "{\"cmd\":\"state\"\xff}", "malformed command"},
      {"a byte-order mark", "\xef\xbb\xbf{\"cmd\":\x93state\x94}", "malformed command"},
  };
  HeadlessOptions options;
  Driver driver(options);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string answer;
    ASSERT_NO_THROW(answer = driver.Handle(c.line));
    EXPECT_EQ(answer.find('\n'), std::string::npos);
    const json parsed = json::parse(answer, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << answer;
    EXPECT_NE(parsed.value("error", "").find(c.error), std::string::npos) << answer;
  }
  // The driver goes on answering.
  EXPECT_TRUE(json::parse(driver.Handle(R"({"cmd":"state"})")).is_object());
}

class FuzzFindingsLevels : public testing::DriverTest {};

// A number too large for a double is well-formed JSON the reader refuses with another kind of
// error than a syntax error; it escaped the loader and ended the game.
TEST_F(FuzzFindingsLevels, ANumberBeyondADoubleIsAnErrorLineAndNoLevelsLoad) {
  for (const char* number : {"1e400", "-1e400"}) {
    SCOPED_TRACE(number);
    ASSERT_NO_THROW(
        LaunchText(std::string(R"([{"LevelNumber": )") + number +
                   R"(, "Colors": ["Red","Blue"], "MaxMoves": 5, "Balls": [], "WinConditions": []}])"));
    const auto lines = Log();
    const bool reported = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("could not be read") != std::string::npos && l.find("1e400") != std::string::npos;
    });
    EXPECT_TRUE(reported) << ::testing::PrintToString(lines);
    EXPECT_FALSE(Play().levelsLoaded);
    EXPECT_EQ(Play().levelCount(), 0);
  }
}

}  // namespace
}  // namespace spindle
