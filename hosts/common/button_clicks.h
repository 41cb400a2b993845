#pragma once
// Touches and clicks on the UI: a button is clicked when the primary pointer goes down on it
// and comes up on it again, as phone UIs do (sliding off a button cancels the click). Every
// windowed host runs it with each frame's input just before the frame, against the UI the
// player saw when they pressed.
#include "platform/components.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace spindle {

class ButtonClicks {
 public:
  /// The button clicked in this frame, if any (its listeners have run).
  Button* Process(World& world, const InputState& in) {
    if (in.buttonDown) pressed_ = ButtonAt(world, in.pointer);
    if (!in.buttonUp) return nullptr;
    Button* pressed = pressed_.Get();
    pressed_ = nullptr;
    if (!pressed || ButtonAt(world, in.pointer) != pressed) return nullptr;
    return pressed->Click() ? pressed : nullptr;
  }
  /// Forgets the pressed button (its world is going away).
  void Reset() { pressed_ = nullptr; }

 private:
  Ref<Button> pressed_;
};

}  // namespace spindle
