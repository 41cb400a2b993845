#pragma once
// Dealing colours onto cells: the tags of a board cell by cell, a deal that avoids lines, and the
// start grid's choice of what to recolour in a ring.
#include <utility>
#include <vector>

#include "game/rules/board.h"
#include "game/rules/lines.h"

namespace spindle::rules {

/// The board cell by cell: each cell's sphere as the board files it (its tag, whether it is a
/// line clearer) and the overlays lying on it.
class TagGrid {
 public:
  struct Cell {
    TagId tag = kNoTag;  ///< none for an empty cell
    bool lineClearer = false;
    bool clearsRing = false;
    uint8_t overlays = 0;  ///< the kinds of overlay lying on it, a bit each (BitOf)
    bool Has(OverlayKind kind) const { return overlays & BitOf(kind); }
    /// No swap starts or ends here.
    bool BlocksSwaps() const { return AnyOverlay(overlays, &OverlayRow::blocksSwaps); }
  };
  TagGrid(int towers, int rows);
  int towers() const { return towers_; }
  int rows() const { return rows_; }
  Cell& cell(int row, int col) { return cells_[static_cast<size_t>(col * rows_ + row)]; }
  const Cell& cell(int row, int col) const { return cells_[static_cast<size_t>(col * rows_ + row)]; }
  TagId at(int row, int col) const { return cell(row, col).tag; }
  void Set(int row, int col, TagId tag) { cell(row, col).tag = tag; }
  const std::vector<Cell>& cells() const { return cells_; }
  bool operator==(const TagGrid& o) const;

 private:
  int towers_, rows_;
  std::vector<Cell> cells_;
};

/// The board as its towers file it: in each tower, the first sphere filed under each of its rows
/// that is not being removed (a sphere filed under another tower's column is not this tower's),
/// and the overlays still lying on the board.
TagGrid ReadGrid(const Board& board);

/// Deals `cards` onto `cells` ({row, col}) in the order given: each cell takes the first card
/// left that makes no line with the cells dealt so far, or the first card left where every card
/// would. Dealt cards leave the deck; cells beyond the deck's end stay as they are.
void DealWithoutLines(TagGrid& grid, const std::vector<std::pair<int, int>>& cells,
                      std::vector<TagId>& cards);

/// The cells of a ring that the start grid recolours in one pass: its first line as a walk from
/// tower 0 meets it (a line that reaches the last tower and goes on across the seam is followed
/// there), in the order the walk meets them.
struct RingPick {
  std::vector<int> cells;
  bool endsAtSeam = false;  ///< the line ends at the last tower and does not go on across the seam
};
template <class Key>
RingPick FirstRingLine(int towers, Key&& key) {
  RingPick pick;
  std::vector<int> first, seam, run;
  // The run across the seam is the one that starts at the last tower.
  ForEachRun(
      towers, true, [&](int c) { return key(c); },
      [&](const std::vector<int>& p) {
        if (p.front() == towers - 1)
          seam = p;
        else if (first.empty())
          first = p;
      },
      run);
  // The first line meets the walk before the seam: it is the one.
  if (!first.empty() && first.back() < towers - 1) {
    pick.cells = first;
    return pick;
  }
  if (seam.empty()) {
    pick.cells = first;
    pick.endsAtSeam = !first.empty();
    return pick;
  }
  // The run across the seam, in the order the walk meets it: from its first tower before the
  // seam on round to its last after it.
  std::vector<char> in(static_cast<size_t>(towers), 0);
  for (int c : seam) in[static_cast<size_t>(c)] = 1;
  int start = first.empty() ? -1 : first.front();
  for (int c = 0; c < towers && start < 0; ++c)
    if (in[static_cast<size_t>(c)] && !in[static_cast<size_t>((c + towers - 1) % towers)]) start = c;
  if (start < 0) start = 0;  // the whole ring
  for (int k = 0; k < towers && in[static_cast<size_t>((start + k) % towers)]; ++k)
    pick.cells.push_back((start + k) % towers);
  return pick;
}

}  // namespace spindle::rules
