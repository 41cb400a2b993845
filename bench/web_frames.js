// The figures of bench/web_frames.sh: what the page's frames cost a phone, for the game and,
// side by side in the same run, another build of it (today's). See the shell script for the goals.
"use strict";

const path = require("path");
const { launchBrowser, PHONE, frameProbe, dismissCards, option: opt } = require("../tests/browser/browser.js");
const { startServer } = require("../hosts/web/serve.js");
const { spread } = require("./heap_trend.js");

const GAME = path.resolve(opt("--game", path.join(__dirname, "../dist")));
const BASELINE = opt("--baseline", null) && path.resolve(opt("--baseline", null));
const TURNS = Math.max(1, Number(opt("--turns", "8")));
const LEVELS = Number(opt("--levels", "0"));  // the first this many levels; 0: all

const STATIC_SECONDS = 5;
const STATIC_GOAL = 1;  // frames drawn a second on a screen where nothing moves
const TRIANGLE_GOAL = 60000;
const BUFFER_GOAL = 2;  // drawing-buffer pixels per CSS pixel
const FRAME_BUDGET_MS = 1000 / 60;
const FRAME_SHARE_GOAL = 0.99;  // of a cascade's frames within the budget, with the CPU 6× slower
const CASCADE_THROTTLE = 6;
const TURN_MS = 3500;  // a swipe's turn to the board at rest, cascades and refills included
const OPENING_SECONDS = 4.5;  // a level's start to its board at rest and its input open
// The levels' boards are dealt from this seed (the page's own is the clock), so that each run
// counts the same pieces: a sphere, a cube and a star differ in triangles.
const BOARD_SEED = 2027;

const ms = (x) => `${x.toFixed(1)} ms`;
const share = (x) => `${(100 * x).toFixed(1)} %`;
const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : NaN;
};

class Page {
  static async open(browser, url) {
    const context = await browser.newContext(PHONE);
    await context.addInitScript(frameProbe);
    const page = await context.newPage();
    const p = new Page(context, page);
    p.cdp = await context.newCDPSession(page);
    await page.goto(url);
    await page.waitForFunction(() => window.spindle && (window.spindle.firstFrameAt || window.spindle.failed), null,
                               { timeout: 60000 });
    const failed = await page.evaluate(() => window.spindle.failed);
    if (failed) throw new Error(`${url}: ${failed}`);
    return p;
  }
  constructor(context, page) {
    this.context = context;
    this.page = page;
  }
  cmd(c) {
    return this.page.evaluate((x) => window.spindle.command(x), c);
  }
  wait(msecs) {
    return this.page.waitForTimeout(msecs);
  }
  /** The probe's frames from `since` (a page time) on. */
  frames(since = 0) {
    return this.page.evaluate((t) => window.__probe.frames.filter((f) => f[0] >= t), since);
  }
  /**
   * Runs `c` and answers the count of the probe's frames just after it, in the same task: the
   * frames from that index on (framesFrom) are the ones the page ran after the command. A page
   * time read by a second call could come after the frame that the command's change made.
   */
  cmdThenMark(c) {
    return this.page.evaluate((x) => {
      window.spindle.command(x);
      return window.__probe.frames.length;
    }, c);
  }
  framesFrom(index) {
    return this.page.evaluate((i) => window.__probe.frames.slice(i), index);
  }
  now() {
    return this.page.evaluate(() => performance.now());
  }
  async touch(type, point) {
    await this.cdp.send("Input.dispatchTouchEvent", {
      type,
      touchPoints: point ? [{ x: point.x, y: point.y, id: 1, radiusX: 2, radiusY: 2, force: 1 }] : [],
    });
  }
  /** Game screen pixels (origin bottom-left) → CSS pixels (origin top-left). */
  toCss([gx, gy]) {
    return this.page.evaluate(([x, y]) => {
      const r = document.getElementById("canvas").getBoundingClientRect();
      const w = Math.round(r.width * devicePixelRatio), h = Math.round(r.height * devicePixelRatio);
      return { x: r.left + (x * r.width) / w, y: r.top + ((h - y) * r.height) / h };
    }, [gx, gy]);
  }
  /** A finger drawn from `from` by (dx, dy) CSS pixels, a step every 20 ms. */
  async swipe(from, dx, dy, steps = 6) {
    await this.touch("touchStart", from);
    for (let i = 1; i <= steps; ++i) {
      await this.wait(20);
      await this.touch("touchMove", { x: from.x + (dx * i) / steps, y: from.y + (dy * i) / steps });
    }
    await this.touch("touchEnd", null);
  }
  close() {
    return this.context.close();
  }
}

