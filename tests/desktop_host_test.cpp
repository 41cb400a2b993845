// The desktop window host's own rules: SDL's mouse, touch and key events into the frame's
// input (the rules themselves are the pointer mapper's, in pointer_mapper_test.cpp), the sound
// voice, and where assets are looked for.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "hosts/common/button_clicks.h"
#include "hosts/desktop/asset_paths.h"
#include "hosts/desktop/clip_voice.h"
#include "tests/driver_fixture.h"
#ifdef SPINDLE_DESKTOP_SDL_INPUT
#include "hosts/desktop/sdl_input.h"
#include "tests/input_summary.h"
#endif

namespace spindle::desktop {
namespace {

using nlohmann::json;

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
    float pitch = 1.0f;
  } cases[] = {
      {100, 100, {1, 2, 3}, {1, 2, 3}},
      {100, 200, {0, 100, 200}, {0, 50, 100, 150, 200}},
      {200, 100, {0, 10, 20, 30, 40}, {0, 20, 40}},
      {100, 200, {}, {}},
      {0, 200, {5}, {}},
      // A pitch reads the clip faster or slower: an octave up is half as long.
      {100, 100, {0, 10, 20, 30, 40}, {0, 20, 40}, 2.0f},
      {100, 200, {0, 10, 20, 30, 40}, {0, 10, 20, 30, 40}, 2.0f},
      {100, 100, {0, 100, 200}, {0, 50, 100, 150, 200}, 0.5f},
      // No pitch to speak of plays the clip as it is.
      {100, 100, {1, 2, 3}, {1, 2, 3}, 0.0f},
      {100, 100, {1, 2, 3}, {1, 2, 3}, -2.0f},
      {100, 100, {1, 2, 3}, {1, 2, 3}, std::numeric_limits<float>::quiet_NaN()},
      {100, 100, {1, 2, 3}, {1, 2, 3}, std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    EXPECT_EQ(ClipVoice::Resample(Clip(c.in, c.clipRate), c.outRate, c.pitch), c.out);
  }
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

#ifdef SPINDLE_DESKTOP_SDL_INPUT
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}
SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}
SDL_Event FingerEvent(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}
SDL_Event KeyDown(SDL_Scancode code, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}
SDL_Event KeyUp(SDL_Scancode code) {
  SDL_Event e = KeyDown(code);
  e.type = SDL_KEYUP;
  return e;
}
SDL_Event Window(SDL_WindowEventID what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<Uint8>(what);
  return e;
}
SDL_Event FocusLost() { return Window(SDL_WINDOWEVENT_FOCUS_LOST); }

