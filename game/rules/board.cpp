#include "game/rules/board.h"

#include <algorithm>

#include "platform/small_sort.h"

namespace spindle::rules {

namespace {
constexpr unsigned kSlotBits = 16;
}  // namespace

const std::vector<SphereId> Board::kNoTower;

Board::Board(int towers, int rows)
    : rows_(std::max(rows, 0)),
      towers_(static_cast<size_t>(std::max(towers, 0))),
      unsorted_(static_cast<size_t>(std::max(towers, 0)), 0) {}

Sphere* Board::Make(Made made, TagId tag, int col, int row, int slot) {
  if (col < 0 || col >= towers()) return nullptr;
  uint32_t index = 0;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  s.sphere = Sphere{};
  s.sphere.id = (++serial_ << kSlotBits) | index;
  s.sphere.made = made;
  s.sphere.tag = tag;
  s.sphere.row = row;
  s.sphere.col = col;
  s.sphere.slot = slot;
  s.sphere.tower = col;
  towers_[static_cast<size_t>(col)].push_back(s.sphere.id);
  distinct_ = false;
  Unsorted(col);
  return &s.sphere;
}

void Board::Remove(SphereId id) {
  Sphere* s = Get(id);
  if (!s || s->removing) return;
  s->removing = true;
  flushPending_ = true;
}

SphereId Board::At(int col, int index) const {
  const std::vector<SphereId>& t = Tower(col);
  return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<size_t>(index)] : kNoSphere;
}

void Board::MoveOver(SphereId id, int from, int col) {
  std::vector<SphereId>& old = towers_[static_cast<size_t>(from)];
  old.erase(std::find(old.begin(), old.end(), id));
  towers_[static_cast<size_t>(col)].push_back(id);
  Get(id)->tower = col;
  Unsorted(from);
  Unsorted(col);
}

void Board::MoveWithin(SphereId id, int col, int at) {
  std::vector<SphereId>& t = towers_[static_cast<size_t>(col)];
  const auto to = t.begin() + at;
  // It moves there; the others between keep their order.
  auto from = std::find(t.begin(), t.end(), id);
  Unsorted(col);
  for (; from < to; ++from) *from = *(from + 1);
  for (; from > to; --from) *from = *(from - 1);
  *to = id;
}

bool Board::SortUnsorted(int col) {
  unsorted_[static_cast<size_t>(col)] = 0;
  std::vector<SphereId>& t = towers_[static_cast<size_t>(col)];
  return SortShort(t.begin(), t.end(), [this](SphereId a, SphereId b) { return In(a).row < In(b).row; });
}

const Sphere* Board::FiledInTower(int col, int row) const {
  for (SphereId id : Tower(col))
    if (const Sphere& s = In(id); s.row == row) return &s;
  return nullptr;
}

const Sphere* Board::FiledAt(int row, int col) const {
  for (const std::vector<SphereId>& t : towers_)
    for (SphereId id : t)
      if (const Sphere& s = In(id); s.row == row && s.col == col && !s.removing) return &s;
  return nullptr;
}

uint8_t Board::OverlaysListedAt(int row, int col) const {
  uint8_t kinds = 0;
  for (const OverlayRow& row_ : kOverlays)
    for (const Overlay& o : overlays(row_.kind))
      if (o.present && o.row == row && o.col == col) kinds |= BitOf(row_.kind);
  return kinds;
}

void Board::RemoveOverlay(OverlayKind kind, size_t index) {
  std::vector<Overlay>& list = overlays(kind);
  if (index >= list.size() || !list[index].present || list[index].removing) return;
  list[index].removing = true;
  flushPending_ = true;
}

void Board::Flush() {
  if (!flushPending_) return;
  flushPending_ = false;
  // Overlays go with their sphere, as a child goes with its parent.
  for (std::vector<Overlay>& list : overlays_)
    for (Overlay& o : list) {
      const Sphere* carrier = o.carrier != kNoSphere ? Get(o.carrier) : nullptr;
      if (o.removing || (carrier && carrier->removing)) {
        o.present = false;
        o.removing = false;
        o.carrier = kNoSphere;
      }
    }
  for (std::vector<SphereId>& t : towers_)
    t.erase(std::remove_if(t.begin(), t.end(),
                           [this](SphereId id) {
                             Slot& s = slots_[SlotOf(id)];
                             if (!s.sphere.removing) return false;
                             s.sphere.id = kNoSphere;
                             free_.push_back(SlotOf(id));
                             return true;
                           }),
            t.end());
}

void Board::Clear() {
  for (std::vector<SphereId>& t : towers_) t.clear();
  std::fill(unsorted_.begin(), unsorted_.end(), 0);
  for (Slot& s : slots_)
    if (s.sphere.id != kNoSphere) {
      s.sphere.id = kNoSphere;
      free_.push_back(static_cast<uint32_t>(&s - slots_.data()));
    }
  for (std::vector<Overlay>& list : overlays_) list.clear();
  flushPending_ = false;
  distinct_ = true;
}

}  // namespace spindle::rules