/**
 * The first-time cards a level shows (what its ice, cages or goals ask) put away by their tap, as
 * a player would: the level waits under a card, its board still in its fall, and a level change
 * asked for meanwhile never gets past its fade.
 */
/**
 * Level `level` (from 0) started through the driver and brought to its board at rest, its cards
 * put away. Answers the probe's frame count at that moment (see cmdThenMark).
 */
async function openLevel(p, level) {
  await p.cmd({ cmd: "set", field: "level_id", value: level });
  await p.cmd({ cmd: "call", method: "ShowFade" });
  const mark = await p.cmdThenMark({ cmd: "advance", seconds: OPENING_SECONDS });
  if (!(await p.cmd({ cmd: "state", fields: ["screens"] })).screens.LevelCard) return mark;
  await dismissCards((c) => p.cmd(c));
  return p.cmdThenMark({ cmd: "advance", seconds: OPENING_SECONDS });  // the rest of the start
}

/** Frames drawn a second over STATIC_SECONDS on a screen reached by `reach`. */
async function drawnPerSecond(p, reach) {
  await reach();
  await p.wait(1500);  // the way there (a fade) over
  const since = await p.now();
  await p.wait(STATIC_SECONDS * 1000);
  const frames = await p.frames(since);
  return { perSecond: frames.filter((f) => f[2] > 0).length / STATIC_SECONDS, frames: frames.length };
}

async function staticScreens(browser, url) {
  const p = await Page.open(browser, url);
  try {
    const out = {};
    out.home = await drawnPerSecond(p, async () => {});
    out.levels = await drawnPerSecond(p, () => p.cmd({ cmd: "tap", name: "PlayButton" }));
    await p.cmd({ cmd: "tap_level", index: 0 });
    await p.page.waitForFunction(() => {  // its board up: its first card, or the level begun
      const st = window.spindle.command({ cmd: "state", fields: ["screens", "flags"] });
      return st.screens.LevelCard || st.flags.gameState;
    }, null, { timeout: 20000 });
    await dismissCards((c) => p.cmd(c));
    await p.wait(3500);
    out.pause = await drawnPerSecond(p, () => p.cmd({ cmd: "tap", name: "PauseButton" }));
    out.buffer = await p.page.evaluate(() => {
      const c = document.getElementById("canvas");
      return { ratio: c.width / c.clientWidth, multisampled: c.getContext("webgl2").getContextAttributes().antialias };
    });
    return out;
  } finally {
    await p.close();
  }
}

/** The most triangles of a drawn frame among `frames` (the probe's), or 0 when none drew. */
const mostDrawn = (frames) => Math.max(0, ...frames.filter((f) => f[2] > 0).map((f) => f[3]));

/**
 * Polls the game every 100 ms until `done(state)` (flags and screens), putting away the cards
 * that come up meanwhile; throws after `seconds`.
 */
async function playUntil(p, done, seconds, what) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const st = await p.cmd({ cmd: "state", fields: ["flags", "screens", "time"] });
    if (st.screens.LevelCard) await dismissCards((c) => p.cmd(c));
    else if (done(st)) return;
    if (Date.now() > until) throw new Error(`${what}: not done in ${seconds} s`);
    await p.wait(100);
  }
}

/**
 * A swipe that makes a line (the game's hint; the view turned first when it is round the back),
 * played by the page in real time to the board at rest. Answers the probe's frame count when the
 * swipe was made, or null when the board has no such swap.
 */
