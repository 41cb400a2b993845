#!/usr/bin/env node
// The last step of the browser build, on the folder that holds the page and the compiled game:
// puts the page's script (page.js) into index.html, draws the home-screen icons, writes the
// service worker's list of the page's files with their content hashes, tells the page the
// code's size (for its loading bar, as a compressed download's length is not that), and writes
// the precompressed copies.
//
//   node hosts/web/dist.js DIR
"use strict";

const crypto = require("crypto");
const fs = require("fs");
const path = require("path");
const { writeIcons } = require("./icons.js");
const { compressDir } = require("./compress.js");

// What the service worker keeps: everything the game needs to start and play offline.
const OFFLINE = ["index.html", "spindle.js", "spindle.wasm", "manifest.webmanifest"];

// Where index.html names its script; the build puts the script itself there.
const PAGE_SCRIPT_TAG = '<script src="page.js" data-wasm-bytes="0"></script>';

/**
 * Moves page.js into index.html. As a file of its own it was one more request, and a round
 * trip, before the WebGL check could start, which nothing else waits for.
 */
function inlinePageScript(dir) {
  const index = path.join(dir, "index.html");
  const script = path.join(dir, "page.js");
  const html = fs.readFileSync(index, "utf8");
  if (!html.includes(PAGE_SCRIPT_TAG)) throw new Error(`index.html has no ${PAGE_SCRIPT_TAG} to fill in`);
  const js = fs.readFileSync(script, "utf8").trim();
  // Either would end the script element early or change how the rest of it is read.
  if (/<\/script|<!--/i.test(js)) throw new Error("page.js holds </script or <!--, which cannot stand inside index.html");
  fs.writeFileSync(index, html.replace(PAGE_SCRIPT_TAG, () => `<script data-wasm-bytes="0">${js}</script>`));
  fs.rmSync(script);
}

function finish(dir) {
  inlinePageScript(dir);
  writeIcons(dir);
  const index = path.join(dir, "index.html");
  const wasmBytes = fs.statSync(path.join(dir, "spindle.wasm")).size;
  const html = fs.readFileSync(index, "utf8");
  if (!html.includes("data-wasm-bytes=\"0\"")) throw new Error("index.html has no data-wasm-bytes=\"0\" to fill in");
  fs.writeFileSync(index, html.replace("data-wasm-bytes=\"0\"", `data-wasm-bytes="${wasmBytes}"`));
  const files = OFFLINE.map((url) => {
    const bytes = fs.readFileSync(path.join(dir, url));
    return { url, hash: crypto.createHash("sha256").update(bytes).digest("hex").slice(0, 16) };
  });
  const version = crypto.createHash("sha256").update(JSON.stringify(files)).digest("hex").slice(0, 16);
  const worker = path.join(dir, "sw.js");
  const body = fs.readFileSync(worker, "utf8");
  fs.writeFileSync(worker, `const BUILD = ${JSON.stringify({ version, files })};\n${body}`);
  return { version, files, written: compressDir(dir) };
}

if (require.main === module) {
  const dir = process.argv[2];
  if (!dir || !fs.existsSync(dir)) {
    console.error("usage: dist.js DIR");
    process.exit(2);
  }
  const { version } = finish(dir);
  console.error(`web build: offline copy ${version}`);
}

module.exports = { finish, inlinePageScript, OFFLINE };
