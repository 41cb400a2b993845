// Saves under kills: the game is killed (SIGKILL) at random moments while it wins level after
// level, each win saving progress and results. Whatever the moment, the settings file must be a
// whole settings document that keeps everything an earlier launch saved, and the next launch
// must read it without a word.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "hosts/common/file_settings_store.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Driver commands that win level 1 `wins` times: each time a fresh board with three reds a swipe
// lines up in tower 0 (which faces the camera), a score of its own, the swipe, and the game-over
// screen, which saves the level states and the high-score table.
std::string WinLoop(int wins) {
  json towers = LayoutTowers({{{4, 0}, "Red"}, {{5, 0}, "Red"}, {{7, 0}, "Red"}});
  std::string out = json{{"cmd", "advance"}, {"frames", 1}}.dump() + "\n";
  for (int i = 0; i < wins; ++i) {
    for (const json& cmd : {
             json{{"cmd", "set"}, {"field", "level_id"}, {"value", 0}},
             json{{"cmd", "call"}, {"method", "CreateNewGrid"}},
             json{{"cmd", "advance"}, {"seconds", 2.3}},
             json{{"cmd", "set_tags"}, {"towers", towers}},
             json{{"cmd", "advance"}, {"frames", 1}},
             json{{"cmd", "set"}, {"field", "gameState"}, {"value", true}},
             json{{"cmd", "set"}, {"field", "moveCount"}, {"value", 0}},
             json{{"cmd", "set"}, {"field", "currentPoints"}, {"value", 100 + 10 * i}},
             json{{"cmd", "swipe"}, {"row", 7}, {"col", 0}, {"dir", "down"}},
             json{{"cmd", "advance"}, {"seconds", 2.5}},
         })
      out += cmd.dump() + "\n";
  }
  return out;
}

// Starts the driver on these files with `commands` as its stdin; its answers are dropped.
pid_t StartDriver(const std::string& levels, const std::string& settings, const std::string& commands) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int in = open(commands.c_str(), O_RDONLY);
  const int out = open("/dev/null", O_WRONLY);
  if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(120);
  execl(SPINDLE_DRIVER_PATH, SPINDLE_DRIVER_PATH, "--levels", levels.c_str(), "--settings", settings.c_str(),
        static_cast<char*>(nullptr));
  _exit(121);
}

// What a check found wrong with the settings file after a kill, or "".
std::string Check(const std::string& text, const std::map<std::string, int>& before,
                  std::map<std::string, int>& now) {
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return "the file is not one whole JSON object";
  now.clear();
  for (const auto& [key, value] : doc.items()) {
    if (!value.is_number_integer()) return "a value is not an integer: " + key;
    now[key] = value.get<int>();
  }
  for (const auto& [key, value] : before)
    if (!now.count(key)) return "a key saved earlier is gone: " + key;
  // The best score and the first level's state only ever rise.
  for (const char* key : {"HighScore1", "LevelState_0"})
    if (before.count(key) && now.at(key) < before.at(key)) return std::string("went back: ") + key;
  return "";
}

TEST(SavesUnderKills, TheSettingsFileIsAlwaysAWholeSaveThatKeepsEarlierProgress) {
  TempDir dir;
  const std::string levels = dir.Write(
      "LevelsData.json",
      json::array({LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(),
                             json::array({{{"Ball", "Red"}, {"Cell", ""}, {"Need", 3}, {"Done", 0}}})),
                   LevelJson()})
          .dump());
  const std::string commands = dir.Write("commands.txt", WinLoop(200));
  const std::string settings = dir.File("settings.json");

  // The first launch runs until its first save: the moments below then span a few saves
  // whatever the speed of the build and the machine.
  auto launchStart = std::chrono::steady_clock::now();
  pid_t driver = StartDriver(levels, settings, commands);
  ASSERT_GT(driver, 0);
  while (!fs::exists(settings) && std::chrono::steady_clock::now() - launchStart < std::chrono::seconds(60))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const auto firstSave =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - launchStart);
  ASSERT_TRUE(fs::exists(settings)) << "no save within a minute";

  // A fixed seed for the moments, so a failure can be run again; the budget bounds the test.
  const unsigned seed = 20261223;
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> killAfterMs(0, 4 * firstSave.count());
  const auto budget = std::chrono::seconds(4);
  const auto start = std::chrono::steady_clock::now();

  std::map<std::string, int> saved;  // what the file held after the last kill
  int kills = 0, killsMidSave = 0;
  for (bool first = true; first || std::chrono::steady_clock::now() - start < budget || kills < 5;
       first = false) {
    if (!first) {
      driver = StartDriver(levels, settings, commands);
      ASSERT_GT(driver, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
    }
    ASSERT_EQ(kill(driver, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(driver, &status, 0), driver);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the driver ended by itself (status " << status << ")";
    ++kills;
    SCOPED_TRACE("kill " + std::to_string(kills) + " (seed " + std::to_string(seed) + ")");

    // A temp file left behind means the kill came in the middle of a save.
    if (fs::exists(settings + ".tmp")) ++killsMidSave;
    for (const auto& entry : fs::directory_iterator(dir.File("")))
      ASSERT_EQ(entry.path().string().find(".corrupt"), std::string::npos) << entry.path();
    if (!fs::exists(settings)) {
      ASSERT_TRUE(saved.empty()) << "the settings file is gone";
      continue;
    }
    std::map<std::string, int> now;
    const std::string fault = Check(ReadAll(settings), saved, now);
    ASSERT_EQ(fault, "") << ReadAll(settings);

    Log log;
    FileSettingsStore next(settings, log);
    EXPECT_TRUE(log.Pending().empty()) << log.Pending().front().text;
    EXPECT_EQ(next.All(), now);
    saved = now;
  }
  std::cout << "[ kills ] " << kills << " kills within " << 4 * firstSave.count() << " ms of a launch, "
            << killsMidSave << " in the middle of a save; best score "
            << (saved.count("HighScore1") ? saved.at("HighScore1") : 0) << "\n";
  EXPECT_EQ(saved.count("LevelState_0") ? saved.at("LevelState_0") : -1, 2) << "the first level is won";
}

}  // namespace
}  // namespace spindle::testing
