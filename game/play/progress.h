#pragma once
// The player's progress through the levels and the ten best results, as the settings store
// keeps them between launches.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/services.h"

namespace spindle::play {

enum class LevelState { Locked = 0, Unlocked = 1, Completed = 2 };

/// The settings key of a level's state ("LevelState_" and its index).
std::string LevelStateKey(int levelIndex);
/// "LevelStars_" followed by the level index: the most stars won on that level.
std::string BestStarsKey(int levelIndex);

/// Each level locked, unlocked or completed.
class LevelProgress {
 public:
  std::vector<LevelState> states;
  /// The states of `count` levels from the store; a fresh install opens the first level, and a
  /// completed level opens the next one when that is still locked (in memory, reaching the store
  /// with the next save).
  void Load(const ISettingsStore* store, int count);
  void Save(ISettingsStore* store) const;
  /// Loads the states when they are not those of `count` levels yet, so that a save never writes
  /// a table the store did not hold (a game started without the level list, say).
  void EnsureLoaded(const ISettingsStore* store, int count);
  int count() const { return static_cast<int>(states.size()); }
  LevelState At(int level) const;
  /// A won level: completed, and the level after it unlocked when it was locked; one save
  /// holds both, made when the store did not hold them yet.
  void Win(ISettingsStore* store, int level, int count);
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
  /// The best ten of this table and `other` together (both highest first, as entries keep them);
  /// a result in both (the same score, moves and time) counts once, and of equal scores this
  /// table's come first.
  void Merge(const HighScores& other);
  bool operator==(const HighScores& o) const {
    return scores == o.scores && moves == o.moves && times == o.times;
  }

 private:
  bool loaded_ = false;
};

/// What a save writes when the store on disk (`stored`) has changed since this game read it,
/// another launch of the game having saved there: `mine` merged with it, progress never lost.
std::map<std::string, int> MergeSaved(const std::map<std::string, int>& stored,
                                      const std::map<std::string, int>& mine);

}  // namespace spindle::play
