#include "render/font_atlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace spindle::render {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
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
  // Every text the game composes is plain ASCII (labels, numbers, times, level names).
  std::vector<uint32_t> cps;
  for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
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

void QuantizeDistances(FontAtlas& atlas, int step) {
  if (step <= 1) return;
  for (uint8_t& v : atlas.pixels) v = static_cast<uint8_t>(std::min(255, (v + step / 2) / step * step));
}

std::optional<FontAtlas> BakeGameFontAtlas(const std::vector<uint8_t>& ttf, std::string* error) {
  auto atlas = BakeFontAtlas(ttf, kGameFontPixelHeight, DefaultCodepoints(), kGameFontPadding, error);
  if (atlas) QuantizeDistances(*atlas, kGameFontDistanceStep);
  return atlas;
}

namespace {

// The atlas as bytes, little-endian: a header, the glyph and kerning tables, then the
// distance values row by row, each stored as 128 plus its difference from the value above it.
// The field changes slowly, so the download's compression finds runs in the differences (from
// the row above they take a tenth less than from the value on the left), and an unchanged value
// is no zero byte: the web build's optimiser cuts the data inside its code at every long run of
// zeros, and the many pieces and their addresses would compress worse than the runs they drop.
constexpr char kMagic[4] = {'S', 'D', 'F', '2'};
constexpr size_t kHeaderBytes = 4 + 4 * 4 + 3 * 2 + 2 + 4;
constexpr size_t kGlyphBytes = 4 + 4 * 2 + 3 * 4;
constexpr size_t kKerningBytes = 4 + 4 + 4;

class Writer {
 public:
  void U16(uint32_t v) { Raw(v, 2); }
  void U32(uint32_t v) { Raw(v, 4); }
  void F32(float f) {
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    Raw(v, 4);
  }
  std::vector<uint8_t> bytes;

 private:
  void Raw(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
};

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
  bool Has(size_t n) const { return static_cast<size_t>(end_ - p_) >= n; }
  uint32_t U16() { return Raw(2); }
  uint32_t U32() { return Raw(4); }
  float F32() {
    const uint32_t v = Raw(4);
    float f = 0;
    std::memcpy(&f, &v, 4);
    return f;
  }
  const uint8_t* Take(size_t n) {
    const uint8_t* at = p_;
    p_ += n;
    return at;
  }

 private:
  uint32_t Raw(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t{p_[i]} << (8 * i);
    p_ += n;
    return v;
  }
  const uint8_t* p_;
  const uint8_t* end_;
};

bool Finite(float f) { return std::isfinite(f); }

}  // namespace

std::vector<uint8_t> EncodeFontAtlas(const FontAtlas& atlas) {
  Writer w;
  w.bytes.insert(w.bytes.end(), kMagic, kMagic + 4);
  for (float f : {atlas.pixelHeight, atlas.ascent, atlas.descent, atlas.lineGap}) w.F32(f);
  w.U16(static_cast<uint32_t>(atlas.padding));
  w.U16(static_cast<uint32_t>(atlas.width));
  w.U16(static_cast<uint32_t>(atlas.height));
  w.U16(static_cast<uint32_t>(atlas.glyphs.size()));
  w.U32(static_cast<uint32_t>(atlas.kerning.size()));
  for (const Glyph& g : atlas.glyphs) {
    w.U32(g.codepoint);
    for (int v : {g.x, g.y, g.w, g.h}) w.U16(static_cast<uint32_t>(v));
    for (float f : {g.xoff, g.yoff, g.advance}) w.F32(f);
  }
  for (const KerningPair& k : atlas.kerning) {
    w.U32(k.left);
    w.U32(k.right);
    w.F32(k.amount);
  }
  const size_t width = static_cast<size_t>(atlas.width);
  for (size_t i = 0; i < width * static_cast<size_t>(atlas.height); ++i)
    w.bytes.push_back(
        static_cast<uint8_t>(atlas.pixels[i] - (i >= width ? atlas.pixels[i - width] : 0) + 128));
  return std::move(w.bytes);
}

std::optional<FontAtlas> DecodeFontAtlas(const uint8_t* data, size_t size, std::string* error) {
  Reader r(data, size);
  if (!data || !r.Has(kHeaderBytes) || std::memcmp(r.Take(4), kMagic, 4) != 0) {
    SetError(error, "not a font atlas");
    return std::nullopt;
  }
  FontAtlas atlas;
  atlas.pixelHeight = r.F32();
  atlas.ascent = r.F32();
  atlas.descent = r.F32();
  atlas.lineGap = r.F32();
  atlas.padding = static_cast<int>(r.U16());
  atlas.width = static_cast<int>(r.U16());
  atlas.height = static_cast<int>(r.U16());
  const size_t glyphs = r.U16(), kerning = r.U32();
  const size_t pixels = static_cast<size_t>(atlas.width) * static_cast<size_t>(atlas.height);
  if (!r.Has(glyphs * kGlyphBytes) || !r.Has(glyphs * kGlyphBytes + kerning * kKerningBytes + pixels) ||
      r.Has(glyphs * kGlyphBytes + kerning * kKerningBytes + pixels + 1)) {
    SetError(error, "the font atlas's size does not match its tables");
    return std::nullopt;
  }
  if (!Finite(atlas.pixelHeight) || !(atlas.pixelHeight > 0) || !Finite(atlas.ascent) ||
      !Finite(atlas.descent) || !Finite(atlas.lineGap)) {
    SetError(error, "the font atlas's metrics are not numbers");
    return std::nullopt;
  }
  for (size_t i = 0; i < glyphs; ++i) {
    Glyph g;
    g.codepoint = r.U32();
    g.x = static_cast<int>(r.U16());
    g.y = static_cast<int>(r.U16());
    g.w = static_cast<int>(r.U16());
    g.h = static_cast<int>(r.U16());
    g.xoff = r.F32();
    g.yoff = r.F32();
    g.advance = r.F32();
    if (g.x + g.w > atlas.width || g.y + g.h > atlas.height) {
      SetError(error, "a glyph of the font atlas lies outside its picture");
      return std::nullopt;
    }
    if (!Finite(g.xoff) || !Finite(g.yoff) || !Finite(g.advance)) {
      SetError(error, "a glyph of the font atlas has metrics that are not numbers");
      return std::nullopt;
    }
    // Look-ups search the tables as they stand, which the encoder writes in order.
    if (!atlas.glyphs.empty() && atlas.glyphs.back().codepoint >= g.codepoint) {
      SetError(error, "the font atlas's glyphs are out of order");
      return std::nullopt;
    }
    atlas.glyphs.push_back(g);
  }
  for (size_t i = 0; i < kerning; ++i) {
    KerningPair k;
    k.left = r.U32();
    k.right = r.U32();
    k.amount = r.F32();
    if (!Finite(k.amount)) {
      SetError(error, "a kerning pair of the font atlas is not a number");
      return std::nullopt;
    }
    if (!atlas.kerning.empty() && std::make_pair(atlas.kerning.back().left, atlas.kerning.back().right) >=
                                      std::make_pair(k.left, k.right)) {
      SetError(error, "the font atlas's kerning pairs are out of order");
      return std::nullopt;
    }
    atlas.kerning.push_back(k);
  }
  const uint8_t* deltas = r.Take(pixels);
  atlas.pixels.resize(pixels);
  const size_t width = static_cast<size_t>(atlas.width);
  for (size_t i = 0; i < pixels; ++i)
    atlas.pixels[i] = static_cast<uint8_t>(deltas[i] - 128 + (i >= width ? atlas.pixels[i - width] : 0));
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
