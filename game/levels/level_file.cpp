// Loading the level file.
#include <string>

#include "game/levels/load_json_data.h"
#include "platform/json.h"

namespace spindle {

void LoadJsonData::Start() { LoadLevels(); }

Level* LoadJsonData::LevelAt(int index) {
  if (index < 0 || index >= static_cast<int>(levels.size())) return nullptr;
  return &levels[static_cast<size_t>(index)];
}

void LoadJsonData::LoadLevels() {
  IResources* resources = world().services.resources;
  std::optional<std::string> text = resources ? resources->LoadText("LevelsData") : std::nullopt;
  if (!text) {
    log().Error("JSON file not found in Resources");
    return;
  }
  // The file holds a bare array; the reader wants an object around it.
  const std::string wrapped = "{ \"Levels\": " + *text + " }";
  std::string error;
  std::optional<LevelWrapper> wrapper = FromJson<LevelWrapper>(wrapped, error);
  if (!wrapper) {
    // Report where in the file itself, not in the wrapped text (the prefix adds 12 columns on line 1).
    const std::string prefix = "line 1, column ";
    if (error.rfind(prefix, 0) == 0) {
      const size_t end = error.find(':');
      const int col = std::stoi(error.substr(prefix.size(), end - prefix.size())) - 12;
      error = prefix + std::to_string(col > 0 ? col : 1) + error.substr(end);
    }
    log().Error("Level file \"LevelsData\" could not be read: " + error);
    return;
  }
  levels = std::move(wrapper->Levels);
  levelsLoaded = true;
  totalLevels = static_cast<int>(levels.size());
  log().Info("Number of levels: " + std::to_string(totalLevels));
  if (totalLevels >= 1) {
    log().Info("First Level Number: " + std::to_string(levels[0].LevelNumber));
    std::string colors;
    for (size_t i = 0; i < levels[0].Colors.size(); ++i) colors += (i ? ", " : "") + levels[0].Colors[i];
    log().Info("First Level Colors: " + colors);
  }
}

}  // namespace spindle
