#include "hosts/headless/headless_game.h"

#include "game/board/swipe_match.h"
#include "hosts/common/file_resources.h"
#include "hosts/common/file_settings_store.h"
#include "platform/ads.h"
#include "platform/house_ads.h"
#include "scene/game_scene.h"

namespace spindle {

HeadlessGame::HeadlessGame(const HeadlessOptions& options, std::shared_ptr<ISettingsStore> settings)
    : options_(options), settings_(std::move(settings)) {
  std::map<std::string, std::string> overrides;
  if (options_.levelsFile) overrides["LevelsData"] = *options_.levelsFile;
  resources_ = std::make_unique<FileResources>(SPINDLE_SOURCE_ASSETS, overrides);
  audio_ = std::make_unique<RecordingAudio>();
  world_ = std::make_unique<World>(Services{nullptr, resources_.get(), audio_.get(), nullptr}, options_.seed);
  // A settings file is read at launch, as the real game does; without one the caller's
  // in-memory store stands in for it.
  if (options_.settingsFile)
    settings_ = std::make_shared<FileSettingsStore>(*options_.settingsFile, world_->log);
  if (!settings_) settings_ = std::make_shared<MemorySettingsStore>();
  world_->services.settings = settings_.get();
  // House ads stand in for a network SDK; tests can have every load fail.
  ads_ = options_.failAdLoads ? MakeFailingAds("No fill.") : MakeHouseAds(*world_);
  world_->services.ads = ads_.get();
  scene::LaunchGame(*world_, scene::SceneOptions{options_.adUnitId});
}

HeadlessGame::~HeadlessGame() {
  // The world's objects may still call into the services while they go; the SDK, which
  // holds the world, goes after it.
  world_.reset();
  ads_.reset();
}

void HeadlessGame::Step() {
  if (ads_) ads_->Poll();
  world_->Step(options_.dt);
}

void HeadlessGame::Advance(int frames) {
  for (int i = 0; i < frames; ++i) Step();
}

SwipeMatch* HeadlessGame::board() const {
  auto all = world_->FindObjectsOfType<SwipeMatch>();
  return all.empty() ? nullptr : all.front();
}

}  // namespace spindle
