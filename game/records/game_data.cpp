// Not built yet: placeholder bodies so the rest links.
#include "game/records/game_data.h"

namespace spindle {

// NOLINTNEXTLINE
void GameData::LoadHighScores(const ISettingsStore& store) {}
// NOLINTNEXTLINE
void GameData::SaveHighScores(ISettingsStore& store) {}
// NOLINTNEXTLINE
void GameData::EnsureLoaded(const ISettingsStore& store) {}
// NOLINTNEXTLINE
void GameData::Reset() {}

}  // namespace spindle
