// Loading the level file.
#include <string>

#include "game/board/swipe_match.h"
#include "game/levels/level_check.h"
#include "game/levels/load_json_data.h"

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
  LoadLevelsFromText(*text);
}

void LoadJsonData::LoadLevelsFromText(std::string_view text) {
  const SwipeMatch* board = swipeMatch.Get();
  const BoardShape shape = board ? BoardShape{board->totalRows, board->towerCount()} : BoardShape{};
  LevelFileReading reading = ReadLevelFile(text, shape);
  // Every fault is named; the game goes on with the sound values the reading put in its place.
  for (const LevelProblem& p : reading.problems) log().Error("Level file \"LevelsData\" " + p.Text());
  if (!reading.levels) return;
  levels = std::move(*reading.levels);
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
