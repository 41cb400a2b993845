#pragma once
// An SDL window with an OpenGL ES 3.0 context, shared by the game window and the
// screenshot tool.
#include <SDL2/SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "render/gl.h"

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

/// A framebuffer of the window's context to draw into without showing it (the screenshot tool,
/// the renderer's benchmark and GL tests): multisampled (or not, with 0 samples), with a plain
/// one to resolve it into and read back.
class OffscreenTarget {
 public:
  OffscreenTarget() = default;
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;
  ~OffscreenTarget();
  /// Makes it `width` × `height` with up to `samples` samples and binds it for drawing; false
  /// when the driver cannot make it whole.
  bool Make(int width, int height, int samples);
  /// Binds it for drawing again.
  void Bind() const;
  /// The picture as RGBA rows from the top, opaque (it stays bound for drawing).
  std::vector<unsigned char> Read();

 private:
  GLuint msFbo_ = 0, msColor_ = 0, msDepth_ = 0, fbo_ = 0, color_ = 0;
  int w_ = 0, h_ = 0;
};

}  // namespace spindle::desktop
