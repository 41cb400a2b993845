#pragma once
// The player's progress through the levels and the ten best results, as the settings store
// keeps them between launches.
#include <array>
#include <string>
#include <vector>

#include "platform/services.h"

namespace spindle::play {

enum class LevelState { Locked = 0, Unlocked = 1, Completed = 2 };

/// The settings key of a level's state ("LevelState_" and its index).
std::string LevelStateKey(int levelIndex);

/// Each level locked, unlocked or completed.
class LevelProgress {
 public:
  std::vector<LevelState> states;
  /// The states of `count` levels from the store; a fresh install opens the first level (in
  /// memory, reaching the store with the first save).
  void Load(const ISettingsStore* store, int count);
  void Save(ISettingsStore* store) const;
  /// Loads the states when they are not those of `count` levels yet, so that a save never writes
  /// a table the store did not hold (a game started without the level list, say).
  void EnsureLoaded(const ISettingsStore* store, int count);
  int count() const { return static_cast<int>(states.size()); }
  LevelState At(int level) const;
  /// The level completed, saved when it was not yet.
  void MarkCompleted(ISettingsStore* store, int level, int count);
  /// The level after it unlocked, saved when it was locked.
  void UnlockNext(ISettingsStore* store, int level, int count);
};

/// The ten best results, parallel arrays, entry 0 the best.
class HighScores {
 public:
  static constexpr size_t kPlaces = 10;
  std::array<int, kPlaces> scores{}, moves{}, times{};
  void Load(const ISettingsStore& store);
  void Save(ISettingsStore& store) const;
  /// Loads the stored table once, before the first entry, so that an entry never wipes it.
  void EnsureLoaded(const ISettingsStore& store);
  /// Enters a result below the scores at least as high as it, when it makes the table; saves then.
  void Enter(ISettingsStore* store, int score, int movesUsed, int seconds);
  /// Highest first (the records screen's order). Equal scores do not keep their order.
  void Sort();

 private:
  bool loaded_ = false;
};

}  // namespace spindle::play
