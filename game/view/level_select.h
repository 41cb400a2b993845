#pragma once
// The level list: a button per level, locked, open or completed as the player's progress has it,
// shown a page at a time with the best stars of each; and the win panel's row of stars.
#include <string>

#include "game/play/play_state.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "platform/services.h"

namespace spindle {

class Screens;

inline constexpr int kMostStars = 3;

using play::BestStarsKey;
/// The most stars won on the level, 0 when none (a stored value out of range reads as 0 to 3).
int BestStars(const ISettingsStore& store, int levelIndex);
/// Keeps `stars` as the level's best when it beats the stored one; true when it saved.
bool KeepBestStars(ISettingsStore& store, int levelIndex, int stars);
/// Shows a row of three stars, the first `stars` of them earned.
void ShowStarRow(GameObject& row, int stars, const SpriteRef& earned, const SpriteRef& missing);

/// On the level-select screen: each time it is shown, the progress is read from the store again,
/// the buttons are made anew and the page of the furthest open level opens.
class LevelSelect final : public Component {
 public:
  play::PlayState* play = nullptr;
  Ref<Screens> screens;
  PrefabRef buttonPrefab;
  Ref<GameObject> contentParent;
  SpriteRef lockedSprite, unlockedSprite, completedSprite;
  // Pages.
  int levelsPerPage = 16;
  Ref<Button> previousButton, nextButton;
  Ref<Label> pageText;
  SpriteRef earnedSprite, missingSprite;
  int page = 0;
  Ref<Label> title;  ///< says why a locked level does not start, for a while, then its own text

  void OnEnable() override;
  void Update() override;
  void GenerateLevelButtons();
  int PageCount() const;
  int PageOf(int levelIndex) const;
  /// After the buttons were made: the furthest open level's page, and every button's stars.
  void Refresh();
  /// Shows page `p` (kept within the pages).
  void ShowPage(int p);
  /// Level button `index`, on screen: the list turned to its page first, as a player would.
  /// Null when the list is not open or has no such button.
  GameObject* TurnToLevelButton(int index);
  /// A tap on locked level `index`'s tile: it shakes and the title says which level opens it.
  void RefuseLocked(int index);

 private:
  void Settle();  ///< the shaken tile back in its cell
  Ref<GameObject> shaking_;
  double shakeFrom_ = 0.0;
  std::string titleText_;
  double titleUntil_ = 0.0;  ///< when the title says its own text again; 0 when it does
};

/// A win's score as its panel shows it: the points, then the moves left that add to its stars
/// ("2430 + 5 moves left", "2430 + 1 move left"; just the points with none left).
std::string WinScoreText(int points, int movesLeft);

/// On the game-over panel: when it opens on a won level, shows the score and the stars the
/// points and the moves left earned (a level without thresholds shows no stars) and keeps the
/// level's best.
class WinStars final : public Component {
 public:
  play::PlayState* play = nullptr;
  Ref<GameObject> wintitle;
  Ref<GameObject> starRow;  ///< three pictures
  Ref<Label> scoreText;
  SpriteRef earnedSprite, missingSprite;
  /// The stars the panel shows; -1 when it shows none (a loss, or a level without thresholds).
  int shownStars = -1;

  void OnEnable() override;
};

}  // namespace spindle
