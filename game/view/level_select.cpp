#include "game/view/level_select.h"

#include <algorithm>
#include <cmath>

#include "game/view/screens.h"
#include "game/view/sound_settings.h"

namespace spindle {

using play::LevelState;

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

void LevelSelect::OnEnable() {
  if (Label* l = title.Get(); l && !titleText_.empty()) l->text = titleText_;
  titleUntil_ = 0.0;
  if (!play) return;
  play->progress.Load(world().services.settings, play->levelCount());
  GenerateLevelButtons();
  Refresh();
}

void LevelSelect::GenerateLevelButtons() {
  GameObject* content = contentParent.Get();
  if (!content) {
    log().Error("The level list has no container; no level buttons are made.");
    return;
  }
  // The old buttons leave the container now, so the new ones take their places at once; their
  // destruction follows at the end of the frame.
  for (int i = content->childCount() - 1; i >= 0; --i) {
    GameObject* old = content->GetChild(i);
    old->SetActive(false);
    old->SetParent(nullptr);
    Destroy(old);
  }
  const int levels = play->progress.count();
  if (!buttonPrefab) {
    if (levels > 0) log().Error("The level list has no button template; no level buttons are made.");
    return;
  }
  const Ref<Screens> actions = screens;
  for (int i = 0; i < levels; ++i) {
    GameObject* b = Instantiate(*buttonPrefab, content);
    if (auto* label = b->GetComponentInChildren<Label>(true)) label->text = "Level\n" + std::to_string(i + 1);
    const bool hard = i < play->levelCount() && play->match.levels[static_cast<size_t>(i)].Hard;
    for (int k = 0; k < b->childCount(); ++k)
      if (b->GetChild(k)->name == "Hard") b->GetChild(k)->SetActive(hard);
    auto* image = b->GetComponent<Image>();
    auto* button = b->GetComponent<Button>();
    switch (play->progress.states[static_cast<size_t>(i)]) {
      case LevelState::Completed:
        if (image) image->sprite = completedSprite;
        if (button) button->interactable = true;
        break;
      case LevelState::Unlocked:
        if (image) image->sprite = unlockedSprite;
        if (button) button->interactable = true;
        break;
      case LevelState::Locked: {
        if (image) image->sprite = lockedSprite;
        if (button) button->interactable = false;
        // The level does not start, but the tile answers a tap.
        const Ref<LevelSelect> self(this);
        if (button)
          button->SetRefusal([self, i] {
            if (LevelSelect* s = self.Get()) s->RefuseLocked(i);
          });
        break;
      }
      default:  // a stored value of no known state keeps the template's look
        break;
    }
    if (button)
      button->AddListener([actions, i] {
        if (Screens* s = actions.Get()) s->OnLevelButtonClicked(i);
      });
  }
}

int LevelSelect::PageCount() const {
  const int levels = play ? play->progress.count() : 0;
  const int per = std::max(1, levelsPerPage);
  return std::max(1, (levels + per - 1) / per);
}

int LevelSelect::PageOf(int levelIndex) const { return std::max(0, levelIndex) / std::max(1, levelsPerPage); }

void LevelSelect::Refresh() {
  GameObject* content = contentParent.Get();
  const ISettingsStore* store = world().services.settings;
  if (content)
    for (int i = 0; i < content->childCount(); ++i) {
      GameObject* button = content->GetChild(i);
      GameObject* row = nullptr;
      for (int k = 0; k < button->childCount() && !row; ++k)
        if (button->GetChild(k)->name == "Stars") row = button->GetChild(k);
      if (!row) continue;
      const Level* level = i < play->levelCount() ? &play->match.levels[static_cast<size_t>(i)] : nullptr;
      // A locked level has nothing won yet to show.
      const bool open = i < play->progress.count() && play->progress.At(i) != LevelState::Locked;
      if (level && !level->Stars.empty() && open)
        ShowStarRow(*row, store ? BestStars(*store, i) : 0, earnedSprite, missingSprite);
      else
        row->SetActive(false);
    }
  // The player's way on through the campaign: where the furthest open level stands (a level
  // set further on, as the driver may, opens its own page).
  int furthest = 0;
  for (int i = 0; i < play->progress.count(); ++i)
    if (play->progress.At(i) != LevelState::Locked) furthest = i;
  ShowPage(PageOf(std::max(play->level(), furthest)));
}

void LevelSelect::ShowPage(int p) {
  const int pages = PageCount();
  page = std::clamp(p, 0, pages - 1);
  if (GameObject* content = contentParent.Get())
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

GameObject* LevelSelect::TurnToLevelButton(int index) {
  GameObject* content = contentParent.Get();
  if (!content || !content->activeInHierarchy() || index < 0 || index >= content->childCount())
    return nullptr;
  ShowPage(PageOf(index));
  GameObject* button = content->GetChild(index);
  return button->destroyPending() ? nullptr : button;
}

std::string WinScoreText(int points, int movesLeft) {
  std::string text = std::to_string(points);
  if (movesLeft > 0)
    text += " + " + std::to_string(movesLeft) + (movesLeft == 1 ? " move left" : " moves left");
  return text;
}

void LevelSelect::RefuseLocked(int index) {
  GameObject* content = contentParent.Get();
  // With motion reduced the tile holds still: the title says it all.
  if (content && index >= 0 && index < content->childCount() && !MotionReduced(world().services.settings)) {
    Settle();
    shaking_ = content->GetChild(index);
    shakeFrom_ = world().time();
  }
  Label* l = title.Get();
  if (index <= 0 || !l) return;
  if (titleText_.empty()) titleText_ = l->text;
  l->text = "Win level " + std::to_string(index) + " first";
  titleUntil_ = world().time() + 2.0;
}

void LevelSelect::Settle() {
  if (GameObject* o = shaking_.Get())
    if (auto* rt = o->GetComponent<RectTransform>()) rt->offsetMin.x = rt->offsetMax.x = 0.0f;
  shaking_ = {};
}

void LevelSelect::Update() {
  const double now = world().time();
  if (shaking_) {
    constexpr float kTime = 0.4f, kWidth = 18.0f, kTurnsPerSecond = 12.0f;
    const auto t = static_cast<float>(now - shakeFrom_);
    GameObject* o = shaking_.Get();
    auto* rt = o ? o->GetComponent<RectTransform>() : nullptr;
    if (t >= kTime || !rt)
      Settle();
    else
      rt->offsetMin.x = rt->offsetMax.x =
          kWidth * (1.0f - t / kTime) * std::sin(6.2831853f * kTurnsPerSecond * t);
  }
  if (titleUntil_ > 0.0 && now >= titleUntil_) {
    titleUntil_ = 0.0;
    if (Label* l = title.Get()) l->text = titleText_;
  }
}

void WinStars::OnEnable() {
  shownStars = -1;
  GameObject* row = starRow.Get();
  Label* score = scoreText.Get();
  if (row) row->SetActive(false);
  if (score) score->gameObject()->SetActive(false);
  const GameObject* won = wintitle.Get();
  if (!play || !won || !won->activeSelf()) return;
  const int points = play->match.score.points;
  if (score) {
    score->text = "SCORE " + WinScoreText(points, play->match.MovesLeft());
    score->gameObject()->SetActive(true);
  }
  const Level* level = play->match.CurrentLevel();
  if (!level || level->Stars.empty()) return;
  shownStars = StarsEarned(*level, points, play->match.MovesLeft());
  log().Info("Stars earned: " + std::to_string(shownStars));
  if (row) ShowStarRow(*row, shownStars, earnedSprite, missingSprite);
  if (ISettingsStore* store = world().services.settings) KeepBestStars(*store, play->level(), shownStars);
}

}  // namespace spindle
