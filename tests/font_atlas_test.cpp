// The font atlas: baking from the game's TrueType font, its files, UTF-8 and line layout.
#include "render/font_atlas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "platform/components.h"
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
  ASSERT_TRUE(SaveFontAtlas(Atlas(), dir.File("atlas.bin"), &error)) << error;
  auto loaded = LoadFontAtlas(dir.File("atlas.bin"), &error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->pixels, Atlas().pixels);
  ASSERT_EQ(loaded->glyphs.size(), Atlas().glyphs.size());
  for (size_t i = 0; i < loaded->glyphs.size(); ++i) {
    const Glyph &x = loaded->glyphs[i], &y = Atlas().glyphs[i];
    EXPECT_EQ(std::tie(x.codepoint, x.x, x.y, x.w, x.h), std::tie(y.codepoint, y.x, y.y, y.w, y.h));
    EXPECT_FLOAT_EQ(x.advance, y.advance);
    EXPECT_FLOAT_EQ(x.xoff, y.xoff);
    EXPECT_FLOAT_EQ(x.yoff, y.yoff);
  }
  ASSERT_EQ(loaded->kerning.size(), Atlas().kerning.size());
  for (size_t i = 0; i < loaded->kerning.size(); ++i)
    EXPECT_FLOAT_EQ(loaded->Kerning(Atlas().kerning[i].left, Atlas().kerning[i].right),
                    Atlas().kerning[i].amount);
  EXPECT_FLOAT_EQ(loaded->pixelHeight, Atlas().pixelHeight);
  EXPECT_FLOAT_EQ(loaded->ascent, Atlas().ascent);
  EXPECT_FLOAT_EQ(loaded->descent, Atlas().descent);
  EXPECT_FLOAT_EQ(loaded->lineGap, Atlas().lineGap);
  EXPECT_EQ(loaded->padding, Atlas().padding);
  EXPECT_EQ(std::tie(loaded->width, loaded->height), std::tie(Atlas().width, Atlas().height));
  // What the web build carries stays small.
  std::ifstream file(dir.File("atlas.bin"), std::ios::binary | std::ios::ate);
  EXPECT_LT(static_cast<long>(file.tellg()), 150 * 1024);
}

