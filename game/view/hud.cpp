#include "game/view/hud.h"

#include <cmath>

#include "game/view/looks.h"

namespace spindle {

using rules::EventKind;

namespace {

/// A goal's count; a colour bomb counts when it goes off, which its badge says.
std::string Count(const WinCondition& c) {
  std::string text = std::to_string(c.Done) + "/" + std::to_string(c.Need);
  if (c.Ball == rules::kColorBombTag) text += " used";
  return text;
}
Label* LabelOf(const GameObject& entry) { return entry.GetComponentInChildren<Label>(true); }
void SetText(const Ref<Label>& label, const std::string& text) {
  if (Label* l = label.Get()) l->text = text;
}

}  // namespace

void Hud::Apply(const play::PlayState& play, const rules::Events& events) {
  const rules::Match& match = play.match;
  for (const rules::Event& e : events.list) switch (e.kind) {
      case EventKind::Points:
        SetText(StatusText, std::to_string(e.value) + " points awarded");
        SetText(PointsText, std::to_string(match.score.points));
        break;
      case EventKind::Bonus: {
        // Built a piece at a time: g++ 12 warns of a false overlap in "+" + to_string(n).
        std::string text = "+";
        text += std::to_string(e.value);
        text += " secs";
        SetText(AddedTime, text);
      }
        StartCoroutine(TimePop());
        break;
      case EventKind::MoveCounted: {
        const Level* level = match.CurrentLevel();
        SetText(movestext,
                std::to_string(e.value) + "/" + (level ? std::to_string(level->MaxMoves) : std::string("?")));
        break;
      }
      case EventKind::SwapStep:
        // The swap back's first step: the move it cost shows.
        if (e.t == 0.0f && match.turn.swappingBack && !movesPulse_)
          if (const Label* l = movestext.Get()) {
            movesPulse_ = true;
            movesPulseTime_ = 0.0f;
            movesSize_ = l->fontSize;
            movesColor_ = l->color;
          }
        break;
      case EventKind::GoalsCounted:
        if (e.flag)
          LayOutGoals(play);
        else
          CountGoals(play);
        break;
      case EventKind::LevelAbandoned:
        StopPops();
        break;
      default:
        break;
    }
}

void Hud::ShowCountdown(const play::PlayState& play) {
  if (!play.countdown.running) return;
  // Also when the label was written by someone else since.
  if (Label* l = timerText.Get()) {
    const std::string text = play::CountdownText(play.countdown.timeRemaining);
    if (l->text != text) l->text = text;
  }
}

void Hud::StopPops() {
  StopAllCoroutines();
  if (Label* bonus = AddedTime.Get()) bonus->gameObject()->SetActive(false);
  EndMovesPulse();
}

void Hud::Update() {
  if (!movesPulse_) return;
  // Up and back down over the swap back's time, warming toward red at its height.
  constexpr float kSeconds = 0.45f, kGrow = 0.35f;
  Label* l = movestext.Get();
  if (!l || movesPulseTime_ >= kSeconds) return EndMovesPulse();
  const glm::vec4 warm{1.0f, 0.45f, 0.3f, movesColor_.a};
  const float bump = std::sin(glm::pi<float>() * movesPulseTime_ / kSeconds);
  l->fontSize = movesSize_ * (1.0f + kGrow * bump);
  l->color = movesColor_ + (warm - movesColor_) * bump;
  movesPulseTime_ += deltaTime();
}

void Hud::EndMovesPulse() {
  if (!movesPulse_) return;
  movesPulse_ = false;
  if (Label* l = movestext.Get()) {
    l->fontSize = movesSize_;
    l->color = movesColor_;
  }
}

Task Hud::TimePop() {
  const Ref<Label> label = AddedTime;
  if (Label* l = label.Get()) l->gameObject()->SetActive(true);
  co_await Seconds(2.0);
  // Overlapping pop-ups are not counted: the first one to end hides the label.
  if (Label* l = label.Get()) l->gameObject()->SetActive(false);
}

void Hud::LayOutGoals(const play::PlayState& play) {
  GameObject* entries = WinCondParent.Get();
  if (entries)
    for (int i = 0; i < entries->childCount(); ++i) Destroy(entries->GetChild(i));
  const Level* level = play.match.SetUpLevel();
  if (!level) return;
  SetText(movestext, "0/" + std::to_string(level->MaxMoves));
  SetText(levelnum, std::to_string(play.level() + 1));
  // A hard level says so as it starts; the first award takes the line over.
  if (Label* status = StatusText.Get(); status && (level->Hard || status->text == kHardLevelText))
    status->text = level->Hard ? kHardLevelText : "";
  for (const WinCondition& c : level->WinConditions) {
    if (c.Need < 1 || !winCondPrefab || !entries) continue;
    GameObject* entry = Instantiate(*winCondPrefab, entries);
    if (Label* l = LabelOf(*entry)) l->text = Count(c);
    const int picture = PictureIndexOf(c.Ball, c.Cell);
    if (picture >= 0 && picture < static_cast<int>(BallTypesSprites.size()) && entry->childCount() > 0)
      if (auto* image = entry->GetChild(0)->GetComponent<Image>())
        image->sprite = BallTypesSprites[static_cast<size_t>(picture)];
  }
}

void Hud::CountGoals(const play::PlayState& play) {
  const Level* level = play.match.SetUpLevel();
  const GameObject* entries = WinCondParent.Get();
  if (!level || !entries) return;
  // Entries of the last level are still children until the end of the frame of setup.
  int child = 0;
  for (const WinCondition& c : level->WinConditions) {
    if (c.Need < 1) continue;
    while (child < entries->childCount() && entries->GetChild(child)->destroyPending()) ++child;
    if (child >= entries->childCount()) return;
    if (Label* l = LabelOf(*entries->GetChild(child))) l->text = Count(c);
    ++child;
  }
}

}  // namespace spindle
