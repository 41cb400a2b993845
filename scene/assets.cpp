#include "scene/assets.h"

#include <cmath>

#include "game/rules/kinds.h"
#include "game/view/board_view.h"
#include "game/view/floating_text.h"
#include "game/view/looks.h"
#include "scene/scene_values.h"

namespace spindle::scene {

namespace {

MaterialRef Mat(std::string name, glm::vec4 color, std::string look = "plain") {
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  m->color = color;
  m->look = std::move(look);
  return m;
}

SpriteRef Pic(std::string name, glm::vec4 color, std::string symbol = "") {
  auto s = std::make_shared<Sprite>();
  s->name = std::move(name);
  s->color = color;
  s->symbol = std::move(symbol);
  return s;
}

// Short synthesised effects, so the game ships no sound files; each is made when first played.
std::shared_ptr<AudioClip> Tone(int id, std::string name, float f0, float f1, float seconds, float noise) {
  auto c = std::make_shared<AudioClip>();
  c->id = id;
  c->name = std::move(name);
  c->make = [id, rate = c->sampleRate, f0, f1, seconds, noise] {
    const int n = static_cast<int>(seconds * rate);
    std::vector<int16_t> samples(static_cast<size_t>(n));
    float phase = 0.0f;
    uint32_t lcg = 12345u + static_cast<uint32_t>(id);
    for (int i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / n;
      const float f = f0 + (f1 - f0) * t;
      phase += 2.0f * 3.14159265f * f / rate;
      lcg = lcg * 1664525u + 1013904223u;
      const float white = static_cast<float>((lcg >> 9) & 0x7fff) / 16384.0f - 1.0f;
      const float env = std::min(1.0f, t * 40.0f) * (1.0f - t) * (1.0f - t);
      const float v = (std::sin(phase) * (1.0f - noise) + white * noise) * env * 0.6f;
      samples[static_cast<size_t>(i)] = static_cast<int16_t>(v * 32767.0f);
    }
    return samples;
  };
  return c;
}

// The music: a loop of plucked notes over a soft bass, written as notes and synthesised once
// per process, so it costs the download a few dozen bytes. Quiet, to sit under the effects.
// Half a million sine and exponential terms: they are worked out when the loop is first heard,
// not while the game starts.
std::vector<int16_t> MusicSamples(int sampleRate) {
  // MIDI note numbers, one per step; 0 rests. Thirty-two steps of melody, one bass note per four.
  static constexpr unsigned char kMelody[] = {76, 79, 83, 79, 74, 78, 81, 78, 72, 76, 79, 84, 71, 74, 79, 0,
                                              76, 79, 83, 86, 74, 78, 81, 78, 72, 76, 79, 76, 74, 71, 67, 0};
  static constexpr unsigned char kBass[] = {52, 50, 48, 43, 52, 50, 48, 43};
  constexpr float kStep = 0.25f;
  constexpr int kSteps = static_cast<int>(sizeof kMelody);
  constexpr int kStepsPerBass = kSteps / static_cast<int>(sizeof kBass);
  constexpr float kTwoPi = 2.0f * 3.14159265f;
  const int perStep = static_cast<int>(kStep * static_cast<float>(sampleRate));
  std::vector<int16_t> samples(static_cast<size_t>(perStep * kSteps));
  const auto hz = [](int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); };
  for (int step = 0; step < kSteps; ++step) {
    const int note = kMelody[step];
    const float f = note ? hz(note) : 0.0f;
    const float fb = hz(kBass[step / kStepsPerBass]);
    const float bassFrom = static_cast<float>(step % kStepsPerBass) * kStep;  // into the bass note
    const float bassLength = kStep * kStepsPerBass;
    for (int k = 0; k < perStep; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(sampleRate);
      float v = 0.0f;
      if (note) {
        // A pluck: a quick attack, an exponential fall, a little second harmonic.
        const float env = std::min(1.0f, t * 200.0f) * std::exp(-6.0f * t);
        v += env * (std::sin(kTwoPi * f * t) + 0.3f * std::sin(2.0f * kTwoPi * f * t)) * 0.07f;
      }
      // The bass rises and falls within a few milliseconds at its ends, so the loop joins clean.
      const float tb = bassFrom + t;
      const float bassEnv = std::min(1.0f, tb * 50.0f) * std::min(1.0f, (bassLength - tb) * 50.0f);
      v += bassEnv * std::sin(kTwoPi * fb * tb) * 0.06f;
      samples[static_cast<size_t>(step * perStep + k)] = static_cast<int16_t>(v * 32767.0f);
    }
  }
  return samples;
}

std::shared_ptr<AudioClip> MusicLoop() {
  static const std::shared_ptr<AudioClip> clip = [] {  // every launch plays the same
    auto c = std::make_shared<AudioClip>();
    c->id = 3;
    c->name = "music";
    c->sampleRate = 16000;  // the notes stay well below 8 kHz
    c->make = [rate = c->sampleRate] { return MusicSamples(rate); };
    return c;
  }();
  return clip;
}

}  // namespace

