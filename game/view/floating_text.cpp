// A floating score text rises and fades; an object can remove itself after a while.
#include "game/view/floating_text.h"

namespace spindle {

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
  if (const glm::vec3 at = self->position(); at.y > ceiling) self->SetPosition({at.x, ceiling, at.z});
  color.a -= 0.005f;  // per frame, whatever the frame time
  if (TextMesh* t = TextOf(*self)) t->color = color;
}

void ScoreTextScript::SelfDestroy() { Destroy(gameObject()); }

void SelfDestroy::Start() { SPINDLE_INVOKE(DestroyObject, static_cast<float>(stayTime)); }

void SelfDestroy::DestroyObject() { Destroy(gameObject()); }

}  // namespace spindle
