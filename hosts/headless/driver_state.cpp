// The driver's state object: the game as the README's protocol describes it, whole or in
// the parts asked for, and the hash of what makes one game the same as another. Nothing here
// throws (the check of the parts asked for is Driver::StateOf, in driver.cpp): the page builds
// this file without the clean-up code exceptions would need (hosts/web/CMakeLists.txt).
#include <algorithm>
#include <cstdio>
#include <set>

#include "game/board/countdown_timer.h"
#include "game/board/dressing.h"
#include "game/board/pause_menu.h"
#include "game/board/swipe_match.h"
#include "game/levels/level_manager.h"
#include "game/levels/level_stars.h"
#include "game/levels/load_json_data.h"
#include "game/presentation/camera_orbit.h"
#include "game/presentation/first_level_guide.h"
#include "game/rearrangement/rearrangement.h"
#include "game/records/game_data.h"
#include "game/startgrid/grid_match_fixer.h"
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
      "camera",     "music",         "levelSelect", "stars"};
  return fields;
}

json Driver::State(const std::set<std::string>* only) {
  // Only the parts asked for are built: a bot that reads a few flags each frame should not pay
  // for the whole board.
  auto want = [only](const char* part) { return !only || only->count(part) > 0; };
  World& w = game_->world();
  json st = json::object();
  if (want("frame")) st["frame"] = w.frame();
  if (want("time")) st["time"] = w.time();
  if (want("level_id")) st["level_id"] = LevelManager::level_id;
  SwipeMatch* sm = game_->board();
  if (!sm) {
    st["board"] = nullptr;
    return st;
  }
  Rearrangement* re = sm->rearrangement();
  if (want("flags"))
    st["flags"] = {{"gameState", sm->gameState},
                   {"inProcess", sm->inProcess},
                   {"rearranged", sm->rearranged},
                   {"reverseSwap", sm->reverseSwap},
                   {"colorBombing", sm->colorBombing},
                   {"in3line", sm->in3line},
                   {"fromrearrange", re ? json(re->fromrearrange) : json(nullptr)},
                   {"paused", w.paused()}};
  if (want("moveCount")) st["moveCount"] = sm->moveCount;
  Level* level = sm->CurrentLevel();
  if (want("maxMoves")) st["maxMoves"] = level ? json(level->MaxMoves) : json(nullptr);
  if (want("currentPoints")) st["currentPoints"] = sm->currentPoints;
  if (want("addedTime")) st["addedTime"] = sm->addedTime;
  if (want("scoreEachBall")) st["scoreEachBall"] = sm->scoreEachBall;
  if (want("timer")) {
    CountdownTimer* t = sm->timer.Get();
    st["timer"] = t ? json{{"timeRemaining", t->timeRemaining},
                           {"gameStart", t->gameStart},
                           {"text", Text(t->timerText)}}
                    : json(nullptr);
  }

  if (want("towers")) {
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
  }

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
  if (want("iceBalls")) st["iceBalls"] = data ? overlays(data->iceBalls) : json(nullptr);
  if (want("trapCells")) st["trapCells"] = data ? overlays(data->trapCells) : json(nullptr);
  if (want("winConditions")) {
    json conds = json::array();
    const Level* shown = data && data->thisLevelRecord() ? data->thisLevelRecord() : level;
    if (shown)
      for (const WinCondition& c : shown->WinConditions)
        conds.push_back({{"Ball", c.Ball}, {"Cell", c.Cell}, {"Need", c.Need}, {"Done", c.Done}});
    st["winConditions"] = conds;
  }
  if (want("superballs")) {
    json supers = json::array();
    for (const SuperballInfo& s : sm->Superballs)
      supers.push_back({{"row", s.row},
                        {"col", s.col},
                        {"name", NameOf(s.name)},
                        {"type", NameOf(s.type)},
                        {"color", s.color}});
    st["superballs"] = supers;
  }

  GridMatchFixer* fx = sm->fixer();
  PauseMenu* pause = nullptr;
  w.ForEachOfType<PauseMenu>([&](PauseMenu* p) {
    pause = p;
    return false;
  });
  const FirstLevelGuide* guide = sm->GetComponent<FirstLevelGuide>();
  if (want("screens"))
    st["screens"] = {{"HomeScreen", Active(sm->HomeScreen)},
                     {"LevelsScreen", Active(sm->LevelsScreen)},
                     {"GameoverScreen", Active(sm->GameoverScreen)},
                     {"RecordScreen", Active(sm->RecordScreen)},
                     {"LoadingScreen", Active(sm->LoadingScreen)},
                     {"Fade", Active(sm->Fade)},
                     {"WaitScreen", fx ? Active(fx->WaitScreen) : json(nullptr)},
                     {"wintitle", Active(sm->wintitle)},
                     {"losetitle", Active(sm->losetitle)},
                     {"NextLevelButton", Active(sm->NextLevelButton)},
                     {"PausePanel", pause ? Active(pause->PausePanel) : json(nullptr)},
                     {"PauseButton", pause ? Active(pause->PauseButton) : json(nullptr)},
                     {"Guide", guide ? json(guide->showing()) : json(nullptr)}};
  if (want("labels"))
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
  if (want("levelStates")) {
    json states = nullptr;
    if (LevelManager* lm = LevelManager::Instance.Get()) {
      states = json::array();
      for (LevelState s : lm->levelStates) states.push_back(static_cast<int>(s));
    }
    st["levelStates"] = states;
  }
  if (want("levelSelect")) {
    // The page of level buttons on show, and which buttons it shows.
    const LevelPager* pager = sm->LevelsScreen ? sm->LevelsScreen->GetComponent<LevelPager>() : nullptr;
    const LevelManager* lm = LevelManager::Instance.Get();
    const GameObject* content = lm ? lm->contentParent.Get() : nullptr;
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
    const int levels = data ? static_cast<int>(data->levels.size()) : 0;
    for (int i = 0; i < levels; ++i) best.push_back(BestStars(w.settings(), i));
    const WinStars* panel = sm->GameoverScreen ? sm->GameoverScreen->GetComponent<WinStars>() : nullptr;
    st["stars"] = {{"best", best},
                   {"winPanel", panel && panel->shownStars >= 0 ? json(panel->shownStars) : json(nullptr)}};
  }
  if (want("highScores"))
    st["highScores"] = {
        {"scores", GameData::highScores}, {"moves", GameData::highMoves}, {"times", GameData::highTimes}};
  if (want("settings")) {
    json settings = json::object();
    for (const auto& [k, v] : w.settings().All()) settings[k] = v;
    st["settings"] = settings;
  }
  if (want("sfx")) st["sfx"] = game_->audio().played;
  if (want("music")) st["music"] = game_->audio().loop >= 0;
  if (want("camera")) {
    GameObject* cam = sm->Cam.Get();
    auto* orbit = cam ? cam->GetComponent<SwipeCameraController>() : nullptr;
    st["camera"] = cam ? json{{"position", Vec(cam->position())},
                              {"orbitEnabled", orbit ? json(orbit->enabled()) : json(nullptr)}}
                       : json(nullptr);
  }
  return st;
}

