#include "render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/components.h"

namespace spindle::render {

namespace {

uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}
float Unit(uint32_t h) { return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000); }

bool Covers(const ScreenRect& r, glm::vec2 screen) {
  return r.min.x <= 0.5f && r.min.y <= 0.5f && r.max.x >= screen.x - 0.5f && r.max.y >= screen.y - 0.5f;
}

// Bitwise, so that a NaN or a signed zero is a change like any other.
bool SameBytes(const void* a, size_t aBytes, const void* b, size_t bBytes) {
  return aBytes == bBytes && (aBytes == 0 || std::memcmp(a, b, aBytes) == 0);
}
template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return SameBytes(a.data(), a.size() * sizeof(T), b.data(), b.size() * sizeof(T));
}
// Values by their bytes too: one compare for every kind (the engine's SameBits is the faster
// one for its hot paths; this one is the smaller in the page's code).
template <class T>
bool SameBytes(const T& a, const T& b) {
  return SameBytes(&a, sizeof(T), &b, sizeof(T));
}

class Gatherer {
 public:
  Gatherer(const World& world, const FontAtlas* font, FrameDrawList& out, DrawListCache& cache,
           float bufferScale)
      : world_(world), font_(font), out_(out), cache_(cache), bufferScale_(bufferScale) {}

  void Run() {
    out_.Clear();
    out_.screenSize = world_.screenSize;
    out_.time = static_cast<float>(world_.time());
    uiScale_ = UiScale(world_);
    if (const Camera* cam = Camera::Main(world_)) {
      out_.hasCamera = true;
      out_.view = cam->View();
      out_.projection = cam->Projection();
      out_.cameraPosition = cam->gameObject()->position();
      out_.background = cam->background;
      const glm::mat4& v = out_.view;
      right_ = {v[0][0], v[1][0], v[2][0]};
      up_ = {v[0][1], v[1][1], v[2][1]};
      forward_ = -glm::vec3(v[0][2], v[1][2], v[2][2]);
      SetFrustum();
    }
    for (int i = 0; i < world_.rootCount(); ++i)
      if (const GameObject* root = world_.GetRoot(i)) Visit(*root);
    out_.depthRange = nearest_ <= farthest_ ? glm::vec2(nearest_, farthest_) : glm::vec2(0.0f);
    for (size_t full = 0; full < kMeshBatchCount; full += kDetailCount)
      if (HasLowDetail(BatchMesh(full)))
        for (auto* lists : {&out_.opaque, &out_.translucent}) SortByDetail(*lists, full);
    KeepWithinBudget();
    for (auto& list : out_.translucent) SortFarthestFirst(list);
  }

 private:
  void Visit(const GameObject& o) {
    if (!o.activeSelf()) return;
    if (out_.hasCamera) {
      if (const auto* r = o.GetComponent<MeshRenderer>()) AddMesh(o, *r);
      if (const auto* t = o.GetComponent<TextMesh>(); t && t->enabled() && font_) AddTextMesh(o, *t);
      if (const auto* p = o.GetComponent<ParticleBurst>(); p && p->enabled()) AddBurst(o, *p);
    }
    owner_ = o.index();
    if (const auto* img = o.GetComponent<Image>(); img && img->enabled()) AddImage(o, *img);
    if (const auto* label = o.GetComponent<Label>(); label && label->enabled() && font_) AddLabel(o, *label);
    for (int i = 0; i < o.childCount(); ++i)
      if (const GameObject* c = o.GetChild(i)) Visit(*c);
  }

  // ---- meshes ----

