// Browser tests of the web build: Debian's Chromium in a phone viewport (390 × 844, device
// scale 3, touch), real touches sent through the DevTools protocol, the game read back
// through the page's driver (window.spindle.command). Ends with "N passed, N failed".
//
//   node tests/browser/run_tests.js [--dist DIR] [--driver FILE] [--filter TEXT]
//
// --driver: the native headless driver the page's game is compared with (build/debug's).
"use strict";

const path = require("path");
const { launchBrowser, frameProbe, dismissCards, option: opt, PHONE, PHONE_SIDEWAYS, DESKTOP } = require("./browser.js");
const { startServer } = require("../../hosts/web/serve.js");

const DIST = path.resolve(opt("--dist", path.join(__dirname, "../../dist")));
const FILTER = opt("--filter", "");
const NATIVE_DRIVER = path.resolve(opt("--driver", path.join(__dirname, "../../build/debug/spindle_driver")));
const TEST_TIMEOUT_MS = 120000;

// ---------------------------------------------------------------------------------------
// A page of the game on a phone, with what it wrote to the console.

class GamePage {
  constructor(context, page, url) {
    this.context = context;
    this.page = page;
    this.url = url;
    this.errors = [];
    this.consoleLines = [];
    page.on("console", (m) => {
      this.consoleLines.push(`${m.type()}: ${m.text()}`);
      if (m.type() === "error") this.errors.push(m.text());
    });
    page.on("pageerror", (e) => this.errors.push(`page error: ${e.message}`));
    page.on("requestfailed", (r) => this.errors.push(`request failed: ${r.url()}`));
  }

  /** `device`: a phone (upright by default); `before`: runs on the page's DevTools session
   *  before the game loads (emulation overrides, say); `mouse`: taps and swipes are made with
   *  the mouse's left button instead of a finger. */
  static async open(browser, url, { init, device = PHONE, before, mouse = false } = {}) {
    const context = await browser.newContext(device);
    if (init) await context.addInitScript(init);
    const page = await context.newPage();
    const g = new GamePage(context, page, url);
    g.mouse = mouse;
    g.cdp = await context.newCDPSession(page);
    if (before) await before(g.cdp);
    await g.load();
    return g;
  }

  /** Navigates (or reloads) and waits for the first drawn frame. */
  async load({ reload = false } = {}) {
    if (reload) await this.page.reload();
    else await this.page.goto(this.url);
    await this.page.waitForFunction(() => window.spindle && (window.spindle.firstFrameAt || window.spindle.failed), null, {
      timeout: 60000,
    });
    const failed = await this.page.evaluate(() => window.spindle.failed);
    if (failed) throw new Error(`the page did not start: ${failed}`);
  }

  async close() {
    await this.context.close();
  }

  /** One driver command; a command that answers an error fails the test. */
  async cmd(command, { allowError = false } = {}) {
    const answer = await this.page.evaluate((c) => window.spindle.command(c), command);
    if (!allowError && answer && answer.error) throw new Error(`${JSON.stringify(command)} -> ${answer.error}`);
    return answer;
  }
  state() {
    return this.cmd({ cmd: "state" });
  }

  /** Waits for `n` animation frames of the page (the game's own frames). */
  frames(n = 2) {
    return this.page.evaluate(
      (count) =>
        new Promise((resolve) => {
          let left = count;
          const tick = () => (--left <= 0 ? resolve() : requestAnimationFrame(tick));
          requestAnimationFrame(tick);
        }),
      n,
    );
  }

  /** Where the canvas stands on the page (CSS pixels), its drawing buffer's size and the game's
   *  screen (CSS pixels times the device pixel ratio, the drawing buffer's at most twice). */
  canvasBox() {
    return this.page.evaluate(() => {
      const c = document.getElementById("canvas");
      const r = c.getBoundingClientRect();
      const screen = [Math.round(r.width * devicePixelRatio), Math.round(r.height * devicePixelRatio)];
      return { left: r.left, top: r.top, width: r.width, height: r.height, pixels: [c.width, c.height], screen };
    });
  }
  /** Game screen pixels (origin bottom-left) → CSS pixels of the page (origin top-left). */
  async toCss([gx, gy]) {
    const b = await this.canvasBox();
    const [w, h] = b.screen;
    return { x: b.left + (gx * b.width) / w, y: b.top + ((h - gy) * b.height) / h };
  }
  /** Saves a screenshot into $SPINDLE_SHOTS (when set) under `name`. */
  async shot(name) {
    if (!process.env.SPINDLE_SHOTS) return;
    await this.page.screenshot({ path: path.join(process.env.SPINDLE_SHOTS, name), type: "png" });
  }

  async touch(type, point) {
    await this.cdp.send("Input.dispatchTouchEvent", {
      type,
      touchPoints: point ? [{ x: point.x, y: point.y, id: 1, radiusX: 2, radiusY: 2, force: 1 }] : [],
    });
  }
  /** The player's pointer, a finger or the mouse (see `open`), going down, moving, coming up. */
  async down(point) {
    if (!this.mouse) return this.touch("touchStart", point);
    await this.page.mouse.move(point.x, point.y);
    await this.page.mouse.down();
  }
  moveTo(point) {
    return this.mouse ? this.page.mouse.move(point.x, point.y) : this.touch("touchMove", point);
  }
  up() {
    return this.mouse ? this.page.mouse.up() : this.touch("touchEnd", null);
  }
  /** Down and up on a point, in separate frames. */
  async tap(point) {
    await this.down(point);
    await this.frames(2);
    await this.up();
    await this.frames(2);
  }
  /** Drawn from `from` by (dx, dy) CSS pixels over a few frames. */
  async swipe(from, dx, dy, steps = 6) {
    await this.down(from);
    await this.frames(2);
    for (let i = 1; i <= steps; ++i) {
      await this.moveTo({ x: from.x + (dx * i) / steps, y: from.y + (dy * i) / steps });
      await this.frames(1);
    }
    await this.up();
    await this.frames(2);
  }

  /** A sphere of row 5 in the middle of the front of the board: its tower and where it is. */
  async frontSphere() {
    for (const col of [0, 1, 7, 2, 6]) {
      const at = await this.cmd({ cmd: "locate", row: 5, col });
      if (at.visible) return { col, at };
    }
    throw new Error("no sphere of row 5 is in view");
  }

  /** Taps an on-screen UI object (or level button) where the game draws it. */
  async tapUi(target) {
    const at = await this.cmd({ cmd: "locate", ...target });
    await this.tap(await this.toCss(at.center));
  }

  /** Polls the game's state until `pred` holds, stepping the game at its own pace. */
  async waitState(pred, what, timeoutMs = 30000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const st = await this.state();
      if (pred(st)) return st;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await this.frames(3);
    }
  }

  /** From the home screen to the level screen, by touch. */
  async openLevels() {
    await this.tapUi({ name: "PlayButton" });
    return this.waitState((s) => s.screens.LevelsScreen, "the level screen");
  }
  /** From the level screen into level `index`, by touch, until the player may swipe. */
  async enterLevel(index) {
    await this.tapUi({ level: index });
    await this.waitState((s) => s.screens.Fade && !s.screens.LevelsScreen, "the level change to begin");
    // The level change, the new board and the countdown's start take about 4 s of game time; a
    // first-time card over the start (the level waits under it) is tapped away as a player would.
    await this.cmd({ cmd: "advance", seconds: 2.1 });
    await dismissCards((c) => this.cmd(c), () => this.tapUi({ name: "LevelCard" }));
    await this.cmd({ cmd: "advance", seconds: 2.4 });
    return this.waitState((s) => s.flags.gameState && !s.flags.inProcess && !s.screens.Fade, "the board to open");
  }
  async startLevel(index = 0) {
    await this.openLevels();
    return this.enterLevel(index);
  }
}

// ---------------------------------------------------------------------------------------
// Tests.

