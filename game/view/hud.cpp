#include "game/view/hud.h"

#include <algorithm>
#include <cmath>

#include "game/view/floating_text.h"
#include "game/view/looks.h"

namespace spindle {

using rules::EventKind;

namespace {

/// How long the points counter takes to count up to a score that has arrived.
constexpr float kCountSeconds = 0.5f;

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
        CountTo(match.score.points);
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
        if (e.t == 0.0f && match.turn.swappingBack) PulseMoves();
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
  // Whatever was on its way to the counter is there.
  if (arrivals_ || shownPoints_ != countGoal_)
    ShowPointsNow(arrivals_ ? arriving_[arrivals_ - 1].total : countGoal_);
}

void Hud::PulseMoves() {
  const Label* l = movestext.Get();
  if (movesPulse_ || !l) return;
  movesPulse_ = true;
  movesPulseTime_ = 0.0f;
  movesSize_ = l->fontSize;
  movesColor_ = l->color;
}

void Hud::Update() {
  const float dt = deltaTime();
  CountUp(dt);
  AnimateMovesPulse(dt);
}

void Hud::CountTo(int total) {
  const int latest = arrivals_ ? arriving_[arrivals_ - 1].total : countGoal_;
  if (total > latest) {
    if (arrivals_ == arriving_.size()) {  // the oldest is counted from now
      countGoal_ = arriving_[0].total;
      std::copy(arriving_.begin() + 1, arriving_.end(), arriving_.begin());
      --arrivals_;
    }
    arriving_[arrivals_++] = {world().time() + kScoreTravelSeconds, total};
    return;
  }
  if (total == latest && total > shownPoints_) return;  // on its way already
  ShowPointsNow(total);
}

void Hud::ShowPointsNow(int total) {
  arrivals_ = 0;
  shownPoints_ = countGoal_ = total;
  counted_ = static_cast<float>(total);
  countRate_ = 0.0f;
  SetText(PointsText, std::to_string(total));
}

void Hud::CountUp(float dt) {
  size_t due = 0;
  while (due < arrivals_ && arriving_[due].due <= world().time()) countGoal_ = arriving_[due++].total;
  if (due > 0) {
    std::copy(arriving_.begin() + static_cast<std::ptrdiff_t>(due), arriving_.end(), arriving_.begin());
    arrivals_ -= due;
  }
  if (shownPoints_ >= countGoal_) return;
  // Fast enough to reach what has arrived in a fixed time, however much is still to count.
  countRate_ = std::max(countRate_, static_cast<float>(countGoal_ - shownPoints_) / kCountSeconds);
  counted_ = std::min(static_cast<float>(countGoal_), counted_ + countRate_ * dt);
  const int shown = counted_ >= static_cast<float>(countGoal_) ? countGoal_ : static_cast<int>(counted_);
  if (shown == shownPoints_) return;
  shownPoints_ = shown;
  if (shownPoints_ >= countGoal_) countRate_ = 0.0f;
  SetText(PointsText, std::to_string(shownPoints_));
}

void Hud::AnimateMovesPulse(float dt) {
  if (!movesPulse_) return;
  // Up and back down over the swap back's time, warming toward red at its height.
  constexpr float kSeconds = 0.45f, kGrow = 0.35f;
  Label* l = movestext.Get();
  if (!l || movesPulseTime_ >= kSeconds) return EndMovesPulse();
  const glm::vec4 warm{1.0f, 0.45f, 0.3f, movesColor_.a};
  const float bump = std::sin(glm::pi<float>() * movesPulseTime_ / kSeconds);
  l->fontSize = movesSize_ * (1.0f + kGrow * bump);
  l->color = movesColor_ + (warm - movesColor_) * bump;
  movesPulseTime_ += dt;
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
