// The browser host: a WebGL2 canvas, the frame loop on requestAnimationFrame, touch, mouse
// and keys from html5.h, Web Audio and localStorage. The game is the driver's own game, so
// `window.spindle.command(...)` on the page drives the very game the player sees.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/view/sound_settings.h"
#include "hosts/common/game_runner.h"
#include "hosts/common/pointer_mapper.h"
#include "hosts/headless/driver.h"
#include "hosts/web/embedded_assets.h"
#include "hosts/web/embedded_resources.h"
#include "hosts/web/web_services.h"
#include "platform/ads.h"
#include "platform/log.h"

#ifdef SPINDLE_WEB_RENDERER
#include "render/renderer.h"
#else
#include <GLES3/gl3.h>
#endif

namespace {

constexpr const char* kCanvas = "#canvas";

// Game error lines also go to the browser console, so a phone's remote inspector shows them;
// plain lines only with "?log" in the address (the console is slow, and a turn writes dozens):
// without it they are never made into the page's text.
// clang-format off
EM_JS(void, spindle_console, (int error, const char* text), {
  var line = "spindle: " + UTF8ToString(text);
  if (error)
    console.error(line);
  else
    console.info(line);
});
EM_JS(int, spindle_log_asked, (), {
  return new URLSearchParams(window.location.search).has("log") ? 1 : 0;
});
// clang-format on

// The canvas's size, as the page reports it when it changes (page.js): the game's screen in
// pixels, the drawing buffer's pixels and its CSS box.
struct CanvasSize {
  int screenWidth = 1, screenHeight = 1;
  int bufferWidth = 1, bufferHeight = 1;
  double cssWidth = 1, cssHeight = 1;
} g_canvasSize;

// clang-format off
// The player's system asks for less motion (a setting of the phone or the desktop).
EM_JS(int, spindle_prefers_reduced_motion, (), {
  try {
    return window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches ? 1 : 0;
  } catch (e) {
    return 0;
  }
});
EM_JS(void, spindle_page_event, (const char* name, const char* detail), {
  // Quoted names: the optimiser renames every property it sees written only inside the code.
  var on = Module["onSpindleEvent"];
  if (on) on(UTF8ToString(name), UTF8ToString(detail));
});
// clang-format on

class WebHost {
 public:
  WebHost()
      : settings_(std::make_shared<spindle::web::WebSettingsStore>(storage_)),
        logInfo_(spindle_log_asked() != 0) {
    // A player who never chose starts with the system's choice; it is kept with the next save.
    if (!settings_->HasKey(spindle::kReducedMotionKey))
      settings_->SetInt(spindle::kReducedMotionKey, spindle_prefers_reduced_motion());
  }

  /// The game itself: the scene built and launched (its first frame runs in the frame loop).
  void StartGame() {
    spindle::HeadlessOptions options;
    options.seed = static_cast<uint64_t>(emscripten_get_now() * 1000.0);
    options.guide = true;       // a player's first level shows how to play
    options.debugKeys = false;  // a player's page: no debug keys
    driver_ = std::make_unique<spindle::Driver>(
        options, [this](const spindle::HeadlessOptions& o) { return Services(o); });
  }

  /// The WebGL2 context, and the renderer's shaders sent to the compiler: the game is built and
  /// its first frame run while they compile, and the first drawing waits for them.
  bool StartGraphics(std::string* error) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    // The page has made this context already (page.js, with the drawing buffer's size and its
    // multisampling), and the browser hands that one back; these stand for a page that did not.
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_TRUE;
    attrs.premultipliedAlpha = EM_TRUE;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
    // The renderer needs nothing beyond WebGL2 itself, and switching on every extension the
    // browser offers costs a fifth of a second before the first frame on some (one request to
    // the GPU process each).
    attrs.enableExtensionsByDefault = EM_FALSE;
    context_ = emscripten_webgl_create_context(kCanvas, &attrs);
    if (context_ <= 0) {
      *error = "WebGL2 is not available";
      return false;
    }
    emscripten_webgl_make_context_current(context_);
    emscripten_get_canvas_element_size(kCanvas, &bufferWidth_, &bufferHeight_);  // as the page made it
    return PrepareRenderer(false, error);
  }

