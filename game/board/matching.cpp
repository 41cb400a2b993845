// Finding lines: runs of three or more equal tags around a ring (across the seam between
// the last tower and tower 0) or up a tower, and what the turn does with them.
#include <algorithm>
#include <string>
#include <vector>

#include "game/board/swipe_match.h"
#include "game/rearrangement/rearrangement.h"

namespace spindle {

namespace {

/// The sphere filed in every cell, found as GetSphereInRow finds it (the first child of the
/// tower filed under that row), read in one pass over the towers: a check reads each cell
/// several times and the board does not change while it runs.
class SphereCells {
 public:
  explicit SphereCells(const SwipeMatch& board)
      : rows_(std::max(board.totalRows, 0)),
        towers_(board.towerCount()),
        cells_(static_cast<size_t>(rows_) * static_cast<size_t>(towers_), nullptr) {
    for (int c = 0; c < towers_; ++c) {
      const GameObject* tower = board.Tower(c);
      if (!tower) continue;
      for (int i = 0; i < tower->childCount(); ++i) {
        GameObject* child = tower->GetChild(i);
        const auto* s = child->GetComponent<SphereScript>();
        if (!s || s->row < 0 || s->row >= rows_) continue;
        GameObject*& cell = cells_[Index(s->row, c)];
        if (!cell) cell = child;
      }
    }
  }
  /// Null for an empty cell or one off the board.
  GameObject* at(int row, int col) const {
    return row >= 0 && row < rows_ && col >= 0 && col < towers_ ? cells_[Index(row, col)] : nullptr;
  }

