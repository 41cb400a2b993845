#pragma once
// What the GL tests share: SDL's offscreen driver's GL ES 3.0 context (Mesa's software GL),
// opened once for a suite, a renderer with the game's font, and pictures read as the eye
// reads them (relative luminance).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "hosts/desktop/gl_window.h"
#include "platform/components.h"
#include "render/font_atlas.h"
#include "render/renderer.h"

namespace spindle::testing {

/// A suite drawing with the real renderer into an offscreen target; every test is skipped where
/// the machine has no GL ES 3.0 context.
class GlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    desktop::GlWindowOptions o;
    o.width = o.height = 64;
    o.visible = o.resizable = o.vsync = false;
    o.samples = 0;
    std::string error;
    window_ = desktop::GlWindow::Open(o, &error).release();
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
    SDL_Quit();
  }

  /// Skips without a context; otherwise a renderer and a `width` × `height` target to draw into.
  void StartDrawing(int width, int height, int samples = 0) {
    if (!window_) GTEST_SKIP() << "no GL ES 3.0 context on SDL's offscreen driver";
    std::ifstream in(SPINDLE_FONT_TTF, std::ios::binary);
    const std::vector<uint8_t> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto font = render::BakeGameFontAtlas(ttf, &error);
    ASSERT_TRUE(font) << error;
    renderer = std::make_unique<Renderer>(std::move(*font));
    ASSERT_TRUE(renderer->Init(&error)) << error;
    target = std::make_unique<desktop::OffscreenTarget>();
    ASSERT_TRUE(target->Make(width, height, samples));
  }
  /// The main camera of `world` at `position`, looking down −z, and the screen drawn of it.
  static Camera* AddMainCamera(World& world, glm::vec3 position, glm::vec2 screen) {
    world.screenSize = screen;
    GameObject* cam = world.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->localPosition = position;
    return cam->AddComponent<Camera>();
  }
  void TearDown() override {
    renderer.reset();
    target.reset();
  }

  static desktop::GlWindow* window_;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<desktop::OffscreenTarget> target;
};
inline desktop::GlWindow* GlTest::window_ = nullptr;

/// An sRGB channel (0..255) as linear light.
inline float LinearOf(unsigned char c) {
  const float v = static_cast<float>(c) / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

/// Relative luminance (0..1, ITU-R BT.709 primaries) of every pixel of an RGBA picture.
inline std::vector<float> LuminanceOf(const std::vector<unsigned char>& rgba) {
  std::vector<float> y(rgba.size() / 4);
  for (size_t i = 0; i < y.size(); ++i)
    y[i] = 0.2126f * LinearOf(rgba[4 * i]) + 0.7152f * LinearOf(rgba[4 * i + 1]) +
           0.0722f * LinearOf(rgba[4 * i + 2]);
  return y;
}

}  // namespace spindle::testing
