#pragma once
// The scene's values: the board's size and tuning. The slots and colours inside a tower
// are the board's own (game/board/board_layout.h); these values lay the towers around them.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "game/view/looks.h"

namespace spindle::scene {

inline constexpr int kTowers = 8;
inline constexpr int kRows = 11;
inline constexpr float kRingRadius = 0.42f;   ///< distance of the sphere centres from the axis
inline constexpr float kSphereScale = 0.18f;  ///< sphere mesh and collider are unit-diameter
inline constexpr float kInnerScale =
    0.9f;  ///< a colour's shape inside its sphere, and so what a touch aims at
inline constexpr int kSwipeLayer = 8;
inline constexpr uint32_t kSwipeLayerMask = 1u << kSwipeLayer;
inline constexpr int kCoreLayer = 9;  ///< the cylinder's core: touches land on it too
inline constexpr uint32_t kCoreLayerMask = 1u << kCoreLayer;
inline constexpr float kRearrangementTime = 0.25f;
inline constexpr float kReverseSwapDuration = 0.25f;
inline constexpr float kSwapDuration = 0.25f;
inline constexpr float kSwipeThreshold = 50.0f;
/// A release this close to its press (pixels, either axis) is a tap: it lifts a sphere to swap.
inline constexpr float kTapSlop = 20.0f;
inline constexpr int kEffectStayTime = 1;
inline constexpr glm::vec3 kCameraPosition{0.0f, 0.1f, 3.3f};

/// Angle of tower c around the ring. Towers run clockwise seen from above, so that on
/// the camera's side a swipe to the right reaches the lower tower index.
float TowerAngleDegrees(int col);
/// World position of tower c: sphere slots sit at x = kSlotX in tower space, so the tower is
/// shifted by -kSlotX to put its spheres on the ring.
glm::vec3 TowerPosition(int col);
/// Yaw per tower that turns a sphere's inner object outward.
std::vector<float> TowerYaws();

}  // namespace spindle::scene
