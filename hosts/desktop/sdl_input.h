#pragma once
// SDL events into the InputMapper: window points to drawable pixels, synthetic mouse
// events of a touch screen dropped (the touches themselves are used), the game's keys.
#include <SDL2/SDL.h>

#include "hosts/desktop/input_mapper.h"

namespace spindle::desktop {

/// Feeds one event to `mapper`; `window` converts window points to drawable pixels.
void FeedEvent(const SDL_Event& e, SDL_Window* window, InputMapper& mapper);

}  // namespace spindle::desktop