std::string Driver::Hash() {
  // What makes one game the same as another: the spheres' tags and cells, the overlays, points,
  // moves, the countdown and the flags. Positions are left out: they are drawing, and the
  // trigonometry behind them may differ in the last bit between C libraries.
  static const std::set<std::string> parts = {"flags",  "moveCount", "currentPoints", "timer",
                                              "towers", "iceBalls",  "trapCells"};
  const json st = State(&parts);
  json towers = json::array();
  for (const json& tower : st.value("towers", json::array())) {
    json t = json::array();
    for (const json& s : tower)
      t.push_back({s["tag"], s["row"], s["col"], s["isEnhanced"], s["isHorizontal"], s["destroyPending"]});
    towers.push_back(t);
  }
  const json timer = st.value("timer", json());
  // A game paused and resumed is the same game as one never paused.
  json flags = st.value("flags", json());
  if (flags.is_object()) flags.erase("paused");
  const json canonical = {towers,
                          st.value("iceBalls", json()),
                          st.value("trapCells", json()),
                          st.value("currentPoints", json()),
                          st.value("moveCount", json()),
                          timer.is_object() ? timer["timeRemaining"] : json(),
                          flags};
  // FNV-1a, 64 bits, over the canonical text.
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : canonical.dump(-1, ' ', false, json::error_handler_t::replace)) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

}  // namespace spindle