function assert(cond, message) {
  if (!cond) throw new Error(message);
}
function assertEq(actual, expected, message) {
  const a = JSON.stringify(actual), e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${message}: expected ${e}, got ${a}`);
}
function assertNoErrors(g) {
  assert(g.errors.length === 0, `console errors:\n  ${g.errors.join("\n  ")}`);
}

const tests = [];
const test = (name, fn) => tests.push({ name, fn });

test("the size script's heap verdict passes a flat heap and fails a leak, whatever the noise", async () => {
  const { judgeHeap } = require("../../bench/heap_trend.js");
  const KB = 1024;
  let seed = 99;
  const rand = () => ((seed = (seed * 1103515245 + 12345) % 2147483648), seed / 2147483648);
  // 16 readings: `base(i)` plus jitter of up to `jitter` bytes either way.
  const series = (base, jitter) => Array.from({ length: 16 }, (_, i) => base(i) + (rand() * 2 - 1) * jitter);
  // The game's storage reaching its working size in steps over the first rounds (as measured).
  const settling = (i) => [281.9, 281.9, 302.5, 302.5, 304.7, 309.6, 309.6, 311.2, 312.3][Math.min(i, 8)] * KB + (i > 8 ? 0.5 * KB : 0);
  // What a round's own lists still hold when the heap is read: 32–96 KB on some readings, by
  // chance (the boards' groups of readings, tens of KB apart). Each quarter of the series keeps
  // at least one clean reading: the lowest readings are what the verdict reads.
  const withExtras = (readings, share) => {
    const out = readings.map((r) => r + (rand() < share ? (32 + 64 * rand()) * KB : 0));
    for (let q = 0; q < 4; ++q) {
      const from = q * 4;
      if (!out.slice(from, from + 4).some((r, i) => r === readings[from + i])) {
        const i = from + Math.floor(rand() * 4);
        out[i] = readings[i];
      }
    }
    return out;
  };
  // Steps of the storage reaching its working size: in one or two rounds anywhere, of 2 to
  // 200 KB each (a list's storage doubling, as measured: +160 KB once in twenty rounds). Growth
  // in half of the judged rounds or more is judged a leak.
  const withSteps = (base) => {
    const at = new Set(Array.from({ length: 1 + Math.floor(rand() * 2) }, () => Math.floor(rand() * 16)));
    let added = 0;
    const sizes = Array.from({ length: 16 }, (_, i) => (added += at.has(i) ? (2 + 198 * rand()) * KB : 0));
    return (i) => base(i) + sizes[i];
  };
  const cases = [
    ["flat", (i) => 300 * KB, 300, 0, true],
    ["flat after settling in steps", settling, 300, 0, true],
    ["flat with one late step of 2 KB", (i) => 300 * KB + (i >= 12 ? 2 * KB : 0), 300, 0, true],
    ["flat, with a round's lists in half the readings", (i) => 411 * KB, 300, 0.5, true],
    ["flat after settling, with a round's lists in most readings", settling, 300, 0.7, true],
    ["flat with chance steps of up to 200 KB", () => withSteps((i) => 700 * KB), KB, 0, true],
    ["flat with chance steps and a round's lists in some readings", () => withSteps((i) => 700 * KB), KB, 0.2, true],
    ["a sphere left behind per swipe", (i) => 300 * KB + i * 10 * KB, 3 * KB, 0, false],
    ["2 KB per round", (i) => 300 * KB + i * 2 * KB, 300, 0, false],
    ["2 KB per round, with chance steps of up to 200 KB", () => withSteps((i) => 700 * KB + i * 2 * KB), 300, 0, false],
    ["8 KB per round, with chance steps", () => withSteps((i) => 700 * KB + i * 8 * KB), 1.5 * KB, 0, false],
    // A round's lists in a few readings: a leak raises the floors all the same. (Under lists in
    // many readings the floors stand still between the clean ones, and a leak can pass; the
    // script's readings, taken at rest with the kept storage given back, hold none.)
    ["5 KB per round, with a round's lists in a few readings", (i) => 300 * KB + i * 5 * KB, 300, 0.1, false],
    ["a sphere left behind per swipe, with chance steps and a round's lists in a few readings",
     () => withSteps((i) => 300 * KB + i * 10 * KB), 3 * KB, 0.1, false],
  ];
  for (const [name, base, jitter, share, flat] of cases)
    for (let k = 0; k < 200; ++k) {
      // A case built per series (its steps fall anew) has no argument; the others take the round.
      const shape = base.length === 0 ? base() : base;
      const readings = withExtras(series(shape, jitter), share);
      const verdict = judgeHeap(readings);
      assertEq(verdict.ok, flat, `${name} (series ${k}, ${(verdict.perRound / KB).toFixed(2)} KB in a typical round: ` +
                                 `${readings.map((r) => (r / KB).toFixed(0)).join(", ")})`);
    }
  // A leak in bursts of 5 KB, in three rounds of every four, fails; in a few rounds it is a step.
  for (let k = 0; k < 200; ++k) {
    let heap = 300 * KB;
    const quiet = Array.from({ length: 4 }, () => Math.floor(rand() * 4));
    const readings = Array.from({ length: 16 }, (_, i) => (heap += i % 4 === quiet[i >> 2] ? 0 : 5 * KB));
    assert(!judgeHeap(readings).ok, `a leak in bursts passed: ${readings.map((r) => (r / KB).toFixed(0)).join(", ")}`);
  }
  let refused = false;
  try {
    judgeHeap([1, 2, 3]);
  } catch (e) {
    refused = true;
  }
  assert(refused, "too few readings are refused rather than judged");
});

test("the server sends the game with the right types and nothing from outside dist/", async ({ url }) => {
  const http = require("http");
  const ask = (pathname, method = "GET") =>
    new Promise((resolve, reject) => {
      const req = http.request(new URL(url), { method, path: pathname }, (res) => {
        res.resume();
        res.on("end", () => resolve({ status: res.statusCode, type: res.headers["content-type"] || "" }));
      });
      req.on("error", reject);
      req.end();
    });
  const cases = [
    ["/", 200, "text/html"],
    ["/index.html", 200, "text/html"],
    ["/spindle.js", 200, "text/javascript"],
    ["/sw.js", 200, "text/javascript"],
    ["/page.js", 404, ""],  // it is inside index.html
    ["/spindle.wasm", 200, "application/wasm"],
    ["/spindle.wasm?v=2", 200, "application/wasm"],
    ["/no-such-file.js", 404, ""],
    // dist/ sits in the repository, next to README.md: none of these may reach it.
    ["/../README.md", 404, ""],
    ["/%2e%2e/README.md", 404, ""],
    ["/..%2fREADME.md", 404, ""],
    ["/%2e%2e%5cREADME.md", 404, ""],
    ["/%00", 400, ""],
    ["/%E0%A4%A", 400, ""],
  ];
  for (const [pathname, status, type] of cases) {
    const got = await ask(pathname);
    assertEq(got.status, status, `status of ${pathname}`);
    assert(got.type.startsWith(type), `type of ${pathname}: ${got.type}`);
  }
  assertEq((await ask("/index.html", "POST")).status, 405, "POST is refused");
});

test("the server sends the build's precompressed copies to browsers that take them", async ({ url }) => {
  const http = require("http");
  const fs = require("fs");
  const zlib = require("zlib");
  const ask = (pathname, acceptEncoding) =>
    new Promise((resolve, reject) => {
      const headers = acceptEncoding === null ? {} : { "Accept-Encoding": acceptEncoding };
      const req = http.request(new URL(url), { path: pathname, headers }, (res) => {
        const parts = [];
        res.on("data", (d) => parts.push(d));
        res.on("end", () => resolve({ headers: res.headers, body: Buffer.concat(parts) }));
      });
      req.on("error", reject);
      req.end();
    });
  const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, none: (b) => b };
  const cases = [
    ["/spindle.wasm", "gzip, deflate, br", "br", "application/wasm"],
    ["/spindle.wasm", "gzip", "gzip", "application/wasm"],
    ["/spindle.wasm", "br;q=0, gzip;q=0.5", "gzip", "application/wasm"],
    ["/spindle.wasm", "identity", "none", "application/wasm"],
    ["/spindle.wasm", null, "none", "application/wasm"],
    ["/spindle.js", "*", "br", "text/javascript"],
    ["/", "br", "br", "text/html"],
    ["/manifest.webmanifest", "gzip", "gzip", "application/manifest+json"],
    ["/icon-192.png", "br", "none", "image/png"],  // pictures are not compressed again
  ];
  for (const [pathname, accept, encoding, type] of cases) {
    const what = `${pathname} with Accept-Encoding ${accept}`;
    const got = await ask(pathname, accept);
    assertEq(got.headers["content-encoding"] || "none", encoding, `encoding of ${what}`);
    assert(got.headers["content-type"].startsWith(type), `type of ${what}: ${got.headers["content-type"]}`);
    assertEq(Number(got.headers["content-length"]), got.body.length, `length of ${what}`);
    const file = path.join(DIST, pathname === "/" ? "index.html" : pathname.slice(1));
    assert(decode[encoding](got.body).equals(fs.readFileSync(file)), `${what} is the file itself`);
    if (type !== "image/png") assertEq(got.headers["vary"], "Accept-Encoding", `Vary of ${what}`);
  }
});

test("the page loads on a phone without console errors, full screen and sharp", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url);
  try {
    await g.frames(5);
    const page = await g.page.evaluate(() => {
      const c = document.getElementById("canvas");
      const body = getComputedStyle(document.body);
      return {
        canvas: [c.width, c.height],
        multisampled: c.getContext("webgl2").getContextAttributes().antialias,
        css: [c.clientWidth, c.clientHeight],
        loaderHidden: document.getElementById("loader").hidden,
        messageHidden: document.getElementById("message").hidden,
        viewport: document.querySelector('meta[name="viewport"]').content,
        // The page's own script stands in index.html: no request to wait for before the WebGL check.
        pageScript: [...document.scripts].filter((s) => s.hasAttribute("data-wasm-bytes")).map((s) => [s.src, Number(s.dataset.wasmBytes) > 0]),
        touchAction: body.touchAction,
        userSelect: body.userSelect || body.webkitUserSelect,
        overscroll: getComputedStyle(document.documentElement).overscrollBehaviorY,
        scrollable: document.scrollingElement.scrollHeight > window.innerHeight,
      };
    });
    assertEq(page.css, [390, 844], "canvas CSS size");
    // At device scale 3 a phone draws at twice its CSS size, without multisampling.
    assertEq([page.canvas, page.multisampled], [[780, 1688], false], "the drawing buffer (CSS size × 2) and its multisampling");
    assert(page.loaderHidden && page.messageHidden, "the loading cover is gone and no message shows");
    assertEq(page.pageScript, [["", true]], "the page's script is inside index.html and knows the code's size");
    assert(/user-scalable=no/.test(page.viewport) && /maximum-scale=1/.test(page.viewport), "the viewport does not zoom");
    assertEq([page.touchAction, page.userSelect, page.overscroll, page.scrollable], ["none", "none", "none", false],
             "no browser gestures, selection, pull-to-refresh or scrolling");
    const st = await g.state();
    assertEq(st.screens.HomeScreen, true, "the home screen shows");
    assertEq(st.towers.length, 8, "towers");
    const log = await g.cmd({ cmd: "log" });
    assert(log.lines.some((l) => l.text.startsWith("Number of levels: ")), "the level file loaded from the package");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("Play and level 1 are tapped as touches, and the level starts", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url);
  try {
    let st = await g.openLevels();
    assertEq(st.screens.HomeScreen, false, "home screen after Play");
    assertEq(st.levelStates.slice(0, 2), [1, 0], "first level open, second locked");
    const audio = await g.page.evaluate(() => Module.spindleAudio.context && Module.spindleAudio.context.state);
    assertEq(audio, "running", "sound unlocked by the first touch");
    st = await g.enterLevel(0);
    assertEq(st.level_id, 0, "level_id");
    assertEq(st.moveCount, 0, "no move yet");
    assertEq(st.towers.map((t) => t.length), [11, 11, 11, 11, 11, 11, 11, 11], "a full board");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("a real touch swipe on a sphere makes a move", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url);
  try {
    await g.startLevel(0);
    // A sphere in the middle of the front of the board, moved up one row.
    const target = await g.frontSphere();
    const before = (await g.state()).towers[target.col].find((s) => s.row === 5);
    await g.swipe(await g.toCss(target.at.center), 0, -45);
    const st = await g.waitState((s) => s.moveCount >= 1, "the move to count", 10000);
    assertEq(st.moveCount, 1, "moveCount after one swipe");
    const log = await g.cmd({ cmd: "log" });
    assert(log.lines.some((l) => l.text === "Up Swipe"), `the game read an upward swipe (${before.name})`);
    // The turn ends with a sound either way: a clearing, or the swap going back.
    await g.cmd({ cmd: "advance", seconds: 2 });
    const after = await g.state();
    assert(after.sfx.length > 0, "the turn played a sound");
    const voice = await g.page.evaluate(() => Boolean(Module.spindleAudio.voice && Module.spindleAudio.buffers));
    assert(voice, "the sound went out through Web Audio");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

// A cascade laid along the bottom rows so that each check's clearing drops the next line into
// place (the refills above cannot change it): five checks with lines after one swap right of
// row 2, tower 1 (tests/play_cues_test.cpp lays the same).
function fiveCheckCascade() {
  const base = ["Blue", "Green", "Yellow", "Purple"];
  const towers = [];
  for (let c = 0; c < 8; ++c) towers.push(Array.from({ length: 11 }, (_, r) => base[(c + 2 * r) % 4]));
  const lay = { "0,0": "Red", "1,0": "Red", "2,1": "Red", "3,0": "Cyan", "0,7": "Cyan", "0,1": "Cyan",
    "1,1": "Red", "0,2": "Red", "0,3": "Red", "1,3": "Cyan", "0,4": "Cyan", "0,5": "Cyan",
    "1,5": "Green", "0,6": "Green", "1,7": "Green", "1,2": "Purple" };
  for (const [at, tag] of Object.entries(lay)) {
    const [r, c] = at.split(",").map(Number);
    towers[c][r] = tag;
  }
  return towers;
}

test("a cascade on the page calls out each check after the first, and its clearing sound rises through Web Audio", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url);
  try {
    await g.startLevel(0);  // by touch, which unlocks the page's audio
    await g.cmd({ cmd: "set_tags", towers: fiveCheckCascade() });
    await g.frames(2);
    const from = await g.cmd({ cmd: "locate", row: 2, col: 1 });
    await g.swipe(await g.toCss(from.center), 45, 0);
    // Each callout as it comes up, and the rate of each clearing sound as the voice plays it.
    const words = [], rates = [];
    const end = Date.now() + 30000;
    while (words.length < 4 && Date.now() < end) {
      const st = await g.cmd({ cmd: "state", fields: ["callout", "cues"] });
      if (st.callout && (!words.length || words[words.length - 1].check !== st.callout.check)) {
        words.push(st.callout);
        await g.shot(`callout-${st.callout.check}.png`);
      }
      const playing = await g.page.evaluate(() => {
        const a = Module.spindleAudio, v = a && a.voice;
        if (!v) return null;
        // The clearing's clip (1) among the buffers made, by its key "id:count:rate".
        const key = Object.keys(a.buffers).find((k) => a.buffers[k] === v.buffer) || "";
        return { clip: key.split(":")[0], rate: v.playbackRate.value };
      });
      if (playing && playing.clip === "1" && rates[rates.length - 1] !== playing.rate) rates.push(playing.rate);
      await g.frames(1);
    }
    assertEq(words.map((w) => [w.check, w.text]), [[2, "Nice"], [3, "Great"], [4, "Superb"], [5, "Spindle!"]],
             "the callouts of checks 2 to 5");
    assert(rates.length >= 4, `the clearing sounds were heard (${rates})`);
    for (let i = 1; i < rates.length; ++i)
      assert(Math.abs(rates[i] / rates[i - 1] - Math.pow(2, 2 / 12)) < 1e-3, `each a tone above the last (${rates})`);
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("in a desktop browser the mouse plays as a finger does: clicks start a level, a drag makes a move", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url, { device: DESKTOP, mouse: true });
  try {
    await g.startLevel(0);
    const target = await g.toCss((await g.frontSphere()).at.center);
    // The mouse wanders over the board with its button up first: no touch, no move.
    await g.moveTo({ x: target.x + 60, y: target.y + 40 });
    await g.frames(2);
    await g.moveTo({ x: target.x - 30, y: target.y - 20 });
    await g.frames(2);
    assertEq((await g.state()).moveCount, 0, "moveCount after hovering");
    await g.cmd({ cmd: "log" });
    await g.swipe(target, 80, 0);  // past the swipe threshold of 50 pixels, at one pixel a CSS pixel
    const st = await g.waitState((s) => s.moveCount >= 1, "the move to count", 10000);
    assertEq(st.moveCount, 1, "moveCount after one drag");
    await g.shot("desktop-after-drag.png");
    const log = await g.cmd({ cmd: "log" });
    assert(log.lines.some((l) => l.text === "Right Swipe"), "the game read a drag to the right");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("on a phone held upright and sideways, the whole board and the HUD are on screen and touches play it", async ({ browser, url }) => {
  for (const [name, device, suffix] of [["upright", PHONE, ""], ["sideways", PHONE_SIDEWAYS, "-wide"]]) {
    const g = await GamePage.open(browser, url, { device });
    try {
      const { width, height } = device.viewport;
      const box = await g.canvasBox();
      assertEq([box.width, box.height, box.pixels, box.screen], [width, height, [width * 2, height * 2], [width * 3, height * 3]],
               `${name}: the canvas, its drawing buffer and the game's screen`);
      await g.frames(4);
      await g.shot(`phone-home${suffix}.png`);
      // The buttons take a fingertip: 44 CSS pixels at the least.
      for (const button of ["PlayButton", "RecordsButton"]) {
        const at = await g.cmd({ cmd: "locate", name: button });
        const [w, h] = [(at.max[0] - at.min[0]) / 3, (at.max[1] - at.min[1]) / 3];
        assert(w >= 44 && h >= 44, `${name}: ${button} is ${w.toFixed(0)} × ${h.toFixed(0)} CSS pixels`);
      }
      await g.startLevel(0);
      await g.frames(4);
      // The tower that faces the player, bottom row to top, and the HUD's texts, all inside.
      let front = null;
      for (let col = 0; col < 8 && front === null; ++col) {
        const at = await g.cmd({ cmd: "locate", row: 5, col });
        if (at.visible && (front === null || at.depth < front.depth)) front = { col, depth: at.depth };
      }
      assert(front, `${name}: a tower faces the player`);
      for (const row of [0, 10]) {
        const at = await g.cmd({ cmd: "locate", row, col: front.col });
        const [x, y] = at.center;
        assert(at.visible && x > 0 && x < width * 3 && y > 0 && y < height * 3,
               `${name}: row ${row} of tower ${front.col} is in view at ${at.center}`);
      }
      for (const label of ["PointsText", "MovesText", "TimerText"]) {
        const at = await g.cmd({ cmd: "locate", name: label });
        assert(at.min[0] >= 0 && at.min[1] >= 0 && at.max[0] <= width * 3 && at.max[1] <= height * 3,
               `${name}: ${label} is on screen (${at.min} .. ${at.max})`);
      }
      await g.shot(`phone-board${suffix}.png`);
      const at = await g.cmd({ cmd: "locate", row: 5, col: front.col });
      await g.swipe(await g.toCss(at.center), 0, -45);
      const st = await g.waitState((s) => s.moveCount >= 1, `${name}: the move to count`, 10000);
      assertEq(st.moveCount, 1, `${name}: moveCount after one swipe`);
      assertNoErrors(g);
    } finally {
      await g.close();
    }
  }
});

