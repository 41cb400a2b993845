// A fresh board for a level: its columns, the deal of the level's colours, the level's preset
// balls and overlays, and the start grid freed of lines before the player sees it.
#include "game/rules/deal.h"

#include <algorithm>

#include "game/rules/lines.h"
#include "game/rules/match.h"

namespace spindle::rules {

namespace {

/// A board that random colours cannot free of lines (a ring of one tower, say) must not hang
/// the game: after this many passes it is shown as it stands.
constexpr int kMaxPasses = 1000;

}  // namespace

void Match::StartNewBoard() {
  Job& job = agenda.Add(JobKind::NewBoard);
  StepNewBoard(job);
}

void Match::StepNewBoard(Job& job) {
  if (job.stage++ == 0) return agenda.WaitSeconds(job, 1.0);
  job.done = true;
  Info("Inside create new grid");
  newColumns_.clear();
  for (int c = 0; c < board.towers(); ++c) newColumns_.push_back(MakeColumn(c, false));
  DealStartColors();
  SetupLevel();
  agenda.CallLater(CallKind::FixStartGrid, 1.0);
  turn.Apply(TurnEvent::BoardBuilt);
}

void Match::DealStartColors() {
  const std::vector<TagId> colors = LevelColors();
  // The deck: every colour once per round, as many cards as there are spheres, shuffled.
  size_t cells = 0;
  for (const std::vector<SphereId>& column : newColumns_) cells += column.size();
  std::vector<int> deck(cells);
  for (size_t i = 0; i < cells; ++i) deck[i] = static_cast<int>(i % colors.size());
  random_.Shuffle(deck);
  std::vector<TagId> cards;
  cards.reserve(deck.size());
  for (int card : deck) cards.push_back(colors[static_cast<size_t>(card)]);
  // Dealt tower by tower, bottom up; each cell takes the first card left that makes no line with
  // the cells dealt before it, so the fixer has little to recolour and the shares stay even.
  TagGrid dealt(board.towers(), board.rows());
  std::vector<std::pair<int, int>> order;
  for (int c = 0; c < static_cast<int>(newColumns_.size()); ++c)
    for (int r = 0; r < static_cast<int>(newColumns_[static_cast<size_t>(c)].size()) && r < board.rows(); ++r)
      order.emplace_back(r, c);
  DealWithoutLines(dealt, order, cards);
  for (const auto& [r, c] : order)
    Retag(newColumns_[static_cast<size_t>(c)][static_cast<size_t>(r)], dealt.at(r, c));
}

void Match::SetupLevel() {
  // Overlays of the last level are no longer under its spheres: they go wherever they are.
  for (const OverlayRow& row : kOverlays) board.overlays(row.kind).clear();
  Emit(EventKind::OverlaysCleared);
  // The level's goals are laid out anew (none without a level).
  Emit(EventKind::GoalsCounted).flag = true;
  setUp_ = CurrentLevel();
  if (!setUp_) {
    Error("No level " + std::to_string(levelIndex) + " to set up (" + std::to_string(levels.size()) +
          " levels loaded)");
    return;
  }
  Level& level = *setUp_;
  for (WinCondition& c : level.WinConditions) c.Done = 0;

  for (size_t b = 0; b < level.Balls.size(); ++b) {
    const Ball& ball = level.Balls[b];
    const std::string where = "Ball " + std::to_string(b) + " of level " + std::to_string(levelIndex + 1);
    const std::optional<std::pair<int, int>> cell = ParseCoordinates(ball.Coordinates);
    if (!cell) {
      Error(where + ": Coordinates \"" + ball.Coordinates + "\" are not \"row,col\"; the ball is left out");
      continue;
    }
    const auto [row, col] = *cell;
    if (col < 0 || col >= board.towers() || row < 0 || row >= static_cast<int>(board.Tower(col).size())) {
      Error(where + ": no sphere at row " + std::to_string(row) + ", col " + std::to_string(col) +
            "; the ball is left out");
      continue;
    }
    const SphereId id = board.At(col, row);
    Sphere* sphere = board.Get(id);
    if (ball.isEnhanced) sphere->clearsRing = ball.Enhanced.isHorizontal;
    // A ball without a Type (the file's fault, named at load) leaves the sphere its own colour.
    if (!ball.Type.empty()) {
      Retag(id, board.tags.Intern(ball.Type));
      board.Get(id)->presetLook = ball.isEnhanced;
    }
    OverlayKind kind;
    if (!OverlayNamed(ball.Cell, kind)) continue;
    std::vector<Overlay>& list = board.overlays(kind);
    list.push_back(Overlay{kind, row, col, true, false, id});
    Event& e = Emit(EventKind::OverlayMade, id);
    e.overlay = kind;
    e.value = static_cast<int>(list.size() - 1);
  }
  agenda.CallLater(CallKind::DetachOverlays, 3.0);
}

void Match::FixStartGrid() {
  if (showActualLevels) return ShowBoard();
  // Passes run as a loop within this one frame, until a pass selects nothing. A pass recolours
  // every line of every tower, and the first of every ring as the walk from tower 0 meets it.
  std::vector<SphereId> picked;
  std::vector<int> run;
  const int towers = board.towers(), rows = board.rows();
  auto key = [&](int col, int index) {
    const SphereId id = board.At(col, index);
    return id == kNoSphere ? -1 : board.Get(id)->tag;
  };
  auto pick = [&](SphereId id, const char* prefix) {
    if (id == kNoSphere || std::find(picked.begin(), picked.end(), id) != picked.end()) return;
    picked.push_back(id);
    if (logging()) Info(prefix + NameOf(id));
  };
  for (int pass = 0;; ++pass) {
    Info("inside check for matches from gid fixer");
    picked.clear();
    for (int c = 0; c < towers; ++c) {
      const int height = static_cast<int>(board.Tower(c).size());
      ForEachRun(
          height, false, [&](int i) { return key(c, i); },
          [&](const std::vector<int>& p) {
            // A run that reaches the top is logged as the walk's last.
            const char* prefix = p.back() == height - 1 ? "Added for deletion: " : "Added: ";
            for (int i : p) pick(board.At(c, i), prefix);
          },
          run);
    }
    for (int r = 0; r < rows; ++r) {
      // A fresh board has every row; anything else is not walked.
      bool whole = true;
      for (int c = 0; c < towers && whole; ++c) whole = board.At(c, r) != kNoSphere;
      if (!whole) continue;
      const RingPick ring = FirstRingLine(towers, [&](int c) { return key(c, r); });
      for (int c : ring.cells) pick(board.At(c, r), "Added for deletion: ");
      if (ring.endsAtSeam && logging())
        Info(std::to_string(ring.cells.size()) + " in a ROW MATCH FOUND in row " + std::to_string(r));
    }
    if (logging()) Info("Fixing - current selected count: " + std::to_string(picked.size()));
    if (picked.empty()) {
      Info("Grid Fixed");
      break;
    }
    if (pass + 1 >= kMaxPasses) {
      Error("The start grid still holds lines after " + std::to_string(kMaxPasses) +
            " passes; it is shown as it stands");
      break;
    }
    bool changed = false;
    const std::vector<TagId> colors = LevelColors();
    for (SphereId id : picked) {
      const TagId old = board.Get(id)->tag;
      // Redrawing until the tag changes needs a second tag in the palette.
      if (std::all_of(colors.begin(), colors.end(), [old](TagId c) { return c == old; })) {
        Error("Cannot recolour a " + TagText(old) + " sphere: the palette has no other colour");
        continue;
      }
      TagId tag = old;
      do {
        tag = colors[static_cast<size_t>(random_.Range(static_cast<int>(colors.size())))];
      } while (tag == old);
      Retag(id, tag);
      changed = true;
      if (logging()) Info("Changed from " + TagText(old) + " to " + TagText(tag));
    }
    if (!changed) break;  // a palette of one colour: another pass would select the same spheres
  }
  ShowBoard();
}

void Match::ShowBoard() {
  Emit(EventKind::BoardShown);
  for (int c = 0; c < board.towers(); ++c)
    for (int r = 0; r < board.rows(); ++r)
      if (const Sphere* s = board.FiledInTower(c, r)) Emit(EventKind::SphereDressed, s->id);
  Emit(EventKind::OverlaysShown);
  for (int i = 0; i < board.towers() && i < static_cast<int>(newColumns_.size()); ++i)
    StartDrop(newColumns_[static_cast<size_t>(i)], board.rows());
}

}  // namespace spindle::rules
