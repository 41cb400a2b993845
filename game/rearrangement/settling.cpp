// Not built yet: placeholder bodies so the rest links.
#include "game/rearrangement/rearrangement.h"

namespace spindle {

// NOLINTNEXTLINE
void Rearrangement::Start() {}
// NOLINTNEXTLINE
void Rearrangement::Update() {}
// NOLINTNEXTLINE
void Rearrangement::CheckEachColumnForRearrangment() {}
// NOLINTNEXTLINE
void Rearrangement::RemoveDuplicates() {}
// NOLINTNEXTLINE
bool Rearrangement::CheckTrap(GameObject* sphere) const { return false; }
// NOLINTNEXTLINE
void Rearrangement::ResetButton() {}
// NOLINTNEXTLINE
Task Rearrangement::Mover() { co_return; }
// NOLINTNEXTLINE
Task Rearrangement::MoveObject(Ref<GameObject> obj, glm::vec3 start, glm::vec3 end, float duration, int newRow, int newCol) { co_return; }
// NOLINTNEXTLINE
void Rearrangement::ReorderSpheresInTower(int towerCol) {}
// NOLINTNEXTLINE
glm::vec3 Rearrangement::CalculateEndPosition(int row) const { return {}; }

}  // namespace spindle
