#include "render/font_atlas.h"

#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace spindle::render {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// stb_truetype trusts its input; check that the table directory and every table it names
// lie inside the bytes before handing them over.
bool TablesInside(const std::vector<uint8_t>& ttf, int offset) {
  if (offset < 0 || ttf.size() < static_cast<size_t>(offset) + 12) return false;
  const uint8_t* base = ttf.data() + offset;
  const size_t tables = (size_t{base[4]} << 8) | base[5];
  if (tables == 0 || ttf.size() < static_cast<size_t>(offset) + 12 + 16 * tables) return false;
  for (size_t i = 0; i < tables; ++i) {
    const uint8_t* entry = base + 12 + 16 * i;
    const uint64_t start = Be32(entry + 8), length = Be32(entry + 12);
    if (start + length > ttf.size()) return false;
  }
  return true;
}

}  // namespace

const Glyph* FontAtlas::Find(uint32_t codepoint) const {
  auto it = std::lower_bound(glyphs.begin(), glyphs.end(), codepoint,
                             [](const Glyph& g, uint32_t c) { return g.codepoint < c; });
  return it != glyphs.end() && it->codepoint == codepoint ? &*it : nullptr;
}

float FontAtlas::Kerning(uint32_t left, uint32_t right) const {
  auto it = std::lower_bound(kerning.begin(), kerning.end(), std::make_pair(left, right),
                             [](const KerningPair& k, const std::pair<uint32_t, uint32_t>& key) {
                               return std::make_pair(k.left, k.right) < key;
                             });
  return it != kerning.end() && it->left == left && it->right == right ? it->amount : 0.0f;
}

std::vector<uint32_t> DefaultCodepoints() {
  std::vector<uint32_t> cps;
  for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
  for (uint32_t c : {0x00D7u, 0x00B7u, 0x2013u, 0x2014u, 0x2022u, 0x2026u, 0x2605u, 0x2606u, 0x00A9u})
    cps.push_back(c);
  return cps;
}

std::optional<FontAtlas> BakeFontAtlas(const std::vector<uint8_t>& ttf, float pixelHeight,
                                       const std::vector<uint32_t>& codepoints, int padding,
                                       std::string* error) {
  stbtt_fontinfo font;
  const int offset = ttf.size() >= 16 ? stbtt_GetFontOffsetForIndex(ttf.data(), 0) : -1;
  if (!TablesInside(ttf, offset) || !stbtt_InitFont(&font, ttf.data(), offset)) {
    SetError(error, "not a TrueType font");
    return std::nullopt;
  }
  FontAtlas atlas;
  atlas.pixelHeight = pixelHeight;
  atlas.padding = padding;
  const float scale = stbtt_ScaleForPixelHeight(&font, pixelHeight);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
  atlas.ascent = ascent * scale;
  atlas.descent = descent * scale;
  atlas.lineGap = gap * scale;

  struct Baked {
    Glyph glyph;
    int index;
    std::vector<uint8_t> bitmap;
  };
  std::vector<uint32_t> wanted = codepoints;
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::vector<Baked> baked;
  for (uint32_t cp : wanted) {
    const int index = stbtt_FindGlyphIndex(&font, static_cast<int>(cp));
    if (index == 0) continue;
    Baked b;
    b.index = index;
    b.glyph.codepoint = cp;
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&font, index, &advance, &lsb);
    b.glyph.advance = advance * scale;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf = stbtt_GetGlyphSDF(&font, scale, index, padding, 128,
                                           128.0f / static_cast<float>(padding), &w, &h, &xoff, &yoff);
    if (sdf) {
      b.bitmap.assign(sdf, sdf + static_cast<size_t>(w) * static_cast<size_t>(h));
      stbtt_FreeSDF(sdf, nullptr);
      b.glyph.w = w;
      b.glyph.h = h;
      b.glyph.xoff = static_cast<float>(xoff);
      b.glyph.yoff = static_cast<float>(yoff);
    }
    baked.push_back(std::move(b));
  }
  if (baked.empty()) {
    SetError(error, "the font has none of the characters asked for");
    return std::nullopt;
  }

  // Shelf packing, tallest first, into a fixed width; the height is what it takes.
  std::vector<size_t> order(baked.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return baked[a].glyph.h > baked[b].glyph.h; });
  const int width = 512, gapPx = 1;
  int x = gapPx, y = gapPx, shelf = 0;
  for (size_t i : order) {
    Glyph& g = baked[i].glyph;
    if (g.w == 0) continue;
    if (x + g.w + gapPx > width) {
      x = gapPx;
      y += shelf + gapPx;
      shelf = 0;
    }
    g.x = x;
    g.y = y;
    x += g.w + gapPx;
    shelf = std::max(shelf, g.h);
  }
  atlas.width = width;
  atlas.height = (y + shelf + gapPx + 3) / 4 * 4;
  atlas.pixels.assign(static_cast<size_t>(atlas.width) * static_cast<size_t>(atlas.height), 0);
  for (const Baked& b : baked) {
    const Glyph& g = b.glyph;
    for (int row = 0; row < g.h; ++row)
      std::copy_n(b.bitmap.begin() + static_cast<ptrdiff_t>(row) * g.w, g.w,
                  atlas.pixels.begin() + static_cast<ptrdiff_t>(g.y + row) * atlas.width + g.x);
    atlas.glyphs.push_back(g);
  }

  for (const Baked& l : baked)
    for (const Baked& r : baked) {
      const int k = stbtt_GetGlyphKernAdvance(&font, l.index, r.index);
      if (k != 0) atlas.kerning.push_back({l.glyph.codepoint, r.glyph.codepoint, k * scale});
    }
  return atlas;
}

