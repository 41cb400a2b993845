// Not built yet: placeholder bodies so the rest links.
#include "game/board/swipe_match.h"
#include "game/board/switch_scenes.h"

namespace spindle {

// NOLINTNEXTLINE
void SwipeMatch::PlayButton() {}
// NOLINTNEXTLINE
void SwipeMatch::LevelsNext() {}
// NOLINTNEXTLINE
Task SwipeMatch::ShowFade() { co_return; }
// NOLINTNEXTLINE
void SwipeMatch::PlayAgain() {}
// NOLINTNEXTLINE
void SwipeMatch::NextLevel() {}
// NOLINTNEXTLINE
void SwipeMatch::HomeButton() {}
// NOLINTNEXTLINE
void SwipeMatch::RecordsButton() {}
// NOLINTNEXTLINE
void SwipeMatch::RecordsBack() {}
// NOLINTNEXTLINE
void switch_scenes::Start() {}

}  // namespace spindle
