#include "hosts/common/pointer_mapper.h"

#include <algorithm>

#include "platform/small_sort.h"

namespace spindle {

PointerMapper::Contact* PointerMapper::Find(bool mouse, int64_t touchId) {
  for (Contact& c : contacts_)
    if (c.mouse == mouse && (mouse || c.touchId == touchId)) return &c;
  return nullptr;
}

const PointerMapper::Contact* PointerMapper::Primary() const {
  for (const Contact& c : contacts_)
    if (c.fingerId == 0) return &c;
  return nullptr;
}

int PointerMapper::FreeFingerId() const {
  for (int id = 0;; ++id)
    if (std::none_of(contacts_.begin(), contacts_.end(), [id](const Contact& c) { return c.fingerId == id; }))
      return id;
}

bool PointerMapper::Apply(const PointerEvent& e) {
  using K = PointerEvent::Kind;
  Contact* c = Find(e.mouse, e.touchId);
  if (e.kind == K::Down) {
    if (c && (c->ended || c->began)) return false;  // let the lift be seen before the next press
    if (c) {                                        // a press we missed the end of: a move
      c->pos = e.position;
      return true;
    }
    // Touch 0 lifted this frame: a new contact is the next frame's, so that it can be touch 0
    // and the primary pointer's release is not lost under its press.
    if (const Contact* primary = Primary(); primary && primary->ended) return false;
    // A mouse press while fingers are on the screen is the screen's own echo of them.
    if (e.mouse && std::any_of(contacts_.begin(), contacts_.end(), [](const Contact& o) { return !o.mouse; }))
      return true;
    contacts_.push_back(
        {e.mouse, e.touchId, FreeFingerId(), e.position, e.position, true, false, TouchPhase::Began});
    return true;
  }
  if (!c || c->ended) {
    if (!e.mouse || e.kind != K::Move) return true;  // events of a contact never seen going down
    // A hover moves the pointer (touch 0 holds it while down); after a release only in the
    // next frame, so that the release frame keeps the release point.
    if (const Contact* primary = Primary(); primary && primary->ended) return false;
    pointer_ = e.position;
    return true;
  }
  // A contact's press frame carries the press point alone: its moves and its lift come in the
  // frames after, so a swipe starts where the finger went down.
  if (c->began) return false;
  c->pos = e.position;
  if (e.kind != K::Move) {
    c->ended = true;
    c->endPhase = e.kind == K::Up ? TouchPhase::Ended : TouchPhase::Canceled;
  }
  return true;
}

void PointerMapper::BuildFrame(InputState& in) {
  // Contacts that ended last frame are gone now.
  contacts_.erase(
      std::remove_if(contacts_.begin(), contacts_.end(), [](const Contact& c) { return c.ended; }),
      contacts_.end());
  for (Contact& c : contacts_) {
    c.frameStart = c.pos;
    c.began = false;
  }
  bool keys[static_cast<int>(Key::Count)] = {};
  const glm::vec2 pointerBefore = pointer_;

  size_t used = 0;
  for (; used < events_.size(); ++used) {
    const Queued& q = events_[used];
    if (q.what == Queued::KeyDown) {
      bool& k = keys[static_cast<int>(q.key)];
      if (k) break;  // the same key twice: the second press is the next frame's
      k = true;
    } else if (q.what == Queued::ReleaseAll) {
      if (std::any_of(contacts_.begin(), contacts_.end(), [](const Contact& c) { return c.began; })) break;
      for (Contact& c : contacts_)
        if (!c.ended) {
          c.ended = true;
          c.endPhase = TouchPhase::Canceled;
        }
    } else if (!Apply(q.pointer)) {
      break;
    }
  }
  events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(used));

  // A few fingers at most.
  SortShort(contacts_.begin(), contacts_.end(),
            [](const Contact& a, const Contact& b) { return a.fingerId < b.fingerId; });
  in.touches.clear();
  for (const Contact& c : contacts_) {
    Touch t;
    t.fingerId = c.fingerId;
    t.position = c.pos;
    t.deltaPosition = c.began ? glm::vec2(0.0f) : c.pos - c.frameStart;
    if (c.ended)
      t.phase = c.endPhase;
    else if (c.began)
      t.phase = TouchPhase::Began;
    else
      t.phase = t.deltaPosition != glm::vec2(0.0f) ? TouchPhase::Moved : TouchPhase::Stationary;
    in.touches.push_back(t);
  }

  const Contact* primary = Primary();
  in.buttonDown = primary && primary->began;
  in.buttonUp = primary && primary->ended;
  in.buttonHeld = primary && !primary->ended;
  if (primary) pointer_ = primary->pos;
  in.pointer = pointer_;
  // A press moves the pointer to where it went down; that jump is no movement of a held pointer.
  in.mouseX = in.buttonDown ? 0.0f : pointer_.x - pointerBefore.x;
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) in.keyDown[k] = keys[k];
}

}  // namespace spindle
