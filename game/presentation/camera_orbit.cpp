// Turning the view around the cylinder, and the spinning decorations.
#include "game/presentation/camera_orbit.h"

namespace spindle {

void SwipeCameraController::Update() {
  const InputState& in = input();
  if (in.touchCount() == 0) return;
  const Touch& touch = in.touches.front();
  if (touch.phase == TouchPhase::Moved) RotateCamera(touch.deltaPosition.x);
}

void SwipeCameraController::RotateCamera(float swipeDelta) {
  const GameObject* pivot = target.Get();
  if (!pivot) return;  // nothing to orbit around
  gameObject()->RotateAround(pivot->position(), {0.0f, 1.0f, 0.0f}, rotationSpeed * swipeDelta * deltaTime());
}

void RotateCylinder::Update() {
  if (!input().buttonHeld) return;
  gameObject()->Rotate({0.0f, input().mouseX * rotationSpeed * deltaTime(), 0.0f});
}

void Rotate::Update() { gameObject()->Rotate({0.0f, 0.0f, deltaTime() * static_cast<float>(dir * 250)}); }

void Test::Start() {
  const GameObject* self = gameObject();
  if (self->childCount() == 0) {
    log().Error(self->name + " has no child to name");
    return;
  }
  log().Info(self->GetChild(0)->name);
}

}  // namespace spindle
