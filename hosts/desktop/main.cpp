// The game in a desktop window: SDL2, an OpenGL ES 3.0 context, mouse, touch, keys, sound.
//   spindle_desktop [--ad-unit ID] [--levels FILE] [--settings FILE] [--seed N] [--size WxH] [--frames N]
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "hosts/common/file_resources.h"
#include "hosts/common/file_settings_store.h"
#include "hosts/common/game_runner.h"
#include "hosts/common/pointer_mapper.h"
#include "hosts/desktop/asset_paths.h"
#include "hosts/desktop/gl_window.h"
#include "hosts/desktop/program_options.h"
#include "hosts/desktop/sdl_audio.h"
#include "hosts/desktop/sdl_input.h"
#include "render/renderer.h"

namespace {

struct Options {
  std::string adUnitId = "house-ads";
  std::string levels, settings;
  uint64_t seed = 0;  // 0: from the clock
  int width = 0, height = 0;
  long frames = -1;  // stop after this many frames (smoke runs); -1 runs until closed
};

constexpr const char* kUsage =
    "usage: spindle_desktop [--ad-unit ID] [--levels FILE] [--settings FILE] [--seed N] [--size WxH] "
    "[--frames N]\n";

Options Parse(int argc, char** argv) {
  Options o;
  using spindle::desktop::Option;
  spindle::desktop::ParseOptions(
      argc, argv, "spindle", kUsage,
      {Option{"--ad-unit", [&](const std::string& v) { o.adUnitId = v; }},
       Option{"--levels", [&](const std::string& v) { o.levels = v; }},
       Option{"--settings", [&](const std::string& v) { o.settings = v; }},
       Option{"--seed", [&](const std::string& v) { o.seed = spindle::desktop::Seed(v); }},
       Option{"--frames",
              [&](const std::string& v) { o.frames = spindle::desktop::WholeNumber(v, -1, 1'000'000'000); }},
       Option{"--size", [&](const std::string& v) { spindle::desktop::ParseSize(v, o.width, o.height); }}});
  return o;
}

std::string BaseDir() {
  std::string dir;
  if (char* p = SDL_GetBasePath()) {
    dir = p;
    SDL_free(p);
  }
  return dir;
}

std::string SettingsPath() {
  std::string path = "settings.json";
  if (char* p = SDL_GetPrefPath("Spindle", "Spindle")) {
    path = std::string(p) + "settings.json";
    SDL_free(p);
  }
  return path;
}

// A portrait window as tall as the screen comfortably allows.
void PortraitSize(int* w, int* h) {
  SDL_Rect usable{0, 0, 1280, 1024};
  SDL_GetDisplayUsableBounds(0, &usable);
  *h = std::max(480, usable.h * 88 / 100);
  *w = *h * 9 / 16;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace spindle;
  const Options opt = Parse(argc, argv);

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::printf("spindle: no display could be opened (%s)\n", SDL_GetError());
    return 3;
  }
  // Without a display SDL falls back to drivers that show nothing; a window nobody can see
  // is no game, unless that driver was asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy") &&
      !(asked && std::string(asked) == driver)) {
    std::printf("spindle: no display could be opened (only SDL's \"%s\" video driver is available)\n",
                driver);
    SDL_Quit();
    return 3;
  }
  int width = opt.width, height = opt.height;
  if (width <= 0 || height <= 0) PortraitSize(&width, &height);
  desktop::GlWindowOptions wo;
  wo.width = width;
  wo.height = height;
  std::string error;
  auto window = desktop::GlWindow::Open(wo, &error);
  if (!window) {
    std::printf("spindle: no display could be opened (%s)\n", error.c_str());
    SDL_Quit();
    return 3;
  }

  const auto candidates = desktop::AssetDirCandidates(BaseDir());
  std::string fontDir = desktop::FindDirWith(candidates, render::kFontAtlasFile);
  if (fontDir.empty() && !candidates.empty()) fontDir = candidates.front();
  auto renderer = std::make_unique<Renderer>(fontDir);
  if (!renderer->Init(&error)) {
    std::fprintf(stderr, "spindle: the renderer could not start: %s\n", error.c_str());
    return 1;
  }

  // Sound is optional: without a device the game plays on silently.
  std::shared_ptr<desktop::SdlAudio> audio;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) audio = std::make_shared<desktop::SdlAudio>();
  if (!audio || !audio->open()) {
    std::fprintf(stderr, "spindle: no sound (%s)\n", SDL_GetError());
    audio.reset();
  }

  std::string assetDir = desktop::FindDirWith(candidates, "LevelsData.json");
  if (assetDir.empty()) assetDir = SPINDLE_SOURCE_ASSETS;
  std::map<std::string, std::string> overrides;
  if (!opt.levels.empty()) overrides["LevelsData"] = opt.levels;

  RunnerOptions ro;
  ro.seed = opt.seed ? opt.seed
                     : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  ro.adUnitId = opt.adUnitId;
  ro.firstLevelGuide = true;
#ifndef NDEBUG
  ro.debugKeys = true;  // a debug build's window: Up, Space, T and H as the driver has them
#endif
  RunnerServices services;
  services.logSink = [](const LogLine& line) {
    std::fprintf(stderr, "%s%s\n", line.level == LogLine::Level::Error ? "error: " : "", line.text.c_str());
  };
  services.resources = std::make_shared<FileResources>(assetDir, overrides);
  services.audio = audio;
  const std::string settingsPath = opt.settings.empty() ? SettingsPath() : opt.settings;
  services.openSettings = [settingsPath](Log& log) {
    return std::make_shared<FileSettingsStore>(settingsPath, log);
  };
  auto game = std::make_unique<GameRunner>(ro, std::move(services));

  PointerMapper input;
  InputState frameInput;
  auto last = std::chrono::steady_clock::now();
  bool running = true;
  for (long frame = 0; running && (opt.frames < 0 || frame < opt.frames); ++frame) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) running = false;
      const desktop::WindowPresence presence =
          desktop::TakeEvent(e, desktop::SizeOf(window->window()), input, *game);
      if (presence != desktop::WindowPresence::Unchanged && audio)
        audio->SetSuspended(presence == desktop::WindowPresence::Away);
    }
    int dw = 0, dh = 0;
    window->DrawableSize(&dw, &dh);
    World& world = game->world();
    world.screenSize = {static_cast<float>(std::max(1, dw)), static_cast<float>(std::max(1, dh))};
    const desktop::WindowSize points = desktop::SizeOf(window->window());
    world.pixelsPerPoint =
        static_cast<float>(std::max(1, dh)) / static_cast<float>(std::max(1, points.pointsHigh));
    input.BuildFrame(frameInput);

    const auto now = std::chrono::steady_clock::now();
    // A stall (a dragged window, a breakpoint) must not leap the game ahead.
    const float dt = std::min(0.1f, std::chrono::duration<float>(now - last).count());
    last = now;
    game->Frame(dt, frameInput);
    // A frame that looks as the one on screen is neither drawn nor swapped; the game stepped all
    // the same. A window whose picture was damaged is drawn again whatever it shows.
    if (window->TakeExposed()) renderer->RedrawNext();
    const bool drawn = renderer->Draw(world, dw, dh);
    if (drawn) window->Swap();
    if (!drawn || !window->vsync()) {  // no swap to wait for: pace the loop at about 60 frames a second
      const auto next = now + std::chrono::microseconds(16667);
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
      if (left.count() > 0) SDL_Delay(static_cast<Uint32>(left.count()));
    }
  }

  // The game may still call into its sound while it goes, and GL objects go before their
  // context.
  game.reset();
  renderer.reset();
  audio.reset();
  window.reset();
  SDL_Quit();
  return 0;
}
