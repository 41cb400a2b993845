// Touch feedback: the sphere a finger holds lifts and glows and settles back when let go,
// a clearing buzzes the device while sound effects are on, and none of it changes the game.
#include "game/view/touch_feedback.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/view/board_view.h"
#include "game/view/sound_settings.h"
#include "tests/driver_fixture.h"
#include "tests/scripted_course.h"

namespace spindle::testing {
namespace {

/// Every mesh of a sphere (its inner object, a ball's shell), as the renderer would see them.
void Meshes(GameObject& o, std::vector<MeshRenderer*>& out) {
  if (auto* r = o.GetComponent<MeshRenderer>()) out.push_back(r);
  for (int i = 0; i < o.childCount(); ++i) Meshes(*o.GetChild(i), out);
}

class TouchFeedbackTest : public DriverTest {
 protected:
  void SetUp() override {
    HeadlessOptions o;
    o.seed = 7;
    const json goal = json::array({{{"Ball", "Red"}, {"Need", 99}}});
    o.levelsFile = dir.Write(
        "LevelsData.json",
        json::array({LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(), goal)}).dump());
    // Each launch's services, with a vibration motor that writes down what it is asked.
    ServicesFor files = FileServices(std::make_shared<MemorySettingsStore>());
    driver = std::make_unique<Driver>(o, [files, h = haptics](const HeadlessOptions& options) {
      RunnerServices s = files(options);
      s.haptics = h;
      return s;
    });
    Frames(1);
  }
  GameObject& Sphere(int row, int col) {
    GameObject* sphere = Controller().SphereInRow(col, row);
    EXPECT_NE(sphere, nullptr) << "no sphere in row " << row << " of tower " << col;
    return *sphere;
  }
  glm::vec2 Centre(int row, int col) {
    const json at = Cmd({{"cmd", "locate"}, {"row", row}, {"col", col}});
    return {at["center"][0].get<float>(), at["center"][1].get<float>()};
  }
  void Press(glm::vec2 p) { Cmd({{"cmd", "press"}, {"x", p.x}, {"y", p.y}}); }
  void Move(glm::vec2 p) { Cmd({{"cmd", "move"}, {"x", p.x}, {"y", p.y}}); }
  void Release(glm::vec2 p) { Cmd({{"cmd", "release"}, {"x", p.x}, {"y", p.y}}); }
  /// The largest lift and glow on any mesh of the sphere.
  std::pair<float, float> Look(GameObject& sphere) {
    std::vector<MeshRenderer*> meshes;
    Meshes(sphere, meshes);
    float lift = 0.0f, glow = 0.0f;
    for (const MeshRenderer* r : meshes) {
      lift = std::max(lift, r->lift);
      glow = std::max(glow, r->glow);
    }
    return {lift, glow};
  }
  /// What the board reads of a sphere: its transform, its rules' cell, its tag and its place
  /// among its tower's children.
  json RuleFields(GameObject& s) {
    const rules::Sphere* rule = Rules().board.Get(s.GetComponent<SphereView>()->id);
    EXPECT_NE(rule, nullptr);
    if (!rule) return json();
    const glm::vec3 p = s.localPosition, w = s.position();
    return json{{"local", {p.x, p.y, p.z}},
                {"world", {w.x, w.y, w.z}},
                {"scale", {s.localScale.x, s.localScale.y, s.localScale.z}},
                {"rotation", {s.localRotation.w, s.localRotation.x, s.localRotation.y, s.localRotation.z}},
                {"row", rule->row},
                {"col", rule->col},
                {"tag", s.tag},
                {"sibling", s.GetSiblingIndex()}};
  }

