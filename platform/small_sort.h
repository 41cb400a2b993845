#pragma once
// Sorting short lists (a tower's dozen spheres, a frame's few due calls or touches): an
// insertion sort, stable, with none of a general sort's code for long lists.
#include <iterator>
#include <utility>

namespace spindle {

/// Sorts [first, last) by `less`, keeping the order of equal elements; whether anything moved.
template <class It, class Less>
bool SortShort(It first, It last, Less less) {
  bool moved = false;
  for (It i = first; i != last; ++i) {
    auto value = std::move(*i);
    It j = i;
    for (; j != first && less(value, *std::prev(j)); --j) *j = std::move(*std::prev(j));
    moved = moved || j != i;
    *j = std::move(value);
  }
  return moved;
}

}  // namespace spindle
