// The memory verdict of bench/web_size_startup.sh: does the game's heap grow while it plays?
//
// A reading is taken after each round with the board cleared at rest, once the game has given
// back the storage it keeps for reuse (see spindle_memory_bytes in the page). What is left still
// takes its working size in steps: a list's storage doubles in the round that first needs more,
// the high-score table fills, the allocator splits a block. Such a step comes in a few rounds,
// ever more rarely, and may be of any size; a leak adds in every round.
//
// So the readings after the first quarter are judged by the rise of a typical round: the
// median of the rounds' rises must be within `slopeGoal` bytes. A round's rise is how far the
// heap's floor from that round on (the lowest reading from it to the end) stands above the
// floor from the round before: what one reading holds for the moment and a later one no longer
// does raises no floor, and the median leaves out the few rounds with a step. Growth in fewer
// than half of the judged rounds passes, as a step would (the floor's whole growth is shown
// beside the verdict); so does a leak hidden under readings that hold something for the moment
// in most rounds, which the script's readings do not.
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
 * Judges heap readings (bytes, one per round of play, oldest first). Answers the `judged`
 * readings, their `floors` (for each, the lowest reading from it on), the `rises` of the floor
 * from round to round, their median `perRound`, the floor's `growth` over the judged rounds,
 * the `tolerance` per round (`slopeGoal`), and `ok` when the median rise is within it.
 */
function judgeHeap(readings, { slopeGoal = 1024 } = {}) {
  if (readings.length < 6) throw new Error(`the heap verdict needs at least 6 readings, not ${readings.length}`);
  const judged = readings.slice(Math.floor(readings.length / 4));
  const floors = [...judged];
  for (let i = floors.length - 2; i >= 0; --i) floors[i] = Math.min(floors[i], floors[i + 1]);
  const rises = floors.slice(1).map((f, i) => f - floors[i]);
  return {
    judged, floors, rises, perRound: median(rises), growth: floors[floors.length - 1] - floors[0],
    rounds: rises.length, tolerance: slopeGoal, ok: median(rises) <= slopeGoal,
  };
}

module.exports = { judgeHeap, spread, median };
