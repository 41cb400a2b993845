// The desktop window host's own rules: mouse and touch into the frame's input, the sound
// voice, and where assets are looked for.
#include <gtest/gtest.h>

#include <optional>

#include "hosts/common/button_clicks.h"
#include "hosts/desktop/asset_paths.h"
#include "hosts/desktop/clip_voice.h"
#include "hosts/desktop/input_mapper.h"
#include "tests/driver_fixture.h"

namespace spindle::desktop {
namespace {

using K = PointerEvent::Kind;
using nlohmann::json;
constexpr float kHeight = 1000;

PointerEvent Ev(K kind, float x, float y, int64_t finger = 0) {
  PointerEvent e;
  e.kind = kind;
  e.position = {x, y};
  e.finger = finger;
  return e;
}

// What one frame should show.
struct Expect {
  bool down = false, up = false, held = false;
  std::vector<TouchPhase> phases;  // of the touches, in order
  std::optional<glm::vec2> pointer;
  std::optional<glm::vec2> firstDelta;
  std::vector<int> ids;
};
struct Frame {
  std::vector<PointerEvent> events;
  Expect expect;
};
struct InputCase {
  const char* name;
  std::vector<Frame> frames;
};

TEST(DesktopInput, PointerAndTouchesFollowTheRules) {
  using P = TouchPhase;
  const InputCase cases[] = {
      {"a click is a press, a hold and a release; the mouse is touch 0 while held",
       {{{Ev(K::MouseDown, 100, 50)},
         {true, false, true, {P::Began}, glm::vec2(100, kHeight - 50), glm::vec2(0), {0}}},
        {{}, {false, false, true, {P::Stationary}, glm::vec2(100, kHeight - 50), {}, {}}},
        {{Ev(K::MouseUp, 100, 50)}, {false, true, false, {P::Ended}, {}, {}, {}}},
        {{}, {false, false, false, {}, {}, {}, {}}}}},
      {"a press and release within one frame still shows both edges",
       {{{Ev(K::MouseDown, 10, 10), Ev(K::MouseUp, 10, 10)}, {true, false, true, {P::Began}, {}, {}, {}}},
        {{}, {false, true, false, {P::Ended}, {}, {}, {}}},
        {{}, {false, false, false, {}, {}, {}, {}}}}},
      {"a drag moves touch 0 by its delta",
       {{{Ev(K::MouseDown, 100, 500)}, {true, false, true, {P::Began}, {}, {}, {}}},
        {{Ev(K::MouseMove, 110, 500), Ev(K::MouseMove, 130, 480)},
         {false, false, true, {P::Moved}, glm::vec2(130, kHeight - 480), glm::vec2(30, 20), {}}}}},
      {"hovering moves the pointer and makes no touch",
       {{{Ev(K::MouseMove, 300, 200)}, {false, false, false, {}, glm::vec2(300, kHeight - 200), {}, {}}}}},
      {"the first finger drives the pointer; later fingers get the next ids",
       {{{Ev(K::TouchDown, 100, 100, 77)},
         {true, false, true, {P::Began}, glm::vec2(100, kHeight - 100), {}, {0}}},
        {{Ev(K::TouchDown, 400, 400, 99), Ev(K::TouchMove, 120, 100, 77)},
         {false, false, true, {P::Moved, P::Began}, glm::vec2(120, kHeight - 100), {}, {0, 1}}},
        {{Ev(K::TouchUp, 120, 100, 77)}, {false, true, false, {P::Ended, P::Stationary}, {}, {}, {0, 1}}},
        {{Ev(K::TouchMove, 420, 400, 99)},
         {false, false, false, {P::Moved}, glm::vec2(120, kHeight - 100), {}, {1}}}}},
      {"the mouse echo of a touch is ignored",
       {{{Ev(K::TouchDown, 100, 100, 5), Ev(K::MouseDown, 100, 100)},
         {true, false, true, {P::Began}, {}, {}, {0}}}}},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    InputMapper m;
    m.SetScreenHeight(kHeight);
    InputState in;
    int n = 0;
    for (const Frame& f : c.frames) {
      SCOPED_TRACE("frame " + std::to_string(++n));
      for (const PointerEvent& e : f.events) m.OnEvent(e);
      m.Fill(in);
      EXPECT_EQ(in.buttonDown, f.expect.down);
      EXPECT_EQ(in.buttonUp, f.expect.up);
      EXPECT_EQ(in.buttonHeld, f.expect.held);
      std::vector<TouchPhase> phases;
      std::vector<int> ids;
      for (const Touch& t : in.touches) phases.push_back(t.phase), ids.push_back(t.fingerId);
      EXPECT_EQ(phases, f.expect.phases);
      if (!f.expect.ids.empty()) {
        EXPECT_EQ(ids, f.expect.ids);
      }
      if (f.expect.pointer) {
        EXPECT_EQ(in.pointer, *f.expect.pointer);
      }
      if (f.expect.firstDelta) {
        ASSERT_FALSE(in.touches.empty());
        EXPECT_EQ(in.touches[0].deltaPosition, *f.expect.firstDelta);
      }
    }
  }
}

TEST(DesktopInput, MouseXIsTheHorizontalMovementOfTheFrame) {
  InputMapper m;
  m.SetScreenHeight(kHeight);
  InputState in;
  m.OnEvent(Ev(K::MouseMove, 100, 100));
  m.Fill(in);
  m.OnEvent(Ev(K::MouseMove, 140, 300));
  m.OnEvent(Ev(K::MouseMove, 125, 300));
  m.Fill(in);
  EXPECT_FLOAT_EQ(in.mouseX, 25.0f);
  m.Fill(in);
  EXPECT_FLOAT_EQ(in.mouseX, 0.0f);
}

TEST(DesktopInput, KeysGoDownForOneFrame) {
  InputMapper m;
  InputState in;
  m.OnKey(Key::T);
  m.OnKey(Key::UpArrow);
  m.Fill(in);
  EXPECT_TRUE(in.GetKeyDown(Key::T));
  EXPECT_TRUE(in.GetKeyDown(Key::UpArrow));
  EXPECT_FALSE(in.GetKeyDown(Key::Space));
  m.Fill(in);
  EXPECT_FALSE(in.GetKeyDown(Key::T));
}

TEST(DesktopInput, LosingFocusLetsEverythingGo) {
  InputMapper m;
  m.SetScreenHeight(kHeight);
  InputState in;
  m.OnEvent(Ev(K::MouseDown, 50, 50));
  m.Fill(in);
  m.ReleaseAll();
  m.Fill(in);
  EXPECT_TRUE(in.buttonUp);
  EXPECT_FALSE(in.buttonHeld);
  ASSERT_EQ(in.touches.size(), 1u);
  EXPECT_EQ(in.touches[0].phase, TouchPhase::Ended);
  EXPECT_EQ(in.pointer, glm::vec2(50, kHeight - 50));
  m.Fill(in);
  EXPECT_TRUE(in.touches.empty());
}

AudioClip Clip(std::vector<int16_t> samples, int rate = 100) {
  AudioClip c;
  c.samples = std::move(samples);
  c.sampleRate = rate;
  return c;
}

TEST(DesktopSound, AClipPlaysOnceThenSilence) {
  ClipVoice v(100);
  v.Start({1000, 2000, 3000});
  std::vector<int16_t> out(5, 77);
  v.Mix(out.data(), 5);
  EXPECT_EQ(out, (std::vector<int16_t>{1000, 2000, 3000, 0, 0}));
  EXPECT_FALSE(v.playing());
  v.Start({5, 6});
  v.Stop();
  v.Mix(out.data(), 2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
}

TEST(DesktopSound, ANewClipCutsTheLastWithAShortFade) {
  ClipVoice v(100);
  const int n = ClipVoice::kFadeSamples * 4;
  v.Start(std::vector<int16_t>(static_cast<size_t>(n), 10000));
  std::vector<int16_t> out(static_cast<size_t>(n));
  v.Mix(out.data(), 10);
  v.Start(std::vector<int16_t>(static_cast<size_t>(n), 30000));
  v.Mix(out.data(), n);
  EXPECT_EQ(out[0], 32767) << "the overlap is clipped, never wrapped";
  EXPECT_LT(out[ClipVoice::kFadeSamples - 1], out[0]);
  EXPECT_EQ(out[ClipVoice::kFadeSamples], 30000) << "after the fade only the new clip sounds";
  EXPECT_EQ(out[static_cast<size_t>(n) - 1], 30000);
}

TEST(DesktopSound, ClipsAreResampledToTheOutputRate) {
  struct Case {
    int clipRate, outRate;
    std::vector<int16_t> in, out;
  } cases[] = {
      {100, 100, {1, 2, 3}, {1, 2, 3}},
      {100, 200, {0, 100, 200}, {0, 50, 100, 150, 200}},
      {200, 100, {0, 10, 20, 30, 40}, {0, 20, 40}},
      {100, 200, {}, {}},
      {0, 200, {5}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ClipVoice::Resample(Clip(c.in, c.clipRate), c.outRate), c.out);
}

TEST(DesktopAssets, TheFirstDirectoryWithTheFileWins) {
  spindle::testing::TempDir a, b;
  b.Write("LevelsData.json", "[]");
  a.Write("font_atlas.json", "{}");
  b.Write("font_atlas.json", "{}");
  const std::vector<std::string> dirs{a.File(""), b.File("")};
  EXPECT_EQ(FindDirWith(dirs, "LevelsData.json"), b.File(""));
  EXPECT_EQ(FindDirWith(dirs, "font_atlas.json"), a.File(""));
  EXPECT_EQ(FindDirWith(dirs, "missing.txt"), "");
  const auto candidates = AssetDirCandidates("/opt/spindle/bin");
  ASSERT_GE(candidates.size(), 3u);
  EXPECT_EQ(candidates[0], "/opt/spindle/bin/assets");
  EXPECT_EQ(candidates[1], "/opt/spindle/share/spindle/assets");
  EXPECT_EQ(candidates.back(), SPINDLE_SOURCE_ASSETS);
}

TEST(DesktopClicks, AButtonIsClickedByAPressAndReleaseOnIt) {
  World world(Services{}, 1);
  world.screenSize = {1000, 1000};
  auto ui = [&](const char* name, glm::vec2 amin, glm::vec2 amax) {
    GameObject* o = world.CreateObject(name);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = amin;
    rt->anchorMax = amax;
    return o;
  };
  int clicked = 0;
  GameObject* ok = ui("Ok", {0.1f, 0.1f}, {0.4f, 0.2f});
  auto* okButton = ok->AddComponent<Button>();
  okButton->AddListener([&] { ++clicked; });
  GameObject* cover = ui("Cover", {0.6f, 0.0f}, {1.0f, 1.0f});  // a blocker over the second button
  GameObject* hidden = ui("Hidden", {0.7f, 0.1f}, {0.9f, 0.2f});
  hidden->AddComponent<Button>()->AddListener([&] { clicked += 100; });
  cover->SetSiblingIndex(hidden->GetSiblingIndex());
  cover->tag = "Blocker";
  cover->AddComponent<Image>()->color = {0, 0, 0, 1};

  const glm::vec2 on{250, 150}, off{250, 500}, blocked{800, 150};
  struct Case {
    const char* name;
    glm::vec2 press, release;
    bool interactable;
    int clicks;
  } cases[] = {
      {"press and release on it", on, on, true, 1},
      {"slid off before the release", on, off, true, 0},
      {"pressed elsewhere, released on it", off, on, true, 0},
      {"not interactable", on, on, false, 0},
      {"under a blocker", blocked, blocked, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clicked = 0;
    okButton->interactable = c.interactable;
    ButtonClicks clicks;
    InputState in;
    in.pointer = c.press;
    in.buttonDown = in.buttonHeld = true;
    EXPECT_EQ(clicks.Process(world, in), nullptr);
    in.buttonDown = false;
    in.pointer = c.release;
    in.buttonUp = true;
    in.buttonHeld = false;
    Button* b = clicks.Process(world, in);
    EXPECT_EQ(clicked, c.clicks);
    EXPECT_EQ(b != nullptr, c.clicks > 0);
  }
}

// The window host's whole input path on the real game: mouse events through the mapper into
// the runner's frame (which applies the click rule), as the host does.
class DesktopPlayTest : public spindle::testing::DriverTest {
 protected:
  void Step(std::vector<PointerEvent> events = {}) {
    World& w = GameWorld();
    mapper.SetScreenHeight(w.screenSize.y);
    for (const PointerEvent& e : events) mapper.OnEvent(e);
    mapper.Fill(w.input());
    driver->game().Step();
  }
  void Wait(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) Step();
  }
  // Where the driver says something is, as a window reports it (y down).
  glm::vec2 WindowPoint(const json& where) {
    return {where["center"][0].get<float>(), GameWorld().screenSize.y - where["center"][1].get<float>()};
  }
  void Click(glm::vec2 p) {
    Step({Ev(K::MouseMove, p.x, p.y), Ev(K::MouseDown, p.x, p.y)});
    Step({Ev(K::MouseUp, p.x, p.y)});
  }
  InputMapper mapper;
};

TEST_F(DesktopPlayTest, ALevelIsStartedAndPlayedWithTheMouse) {
  Launch(json::array({spindle::testing::LevelJson()}));
  Click(WindowPoint(Cmd({{"cmd", "locate"}, {"name", "PlayButton"}})));
  Wait(0.3f);
  ASSERT_TRUE(State()["screens"]["LevelsScreen"].get<bool>());
  Click(WindowPoint(Cmd({{"cmd", "locate"}, {"level", 0}})));
  Wait(4.5f);
  ASSERT_TRUE(State()["flags"]["gameState"].get<bool>()) << "pointer input should be open";
  // Drag a sphere on the camera's side one neighbour to the right.
  const glm::vec2 from = WindowPoint(Cmd({{"cmd", "locate"}, {"row", 5}, {"col", 0}}));
  Step({Ev(K::MouseMove, from.x, from.y), Ev(K::MouseDown, from.x, from.y)});
  for (int i = 1; i <= 4; ++i) Step({Ev(K::MouseMove, from.x + 20.0f * i, from.y)});
  Step({Ev(K::MouseUp, from.x + 80.0f, from.y)});
  Wait(0.5f);
  EXPECT_EQ(State()["moveCount"].get<int>(), 1);
}

}  // namespace
}  // namespace spindle::desktop
