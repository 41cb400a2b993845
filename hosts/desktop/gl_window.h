#pragma once
// An SDL window with an OpenGL ES 3.0 context, shared by the game window and the
// screenshot tool.
#include <SDL2/SDL.h>

#include <memory>
#include <string>

namespace spindle::desktop {

struct GlWindowOptions {
  std::string title = "Spindle";
  int width = 540, height = 960;  ///< window points
  bool visible = true;
  bool resizable = true;
  int samples = 4;  ///< multisampling of the window's framebuffer; 0 for none
  bool vsync = true;
};

class GlWindow {
 public:
  /// Opens the window and makes its context current; null with the reason in `error`.
  static std::unique_ptr<GlWindow> Open(const GlWindowOptions& options, std::string* error);
  ~GlWindow();
  SDL_Window* window() const { return window_; }
  /// Drawable size in pixels (larger than the window on high-DPI screens).
  void DrawableSize(int* w, int* h) const;
  void Swap() { SDL_GL_SwapWindow(window_); }
  bool vsync() const { return vsync_; }
  /// Whether the window was shown again or uncovered since the last call, so that what it shows
  /// needs drawing again even where nothing changed.
  bool TakeExposed();

 private:
  GlWindow() = default;
  static int WatchEvent(void* self, SDL_Event* event);
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool vsync_ = false;
  bool exposed_ = false;
};

}  // namespace spindle::desktop