  void AddMesh(const GameObject& o, const MeshRenderer& r) {
    if (!r.enabled() || !r.rendererEnabled || r.mesh == Mesh::None) return;
    if (static_cast<int>(r.mesh) >= kMeshKindCount) return;
    MeshInstance inst;
    inst.model = o.localToWorld();
    inst.model[3] += glm::vec4(r.nudge, 0.0f);
    if (r.lift > 0.0f) Lift(inst.model, std::min(r.lift, 1.0f));
    if (std::abs(glm::determinant(glm::mat3(inst.model))) < 1e-12f) return;  // squashed flat: nothing to see
    const Look look = r.material ? LookOf(r.material->look) : Look::Plain;
    const bool turned =
        r.mesh == Mesh::Sphere && (look == Look::Plain || look == Look::Glass) && TurnToEye(inst.model);
    const size_t batch = MeshBatch(r.mesh, Detail::Full, turned);
    const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(inst.model)));
    for (int c = 0; c < 3; ++c) inst.normal[c] = glm::vec4(n[c], 0.0f);
    inst.color = r.color();
    inst.params = {static_cast<float>(look), Unit(Hash(o.index())), std::clamp(r.glow, 0.0f, 1.0f), 0.0f};
    if (inst.color.a <= 0.002f) return;
    const float depth = Depth(inst);
    nearest_ = std::min(nearest_, depth);
    farthest_ = std::max(farthest_, depth);
    // Out of view, it is left out (after it counted for the depth range, which hazes the rest).
    if (OutOfView(inst.model)) return;
    const bool translucent = look == Look::Glass || inst.color.a < 0.999f;
    (translucent ? out_.translucent : out_.opaque)[batch].push_back(inst);
    out_.movesWithTime = out_.movesWithTime || look == Look::Bomb;
    if (r.outline > 0.0f) {
      // A ring just outside the shape (the ring sprite's light peaks at 0.82 of its half size).
      const float half =
          0.7f * std::max({glm::length(glm::vec3(inst.model[0])), glm::length(glm::vec3(inst.model[1])),
                           glm::length(glm::vec3(inst.model[2]))});
      Billboard(out_.particles, glm::vec3(inst.model[3]), glm::vec2(half), {-1, -1}, {1, 1},
                {1.0f, 0.95f, 0.7f, std::min(r.outline, 1.0f)},
                {static_cast<float>(SpriteMode::Ring), 0, 0, 0});
    }
  }

  // Turns a shape of even scale about its centre so that its +z axis points at the eye, its y axis
  // as near its own as that leaves; false, and left as it is, where its scale is uneven or sheared
  // or the eye is too near for a TurnedMesh.
  bool TurnToEye(glm::mat4& model) const {
    const glm::vec3 x(model[0]), y(model[1]), z(model[2]);
    const float scale = glm::length(x);
    const float slack = 1e-4f * scale;
    if (std::abs(glm::length(y) - scale) > slack || std::abs(glm::length(z) - scale) > slack ||
        std::abs(glm::dot(x, y)) > slack * scale || std::abs(glm::dot(y, z)) > slack * scale ||
        std::abs(glm::dot(x, z)) > slack * scale)
      return false;
    const glm::vec3 toEye = out_.cameraPosition - glm::vec3(model[3]);
    const float distance = glm::length(toEye);
    if (distance < kTurnedEyeDistance * 0.5f * scale) return false;
    const glm::vec3 front = toEye / distance;
    glm::vec3 side = glm::cross(y, front);
    if (glm::dot(side, side) < 1e-8f * scale * scale) side = glm::cross(front, x);  // its y axis at the eye
    side = glm::normalize(side);
    model[0] = glm::vec4(side * scale, 0.0f);
    model[1] = glm::vec4(glm::cross(front, side) * scale, 0.0f);
    model[2] = glm::vec4(front * scale, 0.0f);
    return true;
  }

  // Half a unit of the mesh: what every shape reaches out to from its centre along its axes.
  static float HalfSize(const glm::mat4& model) {
    return 0.5f * std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                            glm::length(glm::vec3(model[2]))});
  }

  // Wholly outside the view: the ball around the unit cube that holds every shape lies behind one
  // of the frustum's planes (read off the view-projection's rows).
  bool OutOfView(const glm::mat4& model) const {
    const glm::vec4 centre(glm::vec3(model[3]), 1.0f);
    const float reach = HalfSize(model) * 1.7320508f;
    for (const glm::vec4& plane : frustum_)
      if (glm::dot(plane, centre) < -reach) return true;
    return false;
  }
  void SetFrustum() {
    const glm::mat4 rows = glm::transpose(out_.projection * out_.view);
    for (int axis = 0; axis < 3; ++axis)
      for (int side = 0; side < 2; ++side) {
        glm::vec4 plane = rows[3] + (side == 0 ? 1.0f : -1.0f) * rows[axis];
        const float length = glm::length(glm::vec3(plane));
        frustum_[static_cast<size_t>(axis * 2 + side)] =
            length > 0.0f ? plane / length : glm::vec4(0, 0, 0, 1);
      }
  }

  // The lightest detail that cannot be seen for what it is: its outline within kOutlineStray
  // pixels, or any on the far side.
  Detail DetailFor(const MeshInstance& inst) const {
    const float depth = Depth(inst);
    if (depth <= 1e-4f) return Detail::Low;  // behind the eye
    const float half = HalfSize(inst.model);
    // The far side by the shape's nearest point: the cylinder the towers stand round is not on it.
    const glm::vec2 range = out_.depthRange;
    if (range.y > range.x && (depth - half - range.x) / (range.y - range.x) >= kFarSideDepth)
      return Detail::Low;
    const float radius =
        half / depth * out_.projection[1][1] * 0.5f * out_.screenSize.y * bufferScale_;  // pixels
    return radius < kLowDetailRadius      ? Detail::Low
           : radius < kMiddleDetailRadius ? Detail::Middle
                                          : Detail::Full;
  }

  // Moves the instances of a kind (all gathered at Full) to the batch of their detail, each list
  // keeping its order.
  void SortByDetail(std::array<std::vector<MeshInstance>, kMeshBatchCount>& lists, size_t fullBatch) const {
    std::vector<MeshInstance>& full = lists[fullBatch];
    size_t kept = 0;
    for (const MeshInstance& inst : full) {
      const Detail d = DetailFor(inst);
      if (d == Detail::Full)
        full[kept++] = inst;
      else
        lists[fullBatch + static_cast<size_t>(d)].push_back(inst);
    }
    full.resize(kept);
  }

  // Over the budget, the farthest shapes go a detail lighter first, then the next farthest, a
  // step at a time, until the frame fits (or every shape is at its lightest): those from the
  // depth on that saves enough, found by halving.
  void KeepWithinBudget() {
    int triangles = FrameTriangles(out_);
    for (Detail from : {Detail::Full, Detail::Middle}) {
      if (triangles < kTriangleBudget) return;
      const int need = triangles - kTriangleBudget + 1;
      float lo = nearest_ - 1.0f, hi = farthest_ + 1.0f;  // saves enough from lo on; not from hi
      if (Lighten(from, lo, false) >= need)
        for (int i = 0; i < 24; ++i) {
          const float mid = 0.5f * (lo + hi);
          (Lighten(from, mid, false) >= need ? lo : hi) = mid;
        }
      triangles -= Lighten(from, lo, true);
    }
  }

  // The triangles saved by drawing the shapes at `from` that stand `depth` or farther a detail
  // lighter; with `move`, they are moved, each list keeping its order.
  int Lighten(Detail from, float depth, bool move) {
    int saved = 0;
    for (auto* lists : {&out_.opaque, &out_.translucent})
      for (size_t b = static_cast<size_t>(from); b < kMeshBatchCount; b += kDetailCount) {
        if (!HasLowDetail(BatchMesh(b))) continue;
        const bool translucent = lists == &out_.translucent;
        const int each = InstanceTriangles(b, translucent) - InstanceTriangles(b + 1, translucent);
        std::vector<MeshInstance>& list = (*lists)[b];
        size_t kept = 0;
        for (const MeshInstance& inst : list) {
          const bool lighter = Depth(inst) >= depth;
          saved += lighter ? each : 0;
          if (!move) continue;
          if (lighter) {
            (*lists)[b + 1].push_back(inst);
            ++out_.lightened;
          } else {
            list[kept++] = inst;
          }
        }
        if (move) list.resize(kept);
      }
    return saved;
  }

  float Depth(const MeshInstance& inst) const {
    return glm::dot(glm::vec3(inst.model[3]) - out_.cameraPosition, forward_);
  }

  // Drawn larger about its own centre and a little toward the eye, by `k` of a full lift.
  void Lift(glm::mat4& model, float k) const {
    const glm::vec3 centre(model[3]);
    const glm::vec3 toEye = out_.cameraPosition - centre;
    const float distance = glm::length(toEye);
    const float size = glm::length(glm::vec3(model[0]));
    const float grow = 1.0f + 0.2f * k;
    for (int c = 0; c < 3; ++c) model[c] *= grow;
    if (distance > 1e-6f) model[3] += glm::vec4(toEye / distance * (0.3f * size * k), 0.0f);
  }

  void SortFarthestFirst(std::vector<MeshInstance>& list) const {
    std::sort(list.begin(), list.end(),
              [&](const MeshInstance& a, const MeshInstance& b) { return Depth(a) > Depth(b); });
  }

  // ---- camera-facing quads ----

  void Billboard(std::vector<SpriteVertex>& list, glm::vec3 centre, glm::vec2 half, glm::vec2 uvMin,
                 glm::vec2 uvMax, glm::vec4 color, glm::vec4 params) {
    const glm::vec3 rx = right_ * half.x, uy = up_ * half.y;
    list.push_back({centre - rx - uy, {uvMin.x, uvMin.y}, color, params});
    list.push_back({centre + rx - uy, {uvMax.x, uvMin.y}, color, params});
    list.push_back({centre + rx + uy, {uvMax.x, uvMax.y}, color, params});
    list.push_back({centre - rx + uy, {uvMin.x, uvMax.y}, color, params});
  }

  void AddTextMesh(const GameObject& o, const TextMesh& t) {
    if (t.text.empty() || t.color.a <= 0.01f) return;
    const float height = t.characterSize * std::abs(o.lossyScale().y);
    if (height <= 0.0f) return;
    const glm::vec3 anchor = o.position();
    // Outline in distance units: a fixed share of the glyph height reads well at any size.
    const float outline = 0.06f * font_->pixelHeight * font_->DistancePerPixel();
    const glm::vec4 params{static_cast<float>(SpriteMode::Glyph), outline, 0, 0};
    for (const TextQuad& q : LaidOut(t).quads) {
      const glm::vec2 c = (q.min + q.max) * 0.5f * height, half = (q.max - q.min) * 0.5f * height;
      Billboard(out_.texts, anchor + right_ * c.x + up_ * c.y, half, q.uvMin, q.uvMax, t.color, params);
    }
  }

  // The cache's next entry: the text drawn in this place of the drawing order last time.
  DrawListCache::Text& NextEntry() {
    std::vector<DrawListCache::Text>& texts = cache_.texts;
    if (nextText_ == texts.size()) texts.emplace_back();
    return texts[nextText_++];
  }

  // A 3D text's lines at unit height, centred on its anchor.
  const DrawListCache::Text& LaidOut(const TextMesh& t) {
    DrawListCache::Text& e = NextEntry();
    if (e.of == DrawListCache::Text::Of::Text3D && e.text == t.text) return e;
    e.of = DrawListCache::Text::Of::Text3D;
    e.text = t.text;
    e.size = 1.0f;
    e.quads.clear();
    const auto lines = SplitLines(t.text);
    const float lineH = LineHeight(*font_, 1.0f);
    const float block = (static_cast<float>(lines.size()) - 1.0f) * lineH +
                        (font_->ascent - font_->descent) / font_->pixelHeight;
    float baseline = block * 0.5f - font_->ascent / font_->pixelHeight;
    for (std::string_view line : lines) {
      const float w = LineWidth(*font_, line, 1.0f);
      LayoutLine(*font_, line, 1.0f, {-w * 0.5f, baseline}, e.quads);
      baseline -= lineH;
    }
    return e;
  }

  // A label's glyphs placed in its rectangle `r` (quads empty when it shows nothing).
  const DrawListCache::Text& LaidOut(const Label& label, const ScreenRect& r) {
    DrawListCache::Text& e = NextEntry();
    if (e.of == DrawListCache::Text::Of::Label && e.text == label.text &&
        SameBytes(e.fontSize, label.fontSize) && SameBytes(e.uiScale, uiScale_) &&
        SameBytes(e.rect.min, r.min) && SameBytes(e.rect.max, r.max) && e.wrap == label.wrap &&
        e.align == label.align)
      return e;
    e.of = DrawListCache::Text::Of::Label;
    e.text = label.text;
    e.fontSize = label.fontSize;
    e.uiScale = uiScale_;
    e.rect = r;
    e.wrap = label.wrap;
    e.align = label.align;
    e.quads.clear();
    const FontAtlas& f = *font_;
    const LabelText text = LayOutLabelText(f, label, r.max - r.min, uiScale_);
    e.size = std::max(0.0f, text.size);
    if (e.size <= 0.0f) return e;
    const float k = TextScale(f, e.size);
    const float lineH = LineHeight(f, e.size);
    const float block = (static_cast<float>(text.lines.size()) - 1.0f) * lineH + (f.ascent - f.descent) * k;
    float baseline = (r.min.y + r.max.y) * 0.5f + block * 0.5f - f.ascent * k;
    for (std::string_view line : text.lines) {
      const float w = LineWidth(f, line, e.size);
      float x = r.min.x;
      if (label.align == Label::Align::Center) x = (r.min.x + r.max.x - w) * 0.5f;
      if (label.align == Label::Align::Right) x = r.max.x - w;
      LayoutLine(f, line, e.size, {x, baseline}, e.quads);
      baseline -= lineH;
    }
    return e;
  }

  // A burst spreads its sparks outward, slowing down and fading over its lifetime; a ring
  // flashes out at the start. A calm one only glows softly on the spot. The look follows only
  // from the burst's own fields and time.
  void AddBurst(const GameObject& o, const ParticleBurst& p) {
    if (p.lifetime <= 0.0f || p.count <= 0) return;
    const float age = static_cast<float>(world_.time() - p.startTime);
    const float t = age / p.lifetime;
    if (t < 0.0f || t >= 1.0f) return;
    const glm::vec3 origin = o.position();
    const float ease = 1.0f - (1.0f - t) * (1.0f - t);
    const float reach = p.speed * p.lifetime * 0.25f;
    if (p.calm) {
      glm::vec4 color = p.color;
      color.a *= 0.5f * std::sin(3.14159265f * t);
      Billboard(out_.particles, origin, glm::vec2(0.6f * reach), {-1, -1}, {1, 1}, color,
                {static_cast<float>(SpriteMode::Glow), 0, 0, 0});
      return;
    }
    const uint32_t seed = Hash(o.index() * 7919u + static_cast<uint32_t>(p.startTime * 1000.0));
    const int count = std::min(p.count, 256);
    for (int i = 0; i < count; ++i) {
      const uint32_t h1 = Hash(seed + static_cast<uint32_t>(i) * 3u), h2 = Hash(h1), h3 = Hash(h2);
      const float z = 2.0f * Unit(h1) - 1.0f, a = 6.2831853f * Unit(h2);
      const float rxy = std::sqrt(std::max(0.0f, 1.0f - z * z));
      const glm::vec3 dir{rxy * std::cos(a), rxy * std::sin(a), z};
      const float dist = reach * (0.45f + 0.55f * Unit(h3)) * ease;
      glm::vec3 pos = origin + dir * dist;
      pos.y -= 0.12f * t * t;
      const float size = p.size * (0.6f + 0.8f * Unit(Hash(h3))) * std::sqrt(1.0f - t);
      glm::vec4 color = p.color;
      color.a *= std::pow(1.0f - t, 1.3f);
      const SpriteMode mode = i % 3 == 0 ? SpriteMode::Spark : SpriteMode::Glow;
      Billboard(out_.particles, pos, glm::vec2(mode == SpriteMode::Spark ? size * 1.6f : size), {-1, -1},
                {1, 1}, color, {static_cast<float>(mode), 0, 0, 0});
    }
    if (t < 0.6f) {
      const float k = t / 0.6f;
      glm::vec4 ring = p.color;
      ring.a *= (1.0f - k) * (1.0f - k) * 0.55f;
      const float radius = 0.04f + reach * 1.1f * (1.0f - (1.0f - k) * (1.0f - k));
      Billboard(out_.particles, origin, glm::vec2(radius), {-1, -1}, {1, 1}, ring,
                {static_cast<float>(SpriteMode::Ring), 0, 0, 0});
    }
  }

  // ---- UI ----

  void Quad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 color, glm::vec4 shape,
            glm::vec4 extra) {
    auto& ui = out_.ui;
    out_.uiOwners.push_back(owner_);
    ui.push_back({{min.x, min.y}, {uvMin.x, uvMin.y}, color, shape, extra});
    ui.push_back({{max.x, min.y}, {uvMax.x, uvMin.y}, color, shape, extra});
    ui.push_back({{max.x, max.y}, {uvMax.x, uvMax.y}, color, shape, extra});
    ui.push_back({{min.x, max.y}, {uvMin.x, uvMax.y}, color, shape, extra});
  }

  // A rounded rectangle; `grow` widens the quad (for blur) without moving the shape.
  void ShapeRect(glm::vec2 min, glm::vec2 max, UiMode mode, float radius, glm::vec4 color, glm::vec4 extra,
                 float grow = 0.0f) {
    const glm::vec2 half = (max - min) * 0.5f;
    const glm::vec2 g{grow + 1.0f};
    Quad(min - g, max + g, -half - g, half + g, color, {static_cast<float>(mode), half.x, half.y, radius},
         extra);
  }

  void Symbol(glm::vec2 centre, float halfSize, UiMode mode, glm::vec4 color) {
    const glm::vec2 h{halfSize};
    Quad(centre - h, centre + h, {-1, -1}, {1, 1}, color, {static_cast<float>(mode), halfSize, halfSize, 0},
         {});
  }

  static bool HasText(const GameObject& o) {
    for (int i = 0; i < o.childCount(); ++i) {
      const GameObject* c = o.GetChild(i);
      if (!c || !c->activeSelf()) continue;
      if (const auto* l = c->GetComponent<Label>(); l && !l->text.empty()) return true;
    }
    return false;
  }

  void AddImage(const GameObject& o, const Image& img) {
    const ScreenRect r = ScreenRectOf(o);
    const glm::vec2 size = r.max - r.min;
    if (size.x <= 0.5f || size.y <= 0.5f) return;
    glm::vec4 color = img.color * (img.sprite ? img.sprite->color : glm::vec4(1.0f));
    if (const auto* b = o.GetComponent<Button>(); b && !b->interactable)
      color = glm::vec4(glm::vec3(color) * 0.55f, color.a);
    if (color.a <= 0.002f) return;
    const std::string& symbol = img.sprite ? img.sprite->symbol : std::string();
    const glm::vec2 centre = (r.min + r.max) * 0.5f;
    const float side = std::min(size.x, size.y);

    // Pictures of the board's pieces, an ice ball, a trap, a lone star, the guide's hand and its
    // trail are icons: the symbol alone, square.
    static constexpr std::pair<std::string_view, UiMode> kIcons[] = {
        {"ball", UiMode::Ball},   {"glass", UiMode::Glass},     {"trap", UiMode::Trap},
        {"hand", UiMode::Hand},   {"dot", UiMode::Dot},         {"staricon", UiMode::Star},
        {"cube", UiMode::Cube},   {"diamond", UiMode::Diamond}, {"cone", UiMode::Cone},
        {"torus", UiMode::Torus}, {"bomb", UiMode::Bomb},
    };
    for (const auto& [name, mode] : kIcons)
      if (symbol == name) {
        Symbol(centre, side * 0.5f, mode, color);
        return;
      }
    if (Covers(r, world_.screenSize)) {
      // Full-screen panels and the fade cover: no corners, a gentle top-lit gradient.
      const bool panel = color.a > 0.5f && glm::length(glm::vec3(color)) > 0.05f;  // not the black cover
      // A screen hides the UI under it: its texts would only show through as ghosts. The 3D
      // scene still shows through.
      if (panel && color.a >= 0.9f) {
        out_.ui.clear();
        out_.uiOwners.clear();
        out_.sceneBehindScreen = true;
      }
      ShapeRect(r.min, r.max, UiMode::Rect, 0.0f, color, {panel ? 0.35f : 0.0f, 0, panel ? 1.0f : 0.0f, 0});
      return;
    }
    const float k = uiScale_;
    const float radius = std::min(side * 0.24f, 44.0f * k);
    const float blur = 16.0f * k;
    const glm::vec2 drop{0.0f, -7.0f * k};
    ShapeRect(r.min + drop, r.max + drop, UiMode::Shadow, radius, {0, 0, 0, 0.45f * color.a}, {blur, 0, 0, 0},
              blur);
    ShapeRect(r.min, r.max, UiMode::Rect, radius, color, {0.28f, 0.35f, 0, 0});
    if (symbol == "star" || symbol == "lock") {
      const UiMode mode = symbol == "star" ? UiMode::Star : UiMode::Lock;
      const glm::vec4 ink =
          symbol == "star" ? glm::vec4(1.0f, 0.97f, 0.8f, color.a) : glm::vec4(0.85f, 0.86f, 0.9f, color.a);
      if (size.x > 2.2f * size.y) {  // a banner: a symbol at each end
        const float s = size.y * 0.34f;
        Symbol({r.min.x + size.y * 0.55f, centre.y}, s, mode, ink);
        Symbol({r.max.x - size.y * 0.55f, centre.y}, s, mode, ink);
      } else if (HasText(o)) {  // a tile with its text: a badge in the corner
        const float s = side * 0.2f;
        Symbol({r.max.x - s * 1.05f, r.max.y - s * 1.05f}, s, mode, ink);
      } else {
        Symbol(centre, side * 0.32f, mode, ink);
      }
    }
  }

  void AddLabel(const GameObject& o, const Label& label) {
    if (label.text.empty() || label.color.a <= 0.002f) return;
    const ScreenRect r = ScreenRectOf(o);
    const glm::vec2 box = r.max - r.min;
    if (box.x <= 0.5f || box.y <= 0.5f) return;
    const FontAtlas& f = *font_;
    const DrawListCache::Text& laid = LaidOut(label, r);
    const float size = laid.size;
    if (size <= 0.0f) return;
    const float dpp = f.DistancePerPixel();
    // Drop shadow and outline widths are shares of the atlas's base size, so they scale with the
    // text and look the same whatever size the atlas was baked at.
    const glm::vec4 shadowColor{0.0f, 0.0f, 0.05f, 0.5f * label.color.a};
    const glm::vec2 shadowOffset{0.0f, -std::max(1.0f, size * 0.06f)};
    const float outline = size >= 60.0f * uiScale_ ? 0.04f * f.pixelHeight * dpp : 0.0f;
    const glm::vec4 outlineRgb{outline, 0.05f, 0.05f, 0.12f};
    for (const TextQuad& q : laid.quads)
      Quad(q.min + shadowOffset, q.max + shadowOffset, q.uvMin, q.uvMax, shadowColor,
           {static_cast<float>(UiMode::GlyphShadow), 0, 0, 0}, {0.0625f * f.pixelHeight * dpp, 0, 0, 0});
    for (const TextQuad& q : laid.quads)
      Quad(q.min, q.max, q.uvMin, q.uvMax, label.color, {static_cast<float>(UiMode::Glyph), 0, 0, 0},
           outlineRgb);
  }

  const World& world_;
  const FontAtlas* font_;
  FrameDrawList& out_;
  DrawListCache& cache_;
  const float bufferScale_;
  size_t nextText_ = 0;  // the cache's entry for the next text drawn
  float uiScale_ = 1.0f;
  uint32_t owner_ = 0;
  float nearest_ = 1e30f, farthest_ = -1e30f;
  glm::vec3 right_{1, 0, 0}, up_{0, 1, 0}, forward_{0, 0, -1};
  std::array<glm::vec4, 6> frustum_{};  // planes, normalised, facing in
};

}  // namespace

