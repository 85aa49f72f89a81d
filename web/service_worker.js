// The page offline, and a new version on the very next visit. The worker of
// a version keeps every file the page needs in a cache named after that
// version, written whole when the worker installs. Online, the page's files
// come from the network, revalidated past the browser's HTTP cache, so the
// first visit after a new version went up shows it, all of it; the cache
// answers only when the network does not. A load the cache started is
// finished from the cache too, even if the network comes back meanwhile:
// never a newer page.js beside an older sudbinka.wasm.
//
// The network's answers do not go into the cache: the worker cannot tell
// which version they are of. A new version brings a new worker instead (the
// build writes the version, a hash of the page's files, into `version`),
// which the browser installs on that same visit; it fills a cache of its
// own and drops the old one, so from then on the page starts offline as
// the new version, whole.
"use strict";

const version = "development";
const cacheName = `sudbinka-${version}`;
const files = [
  "./",
  "index.html",
  "style.css",
  "screen_text.js",
  "page.js",
  "sudbinka.js",
  "sudbinka.wasm",
  "font/vga9x16.bin",
  "font/LICENSE",
  "manifest.webmanifest",
  "icons/icon-192.png",
  "icons/icon-512.png",
];

self.addEventListener("install", (event) => {
  // Past the browser's HTTP cache: the files of this version, not older ones.
  const requests = files.map((f) => new Request(f, { cache: "reload" }));
  event.waitUntil(
    caches
      .open(cacheName)
      .then((cache) => cache.addAll(requests))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(names.filter((n) => n.startsWith("sudbinka-") && n !== cacheName).map((n) => caches.delete(n))),
      )
      .then(() => self.clients.claim()),
  );
});

// The pages whose load the cache started, by client id. A worker the
// browser stopped in between forgets them; such a page's next file is then
// asked of the network first, as for any page.
const startedFromCache = new Set();

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  const navigation = request.mode === "navigate";
  const client = navigation ? event.resultingClientId : event.clientId;
  // An address with a query (a link's tracking, the tests' preludes) is
  // the same file.
  const kept = () => caches.open(cacheName).then((cache) => cache.match(request, { ignoreSearch: true }));
  if (!navigation && client && startedFromCache.has(client)) {
    event.respondWith(kept().then((file) => file || fetch(request)));
    return;
  }
  event.respondWith(
    // "no-cache": a host's max-age must not keep an older version's file
    // beside a newer one; an unchanged file costs a 304.
    fetch(request, { cache: "no-cache" }).catch((error) =>
      kept().then((file) => {
        if (!file) throw error;
        if (navigation && client) startedFromCache.add(client);
        return file;
      }),
    ),
  );
});
