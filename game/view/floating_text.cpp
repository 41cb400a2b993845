// A floating score text rises, fades and flies to the points counter; an object can remove
// itself after a while.
#include "game/view/floating_text.h"

#include "game/view/sound_settings.h"
#include "platform/components.h"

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
  age_ += deltaTime();
  const bool still = MotionReduced(world().services.settings);
  if (!still && counter && age_ > kScoreRiseSeconds && Fly((age_ - kScoreRiseSeconds) / kScoreFlySeconds))
    return;
  if (!still) Rise();
  color.a -= 0.005f;  // per frame, whatever the frame time
  if (TextMesh* t = TextOf(*gameObject())) t->color = color;
}

void ScoreTextScript::Rise() {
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
}

bool ScoreTextScript::Fly(float u) {
  GameObject* self = gameObject();
  const GameObject* target = counter.Get();
  const Camera* cam = Camera::Main(world());
  TextMesh* text = TextOf(*self);
  if (!target || !cam || !target->activeInHierarchy()) return false;
  const GameObject* eye = cam->gameObject();
  const glm::vec3 forward = eye->rotation() * glm::vec3(0.0f, 0.0f, -1.0f);
  if (!flying_) {
    flying_ = true;
    flyFrom_ = self->position();
    flyDepth_ = glm::dot(flyFrom_ - eye->position(), forward);
    size_ = text ? text->characterSize : 0.0f;
  }
  if (u >= 1.0f) {
    Destroy(self);  // it has reached the counter, which counts it now
    return true;
  }
  // The point under the counter's middle at the depth the text set off at (the counter may
  // move with the window's shape, so it is looked up each frame).
  const ScreenRect r = ScreenRectOf(*target);
  const Ray ray = cam->ScreenPointToRay((r.min + r.max) * 0.5f);
  const float along = glm::dot(ray.direction, forward);
  if (along <= 1e-4f || flyDepth_ <= 0.0f) return false;
  const glm::vec3 to = ray.origin + ray.direction * (flyDepth_ / along);
  // Slow away, quick in, shrinking into the counter.
  const float e = u * u;
  self->SetPosition(flyFrom_ + (to - flyFrom_) * e);
  if (text) {
    text->characterSize = size_ * (1.0f - 0.45f * e);
    text->color = color;
  }
  return true;
}

void ScoreTextScript::SelfDestroy() { Destroy(gameObject()); }

void SelfDestroy::Start() { SPINDLE_INVOKE(DestroyObject, static_cast<float>(stayTime)); }

void SelfDestroy::DestroyObject() { Destroy(gameObject()); }

}  // namespace spindle