TEST_F(FontAtlasTest, DamagedFilesAreRefusedWithTheirName) {
  TempDir dir;
  std::string error;
  const std::vector<uint8_t> good = EncodeFontAtlas(Atlas());
  ASSERT_GT(good.size(), 64u);
  // Offsets in the bytes: the height at 24, the glyph count at 26, the first glyph's code point
  // at 32 and its x at 36 (24 bytes a glyph), the first kerning pair after the glyphs, the
  // ascent at 8.
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  std::vector<uint8_t> grown = good, longer = good;
  const uint16_t height = static_cast<uint16_t>(good[24] | (good[25] << 8)) + 4;
  grown[24] = static_cast<uint8_t>(height & 0xFF);
  grown[25] = static_cast<uint8_t>(height >> 8);
  longer.push_back(0);
  struct Case {
    const char* name;
    std::optional<std::vector<uint8_t>> bytes;
    const char* why;
  } cases[] = {
      {"missing", std::nullopt, "not found"},
      {"empty", std::vector<uint8_t>{}, "not a font atlas"},
      {"not-an-atlas", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}, "not a font atlas"},
      {"truncated",
       std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
       "size does not match"},
      {"header-only", std::vector<uint8_t>(good.begin(), good.begin() + 32), "size does not match"},
      {"trailing-bytes", longer, "size does not match"},
      {"wrong-size", grown, "size does not match"},
      {"glyph-outside", patched(36, {0xFF, 0xFF}), "outside"},
      {"not-a-number", patched(8, {0x00, 0x00, 0xC0, 0x7F}), "not numbers"},
      {"glyphs-unordered", patched(32, {0xFF, 0xFF, 0x01, 0x00}), "glyphs are out of order"},
      {"kerning-unordered", patched(32 + 24 * static_cast<size_t>(good[26] | (good[27] << 8)), {0xFF, 0xFF}),
       "kerning pairs are out of order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".bin");
    if (c.bytes) dir.Write(std::string(c.name) + ".bin", std::string(c.bytes->begin(), c.bytes->end()));
    error.clear();
    EXPECT_FALSE(LoadFontAtlas(path, &error));
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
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

// The game's atlas keeps its distance values in steps (a smaller download), each the nearest
// step to the exact value, so an edge moves by at most half a step.
TEST_F(FontAtlasTest, TheGameAtlasRoundsDistancesToTheNearestStep) {
  std::string error;
  auto game = BakeGameFontAtlas(*ttf_, &error);
  ASSERT_TRUE(game) << error;
  auto exact = BakeFontAtlas(*ttf_, kGameFontPixelHeight, DefaultCodepoints(), kGameFontPadding, &error);
  ASSERT_TRUE(exact) << error;
  ASSERT_EQ(game->pixels.size(), exact->pixels.size());
  const int step = kGameFontDistanceStep;
  ASSERT_GT(step, 1);
  size_t changed = 0;
  for (size_t i = 0; i < game->pixels.size(); ++i) {
    const int q = game->pixels[i], v = exact->pixels[i];
    ASSERT_TRUE(q % step == 0 || q == 255) << "value " << q << " at " << i;
    ASSERT_LE(std::abs(q - v), step / 2) << "value " << v << " at " << i << " became " << q;
    changed += q != v;
  }
  EXPECT_GT(changed, 0u);
  // The edge value itself is a step: a glyph's outline stays where the exact field puts it.
  EXPECT_EQ(128 % step, 0);
}

// Every text on every screen (labels, 3D texts, the house ad), on the game's own level file,
// is drawn from the atlas's characters and not as '?'.
TEST(GameFont, HoldsEveryCharacterTheGameShows) {
  const std::vector<uint32_t> baked = DefaultCodepoints();
  const std::set<uint32_t> atlas(baked.begin(), baked.end());
  Driver driver(HeadlessOptions{});
  std::set<std::string> texts;
  std::function<void(const GameObject&)> visit = [&](const GameObject& o) {
    if (const auto* l = o.GetComponent<Label>()) texts.insert(l->text);
    if (const auto* t = o.GetComponent<TextMesh>()) texts.insert(t->text);
    for (int i = 0; i < o.childCount(); ++i) visit(*o.GetChild(i));
  };
  auto collect = [&] {
    for (const GameObject* root : driver.game().world().Roots()) visit(*root);
  };
  auto cmd = [&](const nlohmann::json& c) {
    const nlohmann::json a = driver.Command(c);
    ASSERT_FALSE(a.contains("error")) << c.dump() << " -> " << a.dump();
  };
  auto advance = [&](double s) { cmd({{"cmd", "advance"}, {"seconds", s}}); };
  auto call = [&](const char* m) { cmd({{"cmd", "call"}, {"method", m}}); };
  advance(0.5);
  collect();  // home
  call("PlayButton");
  advance(0.5);
  collect();  // level select
  cmd({{"cmd", "call"}, {"method", "OnLevelButtonClicked"}, {"index", 0}});
  advance(4.5);
  collect();  // a level: goals, moves, countdown
  cmd({{"cmd", "set_tags"}, {"towers", nlohmann::json::array({{"Red", "Red", "Red"}, {"Red"}, {"Red"}})}});
  call("CheckAllMatches");
  advance(0.2);
  collect();  // floating score texts and awards
  cmd({{"cmd", "set"}, {"field", "moveCount"}, {"value", 1000}});
  advance(3.0);
  collect();  // game over
  call("ShowInterstitialAd");
  advance(0.5);
  collect();  // the house ad
  call("RecordsButton");
  advance(0.5);
  collect();  // records
  ASSERT_GT(texts.size(), 20u);
  for (const std::string& text : texts) {
    for (uint32_t cp : DecodeUtf8(text)) {
      if (cp == '\n') continue;
      EXPECT_TRUE(atlas.count(cp)) << "U+" << std::hex << cp << " of \"" << text << "\"";
    }
  }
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
