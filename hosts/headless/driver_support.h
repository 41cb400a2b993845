#pragma once
// What the driver's commands share: errors that become answers, reading numbers and points
// from a command, positions as JSON, and finding spheres and objects by name.
#include <nlohmann/json.hpp>
#include <string>

#include "game/board/swipe_match.h"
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

inline glm::vec2 Point(const json& j, const char* what) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
    Fail(std::string(what) + " must be [x, y]");
  return {j[0].get<float>(), j[1].get<float>()};
}

inline float Number(const json& cmd, const char* key) {
  if (!cmd.contains(key) || !cmd[key].is_number()) Fail(std::string("\"") + key + "\" must be a number");
  return cmd[key].get<float>();
}

/// The sphere filed at (row, col), wherever it stands, or null.
inline GameObject* SphereAt(SwipeMatch& sm, int row, int col) {
  for (int c = 0; c < sm.towerCount(); ++c) {
    GameObject* tower = sm.Tower(c);
    if (!tower) continue;
    for (int i = 0; i < tower->childCount(); ++i) {
      GameObject* child = tower->GetChild(i);
      auto* s = child->GetComponent<SphereScript>();
      if (s && s->row == row && s->col == col && !child->destroyPending()) return child;
    }
  }
  return nullptr;
}

inline GameObject* FindAny(GameObject* o, const std::string& name, bool activeOnly) {
  if (activeOnly && !o->activeSelf()) return nullptr;
  if (o->name == name) return o;
  for (int i = 0; i < o->childCount(); ++i)
    if (GameObject* f = FindAny(o->GetChild(i), name, activeOnly)) return f;
  return nullptr;
}

}  // namespace spindle::driver
