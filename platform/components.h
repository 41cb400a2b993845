#pragma once
// Built-in components: what the renderer draws, what the pointer ray hits, the camera,
// UI widgets, sound and particle bursts. Plain data with a little behaviour; the
// renderer reads them and never changes them.
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace spindle {

/// A surface: a colour and how it is drawn.
struct Material {
  std::string name;
  glm::vec4 color{1.0f};
  /// Extra look for the renderer: "plain", "glass" (translucent shell), "cage", "stripes-h", "stripes-v",
  /// "bomb".
  std::string look = "plain";
};
using MaterialRef = std::shared_ptr<Material>;

/// Meshes the renderer knows; built in code.
enum class Mesh {
  None,
  Sphere,
  Cube,
  Cylinder,
  Torus,
  Cone,
  Octahedron,
  Star,
  Capsule,
  Diamond,
  Ring,
  Cage,
  Quad
};

/// Draws a mesh with a material at its object's transform.
class MeshRenderer final : public Component {
 public:
  Mesh mesh = Mesh::Sphere;
  MaterialRef material;
  bool rendererEnabled = true;  ///< the renderer's own switch (the component stays enabled)
  /// How far the mesh is drawn lifted toward the viewer, 0 to 1: larger and a little nearer
  /// about its own centre. A look only: the object's transform never changes.
  float lift = 0.0f;
  /// Extra light the mesh gives off, 0 to 1 (a held sphere).
  float glow = 0.0f;
  /// Where the mesh is drawn moved to, in world units (a held sphere following the finger). A
  /// look only, as `lift` is.
  glm::vec3 nudge{0.0f};
  /// How strongly a ring is drawn round the mesh, 0 to 1 (a sphere pointed out without motion).
  float outline = 0.0f;
  const glm::vec4 color() const { return material ? material->color : glm::vec4(1.0f); }
};

/// A sphere the pointer ray can hit.
class SphereCollider final : public Component {
 public:
  float radius = 0.5f;  ///< in the object's local units (scaled by its world scale)
};

/// An upright cylinder the pointer ray can hit: radius 0.5 and height 1 in the object's local
/// units, centred on it (the cylinder mesh's shape). A solid body in front of whatever is behind it.
class CylinderCollider final : public Component {
 public:
  float radius = 0.5f;
  float height = 1.0f;
};

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};
};

/// A perspective camera. The main camera is the first active one tagged "MainCamera".
class Camera final : public Component {
 public:
  float fieldOfView = 60.0f;  ///< vertical, degrees
  /// Moves the picture off the view's axis, in shares of half the screen (a lens shift):
  /// y = 0.1 draws everything a twentieth of the screen's height higher.
  glm::vec2 lensShift{0.0f};
  float nearClip = 0.1f;
  float farClip = 100.0f;
  glm::vec4 background{0.08f, 0.09f, 0.16f, 1.0f};
  glm::mat4 View() const;
  glm::mat4 Projection() const;
  /// Ray from the camera through a screen point (pixels, origin bottom-left).
  Ray ScreenPointToRay(glm::vec2 screen) const;
  /// Screen pixels (x, y) and distance along the view (z); z < 0 is behind the camera.
  glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
  static Camera* Main(const World& world);

 private:
  /// The view, the projection and the inverse of their product, worked out again only when
  /// the camera's pose, lens or the screen has changed since they were last asked for.
  struct Lens {
    glm::vec3 eye{0.0f};
    glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec2 screen{0.0f}, shift{0.0f};
    float fov = 0.0f, nearClip = 0.0f, farClip = 0.0f;
    bool valid = false;
    glm::mat4 view{1.0f}, projection{1.0f}, inverse{1.0f};
  };
  const Lens& CurrentLens() const;
  glm::mat4 ViewOf(glm::vec3 eye, glm::quat turn) const;
  glm::mat4 ProjectionOf(glm::vec2 screen) const;
  mutable Lens lens_;
};

/// Nearest collider (sphere or cylinder) on an active object of a layer in `layerMask` hit by
/// the ray, or null.
GameObject* Raycast(const World& world, const Ray& ray, uint32_t layerMask, float* distance = nullptr);

