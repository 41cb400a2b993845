#include "game/view/sphere_pulse.h"

#include <algorithm>
#include <cmath>

#include "game/view/looks.h"
#include "platform/components.h"

namespace spindle {

namespace {

MeshRenderer* RendererOf(const Ref<GameObject>& inner) {
  GameObject* o = inner.Get();
  return o ? o->GetComponent<MeshRenderer>() : nullptr;
}

}  // namespace

void SpherePulse::Take(GameObject& sphere) {
  for (int i = 0; i < sphere.childCount(); ++i) {
    GameObject* child = sphere.GetChild(i);
    if (!IsInnerObject(*child)) continue;
    const MeshRenderer* r = child->GetComponent<MeshRenderer>();
    inner_.push_back({child->ref(), child->localScale, r ? r->glow : 0.0f});
  }
}

void SpherePulse::Apply(float factor) const {
  for (const Taken& t : inner_)
    if (GameObject* o = t.inner.Get()) o->localScale = t.scale * factor;
}

void SpherePulse::Outline(float glow) const {
  for (const Taken& t : inner_)
    if (MeshRenderer* r = RendererOf(t.inner)) r->glow = std::max(t.glow, glow);
}

void SpherePulse::Release() {
  Apply(1.0f);
  for (const Taken& t : inner_)
    if (MeshRenderer* r = RendererOf(t.inner)) r->glow = t.glow;
  inner_.clear();
}

float SpherePulse::Factor(float seconds, float period, float depth) {
  if (period <= 0.0f) return 1.0f;
  const float phase = std::fmod(seconds, period) / period;
  return 1.0f + depth * 0.5f * (1.0f - std::cos(6.2831853f * phase));
}

}  // namespace spindle