  std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
};

TEST_F(TouchFeedbackTest, TheHeldSphereLiftsAndGlowsThenSettlesBackAfterAShortSwipe) {
  StartLevel(0);
  GameObject& sphere = Sphere(5, 0);
  const json before = RuleFields(sphere);
  ASSERT_EQ(Look(sphere), std::make_pair(0.0f, 0.0f));
  const glm::vec2 at = Centre(5, 0);

  Press(at);
  Frames(10);
  const auto [lift, glow] = Look(sphere);
  EXPECT_FLOAT_EQ(lift, 1.0f) << "fully up within a sixth of a second";
  EXPECT_GT(glow, 0.5f);
  EXPECT_EQ(Look(Sphere(5, 1)), std::make_pair(0.0f, 0.0f)) << "only the sphere under the finger";
  Move(at + glm::vec2(20.0f, 5.0f));
  EXPECT_FLOAT_EQ(Look(sphere).first, 1.0f) << "held while the finger moves";
  EXPECT_EQ(RuleFields(sphere), before);

  Release(at + glm::vec2(30.0f, 5.0f));  // below the threshold: no swipe
  Frames(2);
  const float settling = Look(sphere).first;
  EXPECT_GT(settling, 0.0f) << "it settles, it does not drop";
  EXPECT_LT(settling, 1.0f);
  Advance(0.3);
  EXPECT_EQ(Look(sphere), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(RuleFields(sphere), before);
  EXPECT_EQ(State()["moveCount"], 0);
}

TEST_F(TouchFeedbackTest, LiftsNothingWhereAReleaseWouldSwipeNothing) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<glm::vec2()> pressAt;
  };
  const Case cases[] = {
      {"before input opens", [this] { BuildBoard(); }, [this] { return Centre(5, 0); }},
      {"off the spheres", [this] { StartLevel(0); }, [] { return glm::vec2(20.0f, 960.0f); }},
      {"while a turn runs",
       [this] {
         StartLevel(0);
         Cmd({{"cmd", "set"}, {"field", "inProcess"}, {"value", true}});
       },
       [this] { return Centre(5, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cmd({{"cmd", "new"}});
    Frames(1);
    c.setUp();
    Press(c.pressAt());
    Frames(10);
    for (int col = 0; col < kTowers; ++col)
      for (int row = 0; row < kRows; ++row)
        ASSERT_EQ(Look(Sphere(row, col)).first, 0.0f) << row << "," << col;
    Release(c.pressAt());
  }
}

TEST_F(TouchFeedbackTest, AClearingBuzzesWhileSoundEffectsAreOn) {
  struct Case {
    const char* name;
    std::optional<int> soundOn;  ///< the stored setting; none: never set
    std::vector<int> buzzes;
  };
  // In this order: the store starts without the key, as a fresh install's does.
  const Case cases[] = {
      {"sound never set", std::nullopt, {25}},
      {"sound off", 0, {}},
      {"sound on", 1, {25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.soundOn) GameWorld().settings().SetInt(kSoundOnKey, *c.soundOn);
    ASSERT_EQ(GameWorld().settings().HasKey(kSoundOnKey), c.soundOn.has_value());
    Cmd({{"cmd", "new"}});  // the setting as a launch reads it
    Frames(1);
    StartLevel(0);
    LayTags(kOneRedLine);
    haptics->buzzes.clear();
    Cmd({{"cmd", "swipe"}, {"row", 6}, {"col", 0}, {"dir", "up"}});  // swapped back: no clearing
    Advance(1.0);
    EXPECT_TRUE(haptics->buzzes.empty());
    Cmd({{"cmd", "swipe"}, {"row", 6}, {"col", 0}, {"dir", "down"}});
    Advance(0.7);
    EXPECT_EQ(haptics->buzzes, c.buzzes);
  }
}

TEST_F(TouchFeedbackTest, TheGameRunsTheSameWithoutIt) {
  // The same seeded game, played frame by frame by the same fingers, once with the feedback
  // switched off: every frame's state (every sphere's transform included) and the log agree.
  std::vector<json> script = FirstLevelWithOneRedLine();
  script.insert(script.end(),
                {
                    {{"cmd", "swipe"}, {"row", 5}, {"col", 0}, {"dir", "left"}, {"pixels", 30}},  // too short
                    {{"cmd", "advance"}, {"frames", 20}},
                    {{"cmd", "swipe"}, {"row", 6}, {"col", 0}, {"dir", "up"}},
                    {{"cmd", "advance"}, {"frames", 60}},
                    {{"cmd", "swipe"}, {"row", 6}, {"col", 0}, {"dir", "down"}},
                    {{"cmd", "advance"}, {"frames", 200}},
                });
  auto same = [](json&) {};
  Cmd({{"cmd", "new"}});
  Frames(1);
  const Course with = RecordCourse(*driver, script, same);
  Cmd({{"cmd", "new"}});
  Frames(1);
  Controller().GetComponent<TouchFeedback>()->SetEnabled(false);
  const Course without = RecordCourse(*driver, script, same);
  ASSERT_GT(with.frames.back()["currentPoints"].get<int>(), 0) << "the script made its line";
  EXPECT_EQ(FirstDifference(with, without), -1);
}

}  // namespace
}  // namespace spindle::testing
