// Not built yet: placeholder bodies so the rest links.
#include "game/levels/level_manager.h"

namespace spindle {

// NOLINTNEXTLINE
void LevelManager::Awake() {}
// NOLINTNEXTLINE
void LevelManager::OnEnable() {}
// NOLINTNEXTLINE
void LevelManager::MarkLevelAsCompleted(int levelIndex) {}
// NOLINTNEXTLINE
void LevelManager::UnlockNextLevel(int levelIndex) {}
// NOLINTNEXTLINE
void LevelManager::OnLevelButtonClicked(int levelIndex) {}
// NOLINTNEXTLINE
void LevelManager::LoadLevelProgress() {}
// NOLINTNEXTLINE
void LevelManager::SaveLevelProgress() {}
// NOLINTNEXTLINE
void LevelManager::GenerateLevelButtons() {}

}  // namespace spindle
