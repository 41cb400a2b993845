// Not built yet: placeholder bodies so the rest links.
#include "game/startgrid/color_tools.h"

namespace spindle {

// NOLINTNEXTLINE
bool SameColor(const glm::vec4& a, const glm::vec4& b) { return false; }
// NOLINTNEXTLINE
void SphereColorAssigner::AssignSphereColors() {}
// NOLINTNEXTLINE
bool SphereColorAssigner::IsValidColorAssignment(const std::vector<glm::vec4>& assignedColors, int colorIndex, int currentIndex) const { return false; }
// NOLINTNEXTLINE
void SphereChecker::Start() {}
// NOLINTNEXTLINE
void SphereChecker::CheckConsecutiveColors() {}

}  // namespace spindle
