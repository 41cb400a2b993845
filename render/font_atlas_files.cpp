// The font atlas as a file, for the hosts and tools that have a disk (the web build carries
// its atlas inside its code and leaves this file out, and with it the C++ file streams).
#include <fstream>
#include <iterator>

#include "render/font_atlas.h"

namespace spindle::render {

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SaveFontAtlas(const FontAtlas& atlas, const std::string& path, std::string* error) {
  const std::vector<uint8_t> bytes = EncodeFontAtlas(atlas);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    if (error) *error = "could not write " + path;
    return false;
  }
  return true;
}

std::optional<FontAtlas> LoadFontAtlas(const std::string& path, std::string* error) {
  const auto bytes = ReadFileBytes(path);
  if (!bytes) {
    if (error) *error = "font atlas not found: " + path;
    return std::nullopt;
  }
  std::string why;
  auto atlas = DecodeFontAtlas(bytes->data(), bytes->size(), &why);
  if (!atlas && error) *error = path + ": " + why;
  return atlas;
}

}  // namespace spindle::render
