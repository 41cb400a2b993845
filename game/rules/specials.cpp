// Special spheres: making line clearers and colour bombs, and the effects they set off (a ring
// or a tower, one colour, the whole board, three towers then three rings), with the points and
// bonus seconds each grants; and the columns and drops those effects make.
#include <algorithm>
#include <array>

#include "game/rules/match.h"

namespace spindle::rules {

// ---- making specials ----

void Match::CreateSuperball(const NotedSpecial& info) {
  if (info.col < 0 || info.col >= board.towers()) {
    Error("No tower " + std::to_string(info.col) + " for a special sphere");
    return;
  }
  Sphere* s = nullptr;
  if (info.name == Leaves::ColorBomb) {
    s = board.Make(Made::ColorBomb, kColorBomb, info.col, info.row, info.row);
  } else if (info.name == Leaves::LineClearer) {
    s = board.Make(Made::LineClearer, kNoTag, info.col, info.row, info.row);
    if (logging()) Info("Matched Color: " + TagText(info.color) + "   Type:" + rules::NameOf(info.type));
    s->tag = info.color;
    const bool ring = info.type == LineAxis::Ring;
    s->special = ring ? Special::RingClearer : Special::TowerClearer;
    s->clearsRing = ring;
    Info(ring ? "child 1 off" : "child 0 off");
  } else {
    Error("No special sphere to make at row " + std::to_string(info.row) + ", col " +
          std::to_string(info.col));
    return;
  }
  const SphereId id = s->id;
  EmitMade(id, info.row, info.col, false);
  if (info.name == Leaves::LineClearer) Emit(EventKind::SpecialLook, id);
  // In front of the matched sphere it replaces, which the clearing takes away: before the first
  // sphere filed at its row or above, so that a second special made in the same tower by the same
  // clearing keeps the order the row order once the matched spheres are gone.
  const std::vector<SphereId>& tower = board.Tower(info.col);
  int index = 0;
  while (index < static_cast<int>(tower.size())) {
    const SphereId other = tower[static_cast<size_t>(index)];
    if (other != id && board.Get(other)->row >= info.row) break;
    ++index;
  }
  board.SetIndex(id, std::min(index, static_cast<int>(tower.size()) - 1));
  EmitTowerChanged(info.col);
}

// ---- selecting ----

void Match::Select(SphereId id) {
  if (id != kNoSphere && std::find(selected_.begin(), selected_.end(), id) == selected_.end())
    selected_.push_back(id);
}

void Match::SelectTower(int col) {
  for (SphereId id : board.Tower(col)) Select(id);
}

void Match::SelectRing(int row) {
  // The sphere at the row's place in every tower (the order is the row order); a tower with
  // fewer (a finished level leaves emptied towers unfilled) gives nothing.
  if (row < 0) return;
  for (int c = 0; c < board.towers(); ++c) Select(board.At(c, row));
}

// ---- effects ----

void Match::ApplySpecial(const Sphere& special) {
  Emit(EventKind::SpecialWentOff, special.id);
  const SpecialRow& row = RowOf(special.special);
  if (row.wholeRing) {
    SelectRing(special.row);
  } else {
    SelectTower(special.col);
    if (row.replacesTower) BuildReplacementColumn(special.col);
  }
  const int n = static_cast<int>(selected_.size());
  AwardEffectPoints(row.pointsPerSphere * n);
  GrantTimeBonus(row.secondsPerSphere * n);
  ShowHit(Hit::StarHit);
}

void Match::ApplyColorBomb(TagId color) {
  turn.Apply(TurnEvent::BombBegun);
  for (int c = 0; c < board.towers(); ++c)
    for (SphereId id : board.Tower(c))
      if (board.Get(id)->tag == color) selected_.push_back(id);
  const int n = static_cast<int>(selected_.size());
  const ComboRow& row = RowOf(SwapEffect::ColorBomb);
  GrantTimeBonus(row.secondsPerCell * n);
  AwardEffectPoints(row.pointsPerCell * n);
  ShowHit(Hit::ElectroHit);
  DestroyMatchedObjects();
}

void Match::DestroyEverything() {
  // Spheres already on their way out this frame were counted by whoever cleared them.
  line_.clear();
  for (int c = 0; c < board.towers(); ++c)
    for (SphereId id : board.Tower(c))
      if (!board.Get(id)->removing) line_.push_back(id);
  EmitSpheres(EventKind::Hit, line_).hit = Hit::StarHit;
  for (const OverlayRow& kind : kOverlays) {
    std::vector<Overlay>& list = board.overlays(kind.kind);
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i].present || list[i].removing) continue;
      CountGoal(kNoTag, kind.cell);
      board.RemoveOverlay(kind.kind, i);
      Event& e = Emit(EventKind::OverlayBroken);
      e.overlay = kind.kind;
      e.value = static_cast<int>(i);
    }
  }
  Info("Destroying default grid");
  for (SphereId id : line_) {
    CountGoal(board.Get(id)->tag, "");
    board.Remove(id);
    Emit(EventKind::SphereCleared, id);
  }
  Emit(EventKind::GoalsCounted);
  PlaySfx(1);
  CheckWin();
  // The refill cascade of this clearing fills the emptied towers before the new board comes;
  // those spheres go in the frame the new board is made (started first, this runs first then).
  Job& clear = agenda.Add(JobKind::ClearForRebuild);
  StepClearForRebuild(clear);
  Job& rebuild = agenda.Add(JobKind::Rebuild);
  StepRebuild(rebuild);
}

void Match::StepClearForRebuild(Job& job) {
  if (job.stage++ == 0) return agenda.WaitSeconds(job, 1.0);
  job.done = true;
  ClearGrid();
}

