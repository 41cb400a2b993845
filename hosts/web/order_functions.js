// Reorders the functions of a linked .wasm so that functions alike sit side by side, which the
// page's gzip and brotli compress a good deal better (their window sees one function's twin
// while it writes the other). Nothing but the order changes: every call, export, table entry
// and function reference is renumbered to match, and no instruction is altered.
//
//   node hosts/web/order_functions.js FILE.wasm
//
// Knows the instructions of the features the build enables (exceptions, bulk memory, sign
// extension, saturating conversions, reference types) and refuses a module with others.
"use strict";
const fs = require("fs");

function fail(text) {
  console.error(`order_functions: ${text}`);
  process.exit(1);
}

class Reader {
  constructor(bytes, at = 0) {
    this.b = bytes;
    this.p = at;
  }
  byte() {
    if (this.p >= this.b.length) fail("the module ends inside a section");
    return this.b[this.p++];
  }
  u32() {
    let result = 0, shift = 0, x;
    do {
      x = this.byte();
      result += (x & 0x7f) * 2 ** shift;
      shift += 7;
    } while (x & 0x80);
    return result;
  }
  skipLeb() {
    while (this.byte() & 0x80);
  }
  skip(n) {
    this.p += n;
  }
}

function leb(n) {
  const out = [];
  do {
    let x = n % 128;
    n = Math.floor(n / 128);
    if (n > 0) x |= 0x80;
    out.push(x);
  } while (n > 0);
  return Buffer.from(out);
}

function vec(items) {
  return Buffer.concat([leb(items.length), ...items]);
}

// Copies an instruction sequence from `r` up to `end`, renumbering the function indices of
// call and ref.func through `renumber`.
function copyCode(r, end, renumber) {
  const parts = [];
  let from = r.p;
  const blockType = () => {
    const t = r.b[r.p];
    if (t === 0x40 || (t >= 0x6f && t <= 0x7f)) r.skip(1);
    else r.skipLeb();  // a type index (a signed 33-bit number, positive)
  };
  while (r.p < end) {
    const op = r.byte();
    if (op === 0x10 || op === 0xd2) {  // call, ref.func
      parts.push(r.b.subarray(from, r.p));  // up to and with the instruction's own byte
      parts.push(leb(renumber(r.u32())));
      from = r.p;
      continue;
    }
    if (op === 0x02 || op === 0x03 || op === 0x04 || op === 0x06) blockType();  // block loop if try
    else if (op === 0x0c || op === 0x0d || op === 0x07 || op === 0x08 || op === 0x09 || op === 0x18)
      r.skipLeb();  // br br_if catch throw rethrow delegate
    else if (op === 0x0e) {  // br_table
      const n = r.u32();
      for (let i = 0; i <= n; ++i) r.skipLeb();
    } else if (op === 0x11) {  // call_indirect
      r.skipLeb();
      r.skipLeb();
    } else if (op === 0x1c) {  // select with types
      const n = r.u32();
      r.skip(n);
    } else if (op >= 0x20 && op <= 0x26) r.skipLeb();  // locals, globals, table.get/set
    else if (op >= 0x28 && op <= 0x3e) {  // loads and stores: alignment, offset
      r.skipLeb();
      r.skipLeb();
    } else if (op === 0x3f || op === 0x40) r.skip(1);  // memory.size, memory.grow
    else if (op === 0x41 || op === 0x42) r.skipLeb();  // i32.const, i64.const
    else if (op === 0x43) r.skip(4);
    else if (op === 0x44) r.skip(8);
    else if (op === 0xd0) r.skip(1);  // ref.null
    else if (op === 0xfc) {
      const sub = r.u32();
      if (sub <= 7) {
        // saturating conversions: no immediates
      } else if (sub === 8) {  // memory.init
        r.skipLeb();
        r.skip(1);
      } else if (sub === 9 || sub === 13 || (sub >= 15 && sub <= 17)) r.skipLeb();
      else if (sub === 10) r.skip(2);  // memory.copy
      else if (sub === 11) r.skip(1);  // memory.fill
      else if (sub === 12 || sub === 14) {  // table.init, table.copy
        r.skipLeb();
        r.skipLeb();
      } else fail(`unknown instruction 0xfc ${sub}`);
    } else if (
      op === 0x00 || op === 0x01 || op === 0x05 || op === 0x0b || op === 0x0f || op === 0x19 ||
      op === 0x1a || op === 0x1b || op === 0xd1 || (op >= 0x45 && op <= 0xc4)
    ) {
      // no immediates
    } else fail(`unknown instruction 0x${op.toString(16)} at byte ${r.p - 1}`);
  }
  parts.push(r.b.subarray(from, r.p));
  return Buffer.concat(parts);
}

