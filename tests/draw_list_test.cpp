// What the renderer gathers from a scene: which meshes are drawn and how, the order of the
// UI, labels fitted to their rectangles, particle bursts over time and camera-facing texts.
#include "render/draw_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "platform/components.h"

namespace spindle::render {
namespace {

class DrawListTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(SPINDLE_FONT_TTF, std::ios::binary);
    const std::vector<uint8_t> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto baked = BakeFontAtlas(ttf, 32.0f, DefaultCodepoints(), 5, &error);
    ASSERT_TRUE(baked) << error;
    font_ = new FontAtlas(std::move(*baked));
  }
  static void TearDownTestSuite() {
    delete font_;
    font_ = nullptr;
  }

  DrawListTest() : world(Services{}, 1) {
    world.screenSize = {1080, 1920};
    camera = world.CreateObject("Main Camera");
    camera->tag = "MainCamera";
    camera->localPosition = {0, 0, 5};
    camera->AddComponent<Camera>();
  }

  /// A burst of 12 sparks over 0.6 s, as a hit makes, from its start now.
  ParticleBurst* Burst() {
    GameObject* o = world.CreateObject("Hit");
    o->localPosition = {0.2f, 0.3f, 0};
    auto* burst = o->AddComponent<ParticleBurst>();
    burst->count = 12;
    burst->lifetime = 0.6f;
    return burst;
  }

