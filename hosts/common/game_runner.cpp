#include "hosts/common/game_runner.h"

#include "game/control/board_controller.h"
#include "game/play/play_state.h"
#include "game/view/pause_menu.h"
#include "platform/house_ads.h"
#include "scene/game_scene.h"
#include "scene/scene_values.h"

namespace spindle {

void PlayedSounds::Play(const AudioClip& clip, float pitch) {
  if (played.size() >= 2 * kKept) {
    played.erase(played.begin(), played.end() - (kKept - 1));
    pitches.erase(pitches.begin(), pitches.end() - (kKept - 1));
  }
  RecordingAudio::Play(clip, pitch);
  if (out_) out_->Play(clip, pitch);
}

void PlayedSounds::Stop() {
  RecordingAudio::Stop();
  if (out_) out_->Stop();
}

void PlayedSounds::PlayLoop(std::shared_ptr<const AudioClip> clip) {
  RecordingAudio::PlayLoop(clip);
  if (out_) out_->PlayLoop(std::move(clip));
}

void PlayedSounds::StopLoop() {
  RecordingAudio::StopLoop();
  if (out_) out_->StopLoop();
}

GameRunner::GameRunner(const RunnerOptions& options, RunnerServices services)
    : services_(std::move(services)), sounds_(std::make_unique<PlayedSounds>(services_.audio)) {
  world_ = std::make_unique<World>(
      Services{nullptr, services_.resources.get(), sounds_.get(), nullptr, services_.haptics.get()},
      options.seed);
  world_->log.capacity = kKeptLogLines;
  world_->log.sink = services_.logSink;
  if (services_.openSettings) settings_ = services_.openSettings(world_->log);
  if (!settings_) settings_ = std::make_shared<MemorySettingsStore>();
  world_->services.settings = settings_.get();
  // House ads stand in for a network SDK.
  ads_ = options.failAdLoads ? MakeFailingAds("No fill.") : MakeHouseAds(*world_);
  world_->services.ads = ads_.get();
  play_ = std::make_unique<play::PlayState>(
      scene::kTowers, scene::kRows, world_->random,
      rules::Timing{scene::kSwapDuration, scene::kReverseSwapDuration, scene::kRearrangementTime});
  play_->SetLog(&world_->log);
  play_->store = settings_.get();
  scene::LaunchGame(*world_, scene::SceneOptions{options.adUnitId, options.firstLevelGuide, options.reshuffle,
                                                 options.debugKeys, play_.get()});
}

GameRunner::~GameRunner() {
  clicks_.Reset();
  world_.reset();
  ads_.reset();
  play_.reset();
}

void GameRunner::Frame(float dt, const InputState& input) {
  InputState& in = world_->input();
  if (&input != &in) in = input;
  clicks_.Process(*world_, in);
  if (clicks_.Captured()) {
    // A touch on the pause panel is the panel's alone.
    in.buttonDown = in.buttonUp = in.buttonHeld = false;
    in.mouseX = 0.0f;
    in.touches.clear();
  }
  if (ads_) ads_->Poll();
  world_->Step(dt);
}

bool GameRunner::Pause() {
  PauseMenu* menu = nullptr;
  world_->ForEachOfType<PauseMenu>([&](PauseMenu* m) {
    menu = m;
    return false;
  });
  return menu && menu->Pause();
}

BoardController* GameRunner::controller() const {
  BoardController* found = nullptr;
  world_->ForEachOfType<BoardController>([&](BoardController* c) {
    found = c;
    return false;
  });
  return found;
}

}  // namespace spindle
