#pragma once
// Which swaps make a line, and what each one would clear at once, worked out on a copy of
// the board's tags. Pure code: it reads no scene object, so the hint, the reshuffle and the
// level bots can all ask it about the board they have.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace spindle {

/// The board as tags: `towers` × `rows` cells, rows wrap around the ring, towers do not.
class BoardTags {
 public:
  /// What stands in one cell. `kind` is -1 for an empty cell, else an index into kinds().
  struct Cell {
    int16_t kind = -1;
    bool lineClearer = false;  ///< `isEnhanced`: a line clearer of its colour
    bool clearsRow = false;    ///< `isHorizontal`: a ring clearer (else it clears its tower)
    bool trap = false;         ///< a trap cell lies here: no swap starts or ends on it
    bool ice = false;          ///< an ice ball lies here
  };

  BoardTags(int towers, int rows);
  int towers() const { return towers_; }
  int rows() const { return rows_; }
  /// Puts a sphere of colour tag `tag` (or "ColorBomb") in a cell, replacing what was there.
  void Set(int row, int col, const std::string& tag, bool lineClearer = false, bool clearsRow = false);
  void Clear(int row, int col) { at(row, col).kind = -1; }
  void SetTrap(int row, int col, bool on = true) { at(row, col).trap = on; }
  void SetIce(int row, int col, bool on = true) { at(row, col).ice = on; }
  Cell& at(int row, int col) { return cells_[static_cast<size_t>(col * rows_ + row)]; }
  const Cell& at(int row, int col) const { return cells_[static_cast<size_t>(col * rows_ + row)]; }
  /// The tag in a cell, "" when it is empty.
  const std::string& Tag(int row, int col) const;
  /// Every cell, tower after tower, bottom row first.
  const std::vector<Cell>& cells() const { return cells_; }
  /// Every tag that has been put on this board, by kind.
  const std::vector<std::string>& kinds() const { return kinds_; }
  /// The kind of a tag, or -1 when no cell has ever held it.
  int KindOf(const std::string& tag) const;

 private:
  int towers_, rows_;
  std::vector<Cell> cells_;
  std::vector<std::string> kinds_;
};

/// What a swap would do at once: the first clearing it sets off, before anything falls.
struct SwapResult {
  enum class Effect {
    None,        ///< no line: the swap would be swapped back
    Lines,       ///< one or more lines
    ColorBomb,   ///< a colour bomb and a sphere: every sphere of that colour
    ClearAll,    ///< two colour bombs: the whole board
    ThreeLines,  ///< two line clearers: three towers and three rings
  };
  Effect effect = Effect::None;
  int lines = 0;  ///< lines of three or more, each counted as the match check counts it
  /// Spheres cleared, by kind of the board's kinds() (the colour bomb itself under "ColorBomb").
  std::vector<int> cleared;
  int iceBroken = 0;
  int trapsBroken = 0;
  int lineClearersMade = 0;
  int colorBombsMade = 0;
  int points = 0;
  bool Clears() const { return effect != Effect::None; }
  int specialsMade() const { return lineClearersMade + colorBombsMade; }
  int totalCleared() const;
  /// Spheres of this tag cleared (0 for a tag the board has never held).
  int ClearedOf(const BoardTags& board, const std::string& tag) const;
};

/// One swap: the sphere at (row, col) dragged `dir` ("left", "right", "up" or "down"), the
/// way a player's swipe names it. Left goes to the next tower up the index, right to the one
/// below (both wrap around the ring); up and down stay in the tower.
struct Move {
  int row = 0;
  int col = 0;
  std::string dir;
  SwapResult result;
};

/// The cell a swipe from (row, col) in `dir` reaches, or false when there is none.
bool SwipeTarget(const BoardTags& board, int row, int col, const std::string& dir, int& toRow, int& toCol);

/// The immediate result of swapping (row, col) in `dir`. A swap that cannot be made (no
/// neighbour that way, an empty cell, a trap cell on either end) has Effect::None.
SwapResult EvaluateSwap(const BoardTags& board, int row, int col, const std::string& dir);

/// Every swap the board allows (each pair of neighbours once, as "left" or "up" from the
/// lower index; no trap cell on either end), with its result.
std::vector<Move> AllSwaps(const BoardTags& board);

/// The swaps that clear something (a line or a special effect), in board order.
std::vector<Move> FindMoves(const BoardTags& board);

/// True when some swap clears something (FindMoves would list one); stops at the first.
bool HasMove(const BoardTags& board);

/// True when the board, as it stands, holds a line (the start grid and a reshuffle avoid it).
bool HasLine(const BoardTags& board);

/// True when a sphere of `tag` in (row, col) would stand in a run of three equal tags with
/// the spheres already on the board: around its ring (across the seam, on a ring of three
/// towers or more) or up its tower. Whatever stands in (row, col) itself is not looked at.
bool MakesRunAt(const BoardTags& board, int row, int col, const std::string& tag);

/// Deals `deck` onto `cells` ({row, col} pairs) in the order given: each cell takes the first
/// card left that makes no run of three with the spheres on the board by then
/// (MakesRunAt), or the first card left where every card would. Dealt cards leave the deck;
/// cells beyond the deck's end stay as they are.
void DealWithoutRuns(BoardTags& board, const std::vector<std::pair<int, int>>& cells,
                     std::vector<std::string>& deck);

/// The same tag, look and overlays in every cell of two boards of one size.
bool SameBoard(const BoardTags& a, const BoardTags& b);

}  // namespace spindle
