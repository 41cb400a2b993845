#pragma once
// Mouse, touch and key events into the engine's per-frame InputState, one set of rules for
// every windowed host: each host only turns its native events into PointerEvents and feeds
// them here. No window or browser call in here, so the rules are tested on their own.
//
// Events arrive between frames, often several at once; the game reads its input once per
// frame. The mapper keeps their order and hands them over one frame at a time so that no
// press or release is lost: a contact that goes down and up before a frame runs is seen going
// down in one frame and up in the next, and the same key pressed twice before a frame is one
// press in that frame and one in the next.
//
// The mouse is the primary pointer and, while its button is held, also touch 0 (so the camera
// orbit works with a mouse); a mouse press while fingers are on the screen is their echo and
// is dropped. On a touch screen the first finger down drives the primary pointer. Touches are
// numbered as phones number them, the smallest number no contact holds; touch 0 is the primary
// pointer.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/input.h"

namespace spindle {

/// One mouse or touch event as a host reports it.
struct PointerEvent {
  enum class Kind { Down, Move, Up, Cancel };
  Kind kind = Kind::Move;
  bool mouse = false;        ///< the mouse (its left button); otherwise a finger on a touch screen
  int64_t touchId = 0;       ///< the finger's id as the device reports it (touch events)
  glm::vec2 position{0.0f};  ///< screen pixels, origin bottom-left, y up, as the game reads them

  static PointerEvent Mouse(Kind kind, glm::vec2 position) { return {kind, true, 0, position}; }
  static PointerEvent Finger(Kind kind, int64_t touchId, glm::vec2 position) {
    return {kind, false, touchId, position};
  }
};

class PointerMapper {
 public:
  /// A mouse move with the button up is a hover: it moves the pointer while nothing is down.
  void OnPointer(const PointerEvent& e) { events_.push_back({Queued::Pointer, e, Key::Count}); }
  /// The key goes down for one frame.
  void OnKey(Key key) {
    if (static_cast<unsigned>(key) < static_cast<unsigned>(Key::Count))
      events_.push_back({Queued::KeyDown, {}, key});
  }
  /// The window or page lost focus: every contact is let go, as canceled.
  void ReleaseAll() { events_.push_back({Queued::ReleaseAll, {}, Key::Count}); }

  /// Fills `in` with the next frame's input and consumes the events that belong to it.
  void BuildFrame(InputState& in);

  /// Events not handed to a frame yet.
  size_t pending() const { return events_.size(); }

 private:
  struct Queued {
    enum What { Pointer, KeyDown, ReleaseAll } what;
    PointerEvent pointer;
    Key key;
  };
  struct Contact {
    bool mouse;
    int64_t touchId;
    int fingerId;
    glm::vec2 pos, frameStart;
    bool began, ended;
    TouchPhase endPhase;
  };

  /// Applies one pointer event to the frame being built; false when it belongs to the next one.
  bool Apply(const PointerEvent& e);
  Contact* Find(bool mouse, int64_t touchId);
  /// Touch 0, the primary pointer, if it is down or went up this frame.
  const Contact* Primary() const;
  int FreeFingerId() const;

  std::vector<Queued> events_;
  std::vector<Contact> contacts_;
  glm::vec2 pointer_{0.0f};
};

}  // namespace spindle
