// The driver's state object: the game as docs/driver.md describes it, whole or in
// the parts asked for, and the hash of what makes one game the same as another. Nothing here
// throws (the check of the parts asked for is Driver::StateOf, in driver.cpp): the page builds
// this file without the clean-up code exceptions would need (hosts/web/CMakeLists.txt).
#include <algorithm>
#include <cstdio>
#include <set>

#include "game/control/board_controller.h"
#include "game/play/play_state.h"
#include "game/view/board_view.h"
#include "game/view/camera_orbit.h"
#include "game/view/first_level_guide.h"
#include "game/view/hud.h"
#include "game/view/level_cards.h"
#include "game/view/level_select.h"
#include "game/view/pause_menu.h"
#include "game/view/play_cues.h"
#include "game/view/screens.h"
#include "game/view/touch_feedback.h"
#include "hosts/headless/driver.h"
#include "hosts/headless/driver_support.h"

namespace spindle {

using namespace driver;

namespace {

json Text(const Ref<Label>& l) { return l ? json(l->text) : json(nullptr); }
json Active(const Ref<GameObject>& o) { return o ? json(o->activeSelf()) : json(nullptr); }

}  // namespace

const std::vector<std::string>& Driver::StateFields() {
  static const std::vector<std::string> fields = {
      "frame",      "time",          "level_id",    "flags",       "moveCount",  "maxMoves",  "currentPoints",
      "addedTime",  "scoreEachBall", "timer",       "towers",      "iceBalls",   "trapCells", "winConditions",
      "superballs", "screens",       "labels",      "levelStates", "highScores", "settings",  "sfx",
      "camera",     "music",         "levelSelect", "stars",       "touch",      "callout",   "cues"};
  return fields;
}

namespace {

/// The turn's flags as the state names them (and the world's pause).
json Flags(const play::PlayState& play) {
  const rules::TurnState& t = play.match.turn;
  return {{"gameState", play.inputOpen},   {"inProcess", t.busy},       {"rearranged", t.cleared},
          {"reverseSwap", t.swappingBack}, {"colorBombing", t.bombing}, {"in3line", t.threeLines},
          {"fromrearrange", t.afterRefill}};
}

/// An overlay list: each entry's cell while it is there, and whether it still rides on a sphere.
json Overlays(const std::vector<rules::Overlay>& list) {
  json out = json::array();
  for (const rules::Overlay& o : list) {
    json e = {{"present", o.present}, {"row", nullptr}, {"col", nullptr}};
    if (o.present) {
      e["row"] = o.row;
      e["col"] = o.col;
      e["attached"] = o.carrier != rules::kNoSphere;
    }
    out.push_back(e);
  }
  return out;
}

std::string Fnv1a(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

}  // namespace

std::string StateHash(const play::PlayState& play) {
  const rules::Board& board = play.match.board;
  json towers = json::array();
  for (int c = 0; c < board.towers(); ++c) {
    json t = json::array();
    for (rules::SphereId id : board.Tower(c)) {
      const rules::Sphere* s = board.Get(id);
      t.push_back({board.tags.Text(s->tag), s->row, s->col, s->lineClearer(), s->clearsRing, s->removing});
    }
    towers.push_back(t);
  }
  const json canonical = {towers,
                          Overlays(board.overlays(rules::OverlayKind::Ice)),
                          Overlays(board.overlays(rules::OverlayKind::Trap)),
                          play.match.score.points,
                          play.match.score.moves,
                          play.countdown.timeRemaining,
                          Flags(play)};
  return Fnv1a(canonical.dump(-1, ' ', false, json::error_handler_t::replace));
}

json Driver::State(const std::set<std::string>* only) {
  // Only the parts asked for are built: a bot that reads a few flags each frame should not pay
  // for the whole board.
  auto want = [only](const char* part) { return !only || only->count(part) > 0; };
  World& w = game_->world();
  const play::PlayState& play = game_->play();
  const rules::Match& match = play.match;
  json st = json::object();
  if (want("frame")) st["frame"] = w.frame();
  if (want("time")) st["time"] = w.time();
  if (want("level_id")) st["level_id"] = play.level();
  BoardController* controller = game_->controller();
  if (!controller) {
    st["board"] = nullptr;
    return st;
  }
  const BoardView* view = controller->view.Get();
  const Hud* hud = controller->hud.Get();
  const Screens* screens = controller->screens.Get();
  if (want("flags")) {
    json flags = Flags(play);
    flags["paused"] = w.paused();
    st["flags"] = flags;
  }
  if (want("moveCount")) st["moveCount"] = match.score.moves;
  const Level* level = match.CurrentLevel();
  if (want("maxMoves")) st["maxMoves"] = level ? json(level->MaxMoves) : json(nullptr);
  if (want("currentPoints")) st["currentPoints"] = match.score.points;
  if (want("addedTime")) st["addedTime"] = match.score.bonusSeconds;
  if (want("scoreEachBall")) st["scoreEachBall"] = match.score.eachBall;
  if (want("timer"))
    st["timer"] = {{"timeRemaining", play.countdown.timeRemaining},
                   {"gameStart", play.countdown.running},
                   {"text", hud ? Text(hud->timerText) : json(nullptr)}};

  if (want("towers")) {
    json towers = json::array();
    for (int c = 0; c < match.board.towers(); ++c) {
      json children = json::array();
      for (rules::SphereId id : match.board.Tower(c)) {
        const rules::Sphere* s = match.board.Get(id);
        const GameObject* o = view ? view->ObjectOf(id) : nullptr;
        json e = {{"name", o ? json(o->name) : json(nullptr)},
                  {"tag", match.board.tags.Text(s->tag)},
                  {"local", o ? Vec(o->localPosition) : json(nullptr)},
                  {"world", o ? Vec(o->position()) : json(nullptr)},
                  {"row", s->row},
                  {"col", s->col},
                  {"isEnhanced", s->lineClearer()},
                  {"isHorizontal", s->clearsRing},
                  {"destroyPending", s->removing}};
        children.push_back(e);
      }
      towers.push_back(children);
    }
    st["towers"] = towers;
  }

  if (want("iceBalls")) st["iceBalls"] = Overlays(match.board.overlays(rules::OverlayKind::Ice));
  if (want("trapCells")) st["trapCells"] = Overlays(match.board.overlays(rules::OverlayKind::Trap));
  if (want("winConditions")) {
    json conds = json::array();
    const Level* shown = match.SetUpLevel() ? match.SetUpLevel() : level;
    if (shown)
      for (const WinCondition& c : shown->WinConditions)
        conds.push_back({{"Ball", c.Ball}, {"Cell", c.Cell}, {"Need", c.Need}, {"Done", c.Done}});
    st["winConditions"] = conds;
  }
  if (want("superballs")) {
    json supers = json::array();
    for (const rules::NotedSpecial& s : match.noted())
      supers.push_back(
          {{"row", s.row},
           {"col", s.col},
           {"name", rules::NameOf(s.name)},
           {"type", rules::NameOf(s.type)},
           {"color", s.color == rules::kNoTag ? std::string() : match.board.tags.Text(s.color)}});
    st["superballs"] = supers;
  }

  PauseMenu* pause = nullptr;
  w.ForEachOfType<PauseMenu>([&](PauseMenu* p) {
    pause = p;
    return false;
  });
  const FirstLevelGuide* guide = controller->GetComponent<FirstLevelGuide>();
  const LevelCards* cards = controller->GetComponent<LevelCards>();
  auto screen = [screens](Ref<GameObject> Screens::*part) {
    return screens ? Active(screens->*part) : json(nullptr);
  };
  if (want("screens"))
    st["screens"] = {{"HomeScreen", screen(&Screens::HomeScreen)},
                     {"LevelsScreen", screen(&Screens::LevelsScreen)},
                     {"GameoverScreen", screen(&Screens::GameoverScreen)},
                     {"RecordScreen", screen(&Screens::RecordScreen)},
                     {"LoadingScreen", screen(&Screens::LoadingScreen)},
                     {"Fade", screen(&Screens::Fade)},
                     {"WaitScreen", screen(&Screens::WaitScreen)},
                     {"wintitle", screen(&Screens::wintitle)},
                     {"losetitle", screen(&Screens::losetitle)},
                     {"NextLevelButton", screen(&Screens::NextLevelButton)},
                     {"PausePanel", pause ? Active(pause->PausePanel) : json(nullptr)},
                     {"PauseButton", pause ? Active(pause->PauseButton) : json(nullptr)},
                     {"Guide", guide ? json(guide->showing()) : json(nullptr)},
                     {"LevelCard", cards && cards->showing()}};
  if (want("labels")) {
    auto label = [hud](Ref<Label> Hud::*part) { return hud ? Text(hud->*part) : json(nullptr); };
    const Label* added = hud ? hud->AddedTime.Get() : nullptr;
    st["labels"] = {{"PointsText", label(&Hud::PointsText)},
                    {"StatusText", label(&Hud::StatusText)},
                    {"movestext", label(&Hud::movestext)},
                    {"totalMovesText", label(&Hud::movestext)},
                    {"levelnum", label(&Hud::levelnum)},
                    {"timerText", label(&Hud::timerText)},
                    {"AddedTime", label(&Hud::AddedTime)},
                    {"AddedTimeShown", added ? json(added->gameObject()->activeSelf()) : json(nullptr)},
                    {"LevelNo", screens ? Text(screens->LevelNo) : json(nullptr)}};
  }
  if (want("levelStates")) {
    json states = json::array();
    for (play::LevelState s : play.progress.states) states.push_back(static_cast<int>(s));
    st["levelStates"] = states;
  }
  if (want("levelSelect")) {
    // The page of level buttons on show, and which buttons it shows.
    const LevelSelect* pager = LevelListOf(controller);
    const GameObject* content = pager ? pager->contentParent.Get() : nullptr;
    if (pager) {
      json shown = json::array(), stars = json::array();
      for (int i = 0; content && i < content->childCount(); ++i) {
        const GameObject* button = content->GetChild(i);
        if (!button->activeSelf()) continue;
        shown.push_back(i);
        // The stars its tile shows: how many are earned, or null without a row of stars.
        json earned = nullptr;
        for (int k = 0; k < button->childCount(); ++k)
          if (const GameObject* row = button->GetChild(k); row->name == "Stars" && row->activeSelf()) {
            int n = 0;
            for (int j = 0; j < row->childCount(); ++j)
              if (const auto* image = row->GetChild(j)->GetComponent<Image>())
                n += image->sprite && image->sprite == pager->earnedSprite ? 1 : 0;
            earned = n;
          }
        stars.push_back(earned);
      }
      st["levelSelect"] = {
          {"page", pager->page}, {"pages", pager->PageCount()}, {"shown", shown}, {"stars", stars}};
    } else {
      st["levelSelect"] = nullptr;
    }
  }
  if (want("stars")) {
    // The best stars of every level as the store keeps them, and those the win panel shows.
    json best = json::array();
    for (int i = 0; i < play.levelCount(); ++i) best.push_back(BestStars(w.settings(), i));
    const GameObject* over = screens ? screens->GameoverScreen.Get() : nullptr;
    const WinStars* panel = over ? over->GetComponent<WinStars>() : nullptr;
    st["stars"] = {{"best", best},
                   {"winPanel", panel && panel->shownStars >= 0 ? json(panel->shownStars) : json(nullptr)}};
  }
  if (want("highScores"))
    st["highScores"] = {
        {"scores", play.records.scores}, {"moves", play.records.moves}, {"times", play.records.times}};
  if (want("settings")) {
    json settings = json::object();
    for (const auto& [k, v] : w.settings().All()) settings[k] = v;
    st["settings"] = settings;
  }
  if (want("sfx")) st["sfx"] = game_->audio().played;
  if (want("music")) st["music"] = game_->audio().loop >= 0;
  // What the finger's feedback shows, only when asked for (a look, not the game's course): the
  // cells lit by the held sphere's swap, those of the spheres drawn moved (leaning or
  // wobbling), drawn lifted, and the one a tap lifted, the board's glow as it takes swipes again, and the
  // moves counter's pulse.
  if (only && only->count("touch") > 0) {
    const TouchFeedback* f = controller->feedback.Get();
    const BoardView* view = controller->view.Get();
    json lit = json::array(), moved = json::array(), raised = json::array(), lifted = nullptr;
    const GameObject* tapped = controller->Lifted();
    for (int c = 0; f && view && c < match.board.towers(); ++c)
      for (rules::SphereId id : match.board.Tower(c)) {
        const rules::Sphere* s = match.board.Get(id);
        GameObject* o = view->ObjectOf(id);
        const auto* mesh = o ? o->GetComponent<MeshRenderer>() : nullptr;
        if (!s || !mesh) continue;
        if (f->Lit(*o)) lit.push_back({s->row, s->col});
        if (glm::length(mesh->nudge) > 0.0f) moved.push_back({s->row, s->col});
        if (f->LiftOf(*o) > 0.0f) raised.push_back({s->row, s->col});
        if (o == tapped) lifted = {s->row, s->col};
      }
    const Hud* hud = controller->hud.Get();
    const Label* moves = hud ? hud->movestext.Get() : nullptr;
    st["touch"] = {{"lit", lit},
                   {"moved", moved},
                   {"raised", raised},
                   {"lifted", lifted},
                   {"openCue", f && f->openCueShowing()},
                   {"movesPulse", hud && hud->movesPulsing()},
                   {"movesSize", moves ? json(moves->fontSize) : json(nullptr)}};
  }
  const PlayCues* cues = controller->cues.Get();
  if (want("callout")) {
    json& callout = st["callout"];
    if (cues && cues->lastCalloutCheck() > 0) {
      callout["text"] = cues->lastCallout();
      callout["check"] = cues->lastCalloutCheck();
    }
  }
  // The play's cues as they show now, only when asked for (looks, not the game's course): the
  // banner's word and the marks of lines round the back.
  if (only && only->count("cues") > 0) {
    json& out = st["cues"];
    out["banner"] = cues ? cues->bannerText() : std::string();
    out["lastMove"] = cues && cues->lastMoveShowing();
    json& marks = out["marks"] = json::array();
    for (int side = 0; cues && side < 2; ++side)
      if (const int row = cues->markRow(side); row >= 0) marks.push_back({row, side ? "right" : "left"});
  }
  if (want("camera")) {
    GameObject* cam = controller->Cam.Get();
    auto* orbit = cam ? cam->GetComponent<SwipeCameraController>() : nullptr;
    st["camera"] = cam ? json{{"position", Vec(cam->position())},
                              {"orbitEnabled", orbit ? json(orbit->enabled()) : json(nullptr)}}
                       : json(nullptr);
  }
  return st;
}

std::string Driver::Hash() { return StateHash(game_->play()); }

}  // namespace spindle
