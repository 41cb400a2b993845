#pragma once
// SDL events into the PointerMapper: window points and touch fractions to screen pixels
// (origin bottom-left), synthetic mouse events of a touch screen dropped (the touches
// themselves are used), the game's keys, focus lost; a window taken away pauses the game.
#include <SDL2/SDL.h>

#include "hosts/common/pointer_mapper.h"

namespace spindle {
class GameRunner;
}

namespace spindle::desktop {

/// A window's size in the points SDL reports mouse positions in, and its drawable in pixels
/// (larger on a high-density screen).
struct WindowSize {
  int pointsWide = 1, pointsHigh = 1;
  int pixelsWide = 1, pixelsHigh = 1;
};
WindowSize SizeOf(SDL_Window* window);

/// Feeds one event to `mapper`; `size` is the window's as the event arrived.
void FeedEvent(const SDL_Event& e, const WindowSize& size, PointerMapper& mapper);

/// Whether a window event takes the window away from the player (focus lost, minimised,
/// hidden: the game pauses and goes silent) or brings it back (its sound comes back; the game
/// stays paused until the player resumes it).
enum class WindowPresence { Unchanged, Away, Back };
WindowPresence PresenceOf(const SDL_Event& e);

/// What the window does with one event it polled: its input goes to `mapper`, and a window
/// taken away pauses `game`. Answers the event's presence, for the host's sound.
WindowPresence TakeEvent(const SDL_Event& e, const WindowSize& size, PointerMapper& mapper, GameRunner& game);

}  // namespace spindle::desktop
