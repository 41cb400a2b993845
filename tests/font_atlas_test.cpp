// The font atlas: baking from the game's TrueType font, its files, UTF-8 and line layout.
#include "render/font_atlas.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/driver_fixture.h"

namespace spindle::render {
namespace {

using spindle::testing::TempDir;

class FontAtlasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(SPINDLE_FONT_TTF, std::ios::binary);
    ASSERT_TRUE(in) << SPINDLE_FONT_TTF;
    ttf_ = new std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto baked = BakeFontAtlas(*ttf_, 32.0f, DefaultCodepoints(), 5, &error);
    ASSERT_TRUE(baked) << error;
    atlas_ = new FontAtlas(std::move(*baked));
  }
  static void TearDownTestSuite() {
    delete atlas_;
    delete ttf_;
    atlas_ = nullptr;
    ttf_ = nullptr;
  }
  static const FontAtlas& Atlas() { return *atlas_; }
  static std::vector<uint8_t>* ttf_;
  static FontAtlas* atlas_;
};
std::vector<uint8_t>* FontAtlasTest::ttf_ = nullptr;
FontAtlas* FontAtlasTest::atlas_ = nullptr;

TEST_F(FontAtlasTest, HoldsEveryPrintableCharacterInsideThePicture) {
  const FontAtlas& a = Atlas();
  ASSERT_GT(a.width, 0);
  ASSERT_EQ(a.pixels.size(), static_cast<size_t>(a.width) * static_cast<size_t>(a.height));
  for (uint32_t c = 32; c < 127; ++c) {
    const Glyph* g = a.Find(c);
    ASSERT_NE(g, nullptr) << "missing '" << static_cast<char>(c) << "'";
    EXPECT_GT(g->advance, 0.0f);
    EXPECT_GE(g->x, 0);
    EXPECT_GE(g->y, 0);
    EXPECT_LE(g->x + g->w, a.width);
    EXPECT_LE(g->y + g->h, a.height);
    if (c != ' ') {
      EXPECT_GT(g->w * g->h, 0) << static_cast<char>(c);
    }
  }
  EXPECT_EQ(a.Find(' ')->w, 0);
  EXPECT_EQ(a.Find(0x4E00), nullptr);  // a character the font lacks is left out
  EXPECT_NEAR(a.ascent - a.descent, 32.0f, 0.5f);
}

TEST_F(FontAtlasTest, GlyphsDoNotOverlapAndCarryADistanceField) {
  const FontAtlas& a = Atlas();
  for (size_t i = 0; i < a.glyphs.size(); ++i) {
    const Glyph& g = a.glyphs[i];
    if (g.w == 0) continue;
    for (size_t j = i + 1; j < a.glyphs.size(); ++j) {
      const Glyph& h = a.glyphs[j];
      if (h.w == 0) continue;
      const bool apart = g.x + g.w <= h.x || h.x + h.w <= g.x || g.y + g.h <= h.y || h.y + h.h <= g.y;
      ASSERT_TRUE(apart) << g.codepoint << " overlaps " << h.codepoint;
    }
  }
  // The letter 'O': inside its ring the field is beyond the edge value, at its corners below it.
  const Glyph* o = a.Find('O');
  auto at = [&](int x, int y) { return a.pixels[static_cast<size_t>(y) * a.width + x]; };
  EXPECT_LT(at(o->x, o->y), 100);
  int inside = 0;
  for (int y = o->y; y < o->y + o->h; ++y)
    for (int x = o->x; x < o->x + o->w; ++x) inside += at(x, y) > 140;
  EXPECT_GT(inside, o->w * o->h / 10);
}

TEST_F(FontAtlasTest, FilesRoundTrip) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(SaveFontAtlas(Atlas(), dir.File("atlas"), &error)) << error;
  auto loaded = LoadFontAtlas(dir.File("atlas"), &error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->pixels, Atlas().pixels);
  ASSERT_EQ(loaded->glyphs.size(), Atlas().glyphs.size());
  for (size_t i = 0; i < loaded->glyphs.size(); ++i) {
    const Glyph &x = loaded->glyphs[i], &y = Atlas().glyphs[i];
    EXPECT_EQ(std::tie(x.codepoint, x.x, x.y, x.w, x.h), std::tie(y.codepoint, y.x, y.y, y.w, y.h));
    EXPECT_FLOAT_EQ(x.advance, y.advance);
    EXPECT_FLOAT_EQ(x.yoff, y.yoff);
  }
  EXPECT_EQ(loaded->kerning.size(), Atlas().kerning.size());
  EXPECT_FLOAT_EQ(loaded->ascent, Atlas().ascent);
  EXPECT_EQ(loaded->padding, Atlas().padding);
  // What the web build downloads stays small.
  std::ifstream png(dir.File("atlas.png"), std::ios::binary | std::ios::ate);
  EXPECT_LT(static_cast<long>(png.tellg()), 150 * 1024);
}

