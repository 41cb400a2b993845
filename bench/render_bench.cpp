// Render submission on SDL's offscreen driver (Mesa's software GL): the CPU time of one
// Renderer::Draw of a frame of play and of the home screen, with the draw calls, GL state
// changes and triangles it makes, and of one that finds its frame unchanged; the scene walk
// alone. The goals: a frame of play takes at most 40 draw calls (the spheres are drawn
// instanced) and, in a phone's drawing buffer, fewer than 60,000 triangles.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "hosts/desktop/asset_paths.h"
#include "hosts/desktop/gl_window.h"
#include "hosts/headless/driver.h"
#include "render/draw_list.h"
#include "render/gl.h"
#include "render/renderer.h"

namespace {

using nlohmann::json;
constexpr int kWidth = 1080, kHeight = 1920;
// A phone of 390 × 844 CSS pixels at device scale 3: the game's screen, and the page's drawing
// buffer at twice its CSS size.
constexpr int kPhoneScreenWidth = 1170, kPhoneScreenHeight = 2532;
constexpr int kPhoneWidth = 780, kPhoneHeight = 1688;
constexpr int kDrawCallBudget = 40;
constexpr int kTriangleBudget = 60000;

// One GL context, renderer and framebuffer for the whole run.
struct Gpu {
  std::unique_ptr<spindle::desktop::GlWindow> window;
  std::unique_ptr<spindle::Renderer> renderer;
  std::unique_ptr<spindle::desktop::OffscreenTarget> target;
  std::string error;

  Gpu() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return;
    }
    spindle::desktop::GlWindowOptions o;
    o.width = o.height = 64;
    o.visible = o.resizable = o.vsync = false;
    o.samples = 0;
    window = spindle::desktop::GlWindow::Open(o, &error);
    if (!window) return;
    const auto dirs = spindle::desktop::AssetDirCandidates(SPINDLE_BENCH_ASSETS);
    renderer = std::make_unique<spindle::Renderer>(
        spindle::desktop::FindDirWith(dirs, spindle::render::kFontAtlasFile));
    if (!renderer->Init(&error)) {
      renderer.reset();
      return;
    }
    target = std::make_unique<spindle::desktop::OffscreenTarget>();
    if (!target->Make(kWidth, kHeight, 4)) {
      error = "no framebuffer";
      renderer.reset();
    }
  }
  ~Gpu() {
    renderer.reset();
    target.reset();  // GL objects go before their context
    window.reset();
    SDL_Quit();
  }
};

Gpu& TheGpu() {
  static Gpu gpu;
  return gpu;
}

// A game brought to a screen by driver commands.
std::unique_ptr<spindle::Driver> GameAt(bool playing, glm::vec2 screen = {kWidth, kHeight}) {
  spindle::HeadlessOptions o;
  o.seed = 11;
  auto d = std::make_unique<spindle::Driver>(o);
  d->Command({{"cmd", "advance"}, {"frames", 2}});
  if (playing) {
    d->Command({{"cmd", "tap"}, {"name", "PlayButton"}});
    d->Command({{"cmd", "advance"}, {"seconds", 0.5}});
    d->Command({{"cmd", "tap_level"}, {"index", 0}});
    d->Command({{"cmd", "advance"}, {"seconds", 4.5}});
  }
  d->game().world().screenSize = screen;
  return d;
}

// `width` × `height`: the drawing buffer; a phone's page draws fewer pixels than its screen has.
void Submit(benchmark::State& state, bool playing, int width, int height) {
  Gpu& gpu = TheGpu();
  if (!gpu.renderer) {
    state.SkipWithError(("no GL ES 3.0 context: " + gpu.error).c_str());
    return;
  }
  const bool phone = width == kPhoneWidth;
  auto game =
      GameAt(playing, phone ? glm::vec2(kPhoneScreenWidth, kPhoneScreenHeight) : glm::vec2(kWidth, kHeight));
  spindle::World& world = game->game().world();
  gpu.target->Bind();
  for (auto _ : state) {
    gpu.renderer->RedrawNext();  // a frame that changed, as every frame of play is
    gpu.renderer->Draw(world, width, height);
    // The rasterising is the driver's time, not submission: let it finish off the clock.
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  const spindle::RenderStats& s = gpu.renderer->stats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["state_changes"] = s.stateChanges;
  state.counters["triangles"] = s.triangles;
  if (playing && s.drawCalls > kDrawCallBudget)
    state.SkipWithError(("a frame of play took " + std::to_string(s.drawCalls) + " draw calls").c_str());
  if (playing && phone && s.triangles >= kTriangleBudget)
    state.SkipWithError(("a frame of play drew " + std::to_string(s.triangles) + " triangles").c_str());
}

void BM_SubmitFrameOfPlay(benchmark::State& state) { Submit(state, true, kWidth, kHeight); }
void BM_SubmitFrameOfPlayOnAPhone(benchmark::State& state) { Submit(state, true, kPhoneWidth, kPhoneHeight); }
void BM_SubmitHomeScreen(benchmark::State& state) { Submit(state, false, kWidth, kHeight); }

// A frame of play that looks as the one on screen: the scene walked and compared, nothing sent.
void BM_UnchangedFrameOfPlay(benchmark::State& state) {
  Gpu& gpu = TheGpu();
  if (!gpu.renderer) {
    state.SkipWithError(("no GL ES 3.0 context: " + gpu.error).c_str());
    return;
  }
  auto game = GameAt(true);
  spindle::World& world = game->game().world();
  gpu.target->Bind();
  gpu.renderer->RedrawNext();
  gpu.renderer->Draw(world, kWidth, kHeight);
  bool drew = false;
  for (auto _ : state) drew = gpu.renderer->Draw(world, kWidth, kHeight) || drew;
  if (drew) state.SkipWithError("an unchanged frame was drawn");
}

// The walk over the scene that builds the frame's lists, without GL.
void BM_GatherFrameOfPlay(benchmark::State& state) {
  auto game = GameAt(true);
  spindle::render::FrameDrawList list;
  for (auto _ : state) {
    spindle::render::BuildDrawList(game->game().world(), nullptr, list);
    benchmark::DoNotOptimize(list.opaque.data());
  }
  state.counters["instances"] = static_cast<double>(list.MeshInstanceCount());
}

}  // namespace

BENCHMARK(BM_SubmitFrameOfPlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubmitFrameOfPlayOnAPhone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubmitHomeScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnchangedFrameOfPlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GatherFrameOfPlay)->Unit(benchmark::kMicrosecond);
