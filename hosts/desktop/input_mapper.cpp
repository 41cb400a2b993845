/*
 * Turns pointer and key events, which may come several to a frame, into one InputState per frame.
 * OnEvent and OnKey collect edges; Fill reports them and then prepares the next frame, so it must
 * run once per frame. The first finger down also drives the single pointer. When it lifts, no
 * other held finger takes over; the next press does.
 */
#include "hosts/desktop/input_mapper.h"

#include <algorithm>

namespace spindle::desktop {

namespace {
// Differs from -1, which in primaryFinger_ means that no device is primary.
constexpr int64_t kMouseDevice = -2;
}

InputMapper::Finger* InputMapper::FindFinger(int64_t device) {
  // A finger that has ended or is about to is skipped, so the same device can press again before
  // the old entry is gone.
  for (Finger& f : fingers_)
    if (f.device == device && !f.ended && !f.endQueued) return &f;
  return nullptr;
}

int InputMapper::FreeFingerId() const {
  // The smallest free id, counting ended fingers not yet erased: with 0 and 2 in use it gives 1.
  for (int id = 0;; ++id)
    if (std::none_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; }))
      return id;
}

void InputMapper::Press(glm::vec2 p) {
  pointer_ = p;
  held_ = true;
  down_ = true;
  up_ = upQueued_ = false;
}

// A release in the frame of its press is held back a frame, so the game sees both edges.
void InputMapper::Release() {
  if (down_) {
    upQueued_ = true;
    return;
  }
  up_ = true;
  held_ = false;
}

void InputMapper::OnEvent(const PointerEvent& e) {
  using K = PointerEvent::Kind;
  const bool mouse = e.kind == K::MouseDown || e.kind == K::MouseMove || e.kind == K::MouseUp;
  const int64_t device = mouse ? kMouseDevice : e.finger;
  const glm::vec2 p = Up(e.position);
  switch (e.kind) {
    case K::MouseDown:
    case K::TouchDown: {
      if (FindFinger(device)) return;  // already down
      // A mouse click while fingers are on the screen is the screen's own echo: ignore it.
      if (mouse && std::any_of(fingers_.begin(), fingers_.end(),
                               [](const Finger& f) { return f.device != kMouseDevice; }))
        return;
      Finger f;
      f.device = device;
      f.id = FreeFingerId();
      f.pos = f.lastPos = p;
      f.began = true;
      fingers_.push_back(f);
      if (primaryFinger_ == -1) {
        primaryFinger_ = device;
        Press(p);
      }
      return;
    }
    case K::MouseMove:
    case K::TouchMove: {
      if (Finger* f = FindFinger(device)) f->pos = p;
      // With nothing pressed, a hovering mouse still moves the pointer.
      if (device == primaryFinger_ || (mouse && primaryFinger_ == -1)) pointer_ = p;
      return;
    }
    case K::MouseUp:
    case K::TouchUp: {
      Finger* f = FindFinger(device);
      if (!f) return;
      f->pos = p;
      // The same delay as in Release: a tap within one frame shows as Began now and as Ended in
      // the next.
      if (f->began)
        f->endQueued = true;
      else
        f->ended = true;
      if (device == primaryFinger_) {
        pointer_ = p;
        primaryFinger_ = -1;
        Release();
      }
      return;
    }
  }
}

void InputMapper::OnKey(Key key) {
  const int k = static_cast<int>(key);
  if (k >= 0 && k < static_cast<int>(Key::Count)) keys_[k] = true;
}

void InputMapper::ReleaseAll() {
  // Devices are gathered first because OnEvent changes the finger states this loop tests.
  std::vector<int64_t> devices;
  for (const Finger& f : fingers_)
    if (!f.ended && !f.endQueued) devices.push_back(f.device);
  for (int64_t d : devices) {
    Finger* f = FindFinger(d);
    PointerEvent e;
    e.kind = d == kMouseDevice ? PointerEvent::Kind::MouseUp : PointerEvent::Kind::TouchUp;
    e.finger = d;
    // Stored positions have y upwards, and OnEvent flips them again, so y is turned back first.
    e.position = {f->pos.x, height_ - f->pos.y};
    OnEvent(e);
  }
}

void InputMapper::Fill(InputState& out) {
  out.pointer = pointer_;
  out.buttonDown = down_;
  out.buttonUp = up_;
  out.buttonHeld = held_;
  out.mouseX = pointer_.x - lastPointer_.x;
  lastPointer_ = pointer_;
  out.touches.clear();
  for (const Finger& f : fingers_) {
    Touch t;
    t.fingerId = f.id;
    t.position = f.pos;
    t.deltaPosition = f.began ? glm::vec2(0.0f) : f.pos - f.lastPos;
    if (f.began)
      t.phase = TouchPhase::Began;
    else if (f.ended)
      t.phase = TouchPhase::Ended;
    else
      t.phase = t.deltaPosition != glm::vec2(0.0f) ? TouchPhase::Moved : TouchPhase::Stationary;
    out.touches.push_back(t);
  }
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
    out.keyDown[k] = keys_[k];
    keys_[k] = false;
  }

  // Next frame.
  fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.ended; }),
                 fingers_.end());
  for (Finger& f : fingers_) {
    f.began = false;
    f.lastPos = f.pos;
    if (f.endQueued) {
      f.endQueued = false;
      f.ended = true;
    }
  }
  down_ = up_ = false;
  // After the edges are cleared, so the delayed release survives until the next Fill.
  if (upQueued_) {
    upQueued_ = false;
    up_ = true;
    held_ = false;
  }
}

}  // namespace spindle::desktop
