// The player's move: the neighbour a swipe reaches, the swap that slides the pair past each
// other (and back again when it makes no line), and what a landed swap sets off.
#include <algorithm>

#include "game/rules/match.h"

namespace spindle::rules {

void Match::Release() { turn.Apply(TurnEvent::Released); }

void Match::Swipe(SphereId picked, SwipeAxis axis, SwipeDirection dir) {
  const Sphere* s = board.Get(picked);
  if (!s) return;
  const int row = s->row, col = s->col;
  swipeAxis_ = axis;
  if (logging())
    Info(std::string("Asked: ") + rules::NameOf(axis) + " " + rules::NameOf(dir) + " " + std::to_string(row) +
         " " + std::to_string(col));
  const int n = board.towers();
  int r = 0, c = 0;
  if (axis == SwipeAxis::Vertical) {
    c = col;
    r = dir == SwipeDirection::Up ? row + 1 : row - 1;
  } else if (axis == SwipeAxis::Horizontal) {
    r = row;
    // A swipe to the right reaches the tower below in the ring, to the left the one above.
    if (dir == SwipeDirection::Right)
      c = col == 0 ? n - 1 : col - 1;
    else
      c = col + 1 == n ? 0 : col + 1;
  }
  if (logging()) Info("Looking for row" + std::to_string(r) + " col" + std::to_string(c));
  // Towers do not wrap; the bound is read from tower 0 whatever the target tower.
  if (r < 0 || r >= static_cast<int>(board.Tower(0).size())) {
    Info("Invalid seek");
    return;
  }
  // The neighbour goes by its record, wherever it stands; in each tower, the first one filed there.
  const std::string pickedName = NameOf(picked);
  for (int t = 0; t < n; ++t)
    for (SphereId id : board.Tower(t)) {
      const Sphere* other = board.Get(id);
      if (other->row != r || other->col != c) continue;
      StartSwap(id, picked);
      if (logging()) Info(NameOf(id) + " swapped with " + pickedName);
      break;
    }
}

void Match::SwipeCell(int row, int col, SwipeAxis axis, SwipeDirection dir) {
  if (const Sphere* s = board.FiledAt(row, col)) Swipe(s->id, axis, dir);
}

void Match::StartSwap(SphereId a, SphereId b) {
  Job& job = agenda.Add(JobKind::Swap);
  job.a = a;
  job.b = b;
  StepSwap(job);
}

void Match::StepSwap(Job& job) {
  // A swap needs both spheres; without them (a swap back whose pair is gone) the turn is over.
  auto lost = [&](const char* when) {
    Error(std::string("Swap stopped ") + when + ": one of its spheres is gone");
    turn.Apply(TurnEvent::SwapLost);
    job.done = true;
  };
  Sphere* a = board.Get(job.a);
  Sphere* b = board.Get(job.b);
  if (job.stage == 0) {
    if (!a || !b) return lost("before it began");
    bool blocked = false;
    for (const Sphere* s : {a, b})
      if (AnyOverlay(board.OverlaysAt(s->row, s->col), &OverlayRow::blocksSwaps)) {
        Info("trap found");
        blocked = true;
        break;
      }
    Info(blocked ? "TRAP: True" : "TRAP: False");
    if (blocked) {
      job.done = true;
      return;
    }
    job.flag = turn.swappingBack;
    if (job.flag) {
      job.duration = timing.reverseSwapDuration;
      PlaySfx(2);
    } else {
      saved1_ = job.a;
      saved2_ = job.b;
      turn.Apply(TurnEvent::SwapBegun);
      ++score.moves;
      job.duration = timing.swapDuration;
      Emit(EventKind::MoveCounted).value = score.moves;
    }
    // Each lands where the other stood.
    job.row = a->slot;
    job.col = b->slot;
    a->slot = b->slot = kMoving;
    job.elapsed = 0.0f;
    job.stage = 1;
  } else if (!a || !b) {
    return lost("in mid-move");
  }
  if (job.elapsed >= job.duration) {
    a->slot = job.col;
    b->slot = job.row;
    Emit(EventKind::SwapLanded, job.a).b = job.b;
    job.done = true;
    return SwapSuccess(job.a, job.b);
  }
  Event& step = Emit(EventKind::SwapStep, job.a);
  step.b = job.b;
  step.t = std::clamp(job.elapsed / job.duration, 0.0f, 1.0f);
  job.elapsed += agenda.clock.dt;
  agenda.WaitFrame(job);
}

void Match::SwapSuccess(SphereId ida, SphereId idb) {
  Sphere* a = board.Get(ida);
  Sphere* b = board.Get(idb);
  if (!a || !b) return;
  swapped_ = {ida, idb};
  board.SwapCells(*a, *b);
  // Keep each tower's order its row order.
  auto moveToTower = [this](SphereId id, int col) {
    if (col < 0 || col >= board.towers() || board.TowerOf(id) == col) return;
    board.MoveToTower(id, col);
    Emit(EventKind::SphereMovedTower, id).value = col;
  };
  if (swipeAxis_ == SwipeAxis::Horizontal) {
    moveToTower(ida, a->col);
    board.SetIndex(ida, a->row);
    moveToTower(idb, b->col);
  } else {
    board.SetIndex(ida, a->row);
  }
  board.SetIndex(idb, b->row);
  EmitTowerChanged(-1);

  const bool bombA = a->tag == kColorBomb, bombB = b->tag == kColorBomb;
  const SwapEffect effect = EffectOf(bombA, bombB, a->lineClearer(), b->lineClearer());
  const char* line = RowOf(effect).line;  // the effect's log line (unused without one)
  if (effect != SwapEffect::None) {
    // The bomb first when one of the two is a bomb: it is the one that goes off.
    const bool bFirst = bombB && !bombA;
    Event& e = Emit(EventKind::SpecialWentOff, bFirst ? idb : ida);
    e.b = bFirst ? ida : idb;
    e.value = static_cast<int>(effect);
    e.flag = (bombA || a->lineClearer()) && (bombB || b->lineClearer());
  }
  switch (effect) {
    case SwapEffect::ColorBomb: {
      if (logging()) Info(line + TagText(a->tag));
      turn.Apply(TurnEvent::EffectBegun);
      Emit(EventKind::Cleared);
      selected_.assign(1, bombA ? ida : idb);
      ApplyColorBomb(bombA ? b->tag : a->tag);
      return;
    }
    case SwapEffect::ClearAll: {
      Info(line);
      turn.Apply(TurnEvent::EffectBegun);
      Emit(EventKind::Cleared);
      const int cells = board.rows() * board.towers();
      const ComboRow& row = RowOf(SwapEffect::ClearAll);
      GrantTimeBonus(row.secondsPerCell * cells);
      AwardEffectPoints(row.pointsPerCell * cells);
      DestroyEverything();
      return;
    }
    case SwapEffect::ThreeLines: {
      if (logging()) Info(line + std::to_string(b->row));
      turn.Apply(TurnEvent::EffectBegun);
      Emit(EventKind::Cleared);
      Job& job = agenda.Add(JobKind::ThreeLines);
      job.row = b->row;
      job.col = b->col;
      StepThreeLines(job);
      return;
    }
    case SwapEffect::None:
      break;
  }
  if (turn.swappingBack) {
    turn.Apply(TurnEvent::SwapBackEnded);
    // The last allowed move made no line: with a goal still open the level is lost.
    LoseIfOutOfMoves();
    return;
  }
  turn.Apply(TurnEvent::SwapEnded);
  agenda.CallLater(CallKind::CheckLines, timing.settleTime);
}

void Match::LoseIfOutOfMoves() {
  const Level* level = CurrentLevel();
  if (!level || turn.decided || score.moves < level->MaxMoves || !FirstOpenGoal()) return;
  LoseLevel();
}

}  // namespace spindle::rules
