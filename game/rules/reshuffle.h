#pragma once
// When the board comes to rest with no swap left that clears something, the colours of its
// ordinary spheres are dealt again so that it has no line and at least one move. It sits beside
// the turn and only reads the board until it deals; it can be switched off.
#include <memory>
#include <optional>

#include "game/rules/deal.h"
#include "game/rules/match.h"
#include "game/rules/moves.h"

namespace spindle::rules {

class Reshuffle {
 public:
  Reshuffle();
  ~Reshuffle();
  /// Off, a move-free board stays as it is (test fixtures, tools that want it so).
  bool on = true;
  /// Shuffle attempts before a board is given up as one no shuffle can give a move.
  static constexpr int kAttempts = 100;

  /// One frame's look at the board, at rest or not as the game reads it this frame. "Comes to
  /// rest" is the first frame at rest after one that was not, and counts only when the board
  /// differs from the one the player last left (a swap back changes nothing, shuffles nothing).
  void Observe(Match& match, bool atRest, MoveFinder& finder, Random& random);
  /// Deals the colours of the ordinary spheres (colour tags, no line clearer) again among
  /// themselves until the board has no line and a move; specials and overlays keep their cells.
  /// False, with an error line and the board untouched, when no attempt gives such a board.
  bool Shuffle(Match& match, MoveFinder& finder, Random& random);
  /// Forgets the boards it has seen (a new scene).
  void Forget() {
    wasAtRest_ = false;
    left_.reset();
  }

 private:
  bool wasAtRest_ = false;
  std::optional<TagGrid> left_;  ///< the board as it stood when it last stopped being at rest
  Random trialRandom_;
  std::unique_ptr<Match> trial_;
};

}  // namespace spindle::rules
