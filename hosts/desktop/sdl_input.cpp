#include "hosts/desktop/sdl_input.h"

#include <algorithm>

#include "hosts/common/game_runner.h"

namespace spindle::desktop {

namespace {

/// A point given as a fraction of the window from its top-left → screen pixels, origin
/// bottom-left, y up.
glm::vec2 ToScreen(const WindowSize& size, float fx, float fy) {
  return {fx * static_cast<float>(size.pixelsWide), (1.0f - fy) * static_cast<float>(size.pixelsHigh)};
}

glm::vec2 PointsToScreen(const WindowSize& size, int x, int y) {
  return ToScreen(size, static_cast<float>(x) / static_cast<float>(std::max(1, size.pointsWide)),
                  static_cast<float>(y) / static_cast<float>(std::max(1, size.pointsHigh)));
}

}  // namespace

WindowSize SizeOf(SDL_Window* window) {
  WindowSize s;
  SDL_GetWindowSize(window, &s.pointsWide, &s.pointsHigh);
  SDL_GL_GetDrawableSize(window, &s.pixelsWide, &s.pixelsHigh);
  return s;
}

void FeedEvent(const SDL_Event& e, const WindowSize& size, PointerMapper& mapper) {
  using K = PointerEvent::Kind;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
      mapper.OnPointer(PointerEvent::Mouse(e.type == SDL_MOUSEBUTTONDOWN ? K::Down : K::Up,
                                           PointsToScreen(size, e.button.x, e.button.y)));
      return;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      mapper.OnPointer(PointerEvent::Mouse(K::Move, PointsToScreen(size, e.motion.x, e.motion.y)));
      return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      mapper.OnPointer(PointerEvent::Finger(e.type == SDL_FINGERDOWN ? K::Down
                                            : e.type == SDL_FINGERUP ? K::Up
                                                                     : K::Move,
                                            static_cast<int64_t>(e.tfinger.fingerId),
                                            ToScreen(size, e.tfinger.x, e.tfinger.y)));
      return;
    case SDL_KEYDOWN:
      if (e.key.repeat) return;
      switch (e.key.keysym.scancode) {
        case SDL_SCANCODE_UP:
          mapper.OnKey(Key::UpArrow);
          break;
        case SDL_SCANCODE_SPACE:
          mapper.OnKey(Key::Space);
          break;
        case SDL_SCANCODE_T:
          mapper.OnKey(Key::T);
          break;
        case SDL_SCANCODE_H:
          mapper.OnKey(Key::H);
          break;
        case SDL_SCANCODE_ESCAPE:
          mapper.OnKey(Key::Escape);
          break;
        default:
          break;
      }
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) mapper.ReleaseAll();
      return;
    default:
      return;
  }
}

WindowPresence PresenceOf(const SDL_Event& e) {
  if (e.type != SDL_WINDOWEVENT) return WindowPresence::Unchanged;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      return WindowPresence::Away;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      return WindowPresence::Back;
    default:
      return WindowPresence::Unchanged;
  }
}

WindowPresence TakeEvent(const SDL_Event& e, const WindowSize& size, PointerMapper& mapper,
                         GameRunner& game) {
  FeedEvent(e, size, mapper);
  const WindowPresence presence = PresenceOf(e);
  if (presence == WindowPresence::Away) game.Pause();
  return presence;
}

}  // namespace spindle::desktop
