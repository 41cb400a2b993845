#!/usr/bin/env node
// Draws the home-screen icons of the browser version at build time: three spheres stacked on
// a spindle, on the page's backdrop colour, in flat colours so that the files stay small.
// The spheres keep inside the middle 80 % circle, so the icons also serve as "maskable"
// (phones crop them to their own shape).
//
//   node hosts/web/icons.js DIR     writes DIR/icon-192.png and DIR/icon-512.png
"use strict";

const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

const BACKDROP = [0x0d, 0x13, 0x22];
const ROD = [0x5a, 0x63, 0x7a];
// Bottom to top: the game's red, yellow and blue, each with a lighter spot.
const SPHERES = [
  { y: 0.7, color: [0xe5, 0x39, 0x35], spot: [0xff, 0x8a, 0x80] },
  { y: 0.5, color: [0xfd, 0xd8, 0x35], spot: [0xff, 0xf5, 0x9d] },
  { y: 0.3, color: [0x1e, 0x88, 0xe5], spot: [0x90, 0xca, 0xf9] },
];
const RADIUS = 0.115;

/** The colour at (x, y) in the unit square, y down. */
function shade(x, y) {
  let c = BACKDROP;
  if (Math.abs(x - 0.5) < 0.012 && y > 0.14 && y < 0.86) c = ROD;
  for (const s of SPHERES) {
    const dx = x - 0.5, dy = y - s.y;
    if (dx * dx + dy * dy < RADIUS * RADIUS) {
      const sx = x - (0.5 - RADIUS * 0.35), sy = y - (s.y - RADIUS * 0.35);
      c = sx * sx + sy * sy < (RADIUS * 0.32) ** 2 ? s.spot : s.color;
    }
  }
  return c;
}

/** An RGB picture of size × size, each pixel the mean of 4 × 4 samples. */
function draw(size) {
  const n = 4;
  const rows = [];
  for (let py = 0; py < size; ++py) {
    const row = Buffer.alloc(size * 3);
    for (let px = 0; px < size; ++px) {
      const sum = [0, 0, 0];
      for (let j = 0; j < n; ++j)
        for (let i = 0; i < n; ++i) {
          const c = shade((px + (i + 0.5) / n) / size, (py + (j + 0.5) / n) / size);
          sum[0] += c[0];
          sum[1] += c[1];
          sum[2] += c[2];
        }
      for (let k = 0; k < 3; ++k) row[px * 3 + k] = Math.round(sum[k] / (n * n));
    }
    rows.push(row);
  }
  return rows;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4), crc = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

/** PNG bytes of RGB rows (each row filtered "up": flat areas become zeros). */
function encodePng(rows) {
  const size = rows.length, width = rows[0].length / 3;
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8;  // bits per channel
  ihdr[9] = 2;  // RGB
  const raw = [];
  rows.forEach((row, y) => {
    const out = Buffer.alloc(row.length + 1);
    out[0] = 2;
    for (let i = 0; i < row.length; ++i) out[i + 1] = (row[i] - (y ? rows[y - 1][i] : 0)) & 0xff;
    raw.push(out);
  });
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", zlib.deflateSync(Buffer.concat(raw), { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const SIZES = [192, 512];

function writeIcons(dir) {
  return SIZES.map((size) => {
    const file = path.join(dir, `icon-${size}.png`);
    fs.writeFileSync(file, encodePng(draw(size)));
    return file;
  });
}

if (require.main === module) {
  const dir = process.argv[2];
  if (!dir || !fs.existsSync(dir)) {
    console.error("usage: icons.js DIR");
    process.exit(2);
  }
  writeIcons(dir);
}

module.exports = { writeIcons, encodePng, draw, SIZES };
