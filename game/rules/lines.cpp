#include "game/rules/lines.h"

namespace spindle::rules {

std::vector<int> EqualNeighboursAhead(const std::vector<int>& keys) {
  const int n = static_cast<int>(keys.size());
  std::vector<int> ahead(keys.size(), 0);
  if (n == 0) return ahead;
  // The runs along the loop, then whether the one across the seam joins the last to the first.
  std::vector<std::pair<int, int>> runs;  // first position, length
  bool seam = false;
  std::vector<int> scratch;
  int walked = 0;
  ForEachRun(
      n, true, [&](int i) { return keys[static_cast<size_t>(i)]; },
      [&](const std::vector<int>& p) {
        if (walked < n) {
          runs.emplace_back(p.front(), static_cast<int>(p.size()));
          walked += static_cast<int>(p.size());
        } else {
          seam = true;
        }
      },
      scratch, 1);
  const bool whole = runs.size() == 1 && runs.front().second == n;
  for (size_t k = 0; k < runs.size(); ++k) {
    const auto [first, length] = runs[k];
    for (int j = 0; j < length; ++j) {
      int left = length - 1 - j;  // equal cells after this one within its run
      if (whole)
        left = n - 1;
      else if (seam && k + 1 == runs.size())
        left += runs.front().second;  // the run goes on across the seam
      ahead[static_cast<size_t>(first + j)] = std::min({left, 2, n - 1});
    }
  }
  return ahead;
}

}  // namespace spindle::rules
