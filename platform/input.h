#pragma once
#include <glm/glm.hpp>
#include <vector>

namespace spindle {

enum class Key { UpArrow, Space, T, H, Escape, Count };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};       ///< screen pixels, origin bottom-left, y up
  glm::vec2 deltaPosition{0.0f};  ///< movement since the last frame
  TouchPhase phase = TouchPhase::Began;
};

/// This frame's input, filled by the host before the frame runs.
struct InputState {
  glm::vec2 pointer{0.0f};  ///< primary pointer, screen pixels, origin bottom-left, y up
  bool buttonDown = false;  ///< went down this frame
  bool buttonUp = false;    ///< went up this frame
  bool buttonHeld = false;  ///< held this frame
  float mouseX = 0.0f;      ///< the "Mouse X" axis: horizontal pointer movement this frame
  std::vector<Touch> touches;
  bool keyDown[static_cast<int>(Key::Count)] = {};
  bool GetKeyDown(Key k) const { return keyDown[static_cast<int>(k)]; }
  int touchCount() const { return static_cast<int>(touches.size()); }
  /// Clears the edges (went down / went up / key presses) after a frame has consumed them.
  void ClearEdges() {
    buttonDown = buttonUp = false;
    mouseX = 0.0f;
    for (bool& k : keyDown) k = false;
  }
};

}  // namespace spindle
