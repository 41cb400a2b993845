// The move finder: the match check, the special swaps and the line clearers, played out on
// a copy of the tags. It follows the board controller's own order (rows with their seam
// pass, then towers; the trap filter; the points of each line) so that what it predicts is
// what the first clearing of the turn does.
#include "game/board/move_finder.h"

#include <algorithm>

namespace spindle {

namespace {

const std::string kColorBomb = "ColorBomb";
const std::string kNoTag;

using Cells = std::vector<BoardTags::Cell>;

/// The lines each ring (0 .. R-1) and each tower (R .. R+N-1) of a board holds with no
/// swapped sphere in them. A swap changes only its own rings and towers; the others give
/// these same lines, so each is looked for once per board, not once per swap.
using LineCache = std::vector<std::vector<std::vector<int>>>;

/// One evaluation: the cells as they stand after the swap, and the spheres gathered so far
/// in the order the clearing would gather them.
class Clearing {
 public:
  Clearing(const BoardTags& board, const Cells& cells, int swappedA, int swappedB)
      : board_(board), cells_(cells), a_(swappedA), b_(swappedB), selected_(cells_.size(), 0) {
    order_.reserve(cells_.size());
  }

  int Index(int row, int col) const { return col * board_.rows() + row; }
  const BoardTags::Cell& CellAt(int index) const { return cells_[static_cast<size_t>(index)]; }

  /// The match check over the whole board, in its order (rings, then towers); returns the
  /// number of lines. With a cache, only the rings and towers of the swapped cells are looked
  /// at afresh.
  int FindLines(const LineCache* cache = nullptr) {
    const int n = board_.towers(), rows = board_.rows();
    auto touched = [&](int row, int col) {
      for (int cell : {a_, b_})
        if (cell >= 0 && ((row >= 0 && cell % rows == row) || (col >= 0 && cell / rows == col))) return true;
      return false;
    };
    for (int r = 0; r < rows; ++r) {
      if (cache && !touched(r, -1)) {
        for (const std::vector<int>& line : (*cache)[static_cast<size_t>(r)]) AddLine(line);
        continue;
      }
      ScanLine(r, 0, 0, 1, n);
      SeamRun(r);
    }
    for (int c = 0; c < n; ++c) {
      if (cache && !touched(-1, c)) {
        for (const std::vector<int>& line : (*cache)[static_cast<size_t>(rows + c)]) AddLine(line);
        continue;
      }
      ScanLine(0, c, 1, 0, rows);
    }
    return lines_;
  }

  /// The cache of a board as it stands (this clearing made with no swapped cell).
  LineCache Cache() {
    const int n = board_.towers(), rows = board_.rows();
    LineCache cache(static_cast<size_t>(rows + n));
    for (int r = 0; r < rows; ++r) {
      sink_ = &cache[static_cast<size_t>(r)];
      ScanLine(r, 0, 0, 1, n);
      SeamRun(r);
    }
    for (int c = 0; c < n; ++c) {
      sink_ = &cache[static_cast<size_t>(rows + c)];
      ScanLine(0, c, 1, 0, rows);
    }
    sink_ = nullptr;
    return cache;
  }

  /// Gathers a cell unless it is gathered already; returns whether it was new.
  bool Select(int index) {
    if (index < 0 || CellAt(index).kind < 0 || selected_[static_cast<size_t>(index)]) return false;
    selected_[static_cast<size_t>(index)] = 1;
    order_.push_back(index);
    return true;
  }

  /// Line clearers among the gathered spheres go off in gathering order, each adding its ring
  /// or tower and 10 points for every sphere gathered by then.
  void SetOffLineClearers() {
    for (size_t i = 0; i < order_.size(); ++i) {
      const BoardTags::Cell& cell = CellAt(order_[i]);
      if (!cell.lineClearer || cell.kind < 0 || cell.kind == bombKind()) continue;
      const int row = order_[i] % board_.rows(), col = order_[i] / board_.rows();
      if (cell.clearsRow) {
        for (int c = 0; c < board_.towers(); ++c) Select(Index(row, c));
      } else {
        for (int r = 0; r < board_.rows(); ++r) Select(Index(r, col));
      }
      points += 10 * static_cast<int>(order_.size());
    }
  }

  /// Fills a result with what the gathered spheres take off the board.
  void Tally(SwapResult& result) const {
    result.cleared.assign(board_.kinds().size(), 0);
    for (int index : order_) {
      const BoardTags::Cell& cell = CellAt(index);
      ++result.cleared[static_cast<size_t>(cell.kind)];
      if (cell.ice) ++result.iceBroken;
      if (cell.trap) ++result.trapsBroken;
    }
    result.points = points;
    result.lines = lines_;
    result.lineClearersMade = lineClearers_;
    result.colorBombsMade = colorBombs_;
  }

