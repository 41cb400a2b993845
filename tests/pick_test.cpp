// Touches on the board pick only spheres the player can see: the cylinder's core stops the
// pointer ray, so a touch between the front spheres never reaches a sphere behind it.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/view/board_view.h"
#include "tests/driver_fixture.h"

namespace spindle::testing {
namespace {

class PickTest : public DriverTest {
 protected:
  void SetUp() override {
    Launch(json::array({LevelJson({"Red", "Blue", "Green", "Yellow", "Purple"}, 20)}));
    BuildBoard();
    Advance(1.0);
    Cmd({{"cmd", "set"}, {"field", "gameState"}, {"value", true}});
    LayTags({});
    Log();
  }

  GameObject* SphereAt(int row, int col) { return Controller().SphereAt(row, col); }
  /// The rules' sphere a scene object shows, or null for anything else.
  const rules::Sphere* RuleOf(const GameObject* o) {
    const auto* v = o ? o->GetComponent<SphereView>() : nullptr;
    return v ? Rules().board.Get(v->id) : nullptr;
  }
  glm::vec2 ScreenOf(int row, int col) {
    const glm::vec3 s = Camera::Main(GameWorld())->WorldToScreenPoint(SphereAt(row, col)->position());
    return {s.x, s.y};
  }
  /// What the pointer ray alone hits, with no rule about what the player can see.
  GameObject* RayHit(glm::vec2 p) {
    return Raycast(GameWorld(), Camera::Main(GameWorld())->ScreenPointToRay(p), Controller().swipeLayerMask);
  }
  CylinderCollider* Core() {
    CylinderCollider* core = nullptr;
    for (CylinderCollider* c : GameWorld().FindObjectsOfType<CylinderCollider>()) core = c;
    return core;
  }
  bool Visible(int row, int col) {
    return Cmd({{"cmd", "locate"}, {"row", row}, {"col", col}})["visible"].get<bool>();
  }
  /// Degrees between a sphere and the camera seen from above the axis: 0 faces the player,
  /// 180 is right behind the core.
  float AngleFromCamera(const GameObject& sphere) {
    const glm::vec3 s = sphere.position(), c = Controller().Cam->position();
    const float a = std::atan2(s.x, s.z) - std::atan2(c.x, c.z);
    return std::abs(glm::degrees(std::remainder(a, 2.0f * glm::pi<float>())));
  }
  /// Towers on the far side of the ring, as the camera stands.
  std::vector<int> BackTowers() {
    std::vector<int> back;
    for (int col = 0; col < kTowers; ++col)
      if (AngleFromCamera(*SphereAt(5, col)) > 100.0f) back.push_back(col);
    return back;
  }
  /// Every sphere of these towers: name, tag and cell.
  std::vector<std::string> Snapshot(const std::vector<int>& towers) {
    std::vector<std::string> out;
    for (int col : towers) {
      GameObject* tower = Controller().view->Tower(col);
      for (int i = 0; i < tower->childCount(); ++i) {
        const GameObject* o = tower->GetChild(i);
        const rules::Sphere* s = RuleOf(o);
        out.push_back(o->name + " " + o->tag + " " +
                      (s ? std::to_string(s->row) + "," + std::to_string(s->col) : std::string("-")));
      }
    }
    return out;
  }
  /// Screen points on the line between two neighbouring visible spheres of one row where,
  /// were the core not solid, the ray would reach a sphere on the far side of the ring.
  std::vector<glm::vec2> SeeThroughGaps() {
    std::vector<glm::vec2> gaps;
    CylinderCollider* core = Core();
    if (core) core->SetEnabled(false);
    for (int row = 0; row < kRows; ++row)
      for (int col = 0; col < kTowers; ++col) {
        const int next = (col + 1) % kTowers;
        if (!Visible(row, col) || !Visible(row, next)) continue;
        const glm::vec2 a = ScreenOf(row, col), b = ScreenOf(row, next);
        for (float t = 0.05f; t < 1.0f; t += 0.05f) {
          const glm::vec2 p = a + (b - a) * t;
          if (const GameObject* hit = RayHit(p); hit && AngleFromCamera(*hit) > 100.0f) {
            gaps.push_back(p);
            break;  // one point per pair
          }
        }
      }
    if (core) core->SetEnabled(true);
    return gaps;
  }
};

TEST_F(PickTest, TheCoreStopsTheRayInTheGapsBetweenFrontSpheres) {
  // The fixture shows the fault: with the core's collider off, rays through the gaps of
  // front rows reach spheres behind the cylinder.
  ASSERT_NE(Core(), nullptr) << "the cylinder's core takes part in the pick";
  const std::vector<glm::vec2> gaps = SeeThroughGaps();
  ASSERT_GE(gaps.size(), 8u) << "gaps in several rows, on both sides of the front tower";
  int onTheCore = 0;
  for (const glm::vec2 p : gaps) {
    SCOPED_TRACE(::testing::Message() << "at " << p.x << "," << p.y);
    const GameObject* pick = Controller().PickAt(p);
    EXPECT_TRUE(!pick || !pick->GetComponent<SphereView>()) << "picked " << pick->name;
    onTheCore += RayHit(p) == Core()->gameObject() ? 1 : 0;
  }
  EXPECT_GT(onTheCore, static_cast<int>(gaps.size()) / 2) << "most of them land on the core";
}

TEST_F(PickTest, EveryPointOfTheScreenPicksAVisibleSphereOrNone) {
  // A sweep of the whole screen: whatever a touch picks is a sphere that `locate` reports
  // visible, on the player's side of the ring. Past the core's edge the rims of spheres
  // behind it show between the side spheres; those are not picked either.
  glm::vec2 lo{1e9f}, hi{-1e9f};  // the board's part of the screen, with a margin
  for (int row : {0, kRows - 1})
    for (int col = 0; col < kTowers; ++col) {
      lo = glm::min(lo, ScreenOf(row, col) - 60.0f);
      hi = glm::max(hi, ScreenOf(row, col) + 60.0f);
    }
  std::set<const GameObject*> picked;
  int spheres = 0, rims = 0;
  for (float y = lo.y; y <= hi.y; y += 16.0f)
    for (float x = lo.x; x <= hi.x; x += 16.0f) {
      const GameObject* ray = RayHit({x, y});
      if (ray && ray->GetComponent<SphereView>() && AngleFromCamera(*ray) > 100.0f) ++rims;
      const GameObject* hit = Controller().PickAt({x, y});
      const rules::Sphere* s = RuleOf(hit);
      if (!s) continue;
      ++spheres;
      EXPECT_LT(AngleFromCamera(*hit), 100.0f) << hit->name << " at " << x << "," << y;
      if (picked.insert(hit).second) {
        EXPECT_TRUE(Visible(s->row, s->col)) << s->row << "," << s->col;
      }
    }
  EXPECT_GT(rims, 0) << "the sweep passes rims of hidden spheres";
  EXPECT_GT(spheres, 300) << "the sweep covers the board";
  EXPECT_GE(picked.size(), static_cast<size_t>(3 * kRows)) << "at least the three front towers";
}

TEST_F(PickTest, ADragFromAGapBetweenFrontSpheresMovesNothingBehindTheCore) {
  const std::vector<glm::vec2> gaps = SeeThroughGaps();
  ASSERT_FALSE(gaps.empty());
  // The towers behind the core as the drags begin (the drags turn the view).
  const std::vector<int> backTowers = BackTowers();
  const std::vector<std::string> back = Snapshot(backTowers);
  const glm::vec2 drags[] = {{90, 0}, {-90, 0}, {0, 90}, {0, -90}};
  for (size_t i = 0; i < gaps.size(); i += 2)
    for (const glm::vec2 d : drags) {
      const glm::vec2 p = gaps[i];
      SCOPED_TRACE(::testing::Message() << "from " << p.x << "," << p.y << " by " << d.x << "," << d.y);
      Cmd({{"cmd", "drag"}, {"from", {p.x, p.y}}, {"to", {p.x + d.x, p.y + d.y}}, {"frames", 4}});
      for (const std::string& line : Log()) {
        int row = -1, col = -1;
        char side[16], dir[8];
        if (std::sscanf(line.c_str(), "Asked: %15s %7s %d %d", side, dir, &row, &col) == 4) {
          EXPECT_TRUE(Visible(row, col)) << line;
        }
      }
      Advance(1.2);  // the view comes to rest
      EXPECT_EQ(Rules().score.moves, 0) << "a touch on the core swaps nothing";
    }
  EXPECT_EQ(Snapshot(backTowers), back) << "no sphere behind the core moved";
}

TEST_F(PickTest, ADragOnAFrontSphereStillSwapsIt) {
  // The core blocks only what lies behind it: the sphere facing the player is picked.
  for (int col = 0; col < kTowers; ++col) {
    if (AngleFromCamera(*SphereAt(5, col)) > 10.0f) continue;
    ASSERT_TRUE(Visible(5, col));
    const glm::vec2 p = ScreenOf(5, col);
    Cmd({{"cmd", "drag"}, {"from", {p.x, p.y}}, {"to", {p.x, p.y + 90.0f}}, {"frames", 4}});
    EXPECT_TRUE(Has(Log(), "Asked: vertical up 5 " + std::to_string(col)));
    EXPECT_EQ(Rules().score.moves, 1);
    return;
  }
  FAIL() << "no tower faces the camera";
}

TEST_F(PickTest, TheSphereIsPickedAtThePressNotUnderTheReleasedView) {
  // A drag that starts on the core turns the view; at the release another sphere stands under
  // the press point. The pick belongs to the press: nothing is swapped.
  const std::vector<glm::vec2> gaps = SeeThroughGaps();
  ASSERT_FALSE(gaps.empty());
  const glm::vec2 p = gaps.front();
  Cmd({{"cmd", "press"}, {"x", p.x}, {"y", p.y}});
  for (int i = 1; i <= 8; ++i) Cmd({{"cmd", "move"}, {"x", p.x}, {"y", p.y - 10.0f * i}});
  // Turn the view under the still finger until a sphere stands under the press point.
  for (int i = 1; i <= 40 && !(Controller().PickAt(p) && Controller().PickAt(p)->GetComponent<SphereView>());
       ++i)
    Cmd({{"cmd", "move"}, {"x", p.x + 4.0f * i}, {"y", p.y - 80.0f}});
  ASSERT_NE(Controller().PickAt(p)->GetComponent<SphereView>(), nullptr)
      << "the turned view has a sphere there";
  Log();
  Cmd({{"cmd", "release"}, {"x", p.x}, {"y", p.y - 80.0f}});
  Advance(0.5);
  EXPECT_FALSE(Has(Log(), "Down Swipe")) << "no swipe from the core";
  EXPECT_EQ(Rules().score.moves, 0);
}

TEST_F(PickTest, ATouchNearAnEdgeOnTowerPicksTheSphereWhoseShownDiscHoldsIt) {
  // On the phone at rest, towers 2 and 6 stand edge-on (90 degrees round), a third of their
  // discs behind the shapes of towers 1 and 7 (45 degrees round). A touch picks the nearest
  // sphere whose shown shape (nine tenths of its collider) holds it; the edge-on ones are too
  // hidden to aim at and take no touch. Offsets in screen pixels, or in shares of the collider's
  // radius on the screen.
  GameWorld().screenSize = {1170.0f, 2532.0f};
  Frames(1);
  struct Case {
    const char* name;
    int col;           ///< the sphere of row 5 the touch is aimed near
    glm::vec2 pixels;  ///< off its centre
    float radii;       ///< off its centre across the screen, in shares of its radius
    int picked;        ///< the tower of the sphere picked; -1: none
  };
  const Case cases[] = {
      {"the edge-on sphere's centre", 2, {0, 0}, 0.0f, -1},
      {"6 px off the edge-on centre, outward", 2, {-6, 0}, 0.0f, -1},
      {"6 px off the edge-on centre, onto the 45-degree shape", 2, {6, 0}, 0.0f, 1},
      {"the edge-on sphere's outer half", 2, {0, 3}, -0.6f, -1},
      {"the 45-degree sphere's centre", 1, {0, 0}, 0.0f, 1},
      {"inside the 45-degree shape, toward the front", 1, {0, 0}, 0.85f, 1},
      {"inside the 45-degree shape, toward the edge-on one", 1, {0, 0}, -0.85f, 1},
      {"its collider's rim past its shape, over the edge-on one", 1, {0, 0}, -0.95f, -1},
      {"its collider's rim past its shape, toward the front", 1, {0, 0}, 0.95f, -1},
      {"the other side: the edge-on centre", 6, {0, 0}, 0.0f, -1},
      {"the other side: 6 px onto the 45-degree shape", 6, {-6, 0}, 0.0f, 7},
      {"the other side: the 45-degree rim over the edge-on one", 7, {0, 0}, 0.95f, -1},
      {"the front sphere's centre", 0, {0, 0}, 0.0f, 0},
  };
  const Camera& cam = *Camera::Main(GameWorld());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* aimed = SphereAt(5, c.col);
    const glm::vec3 centre = aimed->position();
    const float worldRadius =
        aimed->GetComponent<SphereCollider>()->radius * glm::length(glm::vec3(aimed->localToWorld()[0]));
    const glm::vec3 edge = centre + Controller().Cam->rotation() * glm::vec3(worldRadius, 0, 0);
    const float radius = glm::distance(glm::vec2(cam.WorldToScreenPoint(edge)), ScreenOf(5, c.col));
    const glm::vec2 at = ScreenOf(5, c.col) + c.pixels + glm::vec2(c.radii * radius, 0.0f);
    const rules::Sphere* picked = RuleOf(Controller().PickAt(at));
    EXPECT_EQ(picked ? picked->col : -1, c.picked) << "at " << at.x << "," << at.y;
    if (picked) {
      EXPECT_EQ(picked->row, 5);
    }
  }
  for (const int col : {2, 6})
    EXPECT_FALSE(Visible(5, col)) << "edge-on tower " << col << " is not touchable";
  for (const int col : {7, 0, 1}) EXPECT_TRUE(Visible(5, col)) << "tower " << col;
}

TEST_F(PickTest, MidTurnTheTowerNearestTheEdgeIsPickedWhereEnoughOfItShows) {
  // Half a tower round, the towers stand 22.5 and 67.5 degrees off the camera: the ones at 67.5
  // are far enough out from behind their neighbours to aim at.
  GameWorld().screenSize = {1170.0f, 2532.0f};
  Frames(1);
  Controller().Cam->RotateAround({0, 0, 0}, {0, 1, 0}, 22.5f);
  int sideways = 0;
  for (int col = 0; col < kTowers; ++col) {
    GameObject* s = SphereAt(5, col);
    if (std::abs(AngleFromCamera(*s) - 67.5f) > 1.0f) continue;
    ++sideways;
    EXPECT_EQ(Controller().PickAt(ScreenOf(5, col)), s) << "tower " << col;
    EXPECT_TRUE(Visible(5, col)) << "tower " << col;
  }
  EXPECT_EQ(sideways, 2);
}

}  // namespace
}  // namespace spindle::testing
