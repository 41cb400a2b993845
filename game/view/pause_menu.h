#pragma once
// Around the rules of play: pausing a level and the player's choices. The pause stops
// the world's game time (every sequence, delayed call, countdown, animation and effect waits)
// while the pause panel's buttons still take touches.
#include <memory>
#include <vector>

#include "game/play/play_state.h"
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

class Screens;
class BoardView;

/// Loops the music clip while the player has music on.
class MusicLoop : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  void Start() override { Apply(); }
  /// Starts or stops the loop to match the settings store, at once.
  void Apply();
  bool playing() const { return playing_; }

 private:
  bool playing_ = false;
};

/// The pause control of a level and its panel: resume, restart, back to the levels, and the
/// player's toggles (sound, music, vibration, reduced motion).
class PauseMenu : public Component {
 public:
  play::PlayState* play = nullptr;
  Ref<Screens> screens;
  Ref<BoardView> board;         ///< its effect sound stops with the sound
  Ref<GameObject> PauseButton;  ///< in the HUD; shown only while a pause is possible
  Ref<GameObject> PausePanel;   ///< a root of its own, raised above everything when shown
  /// The toggles' captions: on the pause panel, and on the home screen too.
  std::vector<Ref<Label>> soundTexts;
  std::vector<Ref<Label>> musicTexts;
  std::vector<Ref<Label>> vibrateTexts;
  std::vector<Ref<Label>> motionTexts;
  Ref<MusicLoop> music;

  /// A level is being played: its board is up with no screen over it and it is not decided.
  bool CanPause() const;
  /// The pause control's action, also the host's (page hidden, window away): pauses when a
  /// level is being played. Whether the game is paused afterwards.
  bool Pause();
  void ResumeButton();
  /// Gives the level up and replays it, as the game-over panel's replay does.
  void RestartButton();
  /// Gives the level up and shows the level select.
  void LevelsButton();
  void SoundToggle();
  void MusicToggle();
  void VibrateToggle();
  void MotionToggle();
  bool paused() const { return world().paused(); }

  void Start() override;
  /// Offers the pause control while a pause is possible; Escape pauses and resumes. Ticks also
  /// while paused.
  void Update() override;

 private:
  void Resume();
  /// Stops every piece of the level's work (the turn, the cascade, the board being built, the
  /// countdown's start) so that nothing of it is entered: no result, no progress, no record.
  void AbandonLevel() { play->Abandon(); }
  void ShowToggles();
};

}  // namespace spindle
