#pragma once
// Dressing a sphere: the inner object of its colour, its own renderer off, turned to face
// out of its tower. One routine for every place that makes or recolours spheres.
#include <optional>
#include <vector>

#include "game/board/board_layout.h"
#include "platform/engine.h"

namespace spindle {

/// Gives `sphere` the inner object of its colour from `innerObjects` (by colour index; Purple
/// sits 0.37 lower, the others at the centre; no inner object for another tag or a missing
/// template), switches the sphere's own renderer off and, when `yaw` is given, sets its world
/// Euler y angle to it, keeping x and z. Returns the inner object made, or null.
GameObject* DressSphere(GameObject& sphere, const std::vector<PrefabRef>& innerObjects,
                        std::optional<float> yaw);

/// A child of a sphere that is its inner object (a shape with a renderer that is no overlay and
/// is not on its way out).
bool IsInnerObject(const GameObject& child);

/// `Rots[col]`, or nothing when the column has no yaw.
std::optional<float> YawOfColumn(const std::vector<float>& rots, int col);

}  // namespace spindle