test("sideways on a phone the game asks for it upright beside the board, and a real touch swap still plays", async ({ browser, url }) => {
  for (const [name, device, asks] of [["sideways", PHONE_SIDEWAYS, true], ["upright", PHONE, false]]) {
    const g = await GamePage.open(browser, url, { device });
    try {
      await g.startLevel(0);
      await g.frames(4);
      const hint = await g.cmd({ cmd: "locate", name: "UprightHint" }, { allowError: true });
      assertEq(!hint.error, asks, `${name}: the request to turn the phone upright`);
      if (!asks) continue;
      // Beside the board: left of the spheres in view, the nearest of which the finger swipes.
      let front = null, leftmost = Infinity;
      for (let col = 0; col < 8; ++col) {
        const at = await g.cmd({ cmd: "locate", row: 5, col });
        if (!at.visible) continue;
        leftmost = Math.min(leftmost, at.center[0]);
        if (front === null || at.depth < front.at.depth) front = { col, at };
      }
      assert(hint.max[0] < leftmost - 30, `${name}: the text (${hint.min} .. ${hint.max}) keeps off the board (${leftmost})`);
      await g.shot("phone-upright-hint-wide.png");
      await g.swipe(await g.toCss(front.at.center), 0, -45);
      const st = await g.waitState((s) => s.moveCount >= 1, `${name}: the move to count`, 10000);
      assertEq(st.moveCount, 1, `${name}: moveCount after one real swipe`);
      assertNoErrors(g);
    } finally {
      await g.close();
    }
  }
});

test("behind a notch and a home indicator the canvas keeps to the safe area, and touches still land", async ({ browser, url }) => {
  const cases = [
    ["upright", PHONE, { top: 47, bottom: 34, left: 0, right: 0 }],
    ["sideways", PHONE_SIDEWAYS, { top: 0, bottom: 21, left: 47, right: 47 }],
  ];
  for (const [name, device, insets] of cases) {
    // Headless Chromium has no notch: the DevTools protocol lends it the insets a phone reports.
    const g = await GamePage.open(browser, url, {
      device,
      before: (cdp) => cdp.send("Emulation.setSafeAreaInsetsOverride", { insets }),
    });
    try {
      await g.frames(4);
      const { width, height } = device.viewport;
      const css = await g.page.evaluate(() => {
        const probe = document.createElement("div");
        probe.style.cssText = "position:fixed;padding:env(safe-area-inset-top) env(safe-area-inset-right) " +
                              "env(safe-area-inset-bottom) env(safe-area-inset-left)";
        document.body.appendChild(probe);
        const s = getComputedStyle(probe);
        const read = [s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft].map(parseFloat);
        probe.remove();
        return read;
      });
      assertEq(css, [insets.top, insets.right, insets.bottom, insets.left], `${name}: the page sees the insets`);
      const box = await g.canvasBox();
      const inner = [width - insets.left - insets.right, height - insets.top - insets.bottom];
      assertEq([box.left, box.top, box.width, box.height], [insets.left, insets.top, ...inner], `${name}: the canvas`);
      assertEq([box.pixels, box.screen], [inner.map((v) => v * 2), inner.map((v) => v * 3)],
               `${name}: the drawing buffer and the game's screen`);
      // Play, by a touch where the game draws it inside the inset canvas.
      await g.openLevels();
      assertNoErrors(g);
    } finally {
      await g.close();
    }
  }
});

