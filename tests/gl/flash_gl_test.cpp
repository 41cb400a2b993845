// No effect flashes more than three times a second over more than a quarter of the screen: the
// two effects that light up most of the board (two colour bombs swapped, which destroys
// everything, and two line clearers swapped, which clears three towers and then three rings)
// are played in the real game and drawn by the real renderer, frame by frame at 60 frames a
// second, from the swap until the board has settled again.
//
// The rule, after WCAG 2's general flash threshold (and ITU-R BT.1702's): a flash is a pair of
// opposing changes in relative luminance of at least 10 % of the maximum (0.1), where the darker
// of the two states is below 0.8. Each pixel's luminance is followed over the frames: a change
// counts once the luminance has moved 0.1 from the last turning point (a peak or a trough, so
// that a slow fade is one change, however many frames it takes), and its direction is the
// opposite of the one before. A pixel flashes n times in a second when n pairs of changes fall
// within it (2n changes). The effect flashes n times in a second when more than a quarter of the
// screen's pixels each flash at least n times in that second (a stricter reading than WCAG's,
// which asks for the pixels to flash together). It passes at 3 or fewer in every second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "tests/driver_fixture.h"
#include "tests/gl/gl_test_support.h"

namespace spindle::testing {
namespace {

// The picture's size: a phone's shape, small enough for a software GL to draw hundreds of.
constexpr int kWidth = 270, kHeight = 480;
constexpr int kFramesPerSecond = 60;
constexpr float kChange = 0.1f;       // of the maximum relative luminance
constexpr float kDarkerBelow = 0.8f;  // the darker state of a change
constexpr double kArea = 0.25;        // of the screen

/// When each of a pixel's changes happened (frame numbers), from its luminance in every frame.
std::vector<int> ChangesOf(const std::vector<float>& y) {
  std::vector<int> changes;
  if (y.empty()) return changes;
  int direction = 0;              // of the last change: +1 brighter, -1 darker, 0 none yet
  float low = y[0], high = y[0];  // before the first change: the darkest and brightest so far
  float turn = y[0];              // after it: the peak (or trough) since the last change
  for (int t = 1; t < static_cast<int>(y.size()); ++t) {
    const float v = y[static_cast<size_t>(t)];
    int change = 0;
    if (direction == 0) {
      low = std::min(low, v);
      high = std::max(high, v);
      if (v == high && v - low >= kChange && low < kDarkerBelow) change = 1;
      if (v == low && high - v >= kChange && v < kDarkerBelow) change = -1;
    } else if (direction > 0) {
      if (v > turn) turn = v;
      if (turn - v >= kChange && v < kDarkerBelow) change = -1;
    } else {
      if (v < turn) turn = v;
      if (v - turn >= kChange && turn < kDarkerBelow) change = 1;
    }
    if (change != 0) {
      changes.push_back(t);
      direction = change;
      turn = v;
    }
  }
  return changes;
}

struct FlashCount {
  int flashes = 0;     ///< in the worst second
  double second = 0;   ///< when that second began, from the swap
  double share = 0.0;  ///< of the screen that flashed that often then
};

/// The most flashes over more than a quarter of the screen in any one second of `frames`
/// (each the luminance of every pixel).
FlashCount MostFlashesInASecond(const std::vector<std::vector<float>>& frames) {
  const size_t pixels = frames.empty() ? 0 : frames[0].size();
  std::vector<std::vector<int>> changes(pixels);
  std::vector<float> series(frames.size());
  for (size_t p = 0; p < pixels; ++p) {
    for (size_t t = 0; t < frames.size(); ++t) series[t] = frames[t][p];
    changes[p] = ChangesOf(series);
  }
  FlashCount worst;
  const int last = std::max(1, static_cast<int>(frames.size()) - kFramesPerSecond + 1);
  std::vector<int> flashing;  // pixels by the flashes they make this second
  for (int start = 0; start < last; ++start) {
    flashing.assign(8, 0);
    for (const std::vector<int>& c : changes) {
      const auto from = std::lower_bound(c.begin(), c.end(), start);
      const auto to = std::lower_bound(from, c.end(), start + kFramesPerSecond);
      const auto flashes = static_cast<size_t>((to - from) / 2);
      ++flashing[std::min(flashes, flashing.size() - 1)];
    }
    int atLeast = 0;  // pixels that flash at least n times
    for (int n = static_cast<int>(flashing.size()) - 1; n >= 1; --n) {
      atLeast += flashing[static_cast<size_t>(n)];
      const double share = static_cast<double>(atLeast) / static_cast<double>(pixels);
      if (share > kArea) {
        if (n > worst.flashes) worst = {n, static_cast<double>(start) / kFramesPerSecond, share};
        break;
      }
    }
  }
  return worst;
}

class FlashTest : public GlTest {
 protected:
  void SetUp() override {
    StartDrawing(kWidth, kHeight);
    if (IsSkipped() || HasFatalFailure()) return;
    // Six colours and moves to spare: the effects never end the level.
    HeadlessOptions o;
    o.seed = 5;
    o.levelsText = json::array({LevelJson({"Red", "Blue", "Green", "Yellow", "Purple", "Cyan"}, 30)}).dump();
    driver = std::make_unique<Driver>(o);
    driver->game().world().screenSize = {kWidth, kHeight};
    for (const json& c :
         {json{{"cmd", "advance"}, {"frames", 2}}, json{{"cmd", "tap"}, {"name", "PlayButton"}},
          json{{"cmd", "advance"}, {"seconds", 0.5}}, json{{"cmd", "tap_level"}, {"index", 0}},
          json{{"cmd", "advance"}, {"seconds", 4.5}}})
      Run(c);
  }
  json Run(const json& cmd) {
    const json a = driver->Command(cmd);
    EXPECT_FALSE(a.contains("error")) << cmd.dump() << " -> " << a.dump();
    driver->game().world().screenSize = {kWidth, kHeight};
    return a;
  }