Look LookOf(const std::string& name) {
  if (name == "glass") return Look::Glass;
  if (name == "cage") return Look::Cage;
  if (name == "stripes-h") return Look::StripesH;
  if (name == "stripes-v") return Look::StripesV;
  if (name == "bomb") return Look::Bomb;
  return Look::Plain;
}

void FrameDrawList::Clear() {
  hasCamera = false;
  sceneBehindScreen = movesWithTime = false;
  lightened = 0;
  view = projection = glm::mat4(1.0f);
  for (auto& l : opaque) l.clear();
  for (auto& l : translucent) l.clear();
  particles.clear();
  texts.clear();
  ui.clear();
  uiOwners.clear();
}

int InstanceTriangles(size_t batch, bool translucent) {
  if (BatchTurned(batch)) {
    const glm::ivec2 runs = TurnedSphereTriangles(BatchDetail(batch));
    return translucent ? runs.x + runs.y : runs.y;
  }
  const Mesh kind = BatchMesh(batch);
  return MeshTriangles(kind, BatchDetail(batch)) * (translucent && IsClosedShape(kind) ? 2 : 1);
}

int FrameTriangles(const FrameDrawList& list) {
  int triangles = 1;  // the backdrop
  for (size_t b = 0; b < kMeshBatchCount; ++b) {
    if (!list.opaque[b].empty())
      triangles += InstanceTriangles(b, false) * static_cast<int>(list.opaque[b].size());
    if (!list.translucent[b].empty())
      triangles += InstanceTriangles(b, true) * static_cast<int>(list.translucent[b].size());
  }
  const size_t quads = (list.particles.size() + list.texts.size() + list.ui.size()) / 4;
  return triangles + 2 * static_cast<int>(quads);
}

