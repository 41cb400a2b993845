#include "game/view/level_cards.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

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

bool IsColourGoal(const WinCondition& c) { return c.Need > 0 && c.Cell.empty() && ColorIndexOf(c.Ball) >= 0; }

/// "Clear 80 red and 80 blue pieces": the level's colour goals, in the order it lists them.
std::string ColourGoalText(const Level& level) {
  std::vector<std::string> parts;
  int pieces = 0;
  for (const WinCondition& c : level.WinConditions)
    if (IsColourGoal(c)) {
      std::string colour = c.Ball;
      for (char& ch : colour) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      parts.push_back(std::to_string(c.Need) + " " + colour);
      pieces += c.Need;
    }
  std::string text = "Clear ";
  for (size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return text + (pieces == 1 ? " piece" : " pieces");
}

}  // namespace

int LevelCards::KindsOf(const Level& level) {
  int kinds = 0;
  for (const Ball& b : level.Balls) kinds |= KindOfCell(b.Cell);
  for (const WinCondition& c : level.WinConditions) {
    if (c.Need <= 0) continue;
    kinds |= KindOfCell(c.Cell);
    if (c.Ball == rules::kColorBombTag) kinds |= BombGoal;
    if (IsColourGoal(c)) kinds |= ColourGoal;
  }
  return kinds;
}

std::string LevelCards::TextOf(Kind kind, const Level& level) {
  switch (kind) {
    case Ice:
      return "Pop the bubbles: clear the piece inside";
    case Trap:
      return "Free the caged pieces: make a line through them";
    case ColourGoal:
      return ColourGoalText(level);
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
  const auto colourGoal =
      std::find_if(level->WinConditions.begin(), level->WinConditions.end(), IsColourGoal);
  const int index =
      kind == BombGoal ? kBombPicture
      : kind == ColourGoal
          ? (colourGoal != level->WinConditions.end() ? PictureIndexOf(colourGoal->Ball, "") : -1)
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
