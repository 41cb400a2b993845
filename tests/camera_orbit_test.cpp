// Orbiting the camera by dragging off the spheres, and the spinning decorations.
#include "game/view/camera_orbit.h"

#include <cmath>
#include <cstring>
#include <glm/gtc/quaternion.hpp>
#include <string>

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
  glm::vec2 ScreenOf(int row, int col) {
    const glm::vec3 s =
        Camera::Main(GameWorld())->WorldToScreenPoint(Controller().SphereInRow(col, row)->position());
    return {s.x, s.y};
  }
};

TEST_F(CameraOrbitTest, AFingerMovementTurnsTheCameraAboutTheAxisThroughItsTarget) {
  // rotationSpeed 5: a finger's travel across the whole width turns 90 degrees, whatever the
  // frame time; measured while the finger is still down (at the release the view settles).
  struct Case {
    const char* name;
    glm::vec2 move;
    float dt;
    float width;
    float degrees;
  };
  const Case cases[] = {
      {"right", {10, 0}, 0.02f, 1080, 10.0f / 1080 * 90},
      {"left", {-10, 0}, 0.02f, 1080, -10.0f / 1080 * 90},
      {"vertical movement is ignored", {0, 40}, 0.02f, 1080, 0.0f},
      {"faster", {35, 12}, 0.02f, 1080, 35.0f / 1080 * 90},
      {"a slow frame turns no further", {35, 0}, 0.2f, 1080, 35.0f / 1080 * 90},
      {"a narrow screen: the same share of its width", {35, 0}, 1.0f / 60, 540, 35.0f / 540 * 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cmd({{"cmd", "new"}, {"dt", c.dt}});
    GameWorld().screenSize = {c.width, c.width * 16 / 9};
    Frames(1);
    const glm::vec3 before = Cam().position();
    const glm::quat turnBefore = Cam().rotation();
    const glm::vec2 from{c.width / 2, c.width * 16 / 9 - 20};
    Cmd({{"cmd", "press"}, {"x", from.x}, {"y", from.y}});
    Cmd({{"cmd", "move"}, {"x", from.x + c.move.x}, {"y", from.y + c.move.y}});
    const glm::vec3 after = Cam().position();
    EXPECT_NEAR(OrbitAngle(after) - OrbitAngle(before), c.degrees, 1e-3f);
    EXPECT_NEAR(after.y, before.y, 1e-5f) << "keeps its height";
    EXPECT_NEAR(glm::length(glm::vec2(after.x, after.z)), glm::length(glm::vec2(before.x, before.z)), 1e-5f)
        << "keeps its distance";
    EXPECT_NEAR(AngleBetween(turnBefore, Cam().rotation()), std::abs(c.degrees), 1e-2f)
        << "turns with the orbit";
  }
}

TEST_F(CameraOrbitTest, OneDragTurnsTheSameAngleAtEveryFrameRate) {
  // 300 pixels over 20 frames on a 1080-pixel-wide screen: 25 degrees at 30, 60 and 120 Hz.
  for (const float dt : {1.0f / 30, 1.0f / 60, 1.0f / 120}) {
    SCOPED_TRACE(dt);
    Cmd({{"cmd", "new"}, {"dt", dt}});
    Frames(1);
    const float before = OrbitAngle(Cam().position());
    Cmd({{"cmd", "press"}, {"x", kOffX}, {"y", kOffY}});
    for (int i = 1; i <= 20; ++i) Cmd({{"cmd", "move"}, {"x", kOffX + 15.0f * i}, {"y", kOffY}});
    const float turned = OrbitAngle(Cam().position()) - before;
    EXPECT_NEAR(turned, 25.0f, 0.25f) << "within 1 %";
    Cmd({{"cmd", "release"}, {"x", kOffX + 300.0f}, {"y", kOffY}});
  }
}

TEST_F(CameraOrbitTest, AfterTheReleaseTheViewRestsFacingATower) {
  // Released between two towers, the view eases within 0.3 s to the nearest tower, 45 degrees
  // apart, and stays there; its distance and height are those it started with.
  struct Case {
    float pixels;
    float dt;
    float rest;
  };
  const Case cases[] = {
      {300, 1.0f / 60, 45},                           // 25 degrees: on to the next tower
      {200, 1.0f / 60, 0},                            // 16.7 degrees: back to the first
      {-300, 1.0f / 120, -45}, {660, 1.0f / 30, 45},  // 55 degrees
      {1000, 1.0f / 60, 90},                          // 83 degrees
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pixels << " px at dt " << c.dt);
    Cmd({{"cmd", "new"}, {"dt", c.dt}});
    Frames(1);
    const glm::vec3 start = Cam().position();
    Cmd({{"cmd", "press"}, {"x", kOffX}, {"y", kOffY}});
    for (int i = 1; i <= 20; ++i) Cmd({{"cmd", "move"}, {"x", kOffX + c.pixels * i / 20}, {"y", kOffY}});
    Cmd({{"cmd", "release"}, {"x", kOffX + c.pixels}, {"y", kOffY}});
    Advance(0.3);
    const glm::vec3 rest = Cam().position();
    EXPECT_NEAR(OrbitAngle(rest) - OrbitAngle(start), c.rest, 1e-2f);
    EXPECT_NEAR(rest.y, start.y, 1e-4f) << "same height";
    EXPECT_NEAR(glm::length(glm::vec2(rest.x, rest.z)), glm::length(glm::vec2(start.x, start.z)), 1e-4f)
        << "same distance";
    // Still facing the axis: the view direction points at the target.
    const glm::vec3 forward = Cam().rotation() * glm::vec3(0, 0, -1);
    const glm::vec3 toAxis = glm::normalize(glm::vec3(-rest.x, 0, -rest.z));
    EXPECT_NEAR(glm::dot(glm::normalize(glm::vec3(forward.x, 0, forward.z)), toAxis), 1.0f, 1e-4f);
    Advance(1.0);
    EXPECT_NEAR(glm::distance(Cam().position(), rest), 0.0f, 1e-5f) << "at rest it stays";
  }
}

TEST_F(CameraOrbitTest, ABrokenPointerReadingLeavesTheViewAsItIs) {
  const glm::vec3 before = Cam().position();
  SwipeCameraController& orbit = Orbit();
  for (const float delta : {3e38f, -3e38f, INFINITY, -INFINITY, NAN}) {
    SCOPED_TRACE(delta);
    orbit.RotateCamera(delta);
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
  Cmd({{"cmd", "move"}, {"x", kOffX + 108.0f}, {"y", kOffY}});
  EXPECT_NEAR(OrbitAngle(Cam().position()) - OrbitAngle(after), 9.0f, 1e-2f);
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
    const glm::vec2 from = c.onSphere ? ScreenOf(5, 0) : glm::vec2(kOffX, kOffY);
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

TEST_F(CameraOrbitTest, TheSceneHasASpinningDecoration) {
  Rotate* spinner = nullptr;
  for (Rotate* r : GameWorld().FindObjectsOfType<Rotate>())
    if (r->dir != 0) spinner = r;
  ASSERT_NE(spinner, nullptr);
  const glm::quat start = spinner->gameObject()->localRotation;
  Frames(6);
  EXPECT_NEAR(AngleBetween(start, spinner->gameObject()->localRotation), std::abs(spinner->dir) * 25.0f,
              1e-2f);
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