  void InstallCallbacks() {
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &WebHost::OnTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &WebHost::OnTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &WebHost::OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &WebHost::OnTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &WebHost::OnMouse);
    emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, &WebHost::OnMouse);
    emscripten_set_mouseup_callback(kCanvas, this, EM_TRUE, &WebHost::OnMouse);
    emscripten_set_mouseleave_callback(kCanvas, this, EM_TRUE, &WebHost::OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebHost::OnKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebHost::OnBlur);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, &WebHost::OnVisibility);
    emscripten_set_webglcontextlost_callback(kCanvas, this, EM_TRUE, &WebHost::OnContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_TRUE, &WebHost::OnContextRestored);
  }

  /// The first frame's step, run at once: the first picture then waits for the browser's
  /// next frame only to be drawn, not to be stepped as well.
  void StepAhead() {
    Step();
    steppedAhead_ = true;
  }

  /// One browser frame; false ends the frames for good.
  bool Frame() {
    if (!steppedAhead_) Step();
    steppedAhead_ = false;
    spindle::World& world = driver_->game().world();
    // Sound waits for the second frame: none can play before the player's first touch, and the
    // music's samples are made when they first reach the page.
    if (firstFrameShown_) audio_.Tick();
    if (contextLost_) return true;
    if (!graphicsFinished_) {
      std::string error;
      if (!PrepareRenderer(true, &error)) {
        spindle_page_event("fatal", error.c_str());
        return false;
      }
      graphicsFinished_ = true;
    }
    Draw(world);
    if (!firstFrameShown_) {
      firstFrameShown_ = true;
      spindle_page_event("firstframe", "");
    }
    return true;
  }

  /// The game's part of a frame: its time, the canvas's size, this frame's input, the step.
  void Step() {
    const double now = emscripten_get_now();
    // A hidden tab stops the frames; the first frame after it must not jump the game ahead.
    const float dt =
        last_ < 0 ? 1.0f / 60.0f : static_cast<float>(std::clamp((now - last_) / 1000.0, 0.0, 0.1));
    last_ = now;
    ResizeCanvas();
    spindle::GameRunner& game = driver_->game();
    SizeWorld(game.world());
    input_.BuildFrame(frameInput_);
    game.Frame(dt, frameInput_);
  }

  /// Room for the next command's `bytes` bytes of text, or null for a command longer than
  /// the driver reads (Command then answers so).
  char* CommandRoom(double bytes) {
    tooLong_ = !(bytes >= 0 && bytes <= static_cast<double>(spindle::kCommandMaxBytes));
    line_.assign(tooLong_ ? 0 : static_cast<size_t>(bytes), '\0');
    return tooLong_ ? nullptr : line_.data();
  }

  /// The command written into the room → its JSON answer.
  const std::string& Command() {
    // Driver commands that step frames read the screen size, so it is current here too.
    SizeWorld(driver_->game().world());
    answer_ = tooLong_ ? spindle::CommandTooLongAnswer() : driver_->Handle(line_);
    // A `new` made a new world, laid out for the canvas too.
    SizeWorld(driver_->game().world());
    std::string().swap(line_);  // a long command's text is not kept
    return answer_;
  }

  /// Heap bytes the game holds: what the world keeps to reuse and the renderer's frame lists go
  /// back to the heap first, as they come and go with what was played and drawn last.
  double MemoryBytes() {
    driver_->game().world().ReleaseKeptStorage();
#ifdef SPINDLE_WEB_RENDERER
    if (renderer_) renderer_->ReleaseFrameStorage();
#endif
    return static_cast<double>(mallinfo().uordblks);
  }

 private:
  /// Starts the renderer (the font read, the shaders sent to the compiler), or with `finish`
  /// completes the one started; on failure the renderer is gone and `error` says why.
  bool PrepareRenderer(bool finish, std::string* error) {
#ifdef SPINDLE_WEB_RENDERER
    if (!finish) {
      if (!font_) {
        std::string why;
        font_ =
            spindle::render::DecodeFontAtlas(spindle::web::kFontAtlas, spindle::web::kFontAtlasSize, &why);
        if (!font_) {
          *error = "the font atlas is damaged: " + why;
          return false;
        }
      }
      renderer_ = std::make_unique<spindle::Renderer>(*font_);
    }
    if (!renderer_ || !(finish ? renderer_->Init(error) : renderer_->Start(error))) {
      renderer_.reset();
      return false;
    }
#else
    (void)finish;
    (void)error;
#endif
    return true;
  }

  void Draw(const spindle::World& world) {
#ifdef SPINDLE_WEB_RENDERER
    if (renderer_) renderer_->Draw(world, bufferWidth_, bufferHeight_);
#else
    (void)world;
    glViewport(0, 0, bufferWidth_, bufferHeight_);
    glClearColor(0.05f, 0.07f, 0.13f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
#endif
  }

  /// The page's services for a launch: the embedded assets, localStorage, Web Audio and the
  /// console. A `new` with a settings file keeps the page's storage.
  spindle::RunnerServices Services(const spindle::HeadlessOptions& o) {
    spindle::RunnerServices s;
    s.resources = std::make_shared<spindle::web::EmbeddedResources>(o.levelsFile.has_value());
    if (o.levelsText) s.resources = std::make_shared<spindle::WithLevelsText>(*o.levelsText, s.resources);
    s.audio = std::shared_ptr<spindle::IAudio>(&audio_, [](spindle::IAudio*) {});  // the page's own
    s.haptics = std::make_shared<spindle::web::WebHaptics>();
    s.logSink = [info = logInfo_](const spindle::LogLine& l) {
      const bool error = l.level == spindle::LogLine::Level::Error;
      if (error || info) spindle_console(error, l.text.c_str());
    };
    s.openSettings = [store = settings_](spindle::Log& log) {
      store->AttachLog(&log);
      return store;
    };
    return s;
  }

  /// Takes the canvas's size as the page last reported it, and sizes the drawing buffer to it
  /// here, in the frame that draws next (a buffer resized between frames would show blank).
  void ResizeCanvas() {
    const CanvasSize& c = g_canvasSize;
    width_ = std::max(1, c.screenWidth);
    height_ = std::max(1, c.screenHeight);
    cssWidth_ = std::max(1.0, c.cssWidth);
    cssHeight_ = std::max(1.0, c.cssHeight);
    const int w = std::max(1, c.bufferWidth), h = std::max(1, c.bufferHeight);
    if (w == bufferWidth_ && h == bufferHeight_) return;
    bufferWidth_ = w;
    bufferHeight_ = h;
    emscripten_set_canvas_element_size(kCanvas, w, h);
  }

  void SizeWorld(spindle::World& world) const {
    world.screenSize = {static_cast<float>(width_), static_cast<float>(height_)};
    world.pixelsPerPoint = static_cast<float>(height_ / cssHeight_);
  }

  /// CSS pixels from the canvas's top-left → screen pixels, origin bottom-left, y up.
  glm::vec2 ToScreen(long x, long y) const {
    const double sx = width_ / cssWidth_, sy = height_ / cssHeight_;
    return {static_cast<float>(x * sx), static_cast<float>(height_ - y * sy)};
  }

  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    using K = spindle::PointerEvent::Kind;
    auto* host = static_cast<WebHost*>(self);
    const K kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? K::Down
                   : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? K::Move
                   : type == EMSCRIPTEN_EVENT_TOUCHEND  ? K::Up
                                                        : K::Cancel;
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (!t.isChanged) continue;
      host->input_.OnPointer(
          spindle::PointerEvent::Finger(kind, t.identifier, host->ToScreen(t.targetX, t.targetY)));
    }
    // Ours alone: no scrolling, zooming, pull-to-refresh or emulated mouse events.
    return EM_TRUE;
  }

  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    using K = spindle::PointerEvent::Kind;
    auto* host = static_cast<WebHost*>(self);
    K kind = K::Move;  // with the button up, a hover
    switch (type) {
      case EMSCRIPTEN_EVENT_MOUSEDOWN:
        if (e->button != 0) return EM_FALSE;
        kind = K::Down;
        host->mouseDown_ = true;
        break;
      case EMSCRIPTEN_EVENT_MOUSEMOVE:
        break;
      case EMSCRIPTEN_EVENT_MOUSEUP:
        if (e->button != 0 || !host->mouseDown_) return EM_FALSE;
        kind = K::Up;
        host->mouseDown_ = false;
        break;
      default:  // left the canvas: a drag cannot end out there unseen
        if (!host->mouseDown_) return EM_FALSE;
        kind = K::Up;
        host->mouseDown_ = false;
        break;
    }
    host->input_.OnPointer(spindle::PointerEvent::Mouse(kind, host->ToScreen(e->targetX, e->targetY)));
    return EM_TRUE;
  }

  static EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void* self) {
    auto* host = static_cast<WebHost*>(self);
    if (e->repeat || e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE;
    spindle::Key key;
    if (!std::strcmp(e->code, "ArrowUp"))
      key = spindle::Key::UpArrow;
    else if (!std::strcmp(e->code, "Space"))
      key = spindle::Key::Space;
    else if (!std::strcmp(e->key, "t") || !std::strcmp(e->key, "T"))
      key = spindle::Key::T;
    else if (!std::strcmp(e->key, "h") || !std::strcmp(e->key, "H"))
      key = spindle::Key::H;
    else if (!std::strcmp(e->code, "Escape"))
      key = spindle::Key::Escape;
    else
      return EM_FALSE;
    host->input_.OnKey(key);
    return EM_TRUE;  // no page scroll on Space or the arrow
  }

  static EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* self) {
    auto* host = static_cast<WebHost*>(self);
    host->input_.ReleaseAll();
    host->mouseDown_ = false;
    return EM_FALSE;
  }

  // A hidden page pauses a level being played and goes silent; back in view, it shows the pause
  // panel and its sound returns.
  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    auto* host = static_cast<WebHost*>(self);
    if (e->hidden) {
      host->input_.ReleaseAll();
      host->mouseDown_ = false;
      host->driver_->game().Pause();
    }
    host->audio_.SetSuspended(e->hidden != 0);
    return EM_FALSE;
  }

  static EM_BOOL OnContextLost(int, const void*, void* self) {
    static_cast<WebHost*>(self)->contextLost_ = true;
#ifdef SPINDLE_WEB_RENDERER
    static_cast<WebHost*>(self)->renderer_.reset();  // its GL objects died with the context
#endif
    return EM_TRUE;  // ask the browser to restore it
  }

  static EM_BOOL OnContextRestored(int, const void*, void* self) {
    auto* host = static_cast<WebHost*>(self);
    std::string error;
    emscripten_webgl_make_context_current(host->context_);
    if (!host->PrepareRenderer(false, &error) || !host->PrepareRenderer(true, &error)) {
      spindle_page_event("fatal", ("The picture could not be restored: " + error).c_str());
      return EM_TRUE;
    }
    host->contextLost_ = false;
    return EM_TRUE;
  }

  spindle::web::LocalStorage storage_;
  std::shared_ptr<spindle::web::WebSettingsStore> settings_;
  std::unique_ptr<spindle::Driver> driver_;
  spindle::web::WebAudio audio_;
  spindle::PointerMapper input_;
  spindle::InputState frameInput_;
