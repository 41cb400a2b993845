#include "hosts/headless/driver.h"

#include <cmath>
#include <functional>
#include <map>

#include "game/ads/interstitial.h"
#include "game/board/countdown_timer.h"
#include "game/board/dressing.h"
#include "game/board/swipe_match.h"
#include "game/levels/level_manager.h"
#include "game/levels/load_json_data.h"
#include "game/presentation/camera_orbit.h"
#include "game/rearrangement/rearrangement.h"
#include "game/records/game_data.h"
#include "game/startgrid/color_tools.h"
#include "game/startgrid/grid_match_fixer.h"
#include "hosts/headless/bot.h"

namespace spindle {

using nlohmann::json;

namespace {

struct CommandError {
  std::string message;
};

[[noreturn]] void Fail(const std::string& message) { throw CommandError{message}; }

json Vec(glm::vec3 v) { return json::array({v.x, v.y, v.z}); }
json Vec(glm::vec2 v) { return json::array({v.x, v.y}); }

glm::vec2 Point(const json& j, const char* what) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
    Fail(std::string(what) + " must be [x, y]");
  return {j[0].get<float>(), j[1].get<float>()};
}

float Number(const json& cmd, const char* key) {
  if (!cmd.contains(key) || !cmd[key].is_number()) Fail(std::string("\"") + key + "\" must be a number");
  return cmd[key].get<float>();
}

// The answer line. Texts from outside (a parse error quoting half a character, a level file's
// bytes in a log line) may not be valid UTF-8: bad bytes become U+FFFD instead of a throw.
std::string Answer(const json& answer) { return answer.dump(-1, ' ', false, json::error_handler_t::replace); }

json Text(const Ref<Label>& l) { return l ? json(l->text) : json(nullptr); }
json Active(const Ref<GameObject>& o) { return o ? json(o->activeSelf()) : json(nullptr); }

GameObject* SphereAt(SwipeMatch& sm, int row, int col) {
  for (int c = 0; c < sm.towerCount(); ++c) {
    GameObject* tower = sm.Tower(c);
    if (!tower) continue;
    for (int i = 0; i < tower->childCount(); ++i) {
      GameObject* child = tower->GetChild(i);
      auto* s = child->GetComponent<SphereScript>();
      if (s && s->row == row && s->col == col && !child->destroyPending()) return child;
    }
  }
  return nullptr;
}

/// set_tags kinds that make a special: "ColorBomb", "RowClearer:<colour>", "TowerClearer:<colour>".
bool IsSpecialKind(const std::string& kind) {
  return kind == "ColorBomb" || kind.rfind("RowClearer:", 0) == 0 || kind.rfind("TowerClearer:", 0) == 0;
}

/// Puts a real special in the sphere's cell, made from its template as a clearing makes it
/// (same row, col, sibling index and position), and takes the sphere away.
void PlaceSpecial(SwipeMatch& sm, GameObject* sphere, const std::string& kind) {
  SpecialKind name = SpecialKind::ColorBomb;
  LineType type = LineType::Normal;
  std::string color;
  if (kind != "ColorBomb") {
    const size_t colon = kind.find(':');
    name = SpecialKind::Enhanced;
    type = kind.compare(0, colon, "RowClearer") == 0 ? LineType::Row : LineType::Col;
    color = kind.substr(colon + 1);
    if (ColorIndexOf(color) < 0)
      Fail("a line clearer's colour is one of Red, Blue, Green, Yellow, Purple, Cyan: " + kind);
  }
  const auto* s = sphere->GetComponent<SphereScript>();
  const int row = s->row, col = s->col;
  GameObject* tower = sm.Tower(col);
  const int before = tower ? tower->childCount() : 0;
  sm.CreateSuperball(row, col, name, sphere->position(), type, color);
  if (!tower || tower->childCount() != before + 1) Fail("no special could be made for " + kind);
  GameObject* special = nullptr;
  for (int i = 0; i < tower->childCount() && !special; ++i) {
    GameObject* child = tower->GetChild(i);
    const auto* cs = child->GetComponent<SphereScript>();
    if (child != sphere && cs && cs->row == row && cs->col == col && !child->destroyPending())
      special = child;
  }
  // Overlays still riding on the sphere move to the special instead of going with it.
  for (int i = sphere->childCount() - 1; i >= 0; --i)
    if (GameObject* child = sphere->GetChild(i); special && child->GetComponent<Iceball>())
      child->SetParent(special);
  sphere->SetActive(false);
  sm.world().Destroy(sphere);
}

GameObject* FindAny(GameObject* o, const std::string& name, bool activeOnly) {
  if (activeOnly && !o->activeSelf()) return nullptr;
  if (o->name == name) return o;
  for (int i = 0; i < o->childCount(); ++i)
    if (GameObject* f = FindAny(o->GetChild(i), name, activeOnly)) return f;
  return nullptr;
}

/// Where something is on screen (pixels, origin bottom-left), for hosts whose input is real
/// touches: `name` (an active UI object), `level` (level button I) or `row` and `col` (a sphere,
/// with whether the pointer ray through its centre hits it first).
json Locate(World& w, SwipeMatch* sm, const json& cmd) {
  auto rect = [](const GameObject& o) {
    const ScreenRect r = ScreenRectOf(o);
    return json{
        {"ok", true}, {"min", Vec(r.min)}, {"max", Vec(r.max)}, {"center", Vec((r.min + r.max) * 0.5f)}};
  };
  if (cmd.contains("level")) {
    const int index = static_cast<int>(Number(cmd, "level"));
    LevelManager* lm = LevelManager::Instance.Get();
    GameObject* content = lm ? lm->contentParent.Get() : nullptr;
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
  const int row = static_cast<int>(Number(cmd, "row")), col = static_cast<int>(Number(cmd, "col"));
  GameObject* sphere = SphereAt(*sm, row, col);
  if (!sphere) Fail("no sphere filed at row " + std::to_string(row) + ", col " + std::to_string(col));
  Camera* cam = Camera::Main(w);
  if (!cam) Fail("no camera");
  const glm::vec3 s = cam->WorldToScreenPoint(sphere->position());
  const glm::vec2 p{s.x, s.y};
  const bool onScreen = s.z > 0 && p.x >= 0 && p.y >= 0 && p.x <= w.screenSize.x && p.y <= w.screenSize.y;
  const bool hit = onScreen && sm->IsVisible(*sphere);
  return json{{"ok", true}, {"center", Vec(p)}, {"depth", s.z}, {"visible", hit}};
}

}  // namespace

Driver::Driver(HeadlessOptions defaults, ServicesFor services)
    : defaults_(std::move(defaults)), services_(std::move(services)) {
  game_ = std::make_unique<HeadlessGame>(defaults_, services_(defaults_));
}

Driver::~Driver() = default;

std::string Driver::Handle(const std::string& line) {
  json cmd;
  try {
    cmd = json::parse(line);
  } catch (const json::exception& e) {
    return Answer(json{{"error", std::string("malformed command: ") + e.what()}});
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

void Driver::NewGame(const json& cmd) {
  HeadlessOptions o = defaults_;
  if (cmd.contains("seed")) o.seed = cmd["seed"].get<uint64_t>();
  if (cmd.contains("levels")) o.levelsFile = cmd["levels"].get<std::string>();
  if (cmd.contains("settings")) o.settingsFile = cmd["settings"].get<std::string>();
  if (cmd.contains("dt")) {
    o.dt = cmd["dt"].get<float>();
    if (!(o.dt > 0.0f) || o.dt > 1.0f) Fail("\"dt\" must be in (0, 1]");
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
      frames = static_cast<int>(Number(cmd, "frames"));
    } else if (cmd.contains("seconds")) {
      frames = static_cast<int>(std::ceil(Number(cmd, "seconds") / game_->options().dt - 1e-6));
    } else {
      Fail("advance needs \"seconds\" or \"frames\"");
    }
    if (frames < 0 || frames > 10'000'000) Fail("advance: frame count out of range");
    for (int i = 0; i < frames; ++i) Frame();
    return advanced();
  }
  if (name == "state") return State();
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
    static const std::map<std::string, Key> keys = {
        {"UpArrow", Key::UpArrow}, {"Space", Key::Space}, {"T", Key::T}, {"H", Key::H}};
    auto it =
        cmd.contains("key") && cmd["key"].is_string() ? keys.find(cmd["key"].get<std::string>()) : keys.end();
    if (it == keys.end()) Fail("key must be one of UpArrow, Space, T, H");
    game_->world().input().keyDown[static_cast<int>(it->second)] = true;
    Frame();
    return advanced();
  }
  if (name == "swipe") return Swipe(cmd);
  if (name == "drag") {
    const int frames = cmd.contains("frames") ? static_cast<int>(Number(cmd, "frames")) : 10;
    if (frames < 1 || frames > 100000) Fail("drag: frames out of range");
    return Drag(Point(cmd.value("from", json()), "from"), Point(cmd.value("to", json()), "to"), frames);
  }
  if (name == "tap" || name == "tap_level") return Tap(cmd);
  if (name == "call") {
    if (!cmd.contains("method") || !cmd["method"].is_string()) Fail("call needs a string \"method\"");
    if (cmd["method"] == "OnLevelButtonClicked") {
      // The click handler of a level button, also for a locked one (whose button takes no clicks).
      LevelManager* lm = LevelManager::Instance.Get();
      if (!lm) Fail("no level manager");
      lm->OnLevelButtonClicked(static_cast<int>(Number(cmd, "index")));
      return json{{"ok", true}, {"frame", game_->world().frame()}};
    }
    return Call(cmd["method"].get<std::string>());
  }
  if (name == "set_tags") return SetTags(cmd);
  if (name == "set") return SetField(cmd);
  if (name == "locate") return Locate(game_->world(), game_->board(), cmd);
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
  SwipeMatch* sm = game_->board();
  if (!sm) Fail("no board in this scene");
  const int row = static_cast<int>(Number(cmd, "row")), col = static_cast<int>(Number(cmd, "col"));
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
  const glm::vec2 screen = game_->world().screenSize;
  const bool onScreen = s.z > 0 && from.x >= 0 && from.y >= 0 && from.x <= screen.x && from.y <= screen.y;
  if (!onScreen || !sm->IsVisible(*sphere))
    Fail("the sphere at row " + std::to_string(row) + ", col " + std::to_string(col) + " is not on screen");
  return Drag(from, from + d, 4);
}

json Driver::Tap(const json& cmd) {
  World& w = game_->world();
  Button* button = nullptr;
  if (cmd["cmd"] == "tap_level") {
    const int index = static_cast<int>(Number(cmd, "index"));
    LevelManager* lm = LevelManager::Instance.Get();
    GameObject* content = lm ? lm->contentParent.Get() : nullptr;
    GameObject* b = content && content->activeInHierarchy() ? content->GetChild(index) : nullptr;
    if (!b || b->destroyPending()) Fail("no level button " + std::to_string(index) + " on screen");
    button = b->GetComponent<Button>();
  } else if (cmd.contains("name")) {
    const std::string target = cmd["name"].get<std::string>();
    for (GameObject* r : w.Roots())
      if (GameObject* o = FindAny(r, target, true))
        if (o->activeInHierarchy() && o->GetComponent<Button>()) {
          button = o->GetComponent<Button>();
          break;
        }
    if (!button) Fail("no active button named " + target);
  } else {
    button = ButtonAt(w, {Number(cmd, "x"), Number(cmd, "y")});
    if (!button) Fail("no button at that point");
  }
  if (!button || !button->Click()) Fail("the button is not interactable");
  return json{{"ok", true}, {"button", button->gameObject()->name}};
}

json Driver::Call(const std::string& method) {
  World& w = game_->world();
  SwipeMatch* sm = game_->board();
  if (!sm) Fail("no board in this scene");
  using Action = std::function<void(SwipeMatch&)>;
  static const std::map<std::string, Action> actions = {
      {"PlayButton", [](SwipeMatch& s) { s.PlayButton(); }},
      {"LevelsNext", [](SwipeMatch& s) { s.LevelsNext(); }},
      {"PlayAgain", [](SwipeMatch& s) { s.PlayAgain(); }},
      {"NextLevel", [](SwipeMatch& s) { s.NextLevel(); }},
      {"HomeButton", [](SwipeMatch& s) { s.HomeButton(); }},
      {"RecordsButton", [](SwipeMatch& s) { s.RecordsButton(); }},
      {"RecordsBack", [](SwipeMatch& s) { s.RecordsBack(); }},
      {"CheckAllMatches", [](SwipeMatch& s) { s.CheckAllMatches(); }},
      {"CheckRows", [](SwipeMatch& s) { s.CheckRows(); }},
      {"RowChecker", [](SwipeMatch& s) { s.RowChecker(); }},
      {"ClearGrid", [](SwipeMatch& s) { s.ClearGrid(); }},
      {"ShowFade", [](SwipeMatch& s) { s.Run(s.ShowFade()); }},
      {"CreateNewGrid", [](SwipeMatch& s) { s.Run(s.CreateNewGrid()); }},
      {"AssignSphereColors",
       [](SwipeMatch& s) {
         if (auto* a = s.GetComponent<SphereColorAssigner>()) a->AssignSphereColors();
       }},
      {"ResetButton",
       [](SwipeMatch& s) {
         if (auto* r = s.rearrangement()) r->ResetButton();
       }},
      {"RemoveDuplicates",
       [](SwipeMatch& s) {
         if (auto* r = s.rearrangement()) r->RemoveDuplicates();
       }},
      {"ShowInterstitialAd",
       [](SwipeMatch& s) {
         if (Interstitial* ad = s.ad.Get()) ad->ShowInterstitialAd();
       }},
  };
  auto it = actions.find(method);
  if (it == actions.end()) Fail("unknown method: " + method);
  it->second(*sm);
  return json{{"ok", true}, {"frame", w.frame()}};
}

json Driver::SetTags(const json& cmd) {
  SwipeMatch* sm = game_->board();
  if (!sm) Fail("no board in this scene");
  if (!cmd.contains("towers") || !cmd["towers"].is_array())
    Fail("set_tags needs \"towers\": [[tag or null, ...], ...]");
  const json& towers = cmd["towers"];
  int changed = 0;
  for (size_t c = 0; c < towers.size() && static_cast<int>(c) < sm->towerCount(); ++c) {
    if (!towers[c].is_array()) Fail("each tower is an array of tags, bottom-up");
    for (size_t r = 0; r < towers[c].size(); ++r) {
      const json& t = towers[c][r];
      if (t.is_null()) continue;
      if (!t.is_string()) Fail("a tag is a string or null");
      SphereScript* s = sm->GetSphereInRow(sm->Tower(static_cast<int>(c)), static_cast<int>(r));
      if (!s) Fail("no sphere at row " + std::to_string(r) + " of tower " + std::to_string(c));
      GameObject* sphere = s->gameObject();
      const std::string tag = t.get<std::string>();
      if (IsSpecialKind(tag)) {
        PlaceSpecial(*sm, sphere, tag);
        ++changed;
        continue;
      }
      sphere->tag = tag;
      if (auto* mr = sphere->GetComponent<MeshRenderer>())
        if (MaterialRef m = sm->MaterialForTag(tag)) mr->material = m;
      // Swap the inner object for the new colour's.
      bool dressed = false;
      for (int i = 0; i < sphere->childCount(); ++i) {
        GameObject* child = sphere->GetChild(i);
        if (child->GetComponent<MeshRenderer>() && !child->GetComponent<Iceball>()) {
          child->SetActive(false);
          sm->world().Destroy(child);
          dressed = true;
        }
      }
      auto* mr = sphere->GetComponent<MeshRenderer>();
      if (dressed || (mr && !mr->rendererEnabled)) sm->PlaceInner(sphere);
      ++changed;
    }
  }
  return json{{"ok", true}, {"changed", changed}};
}

json Driver::SetField(const json& cmd) {
  SwipeMatch* sm = game_->board();
  if (!sm) Fail("no board in this scene");
  if (!cmd.contains("field") || !cmd["field"].is_string() || !cmd.contains("value"))
    Fail("set needs field and value");
  const std::string f = cmd["field"].get<std::string>();
  const json& v = cmd["value"];
  if (f == "moveCount") {
    sm->moveCount = v.get<int>();
  } else if (f == "timeRemaining") {
    if (CountdownTimer* t = sm->timer.Get()) t->timeRemaining = v.get<float>();
  } else if (f == "currentPoints") {
    sm->currentPoints = v.get<int>();
  } else if (f == "level_id") {
    LevelManager::level_id = v.get<int>();
  } else if (f == "gameState") {
    sm->gameState = v.get<bool>();
  } else if (f == "inProcess") {
    sm->inProcess = v.get<bool>();
  } else {
    Fail("unknown field: " + f);
  }
  return json{{"ok", true}};
}

json Driver::State() {
  World& w = game_->world();
  json st;
  st["frame"] = w.frame();
  st["time"] = w.time();
  st["level_id"] = LevelManager::level_id;
  SwipeMatch* sm = game_->board();
  if (!sm) {
    st["board"] = nullptr;
    return st;
  }
  Rearrangement* re = sm->rearrangement();
  st["flags"] = {{"gameState", sm->gameState},
                 {"inProcess", sm->inProcess},
                 {"rearranged", sm->rearranged},
                 {"reverseSwap", sm->reverseSwap},
                 {"colorBombing", sm->colorBombing},
                 {"in3line", sm->in3line},
                 {"fromrearrange", re ? json(re->fromrearrange) : json(nullptr)}};
  st["moveCount"] = sm->moveCount;
  Level* level = sm->CurrentLevel();
  st["maxMoves"] = level ? json(level->MaxMoves) : json(nullptr);
  st["currentPoints"] = sm->currentPoints;
  st["addedTime"] = sm->addedTime;
  st["scoreEachBall"] = sm->scoreEachBall;
  if (CountdownTimer* t = sm->timer.Get())
    st["timer"] = {
        {"timeRemaining", t->timeRemaining}, {"gameStart", t->gameStart}, {"text", Text(t->timerText)}};
  else
    st["timer"] = nullptr;

  json towers = json::array();
  for (int c = 0; c < sm->towerCount(); ++c) {
    json children = json::array();
    if (GameObject* tower = sm->Tower(c))
      for (int i = 0; i < tower->childCount(); ++i) {
        GameObject* ch = tower->GetChild(i);
        json e = {{"name", ch->name},
                  {"tag", ch->tag},
                  {"local", Vec(ch->localPosition)},
                  {"world", Vec(ch->position())}};
        if (auto* s = ch->GetComponent<SphereScript>()) {
          e["row"] = s->row;
          e["col"] = s->col;
          e["isEnhanced"] = s->isEnhanced;
          e["isHorizontal"] = s->isHorizontal;
        } else {
          e["row"] = e["col"] = e["isEnhanced"] = e["isHorizontal"] = nullptr;
        }
        e["destroyPending"] = ch->destroyPending();
        children.push_back(e);
      }
    towers.push_back(children);
  }
  st["towers"] = towers;

  LoadJsonData* data = sm->levelData.Get();
  auto overlays = [](const std::vector<Ref<GameObject>>& list) {
    json out = json::array();
    for (const auto& r : list) {
      json e = {{"present", static_cast<bool>(r)}, {"row", nullptr}, {"col", nullptr}};
      if (GameObject* o = r.Get())
        if (auto* m = o->GetComponent<Iceball>()) {
          e["row"] = m->row;
          e["col"] = m->col;
          e["attached"] = o->parent() != nullptr;
        }
      out.push_back(e);
    }
    return out;
  };
  st["iceBalls"] = data ? overlays(data->iceBalls) : json(nullptr);
  st["trapCells"] = data ? overlays(data->trapCells) : json(nullptr);
  json conds = json::array();
  const Level* shown = data && data->thisLevelRecord() ? data->thisLevelRecord() : level;
  if (shown)
    for (const WinCondition& c : shown->WinConditions)
      conds.push_back({{"Ball", c.Ball}, {"Cell", c.Cell}, {"Need", c.Need}, {"Done", c.Done}});
  st["winConditions"] = conds;
  json supers = json::array();
  for (const SuperballInfo& s : sm->Superballs)
    supers.push_back({{"row", s.row},
                      {"col", s.col},
                      {"name", NameOf(s.name)},
                      {"type", NameOf(s.type)},
                      {"color", s.color}});
  st["superballs"] = supers;

  GridMatchFixer* fx = sm->fixer();
  st["screens"] = {{"HomeScreen", Active(sm->HomeScreen)},
                   {"LevelsScreen", Active(sm->LevelsScreen)},
                   {"GameoverScreen", Active(sm->GameoverScreen)},
                   {"RecordScreen", Active(sm->RecordScreen)},
                   {"LoadingScreen", Active(sm->LoadingScreen)},
                   {"Fade", Active(sm->Fade)},
                   {"WaitScreen", fx ? Active(fx->WaitScreen) : json(nullptr)},
                   {"wintitle", Active(sm->wintitle)},
                   {"losetitle", Active(sm->losetitle)},
                   {"NextLevelButton", Active(sm->NextLevelButton)}};
  st["labels"] = {
      {"PointsText", Text(sm->PointsText)},
      {"StatusText", Text(sm->StatusText)},
      {"movestext", Text(sm->movestext)},
      {"totalMovesText", data ? Text(data->totalMovesText) : json(nullptr)},
      {"levelnum", data ? Text(data->levelnum) : json(nullptr)},
      {"timerText", sm->timer ? Text(sm->timer->timerText) : json(nullptr)},
      {"AddedTime", Text(sm->AddedTime)},
      {"AddedTimeShown", sm->AddedTime ? json(sm->AddedTime->gameObject()->activeSelf()) : json(nullptr)},
      {"LevelNo", Text(sm->LevelNo)}};
  json states = nullptr;
  if (LevelManager* lm = LevelManager::Instance.Get()) {
    states = json::array();
    for (LevelState s : lm->levelStates) states.push_back(static_cast<int>(s));
  }
  st["levelStates"] = states;
  st["highScores"] = {
      {"scores", GameData::highScores}, {"moves", GameData::highMoves}, {"times", GameData::highTimes}};
  json settings = json::object();
  for (const auto& [k, v] : w.settings().All()) settings[k] = v;
  st["settings"] = settings;
  st["sfx"] = game_->audio().played;
  if (GameObject* cam = sm->Cam.Get()) {
    auto* orbit = cam->GetComponent<SwipeCameraController>();
    st["camera"] = {{"position", Vec(cam->position())},
                    {"orbitEnabled", orbit ? json(orbit->enabled()) : json(nullptr)}};
  } else {
    st["camera"] = nullptr;
  }
  return st;
}

}  // namespace spindle
