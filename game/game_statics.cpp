#include "game/game_statics.h"

#include "game/levels/level_manager.h"
#include "game/records/game_data.h"

namespace spindle {

Ref<LevelManager> LevelManager::Instance;
int LevelManager::level_id = 0;

void ResetGameStatics() {
  LevelManager::Instance = Ref<LevelManager>();
  LevelManager::level_id = 0;
  GameData::Reset();
}

}  // namespace spindle
