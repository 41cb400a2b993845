// Stars won per level and the pages of the level list.
#include "game/levels/level_stars.h"

#include <algorithm>

#include "game/board/swipe_match.h"
#include "game/levels/level_manager.h"
#include "game/levels/load_json_data.h"

namespace spindle {

std::string BestStarsKey(int levelIndex) { return "LevelStars_" + std::to_string(levelIndex); }

int BestStars(const ISettingsStore& store, int levelIndex) {
  return std::clamp(store.GetInt(BestStarsKey(levelIndex), 0), 0, kMostStars);
}

bool KeepBestStars(ISettingsStore& store, int levelIndex, int stars) {
  stars = std::clamp(stars, 0, kMostStars);
  if (levelIndex < 0 || stars <= BestStars(store, levelIndex)) return false;
  store.SetInt(BestStarsKey(levelIndex), stars);
  store.Save();
  return true;
}

void ShowStarRow(GameObject& row, int stars, const SpriteRef& earned, const SpriteRef& missing) {
  row.SetActive(true);
  for (int i = 0; i < row.childCount(); ++i)
    if (auto* image = row.GetChild(i)->GetComponent<Image>()) image->sprite = i < stars ? earned : missing;
}

void WinStars::OnEnable() {
  shownStars = -1;
  GameObject* row = starRow.Get();
  Label* score = scoreText.Get();
  if (row) row->SetActive(false);
  if (score) score->gameObject()->SetActive(false);
  SwipeMatch* sm = swipeMatch.Get();
  const GameObject* won = sm ? sm->wintitle.Get() : nullptr;
  if (!won || !won->activeSelf()) return;
  if (score) {
    score->text = "SCORE " + std::to_string(sm->currentPoints);
    score->gameObject()->SetActive(true);
  }
  const Level* level = sm->levelData ? sm->levelData->LevelAt(LevelManager::level_id) : nullptr;
  if (!level || level->Stars.empty()) return;
  shownStars = StarsEarned(*level, sm->currentPoints);
  log().Info("Stars earned: " + std::to_string(shownStars));
  if (row) ShowStarRow(*row, shownStars, earnedSprite, missingSprite);
  if (ISettingsStore* store = world().services.settings)
    KeepBestStars(*store, LevelManager::level_id, shownStars);
}

int LevelPager::PageCount() const {
  const LevelManager* lm = LevelManager::Instance.Get();
  const int levels = lm ? lm->numberOfLevels : 0;
  const int per = std::max(1, levelsPerPage);
  return std::max(1, (levels + per - 1) / per);
}

int LevelPager::PageOf(int levelIndex) const { return std::max(0, levelIndex) / std::max(1, levelsPerPage); }

void LevelPager::Refresh() {
  LevelManager* lm = LevelManager::Instance.Get();
  GameObject* content = lm ? lm->contentParent.Get() : nullptr;
  LoadJsonData* data = lm ? lm->data.Get() : nullptr;
  const ISettingsStore* store = world().services.settings;
  if (content)
    for (int i = 0; i < content->childCount(); ++i) {
      GameObject* button = content->GetChild(i);
      GameObject* row = nullptr;
      for (int k = 0; k < button->childCount() && !row; ++k)
        if (button->GetChild(k)->name == "Stars") row = button->GetChild(k);
      if (!row) continue;
      const Level* level = data ? data->LevelAt(i) : nullptr;
      // A locked level has nothing won yet to show.
      const bool open = i < static_cast<int>(lm->levelStates.size()) &&
                        lm->levelStates[static_cast<size_t>(i)] != LevelState::Locked;
      if (level && !level->Stars.empty() && open)
        ShowStarRow(*row, store ? BestStars(*store, i) : 0, earnedSprite, missingSprite);
      else
        row->SetActive(false);
    }
  ShowPage(PageOf(LevelManager::level_id));
}

void LevelPager::ShowPage(int p) {
  const int pages = PageCount();
  page = std::clamp(p, 0, pages - 1);
  const LevelManager* lm = LevelManager::Instance.Get();
  if (GameObject* content = lm ? lm->contentParent.Get() : nullptr)
    for (int i = 0; i < content->childCount(); ++i) content->GetChild(i)->SetActive(PageOf(i) == page);
  // One page needs no controls.
  const bool paged = pages > 1;
  if (Button* b = previousButton.Get()) {
    b->gameObject()->SetActive(paged);
    b->interactable = page > 0;
  }
  if (Button* b = nextButton.Get()) {
    b->gameObject()->SetActive(paged);
    b->interactable = page < pages - 1;
  }
  if (Label* l = pageText.Get()) {
    l->gameObject()->SetActive(paged);
    l->text = std::to_string(page + 1) + " / " + std::to_string(pages);
  }
}

GameObject* TurnToLevelButton(const SwipeMatch& board, int index) {
  LevelManager* lm = LevelManager::Instance.Get();
  GameObject* content = lm ? lm->contentParent.Get() : nullptr;
  if (!content || !content->activeInHierarchy() || index < 0 || index >= content->childCount())
    return nullptr;
  if (LevelPager* pager = board.LevelsScreen ? board.LevelsScreen->GetComponent<LevelPager>() : nullptr)
    pager->ShowPage(pager->PageOf(index));
  GameObject* button = content->GetChild(index);
  return button->destroyPending() ? nullptr : button;
}

}  // namespace spindle
