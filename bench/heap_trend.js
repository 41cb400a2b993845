// The memory verdict of bench/web_size_startup.sh: does the game's heap grow while it plays?
//
// The heap is read with the board cleared (see the script). A reading is the heap the game
// keeps plus whatever a round's own lists still hold at that moment: that part only ever adds,
// and it jumps by tens of KB from one round to the next by chance. The storage of the game
// reaches its working size in steps over the first rounds, so only the later half of the
// readings is judged. It is cut in two, and each part is judged by its lowest reading, the
// heap the game keeps as that part saw it: a leak raises every reading, the lowest ones too,
// while the chance part raises only some. The heap grows when the later part's lowest reading
// stands higher than the earlier part's by more than `slopeGoal` bytes for each round between
// the two parts' starts.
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

/**
 * Judges heap readings (bytes, one per round of play, oldest first). Answers the judged
 * readings with their two parts' lowest readings (`floors`), the growth between them and the
 * growth allowed (`tolerance`: `slopeGoal` bytes per round between the parts' starts), and
 * `ok` when the growth is within it.
 */
function judgeHeap(readings, { slopeGoal = 1024 } = {}) {
  if (readings.length < 6) throw new Error(`the heap verdict needs at least 6 readings, not ${readings.length}`);
  const judged = readings.slice(Math.floor(readings.length / 2));
  const half = Math.floor(judged.length / 2);
  const earlier = judged.slice(0, half), later = judged.slice(half);
  const floors = { earlier: Math.min(...earlier), later: Math.min(...later) };
  const growth = floors.later - floors.earlier;
  const rounds = earlier.length;  // from the earlier part's start to the later part's
  const tolerance = slopeGoal * rounds;
  return { judged, floors, growth, rounds, perRound: growth / rounds, tolerance, ok: growth <= tolerance };
}

module.exports = { judgeHeap, spread, median };
