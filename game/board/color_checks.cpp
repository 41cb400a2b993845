// Not built yet: placeholder bodies so the rest links.
#include "game/board/swipe_match.h"

namespace spindle {

// NOLINTNEXTLINE
void SwipeMatch::RowChecker() {}
// NOLINTNEXTLINE
void SwipeMatch::CheckRows() {}

}  // namespace spindle
