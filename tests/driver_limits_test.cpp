// What one driver line may cost: how deep it nests, how long it is, and how much memory it may
// take. Each of these answers an error and the driver goes on.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/json.h"
#include "tests/driver_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define SPINDLE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPINDLE_ASAN 1
#endif
#endif

namespace spindle::testing {
namespace {

std::string Nested(int depth, const std::string& open, const std::string& close) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

class DriverLimitsTest : public DriverTest {
 protected:
  void SetUp() override { Launch(json::array({LevelJson()})); }
  json Handled(const std::string& line) {
    std::string answer;
    EXPECT_NO_THROW(answer = driver->Handle(line));
    return json::parse(answer, nullptr, false);
  }
};

TEST_F(DriverLimitsTest, ACommandNestedTooDeepIsRefusedAndTheDriverGoesOn) {
  const int limit = kRecordMaxDepth;
  const std::string tooDeep = "the command is nested more than " + std::to_string(limit) + " levels deep";
  const struct {
    const char* name;
    std::string line;
    std::string error;  // "" for no depth error (the command's own answer)
  } cases[] = {
      // Once the state's error text wrote the unknown part, and the drag copied its point.
      {"state fields 60,000 deep", "{\"cmd\":\"state\",\"fields\":" + Nested(60000, "[", "]") + "}", tooDeep},
      {"a drag from 60,000 deep", "{\"cmd\":\"drag\",\"from\":" + Nested(60000, "[", "]") + ",\"to\":[1,1]}",
       tooDeep},
      {"objects 60,000 deep", "{\"cmd\":\"log\",\"x\":" + Nested(60000, "{\"a\":", "}") + "}", tooDeep},
      {"unclosed, 60,000 deep", "{\"cmd\":\"log\",\"x\":" + std::string(60000, '['), tooDeep},
      {"one past the limit", "{\"cmd\":\"log\",\"x\":" + Nested(limit, "[", "]") + "}", tooDeep},
      {"at the limit", "{\"cmd\":\"log\",\"x\":" + Nested(limit - 1, "[", "]") + "}", ""},
      {"brackets in a text do not count", "{\"cmd\":\"log\",\"x\":\"" + std::string(100, '[') + "\"}", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const json answer = Handled(c.line);
    ASSERT_TRUE(answer.is_object());
    if (c.error.empty())
      EXPECT_FALSE(answer.contains("error")) << answer.dump();
    else
      EXPECT_EQ(answer.value("error", ""), c.error);
    EXPECT_EQ(Handled("{\"cmd\":\"advance\",\"frames\":1}").value("ok", false), true);
  }
}

TEST_F(DriverLimitsTest, ALineLongerThanTheLimitIsRefusedAndOneAtTheLimitIsRead) {
  const std::string head = "{\"cmd\":\"log\",\"x\":\"", tail = "\"}";
  const auto line = [&](size_t bytes) {
    return head + std::string(bytes - head.size() - tail.size(), 'a') + tail;
  };
  EXPECT_FALSE(Handled(line(kCommandMaxBytes)).contains("error"));
  EXPECT_EQ(Handled(line(kCommandMaxBytes + 1)).value("error", ""),
            "the command is longer than " + std::to_string(kCommandMaxBytes) + " bytes");
  EXPECT_EQ(json::parse(CommandTooLongAnswer()), Handled(line(kCommandMaxBytes + 1)));
}

TEST(ReadCommandLine, KeepsNoMoreOfALineThanOneBytePastTheLimit) {
  const std::string longLine(kCommandMaxBytes + 1000, 'a');
  std::istringstream in("first\n\n" + longLine + "\nlast");
  std::vector<std::string> lines;
  for (std::string line; ReadCommandLine(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "first");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], std::string(kCommandMaxBytes + 1, 'a'));
  EXPECT_EQ(lines[3], "last");
  std::istringstream empty("");
  std::string line = "left over";
  EXPECT_FALSE(ReadCommandLine(empty, line));
}

/// Runs `command` through a shell; its stdout, its stderr and its exit status.
struct ToolRun {
  std::string out, err;
  int status;
};
ToolRun RunShell(const std::string& command, const TempDir& dir) {
  const std::string err = dir.File("stderr.txt");
  FILE* p = popen((command + " 2>" + err).c_str(), "r");
  if (!p) return {"", "", -1};
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  const int status = pclose(p);
  std::ifstream in(err);
  std::ostringstream errText;
  errText << in.rdbuf();
  return {out, errText.str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(DriverProgram, AnswersAHugeLineWithAnErrorAndReadsTheNext) {
  TempDir dir;
  // Five times the limit: a line kept whole was read (and at 100 MB cost gigabytes).
  {
    std::ofstream commands(dir.File("commands.txt"), std::ios::binary);
    commands << "{\"cmd\":\"log\",\"x\":\"" << std::string(5 * kCommandMaxBytes, 'a')
             << "\"}\n{\"cmd\":\"hash\"}\n";
  }
  const ToolRun run = RunShell(std::string(SPINDLE_DRIVER_PATH) + " < " + dir.File("commands.txt"), dir);
  EXPECT_EQ(run.status, 0);
  std::istringstream answers(run.out);
  std::string tooLong, hash, more;
  std::getline(answers, tooLong);
  std::getline(answers, hash);
  EXPECT_EQ(tooLong, CommandTooLongAnswer());
  EXPECT_EQ(json::parse(hash).value("ok", false), true) << hash;
  EXPECT_FALSE(std::getline(answers, more));
}

TEST(DriverProgram, RefusesOptionValuesOutsideTheirForm) {
  TempDir dir;
  const struct {
    const char* args;
    const char* says;  // "" for a value taken
  } cases[] = {
      {"--seed -1", "bad value for --seed"},
      {"--seed 1abc", "bad value for --seed"},
      {"--seed 0x10", "bad value for --seed"},
      {"--seed ' 5'", "bad value for --seed"},
      {"--seed 18446744073709551616", "bad value for --seed"},
      {"--seed 18446744073709551615", ""},
      {"--dt 1e-30", "bad value for --dt"},
      {"--dt 0.00009", "bad value for --dt"},
      {"--dt 1.5", "bad value for --dt"},
      {"--dt nan", "bad value for --dt"},
      {"--dt 0.05s", "bad value for --dt"},
      {"--dt 0x1p-4", "bad value for --dt"},
      {"--dt 0.0001", ""},
      {"--dt 1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunShell(std::string(SPINDLE_DRIVER_PATH) + " " + c.args + " < /dev/null", dir);
    EXPECT_EQ(run.status, *c.says ? 2 : 0);
    EXPECT_EQ(run.err, *c.says ? std::string("spindle driver: ") + c.says + "\n" : "");
  }
}

#ifndef SPINDLE_ASAN  // the address sanitizer cannot run under a limit on the address space
/// In a child process whose address space is held to what it uses now and `room` bytes more,
/// `work` runs and its text comes back (or "died" when the child did not end by itself).
std::string UnderMemoryLimit(size_t room, const std::function<std::string()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
    const rlimit l{limit, limit};
    setrlimit(RLIMIT_AS, &l);
    try {
      const std::string text = work();
      _exit(write(fds[1], text.data(), text.size()) < 0 ? 3 : 0);
    } catch (...) {
      _exit(4);  // never back into the test runner
    }
  }
  close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "died";
}
#endif

TEST_F(DriverLimitsTest, ACommandThatNeedsMoreMemoryThanThereIsAnswersAnError) {
#ifdef SPINDLE_ASAN
  GTEST_SKIP() << "the address sanitizer cannot run under a limit on the address space";
#else
  // A million values within the length limit: some 50 MB to read, with 16 MB to spare.
  std::string fields = "{\"cmd\":\"state\",\"fields\":[0";
  while (fields.size() + 4 < kCommandMaxBytes) fields += ",0";
  fields += "]}";
  const std::string answers = UnderMemoryLimit(16 << 20, [&] {
    const std::string first = driver->Handle(fields);
    return first + "\n" + driver->Handle("{\"cmd\":\"hash\"}");
  });
  EXPECT_EQ(answers.substr(0, answers.find('\n')),
            R"({"error":"the command cannot be read: there is not enough memory"})");
  EXPECT_NE(answers.find("\"hash\""), std::string::npos) << answers;
  // The level file's reader, too, says so instead of ending the program.
  const std::string levels = UnderMemoryLimit(16 << 20, [&] {
    std::string error;
    const std::optional<JsonTree> tree = ParseJsonTree(fields, error);
    return tree ? "read" : error;
  });
  EXPECT_EQ(levels, kOutOfMemoryText);
#endif
}

}  // namespace
}  // namespace spindle::testing
