// The GL side of the renderer on SDL's offscreen driver (Mesa's software GL): a frame is drawn
// only when it looks different from the one on screen, and then only the instance and vertex
// data that changed goes to the GL buffers.
#include <gtest/gtest.h>

#include <functional>

#include "platform/components.h"
#include "render/draw_list.h"
#include "tests/gl/gl_test_support.h"

namespace spindle {
namespace {

constexpr int kWidth = 960, kHeight = 960;

class RendererGlTest : public testing::GlTest {
 protected:
  void SetUp() override {
    StartDrawing(kWidth, kHeight);
    if (IsSkipped() || HasFatalFailure()) return;

    // A camera, a row of spheres near enough to be drawn at full detail, and a label.
    AddMainCamera(world, {0, 0, 2}, {kWidth, kHeight});
    auto material = std::make_shared<Material>();
    material->color = {0.9f, 0.2f, 0.2f, 1};
    for (int i = 0; i < 4; ++i) {
      GameObject* s = world.CreateObject("Sphere" + std::to_string(i));
      s->localPosition = {-0.9f + 0.6f * i, 0, 0};
      s->localScale = glm::vec3(0.5f);
      auto* r = s->AddComponent<MeshRenderer>();
      r->material = material;
      spheres.push_back(s);
    }
    GameObject* text = world.CreateObject("Points");
    auto* rt = text->AddComponent<RectTransform>();
    rt->anchorMin = {0.1f, 0.8f};
    rt->anchorMax = {0.9f, 0.9f};
    label = text->AddComponent<Label>();
    label->text = "0";
  }
  /// The picture as drawn into the target.
  std::vector<unsigned char> Picture() { return target->Read(); }

  World world{Services{}, 1};
  std::vector<GameObject*> spheres;
  Label* label = nullptr;
};

TEST_F(RendererGlTest, AFrameThatLooksAsTheOneOnScreenIsNotDrawn) {
  ASSERT_TRUE(renderer->Draw(world, kWidth, kHeight));
  EXPECT_TRUE(renderer->stats().drawn);
  EXPECT_GT(renderer->stats().triangles, 4 * render::TurnedSphereTriangles(render::Detail::Full).y)
      << "four spheres at full detail (their sides toward the eye)";
  const std::vector<unsigned char> drawn = Picture();
  world.Step(0.5f);  // game time alone moves nothing that is shown
  EXPECT_FALSE(renderer->Draw(world, kWidth, kHeight));
  const RenderStats& idle = renderer->stats();
  EXPECT_EQ(
      std::make_tuple(idle.drawn, idle.drawCalls, idle.stateChanges, idle.triangles, idle.uploadedBytes),
      std::make_tuple(false, 0, 0, 0, 0));
  EXPECT_TRUE(Picture() == drawn) << "the picture stays as it was drawn";

  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case redraws[] = {
      {"a label's text", [&] { label->text = "10"; }},
      {"another size", [] {}},
      {"asked for: the framebuffer lost the picture", [&] { renderer->RedrawNext(); }},
      {"the frame lists given back", [&] { renderer->ReleaseFrameStorage(); }},
  };
  int width = kWidth;
  for (const Case& c : redraws) {
    SCOPED_TRACE(c.name);
    c.change();
    if (std::string(c.name) == "another size") width = kWidth - 2;
    EXPECT_TRUE(renderer->Draw(world, width, kHeight));
    EXPECT_FALSE(renderer->Draw(world, width, kHeight)) << "and not again";
  }
}

TEST_F(RendererGlTest, OnlyTheInstancesThatChangedAreSent) {
  ASSERT_TRUE(renderer->Draw(world, kWidth, kHeight));
  const int everything = renderer->stats().uploadedBytes;
  EXPECT_GE(everything, static_cast<int>(4 * sizeof(render::MeshInstance)));
  struct Case {
    const char* name;
    std::function<void()> change;
    int bytes;  // sent, at most
  };
  const Case cases[] = {
      {"one sphere moved", [&] { spheres[2]->localPosition.y = 0.05f; },
       static_cast<int>(sizeof(render::MeshInstance))},
      {"the first and the last moved",
       [&] {
         spheres[0]->localPosition.y = 0.05f;
         spheres[3]->localPosition.y = 0.05f;
       },
       static_cast<int>(4 * sizeof(render::MeshInstance))},  // the span between them
      {"a label's text", [&] { label->text = "1"; },
       everything - static_cast<int>(4 * sizeof(render::MeshInstance))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    ASSERT_TRUE(renderer->Draw(world, kWidth, kHeight));
    EXPECT_GT(renderer->stats().uploadedBytes, 0);
    EXPECT_LE(renderer->stats().uploadedBytes, c.bytes);
  }
  // Gone from view: one sphere fewer is a list of another length, sent whole.
  spheres[1]->SetActive(false);
  ASSERT_TRUE(renderer->Draw(world, kWidth, kHeight));
  EXPECT_GE(renderer->stats().uploadedBytes, static_cast<int>(3 * sizeof(render::MeshInstance)));
}

TEST_F(RendererGlTest, SmallShapesAreDrawnWithFewerTriangles) {
  ASSERT_TRUE(renderer->Draw(world, kWidth, kHeight));
  const int full = renderer->stats().triangles;
  for (GameObject* s : spheres) s->localScale = glm::vec3(0.1f);  // a few pixels across
  ASSERT_TRUE(renderer->Draw(world, kWidth, kHeight));
  const int low = renderer->stats().triangles;
  const int perSphere = render::TurnedSphereTriangles(render::Detail::Full).y -
                        render::TurnedSphereTriangles(render::Detail::Low).y;
  EXPECT_EQ(full - low, 4 * perSphere);
}

// What the draw list counts for its budget is what the renderer draws: each pass of each instance
// (a glass shell's inside and near side, of a sphere turned to the eye and of one that is not),
// the quads, the backdrop.
TEST_F(RendererGlTest, ItDrawsTheTrianglesItsDrawListCounts) {
  auto glass = std::make_shared<Material>();
  glass->color = {0.8f, 0.9f, 1.0f, 0.45f};
  glass->look = "glass";
  auto stripedGlass = std::make_shared<Material>(*glass);
  stripedGlass->look = "stripes-h";
  spheres[0]->GetComponent<MeshRenderer>()->material = stripedGlass;
  spheres[1]->GetComponent<MeshRenderer>()->material = glass;
  spheres[2]->GetComponent<MeshRenderer>()->mesh = Mesh::Cage;
  for (float scale : {0.5f, 0.3f, 0.1f}) {
    SCOPED_TRACE(scale);
    for (GameObject* s : spheres) s->localScale = glm::vec3(scale);
    ASSERT_TRUE(renderer->Draw(world, kWidth, kHeight));
    render::FrameDrawList list;
    render::BuildDrawList(world, nullptr, list);
    size_t turned = 0, unturned = 0;
    for (size_t b = 0; b < render::kMeshBatchCount; ++b)
      (render::BatchTurned(b) ? turned : unturned) += list.translucent[b].size();
    ASSERT_EQ(turned, 1u);
    ASSERT_EQ(unturned, 1u);
    // The label's glyphs and their shadows: the list gathered here has no font.
    const int labelQuads = 2 * static_cast<int>(label->text.size());
    EXPECT_EQ(renderer->stats().triangles, render::FrameTriangles(list) + 2 * labelQuads);
  }
}

}  // namespace
}  // namespace spindle
