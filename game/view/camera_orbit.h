#pragma once
#include <limits>

#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

/// Orbits its object (the camera) about the world up axis through `target` while the first touch
/// moves, so that the ring of spheres `surfaceRadius` from the axis moves with the finger: the
/// tower under the finger stays under it (on any screen and at any frame rate). Let go, the view
/// carries on with the finger's speed and eases to a rest view: the view it started in turned by
/// a whole number of `snapAngle` steps (one per tower), so a tower always ends square to the
/// player. A quick flick turns at least to the next tower its way. With motion reduced the view
/// cuts to that rest view at the release instead.
class SwipeCameraController : public Component {
 public:
  Ref<GameObject> target;
  float surfaceRadius = 0.5f;  ///< distance from the axis of the surface that follows the finger
  float snapAngle = 0.0f;      ///< degrees between rest views; 0 leaves the view where the finger left it
  float settleTime = 0.25f;    ///< seconds to ease into the nearest rest view from a standstill
  float flingSeconds = 0.25f;  ///< how far a fling carries on: its speed at the release times this
  float flickSpeed = 100.0f;   ///< degrees a second from which a release turns to the next tower at least
  float longestSettle = 1.0f;  ///< seconds at most that a fling takes to come to rest
  void Start() override;
  /// Held off (a finger on a sphere), the view keeps no speed from before to carry on with.
  void OnDisable() override { speed_ = 0.0f; }
  void Update() override;
  /// Turns the view for a finger's travel of `swipeDelta` pixels to the right, to `fingerX`;
  /// the degrees turned.
  float RotateCamera(float swipeDelta, float fingerX);
  /// Screen pixels that the surface under screen x `screenX` moves for one degree of turn (0
  /// with no camera to look through).
  float PixelsPerDegreeAt(float screenX) const;
  /// The same for the surface's point facing the camera.
  float PixelsPerDegree() const;

 private:
  float Yaw() const;  ///< the camera's angle about the target's vertical axis, degrees
  void Turn(float degrees);
  void Settle();
  float restYaw_ = 0.0f;  ///< yaw of the first rest view
  bool atRest_ = true;
  bool settling_ = false;
  float speed_ = 0.0f;  ///< the finger's turn of the view, degrees a second
  float settleFrom_ = 0.0f, settleTo_ = 0.0f, settleElapsed_ = 0.0f;
  float settleSeconds_ = 0.0f, settleLead_ = 0.0f;  ///< the settle's length, and its start's slope
};

/// Degrees the view of camera `cam` turns (a drag to the left turns it positively) to face
/// `point`, the shorter way round, in [-180, 180): positive for a point on the right of the
/// screen, beyond 90 either way for one on the far side of the axis it turns about.
float TurnToward(const GameObject& cam, glm::vec3 point);

/// Turns its object about its own vertical axis with the pointer while the button is held.
class RotateCylinder : public Component {
 public:
  float rotationSpeed = 100.0f;
  void Update() override;
};

/// Spins its object about its own z axis at dir × 250 degrees per second; still while motion is
/// reduced.
class Rotate : public Component {
 public:
  int dir = 0;
  void Update() override;

 private:
  // A frame's turn, with the angles it was made from: frames are alike, so it is made again
  // only when the frame time (or dir) changes.
  glm::vec3 stepDegrees_{std::numeric_limits<float>::quiet_NaN()};
  glm::quat step_{1.0f, 0.0f, 0.0f, 0.0f};
};

class SwipeDetector : public Component {
 public:
  void Update() override {}
};

/// Logs the name of its object's first child when first activated.
class Test : public Component {
 public:
  void Start() override;
};

}  // namespace spindle
