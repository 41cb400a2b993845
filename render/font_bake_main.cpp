// Bakes the game's font atlas at build time: font_bake FONT.ttf OUT_STEM [PIXEL_HEIGHT]
// writes OUT_STEM.png and OUT_STEM.json.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/font_atlas.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FONT.ttf OUT_STEM [PIXEL_HEIGHT]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "font_bake: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::vector<uint8_t> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const float size = argc > 3 ? std::stof(argv[3]) : 40.0f;
  std::string error;
  auto atlas = spindle::render::BakeFontAtlas(ttf, size, spindle::render::DefaultCodepoints(), 6, &error);
  if (!atlas || !spindle::render::SaveFontAtlas(*atlas, argv[2], &error)) {
    std::fprintf(stderr, "font_bake: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
