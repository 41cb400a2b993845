// Not built yet: placeholder bodies so the rest links.
#include "game/board/swipe_match.h"

namespace spindle {

// NOLINTNEXTLINE
void SwipeMatch::PlaceInner(GameObject* sphere) {}
// NOLINTNEXTLINE
Task SwipeMatch::RefreshGrid() { co_return; }
// NOLINTNEXTLINE
void SwipeMatch::AlignGrid() {}
// NOLINTNEXTLINE
Task SwipeMatch::MoveSpheresDown(int destroyedIndex, int steps, std::vector<Ref<GameObject>> spheres) { co_return; }
// NOLINTNEXTLINE
void SwipeMatch::CreateVfx(const std::string& effectName) {}
// NOLINTNEXTLINE
void SwipeMatch::DestroyMatchedObjects() {}

}  // namespace spindle
