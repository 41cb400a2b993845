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
    if (in.buttonDown) {
      pressed_ = ButtonAt(world, in.pointer);
      captured_ = pressed_ != nullptr && world.paused();
    }
    capturedThisFrame_ = captured_ && (in.buttonDown || in.buttonHeld || in.buttonUp);
    if (!in.buttonHeld) captured_ = false;
    if (!in.buttonUp) return nullptr;
    Button* pressed = pressed_.Get();
    pressed_ = nullptr;
    if (!pressed || ButtonAt(world, in.pointer) != pressed) return nullptr;
    return pressed->Click() ? pressed : nullptr;
  }
  /// This frame's pointer belongs to the pause panel: it went down on a button while the game
  /// was paused and has not come up before this frame. Such a press is no touch on the board or
  /// the camera, also in the frame of its release, which may have resumed the game.
  bool Captured() const { return capturedThisFrame_; }
  /// Forgets the pressed button (its world is going away).
  void Reset() {
    pressed_ = nullptr;
    captured_ = capturedThisFrame_ = false;
  }

 private:
  Ref<Button> pressed_;
  bool captured_ = false;
  bool capturedThisFrame_ = false;
};

}  // namespace spindle