  /// Lays `cells` over a board without lines, swaps the sphere at (5, 0) with the one above it,
  /// and draws every frame from the release until `seconds` later; the swap must set `effect` off.
  std::vector<std::vector<float>> Play(const Layout& cells, rules::SwapEffect effect, double seconds) {
    Run({{"cmd", "set_tags"}, {"towers", LayoutTowers(cells)}});
    Run({{"cmd", "advance"}, {"frames", 2}});
    std::vector<std::vector<float>> frames;
    const json swipe = Run({{"cmd", "swipe"}, {"row", 5}, {"col", 0}, {"dir", "up"}});
    if (swipe.contains("error")) return frames;
    World& world = driver->game().world();
    for (int f = 0; f < static_cast<int>(seconds * kFramesPerSecond); ++f) {
      renderer->Draw(world, kWidth, kHeight);
      frames.push_back(LuminanceOf(target->Read()));
      Run({{"cmd", "advance"}, {"frames", 1}});
    }
    bool setOff = false;
    const json log = Run({{"cmd", "log"}});
    for (const json& line : log["lines"])
      setOff = setOff || line["text"].get<std::string>().rfind(rules::RowOf(effect).line, 0) == 0;
    EXPECT_TRUE(setOff) << "the swap set off: " << rules::RowOf(effect).line;
    return frames;
  }

  void ExpectNoMoreThanThreeFlashesASecond(const char* effect,
                                           const std::vector<std::vector<float>>& frames) {
    ASSERT_FALSE(frames.empty());
    const FlashCount worst = MostFlashesInASecond(frames);
    std::printf("%s: most flashes in one second over more than a quarter of the screen: %d", effect,
                worst.flashes);
    if (worst.flashes > 0)
      std::printf(" (%.0f %% of it in the second from %.2f s)", worst.share * 100.0, worst.second);
    std::printf("\n");
    EXPECT_LE(worst.flashes, 3) << effect;
  }

  std::unique_ptr<Driver> driver;
};

TEST(FlashRuleTest, CountsPairsOfOpposingChangesOfATenthOrMore) {
  struct Case {
    const char* name;
    std::vector<float> y;
    std::vector<int> changes;
  };
  const Case cases[] = {
      {"steady", {0.2f, 0.2f, 0.2f}, {}},
      {"a flicker under a tenth", {0.2f, 0.28f, 0.2f, 0.28f, 0.2f}, {}},
      {"up and down again", {0.1f, 0.5f, 0.1f}, {1, 2}},
      {"a slow fade up is one change", {0.0f, 0.04f, 0.08f, 0.12f, 0.16f, 0.2f}, {3}},
      {"a fall measured from the peak", {0.0f, 0.3f, 0.6f, 0.55f, 0.45f}, {1, 4}},
      {"both states at 0.8 or above", {0.85f, 1.0f, 0.85f, 1.0f}, {}},
      {"a rise from 0.8 or above, then a fall below it", {0.85f, 1.0f, 0.7f}, {2}},
  };
  for (const Case& c : cases) EXPECT_EQ(ChangesOf(c.y), c.changes) << c.name;

  // Two seconds of a share of the screen blinking: a quarter of it does not count, a third does.
  const auto blinking = [](double share, int perSecond) {
    std::vector<std::vector<float>> frames(2 * kFramesPerSecond, std::vector<float>(100, 0.1f));
    for (int t = 0; t < 2 * kFramesPerSecond; ++t)
      for (int p = 0; p < static_cast<int>(share * 100.0 + 0.5); ++p)
        frames[static_cast<size_t>(t)][static_cast<size_t>(p)] =
            (t * perSecond * 2 / kFramesPerSecond) % 2 ? 0.6f : 0.1f;
    return MostFlashesInASecond(frames).flashes;
  };
  EXPECT_EQ(blinking(0.25, 4), 0) << "a quarter, not more";
  EXPECT_EQ(blinking(0.33, 4), 4);
  EXPECT_EQ(blinking(0.33, 3), 3);
}

TEST_F(FlashTest, DestroyingEverythingFlashesNoMoreThanThreeTimesASecond) {
  ExpectNoMoreThanThreeFlashesASecond("two colour bombs", Play({{{5, 0}, "ColorBomb"}, {{6, 0}, "ColorBomb"}},
                                                               rules::SwapEffect::ClearAll, 4.0));
}

TEST_F(FlashTest, ThreeLinesFlashNoMoreThanThreeTimesASecond) {
  ExpectNoMoreThanThreeFlashesASecond(
      "two line clearers",
      Play({{{5, 0}, "RowClearer:Red"}, {{6, 0}, "TowerClearer:Red"}}, rules::SwapEffect::ThreeLines, 4.0));
}

}  // namespace
}  // namespace spindle::testing
