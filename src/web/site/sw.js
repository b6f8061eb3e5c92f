// Keeps the game's files so that it plays offline. A build's files are kept
// whole in a cache of their own, named by their hash: the page is served from
// one build's cache, never a mix of two. A new build is taken once every one
// of its files is kept (a failed download leaves the build before in charge),
// and the caches of the builds before are deleted then. A query string names
// the same file.
'use strict';
const CACHE = 'pendlik-@PENDLIK_BUILD@';
const FILES = [@PENDLIK_SITE_FILES@];

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(CACHE)
        .then((cache) => cache.addAll(FILES.map((file) => new Request(file, {cache: 'reload'}))))
        .then(() => self.skipWaiting(),
              (error) => caches.delete(CACHE).then(() => { throw error; })));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((keys) => Promise.all(keys.filter((key) => key.startsWith('pendlik-') && key !== CACHE)
                                        .map((key) => caches.delete(key))))
        .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith(caches.open(CACHE)
        .then((cache) => cache.match(request, {ignoreSearch: true}))
        .then((kept) => kept || fetch(request)));
});
