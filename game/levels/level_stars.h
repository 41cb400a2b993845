#pragma once
// Stars: the best a player has earned on each level, kept in the settings store beside the
// level states, the win panel's row of stars with the score, and the level list's pages.
#include <string>

#include "platform/components.h"
#include "platform/engine.h"
#include "platform/services.h"

namespace spindle {

class SwipeMatch;

inline constexpr int kMostStars = 3;

/// "LevelStars_" followed by the level index: the most stars won on that level.
std::string BestStarsKey(int levelIndex);
/// The most stars won on the level, 0 when none (a stored value out of range reads as 0 to 3).
int BestStars(const ISettingsStore& store, int levelIndex);
/// Keeps `stars` as the level's best when it beats the stored one; true when it saved.
bool KeepBestStars(ISettingsStore& store, int levelIndex, int stars);

/// Shows a row of three stars, the first `stars` of them earned.
void ShowStarRow(GameObject& row, int stars, const SpriteRef& earned, const SpriteRef& missing);

/// On the game-over panel: when it opens on a won level, shows the score and the stars the
/// points earned (a level without thresholds shows no stars) and keeps the level's best.
class WinStars final : public Component {
 public:
  Ref<SwipeMatch> swipeMatch;
  Ref<GameObject> starRow;  ///< three pictures
  Ref<Label> scoreText;
  SpriteRef earnedSprite, missingSprite;
  /// The stars the panel shows; -1 when it shows none (a loss, or a level without thresholds).
  int shownStars = -1;

  void OnEnable() override;
};

/// Pages of the level buttons: only one page of them is shown at a time, with controls to the
/// pages before and after it. Each button shows the level's best stars. The buttons themselves
/// are the level manager's, made anew each time the list opens; `Refresh` then opens the page
/// of the current level.
class LevelPager final : public Component {
 public:
  int levelsPerPage = 16;
  Ref<Button> previousButton, nextButton;
  Ref<Label> pageText;
  SpriteRef earnedSprite, missingSprite;
  int page = 0;

  int PageCount() const;
  int PageOf(int levelIndex) const;
  /// After the buttons were made: the current level's page, and every button's stars.
  void Refresh();
  /// Shows page `p` (kept within the pages).
  void ShowPage(int p);
  void NextPage() { ShowPage(page + 1); }
  void PreviousPage() { ShowPage(page - 1); }
};

/// Level button `index`, on screen: the list of `board`'s level screen turned to its page first,
/// as a player would. Null when the list is not open or has no such button.
GameObject* TurnToLevelButton(const SwipeMatch& board, int index);

}  // namespace spindle
