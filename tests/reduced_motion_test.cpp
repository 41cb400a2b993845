// Reduced motion (the "ReducedMotion" setting): the camera cuts to its rest view instead of
// easing there, the hint outlines its two spheres instead of pulsing them, effects glow on the
// spot instead of flashing and nothing shakes (the spinning decoration's rest is in
// camera_orbit_test). The game's course is the same either way.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/view/camera_orbit.h"
#include "game/view/looks.h"
#include "game/view/sound_settings.h"
#include "game/view/touch_feedback.h"
#include "tests/driver_fixture.h"
#include "tests/scripted_course.h"

namespace spindle::testing {
namespace {

/// Above the board: a touch there picks no sphere.
constexpr float kOffX = 540.0f, kOffY = 1780.0f;

float OrbitAngle(glm::vec3 p) { return glm::degrees(std::atan2(p.x, p.z)); }

class ReducedMotionTest : public DriverTest {
 protected:
  void SetUp() override {
    reshuffle = false;
    const json goal = json::array({{{"Ball", "Red"}, {"Need", 99}}});
    const json level = LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(), goal);
    Launch(json::array({level, level}));  // the second stays locked
  }
  /// A launch that reads the setting as a player's launch does.
  void Relaunch(bool reduced) {
    GameWorld().settings().SetInt(kReducedMotionKey, reduced ? 1 : 0);
    Cmd({{"cmd", "new"}});
    Frames(1);
  }
  GameObject& Cam() { return *Controller().Cam; }
  /// The ring round the inner object of the sphere at (row, col), and its scale.
  std::pair<float, float> InnerLook(int row, int col) {
    GameObject* sphere = Controller().SphereInRow(col, row);
    for (int i = 0; sphere && i < sphere->childCount(); ++i)
      if (GameObject* inner = sphere->GetChild(i); IsInnerObject(*inner))
        return {inner->GetComponent<MeshRenderer>()->outline, inner->localScale.x};
    ADD_FAILURE() << "no inner object at " << row << "," << col;
    return {0.0f, 0.0f};
  }
};

TEST_F(ReducedMotionTest, TheCameraCutsToItsRestViewInsteadOfEasingThere) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "full motion");
    Relaunch(reduced);
    const float start = OrbitAngle(Cam().position());
    const float perDegree = Cam().GetComponent<SwipeCameraController>()->PixelsPerDegree();
    ASSERT_GT(perDegree, 1.0f);
    // Held still past half a tower, then let go: the view rests one tower on.
    Cmd({{"cmd", "press"}, {"x", kOffX}, {"y", kOffY}});
    for (int i = 1; i <= 20; ++i)
      Cmd({{"cmd", "move"}, {"x", kOffX + 30.0f * perDegree * static_cast<float>(i) / 20}, {"y", kOffY}});
    Advance(0.2);
    Cmd({{"cmd", "release"}, {"x", kOffX + 30.0f * perDegree}, {"y", kOffY}});
    const float afterRelease = std::remainder(OrbitAngle(Cam().position()) - start, 360.0f);
    EXPECT_EQ(std::abs(afterRelease + 45.0f) < 0.01f, reduced) << afterRelease << ": cut at the release";
    Advance(1.0);
    EXPECT_NEAR(std::remainder(OrbitAngle(Cam().position()) - start, 360.0f), -45.0f, 0.01f) << "at rest";
  }
}

TEST_F(ReducedMotionTest, TheHintOutlinesItsSpheresInsteadOfPulsingThem) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "full motion");
    Relaunch(reduced);
    BuildBoard();
    Advance(1.0);
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
    LayTags(kOneRedLine);
    const auto [ring0, scale0] = InnerLook(6, 0);
    ASSERT_EQ(ring0, 0.0f);
    Advance(5.5);
    ASSERT_TRUE(Cmd({{"cmd", "hint"}})["shown"].get<bool>());
    float lowest = 1e9f, highest = 0.0f, faintest = 1.0f;
    for (int f = 0; f < 60; ++f) {
      Frames(1);
      for (const auto& [row, col] : {std::pair{6, 0}, std::pair{5, 0}}) {
        const auto [ring, scale] = InnerLook(row, col);
        lowest = std::min(lowest, scale);
        highest = std::max(highest, scale);
        faintest = std::min(faintest, ring);
      }
    }
    EXPECT_EQ(highest > 1.05f * scale0, !reduced) << "it pulses only with full motion";
    EXPECT_EQ(lowest, reduced ? scale0 : lowest);
    EXPECT_EQ(faintest >= 0.5f, reduced) << "outlined, steadily";
    // A touch ends it: the shapes have their own look back.
    Cmd({{"cmd", "press"}, {"x", kOffX}, {"y", kOffY}});
    EXPECT_EQ(InnerLook(6, 0), std::make_pair(ring0, scale0));
    Cmd({{"cmd", "release"}, {"x", kOffX}, {"y", kOffY}});
  }
}

