// The service worker of the browser version: the page's files are kept in the Cache API
// under their content hash, so a second visit starts from the cache and the game plays with
// the network off. The build writes the list (BUILD, the line before this text): a new build
// changes this file, the browser installs it on the next visit, fetches only the files whose
// hash changed, and then drops the entries of the old build. A file the page has just fetched
// is taken from the browser's HTTP cache, as the page got it, so that it crosses the network
// once; a copy from there whose bytes are not the build's (another build's) is fetched anew.
"use strict";

const CACHE = "spindle";
const scope = self.registration.scope;
const keyOf = (f) => new URL(`${f.url}?v=${f.hash}`, scope).href;
const byPath = new Map(BUILD.files.map((f) => [new URL(f.url, scope).pathname, f]));
const current = new Set(BUILD.files.map(keyOf));

/** The first 16 hexadecimal digits of the SHA-256 of `bytes`, as the build writes a file's hash. */
async function hashOf(bytes) {
  let hex = "";
  for (const b of new Uint8Array(await crypto.subtle.digest("SHA-256", bytes))) hex += (b < 16 ? "0" : "") + b.toString(16);
  return hex.slice(0, 16);
}

/** The page's own response for `f` from the HTTP cache when it holds the build's bytes, else null. */
async function fetchedByThePage(f) {
  // The page itself comes as the folder as often as by its name.
  for (const url of (f.url === "index.html" ? ["./", f.url] : [f.url]).map((u) => new URL(u, scope).href)) {
    let response;
    try {
      response = await fetch(url, { cache: "only-if-cached", mode: "same-origin" });
    } catch (e) {
      continue;  // not in the HTTP cache (or a browser without that mode)
    }
    if (!response.ok) continue;
    if ((await hashOf(await response.clone().arrayBuffer())) === f.hash) return response;
  }
  return null;
}

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      for (const f of BUILD.files) {
        const key = keyOf(f);
        if (await cache.match(key)) continue;  // the same bytes as in an earlier build
        let response = await fetchedByThePage(f);
        if (!response) {
          response = await fetch(key, { cache: "no-cache" });
          if (!response.ok) throw new Error(`${f.url}: HTTP ${response.status}`);
        }
        await cache.put(key, response);
      }
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) if (name !== CACHE) await caches.delete(name);
      const cache = await caches.open(CACHE);
      for (const request of await cache.keys()) if (!current.has(request.url)) await cache.delete(request);
      await self.clients.claim();
    })(),
  );
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const f = byPath.get(url.pathname.endsWith("/") ? `${url.pathname}index.html` : url.pathname);
  if (!f) return;  // not part of the game: the network as usual
  event.respondWith(
    caches
      .open(CACHE)
      .then((cache) => cache.match(keyOf(f)))
      .then((cached) => cached || fetch(request)),
  );
});