async function playHintedTurn(p) {
  for (let tries = 0; tries < 4; ++tries) {
    const hint = await p.cmd({ cmd: "hint" });
    if (hint.none) return null;
    if (!hint.visible) {
      await p.cmd({ cmd: "drag", from: [300, 300], to: [hint.orbit === "left" ? 900 : 100, 300], frames: 10 });
      await p.wait(800);
      continue;
    }
    const from = (await p.cmd({ cmd: "state", fields: ["time"] })).time;
    const mark = await p.cmdThenMark({ cmd: "swipe", row: hint.row, col: hint.col, dir: hint.dir });
    // The game's own seconds (a slow frame steps it at most 0.1 s), then whatever still clears.
    await playUntil(p, (st) => st.time - from >= TURN_MS / 1000 && !st.flags.inProcess, 60, "a turn's cascade");
    return mark;
  }
  return null;
}

/**
 * Each level as the page plays it in real time, from the same seed: the most triangles of a
 * drawn frame in its start (the fade, the board dealt and falling in, its first-time cards put
 * away, until input opens), of its board at rest (the first frame after the start always draws,
 * as the board differs from the frame on screen), and of a turn that clears spheres, cascades
 * and refills included.
 */
async function levelTriangles(browser, url) {
  const p = await Page.open(browser, url);
  try {
    await p.cmd({ cmd: "new", seed: BOARD_SEED });
    await p.cmd({ cmd: "advance", frames: 1 });  // its home screen up
    await p.cmd({ cmd: "tap", name: "PlayButton" });  // the level list knows the levels
    await p.cmd({ cmd: "advance", seconds: 0.5 });
    const listed = (await p.cmd({ cmd: "state", fields: ["levelStates"] })).levelStates.length;
    if (!listed) throw new Error("the level list shows no level");
    const levels = LEVELS > 0 ? Math.min(LEVELS, listed) : listed;
    const start = [], rest = [], turn = [];
    for (let level = 0; level < levels; ++level) {
      await p.cmd({ cmd: "set", field: "level_id", value: level });
      const from = (await p.cmd({ cmd: "state", fields: ["time"] })).time;
      const began = await p.cmdThenMark({ cmd: "call", method: "ShowFade" });
      // The game's own seconds (they stand still under a card; a slow frame steps at most 0.1 s).
      await playUntil(p, (st) => st.time - from >= OPENING_SECONDS, 120, `level ${level + 1}'s start`);
      const atRest = await p.cmdThenMark({ cmd: "state", fields: ["frame"] });
      await p.wait(400);
      const restFrames = await p.framesFrom(atRest);
      if (!restFrames.some((f) => f[2] > 0)) throw new Error(`level ${level + 1}: no frame drew its board at rest`);
      start.push(mostDrawn((await p.framesFrom(began)).slice(0, atRest - began)));
      rest.push(mostDrawn(restFrames));
      const played = await playHintedTurn(p);
      turn.push(played === null ? 0 : mostDrawn(await p.framesFrom(played)));
    }
    const summary = (xs) => ({
      each: xs, most: Math.max(...xs), median: spread(xs).median, worst: xs.indexOf(Math.max(...xs)) + 1,
      over: xs.filter((t) => t >= TRIANGLE_GOAL).length,
    });
    return { levels, start: summary(start), rest: summary(rest), turn: summary(turn) };
  } finally {
    await p.close();
  }
}

/**
 * The page's thread's time in each frame of a trace: the whole task that runs the frame's
 * animation-frame callbacks (the game's step and drawing, then the browser's style, layout,
 * paint and commit for it), on the thread that runs them.
 */
function frameTasks(trace) {
  const events = JSON.parse(trace.toString()).traceEvents;
  const fired = events.filter((e) => e.name === "FireAnimationFrame" && e.ph === "X");
  if (!fired.length) return [];
  const { pid, tid } = fired[0];
  const tasks = events.filter((e) => e.name === "ThreadControllerImpl::RunTask" && e.ph === "X" && e.pid === pid && e.tid === tid);
  const out = new Map();
  for (const f of fired) {
    if (f.pid !== pid || f.tid !== tid) continue;
    const task = tasks.find((t) => t.ts <= f.ts && t.ts + t.dur >= f.ts + f.dur);
    if (task) out.set(task.ts, task.dur / 1000);
  }
  return [...out.values()];
}

