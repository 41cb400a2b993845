#pragma once
// The one line finder. A run is a stretch of cells with equal keys (tags, or whatever a caller
// compares); a cell without one ends a run. Rings close between the last tower and tower 0, so
// a ring is walked twice: once along it, and once for the run across that seam (the last
// tower's cell, then the towers from 0 up, then from the second last down, while the key holds).
// A run across the seam thus counts as a line of its own beside the parts the first walk found.
// Towers do not close. Every check of the game finds its lines here: the turn's, the start
// grid's, the deal's and the reshuffle's, the hint's and the bots'.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace spindle::rules {

/// The shortest run that makes a line.
inline constexpr int kLineLength = 3;

/// Hands every run of `shortest` or more cells along one line to `onRun(positions)` in walking
/// order: the runs of the walk along it, then (for a ring) the run across the seam. `key(i)` is
/// the key of position i, negative for an empty cell. `run` is scratch space.
template <class Key, class OnRun>
void ForEachRun(int length, bool ring, Key&& key, OnRun&& onRun, std::vector<int>& run,
                int shortest = kLineLength) {
  const int kLine = std::max(shortest, 1);
  // Each position's key is read once; a line of a board's size keeps them on the stack.
  constexpr int kInline = 64;
  int inlineKeys[kInline];
  std::vector<int> longKeys;
  int* keys = inlineKeys;
  if (length > kInline) {
    longKeys.resize(static_cast<size_t>(length));
    keys = longKeys.data();
  }
  for (int i = 0; i < length; ++i) keys[i] = key(i);
  // Most lines hold no run long enough, told at once from where neighbours are equal: bit i is
  // set when position i carries on the run of i - 1, and a run of n wants n - 1 bits in a row.
  bool mayRun = true;
  if (length <= 64 && kLine >= 2) {
    uint64_t same = 0;
    for (int i = 1; i < length; ++i)
      same |= static_cast<uint64_t>((keys[i] == keys[i - 1]) & (keys[i] >= 0)) << i;
    uint64_t runs = same;
    for (int n = 2; n < kLine; ++n) runs &= same >> (n - 1);
    mayRun = runs != 0;
  }
  // A run is a stretch [start, end) of one key; a stretch of empty cells is none. Only a run
  // long enough is handed on, its positions written out.
  for (int start = 0, end = 0; mayRun && start < length; start = end) {
    const int k = keys[start];
    for (end = start + 1; end < length && keys[end] == k; ++end) {
    }
    if (k < 0 || end - start < kLine) continue;
    run.clear();
    for (int p = start; p < end; ++p) run.push_back(p);
    onRun(run);
  }
  if (!ring || length < 1) return;
  const int last = keys[length - 1], first = keys[0];
  if (last < 0 || first < 0 || last != first) return;
  run.assign(1, length - 1);
  auto joins = [&run](int i) { return std::find(run.begin(), run.end(), i) == run.end(); };
  for (int i = 0; i < length && keys[i] == last && joins(i); ++i) run.push_back(i);
  for (int i = length - 2; i >= 0 && keys[i] == first && joins(i); --i) run.push_back(i);
  if (static_cast<int>(run.size()) >= kLine) onRun(run);
}

/// A board's lines: every ring from row 0 up, then every tower from 0 on. `key(row, col)`;
/// `onRun(positions, isRing, index)` gets positions along the line (towers of a ring, rows of
/// a tower).
template <class Key, class OnRun>
void ForEachLine(int towers, int rows, Key&& key, OnRun&& onRun, std::vector<int>& run) {
  for (int r = 0; r < rows; ++r)
    ForEachRun(
        towers, true, [&](int c) { return key(r, c); }, [&](const std::vector<int>& p) { onRun(p, true, r); },
        run);
  for (int c = 0; c < towers; ++c)
    ForEachRun(
        rows, false, [&](int r) { return key(r, c); }, [&](const std::vector<int>& p) { onRun(p, false, c); },
        run);
}

/// Whether position `at` of one line, holding `k`, stands in a run of a line's length or more,
/// given the keys of the other positions (what `at` holds now is not looked at): the same answer
/// as a walk of ForEachRun, read off the equal keys next to it. A ring closes across its seam
/// (no position counted twice on a short ring), a tower does not.
template <class Key>
bool StandsInRun(int length, bool ring, int at, int k, Key&& key) {
  if (k < 0 || length <= 0) return false;
  static_assert(kLineLength == 3, "the two positions on either side decide a line of three");
  if (!ring || length >= 5) {
    // The two positions on each side, each read once (a tower's end reads as unequal), and no
    // position twice (a ring of five or more).
    auto equal = [&](int i) -> bool {
      if (ring) return key(i < 0 ? i + length : i >= length ? i - length : i) == k;
      // No branch on where the tower ends: a position past it reads the end, and counts as unequal.
      const bool inside = static_cast<unsigned>(i) < static_cast<unsigned>(length);
      return inside & (key(inside ? i : i < 0 ? 0 : length - 1) == k);
    };
    const bool l1 = equal(at - 1), l2 = equal(at - 2), r1 = equal(at + 1), r2 = equal(at + 2);
    return (l1 & l2) | (l1 & r1) | (r1 & r2);
  }
  constexpr int kNeeded = kLineLength - 1;  // equal positions beside it
  int equal = 0, seen = 1;
  auto wrap = [&](int i) { return i < 0 ? i + length : i >= length ? i - length : i; };
  auto inside = [&](int i) { return ring ? seen < length : i >= 0 && i < length; };
  for (int i = at - 1; inside(i) && equal < kNeeded && key(wrap(i)) == k; --i, ++seen) ++equal;
  for (int i = at + 1; inside(i) && equal < kNeeded && key(wrap(i)) == k; ++i, ++seen) ++equal;
  return equal >= kNeeded;
}

/// Whether a cell holding `k` would stand in a line along its ring or up its tower, given the
/// keys around it (what the cell itself holds now is not looked at).
template <class Key>
bool MakesLineAt(int towers, int rows, int row, int col, int k, Key&& key) {
  return StandsInRun(rows, false, row, k, [&](int r) { return key(r, col); }) ||
         StandsInRun(towers, true, col, k, [&](int c) { return key(row, c); });
}

/// For a ring of keys read as a closed loop, how many of the next two positions after each one
/// carry its key without a break (0 to 2; never itself again on a loop of fewer than three).
std::vector<int> EqualNeighboursAhead(const std::vector<int>& keys);

}  // namespace spindle::rules
