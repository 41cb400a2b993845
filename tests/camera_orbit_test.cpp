// Orbiting the camera by dragging off the spheres, and the spinning decorations.
#include "game/view/camera_orbit.h"

#include <cmath>
#include <cstring>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

/// A screen point above the board: no sphere is under it.
constexpr float kOffX = 540.0f, kOffY = 1780.0f;

/// Signed angle (degrees) of the camera around the world up axis through the origin.
float OrbitAngle(glm::vec3 p) { return glm::degrees(std::atan2(p.x, p.z)); }

/// Angle (degrees) between two rotations.
float AngleBetween(glm::quat a, glm::quat b) { return glm::degrees(glm::angle(glm::inverse(a) * b)); }

class CameraOrbitTest : public DriverTest {
 protected:
  void SetUp() override { Launch(json::array({LevelJson()})); }
  GameObject& Cam() { return *Controller().Cam; }
  SwipeCameraController& Orbit() { return *Cam().GetComponent<SwipeCameraController>(); }
  json Drag(glm::vec2 from, glm::vec2 to, int frames) {
    return Cmd({{"cmd", "drag"}, {"from", {from.x, from.y}}, {"to", {to.x, to.y}}, {"frames", frames}});
  }
  /// The tower nearest the camera as the view stands.
  int FrontTower() {
    int front = 0;
    float nearest = 1e9f;
    for (int col = 0; col < kTowers; ++col) {
      const float depth =
          Camera::Main(GameWorld())->WorldToScreenPoint(Controller().SphereInRow(col, 5)->position()).z;
      if (depth < nearest) nearest = depth, front = col;
    }
    return front;
  }
  glm::vec2 ScreenOf(int row, int col) {
    const glm::vec3 s =
        Camera::Main(GameWorld())->WorldToScreenPoint(Controller().SphereInRow(col, row)->position());
    return {s.x, s.y};
  }
};