size_t FrameDrawList::MeshInstanceCount() const {
  size_t n = 0;
  for (const auto& l : opaque) n += l.size();
  for (const auto& l : translucent) n += l.size();
  return n;
}

LabelText LayOutLabelText(const FontAtlas& font, const Label& label, glm::vec2 box, float uiScale) {
  LabelText out;
  out.size = label.fontSize * uiScale;
  if (out.size <= 0.0f) return out;
  for (std::string_view line : SplitLines(label.text)) out.lines.emplace_back(line);
  auto widest = [&](const std::vector<std::string>& lines) {
    float w = 0.0f;
    for (const std::string& line : lines) w = std::max(w, LineWidth(font, line, out.size));
    return w;
  };
  if (widest(out.lines) <= box.x) return out;
  if (label.wrap) {
    // Greedy: each line takes words while they fit.
    std::vector<std::string> wrapped;
    for (const std::string& line : out.lines) {
      std::string current;
      size_t start = 0;
      while (start <= line.size()) {
        const size_t end = std::min(line.find(' ', start), line.size());
        const std::string word = line.substr(start, end - start);
        const std::string joined = current.empty() ? word : current + " " + word;
        if (!current.empty() && LineWidth(font, joined, out.size) > box.x) {
          wrapped.push_back(current);
          current = word;
        } else {
          current = joined;
        }
        start = end + 1;
      }
      wrapped.push_back(current);
    }
    const float block = (static_cast<float>(wrapped.size()) - 1.0f) * LineHeight(font, out.size) +
                        (font.ascent - font.descent) * TextScale(font, out.size);
    if (block <= box.y) out.lines = std::move(wrapped);
  }
  // Text that would still not fit its rectangle is shrunk to fit rather than spilling over.
  const float w = widest(out.lines);
  if (w > box.x) out.size *= box.x / w;
  return out;
}

