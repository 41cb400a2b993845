// Turning the view around the cylinder, and the spinning decorations.
#include "game/view/camera_orbit.h"

#include <algorithm>
#include <cmath>

namespace spindle {

namespace {

/// The screen width and frame time that `rotationSpeed` is tuned for.
constexpr float kReferenceWidth = 1080.0f;
constexpr float kReferenceFrameTime = 1.0f / 60.0f;

/// An angle in degrees brought into [-180, 180).
float Wrap(float degrees) {
  const float d = std::fmod(degrees + 180.0f, 360.0f);
  return (d < 0 ? d + 360.0f : d) - 180.0f;
}

}  // namespace

void SwipeCameraController::Start() { restYaw_ = Yaw(); }

void SwipeCameraController::Update() {
  const InputState& in = input();
  const Touch* touch = in.touchCount() > 0 ? &in.touches.front() : nullptr;
  const bool fingerDown = touch && (touch->phase == TouchPhase::Began || touch->phase == TouchPhase::Moved ||
                                    touch->phase == TouchPhase::Stationary);
  if (fingerDown) {
    settling_ = false;  // the finger has the view
    if (touch->phase == TouchPhase::Moved) RotateCamera(touch->deltaPosition.x);
    return;
  }
  Settle();
}

void SwipeCameraController::RotateCamera(float swipeDelta) {
  const float width = world().screenSize.x;
  const float share = swipeDelta / (width > 0.0f ? width : kReferenceWidth);
  const float degrees = rotationSpeed * kReferenceFrameTime * kReferenceWidth * share;
  if (!std::isfinite(degrees)) return;  // a broken pointer reading must not break the view for good
  Turn(std::fmod(degrees, 360.0f));
  atRest_ = false;
}

float SwipeCameraController::Yaw() const {
  const GameObject* pivot = target.Get();
  if (!pivot) return 0.0f;
  const glm::vec3 d = gameObject()->position() - pivot->position();
  return glm::degrees(std::atan2(d.x, d.z));
}

void SwipeCameraController::Turn(float degrees) {
  const GameObject* pivot = target.Get();
  if (!pivot) return;  // nothing to orbit around
  gameObject()->RotateAround(pivot->position(), {0.0f, 1.0f, 0.0f}, degrees);
}

void SwipeCameraController::Settle() {
  if (atRest_ || snapAngle <= 0.0f || !target) return;
  const float off = Wrap(Yaw() - restYaw_);
  if (!settling_) {
    settling_ = true;
    settleElapsed_ = 0.0f;
    settleFrom_ = off;
    settleTo_ = std::round(off / snapAngle) * snapAngle;
  }
  settleElapsed_ += deltaTime();
  const float u = settleTime > 0.0f ? std::clamp(settleElapsed_ / settleTime, 0.0f, 1.0f) : 1.0f;
  const float eased = u * u * (3.0f - 2.0f * u);
  Turn(Wrap(settleFrom_ + (settleTo_ - settleFrom_) * eased - off));
  if (u >= 1.0f) {
    settling_ = false;
    atRest_ = true;
  }
}

void RotateCylinder::Update() {
  if (!input().buttonHeld) return;
  gameObject()->Rotate({0.0f, input().mouseX * rotationSpeed * deltaTime(), 0.0f});
}

void Rotate::Update() {
  const glm::vec3 degrees{0.0f, 0.0f, deltaTime() * static_cast<float>(dir * 250)};
  if (!SameBits(degrees, stepDegrees_)) {
    step_ = FromEuler(degrees);
    stepDegrees_ = degrees;
  }
  gameObject()->Rotate(step_);
}

void Test::Start() {
  const GameObject* self = gameObject();
  if (self->childCount() == 0) {
    log().Error(self->name + " has no child to name");
    return;
  }
  log().Info(self->GetChild(0)->name);
}

}  // namespace spindle