 private:
  size_t Index(int row, int col) const {
    return static_cast<size_t>(col) * static_cast<size_t>(rows_) + static_cast<size_t>(row);
  }
  int rows_, towers_;
  std::vector<GameObject*> cells_;
};

/// Hands runs of equal tags to `flush`, in the order they are walked. A missing sphere
/// (`at` returning null) ends the run just as a different tag does. `run` is scratch space.
template <class SphereAt, class Flush>
void WalkRuns(int count, SphereAt at, Flush flush, std::vector<GameObject*>& run) {
  run.clear();
  const std::string* previous = nullptr;
  for (int i = 0; i < count; ++i) {
    GameObject* s = at(i);
    if (!s) {
      flush(run);
      run.clear();
      previous = nullptr;
      continue;
    }
    if (previous && s->tag != *previous) {
      flush(run);
      run.clear();
    }
    run.push_back(s);
    previous = &s->tag;
  }
  flush(run);
}

/// The lines of ring `row`, the one across the seam last.
void CheckRing(SwipeMatch& board, const SphereCells& cells, int row, std::vector<GameObject*>& run) {
  const int n = board.towerCount();
  auto sphereAt = [&cells, row](int c) { return cells.at(row, c); };
  auto flush = [&board](const std::vector<GameObject*>& r) { board.HandleMatch(r, LineType::Row); };
  WalkRuns(n, sphereAt, flush, run);

  // The ring closes between tower n-1 and tower 0: the run that crosses the seam.
  if (n < 1) return;
  GameObject* last = sphereAt(n - 1);
  GameObject* first = sphereAt(0);
  if (!last || !first || last->tag != first->tag) return;
  std::vector<GameObject*>& seam = run;
  seam.assign(1, last);
  auto joins = [&seam](GameObject* s, const std::string& tag) {
    return s && s->tag == tag && std::find(seam.begin(), seam.end(), s) == seam.end();
  };
  for (int c = 0; c < n; ++c) {
    GameObject* s = sphereAt(c);
    if (!joins(s, last->tag)) break;
    seam.push_back(s);
  }
  for (int c = n - 2; c >= 0; --c) {
    GameObject* s = sphereAt(c);
    if (!joins(s, first->tag)) break;
    seam.push_back(s);
  }
  board.HandleMatch(seam, LineType::Row);
}

/// The lines of tower `col`, bottom up.
void CheckTower(SwipeMatch& board, const SphereCells& cells, int col, std::vector<GameObject*>& run) {
  WalkRuns(
      board.totalRows, [&cells, col](int r) { return cells.at(r, col); },
      [&board](const std::vector<GameObject*>& r) { board.HandleMatch(r, LineType::Col); }, run);
}

}  // namespace

Task SwipeMatch::CheckWhenLanded() {
  while (dropsRunning > 0) co_await NextFrame();
  CheckAllMatches();
}

void SwipeMatch::CheckAllMatches() {
  // A board still dropping (the new board after two colour bombs) is read once it has landed.
  if (dropsRunning > 0) {
    log().Info("The board is still dropping; the match check waits until it has landed");
    StartCoroutine(CheckWhenLanded());
    return;
  }
  CurrentSelected.clear();
  const SphereCells cells(*this);
  std::vector<GameObject*> run;
  for (int r = 0; r < totalRows; ++r) CheckRing(*this, cells, r, run);
  for (int c = 0; c < towerCount(); ++c) CheckTower(*this, cells, c, run);
  RemoveDuplicates(CurrentSelected);

  log().Info("Total matches found: " + std::to_string(CurrentSelected.size()));
  log().Info(std::string("Rearranged=") + (rearranged ? "True" : "False"));

  // A board on which every refill makes a line (one colour) would cascade for ever.
  const bool cascadeTooLong = !CurrentSelected.empty() && ++cascadeChecks > kMaxCascadeChecks;
  if (cascadeTooLong) {
    log().Error("The cascade found lines in " + std::to_string(kMaxCascadeChecks) +
                " checks in a row; it is stopped and the turn ends with lines on the board");
    CurrentSelected.clear();
  }
  if (!CurrentSelected.empty()) {
    CreateVfx(Effect::StarHit);
    reverseSwap = false;
    inProcess = true;
    DestroyMatchedObjects();
    rearranged = true;
  } else if (rearranged || cascadeTooLong) {
    // The cascade has run dry: the turn is over.
    cascadeChecks = 0;
    inProcess = false;
    swapTurnOpen = false;
    if (Rearrangement* re = rearrangement()) re->fromrearrange = false;
    colorBombing = false;
  } else {
    cascadeChecks = 0;
    reverseSwap = true;
    StartCoroutine(SwapObjects(SavedObject1, SavedObject2));
    log().Info("Reverse swapping now");
  }
}

void SwipeMatch::CheckRowForMatches(int row) {
  std::vector<GameObject*> run;
  CheckRing(*this, SphereCells(*this), row, run);
}

void SwipeMatch::CheckColumnForMatches(int col) {
  std::vector<GameObject*> run;
  CheckTower(*this, SphereCells(*this), col, run);
}

void SwipeMatch::HandleMatch(const std::vector<GameObject*>& currentMatch, LineType matchtype) {
  if (currentMatch.size() < 3) return;  // what is kept of a run is never longer than the run
  const bool swiped = std::any_of(currentMatch.begin(), currentMatch.end(),
                                  [this](GameObject* s) { return IsSwipedSphere(s); });
  // A swap frees the trapped spheres of the line it makes; a line that forms on its own
  // passes over them.
  std::vector<GameObject*> run;
  if (swiped) {
    run = currentMatch;
  } else {
    const Rearrangement* re = rearrangement();
    for (GameObject* s : currentMatch)
      if (!re || !re->CheckTrap(s)) run.push_back(s);
  }
  if (run.size() >= 3) AddToCurrentSelected(run, matchtype);
}

void SwipeMatch::RemoveDuplicates(std::vector<Ref<GameObject>>& list) const {
  std::vector<Ref<GameObject>> kept;
  kept.reserve(list.size());
  for (const Ref<GameObject>& r : list)
    if (std::find(kept.begin(), kept.end(), r) == kept.end()) kept.push_back(r);
  list = std::move(kept);
}

bool SwipeMatch::IsSwipedSphere(GameObject* sphere) const {
  if (!sphere) return false;
  for (size_t i = 0; i < TwoSwipedOnes.size() && i < 2; ++i)
    if (TwoSwipedOnes[i].Get() == sphere) return true;
  return false;
}

void SwipeMatch::AddToCurrentSelected(const std::vector<GameObject*>& matches, LineType enh_type) {
  const int n = static_cast<int>(matches.size());
  if (n > 2)
    for (GameObject* s : matches) {
      const Ref<GameObject> r(s);
      if (std::find(CurrentSelected.begin(), CurrentSelected.end(), r) == CurrentSelected.end())
        CurrentSelected.push_back(r);
    }

  auto cellOf = [&matches, n]() {
    const auto* s = matches[static_cast<size_t>(n / 2)]->GetComponent<SphereScript>();
    return s ? std::pair{s->row, s->col} : std::pair{0, 0};
  };
  if (n == 3) {
    scoreEachBall = 10;
    AwardPoints(30);
  } else if (n == 4) {
    scoreEachBall = 15;
    AwardPoints(60);
    const auto [row, col] = cellOf();
    AddSuperBallInfo(row, col, SpecialKind::Enhanced, enh_type, matches.front()->tag);
  } else if (n >= 5) {
    scoreEachBall = 20;
    AwardPoints(n * 20);
    const auto [row, col] = cellOf();
    AddSuperBallInfo(row, col, SpecialKind::ColorBomb, LineType::Normal, "");
  }
}

void SwipeMatch::AddSuperBallInfo(int row, int col, SpecialKind name, LineType type,
                                  const std::string& color) {
  SuperballInfo info;
  info.row = row;
  info.col = col;
  info.name = name;
  info.type = type;
  info.color = color;
  Superballs.push_back(std::move(info));
}

}  // namespace spindle