TEST_F(FontAtlasTest, DamagedFilesAreRefusedWithTheirName) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(SaveFontAtlas(Atlas(), dir.File("good"), &error));
  std::ifstream goodJson(dir.File("good.json"));
  const std::string json((std::istreambuf_iterator<char>(goodJson)), std::istreambuf_iterator<char>());
  std::ifstream goodPng(dir.File("good.png"), std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(goodPng)), std::istreambuf_iterator<char>());
  auto grown = nlohmann::json::parse(json);
  grown["height"] = grown["height"].get<int>() + 4;
  auto outside = nlohmann::json::parse(json);
  outside["glyphs"][0][1] = 100000;
  struct Case {
    const char* name;
    std::string json, png;
  } cases[] = {
      {"missing", "", ""},
      {"truncated-json", json.substr(0, json.size() / 2), png},
      {"no-glyph-table", R"({"pixelHeight":32})", png},
      {"not-a-picture", json, "hello"},
      {"wrong-size", grown.dump(), png},
      {"glyph-outside", outside.dump(), png},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stem = dir.File(c.name);
    if (!c.json.empty()) dir.Write(std::string(c.name) + ".json", c.json);
    if (!c.png.empty()) dir.Write(std::string(c.name) + ".png", c.png);
    error.clear();
    EXPECT_FALSE(LoadFontAtlas(stem, &error));
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
  }
  // Fonts that are not fonts, or are cut short, are refused rather than read past their end.
  const std::vector<uint8_t> cut(ttf_->begin(), ttf_->begin() + 300);
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{'n', 'o', 't'}, std::vector<uint8_t>(64, 0), cut}) {
    error.clear();
    EXPECT_FALSE(BakeFontAtlas(bytes, 32, DefaultCodepoints(), 5, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(FontAtlasTest, LinesAreLaidOutLeftToRightAtTheirSize) {
  const FontAtlas& a = Atlas();
  const float w20 = LineWidth(a, "Level 12", 20), w40 = LineWidth(a, "Level 12", 40);
  EXPECT_NEAR(w40, 2 * w20, 1e-3f);
  EXPECT_GT(LineWidth(a, "WWW", 30), LineWidth(a, "iii", 30));
  // Advances and kerning add up to the line's width.
  const Glyph *av = a.Find('A'), *vv = a.Find('V');
  EXPECT_NEAR(LineWidth(a, "AV", 32), av->advance + vv->advance + a.Kerning('A', 'V'), 1e-3f);

  std::vector<TextQuad> quads;
  LayoutLine(a, "a b", 32, {100, 50}, quads);
  ASSERT_EQ(quads.size(), 2u);  // the space has no picture
  EXPECT_LT(quads[0].max.x, quads[1].min.x);
  for (const TextQuad& q : quads) {
    EXPECT_LT(q.min.y, 50.0f + 1);  // 'a' and 'b' sit on the baseline, 'b' rises above it
    EXPECT_GT(q.max.y, 50.0f);
    EXPECT_GT(q.uvMin.y, q.uvMax.y);  // the picture's rows run down, the screen's up
  }
  EXPECT_GT(quads[1].max.y, quads[0].max.y);

  // A character the atlas lacks shows as '?'.
  std::vector<TextQuad> unknown, question;
  LayoutLine(a, "\xE4\xB8\x80", 32, {0, 0}, unknown);
  LayoutLine(a, "?", 32, {0, 0}, question);
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].uvMin, question[0].uvMin);

  EXPECT_EQ(SplitLines("one\ntwo\n").size(), 3u);
  EXPECT_EQ(SplitLines("one").size(), 1u);
  EXPECT_NEAR(LineHeight(a, 64), 2 * LineHeight(a, 32), 1e-3f);
}

TEST(FontUtf8, DecodesAndReplacesMalformedSequences) {
  const uint32_t bad = 0xFFFD;
  struct Case {
    const char* text;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"Ab", {'A', 'b'}},
      {"\xC3\xA9", {0xE9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xE2\x82", {bad}},          // cut short at the end
      {"\xE2\x82z", {bad, 'z'}},    // cut short by an ordinary character
      {"\x80", {bad}},              // a lone continuation byte
      {"\xC0\xAF", {bad}},          // overlong '/'
      {"\xED\xA0\x80", {bad}},      // a surrogate
      {"\xF4\x90\x80\x80", {bad}},  // past U+10FFFF
      {"a\xFF"
       "b",
       {'a', bad, 'b'}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace spindle::render
