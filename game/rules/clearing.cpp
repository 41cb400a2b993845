// Taking a clearing's spheres off the board: the specials its lines earned, the line clearers it
// reaches, the overlays under it, the goals it counts; then the level's result, or the settling.
#include <algorithm>

#include "game/rules/match.h"

namespace spindle::rules {

namespace {

/// Whether `id` is new to `seen` (a bit for each of the board's sphere numbers), marking it.
bool FirstVisit(std::vector<uint64_t>& seen, SphereId id) {
  const uint32_t slot = Board::SlotOf(id);
  if (slot / 64 >= seen.size()) seen.resize(slot / 64 + 1, 0);  // a sphere made during the walk
  uint64_t& word = seen[slot / 64];
  const uint64_t bit = 1ull << (slot % 64);
  if (word & bit) return false;
  word |= bit;
  return true;
}

}  // namespace

void Match::DestroyMatchedObjects() {
  RemoveDuplicates();

  // Specials earned by the lines just found take the place of their line's sphere.
  if (!turn.threeLines) {
    for (const NotedSpecial& info : noted_) {
      const bool there = std::any_of(selected_.begin(), selected_.end(), [&](SphereId id) {
        const Sphere* s = board.Get(id);
        return s && s->row == info.row && s->col == info.col;
      });
      if (info.name != Leaves::Nothing && there) CreateSuperball(info);
    }
    noted_.clear();
  }

  // Specials add what they reach (a line clearer its ring or tower); the length is read afresh
  // so that specials reached by another go off in this same walk. Each goes off once.
  seen_.assign(board.slotCount() / 64 + 1, 0);
  for (size_t i = 0; i < selected_.size(); ++i) {
    const Sphere* s = board.Get(selected_[i]);
    if (!s || s->special == Special::None || !FirstVisit(seen_, s->id)) continue;
    const Sphere special = *s;
    ApplySpecial(special);
  }

  const bool cascade = turn.afterRefill;
  seen_.assign(board.slotCount() / 64 + 1, 0);
  for (SphereId id : selected_) {
    const Sphere* s = board.Get(id);
    if (!s || !FirstVisit(seen_, id)) continue;
    const int row = s->row, col = s->col;
    Emit(EventKind::ScoreText, id).value = score.eachBall;
    // An overlay broken earlier in this clearing is gone already, though it lasts to the end of
    // the frame: it is not counted twice.
    for (const OverlayRow& kind : kOverlays) {
      if (cascade && !kind.breaksInCascades) continue;
      std::vector<Overlay>& list = board.overlays(kind.kind);
      for (size_t i = 0; i < list.size(); ++i) {
        if (*kind.looked) Info(kind.looked);
        if (!list[i].present || list[i].removing) continue;
        if (*kind.lookedPresent) Info(kind.lookedPresent);
        if (list[i].row != row || list[i].col != col) continue;
        if (*kind.broken) Info(kind.broken);
        board.RemoveOverlay(kind.kind, i);
        Event& e = Emit(EventKind::OverlayBroken);
        e.overlay = kind.kind;
        e.value = static_cast<int>(i);
        CountGoal(kNoTag, kind.cell);
      }
    }
    // A cascade leaves the spheres on trap cells standing.
    bool kept = false;
    for (const OverlayRow& kind : kOverlays)
      if (kind.keptInCascades)
        for (const Overlay& o : board.overlays(kind.kind))
          kept = kept || (o.present && o.row == row && o.col == col);
    if (cascade && kept) continue;
    CountGoal(s->tag, "");
    board.Remove(id);
    Emit(EventKind::SphereCleared, id);
  }

  Emit(EventKind::GoalsCounted);
  if (firstClearingOnly_) return;
  RemoveDuplicates();
  CheckWin();
}

void Match::CountGoal(TagId ball, std::string_view cell) {
  Level* level = CurrentLevel();
  if (!level) return;
  const std::string_view ballText = ball == kNoTag ? std::string_view() : std::string_view(TagText(ball));
  for (WinCondition& c : level->WinConditions)
    if (c.Done < c.Need && c.Ball == ballText && c.Cell == cell) ++c.Done;
}

void Match::CheckWin() {
  const Level* level = CurrentLevel();
  if (!level) {
    // Nothing can be won or lost without a level record; keep the board going.
    Error("No level record for level " + std::to_string(levelIndex) + "; the result is not checked");
  } else if (!FirstOpenGoal()) {
    return WinLevel();
  } else if (score.moves >= level->MaxMoves) {
    // At or past the allowance: a move taken beyond it must not make the level unlosable.
    return LoseLevel();
  }
  noted_.clear();
  PlaySfx(1);
  Job& job = agenda.Add(JobKind::SettleDelay);
  StepSettleDelay(job);
}

void Match::WinLevel() {
  turn.Apply(TurnEvent::Decided);
  Info("LEVEL CLEARED");
  Emit(EventKind::Decided).flag = true;
  if (hooks) hooks->Won();
}

void Match::LoseLevel() {
  turn.Apply(TurnEvent::Decided);
  Info("LEVEL FAILED");
  Emit(EventKind::Decided).flag = false;
  if (const Level* level = CurrentLevel())
    for (const WinCondition& c : level->WinConditions) {
      if (c.Need <= 0 || c.Done >= c.Need) continue;
      OverlayKind kind;
      const bool overlay = OverlayNamed(c.Cell, kind);
      Info("FOUND=" + (ColorIndexOf(c.Ball) >= 0 ? c.Ball : overlay ? c.Cell : std::string()));
    }
  if (hooks) hooks->Lost();
}

void Match::AwardPoints(int points) {
  if (logging()) Info(std::to_string(points) + " points awarded");
  score.points += points;
  Emit(EventKind::Points).value = points;
}

void Match::AwardEffectPoints(int points) {
  score.eachBall = 10;
  AwardPoints(points);
}

void Match::GrantTimeBonus(int seconds) {
  if (hooks) hooks->BonusSeconds(seconds);
  score.bonusSeconds += seconds;
  Emit(EventKind::Bonus).value = seconds;
}

void Match::PlaySfx(int clip) { Emit(EventKind::Sound).value = clip; }

void Match::ShowHit(Hit hit) { EmitSpheres(EventKind::Hit, selected_).hit = hit; }

void Match::StepSettleDelay(Job& job) {
  if (job.stage++ == 0) return agenda.WaitSeconds(job, 0.25);
  job.done = true;
  RemoveDuplicates();
  StartSettle();
  // The view may turn again even if the finger is still down.
  Emit(EventKind::OrbitFree);
}

}  // namespace spindle::rules
