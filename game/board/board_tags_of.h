#pragma once
// The board controller's board read into the move finder's tags.
#include "game/board/move_finder.h"

namespace spindle {

class SwipeMatch;

/// The spheres of every tower filed under their cells (a sphere whose destruction is
/// pending counts as gone), with the ice balls and trap cells still present.
BoardTags ReadBoardTags(const SwipeMatch& board);

}  // namespace spindle