bool SaveFontAtlas(const FontAtlas& atlas, const std::string& stem, std::string* error) {
  std::vector<uint8_t> png;
  if (!stbi_write_png_to_func(AppendBytes, &png, atlas.width, atlas.height, 1, atlas.pixels.data(),
                              atlas.width)) {
    SetError(error, "could not encode the atlas picture");
    return false;
  }
  nlohmann::json glyphs = nlohmann::json::array(), kerning = nlohmann::json::array();
  for (const Glyph& g : atlas.glyphs)
    glyphs.push_back({g.codepoint, g.x, g.y, g.w, g.h, g.xoff, g.yoff, g.advance});
  for (const KerningPair& k : atlas.kerning) kerning.push_back({k.left, k.right, k.amount});
  const nlohmann::json meta = {
      {"pixelHeight", atlas.pixelHeight}, {"ascent", atlas.ascent},   {"descent", atlas.descent},
      {"lineGap", atlas.lineGap},         {"padding", atlas.padding}, {"width", atlas.width},
      {"height", atlas.height},           {"glyphs", glyphs},         {"kerning", kerning}};
  for (const auto& [path, bytes] : {std::pair{stem + ".png", std::string(png.begin(), png.end())},
                                    std::pair{stem + ".json", meta.dump()}}) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) {
      SetError(error, "could not write " + path);
      return false;
    }
  }
  return true;
}

