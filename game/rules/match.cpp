// The match's own upkeep: the level records, events, the frame, the board-wide routines (the
// duplicate sweep, emptying the board), and the fixtures.
#include "game/rules/match.h"

#include <algorithm>
#include <utility>

namespace spindle::rules {

const char* NameOf(SwipeAxis a) {
  return a == SwipeAxis::Horizontal ? "horizontal" : a == SwipeAxis::Vertical ? "vertical" : "";
}

const char* NameOf(SwipeDirection d) {
  return d == SwipeDirection::Right  ? "right"
         : d == SwipeDirection::Left ? "left"
         : d == SwipeDirection::Up   ? "up"
                                     : "down";
}

Match::Match(int towers, int rows, Random& random, Timing t)
    : board(towers, rows), timing(t), random_(random) {}

Level* Match::CurrentLevel() {
  return levelIndex >= 0 && levelIndex < static_cast<int>(levels.size())
             ? &levels[static_cast<size_t>(levelIndex)]
             : nullptr;
}

const Level* Match::CurrentLevel() const { return const_cast<Match*>(this)->CurrentLevel(); }

const WinCondition* Match::FirstOpenGoal() const {
  const Level* level = CurrentLevel();
  if (!level) return nullptr;
  for (const WinCondition& c : level->WinConditions)
    if (c.Done < c.Need) return &c;
  return nullptr;
}

int Match::MovesLeft() const {
  const Level* level = CurrentLevel();
  return level ? std::max(0, level->MaxMoves - score.moves) : 0;
}

Event& Match::Record(EventKind kind, SphereId a) {
  events.list.push_back(Event{kind});
  events.list.back().a = a;
  return events.list.back();
}

Event& Match::EmitSpheres(EventKind kind, const std::vector<SphereId>& spheres) {
  Event& e = Emit(kind);
  if (!((recorded >> static_cast<unsigned>(kind)) & 1u)) return e;
  e.first = static_cast<uint32_t>(events.spheres.size());
  e.count = static_cast<uint32_t>(spheres.size());
  events.spheres.insert(events.spheres.end(), spheres.begin(), spheres.end());
  return e;
}

void Match::EmitMade(SphereId id, int row, int col, bool above) {
  Event& e = Emit(EventKind::SphereMade, id);
  e.value = row;
  e.value2 = col;
  e.flag = above;
}

void Match::Info(const char* text) const {
  if (log) log->Info(text);
}

void Match::Info(std::string text) const {
  if (log) log->Info(std::move(text));
}

void Match::Error(std::string text) const {
  if (log) log->Error(std::move(text));
}

std::string Match::NameOf(SphereId id) const {
  const Sphere* s = board.Get(id);
  return s ? rules::NameOf(s->made) : std::string();
}

// ---- the frame ----

bool Match::Tick(AgendaRunner* runner) { return agenda.Tick(runner ? *runner : *this); }

void Match::Resume(Job& job) {
  switch (job.kind) {
    case JobKind::Swap:
      return StepSwap(job);
    case JobKind::LandedCheck:
      return StepLandedCheck(job);
    case JobKind::Drop:
      return StepDrop(job);
    case JobKind::Rebuild:
      return StepRebuild(job);
    case JobKind::ClearForRebuild:
      return StepClearForRebuild(job);
    case JobKind::ThreeLines:
      return StepThreeLines(job);
    case JobKind::SettleDelay:
      return StepSettleDelay(job);
    case JobKind::Settle:
      return StepSettle(job);
    case JobKind::Slides:
      return StepSlides(job);
    case JobKind::Refill:
      return StepRefill(job);
    case JobKind::Regenerate:
      return StepRegenerate(job);
    case JobKind::NewBoard:
      return StepNewBoard(job);
    case JobKind::LevelChange:
    case JobKind::CountdownStart:
      break;  // the game around the board runs these
  }
  job.done = true;
}

void Match::Perform(CallKind call) {
  switch (call) {
    case CallKind::CheckLines:
      return CheckAllMatches();
    case CallKind::FixStartGrid:
      return FixStartGrid();
    case CallKind::DetachOverlays:
      for (const OverlayRow& row : kOverlays)
        for (Overlay& o : board.overlays(row.kind))
          if (o.present) o.carrier = kNoSphere;
      Emit(EventKind::OverlaysDetached);
      return;
    case CallKind::GameOver:
      return;  // the game around the board's
  }
}

// ---- the level's colours ----

const std::vector<TagId>& Match::LevelColors() {
  if (const Level* level = CurrentLevel(); level && !level->Colors.empty()) {
    // The answer of the last call stands while the level names the same colours.
    const bool same = colors_.size() == level->Colors.size() &&
                      std::equal(colors_.begin(), colors_.end(), level->Colors.begin(),
                                 [this](TagId t, const std::string& c) { return TagText(t) == c; });
    if (same) return colors_;
    colors_.clear();
    for (const std::string& c : level->Colors) colors_.push_back(board.tags.Intern(c));
    return colors_;
  }
  colors_.clear();
  // Nothing to draw from: say so once per level, and keep the board playable.
  if (emptyColorsReported_ != levelIndex) {
    emptyColorsReported_ = levelIndex;
    Error("Level " + std::to_string(levelIndex) + (CurrentLevel() ? " has no colours" : " does not exist") +
          "; new spheres take the board's six colours");
  }
  for (TagId t = 0; t < kColorCount; ++t) colors_.push_back(t);
  return colors_;
}

TagId Match::RandomLevelColor() { return RandomColorOf(LevelColors()); }

TagId Match::RandomColorOf(const std::vector<TagId>& colors) {
  return colors[static_cast<size_t>(random_.Range(static_cast<int>(colors.size())))];
}

// ---- board-wide routines ----

void Match::ClearGrid() {
  for (int c = 0; c < board.towers(); ++c)
    for (SphereId id : board.Tower(c)) {
      board.Remove(id);
      Emit(EventKind::SphereRemoved, id);
    }
}

void Match::RemoveDuplicates() {
  // Cells claimed so far, across all towers: a bit of its column's word for each of the board's
  // own cells, and a short list for any cell outside it.
  const int towers = board.towers(), rows = board.rows();
  if (board.cellsDistinct()) {
    if (logging())
      for (int c = 0; c < towers; ++c) Info("Removed 0 duplicate spheres.");
    return;
  }
  bool found = false;
  const int words = (rows + 63) / 64;
  claimed_.assign(static_cast<size_t>(towers) * static_cast<size_t>(words), 0);
  claimedOutside_.clear();
  uint64_t* claimed = claimed_.data();
  for (int c = 0; c < towers; ++c) {
    removal_.clear();
    for (SphereId id : board.Tower(c)) {
      const Sphere& s = board.In(id);
      const unsigned row = static_cast<unsigned>(s.row), col = static_cast<unsigned>(s.col);
      bool fresh = false;
      if (row < static_cast<unsigned>(rows) && col < static_cast<unsigned>(towers)) {
        uint64_t& word = claimed[col * static_cast<unsigned>(words) + row / 64];
        const uint64_t bit = 1ull << (row % 64);
        fresh = !(word & bit);
        word |= bit;
      } else {
        const std::pair<int, int> cell{s.row, s.col};
        fresh = std::find(claimedOutside_.begin(), claimedOutside_.end(), cell) == claimedOutside_.end();
        if (fresh) claimedOutside_.push_back(cell);
      }
      if (!fresh) removal_.push_back(id);
    }
    found = found || !removal_.empty();
    for (SphereId id : removal_) {
      if (!board.In(id).removing) Emit(EventKind::SphereRemoved, id);
      board.Remove(id);
    }
    if (logging()) Info("Removed " + std::to_string(removal_.size()) + " duplicate spheres.");
  }
  if (!found) board.SetCellsDistinct();
}

void Match::RowChecker() {
  Info("Checking mismatches");
  int mismatches = 0;
  for (int t = 0; t < board.towers(); ++t) {
    const std::vector<SphereId>& tower = board.Tower(t);
    for (size_t p = 0; p < tower.size(); ++p) {
      if (board.Get(tower[p])->row == static_cast<int>(p)) continue;
      ++mismatches;
      if (logging()) Info("Mismatch found at col " + std::to_string(t) + " row " + std::to_string(p));
    }
  }
  if (mismatches >= 1) Info(std::to_string(mismatches) + " mismatches found!");
}

void Match::AssignColors() {
  if (board.towers() == 0) {
    Error("AssignSphereColors: there is no tower 0; nothing is recoloured.");
    return;
  }
  // Every colour is drawn first and given only when the whole board could be coloured: a
  // palette that leaves some position no colour would otherwise draw for ever.
  const int length = static_cast<int>(board.Tower(0).size());
  auto valid = [length](const std::vector<int>& store, int k, int p) {
    auto at = [&](int i) { return store[static_cast<size_t>(i)]; };
    if (p < 0 || p >= length) return false;
    if (p >= 2 && at(p - 1) == k && at(p - 2) == k) return false;
    if (p >= length - 3 && p >= 1 && at(p - 1) == k) return false;
    if (p >= length - 1) return true;
    return at(p + 1) != k;  // the position above is filled later and still holds no colour
  };
  std::vector<std::pair<SphereId, int>> picks;
  for (int t = 0; t < board.towers(); ++t) {
    std::vector<int> store(static_cast<size_t>(length), -1);
    const std::vector<SphereId>& tower = board.Tower(t);
    const int spheres = static_cast<int>(tower.size());
    if (spheres > length)
      Error("AssignSphereColors: tower " + std::to_string(t) + " holds " + std::to_string(spheres) +
            " spheres, tower 0 only " + std::to_string(length) + "; the spheres above keep their colours.");
    for (int p = 0; p < spheres && p < length; ++p) {
      bool possible = false;
      for (int k = 0; k < kColorCount && !possible; ++k) possible = valid(store, k, p);
      if (!possible) {
        Error("AssignSphereColors: no material may go to position " + std::to_string(p) + " of tower " +
              std::to_string(t) + " (at least two different colours are needed); nothing is recoloured.");
        return;
      }
      int k = random_.Range(kColorCount);
      while (!valid(store, k, p)) k = random_.Range(kColorCount);
      store[static_cast<size_t>(p)] = k;
      picks.emplace_back(tower[static_cast<size_t>(p)], k);
    }
  }
  for (const auto& [id, k] : picks) Retag(id, static_cast<TagId>(k));
}

void Match::Abandon() {
  agenda.Clear();
  turn.Apply(TurnEvent::Abandoned);
  noted_.clear();
  selected_.clear();
  ClearGrid();
}

void Match::NewGameCounters() {
  score.points = score.bonusSeconds = score.moves = 0;
  AwardPoints(0);
}

void Match::Reset() {
  board.Clear();
  agenda.Clear();
  turn = TurnState{};
  score = Score{};
  events.clear();
  noted_.clear();
  selected_.clear();
  swapped_.clear();
  saved1_ = saved2_ = kNoSphere;
  swipeAxis_ = SwipeAxis::None;
  newColumns_.clear();
  setUp_ = nullptr;
  emptyColorsReported_ = -1;
}

bool Match::BoardSettled() const {
  if (turn.Open() || turn.decided || turn.threeLines || dropsRunning() > 0 || board.towers() == 0 ||
      board.rows() <= 0)
    return false;
  for (int c = 0; c < board.towers(); ++c) {
    const std::vector<SphereId>& tower = board.Tower(c);
    if (static_cast<int>(tower.size()) != board.rows()) return false;
    for (int r = 0; r < board.rows(); ++r) {
      const Sphere* s = board.Get(tower[static_cast<size_t>(r)]);
      if (s->row != r || s->col != c || s->removing || s->slot != r) return false;
    }
  }
  return true;
}

// ---- fixtures ----

void Match::Retag(SphereId id, TagId tag) {
  Sphere* s = board.Get(id);
  if (!s) return;
  s->tag = tag;
  s->presetLook = false;
  Emit(EventKind::SphereRetagged, id);
}

void Match::CopyBoardOf(const Match& other, bool sameLevel) {
  board = other.board;
  if (const Level* level = other.CurrentLevel()) {
    // The rules change nothing of a level but its goals' counts.
    std::vector<WinCondition>* goals = levels.size() == 1 ? &levels[0].WinConditions : nullptr;
    if (sameLevel && goals && goals->size() == level->WinConditions.size()) {
      for (size_t i = 0; i < goals->size(); ++i) (*goals)[i].Done = level->WinConditions[i].Done;
    } else {
      levels.resize(1);
      levels[0] = *level;
    }
  } else {
    levels.clear();
  }
  levelIndex = 0;
  timing = other.timing;
  turn = other.turn;
  score = other.score;
  agenda.Clear();
  agenda.clock = other.agenda.clock;
  events.clear();
  noted_.clear();
  selected_.clear();
  swapped_ = other.swapped_;
  saved1_ = other.saved1_;
  saved2_ = other.saved2_;
  swipeAxis_ = other.swipeAxis_;
}

SphereId Match::PlaceSpecial(SphereId sphere, Leaves kind, LineAxis type, TagId color) {
  const Sphere* s = board.Get(sphere);
  if (!s) return kNoSphere;
  const int row = s->row, col = s->col;
  const size_t before = board.Tower(col).size();
  CreateSuperball(NotedSpecial{row, col, kind, type, color});
  if (board.Tower(col).size() != before + 1) return kNoSphere;
  SphereId special = kNoSphere;
  for (SphereId id : board.Tower(col))
    if (const Sphere* o = board.Get(id); id != sphere && o->row == row && o->col == col && !o->removing) {
      special = id;
      break;
    }
  // Overlays still riding on the sphere move to the special instead of going with it.
  for (const OverlayRow& row : kOverlays) {
    const OverlayKind k = row.kind;
    std::vector<Overlay>& list = board.overlays(k);
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].carrier == sphere && special != kNoSphere) {
        list[i].carrier = special;
        Event& e = Emit(EventKind::OverlayMade, special);
        e.overlay = k;
        e.value = static_cast<int>(i);
        e.flag = true;  // moved, not made
      }
  }
  board.Remove(sphere);
  Emit(EventKind::SphereRemoved, sphere).flag = true;
  return special;
}

}  // namespace spindle::rules
