// Headless launches on files: kept apart from the runner and the driver so that a host
// without a file system (the browser page) links neither file resources nor file settings.
#include <map>

#include "hosts/common/file_resources.h"
#include "hosts/common/file_settings_store.h"
#include "hosts/headless/driver.h"
#include "hosts/headless/headless_game.h"

namespace spindle {

ServicesFor FileServices(std::shared_ptr<ISettingsStore> memory) {
  if (!memory) memory = std::make_shared<MemorySettingsStore>();
  return [memory](const HeadlessOptions& o) {
    std::map<std::string, std::string> overrides;
    if (o.levelsFile) overrides["LevelsData"] = *o.levelsFile;
    RunnerServices s;
    s.resources = std::make_shared<FileResources>(SPINDLE_SOURCE_ASSETS, overrides);
    if (o.levelsText) s.resources = std::make_shared<WithLevelsText>(*o.levelsText, s.resources);
    // A settings file is read at launch, as the real game does; without one the caller's
    // in-memory store stands in for it.
    std::optional<std::string> file = o.settingsFile;
    s.openSettings = [file, memory](Log& log) -> std::shared_ptr<ISettingsStore> {
      if (file) return std::make_shared<FileSettingsStore>(*file, log);
      return memory;
    };
    return s;
  };
}

HeadlessGame::HeadlessGame(const HeadlessOptions& options, std::shared_ptr<ISettingsStore> memory)
    : HeadlessGame(options, FileServices(std::move(memory))(options)) {}

Driver::Driver(HeadlessOptions defaults) : Driver(std::move(defaults), FileServices(nullptr)) {}

}  // namespace spindle