void Match::StepRebuild(Job& job) {
  if (job.stage++ == 0) return agenda.WaitSeconds(job, 1.0);
  job.done = true;
  newColumns_.clear();
  for (int c = 0; c < board.towers(); ++c) newColumns_.push_back(MakeColumn(c, true));
  for (int i = 0; i < board.towers() && i < static_cast<int>(newColumns_.size()); ++i)
    StartDrop(newColumns_[static_cast<size_t>(i)], board.rows());
  turn.Apply(TurnEvent::BoardRebuilt);
}

bool Match::LevelDecided() {
  // Whether the check that closed the last clearing ended the level: no refill follows it, so
  // an effect still running must not reach into the board again.
  const Level* level = CurrentLevel();
  if (!level) return false;  // without a record the check lets the board go on
  return !FirstOpenGoal() || score.moves == level->MaxMoves;
}

void Match::ClearThreeLines(Job& job, int length) {
  const ComboRow& row = RowOf(SwapEffect::ThreeLines);
  AwardEffectPoints(row.pointsPerCell * length);
  GrantTimeBonus(row.secondsPerCell * length);
  ShowHit(Hit::StarHit);
  DestroyMatchedObjects();
  // A level ended by a step gets no refill and is decided: the effect goes no further. It still
  // holds for the step's second, so that a refill started by an earlier step runs no check on
  // the finished level either.
  job.flag = LevelDecided();
  agenda.WaitSeconds(job, 1.0);
}

void Match::StepThreeLines(Job& job) {
  const int n = board.towers(), r = board.rows();
  switch (job.stage++) {
    case 0: {
      // The centre tower and its two neighbours around the ring.
      turn.Apply(TurnEvent::ThreeLinesBegun);
      const int col = job.col;
      int col1 = 0, col2 = 0;
      if (col > 0 && col < n - 1) {
        col1 = col - 1;
        col2 = col + 1;
      } else if (col == 0) {
        col1 = 1;
        col2 = n - 1;
      } else {
        col1 = col - 1;
        col2 = 0;
      }
      const std::array<int, 3> towers = {col, col1, col2};
      for (int c : towers) SelectTower(c);
      for (int c : towers) BuildReplacementColumn(c);
      return ClearThreeLines(job, r);
    }
    case 1: {
      if (job.flag) break;
      // The centre row and its two neighbours; rows do not wrap.
      selected_.clear();
      const int row = job.row;
      int row1 = 0, row2 = 0;
      if (row > 0 && row < r - 1) {
        row1 = row - 1;
        row2 = row + 1;
      } else if (row == 0) {
        row1 = 1;
        row2 = 2;
      } else {
        row1 = row - 1;
        row2 = row - 2;
      }
      if (logging())
        Info("will remove rows:" + std::to_string(row) + " " + std::to_string(row1) + " and " +
             std::to_string(row2));
      for (int ring : {row, row1, row2}) SelectRing(ring);
      return ClearThreeLines(job, n);
    }
    default:
      if (job.flag) break;
      // The cascade's check, held back while the effect ran.
      turn.Apply(TurnEvent::OwnCheck);
      job.done = true;
      CheckAllMatches();
      turn.Apply(TurnEvent::ThreeLinesEnded);
      return;
  }
  job.done = true;
  turn.Apply(TurnEvent::ThreeLinesEnded);
}

// ---- columns and drops ----

std::vector<SphereId> Match::MakeColumn(int col, bool colored) {
  std::vector<SphereId> column;
  column.reserve(static_cast<size_t>(std::max(board.rows(), 0)));
  const std::vector<TagId>* colors = nullptr;  // the level's, asked for at the first coloured sphere
  for (int r = 0; r < board.rows(); ++r) {
    // Made above the tower, in the template's colour.
    Sphere* s = board.Make(Made::Plain, 0, col, r, r + board.rows());
    if (!s) break;
    const SphereId id = s->id;
    EmitMade(id, r, col, true);
    if (colored) {
      if (!colors) colors = &LevelColors();
      board.Get(id)->tag = RandomColorOf(*colors);
      Emit(EventKind::SphereDressed, id);
    }
    column.push_back(id);
  }
  return column;
}

void Match::BuildReplacementColumn(int col) {
  std::vector<SphereId> column = MakeColumn(col, true);
  if (!column.empty()) StartDrop(std::move(column), board.rows());
}

void Match::StartDrop(std::vector<SphereId> spheres, int steps) {
  Job& job = agenda.Add(JobKind::Drop);
  job.steps = steps;
  job.motion = ++motions_;
  // The spheres still there when the drop begins, each to land `steps` slots lower.
  for (SphereId id : spheres)
    if (Sphere* s = board.Get(id)) {
      job.spheres.push_back(id);
      job.slides.push_back(Slide{id, s->slot - steps, s->col, false});
      s->slot = kMoving;
    }
  Event& e = EmitSpheres(EventKind::DropBegun, job.spheres);
  e.motion = job.motion;
  e.value = steps;
  StepDrop(job);
}

void Match::StepDrop(Job& job) {
  // Ten times the frame time a frame: a fall of a tenth of a second.
  if (job.elapsed < 1.0f) {
    Event& e = Emit(EventKind::DropStep);
    e.motion = job.motion;
    e.t = std::clamp(job.elapsed, 0.0f, 1.0f);
    job.elapsed += agenda.clock.dt * 10.0f;
    return agenda.WaitFrame(job);
  }
  for (const Slide& landing : job.slides)
    if (Sphere* s = board.Get(landing.sphere)) s->slot = landing.newRow;
  Emit(EventKind::DropLanded).motion = job.motion;
  job.done = true;
}

}  // namespace spindle::rules