// The order: by size, smallest first (functions alike tend to be alike in size), then each next
// one the most like the one before among the next kWindow in size, alike meaning the share of
// their runs of four bytes they have in common. Ties go to the first, so a build always gives
// the same bytes.
const kWindow = 512;
function similarOrder(bodies) {
  const grams = bodies.map((b) => {
    const set = new Set();
    for (let i = 0; i + 4 <= b.length; ++i) set.add(b.readUInt32LE(i));
    return set;
  });
  const left = bodies.map((_, i) => i);
  left.sort((a, b) => bodies[a].length - bodies[b].length || a - b);
  const order = [left.shift()];
  while (left.length > 0) {
    const last = grams[order[order.length - 1]];
    let best = 0, bestScore = -1;
    for (let k = 0; k < Math.min(kWindow, left.length); ++k) {
      const g = grams[left[k]];
      let shared = 0;
      const [small, large] = g.size < last.size ? [g, last] : [last, g];
      for (const x of small) if (large.has(x)) ++shared;
      const score = shared / (g.size + last.size - shared + 1);
      if (score > bestScore) {
        best = k;
        bestScore = score;
      }
    }
    order.push(left.splice(best, 1)[0]);
  }
  return order;
}

function main() {
  const file = process.argv[2];
  if (!file) fail("usage: node order_functions.js FILE.wasm");
  const bytes = fs.readFileSync(file);
  if (bytes.readUInt32LE(0) !== 0x6d736100 || bytes.readUInt32LE(4) !== 1) fail(`${file} is not a wasm module`);
  const sections = [];
  for (const r = new Reader(bytes, 8); r.p < bytes.length;) {
    const id = r.byte();
    const size = r.u32();
    sections.push({ id, start: r.p, end: r.p + size });
    r.skip(size);
  }
  const find = (id) => sections.find((s) => s.id === id);
  if (sections.some((s) => s.id === 0)) fail("a module with custom sections (names) is left as it is");

  let imported = 0;
  const imports = find(2);
  if (imports) {
    const r = new Reader(bytes, imports.start);
    for (let n = r.u32(); n > 0; --n) {
      r.skip(r.u32());
      r.skip(r.u32());
      const kind = r.byte();
      if (kind === 0) {
        r.skipLeb();
        ++imported;
      } else if (kind === 1) {
        r.skip(1);
        const flags = r.u32();
        r.skipLeb();
        if (flags & 1) r.skipLeb();
      } else if (kind === 2) {
        const flags = r.u32();
        r.skipLeb();
        if (flags & 1) r.skipLeb();
      } else if (kind === 3) r.skip(2);
      else if (kind === 4) {
        r.skip(1);
        r.skipLeb();
      } else fail(`unknown import kind ${kind}`);
    }
  }

  // The defined functions: their types and bodies.
  const funcSec = find(3), codeSec = find(10);
  if (!funcSec || !codeSec) fail("no functions");
  const types = [];
  for (let r = new Reader(bytes, funcSec.start), n = r.u32(); n > 0; --n) {
    const at = r.p;
    r.skipLeb();
    types.push(bytes.subarray(at, r.p));
  }
  const bodies = [];
  for (let r = new Reader(bytes, codeSec.start), n = r.u32(); n > 0; --n) {
    const size = r.u32();
    bodies.push({ start: r.p, end: r.p + size });
    r.skip(size);
  }
  if (bodies.length !== types.length) fail("the function and code sections disagree");

  const order = similarOrder(bodies.map((b) => bytes.subarray(b.start, b.end)));
  const newIndex = new Array(bodies.length);
  order.forEach((old, position) => (newIndex[old] = imported + position));
  const renumber = (index) => {
    if (index < imported) return index;
    const moved = newIndex[index - imported];
    if (moved === undefined) fail(`a function index ${index} past the functions`);
    return moved;
  };

  const rebuilt = new Map();
  rebuilt.set(3, vec(order.map((i) => types[i])));
  rebuilt.set(
    10,
    vec(
      order.map((i) => {
        const r = new Reader(bytes, bodies[i].start);
        const localsAt = r.p;
        for (let n = r.u32(); n > 0; --n) {
          r.skipLeb();
          r.skip(1);
        }
        const locals = bytes.subarray(localsAt, r.p);
        const body = Buffer.concat([locals, copyCode(r, bodies[i].end, renumber)]);
        return Buffer.concat([leb(body.length), body]);
      }),
    ),
  );

  // A section that is a list of items, each written again by `item` from its reader.
  const rewrite = (id, item) => {
    const s = find(id);
    if (!s) return;
    const r = new Reader(bytes, s.start);
    const items = [];
    for (let n = r.u32(); n > 0; --n) items.push(item(r));
    rebuilt.set(id, vec(items));
  };
  // A constant i32 expression (a table offset); anything else is not known here.
  const skipOffset = (r) => {
    if (r.byte() !== 0x41) fail("an element segment's offset is not a constant");
    r.skipLeb();
    if (r.byte() !== 0x0b) fail("an element segment's offset is not a single constant");
  };
  rewrite(7, (r) => {  // exports
    const at = r.p;
    r.skip(r.u32());
    const kind = r.byte();
    const name = bytes.subarray(at, r.p);
    const index = r.u32();
    return Buffer.concat([name, leb(kind === 0 ? renumber(index) : index)]);
  });
  rewrite(9, (r) => {  // element segments: the table's functions
    const at = r.p;
    const flags = r.u32();
    if (flags !== 0) fail(`element segments of kind ${flags} are not known here`);
    skipOffset(r);
    const head = bytes.subarray(at, r.p);
    const indices = [];
    for (let k = r.u32(); k > 0; --k) indices.push(leb(renumber(r.u32())));
    return Buffer.concat([head, vec(indices)]);
  });
  const startSec = find(8);
  if (startSec) rebuilt.set(8, leb(renumber(new Reader(bytes, startSec.start).u32())));
  // Globals start as constants, never as a function's reference.
  const globalSec = find(6);
  if (globalSec) {
    const r = new Reader(bytes, globalSec.start);
    for (let n = r.u32(); n > 0; --n) {
      r.skip(2);  // its type and mutability
      const op = r.byte();
      if (op === 0x41 || op === 0x42 || op === 0x23) r.skipLeb();
      else if (op === 0x43) r.skip(4);
      else if (op === 0x44) r.skip(8);
      else fail(`a global starts as 0x${op.toString(16)}, which is not known here`);
      if (r.byte() !== 0x0b) fail("a global's start is not a single constant");
    }
  }

  const out = [bytes.subarray(0, 8)];
  for (const s of sections) {
    const body = rebuilt.get(s.id) || bytes.subarray(s.start, s.end);
    out.push(Buffer.from([s.id]), leb(body.length), body);
  }
  fs.writeFileSync(file, Buffer.concat(out));
}

main();
