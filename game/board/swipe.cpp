// Not built yet: placeholder bodies so the rest links.
#include "game/board/swipe_match.h"

namespace spindle {

// NOLINTNEXTLINE
void SwipeMatch::Update() {}
// NOLINTNEXTLINE
void SwipeMatch::DetectSwipe() {}
// NOLINTNEXTLINE
void SwipeMatch::DetectNeighbor(const std::string& side, const std::string& dir, int row, int col) {}
// NOLINTNEXTLINE
void SwipeMatch::DetectNeighbor2(int row, int col) {}
// NOLINTNEXTLINE
Task SwipeMatch::SwapObjects(Ref<GameObject> object1, Ref<GameObject> object2) { co_return; }
// NOLINTNEXTLINE
void SwipeMatch::SwapSuccess(GameObject* object1, GameObject* object2) {}
// NOLINTNEXTLINE
void SwipeMatch::DetectObject() {}
// NOLINTNEXTLINE
void SwipeMatch::DisableCamRevol() {}

}  // namespace spindle