  const std::vector<int>& order() const { return order_; }
  int points = 0;

 private:
  int bombKind() const { return board_.KindOf(kColorBomb); }

  /// The first pass along one row (or tower): runs of one tag, an empty cell ends a run.
  void ScanLine(int row, int col, int dRow, int dCol, int length) {
    run_.clear();
    int previous = -1;
    for (int i = 0; i < length; ++i) {
      const int index = Index(row + dRow * i, col + dCol * i);
      const int kind = CellAt(index).kind;
      if (kind < 0) {
        HandleRun();
        run_.clear();
        previous = -1;
        continue;
      }
      if (previous >= 0 && kind != previous) {
        HandleRun();
        run_.clear();
      }
      run_.push_back(index);
      previous = kind;
    }
    HandleRun();
  }

  /// The run across the seam: the last tower's sphere, then towers up from 0, then down
  /// from N - 2, each while it has the tag.
  void SeamRun(int row) {
    const int n = board_.towers();
    if (n < 1) return;
    const int last = Index(row, n - 1), first = Index(row, 0);
    const int kind = CellAt(last).kind;
    if (kind < 0 || CellAt(first).kind != kind) return;
    run_.assign(1, last);
    auto inRun = [&](int index) { return std::find(run_.begin(), run_.end(), index) != run_.end(); };
    for (int c = 0; c < n; ++c) {
      const int index = Index(row, c);
      if (CellAt(index).kind != kind || inRun(index)) break;
      run_.push_back(index);
    }
    for (int c = n - 2; c >= 0; --c) {
      const int index = Index(row, c);
      if (CellAt(index).kind != kind || inRun(index)) break;
      run_.push_back(index);
    }
    HandleRun();
  }

  /// A run is a line at three or more; trapped spheres drop out unless a swapped one is in it.
  void HandleRun() {
    if (run_.size() < 3) return;
    const bool swapped = std::find(run_.begin(), run_.end(), a_) != run_.end() ||
                         std::find(run_.begin(), run_.end(), b_) != run_.end();
    if (!swapped)
      run_.erase(std::remove_if(run_.begin(), run_.end(), [&](int index) { return CellAt(index).trap; }),
                 run_.end());
    if (run_.size() < 3) return;
    if (sink_) sink_->push_back(run_);
    AddLine(run_);
  }

  /// A line: its spheres gathered, its points, and the special it leaves.
  void AddLine(const std::vector<int>& line) {
    const int length = static_cast<int>(line.size());
    ++lines_;
    for (int index : line) Select(index);
    if (length == 3) {
      points += 30;
    } else if (length == 4) {
      points += 60;
      ++lineClearers_;
    } else {
      points += 20 * length;
      ++colorBombs_;
    }
  }

