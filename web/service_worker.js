// The page offline: on its first visit the worker keeps every file the page
// needs in a cache named after the version, and from then on serves them
// from there, so the page starts without a network. The build writes the
// version (a hash of the page's files) into `version`; a new version makes
// this a new worker, which the browser installs on the next visit while the
// old one still serves that visit, and which serves the visit after it,
// once the old cache is gone.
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

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches
      .open(cacheName)
      .then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((kept) => kept || fetch(request)),
  );
});
