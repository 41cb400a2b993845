// Every piece by its shape: each plain sphere, each line clearer of either direction and the
// colour bomb, dressed as the board dresses them and drawn alone by the real renderer, must be
// told apart from every other in greyscale, where colour gives nothing away.
//
// The measure: a piece's picture (96 × 96, the piece filling most of it, seen from the front
// as the camera sees the board) is read as the grey a greyscale screen would show (relative
// luminance, sRGB-encoded), averaged down to a 24 × 24 thumbnail and normalised to a mean of 0
// and a standard deviation of 1, so that only the shape and its markings count, not how light
// or dark its colour is. Two pieces differ by the mean absolute difference of their thumbnails:
// 0 for the same picture, about 1 for unrelated ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "game/view/looks.h"
#include "platform/components.h"
#include "scene/assets.h"
#include "tests/gl/gl_test_support.h"

namespace spindle::testing {
namespace {

constexpr int kSide = 96, kThumb = 24;
/// Pieces closer than this look alike in greyscale. Line clearers that showed their colour
/// alone (a sphere banded white, the same for every colour) stood from 0.017 apart (blue and
/// purple), thirteen pairs of them closer than this; the plain spheres' six shapes stand from
/// 0.27 apart.
constexpr float kClearlyApart = 0.12f;

struct Piece {
  std::string name;
  rules::Made made = rules::Made::Plain;
  int colour = -1;
  bool clearsRing = false;
};

std::vector<Piece> EveryPiece() {
  std::vector<Piece> pieces;
  for (int c = 0; c < kColorCount; ++c) {
    const std::string tag = kColorTags[static_cast<size_t>(c)];
    pieces.push_back({tag, rules::Made::Plain, c, false});
    pieces.push_back({tag + " ring clearer", rules::Made::LineClearer, c, true});
    pieces.push_back({tag + " tower clearer", rules::Made::LineClearer, c, false});
  }
  pieces.push_back({"colour bomb", rules::Made::ColorBomb, -1, false});
  return pieces;
}

using Thumbnail = std::vector<float>;

float Difference(const Thumbnail& a, const Thumbnail& b) {
  float sum = 0.0f;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return sum / static_cast<float>(a.size());
}

class PieceLooksTest : public GlTest {
 protected:
  void SetUp() override {
    StartDrawing(kSide, kSide);
    if (IsSkipped() || HasFatalFailure()) return;
    // Far and narrow, as the board's camera sees a sphere: a piece is 0.18 across.
    AddMainCamera(world, {0.0f, 0.0f, 1.2f}, {kSide, kSide})->fieldOfView = 12.0f;
  }

  /// The piece made and dressed as the board's view makes and dresses it, facing the camera.
  GameObject* Make(const Piece& p) {
    GameObject* o = world.Instantiate(*assets->spheres[static_cast<size_t>(p.made)]);
    if (p.made == rules::Made::Plain) {
      o->tag = kColorTags[static_cast<size_t>(p.colour)];
      o->GetComponent<MeshRenderer>()->material = assets->materials[static_cast<size_t>(p.colour)];
      DressSphere(*o, assets->innerObjects, 0.0f);
    } else if (p.made == rules::Made::LineClearer) {
      o->tag = kColorTags[static_cast<size_t>(p.colour)];
      ShowClearerLook(*o, o->tag, p.clearsRing);
    }
    return o;
  }

  Thumbnail Draw(const Piece& p) {
    GameObject* o = Make(p);
    renderer->RedrawNext();
    EXPECT_TRUE(renderer->Draw(world, kSide, kSide));
    const std::vector<float> y = LuminanceOf(target->Read());
    o->SetActive(false);
    Thumbnail t(static_cast<size_t>(kThumb * kThumb), 0.0f);
    constexpr int k = kSide / kThumb;
    for (int py = 0; py < kSide; ++py)
      for (int px = 0; px < kSide; ++px) {
        const float v = y[static_cast<size_t>(py * kSide + px)];
        const float grey = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
        t[static_cast<size_t>((py / k) * kThumb + px / k)] += grey / (k * k);
      }
    const float mean = std::accumulate(t.begin(), t.end(), 0.0f) / static_cast<float>(t.size());
    float var = 0.0f;
    for (float v : t) var += (v - mean) * (v - mean);
    const float sd = std::sqrt(var / static_cast<float>(t.size()));
    EXPECT_GT(sd, 0.01f) << p.name << " is drawn";
    for (float& v : t) v = (v - mean) / std::max(sd, 1e-6f);
    return t;
  }

  World world{Services{}, 1};
  std::shared_ptr<const scene::SceneAssets> assets = scene::MakeSceneAssets();
};

TEST_F(PieceLooksTest, EveryPieceDiffersClearlyFromEveryOtherInGreyscale) {
  const std::vector<Piece> pieces = EveryPiece();
  ASSERT_EQ(pieces.size(), 6u * 3u + 1u);
  std::vector<Thumbnail> thumbs;
  for (const Piece& p : pieces) thumbs.push_back(Draw(p));
  struct Pair {
    float difference;
    size_t a, b;
  };
  std::vector<Pair> pairs;
  for (size_t a = 0; a < pieces.size(); ++a)
    for (size_t b = a + 1; b < pieces.size(); ++b) pairs.push_back({Difference(thumbs[a], thumbs[b]), a, b});
  std::sort(pairs.begin(), pairs.end(),
            [](const Pair& x, const Pair& y) { return x.difference < y.difference; });
  std::printf("the closest pairs in greyscale (clearly apart from %.2f):\n", kClearlyApart);
  for (size_t i = 0; i < std::min<size_t>(5, pairs.size()); ++i)
    std::printf("  %.3f  %s / %s\n", pairs[i].difference, pieces[pairs[i].a].name.c_str(),
                pieces[pairs[i].b].name.c_str());
  for (const Pair& p : pairs)
    EXPECT_GE(p.difference, kClearlyApart) << pieces[p.a].name << " and " << pieces[p.b].name;
}

}  // namespace
}  // namespace spindle::testing
