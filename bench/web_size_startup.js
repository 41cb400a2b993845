// The figures of bench/web_size_startup.sh: download size, time to the first frame next to
// a minimal WebGL2 page, and the heap during play. See the shell script for the goals.
"use strict";

const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { launchBrowser, PHONE, dismissCards, option: opt } = require("../tests/browser/browser.js");
const { startServer } = require("../hosts/web/serve.js");
const { judgeHeap, spread } = require("./heap_trend.js");

const args = process.argv.slice(2);
const GAME = path.resolve(opt("--game", path.join(__dirname, "../dist")));
const BASELINE = opt("--baseline", null) && path.resolve(opt("--baseline", null));
const MINIMAL = path.resolve(opt("--minimal", path.join(__dirname, "../build/web-minimal/dist")));
const RUNS = Math.max(1, Number(opt("--runs", "15")));
const ROUNDS = Math.max(6, Number(opt("--rounds", "20")));

const SIZE_GOAL = 200 * 1024;
const STARTUP_GOAL = 1.3;
// DevTools' "Fast 3G" (request latency 562.5 ms, 1.44 Mbit/s down, 675 kbit/s up) with the
// page's CPU four times slower: a modest phone on a poor line.
const FAST_3G = {
  network: { offline: false, latency: 562.5, downloadThroughput: (1.6e6 * 0.9) / 8, uploadThroughput: (750e3 * 0.9) / 8 },
  cpu: 4,
};
const FAST_3G_GOAL = 1.4;
const SETTLE_MS = 1500;  // between a page's close and the next load (see firstFrame)
const SLOPE_GOAL = 1024;  // bytes of heap per round of ten swipes
// A deliberate leak, to see the memory verdict fail: this many KB of the game's heap taken and
// never given back in every round (SPINDLE_BENCH_LEAK_KB=8 bash bench/web_size_startup.sh).
const LEAK_KB = Math.max(0, Number(process.env.SPINDLE_BENCH_LEAK_KB || 0));

const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
const ms = (x) => `${x.toFixed(0)} ms`;
/** "median M (spread A–B, quartiles Q1–Q3)" of `xs` shown by `show`. */
const medianAndSpread = (xs, show) => {
  const s = spread(xs);
  return `${show(s.median)} (spread ${show(s.min)}–${show(s.max)}, quartiles ${show(s.q1)}–${show(s.q3)})`;
};

/** Opens `url` in a fresh phone context (on a line and CPU like `slow`'s, when given); resolves
 *  with the first frame's time and the page. */
async function firstFrame(browser, url, marker, keep = false, slow = null) {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  if (slow) {
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions", slow.network);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: slow.cpu });
  }
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(url);
  await page.waitForFunction(marker, null, { timeout: 60000 });
  const at = await page.evaluate(marker);
  if (errors.length) throw new Error(`${url}: ${errors.join("; ")}`);
  if (!keep) {
    await context.close();
    // The browser takes a closed page's WebGL context down after the close has returned, and a
    // new page's context waits for that: the next load, of either page, starts once it is done.
    await new Promise((r) => setTimeout(r, SETTLE_MS));
  }
  return { at, page, context };
}

/**
 * A first visit to the page served from `dir`: each file it asks for (its size raw and with
 * gzip -9) and how often it crossed the network, the service worker's copy of it included.
 */
async function measureSize(browser, served, dir) {
  served.requests.length = 0;
  const { page, context } = await firstFrame(browser, served.url, () => window.spindle && window.spindle.firstFrameAt, true);
  // The offline copy is made after the first frame.
  await Promise.race([page.evaluate(() => window.spindle.offline), new Promise((r) => setTimeout(r, 15000))]);
  await new Promise((r) => setTimeout(r, 500));
  await context.close();
  const files = new Map();
  for (const r of served.requests) {
    if (r.status !== 200) continue;
    let rel = decodeURIComponent(r.path.split("?")[0]).replace(/^\/+/, "");
    if (rel === "" || rel.endsWith("/")) rel += "index.html";
    const file = path.join(dir, rel);
    if (!fs.existsSync(file)) continue;
    if (files.has(rel)) {
      ++files.get(rel).fetches;
      continue;
    }
    const bytes = fs.readFileSync(file);
    files.set(rel, { raw: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length, fetches: 1 });
  }
  return files;
}

/**
 * First frames of `pages` ([name, url, marker]), RUNS loads of each in turn, on `slow`'s line,
 * after one load of each that is not counted.
 */
