#pragma once
// A scripted game recorded frame by frame: the state after every frame and the log of the
// whole game, so that two games can be compared for every frame they ran.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hosts/headless/driver.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {

struct Course {
  std::vector<nlohmann::json> frames;  ///< the state after each frame
  std::vector<std::string> log;        ///< every log line of the game, in order
};

/// Runs `script` on `driver`, one frame at a time: an `advance` of N frames runs as N single
/// frames, a `swipe` as its press, moves and release; every other command as it stands.
/// `trim` takes out of each state what may differ between the games compared.
template <class Trim>
Course RecordCourse(Driver& driver, const std::vector<nlohmann::json>& script, Trim trim) {
  using nlohmann::json;
  Course course;
  auto take = [&] {
    json st = driver.State();
    trim(st);
    course.frames.push_back(std::move(st));
  };
  auto run = [&](const json& cmd) {
    const json answer = driver.Command(cmd);
    if (answer.contains("error")) course.log.push_back("command failed: " + cmd.dump() + " " + answer.dump());
  };
  for (const json& cmd : script) {
    if (cmd["cmd"] == "advance") {
      for (int i = 0; i < cmd["frames"].get<int>(); ++i) {
        run({{"cmd", "advance"}, {"frames", 1}});
        take();
      }
    } else if (cmd["cmd"] == "swipe") {
      const json at = driver.Command({{"cmd", "locate"}, {"row", cmd["row"]}, {"col", cmd["col"]}});
      const float x = at["center"][0].get<float>(), y = at["center"][1].get<float>();
      const std::string dir = cmd["dir"];
      const float px = cmd.value("pixels", 80.0f);
      const float dx = dir == "left" ? -px : dir == "right" ? px : 0.0f;
      const float dy = dir == "down" ? -px : dir == "up" ? px : 0.0f;
      run({{"cmd", "press"}, {"x", x}, {"y", y}});
      take();
      for (int i = 1; i <= 4; ++i) {
        run({{"cmd", i < 4 ? "move" : "release"}, {"x", x + dx * i / 4}, {"y", y + dy * i / 4}});
        take();
      }
    } else {
      run(cmd);
      take();
    }
  }
  const json lines = driver.Command({{"cmd", "log"}})["lines"];
  for (const auto& l : lines) course.log.push_back(l["text"]);
  return course;
}

/// Red stands only in these cells of the base board: (6, 0) swiped down makes a line around
/// the seam on row 5 (towers 7, 0 and 1, the towers facing the player); swiped up it makes none.
inline const Layout kOneRedLine = {{{5, 7}, "Red"}, {{5, 1}, "Red"}, {{6, 0}, "Red"}};

/// The script's start: the first level through its level change until input opens, on the
/// board of kOneRedLine.
inline std::vector<nlohmann::json> FirstLevelWithOneRedLine() {
  return {
      {{"cmd", "set"}, {"field", "level_id"}, {"value", 0}},
      {{"cmd", "call"}, {"method", "ShowFade"}},
      {{"cmd", "advance"}, {"frames", 255}},
      {{"cmd", "set_tags"}, {"towers", LayoutTowers(kOneRedLine)}},
      {{"cmd", "advance"}, {"frames", 2}},
  };
}

/// The first frame at which two courses differ, or -1 when they are the same (frames and log).
inline int FirstDifference(const Course& a, const Course& b) {
  const size_t n = std::min(a.frames.size(), b.frames.size());
  for (size_t i = 0; i < n; ++i)
    if (a.frames[i] != b.frames[i]) return static_cast<int>(i);
  if (a.frames.size() != b.frames.size() || a.log != b.log) return static_cast<int>(n);
  return -1;
}

}  // namespace spindle::testing
