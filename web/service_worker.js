// The page offline, and a new version on the very next visit. The worker of
// a version keeps every file the page needs in a cache named after that
// version, written whole when the worker installs. Online, the page's files
// come from the network, revalidated past the browser's HTTP cache, so the
// first visit after a new version went up shows it, all of it; the cache
// answers only when the network does not. A load is one version whatever
// the network does: one the cache started or helped is finished from the
// cache, even if the network comes back meanwhile, and one that took a
// newer version's file from the network is finished from the network or
// fails: never a newer page.js beside an older sudbinka.wasm.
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
  "share.js",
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

// Only the caches of this copy of the page go: another copy under another
// path of the same origin keeps its own. A cache is this copy's when it
// holds this copy's index.html, whatever its name (an older worker named
// them otherwise).
self.addEventListener("activate", (event) => {
  const ownIndex = new URL("index.html", self.registration.scope).href;
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(
          names
            .filter((n) => n.startsWith("sudbinka") && n !== cacheName)
            .map((n) =>
              caches
                .open(n)
                .then((cache) => cache.match(ownIndex, { ignoreSearch: true }))
                .then((own) => own && caches.delete(n)),
            ),
        ),
      )
      .then(() => self.clients.claim()),
  );
});

// How each page's load goes, by client id: "cache" once the cache started
// it or finished a file of it (the rest then comes from the cache too);
// "network" once the network gave it a file other than this version's (a
// newer version went up: the rest must come from the network, or the load
// fails and the page says which file is missing). A page whose files so far
// were all this version's is in neither. A worker the browser stopped in
// between forgets them; such a page's next file is then asked of the
// network first, as for any page.
const loads = new Map();

// Whether the network's answer is this version's file, byte for byte.
function sameAsKept(answer, kept) {
  if (!kept) return Promise.resolve(false);
  return Promise.all([answer.clone().arrayBuffer(), kept.arrayBuffer()]).then(([a, b]) => {
    if (a.byteLength !== b.byteLength) return false;
    const x = new Uint8Array(a);
    const y = new Uint8Array(b);
    for (let i = 0; i < x.length; ++i) if (x[i] !== y[i]) return false;
    return true;
  });
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  const navigation = request.mode === "navigate";
  const client = navigation ? event.resultingClientId : event.clientId;
  // An address with a query (a link's tracking, the tests' preludes) is
  // the same file.
  const kept = () => caches.open(cacheName).then((cache) => cache.match(request, { ignoreSearch: true }));
  if (navigation && client) loads.delete(client);
  const load = client ? loads.get(client) : undefined;
  if (load === "cache") {
    event.respondWith(kept().then((file) => file || fetch(request)));
    return;
  }
  event.respondWith(
    // "no-cache": a host's max-age must not keep an older version's file
    // beside a newer one; an unchanged file costs a 304.
    fetch(request, { cache: "no-cache" }).then(
      (answer) => {
        if (!client || load === "network" || !answer.ok) return answer;
        return kept()
          .then((file) => sameAsKept(answer, file))
          .then((same) => {
            if (!same) loads.set(client, "network");
            return answer;
          });
      },
      (error) => {
        // A load that took a newer version's file has no older one to
        // finish with.
        if (load === "network") throw error;
        return kept().then((file) => {
          if (!file) throw error;
          if (client) loads.set(client, "cache");
          return file;
        });
      },
    ),
  );
});
