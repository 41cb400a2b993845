#pragma once
// A game launched without a window: a game runner stepped at a fixed frame time.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hosts/common/game_runner.h"

namespace spindle {

struct HeadlessOptions {
  uint64_t seed = 1;
  std::optional<std::string> levelsFile;  ///< replaces the packaged "LevelsData"
  std::optional<std::string>
      levelsText;  ///< the level file's text itself, in its place (the page has no files)
  std::optional<std::string> settingsFile;  ///< settings file; none keeps settings in memory
  float dt = 1.0f / 60.0f;
  std::string adUnitId = "house-ads";
  bool failAdLoads = false;  ///< every ad load fails
  bool guide = false;        ///< the first-level guide plays (a fresh install's first level), and the
                             ///< cards of what a level brings for the first time show
  bool reshuffle = true;     ///< a board at rest with no move is reshuffled
  /// The debug keys (Up, Space, T, H): the driver's and the tools'; a player's page has none.
  bool debugKeys = true;
};

/// Resources that answer "LevelsData" with a text given at launch, and the rest from `base`.
class WithLevelsText final : public IResources {
 public:
  WithLevelsText(std::string text, std::shared_ptr<IResources> base)
      : text_(std::move(text)), base_(std::move(base)) {}
  std::optional<std::string> LoadText(const std::string& name) const override {
    if (name == "LevelsData") return text_;
    return base_ ? base_->LoadText(name) : std::nullopt;
  }

 private:
  std::string text_;
  std::shared_ptr<IResources> base_;
};

/// The services of one headless launch, chosen by the host from its options (files on disk
/// for the driver program, the page's own storage in the browser).
using ServicesFor = std::function<RunnerServices(const HeadlessOptions&)>;

/// The services of a launch on files: the packaged assets (or `levelsFile` for the level
/// file), the `settingsFile` if given, else `memory`, which persists across launches made with
/// it as a file does across real launches.
ServicesFor FileServices(std::shared_ptr<ISettingsStore> memory);

class HeadlessGame : public GameRunner {
 public:
  HeadlessGame(const HeadlessOptions& options, RunnerServices services);
  /// A launch on files (see FileServices).
  HeadlessGame(const HeadlessOptions& options, std::shared_ptr<ISettingsStore> memory);
  const HeadlessOptions& options() const { return options_; }
  /// Advances one frame at the fixed dt, with the input as it stands in the world.
  void Step() { Frame(options_.dt, world().input()); }
  void Advance(int frames) {
    for (int i = 0; i < frames; ++i) Step();
  }

 private:
  HeadlessOptions options_;
};

}  // namespace spindle
