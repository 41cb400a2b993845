#include "hosts/desktop/sdl_input.h"

#include <algorithm>

namespace spindle::desktop {

namespace {

glm::vec2 PointsToPixels(SDL_Window* window, float x, float y) {
  int ww = 1, wh = 1, dw = 1, dh = 1;
  SDL_GetWindowSize(window, &ww, &wh);
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  return {x * static_cast<float>(dw) / static_cast<float>(std::max(1, ww)),
          y * static_cast<float>(dh) / static_cast<float>(std::max(1, wh))};
}

glm::vec2 TouchToPixels(SDL_Window* window, float nx, float ny) {
  int dw = 1, dh = 1;
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  return {nx * static_cast<float>(dw), ny * static_cast<float>(dh)};
}

}  // namespace

void FeedEvent(const SDL_Event& e, SDL_Window* window, InputMapper& mapper) {
  using K = PointerEvent::Kind;
  PointerEvent p;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
      p.kind = e.type == SDL_MOUSEBUTTONDOWN ? K::MouseDown : K::MouseUp;
      p.position = PointsToPixels(window, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      mapper.OnEvent(p);
      return;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      p.kind = K::MouseMove;
      p.position = PointsToPixels(window, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      mapper.OnEvent(p);
      return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      p.kind = e.type == SDL_FINGERDOWN ? K::TouchDown : e.type == SDL_FINGERUP ? K::TouchUp : K::TouchMove;
      p.finger = static_cast<int64_t>(e.tfinger.fingerId);
      p.position = TouchToPixels(window, e.tfinger.x, e.tfinger.y);
      mapper.OnEvent(p);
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

}  // namespace spindle::desktop
