#include "game/play/progress.h"

#include <string_view>
#include <utility>

namespace spindle::play {

namespace {

constexpr std::string_view kLevelStatePrefix = "LevelState_";
constexpr std::string_view kBestStarsPrefix = "LevelStars_";

}  // namespace

std::string LevelStateKey(int levelIndex) {
  return std::string(kLevelStatePrefix) + std::to_string(levelIndex);
}
std::string BestStarsKey(int levelIndex) {
  return std::string(kBestStarsPrefix) + std::to_string(levelIndex);
}

void LevelProgress::Load(const ISettingsStore* store, int count) {
  states.assign(static_cast<size_t>(count > 0 ? count : 0), LevelState::Locked);
  if (!store) return;
  for (int i = 0; i < static_cast<int>(states.size()); ++i)
    states[static_cast<size_t>(i)] = static_cast<LevelState>(store->GetInt(LevelStateKey(i), 0));
  if (!states.empty() && store->GetInt(LevelStateKey(0), -1) == -1) states[0] = LevelState::Unlocked;
  // A win that was cut short (or saved by an older game) can leave its next level locked, and
  // then no level after it could ever be played.
  for (size_t i = 0; i + 1 < states.size(); ++i)
    if (states[i] == LevelState::Completed && states[i + 1] == LevelState::Locked)
      states[i + 1] = LevelState::Unlocked;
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

void LevelProgress::Win(ISettingsStore* store, int level, int levels) {
  EnsureLoaded(store, levels);
  if (level < 0 || level >= count()) return;
  states[static_cast<size_t>(level)] = LevelState::Completed;
  const int next = level + 1;
  if (next < count() && states[static_cast<size_t>(next)] == LevelState::Locked)
    states[static_cast<size_t>(next)] = LevelState::Unlocked;
  if (!store) return;
  auto held = [&](int i) {
    return i >= count() ||
           store->GetInt(LevelStateKey(i), -1) == static_cast<int>(states[static_cast<size_t>(i)]);
  };
  if (!held(level) || !held(next)) Save(store);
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

void HighScores::Merge(const HighScores& other) {
  const HighScores own = *this;
  std::array<bool, kPlaces> matched{};
  for (size_t i = 0; i < kPlaces; ++i) {
    // A score of 0 never enters the table: such a place is empty.
    if (other.scores[i] == 0) continue;
    size_t j = 0;
    while (j < kPlaces && (matched[j] || own.scores[j] != other.scores[i] || own.moves[j] != other.moves[i] ||
                           own.times[j] != other.times[i]))
      ++j;
    if (j < kPlaces)
      matched[j] = true;
    else
      Enter(nullptr, other.scores[i], other.moves[i], other.times[i]);
  }
}

namespace {

bool KeepsTheGreater(std::string_view key) {
  return key.starts_with(kLevelStatePrefix) || key.starts_with(kBestStarsPrefix);
}

}  // namespace

// Two launches of the game may share one store, each saving what it read at its start with its
// own changes on top. A save therefore merges:
//   - a level's state and its best stars: the greater of the two (completed stays completed,
//     unlocked stays unlocked, the better stars stay);
//   - the records: the best ten of both tables together;
//   - any other value (sound and music on or off, the guide seen): the saving game's, and a
//     value only the store holds is kept.
std::map<std::string, int> MergeSaved(const std::map<std::string, int>& stored,
                                      const std::map<std::string, int>& mine) {
  MemorySettingsStore out(mine);
  HighScores table, theirs;
  table.Load(out);
  theirs.Load(MemorySettingsStore(stored));
  for (const auto& [key, value] : stored)
    if (!out.HasKey(key) || (KeepsTheGreater(key) && value > out.GetInt(key, value))) out.SetInt(key, value);
  const HighScores before = table;
  table.Merge(theirs);
  // Only a table that changed is written, so a store without records gains no empty places.
  if (!(table == before)) table.Save(out);
  return out.All();
}

}  // namespace spindle::play