/**
 * Level 1 played by touch with the CPU CASCADE_THROTTLE times slower: a swipe that makes a line
 * (the game's own hint), then its turn to the board at rest, TURNS times. Answers every frame of
 * those turns (its script time and triangles) and the page's thread's time in each frame.
 */
async function cascades(browser, url) {
  const p = await Page.open(browser, url);
  try {
    await openLevel(p, 0);
    await p.wait(500);
    await p.cdp.send("Emulation.setCPUThrottlingRate", { rate: CASCADE_THROTTLE });
    await browser.startTracing(p.page, { categories: ["devtools.timeline", "toplevel"] });
    const frames = [];
    let turns = 0, cleared = 0;
    for (let t = 0; t < TURNS * 3 && turns < TURNS; ++t) {
      const hint = await p.cmd({ cmd: "hint" });
      if (hint.none) break;
      if (!hint.visible) {  // round the back: the driver turns the view
        await p.cmd({ cmd: "drag", from: [300, 300], to: [hint.orbit === "left" ? 900 : 100, 300], frames: 10 });
        await p.wait(1000);
        continue;
      }
      const before = (await p.cmd({ cmd: "state", fields: ["currentPoints"] })).currentPoints;
      const at = await p.cmd({ cmd: "locate", row: hint.row, col: hint.col });
      if (!at.center || !at.visible) {  // the board not at rest yet: ask again in a moment
        await p.wait(500);
        continue;
      }
      const d = { up: [0, -45], down: [0, 45], left: [-45, 0], right: [45, 0] }[hint.dir];
      const since = await p.now();
      await p.swipe(await p.toCss(at.center), d[0], d[1]);
      await p.wait(TURN_MS);
      frames.push(...(await p.frames(since)));
      const st = await p.cmd({ cmd: "state", fields: ["flags", "currentPoints"] });
      ++turns;
      if (st.currentPoints > before) ++cleared;
      if (!st.flags.gameState) break;
    }
    const tasks = frameTasks(await browser.stopTracing());
    await p.cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    return { frames, tasks, turns, cleared };
  } finally {
    await p.close();
  }
}

async function measure(browser, url) {
  const screens = await staticScreens(browser, url);
  const levels = await levelTriangles(browser, url);
  const play = await cascades(browser, url);
  const scripts = play.frames.map((f) => f[1]), tasks = play.tasks;
  const drawnTriangles = play.frames.filter((f) => f[2] > 0).map((f) => f[3]);
  const figures = (times) => ({
    within: times.filter((t) => t <= FRAME_BUDGET_MS).length / Math.max(1, times.length),
    p50: quantile(times, 0.5), p99: quantile(times, 0.99), worst: Math.max(...times), count: times.length,
  });
  return {
    screens, levels, play, script: figures(scripts), thread: figures(tasks),
    trianglesMost: Math.max(...drawnTriangles), trianglesMedian: spread(drawnTriangles).median,
  };
}

