#pragma once
// Test helpers: a level file written by the test itself, and a driver on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <string>

#include "game/control/board_controller.h"
#include "game/play/play_state.h"
#include "hosts/headless/driver.h"

namespace spindle::testing {

using nlohmann::json;

/// A fresh temporary directory, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("spindle-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(File(name), std::ios::binary) << text;
    return File(name);
  }

 private:
  std::filesystem::path path_;
};

inline constexpr int kTowers = 8;
inline constexpr int kRows = 11;

/// A board cell.
struct Cell {
  int row, col;
  bool operator<(const Cell& o) const { return std::pair(row, col) < std::pair(o.row, o.col); }
  bool operator==(const Cell& o) const { return row == o.row && col == o.col; }
};
inline std::ostream& operator<<(std::ostream& os, const Cell& c) {
  return os << "(" << c.row << "," << c.col << ")";
}

/// Cells a test lays over the base board: a colour tag, "ColorBomb", "RowClearer:<colour>"
/// or "TowerClearer:<colour>".
using Layout = std::map<Cell, std::string>;

/// The base board: four colours laid so that no two neighbours along a ring (the seam
/// included) or a tower are equal. Red appears only where a test puts it.
inline std::string BaseTag(int col, int row) {
  static const char* const kBase[4] = {"Blue", "Green", "Yellow", "Purple"};
  return kBase[(col + 2 * row) % 4];
}

/// The `towers` argument of set_tags: the base board with `cells` laid over it.
inline json LayoutTowers(const Layout& cells) {
  json towers = json::array();
  for (int c = 0; c < kTowers; ++c) {
    json tower = json::array();
    for (int r = 0; r < kRows; ++r) {
      auto it = cells.find({r, c});
      tower.push_back(it != cells.end() ? it->second : BaseTag(c, r));
    }
    towers.push_back(tower);
  }
  return towers;
}

/// One level record with the given fields (all optional ones left out).
inline json LevelJson(std::vector<std::string> colors = {"Red", "Blue", "Green", "Yellow"}, int maxMoves = 20,
                      json balls = json::array(), json winConditions = json::array()) {
  return json{{"LevelNumber", 1},
              {"Colors", colors},
              {"MaxMoves", maxMoves},
              {"Balls", balls},
              {"WinConditions", winConditions}};
}

/// A driver on a level file of the test's own. Commands answer JSON; failures of a command
/// are test failures unless expected.
class DriverTest : public ::testing::Test {
 protected:
  /// Launches a game on these levels (a JSON array) with a fixed seed.
  void Launch(const json& levels, uint64_t seed = 7) { LaunchText(levels.dump(), seed); }
  void LaunchText(const std::string& levelsText, uint64_t seed = 7) {
    HeadlessOptions o;
    o.seed = seed;
    o.levelsFile = dir.Write("LevelsData.json", levelsText);
    o.reshuffle = reshuffle;
    driver = std::make_unique<Driver>(o);
    Frames(1);  // the first frame runs every component's first activation (the level file loads)
  }
  json Cmd(const json& cmd) {
    json a = driver->Command(cmd);
    EXPECT_FALSE(a.contains("error")) << cmd.dump() << " -> " << a.dump();
    return a;
  }
  json Advance(double seconds) { return Cmd({{"cmd", "advance"}, {"seconds", seconds}}); }
  json Frames(int n) { return Cmd({{"cmd", "advance"}, {"frames", n}}); }
  json State() { return driver->State(); }
  /// Log lines since the last call, texts only.
  std::vector<std::string> Log() {
    std::vector<std::string> out;
    const json answer = Cmd({{"cmd", "log"}});
    for (const auto& l : answer["lines"]) out.push_back(l["text"].get<std::string>());
    return out;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }
  /// Starts level `index` as a level button would (fade, rebuild, countdown) and waits
  /// until pointer input is open (about 4 s).
  void StartLevel(int index = 0) {
    Cmd({{"cmd", "set"}, {"field", "level_id"}, {"value", index}});
    Cmd({{"cmd", "call"}, {"method", "ShowFade"}});
    Advance(2.1);  // the fade lifts
    DismissCards();
    Advance(2.1);
  }
  /// Taps away the first-time cards over a level's start, when the game built them (a launch with
  /// the guide): the level waits under them.
  void DismissCards() {
    for (int i = 0; i < 8 && State()["screens"]["LevelCard"] == true; ++i) {
      Cmd({{"cmd", "tap"}, {"name", "LevelCard"}});
      Frames(1);
    }
  }
  /// Builds a board directly (no fade, no countdown) and lets it settle into its slots.
  void BuildBoard() {
    Cmd({{"cmd", "call"}, {"method", "CreateNewGrid"}});
    Advance(2.3);
  }
  /// Lays the base board with these cells and lets the replaced spheres go.
  void LayTags(const Layout& cells) {
    Cmd({{"cmd", "set_tags"}, {"towers", LayoutTowers(cells)}});
    Frames(1);
  }
  /// The game being played (level, countdown, progress, records) and its rules.
  play::PlayState& Play() { return driver->game().play(); }
  rules::Match& Rules() { return driver->game().play().match; }
  /// The board's controller and view in the current scene.
  BoardController& Controller() { return *driver->game().controller(); }
  World& GameWorld() { return driver->game().world(); }

  TempDir dir;
  std::unique_ptr<Driver> driver;
  /// Launches reshuffle a board that comes to rest with no move; a test that plays on such a
  /// board as it is turns this off before it launches.
  bool reshuffle = true;
};

}  // namespace spindle::testing
