// The turn's line check: every ring (across the seam) and every tower, the trap filter, the
// points of each line and the special it leaves, and the three ways a check goes on.
#include <algorithm>
#include <bit>

#include "game/rules/deal.h"
#include "game/rules/lines.h"
#include "game/rules/match.h"

namespace spindle::rules {

void Match::CheckAllMatches() {
  // A board still dropping (the new board after two colour bombs) is read once it has landed.
  if (dropsRunning() > 0) {
    Info("The board is still dropping; the match check waits until it has landed");
    Job& job = agenda.Add(JobKind::LandedCheck);
    StepLandedCheck(job);
    return;
  }
  selected_.clear();
  FindLines(found_, foundSpheres_);
  for (const FoundLine& line : found_) {
    line_.assign(foundSpheres_.begin() + line.first, foundSpheres_.begin() + line.first + line.count);
    AddLine(line_, line.axis);
  }

  if (logging()) {
    Info("Total matches found: " + std::to_string(selected_.size()));
    Info(std::string("Rearranged=") + (turn.cleared ? "True" : "False"));
  }
  // A board on which every refill makes a line (one colour) would cascade for ever.
  bool tooLong = false;
  if (!selected_.empty()) {
    turn.Apply(TurnEvent::ChecksCounted);
    Emit(EventKind::Cleared).value = turn.checksInARow;
    tooLong = turn.checksInARow > TurnState::kMostChecks;
  }
  if (tooLong) {
    Error("The cascade found lines in " + std::to_string(TurnState::kMostChecks) +
          " checks in a row; it is stopped and the turn ends with lines on the board");
    selected_.clear();
  }
  if (!selected_.empty()) {
    ShowHit(Hit::StarHit);
    turn.Apply(TurnEvent::LinesFound);
    DestroyMatchedObjects();
    turn.Apply(TurnEvent::LinesCleared);
  } else if (turn.cleared || tooLong) {
    // The cascade has run dry: the turn is over.
    turn.Apply(TurnEvent::ChecksRunDry);
  } else {
    turn.Apply(TurnEvent::SwapBackBegun);
    StartSwap(saved1_, saved2_);
    Info("Reverse swapping now");
  }
}

void Match::StepLandedCheck(Job& job) {
  if (dropsRunning() > 0) return agenda.WaitFrame(job);
  job.done = true;
  CheckAllMatches();
}

bool Match::IsSwapped(SphereId id) const {
  for (size_t i = 0; i < swapped_.size() && i < 2; ++i)
    if (swapped_[i] == id) return true;
  return false;
}

void Match::FindLines(std::vector<FoundLine>& lines, std::vector<SphereId>& spheres) const {
  lines.clear();
  spheres.clear();
  // Each cell's sphere, as a tower gives it: the first of its list filed under that row. On a
  // whole board a cell's sphere is read straight from its tower.
  const int towers = board.towers(), rows = board.rows();
  std::vector<SphereId>& cells = cellScratch_;
  std::vector<int>& keys = keyScratch_;
  if (whole_ == nullptr) {
    cells.assign(static_cast<size_t>(towers) * static_cast<size_t>(rows), kNoSphere);
    keys.assign(cells.size(), -1);
    for (int c = 0; c < towers; ++c)
      for (SphereId id : board.Tower(c)) {
        const Sphere& s = board.In(id);
        if (static_cast<unsigned>(s.row) >= static_cast<unsigned>(rows)) continue;
        const size_t at = static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(s.row);
        if (cells[at] != kNoSphere) continue;
        cells[at] = id;
        keys[at] = s.tag;
      }
  }
  auto at = [&](int r, int c) {
    return whole_ ? board.Tower(c)[static_cast<size_t>(r)]
                  : cells[static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(r)];
  };
  auto tagAt = [&](int r, int c) {
    return whole_ ? static_cast<int>(whole_->at(r, c))
                  : keys[static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(r)];
  };
  auto leftOut = [this](SphereId id) {
    const Sphere& s = board.In(id);
    for (const OverlayRow& row : kOverlays)
      if (row.leftOutOfLines)
        for (const Overlay& o : board.overlays(row.kind))
          if (o.present && o.row == s.row && o.col == s.col) return true;
    return false;
  };
  // One line at a time; its spheres are read where a run stands.
  auto walk = [&](bool ring, int index) {
    const int length = ring ? towers : rows;
    auto key = [&](int p) { return ring ? tagAt(index, p) : tagAt(p, index); };
    auto sphereAt = [&](int p) { return ring ? at(index, p) : at(p, index); };
    // On a whole board that had no line before its swap, a line runs through a swapped sphere.
    if (whole_) {
      bool through = false;
      for (size_t i = 0; i < swapped_.size() && i < 2 && !through; ++i) {
        const Sphere& s = board.In(swapped_[i]);
        if ((ring ? s.row : s.col) == index)
          through = StandsInRun(length, ring, ring ? s.col : s.row, s.tag, key);
      }
      if (!through) return;
    }
    ForEachRun(
        length, ring, key,
        [&](const std::vector<int>& positions) {
          // A swap frees the spheres its line holds on trap cells; a line that forms on its own
          // passes over them.
          const uint32_t first = static_cast<uint32_t>(spheres.size());
          bool swapped = false;
          for (int p : positions) swapped = swapped || IsSwapped(sphereAt(p));
          for (int p : positions) {
            const SphereId id = sphereAt(p);
            if (swapped || !leftOut(id)) spheres.push_back(id);
          }
          const uint32_t count = static_cast<uint32_t>(spheres.size()) - first;
          if (static_cast<int>(count) >= kShortestLine)
            lines.push_back({first, count, ring ? LineAxis::Ring : LineAxis::Tower});
          else
            spheres.resize(first);
        },
        run_);
  };
  // The lines a mask names, in order (one past the mask's 64 is always looked at).
  auto each = [](uint64_t mask, int count, auto&& visit) {
    for (uint64_t m = count < 64 ? mask & ((1ull << count) - 1) : mask; m != 0; m &= m - 1)
      visit(std::countr_zero(m));
    for (int i = 64; i < count; ++i) visit(i);
  };
  // Rings from row 0 up, then towers from 0 on: the order the clearing gathers their lines in.
  each(scanRings_, rows, [&](int r) { walk(true, r); });
  each(scanTowers_, towers, [&](int c) { walk(false, c); });
}

bool Match::HasLine() const {
  FindLines(found_, foundSpheres_);
  return !found_.empty();
}

void Match::AddLine(const std::vector<SphereId>& line, LineAxis type) {
  const int n = static_cast<int>(line.size());
  for (SphereId id : line)
    if (std::find(selected_.begin(), selected_.end(), id) == selected_.end()) selected_.push_back(id);
  const LineRow& earns = LineOf(n);
  score.eachBall = earns.eachBall;
  AwardPoints(earns.pointsPerBall * n);
  if (earns.leaves == Leaves::Nothing) return;
  const Sphere* middle = board.Get(line[static_cast<size_t>(n / 2)]);
  NotedSpecial special;
  special.row = middle ? middle->row : 0;
  special.col = middle ? middle->col : 0;
  special.name = earns.leaves;
  if (earns.leaves == Leaves::LineClearer) {
    special.type = type;
    special.color = board.Get(line.front())->tag;
  }
  noted_.push_back(special);
}

}  // namespace spindle::rules
