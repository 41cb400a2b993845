// The driver's protocol: one command line in, one answer out; launching, stepping frames,
// the pointer and keys, taps, calls and where things are on screen.
#include "hosts/headless/driver.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <new>
#include <set>

#include "game/control/board_controller.h"
#include "game/control/debug_keys.h"
#include "game/play/play_state.h"
#include "game/view/interstitial.h"
#include "game/view/level_select.h"
#include "game/view/move_hint.h"
#include "game/view/screens.h"
#include "hosts/headless/bot.h"
#include "hosts/headless/driver_support.h"
#include "platform/json.h"

namespace spindle {

using namespace driver;

namespace {

// The answer line. Texts from outside (a parse error quoting half a character, a level file's
// bytes in a log line) may not be valid UTF-8: bad bytes become U+FFFD instead of a throw.
std::string Answer(const json& answer) { return answer.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string ErrorAnswer(const std::string& why) { return Answer(json{{"error", why}}); }

/// Where something is on screen (pixels, origin bottom-left), for hosts whose input is real
/// touches: `name` (an active UI object), `level` (level button I) or `row` and `col` (a sphere,
/// with whether the pointer ray through its centre hits it first).
json Locate(World& w, BoardController* sm, const json& cmd) {
  auto rect = [](const GameObject& o) {
    const ScreenRect r = ScreenRectOf(o);
    return json{
        {"ok", true}, {"min", Vec(r.min)}, {"max", Vec(r.max)}, {"center", Vec((r.min + r.max) * 0.5f)}};
  };
  if (cmd.contains("level")) {
    const int index = Int(cmd, "level");
    const LevelSelect* list = LevelListOf(sm);
    GameObject* content = list ? list->contentParent.Get() : nullptr;
    GameObject* b = content && content->activeInHierarchy() && index >= 0 && index < content->childCount()
                        ? content->GetChild(index)
                        : nullptr;
    if (!b || b->destroyPending()) Fail("no level button " + std::to_string(index) + " on screen");
    return rect(*b);
  }
  if (cmd.contains("name")) {
    if (!cmd["name"].is_string()) Fail("\"name\" must be a string");
    const std::string target = cmd["name"].get<std::string>();
    for (GameObject* r : w.Roots())
      if (GameObject* o = FindAny(r, target, true))
        if (o->activeInHierarchy() && o->GetComponent<RectTransform>()) return rect(*o);
    Fail("no active UI object named " + target);
  }
  if (!sm) Fail("no board in this scene");
  const int row = Int(cmd, "row"), col = Int(cmd, "col");
  GameObject* sphere = SphereAt(*sm, row, col);
  if (!sphere) Fail("no sphere filed at row " + std::to_string(row) + ", col " + std::to_string(col));
  Camera* cam = Camera::Main(w);
  if (!cam) Fail("no camera");
  const glm::vec3 s = cam->WorldToScreenPoint(sphere->position());
  const glm::vec2 p{s.x, s.y};
  return json{{"ok", true}, {"center", Vec(p)}, {"depth", s.z}, {"visible", sm->IsTouchable(*sphere)}};
}

/// The swap the game's hint would show on the board as it stands, and whether it is on show.
json Hint(BoardController* sm) {
  if (!sm) Fail("no board in this scene");
  const MoveHint* hint = sm->GetComponent<MoveHint>();
  const bool shown = hint && hint->shown();
  const std::optional<HintMove> move = ChooseHint(*sm);
  if (!move) return json{{"ok", true}, {"none", true}, {"shown", shown}};
  json answer = {{"ok", true},       {"row", move->row},         {"col", move->col},
                 {"dir", move->dir}, {"visible", move->visible}, {"shown", shown}};
  if (!move->visible) answer["orbit"] = move->orbit > 0 ? "right" : "left";
  return answer;
}

}  // namespace

Driver::Driver(HeadlessOptions defaults, ServicesFor services)
    : defaults_(std::move(defaults)), services_(std::move(services)) {
  game_ = std::make_unique<HeadlessGame>(defaults_, services_(defaults_));
}

Driver::~Driver() = default;

std::string CommandTooLongAnswer() { return R"({"error":"the command is longer than 2097152 bytes"})"; }

bool ReadCommandLine(std::istream& in, std::string& line) {
  line.clear();
  std::streambuf* buf = in.rdbuf();
  for (bool any = false;; any = true) {
    const int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      return any;
    }
    if (c == '\n') return true;
    if (line.size() <= kCommandMaxBytes) line.push_back(static_cast<char>(c));
  }
}

std::string Driver::Handle(const std::string& line) {
  // The library copies and writes values recursively: a command nested without end would
  // exhaust the stack after it was read.
  if (line.size() > kCommandMaxBytes) return CommandTooLongAnswer();
  if (NestsDeeperThan(line, kRecordMaxDepth))
    return ErrorAnswer(std::string("the command is ") + kTooDeepText);
  json cmd;
  try {
    cmd = ParseJsonOrThrow(line);
  } catch (const json::exception& e) {
    return ErrorAnswer(std::string("malformed command: ") + e.what());
  } catch (const std::bad_alloc&) {
    return ErrorAnswer(std::string("the command cannot be read: ") + kOutOfMemoryText);
  }
  return Answer(Command(cmd));
}

json Driver::Command(const json& cmd) {
  try {
    if (!cmd.is_object() || !cmd.contains("cmd") || !cmd["cmd"].is_string())
      return json{{"error", "a command is an object with a string \"cmd\""}};
    return Dispatch(cmd);
  } catch (const CommandError& e) {
    return json{{"error", e.message}};
  } catch (const std::exception& e) {
    return json{{"error", std::string("command failed: ") + e.what()}};
  }
}

json Driver::StateOf(const json& fields) {
  if (!fields.is_array()) Fail("\"fields\" is a list of state parts");
  std::set<std::string> only;
  for (const json& f : fields) {
    const std::vector<std::string>& known = StateFields();
    if (!f.is_string() || std::find(known.begin(), known.end(), f.get<std::string>()) == known.end()) {
      std::string list;
      for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
      Fail("unknown state part " + f.dump() + "; the parts are " + list);
    }
    only.insert(f.get<std::string>());
  }
  return State(&only);
}

void Driver::NewGame(const json& cmd) {
  HeadlessOptions o = defaults_;
  if (cmd.contains("seed")) {
    const json& seed = cmd["seed"];
    // Whole numbers from 0 to 2^64 - 1; a double's integers up to 2^53 too.
    if (seed.is_number_unsigned())
      o.seed = seed.get<uint64_t>();
    else if (seed.is_number_integer() && seed.get<int64_t>() >= 0)
      o.seed = static_cast<uint64_t>(seed.get<int64_t>());
    else if (const double v = Checked(seed, "\"seed\"", kSeeds); v == std::floor(v))
      o.seed = static_cast<uint64_t>(v);
    else
      Fail("\"seed\" must be a whole number");
  }
  auto text = [&](const char* key) {
    if (!cmd[key].is_string()) Fail(std::string("\"") + key + "\" must be a file name");
    return cmd[key].get<std::string>();
  };
  if (cmd.contains("levels")) o.levelsFile = text("levels");
  if (cmd.contains("levelsText")) {
    if (!cmd["levelsText"].is_string()) Fail("\"levelsText\" must be the level file's text");
    if (cmd.contains("levels")) Fail("\"levels\" and \"levelsText\" both give the level file; give one");
    o.levelsFile.reset();  // in place of the file the driver was started with
    o.levelsText = cmd["levelsText"].get<std::string>();
  }
  if (cmd.contains("settings")) o.settingsFile = text("settings");
  if (cmd.contains("dt")) o.dt = Number(cmd, "dt", kFrameTimes);
  if (cmd.contains("guide")) {
    if (!cmd["guide"].is_boolean()) Fail("\"guide\" must be true or false");
    o.guide = cmd["guide"].get<bool>();
  }
  if (cmd.contains("reshuffle")) {
    if (!cmd["reshuffle"].is_boolean()) Fail("\"reshuffle\" must be true or false");
    o.reshuffle = cmd["reshuffle"].get<bool>();
  }
  pointer_ = Pointer{};
  game_.reset();  // the old world goes before the new launch, as a process would
  game_ = std::make_unique<HeadlessGame>(o, services_(o));
}

void Driver::Frame() {
  InputState& in = game_->world().input();
  in.pointer = pointer_.pos;
  in.buttonDown = pointer_.down;
  in.buttonUp = pointer_.up;
  in.buttonHeld = pointer_.held;
  in.mouseX = pointer_.delta.x;
  in.touches.clear();
  if (pointer_.held || pointer_.up)
    in.touches.push_back(Touch{0, pointer_.pos, pointer_.delta, pointer_.phase});
  game_->Step();
  pointer_.down = pointer_.up = false;
  pointer_.delta = {0.0f, 0.0f};
  pointer_.phase = TouchPhase::Stationary;
}

void Driver::PointerTo(glm::vec2 p) {
  pointer_.delta += p - pointer_.pos;
  pointer_.pos = p;
  pointer_.phase = TouchPhase::Moved;
}

json Driver::Dispatch(const json& cmd) {
  const std::string name = cmd["cmd"].get<std::string>();
  // `new` replaces the world, so every use reads it afresh.
  auto advanced = [&] {
    const World& now = game_->world();
    return json{{"ok", true}, {"frame", now.frame()}, {"time", now.time()}};
  };

  if (name == "new") {
    NewGame(cmd);
    return advanced();
  }
  if (name == "advance") {
    int frames = 0;
    if (cmd.contains("frames")) {
      frames = Int(cmd, "frames", kFrameCounts);
    } else if (cmd.contains("seconds")) {
      const double dt = game_->options().dt;
      const double seconds = Checked(cmd["seconds"], "\"seconds\"", {0.0, kFrameCounts.hi * dt});
      frames = static_cast<int>(std::clamp(std::ceil(seconds / dt - 1e-6), 0.0, kFrameCounts.hi));
    } else {
      Fail("advance needs \"seconds\" or \"frames\"");
    }
    for (int i = 0; i < frames; ++i) Frame();
    return advanced();
  }
  if (name == "state") return cmd.contains("fields") ? StateOf(cmd["fields"]) : State();
  if (name == "hash") return json{{"ok", true}, {"hash", Hash()}, {"frame", game_->world().frame()}};
  if (name == "log") {
    json lines = json::array();
    for (const LogLine& l : game_->world().log.Take())
      lines.push_back({{"level", l.level == LogLine::Level::Error ? "error" : "info"}, {"text", l.text}});
    return json{{"lines", lines}};
  }
  if (name == "press" || name == "move" || name == "release") {
    const glm::vec2 p{Number(cmd, "x"), Number(cmd, "y")};
    if (name == "press") {
      pointer_.pos = p;
      pointer_.delta = {0, 0};
      pointer_.held = pointer_.down = true;
      pointer_.phase = TouchPhase::Began;
    } else if (name == "move") {
      PointerTo(p);
    } else {
      PointerTo(p);
      pointer_.held = false;
      pointer_.up = true;
      pointer_.phase = TouchPhase::Ended;
    }
    Frame();
    return advanced();
  }
  if (name == "key") {
    static const std::map<std::string, Key> keys = {{"UpArrow", Key::UpArrow},
                                                    {"Space", Key::Space},
                                                    {"T", Key::T},
                                                    {"H", Key::H},
                                                    {"Escape", Key::Escape}};
    auto it =
        cmd.contains("key") && cmd["key"].is_string() ? keys.find(cmd["key"].get<std::string>()) : keys.end();
    if (it == keys.end()) Fail("key must be one of UpArrow, Space, T, H, Escape");
    game_->world().input().keyDown[static_cast<int>(it->second)] = true;
    Frame();
    return advanced();
  }
  if (name == "swipe") return Swipe(cmd);
  if (name == "drag") {
    const int frames = cmd.contains("frames") ? Int(cmd, "frames", {1, 100000}) : 10;
    return Drag(Point(cmd.value("from", json()), "from"), Point(cmd.value("to", json()), "to"), frames);
  }
  if (name == "tap" || name == "tap_level") return Tap(cmd);
  if (name == "call") {
    if (!cmd.contains("method") || !cmd["method"].is_string()) Fail("call needs a string \"method\"");
    if (cmd["method"] == "OnLevelButtonClicked") {
      // The click handler of a level button, also for a locked one (whose button takes no clicks).
      BoardController* c = game_->controller();
      Screens* screens = c ? c->screens.Get() : nullptr;
      if (!screens) Fail("no level list");
      screens->OnLevelButtonClicked(Int(cmd, "index"));
      c->Present();
      return json{{"ok", true}, {"frame", game_->world().frame()}};
    }
    return Call(cmd["method"].get<std::string>());
  }
  if (name == "host_pause") {
    // What the page does when it is hidden and the window when it is minimised or loses focus.
    const bool paused = game_->Pause();
    return json{{"ok", true}, {"paused", paused}};
  }
  if (name == "set_tags") return SetTags(cmd);
  if (name == "set") return SetField(cmd);
  if (name == "locate") return Locate(game_->world(), game_->controller(), cmd);
  if (name == "hint") return Hint(game_->controller());
  Fail("unknown command: " + name);
}

json Driver::Drag(glm::vec2 from, glm::vec2 to, int frames) {
  pointer_.pos = from;
  pointer_.delta = {0, 0};
  pointer_.held = pointer_.down = true;
  pointer_.phase = TouchPhase::Began;
  Frame();
  for (int i = 1; i <= frames; ++i) {
    PointerTo(from + (to - from) * (static_cast<float>(i) / frames));
    Frame();
  }
  pointer_.held = false;
  pointer_.up = true;
  pointer_.phase = TouchPhase::Ended;
  Frame();
  return json{{"ok", true}, {"from", Vec(from)}, {"to", Vec(to)}, {"frame", game_->world().frame()}};
}

json Driver::Swipe(const json& cmd) {
  BoardController* sm = game_->controller();
  if (!sm) Fail("no board in this scene");
  const int row = Int(cmd, "row"), col = Int(cmd, "col");
  const std::string dir = cmd.value("dir", "");
  const float pixels = cmd.contains("pixels") ? Number(cmd, "pixels") : 80.0f;
  const std::optional<glm::vec2> drag = SwipeVector(dir, pixels);
  if (!drag) Fail("dir must be left, right, up or down");
  const glm::vec2 d = *drag;
  GameObject* sphere = SphereAt(*sm, row, col);
  if (!sphere) Fail("no sphere filed at row " + std::to_string(row) + ", col " + std::to_string(col));
  Camera* cam = Camera::Main(game_->world());
  if (!cam) Fail("no camera");
  const glm::vec3 s = cam->WorldToScreenPoint(sphere->position());
  const glm::vec2 from{s.x, s.y};
  if (!sm->IsTouchable(*sphere))
    Fail("the sphere at row " + std::to_string(row) + ", col " + std::to_string(col) + " is not on screen");
  return Drag(from, from + d, 4);
}

json Driver::Tap(const json& cmd) {
  World& w = game_->world();
  Button* button = nullptr;
  if (cmd["cmd"] == "tap_level") {
    const int index = Int(cmd, "index");
    LevelSelect* list = LevelListOf(game_->controller());
    GameObject* b = list ? list->TurnToLevelButton(index) : nullptr;
    if (!b) Fail("no level button " + std::to_string(index) + " on screen");
    button = b->GetComponent<Button>();
  } else if (cmd.contains("name")) {
    if (!cmd["name"].is_string()) Fail("\"name\" must be a string");
    const std::string target = cmd["name"].get<std::string>();
    for (GameObject* r : w.Roots())
      if (GameObject* o = FindAny(r, target, true))
        if (o->activeInHierarchy() && o->GetComponent<Button>()) {
          button = o->GetComponent<Button>();
          break;
        }
    if (!button) Fail("no active button named " + target);
  } else {
    const glm::vec2 at{Number(cmd, "x"), Number(cmd, "y")};
    button = ButtonAt(w, at);
    // No button there: a finger's tap on the game (a sphere lifts, or swaps with the one a tap
    // lifted), a press and a release at the point in two frames.
    if (!button) {
      Drag(at, at, 0);
      return json{{"ok", true}, {"button", nullptr}, {"frame", game_->world().frame()}};
    }
  }
  if (!button || !button->Click()) Fail("the button is not interactable");
  const std::string pressed = button->gameObject()->name;
  // What the click began (a level change's fade, say) shows in the answer's state at once, as
  // after a call.
  if (BoardController* c = game_->controller()) c->Present();
  return json{{"ok", true}, {"button", pressed}};
}

namespace {

/// What a `call` acts on.
struct CallTarget {
  World& world;
  BoardController& controller;
  play::PlayState& play;
  Screens* screens;
};

/// The screens' buttons `call` presses, by name.
struct ScreenButton {
  const char* name;
  void (Screens::*press)();
};
constexpr ScreenButton kScreenButtons[] = {
    {"PlayButton", &Screens::PlayButton},   {"LevelsNext", &Screens::LevelsNext},
    {"PlayAgain", &Screens::PlayAgain},     {"NextLevel", &Screens::NextLevel},
    {"HomeButton", &Screens::HomeButton},   {"RecordsButton", &Screens::RecordsButton},
    {"RecordsBack", &Screens::RecordsBack}, {"LevelsBack", &Screens::LevelsBack},
};

/// The other methods `call` knows, by name.
struct Method {
  const char* name;
  void (*run)(CallTarget&);
};
constexpr Method kMethods[] = {
    {"CheckAllMatches", [](CallTarget& t) { t.play.match.CheckAllMatches(); }},
    {"CheckRows", [](CallTarget& t) { CheckRows(t.controller); }},
    {"RowChecker", [](CallTarget& t) { t.play.match.RowChecker(); }},
    {"ClearGrid", [](CallTarget& t) { t.play.match.ClearGrid(); }},
    {"ShowFade", [](CallTarget& t) { t.play.StartLevelChange(); }},
    {"CreateNewGrid", [](CallTarget& t) { t.play.match.StartNewBoard(); }},
    {"AssignSphereColors", [](CallTarget& t) { t.play.match.AssignColors(); }},
    {"ResetButton", [](CallTarget& t) { t.world.LoadScene(0); }},
    {"RemoveDuplicates", [](CallTarget& t) { t.play.match.RemoveDuplicates(); }},
    {"ShowInterstitialAd",
     [](CallTarget& t) {
       if (Interstitial* ad = t.screens ? t.screens->ad.Get() : nullptr) ad->ShowInterstitialAd();
     }},
};

}  // namespace

json Driver::Call(const std::string& method) {
  World& w = game_->world();
  BoardController* c = game_->controller();
  if (!c || !c->play) Fail("no board in this scene");
  CallTarget target{w, *c, *c->play, c->screens.Get()};
  const auto button = std::find_if(std::begin(kScreenButtons), std::end(kScreenButtons),
                                   [&](const ScreenButton& b) { return method == b.name; });
  const auto it = std::find_if(std::begin(kMethods), std::end(kMethods),
                               [&](const Method& m) { return method == m.name; });
  if (button != std::end(kScreenButtons)) {
    if (target.screens) (target.screens->*(button->press))();
  } else if (it != std::end(kMethods)) {
    it->run(target);
  } else {
    Fail("unknown method: " + method);
  }
  c->Present();
  return json{{"ok", true}, {"frame", w.frame()}};
}

std::optional<glm::vec2> SwipeVector(const std::string& dir, float pixels) {
  if (dir == "left") return glm::vec2{-pixels, 0.0f};
  if (dir == "right") return glm::vec2{pixels, 0.0f};
  if (dir == "up") return glm::vec2{0.0f, pixels};
  if (dir == "down") return glm::vec2{0.0f, -pixels};
  return std::nullopt;
}

}  // namespace spindle