test("a reload keeps the level progress that a won level wrote", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url);
  try {
    const fresh = await g.openLevels();
    assertEq(fresh.levelStates.slice(0, 2), [1, 0], "first level open, second locked at the start");
    await g.enterLevel(0);
    // Level 1 asks for 55 red spheres: eight red rings give 64 in one check.
    const red = Array.from({ length: 8 }, () => Array(8).fill("Red"));
    await g.cmd({ cmd: "set_tags", towers: red });
    await g.cmd({ cmd: "call", method: "CheckAllMatches" });
    await g.cmd({ cmd: "advance", seconds: 1.5 });
    const won = await g.state();
    assertEq([won.screens.GameoverScreen, won.screens.wintitle], [true, true], "won: the game-over screen with its title");
    assertEq(won.levelStates.slice(0, 2), [2, 1], "level 1 completed, level 2 unlocked");
    const stored = await g.page.evaluate(() => JSON.parse(localStorage.getItem("spindle.settings")));
    assertEq([stored.LevelState_0, stored.LevelState_1], [2, 1], "written to localStorage");

    await g.load({ reload: true });
    const after = await g.state();
    assertEq(after.settings.LevelState_0, 2, "level 1 still completed after the reload");
    assertEq(after.settings.LevelState_1, 1, "level 2 still unlocked after the reload");
    await g.tapUi({ name: "PlayButton" });
    const levels = await g.waitState((s) => s.screens.LevelsScreen, "the level screen");
    assertEq(levels.levelStates.slice(0, 3), [2, 1, 0], "the level screen shows the kept progress");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

// 40 levels of our own (the page has no files: the driver's `new` carries the text itself).
const FORTY_LEVELS = require("fs").readFileSync(path.join(__dirname, "../fixtures/levels_40.json"), "utf8");
// The campaign's levels as the scripted game's hash was recorded on.
const RECORDED_CAMPAIGN = require("fs").readFileSync(path.join(__dirname, "../fixtures/campaign_40.json"), "utf8");

/** A board with no line and one swap (row 1 of tower 1, down) that lines up three Purple. */
function onePurpleMove() {
  const colours = ["Red", "Blue", "Green", "Yellow"];
  const towers = Array.from({ length: 8 }, (_, c) => Array.from({ length: 11 }, (_, r) => colours[(c + 2 * r) % 4]));
  towers[7][0] = towers[0][0] = towers[1][1] = "Purple";
  return towers;
}

test("the level list pages through 40 levels by touch, and a win's stars show and outlive a reload", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url);
  try {
    await g.cmd({ cmd: "new", levelsText: FORTY_LEVELS });
    await g.frames(3);
    let st = await g.openLevels();
    const range = (a, b) => Array.from({ length: b - a + 1 }, (_, i) => a + i);
    assertEq([st.levelSelect.page, st.levelSelect.pages], [0, 3], "the first of three pages");
    const pages = [range(0, 15), range(16, 31), range(32, 39)];
    // Every tile and control on every page is a fingertip's size (44 CSS px) on the phone.
    const sizeOf = async (target) => {
      const at = await g.cmd({ cmd: "locate", ...target });
      const a = await g.toCss(at.min), b = await g.toCss(at.max);
      return [Math.abs(b.x - a.x), Math.abs(b.y - a.y)];
    };
    for (let p = 0; p < 3; ++p) {
      st = await g.state();
      assertEq(st.levelSelect.shown, pages[p], `page ${p + 1} shows its levels`);
      for (const i of [pages[p][0], pages[p][pages[p].length - 1]]) {
        const [w, h] = await sizeOf({ level: i });
        assert(w >= 44 && h >= 44, `level ${i + 1} is ${w.toFixed(1)} x ${h.toFixed(1)} CSS px`);
      }
      for (const name of ["PrevPageButton", "NextPageButton", "LevelsBackButton"]) {
        const [w, h] = await sizeOf({ name });
        assert(w >= 44 && h >= 44, `${name} is ${w.toFixed(1)} x ${h.toFixed(1)} CSS px`);
      }
      if (p < 2) {
        await g.tapUi({ name: "NextPageButton" });
        await g.waitState((s) => s.levelSelect.page === p + 1, `page ${p + 2}`);
      }
    }
    // The last page turns no further; back to the first by touch.
    await g.tapUi({ name: "NextPageButton" });
    assertEq((await g.state()).levelSelect.page, 2, "no page after the last");
    await g.tapUi({ name: "PrevPageButton" });
    await g.tapUi({ name: "PrevPageButton" });
    st = await g.waitState((s) => s.levelSelect.page === 0, "the first page again");

    // Level 1 won on its last move with 2,400 points before it: two of three stars.
    await g.enterLevel(0);
    await g.cmd({ cmd: "set", field: "currentPoints", value: 2400 });
    await g.cmd({ cmd: "set", field: "moveCount", value: 19 });
    await g.cmd({ cmd: "set_tags", towers: onePurpleMove() });
    await g.cmd({ cmd: "swipe", row: 1, col: 1, dir: "down" });
    await g.cmd({ cmd: "advance", seconds: 2.5 });
    const won = await g.state();
    assertEq([won.screens.GameoverScreen, won.screens.wintitle], [true, true], "won");
    assertEq(won.stars.winPanel, 2, "the win panel shows two stars");
    const stored = await g.page.evaluate(() => JSON.parse(localStorage.getItem("spindle.settings")));
    assertEq(stored.LevelStars_0, 2, "the best stars are in localStorage");

    await g.load({ reload: true });
    await g.cmd({ cmd: "new", levelsText: FORTY_LEVELS });
    await g.frames(3);
    st = await g.openLevels();
    assertEq(st.stars.best.slice(0, 2), [2, 0], "kept across the reload");
    assertEq(st.levelSelect.stars.slice(0, 3), [2, 0, null], "level 1's tile shows two stars, level 2's none yet");
    // And home by touch.
    await g.tapUi({ name: "LevelsBackButton" });
    st = await g.waitState((s) => s.screens.HomeScreen, "the home screen");
    assertEq(st.screens.LevelsScreen, false, "the list is closed");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("a reload in the middle of a loop of saving wins keeps the stored settings whole", async ({ browser, url }) => {
  // The moments of the reloads come from a fixed seed, so a failure can be run again.
  let seed = 20261223;
  const random = () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  // Inside the page: level 1 won again and again (eight red rings meet its 55 reds), each win with
  // a score of its own, each saving the level states and the high-score table; it runs until the
  // reload ends the page.
  const startWinLoop = () =>
    g.page.evaluate(() => {
      const run = (c) => window.spindle.command(c);
      let win = 0;
      const oneWin = () => {
        for (const c of [
          { cmd: "set", field: "level_id", value: 0 },
          { cmd: "call", method: "CreateNewGrid" },
          { cmd: "advance", seconds: 2.3 },
          { cmd: "set", field: "gameState", value: true },
          { cmd: "set", field: "moveCount", value: 0 },
          { cmd: "set", field: "currentPoints", value: 100 + 10 * win++ },
          { cmd: "set_tags", towers: Array.from({ length: 8 }, () => Array(8).fill("Red")) },
          { cmd: "call", method: "CheckAllMatches" },
          { cmd: "advance", seconds: 1.5 },
        ])
          run(c);
        setTimeout(oneWin, 0);
      };
      setTimeout(oneWin, 0);
    });
  const stored = () =>
    g.page.evaluate(() => {
      const all = {};
      for (let i = 0; i < localStorage.length; ++i) all[localStorage.key(i)] = localStorage.getItem(localStorage.key(i));
      return all;
    });

  const g = await GamePage.open(browser, url);
  try {
    let before = {};
    let wins = 0;
    for (let reload = 1; reload <= 8; ++reload) {
      await startWinLoop();
      await new Promise((resolve) => setTimeout(resolve, 100 + random() * 600));
      await g.load({ reload: true });
      const all = await stored();
      const where = `after reload ${reload}`;
      assert(!Object.keys(all).some((k) => k.includes("corrupt")), `${where}: nothing was kept aside as damaged`);
      if (all["spindle.settings"] === undefined) {
        assertEq(Object.keys(before).length, 0, `${where}: stored settings are gone`);
        continue;
      }
      let now;
      try {
        now = JSON.parse(all["spindle.settings"]);
      } catch (e) {
        throw new Error(`${where}: the stored value is not whole JSON: ${all["spindle.settings"]}`);
      }
      assert(now && typeof now === "object" && !Array.isArray(now), `${where}: the stored value is one object`);
      for (const [key, value] of Object.entries(now)) assert(Number.isInteger(value), `${where}: ${key} is an integer`);
      for (const key of Object.keys(before)) assert(key in now, `${where}: ${key}, saved earlier, is still there`);
      for (const key of ["HighScore1", "LevelState_0"])
        if (key in before) assert(now[key] >= before[key], `${where}: ${key} did not go back`);
      assertEq((await g.state()).settings, now, `${where}: the relaunched game reads what is stored`);
      if (now.LevelState_0 === 2) ++wins;
      before = now;
    }
    assert(wins > 0, "the loop won and saved at least once before a reload");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("a screenshot of the board shows each sphere in its colour", async ({ browser, url }) => {
  // A player past the first-level guide: its hand and caption would cover spheres.
  const g = await GamePage.open(browser, url, {
    init: () => localStorage.setItem("spindle.settings", JSON.stringify({ GuideDone: 1 })),
  });
  try {
    await g.startLevel(0);
    await g.frames(4);
    const st = await g.state();
    // The spheres nearest the camera, whose shapes nothing covers.
    const seen = [];
    for (let col = 0; col < 8; ++col)
      for (let row = 0; row < 11; ++row) {
        const at = await g.cmd({ cmd: "locate", row, col });
        const sphere = st.towers[col].find((s) => s.row === row && !s.destroyPending);
        if (at.visible && sphere) seen.push({ row, col, tag: sphere.tag, depth: at.depth, css: await g.toCss(at.center) });
      }
    const nearest = Math.min(...seen.map((s) => s.depth));
    const samples = seen.filter((s) => s.depth < nearest + 0.05);
    assert(samples.length >= 8, `a whole tower faces the camera (${samples.length} spheres)`);
    const png = await g.page.screenshot({ type: "png" });
    if (process.env.SPINDLE_SHOTS) require("fs").writeFileSync(path.join(process.env.SPINDLE_SHOTS, "board.png"), png);
    // Per sphere: the dominant hue of the coloured pixels in a patch around its centre
    // (a patch, not a point: the cyan torus is hollow in the middle).
    const found = await g.page.evaluate(
      async ({ data, points }) => {
        const img = new Image();
        img.src = "data:image/png;base64," + data;
        await img.decode();
        const c = document.createElement("canvas");
        c.width = img.width;
        c.height = img.height;
        const ctx = c.getContext("2d");
        ctx.drawImage(img, 0, 0);
        const scale = img.width / window.innerWidth;
        return points.map((p) => {
          const r = Math.round(9 * scale);
          const d = ctx.getImageData(Math.round(p.x * scale) - r, Math.round(p.y * scale) - r, 2 * r + 1, 2 * r + 1).data;
          const bins = new Array(18).fill(0);
          let coloured = 0;
          for (let i = 0; i < d.length; i += 4) {
            const R = d[i], G = d[i + 1], B = d[i + 2];
            const mx = Math.max(R, G, B), mn = Math.min(R, G, B);
            if (mx < 90 || (mx - mn) / mx < 0.4) continue;  // the dark blue backdrop is neither
            let h = mx === R ? ((G - B) / (mx - mn)) % 6 : mx === G ? (B - R) / (mx - mn) + 2 : (R - G) / (mx - mn) + 4;
            h = (h * 60 + 360) % 360;
            ++bins[Math.floor(h / 20) % 18];
            ++coloured;
          }
          const top = bins.indexOf(Math.max(...bins));
          return { hue: top * 20 + 10, coloured, total: d.length / 4 };
        });
      },
      { data: png.toString("base64"), points: samples.map((s) => s.css) },
    );
    const HUE = { Red: 0, Yellow: 52, Green: 130, Cyan: 183, Blue: 222, Purple: 272 };
    const wrong = [];
    samples.forEach((s, i) => {
      const f = found[i];
      const want = HUE[s.tag];
      const off = Math.min(Math.abs(f.hue - want), 360 - Math.abs(f.hue - want));
      if (want === undefined || f.coloured < f.total / 20 || off > 30)
        wrong.push(`${s.tag} at row ${s.row} col ${s.col}: hue ${f.hue} on ${f.coloured} of ${f.total} pixels`);
    });
    assert(wrong.length === 0, `spheres not drawn in their colour:\n  ${wrong.join("\n  ")}`);
    assert(new Set(samples.map((s) => s.tag)).size >= 3, "the sampled spheres show several colours");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

// Red only in these cells of a board of four other colours (no two neighbours alike): the
// sphere at row 6 of tower 0 swiped down makes a line around the seam on row 5, towers 7, 0, 1.
function oneRedLineTowers() {
  const base = ["Blue", "Green", "Yellow", "Purple"];
  const red = new Set(["5,7", "5,1", "6,0"]);
  return [...Array(8).keys()].map((col) =>
    [...Array(11).keys()].map((row) => (red.has(`${row},${col}`) ? "Red" : base[(col + 2 * row) % 4])),
  );
}

// Every call to navigator.vibrate, kept on the page (headless Chromium has no motor to feel).
const recordVibrations = () => {
  window.buzzes = [];
  Object.defineProperty(Navigator.prototype, "vibrate", {
    configurable: true,
    value: (ms) => {
      window.buzzes.push(ms);
      return true;
    },
  });
};

test("a fresh page shows the first-level guide until one real swipe makes a line, and buzzes at the clearing", async ({
  browser,
  url,
}) => {
  const g = await GamePage.open(browser, url, { init: recordVibrations });
  try {
    await g.startLevel(0);
    await g.waitState((s) => s.screens.Guide === true, "the guide on the first level");
    await g.cmd({ cmd: "set_tags", towers: oneRedLineTowers() });
    const at = await g.cmd({ cmd: "locate", row: 6, col: 0 });
    assert(at.visible, "the sphere to swipe faces the player");
    await g.swipe(await g.toCss(at.center), 0, 45);  // down the screen
    const st = await g.waitState((s) => s.settings.GuideDone === 1, "the guide to be done", 10000);
    assertEq(st.screens.Guide, false, "the guide is gone");
    assertEq(await g.page.evaluate(() => window.buzzes), [25], "one short buzz for the clearing");
    const stored = await g.page.evaluate(() => JSON.parse(localStorage.getItem("spindle.settings")));
    assertEq(stored.GuideDone, 1, "kept in the page's storage");
    // The next visit plays the first level without it.
    await g.load({ reload: true });
    await g.startLevel(0);
    await g.cmd({ cmd: "advance", seconds: 1 });
    assertEq((await g.state()).screens.Guide, false, "not shown after a reload");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

/** The camera's angle round the board's axis, degrees, from the state's camera position. */
async function viewYaw(g) {
  const [x, , z] = (await g.cmd({ cmd: "state", fields: ["camera"] })).camera.position;
  return (Math.atan2(x, z) * 180) / Math.PI;
}
/** Waits until the view stands still (two readings a few frames apart agree). */
async function viewAtRest(g) {
  let last = await viewYaw(g);
  for (let i = 0; i < 100; ++i) {
    await g.frames(4);
    const now = await viewYaw(g);
    if (Math.abs(now - last) < 1e-4) return now;
    last = now;
  }
  throw new Error("the view never came to rest");
}
const turnOf = (from, to) => ((to - from + 540) % 360) - 180;

test("a finger dragging beside the board moves its surface with it; let go, the view rests on a tower, and a short flick turns one", async ({
  browser,
  url,
}) => {
  const g = await GamePage.open(browser, url);
  try {
    await g.startLevel(0);
    const { col } = await g.frontSphere();
    const sphereX = async () => (await g.toCss((await g.cmd({ cmd: "locate", row: 5, col })).center)).x;
    const bottom = await g.toCss((await g.cmd({ cmd: "locate", row: 0, col })).center);
    // Below the board, under the front tower.
    const from = { x: await sphereX(), y: bottom.y + 45 };
    const start = await viewYaw(g);
    await g.down(from);
    await g.frames(2);
    for (let i = 1; i <= 6; ++i) {
      const finger = { x: from.x + 8 * i, y: from.y };
      await g.moveTo(finger);
      await g.frames(1);
      const x = await sphereX();
      assert(Math.abs(x - finger.x) <= 0.05 * 8 * i + 1.5, `step ${i}: the tower at ${x.toFixed(1)}, the finger at ${finger.x}`);
    }
    await g.frames(12);  // held still: no fling
    await g.up();
    let rest = await viewAtRest(g);
    const held = turnOf(start, rest);
    assert(Math.abs(held / 45 - Math.round(held / 45)) < 1e-3, `rests facing a tower (${held.toFixed(3)} degrees)`);
    assert(Math.round(held / 45) <= 0, "never against the finger's way");
    // A short quick flick to the right: the surface goes one tower the finger's way (the camera
    // the other way round). The finger moves once a page frame, so on a loaded machine whose frames
    // come late the flick comes out slow and rests where it was: it is made again, up to three
    // times; no flick may ever turn more than one tower, nor the other way.
    const turns = [];
    for (let attempt = 0; attempt < 3 && !turns.includes(-45); ++attempt) {
      const before = rest;
      await g.down(from);
      await g.frames(1);
      for (let i = 1; i <= 3; ++i) {
        await g.moveTo({ x: from.x + 10 * i, y: from.y });
        await g.frames(1);
      }
      await g.up();
      rest = await viewAtRest(g);
      turns.push(Math.round(turnOf(before, rest)));
    }
    assert(turns.every((t) => t === 0 || t === -45), `a flick turns at most one tower, the finger's way (${turns})`);
    assert(turns.includes(-45), `a short flick turns one tower (${turns})`);
    assertEq((await g.state()).moveCount, 0, "no move");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("a real touch on an edge-on tower picks no sphere; beside it, on the nearer tower's shape, it swaps that one", async ({
  browser,
  url,
}) => {
  const g = await GamePage.open(browser, url);
  try {
    await g.startLevel(0);
    const edgeOn = await g.cmd({ cmd: "locate", row: 5, col: 2 });
    const nearer = await g.cmd({ cmd: "locate", row: 5, col: 1 });
    assert(!edgeOn.visible && nearer.visible, "tower 2 stands edge-on behind tower 1");
    await g.cmd({ cmd: "log" });
    await g.swipe(await g.toCss(edgeOn.center), 0, -45);
    await viewAtRest(g);
    assertEq((await g.state()).moveCount, 0, "the edge-on sphere takes no touch");
    const lines = (await g.cmd({ cmd: "log" })).lines.map((l) => l.text);
    assert(!lines.some((t) => t.startsWith("Asked:")), `nothing asked (${lines.filter((t) => t.startsWith("Asked")).join("; ")})`);
    // The view stands as it did: 4 CSS pixels (a touch's rounding apart) from the edge-on centre
    // toward tower 1, onto its shape.
    const again = await g.cmd({ cmd: "locate", row: 5, col: 2 });
    const toward = Math.sign(nearer.center[0] - again.center[0]);
    const centre = await g.toCss(again.center);
    await g.swipe({ x: centre.x + 4 * toward, y: centre.y }, 0, -45);
    const st = await g.waitState((s) => s.moveCount >= 1, "the move", 10000);
    assertEq(st.moveCount, 1, "one move");
    const asked = (await g.cmd({ cmd: "log" })).lines.map((l) => l.text).filter((t) => t.startsWith("Asked:"));
    assertEq(asked, ["Asked: vertical up 5 1"], "the nearer tower's sphere, drawn over that point, is swapped");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("a held sphere leans toward its swap and lights its line; a swipe during a turn wobbles; a swap without a line pulses the moves; the board glows as it opens again", async ({
  browser,
  url,
}) => {
  const g = await GamePage.open(browser, url);
  const touch = async () => (await g.cmd({ cmd: "state", fields: ["touch"] })).touch;
  const has = (cells, [r, c]) => cells.some(([a, b]) => a === r && b === c);
  try {
    await g.startLevel(0);
    await g.cmd({ cmd: "set_tags", towers: oneRedLineTowers() });
    await g.frames(2);
    const held = await g.toCss((await g.cmd({ cmd: "locate", row: 6, col: 0 })).center);
    const below = await g.toCss((await g.cmd({ cmd: "locate", row: 5, col: 0 })).center);
    const cell = below.y - held.y;  // CSS pixels down the screen to the sphere below
    // Down toward (5,0): red there makes ring 5's line with (5,7) and (5,1).
    await g.down(held);
    await g.frames(2);
    for (let i = 1; i <= 4; ++i) {
      await g.moveTo({ x: held.x, y: held.y + cell * 0.2 * i });
      await g.frames(1);
    }
    await g.frames(3);
    let t = await touch();
    for (const c of [[6, 0], [5, 7], [5, 1]]) assert(has(t.lit, c), `(${c}) lit: ${JSON.stringify(t.lit)}`);
    assert(!has(t.lit, [5, 0]), "the sphere swapped away is not lit");
    assert(has(t.moved, [6, 0]), `the held sphere leans: ${JSON.stringify(t.moved)}`);
    await g.shot("touch-preview-lit-line.png");
    assertEq((await g.state()).moveCount, 0, "no move while the finger is down");
    // Up instead: no line, nothing lit.
    await g.moveTo({ x: held.x, y: held.y - cell * 0.8 });
    await g.frames(3);
    t = await touch();
    assertEq(t.lit, [], "a swap up makes no line");
    await g.moveTo({ x: held.x, y: held.y + cell * 0.8 });
    await g.frames(2);
    await g.up();
    await g.waitState((s) => s.moveCount === 1, "the swap at the release", 5000);
    // The line clears; a swipe now is not taken: its sphere wobbles.
    const other = await g.toCss((await g.cmd({ cmd: "locate", row: 2, col: 0 })).center);
    await g.swipe(other, 30, 0, 3);
    t = await touch();
    assert(has(t.moved, [2, 0]), `the sphere wobbles: ${JSON.stringify(t.moved)}`);
    await g.shot("touch-not-now-wobble.png");
    await g.cmd({ cmd: "advance", seconds: 2 });
    await g.waitState((s) => !s.flags.inProcess, "the turn's cascade to run out", 10000);
    assertEq((await g.state()).moveCount, 1, "the wobbled swipe took no move");
    // A swap without a line: the moves counter pulses as it goes back.
    await g.cmd({ cmd: "set_tags", towers: oneRedLineTowers() });
    await g.frames(2);
    const size = (await touch()).movesSize;
    await g.swipe(await g.toCss((await g.cmd({ cmd: "locate", row: 6, col: 0 })).center), 0, -30, 3);
    for (let i = 0; i < 60 && !(t = await touch()).movesPulse; ++i) await g.frames(1);
    assert(t.movesPulse, "the moves counter pulses");
    await g.frames(6);
    t = await touch();
    assert(t.movesSize > size * 1.1, `it grows: ${t.movesSize} from ${size}`);
    await g.shot("touch-moves-pulse.png");
    await g.waitState((s) => s.moveCount === 2, "the move counted", 5000);
    for (let i = 0; i < 120 && (t = await touch()).movesPulse; ++i) await g.frames(2);
    assertEq(t.movesSize, size, "back to its size");
    // The swap back lands and the board takes swipes again: it glows softly for a moment.
    for (let i = 0; i < 120 && !(t = await touch()).openCue; ++i) await g.frames(1);
    assert(t.openCue, "the board shows it takes swipes again");
    for (let i = 0; i < 120 && (t = await touch()).openCue; ++i) await g.frames(2);
    assert(!t.openCue, "for a moment");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("with sound effects off a clearing does not buzz", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url, {
    init: `(${recordVibrations})(); localStorage.setItem("spindle.settings", JSON.stringify({ SoundOn: 0 }));`,
  });
  try {
    await g.startLevel(0);
    await g.cmd({ cmd: "set_tags", towers: oneRedLineTowers() });
    await g.swipe(await g.toCss((await g.cmd({ cmd: "locate", row: 6, col: 0 })).center), 0, 45);
    await g.waitState((s) => s.currentPoints > 0, "the line to clear", 10000);
    await g.cmd({ cmd: "advance", seconds: 1 });
    assertEq(await g.page.evaluate(() => window.buzzes), [], "no buzz");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("the page's driver answers like the headless one and `new` relaunches the game on screen", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url);
  try {
    const bad = await g.page.evaluate(() => [
      window.spindle.command("not json"),
      window.spindle.command({ cmd: "no-such-command" }),
      window.spindle.command({ cmd: 7 }),
      window.spindle.command({ cmd: "locate", name: "NoSuchThing" }),
    ]);
    bad.forEach((a, i) => assert(typeof a.error === "string", `bad command ${i} answers an error: ${JSON.stringify(a)}`));
    await g.openLevels();
    const relaunched = await g.cmd({ cmd: "new", seed: 5 });
    assertEq([relaunched.ok, relaunched.frame], [true, 0], "new answers a fresh world");
    await g.frames(4);
    const st = await g.state();
    assert(st.frame >= 3, `the page's frames run the new world (frame ${st.frame})`);
    assertEq([st.screens.HomeScreen, st.screens.LevelsScreen], [true, false], "the new launch shows the home screen");
    await g.openLevels();  // touches reach the new world's buttons
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

// The page's own level file had its start boards dealt when the page was built, and is read at
// start without them; a level file handed to the page is dealt as the other hosts deal it.
test("a level file handed to the page's driver has its start boards dealt and its fault logged", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url);
  try {
    const log = await g.cmd({ cmd: "log" });
    assert(log.lines.some((l) => l.text === "Number of levels: 40"), "the page's own file is read");
    assert(!log.lines.some((l) => l.level === "error"), "and has no fault");
    const [level] = JSON.parse(FORTY_LEVELS);
    // A trap on every cell: no swap can ever be made, which only a deal of its start board shows.
    const traps = [];
    for (let r = 0; r < 11; ++r) for (let c = 0; c < 8; ++c) traps.push({ Coordinates: `${r},${c}`, Type: "", Cell: "Trap" });
    const trapped = { ...level, LevelNumber: 2, Balls: traps, WinConditions: [{ Ball: "Red", Cell: "", Need: 5, Done: 0 }] };
    await g.cmd({ cmd: "new", levelsText: JSON.stringify([level, trapped]) });
    await g.frames(2);
    const errors = (await g.cmd({ cmd: "log" })).lines.filter((l) => l.level === "error").map((l) => l.text);
    assertEq(errors.length, 1, `one fault: ${errors.join("; ")}`);
    assert(errors[0].startsWith('Level file "LevelsData" level index 1 (LevelNumber 2): no swap can ever be made'), errors[0]);
  } finally {
    await g.close();
  }
});

// A command nested without end once threw a RangeError out of the page's command and, some 20
// of them later, left the game dead; a long one overflowed the stack it was copied onto.
test("the page's driver answers an error to a command nested too deep or too long, every time", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url);
  try {
    const answers = await g.page.evaluate(() => {
      const deep = "[".repeat(60000) + "]".repeat(60000);
      const out = { deep: [], thrown: [] };
      for (let i = 0; i < 25; i++) {
        try {
          out.deep.push(window.spindle.command(`{"cmd":"state","fields":${deep}}`).error);
          out.deep.push(window.spindle.command(`{"cmd":"drag","from":${deep},"to":[1,1]}`).error);
        } catch (e) {
          out.thrown.push(String(e));
        }
      }
      out.long = window.spindle.command(`{"cmd":"log","x":"${"a".repeat(3 * 1024 * 1024)}"}`).error;
      out.large = window.spindle.command(`{"cmd":"log","x":"${"a".repeat(1536 * 1024)}"}`).error || "";
      out.text = window.spindle.command({ cmd: "tap", name: "Pâte ✓ 🎯" }).error;
      return out;
    });
    assertEq(answers.thrown, [], "no command throws");
    assertEq(answers.deep, Array(50).fill("the command is nested more than 64 levels deep"), "each deep command answers its error");
    assertEq(answers.long, "the command is longer than 2097152 bytes", "a command past the limit answers its error");
    assertEq(answers.large, "", "a command of 1.5 MB within the limit is read");
    assertEq(answers.text, "no active button named Pâte ✓ 🎯", "a command's text arrives whole");
    const st = await g.cmd({ cmd: "state", fields: ["frame", "screens"] });
    assert(st.screens && st.screens.HomeScreen === true, `the game still answers: ${JSON.stringify(st)}`);
    await g.openLevels();
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

// The page reads decimal numbers with the browser's own conversion (hosts/web/web_strtod.cpp):
// every form of a JSON number must read as the native build's reader gives it, rounded to the
// nearest double and then to the countdown's float, and an overflow stays an error.
test("the page reads every form of a JSON number as the native build does", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url);
  try {
    const texts = ["250", "2.5e2", "2.5E+2", "25000e-2", "-0.75", "0.1", "123.456", "1e-7", "-1E-45",
                   "0.30000000000000004441", "999999.99999999999999999", "0.000000000000000000000000001e27",
                   "0.5e0", "-0", "7e-400"];
    const read = await g.page.evaluate((list) => list.map((t) => {
      const set = window.spindle.command(`{"cmd":"set","field":"timeRemaining","value":${t}}`);
      const st = window.spindle.command({ cmd: "state", fields: ["timer"] });
      return set.error ? set.error : st.timer.timeRemaining;
    }), texts);
    texts.forEach((t, i) => assertEq(read[i], Math.fround(Number(t)), `the text ${t} reads as its nearest float`));
    const overflow = await g.page.evaluate(() => window.spindle.command('{"cmd":"set","field":"timeRemaining","value":1e400}'));
    assert(/number overflow parsing '1e400'/.test(overflow.error || ""), `1e400 is refused: ${JSON.stringify(overflow)}`);
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

// The scripted game of tests/determinism_test.cpp: seed 2026 on the recorded campaign
// (`levelsText`, tests/fixtures/campaign_40.json), level 1 started as its button would, then 200
// turns, each a swipe on the first sphere the camera sees in an order of cells that moves on every
// turn, and the turn's course. `run` answers one driver command; the same source runs in the page
// (between two of its frames) and against the native driver. Without the first-level guide and
// its cards, which the page builds for a player and the native driver leaves out: a card over a
// level's start holds the level until a tap.
async function scriptedGame(run, levelsText) {
  for (const c of [
    { cmd: "new", seed: 2026, levelsText, guide: false },
    { cmd: "advance", frames: 1 },
    { cmd: "set", field: "level_id", value: 0 },
    { cmd: "call", method: "ShowFade" },
    { cmd: "advance", seconds: 4.2 },
  ]) {
    const a = await run(c);
    if (a.error) return { error: `${JSON.stringify(c)}: ${a.error}` };
  }
  const dirs = ["left", "right", "up", "down"];
  const cells = 8 * 11;
  let moves = 0, levels = 0;
  for (let t = 0; t < 200; ++t) {
    if ((await run({ cmd: "state", fields: ["screens"] })).screens.GameoverScreen) {
      ++levels;
      await run({ cmd: "set", field: "level_id", value: 0 });
      await run({ cmd: "call", method: "ShowFade" });
      await run({ cmd: "advance", seconds: 4.2 });
    }
    for (let k = 0; k < cells; ++k) {
      const cell = (t * 37 + k * 11) % cells, row = cell % 11, col = Math.floor(cell / 11);
      const at = await run({ cmd: "locate", row, col });
      if (at.error || !at.visible) continue;
      if (!(await run({ cmd: "swipe", row, col, dir: dirs[(t + k) % 4] })).error) ++moves;
      break;
    }
    await run({ cmd: "advance", seconds: 1.5 });
  }
  return { hash: (await run({ cmd: "hash" })).hash, moves, levels };
}

/** The native headless driver as a process: `run(command)` answers its reply. */
function nativeDriver(file) {
  const { spawn } = require("child_process");
  const child = spawn(file, [], { stdio: ["pipe", "pipe", "inherit"] });
  const waiting = [];
  let ended = null, text = "";
  const end = (why) => {
    ended = ended || why;
    for (const w of waiting.splice(0)) w.reject(new Error(`the native driver ${ended}`));
  };
  child.on("error", (e) => end(`could not run: ${e.message}`));
  child.on("exit", (code, signal) => end(`ended (${signal || code})`));
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (chunk) => {
    text += chunk;
    for (let nl = text.indexOf("\n"); nl >= 0; nl = text.indexOf("\n")) {
      const line = text.slice(0, nl);
      text = text.slice(nl + 1);
      const w = waiting.shift();
      if (w) w.resolve(JSON.parse(line));
    }
  });
  return {
    run: (command) =>
      new Promise((resolve, reject) => {
        if (ended) return reject(new Error(`the native driver ${ended}`));
        waiting.push({ resolve, reject });
        child.stdin.write(JSON.stringify(command) + "\n");
      }),
    close: () => new Promise((resolve) => (ended ? resolve() : (child.once("exit", resolve), child.stdin.end()))),
  };
}

// A phone whose game screen (CSS pixels times the device scale) is the native driver's own,
// 1080 x 1920, so that both play the script on one screen.
const PHONE_AS_NATIVE = { ...PHONE, viewport: { width: 360, height: 640 } };

test("200 scripted turns in the page reach the native driver's hash", async ({ browser, url }) => {
  const fs = require("fs");
  assert(fs.existsSync(NATIVE_DRIVER), `no native driver at ${NATIVE_DRIVER} (run.sh builds it; --driver names another)`);
  const native = nativeDriver(NATIVE_DRIVER);
  let expected;
  try {
    expected = await scriptedGame(native.run, RECORDED_CAMPAIGN);
  } finally {
    await native.close();
  }
  assert(!expected.error, `the native run: ${expected.error}`);
  assert(expected.moves >= 150 && expected.levels >= 3, `the script plays (${expected.moves} swipes, ${expected.levels} levels again)`);
  const g = await GamePage.open(browser, url, { device: PHONE_AS_NATIVE });
  try {
    assertEq((await g.canvasBox()).screen, [1080, 1920], "the page's game screen is the native driver's");
    const result = await g.page.evaluate(
        `(${scriptedGame})((c) => window.spindle.command(c), ${JSON.stringify(RECORDED_CAMPAIGN)})`);
    assert(!result.error, result.error);
    assertEq(result, expected, "the page's game is the native game: the same swipes, levels and hash");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("damaged stored settings are kept aside and the game starts afresh", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url, {
    init: () => {
      if (!sessionStorage.getItem("seeded")) {
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem("spindle.settings", '{"LevelState_0": 2, "LevelState_1": ');
      }
    },
  });
  try {
    const expected = g.errors.filter((e) => e.includes("spindle.settings.corrupt"));
    assertEq(expected.length, 1, "one error line names the kept copy");
    g.errors = g.errors.filter((e) => !e.includes("spindle.settings.corrupt"));
    const kept = await g.page.evaluate(() => localStorage.getItem("spindle.settings.corrupt"));
    assertEq(kept, '{"LevelState_0": 2, "LevelState_1": ', "the damaged text is kept as it was");
    assertEq((await g.state()).screens.HomeScreen, true, "the game runs");
    const st = await g.openLevels();
    assertEq(st.levelStates.slice(0, 2), [1, 0], "on fresh progress");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("a lost WebGL context comes back and the game is drawn again", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url);
  try {
    const play = await g.toCss((await g.cmd({ cmd: "locate", name: "PlayButton" })).center);
    // The Play button's colour at its centre, as the screen shows it.
    const shade = async () => {
      const png = await g.page.screenshot({ type: "png" });
      return g.page.evaluate(
        async ({ data, p }) => {
          const img = new Image();
          img.src = "data:image/png;base64," + data;
          await img.decode();
          const c = document.createElement("canvas");
          c.width = img.width;
          c.height = img.height;
          const ctx = c.getContext("2d");
          ctx.drawImage(img, 0, 0);
          const scale = img.width / window.innerWidth;
          // Left of the label, on the face of the button.
          return Array.from(ctx.getImageData(Math.round((p.x - 70) * scale), Math.round(p.y * scale), 1, 1).data.slice(0, 3));
        },
        { data: png.toString("base64"), p: play },
      );
    };
    const isButtonBlue = ([r, g2, b]) => b > 150 && b > r + 60 && b > g2 + 20;
    const before = await shade();
    assert(isButtonBlue(before), `the Play button is drawn blue at first (rgb ${before})`);
    // Each step waits for the canvas's own event; the page's handler, set up first, has run.
    // (The extension is kept: a lost context gives none.)
    const untilCanvas = (event, method) =>
      g.page.evaluate(
        ({ event, method }) =>
          new Promise((resolve) => {
            const canvas = document.getElementById("canvas");
            canvas.addEventListener(event, () => resolve(), { once: true });
            window.__lose = window.__lose || canvas.getContext("webgl2").getExtension("WEBGL_lose_context");
            window.__lose[method]();
          }),
        { event, method },
      );
    await withTimeout(untilCanvas("webglcontextlost", "loseContext"), 10000, "the context's loss");
    const frameWhileLost = (await g.state()).frame;
    await g.frames(3);
    assert((await g.state()).frame > frameWhileLost, "the game goes on while the picture is lost");
    const during = await shade();
    assert(!isButtonBlue(during), `nothing is drawn while the context is lost (rgb ${during})`);
    await withTimeout(untilCanvas("webglcontextrestored", "restoreContext"), 10000, "the context's restore");
    await g.frames(4);
    const after = await shade();
    assert(isButtonBlue(after), `the Play button is drawn again after the restore (rgb ${after})`);
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

// The code's download starts with the page, alongside the WebGL check: a browser that has no
// WebGL2 at all never asks for it; one that has it turned off has the download cancelled, and
// nothing of the game starts.
test("without WebGL2 the page says so and starts nothing of the game", async ({ browser, url }) => {
  const cases = [
    ["no WebGL2 in the browser", () => delete window.WebGL2RenderingContext, "not asked for"],
    ["WebGL2 turned off", () => {
      const original = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === "webgl2" ? null : original.call(this, kind, ...rest);
      };
    }, "cancelled"],
  ];
  for (const [name, init, download] of cases) {
    const context = await browser.newContext(PHONE);
    try {
      await context.addInitScript(init);
      const page = await context.newPage();
      // A slow line, so that the download is still under way when the check fails.
      const cdp = await context.newCDPSession(page);
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions",
                     { offline: false, latency: 100, downloadThroughput: 40 * 1024, uploadThroughput: 40 * 1024 });
      const wasm = { asked: false, failure: null, finished: false };
      page.on("request", (r) => { if (r.url().endsWith("/spindle.wasm")) wasm.asked = true; });
      page.on("requestfailed", (r) => { if (r.url().endsWith("/spindle.wasm")) wasm.failure = r.failure().errorText; });
      page.on("requestfinished", (r) => { if (r.url().endsWith("/spindle.wasm")) wasm.finished = true; });
      await page.goto(url);
      await page.waitForFunction(() => window.spindle && window.spindle.failed, null, { timeout: 20000 });
      await page.waitForTimeout(500);
      const shown = await page.evaluate(async () => ({
        text: document.getElementById("message").textContent,
        visible: !document.getElementById("message").hidden,
        loader: !document.getElementById("loader").hidden,
        runtime: typeof window.Module !== "undefined" || Boolean(document.querySelector('script[src="spindle.js"]')),
        worker: (await navigator.serviceWorker.getRegistrations()).length,
      }));
      assert(shown.visible && !shown.loader, `${name}: the message replaces the loading cover`);
      assert(/WebGL 2/.test(shown.text), `${name}: the message names WebGL 2: "${shown.text}"`);
      assertEq([shown.runtime, shown.worker], [false, 0], `${name}: no runtime started, no service worker`);
      if (download === "not asked for") assertEq(wasm.asked, false, `${name}: the code is not asked for`);
      else assert(wasm.asked && !wasm.finished && /ABORTED/.test(wasm.failure || ""),
                  `${name}: the code's download is cancelled (${JSON.stringify(wasm)})`);
    } finally {
      await context.close();
    }
  }
});

test("a screen where nothing moves is drawn at most once a second, and a change on it at once", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url, {
    init: `(${frameProbe})(); localStorage.setItem("spindle.settings", JSON.stringify({ GuideDone: 1 }));`,
  });
  try {
    const drawn = () => g.page.evaluate(() => window.__probe.frames.filter((f) => f[2] > 0).length);
    // Frames drawn over `ms`, the page's own frames counted beside them.
    const drawnOver = async (ms) => {
      const since = await g.page.evaluate(() => performance.now());
      await g.page.waitForTimeout(ms);
      const frames = await g.page.evaluate((t) => window.__probe.frames.filter((f) => f[0] >= t), since);
      return { frames: frames.length, drawn: frames.filter((f) => f[2] > 0).length };
    };
    const screens = [
      // The decoration spins behind the home screen and the level list: shown once a second.
      ["the home screen", async () => {}, 3],
      ["the level list", async () => g.openLevels(), 3],
      // Paused, the game's time stands still: nothing to draw again.
      ["the pause panel", async () => {
        await g.enterLevel(0);
        await g.tapUi({ name: "PauseButton" });
        await g.waitState((s) => s.flags.paused, "the pause");
      }, 0],
    ];
    for (const [name, reach, most] of screens) {
      await reach();
      await g.page.waitForTimeout(600);  // the way there over
      const { frames, drawn } = await drawnOver(2000);
      assert(frames >= 30, `${name}: the page's frames ran (${frames})`);
      assert(drawn <= most, `${name}: ${drawn} of ${frames} frames drawn in two seconds`);
    }
    // A touch that changes the panel is drawn in the frames that follow it.
    const before = await drawn();
    await g.tapUi({ name: "SoundToggle" });
    assert((await drawn()) > before, "the toggle's new text was drawn");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("a first visit downloads each of the page's files once, the offline copy included", async ({ browser }) => {
  const served = await startServer({ dir: DIST, port: 0 });
  const g = await GamePage.open(browser, served.url);
  try {
    assertEq(await g.page.evaluate(() => window.spindle.offline), true, "the offline copy is complete");
    const keys = await g.page.evaluate(async () => (await (await caches.open("spindle")).keys()).length);
    assertEq(keys, 4, "the offline copy holds the page's four files");
    const fetched = {};
    for (const r of served.requests) {
      if (r.status !== 200) continue;
      const file = r.path.split("?")[0].replace(/^\/$/, "/index.html");
      fetched[file] = (fetched[file] || 0) + 1;
    }
    for (const file of ["/index.html", "/spindle.js", "/spindle.wasm", "/sw.js", "/manifest.webmanifest"])
      assertEq(fetched[file], 1, `${file} crossed the network once (${JSON.stringify(fetched)})`);
    assertNoErrors(g);
  } finally {
    await g.close();
    served.server.close();
  }
});

test("installable, and after one visit the game starts and plays with the network off", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url);
  try {
    assertEq(await g.page.evaluate(() => window.spindle.offline), true, "the offline copy is complete");
    const { installabilityErrors } = await g.cdp.send("Page.getInstallabilityErrors");
    // Test contexts are incognito ones, where Chromium installs nothing whatever the page: that
    // one answer is about the browser, every other would be about the page.
    assertEq(installabilityErrors.map((e) => e.errorId).filter((id) => id !== "in-incognito"), [],
             "Chromium finds nothing against installing the page");
    const manifest = await g.page.evaluate(async () => (await fetch("manifest.webmanifest")).json());
    assertEq([manifest.display, manifest.orientation, manifest.theme_color], ["standalone", "portrait", "#0d1322"],
             "standalone, portrait, in the page's colour");
    await g.context.setOffline(true);
    await g.load({ reload: true });
    const st = await g.startLevel(0);
    assertEq(st.towers.map((t) => t.length), [11, 11, 11, 11, 11, 11, 11, 11], "a full board offline");
    await g.swipe(await g.toCss((await g.frontSphere()).at.center), 0, -45);
    const moved = await g.waitState((s) => s.moveCount >= 1, "the move to count", 10000);
    assertEq(moved.moveCount, 1, "a touch swipe made a move offline");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("a new build replaces the offline copy on the next visit", async ({ browser }) => {
  const fs = require("fs");
  const os = require("os");
  const crypto = require("crypto");
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "spindle-dist-"));
  for (const f of fs.readdirSync(DIST)) fs.copyFileSync(path.join(DIST, f), path.join(dir, f));
  const served = await startServer({ dir, port: 0 });
  const keys = (g) =>
    g.page.evaluate(async () => (await (await caches.open("spindle")).keys()).map((r) => new URL(r.url).pathname + new URL(r.url).search));
  const g = await GamePage.open(browser, served.url);
  try {
    assertEq(await g.page.evaluate(() => window.spindle.offline), true, "the first copy is complete");
    const before = await keys(g);
    const oldRuntime = before.find((k) => k.startsWith("/spindle.js?v="));
    assert(oldRuntime, `spindle.js is kept under its hash: ${before.join(", ")}`);
    // The "new build": spindle.js changes; the worker's list names its new hash.
    const runtime = fs.readFileSync(path.join(dir, "spindle.js"), "utf8") + "\n// rebuilt\n";
    fs.writeFileSync(path.join(dir, "spindle.js"), runtime);
    const hash = crypto.createHash("sha256").update(runtime).digest("hex").slice(0, 16);
    const sw = fs.readFileSync(path.join(dir, "sw.js"), "utf8").replace(/("url":"spindle\.js","hash":")[0-9a-f]+/, `$1${hash}`);
    fs.writeFileSync(path.join(dir, "sw.js"), sw);
    for (const f of ["spindle.js", "sw.js"]) for (const z of [".br", ".gz"]) fs.rmSync(path.join(dir, f + z), { force: true });
    await g.load({ reload: true });
    await g.page.waitForFunction(
      async (want) => (await (await caches.open("spindle")).keys()).some((r) => r.url.endsWith(want)),
      `/spindle.js?v=${hash}`, { timeout: 30000, polling: 200 });
    await g.page.waitForFunction(
      async (old) => !(await (await caches.open("spindle")).keys()).some((r) => r.url.endsWith(old)),
      oldRuntime, { timeout: 30000, polling: 200 });
    const after = await keys(g);
    assertEq(after.length, before.length, `one entry per file, the old spindle.js gone: ${after.join(", ")}`);
    assertEq(after.filter((k) => !k.startsWith("/spindle.js")).sort(), before.filter((k) => !k.startsWith("/spindle.js")).sort(),
             "the unchanged files are kept as they were");
    assertNoErrors(g);
  } finally {
    await g.close();
    served.server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("keys reach the game in the frame they go down; a player's page has no debug keys", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url);
  try {
    await g.startLevel(0);
    await g.cmd({ cmd: "log" });
    // The debug keys of the driver and debug builds: no row check, no duplicate sweep, no ad.
    for (const key of ["ArrowUp", "Space", "t", "h"]) await g.page.keyboard.press(key);
    await g.frames(3);
    const log = await g.cmd({ cmd: "log" });
    const texts = log.lines.map((l) => l.text);
    assert(!texts.includes("Checking mismatches"), "Up runs no row check on the page");
    assert(!texts.some((t) => t.startsWith("Removed ") && t.endsWith(" duplicate spheres.")), "Space sweeps nothing");
    assert(!texts.includes("Showing interstitial ad."), "H shows no ad on the page");
    // Escape, a player's key, pauses the level at once.
    await g.page.keyboard.press("Escape");
    await g.frames(1);
    const st = await g.state();
    assertEq([st.flags.paused, st.screens.PausePanel], [true, true], "Escape paused the level in its frame");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

/** The page hidden (another app, the phone locked) or shown again, as the browser reports it. */
function setHidden(g, hidden) {
  return g.page.evaluate((h) => {
    if (h) {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    } else {
      delete document.hidden;
      delete document.visibilityState;
    }
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

test("a hidden page pauses the level; the pause panel works by touch and the sound choice is kept", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url);
  try {
    await g.startLevel(0);
    const audioState = () => g.page.evaluate(() => Module.spindleAudio.context && Module.spindleAudio.context.state);
    const music = () => g.page.evaluate(() => Boolean(Module.spindleAudio.music && Module.spindleAudio.music.loop));
    await g.frames(3);
    assert(await music(), "the music loops once sound is unlocked");

    await setHidden(g, true);
    await g.frames(3);
    let st = await g.state();
    assertEq([st.flags.paused, st.screens.PausePanel], [true, true], "paused with the panel up when hidden");
    assertEq(await audioState(), "suspended", "silent while hidden");
    await setHidden(g, false);
    await g.frames(5);
    const back = await g.state();
    assertEq([back.flags.paused, back.screens.PausePanel], [true, true], "the pause panel on return");
    assertEq([back.frame, back.time, back.timer], [st.frame, st.time, st.timer], "game time stood still");
    assertEq(await audioState(), "running", "sound back on return");

    await g.tapUi({ name: "ResumeButton" });
    st = await g.waitState((s) => !s.flags.paused, "the resume");
    assertEq(st.screens.PausePanel, false, "the panel goes with the resume");
    await g.frames(3);
    assert((await g.state()).frame > st.frame, "the game runs again");

    await g.tapUi({ name: "PauseButton" });
    st = await g.waitState((s) => s.flags.paused, "the pause by touch");
    assertEq(st.screens.PausePanel, true, "the panel is up");
    await g.tapUi({ name: "SoundToggle" });
    await g.tapUi({ name: "MusicToggle" });
    st = await g.state();
    assertEq([st.settings.SoundOn, st.settings.MusicOn], [0, 0], "both toggles off");
    assertEq(st.flags.paused, true, "still paused");
    assert(!(await music()), "the music stops at once");
    const stored = await g.page.evaluate(() => JSON.parse(localStorage.getItem("spindle.settings")));
    assertEq([stored.SoundOn, stored.MusicOn], [0, 0], "the choice is stored");
    assertNoErrors(g);

    await g.load({ reload: true });
    st = await g.state();
    assertEq([st.settings.SoundOn, st.settings.MusicOn, st.music], [0, 0, false], "kept after a reload");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("tap to swap by real touches: a tap lifts a sphere, a tap on its neighbour swaps them", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url, {
    init: () => localStorage.setItem("spindle.settings", JSON.stringify({ GuideDone: 1 })),
  });
  const touch = async () => (await g.cmd({ cmd: "state", fields: ["touch"] })).touch;
  const centre = async (row, col) => {
    const at = await g.cmd({ cmd: "locate", row, col });
    assert(at.visible, `the sphere at ${row},${col} faces the player`);
    return g.toCss(at.center);
  };
  try {
    await g.startLevel(0);
    await g.cmd({ cmd: "set_tags", towers: oneRedLineTowers() });
    // A tap on a sphere lifts it; a second tap on it puts it down again.
    await g.tap(await centre(2, 0));
    assertEq((await touch()).lifted, [2, 0], "the tapped sphere is lifted");
    await g.tap(await centre(2, 0));
    assertEq((await touch()).lifted, null, "tapped again, it is put down");
    // Lifted, it stays up as a held sphere does, until its neighbour is tapped.
    await g.tap(await centre(6, 0));
    await g.frames(12);
    const up = await touch();
    assertEq([up.lifted, up.raised], [[6, 0], [[6, 0]]], "lifted and drawn lifted");
    await g.shot("tap-lifted.png");
    assertEq((await g.state()).moveCount, 0, "no move yet");
    await g.tap(await centre(5, 0));
    const st = await g.waitState((s) => s.currentPoints > 0, "the line round the seam to clear", 10000);
    assertEq(st.moveCount, 1, "one move, as a swipe makes");
    assertEq((await touch()).lifted, null, "the swap puts it down");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

test("reduced motion follows the system's choice on a fresh install, keeps the player's, and toggles by touch", async ({
  browser,
  url,
}) => {
  const cases = [
    ["a fresh install on a system that asks for less motion", "reduce", null, 1],
    ["a fresh install on a system that does not", "no-preference", null, 0],
    ["the player's own choice stays", "reduce", 0, 0],
  ];
  for (const [name, reducedMotion, stored, expected] of cases) {
    // Stored before the first load only: a reload reads what the game kept.
    const init =
      stored === null
        ? undefined
        : `if (!sessionStorage.getItem("seeded")) { sessionStorage.setItem("seeded", "1"); ` +
          `localStorage.setItem("spindle.settings", JSON.stringify({ ReducedMotion: ${stored} })); }`;
    const g = await GamePage.open(browser, url, { device: { ...PHONE, reducedMotion }, init });
    try {
      assertEq((await g.state()).settings.ReducedMotion, expected, name);
      if (expected === 1) await g.shot("reduced-motion-toggle.png");
      await g.tapUi({ name: "MotionToggle" });
      const st = await g.state();
      assertEq(st.settings.ReducedMotion, 1 - expected, `${name}: the home screen's toggle`);
      const kept = await g.page.evaluate(() => JSON.parse(localStorage.getItem("spindle.settings")));
      assertEq(kept.ReducedMotion, 1 - expected, `${name}: stored`);
      await g.load({ reload: true });
      assertEq((await g.state()).settings.ReducedMotion, 1 - expected, `${name}: kept after a reload`);
      assertNoErrors(g);
    } finally {
      await g.close();
    }
  }
});

test("vibration apart from sound: with sound off a clearing buzzes until the toggle turns vibration off", async ({ browser, url }) => {
  const g = await GamePage.open(browser, url, {
    init: `(${recordVibrations})(); localStorage.setItem("spindle.settings", JSON.stringify({ SoundOn: 0, VibrateOn: 1, GuideDone: 1 }));`,
  });
  const clearTheLine = async (points) => {
    await g.cmd({ cmd: "set_tags", towers: oneRedLineTowers() });
    await g.swipe(await g.toCss((await g.cmd({ cmd: "locate", row: 6, col: 0 })).center), 0, 45);
    await g.waitState((s) => s.currentPoints > points && !s.flags.inProcess, "the line to clear", 10000);
    await g.cmd({ cmd: "advance", seconds: 1 });
  };
  try {
    await g.startLevel(0);
    await clearTheLine(0);
    // The refill may line up another clearing of its own, which buzzes too.
    const buzzed = await g.page.evaluate(() => window.buzzes);
    assert(buzzed.length >= 1 && buzzed.every((ms) => ms === 25), `a buzz with sound off (${buzzed})`);
    await g.tapUi({ name: "PauseButton" });
    await g.waitState((s) => s.flags.paused, "the pause");
    await g.tapUi({ name: "VibrateToggle" });
    const st = await g.state();
    assertEq([st.settings.VibrateOn, st.settings.SoundOn], [0, 0], "vibration off, sound as it was");
    await g.shot("pause-toggles.png");
    await g.tapUi({ name: "ResumeButton" });
    await g.waitState((s) => !s.flags.paused, "the resume");
    await clearTheLine(st.currentPoints);
    assertEq(await g.page.evaluate(() => window.buzzes), buzzed, "no buzz since");
    assertNoErrors(g);
  } finally {
    await g.close();
  }
});

// ---------------------------------------------------------------------------------------

function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

async function main() {
  const { server, url } = await startServer({ dir: DIST, port: 0 });
  let browser = null;
  let passed = 0, failed = 0;
  try {
    browser = await launchBrowser();
    const chosen = tests.filter((t) => t.name.includes(FILTER));
    for (const [i, t] of chosen.entries()) {
      const started = Date.now();
      try {
        await withTimeout(t.fn({ browser, url }), TEST_TIMEOUT_MS, "the test");
        ++passed;
        console.log(`ok ${i + 1} - ${t.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
      } catch (e) {
        ++failed;
        console.log(`not ok ${i + 1} - ${t.name}\n  ${String((e && e.stack) || e).split("\n").join("\n  ")}`);
      }
    }
  } catch (e) {
    ++failed;
    console.log(`not ok - the browser could not be started: ${e.message}`);
  } finally {
    if (browser) await browser.close().catch(() => {});
    server.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed > 0 ? 1 : 0;
}

main();
