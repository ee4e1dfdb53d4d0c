// The offline copy: every file of the game is kept in the browser's cache after the first visit,
// so the game starts without the network. The page is asked for fresh first (a new build is
// picked up at once when online); the board's API is never cached.
"use strict";
var CACHE = "zelmor-v1";
var API = ["/name", "/score", "/top", "/health"];
// What the game needs to start, and the files the page fetches after the first frame (listed in
// late-files.json); the film's pictures join the copy as they are fetched (the game's threads are
// the page's, and ask through here too).
var CORE = ["./", "index.html", "page.js", "zelmor.js", "zelmor.wasm", "zelmor.worker.js", "zelmor.data",
            "late-files.json", "manifest.webmanifest", "icon-192.png", "icon-512.png"];

self.addEventListener("install", function (e) {
  e.waitUntil(caches.open(CACHE).then(function (c) {
    return c.addAll(CORE).then(function () { return c.match("late-files.json"); })
      .then(function (res) { return res.json(); })
      .then(function (late) { return c.addAll(late.filter(function (f) { return typeof f === "string"; })); });
  }).then(function () {
    return self.skipWaiting();
  }));
});
self.addEventListener("activate", function (e) { e.waitUntil(self.clients.claim()); });

self.addEventListener("fetch", function (e) {
  var req = e.request;
  if (req.method !== "GET") return;
  var url = new URL(req.url);
  if (url.origin !== self.location.origin || API.indexOf(url.pathname) >= 0) return;
  e.respondWith(
    fetch(req).then(function (res) {
      if (res.ok && res.status === 200) {
        var copy = res.clone();
        caches.open(CACHE).then(function (c) { c.put(url.pathname === "/" ? "./" : url.pathname, copy); });
      }
      return res;
    }).catch(function () {
      return caches.match(url.pathname === "/" ? "./" : url.pathname).then(function (hit) {
        return hit || new Response("offline", { status: 503, headers: { "Content-Type": "text/plain" } });
      });
    })
  );
});
