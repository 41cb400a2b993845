#include "game/view/touch_feedback.h"

#include <algorithm>

#include "game/control/board_controller.h"
#include "game/view/board_view.h"
#include "game/view/sound_settings.h"
#include "platform/components.h"

namespace spindle {

namespace {

void LiftMeshes(GameObject& o, float lift, float glow) {
  if (auto* r = o.GetComponent<MeshRenderer>()) {
    r->lift = lift;
    r->glow = glow;
  }
  for (int i = 0; i < o.childCount(); ++i)
    if (GameObject* c = o.GetChild(i)) LiftMeshes(*c, lift, glow);
}

}  // namespace

void ShowLift(GameObject& sphere, float amount) {
  const float a = std::clamp(amount, 0.0f, 1.0f);
  // Eased, so the sphere pops up quickly and comes to rest softly.
  const float eased = a * (2.0f - a);
  LiftMeshes(sphere, eased, 0.7f * eased);
}

void TouchFeedback::Update() {
  FollowFinger();
  BuzzOnClearing();
}

GameObject* TouchFeedback::HeldSphere() const {
  const BoardController* c = board.Get();
  if (!c || !c->play || !c->play->inputOpen) return nullptr;
  const rules::TurnState& turn = c->play->match.turn;
  if (turn.busy || turn.swapOpen || turn.decided || !input().buttonHeld) return nullptr;
  GameObject* picked = c->pressedObject.Get();
  if (!picked || picked->destroyPending() || !picked->GetComponent<SphereView>()) return nullptr;
  return c->Pickable(*picked) ? picked : nullptr;
}

float TouchFeedback::LiftOf(const GameObject& sphere) const {
  for (const Lifted& l : lifted_)
    if (l.sphere.Get() == &sphere) return l.amount;
  return 0.0f;
}

void TouchFeedback::FollowFinger() {
  GameObject* held = HeldSphere();
  if (held && std::none_of(lifted_.begin(), lifted_.end(),
                           [held](const Lifted& l) { return l.sphere.Get() == held; }))
    lifted_.push_back({held->ref(), 0.0f});
  const float dt = deltaTime();
  for (Lifted& l : lifted_) {
    GameObject* sphere = l.sphere.Get();
    if (!sphere) continue;
    if (sphere == held)
      l.amount = std::min(1.0f, l.amount + (riseSeconds > 0.0f ? dt / riseSeconds : 1.0f));
    else
      l.amount = std::max(0.0f, l.amount - (settleSeconds > 0.0f ? dt / settleSeconds : 1.0f));
    ShowLift(*sphere, l.amount);
  }
  // A sphere at rest again, or gone with its meshes, needs no more looking after.
  lifted_.erase(std::remove_if(lifted_.begin(), lifted_.end(),
                               [](const Lifted& l) { return !l.sphere || l.amount <= 0.0f; }),
                lifted_.end());
}

void TouchFeedback::BuzzOnClearing() {
  // A check that found lines, or a special's effect: a clearing the finger should feel.
  const BoardController* c = board.Get();
  if (!c || !c->clearedLastFrame()) return;
  IHaptics* haptics = world().services.haptics;
  if (haptics && SettingOn(world().services.settings, kSoundOnKey)) haptics->Vibrate(buzzMilliseconds);
}

}  // namespace spindle
