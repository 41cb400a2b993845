// The driver's state object: the game as the README's protocol describes it.
#include "game/board/countdown_timer.h"
#include "game/board/dressing.h"
#include "game/board/swipe_match.h"
#include "game/levels/level_manager.h"
#include "game/levels/load_json_data.h"
#include "game/presentation/camera_orbit.h"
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
