// Saves under kills: the game is killed (SIGKILL) inside its saves, at each step of one, while it
// wins level after level, each win saving progress and results. Wherever the kill comes, the
// settings file must be a whole settings document that keeps everything an earlier launch saved,
// and the next launch must read it without a word.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "game/play/progress.h"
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

// Driver commands that win the first `wins` levels in turn: each time a fresh board with three
// reds a swipe lines up in tower 0 (which faces the camera), a score above `points` and every
// earlier one, the swipe, and the game-over screen. A first win saves the level states, and
// every game over the high-score table, which each score enters.
std::string WinLoop(int wins, int points) {
  json towers = LayoutTowers({{{4, 0}, "Red"}, {{5, 0}, "Red"}, {{7, 0}, "Red"}});
  std::string out = json{{"cmd", "advance"}, {"frames", 1}}.dump() + "\n";
  for (int i = 0; i < wins; ++i) {
    for (const json& cmd : {
             json{{"cmd", "set"}, {"field", "level_id"}, {"value", i}},
             json{{"cmd", "call"}, {"method", "CreateNewGrid"}},
             json{{"cmd", "advance"}, {"seconds", 2.3}},
             json{{"cmd", "set_tags"}, {"towers", towers}},
             json{{"cmd", "advance"}, {"frames", 1}},
             json{{"cmd", "set"}, {"field", "gameState"}, {"value", true}},
             json{{"cmd", "set"}, {"field", "moveCount"}, {"value", 0}},
             json{{"cmd", "set"}, {"field", "currentPoints"}, {"value", points + 10 * i}},
             json{{"cmd", "swipe"}, {"row", 7}, {"col", 0}, {"dir", "down"}},
             json{{"cmd", "advance"}, {"seconds", 2.5}},
         })
      out += cmd.dump() + "\n";
  }
  return out;
}

// A settings file that kills its process (SIGKILL, as a crash or a power cut would stop it) at
// one step of one save.
class KilledInSave final : public FileSettingsStore {
 public:
  KilledInSave(const std::string& path, Log& log, int save, SaveStep step)
      : FileSettingsStore(path, log), save_(save), step_(step) {}

 protected:
  void Reached(SaveStep step) override {
    if (saves == save_ && step == step_) raise(SIGKILL);
  }

 private:
  int save_;
  SaveStep step_;
};

// Runs the game in a child process on these files with `commands`, its settings file killing
// it in save `save` at `step`. A child that runs out of commands first ends with status 0.
pid_t LaunchKilledIn(const std::string& levels, const std::string& settings, const std::string& commands,
                     int save, FileSettingsStore::SaveStep step) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  HeadlessOptions options;
  options.levelsFile = levels;
  Driver driver(options, [=](const HeadlessOptions& o) {
    RunnerServices s = FileServices(nullptr)(o);
    s.openSettings = [=](Log& log) { return std::make_shared<KilledInSave>(settings, log, save, step); };
    return s;
  });
  std::istringstream lines(commands);
  for (std::string line; std::getline(lines, line);) driver.Handle(line);
  _exit(0);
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
  // The best score and the levels' states only ever rise.
  for (const auto& [key, value] : before)
    if ((key == "HighScore1" || key.rfind("LevelState_", 0) == 0) && now.at(key) < value)
      return "went back: " + key;
  // A won level's successor is open in the same save that completes it.
  for (int i = 0; now.count(play::LevelStateKey(i)); ++i)
    if (now.at(play::LevelStateKey(i)) == static_cast<int>(play::LevelState::Completed) &&
        now.count(play::LevelStateKey(i + 1)) &&
        now.at(play::LevelStateKey(i + 1)) == static_cast<int>(play::LevelState::Locked))
      return "level " + std::to_string(i + 2) + " is locked after level " + std::to_string(i + 1) +
             " was won";
  return "";
}

// The names in the settings file's directory that are neither the settings file nor the level file.
std::set<std::string> Leftovers(const TempDir& dir) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir.File("")))
    if (const std::string name = entry.path().filename().string();
        name != "settings.json" && name != "LevelsData.json")
      out.insert(name);
  return out;
}

TEST(SavesUnderKills, AKillAtAnyStepOfASaveLeavesAWholeFileThatKeepsEarlierProgress) {
  using Step = FileSettingsStore::SaveStep;
  TempDir dir;
  json levelList = json::array();
  for (int i = 0; i < 4; ++i)
    levelList.push_back(LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(),
                                  json::array({{{"Ball", "Red"}, {"Cell", ""}, {"Need", 3}, {"Done", 0}}})));
  const std::string levels = dir.Write("LevelsData.json", levelList.dump());
  const std::string settings = dir.File("settings.json");

  // Each launch goes on from the file the one before it was killed over, as the player's
  // launches would; a win saves the levels' states, and its game over the records.
  // Each launch makes at least four saves (its four game overs), so each kill comes.
  const struct {
    int save;
    Step step;
  } kills[] = {
      {1, Step::TempCreated}, {2, Step::TempWritten}, {2, Step::TempCreated}, {3, Step::TempWritten},
      {1, Step::Replaced},    {4, Step::TempCreated}, {3, Step::Replaced},    {4, Step::TempWritten},
      {2, Step::Replaced},    {4, Step::Replaced},
  };
  std::map<std::string, int> saved;  // what the file held after the last kill
  int launch = 0;
  for (const auto& k : kills) {
    SCOPED_TRACE("launch " + std::to_string(++launch) + ", killed in save " + std::to_string(k.save) +
                 " at step " + std::to_string(static_cast<int>(k.step)));
    const std::string commands = WinLoop(static_cast<int>(levelList.size()), 1000 * launch);
    const pid_t child = LaunchKilledIn(levels, settings, commands, k.save, k.step);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the game ended without reaching that save (status " << status << ")";

    // Killed before the rename, the save leaves its temp file behind, and the file it was to
    // replace stays as it was.
    std::map<std::string, int> now;
    if (k.step != Step::Replaced) {
      EXPECT_FALSE(Leftovers(dir).empty()) << "the kill came after the save";
    }
    for (const std::string& name : Leftovers(dir))
      EXPECT_EQ(name.find(".corrupt"), std::string::npos) << name;
    if (!fs::exists(settings)) {
      ASSERT_TRUE(saved.empty()) << "the settings file is gone";
      continue;
    }
    const std::string fault = Check(ReadAll(settings), saved, now);
    ASSERT_EQ(fault, "") << ReadAll(settings);

    Log log;
    FileSettingsStore next(settings, log);
    EXPECT_TRUE(log.Pending().empty()) << log.Pending().front().text;
    EXPECT_EQ(next.All(), now);
    saved = now;
  }
  EXPECT_EQ(saved.at(play::LevelStateKey(3)), static_cast<int>(play::LevelState::Completed))
      << "every level is won";

  // The next save clears away what the killed ones left.
  Log log;
  FileSettingsStore last(settings, log);
  last.Save();
  EXPECT_TRUE(log.Pending().empty());
  EXPECT_EQ(Leftovers(dir), std::set<std::string>{});
  EXPECT_EQ(FileSettingsStore(settings, log).All(), saved);
}

}  // namespace
}  // namespace spindle::testing
