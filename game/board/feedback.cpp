// What a move earned, shown to the player: points labels, sound effects, the time-bonus
// pop-up and the floating score texts.
#include <string>

#include "game/board/floating_text.h"
#include "game/board/sound_settings.h"
#include "game/board/swipe_match.h"

namespace spindle {

void SwipeMatch::AwardPoints(int points) {
  const std::string award = std::to_string(points) + " points awarded";
  log().Info(award);
  if (Label* status = StatusText.Get()) status->text = award;
  currentPoints += points;
  if (Label* shown = PointsText.Get()) shown->text = std::to_string(currentPoints);
}

void SwipeMatch::PlaySfx(int id) {
  AudioSource* source = Sfx.Get();
  if (!source) return;
  if (id < 0 || id >= static_cast<int>(audioClips.size()) || !audioClips[static_cast<size_t>(id)]) {
    log().Error("No sound clip " + std::to_string(id));
    return;
  }
  if (!SettingOn(world().services.settings, kSoundOnKey)) return;  // the player has effects off
  // A new sound cuts the one playing.
  source->Stop();
  source->clip = audioClips[static_cast<size_t>(id)];
  source->Play();
}

Task SwipeMatch::TimePop() {
  const Ref<Label> label = AddedTime;
  if (Label* l = label.Get()) l->gameObject()->SetActive(true);
  co_await Seconds(2.0);
  // Overlapping pop-ups are not counted: the first one to end hides the label.
  if (Label* l = label.Get()) l->gameObject()->SetActive(false);
}

namespace {

TextMesh* TextOf(const GameObject& o) {
  if (auto* t = o.GetComponent<TextMesh>()) return t;
  return o.GetComponentInChildren<TextMesh>(true);
}

}  // namespace

void ScoreTextScript::Start() {
  if (const TextMesh* t = TextOf(*gameObject())) color = t->color;
  SPINDLE_INVOKE(SelfDestroy, 2.0f);
}

void ScoreTextScript::Update() {
  GameObject* self = gameObject();
  // The world up direction, taken as an offset along the text's own axes. A text never turns
  // and frames are alike, so that step is worked out again only when either changes.
  const glm::quat turn = self->rotation();
  const float dt = deltaTime();
  if (!SameBits(turn, riseTurn_) || !SameBits(dt, riseDt_)) {
    rise_ = turn * (self->up() * 0.75f * dt);
    riseTurn_ = turn;
    riseDt_ = dt;
  }
  self->Translate(rise_, Space::World);
  color.a -= 0.005f;  // per frame, whatever the frame time
  if (TextMesh* t = TextOf(*self)) t->color = color;
}

void ScoreTextScript::SelfDestroy() { Destroy(gameObject()); }

void SelfDestroy::Start() { SPINDLE_INVOKE(DestroyObject, static_cast<float>(stayTime)); }

void SelfDestroy::DestroyObject() { Destroy(gameObject()); }

}  // namespace spindle
