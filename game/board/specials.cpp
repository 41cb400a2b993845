// Not built yet: placeholder bodies so the rest links.
#include "game/board/swipe_match.h"

namespace spindle {

// NOLINTNEXTLINE
Task SwipeMatch::Apply3Line(int row, int col) { co_return; }
// NOLINTNEXTLINE
void SwipeMatch::ApplyEnhanced(const std::string& direction, int row, int col) {}
// NOLINTNEXTLINE
void SwipeMatch::ApplyColorBomb(const std::string& color) {}
// NOLINTNEXTLINE
void SwipeMatch::DestroyEverything() {}
// NOLINTNEXTLINE
void SwipeMatch::CreateSuperball(int row, int col, const std::string& name, glm::vec3 pos, const std::string& type, const std::string& color) {}
// NOLINTNEXTLINE
void SwipeMatch::DetermineEnhanced(GameObject* sphere, const std::string& type, const std::string& color) {}

}  // namespace spindle
