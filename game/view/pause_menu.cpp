// Pausing a level, giving it up, and the player's toggles: sound, music, vibration, motion.
#include "game/view/pause_menu.h"

#include <climits>
#include <string>

#include "game/view/board_view.h"
#include "game/view/screens.h"
#include "game/view/sound_settings.h"

namespace spindle {

namespace {

bool Shown(const Ref<GameObject>& o) {
  const GameObject* g = o.Get();
  return g && g->activeSelf();
}

void SetShown(const Ref<GameObject>& o, bool shown) {
  if (GameObject* g = o.Get()) g->SetActive(shown);
}

}  // namespace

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
    if (escape) Resume();
    return;
  }
  // Only a level being played can be paused; elsewhere the control is not offered.
  const bool offer = CanPause();
  if (Shown(PauseButton) != offer) SetShown(PauseButton, offer);
  if (escape) Pause();
}

bool PauseMenu::CanPause() const {
  const Screens* s = screens.Get();
  if (!play || !s || world().paused() || play->match.turn.decided) return false;
  return !s->Covered();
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
  SetShown(PausePanel, false);
  if (!world().paused()) return;
  world().SetPaused(false);
  log().Info("Game resumed.");
}

void PauseMenu::ResumeButton() { Resume(); }

void PauseMenu::RestartButton() {
  Resume();
  AbandonLevel();
  if (Screens* s = screens.Get()) s->PlayAgain();
}

void PauseMenu::LevelsButton() {
  Resume();
  AbandonLevel();
  if (Screens* s = screens.Get()) s->PlayButton();
}

void PauseMenu::SoundToggle() {
  if (ISettingsStore* store = world().services.settings)
    SetPlayerSetting(*store, kSoundOnKey, !SettingOn(store, kSoundOnKey));
  // Whatever effect is playing stops with the sound.
  if (!SettingOn(world().services.settings, kSoundOnKey))
    if (BoardView* b = board.Get())
      if (AudioSource* sfx = b->sfx.Get()) sfx->Stop();
  ShowToggles();
}

void PauseMenu::MusicToggle() {
  if (ISettingsStore* store = world().services.settings)
    SetPlayerSetting(*store, kMusicOnKey, !SettingOn(store, kMusicOnKey));
  if (MusicLoop* m = music.Get()) m->Apply();
  ShowToggles();
}

void PauseMenu::VibrateToggle() {
  if (ISettingsStore* store = world().services.settings)
    SetPlayerSetting(*store, kVibrateOnKey, !VibrationOn(store));
  ShowToggles();
}

void PauseMenu::MotionToggle() {
  if (ISettingsStore* store = world().services.settings)
    SetPlayerSetting(*store, kReducedMotionKey, !MotionReduced(store));
  ShowToggles();
}

void PauseMenu::ShowToggles() {
  const ISettingsStore* store = world().services.settings;
  const auto show = [](const std::vector<Ref<Label>>& texts, const char* name, bool on) {
    for (const Ref<Label>& r : texts)
      if (Label* l = r.Get()) l->text = std::string(name) + (on ? ": on" : ": off");
  };
  show(soundTexts, "Sound", SettingOn(store, kSoundOnKey));
  show(musicTexts, "Music", SettingOn(store, kMusicOnKey));
  show(vibrateTexts, "Vibration", VibrationOn(store));
  show(motionTexts, "Reduced motion", MotionReduced(store));
}

}  // namespace spindle
