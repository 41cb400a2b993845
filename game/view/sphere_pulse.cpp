#include "game/view/sphere_pulse.h"

#include <cmath>

#include "game/view/looks.h"
#include "platform/components.h"

namespace spindle {

void SpherePulse::Take(GameObject& sphere) {
  for (int i = 0; i < sphere.childCount(); ++i) {
    GameObject* child = sphere.GetChild(i);
    if (IsInnerObject(*child)) inner_.emplace_back(child->ref(), child->localScale);
  }
}

void SpherePulse::Apply(float factor) const {
  for (const auto& [ref, scale] : inner_)
    if (GameObject* o = ref.Get()) o->localScale = scale * factor;
}

void SpherePulse::Outline(float strength) const {
  for (const auto& [ref, scale] : inner_)
    if (GameObject* o = ref.Get())
      if (auto* r = o->GetComponent<MeshRenderer>()) r->outline = strength;
}

void SpherePulse::Release() {
  Apply(1.0f);
  Outline(0.0f);
  inner_.clear();
}

float SpherePulse::Factor(float seconds, float period, float depth) {
  if (period <= 0.0f) return 1.0f;
  const float phase = std::fmod(seconds, period) / period;
  return 1.0f + depth * 0.5f * (1.0f - std::cos(6.2831853f * phase));
}

}  // namespace spindle
