#pragma once
// The board as the rules see it: a ring of towers, each a list of spheres in the order the
// tower holds them (bottom first at rest), every sphere filed under a cell (row, col), and the
// overlays (ice balls, trap cells) lying on cells. A sphere or overlay taken off stays where it
// is, marked, until the end of the frame (Flush), as a scene object waits for its frame's end.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/rules/kinds.h"
#include "game/rules/tags.h"

namespace spindle::rules {

/// A sphere's number: never given twice in one game; 0 is none.
using SphereId = uint64_t;
inline constexpr SphereId kNoSphere = 0;

/// Where a sphere stands in its tower when it is not moving: the slot of a row (creation
/// height counts on from the top row), or kMoving while it slides, falls or swaps.
inline constexpr int kMoving = -1000;

// Laid out as a small record: a copy of the board copies every one.
struct Sphere {
  SphereId id = kNoSphere;
  int row = 0, col = 0;  ///< the cell it is filed under (written through the board's Refile)
  int slot = 0;          ///< where it stands (see kMoving)
  int tower = 0;         ///< the tower whose list holds it
  TagId tag = kNoTag;
  Special special = Special::None;  ///< what it does when it goes (a line clearer's kind)
  bool clearsRing =
      false;  ///< `isHorizontal`: a line clearer of its ring (also kept on a plain ball a level marks so)
  bool presetLook = false;  ///< a level ball with the line-clearer look but plain rules
  Made made = Made::Plain;  ///< the template it was made from
  bool removing = false;    ///< taken off; gone at the end of the frame
  bool lineClearer() const { return special == Special::RingClearer || special == Special::TowerClearer; }
};
static_assert(sizeof(Sphere) <= 32, "a sphere's record stays small");

struct Overlay {
  OverlayKind kind = OverlayKind::Ice;
  int row = 0, col = 0;
  bool present = true;           ///< not broken (a broken one stays in its list, as its place is kept)
  bool removing = false;         ///< broken in this frame
  SphereId carrier = kNoSphere;  ///< the sphere it rides on until it is detached
};

class Board {
 public:
  Board(int towers, int rows);
  int towers() const { return static_cast<int>(towers_.size()); }
  int rows() const { return rows_; }

  // ---- spheres ----
  /// A new sphere as the last of tower `col`'s list (nothing when there is no such tower).
  Sphere* Make(Made made, TagId tag, int col, int row, int slot);
  /// The sphere of this number, or null once it is gone (flushed); one being removed is still there.
  Sphere* Get(SphereId id) {
    const uint32_t index = SlotOf(id);
    if (id == kNoSphere || index >= slots_.size() || slots_[index].sphere.id != id) return nullptr;
    return &slots_[index].sphere;
  }
  const Sphere* Get(SphereId id) const { return const_cast<Board*>(this)->Get(id); }
  /// A small number for each sphere on the board, below `slotCount()` (a sphere gone frees its
  /// number for a later one): for per-sphere marks kept in a plain array.
  static uint32_t SlotOf(SphereId id) { return static_cast<uint32_t>(id & 0xFFFFu); }
  size_t slotCount() const { return slots_.size(); }
  /// The sphere of a number a tower's list holds (such a number is always on the board).
  Sphere& In(SphereId id) { return slots_[SlotOf(id)].sphere; }
  const Sphere& In(SphereId id) const { return slots_[SlotOf(id)].sphere; }
  /// Files a sphere under another cell.
  void Refile(Sphere& s, int row, int col) {
    if (s.row == row && s.col == col) return;
    s.row = row;
    s.col = col;
    distinct_ = false;
    Unsorted(s.tower);
  }
  /// Two spheres trade cells (no two spheres share a cell that did not before).
  void SwapCells(Sphere& a, Sphere& b) {
    std::swap(a.row, b.row);
    std::swap(a.col, b.col);
    Unsorted(a.tower);
    Unsorted(b.tower);
  }
  /// No two spheres of the towers' lists are filed under one cell, as far as the board knows: a
  /// duplicate sweep that found none says so, and a sphere made or filed elsewhere since unsays it.
  bool cellsDistinct() const { return distinct_; }
  void SetCellsDistinct() { distinct_ = true; }
  /// Marks a sphere to go at the end of the frame, with the overlays riding on it.
  void Remove(SphereId id);
  /// Tower `col`'s spheres in their order (empty for no such tower).
  const std::vector<SphereId>& Tower(int col) const {
    return col >= 0 && col < towers() ? towers_[static_cast<size_t>(col)] : kNoTower;
  }
  /// The sphere at position `index` of tower `col`, or kNoSphere.
  SphereId At(int col, int index) const;
  /// Moves a sphere to the end of tower `col`'s list (a scene object given a new parent); nothing
  /// when it is there already.
  void MoveToTower(SphereId id, int col) {
    const int from = col >= 0 && col < towers() ? TowerOf(id) : col;
    if (from != col && from >= 0) MoveOver(id, from, col);
  }
  /// Puts a sphere at `index` of its tower's list (clamped, as a sibling index is).
  void SetIndex(SphereId id, int index) {
    const int col = TowerOf(id);
    if (col < 0) return;
    const std::vector<SphereId>& t = towers_[static_cast<size_t>(col)];
    const int at = std::clamp(index, 0, static_cast<int>(t.size()) - 1);
    if (t[static_cast<size_t>(at)] != id) MoveWithin(id, col, at);
  }
  /// The tower whose list holds the sphere, or -1.
  int TowerOf(SphereId id) const {
    const Sphere* s = Get(id);
    return s ? s->tower : -1;
  }
  /// Sorts a tower's list by row, keeping the order of equal rows; false when it was in order
  /// (known at once when nothing in it changed since it was last sorted).
  bool SortTower(int col) {
    return col >= 0 && col < towers() && unsorted_[static_cast<size_t>(col)] && SortUnsorted(col);
  }
  /// The first sphere of tower `col`'s list filed under `row` (whatever its own col), or null.
  const Sphere* FiledInTower(int col, int row) const;
  /// The first sphere filed under (row, col) in any tower, towers in order, that is not being removed.
  const Sphere* FiledAt(int row, int col) const;

