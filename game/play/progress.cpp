#include "game/play/progress.h"

#include <utility>

namespace spindle::play {

std::string LevelStateKey(int levelIndex) { return "LevelState_" + std::to_string(levelIndex); }

void LevelProgress::Load(const ISettingsStore* store, int count) {
  states.assign(static_cast<size_t>(count > 0 ? count : 0), LevelState::Locked);
  if (!store) return;
  for (int i = 0; i < static_cast<int>(states.size()); ++i)
    states[static_cast<size_t>(i)] = static_cast<LevelState>(store->GetInt(LevelStateKey(i), 0));
  if (!states.empty() && store->GetInt(LevelStateKey(0), -1) == -1) states[0] = LevelState::Unlocked;
}

void LevelProgress::Save(ISettingsStore* store) const {
  if (!store) return;
  for (int i = 0; i < static_cast<int>(states.size()); ++i)
    store->SetInt(LevelStateKey(i), static_cast<int>(states[static_cast<size_t>(i)]));
  store->Save();
}

void LevelProgress::EnsureLoaded(const ISettingsStore* store, int count) {
  if (count == static_cast<int>(states.size())) return;
  Load(store, count);
}

LevelState LevelProgress::At(int level) const {
  return level >= 0 && level < count() ? states[static_cast<size_t>(level)] : LevelState::Locked;
}

void LevelProgress::MarkCompleted(ISettingsStore* store, int level, int levels) {
  EnsureLoaded(store, levels);
  if (level < 0 || level >= count()) return;
  LevelState& s = states[static_cast<size_t>(level)];
  if (s == LevelState::Completed) return;
  s = LevelState::Completed;
  Save(store);
}

void LevelProgress::UnlockNext(ISettingsStore* store, int level, int levels) {
  EnsureLoaded(store, levels);
  const int next = level + 1;
  if (next < 0 || next >= count()) return;
  LevelState& s = states[static_cast<size_t>(next)];
  if (s != LevelState::Locked) return;
  s = LevelState::Unlocked;
  Save(store);
}

void HighScores::Load(const ISettingsStore& store) {
  for (size_t i = 0; i < kPlaces; ++i) {
    const std::string place = std::to_string(i + 1);
    scores[i] = store.GetInt("HighScore" + place, 0);
    moves[i] = store.GetInt("HighMove" + place, 0);
    times[i] = store.GetInt("HighTime" + place, 0);
  }
  loaded_ = true;
}

void HighScores::Save(ISettingsStore& store) const {
  for (size_t i = 0; i < kPlaces; ++i) {
    const std::string place = std::to_string(i + 1);
    store.SetInt("HighScore" + place, scores[i]);
    store.SetInt("HighMove" + place, moves[i]);
    store.SetInt("HighTime" + place, times[i]);
  }
  store.Save();
}

void HighScores::EnsureLoaded(const ISettingsStore& store) {
  if (!loaded_) Load(store);
}

void HighScores::Enter(ISettingsStore* store, int score, int movesUsed, int seconds) {
  if (store) EnsureLoaded(*store);
  size_t place = kPlaces;
  for (size_t i = 0; i < kPlaces; ++i)
    if (scores[i] < score) {
      place = i;
      break;
    }
  if (place == kPlaces) return;
  for (size_t i = kPlaces - 1; i > place; --i) {
    scores[i] = scores[i - 1];
    moves[i] = moves[i - 1];
    times[i] = times[i - 1];
  }
  scores[place] = score;
  moves[place] = movesUsed;
  times[place] = seconds;
  if (store) Save(*store);
}

void HighScores::Sort() {
  // Every pair, both ways round: highest first.
  for (size_t i = 0; i < kPlaces; ++i)
    for (size_t j = 0; j < kPlaces; ++j)
      if (scores[i] > scores[j]) {
        std::swap(scores[i], scores[j]);
        std::swap(moves[i], moves[j]);
        std::swap(times[i], times[j]);
      }
}

}  // namespace spindle::play
