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
  bool drawn = false;  ///< false: the frame looked as the one on screen, and nothing was submitted
  int drawCalls = 0;
  int stateChanges = 0;   ///< program, vertex array, texture, blend, depth and cull changes
  int triangles = 0;      ///< of every draw call, each instance's counted
  int uploadedBytes = 0;  ///< vertex and instance data sent to the GL buffers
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

  /// Starts compiling the shaders and loads the font on the current GL context, without
  /// waiting for the compiler: a host with work of its own before its first frame calls this,
  /// does that work while the driver compiles, then calls Init. False, with the reason in
  /// `error`, when there is no font.
  bool Start(std::string* error);
  /// Finishes what Start began (calling it first if nobody did): on failure returns false with
  /// the reason in `error`. Meshes are built as frames first draw them.
  bool Init(std::string* error);
  /// Draws one frame of `world` into the bound framebuffer, `pixelWidth` × `pixelHeight`, when it
  /// looks different from the frame drawn last (render::MustDraw; a new size always does).
  /// Returns whether it drew: when not, it made no GL call, and the host shows the last frame
  /// on (it swaps nothing).
  bool Draw(const World& world, int pixelWidth, int pixelHeight);
  /// The next Draw draws whatever it shows: for a framebuffer that no longer holds the last
  /// frame.
  void RedrawNext();
  /// Gives back the storage that the frame's draw lists keep from frame to frame (as large as
  /// the largest frame drawn yet); the next frame builds them afresh, and is drawn.
  void ReleaseFrameStorage();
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