async function measureStartup(browser, pages, slow = null) {
  const times = Object.fromEntries(pages.map(([name]) => [name, []]));
  // The first load of a page in the browser also pays for its server's first connection and for
  // the browser's first use of what the page needs (a fresh browser's first load came out at four
  // times the later ones): neither page is counted then.
  for (const [, url, marker] of pages) await firstFrame(browser, url, marker, false, slow);
  // In turn, so that a slow moment of the machine weighs on each alike, and in the other order
  // every other round, so that neither page always comes right after the other.
  for (let i = 0; i < RUNS; ++i)
    for (const [name, url, marker] of i % 2 ? [...pages].reverse() : pages)
      times[name].push((await firstFrame(browser, url, marker, false, slow)).at);
  return times;
}

/**
 * First and second visits in one browser context: the second, in a new tab as a player comes
 * back, starts from the service worker's copy. The first tab has gone a moment before: a new
 * page's WebGL context waits while the browser takes an old page's context down (a second
 * visit opened the instant the first tab closed came a fifth later, its time lost before the
 * code was asked for, with the same wait before the service worker was ever asked). A reload of
 * the tab that still runs the game is measured beside them: its new page waits in just that way
 * for the old one, with its WebGL context and heap, which costs more than the offline copy saves.
 * Resolves with the three lists of first-frame times.
 */
async function measureSecondVisit(browser, game) {
  const times = { first: [], second: [], reload: [] };
  const marker = () => window.spindle && window.spindle.firstFrameAt;
  const visit = async (page, list) => {
    await page.goto(game.url);
    await page.waitForFunction(marker, null, { timeout: 60000 });
    list.push(await page.evaluate(marker));
  };
  for (let i = 0; i < RUNS; ++i) {
    const context = await browser.newContext(PHONE);
    const first = await context.newPage();
    await visit(first, times.first);
    if (!(await first.evaluate(() => window.spindle.offline))) throw new Error("the page made no offline copy");
    await first.close();
    await new Promise((r) => setTimeout(r, SETTLE_MS));
    const second = await context.newPage();
    await visit(second, times.second);
    await visit(second, times.reload);
    await context.close();
  }
  return times;
}

/**
 * Plays level 1 with swipes, `rounds` rounds of ten. After each round the board is cleared and
 * the heap read on the empty scene; then the level starts afresh for the next round. The heap
 * is read after a short answer: the driver keeps its last answer, and the log's, as long as the
 * lines the round wrote, would count in the reading. The game gives back the storage it keeps
 * for reuse before it answers (see spindle_memory_bytes).
 */
async function measureMemory(browser, game, rounds = 20) {
  const { page, context } = await firstFrame(browser, game.url, () => window.spindle && window.spindle.firstFrameAt, true);
  const cmd = (c) => page.evaluate((x) => window.spindle.command(x), c);
  let seed = 12345;
  const rand = (n) => ((seed = (seed * 1103515245 + 12345) % 2147483648), seed % n);
  const startLevel = async (decided) => {
    if (decided) {
      // A round that won or lost the level leaves the game-over screen up: "Play again", as a
      // player tries once more. From the level list instead, every loss would add its lines to
      // the next loss's panel (they stay until "Play again"), a little more heap each time by
      // the game's rules. The advert that it may show closes itself in the time given.
      await cmd({ cmd: "call", method: "PlayAgain" });
      await cmd({ cmd: "advance", seconds: 5.5 });
      return;
    }
    // From the level list, as a player goes back to it: its buttons are in every reading.
    await cmd({ cmd: "call", method: "HomeButton" });
    await cmd({ cmd: "advance", seconds: 0.5 });
    await cmd({ cmd: "set", field: "level_id", value: 0 });
    await cmd({ cmd: "call", method: "ShowFade" });
    await cmd({ cmd: "advance", seconds: 4.5 });
    // A fresh install's first-time card holds the level's start until a player taps it away.
    if (!(await cmd({ cmd: "state", fields: ["screens"] })).screens.LevelCard) return;
    await dismissCards(cmd);
    await cmd({ cmd: "advance", seconds: 4.5 });
  };
  await startLevel(false);
  const samples = [];
  let swipes = 0, logLines = 0;
  let decided = 0;
  for (let round = 0; round < rounds; ++round) {
    for (let k = 0; k < 10; ++k) {
      const st = await cmd({ cmd: "state" });
      if (st.screens.GameoverScreen || !st.flags.gameState) break;
      const dir = ["left", "right", "up", "down"][rand(4)];
      const answer = await cmd({ cmd: "swipe", row: 1 + rand(9), col: [0, 1, 7][rand(3)], dir });
      if (!answer.error) ++swipes;
      await cmd({ cmd: "advance", seconds: 2.5 });
    }
    await cmd({ cmd: "advance", seconds: 2 });
    // The board cleared at rest: a cascade still running would refill some of it.
    for (let wait = 0; wait < 20 && (await cmd({ cmd: "state", fields: ["flags"] })).flags.inProcess; ++wait)
      await cmd({ cmd: "advance", seconds: 0.5 });
    const over = (await cmd({ cmd: "state", fields: ["screens"] })).screens.GameoverScreen;
    if (over) ++decided;
    await cmd({ cmd: "call", method: "ClearGrid" });
    await cmd({ cmd: "advance", seconds: 1 });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    // The log is read as a reader would; unread, only its most recent lines are kept.
    logLines += (await cmd({ cmd: "log" })).lines.length;
    await cmd({ cmd: "state", fields: ["flags"] });
    if (LEAK_KB) await page.evaluate((n) => Module._malloc(n * 1024), LEAK_KB);
    samples.push(await page.evaluate(() => ({ heap: window.spindle.memoryBytes(), memory: Module.HEAPU8.length })));
    await startLevel(over);
  }
  await context.close();
  return { samples, swipes, logLines, decided };
}

