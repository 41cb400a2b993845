#pragma once
// What the driver's commands share: errors that become answers, reading numbers and points
// from a command, positions as JSON, and finding spheres and objects by name.
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "game/control/board_controller.h"
#include "game/view/level_select.h"
#include "game/view/screens.h"
#include "platform/engine.h"

namespace spindle::driver {

using nlohmann::json;

/// A command that cannot be carried out; Driver::Command answers {"error": message}.
struct CommandError {
  std::string message;
};

[[noreturn]] inline void Fail(const std::string& message) { throw CommandError{message}; }

inline json Vec(glm::vec3 v) { return json::array({v.x, v.y, v.z}); }
inline json Vec(glm::vec2 v) { return json::array({v.x, v.y}); }

/// Every number of a command is checked against its range before it is converted, so that
/// no value wraps or overflows on its way into the game.
struct Range {
  double lo, hi;
};
/// Screen coordinates and distances: far beyond any screen, well inside a float.
inline constexpr Range kPixels{-1e6, 1e6};
/// Indices: rows, columns, level buttons.
inline constexpr Range kIndex{-1e9, 1e9};
/// Frames one command may step.
inline constexpr Range kFrameCounts{0, 10'000'000};
/// A frame's time in seconds: a tenth of a millisecond to a second.
inline constexpr Range kFrameTimes{1e-4, 1.0};
/// Seeds given as a double: its whole numbers, exactly.
inline constexpr Range kSeeds{0, 9007199254740992.0};

inline std::string RangeText(Range r) {
  auto text = [](double v) {
    std::string t = nlohmann::json(v).dump();
    if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0) t.resize(t.size() - 2);
    return t;
  };
  return text(r.lo) + " to " + text(r.hi);
}

/// The number `j` (named `what` in the error) as a double within `r`.
inline double Checked(const json& j, const std::string& what, Range r) {
  if (!j.is_number()) Fail(what + " must be a number");
  const double v = j.get<double>();
  if (!std::isfinite(v) || v < r.lo || v > r.hi) Fail(what + " must be a number from " + RangeText(r));
  return v;
}

/// cmd[key] as a float within `r`.
inline float Number(const json& cmd, const char* key, Range r = kPixels) {
  const std::string what = std::string("\"") + key + "\"";
  if (!cmd.contains(key)) Fail(what + " must be a number");
  return static_cast<float>(Checked(cmd[key], what, r));
}

/// cmd[key] as an int within `r` (a fraction is cut toward zero).
inline int Int(const json& cmd, const char* key, Range r = kIndex) {
  const std::string what = std::string("\"") + key + "\"";
  if (!cmd.contains(key)) Fail(what + " must be a number");
  return static_cast<int>(Checked(cmd[key], what, r));
}

inline glm::vec2 Point(const json& j, const char* what) {
  if (!j.is_array() || j.size() != 2) Fail(std::string(what) + " must be [x, y]");
  const std::string name = std::string("\"") + what + "\"";
  return {static_cast<float>(Checked(j[0], name + " x", kPixels)),
          static_cast<float>(Checked(j[1], name + " y", kPixels))};
}

/// The scene object of the sphere filed at (row, col), wherever it stands, or null.
inline GameObject* SphereAt(const BoardController& board, int row, int col) {
  return board.SphereAt(row, col);
}

/// The level list of the board's screens (on its screen, shown or not), or null.
inline LevelSelect* LevelListOf(const BoardController* board) {
  const Screens* screens = board ? board->screens.Get() : nullptr;
  const GameObject* panel = screens ? screens->LevelsScreen.Get() : nullptr;
  return panel ? panel->GetComponent<LevelSelect>() : nullptr;
}

inline GameObject* FindAny(GameObject* o, const std::string& name, bool activeOnly) {
  if (activeOnly && !o->activeSelf()) return nullptr;
  if (o->name == name) return o;
  for (int i = 0; i < o->childCount(); ++i)
    if (GameObject* f = FindAny(o->GetChild(i), name, activeOnly)) return f;
  return nullptr;
}

}  // namespace spindle::driver