TEST_F(CameraOrbitTest, TheTowerUnderTheFingerStaysUnderItAcrossADrag) {
  // A finger beside the board, above the front tower, drags sideways in steps: after each step
  // the front tower's spheres stand at the finger's x (within 3 % of the travel, as the tower
  // turns away from the front), on any screen and at any frame rate. Vertical travel turns
  // nothing; the camera keeps its height and distance and turns with the orbit.
  struct Case {
    const char* name;
    glm::vec2 step;
    int steps;
    float dt;
    float width;
  };
  const Case cases[] = {
      {"right", {10, 0}, 14, 1.0f / 60, 1080},
      {"left", {-10, 0}, 14, 1.0f / 60, 1080},
      {"slanted, at 30 Hz", {12, 5}, 10, 1.0f / 30, 1080},
      {"in small steps at 120 Hz", {-3, 0}, 40, 1.0f / 120, 1080},
      {"a narrow screen", {8, 0}, 12, 1.0f / 60, 540},
      {"vertical travel only", {0, 12}, 10, 1.0f / 60, 1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cmd({{"cmd", "new"}, {"dt", c.dt}});
    GameWorld().screenSize = {c.width, c.width * 16 / 9};
    Frames(1);
    BuildBoard();
    const int front = 0;  // the tower the camera faces at the start
    const glm::vec3 before = Cam().position();
    const glm::quat turnBefore = Cam().rotation();
    const glm::vec2 from{ScreenOf(5, front).x, c.width * 16 / 9 - 20};
    const float sphereYAtStart = ScreenOf(5, front).y;
    Cmd({{"cmd", "press"}, {"x", from.x}, {"y", from.y}});
    for (int i = 1; i <= c.steps; ++i) {
      const glm::vec2 finger = from + c.step * static_cast<float>(i);
      Cmd({{"cmd", "move"}, {"x", finger.x}, {"y", finger.y}});
      const float travel = std::abs(finger.x - from.x);
      EXPECT_NEAR(ScreenOf(5, front).x, finger.x, 0.03f * travel + 0.5f) << "step " << i;
      EXPECT_NEAR(ScreenOf(5, front).y, sphereYAtStart, 0.05f * travel + 0.5f) << "step " << i;
    }
    const glm::vec3 after = Cam().position();
    EXPECT_NEAR(after.y, before.y, 1e-5f) << "keeps its height";
    EXPECT_NEAR(glm::length(glm::vec2(after.x, after.z)), glm::length(glm::vec2(before.x, before.z)), 1e-5f)
        << "keeps its distance";
    EXPECT_NEAR(AngleBetween(turnBefore, Cam().rotation()), std::abs(OrbitAngle(after) - OrbitAngle(before)),
                1e-2f)
        << "turns with the orbit";
    if (c.step.x == 0) {
      EXPECT_NEAR(glm::distance(after, before), 0.0f, 1e-6f);
    }
  }
}

TEST_F(CameraOrbitTest, OneDragTurnsTheSameAngleAtEveryFrameRate) {
  // 120 pixels over 20 frames: the same turn at 30, 60 and 120 Hz, measured while the finger
  // is still down (at the release the view settles).
  std::vector<float> turns;
  for (const float dt : {1.0f / 30, 1.0f / 60, 1.0f / 120}) {
    SCOPED_TRACE(dt);
    Cmd({{"cmd", "new"}, {"dt", dt}});
    Frames(1);
    const float before = OrbitAngle(Cam().position());
    Cmd({{"cmd", "press"}, {"x", kOffX}, {"y", kOffY}});
    for (int i = 1; i <= 20; ++i) Cmd({{"cmd", "move"}, {"x", kOffX + 6.0f * i}, {"y", kOffY}});
    turns.push_back(OrbitAngle(Cam().position()) - before);
    Cmd({{"cmd", "release"}, {"x", kOffX + 120.0f}, {"y", kOffY}});
  }
  EXPECT_LT(turns[0], -5.0f) << "a drag to the right turns the camera the other way round";
  EXPECT_NEAR(turns[1], turns[0], 0.01f * std::abs(turns[0])) << "within 1 %";
  EXPECT_NEAR(turns[2], turns[0], 0.01f * std::abs(turns[0])) << "within 1 %";
}

TEST_F(CameraOrbitTest, LetGoTheViewCarriesOnWithTheFingersSpeedAndRestsFacingATower) {
  // A drag of `degrees` of the surface over `frames`, then the finger held still for `held`
  // seconds, then let go. The view comes to rest on a tower, `towers` on from the start the way
  // the finger went (45 degrees each): the one nearest where it was let go after a finger held
  // still, further on after a fling, and one tower for a short flick.
  struct Case {
    const char* name;
    float degrees;
    int frames;
    float held;
    float dt;
    int towers;
  };
  const Case cases[] = {
      {"held still past half a tower: on to the next", 30, 20, 0.2f, 1.0f / 60, 1},
      {"held still short of half a tower: back", 18, 20, 0.2f, 1.0f / 60, 0},
      {"held still, to the left", -40, 20, 0.2f, 1.0f / 120, -1},
      {"a slow drag let go while moving: the nearest", 12, 30, 0, 1.0f / 60, 0},
      {"a short flick turns one tower", 8, 3, 0, 1.0f / 60, 1},
      {"a short flick to the left", -8, 3, 0, 1.0f / 60, -1},
      {"a short flick at 30 Hz", 8, 2, 0, 1.0f / 30, 1},
      {"a fling carries on over three towers", 30, 3, 0, 1.0f / 60, 3},
      {"a fling to the left at 120 Hz", -30, 6, 0, 1.0f / 120, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cmd({{"cmd", "new"}, {"dt", c.dt}});
    Frames(1);
    const glm::vec3 start = Cam().position();
    const float pixels = c.degrees * Orbit().PixelsPerDegree();
    ASSERT_GT(Orbit().PixelsPerDegree(), 1.0f);
    Cmd({{"cmd", "press"}, {"x", kOffX}, {"y", kOffY}});
    for (int i = 1; i <= c.frames; ++i)
      Cmd({{"cmd", "move"}, {"x", kOffX + pixels * static_cast<float>(i) / c.frames}, {"y", kOffY}});
    Advance(c.held);
    Cmd({{"cmd", "release"}, {"x", kOffX + pixels}, {"y", kOffY}});
    // The surface turns the finger's way (the camera the other), never past its rest.
    const float rest = -45.0f * static_cast<float>(c.towers);
    const float released = OrbitAngle(Cam().position()) - OrbitAngle(start);
    float last = released;
    for (int f = 0; f < static_cast<int>(1.0f / c.dt); ++f) {
      Frames(1);
      const float now = std::remainder(OrbitAngle(Cam().position()) - OrbitAngle(start), 360.0f);
      EXPECT_LE(std::abs(rest - now), std::abs(rest - last) + 1e-3f) << "frame " << f << ": toward its rest";
      EXPECT_GE((rest - now) * (rest - released), -1e-3f) << "frame " << f << ": without going past it";
      last = now;
    }
    const glm::vec3 at = Cam().position();
    EXPECT_NEAR(std::remainder(OrbitAngle(at) - OrbitAngle(start), 360.0f), rest, 1e-2f) << "a tower's angle";
    EXPECT_NEAR(at.y, start.y, 1e-4f) << "same height";
    EXPECT_NEAR(glm::length(glm::vec2(at.x, at.z)), glm::length(glm::vec2(start.x, start.z)), 1e-4f)
        << "same distance";
    // Still facing the axis: the view direction points at the target.
    const glm::vec3 forward = Cam().rotation() * glm::vec3(0, 0, -1);
    const glm::vec3 toAxis = glm::normalize(glm::vec3(-at.x, 0, -at.z));
    EXPECT_NEAR(glm::dot(glm::normalize(glm::vec3(forward.x, 0, forward.z)), toAxis), 1.0f, 1e-4f);
    Advance(1.0);
    EXPECT_NEAR(glm::distance(Cam().position(), at), 0.0f, 1e-5f) << "at rest it stays";
  }
}

TEST_F(CameraOrbitTest, ABrokenPointerReadingLeavesTheViewAsItIs) {
  const glm::vec3 before = Cam().position();
  SwipeCameraController& orbit = Orbit();
  for (const float delta : {3e38f, -3e38f, INFINITY, -INFINITY, NAN}) {
    SCOPED_TRACE(delta);
    orbit.RotateCamera(delta, kOffX);
    EXPECT_TRUE(std::isfinite(Cam().position().x) && std::isfinite(Cam().position().z));
  }
  // Through the driver such a pointer never reaches the game: its number is refused first.
  Cmd({{"cmd", "press"}, {"x", kOffX}, {"y", kOffY}});
  EXPECT_TRUE(driver->Command({{"cmd", "move"}, {"x", 3e38}, {"y", kOffY}}).contains("error"));
  Cmd({{"cmd", "move"}, {"x", kOffX}, {"y", kOffY}});
  Cmd({{"cmd", "release"}, {"x", kOffX}, {"y", kOffY}});
  Advance(0.5);
  const glm::vec3 after = Cam().position();
  ASSERT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z));
  EXPECT_NEAR(after.y, before.y, 1e-4f);
  EXPECT_NEAR(glm::length(glm::vec2(after.x, after.z)), glm::length(glm::vec2(before.x, before.z)), 1e-4f);
  // And the view still turns afterwards.
  Cmd({{"cmd", "press"}, {"x", kOffX}, {"y", kOffY}});
  Cmd({{"cmd", "move"}, {"x", kOffX + 60.0f}, {"y", kOffY}});
  EXPECT_NEAR(OrbitAngle(Cam().position()) - OrbitAngle(after),
              -60.0f / orbit.PixelsPerDegreeAt(kOffX + 30.0f), 1e-2f);
}

