// The offline copy: every file of the game is kept in the browser's cache after the first visit,
// so the game starts without the network. The page is asked for fresh first (a new build is
// picked up at once when online); the board's API is never cached.
"use strict";
var CACHE = "zelmor-v1";
var API = ["/name", "/score", "/top", "/health"];

self.addEventListener("install", function (e) { self.skipWaiting(); });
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
        caches.open(CACHE).then(function (c) { c.put(url.pathname, copy); });
      }
      return res;
    }).catch(function () {
      return caches.match(url.pathname).then(function (hit) {
        return hit || new Response("offline", { status: 503, headers: { "Content-Type": "text/plain" } });
      });
    })
  );
});