  GameObject* Ball(const std::string& name, glm::vec3 at, glm::vec4 color = {1, 0, 0, 1},
                   std::string look = "plain", GameObject* parent = nullptr) {
    GameObject* o = world.CreateObject(name, parent);
    o->localPosition = at;
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = Mesh::Sphere;
    r->material = std::make_shared<Material>();
    r->material->color = color;
    r->material->look = std::move(look);
    return o;
  }
  GameObject* Ui(const std::string& name, GameObject* parent, glm::vec2 amin, glm::vec2 amax) {
    GameObject* o = world.CreateObject(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = amin;
    rt->anchorMax = amax;
    return o;
  }
  const FrameDrawList& Gather() {
    BuildDrawList(world, font_, list);
    return list;
  }
  static std::vector<UiMode> Modes(const FrameDrawList& l) {
    std::vector<UiMode> modes;
    for (size_t i = 0; i < l.ui.size(); i += 4)
      modes.push_back(static_cast<UiMode>(std::lround(l.ui[i].shape.x)));
    return modes;
  }
  // The instances of a kind at every detail, opaque then translucent, lightest detail first.
  static std::vector<MeshInstance> Drawn(const FrameDrawList& l, Mesh kind) {
    std::vector<MeshInstance> all;
    for (const auto* lists : {&l.opaque, &l.translucent})
      for (bool turned : {false, true})
        for (Detail d : {Detail::Low, Detail::Middle, Detail::Full})
          if (!turned || kind == Mesh::Sphere)
            for (const MeshInstance& inst : (*lists)[MeshBatch(kind, d, turned)]) all.push_back(inst);
    return all;
  }
  static size_t Count(const std::vector<UiMode>& modes, UiMode m) {
    return static_cast<size_t>(std::count(modes.begin(), modes.end(), m));
  }

  static FontAtlas* font_;
  World world;
  GameObject* camera;
  FrameDrawList list;
};
FontAtlas* DrawListTest::font_ = nullptr;

TEST_F(DrawListTest, DrawsOnlyWhatIsShown) {
  struct Case {
    const char* name;
    std::function<void(GameObject& ball, GameObject& parent)> change;
    size_t drawn;
  } cases[] = {
      {"shown", [](GameObject&, GameObject&) {}, 1},
      {"renderer switched off",
       [](GameObject& b, GameObject&) { b.GetComponent<MeshRenderer>()->rendererEnabled = false; }, 0},
      {"component disabled",
       [](GameObject& b, GameObject&) { b.GetComponent<MeshRenderer>()->SetEnabled(false); }, 0},
      {"object inactive", [](GameObject& b, GameObject&) { b.SetActive(false); }, 0},
      {"parent inactive", [](GameObject&, GameObject& p) { p.SetActive(false); }, 0},
      {"no mesh", [](GameObject& b, GameObject&) { b.GetComponent<MeshRenderer>()->mesh = Mesh::None; }, 0},
      {"fully transparent",
       [](GameObject& b, GameObject&) { b.GetComponent<MeshRenderer>()->material->color.a = 0; }, 0},
      {"scaled to nothing", [](GameObject& b, GameObject&) { b.localScale = glm::vec3(0.0f); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* parent = world.CreateObject(std::string("Parent ") + c.name);
    GameObject* ball = Ball(c.name, {0, 0, 0}, {1, 0, 0, 1}, "plain", parent);
    c.change(*ball, *parent);
    EXPECT_EQ(Gather().MeshInstanceCount(), c.drawn);
    world.Destroy(parent);
    world.Step(0.016f);
  }
}

TEST_F(DrawListTest, InstancesCarryWorldTransformColourAndLook) {
  GameObject* tower = world.CreateObject("Tower");
  tower->localPosition = {1, 2, 0};
  tower->localScale = glm::vec3(2.0f);
  GameObject* ball = Ball("Ball", {0.5f, 0, 0}, {0.2f, 0.4f, 0.6f, 1}, "stripes-v", tower);
  Ball("Bomb", {0, -1, 0}, {0.1f, 0.1f, 0.1f, 1}, "bomb");
  const FrameDrawList& l = Gather();
  const auto& spheres = l.opaque[MeshBatch(Mesh::Sphere, Detail::Full)];
  ASSERT_EQ(spheres.size(), 2u);
  const MeshInstance& a = spheres[0];
  EXPECT_EQ(glm::vec3(a.model[3]), ball->position());
  EXPECT_FLOAT_EQ(glm::length(glm::vec3(a.model[0])), 2.0f);
  EXPECT_EQ(a.color, glm::vec4(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(static_cast<Look>(std::lround(a.params.x)), Look::StripesV);
  EXPECT_EQ(static_cast<Look>(std::lround(spheres[1].params.x)), Look::Bomb);
  // Normals follow the inverse transpose: a ball stretched along x has its normals squeezed there.
  tower->localScale = {2.0f, 1.0f, 1.0f};
  const MeshInstance stretched = Gather().opaque[MeshBatch(Mesh::Sphere, Detail::Full)][0];
  EXPECT_FLOAT_EQ(stretched.normal[0].x, 0.5f);
  EXPECT_FLOAT_EQ(stretched.normal[1].y, 1.0f);
  EXPECT_FLOAT_EQ(stretched.normal[2].z, 1.0f);
  EXPECT_TRUE(l.hasCamera);
  EXPECT_EQ(l.cameraPosition, glm::vec3(0, 0, 5));

  struct {
    const char* name;
    Look look;
  } looks[] = {{"plain", Look::Plain},        {"glass", Look::Glass},
               {"cage", Look::Cage},          {"stripes-h", Look::StripesH},
               {"stripes-v", Look::StripesV}, {"bomb", Look::Bomb},
               {"velvet", Look::Plain},       {"", Look::Plain}};
  for (const auto& c : looks) EXPECT_EQ(LookOf(c.name), c.look) << c.name;
}

TEST_F(DrawListTest, ALiftedMeshIsDrawnLargerNearerAndGlowingWhileItsTransformStays) {
  GameObject* ball = Ball("Ball", {1, 0, 0});
  ball->localScale = glm::vec3(0.5f);
  auto* r = ball->GetComponent<MeshRenderer>();
  struct Case {
    float lift, glow;
    float scale;      ///< the drawn size
    float towardEye;  ///< how far the drawn centre came toward the camera
    float drawnGlow;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.5f, 0.0f, 0.0f},
      {1.0f, 0.7f, 0.6f, 0.15f, 0.7f},
      {0.5f, 0.3f, 0.55f, 0.075f, 0.3f},
      {3.0f, 2.0f, 0.6f, 0.15f, 1.0f},  // past a full lift is a full lift
  };
  const glm::vec3 eye{0, 0, 5}, centre{1, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lift);
    r->lift = c.lift;
    r->glow = c.glow;
    const MeshInstance inst = Drawn(Gather(), Mesh::Sphere).at(0);
    EXPECT_NEAR(glm::length(glm::vec3(inst.model[0])), c.scale, 1e-5f);
    const glm::vec3 drawn(inst.model[3]);
    EXPECT_NEAR(glm::length(drawn - centre), c.towardEye, 1e-5f);
    EXPECT_NEAR(glm::distance(eye, centre) - glm::distance(eye, drawn), c.towardEye, 1e-5f);
    EXPECT_NEAR(inst.params.z, c.drawnGlow, 1e-6f);
    EXPECT_EQ(ball->position(), centre);
    EXPECT_EQ(ball->localScale, glm::vec3(0.5f));
  }
}

// Each batch farthest first, and the far side's low detail comes before the full: the renderer
// draws a kind's shells in that order, so the farthest show through the nearest.
TEST_F(DrawListTest, TranslucentShellsAreSortedFarthestFirst) {
  Ball("Near", {0, 0, 1}, {0.8f, 0.9f, 1, 0.45f}, "glass");
  Ball("Far", {0, 0, -3}, {0.8f, 0.9f, 1, 0.45f}, "glass");
  Ball("Middle", {0, 0, -1}, {1, 1, 1, 0.5f});  // see-through by its colour alone
  Ball("NearToo", {0.2f, 0, 0.8f}, {0.8f, 0.9f, 1, 0.45f}, "glass");
  Ball("Solid", {0, 0, 0});
  const FrameDrawList& l = Gather();
  std::vector<float> order;
  for (Detail d : {Detail::Low, Detail::Middle, Detail::Full})
    for (const MeshInstance& shell : l.translucent[MeshBatch(Mesh::Sphere, d, true)])
      order.push_back(shell.model[3].z);
  EXPECT_EQ(order, (std::vector<float>{-3.0f, -1.0f, 0.8f, 1.0f}));
  EXPECT_EQ(l.translucent[MeshBatch(Mesh::Sphere, Detail::Full, true)].size(), 2u)
      << "the near side at full detail";
  EXPECT_EQ(l.opaque[MeshBatch(Mesh::Sphere, Detail::Full, true)].size(), 1u);
}

// A sphere looks the same turned any way, so a plain or glass one of even scale is drawn turned
// with its +z axis to the eye (its y axis kept as near its own as that allows), and only the
// triangles that can face the eye are sent (TurnedMesh); one whose look has a pattern on it, one
// stretched, and one too near the eye are drawn as they stand.
TEST_F(DrawListTest, PlainAndGlassSpheresAreDrawnTurnedToTheEye) {
  struct Case {
    const char* name;
    std::string look;
    glm::vec3 at, scale;
    bool turned;
  };
  const Case cases[] = {
      {"plain", "plain", {0.8f, 0.6f, 0}, glm::vec3(0.5f), true},
      {"glass", "glass", {-0.8f, -0.6f, -1}, glm::vec3(0.5f), true},
      {"stripes", "stripes-h", {0.8f, 0.6f, 0}, glm::vec3(0.5f), false},
      {"a colour bomb", "bomb", {0.8f, 0.6f, 0}, glm::vec3(0.5f), false},
      {"stretched", "plain", {0.8f, 0.6f, 0}, {0.5f, 0.6f, 0.5f}, false},
      {"too near the eye (3.9 radii)", "plain", {0, 0, 4.025f}, glm::vec3(0.5f), false},
      {"near enough (8.4 radii)", "plain", {0, 0, 2.9f}, glm::vec3(0.5f), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* ball = Ball("Ball", c.at, {1, 0, 0, 1}, c.look);
    ball->localScale = c.scale;
    const FrameDrawList& l = Gather();
    const auto& lists = c.look == "glass" ? l.translucent : l.opaque;
    ASSERT_EQ(Drawn(l, Mesh::Sphere).size(), 1u);
    size_t turned = 0;
    for (size_t b = 0; b < kMeshBatchCount; ++b)
      if (BatchTurned(b)) turned += lists[b].size();
    EXPECT_EQ(turned, c.turned ? 1u : 0u);
    const MeshInstance inst = Drawn(l, Mesh::Sphere)[0];
    EXPECT_EQ(glm::vec3(inst.model[3]), ball->position());
    if (c.turned) {
      const glm::vec3 toEye = glm::normalize(glm::vec3(0, 0, 5) - ball->position());
      EXPECT_NEAR(glm::distance(glm::vec3(inst.model[2]) / c.scale.x, toEye), 0.0f, 1e-5f);
      for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(glm::length(glm::vec3(inst.model[axis])), c.scale.x, 1e-5f);
      EXPECT_NEAR(glm::dot(glm::vec3(inst.model[0]), glm::vec3(0, 1, 0)), 0.0f, 1e-5f) << "its x axis level";
      EXPECT_GT(inst.model[1].y, 0.0f) << "its y axis up";
      // Its normals turned with it.
      EXPECT_NEAR(glm::distance(glm::vec3(inst.normal[2]) * c.scale.x, toEye), 0.0f, 1e-5f);
    } else {
      EXPECT_EQ(glm::mat3(inst.model), glm::mat3(ball->localToWorld()));
    }
    world.Destroy(ball);
    world.Step(0.016f);
  }
}

TEST_F(DrawListTest, WithoutACameraOnlyTheUiIsGathered) {
  camera->SetActive(false);
  Ball("Ball", {0, 0, 0});
  GameObject* panel = Ui("Panel", nullptr, {0.2f, 0.2f}, {0.8f, 0.4f});
  panel->AddComponent<Image>();
  const FrameDrawList& l = Gather();
  EXPECT_FALSE(l.hasCamera);
  EXPECT_EQ(l.MeshInstanceCount(), 0u);
  EXPECT_FALSE(l.ui.empty());
}

TEST_F(DrawListTest, UiIsDrawnInHierarchyOrder) {
  GameObject* canvas = Ui("Canvas", nullptr, {0, 0}, {1, 1});
  GameObject* panel = Ui("Panel", canvas, {0, 0}, {1, 1});
  panel->AddComponent<Image>()->color = {0.1f, 0.1f, 0.2f, 0.9f};
  GameObject* button = Ui("Button", panel, {0.25f, 0.4f}, {0.75f, 0.5f});
  button->AddComponent<Image>();
  button->AddComponent<Button>();
  GameObject* text = Ui("Text", button, {0, 0}, {1, 1});
  text->AddComponent<Label>()->text = "Go";
  GameObject* cover = Ui("Fade", canvas, {0, 0}, {1, 1});
  cover->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
  const auto modes = Modes(Gather());
  // Panel, the button's shadow and face, the label's two shadows and two glyphs, the cover.
  const std::vector<UiMode> expected = {UiMode::Rect,        UiMode::Shadow,      UiMode::Rect,
                                        UiMode::GlyphShadow, UiMode::GlyphShadow, UiMode::Glyph,
                                        UiMode::Glyph,       UiMode::Rect};
  EXPECT_EQ(modes, expected);
  // The cover spans the screen with its own alpha.
  const UiVertex& first = list.ui[list.ui.size() - 4];
  EXPECT_EQ(first.color.a, 0.5f);
  EXPECT_LE(first.position.x, 0.0f);
  EXPECT_GE(list.ui[list.ui.size() - 2].position.x, 1080.0f);

  cover->GetComponent<Image>()->color.a = 0;  // a cover faded out draws nothing
  cover->AddComponent<Label>();               // nor does a label without text
  EXPECT_EQ(Modes(Gather()).size(), expected.size() - 1);
}

TEST_F(DrawListTest, ButtonsThatCannotBePressedAreDimmed) {
  GameObject* b = Ui("Button", nullptr, {0.2f, 0.2f}, {0.8f, 0.3f});
  b->AddComponent<Image>()->color = {0.4f, 0.6f, 1.0f, 1};
  auto* button = b->AddComponent<Button>();
  auto face = [&] {
    Gather();
    return list.ui[4].color;  // after the shadow
  };
  const glm::vec4 live = face();
  button->interactable = false;
  const glm::vec4 dim = face();
  EXPECT_LT(dim.r, live.r);
  EXPECT_LT(dim.b, live.b);
  EXPECT_EQ(dim.a, live.a);
}

TEST_F(DrawListTest, PicturesWithASymbolAreIcons) {
  struct Case {
    const char* symbol;
    UiMode mode;
  } cases[] = {{"ball", UiMode::Ball},
               {"glass", UiMode::Glass},
               {"trap", UiMode::Trap},
               {"hand", UiMode::Hand},
               {"dot", UiMode::Dot}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    GameObject* icon = Ui("Icon", nullptr, {0.1f, 0.1f}, {0.3f, 0.2f});  // wider than tall
    auto sprite = std::make_shared<Sprite>();
    sprite->symbol = c.symbol;
    sprite->color = {0.9f, 0.2f, 0.2f, 1};
    icon->AddComponent<Image>()->sprite = sprite;
    const auto modes = Modes(Gather());
    ASSERT_EQ(modes, std::vector<UiMode>{c.mode});
    const glm::vec2 size = list.ui[2].position - list.ui[0].position;
    EXPECT_FLOAT_EQ(size.x, size.y);  // square, centred in the rectangle
    EXPECT_FLOAT_EQ(size.y, 0.1f * 1920.0f);
    EXPECT_EQ(list.ui[0].color, sprite->color);
    world.Destroy(icon);
    world.Step(0.016f);
  }
  // A locked tile with its number shows the lock as a badge, without one as its face.
  GameObject* tile = Ui("Tile", nullptr, {0.1f, 0.1f}, {0.3f, 0.2f});
  auto lock = std::make_shared<Sprite>();
  lock->symbol = "lock";
  tile->AddComponent<Image>()->sprite = lock;
  EXPECT_EQ(Count(Modes(Gather()), UiMode::Lock), 1u);
  Ui("Text", tile, {0, 0}, {1, 1})->AddComponent<Label>()->text = "3";
  EXPECT_EQ(Count(Modes(Gather()), UiMode::Lock), 1u);
  EXPECT_EQ(Count(Modes(list), UiMode::Glyph), 1u);
}

TEST_F(DrawListTest, LabelsAreAlignedAndFitTheirRectangle) {
  GameObject* o = Ui("Label", nullptr, {0.25f, 0.5f}, {0.75f, 0.55f});  // 540 × 96 px
  auto* label = o->AddComponent<Label>();
  label->text = "Score";
  label->fontSize = 48;
  struct Case {
    Label::Align align;
    float expectLeft;  // where the text block starts, in px; < 0: centred
  } cases[] = {{Label::Align::Left, 270}, {Label::Align::Center, -1}, {Label::Align::Right, -2}};
  for (const Case& c : cases) {
    label->align = c.align;
    Gather();
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (const UiVertex& v : list.ui)
      if (std::lround(v.shape.x) == static_cast<long>(UiMode::Glyph)) {
        left = std::min(left, v.position.x);
        right = std::max(right, v.position.x);
        bottom = std::min(bottom, v.position.y);
        top = std::max(top, v.position.y);
      }
    SCOPED_TRACE(static_cast<int>(c.align));
    // Glyph quads reach a few pixels past the ink (the distance field's margin).
    if (c.expectLeft > 0) {
      EXPECT_NEAR(left, c.expectLeft, 12.0f);
    }
    if (c.expectLeft == -1) {
      EXPECT_NEAR((left + right) / 2, 540.0f, 6.0f);
    }
    if (c.expectLeft == -2) {
      EXPECT_NEAR(right, 810.0f, 12.0f);
    }
    EXPECT_GT(bottom, 0.5f * 1920);  // vertically inside the rectangle
    EXPECT_LT(top, 0.55f * 1920);
    EXPECT_NEAR((top + bottom) / 2, 0.525f * 1920, 20.0f);
  }
  // Too long for its rectangle: shrunk to fit, not spilled over.
  label->text = "A very long line of text that cannot possibly fit in half the screen";
  label->align = Label::Align::Center;
  Gather();
  for (const UiVertex& v : list.ui)
    if (std::lround(v.shape.x) == static_cast<long>(UiMode::Glyph)) {
      EXPECT_GE(v.position.x, 270.0f - 4.0f);
      EXPECT_LE(v.position.x, 810.0f + 4.0f);
    }
  // Two lines stack downwards.
  label->text = "1\n2";
  Gather();
  ASSERT_EQ(Count(Modes(list), UiMode::Glyph), 2u);
  const float firstTop = list.ui[4 * 2 + 2].position.y, secondTop = list.ui[4 * 3 + 2].position.y;
  EXPECT_GT(firstTop, secondTop);
}

TEST_F(DrawListTest, AWrappingLabelBreaksAtSpacesWhereItsLinesFitTheHeight) {
  GameObject* o = Ui("Label", nullptr, {0.25f, 0.5f}, {0.75f, 0.5f});  // 540 px wide
  auto* rt = o->GetComponent<RectTransform>();
  auto* label = o->AddComponent<Label>();
  label->text = "Swipe a sphere to make a line of three";  // about 900 px at 48
  label->fontSize = 48;
  const glm::vec2 box = {540, 0};
  struct Case {
    const char* name;
    bool wrap;
    float height;  // of the rectangle, px
    size_t lines;
    bool fullSize;
  };
  const Case cases[] = {
      {"off: shrunk", false, 200, 1, false},
      {"room for two lines: two at full size", true, 200, 2, true},
      {"room for one line only: shrunk", true, 60, 1, false},
      {"a short text stays whole", true, 200, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    label->wrap = c.wrap;
    if (std::string(c.name) == "a short text stays whole") label->text = "Swipe";
    rt->offsetMin = {0, -c.height / 2};
    rt->offsetMax = {0, c.height / 2};
    const LabelText text = LayOutLabelText(*font_, *label, {box.x, c.height}, 1.0f);
    EXPECT_EQ(text.lines.size(), c.lines);
    EXPECT_EQ(text.size == 48.0f, c.fullSize) << text.size;
    for (const std::string& line : text.lines)
      EXPECT_LE(LineWidth(*font_, line, text.size), box.x + 0.01f) << line;
    std::string joined;
    for (const std::string& line : text.lines) joined += (joined.empty() ? "" : " ") + line;
    EXPECT_EQ(joined, label->text) << "every word kept, in order";
    // And drawn so: the glyphs stay inside the rectangle.
    Gather();
    size_t glyphs = 0;
    for (const UiVertex& v : list.ui)
      if (std::lround(v.shape.x) == static_cast<long>(UiMode::Glyph)) {
        ++glyphs;
        EXPECT_GE(v.position.x, 270.0f - 4.0f);
        EXPECT_LE(v.position.x, 810.0f + 4.0f);
        EXPECT_GE(v.position.y, 960.0f - c.height / 2 - 6.0f);
        EXPECT_LE(v.position.y, 960.0f + c.height / 2 + 6.0f);
      }
    EXPECT_GT(glyphs, 0u);
  }
}

TEST_F(DrawListTest, UiFollowsTheScreenSize) {
  GameObject* o = Ui("Label", nullptr, {0, 0.5f}, {1, 0.6f});
  o->AddComponent<Label>()->text = "Play";
  auto height = [&] {
    Gather();
    float lo = 1e9f, hi = -1e9f;
    for (const UiVertex& v : list.ui)
      if (std::lround(v.shape.x) == static_cast<long>(UiMode::Glyph))
        lo = std::min(lo, v.position.y), hi = std::max(hi, v.position.y);
    return hi - lo;
  };
  const float big = height();
  world.screenSize = {540, 960};  // a half-size phone: the text halves too
  EXPECT_NEAR(height(), big / 2, 1.0f);
  EXPECT_EQ(list.screenSize, glm::vec2(540, 960));
}

TEST_F(DrawListTest, ParticleBurstsSpreadAndFadeOverTheirLifetime) {
  const glm::vec3 origin = Burst()->gameObject()->position();
  auto spread = [&](float* alpha) {
    Gather();
    float sum = 0, a = 0;
    int n = 0;
    for (size_t i = 0; i < list.particles.size(); i += 4) {
      if (std::lround(list.particles[i].params.x) == static_cast<long>(SpriteMode::Ring)) continue;
      glm::vec3 c(0);
      for (int k = 0; k < 4; ++k) c += list.particles[i + k].position / 4.0f;
      sum += glm::length(c - origin);
      a += list.particles[i].color.a;
      ++n;
    }
    EXPECT_EQ(n, 12);
    if (alpha) *alpha = a / std::max(1, n);
    return sum / std::max(1, n);
  };
  world.Step(0.1f);
  float earlyAlpha = 0, lateAlpha = 0;
  const float early = spread(&earlyAlpha);
  world.Step(0.3f);
  const float late = spread(&lateAlpha);
  EXPECT_GT(late, early);
  EXPECT_LT(lateAlpha, earlyAlpha);
  world.Step(0.3f);  // past its lifetime
  Gather();
  EXPECT_TRUE(list.particles.empty());
}

TEST_F(DrawListTest, ACalmBurstGlowsOnTheSpotAndSwellsAndFadesOnceOverItsLifetime) {
  // Motion reduced: no spark flies and no ring flashes out; one soft glow at the burst's place,
  // from nothing up and back to nothing over the same lifetime.
  ParticleBurst* burst = Burst();
  burst->calm = true;
  const glm::vec3 origin = burst->gameObject()->position();
  std::vector<float> alphas;
  for (int frame = 0; frame < 40; ++frame) {
    world.Step(1.0f / 60.0f);
    Gather();
    if (list.particles.empty()) break;
    ASSERT_EQ(list.particles.size(), 4u) << "one sprite";
    EXPECT_EQ(std::lround(list.particles[0].params.x), static_cast<long>(SpriteMode::Glow));
    glm::vec3 c(0);
    for (int k = 0; k < 4; ++k) c += list.particles[k].position / 4.0f;
    EXPECT_NEAR(glm::distance(c, origin), 0.0f, 1e-5f) << "on the spot";
    alphas.push_back(list.particles[0].color.a);
  }
  EXPECT_TRUE(list.particles.empty()) << "gone after its lifetime";
  ASSERT_GE(alphas.size(), 30u) << "it lasts as long as a burst";
  int turns = 0;  // rising to falling, or back
  for (size_t i = 2; i < alphas.size(); ++i)
    turns += (alphas[i] - alphas[i - 1]) * (alphas[i - 1] - alphas[i - 2]) < 0.0f ? 1 : 0;
  EXPECT_EQ(turns, 1) << "one swell, no flicker";
  EXPECT_LE(*std::max_element(alphas.begin(), alphas.end()), 0.5f) << "soft";
}

TEST_F(DrawListTest, AnOutlinedMeshHasARingRoundItAndNoneOtherwise) {
  GameObject* o = world.CreateObject("Shape");
  o->localPosition = {0.1f, 0.2f, 0};
  o->localScale = glm::vec3(0.2f);
  auto* r = o->AddComponent<MeshRenderer>();
  r->mesh = Mesh::Cube;
  Gather();
  EXPECT_TRUE(list.particles.empty());
  r->outline = 0.9f;
  Gather();
  ASSERT_EQ(list.particles.size(), 4u) << "one sprite";
  EXPECT_EQ(std::lround(list.particles[0].params.x), static_cast<long>(SpriteMode::Ring));
  EXPECT_FLOAT_EQ(list.particles[0].color.a, 0.9f);
  glm::vec3 c(0);
  for (int k = 0; k < 4; ++k) c += list.particles[k].position / 4.0f;
  EXPECT_NEAR(glm::distance(c, o->position()), 0.0f, 1e-5f) << "round the shape's centre";
  // Its light (at 0.82 of the half size) just outside the shape's half size.
  const float half =
      glm::distance(list.particles[0].position, list.particles[2].position) / (2.0f * std::sqrt(2.0f));
  EXPECT_GT(0.82f * half, 0.5f * 0.2f);
  EXPECT_LT(0.82f * half, 0.8f * 0.2f);
}

TEST_F(DrawListTest, FloatingTextsFaceTheCameraAndFade) {
  camera->RotateAround({0, 0, 0}, {0, 1, 0}, 70.0f);  // orbit: the text must turn with it
  GameObject* o = world.CreateObject("ScoreText");
  o->localPosition = {0.1f, 0.4f, 0.2f};
  auto* t = o->AddComponent<TextMesh>();
  t->text = "30";
  t->characterSize = 0.1f;
  t->color = {1, 1, 0.8f, 0.7f};
  auto height = [&] {
    Gather();
    float lo = 1e9f, hi = -1e9f;
    for (const SpriteVertex& v : list.texts) {
      lo = std::min(lo, v.position.y);
      hi = std::max(hi, v.position.y);
    }
    return hi - lo;
  };
  const float small = height();
  ASSERT_EQ(list.texts.size(), 8u);  // two glyphs
  const glm::vec3 forward = camera->rotation() * glm::vec3(0, 0, -1);
  for (const SpriteVertex& v : list.texts) {
    EXPECT_NEAR(glm::dot(v.position - o->position(), forward), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(v.color.a, 0.7f);
  }
  EXPECT_GT(small, 0.05f);
  EXPECT_LT(small, 0.13f);
  t->characterSize = 0.2f;
  EXPECT_NEAR(height(), 2 * small, 1e-4f);
  t->color.a = 0;
  Gather();
  EXPECT_TRUE(list.texts.empty());
}

// Camera at z = 5 looking down -z on a 1080 × 1920 screen: a unit sphere's radius is 831 px
// over its depth (times its scale and the drawing buffer's share of the screen). The far side
// is judged by a shape's nearest point. What lies wholly out of view is not drawn at all.
TEST_F(DrawListTest, EachShapeIsDrawnAtTheLightestDetailWhoseOutlineCannotBeSeen) {
  struct Case {
    const char* name;
    Mesh mesh;
    glm::vec3 at;
    float scale, bufferScale;
    bool withDepthRange;           // two more spheres at depths 5 and 8 set the scene's depth range
    std::optional<Detail> detail;  // none: not drawn
  };
  const Case cases[] = {
      {"large and near (166 px)", Mesh::Sphere, {0, 0, 0}, 1, 1, false, Detail::Full},
      {"full from 100 px (104 px)", Mesh::Sphere, {0, 0, 0}, 0.625f, 1, false, Detail::Full},
      {"middle under 100 px (96 px)", Mesh::Sphere, {0, 0, 0}, 0.58f, 1, false, Detail::Middle},
      {"middle from 48 px (50 px)", Mesh::Sphere, {0, 0, 0}, 0.3f, 1, false, Detail::Middle},
      {"low under 48 px (42 px)", Mesh::Sphere, {0, 0, 0}, 0.25f, 1, false, Detail::Low},
      {"50 px of a buffer of half the pixels", Mesh::Sphere, {0, 0, 0}, 0.3f, 0.5f, false, Detail::Low},
      {"a small flat shape, of one detail", Mesh::Star, {0, 0, 0}, 0.1f, 1, false, Detail::Full},
      // The depth range is 5 to 8; a shape's nearest point is half its scale before its centre.
      {"large, nearest a tenth into the depth", Mesh::Cube, {0, 0, -0.8f}, 1, 1, true, Detail::Full},
      {"large, nearest half way into the depth", Mesh::Cube, {0, 0, -2}, 1, 1, true, Detail::Low},
      // Larger than the depth range, its centre on the far side: the cylinder.
      {"larger than the depth range", Mesh::Cylinder, {0, 0, -2}, 4, 1, true, Detail::Full},
      // The view reaches 2.89 units up and down at depth 5, and 1.62 to the sides.
      {"its edge in view above the top", Mesh::Sphere, {0, 3.2f, 0}, 1, 1, false, Detail::Full},
      {"wholly above the top", Mesh::Sphere, {0, 4.0f, 0}, 1, 1, false, std::nullopt},
      {"wholly beside the view", Mesh::Cube, {2.6f, 0, 0}, 1, 1, false, std::nullopt},
      {"its edge in view beside it", Mesh::Cube, {2.0f, 0, 0}, 1, 1, false, Detail::Full},
      {"large, behind the eye", Mesh::Sphere, {0, 0, 6}, 1, 1, false, std::nullopt},
      {"large, round the eye", Mesh::Sphere, {0, 0, 5}, 1, 1, false, Detail::Low},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* root = world.CreateObject("Case");
    GameObject* subject = Ball("Subject", c.at, {1, 0, 0, 1}, "plain", root);
    subject->GetComponent<MeshRenderer>()->mesh = c.mesh;
    subject->localScale = glm::vec3(c.scale);
    if (c.withDepthRange) {
      Ball("Near", {2, 0, 0}, {1, 0, 0, 1}, "plain", root);
      Ball("Far", {2, 0, -3}, {1, 0, 0, 1}, "plain", root);
    }
    BuildDrawList(world, font_, list, nullptr, c.bufferScale);
    std::optional<Detail> drawnAt;
    int found = 0;
    for (size_t b = 0; b < kMeshBatchCount; ++b)
      for (const MeshInstance& inst : list.opaque[b])
        if (BatchMesh(b) == c.mesh && glm::vec3(inst.model[3]) == subject->position()) {
          ++found;
          drawnAt = BatchDetail(b);
        }
    EXPECT_LE(found, 1);
    EXPECT_EQ(drawnAt, c.detail);
    world.Destroy(root);
    world.Step(0.016f);
  }
}

// Eighty large shells in a wedge that widens away from the eye: at full detail they would draw
// 156,000 triangles, at the middle one 77,000. The farthest go lighter first, a step at a time,
// until the frame fits; the nearest keep the detail their size asks for.
TEST_F(DrawListTest, AFrameOverTheTriangleBudgetDrawsTheFarthestShapesLighterFirst) {
  for (int i = 0; i < 80; ++i) {
    const float z = 2.0f - 0.025f * static_cast<float>(i);
    Ball("Shell", {0.1f * static_cast<float>(i % 5 - 2) * (5 - z), 0.0f, z}, {0.8f, 0.9f, 1, 0.45f}, "glass")
        ->localScale = glm::vec3(0.6f);
  }
  const FrameDrawList& l = Gather();
  EXPECT_LT(FrameTriangles(l), kTriangleBudget);
  EXPECT_GT(l.lightened, 0);
  const glm::ivec2 fullShell = TurnedSphereTriangles(Detail::Full);
  EXPECT_GE(FrameTriangles(l), kTriangleBudget - fullShell.x - fullShell.y)
      << "no lighter than it needs to be";
  std::vector<std::pair<float, Detail>> byDepth;
  for (Detail d : {Detail::Full, Detail::Middle, Detail::Low})
    for (const MeshInstance& shell : l.translucent[MeshBatch(Mesh::Sphere, d, true)])
      byDepth.emplace_back(5.0f - shell.model[3].z, d);
  ASSERT_EQ(byDepth.size(), 80u);
  std::sort(byDepth.begin(), byDepth.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  EXPECT_EQ(byDepth.front().second, Detail::Full);
  EXPECT_EQ(byDepth.back().second, Detail::Low);
  for (size_t i = 1; i < byDepth.size(); ++i)
    EXPECT_GE(static_cast<int>(byDepth[i].second), static_cast<int>(byDepth[i - 1].second)) << "at " << i;
  // Each list still farthest first, and the same scene gives the same frame.
  for (const auto& shells : l.translucent)
    for (size_t i = 1; i < shells.size(); ++i)
      EXPECT_GE(shells[i].model[3].z, shells[i - 1].model[3].z - 1e-6f);
  FrameDrawList again;
  BuildDrawList(world, font_, again);
  EXPECT_FALSE(MustDraw(l, again));
}

// A scene of each kind of thing the renderer draws, drawn once; then one change at a time.
TEST_F(DrawListTest, AFrameMustBeDrawnWhenWhatItShowsChanges) {
  GameObject* ball = Ball("Ball", {0, 0, 0});
  GameObject* bomb = Ball("Bomb", {1, 0, 0}, {0.1f, 0.1f, 0.1f, 1}, "bomb");
  bomb->SetActive(false);
  GameObject* hud = Ui("Hud", nullptr, {0.1f, 0.8f}, {0.9f, 0.9f});
  auto* label = hud->AddComponent<Label>();
  label->text = "0";
  GameObject* burst = world.CreateObject("Burst");
  burst->SetActive(false);
  auto* sparks = burst->AddComponent<ParticleBurst>();
  const glm::vec3 eye = camera->localPosition;
  struct Case {
    const char* name;
    std::function<void()> change, undo;
    bool mustDraw;
  };
  const Case cases[] = {
      {"nothing", [] {}, [] {}, false},
      {"game time alone", [&] { world.Step(0.25f); }, [] {}, false},
      {"a sphere moved", [&] { ball->localPosition.x = 0.01f; }, [&] { ball->localPosition.x = 0; }, true},
      {"a material's colour, changed where it is shared",
       [&] { ball->GetComponent<MeshRenderer>()->material->color.g = 0.5f; },
       [&] { ball->GetComponent<MeshRenderer>()->material->color.g = 0; }, true},
      {"a sphere's renderer switched off",
       [&] { ball->GetComponent<MeshRenderer>()->rendererEnabled = false; },
       [&] { ball->GetComponent<MeshRenderer>()->rendererEnabled = true; }, true},
      {"a label's text", [&] { label->text = "10"; }, [&] { label->text = "0"; }, true},
      {"the camera", [&] { camera->localPosition.z = 5.5f; }, [&] { camera->localPosition = eye; }, true},
      {"the screen's size",
       [&] {
         world.screenSize = {1920, 1080};
       },
       [&] {
         world.screenSize = {1080, 1920};
       },
       true},
      {"a colour bomb's studs, as game time goes", [&] { world.Step(0.25f); }, [] {}, true},
      {"a particle burst under way", [&] { world.Step(0.1f); }, [] {}, true},
  };
  FrameDrawList drawn;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool bombCase = std::string(c.name).find("bomb") != std::string::npos;
    const bool burstCase = std::string(c.name).find("burst") != std::string::npos;
    bomb->SetActive(bombCase);
    burst->SetActive(burstCase);
    sparks->startTime = world.time();
    BuildDrawList(world, font_, drawn);
    c.change();
    EXPECT_EQ(MustDraw(drawn, Gather()), c.mustDraw);
    c.undo();
  }
}

// Under a screen the 3D scene shows through, dimmed: a change there alone is drawn once a second.
TEST_F(DrawListTest, AChangeThatShowsOnlyThroughAScreenIsDrawnOnceASecond) {
  GameObject* ball = Ball("Ball", {0, 0, 0});
  GameObject* screen = Ui("Screen", nullptr, {0, 0}, {1, 1});
  screen->AddComponent<Image>()->color = {0.1f, 0.12f, 0.25f, 0.95f};
  GameObject* title = Ui("Title", screen, {0.1f, 0.8f}, {0.9f, 0.9f});
  title->AddComponent<Label>()->text = "Paused";
  FrameDrawList drawn;
  BuildDrawList(world, font_, drawn);
  ASSERT_TRUE(drawn.sceneBehindScreen);
  ball->localPosition.x = 0.1f;
  world.Step(0.5f);
  EXPECT_FALSE(MustDraw(drawn, Gather())) << "half a second on";
  world.Step(0.5f);
  EXPECT_TRUE(MustDraw(drawn, Gather())) << "a second on";
  title->GetComponent<Label>()->text = "Paused.";
  BuildDrawList(world, font_, drawn);
  title->GetComponent<Label>()->text = "Paused";
  EXPECT_TRUE(MustDraw(drawn, Gather())) << "the screen's own text, at once";
  screen->GetComponent<Image>()->color.a = 0.5f;  // faded: the scene in full view
  EXPECT_FALSE(Gather().sceneBehindScreen);
  BuildDrawList(world, font_, drawn);
  ball->localPosition.x = 0.2f;
  EXPECT_TRUE(MustDraw(drawn, Gather())) << "no screen: at once";
}

// The cache is a saving only: whatever changes, a frame gathered with it is the one gathered
// without it, byte for byte.
TEST_F(DrawListTest, TextsFromTheCacheAreDrawnAsIfLaidOutAfresh) {
  GameObject* canvas = Ui("Canvas", nullptr, {0, 0}, {1, 1});
  std::vector<Label*> labels;
  for (int i = 0; i < 3; ++i) {
    GameObject* o =
        Ui("Label" + std::to_string(i), canvas, {0.1f, 0.1f + 0.2f * i}, {0.9f, 0.25f + 0.2f * i});
    labels.push_back(o->AddComponent<Label>());
    labels.back()->text = "Level " + std::to_string(i + 1);
  }
  GameObject* floating = world.CreateObject("ScoreText");
  auto* score = floating->AddComponent<TextMesh>();
  score->text = "30";
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"as built", [] {}},
      {"a text", [&] { labels[1]->text = "Level 22"; }},
      {"a text on two lines", [&] { labels[1]->text = "Level\n22"; }},
      {"a font size", [&] { labels[0]->fontSize = 80; }},
      {"an alignment", [&] { labels[2]->align = Label::Align::Right; }},
      {"wrapping",
       [&] { labels[2]->wrap = true, labels[2]->text = "a line of words too long for the width"; }},
      {"a rectangle", [&] { labels[0]->GetComponent<RectTransform>()->offsetMin.x = 30; }},
      {"the screen",
       [&] {
         world.screenSize = {720, 1280};
       }},
      {"a 3D text", [&] { score->text = "120"; }},
      {"a label with the 3D text's text, in the place the 3D text takes next",
       [&] { labels[2]->text = score->text; }},
      {"the first label gone: the others move up in the drawing order",
       [&] {
         world.Destroy(labels[0]->gameObject());
         world.Step(0.016f);
       }},
      {"a new label in a slot of the old",
       [&] {
         GameObject* o = Ui("Late", canvas, {0.1f, 0.1f}, {0.9f, 0.2f});
         o->AddComponent<Label>()->text = "Back";
       }},
  };
  DrawListCache cache;
  FrameDrawList cached;
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step();
    BuildDrawList(world, font_, cached, &cache);
    Gather();
    ASSERT_EQ(cached.ui.size(), list.ui.size());
    EXPECT_EQ(std::memcmp(cached.ui.data(), list.ui.data(), list.ui.size() * sizeof(UiVertex)), 0);
    ASSERT_EQ(cached.texts.size(), list.texts.size());
    EXPECT_EQ(std::memcmp(cached.texts.data(), list.texts.data(), list.texts.size() * sizeof(SpriteVertex)),
              0);
    EXPECT_FALSE(list.ui.empty());
  }
}

}  // namespace
}  // namespace spindle::render
