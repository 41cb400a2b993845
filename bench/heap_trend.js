// The memory verdict of bench/web_size_startup.sh: does the game's heap grow while it plays?
//
// The heap is read with the board cleared (see the script): the board itself makes readings
// jump by tens of KB from one fresh board to the next, while an empty one reads the same
// each time once the game's buffers have reached their working size. That takes some rounds,
// in steps (a list's storage doubling), so only the later half of the readings is judged:
// its growth from first to last, and the median of the slopes between every two of them
// (Theil–Sen), which one late step moves little and a steady leak moves in every pair.
"use strict";

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  if (!s.length) return NaN;
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

/** Median, lowest, highest and the quartiles of `xs`. */
function spread(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const at = (q) => {
    const i = (s.length - 1) * q, lo = Math.floor(i), hi = Math.ceil(i);
    return s[lo] + (s[hi] - s[lo]) * (i - lo);
  };
  return { median: median(s), min: s[0], max: s[s.length - 1], q1: at(0.25), q3: at(0.75) };
}

/** Slopes between every two readings (per round), and their median. */
function theilSen(ys) {
  const slopes = [];
  for (let i = 0; i < ys.length; ++i)
    for (let j = i + 1; j < ys.length; ++j) slopes.push((ys[j] - ys[i]) / (j - i));
  return { slope: median(slopes), slopes };
}

/**
 * Judges heap readings (bytes, one per round of play, oldest first). Passes when the later
 * half grows by at most `slopeGoal` bytes per round (Theil–Sen) and by at most `growthGoal`
 * bytes from its first reading to its last.
 */
function judgeHeap(readings, { slopeGoal = 1024, growthGoal = 4096 } = {}) {
  if (readings.length < 6) throw new Error(`the heap verdict needs at least 6 readings, not ${readings.length}`);
  const judged = readings.slice(Math.floor(readings.length / 2));
  const { slope, slopes } = theilSen(judged);
  const growth = judged[judged.length - 1] - judged[0];
  return { slope, slopes: spread(slopes), growth, judged, ok: slope <= slopeGoal && growth <= growthGoal };
}

module.exports = { judgeHeap, theilSen, spread, median };
