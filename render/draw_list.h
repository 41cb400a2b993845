#pragma once
// What one frame draws, gathered from a World without touching GL: instanced meshes by
// kind, camera-facing quads for particles and 3D text, and the UI as one list of quads in
// drawing order. The GL side only uploads and submits these lists.
#include <array>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "render/font_atlas.h"
#include "render/mesh_builder.h"

namespace spindle::render {

/// Material looks the mesh shader knows.
enum class Look : int { Plain = 0, Glass = 1, Cage = 2, StripesH = 3, StripesV = 4, Bomb = 5 };
/// "plain", "glass", "cage", "stripes-h", "stripes-v", "bomb"; anything else is Plain.
Look LookOf(const std::string& name);

/// Per-instance data of an instanced mesh draw.
struct MeshInstance {
  glm::mat4 model{1.0f};
  /// Columns of the inverse transpose of the model's 3 × 3 part (normals under non-uniform
  /// scale), worked out once here rather than for every vertex.
  glm::vec4 normal[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  glm::vec4 color{1.0f};
  glm::vec4 params{0.0f};  ///< x: Look, y: a per-object number in [0, 1) for patterns, z: glow
};

/// Camera-facing quads in world space (particles, floating texts).
enum class SpriteMode : int { Glyph = 0, Glow = 1, Spark = 2, Ring = 3 };
struct SpriteVertex {
  glm::vec3 position{0.0f};
  glm::vec2 uv{0.0f};  ///< atlas coordinates for glyphs, −1..1 across the quad otherwise
  glm::vec4 color{1.0f};
  glm::vec4 params{0.0f};  ///< x: SpriteMode, y: outline width (distance units)
};

/// UI quads. Shapes get `uv` in pixels from the rectangle's centre (symbols: −1..1).
enum class UiMode : int {
  Rect = 0,
  Shadow = 1,
  Glyph = 2,
  GlyphShadow = 3,
  Ball = 4,
  Star = 5,
  Lock = 6,
  Glass = 7,
  Trap = 8,
  Hand = 9,
  Dot = 10
};
struct UiVertex {
  glm::vec2 position{0.0f};  ///< screen pixels of World::screenSize, origin bottom-left
  glm::vec2 uv{0.0f};
  glm::vec4 color{1.0f};  ///< straight alpha
  glm::vec4 shape{0.0f};  ///< x: UiMode, y/z: half size (pixels), w: corner radius
  glm::vec4 extra{0.0f};  ///< Rect: gradient, highlight; Shadow: blur; Glyph: outline width, outline rgb
};

struct FrameDrawList {
  bool hasCamera = false;
  glm::mat4 view{1.0f}, projection{1.0f};
  glm::vec3 cameraPosition{0.0f};
  glm::vec4 background{0.0f, 0.0f, 0.0f, 1.0f};
  glm::vec2 screenSize{1.0f};
  float time = 0.0f;
  /// Nearest and farthest view depth of the mesh instances' centres (for depth shading).
  glm::vec2 depthRange{0.0f};
  std::array<std::vector<MeshInstance>, kMeshKindCount> opaque;
  /// Translucent instances, farthest from the camera first.
  std::array<std::vector<MeshInstance>, kMeshKindCount> translucent;
  std::vector<SpriteVertex> particles;  ///< 4 vertices a quad
  std::vector<SpriteVertex> texts;      ///< 4 vertices a quad
  std::vector<UiVertex> ui;             ///< 4 vertices a quad, in drawing order
  std::vector<uint32_t> uiOwners;       ///< per UI quad, the index of the object that drew it

  /// Empties the lists, keeping their storage.
  void Clear();
  size_t MeshInstanceCount() const;
};

/// A label's text as drawn inside `box` (its screen rectangle): its lines and their pixel size
/// (its font size on this screen; a wrapping label broken at spaces to fit the width where the
/// lines fit the height, any other shrunk until its widest line fits the width).
struct LabelText {
  std::vector<std::string> lines;
  float size = 0.0f;
};
LabelText LayOutLabelText(const FontAtlas& font, const Label& label, glm::vec2 box, float uiScale);

/// Gathers what `world` shows. Without a font, texts are left out.
void BuildDrawList(const World& world, const FontAtlas* font, FrameDrawList& out);

}  // namespace spindle::render
