// Turning the view around the cylinder, and the spinning decorations.
#include "game/view/camera_orbit.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "game/view/sound_settings.h"

namespace spindle {

float TurnToward(const GameObject& cam, glm::vec3 point) {
  glm::vec3 centre{0.0f};
  if (const auto* orbit = cam.GetComponent<SwipeCameraController>())
    if (const GameObject* pivot = orbit->target.Get()) centre = pivot->position();
  const glm::vec3 toCam = cam.position() - centre, toPoint = point - centre;
  const float turn = glm::degrees(std::atan2(toPoint.x, toPoint.z) - std::atan2(toCam.x, toCam.z));
  return std::fmod(turn + 540.0f, 360.0f) - 180.0f;
}

namespace {

/// The finger's speed is followed over about this many seconds (a steadier reading than one frame).
constexpr float kSpeedSmoothing = 0.05f;
/// How far round from the front the surface under a finger is followed, degrees.
constexpr float kFollowedDegrees = 60.0f;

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
    if (touch->phase == TouchPhase::Began) speed_ = 0.0f;
    const float turned =
        touch->phase == TouchPhase::Moved ? RotateCamera(touch->deltaPosition.x, touch->position.x) : 0.0f;
    const float dt = deltaTime();
    // A finger held still before it lets go leaves no speed to carry on with.
    if (dt > 0.0f) speed_ += (turned / dt - speed_) * (1.0f - std::exp(-dt / kSpeedSmoothing));
    return;
  }
  Settle();
}

float SwipeCameraController::PixelsPerDegreeAt(float screenX) const {
  const auto* cam = gameObject()->GetComponent<Camera>();
  const GameObject* pivot = target.Get();
  if (!cam || !pivot) return 0.0f;
  const glm::vec3 centre = pivot->position();
  glm::vec3 out = gameObject()->position() - centre;
  out.y = 0.0f;
  if (glm::length(out) <= surfaceRadius) return 0.0f;
  const glm::vec3 front = glm::normalize(out) * surfaceRadius;
  // The screen x of the surface's point `degrees` round from the one facing the camera.
  auto xAt = [&](float degrees) {
    return cam->WorldToScreenPoint(centre + glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)) * front)
        .x;
  };
  // The point under `screenX`, within 60 degrees of the front (past that the surface turns
  // too far away to follow a finger): found by halving, x runs one way round the front half.
  float lo = -kFollowedDegrees, hi = kFollowedDegrees;
  const bool rising = xAt(hi) > xAt(lo);
  for (int i = 0; i < 24; ++i) {
    const float mid = 0.5f * (lo + hi);
    ((xAt(mid) < screenX) == rising ? lo : hi) = mid;
  }
  const float at = 0.5f * (lo + hi);
  return std::abs(xAt(at + 0.5f) - xAt(at - 0.5f));
}

float SwipeCameraController::PixelsPerDegree() const {
  const auto* cam = gameObject()->GetComponent<Camera>();
  const GameObject* pivot = target.Get();
  return cam && pivot ? PixelsPerDegreeAt(cam->WorldToScreenPoint(pivot->position()).x) : 0.0f;
}

float SwipeCameraController::RotateCamera(float swipeDelta, float fingerX) {
  // The rate at the middle of the step, where the surface under the finger passes.
  const float perDegree = PixelsPerDegreeAt(fingerX - 0.5f * swipeDelta);
  // The camera goes the other way round from the surface it looks at.
  const float degrees = perDegree > 0.0f ? -swipeDelta / perDegree : 0.0f;
  if (!std::isfinite(degrees)) return 0.0f;  // a broken pointer reading must not break the view for good
  const float turn = std::fmod(degrees, 360.0f);
  Turn(turn);
  atRest_ = false;
  return turn;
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
    // The rest view nearest to where the finger's speed would carry the view; a flick goes on
    // at least to the next one its way.
    float to = std::round((off + speed_ * flingSeconds) / snapAngle) * snapAngle;
    if (std::abs(speed_) >= flickSpeed) {
      const float next = speed_ > 0.0f ? std::floor(off / snapAngle + 1.0f) * snapAngle
                                       : std::ceil(off / snapAngle - 1.0f) * snapAngle;
      to = speed_ > 0.0f ? std::max(to, next) : std::min(to, next);
    }
    settleTo_ = to;
    const float span = to - off;
    // Going on the fling's way, the view slows evenly from the finger's speed to a stop;
    // otherwise it eases from a standstill.
    settleSeconds_ = settleTime;
    settleLead_ = 0.0f;
    if (span * speed_ > 0.0f) {
      settleSeconds_ = std::clamp(2.0f * span / speed_, settleTime, longestSettle);
      const float lead = speed_ * settleSeconds_;  // kept within 3 spans: no overshoot
      settleLead_ = std::abs(lead) > std::abs(3.0f * span) ? 3.0f * span : lead;
    }
  }
  if (MotionReduced(world().services.settings)) {
    // Motion reduced: the view cuts to its rest view instead of easing there.
    speed_ = 0.0f;
    Turn(Wrap(settleTo_ - off));
    settling_ = false;
    atRest_ = true;
    return;
  }
  settleElapsed_ += deltaTime();
  const float u = settleSeconds_ > 0.0f ? std::clamp(settleElapsed_ / settleSeconds_, 0.0f, 1.0f) : 1.0f;
  // The cubic from the start's slope to a standstill at the rest view.
  const float eased =
      settleLead_ * u * (u - 1.0f) * (u - 1.0f) + (settleTo_ - settleFrom_) * u * u * (3.0f - 2.0f * u);
  speed_ = 0.0f;
  Turn(Wrap(settleFrom_ + eased - off));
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
  if (MotionReduced(world().services.settings)) return;  // the decoration rests with motion reduced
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