std::optional<FontAtlas> LoadFontAtlas(const std::string& stem, std::string* error) {
  const auto png = ReadBytes(stem + ".png");
  const auto meta = ReadBytes(stem + ".json");
  if (!png || !meta) {
    SetError(error, "font atlas not found: " + stem + ".png/.json");
    return std::nullopt;
  }
  FontAtlas atlas;
  try {
    const auto j = nlohmann::json::parse(meta->begin(), meta->end());
    atlas.pixelHeight = j.at("pixelHeight").get<float>();
    atlas.ascent = j.at("ascent").get<float>();
    atlas.descent = j.at("descent").get<float>();
    atlas.lineGap = j.at("lineGap").get<float>();
    atlas.padding = j.at("padding").get<int>();
    atlas.width = j.at("width").get<int>();
    atlas.height = j.at("height").get<int>();
    for (const auto& g : j.at("glyphs"))
      atlas.glyphs.push_back({g.at(0).get<uint32_t>(), g.at(1).get<int>(), g.at(2).get<int>(),
                              g.at(3).get<int>(), g.at(4).get<int>(), g.at(5).get<float>(),
                              g.at(6).get<float>(), g.at(7).get<float>()});
    for (const auto& k : j.at("kerning"))
      atlas.kerning.push_back({k.at(0).get<uint32_t>(), k.at(1).get<uint32_t>(), k.at(2).get<float>()});
  } catch (const nlohmann::json::exception& e) {
    SetError(error, stem + ".json: " + e.what());
    return std::nullopt;
  }
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels =
      stbi_load_from_memory(png->data(), static_cast<int>(png->size()), &w, &h, &channels, 1);
  if (!pixels || w != atlas.width || h != atlas.height) {
    if (pixels) stbi_image_free(pixels);
    SetError(error, stem + ".png does not match its metrics");
    return std::nullopt;
  }
  atlas.pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h));
  stbi_image_free(pixels);
  auto byCodepoint = [](const Glyph& a, const Glyph& b) { return a.codepoint < b.codepoint; };
  std::sort(atlas.glyphs.begin(), atlas.glyphs.end(), byCodepoint);
  std::sort(atlas.kerning.begin(), atlas.kerning.end(), [](const KerningPair& a, const KerningPair& b) {
    return std::make_pair(a.left, a.right) < std::make_pair(b.left, b.right);
  });
  for (const Glyph& g : atlas.glyphs)
    if (g.w < 0 || g.h < 0 || g.x < 0 || g.y < 0 || g.x + g.w > atlas.width || g.y + g.h > atlas.height) {
      SetError(error, stem + ".json: a glyph lies outside the picture");
      return std::nullopt;
    }
  return atlas;
}

std::vector<uint32_t> DecodeUtf8(std::string_view text) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<uint8_t>(text[i]);
    int extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // The lead byte and the continuation bytes that follow it; a short sequence is one
    // malformed character.
    size_t j = 1;
    while (j <= static_cast<size_t>(extra) && i + j < text.size() &&
           (static_cast<uint8_t>(text[i + j]) & 0xC0) == 0x80) {
      cp = (cp << 6) | (static_cast<uint8_t>(text[i + j]) & 0x3F);
      ++j;
    }
    bool ok = j == static_cast<size_t>(extra) + 1;
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(kReplacement);
      i += j;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

float LineHeight(const FontAtlas& atlas, float size) {
  return (atlas.ascent - atlas.descent + atlas.lineGap) * TextScale(atlas, size);
}

namespace {

const Glyph* GlyphOrFallback(const FontAtlas& atlas, uint32_t cp) {
  if (const Glyph* g = atlas.Find(cp)) return g;
  return atlas.Find('?');
}

}  // namespace

float LineWidth(const FontAtlas& atlas, std::string_view line, float size) {
  const auto cps = DecodeUtf8(line);
  float pen = 0;
  for (size_t i = 0; i < cps.size(); ++i) {
    const Glyph* g = GlyphOrFallback(atlas, cps[i]);
    if (!g) continue;
    pen += g->advance;
    if (i + 1 < cps.size()) pen += atlas.Kerning(g->codepoint, cps[i + 1]);
  }
  return pen * TextScale(atlas, size);
}

void LayoutLine(const FontAtlas& atlas, std::string_view line, float size, glm::vec2 origin,
                std::vector<TextQuad>& out) {
  const float k = TextScale(atlas, size);
  const auto cps = DecodeUtf8(line);
  float pen = 0;
  const glm::vec2 texel{1.0f / static_cast<float>(std::max(1, atlas.width)),
                        1.0f / static_cast<float>(std::max(1, atlas.height))};
  for (size_t i = 0; i < cps.size(); ++i) {
    const Glyph* g = GlyphOrFallback(atlas, cps[i]);
    if (!g) continue;
    if (g->w > 0 && g->h > 0) {
      TextQuad q;
      const float left = origin.x + (pen + g->xoff) * k;
      const float top = origin.y - g->yoff * k;  // yoff is y down from the baseline
      q.min = {left, top - g->h * k};
      q.max = {left + g->w * k, top};
      q.uvMin = glm::vec2(g->x, g->y + g->h) * texel;
      q.uvMax = glm::vec2(g->x + g->w, g->y) * texel;
      out.push_back(q);
    }
    pen += g->advance;
    if (i + 1 < cps.size()) pen += atlas.Kerning(g->codepoint, cps[i + 1]);
  }
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
}

}  // namespace spindle::render