TEST_F(CameraOrbitTest, ATouchHeldStillDoesNotOrbit) {
  const glm::vec3 before = Cam().position();
  Cmd({{"cmd", "press"}, {"x", kOffX}, {"y", kOffY}});
  Frames(20);
  Cmd({{"cmd", "release"}, {"x", kOffX}, {"y", kOffY}});
  EXPECT_NEAR(glm::distance(Cam().position(), before), 0.0f, 1e-6f);
}

TEST_F(CameraOrbitTest, ADragOrbitsOnlyWhenItStartsOffTheSpheres) {
  BuildBoard();
  Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
  struct Case {
    const char* name;
    bool onSphere;
  };
  for (const Case c : {Case{"off the spheres", false}, Case{"on a sphere", true}}) {
    SCOPED_TRACE(c.name);
    const glm::vec2 from = c.onSphere ? ScreenOf(5, FrontTower()) : glm::vec2(kOffX, kOffY);
    const glm::vec3 before = Cam().position();
    Cmd({{"cmd", "press"}, {"x", from.x}, {"y", from.y}});
    for (int i = 1; i <= 6; ++i) Cmd({{"cmd", "move"}, {"x", from.x + 20.0f * i}, {"y", from.y + 3.0f * i}});
    EXPECT_EQ(State()["camera"]["orbitEnabled"], !c.onSphere) << "during the drag";
    EXPECT_EQ(glm::distance(Cam().position(), before) > 0.01f, !c.onSphere);
    Cmd({{"cmd", "release"}, {"x", from.x + 120.0f}, {"y", from.y + 18.0f}});
    EXPECT_TRUE(State()["camera"]["orbitEnabled"].get<bool>()) << "a release outside a turn turns it back on";
    Advance(1.5);  // let a swap on the sphere run its turn out
  }
}

TEST_F(CameraOrbitTest, RotateSpinsAboutItsOwnZAxisAtDirTimes250DegreesPerSecond) {
  for (int dir : {0, -1, 2}) {
    SCOPED_TRACE(dir);
    GameObject* o = GameWorld().CreateObject("Decoration");
    o->SetLocalEulerAngles({90.0f, 0.0f, 0.0f});
    const glm::quat start = o->localRotation;
    o->AddComponent<Rotate>()->dir = dir;
    Frames(6);  // 0.1 s
    const glm::quat expected = start * glm::angleAxis(glm::radians(25.0f * dir), glm::vec3(0, 0, 1));
    EXPECT_NEAR(AngleBetween(expected, o->localRotation), 0.0f, 1e-2f);
  }
}

