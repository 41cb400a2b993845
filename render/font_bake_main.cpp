// Bakes the game's font atlas at build time:
//   font_bake FONT.ttf OUT.bin [PIXEL_HEIGHT PADDING]
// (the game's size unless given; other sizes are for trying them out).
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "render/font_atlas.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: %s FONT.ttf OUT.bin [PIXEL_HEIGHT PADDING]\n", argv[0]);
    return 2;
  }
  const std::optional<std::vector<uint8_t>> read = spindle::render::ReadFileBytes(argv[1]);
  if (!read) {
    std::fprintf(stderr, "font_bake: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::vector<uint8_t>& ttf = *read;
  std::string error;
  std::optional<spindle::render::FontAtlas> atlas;
  if (argc == 5) {
    const float size = std::strtof(argv[3], nullptr);
    const int padding = std::atoi(argv[4]);
    if (!(size >= 8.0f && size <= 200.0f) || padding < 1 || padding > 32) {
      std::fprintf(stderr, "font_bake: PIXEL_HEIGHT 8..200 and PADDING 1..32, please\n");
      return 2;
    }
    atlas = spindle::render::BakeFontAtlas(ttf, size, spindle::render::DefaultCodepoints(), padding, &error);
    if (atlas) spindle::render::QuantizeDistances(*atlas, spindle::render::kGameFontDistanceStep);
  } else {
    atlas = spindle::render::BakeGameFontAtlas(ttf, &error);
  }
  if (!atlas || !spindle::render::SaveFontAtlas(*atlas, argv[2], &error)) {
    std::fprintf(stderr, "font_bake: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
