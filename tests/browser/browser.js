// Debian's Chromium under playwright-core, shared by the browser tests and the size and
// start-up script. No browser is ever downloaded: the one on PATH (or $SPINDLE_CHROMIUM) runs.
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

module.exports = { findChromium, launchBrowser, PHONE, PHONE_SIDEWAYS, DESKTOP };
