#pragma once
// Text for the renderer: a single-channel signed-distance-field atlas baked from a TrueType
// font with stb_truetype, stored as one small binary file (which the web build carries inside
// its code), and the layout of lines of UTF-8 text on it.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spindle::render {

struct Glyph {
  uint32_t codepoint = 0;
  int x = 0, y = 0, w = 0, h = 0;  ///< atlas pixels, y down from the top row
  float xoff = 0, yoff = 0;        ///< bitmap offset from the pen at the baseline, base pixels, y down
  float advance = 0;               ///< base pixels
};

struct KerningPair {
  uint32_t left = 0, right = 0;
  float amount = 0;  ///< base pixels, added to the left glyph's advance
};

struct FontAtlas {
  float pixelHeight = 0;                       ///< base size: ascent − descent, in pixels
  float ascent = 0, descent = 0, lineGap = 0;  ///< base pixels (descent is negative)
  int padding = 0;                             ///< SDF spread in base pixels; the edge is at 0.5
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;       ///< width × height distance values, top row first
  std::vector<Glyph> glyphs;         ///< sorted by codepoint
  std::vector<KerningPair> kerning;  ///< sorted by (left, right)

  const Glyph* Find(uint32_t codepoint) const;
  float Kerning(uint32_t left, uint32_t right) const;
  /// Distance-field units per base pixel: how far 1 px of outline reaches in the texture's 0..1.
  float DistancePerPixel() const {
    return padding > 0 ? 128.0f / 255.0f / static_cast<float>(padding) : 0.0f;
  }
};

/// The characters the game shows: printable ASCII.
std::vector<uint32_t> DefaultCodepoints();

/// Bakes `codepoints` of the TrueType font at `pixelHeight`. Characters the font lacks are left out.
std::optional<FontAtlas> BakeFontAtlas(const std::vector<uint8_t>& ttf, float pixelHeight,
                                       const std::vector<uint32_t>& codepoints, int padding,
                                       std::string* error);

/// The game's atlas: its base size and distance-field spread, in pixels.
inline constexpr float kGameFontPixelHeight = 24.0f;
inline constexpr int kGameFontPadding = 4;
/// The game's distance values are kept in steps of this many units (of 255): a step is a
/// quarter of a base pixel of outline (an edge moves by an eighth at most, a third of a screen
/// pixel on the largest title), and a field of fewer values takes half the download.
inline constexpr int kGameFontDistanceStep = 8;
/// Rounds every distance value to the nearest multiple of `step` (at most 255).
void QuantizeDistances(FontAtlas& atlas, int step);
/// DefaultCodepoints of the TrueType font at the game's size, in the game's distance steps.
std::optional<FontAtlas> BakeGameFontAtlas(const std::vector<uint8_t>& ttf, std::string* error);

/// The atlas as bytes: metrics, glyph and kerning tables and the distance values. Decoding
/// checks every count and rectangle against the bytes and refuses what does not fit, and
/// tables out of the order they are searched in.
std::vector<uint8_t> EncodeFontAtlas(const FontAtlas& atlas);
std::optional<FontAtlas> DecodeFontAtlas(const uint8_t* data, size_t size, std::string* error);

/// The file name of the baked atlas in an asset directory.
inline constexpr const char* kFontAtlasFile = "font_atlas.bin";
/// A file's bytes; nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path);
/// The atlas as a file (EncodeFontAtlas's bytes).
bool SaveFontAtlas(const FontAtlas& atlas, const std::string& path, std::string* error);
std::optional<FontAtlas> LoadFontAtlas(const std::string& path, std::string* error);

/// UTF-8 to code points; a malformed sequence gives U+FFFD and decoding goes on.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

/// One glyph placed on screen: pixels with y up, atlas coordinates 0..1 (v down).
struct TextQuad {
  glm::vec2 min{0.0f}, max{0.0f};
  glm::vec2 uvMin{0.0f}, uvMax{0.0f};
};

/// Scale of base pixels to a text of `size` pixels (ascent − descent).
inline float TextScale(const FontAtlas& atlas, float size) {
  return atlas.pixelHeight > 0 ? size / atlas.pixelHeight : 0.0f;
}
/// Distance between baselines at `size`.
float LineHeight(const FontAtlas& atlas, float size);
/// Width of one line (no line breaks) at `size`.
float LineWidth(const FontAtlas& atlas, std::string_view line, float size);
/// Appends the quads of one line whose baseline starts at `origin` (y up). Characters the
/// atlas lacks are drawn as '?'.
void LayoutLine(const FontAtlas& atlas, std::string_view line, float size, glm::vec2 origin,
                std::vector<TextQuad>& out);
/// Splits at '\n'.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace spindle::render
