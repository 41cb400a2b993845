#pragma once
// A game launched without a window: the world, its services and the scene, at a fixed dt.
#include <memory>
#include <optional>
#include <string>

#include "platform/engine.h"

namespace spindle {

class ISettingsStore;
class SwipeMatch;

struct HeadlessOptions {
  uint64_t seed = 1;
  std::optional<std::string> levelsFile;    ///< replaces the packaged "LevelsData"
  std::optional<std::string> settingsFile;  ///< settings file; none keeps settings in memory
  float dt = 1.0f / 60.0f;
  std::string adUnitId = "house-ads";
  bool failAdLoads = false;  ///< the test double's ad loads all fail
};

/// One launch of the game. Settings held in memory persist across launches made with the
/// same MemorySettingsStore (passed in), as a file does across real launches.
class HeadlessGame {
 public:
  HeadlessGame(const HeadlessOptions& options, std::shared_ptr<ISettingsStore> settings);
  ~HeadlessGame();
  World& world() { return *world_; }
  const HeadlessOptions& options() const { return options_; }
  /// Advances one frame at the fixed dt.
  void Step();
  void Advance(int frames);
  /// The board controller of the current scene (null between a scene's destruction and rebuild).
  SwipeMatch* board() const;
  RecordingAudio& audio() { return *audio_; }
  class IAdsSdk* ads() {
    return ads_.get();
  }

 private:
  HeadlessOptions options_;
  std::shared_ptr<ISettingsStore> settings_;
  std::unique_ptr<IResources> resources_;
  std::unique_ptr<RecordingAudio> audio_;
  std::unique_ptr<class IAdsSdk> ads_;
  std::unique_ptr<World> world_;
};

}  // namespace spindle