TEST_F(ReducedMotionTest, EffectsGlowStillAndASwipeNotTakenGlowsInsteadOfShaking) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "full motion");
    Relaunch(reduced);
    StartLevel(0);
    LayTags(kOneRedLine);
    Cmd({{"cmd", "swipe"}, {"row", 6}, {"col", 0}, {"dir", "down"}});
    // The line's bursts, as the clearing shows them.
    int bursts = 0, calm = 0;
    for (int f = 0; f < 60 && bursts == 0; ++f) {
      Frames(1);
      for (ParticleBurst* b : GameWorld().FindObjectsOfType<ParticleBurst>()) {
        ++bursts;
        calm += b->calm ? 1 : 0;
      }
    }
    ASSERT_GT(bursts, 0);
    EXPECT_EQ(calm, reduced ? bursts : 0);
    // A swipe while the turn runs is not taken: the sphere shakes, or with motion reduced glows.
    GameObject& sphere = *Controller().SphereInRow(0, 2);
    const json at = Cmd({{"cmd", "locate"}, {"row", 2}, {"col", 0}});
    const float x = at["center"][0], y = at["center"][1];
    Cmd({{"cmd", "drag"}, {"from", {x, y}}, {"to", {x + 90.0f, y}}, {"frames", 3}});
    float moved = 0.0f, glow = 0.0f;
    for (int f = 0; f < 15; ++f) {
      Frames(1);
      const MeshRenderer* r = sphere.GetComponentInChildren<MeshRenderer>();
      moved = std::max(moved, glm::length(r->nudge));
      glow = std::max(glow, r->glow);
    }
    EXPECT_EQ(moved > 0.01f, !reduced) << moved;
    EXPECT_EQ(glow > 0.1f, reduced) << glow;
  }
}

TEST_F(ReducedMotionTest, ALockedLevelDoesNotShake) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "full motion");
    Relaunch(reduced);
    Cmd({{"cmd", "tap"}, {"name", "PlayButton"}});
    Frames(1);
    const json tile = Cmd({{"cmd", "locate"}, {"level", 1}});
    const float x = tile["center"][0], y = tile["center"][1];
    Cmd({{"cmd", "press"}, {"x", x}, {"y", y}});
    Cmd({{"cmd", "release"}, {"x", x}, {"y", y}});
    Frames(3);
    const json now = Cmd({{"cmd", "locate"}, {"level", 1}});
    EXPECT_EQ(now["center"] == tile["center"], reduced) << "the locked tile shakes only with full motion";
  }
}

TEST_F(ReducedMotionTest, TheGameRunsTheSameCourseWithMotionReduced) {
  // The same seeded game played frame by frame by the same fingers, with and without motion
  // reduced: every frame's state (the camera and the settings aside) and the log agree.
  std::vector<json> script = FirstLevelWithOneRedLine();
  script.insert(script.end(),
                {
                    {{"cmd", "drag"}, {"from", {kOffX, kOffY}}, {"to", {kOffX + 60, kOffY}}, {"frames", 3}},
                    {{"cmd", "advance"}, {"frames", 60}},
                    {{"cmd", "drag"}, {"from", {kOffX, kOffY}}, {"to", {kOffX - 60, kOffY}}, {"frames", 3}},
                    {{"cmd", "advance"}, {"frames", 60}},
                    {{"cmd", "swipe"}, {"row", 6}, {"col", 0}, {"dir", "up"}},
                    {{"cmd", "advance"}, {"frames", 60}},
                    {{"cmd", "swipe"}, {"row", 6}, {"col", 0}, {"dir", "down"}},
                    {{"cmd", "advance"}, {"frames", 400}},
                });
  auto trim = [](json& st) {
    st.erase("camera");
    st.erase("settings");
  };
  Relaunch(false);
  const Course full = RecordCourse(*driver, script, trim);
  Relaunch(true);
  const Course reduced = RecordCourse(*driver, script, trim);
  ASSERT_EQ(full.frames.size(), reduced.frames.size());
  EXPECT_EQ(FirstDifference(full, reduced), -1);
  EXPECT_GT(Rules().score.points, 0) << "the script clears a line";
}

}  // namespace
}  // namespace spindle::testing
