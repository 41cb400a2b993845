// The button actions that move between the panels, the level change every new game
// goes through, and the button that loads a scene by name.
#include "game/ads/interstitial.h"
#include "game/board/countdown_timer.h"
#include "game/board/swipe_match.h"
#include "game/board/switch_scenes.h"
#include "game/levels/level_manager.h"
#include "game/levels/load_json_data.h"

namespace spindle {

namespace {

void SetShown(const Ref<GameObject>& o, bool shown) {
  if (GameObject* g = o.Get()) g->SetActive(shown);
}

}  // namespace

bool SwipeMatch::RefuseLevelChange(int level) {
  if (levelChanging) {
    log().Info("A level change is already running; this one is refused.");
    return true;
  }
  // No level file, an empty one, or an index past its end: there is nothing to build.
  const LoadJsonData* data = levelData.Get();
  if (!data || level < 0 || level >= static_cast<int>(data->levels.size())) {
    log().Error("There is no level " + std::to_string(level + 1) + " to play; the level change is refused.");
    return true;
  }
  return false;
}

bool SwipeMatch::RefuseLevelChange() { return RefuseLevelChange(LevelManager::level_id); }

void SwipeMatch::PlayButton() {
  SetShown(GameoverScreen, false);
  SetShown(LoadingScreen, false);
  SetShown(HomeScreen, false);
  SetShown(LevelsScreen, true);
}

// The game-over panel's way out leads to the level list, like Play on the home panel.
void SwipeMatch::HomeButton() { PlayButton(); }

void SwipeMatch::RecordsButton() {
  SetShown(RecordScreen, true);
  SetShown(LoadingScreen, false);
  SetShown(HomeScreen, false);
}

void SwipeMatch::RecordsBack() {
  SetShown(RecordScreen, false);
  SetShown(HomeScreen, true);
}

// The level list's way back to the home panel.
void SwipeMatch::LevelsBack() {
  SetShown(LevelsScreen, false);
  SetShown(HomeScreen, true);
}

void SwipeMatch::LevelsNext() {
  if (RefuseLevelChange()) return;
  StartCoroutine(ShowFade());
}

void SwipeMatch::PlayAgain() {
  if (RefuseLevelChange()) return;
  ClearLossSummary();
  inProcess = false;
  if (Interstitial* i = ad.Get()) i->ShowInterstitialAd();
  SetShown(GameoverScreen, false);
  StartCoroutine(ShowFade());
}

void SwipeMatch::NextLevel() {
  if (RefuseLevelChange()) return;
  inProcess = false;
  SetShown(GameoverScreen, false);
  const LoadJsonData* data = levelData.Get();
  const int count = data ? static_cast<int>(data->levels.size()) : 0;
  // On the last level this replays it.
  if (LevelManager::level_id < count - 1) ++LevelManager::level_id;
  StartCoroutine(ShowFade());
}

Task SwipeMatch::ShowFade() {
  if (RefuseLevelChange()) co_return;
  levelChanging = true;
  SetShown(Fade, true);
  co_await Seconds(1.0);
  SetShown(LevelsScreen, false);
  currentPoints = 0;
  addedTime = 0;
  moveCount = 0;
  AwardPoints(0);
  ClearGrid();
  StartCoroutine(CreateNewGrid());
  if (CountdownTimer* t = timer.Get()) t->StartTicking();
  co_await Seconds(1.0);
  SetShown(Fade, false);
  levelChanging = false;
}

void switch_scenes::Start() {
  auto* button = GetComponent<Button>();
  if (!button || sceneName.empty()) return;
  // The world outlives every button in it; the name is copied so the listener stands alone.
  World* w = &world();
  button->AddListener([w, name = sceneName] { w->LoadScene(name); });
}

}  // namespace spindle
