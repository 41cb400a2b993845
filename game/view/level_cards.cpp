#include "game/view/level_cards.h"

#include "game/view/looks.h"

namespace spindle {

namespace {

int KindOfCell(std::string_view cell) {
  rules::OverlayKind kind = rules::OverlayKind::Ice;
  if (!rules::OverlayNamed(cell, kind)) return 0;
  return kind == rules::OverlayKind::Ice ? LevelCards::Ice : LevelCards::Trap;
}

const WinCondition* BombGoalOf(const Level& level) {
  for (const WinCondition& c : level.WinConditions)
    if (c.Need > 0 && c.Ball == rules::kColorBombTag) return &c;
  return nullptr;
}

}  // namespace

int LevelCards::KindsOf(const Level& level) {
  int kinds = 0;
  for (const Ball& b : level.Balls) kinds |= KindOfCell(b.Cell);
  for (const WinCondition& c : level.WinConditions) {
    if (c.Need <= 0) continue;
    kinds |= KindOfCell(c.Cell);
    if (c.Ball == rules::kColorBombTag) kinds |= BombGoal;
  }
  return kinds;
}

std::string LevelCards::TextOf(Kind kind, const Level& level) {
  switch (kind) {
    case Ice:
      return "Pop the bubbles: clear the piece inside";
    case Trap:
      return "Free the caged pieces: make a line through them";
    case BombGoal:
      break;
  }
  const WinCondition* goal = BombGoalOf(level);
  const int n = goal ? goal->Need : 1;
  return "Use " + std::to_string(n) + (n == 1 ? " colour bomb" : " colour bombs");
}

int LevelCards::Seen() const {
  const ISettingsStore* store = world().services.settings;
  return store ? store->GetInt(kSeenKey, 0) : seenHere_;
}

void LevelCards::LevelBegins() {
  const Level* level = play ? play->match.CurrentLevel() : nullptr;
  if (!level) return;
  pending_ = KindsOf(*level) & ~Seen();
  ShowNext();
}

void LevelCards::ShowNext() {
  GameObject* panel = card.Get();
  const Level* level = play ? play->match.CurrentLevel() : nullptr;
  if (!pending_ || !panel || !level) {
    pending_ = 0;
    return;
  }
  const auto kind = static_cast<Kind>(pending_ & -pending_);
  pending_ &= ~kind;
  const int seen = Seen() | kind;
  seenHere_ = seen;
  if (ISettingsStore* store = world().services.settings) {
    store->SetInt(kSeenKey, seen);
    store->Save();
  }
  if (Label* l = text.Get()) l->text = TextOf(kind, *level);
  const int index =
      kind == BombGoal
          ? kBombPicture
          : rules::RowOf(kind == Ice ? rules::OverlayKind::Ice : rules::OverlayKind::Trap).picture;
  if (Image* image = picture.Get())
    image->sprite = index >= 0 && index < static_cast<int>(pictures.size())
                        ? pictures[static_cast<size_t>(index)]
                        : nullptr;
  panel->SetActive(true);
  world().SetPaused(true);  // the level's start waits for the tap
  log().Info("Card shown: " + TextOf(kind, *level));
}

void LevelCards::Dismiss() {
  if (!showing()) return;
  if (GameObject* panel = card.Get()) panel->SetActive(false);
  ShowNext();
  if (!showing()) world().SetPaused(false);
}

bool LevelCards::showing() const {
  const GameObject* panel = card.Get();
  return panel && panel->activeSelf();
}

void LevelCards::Update() {
  // Whatever resumed the game (a key), the level waits while a card is up.
  if (showing() && !world().paused()) world().SetPaused(true);
}

}  // namespace spindle
