// Touch feedback: the sphere a finger holds lifts and glows and settles back when let go,
// a clearing buzzes the device while vibration is on, and none of it changes the game.
#include "game/view/touch_feedback.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/view/board_view.h"
#include "game/view/hud.h"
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
  void SetUp() override { LaunchWith({}); }
  /// A launch on a store that holds `stored`.
  void LaunchWith(std::map<std::string, int> stored) {
    HeadlessOptions o;
    o.seed = 7;
    const json goal = json::array({{{"Ball", "Red"}, {"Need", 99}}});
    o.levelsFile = dir.Write(
        "LevelsData.json",
        json::array({LevelJson({"Red", "Blue", "Green", "Yellow"}, 20, json::array(), goal)}).dump());
    // Each launch's services, with a vibration motor that writes down what it is asked.
    ServicesFor files = FileServices(std::make_shared<MemorySettingsStore>(std::move(stored)));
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
  /// Where the sphere's meshes are drawn moved to (they move together).
  glm::vec3 Nudge(GameObject& sphere) {
    std::vector<MeshRenderer*> meshes;
    Meshes(sphere, meshes);
    for (const MeshRenderer* r : meshes)
      EXPECT_EQ(r->nudge, meshes.front()->nudge) << "one look for one sphere";
    return meshes.empty() ? glm::vec3(0.0f) : meshes.front()->nudge;
  }
  TouchFeedback& Feedback() { return *Controller().GetComponent<TouchFeedback>(); }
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

TEST_F(TouchFeedbackTest, AClearingBuzzesWhileVibrationIsOnWhateverTheSound) {
  struct Case {
    const char* name;
    std::map<std::string, int> stored;
    std::vector<int> buzzes;
  };
  const Case cases[] = {
      {"a fresh install", {}, {25}},
      {"vibration off", {{"VibrateOn", 0}}, {}},
      {"vibration on with sound off", {{"SoundOn", 0}, {"VibrateOn", 1}}, {25}},
      {"vibration off with sound on", {{"SoundOn", 1}, {"VibrateOn", 0}}, {}},
      {"a save from before vibration had its own key, with sound on", {{"SoundOn", 1}}, {25}},
      {"a save from before vibration had its own key, with sound off: it never buzzed", {{"SoundOn", 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchWith(c.stored);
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

TEST(PlayerSettings, AnOldSavesVibrationStaysAsItWasOnceTheSoundIsChosen) {
  // A save from before vibration had its own key buzzed only with sound on. The first choice of
  // sound or music keeps the vibration as it was then, so that the sound no longer carries it.
  struct Case {
    const char* name;
    std::map<std::string, int> stored;
    const char* toggled;
    bool vibrationBefore, vibrationAfter;
  };
  const Case cases[] = {
      {"a fresh install turns the sound off", {}, kSoundOnKey, true, true},
      {"sound was off, now on", {{"SoundOn", 0}}, kSoundOnKey, false, false},
      {"sound was off, music turned off", {{"SoundOn", 0}}, kMusicOnKey, false, false},
      {"sound was off, vibration turned on", {{"SoundOn", 0}}, kVibrateOnKey, false, true},
      {"sound on, vibration turned off", {{"SoundOn", 1}}, kVibrateOnKey, true, false},
      {"its own key, sound turned off", {{"SoundOn", 1}, {"VibrateOn", 1}}, kSoundOnKey, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySettingsStore store(c.stored);
    EXPECT_EQ(VibrationOn(&store), c.vibrationBefore);
    const bool now =
        std::string(c.toggled) == kVibrateOnKey ? VibrationOn(&store) : SettingOn(&store, c.toggled);
    SetPlayerSetting(store, c.toggled, !now);
    EXPECT_EQ(VibrationOn(&store), c.vibrationAfter);
    EXPECT_EQ(store.saves, 1);
    EXPECT_TRUE(store.HasKey(kVibrateOnKey)) << "written down";
  }
}

TEST_F(TouchFeedbackTest, TheHeldSphereLeansTowardItsSwapAndLightsTheLineThatSwapWouldMake) {
  // Red at (5,7), (5,1) and (6,0): (6,0) swapped down makes ring 5's line, swapped up none.
  StartLevel(0);
  LayTags(kOneRedLine);
  GameObject& held = Sphere(6, 0);
  GameObject* below = &Sphere(5, 0);
  GameObject* above = &Sphere(7, 0);
  GameObject* lineMates[] = {&Sphere(5, 7), &Sphere(5, 1)};
  const json before = RuleFields(held);
  const glm::vec2 at = Centre(6, 0);
  const float cell = glm::distance(at, Centre(5, 0));
  struct Case {
    const char* name;
    glm::vec2 drag;      ///< screen pixels from the press
    GameObject* toward;  ///< the neighbour it leans to
    float share;         ///< of the way there
    bool lit;            ///< the line lights up
  };
  const Case cases[] = {
      {"a little down", {0.0f, -0.2f * cell}, below, 0.2f, false},
      {"down past the swipe's threshold", {4.0f, -0.45f * cell}, below, 0.45f, true},
      {"far down: half a cell at most", {0.0f, -3.0f * cell}, below, 0.5f, true},
      {"up: no line", {-3.0f, 2.0f * cell}, above, 0.5f, false},
      {"back down again", {0.0f, -1.5f * cell}, below, 0.5f, true},
  };
  ASSERT_GT(0.45f * cell, Controller().swipeThreshold) << "the case past the threshold";
  ASSERT_LT(0.2f * cell, Controller().swipeThreshold) << "the case short of it";
  Press(at);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Move(at + c.drag);
    const glm::vec3 full = c.toward->position() - held.position();
    EXPECT_NEAR(glm::distance(Nudge(held), full * c.share), 0.0f, 0.02f * glm::length(full));
    EXPECT_EQ(Feedback().Lit(held), c.lit);
    for (GameObject* mate : lineMates) EXPECT_EQ(Feedback().Lit(*mate), c.lit);
    EXPECT_FALSE(Feedback().Lit(*below)) << "the sphere swapped away is not in the line";
    EXPECT_EQ(Look(*lineMates[0]).second > 0.5f, c.lit) << "lit means it glows";
    EXPECT_EQ(RuleFields(held), before) << "a look only";
  }
  EXPECT_EQ(State()["moveCount"], 0) << "nothing is swapped while the finger is down";
  Release(at + glm::vec2(0.0f, -1.5f * cell));
  EXPECT_EQ(Nudge(held), glm::vec3(0.0f)) << "let go, it leans no more";
  EXPECT_EQ(State()["moveCount"], 1) << "the swap starts at the release";
  Advance(1.0);
  EXPECT_GT(State()["currentPoints"].get<int>(), 0) << "and made its line";
  for (int col = 0; col < kTowers; ++col)
    for (int row = 0; row < kRows; ++row)
      if (GameObject* o = Controller().SphereInRow(col, row)) {
        EXPECT_FALSE(Feedback().Lit(*o)) << "nothing lit once the finger is gone: " << row << "," << col;
      }
}

TEST_F(TouchFeedbackTest, ASwipeWhileATurnRunsWobblesTheSphereAndTakesNoMove) {
  struct Case {
    const char* name;
    bool turnRuns;
    float pixels;  ///< the drag, straight right
    bool wobbles;
  };
  const Case cases[] = {
      {"a swipe while a turn runs", true, 90.0f, true},
      {"a touch too short to swipe while a turn runs", true, 20.0f, false},
      {"a swipe with the board open makes its move", false, 90.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cmd({{"cmd", "new"}});
    Frames(1);
    StartLevel(0);
    LayTags(kOneRedLine);
    if (c.turnRuns) Cmd({{"cmd", "swipe"}, {"row", 6}, {"col", 0}, {"dir", "down"}});
    const int moves = State()["moveCount"];
    GameObject& sphere = Sphere(2, 0);
    const json before = RuleFields(sphere);
    const glm::vec2 at = Centre(2, 0);
    Cmd({{"cmd", "drag"}, {"from", {at.x, at.y}}, {"to", {at.x + c.pixels, at.y}}, {"frames", 3}});
    float widest = 0.0f;
    for (int f = 0; f < 12; ++f) {
      Frames(1);
      widest = std::max(widest, glm::length(Nudge(sphere)));
      if (c.turnRuns) {
        EXPECT_EQ(RuleFields(sphere), before) << "frame " << f << ": a look only";
      }
    }
    EXPECT_EQ(widest > 0.01f, c.wobbles) << widest;
    Advance(0.3);
    EXPECT_EQ(Nudge(sphere), glm::vec3(0.0f)) << "the wobble is short";
    EXPECT_EQ(State()["moveCount"].get<int>(), moves + (c.turnRuns ? 0 : 1));
  }
}

TEST_F(TouchFeedbackTest, TheBoardGlowsSoftlyWhenItTakesSwipesAgainAfterATurn) {
  StartLevel(0);
  LayTags(kOneRedLine);
  GameObject& far = Sphere(2, 4);
  ASSERT_EQ(Look(far).second, 0.0f) << "no cue as the level opens";
  Cmd({{"cmd", "swipe"}, {"row", 6}, {"col", 0}, {"dir", "up"}});  // no line: it goes back
  int frame = 0, opened = -1, glowed = -1, dimmed = -1;
  for (; frame < 120 && dimmed < 0; ++frame) {
    Frames(1);
    const bool takes = Controller().play->TakesMove();
    const float glow = Look(far).second;
    if (opened < 0 && takes) opened = frame;
    if (opened < 0) {
      EXPECT_EQ(glow, 0.0f) << "frame " << frame << ": none while the turn runs";
    }
    if (glowed < 0 && glow > 0.0f) glowed = frame;
    if (glowed >= 0 && dimmed < 0 && glow == 0.0f) dimmed = frame;
    EXPECT_LE(glow, 0.35f) << "a soft glow";
  }
  ASSERT_GE(opened, 0) << "the turn ended";
  EXPECT_GE(glowed, opened);
  EXPECT_LE(glowed, opened + 2) << "as the board opens";
  EXPECT_GT(dimmed, glowed + 5) << "for a moment";
  EXPECT_LT(dimmed, glowed + 40);
}

TEST_F(TouchFeedbackTest, TheMovesCounterPulsesAsASwapWithoutALineGoesBack) {
  struct Case {
    const char* dir;
    bool pulses;
  };
  for (const Case c : {Case{"up", true}, Case{"down", false}}) {
    SCOPED_TRACE(c.dir);
    Cmd({{"cmd", "new"}});
    Frames(1);
    StartLevel(0);
    LayTags(kOneRedLine);
    Label& moves = *Controller().hud->movestext;
    const float size = moves.fontSize;
    const glm::vec4 color = moves.color;
    Cmd({{"cmd", "swipe"}, {"row", 6}, {"col", 0}, {"dir", c.dir}});
    float largest = size;
    int pulsing = 0;
    for (int f = 0; f < 90; ++f) {
      Frames(1);
      largest = std::max(largest, moves.fontSize);
      pulsing += Controller().hud->movesPulsing() ? 1 : 0;
    }
    EXPECT_EQ(largest > 1.2f * size, c.pulses);
    EXPECT_EQ(pulsing > 0, c.pulses);
    EXPECT_LT(pulsing, 40) << "a pulse, not a state";
    EXPECT_EQ(moves.fontSize, size) << "back to its own size";
    EXPECT_EQ(moves.color, color);
    EXPECT_EQ(moves.text, "1/" + std::to_string(Rules().CurrentLevel()->MaxMoves)) << "the move was counted";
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