GameObject* MakeStarRow(World& world, GameObject* parent, glm::vec2 anchorMin, glm::vec2 anchorMax) {
  GameObject* row = MakeUi(world, parent, "Stars", anchorMin, anchorMax);
  for (int i = 0; i < 3; ++i) {
    const float from = static_cast<float>(i) / 3.0f;
    MakeUi(world, row, "Star" + std::to_string(i + 1), {from, 0.0f}, {from + 1.0f / 3.0f, 1.0f})
        ->AddComponent<Image>();
  }
  return row;
}

namespace {

PrefabRef MakePrefab(std::string name, std::function<void(GameObject&)> build) {
  auto p = std::make_shared<Prefab>();
  p->name = std::move(name);
  p->build = std::move(build);
  return p;
}

// A child of `parent` that shows `mesh`: placed, sized and turned about z in its parent's units.
void MeshPart(GameObject& parent, const char* name, Mesh mesh, const MaterialRef& material, glm::vec3 at,
              glm::vec3 scale, float zDegrees) {
  GameObject* part = parent.world().CreateObject(name, &parent);
  part->localPosition = at;
  part->localScale = scale;
  part->SetLocalEulerAngles({0.0f, 0.0f, zDegrees});
  auto* r = part->AddComponent<MeshRenderer>();
  r->mesh = mesh;
  r->material = material;
}

void Collider(GameObject& o) {
  o.layer = kSwipeLayer;
  o.AddComponent<SphereCollider>()->radius = 0.5f;
}

}  // namespace

void SetRect(GameObject& o, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 offsetMin,
             glm::vec2 offsetMax) {
  auto* rt = o.GetComponent<RectTransform>();
  if (!rt) rt = o.AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->offsetMin = offsetMin;
  rt->offsetMax = offsetMax;
}

GameObject* MakeUi(World& world, GameObject* parent, const std::string& name, glm::vec2 anchorMin,
                   glm::vec2 anchorMax, glm::vec2 offsetMin, glm::vec2 offsetMax) {
  GameObject* o = world.CreateObject(name, parent);
  SetRect(*o, anchorMin, anchorMax, offsetMin, offsetMax);
  return o;
}

