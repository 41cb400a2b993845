#pragma once
// SDL events into the InputMapper: window points to drawable pixels, synthetic mouse
// events of a touch screen dropped (the touches themselves are used), the game's keys.
#include <SDL2/SDL.h>

#include "hosts/desktop/input_mapper.h"

namespace spindle::desktop {

/// Feeds one event to `mapper`; `window` converts window points to drawable pixels.
void FeedEvent(const SDL_Event& e, SDL_Window* window, InputMapper& mapper);

/// Whether a window event takes the window away from the player (focus lost, minimised,
/// hidden: the game pauses and goes silent) or brings it back (its sound comes back; the game
/// stays paused until the player resumes it).
enum class WindowPresence { Unchanged, Away, Back };
WindowPresence PresenceOf(const SDL_Event& e);

}  // namespace spindle::desktop
