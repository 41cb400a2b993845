// The high-score table in memory and in the settings store.
#include "game/records/game_data.h"

#include <string>

namespace spindle {

void GameData::LoadHighScores(const ISettingsStore& store) {
  for (size_t i = 0; i < highScores.size(); ++i) {
    const std::string place = std::to_string(i + 1);
    highScores[i] = store.GetInt("HighScore" + place, 0);
    highMoves[i] = store.GetInt("HighMove" + place, 0);
    highTimes[i] = store.GetInt("HighTime" + place, 0);
  }
  loaded_ = true;
}

void GameData::SaveHighScores(ISettingsStore& store) {
  for (size_t i = 0; i < highScores.size(); ++i) {
    const std::string place = std::to_string(i + 1);
    store.SetInt("HighScore" + place, highScores[i]);
    store.SetInt("HighMove" + place, highMoves[i]);
    store.SetInt("HighTime" + place, highTimes[i]);
  }
  store.Save();
}

void GameData::EnsureLoaded(const ISettingsStore& store) {
  // An insertion works on the table in memory; if the records screen has not loaded it
  // in this run, the stored results must come in first or the save would wipe them.
  if (!loaded_) LoadHighScores(store);
}

void GameData::Reset() {
  highScores.fill(0);
  highMoves.fill(0);
  highTimes.fill(0);
  loaded_ = false;
}

}  // namespace spindle
