#pragma once
// Browser pointer, touch and key events arrive between frames, often several at once; the
// game reads its input once per frame. This queue hands them over one frame at a time,
// keeping their order: a contact that goes down and up before a frame runs is seen going
// down in one frame and up in the next, so no press or release is lost.
//
// No browser call in here: the web host feeds it from its event callbacks.
#include <algorithm>
#include <cstddef>
#include <glm/glm.hpp>
#include <vector>

#include "platform/input.h"

namespace spindle::web {

class InputQueue {
 public:
  /// The mouse is one more contact, with this source id (touch identifiers are >= 0).
  static constexpr long kMouse = -1;

  /// Positions are screen pixels, origin bottom-left, y up.
  void Begin(long source, glm::vec2 p) { events_.push_back({Event::Begin, source, p, Key::Count}); }
  void Move(long source, glm::vec2 p) { events_.push_back({Event::Move, source, p, Key::Count}); }
  void End(long source, glm::vec2 p) { events_.push_back({Event::End, source, p, Key::Count}); }
  void Cancel(long source, glm::vec2 p) { events_.push_back({Event::Cancel, source, p, Key::Count}); }
  /// The mouse moving with no button down: the pointer follows it.
  void Hover(glm::vec2 p) { events_.push_back({Event::Hover, kMouse, p, Key::Count}); }
  void KeyDown(Key k) { events_.push_back({Event::KeyDown, 0, {}, k}); }
  /// Every contact is let go (the page lost focus): each ends as canceled.
  void CancelAll() { events_.push_back({Event::CancelAll, 0, {}, Key::Count}); }

  /// Fills `in` with the next frame's input and consumes the events that belong to it.
  void BuildFrame(InputState& in) {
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
      const Event& e = events_[used];
      if (e.type == Event::KeyDown) {
        bool& k = keys[static_cast<int>(e.key)];
        if (k) break;  // the same key twice: the second press is the next frame's
        k = true;
        continue;
      }
      if (e.type == Event::CancelAll) {
        if (std::any_of(contacts_.begin(), contacts_.end(), [](const Contact& c) { return c.began; })) break;
        for (Contact& c : contacts_)
          if (!c.ended) {
            c.ended = true;
            c.endPhase = TouchPhase::Canceled;
          }
        continue;
      }
      if (e.type == Event::Hover) {
        if (!Find(kMouse)) pointer_ = e.pos;
        continue;
      }
      Contact* c = Find(e.source);
      if (e.type == Event::Begin) {
        if (c && (c->ended || c->began)) break;  // let the lift be seen before the next press
        if (c) {                                 // a press we missed the end of: treat as a move
          c->pos = e.pos;
          continue;
        }
        contacts_.push_back({e.source, FreeFinger(), e.pos, e.pos, true, false, TouchPhase::Began});
        continue;
      }
      if (!c || c->ended) continue;  // events of a contact we never saw go down
      // A contact's press frame carries the press point alone: its moves and its lift
      // come in the frames after, so a swipe starts where the finger went down.
      if (c->began) break;
      c->pos = e.pos;
      if (e.type == Event::End || e.type == Event::Cancel) {
        c->ended = true;
        c->endPhase = e.type == Event::End ? TouchPhase::Ended : TouchPhase::Canceled;
      }
    }
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(used));

    std::sort(contacts_.begin(), contacts_.end(),
              [](const Contact& a, const Contact& b) { return a.finger < b.finger; });
    in.touches.clear();
    for (const Contact& c : contacts_) {
      Touch t;
      t.fingerId = c.finger;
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

    // Finger 0 is the primary pointer.
    const Contact* primary =
        contacts_.empty() || contacts_.front().finger != 0 ? nullptr : &contacts_.front();
    in.buttonDown = primary && primary->began;
    in.buttonUp = primary && primary->ended;
    in.buttonHeld = primary && !primary->ended;
    if (primary) pointer_ = primary->pos;
    in.pointer = pointer_;
    in.mouseX = in.buttonDown ? 0.0f : pointer_.x - pointerBefore.x;
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) in.keyDown[k] = keys[k];
  }

  /// Events not handed to a frame yet.
  size_t pending() const { return events_.size(); }

 private:
  struct Event {
    enum Type { Begin, Move, End, Cancel, Hover, KeyDown, CancelAll } type;
    long source;
    glm::vec2 pos;
    Key key;
  };
  struct Contact {
    long source;
    int finger;
    glm::vec2 pos, frameStart;
    bool began, ended;
    TouchPhase endPhase;
  };

  Contact* Find(long source) {
    for (Contact& c : contacts_)
      if (c.source == source) return &c;
    return nullptr;
  }
  /// The smallest finger number no live contact holds, as phones number their touches.
  int FreeFinger() const {
    for (int f = 0;; ++f)
      if (std::none_of(contacts_.begin(), contacts_.end(), [f](const Contact& c) { return c.finger == f; }))
        return f;
  }

  std::vector<Event> events_;
  std::vector<Contact> contacts_;
  glm::vec2 pointer_{0.0f};
};

}  // namespace spindle::web