// SDL's events as the window reports them, through FeedEvent and the mapper, on a window of
// 400 x 800 points drawn at 800 x 1600 pixels.
TEST(DesktopInput, SdlEventsReachTheFrameInScreenPixels) {
  const WindowSize size{400, 800, 800, 1600};
  struct Case {
    const char* name;
    std::vector<std::vector<SDL_Event>> frames;  // fed before each frame
    std::vector<std::string> expect;
  } cases[] = {
      {"a left-button drag in window points is a swipe in pixels, origin bottom-left",
       {{MouseMotion(100, 200), MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200)},
        {MouseMotion(130, 190)},
        {MouseButton(SDL_MOUSEBUTTONUP, 130, 190)}},
       {"down held p=200,1200 mx=0 [0 began 200,1200 d0,0]",
        "held p=260,1220 mx=60 [0 moved 260,1220 d60,20]", "up p=260,1220 mx=0 [0 ended 260,1220 d0,0]"}},
      {"a finger is placed by its fraction of the window",
       {{FingerEvent(SDL_FINGERDOWN, 42, 0.25f, 0.75f)},
        {FingerEvent(SDL_FINGERMOTION, 42, 0.5f, 0.75f)},
        {FingerEvent(SDL_FINGERUP, 42, 0.5f, 0.75f)}},
       {"down held p=200,400 mx=0 [0 began 200,400 d0,0]", "held p=400,400 mx=200 [0 moved 400,400 d200,0]",
        "up p=400,400 mx=0 [0 ended 400,400 d0,0]"}},
      {"the mouse events SDL makes of touches, and other buttons, are no pointer",
       {{MouseMotion(100, 200, SDL_TOUCH_MOUSEID),
         MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
         MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200, SDL_BUTTON_RIGHT)}},
       {"p=0,0 mx=0"}},
      {"the game's keys go down once a press; repeats and other keys are dropped",
       {{KeyDown(SDL_SCANCODE_UP), KeyDown(SDL_SCANCODE_SPACE), KeyDown(SDL_SCANCODE_T),
         KeyDown(SDL_SCANCODE_H), KeyDown(SDL_SCANCODE_ESCAPE), KeyDown(SDL_SCANCODE_A),
         KeyDown(SDL_SCANCODE_T, true)},
        {}},
       {"p=0,0 mx=0 UpArrow Space T H Escape", "p=0,0 mx=0"}},
      {"losing focus lets the held finger go",
       {{FingerEvent(SDL_FINGERDOWN, 3, 0.5f, 0.5f)}, {FocusLost()}},
       {"down held p=400,800 mx=0 [0 began 400,800 d0,0]", "up p=400,800 mx=0 [0 canceled 400,800 d0,0]"}},
      {"a touch comes once, though SDL also sends it as mouse events (before the finger's down)",
       {{MouseMotion(100, 600, SDL_TOUCH_MOUSEID),
         MouseButton(SDL_MOUSEBUTTONDOWN, 100, 600, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
         FingerEvent(SDL_FINGERDOWN, 9, 0.25f, 0.75f)},
        {FingerEvent(SDL_FINGERMOTION, 9, 0.5f, 0.75f), MouseMotion(200, 600, SDL_TOUCH_MOUSEID)},
        {MouseButton(SDL_MOUSEBUTTONUP, 200, 600, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
         FingerEvent(SDL_FINGERUP, 9, 0.5f, 0.75f)}},
       {"down held p=200,400 mx=0 [0 began 200,400 d0,0]", "held p=400,400 mx=200 [0 moved 400,400 d200,0]",
        "up p=400,400 mx=0 [0 ended 400,400 d0,0]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointerMapper mapper;
    std::vector<std::string> got;
    for (const std::vector<SDL_Event>& frame : c.frames) {
      for (const SDL_Event& e : frame) FeedEvent(e, size, mapper);
      InputState in;
      mapper.BuildFrame(in);
      got.push_back(spindle::testing::Summary(in));
    }
    EXPECT_EQ(got, c.expect);
  }
}

// Each SDL event on its own, on a window with nothing held: whether it takes the window away
// from the player (the game pauses and goes silent) or brings it back, and the frame it gives.
TEST(DesktopInput, WhatEachSdlEventGives) {
  const WindowSize size{400, 800, 800, 1600};
  using P = WindowPresence;
  const std::string nothing = "p=0,0 mx=0";
  struct Case {
    const char* name;
    SDL_Event event;
    WindowPresence presence;
    std::string frame;
  } cases[] = {
      {"focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST), P::Away, nothing},
      {"minimised", Window(SDL_WINDOWEVENT_MINIMIZED), P::Away, nothing},
      {"hidden", Window(SDL_WINDOWEVENT_HIDDEN), P::Away, nothing},
      {"focus gained", Window(SDL_WINDOWEVENT_FOCUS_GAINED), P::Back, nothing},
      {"restored", Window(SDL_WINDOWEVENT_RESTORED), P::Back, nothing},
      {"shown", Window(SDL_WINDOWEVENT_SHOWN), P::Back, nothing},
      {"uncovered", Window(SDL_WINDOWEVENT_EXPOSED), P::Unchanged, nothing},
      {"moved", Window(SDL_WINDOWEVENT_MOVED), P::Unchanged, nothing},
      {"resized", Window(SDL_WINDOWEVENT_RESIZED), P::Unchanged, nothing},
      {"Up", KeyDown(SDL_SCANCODE_UP), P::Unchanged, nothing + " UpArrow"},
      {"Space", KeyDown(SDL_SCANCODE_SPACE), P::Unchanged, nothing + " Space"},
      {"T", KeyDown(SDL_SCANCODE_T), P::Unchanged, nothing + " T"},
      {"H", KeyDown(SDL_SCANCODE_H), P::Unchanged, nothing + " H"},
      {"Escape", KeyDown(SDL_SCANCODE_ESCAPE), P::Unchanged, nothing + " Escape"},
      {"Escape held (a repeat)", KeyDown(SDL_SCANCODE_ESCAPE, true), P::Unchanged, nothing},
      {"Escape let go", KeyUp(SDL_SCANCODE_ESCAPE), P::Unchanged, nothing},
      {"a key the game has no use for", KeyDown(SDL_SCANCODE_A), P::Unchanged, nothing},
      {"the left button", MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200), P::Unchanged,
       "down held p=200,1200 mx=0 [0 began 200,1200 d0,0]"},
      {"the mouse moved", MouseMotion(100, 200), P::Unchanged, "p=200,1200 mx=200"},
      {"the right button", MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200, SDL_BUTTON_RIGHT), P::Unchanged,
       nothing},
      {"a touch's mouse press",
       MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), P::Unchanged, nothing},
      {"a touch's mouse move", MouseMotion(100, 200, SDL_TOUCH_MOUSEID), P::Unchanged, nothing},
      {"a finger down", FingerEvent(SDL_FINGERDOWN, 5, 0.25f, 0.75f), P::Unchanged,
       "down held p=200,400 mx=0 [0 began 200,400 d0,0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PresenceOf(c.event), c.presence);
    PointerMapper mapper;
    FeedEvent(c.event, size, mapper);
    InputState in;
    mapper.BuildFrame(in);
    EXPECT_EQ(spindle::testing::Summary(in), c.frame);
  }
}

// The window host's whole input path on the real game: SDL's mouse events through FeedEvent
// and the mapper into the runner's frame (which applies the click rule), as the host does.
class DesktopPlayTest : public spindle::testing::DriverTest {
 protected:
  void Step(std::vector<SDL_Event> events = {}) {
    World& w = GameWorld();
    const int wide = static_cast<int>(w.screenSize.x), high = static_cast<int>(w.screenSize.y);
    for (const SDL_Event& e : events)
      TakeEvent(e, WindowSize{wide, high, wide, high}, mapper, driver->game());
    mapper.BuildFrame(w.input());
    driver->game().Step();
  }
  void Wait(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) Step();
  }
  // Where the driver says something is, as the window reports it (points, y down).
  glm::ivec2 WindowPoint(const json& where) {
    return {static_cast<int>(std::lround(where["center"][0].get<float>())),
            static_cast<int>(std::lround(GameWorld().screenSize.y - where["center"][1].get<float>()))};
  }
  void Click(glm::ivec2 p) {
    Step({MouseMotion(p.x, p.y), MouseButton(SDL_MOUSEBUTTONDOWN, p.x, p.y)});
    Step({MouseButton(SDL_MOUSEBUTTONUP, p.x, p.y)});
  }
  /// A fresh launch, and its first level started with the mouse as a player starts it.
  void StartLevelWithTheMouse() {
    Launch(json::array({spindle::testing::LevelJson()}));
    Click(WindowPoint(Cmd({{"cmd", "locate"}, {"name", "PlayButton"}})));
    Wait(0.3f);
    ASSERT_TRUE(State()["screens"]["LevelsScreen"].get<bool>());
    Click(WindowPoint(Cmd({{"cmd", "locate"}, {"level", 0}})));
    Wait(4.5f);
    ASSERT_TRUE(State()["flags"]["gameState"].get<bool>()) << "pointer input should be open";
  }
  PointerMapper mapper;
};

