// Reshuffling a board that has come to rest with no move left.
#include "game/board/reshuffler.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game/board/board_layout.h"
#include "game/board/board_tags_of.h"
#include "game/board/swipe_match.h"

namespace spindle {

// Watches for the frame in which a board settles and, if no move is left, redeals its plain
// colours on a copy until a deal works. BoardAtRest checks the turn flags and then the real
// spheres slot by slot; AtRestThisFrame keeps that answer for the frame. Update acts only when the
// answer changes: leaving rest stores the tags, reaching rest compares them with the new ones.
// Shuffle recolours real spheres only after a trial board has passed.
bool BoardAtRest(const SwipeMatch& board) {
  if (!board.gameState || board.inProcess || board.swapTurnOpen || board.levelDecided ||
      board.levelChanging || board.in3line || board.dropsRunning > 0 || board.towerCount() == 0 ||
      board.totalRows <= 0)
    return false;
  for (int c = 0; c < board.towerCount(); ++c) {
    const GameObject* tower = board.Tower(c);
    if (!tower || tower->childCount() != board.totalRows) return false;
    for (int r = 0; r < board.totalRows; ++r) {
      const GameObject* sphere = tower->GetChild(r);
      const auto* s = sphere->GetComponent<SphereScript>();
      if (!s || s->row != r || s->col != c || sphere->destroyPending()) return false;
      // An offset of 0.01 on one axis means the sphere is still moving; 0.0005 passes as rounding.
      const glm::vec3 d = sphere->localPosition - SlotPosition(r);
      if (std::abs(d.x) > 1e-3f || std::abs(d.y) > 1e-3f || std::abs(d.z) > 1e-3f) return false;
    }
  }
  return true;
}

bool SwipeMatch::AtRestThisFrame() {
  if (atRestFrame_ != world().frame()) {
    atRest_ = BoardAtRest(*this);
    atRestFrame_ = world().frame();
  }
  return atRest_;
}

void Reshuffler::Update() {
  SwipeMatch* board = GetComponent<SwipeMatch>();
  if (!board) return;
  const bool atRest = board->AtRestThisFrame();
  if (atRest && !wasAtRest_) {
    const BoardTags now = ReadBoardTags(*board);
    // left_ is empty until the board first leaves rest, so the opening board counts as changed.
    const bool changed = !left_ || !SameBoard(*left_, now);
    if (changed && reshuffleOn && !HasMove(now)) Shuffle(*board);
  } else if (!atRest && wasAtRest_) {
    left_ = ReadBoardTags(*board);
  }
  // This also keeps a failed shuffle from being tried again every frame while the board stays at
  // rest.
  wasAtRest_ = atRest;
}

bool Reshuffler::Shuffle(SwipeMatch& board) {
  log().Info("No moves left: shuffling");
  const BoardTags before = ReadBoardTags(board);
  std::vector<std::pair<int, int>> cells;
  std::vector<std::string> colours;
  for (int c = 0; c < before.towers(); ++c)
    for (int r = 0; r < before.rows(); ++r) {
      const BoardTags::Cell& cell = before.at(r, c);
      if (cell.kind < 0 || cell.lineClearer || ColorIndexOf(before.Tag(r, c)) < 0) continue;
      cells.emplace_back(r, c);
      colours.push_back(before.Tag(r, c));
    }
  for (int attempt = 0; attempt < kAttempts && !cells.empty(); ++attempt) {
    BoardTags trial = before;
    // The old colours go first, or the deal would avoid runs with spheres about to be replaced.
    for (const auto& [r, c] : cells) trial.Clear(r, c);
    std::vector<std::string> deck = colours;
    world().random.Shuffle(deck);
    DealWithoutRuns(trial, cells, deck);
    // DealWithoutRuns may still complete a run when every card left would, so lines are checked
    // again here.
    if (HasLine(trial) || !HasMove(trial)) continue;
    for (const auto& [r, c] : cells)
      if (trial.Tag(r, c) != before.Tag(r, c))
        if (SphereScript* s = board.GetSphereInRow(board.Tower(c), r))
          board.RecolorSphere(s->gameObject(), trial.Tag(r, c));
    return true;
  }
  log().Error("No shuffle of the board's " + std::to_string(cells.size()) +
              " ordinary spheres leaves a move; the board stays as it is");
  return false;
}

}  // namespace spindle
