#pragma once
// Turns window events (mouse, touch, keys) into the engine's per-frame InputState. Free of
// SDL so the rules can be tested: the mouse is the primary pointer and, while its button
// is held, also touch 0; a real touch screen's first finger drives the primary pointer.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/input.h"

namespace spindle::desktop {

struct PointerEvent {
  enum class Kind { MouseDown, MouseMove, MouseUp, TouchDown, TouchMove, TouchUp };
  Kind kind = Kind::MouseMove;
  int64_t finger = 0;        ///< the device's finger id (touch events)
  glm::vec2 position{0.0f};  ///< drawable pixels, origin top-left, y down (as windows report)
};

class InputMapper {
 public:
  /// Height of the drawable in pixels, for turning y down into y up.
  void SetScreenHeight(float height) { height_ = height; }
  void OnEvent(const PointerEvent& e);
  void OnKey(Key key);
  /// The window lost focus: everything held is let go.
  void ReleaseAll();
  /// Writes this frame's input (edges since the last call) and starts a new frame.
  void Fill(InputState& out);

 private:
  struct Finger {
    int64_t device = 0;
    int id = 0;
    glm::vec2 pos{0.0f}, lastPos{0.0f};
    bool began = false, ended = false, endQueued = false;
  };
  glm::vec2 Up(glm::vec2 p) const { return {p.x, height_ - p.y}; }
  Finger* FindFinger(int64_t device);
  int FreeFingerId() const;
  void Press(glm::vec2 p);
  void Release();

  float height_ = 0.0f;
  // Primary pointer.
  glm::vec2 pointer_{0.0f}, lastPointer_{0.0f};
  bool held_ = false, down_ = false, up_ = false, upQueued_ = false;
  int64_t primaryFinger_ = -1;  // device id of the finger that drives the pointer, or -1
  std::vector<Finger> fingers_;
  bool keys_[static_cast<int>(Key::Count)] = {};
};

}  // namespace spindle::desktop
