// The service worker of the browser version: the page's files are kept in the Cache API
// under their content hash, so a second visit starts from the cache and the game plays with
// the network off. The build writes the list (BUILD, the line before this text): a new build
// changes this file, the browser installs it on the next visit, fetches only the files whose
// hash changed, and then drops the entries of the old build.
"use strict";

const CACHE = "spindle";
const scope = self.registration.scope;
const keyOf = (f) => new URL(`${f.url}?v=${f.hash}`, scope).href;
const byPath = new Map(BUILD.files.map((f) => [new URL(f.url, scope).pathname, f]));
const current = new Set(BUILD.files.map(keyOf));

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      for (const f of BUILD.files) {
        const key = keyOf(f);
        if (await cache.match(key)) continue;  // the same bytes as in an earlier build
        const response = await fetch(key, { cache: "no-cache" });
        if (!response.ok) throw new Error(`${f.url}: HTTP ${response.status}`);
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
