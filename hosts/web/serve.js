#!/usr/bin/env node
// Serves the browser build (dist/) over HTTP with the MIME types the page needs, sending the
// build's precompressed copies (FILE.br, FILE.gz) to browsers that accept them.
//
//   node hosts/web/serve.js [--dir DIR] [--host ADDRESS] [--port N]
//
// Loopback only unless an address is given (--host 0.0.0.0 lets a phone on the same network in).
// Also used in-process by the browser tests and the size and start-up script: startServer().
"use strict";

const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json; charset=utf-8",
  ".webmanifest": "application/manifest+json; charset=utf-8",
  ".png": "image/png",
  ".css": "text/css; charset=utf-8",
  ".ico": "image/x-icon",
  ".svg": "image/svg+xml",
  ".txt": "text/plain; charset=utf-8",
};

/** Maps a request path into `root`, or null when it would leave it. */
function resolvePath(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split("?")[0].split("#")[0]);
  } catch (e) {
    return null;
  }
  if (decoded.includes("\0")) return null;
  const file = path.resolve(root, "." + path.posix.normalize("/" + decoded));
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  return file;
}

/** Precompressed copies, best first: the file name's ending and its Content-Encoding. */
const ENCODINGS = [
  { suffix: ".br", name: "br" },
  { suffix: ".gz", name: "gzip" },
];

/** The encodings an Accept-Encoding header allows (q > 0), by name. */
function acceptedEncodings(header) {
  const accepted = new Set();
  let star = false;
  for (const part of String(header || "").split(",")) {
    const [token, ...params] = part.trim().toLowerCase().split(";");
    if (!token) continue;
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    const weight = q ? Number(q.slice(2)) : 1;
    if (!(weight > 0)) continue;
    if (token === "*") star = true;
    else accepted.add(token === "x-gzip" ? "gzip" : token);
  }
  return { has: (name) => accepted.has(name) || star };
}

/**
 * The copy of `file` to send for `acceptEncoding`: { path, encoding (null for the file
 * itself), size, compressible (a compressed copy exists, so the answer varies) }.
 */
function pickVariant(file, size, acceptEncoding) {
  const accepted = acceptedEncodings(acceptEncoding);
  let compressible = false;
  for (const { suffix, name } of ENCODINGS) {
    let st = null;
    try {
      st = fs.statSync(file + suffix);
    } catch (e) {
      continue;
    }
    if (!st.isFile()) continue;
    compressible = true;
    if (accepted.has(name)) return { path: file + suffix, encoding: name, size: st.size, compressible };
  }
  return { path: file, encoding: null, size, compressible };
}

/**
 * Starts a server on `dir`. Resolves with { server, url, requests } once it listens;
 * `requests` lists every path asked for with its status, the bytes sent and their encoding
 * (for the size script).
 */
function startServer({ dir, host = "127.0.0.1", port = 8080, log = () => {} } = {}) {
  const root = path.resolve(dir);
  const requests = [];
  const server = http.createServer((req, res) => {
    const done = (status, bytes, encoding = null) => {
      requests.push({ path: req.url, status, bytes, encoding });
      log(`${status} ${req.method} ${req.url}`);
    };
    if (req.method !== "GET" && req.method !== "HEAD") {
      res.writeHead(405, { Allow: "GET, HEAD" });
      res.end();
      return done(405, 0);
    }
    let file = resolvePath(root, req.url || "/");
    if (!file) {
      res.writeHead(400);
      res.end();
      return done(400, 0);
    }
    fs.stat(file, (err, st) => {
      if (!err && st.isDirectory()) {
        file = path.join(file, "index.html");
        try {
          st = fs.statSync(file);
        } catch (e) {
          err = e;
        }
      }
      if (err || !st.isFile()) {
        res.writeHead(404, { "Content-Type": "text/plain; charset=utf-8" });
        res.end("not found\n");
        return done(404, 0);
      }
      const variant = pickVariant(file, st.size, req.headers["accept-encoding"]);
      const headers = {
        "Content-Type": TYPES[path.extname(file).toLowerCase()] || "application/octet-stream",
        "Content-Length": variant.size,
        // A rebuilt game is picked up by a plain reload.
        "Cache-Control": "no-cache",
        "X-Content-Type-Options": "nosniff",
      };
      if (variant.encoding) headers["Content-Encoding"] = variant.encoding;
      // Caches must keep the copies for each Accept-Encoding apart.
      if (variant.compressible) headers["Vary"] = "Accept-Encoding";
      res.writeHead(200, headers);
      if (req.method === "HEAD") {
        res.end();
        return done(200, 0, variant.encoding);
      }
      fs.createReadStream(variant.path)
        .on("error", () => res.destroy())
        .pipe(res);
      done(200, variant.size, variant.encoding);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => {
      const addr = server.address();
      const shown = addr.family === "IPv6" ? `[${addr.address}]` : addr.address;
      resolve({ server, url: `http://${shown}:${addr.port}/`, requests });
    });
  });
}

function main(argv) {
  const opts = { dir: path.resolve(__dirname, "../../dist"), host: "127.0.0.1", port: 8080 };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === "--dir") opts.dir = path.resolve(value());
    else if (a === "--host") opts.host = value();
    else if (a === "--port") opts.port = Number(value());
    else if (a === "-h" || a === "--help") {
      console.log("usage: serve.js [--dir DIR] [--host ADDRESS] [--port N]");
      return;
    } else throw new Error(`unknown option ${a}`);
  }
  if (!Number.isInteger(opts.port) || opts.port < 0 || opts.port > 65535) throw new Error("--port must be 0..65535");
  if (!fs.existsSync(path.join(opts.dir, "index.html"))) throw new Error(`${opts.dir} holds no index.html: build it with ./spindle web`);
  startServer({ ...opts, log: (line) => process.stderr.write(line + "\n") })
    .then(({ url }) => {
      console.log(`Spindle is served on ${url} (Ctrl+C stops it)`);
      if (opts.host === "0.0.0.0" || opts.host === "::") {
        const port = new URL(url).port;
        const here = Object.values(os.networkInterfaces())
          .flat()
          .filter((a) => a && a.family === "IPv4" && !a.internal)
          .map((a) => `http://${a.address}:${port}/`);
        if (here.length) console.log(`On a phone on this network: ${here.join("  ")}`);
      }
    })
    .catch((e) => {
      console.error(`serve: cannot listen on ${opts.host}:${opts.port}: ${e.message}`);
      process.exit(1);
    });
}

if (require.main === module) {
  try {
    main(process.argv.slice(2));
  } catch (e) {
    console.error(`serve: ${e.message}`);
    process.exit(2);
  }
}

module.exports = { startServer, resolvePath, pickVariant, acceptedEncodings, TYPES };