/** Plays, reads the heap after each round, prints the readings and the verdict; true when met. */
async function reportMemory(browser, game) {
  const { samples, swipes, logLines, decided } = await measureMemory(browser, game, ROUNDS);
  const first = samples[0], last = samples[samples.length - 1];
  console.log(`Heap the game holds with the board cleared after each round of play (${swipes} swipes, ` +
              `${decided} rounds that ended the level, ${logLines} log lines in all):`);
  console.log(`  ${samples.map((s) => kb(s.heap)).join(", ")}`);
  console.log(`  wasm memory ${kb(first.memory)} after the first round, ${kb(last.memory)} at the end`);
  if (LEAK_KB) console.log(`  (a deliberate leak of ${LEAK_KB} KB per round: SPINDLE_BENCH_LEAK_KB)`);
  const heap = judgeHeap(samples.map((s) => s.heap), { slopeGoal: SLOPE_GOAL });
  const signed = (b) => `${b >= 0 ? "+" : ""}${(b / 1024).toFixed(2)} KB`;
  const judged = spread(heap.judged);
  console.log(`  the judged last ${heap.judged.length} rounds: median ${kb(judged.median)} (spread ${kb(judged.min)}–${kb(judged.max)}, ` +
              `quartiles ${kb(judged.q1)}–${kb(judged.q3)})`);
  console.log(`  rises of the heap's floor from round to round: ${heap.rises.map(signed).join(", ")}`);
  console.log(`  a typical round (the median rise) ${signed(heap.perRound)}; the floor's growth over the ` +
              `${heap.rounds} rounds ${signed(heap.growth)} (goal: at most ${kb(SLOPE_GOAL)} in a typical round of ten ` +
              `swipes; a sphere left behind per swipe would be several KB)`);
  // Rounds without a swipe say nothing of a turn's leftovers.
  if (swipes < 10 * ROUNDS / 2) console.log(`  only ${swipes} swipes were taken: the play did not run as it should`);
  return heap.ok && last.memory === first.memory && swipes >= 10 * ROUNDS / 2;
}

