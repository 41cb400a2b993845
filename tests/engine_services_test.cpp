// The pointer ray (nearest sphere collider within a layer mask), the camera's screen
// projection both ways, and seeded uniform random integers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {
namespace {

::testing::AssertionResult Near(const glm::vec3& actual, const glm::vec3& expected, float eps) {
  // The tolerance applies to each component, not to the length of the difference: with eps 0.01 an
  // error of (0.009, 0.009, 0.009) passes although it is about 0.0156 long. A NaN component
  // compares false and so fails.
  if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(eps))))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got (" << actual.x << ", " << actual.y << ", " << actual.z << "), want (" << expected.x << ", "
         << expected.y << ", " << expected.z << ")";
}

// ---------------- ray cast ----------------

TEST(EngineRaycast, HitsTheNearestColliderOfTheMaskedLayers) {
  // The ray starts at z = 10 and runs down -z; spheres of radius 0.5 unless scaled.
  struct Sphere {
    const char* name;
    glm::vec3 at;
    // Tested against the mask as a bit: a sphere on layer 5 is let through by 1u << 5, one on
    // layer 3 is not.
    int layer;
  };
  // With radius 0.5 the ray enters "near" at z = 6.5, "mid" at 3.5 and "far" at 0.5, which gives
  // distances of 3.5, 6.5 and 9.5. "behind" lies wholly on the other side of the origin, and the
  // ray passes "aside" with 2.5 to spare.
  const std::vector<Sphere> spheres = {
      {"near", {0, 0, 6}, 3},    {"mid", {0, 0, 3}, 5},   {"far", {0, 0, 0}, 5},
      {"behind", {0, 0, 12}, 3}, {"aside", {3, 0, 6}, 3},
  };
  struct Case {
    const char* name;
    uint32_t mask;
    // Each holds the name of the sphere that gets the change; a text that matches no sphere leaves
    // the scene as built.
    std::string deactivate, disable, enlarge;
    std::string hit;
    // Compared only when something was hit, so the value in the row for the empty layer plays no
    // part.
    float distance;
  };
  const uint32_t all = ~0u;
  const std::vector<Case> cases = {
      {"nearest in front", all, "", "", "", "near", 3.5f},
      {"mask leaves the nearest out", 1u << 5, "", "", "", "mid", 6.5f},
      {"mask of an empty layer", 1u << 7, "", "", "", "", 0},
      {"inactive object", all, "near", "", "", "mid", 6.5f},
      {"disabled collider", all, "", "near", "", "mid", 6.5f},
      // Scaled by 8 the side sphere (radius 4, centre 3 off the ray) reaches the ray first.
      {"scaled collider", all, "", "", "aside", "aside", 4.0f - std::sqrt(7.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w(Services{});
    for (const auto& s : spheres) {
      GameObject* o = w.CreateObject(s.name);
      o->localPosition = s.at;
      o->layer = s.layer;
      // The collider is added while the object is still active and unscaled, so the changes below
      // must reach a collider that already exists.
      o->AddComponent<SphereCollider>()->radius = 0.5f;
      if (c.deactivate == s.name) o->SetActive(false);
      if (c.disable == s.name) o->GetComponent<SphereCollider>()->SetEnabled(false);
      // The origin is 5 away from the enlarged sphere's centre, hence outside its radius of 4. The
      // ray is closest to the centre after 4 units and enters half a chord earlier, at 4 - sqrt(16
      // - 9), about 1.354, well before the 3.5 of "near".
      if (c.enlarge == s.name) o->localScale = glm::vec3(8.0f);
    }
    // No expected distance is negative, so a hit that left the output unwritten would fail the
    // comparison below.
    float distance = -1;
    GameObject* hit = Raycast(w, Ray{{0, 0, 10}, {0, 0, -1}}, c.mask, &distance);
    EXPECT_EQ(hit ? hit->name : "", c.hit);
    if (hit) {
      EXPECT_NEAR(distance, c.distance, 1e-4f);
    }
  }
}

// Places a ball under a parent that is both moved and turned, so that neither its local position
// nor a plain sum of positions gives the right answer. The quarter turn about y carries local +z
// to world +x.
TEST(EngineRaycast, ColliderUnderAParentIsHitWhereItIsInTheWorld) {
  World w(Services{});
  GameObject* tower = w.CreateObject("tower");
  tower->localPosition = {2, 0, 0};
  tower->SetEulerAngles({0, 90, 0});
  GameObject* ball = w.CreateObject("ball", tower);
  ball->localPosition = {0, 0, 1};  // world (3, 0, 0)
  ball->AddComponent<SphereCollider>()->radius = 0.25f;
  EXPECT_EQ(Raycast(w, Ray{{3, 0, 10}, {0, 0, -1}}, ~0u), ball);
  // This ray runs through the parent's position and passes the ball at a distance of 1, four times
  // its radius.
  EXPECT_EQ(Raycast(w, Ray{{2, 0, 10}, {0, 0, -1}}, ~0u), nullptr);

  // Each cast reads the poses as they are then: the parent moved, or the ball within it.
  tower->localPosition = {1, 0, 0};  // the ball at (2, 0, 0)
  EXPECT_EQ(Raycast(w, Ray{{3, 0, 10}, {0, 0, -1}}, ~0u), nullptr);
  EXPECT_EQ(Raycast(w, Ray{{2, 0, 10}, {0, 0, -1}}, ~0u), ball);
  // Local -z now points along world -x, so from the tower at x = 1 the ball lands at x = 0.
  ball->localPosition = {0, 0, -1};  // (0, 0, 0)
  EXPECT_EQ(Raycast(w, Ray{{2, 0, 10}, {0, 0, -1}}, ~0u), nullptr);
  EXPECT_EQ(Raycast(w, Ray{{0, 0, 10}, {0, 0, -1}}, ~0u), ball);
}

// ---------------- camera ----------------

/// Distance from a point to the line of a ray.
float DistanceToRay(const Ray& r, glm::vec3 p) {
  // Needs a unit direction: the dot product is then the length of d along the ray, and what
  // remains after taking that part away is perpendicular to it. The line runs both ways, so a
  // point behind the origin can also give 0.
  const glm::vec3 d = p - r.origin;
  return glm::length(d - glm::dot(d, r.direction) * r.direction);
}

TEST(EngineCamera, ScreenOriginIsBottomLeftWithYUp) {
  World w(Services{});
  GameObject* o = w.CreateObject("camera");
  o->localPosition = {0, 0, 10};
  auto* cam = o->AddComponent<Camera>();
  const glm::vec2 centre = w.screenSize * 0.5f;
  // The z of a screen point is its depth in world units: the camera stands at z = 10 and looks
  // down -z, so the world origin lies 10 ahead of it, in the middle of the screen.
  EXPECT_TRUE(Near(cam->WorldToScreenPoint({0, 0, 0}), {centre.x, centre.y, 10.0f}, 1e-2f));
  const glm::vec3 right = cam->WorldToScreenPoint({1, 0, 0});
  const glm::vec3 up = cam->WorldToScreenPoint({0, 1, 0});
  EXPECT_GT(right.x, centre.x);
  EXPECT_NEAR(right.y, centre.y, 1e-2f);
  EXPECT_GT(up.y, centre.y);
  EXPECT_NEAR(up.x, centre.x, 1e-2f);
  EXPECT_LT(cam->WorldToScreenPoint({0, 0, 20}).z, 0.0f) << "behind the camera";
  // The bottom-left corner's ray points down and to the left.
  const Ray corner = cam->ScreenPointToRay({0, 0});
  EXPECT_LT(corner.direction.x, 0.0f);
  EXPECT_LT(corner.direction.y, 0.0f);
  EXPECT_LT(corner.direction.z, 0.0f);
}

// Projects points to the screen, turns each pixel back into a ray and checks that the ray passes
// through the point it came from. The poses cover tilt, roll, a turned parent and a shifted lens,
// any of which could be handled in one direction and forgotten in the other.
TEST(EngineCamera, ScreenPointAndRayRoundTrip) {
  struct Case {
    const char* name;
    glm::vec3 parentPosition, parentEuler, position, euler;
    // Zero by default, so only the row about the lens has to name it.
    glm::vec2 lensShift{0.0f};
  };
  const std::vector<Case> cases = {
      {"looking down -z", {}, {}, {0, 0, 10}, {}},
      {"turned and tilted", {}, {}, {1, 2, 3}, {20, 140, 0}},
      {"orbiting under a parent", {0, 1, 0}, {0, 75, 0}, {0, 3, 8}, {-15, 0, 0}},
      {"rolled", {}, {}, {-2, 0, 4}, {0, 0, 30}},
      {"with its lens shifted", {0, 1, 0}, {0, 75, 0}, {0, 3, 8}, {-15, 0, 0}, {0.1f, -0.3f}},
  };
  // Points ahead of the camera, in its own axes (it looks down its -z).
  const std::vector<glm::vec3> ahead = {{0, 0, -5}, {1, 0.5f, -4}, {-2, -1, -9}, {0.3f, 2, -6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w(Services{});
    GameObject* rig = w.CreateObject("rig");
    rig->localPosition = c.parentPosition;
    rig->SetEulerAngles(c.parentEuler);
    GameObject* o = w.CreateObject("camera", rig);
    o->localPosition = c.position;
    o->SetLocalEulerAngles(c.euler);
    auto* cam = o->AddComponent<Camera>();
    cam->lensShift = c.lensShift;
    for (const glm::vec3& local : ahead) {
      // Carries the point from the camera's axes into the world with its world pose, which
      // includes the rig's position and turn.
      const glm::vec3 p = o->position() + o->rotation() * local;
      const glm::vec3 screen = cam->WorldToScreenPoint(p);
      // Depth is measured along the viewing axis, not as the distance to the point: for (-2, -1,
      // -9) it is 9, while the distance is about 9.27.
      EXPECT_NEAR(screen.z, -local.z, 1e-3f);
      const Ray ray = cam->ScreenPointToRay({screen.x, screen.y});
      EXPECT_TRUE(Near(ray.origin, o->position(), 1e-4f));
      EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-4f);
      EXPECT_LT(DistanceToRay(ray, p), 1e-3f);
      // The distance to the line would also be 0 for a ray pointing the opposite way; the sign of
      // the dot product rules that out.
      EXPECT_GT(glm::dot(p - ray.origin, ray.direction), 0.0f);
      // And back: a point further along that ray lands on the same pixel.
      const glm::vec3 again = cam->WorldToScreenPoint(ray.origin + ray.direction * 20.0f);
      EXPECT_NEAR(again.x, screen.x, 1e-2f);
      EXPECT_NEAR(again.y, screen.y, 1e-2f);
    }
  }
}

// The screen's sides differ so that a mix-up of width and height would show. Half of 800 x 400 is
// 400 x 200, so a shift of (-0.25, 0.1) moves the picture 100 pixels left and 20 up.
TEST(EngineCamera, ALensShiftMovesThePictureByItsShareOfHalfTheScreen) {
  World w(Services{});
  w.screenSize = {800, 400};
  GameObject* o = w.CreateObject("camera");
  o->localPosition = {0, 0, 10};
  auto* cam = o->AddComponent<Camera>();
  const glm::vec3 before = cam->WorldToScreenPoint({0.5f, 0.5f, 0});
  cam->lensShift = {-0.25f, 0.1f};
  const glm::vec3 after = cam->WorldToScreenPoint({0.5f, 0.5f, 0});
  EXPECT_NEAR(after.x - before.x, -0.25f * 400, 1e-2f);
  EXPECT_NEAR(after.y - before.y, 0.1f * 200, 1e-2f);
  EXPECT_NEAR(after.z, before.z, 1e-4f) << "the depth is the view's";
}

// The expected scale is the smaller of the two ratios of screen to reference, so that the whole
// reference area fits. For 390 x 844 against 1080 x 1920 these are about 0.361 and 0.440, and the
// width decides.
TEST(EngineUi, TheUiScaleFitsItsReferenceSizeIntoTheScreen) {
  struct Case {
    glm::vec2 screen, reference;
    float scale;
  };
  const Case cases[] = {
      {{1080, 1920}, {1080, 1920}, 1.0f},
      {{540, 960}, {1080, 1920}, 0.5f},
      {{390, 844}, {1080, 1920}, 390 / 1080.0f},  // limited by the width
      {{1280, 720}, {1080, 1920}, 0.375f},        // limited by the height
      {{1280, 720}, {1920, 1080}, 720 / 1080.0f},
      {{844, 390}, {1920, 1080}, 390 / 1080.0f},
      {{1000, 720}, {1920, 1080}, 1000 / 1920.0f},
      {{500, 500}, {0, 1080}, 1.0f},  // no reference: unscaled, never a division by zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.screen.x << "x" << c.screen.y << " for " << c.reference.x << "x" << c.reference.y);
    World w(Services{});
    w.screenSize = c.screen;
    w.uiReference = c.reference;
    EXPECT_NEAR(UiScale(w), c.scale, 1e-5f);
  }
}

TEST(EngineUi, ThePointGoesToTheButtonDrawnOnTopOfIt) {
  // Full-screen panels, one after another in the scene's walk (which is the drawing order):
  // the last one under the point takes it, whatever order they were made in.
  struct Case {
    const char* name;
    // Applied to the finished scene just before the lookup, so each row tells only how it departs
    // from the common layout.
    std::function<void(World&)> change;
    std::string want;  // "" for no button
  };
  // Unchanged, the walk goes late, panel, inner, cover, and the cover lets the point through
  // because its alpha is 0. Hiding the panel takes its child "inner" along, which leaves "late";
  // switching off only "inner" lets the point fall to the panel beneath it.
  const std::vector<Case> cases = {
      {"the last one walked", [](World&) {}, "inner"},
      {"a sibling moved to the end", [](World& w) { w.Find("late")->SetSiblingIndex(9); }, "late"},
      {"its panel hidden", [](World& w) { w.Find("panel")->SetActive(false); }, "late"},
      {"not interactable", [](World& w) { w.Find("inner")->GetComponent<Button>()->interactable = false; },
       "panel"},
      {"a cover after them", [](World& w) { w.Find("cover")->GetComponent<Image>()->color.a = 1.0f; }, ""},
      {"a cover moved before them",
       [](World& w) {
         w.Find("cover")->GetComponent<Image>()->color.a = 1.0f;
         // Index 0 puts the cover ahead of both buttons in the walk, so it is drawn beneath them
         // and cannot take their point even when opaque.
         w.Find("cover")->SetSiblingIndex(0);
       },
       "inner"},
      {"a cover not tagged to block",
       [](World& w) {
         w.Find("cover")->GetComponent<Image>()->color.a = 1.0f;
         // Opaque and last in the walk, the cover still lets the point pass: its alpha counts only
         // together with the tag.
         w.Find("cover")->tag = "";
       },
       "inner"},
      {"a cover under the root made first",
       [](World& w) {
         // A second root, made after "ui", whose button would win if the roots kept their order.
         GameObject* top = w.CreateObject("top");
         top->AddComponent<RectTransform>();
         GameObject* b = w.CreateObject("top button", top);
         b->AddComponent<RectTransform>();
         b->AddComponent<Button>();
         w.Find("ui")->SetSiblingIndex(5);  // the first root, with the cover, now walked last
         w.Find("cover")->GetComponent<Image>()->color.a = 1.0f;
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(Services{});
    GameObject* ui = w.CreateObject("ui");
    ui->AddComponent<RectTransform>();
    auto panelled = [&](const std::string& name, GameObject* parent, bool button) {
      GameObject* o = w.CreateObject(name, parent);
      o->AddComponent<RectTransform>();
      if (button) o->AddComponent<Button>();
      return o;
    };
    GameObject* late = panelled("late", ui, true);
    GameObject* panel = panelled("panel", ui, true);
    panelled("inner", panel, true);
    late->SetSiblingIndex(0);  // made first of the two, walked first
    GameObject* cover = panelled("cover", ui, false);
    cover->tag = "Blocker";
    cover->AddComponent<Image>()->color.a = 0.0f;
    c.change(w);
    Button* hit = ButtonAt(w, {500, 900});
    EXPECT_EQ(hit ? hit->gameObject()->name : "", c.want);
  }
}

// The untagged camera comes first and the tagged but inactive one second, so taking the first
// camera, or the first with the tag, would give the wrong answer. With "main" off too the result
// is null; "plain" does not step in.
TEST(EngineCamera, MainIsTheActiveCameraTaggedMainCamera) {
  World w(Services{});
  w.CreateObject("plain")->AddComponent<Camera>();
  GameObject* off = w.CreateObject("off");
  off->tag = "MainCamera";
  off->AddComponent<Camera>();
  off->SetActive(false);
  GameObject* main = w.CreateObject("main");
  main->tag = "MainCamera";
  auto* cam = main->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(w), cam);
  main->SetActive(false);
  EXPECT_EQ(Camera::Main(w), nullptr);
}

// ---------------- random ----------------

std::vector<int> Draws(Random& r, int n, int count) {
  // The generator is taken by reference, so the draws advance the caller's own state and a second
  // call continues the sequence.
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(r.Range(n));
  return out;
}

TEST(EngineRandom, SameSeedSameDrawsOtherSeedOtherDraws) {
  for (const uint64_t seed : {uint64_t{1}, uint64_t{42}, uint64_t{1} << 40}) {
    SCOPED_TRACE(seed);
    // The neighbouring seed is the hardest case for "other draws": it differs by just 1, yet the
    // sequences must part somewhere within 100 draws.
    Random a(seed), b(seed), other(seed + 1);
    const auto first = Draws(a, 6, 100);
    EXPECT_EQ(first, Draws(b, 6, 100));
    EXPECT_NE(first, Draws(other, 6, 100));
    a.Seed(seed);
    EXPECT_EQ(Draws(a, 6, 100), first) << "seeding again restarts the sequence";
  }
  // Worlds built with the same second argument draw alike from their own generators.
  World w1(Services{}, 9), w2(Services{}, 9);
  EXPECT_EQ(Draws(w1.random, 11, 50), Draws(w2.random, 11, 50));
}

TEST(EngineRandom, RangeIsUniformOverZeroToN) {
  // Chi-square against a uniform count per value; the bound is the 0.1 % tail for n - 1
  // degrees of freedom, so a fair generator passes and a skewed one does not.
  struct Case {
    int n;
    double bound;
  };
  const std::vector<Case> cases = {{2, 10.83}, {3, 13.82}, {6, 20.52}, {7, 22.46}, {11, 29.59}};
  Random r(12345);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    // Scaled with n so that each value is expected 6000 times whatever the range.
    const int draws = 6000 * c.n;
    std::vector<int> counts(static_cast<size_t>(c.n), 0);
    for (int i = 0; i < draws; ++i) {
      const int v = r.Range(c.n);
      // Stops the test before a value outside the range could index past the counts.
      ASSERT_GE(v, 0);
      ASSERT_LT(v, c.n);
      ++counts[static_cast<size_t>(v)];
    }
    const double expected = draws / static_cast<double>(c.n);
    double chi2 = 0;
    // For n = 2, counts of 6100 and 5900 add up to about 3.33 and pass the bound of 10.83; 6200
    // and 5800 give about 13.33 and fail.
    for (int k : counts) chi2 += (k - expected) * (k - expected) / expected;
    EXPECT_LT(chi2, c.bound);
  }
  // A range with one value or none yields 0 instead of failing, so callers may pass the size of an
  // empty list but must not take the 0 for a valid index.
  for (const int n : {1, 0, -3}) EXPECT_EQ(Draws(r, n, 20), std::vector<int>(20, 0)) << n;
}

}  // namespace
}  // namespace spindle
