// Not built yet: placeholder bodies so the rest links.
#include "game/presentation/camera_orbit.h"

namespace spindle {

// NOLINTNEXTLINE
void SwipeCameraController::Update() {}
// NOLINTNEXTLINE
void SwipeCameraController::RotateCamera(float swipeDelta) {}
// NOLINTNEXTLINE
void RotateCylinder::Update() {}
// NOLINTNEXTLINE
void Rotate::Update() {}
// NOLINTNEXTLINE
void Test::Start() {}

}  // namespace spindle
