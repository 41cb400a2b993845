#!/usr/bin/env node
// Writes FILE.br and FILE.gz beside each text or code file of the browser build, so that a
// server sends them compressed without compressing on every request (hosts/web/serve.js
// does; docs/web.md says how to have other servers do it).
//
//   node hosts/web/compress.js DIR
"use strict";

const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

const COMPRESSED = new Set([".html", ".js", ".wasm", ".json", ".webmanifest", ".svg", ".css", ".txt"]);

function compressDir(dir) {
  const written = [];
  for (const name of fs.readdirSync(dir).sort()) {
    const file = path.join(dir, name);
    if (!COMPRESSED.has(path.extname(name).toLowerCase()) || !fs.statSync(file).isFile()) continue;
    const bytes = fs.readFileSync(file);
    const br = zlib.brotliCompressSync(bytes, {
      params: {
        [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      },
    });
    const gz = zlib.gzipSync(bytes, { level: 9 });
    fs.writeFileSync(file + ".br", br);
    fs.writeFileSync(file + ".gz", gz);
    written.push({ name, raw: bytes.length, br: br.length, gz: gz.length });
  }
  return written;
}

if (require.main === module) {
  const dir = process.argv[2];
  if (!dir || !fs.existsSync(dir)) {
    console.error("usage: compress.js DIR");
    process.exit(2);
  }
  for (const f of compressDir(dir))
    console.error(`  ${f.name}: ${f.raw} bytes, ${f.gz} gzip, ${f.br} brotli`);
}

module.exports = { compressDir, COMPRESSED };