  // ---- overlays ----
  /// The overlays of one kind, in the order the level laid them (a broken one keeps its place).
  std::vector<Overlay>& overlays(OverlayKind kind) { return overlays_[static_cast<size_t>(kind)]; }
  const std::vector<Overlay>& overlays(OverlayKind kind) const {
    return overlays_[static_cast<size_t>(kind)];
  }
  /// The kinds of overlay still lying on (row, col), a bit each (BitOf); one broken in this frame
  /// still lies there.
  uint8_t OverlaysAt(int row, int col) const {
    for (const std::vector<Overlay>& list : overlays_)
      if (!list.empty()) return OverlaysListedAt(row, col);
    return 0;  // most boards hold none
  }
  /// The overlays on the sphere's cell hold it: it does not fall, and carries those above.
  bool Held(const Sphere& s) const { return AnyOverlay(OverlaysAt(s.row, s.col), &OverlayRow::holdsSphere); }
  void RemoveOverlay(OverlayKind kind, size_t index);

  // ---- the end of a frame ----
  /// Takes what was removed off the board for good.
  void Flush();
  bool flushPending() const { return flushPending_; }
  /// Everything off the board at once (a fresh game on the same board).
  void Clear();

  /// The tag texts of this game.
  TagTable tags;

 private:
  /// A sphere's place; a free one holds the number kNoSphere.
  struct Slot {
    Sphere sphere;
  };
  static const std::vector<SphereId> kNoTower;
  int rows_;
  std::vector<std::vector<SphereId>> towers_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  uint64_t serial_ = 0;
  std::array<std::vector<Overlay>, kOverlayKinds> overlays_;
  bool flushPending_ = false;
  bool distinct_ = false;
  /// A tower whose list or rows changed since it was last found in row order.
  std::vector<char> unsorted_;
  // The slow halves of the questions and moves above, for the cases that have work to do.
  uint8_t OverlaysListedAt(int row, int col) const;
  void MoveOver(SphereId id, int from, int col);
  void MoveWithin(SphereId id, int col, int at);
  bool SortUnsorted(int col);
  void Unsorted(int col) {
    if (col >= 0 && col < towers()) unsorted_[static_cast<size_t>(col)] = 1;
  }
};

}  // namespace spindle::rules
