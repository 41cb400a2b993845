// Screenshots of the real window host (SDL's offscreen driver, Mesa's software GL): the
// home panel, a fresh board and the game-over panel, checked for what they must show.
// The same commands run in-process on a driver, which tells where things are on screen.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "game/control/board_controller.h"
#include "game/view/board_view.h"
#include "game/view/looks.h"
#include "platform/components.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

#ifdef SPINDLE_SCREENSHOT_PATH
constexpr const char* kTool = SPINDLE_SCREENSHOT_PATH;
#else
constexpr const char* kTool = nullptr;
#endif

constexpr int kWidth = 540, kHeight = 960;

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  /// The pixel at screen point (x, y), origin bottom-left as the game's screen.
  glm::vec3 At(float x, float y) const {
    const int px = std::clamp(static_cast<int>(x), 0, w - 1),
              py = std::clamp(h - 1 - static_cast<int>(y), 0, h - 1);
    const uint8_t* p = &rgba[(static_cast<size_t>(py) * w + px) * 4];
    return glm::vec3(p[0], p[1], p[2]) / 255.0f;
  }
};

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kTool) GTEST_SKIP() << "the desktop host is not built (SPINDLE_DESKTOP=OFF)";
    // Six colours, one move, a goal out of reach: the first clearing loses the level.
    json level = LevelJson({"Red", "Blue", "Green", "Yellow", "Purple", "Cyan"}, 1, json::array(),
                           json::array({json{{"Ball", "Red"}, {"Cell", ""}, {"Need", 500}, {"Done", 0}}}));
    levels = dir.Write("levels.json", json::array({level}).dump());
  }

  /// Runs the tool on `commands`, and the same commands on an in-process driver.
  Picture Take(const std::string& name, const std::vector<json>& commands) {
    const std::string script = dir.File(name + ".txt"), png = dir.File(name + ".png");
    {
      std::ofstream out(script);
      for (const json& c : commands) out << c.dump() << "\n";
    }
    // Mesa's drivers leave allocations behind at exit and are unloaded before a sanitizer's
    // leak check could name them, so the tool runs without that check (its memory errors
    // are still caught); the renderer's own code is leak-checked in this process.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string cmd = std::string("ASAN_OPTIONS='") + (asan ? asan : "") + ":detect_leaks=0' " +
                            "SDL_VIDEODRIVER=offscreen '" + kTool + "' --out '" + png + "' --commands '" +
                            script + "' --levels '" + levels + "' --seed 5 --size " + std::to_string(kWidth) +
                            "x" + std::to_string(kHeight) + " 2>'" + dir.File(name + ".log") + "'";
    const int status = std::system(cmd.c_str());
    std::ifstream log(dir.File(name + ".log"));
    const std::string logText((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << logText;
    lastLog = logText;

    HeadlessOptions o;
    o.seed = 5;
    o.levelsFile = levels;
    driver = std::make_unique<Driver>(o);
    for (const json& c : commands) {
      const json answer = driver->Command(c);
      EXPECT_FALSE(answer.contains("error")) << c.dump() << " -> " << answer.dump();
      driver->game().world().screenSize = {kWidth, kHeight};
    }

    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &p.w, &p.h, &channels, 4);
    EXPECT_NE(data, nullptr) << "no picture: " << logText;
    if (data) {
      p.rgba.assign(data, data + static_cast<size_t>(p.w) * p.h * 4);
      stbi_image_free(data);
    }
    EXPECT_EQ(p.w, kWidth);
    EXPECT_EQ(p.h, kHeight);
    return p;
  }

  /// Share of the rectangle's pixels that stand out from its typical colour (text, icons).
  static float Ink(const Picture& p, ScreenRect r) {
    std::array<std::vector<float>, 3> channels;
    std::vector<glm::vec3> px;
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
      for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) px.push_back(p.At(x, y));
    if (px.empty()) return 0;
    glm::vec3 median;
    for (int c = 0; c < 3; ++c) {
      std::vector<float> v;
      for (const glm::vec3& q : px) v.push_back(q[c]);
      std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
      median[c] = v[v.size() / 2];
    }
    size_t ink = 0;
    for (const glm::vec3& q : px) {
      const glm::vec3 d = glm::abs(q - median);
      ink += std::max({d.r, d.g, d.b}) > 0.25f;
    }
    return static_cast<float>(ink) / static_cast<float>(px.size());
  }

  ScreenRect RectOf(const std::string& name) {
    const json a = driver->Command({{"cmd", "locate"}, {"name", name}});
    EXPECT_FALSE(a.contains("error")) << a.dump();
    if (a.contains("error")) return {};
    return {{a["min"][0].get<float>(), a["min"][1].get<float>()},
            {a["max"][0].get<float>(), a["max"][1].get<float>()}};
  }
  bool Shown(const std::string& screen) { return driver->State()["screens"].value(screen, false); }

  static std::vector<json> Home() { return {{{"cmd", "advance"}, {"frames", 2}}}; }
  static std::vector<json> Board() {
    auto c = Home();
    c.push_back({{"cmd", "tap"}, {"name", "PlayButton"}});
    c.push_back({{"cmd", "advance"}, {"seconds", 0.5}});
    c.push_back({{"cmd", "tap_level"}, {"index", 0}});
    c.push_back({{"cmd", "advance"}, {"seconds", 4.5}});
    return c;
  }

  /// Draw calls of the picture's frame, as the tool reports them.
  int DrawCalls() const {
    const size_t at = lastLog.find(" draw calls");
    if (at == std::string::npos) return -1;
    const size_t start = lastLog.rfind(' ', at - 1) + 1;
    return std::stoi(lastLog.substr(start, at - start));
  }

  TempDir dir;
  std::string levels, lastLog;
  std::unique_ptr<Driver> driver;
};

