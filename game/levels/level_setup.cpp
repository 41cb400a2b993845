// Not built yet: placeholder bodies so the rest links.
#include "game/levels/load_json_data.h"

namespace spindle {

// NOLINTNEXTLINE
void LoadJsonData::Update() {}
// NOLINTNEXTLINE
void LoadJsonData::SetupLevel(int currentLevel) {}
// NOLINTNEXTLINE
void LoadJsonData::RefreshData() {}
// NOLINTNEXTLINE
void LoadJsonData::SetGlassAndTrap() {}
// NOLINTNEXTLINE
void LoadJsonData::AssignMaterial(GameObject* ball, const std::string& _tag, int ball_id) {}

}  // namespace spindle
