#include "game/rules/moves.h"

#include <algorithm>

namespace spindle::rules {

void TagCounts::Add(size_t tag, size_t atLeast) {
  if (tag >= size_) {
    size_ = std::max(atLeast, tag + 1);
    if (size_ > kHeld) more_.resize(size_ - kHeld, 0);
  }
  ++(tag < kHeld ? held_[tag] : more_[tag - kHeld]);
}

int SwapResult::totalCleared() const {
  int total = 0;
  for (size_t t = 0; t < cleared.size(); ++t) total += cleared[t];
  return total;
}

int SwapResult::ClearedOf(TagId tag) const {
  return tag < 0 || static_cast<size_t>(tag) >= cleared.size() ? 0 : cleared[static_cast<size_t>(tag)];
}

bool ParseDirection(std::string_view dir, SwipeAxis& axis, SwipeDirection& direction) {
  static const struct {
    const char* name;
    SwipeAxis axis;
    SwipeDirection dir;
  } kNames[] = {{"left", SwipeAxis::Horizontal, SwipeDirection::Left},
                {"right", SwipeAxis::Horizontal, SwipeDirection::Right},
                {"up", SwipeAxis::Vertical, SwipeDirection::Up},
                {"down", SwipeAxis::Vertical, SwipeDirection::Down}};
  for (const auto& n : kNames)
    if (dir == n.name) {
      axis = n.axis;
      direction = n.dir;
      return true;
    }
  return false;
}

bool SwipeTarget(int towers, int rows, int row, int col, std::string_view dir, int& toRow, int& toCol) {
  if (row < 0 || row >= rows || col < 0 || col >= towers) return false;
  toRow = row;
  toCol = col;
  if (dir == "up") {
    toRow = row + 1;
  } else if (dir == "down") {
    toRow = row - 1;
  } else if (dir == "right") {
    toCol = col == 0 ? towers - 1 : col - 1;
  } else if (dir == "left") {
    toCol = col + 1 == towers ? 0 : col + 1;
  } else {
    return false;
  }
  return toRow >= 0 && toRow < rows && (toRow != row || toCol != col);
}

MoveFinder::MoveFinder() : copy_(std::make_unique<Match>(0, 0, random_)) { copy_->firstClearingOnly_ = true; }
MoveFinder::~MoveFinder() = default;

namespace {

/// Whether the board's towers hold exactly their rows in order: then the cells a line check
/// reads are the ones the board files, and a swap that touches no line there makes none.
bool Whole(const Board& board) {
  for (int c = 0; c < board.towers(); ++c) {
    const std::vector<SphereId>& tower = board.Tower(c);
    if (static_cast<int>(tower.size()) != board.rows()) return false;
    for (int r = 0; r < board.rows(); ++r) {
      const Sphere* s = board.Get(tower[static_cast<size_t>(r)]);
      if (s->row != r || s->col != c || s->removing) return false;
    }
  }
  return true;
}

}  // namespace

bool MoveFinder::MayMakeLine(int row, int col, int toRow, int toCol) {
  // The board holds no line: one the swap makes runs through one of its two cells (even a swap
  // of two alike, whose spheres free the trapped ones of their runs). Asked of the grid with the
  // two tags traded.
  TagGrid& grid = work_;
  std::swap(grid.cell(row, col).tag, grid.cell(toRow, toCol).tag);
  auto key = [&grid](int r, int c) { return static_cast<int>(grid.at(r, c)); };
  const bool may = MakesLineAt(grid.towers(), grid.rows(), row, col, grid.at(row, col), key) ||
                   MakesLineAt(grid.towers(), grid.rows(), toRow, toCol, grid.at(toRow, toCol), key);
  std::swap(grid.cell(row, col).tag, grid.cell(toRow, toCol).tag);
  return may;
}

SwapResult MoveFinder::Carry(const Match& match, int row, int col, int toRow, int toCol,
                             const std::string& dir, bool quick) {
  Match& m = *copy_;
  cleared_.clear();
  // On a whole board the sphere of a cell is the one at its row's place in its tower.
  const Sphere* picked = quick ? match.board.Get(match.board.At(col, row)) : match.board.FiledAt(row, col);
  const Sphere* other =
      quick ? match.board.Get(match.board.At(toCol, toRow)) : match.board.FiledAt(toRow, toCol);
  SwipeAxis axis = SwipeAxis::None;
  SwipeDirection direction = SwipeDirection::Right;
  if (!picked || !other || !ParseDirection(dir, axis, direction)) return SwapResult{};
  // The copy: the board, the level's goals as they stand, the turn and the counters.
  m.CopyBoardOf(match, levelTaken_);
  levelTaken_ = true;
  if (quick) m.board.SetCellsDistinct();  // a whole board files every cell once
  m.turn.swappingBack = m.turn.cleared = m.turn.decided = false;
  m.recorded = Match::Kinds({EventKind::SphereCleared, EventKind::OverlayBroken, EventKind::SphereMade});
  m.log = nullptr;
  m.hooks = nullptr;
  m.swipeAxis_ = axis;
  m.saved1_ = other->id;
  m.saved2_ = picked->id;
  // The swap lands at once; a plain one's check follows at once.
  const bool bomb1 = other->tag == kColorBomb, bomb2 = picked->tag == kColorBomb;
  const SwapEffect effect = EffectOf(bomb1, bomb2, other->lineClearer(), picked->lineClearer());
  m.SwapSuccess(other->id, picked->id);
  if (effect == SwapEffect::None) {
    // A board that had no line before the swap can have one only along the swap's rings and
    // towers, and the copy's cells are then the board's grid with the two tags traded.
    if (quick) {
      m.scanRings_ = (1ull << row) | (1ull << toRow);
      m.scanTowers_ = (1ull << col) | (1ull << toCol);
      std::swap(work_.cell(row, col).tag, work_.cell(toRow, toCol).tag);
      m.whole_ = &work_;
    }
    m.CheckAllMatches();
    if (quick) std::swap(work_.cell(row, col).tag, work_.cell(toRow, toCol).tag);
    m.scanRings_ = m.scanTowers_ = ~0ull;
    m.whole_ = nullptr;
  }

  SwapResult result;
  result.lines = effect == SwapEffect::None ? static_cast<int>(m.found_.size()) : 0;
  for (const Event& e : m.events.list) {
    if (e.kind == EventKind::SphereCleared) {
      cleared_.push_back(e.a);
      if (const Sphere* s = m.board.Get(e.a); s && s->tag >= 0)
        result.cleared.Add(static_cast<size_t>(s->tag), m.board.tags.size());
    } else if (e.kind == EventKind::OverlayBroken) {
      ++result.broken[static_cast<size_t>(e.overlay)];
    } else if (e.kind == EventKind::SphereMade) {
      const Sphere* s = m.board.Get(e.a);
      if (s && s->made == Made::ColorBomb) ++result.colorBombsMade;
      if (s && s->made == Made::LineClearer) ++result.lineClearersMade;
    }
  }
  result.points = m.score.points - match.score.points;
  switch (effect) {
    case SwapEffect::ColorBomb:
      result.effect = SwapResult::Effect::ColorBomb;
      break;
    case SwapEffect::ClearAll:
      result.effect = SwapResult::Effect::ClearAll;
      break;
    case SwapEffect::ThreeLines:
      result.effect = SwapResult::Effect::ThreeLines;
      break;
    case SwapEffect::None:
      result.effect = result.lines > 0 ? SwapResult::Effect::Lines : SwapResult::Effect::None;
      break;
  }
  if (result.effect == SwapResult::Effect::None) return SwapResult{};
  return result;
}

template <class Visit>
void MoveFinder::ForEachSwap(const Match& match, Visit&& visit) {
  const Board& board = match.board;
  levelTaken_ = false;
  const TagGrid grid = ReadGrid(board);
  // A board with a line somewhere clears something whatever the swap; one read differently by
  // the check than cell by cell (in mid-turn) is worked out swap by swap.
  const bool quick = Whole(board) && !match.HasLine();
  if (quick) work_ = grid;
  const int towers = grid.towers(), rows = grid.rows();
  static const std::string kLeft = "left", kUp = "up";
  for (int c = 0; c < towers; ++c)
    for (int r = 0; r < rows; ++r)
      for (const bool left : {true, false}) {
        // The neighbour SwipeTarget gives: left to the next tower (round the ring), up a row.
        const std::string& dir = left ? kLeft : kUp;
        const int toRow = left ? r : r + 1, toCol = left ? (c + 1 == towers ? 0 : c + 1) : c;
        if (toRow >= rows || (toRow == r && toCol == c)) continue;
        // With two towers the left swap of tower 1 reaches the pair of tower 0's.
        if (towers == 2 && left && toCol < c) continue;
        const TagGrid::Cell& a = grid.cell(r, c);
        const TagGrid::Cell& b = grid.cell(toRow, toCol);
        if (a.tag == kNoTag || b.tag == kNoTag || a.BlocksSwaps() || b.BlocksSwaps()) continue;
        const bool special = EffectOf(a.tag == kColorBomb, b.tag == kColorBomb, a.lineClearer,
                                      b.lineClearer) != SwapEffect::None;
        const bool carried = special || !quick || MayMakeLine(r, c, toRow, toCol);
        if (!visit(r, c, dir,
                   carried ? Carry(match, r, c, toRow, toCol, dir, quick && rows <= 64 && towers <= 64)
                           : SwapResult{}))
          return;
      }
}

SwapResult MoveFinder::Evaluate(const Match& match, int row, int col, const std::string& dir) {
  cleared_.clear();
  int toRow = 0, toCol = 0;
  if (!SwipeTarget(match.board.towers(), match.board.rows(), row, col, dir, toRow, toCol))
    return SwapResult{};
  levelTaken_ = false;
  const TagGrid grid = ReadGrid(match.board);
  const TagGrid::Cell& a = grid.cell(row, col);
  const TagGrid::Cell& b = grid.cell(toRow, toCol);
  if (a.tag == kNoTag || b.tag == kNoTag || a.BlocksSwaps() || b.BlocksSwaps()) return SwapResult{};
  return Carry(match, row, col, toRow, toCol, dir, false);
}

std::vector<Move> MoveFinder::AllSwaps(const Match& match) {
  std::vector<Move> moves;
  moves.reserve(static_cast<size_t>(2 * match.board.towers() * match.board.rows()));
  ForEachSwap(match, [&](int row, int col, const std::string& dir, SwapResult&& result) {
    moves.push_back(Move{row, col, dir, std::move(result)});
    return true;
  });
  return moves;
}

std::vector<Move> MoveFinder::FindMoves(const Match& match) {
  std::vector<Move> moves = AllSwaps(match);
  moves.erase(std::remove_if(moves.begin(), moves.end(), [](const Move& m) { return !m.result.Clears(); }),
              moves.end());
  return moves;
}

bool MoveFinder::HasMove(const Match& match) {
  bool found = false;
  ForEachSwap(match, [&](int, int, const std::string&, SwapResult&& result) {
    found = result.Clears();
    return !found;
  });
  return found;
}

}  // namespace spindle::rules