async function main() {
  if (args.includes("--memory-only")) {
    const game = await startServer({ dir: GAME, port: 0 });
    const browser = await launchBrowser();
    const ok = await reportMemory(browser, game);
    await browser.close();
    game.server.close();
    console.log(`${ok ? "MET   " : "MISSED"} memory during play`);
    process.exitCode = ok ? 0 : 1;
    return;
  }
  const dirs = [[GAME, "the game (./spindle web)"], [MINIMAL, "the minimal page"]];
  if (BASELINE) dirs.push([BASELINE, "the other build (--baseline)"]);
  for (const [dir, what] of dirs)
    if (!fs.existsSync(path.join(dir, "index.html"))) throw new Error(`no ${what} in ${dir}: run bench/web_size_startup.sh`);
  const game = await startServer({ dir: GAME, port: 0 });
  const minimal = await startServer({ dir: MINIMAL, port: 0 });
  const baseline = BASELINE ? await startServer({ dir: BASELINE, port: 0 }) : null;
  const browser = await launchBrowser();
  const verdicts = [];
  const spindleFrame = () => window.spindle && window.spindle.firstFrameAt;
  const minimalFrame = () => window.minimalFirstFrameAt;
  // Each game beside the minimal page set up as its own page is.
  const builds = [["Spindle", game, "minimal"]];
  if (baseline) builds.push(["the other build", baseline, "minimal, as before"]);
  const pages = [["minimal", minimal.url, minimalFrame], ["Spindle", game.url, spindleFrame]];
  if (baseline)
    pages.push(["minimal, as before", `${minimal.url}?as=before`, minimalFrame], ["the other build", baseline.url, spindleFrame]);
  try {
    for (const [name, served] of builds) {
      const files = await measureSize(browser, served, served === game ? GAME : BASELINE);
      let total = 0, raw = 0;
      console.log(`Downloads of ${name}'s first visit (gzip -9; files that crossed the network more than once marked):`);
      for (const [file, f] of [...files.entries()].sort((a, b) => b[1].gzip - a[1].gzip)) {
        const again = f.fetches > 1 ? `  fetched ${f.fetches} times` : "";
        console.log(`  ${file.padEnd(22)} ${kb(f.raw).padStart(10)} raw ${kb(f.gzip).padStart(10)} gzip${again}`);
        total += f.gzip * f.fetches;
        raw += f.raw;
      }
      const once = [...files.values()].every((f) => f.fetches === 1);
      const unique = [...files.values()].reduce((n, f) => n + f.gzip, 0);
      console.log(`  ${"total".padEnd(22)} ${kb(raw).padStart(10)} raw ${kb(unique).padStart(10)} gzip  (goal <= ${kb(SIZE_GOAL)}); ` +
                  `crossing the network ${kb(total)}`);
      if (served === game) verdicts.push(["download size", unique <= SIZE_GOAL], ["each file fetched once on a first visit", once]);
    }

    for (const [line, slow, goal] of [["an open line", null, STARTUP_GOAL],
                                      [`Fast 3G with the CPU ${FAST_3G.cpu} times slower`, FAST_3G, FAST_3G_GOAL]]) {
      const times = await measureStartup(browser, pages, slow);
      console.log(`Navigation to first drawn frame on ${line}, ${RUNS} loads each in turn in headless Chromium (SwiftShader WebGL2):`);
      for (const [name] of pages) console.log(`  ${name.padEnd(20)} median ${medianAndSpread(times[name], ms)}`);
      for (const [name, , reference] of builds) {
        const g = spread(times[name]).median, m = spread(times[reference]).median;
        // Each game load has a load of its minimal page beside it, a moment apart: the verdict is
        // the median of those pairs' ratios. The machine's own load (other programs) slows both
        // pages of a pair alike but the loads of a run unalike, and the ratio of the two pages'
        // medians then compares moments of a busy machine with moments of an idle one.
        const ratios = times[name].map((t, i) => t / times[reference][i]);
        const paired = spread(ratios).median;
        console.log(`  ${name} against "${reference}": ratio load by load: median ${medianAndSpread(ratios, (x) => x.toFixed(2))} ` +
                    `(goal <= ${goal.toFixed(1)}); ratio of the medians ${(g / m).toFixed(2)}`);
        if (name === "Spindle") verdicts.push([`first frame on ${line}`, paired <= goal]);
      }
    }
    for (const [name, served] of builds) {
      const visits = await measureSecondVisit(browser, served);
      console.log(`First and second visit of ${name} in one browser (the second in a new tab, from the offline copy), ${RUNS} each:`);
      console.log(`  first visit   median ${medianAndSpread(visits.first, ms)}`);
      console.log(`  second visit  median ${medianAndSpread(visits.second, ms)}`);
      console.log(`  reload of the running tab  median ${medianAndSpread(visits.reload, ms)}`);
    }

    verdicts.push(["memory during play", await reportMemory(browser, game)]);
  } finally {
    await browser.close();
    game.server.close();
    minimal.server.close();
    if (baseline) baseline.server.close();
  }
  for (const [what, ok] of verdicts) console.log(`${ok ? "MET   " : "MISSED"} ${what}`);
  process.exitCode = verdicts.every(([, ok]) => ok) ? 0 : 1;
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exitCode = 2;
});
