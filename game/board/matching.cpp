// Finding lines: runs of three or more equal tags around a ring (across the seam between
// the last tower and tower 0) or up a tower, and what the turn does with them.
#include <algorithm>
#include <string>

#include "game/board/swipe_match.h"
#include "game/rearrangement/rearrangement.h"

namespace spindle {

namespace {

/// Hands runs of equal tags to `flush`, in the order they are walked. A missing sphere
/// (`at` returning null) ends the run just as a different tag does.
template <class SphereAt, class Flush>
void WalkRuns(int count, SphereAt at, Flush flush) {
  std::vector<GameObject*> run;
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
  for (int r = 0; r < totalRows; ++r) CheckRowForMatches(r);
  for (int c = 0; c < towerCount(); ++c) CheckColumnForMatches(c);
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
  const int n = towerCount();
  auto sphereAt = [this, row](int c) -> GameObject* {
    SphereScript* s = GetSphereInRow(Tower(c), row);
    return s ? s->gameObject() : nullptr;
  };
  auto flush = [this](const std::vector<GameObject*>& run) { HandleMatch(run, LineType::Row); };
  WalkRuns(n, sphereAt, flush);

  // The ring closes between tower n-1 and tower 0: the run that crosses the seam.
  if (n < 1) return;
  GameObject* last = sphereAt(n - 1);
  GameObject* first = sphereAt(0);
  if (!last || !first || last->tag != first->tag) return;
  std::vector<GameObject*> seam{last};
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
  HandleMatch(seam, LineType::Row);
}

void SwipeMatch::CheckColumnForMatches(int col) {
  GameObject* tower = Tower(col);
  auto sphereAt = [this, tower](int r) -> GameObject* {
    SphereScript* s = GetSphereInRow(tower, r);
    return s ? s->gameObject() : nullptr;
  };
  WalkRuns(totalRows, sphereAt,
           [this](const std::vector<GameObject*>& run) { HandleMatch(run, LineType::Col); });
}

void SwipeMatch::HandleMatch(const std::vector<GameObject*>& currentMatch, LineType matchtype) {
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
