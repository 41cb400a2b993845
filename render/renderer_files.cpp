// The renderer's font from files, for the hosts that have a disk (the web build carries its
// atlas inside its code and leaves this file out).
#include <vector>

#include "render/font_atlas.h"
#include "render/renderer.h"

namespace spindle {

namespace {

constexpr const char* kFontFile = "DejaVuSans-Bold.ttf";
constexpr const char* kSystemFontDirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF",
                                           "/usr/share/fonts/dejavu"};

}  // namespace

Renderer::FontLoad Renderer::LoadFont(const std::string& assetDir) {
  FontLoad load;
  const std::string dir = assetDir.empty() ? std::string(".") : assetDir;
  load.atlas = render::LoadFontAtlas(dir + "/" + render::kFontAtlasFile, &load.error);
  if (load.atlas) return load;
  // No baked atlas: bake one now from the TrueType file.
  std::vector<std::string> candidates{dir + "/" + kFontFile};
  for (const char* d : kSystemFontDirs) candidates.push_back(std::string(d) + "/" + kFontFile);
  for (const std::string& path : candidates) {
    auto ttf = render::ReadFileBytes(path);
    if (!ttf) continue;
    load.atlas = render::BakeGameFontAtlas(*ttf, &load.error);
    if (load.atlas) return load;
  }
  load.error = "no font: " + load.error + " and no " + kFontFile + " to bake one from";
  return load;
}

Renderer::Renderer(std::string assetDir) : Renderer(LoadFont(assetDir)) {}

}  // namespace spindle
