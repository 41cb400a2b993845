#pragma once
// The panels over the board (home, level list, game over, records, the fade of a level change,
// the wait while a board is made) and the button actions that move between them.
#include <vector>

#include "game/play/play_state.h"
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

class Interstitial;
class LevelCards;

class Screens final : public Component {
 public:
  play::PlayState* play = nullptr;
  Ref<GameObject> HomeScreen, LevelsScreen, GameoverScreen, RecordScreen, LoadingScreen, Fade, WaitScreen;
  // The game-over panel's parts.
  Ref<GameObject> wintitle, losetitle, NextLevelButton;
  Ref<Label> LevelNo;
  PrefabRef StatsPrefab;  ///< one line of a goal left open
  Ref<GameObject> StatsParent;
  std::vector<SpriteRef> BallTypesSprites;
  Ref<Interstitial> ad;
  Ref<LevelCards> cards;  ///< what a level brings for the first time (the player's hosts)

  void Start() override;
  /// Follows the rules' and the level's events.
  void Apply(const rules::Events& events);

  // ---- the buttons ----
  void PlayButton();
  /// The game-over panel's way out leads to the level list, like Play on the home panel.
  void HomeButton() { PlayButton(); }
  void RecordsButton();
  void RecordsBack();
  void LevelsBack();
  void LevelsNext();
  void PlayAgain();
  void NextLevel();
  /// The level list's button of level `index`: starts it unless it is locked.
  void OnLevelButtonClicked(int index);

  /// A screen covers the board (a level cannot be paused under it).
  bool Covered() const;

 private:
  void ShowResult(bool won);
  /// Empties the loss summary (the replay's first step).
  void ClearLossSummary();
};

}  // namespace spindle
