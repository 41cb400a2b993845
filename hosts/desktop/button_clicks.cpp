/*
 * Pairs each release with the button remembered at the press; down is handled before up, so one
 * frame can hold both.
 */
#include "hosts/desktop/button_clicks.h"

namespace spindle::desktop {

Button* ButtonClicks::Process(World& world, const InputState& in) {
  if (in.buttonDown) pressed_ = ButtonAt(world, in.pointer);
  if (!in.buttonUp) return nullptr;
  Button* pressed = pressed_.Get();
  pressed_ = nullptr;
  if (!pressed || ButtonAt(world, in.pointer) != pressed) return nullptr;
  return pressed->Click() ? pressed : nullptr;
}

}  // namespace spindle::desktop
