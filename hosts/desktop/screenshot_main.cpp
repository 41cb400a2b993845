// Renders one frame of the game to a PNG without a display (SDL's offscreen video driver):
//   spindle_screenshot --out FILE.png [--commands FILE] [--size WxH] [--seed N] [--levels FILE]
// The commands file holds driver commands, one JSON object a line (blank lines and lines
// starting with # are skipped); they run in order on the game before the frame is drawn.
#include <SDL2/SDL.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/desktop/asset_paths.h"
#include "hosts/desktop/gl_window.h"
#include "hosts/desktop/program_options.h"
#include "hosts/headless/driver.h"
#include "render/gl.h"
#include "render/renderer.h"

namespace {

struct Options {
  std::string out, commands, levels;
  uint64_t seed = 1;
  int width = 1080, height = 1920;
  int samples = 4;
};

constexpr const char* kUsage =
    "usage: spindle_screenshot --out FILE.png [--commands FILE] [--size WxH] [--seed N] [--levels FILE]\n";

Options Parse(int argc, char** argv) {
  Options o;
  using spindle::desktop::Option;
  spindle::desktop::ParseOptions(
      argc, argv, "screenshot", kUsage,
      {Option{"--out", [&](const std::string& v) { o.out = v; }},
       Option{"--commands", [&](const std::string& v) { o.commands = v; }},
       Option{"--levels", [&](const std::string& v) { o.levels = v; }},
       Option{"--seed", [&](const std::string& v) { o.seed = spindle::desktop::Seed(v); }},
       Option{"--samples",
              [&](const std::string& v) {
                o.samples = static_cast<int>(spindle::desktop::WholeNumber(v, 0, 64));
              }},
       Option{"--size", [&](const std::string& v) { spindle::desktop::ParseSize(v, o.width, o.height); }}});
  if (o.out.empty()) {
    std::fprintf(stderr, "screenshot: --out is needed\n%s", kUsage);
    std::exit(2);
  }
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

}  // namespace

int main(int argc, char** argv) {
  using namespace spindle;
  const Options opt = Parse(argc, argv);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);  // no display needed; an explicit choice wins
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "screenshot: SDL could not start: %s\n", SDL_GetError());
    return 1;
  }
  desktop::GlWindowOptions wo;
  wo.title = "Spindle screenshot";
  wo.width = 64;
  wo.height = 64;
  wo.visible = false;
  wo.resizable = false;
  wo.samples = 0;
  wo.vsync = false;
  std::string error;
  int code = 0;
  {
    auto window = desktop::GlWindow::Open(wo, &error);
    if (!window) {
      std::fprintf(stderr, "screenshot: no GL ES 3.0 context: %s\n", error.c_str());
      SDL_Quit();
      return 1;
    }
    const auto candidates = desktop::AssetDirCandidates(BaseDir());
    std::string fontDir = desktop::FindDirWith(candidates, render::kFontAtlasFile);
    Renderer renderer(fontDir);
    if (!renderer.Init(&error)) {
      std::fprintf(stderr, "screenshot: %s\n", error.c_str());
      SDL_Quit();
      return 1;
    }

    HeadlessOptions ho;
    ho.seed = opt.seed;
    if (!opt.levels.empty()) ho.levelsFile = opt.levels;
    Driver driver(ho);
    const glm::vec2 size{static_cast<float>(opt.width), static_cast<float>(opt.height)};
    driver.game().world().screenSize = size;
    if (!opt.commands.empty()) {
      std::ifstream in(opt.commands);
      if (!in) {
        std::fprintf(stderr, "screenshot: cannot read %s\n", opt.commands.c_str());
        SDL_Quit();
        return 1;
      }
      std::string line;
      int number = 0;
      while (ReadCommandLine(in, line)) {
        ++number;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        const auto answer = nlohmann::json::parse(driver.Handle(line), nullptr, false);
        // A "new" builds a fresh world; every world is laid out for the picture's size.
        driver.game().world().screenSize = size;
        if (answer.is_discarded() || answer.contains("error")) {
          std::fprintf(stderr, "screenshot: %s:%d: %s\n", opt.commands.c_str(), number,
                       answer.is_discarded() ? "no answer" : answer["error"].dump().c_str());
          code = 1;
        }
      }
    }

    desktop::OffscreenTarget target;
    if (!target.Make(opt.width, opt.height, opt.samples)) {
      std::fprintf(stderr, "screenshot: no %dx%d framebuffer\n", opt.width, opt.height);
      SDL_Quit();
      return 1;
    }
    renderer.Draw(driver.game().world(), opt.width, opt.height);
    const auto pixels = target.Read();
    if (!stbi_write_png(opt.out.c_str(), opt.width, opt.height, 4, pixels.data(), opt.width * 4)) {
      std::fprintf(stderr, "screenshot: cannot write %s\n", opt.out.c_str());
      code = 1;
    }
    const RenderStats& s = renderer.stats();
    std::fprintf(stderr, "screenshot: %s (%dx%d, %d draw calls, %d state changes)\n", opt.out.c_str(),
                 opt.width, opt.height, s.drawCalls, s.stateChanges);
  }
  SDL_Quit();
  return code;
}
