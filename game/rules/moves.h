#pragma once
// Which swaps the board allows and what each would do at once: the swap landed and its first
// clearing carried out by the match's own rules, on a copy of the board. The hint, the guide,
// the reshuffle and the bots all ask here.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules/deal.h"
#include "game/rules/match.h"

namespace spindle::rules {

/// Counts by tag number, for the tags 0 to size() - 1: the colours' and the bomb's held in place
/// (a finder works out thousands of swaps), any further tag a level names beside them.
class TagCounts {
 public:
  size_t size() const { return size_; }
  int operator[](size_t tag) const { return tag < kHeld ? held_[tag] : more_[tag - kHeld]; }
  /// One more of `tag`; the counts then cover at least `atLeast` tags.
  void Add(size_t tag, size_t atLeast);

 private:
  static constexpr size_t kHeld = kColorCount + 2;
  std::array<int, kHeld> held_{};
  std::vector<int> more_;
  size_t size_ = 0;
};

/// What a swap would do at once: its landing and the first clearing it sets off, before anything
/// falls (for two line clearers, the effect's first step).
struct SwapResult {
  enum class Effect {
    None,        ///< no line: the swap would be swapped back
    Lines,       ///< one or more lines
    ColorBomb,   ///< a colour bomb and a sphere: every sphere of that colour
    ClearAll,    ///< two colour bombs: the whole board
    ThreeLines,  ///< two line clearers: three towers (then three rings)
  };
  Effect effect = Effect::None;
  int lines = 0;                            ///< lines of three or more, each counted as the check counts it
  TagCounts cleared;                        ///< spheres cleared, by tag number (a tag past its end: none)
  std::array<int, kOverlayKinds> broken{};  ///< overlays broken, by kind
  int lineClearersMade = 0;
  int colorBombsMade = 0;
  int points = 0;
  bool Clears() const { return effect != Effect::None; }
  int specialsMade() const { return lineClearersMade + colorBombsMade; }
  int totalCleared() const;
  int ClearedOf(TagId tag) const;
  int BrokenOf(OverlayKind kind) const { return broken[static_cast<size_t>(kind)]; }
};

/// One swap: the sphere at (row, col) dragged `dir` ("left", "right", "up" or "down"), the way
/// a player's swipe names it. Left goes to the next tower up the index, right to the one below
/// (both wrap around the ring); up and down stay in the tower.
struct Move {
  int row = 0;
  int col = 0;
  std::string dir;
  SwapResult result;
};

/// The swipe's axis and direction of a direction's name; false for any other name.
bool ParseDirection(std::string_view dir, SwipeAxis& axis, SwipeDirection& direction);
/// The cell a swipe from (row, col) in `dir` reaches on a board of this size, or false.
bool SwipeTarget(int towers, int rows, int row, int col, std::string_view dir, int& toRow, int& toCol);

/// Works swaps out on a copy of a match. One finder keeps its copy between questions.
class MoveFinder {
 public:
  MoveFinder();
  ~MoveFinder();
  /// The result of swapping (row, col) in `dir`. A swap that cannot be made (no neighbour that
  /// way, an empty cell, a trap cell on either end) has Effect::None.
  SwapResult Evaluate(const Match& match, int row, int col, const std::string& dir);
  /// Every swap the board allows (each pair of neighbours once, as "left" or "up" from the lower
  /// index; no trap cell on either end), with its result, in board order.
  std::vector<Move> AllSwaps(const Match& match);
  /// The swaps that clear something, in board order.
  std::vector<Move> FindMoves(const Match& match);
  /// Whether some swap clears something; stops at the first.
  bool HasMove(const Match& match);
  /// The spheres that the last swap worked out cleared (its lines', or its effect's first step).
  const std::vector<SphereId>& cleared() const { return cleared_; }

 private:
  /// Hands each swap (row, col, dir, its result) to `visit` in board order while it says go on.
  template <class Visit>
  void ForEachSwap(const Match& match, Visit&& visit);
  /// The swap carried out on the copy. `quick`: the board is whole and holds no line.
  SwapResult Carry(const Match& match, int row, int col, int toRow, int toCol, const std::string& dir,
                   bool quick);
  /// Whether swapping the two cells of a whole board without lines (its grid in `work_`) can make
  /// a line (no means none; yes may still make none).
  bool MayMakeLine(int row, int col, int toRow, int toCol);
  std::vector<SphereId> cleared_;
  bool levelTaken_ = false;  ///< the copy holds the level of the match asked about now
  Random random_;            ///< the copy's own draws (a tower clearer's column), never the game's
  std::unique_ptr<Match> copy_;
  TagGrid work_{0, 0};  ///< the board's grid as the copy's swaps trade its tags
};

}  // namespace spindle::rules
