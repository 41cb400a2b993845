// Not built yet: placeholder bodies so the rest links.
#include "game/rearrangement/rearrangement.h"

namespace spindle {

// NOLINTNEXTLINE
Task Rearrangement::CheckAndFillTraps() { co_return; }
// NOLINTNEXTLINE
Task Rearrangement::regenerate() { co_return; }
// NOLINTNEXTLINE
void Rearrangement::CreateChild(GameObject* sphere) {}

}  // namespace spindle