std::shared_ptr<const SceneAssets> MakeSceneAssets() {
  auto a = std::make_shared<SceneAssets>();
  // Chosen to stay apart for players without full colour vision, too: a light blue and a deep
  // purple (alike in hue to a protanope), a green darker than the cyan (alike to a tritanope).
  const glm::vec4 red{0.87f, 0.17f, 0.19f, 1}, blue{0.33f, 0.52f, 1.00f, 1}, green{0.19f, 0.76f, 0.38f, 1},
      yellow{0.99f, 0.85f, 0.21f, 1}, purple{0.49f, 0.28f, 0.77f, 1}, cyan{0.16f, 0.90f, 0.97f, 1};
  const glm::vec4 byIndex[6] = {red, blue, green, yellow, purple, cyan};
  for (int i = 0; i < 6; ++i) a->materials.push_back(Mat(kColorTags[static_cast<size_t>(i)], byIndex[i]));
  for (int i = 0; i < 6; ++i)
    a->innerMaterials.push_back(Mat(std::string(kColorTags[static_cast<size_t>(i)]) + "Inner", byIndex[i]));
  for (int k : kEnhancedMaterialColors) {
    const std::string tag = kColorTags[static_cast<size_t>(k)];
    a->enhancedMaterials.push_back(Mat(tag + "Horizontal", byIndex[k], "stripes-h"));
    a->enhancedMaterials.push_back(Mat(tag + "Vertical", byIndex[k], "stripes-v"));
  }
  a->glass = Mat("Glass", {0.80f, 0.93f, 1.0f, 0.45f}, "glass");
  a->cage = Mat("Cage", {0.55f, 0.55f, 0.6f, 1.0f}, "cage");
  a->core = Mat("Core", {0.16f, 0.17f, 0.26f, 1.0f});
  a->bomb = Mat("ColorBomb", {0.12f, 0.12f, 0.14f, 1.0f}, "bomb");
  a->white = Mat("White", {0.95f, 0.95f, 0.95f, 1.0f});
  a->decoration = Mat("Decoration", {0.95f, 0.75f, 0.30f, 1.0f});

  // The goals' pictures are the board's shapes, by colour index (see `shapes` below).
  const char* icons[6] = {"cube", "ball", "diamond", "staricon", "cone", "torus"};
  for (int i = 0; i < 6; ++i)
    a->ballTypeSprites.push_back(Pic(kColorTags[static_cast<size_t>(i)], byIndex[i], icons[i]));
  static_assert(rules::RowOf(rules::OverlayKind::Ice).picture == kColorCount &&
                rules::RowOf(rules::OverlayKind::Trap).picture == kColorCount + 1);
  a->ballTypeSprites.push_back(Pic("Glass", {0.80f, 0.93f, 1.0f, 1.0f}, "glass"));
  a->ballTypeSprites.push_back(Pic("Trap", {0.60f, 0.60f, 0.65f, 1.0f}, "trap"));
  static_assert(kBombPicture == kColorCount + 2);
  a->ballTypeSprites.push_back(Pic("ColorBomb", {0.12f, 0.12f, 0.14f, 1.0f}, "bomb"));
  a->lockedSprite = Pic("Locked", {0.35f, 0.35f, 0.40f, 1.0f}, "lock");
  a->unlockedSprite = Pic("Unlocked", {0.25f, 0.55f, 0.95f, 1.0f});
  a->completedSprite = Pic("Completed", {0.95f, 0.70f, 0.20f, 1.0f}, "star");
  a->starEarned = Pic("StarEarned", {1.0f, 0.82f, 0.25f, 1.0f}, "staricon");
  a->starMissing = Pic("StarMissing", {0.30f, 0.31f, 0.38f, 1.0f}, "staricon");
  a->panel = Pic("Panel", {0.10f, 0.11f, 0.20f, 0.94f});
  a->badge = Pic("Badge", {0.06f, 0.07f, 0.14f, 0.9f});
  a->hand = Pic("Hand", {1.0f, 0.96f, 0.9f, 1.0f}, "hand");
  a->dot = Pic("Dot", {1.0f, 1.0f, 1.0f, 1.0f}, "dot");
  a->button = Pic("Button", {0.25f, 0.55f, 0.95f, 1.0f});
  a->fade = Pic("Fade", {0.0f, 0.0f, 0.0f, 1.0f});
  a->winTitle = Pic("WinTitle", {0.20f, 0.70f, 0.30f, 1.0f}, "star");
  a->loseTitle = Pic("LoseTitle", {0.80f, 0.25f, 0.25f, 1.0f});

  a->clips.push_back(Tone(0, "refill", 520.0f, 880.0f, 0.12f, 0.0f));
  a->clips.push_back(Tone(1, "clear", 880.0f, 1320.0f, 0.25f, 0.15f));
  a->clips.push_back(Tone(2, "swapback", 300.0f, 180.0f, 0.2f, 0.05f));
  a->music = MusicLoop();
  // The specials' sounds, bigger as the blast is: a sweep up a ring, down a tower, a bomb's
  // thump, and a longer roar for two specials at once (clips 4 to 7).
  struct BlastLook {
    float f0, f1, seconds, noise;  // its sound
    glm::vec4 color;               // its sparks: white for a line clearer, which takes its own colour
    int count;
    float speed, size;
  };
  static constexpr BlastLook kBlastLooks[kBlasts] = {
      {700.0f, 1900.0f, 0.22f, 0.1f, {1.0f, 1.0f, 1.0f, 1.0f}, 10, 1.0f, 0.05f},
      {1900.0f, 700.0f, 0.22f, 0.1f, {1.0f, 1.0f, 1.0f, 1.0f}, 10, 1.0f, 0.05f},
      {260.0f, 70.0f, 0.45f, 0.45f, {0.85f, 0.6f, 1.0f, 1.0f}, 48, 2.2f, 0.06f},
      {140.0f, 900.0f, 0.6f, 0.35f, {1.0f, 0.85f, 0.45f, 1.0f}, 96, 2.8f, 0.07f},
  };
  for (size_t b = 0; b < kBlasts; ++b) {
    const BlastLook& k = kBlastLooks[b];
    a->blastClips[b] =
        Tone(static_cast<int>(b) + 4, NameOf(static_cast<Blast>(b)), k.f0, k.f1, k.seconds, k.noise);
  }

  const MaterialRef defaultMat = a->materials[0];
  a->spheres[static_cast<size_t>(rules::Made::Plain)] =
      MakePrefab(rules::NameOf(rules::Made::Plain), [defaultMat](GameObject& o) {
        o.tag = "Red";
        o.localScale = glm::vec3(kSphereScale);
        auto* r = o.AddComponent<MeshRenderer>();
        r->mesh = Mesh::Sphere;
        r->material = defaultMat;
        Collider(o);
        o.AddComponent<SphereView>();
      });

  // One shape per colour, so colours can be told apart without colour vision (line clearers
  // show theirs too).
  static constexpr std::array<Mesh, 6> shapes = {Mesh::Cube, Mesh::Sphere, Mesh::Octahedron,
                                                 Mesh::Star, Mesh::Cone,   Mesh::Torus};
  for (int i = 0; i < 6; ++i) {
    const Mesh shape = shapes[i];
    const MaterialRef m = a->innerMaterials[static_cast<size_t>(i)];
    a->innerObjects.push_back(
        MakePrefab(std::string(kColorTags[static_cast<size_t>(i)]) + "Inner", [shape, m](GameObject& o) {
          o.localScale = glm::vec3(kInnerScale);
          auto* r = o.AddComponent<MeshRenderer>();
          r->mesh = shape;
          r->material = m;
        }));
  }

  // The colour bomb: a round bomb with a cap and a lit fuse on top, so that its outline is
  // unlike any plain sphere's. The cap is polished metal as the trap cell's cage is, the fuse's
  // spark gold as the decoration is.
  const MaterialRef bomb = a->bomb, white = a->white, cap = a->cage, spark = a->decoration;
  a->spheres[static_cast<size_t>(rules::Made::ColorBomb)] =
      MakePrefab(rules::NameOf(rules::Made::ColorBomb), [bomb, cap, spark](GameObject& o) {
        o.tag = "ColorBomb";
        o.localScale = glm::vec3(kSphereScale);
        auto* r = o.AddComponent<MeshRenderer>();
        r->mesh = Mesh::Sphere;
        r->material = bomb;
        Collider(o);
        o.AddComponent<SphereView>();
        // Leaning to one side, so that it stays within the sphere's own row.
        const glm::vec3 up{std::sin(glm::radians(35.0f)), std::cos(glm::radians(35.0f)), 0.0f};
        MeshPart(o, "Cap", Mesh::Cylinder, cap, up * 0.47f, {0.3f, 0.14f, 0.3f}, -35.0f);
        MeshPart(o, "Fuse", Mesh::Star, spark, up * 0.64f, glm::vec3(0.32f), -35.0f);
      });

  // Line clearer: six colour children in the template's own order, each its colour's shape, a
  // little smaller than a plain sphere's, between two arrowheads that point the way it clears:
  // a ring mark (child 0) to either side, a tower mark (child 1) up and down.
  const std::vector<MaterialRef> mats = a->materials;
  a->spheres[static_cast<size_t>(rules::Made::LineClearer)] =
      MakePrefab(rules::NameOf(rules::Made::LineClearer), [mats, white](GameObject& o) {
        o.localScale = glm::vec3(kSphereScale);
        auto* r = o.AddComponent<MeshRenderer>();
        r->mesh = Mesh::Sphere;
        r->material = white;
        r->rendererEnabled = false;
        Collider(o);
        o.AddComponent<SphereView>();
        constexpr float kShape = 0.74f;  // of the sphere, as kInnerScale is
        for (const char* tag : kClearerChildTags) {
          const auto colour = static_cast<size_t>(ColorIndexOf(tag));
          GameObject* child = o.world().CreateObject(tag, &o);
          child->SetActive(false);
          child->localScale = glm::vec3(kShape);
          auto* cr = child->AddComponent<MeshRenderer>();
          cr->mesh = shapes[colour];
          cr->material = mats[colour];
          for (const char* name : {"RowMark", "ColMark"}) {
            GameObject* mark = o.world().CreateObject(name, child);
            if (mark->name == "ColMark") mark->SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
            // Sizes in the sphere's units. A rod behind the shape, out along x, and an arrowhead
            // at either end: a cone turned from up its y axis to out along x, flat (so that it is
            // lit alike pointing up or down), its base just clear of the shape and its tip within
            // half a row of the centre.
            MeshPart(*mark, "Rod", Mesh::Cylinder, white, glm::vec3(0.0f, 0.0f, -0.2f) / kShape,
                     glm::vec3(0.07f, 0.8f, 0.07f) / kShape, 90.0f);
            for (float side : {1.0f, -1.0f})
              MeshPart(*mark, "Arrow", Mesh::Cone, white, glm::vec3(side * 0.52f, 0.0f, -0.05f) / kShape,
                       glm::vec3(0.34f, 0.27f, 0.12f) / kShape, -90.0f * side);
          }
        }
      });

  auto overlay = [](std::string name, Mesh mesh, MaterialRef m, float scale) {
    return MakePrefab(name, [mesh, m, scale](GameObject& o) {
      o.AddComponent<Iceball>();
      GameObject* look = o.world().CreateObject(mesh == Mesh::Cage ? "Cage" : "Shell", &o);
      look->localScale = glm::vec3(scale);
      auto* r = look->AddComponent<MeshRenderer>();
      r->mesh = mesh;
      r->material = m;
      look->SetActive(false);
    });
  };
  a->overlays[static_cast<size_t>(rules::OverlayKind::Ice)] =
      overlay("IceBall", Mesh::Sphere, a->glass, 1.25f);
  a->overlays[static_cast<size_t>(rules::OverlayKind::Trap)] = overlay("TrapCell", Mesh::Cage, a->cage, 1.3f);

  a->scoreText = MakePrefab("ScoreText", [](GameObject& o) {
    auto* t = o.AddComponent<TextMesh>();
    t->color = {1.0f, 1.0f, 0.85f, 1.0f};
    t->characterSize = 0.09f;
    o.AddComponent<ScoreTextScript>()->ceiling = SlotPosition(kRows - 1).y;
  });
  auto burst = [](std::string name, glm::vec4 color, int count, float speed, float size = 0.05f) {
    return MakePrefab(name, [color, count, speed, size](GameObject& o) {
      auto* p = o.AddComponent<ParticleBurst>();
      p->color = color;
      p->count = count;
      p->speed = speed;
      p->size = size;
      o.AddComponent<SelfDestroy>()->stayTime = kEffectStayTime;
    });
  };
  a->starHit = burst("StarHit", {1.0f, 0.9f, 0.4f, 1.0f}, 14, 1.2f);
  a->electroHit = burst("ElectroHit", {0.5f, 0.8f, 1.0f, 1.0f}, 22, 1.8f);
  // The specials' sparks: along a line clearer's line, round a colour bomb, and a bigger one
  // where two specials meet. Their rings stay well under a quarter of the screen.
  for (size_t b = 0; b < kBlasts; ++b) {
    const BlastLook& k = kBlastLooks[b];
    a->blasts[b] = burst(NameOf(static_cast<Blast>(b)), k.color, k.count, k.speed, k.size);
  }

  const SpriteRef panel = a->panel, button = a->button;
  a->winCondEntry = MakePrefab("WinCondEntry", [panel](GameObject& o) {
    SetRect(o, {0, 0}, {0, 0}, {0, 0}, {0, 0});
    o.AddComponent<Image>()->sprite = panel;
    GameObject* icon = MakeUi(o.world(), &o, "Icon", {0.05f, 0.15f}, {0.45f, 0.85f});
    icon->AddComponent<Image>();
    GameObject* count = MakeUi(o.world(), &o, "Count", {0.45f, 0.0f}, {1.0f, 1.0f});
    count->AddComponent<Label>()->fontSize = 44.0f;
  });
  a->statsLine = MakePrefab("StatLine", [](GameObject& o) {
    SetRect(o, {0, 0}, {0, 0});
    o.AddComponent<Image>();
    GameObject* count = MakeUi(o.world(), &o, "Count", {1.0f, 0.0f}, {2.6f, 1.0f});
    count->AddComponent<Label>()->fontSize = 48.0f;
  });
  a->levelButton = MakePrefab("LevelButton", [button](GameObject& o) {
    SetRect(o, {0, 0}, {0, 0});
    o.AddComponent<Image>()->sprite = button;
    o.AddComponent<Button>();
    // Below the corner badge (a lock or a star) that the tile shows top right.
    GameObject* text = MakeUi(o.world(), &o, "Text", {0.06f, 0.26f}, {0.94f, 0.58f});
    text->AddComponent<Label>()->fontSize = 38.0f;
    // The level's best stars, shown by the level list where the level has thresholds.
    MakeStarRow(o.world(), &o, {0.12f, 0.04f}, {0.88f, 0.24f})->SetActive(false);
    // "Hard" top left, beside the corner badge, on the levels that are a step up.
    GameObject* hard = MakeUi(o.world(), &o, "Hard", {0.06f, 0.66f}, {0.62f, 0.9f});
    auto* mark = hard->AddComponent<Label>();
    mark->text = "Hard";
    mark->fontSize = 34.0f;
    mark->color = {1.0f, 0.45f, 0.3f, 1.0f};
    hard->SetActive(false);
  });
  return a;
}

}  // namespace spindle::scene
