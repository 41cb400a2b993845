#pragma once
// Where a row stands in its tower, in the tower's own units: the rules say it in their log
// lines, and the scene puts its spheres there.
namespace spindle::rules {

inline constexpr float kSlotX = -0.5f;         ///< every slot of a tower stands at this x (and z = 0)
inline constexpr float kRowPitch = 0.2f;       ///< height between two rows
inline constexpr float kRestRow0Y = -1.0f;     ///< height of row 0 at rest
inline constexpr float kCreationRow0Y = 1.2f;  ///< height of row 0 of a column made above its tower

/// The height of row `row`'s slot: -1 + 0.2 row.
constexpr float SlotY(int row) { return kRestRow0Y + kRowPitch * static_cast<float>(row); }
/// The height row `row` of a new column is made at, above its tower: 1.2 + 0.2 row. A column of
/// 11 rows dropped by its own height lands on the slots.
constexpr float CreationY(int row) { return kCreationRow0Y + kRowPitch * static_cast<float>(row); }
/// How far a sphere falls to go down `rows` rows.
constexpr float DropHeight(int rows) { return kRowPitch * static_cast<float>(rows); }

}  // namespace spindle::rules