TEST_F(CameraOrbitTest, RotateTurnsEachFrameByItsAnglesOfThatFrameAsFrameTimeAndDirChange) {
  // Frame by frame, to the bit, what turning by that frame's Euler angles gives.
  GameObject* o = GameWorld().CreateObject("Decoration");
  GameObject* probe = GameWorld().CreateObject("Probe");
  for (GameObject* g : {o, probe}) g->SetLocalEulerAngles({90.0f, 0.0f, 0.0f});
  Rotate* spin = o->AddComponent<Rotate>();
  struct Leg {
    int dir;
    float dt;
    int frames;
  };
  const Leg legs[] = {{0, 1.0f / 60.0f, 2},
                      {1, 1.0f / 60.0f, 4},
                      {1, 1.0f / 20.0f, 3},
                      {-2, 1.0f / 20.0f, 2},
                      {-2, 1.0f / 60.0f, 2}};
  for (const Leg& leg : legs) {
    spin->dir = leg.dir;
    for (int f = 0; f < leg.frames; ++f) {
      GameWorld().Step(leg.dt);
      probe->Rotate({0.0f, 0.0f, leg.dt * static_cast<float>(leg.dir * 250)});
      EXPECT_EQ(std::memcmp(&o->localRotation, &probe->localRotation, sizeof(glm::quat)), 0)
          << "dir " << leg.dir << ", frame time " << leg.dt << ", frame " << f;
    }
  }
}

TEST_F(CameraOrbitTest, TheSceneHasASpinningDecorationThatRestsWithMotionReduced) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "motion reduced" : "full motion");
    GameWorld().settings().SetInt("ReducedMotion", reduced ? 1 : 0);
    Rotate* spinner = nullptr;
    for (Rotate* r : GameWorld().FindObjectsOfType<Rotate>())
      if (r->dir != 0) spinner = r;
    ASSERT_NE(spinner, nullptr);
    const glm::quat start = spinner->gameObject()->localRotation;
    Frames(6);
    EXPECT_NEAR(AngleBetween(start, spinner->gameObject()->localRotation),
                reduced ? 0.0f : std::abs(spinner->dir) * 25.0f, 1e-2f);
  }
}

TEST_F(CameraOrbitTest, RotateCylinderTurnsWithThePointerOnlyWhileTheButtonIsHeld) {
  GameObject* o = GameWorld().CreateObject("Turntable");
  o->AddComponent<RotateCylinder>();
  Frames(1);
  // Held: three frames of 10 pixels each, 100 degrees per unit per second.
  Drag({kOffX, kOffY}, {kOffX + 30.0f, kOffY}, 3);
  const float turned = AngleBetween(glm::quat(1, 0, 0, 0), o->localRotation);
  EXPECT_NEAR(turned, 3 * 10.0f * 100.0f / 60.0f, 1e-2f);
  const glm::vec3 axis = glm::axis(o->localRotation);
  EXPECT_NEAR(std::abs(axis.y), 1.0f, 1e-4f) << "about its own vertical axis";
  // Not held: the pointer moves, nothing turns.
  const glm::quat held = o->localRotation;
  for (int i = 1; i <= 3; ++i) Cmd({{"cmd", "move"}, {"x", kOffX + 30.0f + 10.0f * i}, {"y", kOffY}});
  EXPECT_NEAR(AngleBetween(held, o->localRotation), 0.0f, 1e-4f);
}

TEST_F(CameraOrbitTest, TestNamesTheFirstChildOfItsObject) {
  GameObject* parent = GameWorld().CreateObject("Holder");
  GameWorld().CreateObject("FirstChild", parent);
  GameWorld().CreateObject("SecondChild", parent);
  parent->AddComponent<spindle::Test>();
  GameObject* lonely = GameWorld().CreateObject("Lonely");
  lonely->AddComponent<spindle::Test>();
  Log();
  Frames(1);
  const json answer = Cmd({{"cmd", "log"}});
  int named = 0, complaints = 0;
  for (const json& l : answer["lines"]) {
    const std::string text = l["text"].get<std::string>();
    named += text == "FirstChild" && l["level"] == "info" ? 1 : 0;
    complaints += l["level"] == "error" && text.find("Lonely") != std::string::npos ? 1 : 0;
    EXPECT_EQ(text.find("SecondChild"), std::string::npos);
  }
  EXPECT_EQ(named, 1);
  EXPECT_EQ(complaints, 1) << "an object without children cannot name one";
}

}  // namespace
}  // namespace spindle::testing
