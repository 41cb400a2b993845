#pragma once
// When the board comes to rest with no swap left that makes a line, the colours of its
// ordinary spheres are dealt again so that it has no line and at least one move. Sits beside
// the board controller and reads it; the rules of a turn know nothing of it.
#include <optional>

#include "game/board/move_finder.h"
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

class SwipeMatch;

/// The board waits for the player: input open, no turn or level change under way, nothing
/// dropping, and every tower whole (one sphere per row, in row order, each in its slot).
bool BoardAtRest(const SwipeMatch& board);

/// Reshuffles a board that comes to rest without a move. "Comes to rest" is the first frame
/// at rest after one that was not, and only when the board differs from the one the player
/// last left (a swap back, or a pause in the input, changes nothing and shuffles nothing).
class Reshuffler : public Component {
 public:
  /// Off, a move-free board stays as it is (test fixtures, tools that want it so).
  bool reshuffleOn = true;
  /// Shuffle attempts before a board is given up as one no shuffle can give a move.
  static constexpr int kAttempts = 100;

  void Update() override;
  /// Deals the colours of the ordinary spheres (colour tags, no line clearer) again among
  /// themselves until the board has no line and a move; specials, ice balls and trap cells
  /// keep their cells. False, with an error line and the board untouched, when no attempt
  /// gives such a board.
  bool Shuffle(SwipeMatch& board);

 private:
  bool wasAtRest_ = false;
  /// The board as it stood when it last stopped being at rest (none before the first rest).
  std::optional<BoardTags> left_;
};

}  // namespace spindle
