// Pausing a level, giving it up, and the sound and music toggles.
#include "game/board/pause_menu.h"

#include <climits>
#include <string>

#include "game/board/countdown_timer.h"
#include "game/board/sound_settings.h"
#include "game/board/swipe_match.h"
#include "game/levels/level_manager.h"
#include "game/levels/load_json_data.h"
#include "game/presentation/camera_orbit.h"
#include "game/rearrangement/rearrangement.h"
#include "game/startgrid/grid_match_fixer.h"

namespace spindle {

namespace {

// Switches the world's paused flag together with the panel, and takes a running level off the
// board when the player leaves it. Update offers the control and reads Escape; pausing goes
// through Pause, which CanPause gates, and leaving the pause goes through Resume. Restart and
// back-to-levels resume first, then AbandonLevel halts the level's work and resets the turn state,
// and only then is the controller asked for what comes next. The toggles write the settings store
// first, and captions and music are then read back from it.
bool Shown(const Ref<GameObject>& o) {
  const GameObject* g = o.Get();
  return g && g->activeSelf();
}

void SetShown(const Ref<GameObject>& o, bool shown) {
  if (GameObject* g = o.Get()) g->SetActive(shown);
}

}  // namespace

// playing_ keeps a repeated call from starting the loop a second time. A missing clip counts as
// music off, and without an audio service playing_ stays as it was.
void MusicLoop::Apply() {
  IAudio* audio = world().services.audio;
  if (!audio) return;
  const bool on = clip && SettingOn(world().services.settings, kMusicOnKey);
  if (on && !playing_) audio->PlayLoop(clip);
  if (!on) audio->StopLoop();
  playing_ = on;
}

void PauseMenu::Start() {
  SetShown(PausePanel, false);
  ShowToggles();
}

void PauseMenu::Update() {
  // Escape pauses and resumes, as the control and the resume button do.
  const bool escape = input().GetKeyDown(Key::Escape);
  if (world().paused()) {
    // Returning here keeps the Escape press that resumed from reaching the pause at the end of
    // this same call.
    if (escape) Resume();
    return;
  }
  // Only a level being played can be paused; elsewhere the control is not offered.
  const bool offer = CanPause();
  if (Shown(PauseButton) != offer) SetShown(PauseButton, offer);
  if (escape) Pause();
}

bool PauseMenu::CanPause() const {
  const SwipeMatch* sm = swipeMatch.Get();
  // levelDecided covers the second between a result and the game-over screen, when none of the
  // screens below is up yet.
  if (!sm || world().paused() || sm->levelDecided) return false;
  for (const Ref<GameObject>* screen :
       {&sm->HomeScreen, &sm->LevelsScreen, &sm->GameoverScreen, &sm->RecordScreen, &sm->LoadingScreen})
    if (Shown(*screen)) return false;
  return true;
}

bool PauseMenu::Pause() {
  if (world().paused()) return true;
  if (!CanPause()) return false;
  world().SetPaused(true);
  if (GameObject* panel = PausePanel.Get()) {
    panel->SetActive(true);
    // Over everything, an advertisement being shown included.
    panel->SetSiblingIndex(INT_MAX);
  }
  ShowToggles();
  log().Info("Game paused.");
  return true;
}

void PauseMenu::Resume() {
  // The panel is hidden before the paused check, so it closes even if the world is already
  // running.
  SetShown(PausePanel, false);
  if (!world().paused()) return;
  world().SetPaused(false);
  log().Info("Game resumed.");
}

void PauseMenu::ResumeButton() { Resume(); }

void PauseMenu::RestartButton() {
  // Game time must run again first, or the sequences of the replayed level would wait.
  Resume();
  AbandonLevel();
  if (SwipeMatch* sm = swipeMatch.Get()) sm->PlayAgain();
}

void PauseMenu::LevelsButton() {
  Resume();
  AbandonLevel();
  if (SwipeMatch* sm = swipeMatch.Get()) sm->PlayButton();
}

void PauseMenu::AbandonLevel() {
  SwipeMatch* sm = swipeMatch.Get();
  if (!sm) return;
  Rearrangement* re = sm->rearrangement();
  GridMatchFixer* fixer = sm->fixer();
  // Stopping comes before the resets below, so no sequence can write those fields again. The timer
  // is included because its Go would otherwise open gameState on the cleared board, up to three
  // seconds later.
  for (Component* c :
       std::initializer_list<Component*>{sm, re, fixer, sm->levelData.Get(), sm->timer.Get()}) {
    if (!c) continue;
    c->StopAllCoroutines();
    c->CancelInvoke();
  }
  // What the stopped sequences would have set back on their way out.
  sm->gameState = false;  // opened again by the next level's countdown start
  sm->inProcess = sm->swapTurnOpen = sm->rearranged = sm->reverseSwap = false;
  sm->in3line = sm->colorBombing = sm->levelChanging = false;
  // Stopped sequences can't count themselves out, and a dropsRunning left above zero would keep
  // BoardAtRest false.
  sm->dropsRunning = sm->cascadeChecks = 0;
  sm->Superballs.clear();
  sm->CurrentSelected.clear();
  if (re) re->fromrearrange = false;
  if (Label* bonus = sm->AddedTime.Get()) bonus->gameObject()->SetActive(false);
  SetShown(sm->Fade, false);
  if (fixer) SetShown(fixer->WaitScreen, false);
  // reArrangeDelay turns the orbit back on as its last step; stopped midway it never gets there,
  // so it is done here.
  if (GameObject* cam = sm->Cam.Get())
    if (auto* orbit = cam->GetComponent<SwipeCameraController>()) orbit->SetEnabled(true);
  sm->ClearGrid();
  // level_id counts from zero: id 0 is logged as level 1.
  log().Info("Level " + std::to_string(LevelManager::level_id + 1) + " given up.");
}

void PauseMenu::SoundToggle() {
  if (ISettingsStore* store = world().services.settings)
    SetSoundSetting(*store, kSoundOnKey, !SettingOn(store, kSoundOnKey));
  // Whatever effect is playing stops with the sound.
  if (!SettingOn(world().services.settings, kSoundOnKey))
    if (SwipeMatch* sm = swipeMatch.Get())
      if (AudioSource* sfx = sm->Sfx.Get()) sfx->Stop();
  ShowToggles();
}

void PauseMenu::MusicToggle() {
  if (ISettingsStore* store = world().services.settings)
    SetSoundSetting(*store, kMusicOnKey, !SettingOn(store, kMusicOnKey));
  // Apply reads the setting, so it has to follow the write.
  if (MusicLoop* m = music.Get()) m->Apply();
  ShowToggles();
}

void PauseMenu::ShowToggles() {
  const ISettingsStore* store = world().services.settings;
  for (const Ref<Label>& r : soundTexts)
    if (Label* l = r.Get()) l->text = SettingOn(store, kSoundOnKey) ? "Sound: on" : "Sound: off";
  for (const Ref<Label>& r : musicTexts)
    if (Label* l = r.Get()) l->text = SettingOn(store, kMusicOnKey) ? "Music: on" : "Music: off";
}

}  // namespace spindle
