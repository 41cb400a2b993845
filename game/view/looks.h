#pragma once
// How the board looks: where a row stands in a tower's space, the line clearer's children, the
// order of the enhanced materials, the goal pictures, and dressing a sphere with its colour's
// shape. One place for every part of the view that makes or recolours spheres.
#include <array>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules/kinds.h"
#include "game/rules/slots.h"
#include "game/rules/tags.h"
#include "platform/engine.h"

namespace spindle {

using rules::ColorIndexOf;
using rules::kColorCount;
using rules::kColorTags;

/// Where row `row` rests in its tower: (-0.5, -1 + 0.2 row, 0).
constexpr glm::vec3 SlotPosition(int row) { return {rules::kSlotX, rules::SlotY(row), 0.0f}; }
/// Where row `row` of a new column is made, above its tower: (-0.5, 1.2 + 0.2 row, 0).
constexpr glm::vec3 CreationPosition(int row) { return {rules::kSlotX, rules::CreationY(row), 0.0f}; }

/// The line-clearer template's colour children, in its own order (Purple before Yellow).
inline constexpr std::array<const char*, 6> kClearerChildTags = {"Red",    "Blue",   "Green",
                                                                 "Purple", "Yellow", "Cyan"};
/// The child of the line-clearer template that shows a colour tag; -1 for any other tag.
constexpr int ClearerChildIndexOf(std::string_view tag) {
  for (size_t i = 0; i < kClearerChildTags.size(); ++i)
    if (tag == kClearerChildTags[i]) return static_cast<int>(i);
  return -1;
}

/// The enhanced materials run by colour in this order of colour indices (Blue, Green, Cyan,
/// Purple, Red, Yellow), each colour's horizontal material before its vertical one.
inline constexpr std::array<int, 6> kEnhancedMaterialColors = {1, 2, 5, 4, 0, 3};
/// The index in the enhanced materials of a colour's horizontal or vertical material; -1 for no colour.
constexpr int EnhancedMaterialIndexOf(int colorIndex, bool horizontal) {
  for (size_t k = 0; k < kEnhancedMaterialColors.size(); ++k)
    if (kEnhancedMaterialColors[k] == colorIndex) return 2 * static_cast<int>(k) + (horizontal ? 0 : 1);
  return -1;
}

/// The colour bomb's goal picture, after the overlays'.
inline constexpr int kBombPicture = kColorCount + 2;

/// The picture of a goal: its ball's colour (the pictures run by colour index), the colour
/// bomb's, else its cell's overlay (the picture its row names: the ice ball's, then the trap
/// cell's); -1 for none.
constexpr int PictureIndexOf(std::string_view ball, std::string_view cell) {
  if (const int colour = ColorIndexOf(ball); colour >= 0) return colour;
  if (ball == rules::kColorBombTag) return kBombPicture;
  rules::OverlayKind kind = rules::OverlayKind::Ice;
  return rules::OverlayNamed(cell, kind) ? rules::RowOf(kind).picture : -1;
}

/// Gives `sphere` the inner object of its colour from `innerObjects` (by colour index; Purple
/// sits 0.37 lower), switches its own renderer off and, when `yaw` is given, sets its world
/// Euler y angle to it, keeping x and z. Returns the inner object made, or null.
GameObject* DressSphere(GameObject& sphere, const std::vector<PrefabRef>& innerObjects,
                        std::optional<float> yaw);
/// Shows a line clearer (made from the line-clearer template) as a clearer of colour `tag`: that
/// colour's child, its shape banded by the mark of its direction (round its ring, or up its
/// tower), the other mark hidden.
void ShowClearerLook(GameObject& clearer, std::string_view tag, bool clearsRing);
/// A child of a sphere that is its inner object (a shape with a renderer that is no overlay and
/// is not on its way out).
bool IsInnerObject(const GameObject& child);
/// `yaws[col]`, or nothing when the column has none.
std::optional<float> YawOfColumn(const std::vector<float>& yaws, int col);

}  // namespace spindle
