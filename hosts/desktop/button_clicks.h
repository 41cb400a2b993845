#pragma once
// Clicks on the UI: a button is clicked when the primary pointer goes down on it and comes
// up on it again (sliding off cancels the click, as on a phone). The host runs it with each
// frame's input just before the frame, against the UI the player saw when pressing.
#include "platform/components.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace spindle::desktop {

class ButtonClicks {
 public:
  /// The button clicked in this frame, if any (its listeners have run).
  Button* Process(World& world, const InputState& in);
  /// Forgets the pressed button (its world is going away).
  void Reset() { pressed_ = nullptr; }

 private:
  Ref<Button> pressed_;
};

}  // namespace spindle::desktop
