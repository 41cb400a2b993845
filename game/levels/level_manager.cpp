// Level progress (locked, unlocked, completed) kept in the settings store, and the
// level-select buttons built from it.
#include "game/levels/level_manager.h"

#include <string>

#include "game/board/swipe_match.h"
#include "game/levels/load_json_data.h"

namespace spindle {

std::string LevelStateKey(int levelIndex) { return "LevelState_" + std::to_string(levelIndex); }

namespace {

/// The states are read when the level list opens; a game started without it (a replay
/// after a scene load, a level started by the driver) reads them before a win changes
/// them, so that saving never writes a table the store did not hold.
void EnsureProgressLoaded(LevelManager& m) {
  const LoadJsonData* source = m.data.Get();
  const int total = source ? source->totalLevels : m.numberOfLevels;
  if (total == m.numberOfLevels && static_cast<int>(m.levelStates.size()) == total) return;
  m.numberOfLevels = total > 0 ? total : 0;
  m.levelStates.assign(static_cast<size_t>(m.numberOfLevels), LevelState::Locked);
  m.LoadLevelProgress();
}

}  // namespace

LevelManager::~LevelManager() {
  // The world is being torn down: compare handles, never look anything up in it.
  if (!self_.IsNull() && Instance == self_) Instance = Ref<LevelManager>();
}

void LevelManager::Awake() {
  if (LevelManager* kept = Instance.Get(); kept && kept != this) {
    // A scene load built this one; the kept instance's references point into the scene
    // that was just destroyed, so it takes over the new scene's before this copy goes.
    kept->data = data;
    kept->swipeMatch = swipeMatch;
    kept->buttonPrefab = buttonPrefab;
    kept->contentParent = contentParent;
    kept->lockedSprite = lockedSprite;
    kept->unlockedSprite = unlockedSprite;
    kept->completedSprite = completedSprite;
    Destroy(gameObject());
    return;
  }
  Instance = this;
  self_ = Instance;
  DontDestroyOnLoad(gameObject());
}

void LevelManager::OnEnable() {
  // The copy made by a later scene load is going away; only the kept instance acts.
  if (Instance.Get() != this) return;
  const LoadJsonData* source = data.Get();
  numberOfLevels = source ? source->totalLevels : 0;
  levelStates.assign(static_cast<size_t>(numberOfLevels > 0 ? numberOfLevels : 0), LevelState::Locked);
  LoadLevelProgress();
  GenerateLevelButtons();
}

void LevelManager::LoadLevelProgress() {
  const ISettingsStore* store = world().services.settings;
  if (!store) return;
  for (int i = 0; i < static_cast<int>(levelStates.size()); ++i)
    levelStates[static_cast<size_t>(i)] = static_cast<LevelState>(store->GetInt(LevelStateKey(i), 0));
  // A fresh install has no keys at all: the first level opens in memory and reaches the
  // store with the first save.
  if (!levelStates.empty() && store->GetInt(LevelStateKey(0), -1) == -1)
    levelStates[0] = LevelState::Unlocked;
}

void LevelManager::SaveLevelProgress() {
  ISettingsStore* store = world().services.settings;
  if (!store) return;
  for (int i = 0; i < static_cast<int>(levelStates.size()); ++i)
    store->SetInt(LevelStateKey(i), static_cast<int>(levelStates[static_cast<size_t>(i)]));
  store->Save();
}

void LevelManager::GenerateLevelButtons() {
  GameObject* content = contentParent.Get();
  if (!content) {
    log().Error("The level list has no container; no level buttons are made.");
    return;
  }
  // The old buttons leave the container now, so the new ones take their places at once;
  // their destruction follows at the end of the frame.
  for (int i = content->childCount() - 1; i >= 0; --i) {
    GameObject* old = content->GetChild(i);
    old->SetActive(false);
    old->SetParent(nullptr);
    Destroy(old);
  }
  if (!buttonPrefab) {
    if (numberOfLevels > 0) log().Error("The level list has no button template; no level buttons are made.");
    return;
  }
  const Ref<LevelManager> self(this);
  for (int i = 0; i < numberOfLevels; ++i) {
    GameObject* b = Instantiate(*buttonPrefab, content);
    if (auto* label = b->GetComponentInChildren<Label>(true)) label->text = "Level\n" + std::to_string(i + 1);
    auto* image = b->GetComponent<Image>();
    auto* button = b->GetComponent<Button>();
    switch (levelStates[static_cast<size_t>(i)]) {
      case LevelState::Completed:
        if (image) image->sprite = completedSprite;
        if (button) button->interactable = true;
        break;
      case LevelState::Unlocked:
        if (image) image->sprite = unlockedSprite;
        if (button) button->interactable = true;
        break;
      case LevelState::Locked:
        if (image) image->sprite = lockedSprite;
        if (button) button->interactable = false;
        break;
      default:  // a stored value of no known state keeps the template's look
        break;
    }
    if (button)
      button->AddListener([self, i] {
        if (LevelManager* m = self.Get()) m->OnLevelButtonClicked(i);
      });
  }
}

void LevelManager::OnLevelButtonClicked(int levelIndex) {
  if (levelIndex < 0 || levelIndex >= static_cast<int>(levelStates.size())) {
    log().Error("Level " + std::to_string(levelIndex + 1) + " does not exist.");
    return;
  }
  if (levelStates[static_cast<size_t>(levelIndex)] == LevelState::Locked) {
    log().Info("Level " + std::to_string(levelIndex + 1) + " is locked.");
    return;
  }
  SwipeMatch* board = swipeMatch.Get();
  if (!board) {
    log().Error("No board to start level " + std::to_string(levelIndex + 1) + " on.");
    return;
  }
  if (board->RefuseLevelChange(levelIndex)) return;
  log().Info("Selected Level: " + std::to_string(levelIndex));
  level_id = levelIndex;
  board->Run(board->ShowFade());
}

void LevelManager::MarkLevelAsCompleted(int levelIndex) {
  EnsureProgressLoaded(*this);
  if (levelIndex < 0 || levelIndex >= static_cast<int>(levelStates.size())) return;
  LevelState& s = levelStates[static_cast<size_t>(levelIndex)];
  if (s == LevelState::Completed) return;
  s = LevelState::Completed;
  SaveLevelProgress();
}

void LevelManager::UnlockNextLevel(int levelIndex) {
  EnsureProgressLoaded(*this);
  const int next = levelIndex + 1;
  if (next < 0 || next >= numberOfLevels || next >= static_cast<int>(levelStates.size())) return;
  LevelState& s = levelStates[static_cast<size_t>(next)];
  if (s != LevelState::Locked) return;
  s = LevelState::Unlocked;
  SaveLevelProgress();
}

}  // namespace spindle
