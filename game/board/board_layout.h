#pragma once
// The board's layout and colours, in one place: where a sphere stands in its tower, where a
// new column is made, the colour tags with their indices, and the lists that are ordered by
// them (materials, inner objects, pictures, the line clearer's colour children).
#include <array>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace spindle {

// ---- slots ----

inline constexpr float kSlotX = -0.5f;         ///< every slot of a tower stands at this x (and z = 0)
inline constexpr float kRowPitch = 0.2f;       ///< height between two rows
inline constexpr float kRestRow0Y = -1.0f;     ///< height of row 0 at rest
inline constexpr float kCreationRow0Y = 1.2f;  ///< height of row 0 of a column made above its tower

/// Where row `row` rests in its tower: (-0.5, -1 + 0.2 row, 0).
constexpr glm::vec3 SlotPosition(int row) {
  return {kSlotX, kRestRow0Y + kRowPitch * static_cast<float>(row), 0.0f};
}

/// Where row `row` of a new column is made, above its tower: (-0.5, 1.2 + 0.2 row, 0). A column
/// of 11 rows dropped by its own height lands on the slots.
constexpr glm::vec3 CreationPosition(int row) {
  return {kSlotX, kCreationRow0Y + kRowPitch * static_cast<float>(row), 0.0f};
}

/// How far a sphere falls to go down `rows` rows.
constexpr float DropHeight(int rows) { return kRowPitch * static_cast<float>(rows); }

// ---- colours ----

/// The six colour tags in colour-index order: Red 0, Blue 1, Green 2, Yellow 3, Purple 4, Cyan 5.
/// The index picks a sphere material, an inner object and a win-condition picture.
inline constexpr std::array<const char*, 6> kColorTags = {"Red", "Blue", "Green", "Yellow", "Purple", "Cyan"};
inline constexpr int kColorCount = static_cast<int>(kColorTags.size());
/// The tag of a colour bomb; a win condition with it as its `Ball` counts cleared colour bombs.
inline constexpr std::string_view kColorBombTag = "ColorBomb";

/// The colour index of a tag; -1 for any other tag ("ColorBomb", say).
constexpr int ColorIndexOf(std::string_view tag) {
  for (int i = 0; i < kColorCount; ++i)
    if (tag == kColorTags[static_cast<size_t>(i)]) return i;
  return -1;
}

/// The six colour tags as a list, in colour-index order.
inline std::vector<std::string> ColorTagList() { return {kColorTags.begin(), kColorTags.end()}; }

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

/// The index in the enhanced materials of a colour's horizontal or vertical material; -1 for
/// no colour index.
constexpr int EnhancedMaterialIndexOf(int colorIndex, bool horizontal) {
  for (size_t k = 0; k < kEnhancedMaterialColors.size(); ++k)
    if (kEnhancedMaterialColors[k] == colorIndex) return 2 * static_cast<int>(k) + (horizontal ? 0 : 1);
  return -1;
}

// ---- win-condition pictures ----

/// The pictures run by colour index, then the ice ball, then the trap cell.
inline constexpr int kGlassPicture = 6;
inline constexpr int kTrapPicture = 7;

/// The picture of a win condition: its ball's colour, else its cell's overlay ("Glass" or
/// "Trap"); -1 for neither.
constexpr int PictureIndexOf(std::string_view ball, std::string_view cell) {
  if (const int colour = ColorIndexOf(ball); colour >= 0) return colour;
  if (cell == "Glass") return kGlassPicture;
  if (cell == "Trap") return kTrapPicture;
  return -1;
}

}  // namespace spindle
