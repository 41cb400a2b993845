#pragma once
// What one frame draws, gathered from a World without touching GL: instanced meshes by
// kind and detail, camera-facing quads for particles and 3D text, and the UI as one list of
// quads in drawing order. The GL side only uploads and submits these lists, and only when they
// differ from the frame on screen (MustDraw).
#include <array>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/components.h"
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
  Dot = 10,
  Cube = 11,
  Diamond = 12,
  Cone = 13,
  Torus = 14,
  Bomb = 15
};
struct UiVertex {
  glm::vec2 position{0.0f};  ///< screen pixels of World::screenSize, origin bottom-left
  glm::vec2 uv{0.0f};
  glm::vec4 color{1.0f};  ///< straight alpha
  glm::vec4 shape{0.0f};  ///< x: UiMode, y/z: half size (pixels), w: corner radius
  glm::vec4 extra{0.0f};  ///< Rect: gradient, highlight; Shadow: blur; Glyph: outline width, outline rgb
};

/// Instances are drawn in batches of one mesh kind at one detail, and spheres turned toward the
/// eye (TurnedMesh: a plain or glass sphere of even scale, which looks the same turned any way)
/// in batches of their own after those of the kinds.
inline constexpr size_t kMeshBatchCount = (static_cast<size_t>(kMeshKindCount) + 1) * kDetailCount;
inline size_t MeshBatch(Mesh kind, Detail detail, bool turned = false) {
  return (turned ? static_cast<size_t>(kMeshKindCount) : static_cast<size_t>(kind)) * kDetailCount +
         static_cast<size_t>(detail);
}
inline bool BatchTurned(size_t batch) { return batch >= static_cast<size_t>(kMeshKindCount) * kDetailCount; }
inline Mesh BatchMesh(size_t batch) {
  return BatchTurned(batch) ? Mesh::Sphere : static_cast<Mesh>(batch / kDetailCount);
}
inline Detail BatchDetail(size_t batch) { return static_cast<Detail>(batch % kDetailCount); }

/// A shape is drawn at the lightest detail whose outline strays from the true curve by at most
/// this many pixels of the drawing buffer: Detail::Low where its projected radius is under
/// kLowDetailRadius, Middle under kMiddleDetailRadius, Full from there on...
inline constexpr float kOutlineStray = 0.6f;
inline constexpr float kLowDetailRadius = kOutlineStray / kLowDetailError;        // 48 px
inline constexpr float kMiddleDetailRadius = kOutlineStray / kMiddleDetailError;  // 100 px
/// ... or at Low where it stands in the far part of the scene's depth, from this share of the
/// range of the instances' depths on: the towers seen edge-on and behind, where the mesh shader's
/// haze begins (u_hazeFrom) and the cylinder hides most of them.
inline constexpr float kFarSideDepth = 0.3f;

/// A frame draws fewer triangles than this (a phone's GPU budget). Where the details chosen by
/// size would draw more, the farthest shapes go a detail lighter first.
inline constexpr int kTriangleBudget = 60000;

/// Of a frame whose only changes show through a screen (a full-screen panel over the 3D scene,
/// dimmed behind it), at most one is drawn in this many seconds of game time.
inline constexpr double kBehindScreenInterval = 1.0;

struct FrameDrawList {
  bool hasCamera = false;
  glm::mat4 view{1.0f}, projection{1.0f};
  glm::vec3 cameraPosition{0.0f};
  glm::vec4 background{0.0f, 0.0f, 0.0f, 1.0f};
  glm::vec2 screenSize{1.0f};
  float time = 0.0f;
  /// Nearest and farthest view depth of the mesh instances' centres (for depth shading).
  glm::vec2 depthRange{0.0f};
  /// By MeshBatch.
  std::array<std::vector<MeshInstance>, kMeshBatchCount> opaque;
  /// Translucent instances by MeshBatch, each batch farthest from the camera first.
  std::array<std::vector<MeshInstance>, kMeshBatchCount> translucent;
  std::vector<SpriteVertex> particles;  ///< 4 vertices a quad
  std::vector<SpriteVertex> texts;      ///< 4 vertices a quad
  std::vector<UiVertex> ui;             ///< 4 vertices a quad, in drawing order
  std::vector<uint32_t> uiOwners;       ///< per UI quad, the index of the object that drew it
  /// A screen (a full-screen panel) stands over the 3D scene, which shows through it dimmed.
  bool sceneBehindScreen = false;
  /// The look moves with `time` itself, not only with the lists (a colour bomb's studs).
  bool movesWithTime = false;
  /// Shapes drawn a detail lighter than their size asks, to keep within kTriangleBudget.
  int lightened = 0;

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

/// What gathering keeps from one frame to the next: each text's glyphs as laid out, with all
/// that they were laid out from, so that an unchanged text costs a comparison. Entries go in the
/// order the texts are drawn; one that finds another text in its place lays that out afresh.
struct DrawListCache {
  /// A label's or a 3D text's glyphs, placed (a 3D text's at unit height about its anchor).
  struct Text {
    enum class Of { Nothing, Label, Text3D } of = Of::Nothing;
    std::string text;
    float fontSize = 0.0f, uiScale = 0.0f;
    ScreenRect rect;
    bool wrap = false;
    Label::Align align = Label::Align::Center;
    float size = 0.0f;  ///< as laid out (a label shrinks to fit its rectangle)
    std::vector<TextQuad> quads;
  };
  std::vector<Text> texts;
};

/// Gathers what `world` shows. Without a font, texts are left out. With a cache, texts laid out
/// in an earlier frame are taken from it while they stay as they were. `bufferScale`: pixels of
/// the drawing buffer to a pixel of the world's screen (a phone's page draws fewer than its
/// screen has), for the choice of detail.
void BuildDrawList(const World& world, const FontAtlas* font, FrameDrawList& out,
                   DrawListCache* cache = nullptr, float bufferScale = 1.0f);

/// The triangles the renderer draws of one instance of a batch: a translucent closed shell's
/// two passes (its inside, then its near side), a turned sphere's runs that its passes need.
int InstanceTriangles(size_t batch, bool translucent);
/// The triangles the renderer draws for `list`: every pass of every instance, the quads of the
/// particles, texts and UI, and the backdrop.
int FrameTriangles(const FrameDrawList& list);

/// Whether `next` must be drawn where `drawn` is the frame on screen: when anything it shows
/// differs, except that a change that only shows through a screen waits until
/// kBehindScreenInterval has passed since `drawn`.
bool MustDraw(const FrameDrawList& drawn, const FrameDrawList& next);

}  // namespace spindle::render
