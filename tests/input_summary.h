#pragma once
// One frame's input as a line, for tables of what a frame should show: the edges, the pointer,
// "Mouse X", each touch (number, phase, position, delta), then the keys that went down.
#include <iterator>
#include <sstream>
#include <string>

#include "platform/input.h"

namespace spindle::testing {

inline const char* PhaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began:
      return "began";
    case TouchPhase::Moved:
      return "moved";
    case TouchPhase::Stationary:
      return "still";
    case TouchPhase::Ended:
      return "ended";
    case TouchPhase::Canceled:
      return "canceled";
  }
  return "?";
}

inline std::string Summary(const InputState& in) {
  static const char* const kKeys[] = {"UpArrow", "Space", "T", "H", "Escape"};
  static_assert(std::size(kKeys) == static_cast<size_t>(Key::Count));
  std::ostringstream s;
  s << (in.buttonDown ? "down " : "") << (in.buttonUp ? "up " : "") << (in.buttonHeld ? "held " : "");
  s << "p=" << in.pointer.x << "," << in.pointer.y << " mx=" << in.mouseX;
  for (const Touch& t : in.touches)
    s << " [" << t.fingerId << " " << PhaseName(t.phase) << " " << t.position.x << "," << t.position.y << " d"
      << t.deltaPosition.x << "," << t.deltaPosition.y << "]";
  for (int k = 0; k < static_cast<int>(Key::Count); ++k)
    if (in.keyDown[k]) s << " " << kKeys[k];
  return s.str();
}

}  // namespace spindle::testing
