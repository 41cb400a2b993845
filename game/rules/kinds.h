#pragma once
// What the pieces of the board are, as tables: the lines and what each length earns and leaves,
// the specials and what they do when they go, the swaps of two specials, and the overlays and
// what they block. A new kind is a new row here plus the effect it names.
#include <array>
#include <cstdint>
#include <string_view>

namespace spindle::rules {

/// The template a sphere is made from, and the name its scene object carries (the log writes it).
enum class Made : uint8_t { Plain, ColorBomb, LineClearer };
struct MadeRow {
  Made made;
  const char* name;
};
inline constexpr std::array<MadeRow, 3> kMade = {{
    {Made::Plain, "Sphere"},
    {Made::ColorBomb, "ColorBomb"},
    {Made::LineClearer, "EnhancedBall"},
}};
constexpr const char* NameOf(Made m) { return kMade[static_cast<size_t>(m)].name; }

/// What a sphere does when a clearing reaches it, beyond being cleared.
enum class Special : uint8_t { None, RingClearer, TowerClearer };

/// What a line earns by its length: each sphere's points (what the floating texts show), the
/// line's points, and the special it leaves at its middle sphere (n / 2).
enum class Leaves : uint8_t { Nothing, LineClearer, ColorBomb };
struct LineRow {
  int length;         ///< this long, or (the last row) this long or longer
  int eachBall;       ///< `scoreEachBall`
  int pointsPerBall;  ///< the line's points per sphere
  Leaves leaves;
};
inline constexpr std::array<LineRow, 3> kLines = {{
    {3, 10, 10, Leaves::Nothing},
    {4, 15, 15, Leaves::LineClearer},
    {5, 20, 20, Leaves::ColorBomb},
}};
/// The shortest run that is a line.
inline constexpr int kShortestLine = kLines[0].length;
constexpr const LineRow& LineOf(int length) {
  return length >= kLines[2].length ? kLines[2] : length == kLines[1].length ? kLines[1] : kLines[0];
}

/// The name a noted special goes by ("Enhanced", "ColorBomb") and its type ("row", "col",
/// "normal"), as the state dump writes them.
constexpr const char* NameOf(Leaves l) {
  return l == Leaves::ColorBomb ? "ColorBomb" : l == Leaves::LineClearer ? "Enhanced" : "";
}
enum class LineAxis : uint8_t { Ring, Tower, Normal };
constexpr const char* NameOf(LineAxis a) {
  return a == LineAxis::Ring ? "row" : a == LineAxis::Tower ? "col" : "normal";
}

/// What a line clearer adds to its clearing, and what its going earns: 10 points and a bonus
/// second for every sphere of the clearing so far.
struct SpecialRow {
  Special kind;
  bool wholeRing;        ///< its ring (the sphere at its row's place in every tower), else its tower
  bool replacesTower;    ///< a fresh column is made above its tower (and swept away by the clearing)
  int pointsPerSphere;   ///< times the clearing's spheres so far
  int secondsPerSphere;  ///< the same, in bonus seconds
};
inline constexpr std::array<SpecialRow, 2> kSpecials = {{
    {Special::RingClearer, true, false, 10, 1},
    {Special::TowerClearer, false, true, 10, 1},
}};
/// A special's row (a sphere with no special has none: the first row stands in).
constexpr const SpecialRow& RowOf(Special s) {
  for (const SpecialRow& row : kSpecials)
    if (row.kind == s) return row;
  return kSpecials[0];
}

/// What a swap of two spheres sets off before any line is looked for, by the pair; the first
/// row that matches wins. A colour bomb is a sphere tagged "ColorBomb", whatever it was made from.
enum class SwapEffect : uint8_t { None, ColorBomb, ClearAll, ThreeLines };
/// What it earns: points and bonus seconds for each sphere of the bomb's colour (ColorBomb), for
/// each cell of the board (ClearAll), for each row of its three towers and then each cell of its
/// three rings (ThreeLines, three spheres each).
struct ComboRow {
  SwapEffect effect;
  bool bothBombs, oneBomb, bothClearers;
  int pointsPerCell;
  int secondsPerCell;
  const char* line;  ///< the log line
};
inline constexpr std::array<ComboRow, 3> kCombos = {{
    {SwapEffect::ColorBomb, false, true, false, 10, 1, "Applying color bomb to objects of color "},
    {SwapEffect::ClearAll, true, false, false, 10, 1, "Destroy everything"},
    {SwapEffect::ThreeLines, false, false, true, 30, 3, "Destroy 3x3 originating from row"},
}};
/// The row of an effect (SwapEffect::None has none: the first row stands in).
constexpr const ComboRow& RowOf(SwapEffect e) {
  for (const ComboRow& row : kCombos)
    if (row.effect == e) return row;
  return kCombos[0];
}
constexpr SwapEffect EffectOf(bool bomb1, bool bomb2, bool clearer1, bool clearer2) {
  if (bomb1 != bomb2) return SwapEffect::ColorBomb;
  if (bomb1 && bomb2) return SwapEffect::ClearAll;
  if (clearer1 && clearer2) return SwapEffect::ThreeLines;
  return SwapEffect::None;
}

/// The hit effects played over the spheres of a clearing.
enum class Hit : uint8_t { StarHit, ElectroHit };

/// Overlays and what they do to the sphere on their cell.
enum class OverlayKind : uint8_t { Ice, Trap };
struct OverlayRow {
  OverlayKind kind;
  const char* cell;       ///< the level file's and the goals' name of it ("Glass", "Trap")
  bool blocksSwaps;       ///< no swap starts or ends on its cell
  bool holdsSphere;       ///< its sphere does not fall, and carries those above
  bool keptInCascades;    ///< a cascade passes over its sphere: neither cleared nor counted
  bool leftOutOfLines;    ///< its sphere drops out of a line the swap did not make
  bool breaksInCascades;  ///< a cascade's clearing breaks it too (the player's move always does)
  int picture;            ///< the goal picture after the six colours
  // Its log lines while a clearing looks at it ("" for none).
  const char* looked;  ///< for every entry, present or not
  const char* lookedPresent;
  const char* broken;
};
inline constexpr std::array<OverlayRow, 2> kOverlays = {{
    {OverlayKind::Ice, "Glass", false, false, false, false, true, 6, "inside iceballs loop",
     "inside iceballs loop2", "ice ball destroyed"},
    {OverlayKind::Trap, "Trap", true, true, true, true, false, 7, "", "", ""},
}};
inline constexpr size_t kOverlayKinds = kOverlays.size();
constexpr const OverlayRow& RowOf(OverlayKind k) { return kOverlays[static_cast<size_t>(k)]; }
constexpr uint8_t BitOf(OverlayKind k) { return static_cast<uint8_t>(1u << static_cast<unsigned>(k)); }
/// Whether an overlay of `kinds` (a bit each, BitOf) does what `does` names in its row: what
/// a cell's overlays together block (`&OverlayRow::blocksSwaps`, say).
constexpr bool AnyOverlay(uint8_t kinds, bool OverlayRow::*does) {
  for (const OverlayRow& row : kOverlays)
    if ((kinds & BitOf(row.kind)) && row.*does) return true;
  return false;
}
/// The overlay a level file's or a goal's cell names, if any.
constexpr bool OverlayNamed(std::string_view cell, OverlayKind& kind) {
  for (const OverlayRow& row : kOverlays)
    if (cell == row.cell) {
      kind = row.kind;
      return true;
    }
  return false;
}

}  // namespace spindle::rules
