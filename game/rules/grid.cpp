#include <algorithm>

#include "game/rules/deal.h"

namespace spindle::rules {

TagGrid::TagGrid(int towers, int rows)
    : towers_(std::max(towers, 0)),
      rows_(std::max(rows, 0)),
      cells_(static_cast<size_t>(towers_) * static_cast<size_t>(rows_)) {}

bool TagGrid::operator==(const TagGrid& o) const {
  if (towers_ != o.towers_ || rows_ != o.rows_) return false;
  for (size_t i = 0; i < cells_.size(); ++i) {
    const Cell &x = cells_[i], &y = o.cells_[i];
    if (x.tag != y.tag || x.lineClearer != y.lineClearer || x.clearsRing != y.clearsRing ||
        x.overlays != y.overlays)
      return false;
  }
  return true;
}

TagGrid ReadGrid(const Board& board) {
  TagGrid grid(board.towers(), board.rows());
  for (int c = 0; c < board.towers(); ++c)
    for (SphereId id : board.Tower(c)) {
      const Sphere* s = board.Get(id);
      if (s->removing || s->col != c || s->row < 0 || s->row >= grid.rows()) continue;
      TagGrid::Cell& cell = grid.cell(s->row, c);
      if (cell.tag != kNoTag) continue;  // the first one filed there, as the board finds it
      cell.tag = s->tag;
      cell.lineClearer = s->lineClearer();
      cell.clearsRing = s->clearsRing;
    }
  for (const OverlayRow& row : kOverlays)
    for (const Overlay& o : board.overlays(row.kind)) {
      if (!o.present || o.removing || o.row < 0 || o.row >= grid.rows() || o.col < 0 ||
          o.col >= grid.towers())
        continue;
      grid.cell(o.row, o.col).overlays |= BitOf(row.kind);
    }
  return grid;
}

void DealWithoutLines(TagGrid& grid, const std::vector<std::pair<int, int>>& cells,
                      std::vector<TagId>& cards) {
  auto key = [&grid](int r, int c) { return static_cast<int>(grid.at(r, c)); };
  for (const auto& cell : cells) {
    const int row = cell.first, col = cell.second;  // named for the lambda below
    if (cards.empty()) return;
    auto card = std::find_if(cards.begin(), cards.end(), [&](TagId tag) {
      return !MakesLineAt(grid.towers(), grid.rows(), row, col, tag, key);
    });
    if (card == cards.end()) card = cards.begin();
    grid.Set(row, col, *card);
    cards.erase(card);
  }
}

}  // namespace spindle::rules
