#pragma once
#include <array>

#include "platform/services.h"

namespace spindle {

/// The ten best results, parallel arrays, entry 0 the best.
class GameData {
 public:
  static std::array<int, 10> highScores;
  static std::array<int, 10> highMoves;
  static std::array<int, 10> highTimes;
  static void LoadHighScores(const ISettingsStore& store);
  static void SaveHighScores(ISettingsStore& store);
  /// Loads the stored table once per run, before the first insertion.
  static void EnsureLoaded(const ISettingsStore& store);
  /// Back to a fresh launch (all zero, not loaded).
  static void Reset();

 private:
  static bool loaded_;
};

}  // namespace spindle