async function main() {
  const builds = [["this build", GAME]];
  if (BASELINE) builds.push(["the other build", BASELINE]);
  const servers = [];
  const browser = await launchBrowser();
  const results = [];
  try {
    for (const [name, dir] of builds) {
      const served = await startServer({ dir, port: 0 });
      servers.push(served);
      results.push([name, await measure(browser, served.url)]);
    }
  } finally {
    await browser.close();
    for (const s of servers) s.server.close();
  }
  const row = (label, show) => console.log(`  ${label.padEnd(52)} ${results.map(([, r]) => show(r).padStart(22)).join("")}`);
  console.log(`  ${"".padEnd(52)} ${results.map(([n]) => n.padStart(22)).join("")}`);
  console.log("Frames drawn a second where nothing moves (5 s each):");
  for (const screen of ["home", "levels", "pause"])
    row(`  ${screen}`, (r) => `${r.screens[screen].perSecond.toFixed(1)} (of ${(r.screens[screen].frames / STATIC_SECONDS).toFixed(0)})`);
  console.log("The drawing buffer (390 × 844 CSS pixels at device scale 3):");
  row("  pixels per CSS pixel", (r) => r.screens.buffer.ratio.toFixed(2));
  row("  multisampled", (r) => String(r.screens.buffer.multisampled));
  console.log("Triangles of a drawn frame:");
  row(`  level 1 in play, most (${results[0][1].play.turns} turns)`, (r) => String(Math.round(r.trianglesMost)));
  row("  level 1 in play, median", (r) => String(Math.round(r.trianglesMedian)));
  const phases = [["start", "start (the board dealt and falling in)"], ["rest", "board at rest"],
                  ["turn", "turn that clears (cascades, refills)"]];
  for (const [key, what] of phases) {
    row(`  every level's ${what}, most`, (r) => `${Math.round(r.levels[key].most)} (level ${r.levels[key].worst})`);
    row(`  every level's ${what}, median`, (r) => String(Math.round(r.levels[key].median)));
  }
  console.log(`  Each level's most (this build${results.length > 1 ? " / the other build" : ""}):`);
  console.log(`    level ${phases.map(([key]) => key.padStart(results.length > 1 ? 15 : 8)).join("")}`);
  for (let i = 0; i < results[0][1].levels.levels; ++i)
    console.log(`    ${String(i + 1).padStart(5)} ` + phases.map(([key]) =>
      results.map(([, r]) => String(Math.round(r.levels[key].each[i] ?? NaN))).join(" / ")
        .padStart(results.length > 1 ? 15 : 8)).join(""));
  for (const [key, what] of phases) {
    const over = results[0][1].levels[key].each.map((t, i) => [i + 1, t]).filter(([, t]) => t >= TRIANGLE_GOAL);
    console.log(`    ${what}, at or over ${TRIANGLE_GOAL}: ${over.length ? over.map(([l, t]) => `level ${l} (${Math.round(t)})`).join(", ") : "none"}`);
  }
  console.log(`Level 1 played by touch, CPU ${CASCADE_THROTTLE}× slower (turns that cleared spheres):`);
  row("  turns", (r) => `${r.play.cleared}/${r.play.turns}`);
  for (const [what, key] of [["the page's thread a frame", "thread"], ["  of which the frame's scripts", "script"]]) {
    row(`  ${what}: frames`, (r) => String(r[key].count));
    row(`  ${what}: median / p99`, (r) => `${ms(r[key].p50)} / ${ms(r[key].p99)}`);
    row(`  ${what}: most`, (r) => ms(r[key].worst));
    row(`  ${what}: within ${ms(FRAME_BUDGET_MS)}`, (r) => share(r[key].within));
  }

  const r = results[0][1];
  const verdicts = [
    [`a screen where nothing moves draws at most ${STATIC_GOAL} frame a second`,
     ["home", "levels", "pause"].every((s) => r.screens[s].perSecond <= STATIC_GOAL)],
    [`a frame of play (level 1, in its turns) draws under ${TRIANGLE_GOAL} triangles`, r.trianglesMost < TRIANGLE_GOAL],
    ...phases.map(([key, what]) => [`every level's ${what} draws under ${TRIANGLE_GOAL} triangles (${r.levels[key].over} over)`,
                                    r.levels[key].most < TRIANGLE_GOAL]),
    [`the drawing buffer at most ${BUFFER_GOAL}× the CSS size`, r.screens.buffer.ratio <= BUFFER_GOAL],
    [`${share(FRAME_SHARE_GOAL)} of a cascade's frames within ${ms(FRAME_BUDGET_MS)} with the CPU ${CASCADE_THROTTLE}× slower`,
     r.thread.within >= FRAME_SHARE_GOAL],
  ];
  for (const [what, ok] of verdicts) console.log(`${ok ? "MET   " : "MISSED"} ${what}`);
  process.exitCode = verdicts.every(([, ok]) => ok) ? 0 : 1;
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exitCode = 2;
});