TEST_F(ScreenshotTest, HomePanelShowsTheTitleAndItsButtons) {
  const Picture p = Take("home", Home());
  ASSERT_TRUE(Shown("HomeScreen"));
  for (const char* name : {"Title", "PlayButton", "RecordsButton"}) {
    SCOPED_TRACE(name);
    EXPECT_GT(Ink(p, RectOf(name)), 0.02f);
  }
}

// Each sphere on the camera's side is looked at around its centre: the colour most of the
// samples are closest to must be the sphere's own.
TEST_F(ScreenshotTest, FreshBoardShowsTheSpheresInTheirColours) {
  const Picture p = Take("board", Board());
  ASSERT_FALSE(Shown("HomeScreen"));
  ASSERT_FALSE(Shown("LevelsScreen"));
  BoardController& controller = *driver->game().controller();
  Camera* cam = Camera::Main(driver->game().world());
  ASSERT_NE(cam, nullptr);
  std::vector<glm::vec3> palette;
  for (const auto& m : controller.view->materials) palette.push_back(glm::vec3(m->color));
  ASSERT_EQ(palette.size(), 6u);
  auto classify = [&](glm::vec3 c) {
    const float top = std::max({c.r, c.g, c.b});
    if (top < 0.3f) return -1;  // shadow and the dark core say nothing
    int best = -1;
    float bestD = 1e9f;
    for (size_t i = 0; i < palette.size(); ++i) {
      const glm::vec3 q = palette[i] / std::max({palette[i].r, palette[i].g, palette[i].b});
      const float d = glm::length(c / top - q);
      if (d < bestD) bestD = d, best = static_cast<int>(i);
    }
    return bestD < 0.45f ? best : -1;
  };
  const json state = driver->State();
  const glm::vec3 right = cam->gameObject()->rotation() * glm::vec3(1, 0, 0);
  int visible = 0, matched = 0;
  std::set<int> colours;
  for (const json& tower : state["towers"])
    for (const json& s : tower) {
      const json where = driver->Command({{"cmd", "locate"}, {"row", s["row"]}, {"col", s["col"]}});
      if (!where.value("visible", false)) continue;
      const glm::vec3 at{s["world"][0].get<float>(), s["world"][1].get<float>(), s["world"][2].get<float>()};
      const glm::vec3 c = cam->WorldToScreenPoint(at);
      if (c.z > 3.3f) continue;  // turned away from the camera: shapes seen edge-on
      const float radius = glm::length(glm::vec2(cam->WorldToScreenPoint(at + right * 0.09f)) - glm::vec2(c));
      std::map<int, int> votes;
      for (int k = 0; k < 9; ++k) {
        const float a = 0.785398f * k;
        const glm::vec2 q =
            glm::vec2(c) + (k == 8 ? glm::vec2(0) : glm::vec2(std::cos(a), std::sin(a)) * radius * 0.4f);
        if (int cls = classify(p.At(q.x, q.y)); cls >= 0) ++votes[cls];
      }
      ++visible;
      auto best =
          std::max_element(votes.begin(), votes.end(), [](auto& x, auto& y) { return x.second < y.second; });
      const std::string tag = s["tag"];
      if (best != votes.end() && best->first == ColorIndexOf(tag)) {
        ++matched;
        colours.insert(best->first);
      }
    }
  EXPECT_GE(visible, 20);
  EXPECT_GE(matched, visible * 8 / 10) << matched << " of " << visible << " spheres show their colour";
  EXPECT_GE(colours.size(), 5u);
  // The HUD is drawn over the board.
  EXPECT_GT(Ink(p, RectOf("MovesText")), 0.02f);
  // Spheres are drawn instanced: the whole frame of play stays within a few dozen draw calls.
  const int calls = DrawCalls();
  EXPECT_GT(calls, 3) << lastLog;
  EXPECT_LE(calls, 40) << lastLog;
}

TEST_F(ScreenshotTest, GameOverPanelShowsTheResult) {
  auto c = Board();
  // Three reds up tower 0 after one swap; the level's only move is used and its goal is open.
  c.push_back({{"cmd", "set_tags"}, {"towers", json::array({json::array({"Red", "Red", "Blue", "Red"})})}});
  c.push_back({{"cmd", "swipe"}, {"row", 2}, {"col", 0}, {"dir", "up"}});
  c.push_back({{"cmd", "advance"}, {"seconds", 4.0}});
  const Picture p = Take("gameover", c);
  ASSERT_TRUE(Shown("GameoverScreen"));
  ASSERT_TRUE(Shown("losetitle"));
  for (const char* name : {"losetitle", "PlayAgain", "HomeButton"}) {
    SCOPED_TRACE(name);
    EXPECT_GT(Ink(p, RectOf(name)), 0.02f);
  }
}

}  // namespace
}  // namespace spindle::testing
