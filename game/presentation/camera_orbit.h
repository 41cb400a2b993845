#pragma once
#include "platform/components.h"
#include "platform/engine.h"

namespace spindle {

/// Orbits its object (the camera) about the world up axis through `target` while the first touch moves.
class SwipeCameraController : public Component {
 public:
  Ref<GameObject> target;
  float rotationSpeed = 5.0f;
  glm::vec2 lastTouchPosition{0.0f};
  void Update() override;
  void RotateCamera(float swipeDelta);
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
