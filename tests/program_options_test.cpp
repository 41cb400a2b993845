// The desktop programs' command line: one parser for the window and the screenshot tool.
#include "hosts/desktop/program_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spindle::desktop {
namespace {

struct Parsed {
  std::string levels;
  uint64_t seed = 0;
  int width = 0, height = 0;
};

Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "program");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  Parsed p;
  ParseOptions(static_cast<int>(argv.size()), argv.data(), "program", "usage: program [options]\n",
               {Option{"--levels", [&](const std::string& v) { p.levels = v; }},
                Option{"--seed", [&](const std::string& v) { p.seed = Seed(v); }},
                Option{"--size", [&](const std::string& v) { ParseSize(v, p.width, p.height); }}});
  return p;
}

TEST(ProgramOptionsTest, EachOptionSetsItsValue) {
  const Parsed p = Parse({"--seed", "18446744073709551615", "--levels", "mine.json", "--size", "540x960"});
  EXPECT_EQ(p.seed, 18446744073709551615ull);
  EXPECT_EQ(p.levels, "mine.json");
  EXPECT_EQ(p.width, 540);
  EXPECT_EQ(p.height, 960);
}

TEST(ProgramOptionsTest, MistakesAreNamedAndExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--bogus"}, "program: unknown option --bogus"},
      {{"--levels"}, "program: --levels needs a value"},
      {{"--seed", "-1"}, "program: bad value for --seed"},
      {{"--seed", "12abc"}, "program: bad value for --seed"},
      {{"--seed", "99999999999999999999"}, "program: bad value for --seed"},
      {{"--seed", "0x10"}, "program: bad value for --seed"},
      {{"--seed", "+5"}, "program: bad value for --seed"},
      {{"--size", "0x10"}, "program: bad value for --size"},
      {{"--size", "10x10abc"}, "program: bad value for --size"},
      {{"--size", "10abcx10"}, "program: bad value for --size"},
      {{"--size", " 10x10"}, "program: bad value for --size"},
      {{"--size", "10x+10"}, "program: bad value for --size"},
      {{"--size", "10x8193"}, "program: bad value for --size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    EXPECT_EXIT(Parse(c.args), ::testing::ExitedWithCode(2), c.says);
  }
}

TEST(ProgramOptionsTest, HelpPrintsTheUsageAndExitsWithZero) {
  EXPECT_EXIT(Parse({"--help"}), ::testing::ExitedWithCode(0), "");
}

TEST(ProgramOptionsTest, WholeNumbersAreDigitsWithinTheirRange) {
  EXPECT_EQ(WholeNumber("-1", -1, 10), -1);
  EXPECT_EQ(WholeNumber("10", -1, 10), 10);
  for (const char* bad : {"11", "-2", "3.5", "", "x", "5x", " 5", "+5", "-"})
    EXPECT_ANY_THROW(WholeNumber(bad, -1, 10)) << bad;
}

}  // namespace
}  // namespace spindle::desktop
