// Settling the towers after a clearing (every sphere drops onto the one below it; a trapped
// sphere stays and carries those above), then refilling the empty rows and checking again.
#include <algorithm>

#include "game/rules/match.h"
#include "game/rules/slots.h"
#include "game/rules/text.h"

namespace spindle::rules {

void Match::StartSettle() {
  Info("Inside Checking");
  Job& job = agenda.Add(JobKind::Settle);
  StepSettle(job);
}

void Match::StepSettle(Job& job) {
  if (job.stage++ == 1) {
    job.done = true;
    Job& refill = agenda.Add(JobKind::Refill);
    return StepRefill(refill);
  }
  const float duration = timing.settleTime;
  const bool timed = duration > 0.0f;
  std::vector<Slide>& slides = slides_;
  slides.clear();
  for (int c = 0; c < board.towers(); ++c) {
    // The tower's length is read again for every sphere: a slide of no time files its sphere
    // (and sorts the tower) before the pass goes on.
    const std::vector<SphereId>& tower = board.Tower(c);
    for (size_t i = 0; i < tower.size(); ++i) {
      const SphereId id = tower[i];
      Sphere* s = &board.In(id);  // a number in a tower's list is on the board
      if (board.Held(*s) || s->row <= 0) continue;
      // Land on the new cell of the sphere below.
      const int target = i == 0 ? 0 : board.In(tower[i - 1]).row + 1;
      if (target >= board.rows()) continue;
      if (logging())
        Info("Trying to move object at row " + std::to_string(s->row) + " in col " + std::to_string(c) +
             " to row " + std::to_string(target));
      board.Refile(*s, target, s->col);
      const Slide slide{id, target, c, s->slot == target};
      if (timed)
        slides.push_back(slide);
      else
        FileSphere(slide);
    }
  }
  if (!slides.empty()) {
    Job& move = agenda.Add(JobKind::Slides);
    move.slides.swap(slides);  // the pass's list goes to the job; the job's old storage comes back
    move.duration = duration;
    move.motion = ++motions_;
    StepSlides(move);
  }
  agenda.WaitSeconds(job, 0.1);
}

void Match::StepSlides(Job& job) {
  if (job.stage == 0) {
    job.stage = 1;
    // Most slides of a pass start and end on the same slot: those only wait out the slide.
    line_.clear();
    for (const Slide& slide : job.slides)
      if (!slide.inPlace) {
        line_.push_back(slide.sphere);
        board.Get(slide.sphere)->slot = kMoving;
      }
    EmitSpheres(EventKind::SlidesBegun, line_).motion = job.motion;
  }
  if (job.elapsed < job.duration) {
    Event& e = Emit(EventKind::SlidesStep);
    e.motion = job.motion;
    e.t = std::clamp(job.elapsed / job.duration, 0.0f, 1.0f);
    job.elapsed += agenda.clock.dt;
    return agenda.WaitFrame(job);
  }
  job.done = true;
  Emit(EventKind::SlidesEnded).motion = job.motion;
  for (const Slide& slide : job.slides) FileSphere(slide);
}

void Match::FileSphere(const Slide& slide) {
  Sphere* s = board.Get(slide.sphere);
  if (!s) return;  // gone while it slid
  board.MoveToTower(slide.sphere, slide.newCol);
  s->slot = slide.newRow;
  board.SetIndex(slide.sphere, slide.newRow);
  board.Refile(*s, slide.newRow, slide.newCol);
  board.SortTower(slide.newCol);
  Emit(EventKind::SphereFiled, slide.sphere);
  EmitTowerChanged(slide.newCol);
  if (logging()) Info("Reordered tower " + std::to_string(slide.newCol) + " spheres based on row numbers.");
}

void Match::StepRefill(Job& job) {
  if (job.stage++ == 0) {
    Info("Regenerate the missing spheres");
    RemoveDuplicates();
    return agenda.WaitSeconds(job, 0.25);
  }
  job.done = true;
  RemoveDuplicates();
  StartRegenerate();
}

void Match::StartRegenerate() {
  Job& job = agenda.Add(JobKind::Regenerate);
  StepRegenerate(job);
}

void Match::StepRegenerate(Job& job) {
  if (job.stage++ == 1) {
    job.done = true;
    // A refill made while the three-line effect runs is read by the effect's closing check,
    // which comes after it even when the effect has ended by the time this refill would check.
    if (turn.threeLines || job.flag) return;
    turn.Apply(TurnEvent::RefillChecked);
    return CheckAllMatches();
  }
  job.flag = turn.threeLines;
  const int rows = std::max(board.rows(), 0);
  std::vector<char>& filled = filled_;
  const std::vector<TagId>* colors = nullptr;  // the level's, asked for at the first new sphere
  for (int c = 0; c < board.towers(); ++c) {
    // Rows come from the row fields, which a settle pass writes as its slides begin.
    filled.assign(static_cast<size_t>(rows), 0);
    for (SphereId id : board.Tower(c))
      if (const int r = board.In(id).row; r >= 0 && r < rows) filled[static_cast<size_t>(r)] = 1;
    for (int r = 0; r < rows; ++r) {
      if (filled[static_cast<size_t>(r)]) continue;
      // A row whose slot something stands on already gets nothing.
      const std::vector<SphereId>& tower = board.Tower(c);
      if (std::any_of(tower.begin(), tower.end(), [&](SphereId id) { return board.In(id).slot == r; }))
        continue;
      Sphere* s = board.Make(Made::Plain, 0, c, r, r);
      const SphereId id = s->id;
      board.SetIndex(id, r);
      if (!colors) colors = &LevelColors();
      board.Get(id)->tag = RandomColorOf(*colors);
      EmitMade(id, r, c, false);
      Emit(EventKind::SphereDressed, id);
      EmitTowerChanged(c);
      if (logging()) {
        Info("col rot: " + std::to_string(c));
        Info("Generated new sphere at col " + std::to_string(c) + ", row " + std::to_string(r) +
             " with position " + VectorText(kSlotX, SlotY(r), 0.0f));
      }
    }
  }
  PlaySfx(0);
  agenda.WaitSeconds(job, 0.5);
}

}  // namespace spindle::rules