void BuildDrawList(const World& world, const FontAtlas* font, FrameDrawList& out, DrawListCache* cache,
                   float bufferScale) {
  DrawListCache local;
  Gatherer(world, font, out, cache ? *cache : local, bufferScale).Run();
}

bool MustDraw(const FrameDrawList& drawn, const FrameDrawList& next) {
  const bool ui = next.sceneBehindScreen != drawn.sceneBehindScreen || next.screenSize != drawn.screenSize ||
                  !SameBytes(next.ui, drawn.ui);
  if (ui) return true;
  bool scene = next.hasCamera != drawn.hasCamera || !SameBytes(next.view, drawn.view) ||
               !SameBytes(next.projection, drawn.projection) ||
               !SameBytes(next.cameraPosition, drawn.cameraPosition) ||
               !SameBytes(next.background, drawn.background) ||
               !SameBytes(next.depthRange, drawn.depthRange) || next.movesWithTime != drawn.movesWithTime ||
               (next.movesWithTime && next.time != drawn.time) ||
               !SameBytes(next.particles, drawn.particles) || !SameBytes(next.texts, drawn.texts);
  for (size_t b = 0; b < kMeshBatchCount && !scene; ++b)
    scene =
        !SameBytes(next.opaque[b], drawn.opaque[b]) || !SameBytes(next.translucent[b], drawn.translucent[b]);
  if (!scene) return false;
  return !next.sceneBehindScreen || next.time - drawn.time >= kBehindScreenInterval;
}

}  // namespace spindle::render
