#include "platform/components.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace spindle {

glm::mat4 Camera::ViewOf(glm::vec3 eye, glm::quat turn) const {
  const glm::vec3 forward = turn * glm::vec3(0, 0, -1);
  const glm::vec3 up = turn * glm::vec3(0, 1, 0);
  return glm::lookAt(eye, eye + forward, up);
}

glm::mat4 Camera::ProjectionOf(glm::vec2 s) const {
  const float aspect = s.y > 0 ? s.x / s.y : 1.0f;
  const glm::mat4 lens = glm::translate(glm::mat4(1.0f), glm::vec3(lensShift, 0.0f));
  return lens * glm::perspective(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

const Camera::Lens& Camera::CurrentLens() const {
  const GameObject* o = gameObject();
  const glm::vec3 eye = o->position();
  const glm::quat turn = o->rotation();
  const glm::vec2 screen = world().screenSize;
  Lens& l = lens_;
  if (l.valid && SameBits(l.eye, eye) && SameBits(l.turn, turn) && SameBits(l.screen, screen) &&
      SameBits(l.shift, lensShift) && SameBits(l.fov, fieldOfView) && SameBits(l.nearClip, nearClip) &&
      SameBits(l.farClip, farClip))
    return l;
  l = {eye,
       turn,
       screen,
       lensShift,
       fieldOfView,
       nearClip,
       farClip,
       true,
       ViewOf(eye, turn),
       ProjectionOf(screen),
       glm::mat4(1.0f)};
  l.inverse = glm::inverse(l.projection * l.view);
  return l;
}

glm::mat4 Camera::View() const { return CurrentLens().view; }

glm::mat4 Camera::Projection() const { return CurrentLens().projection; }

Ray Camera::ScreenPointToRay(glm::vec2 screen) const {
  const Lens& l = CurrentLens();
  const glm::vec2 s = l.screen;
  const glm::vec2 ndc{2.0f * screen.x / s.x - 1.0f, 2.0f * screen.y / s.y - 1.0f};
  const glm::mat4& inv = l.inverse;
  glm::vec4 nearP = inv * glm::vec4(ndc, -1.0f, 1.0f);
  glm::vec4 farP = inv * glm::vec4(ndc, 1.0f, 1.0f);
  nearP /= nearP.w;
  farP /= farP.w;
  Ray r;
  r.origin = l.eye;
  r.direction = glm::normalize(glm::vec3(farP) - glm::vec3(nearP));
  return r;
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
  const Lens& l = CurrentLens();
  const glm::vec4 view = l.view * glm::vec4(world, 1.0f);
  const glm::vec4 clip = l.projection * view;
  const glm::vec2 s = l.screen;
  if (std::abs(clip.w) < 1e-6f) return {0, 0, -view.z};
  const glm::vec3 ndc = glm::vec3(clip) / clip.w;
  return {(ndc.x + 1.0f) * 0.5f * s.x, (ndc.y + 1.0f) * 0.5f * s.y, -view.z};
}

Camera* Camera::Main(const World& world) {
  Camera* main = nullptr;
  world.ForEachOfType<Camera>([&](Camera* c) {
    if (c->enabled() && c->gameObject()->tag == "MainCamera") main = c;
    return main == nullptr;
  });
  return main;
}

GameObject* Raycast(const World& world, const Ray& ray, uint32_t layerMask, float* distance) {
  const World::StillPoses still(world);
  GameObject* best = nullptr;
  float bestT = INFINITY;
  // An enabled collider of a layer asked for: known before its object's activity is looked up.
  const auto taken = [layerMask](const Component* c) {
    const int layer = c->gameObject()->layer;
    return c->enabled() && layer >= 0 && layer <= 31 && (layerMask & (1u << layer));
  };
  world.ForEachOfType<SphereCollider>(taken, [&](SphereCollider* c) {
    GameObject* o = c->gameObject();
    const glm::mat4 m = o->localToWorld();
    const glm::vec3 centre = glm::vec3(m[3]);
    const float scale = glm::length(glm::vec3(m[0]));
    const float r = c->radius * scale;
    const glm::vec3 oc = ray.origin - centre;
    const float b = glm::dot(oc, ray.direction);
    const float cc = glm::dot(oc, oc) - r * r;
    const float disc = b * b - cc;
    if (disc < 0) return true;
    const float sq = std::sqrt(disc);
    float t = -b - sq;
    if (t < 0) t = -b + sq;
    if (t >= 0 && t < bestT) {
      bestT = t;
      best = o;
    }
    return true;
  });
  world.ForEachOfType<CylinderCollider>(taken, [&](CylinderCollider* c) {
    GameObject* o = c->gameObject();
    // In the collider's own space the cylinder is upright and unscaled; the ray keeps its
    // parameter because its direction is mapped, not normalised.
    const glm::mat4 inv = glm::inverse(o->localToWorld());
    const glm::vec3 p = glm::vec3(inv * glm::vec4(ray.origin, 1.0f));
    const glm::vec3 d = glm::vec3(inv * glm::vec4(ray.direction, 0.0f));
    const float r = c->radius, h = 0.5f * c->height;
    float t = INFINITY;
    // The side: x² + z² = r² with |y| ≤ h.
    const float a = d.x * d.x + d.z * d.z;
    const float b = p.x * d.x + p.z * d.z;
    const float cc = p.x * p.x + p.z * p.z - r * r;
    if (a > 1e-12f) {
      const float disc = b * b - a * cc;
      if (disc >= 0) {
        const float sq = std::sqrt(disc);
        for (const float ti : {(-b - sq) / a, (-b + sq) / a}) {
          if (ti >= 0 && std::abs(p.y + ti * d.y) <= h) {
            t = std::min(t, ti);
            break;
          }
        }
      }
    }
    // The caps: y = ±h inside the circle.
    if (std::abs(d.y) > 1e-12f)
      for (const float capY : {-h, h}) {
        const float ti = (capY - p.y) / d.y;
        const glm::vec3 q = p + ti * d;
        if (ti >= 0 && q.x * q.x + q.z * q.z <= r * r) t = std::min(t, ti);
      }
    if (t < bestT) {
      bestT = t;
      best = o;
    }
    return true;
  });
  if (distance) *distance = bestT;
  return best;
}

float UiScale(const World& world) {
  const glm::vec2 s = world.screenSize, ref = world.uiReference;
  if (ref.x <= 0.0f || ref.y <= 0.0f) return 1.0f;
  return std::min(s.x / ref.x, s.y / ref.y);
}

ScreenRect ScreenRectOf(const GameObject& object) {
  const World& w = object.world();
  ScreenRect parentRect{{0, 0}, w.screenSize};
  const GameObject* p = object.parent();
  if (p && p->GetComponent<RectTransform>()) parentRect = ScreenRectOf(*p);
  const auto* rt = object.GetComponent<RectTransform>();
  if (!rt) return parentRect;
  const float k = UiScale(w);
  // A grid layout on the parent places its children itself.
  if (p) {
    if (const auto* grid = p->GetComponent<GridLayout>()) {
      int i = std::max(0, object.GetSiblingIndex());
      if (grid->skipInactive) {
        const int at = i;
        for (int k = 0; k < at; ++k)
          if (const GameObject* sibling = p->GetChild(k); !sibling || !sibling->activeSelf()) --i;
      }
      const int cols = std::max(1, grid->columns);
      const int cx = i % cols, cy = i / cols;
      const glm::vec2 cell = grid->cellSize * k, gap = grid->spacing * k, pad = grid->padding * k;
      const float rowWidth = cols * cell.x + (cols - 1) * gap.x;
      const float left =
          parentRect.min.x + std::max(pad.x, (parentRect.max.x - parentRect.min.x - rowWidth) * 0.5f);
      const float top = parentRect.max.y - pad.y;
      // The child's offsets move it from its cell (a tile's shake).
      ScreenRect r;
      r.min =
          glm::vec2{left + cx * (cell.x + gap.x), top - (cy + 1) * cell.y - cy * gap.y} + rt->offsetMin * k;
      r.max = r.min - rt->offsetMin * k + cell + rt->offsetMax * k;
      return r;
    }
  }
  const glm::vec2 size = parentRect.max - parentRect.min;
  ScreenRect r;
  r.min = parentRect.min + rt->anchorMin * size + rt->offsetMin * k;
  r.max = parentRect.min + rt->anchorMax * size + rt->offsetMax * k;
  return r;
}

bool Button::Click() {
  if (!isActiveAndEnabled()) return false;
  if (!interactable) {
    if (refusal_) {
      auto refusal = refusal_;  // it may rebuild the button
      refusal();
    }
    return false;
  }
  // Listeners may rebuild the button list; run a copy.
  auto listeners = listeners_;
  for (auto& l : listeners) l();
  return true;
}

namespace {
/// Where an object comes in a depth-first walk of the scene: the sibling indices from its root down.
std::vector<int> WalkPlace(const GameObject& object) {
  std::vector<int> place;
  for (const GameObject* o = &object; o; o = o->parent()) place.push_back(o->GetSiblingIndex());
  std::reverse(place.begin(), place.end());
  return place;
}
}  // namespace

Button* ButtonAt(const World& world, glm::vec2 screen) {
  // In a depth-first walk of the scene, later is drawn on top: the last button hit wins, and a
  // full-screen image after it (the fade cover, an ad) takes the click. Only the buttons and
  // blockers under the point are placed in that order, not the whole scene.
  struct Hit {
    std::vector<int> place;
    Button* button;  // null for a blocker
  };
  std::vector<Hit> hits;
  world.ForEachOfType<Button>([&](Button* b) {
    const GameObject* o = b->gameObject();
    if ((b->interactable || b->answersRefusal()) && b->enabled() && o->GetComponent<RectTransform>() &&
        ScreenRectOf(*o).Contains(screen))
      hits.push_back({WalkPlace(*o), b});
    return true;
  });
  if (hits.empty()) return nullptr;
  world.ForEachOfType<Image>([&](Image* img) {
    const GameObject* o = img->gameObject();
    if (o->tag == "Blocker" && !o->GetComponent<Button>() && img->enabled() && img->color.a > 0.0f &&
        o->GetComponent<RectTransform>() && ScreenRectOf(*o).Contains(screen))
      hits.push_back({WalkPlace(*o), nullptr});
    return true;
  });
  const auto last = std::max_element(hits.begin(), hits.end(),
                                     [](const Hit& a, const Hit& b) { return a.place < b.place; });
  return last->button;
}

void AudioSource::Play() {
  if (clip && world().services.audio) world().services.audio->Play(*clip, pitch);
}

void AudioSource::Stop() {
  if (world().services.audio) world().services.audio->Stop();
}

}  // namespace spindle