TEST_F(DesktopPlayTest, ALevelIsStartedAndPlayedWithTheMouse) {
  ASSERT_NO_FATAL_FAILURE(StartLevelWithTheMouse());
  // Drag a sphere on the camera's side one neighbour to the right.
  const glm::ivec2 from = WindowPoint(Cmd({{"cmd", "locate"}, {"row", 5}, {"col", 0}}));
  Step({MouseMotion(from.x, from.y), MouseButton(SDL_MOUSEBUTTONDOWN, from.x, from.y)});
  for (int i = 1; i <= 4; ++i) Step({MouseMotion(from.x + 20 * i, from.y)});
  Step({MouseButton(SDL_MOUSEBUTTONUP, from.x + 80, from.y)});
  Wait(0.5f);
  EXPECT_EQ(State()["moveCount"].get<int>(), 1);
}
// A level being played pauses when the window is taken away, and stays paused when it comes
// back, until the player resumes it.
TEST_F(DesktopPlayTest, AWindowTakenAwayPausesTheLevel) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    bool paused;
  } cases[] = {
      {"minimised", {Window(SDL_WINDOWEVENT_MINIMIZED)}, true},
      {"focus lost", {Window(SDL_WINDOWEVENT_FOCUS_LOST)}, true},
      {"hidden", {Window(SDL_WINDOWEVENT_HIDDEN)}, true},
      {"minimised, then restored and focused",
       {Window(SDL_WINDOWEVENT_MINIMIZED), Window(SDL_WINDOWEVENT_RESTORED),
        Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
       true},
      {"restored and focused, never away",
       {Window(SDL_WINDOWEVENT_RESTORED), Window(SDL_WINDOWEVENT_FOCUS_GAINED),
        Window(SDL_WINDOWEVENT_SHOWN)},
       false},
      {"uncovered, moved, resized",
       {Window(SDL_WINDOWEVENT_EXPOSED), Window(SDL_WINDOWEVENT_MOVED), Window(SDL_WINDOWEVENT_RESIZED)},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mapper = PointerMapper();
    ASSERT_NO_FATAL_FAILURE(StartLevelWithTheMouse());
    ASSERT_TRUE(State()["screens"]["PauseButton"].get<bool>()) << "the level offers its pause";
    Step(c.events);
    Step();
    EXPECT_EQ(State()["flags"]["paused"].get<bool>(), c.paused);
    EXPECT_EQ(State()["screens"]["PausePanel"].get<bool>(), c.paused);
  }
}
#endif  // SPINDLE_DESKTOP_SDL_INPUT

}  // namespace
}  // namespace spindle::desktop