  const BoardTags& board_;
  const Cells& cells_;
  int a_, b_;
  std::vector<std::vector<int>>* sink_ = nullptr;  ///< where Cache() collects the lines found
  std::vector<char> selected_;
  std::vector<int> order_;
  std::vector<int> run_;
  int lines_ = 0;
  int lineClearers_ = 0;
  int colorBombs_ = 0;
};

}  // namespace

BoardTags::BoardTags(int towers, int rows)
    : towers_(std::max(towers, 0)),
      rows_(std::max(rows, 0)),
      cells_(static_cast<size_t>(towers_) * static_cast<size_t>(rows_)) {}

int BoardTags::KindOf(const std::string& tag) const {
  for (size_t k = 0; k < kinds_.size(); ++k)
    if (kinds_[k] == tag) return static_cast<int>(k);
  return -1;
}

void BoardTags::Set(int row, int col, const std::string& tag, bool lineClearer, bool clearsRow) {
  int kind = KindOf(tag);
  if (kind < 0) {
    kinds_.push_back(tag);
    kind = static_cast<int>(kinds_.size()) - 1;
  }
  Cell& cell = at(row, col);
  cell.kind = static_cast<int16_t>(kind);
  cell.lineClearer = lineClearer;
  cell.clearsRow = clearsRow;
}

const std::string& BoardTags::Tag(int row, int col) const {
  const int kind = at(row, col).kind;
  return kind < 0 ? kNoTag : kinds_[static_cast<size_t>(kind)];
}

int SwapResult::totalCleared() const {
  int total = 0;
  for (int n : cleared) total += n;
  return total;
}

int SwapResult::ClearedOf(const BoardTags& board, const std::string& tag) const {
  const int kind = board.KindOf(tag);
  return kind < 0 || static_cast<size_t>(kind) >= cleared.size() ? 0 : cleared[static_cast<size_t>(kind)];
}

bool SwipeTarget(const BoardTags& board, int row, int col, const std::string& dir, int& toRow, int& toCol) {
  const int n = board.towers();
  if (row < 0 || row >= board.rows() || col < 0 || col >= n) return false;
  toRow = row;
  toCol = col;
  if (dir == "up") {
    toRow = row + 1;
  } else if (dir == "down") {
    toRow = row - 1;
  } else if (dir == "right") {
    toCol = col == 0 ? n - 1 : col - 1;
  } else if (dir == "left") {
    toCol = col + 1 == n ? 0 : col + 1;
  } else {
    return false;
  }
  return toRow >= 0 && toRow < board.rows() && (toRow != row || toCol != col);
}

namespace {

/// The swap of (row, col) with (toRow, toCol) on `cells`, a working copy of the board's cells
/// that is left as it was found.
SwapResult Evaluate(const BoardTags& board, Cells& cells, const LineCache* cache, int row, int col, int toRow,
                    int toCol) {
  SwapResult result;
  result.cleared.assign(board.kinds().size(), 0);
  const BoardTags::Cell& picked = board.at(row, col);
  const BoardTags::Cell& other = board.at(toRow, toCol);
  if (picked.kind < 0 || other.kind < 0 || picked.trap || other.trap) return result;

  // The cells after the swap: the two spheres exchange places, overlays stay on their cells.
  const int from = col * board.rows() + row, to = toCol * board.rows() + toRow;
  auto moveSphere = [&](BoardTags::Cell& dst, const BoardTags::Cell& src) {
    dst.kind = src.kind;
    dst.lineClearer = src.lineClearer;
    dst.clearsRow = src.clearsRow;
  };
  moveSphere(cells[static_cast<size_t>(to)], picked);
  moveSphere(cells[static_cast<size_t>(from)], other);
  struct Restore {
    Cells& cells;
    const BoardTags& board;
    int from, to;
    ~Restore() {
      cells[static_cast<size_t>(from)] = board.cells()[static_cast<size_t>(from)];
      cells[static_cast<size_t>(to)] = board.cells()[static_cast<size_t>(to)];
    }
  } restore{cells, board, from, to};
  Clearing clearing(board, cells, from, to);

  const int bomb = board.KindOf(kColorBomb);
  const bool pickedBomb = bomb >= 0 && picked.kind == bomb, otherBomb = bomb >= 0 && other.kind == bomb;
  if (pickedBomb != otherBomb) {
    // The bomb and every sphere of the other one's colour, then the line clearers among them.
    const int color = pickedBomb ? other.kind : picked.kind;
    clearing.Select(pickedBomb ? to : from);
    for (int index = 0; index < board.towers() * board.rows(); ++index)
      if (clearing.CellAt(index).kind == color) clearing.Select(index);
    clearing.points = 10 * static_cast<int>(clearing.order().size());
    clearing.SetOffLineClearers();
    result.effect = SwapResult::Effect::ColorBomb;
  } else if (pickedBomb && otherBomb) {
    for (int index = 0; index < board.towers() * board.rows(); ++index) clearing.Select(index);
    clearing.points = 10 * board.towers() * board.rows();
    result.effect = SwapResult::Effect::ClearAll;
  } else if (picked.lineClearer && other.lineClearer) {
    // Centred on the picked sphere's new cell: its tower and the two beside it around the
    // ring, then its ring and two more; rings do not wrap, so at the top or bottom row both
    // others lie on the one side there is.
    const int n = board.towers(), rows = board.rows();
    for (int dc = -1; dc <= 1; ++dc)
      for (int r = 0; r < rows; ++r) clearing.Select(clearing.Index(r, (toCol + dc + n) % n));
    const int low = toRow == 0 ? 0 : toRow == rows - 1 ? rows - 3 : toRow - 1;
    for (int r = std::max(low, 0); r < std::min(low + 3, rows); ++r)
      for (int c = 0; c < n; ++c) clearing.Select(clearing.Index(r, c));
    clearing.points = 30 * board.rows() + 30 * n;
    result.effect = SwapResult::Effect::ThreeLines;
  } else {
    if (clearing.FindLines(cache) == 0) return result;
    clearing.SetOffLineClearers();
    result.effect = SwapResult::Effect::Lines;
  }
  clearing.Tally(result);
  if (result.effect == SwapResult::Effect::ClearAll) {
    // Every overlay goes with the whole board, whether a sphere stood on it or not.
    result.iceBroken = result.trapsBroken = 0;
    for (int c = 0; c < board.towers(); ++c)
      for (int r = 0; r < board.rows(); ++r) {
        result.iceBroken += board.at(r, c).ice;
        result.trapsBroken += board.at(r, c).trap;
      }
  }
  return result;
}

}  // namespace

SwapResult EvaluateSwap(const BoardTags& board, int row, int col, const std::string& dir) {
  int toRow = 0, toCol = 0;
  if (!SwipeTarget(board, row, col, dir, toRow, toCol)) {
    SwapResult none;
    none.cleared.assign(board.kinds().size(), 0);
    return none;
  }
  Cells cells = board.cells();
  return Evaluate(board, cells, nullptr, row, col, toRow, toCol);
}

namespace {

/// Calls visit(move) for every swap the board allows, in board order, until it returns false.
template <class Visit>
void ForEachSwap(const BoardTags& board, Visit visit) {
  Cells cells = board.cells();
  const LineCache cache = Clearing(board, cells, -1, -1).Cache();
  for (int c = 0; c < board.towers(); ++c)
    for (int r = 0; r < board.rows(); ++r)
      for (const char* dir : {"left", "up"}) {
        int toRow = 0, toCol = 0;
        if (!SwipeTarget(board, r, c, dir, toRow, toCol)) continue;
        // With two towers the left swap of tower 1 reaches the pair of tower 0's.
        if (board.towers() == 2 && std::string(dir) == "left" && toCol < c) continue;
        const BoardTags::Cell& a = board.at(r, c);
        const BoardTags::Cell& b = board.at(toRow, toCol);
        if (a.kind < 0 || b.kind < 0 || a.trap || b.trap) continue;
        if (!visit(Move{r, c, dir, Evaluate(board, cells, &cache, r, c, toRow, toCol)})) return;
      }
}

}  // namespace

std::vector<Move> AllSwaps(const BoardTags& board) {
  std::vector<Move> moves;
  ForEachSwap(board, [&](Move m) {
    moves.push_back(std::move(m));
    return true;
  });
  return moves;
}

std::vector<Move> FindMoves(const BoardTags& board) {
  std::vector<Move> moves = AllSwaps(board);
  moves.erase(std::remove_if(moves.begin(), moves.end(), [](const Move& m) { return !m.result.Clears(); }),
              moves.end());
  return moves;
}

bool HasMove(const BoardTags& board) {
  bool found = false;
  ForEachSwap(board, [&](const Move& m) {
    found = m.result.Clears();
    return !found;
  });
  return found;
}

bool HasLine(const BoardTags& board) {
  Clearing clearing(board, board.cells(), -1, -1);
  return clearing.FindLines() > 0;
}

bool MakesRunAt(const BoardTags& board, int row, int col, const std::string& tag) {
  const int kind = board.KindOf(tag);
  if (kind < 0) return false;  // no sphere on the board has this tag
  const int n = board.towers(), rows = board.rows();
  auto same = [&](int r, int c) { return (r == row && c == col) || board.at(r, c).kind == kind; };
  for (int first = row - 2; first <= row; ++first)
    if (first >= 0 && first + 2 < rows && same(first, col) && same(first + 1, col) && same(first + 2, col))
      return true;
  if (n < 3) return false;
  auto ring = [n](int c) { return ((c % n) + n) % n; };
  for (int first = col - 2; first <= col; ++first)
    if (same(row, ring(first)) && same(row, ring(first + 1)) && same(row, ring(first + 2))) return true;
  return false;
}

void DealWithoutRuns(BoardTags& board, const std::vector<std::pair<int, int>>& cells,
                     std::vector<std::string>& deck) {
  for (const std::pair<int, int>& cell : cells) {
    if (deck.empty()) return;
    const int row = cell.first, col = cell.second;
    auto card = std::find_if(deck.begin(), deck.end(),
                             [&](const std::string& tag) { return !MakesRunAt(board, row, col, tag); });
    if (card == deck.end()) card = deck.begin();
    board.Set(row, col, *card);
    deck.erase(card);
  }
}

bool SameBoard(const BoardTags& a, const BoardTags& b) {
  if (a.towers() != b.towers() || a.rows() != b.rows()) return false;
  for (int c = 0; c < a.towers(); ++c)
    for (int r = 0; r < a.rows(); ++r) {
      const BoardTags::Cell &x = a.at(r, c), &y = b.at(r, c);
      if (a.Tag(r, c) != b.Tag(r, c) || x.lineClearer != y.lineClearer || x.clearsRow != y.clearsRow ||
          x.trap != y.trap || x.ice != y.ice)
        return false;
    }
  return true;
}

}  // namespace spindle
