// Not built yet: placeholder bodies so the rest links.
#include "game/startgrid/grid_match_fixer.h"

namespace spindle {

// NOLINTNEXTLINE
void GridMatchFixer::Start() {}
// NOLINTNEXTLINE
void GridMatchFixer::Fix() {}
// NOLINTNEXTLINE
void GridMatchFixer::CheckForMatches() {}
// NOLINTNEXTLINE
void GridMatchFixer::DisplayGrid() {}
// NOLINTNEXTLINE
void GridMatchFixer::PlaceInnerObjects() {}
// NOLINTNEXTLINE
void GridMatchFixer::ChangeColor(GameObject* sphere) {}

}  // namespace spindle
