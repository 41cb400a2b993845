#pragma once
// Draws a World with OpenGL ES 3.0 (and nothing WebGL2 lacks), reading the scene and
// never changing it: lit instanced meshes, particles, floating texts and the UI.
// The desktop and the web hosts both use it; the host owns the GL context and binds the
// framebuffer to draw into.
#include <memory>
#include <optional>
#include <string>

#include "platform/engine.h"
#include "render/font_atlas.h"

namespace spindle {

/// What the last Draw submitted.
struct RenderStats {
  int drawCalls = 0;
  int stateChanges = 0;  ///< program, vertex array, texture, blend, depth and cull changes
};

class Renderer {
 public:
  /// Draws text with `font`.
  explicit Renderer(render::FontAtlas font);
  /// Reads the baked font atlas (render::kFontAtlasFile) from `assetDir`. When it has none,
  /// bakes one from a DejaVu Sans Bold TrueType file found in `assetDir` or the system's font
  /// directory. Init reports a font that could not be had. (Files only: not in the web build.)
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
  struct FontLoad {
    std::optional<render::FontAtlas> atlas;
    std::string error;
  };
  explicit Renderer(FontLoad font);
  static FontLoad LoadFont(const std::string& assetDir);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace spindle