/// 3D text (floating score texts).
class TextMesh final : public Component {
 public:
  std::string text;
  glm::vec4 color{1.0f};
  float characterSize = 0.1f;  ///< world height of a line
};

/// A UI element's rectangle: anchors in its parent's rectangle (0..1) plus offsets in
/// reference pixels (the UI is laid out for `World::uiReference` and scaled to the screen).
class RectTransform final : public Component {
 public:
  glm::vec2 anchorMin{0.0f}, anchorMax{1.0f};
  glm::vec2 offsetMin{0.0f}, offsetMax{0.0f};
};

/// Lays its children out in a grid, left to right and top to bottom; a child's offsets move
/// it from its cell.
class GridLayout final : public Component {
 public:
  glm::vec2 cellSize{200.0f, 200.0f};
  glm::vec2 spacing{20.0f, 20.0f};
  glm::vec2 padding{40.0f, 40.0f};
  int columns = 4;
  /// Inactive children give up their cells to the next active ones (a page of a longer list);
  /// otherwise every child keeps the cell of its sibling index.
  bool skipInactive = false;
};

struct ScreenRect {
  glm::vec2 min{0.0f}, max{0.0f};
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};
/// Reference-to-screen scale of the UI: the reference size fitted into the screen.
float UiScale(const World& world);
/// The element's rectangle on screen in pixels (origin bottom-left); objects without a
/// RectTransform fill their parent.
ScreenRect ScreenRectOf(const GameObject& object);

/// A picture.
struct Sprite {
  std::string name;
  glm::vec4 color{1.0f};
  /// Drawn symbol, for pictures the renderer makes in code ("lock", "star", "ball", "glass", "trap",
  /// "hand": a pointing hand with its fingertip near the top, "dot": a soft spot, "staricon": a
  /// star alone).
  std::string symbol;
};
using SpriteRef = std::shared_ptr<Sprite>;

/// UI text label.
class Label final : public Component {
 public:
  enum class Align { Left, Center, Right };
  std::string text;
  float fontSize = 48.0f;  ///< reference pixels
  glm::vec4 color{1.0f};
  Align align = Align::Center;
  /// Breaks the text at spaces where a line would not fit the width, as long as the lines fit
  /// the height; otherwise (and when off) the text is shrunk to fit the width.
  bool wrap = false;
};

/// UI image (also panels and the fade cover).
class Image final : public Component {
 public:
  SpriteRef sprite;
  glm::vec4 color{1.0f};
};

/// A clickable button.
class Button final : public Component {
 public:
  bool interactable = true;
  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  /// What a tap on it does while it is not interactable (a locked tile shakes); none by default.
  void SetRefusal(std::function<void()> refusal) { refusal_ = std::move(refusal); }
  bool answersRefusal() const { return static_cast<bool>(refusal_); }
  /// Runs the listeners when interactable, else the refusal; returns whether the listeners ran.
  bool Click();

 private:
  std::vector<std::function<void()>> listeners_;
  std::function<void()> refusal_;
};

/// Topmost interactable button (on an active object, enabled) whose rectangle holds the point;
/// a button that answers a refusal counts while it is not interactable.
Button* ButtonAt(const World& world, glm::vec2 screen);

/// A sound source with a settable clip.
class AudioSource final : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float pitch = 1.0f;  ///< the rate `clip` plays at, 1 its own
  /// Plays `clip`, cutting whatever this source played before.
  void Play();
  void Stop();
};

/// A particle burst that the renderer animates from its start time.
class ParticleBurst final : public Component {
 public:
  glm::vec4 color{1.0f};
  int count = 16;
  float speed = 1.5f;
  float lifetime = 0.6f;
  float size = 0.05f;
  double startTime = 0.0;
  /// Drawn without flying sparks or a flash: a soft glow on the spot that swells and fades over
  /// the same lifetime (the player asked for reduced motion).
  bool calm = false;
  void Awake() override { startTime = world().time(); }
};

}  // namespace spindle
