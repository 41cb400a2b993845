#pragma once
// One launch of the game, the same for every host (window, page, driver, tools, benchmarks):
// the world composed with the services the host hands over, the game scene launched in it,
// and one frame run in one order:
//
//   this frame's input  →  clicks on the UI  →  the ads SDK's answers  →  World::Step
//
// The runner touches no file, window or browser: the host passes its resources, settings and
// sound output in.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hosts/common/button_clicks.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/services.h"

namespace spindle {

class BoardController;
namespace play {
class PlayState;
}

/// The clips played, most recent last, kept for readers (the driver's state); each clip also
/// goes on to the host's sound output, if there is one.
class PlayedSounds : public RecordingAudio {
 public:
  /// Clips kept; older ones are dropped in batches so a long session stays small.
  static constexpr size_t kKept = 256;
  explicit PlayedSounds(std::shared_ptr<IAudio> out = nullptr) : out_(std::move(out)) {}
  void Play(const AudioClip& clip, float pitch) override;
  void Stop() override;
  void PlayLoop(std::shared_ptr<const AudioClip> clip) override;
  void StopLoop() override;

 private:
  std::shared_ptr<IAudio> out_;
};

struct RunnerOptions {
  uint64_t seed = 1;
  std::string adUnitId = "house-ads";
  bool failAdLoads = false;  ///< every ad load fails ("No fill.")
  /// The first level of a fresh install shows how to play (the player's hosts; tools and
  /// tests leave it out unless they ask for it).
  bool firstLevelGuide = false;
  bool reshuffle = true;  ///< a board at rest with no move is reshuffled
  /// The debug keys (Up, Space, T, H): the driver's and a debug build's window's.
  bool debugKeys = false;
};

/// What the host hands the game.
struct RunnerServices {
  std::shared_ptr<IResources> resources;  ///< the packaged texts ("LevelsData"); none loads nothing
  std::shared_ptr<IAudio> audio;          ///< the host's sound output; none plays silently
  std::shared_ptr<IHaptics> haptics;      ///< the device's vibration; none never vibrates
  /// Echo of every log line as it is written (stderr, the browser console); none keeps the
  /// lines for readers only.
  std::function<void(const LogLine&)> logSink;
  /// Opens the settings store once the world's log exists, so a damaged store is reported
  /// there; none keeps the settings of this launch in memory.
  std::function<std::shared_ptr<ISettingsStore>(Log&)> openSettings;
};

class GameRunner {
 public:
  /// Log lines kept until read; the oldest go first once an unread log reaches this.
  static constexpr size_t kKeptLogLines = 5000;

  GameRunner(const RunnerOptions& options, RunnerServices services);
  /// The world goes first (its objects may still call the services), then the ads SDK that
  /// holds it, then the game the world showed.
  virtual ~GameRunner();
  GameRunner(const GameRunner&) = delete;
  GameRunner& operator=(const GameRunner&) = delete;

  /// One frame of `dt` seconds with this frame's input (which may be world().input() itself).
  void Frame(float dt, const InputState& input);

  World& world() { return *world_; }
  const World& world() const { return *world_; }
  /// The game being played: the rules' board, the level, the countdown, progress and records.
  /// It outlives every scene the world builds for it.
  play::PlayState& play() { return *play_; }
  const play::PlayState& play() const { return *play_; }
  /// The board's controller in the current scene (null between a scene's destruction and rebuild).
  BoardController* controller() const;
  IAdsSdk* ads() { return ads_.get(); }
  PlayedSounds& audio() { return *sounds_; }
  ISettingsStore& settings() { return *settings_; }
  /// The host's pause (the page hidden, the window minimised or out of focus): the game's pause
  /// panel, when a level is being played. Whether the game is paused now.
  bool Pause();
  /// Forgets a button pressed in an earlier frame (the host's pointer was taken away).
  void CancelClick() { clicks_.Reset(); }

 private:
  RunnerServices services_;
  std::unique_ptr<PlayedSounds> sounds_;
  std::shared_ptr<ISettingsStore> settings_;
  std::unique_ptr<IAdsSdk> ads_;
  std::unique_ptr<World> world_;
  std::unique_ptr<play::PlayState> play_;  ///< after the world: it takes the world's random source
  ButtonClicks clicks_;
};

}  // namespace spindle