#ifdef SPINDLE_WEB_RENDERER
  std::optional<spindle::render::FontAtlas> font_;  // kept for a context that comes back
  std::unique_ptr<spindle::Renderer> renderer_;
#endif
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  const bool logInfo_;                      ///< plain log lines go to the console too ("?log")
  int width_ = 1, height_ = 1;              ///< the game's screen
  int bufferWidth_ = 0, bufferHeight_ = 0;  ///< the drawing buffer (0: not sized yet)
  double cssWidth_ = 1, cssHeight_ = 1;
  double last_ = -1;
  bool mouseDown_ = false;
  bool contextLost_ = false;
  bool firstFrameShown_ = false;
  bool steppedAhead_ = false;      ///< the coming frame's step has run
  bool graphicsFinished_ = false;  ///< the shaders StartGraphics sent off are compiled and linked
  std::string line_;               ///< the text of the command under way
  bool tooLong_ = false;
  std::string answer_;
};

WebHost* g_host = nullptr;

}  // namespace

extern "C" {

/// `window.spindle.command`, first: the heap's room for a command of `bytes` bytes of UTF-8
/// (the page writes it there, not on the stack, which a long one would overflow), or null.
EMSCRIPTEN_KEEPALIVE char* spindle_command_room(double bytes) {
  return g_host ? g_host->CommandRoom(bytes) : nullptr;
}

/// `window.spindle.command`, then: the command in the room, answered as JSON text.
EMSCRIPTEN_KEEPALIVE const char* spindle_command() {
  static const std::string notReady = R"({"error":"the game is still starting"})";
  return g_host ? g_host->Command().c_str() : notReady.c_str();
}

/// The page's report of the canvas's size (see CanvasSize); from before `main` on.
EMSCRIPTEN_KEEPALIVE void spindle_canvas_resized(int screenWidth, int screenHeight, int bufferWidth,
                                                 int bufferHeight, double cssWidth, double cssHeight) {
  g_canvasSize = {screenWidth, screenHeight, bufferWidth, bufferHeight, cssWidth, cssHeight};
}

/// Bytes of heap the game holds, for the memory check of the size and start-up script.
EMSCRIPTEN_KEEPALIVE double spindle_memory_bytes() {
  return g_host ? g_host->MemoryBytes() : static_cast<double>(mallinfo().uordblks);
}

}  // extern "C"

int main() {
  static WebHost host;
  std::string error;
  if (!host.StartGraphics(&error)) {
    spindle_page_event("fatal", error.c_str());
    return 1;
  }
  // The frames as the browser paints them (html5.h's own loop: the runtime's general main loop
  // brings full-screen, pointer-lock and preloading code the page has no use for). Asked for
  // before the game is built: the browser's next frame is then due while it is built, and the
  // first picture is drawn as soon as this returns instead of at the frame after that. (No
  // frame runs before: the browser calls back only once this has returned.)
  emscripten_request_animation_frame_loop(
      [](double, void* h) -> EM_BOOL { return static_cast<WebHost*>(h)->Frame(); }, &host);
  host.StartGame();
  host.InstallCallbacks();
  g_host = &host;
  host.StepAhead();
  spindle_page_event("ready", "");
  return 0;
}
