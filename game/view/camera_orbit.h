#pragma once
#include <limits>

#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

/// Orbits its object (the camera) about the world up axis through `target` while the first touch
/// moves, by an angle that follows the finger's travel as a share of the screen width (the same
/// on any screen and at any frame rate). With no finger down it eases back to a rest view: the
/// view it started in turned by a whole number of `snapAngle` steps (one per tower), so a tower
/// always ends square to the player.
class SwipeCameraController : public Component {
 public:
  Ref<GameObject> target;
  /// Degrees per pixel of travel on a 1080-pixel-wide screen, times 60: 5 turns a drag across
  /// the whole width into 90 degrees.
  float rotationSpeed = 5.0f;
  glm::vec2 lastTouchPosition{0.0f};
  float snapAngle = 0.0f;    ///< degrees between rest views; 0 leaves the view where the finger left it
  float settleTime = 0.25f;  ///< seconds to ease into the nearest rest view
  void Start() override;
  void Update() override;
  void RotateCamera(float swipeDelta);

 private:
  float Yaw() const;  ///< the camera's angle about the target's vertical axis, degrees
  void Turn(float degrees);
  void Settle();
  float restYaw_ = 0.0f;  ///< yaw of the first rest view
  bool atRest_ = true;
  bool settling_ = false;
  float settleFrom_ = 0.0f, settleTo_ = 0.0f, settleElapsed_ = 0.0f;
};

/// Turns its object about its own vertical axis with the pointer while the button is held.
class RotateCylinder : public Component {
 public:
  float rotationSpeed = 100.0f;
  void Update() override;
};

/// Spins its object about its own z axis at dir × 250 degrees per second.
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
