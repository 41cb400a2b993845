#pragma once
// Draws a World with OpenGL ES 3.0 (and nothing WebGL2 lacks), reading the scene and
// never changing it: lit instanced meshes, particles, floating texts and the UI.
// The desktop and the web hosts both use it; the host owns the GL context and binds the
// framebuffer to draw into.
#include <memory>
#include <string>

#include "platform/engine.h"

namespace spindle {

/// What the last Draw submitted.
struct RenderStats {
  int drawCalls = 0;
  int stateChanges = 0;  ///< program, vertex array, texture, blend, depth and cull changes
};

class Renderer {
 public:
  /// `assetDir` is the directory that holds the baked font atlas (font_atlas.png and
  /// font_atlas.json). When it has none, Init bakes one at startup from a DejaVu Sans Bold
  /// TrueType file found in `assetDir` or the system's font directory.
  explicit Renderer(std::string assetDir = "");
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Compiles the shaders, builds the meshes and loads the font, on the current GL context.
  /// On failure returns false with the reason in `error`.
  bool Init(std::string* error);
  /// Draws one frame of `world` into the bound framebuffer, `pixelWidth` × `pixelHeight`.
  void Draw(const World& world, int pixelWidth, int pixelHeight);
  const RenderStats& stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace spindle
