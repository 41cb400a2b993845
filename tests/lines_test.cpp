// The line finder: runs along rings (across the seam) and towers, and the cell-by-cell question
// the deal and the move finder ask of it.
#include "game/rules/lines.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/services.h"

namespace spindle::rules {
namespace {

struct Grid {
  int towers, rows;
  std::vector<int> keys;  // by col * rows + row; negative is an empty cell
  int at(int r, int c) const { return keys[static_cast<size_t>(c * rows + r)]; }
};

/// Every cell some run of ForEachLine passes through, as {row, col}.
std::set<std::pair<int, int>> CellsInLines(const Grid& g) {
  std::set<std::pair<int, int>> cells;
  std::vector<int> run;
  ForEachLine(
      g.towers, g.rows, [&](int r, int c) { return g.at(r, c); },
      [&](const std::vector<int>& p, bool ring, int index) {
        for (int i : p) cells.insert(ring ? std::pair(index, i) : std::pair(i, index));
      },
      run);
  return cells;
}

TEST(LineFinder, RingRunsCrossTheSeamAndTowerRunsDoNot) {
  // One ring of eight: the last two and the first one make a line across the seam.
  std::vector<std::vector<int>> found;
  std::vector<int> run;
  const std::vector<int> ring = {1, 2, 3, 4, 2, 3, 1, 1};
  ForEachRun(
      8, true, [&](int i) { return ring[static_cast<size_t>(i)]; },
      [&](const std::vector<int>& p) { found.push_back(p); }, run);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (std::vector<int>{7, 0, 6}));
  found.clear();
  ForEachRun(
      8, false, [&](int i) { return ring[static_cast<size_t>(i)]; },
      [&](const std::vector<int>& p) { found.push_back(p); }, run);
  EXPECT_TRUE(found.empty());
}

TEST(LineFinder, AnEmptyCellBreaksARunAndAWholeRingIsOneLineEachWay) {
  std::vector<std::vector<int>> found;
  std::vector<int> run;
  const std::vector<int> broken = {5, 5, -1, 5, 5, 5};
  ForEachRun(
      6, false, [&](int i) { return broken[static_cast<size_t>(i)]; },
      [&](const std::vector<int>& p) { found.push_back(p); }, run);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (std::vector<int>{3, 4, 5}));
  found.clear();
  ForEachRun(
      4, true, [](int) { return 2; }, [&](const std::vector<int>& p) { found.push_back(p); }, run);
  ASSERT_EQ(found.size(), 2u);  // the walk along it, then the run across the seam
  EXPECT_EQ(found[0].size(), 4u);
  EXPECT_EQ(found[1].size(), 4u);
}

// A line of a board's size keeps its keys on the stack and is told at once when it has no run; a
// longer one is walked in full. Both hand on the same runs, the seam's last.
TEST(LineFinder, ALongLineGivesTheRunsAShortOneGives) {
  for (const int length : {10, 70}) {
    std::vector<int> keys(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) keys[static_cast<size_t>(i)] = i % 2;
    const int at = length - 6;  // a run of three, then one of two, then the seam's
    for (int i = at; i < at + 3; ++i) keys[static_cast<size_t>(i)] = 7;
    keys[static_cast<size_t>(length - 2)] = -1;
    for (const int i : {length - 1, 0, 1}) keys[static_cast<size_t>(i)] = 5;
    std::vector<std::vector<int>> found;
    std::vector<int> run;
    ForEachRun(
        length, true, [&](int i) { return keys[static_cast<size_t>(i)]; },
        [&](const std::vector<int>& p) { found.push_back(p); }, run);
    ASSERT_EQ(found.size(), 2u) << length;
    EXPECT_EQ(found[0], (std::vector<int>{at, at + 1, at + 2})) << length;
    EXPECT_EQ(found[1], (std::vector<int>{length - 1, 0, 1})) << length;
  }
}

// The cell-by-cell question must give the walk's own answer: on random boards of several
// shapes (short rings included), a cell stands in a line by MakesLineAt exactly when a walk
// of the board with that cell's key passes through it.
TEST(LineFinder, MakesLineAtAgreesWithTheWalkOnRandomBoards) {
  Random random(11);
  for (const auto& [towers, rows] : {std::pair(8, 11), std::pair(3, 5), std::pair(4, 4), std::pair(2, 6),
                                     std::pair(1, 4), std::pair(5, 3)}) {
    for (int trial = 0; trial < 300; ++trial) {
      Grid g{towers, rows, std::vector<int>(static_cast<size_t>(towers * rows))};
      for (int& k : g.keys) k = random.Range(4) - (trial % 5 == 0 ? 1 : 0);  // a few empty cells
      const int row = random.Range(rows), col = random.Range(towers), k = random.Range(3);
      Grid with = g;
      with.keys[static_cast<size_t>(col * rows + row)] = k;
      const bool walk = CellsInLines(with).count({row, col}) > 0;
      const bool asked = MakesLineAt(towers, rows, row, col, k, [&](int r, int c) { return g.at(r, c); });
      ASSERT_EQ(asked, walk) << towers << "x" << rows << " trial " << trial << " cell " << row << "," << col;
    }
  }
}

}  // namespace
}  // namespace spindle::rules
