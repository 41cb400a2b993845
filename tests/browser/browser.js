// Debian's Chromium under playwright-core, shared by the browser tests and the size, start-up
// and frame scripts, and what they read of a page's frames. No browser is ever downloaded: the one on PATH (or $SPINDLE_CHROMIUM) runs.
"use strict";

const fs = require("fs");
const path = require("path");
const { chromium } = require("playwright-core");

/** The Chromium to run: $SPINDLE_CHROMIUM, else the first chromium on PATH. */
function findChromium() {
  const fromEnv = process.env.SPINDLE_CHROMIUM;
  if (fromEnv) return fromEnv;
  const names = ["chromium", "chromium-browser", "google-chrome", "google-chrome-stable"];
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of names) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch (e) {
        // not here
      }
    }
  }
  return null;
}

/** Headless Chromium with software WebGL2 (SwiftShader) and no calls home. */
async function launchBrowser() {
  const executablePath = findChromium();
  if (!executablePath) throw new Error("no chromium on PATH (install it: apt-get install chromium)");
  return chromium.launch({
    executablePath,
    headless: true,
    args: [
      "--use-angle=swiftshader",
      "--enable-unsafe-swiftshader",
      "--ignore-gpu-blocklist",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-quic",
      "--no-first-run",
      "--autoplay-policy=user-gesture-required",
    ],
  });
}

/**
 * Runs in the page before its own scripts: every animation-frame callback is timed, and the
 * WebGL calls inside it counted (draw calls and the triangles they draw), by the frame's time
 * stamp. `window.__probe.frames` holds one entry a frame: [time, script ms, draw calls, triangles].
 */
function frameProbe() {
  const frames = [];
  let current = null;
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    raf((t) => {
      if (!current || current[0] !== t) {
        current = [t, 0, 0, 0];
        frames.push(current);
      }
      const start = performance.now();
      try {
        callback(t);
      } finally {
        current[1] += performance.now() - start;
      }
    });
  const P = WebGL2RenderingContext.prototype;
  const count = (name, triangles) => {
    const original = P[name];
    P[name] = function (...a) {
      if (current) {
        current[2] += 1;
        current[3] += triangles(a);
      }
      return original.apply(this, a);
    };
  };
  const TRIANGLES = 0x0004;
  count("drawArrays", (a) => (a[0] === TRIANGLES ? a[2] / 3 : 0));
  count("drawElements", (a) => (a[0] === TRIANGLES ? a[1] / 3 : 0));
  count("drawElementsInstanced", (a) => (a[0] === TRIANGLES ? (a[1] / 3) * a[4] : 0));
  window.__probe = { frames };
}

/** A phone: 390 × 844 CSS pixels at device scale 3, touch, mobile viewport. */
const PHONE = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
  hasTouch: true,
  isMobile: true,
};

/** The same phone held sideways: 844 × 390 CSS pixels. */
const PHONE_SIDEWAYS = { ...PHONE, viewport: { width: 844, height: 390 } };

/** A desktop browser's window: a mouse, no touch screen. */
const DESKTOP = { viewport: { width: 1000, height: 800 }, deviceScaleFactor: 1, hasTouch: false, isMobile: false };

/** The value after `name` on this script's command line, or `fallback`. */
function option(name, fallback) {
  const args = process.argv.slice(2);
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}

/**
 * Puts away the first-time cards over a level's start, as a player taps each: `command` answers a
 * driver command, `tap` taps the card (the driver's tap by default; a test may pass a real touch).
 * The level waits under a card for as long as it is up.
 */
async function dismissCards(command, tap = () => command({ cmd: "tap", name: "LevelCard" })) {
  for (let i = 0; i < 8 && (await command({ cmd: "state", fields: ["screens"] })).screens.LevelCard; ++i) {
    await tap();
    await command({ cmd: "advance", frames: 1 });
  }
}

module.exports = { findChromium, launchBrowser, frameProbe, option, dismissCards, PHONE, PHONE_SIDEWAYS, DESKTOP };
