// Not built yet: placeholder bodies so the rest links.
#include "game/records/scoreboard_manager.h"

namespace spindle {

// NOLINTNEXTLINE
void ScoreboardManager::OnEnable() {}
// NOLINTNEXTLINE
void ScoreboardManager::UpdateHighScoreText() {}
// NOLINTNEXTLINE
void ScoreboardManager::SortLists() {}
// NOLINTNEXTLINE
void ScoreboardManager::ConvertTime() {}

}  // namespace spindle
