// Keeps the game's files so that it plays offline: each request goes to the
// network first (a new build is seen at once) and falls back to the copy kept
// from the last time it was fetched.
'use strict';
const CACHE = 'pendlik-@PROJECT_VERSION@';
const FILES = [@PENDLIK_SITE_FILES@];

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
    self.skipWaiting();
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys().then((keys) => Promise.all(
        keys.filter((key) => key.startsWith('pendlik-') && key !== CACHE)
            .map((key) => caches.delete(key)))));
    self.clients.claim();
});

self.addEventListener('fetch', (event) => {
    if (event.request.method !== 'GET') return;
    event.respondWith(fetch(event.request).then((response) => {
        if (response.ok) {
            const copy = response.clone();
            caches.open(CACHE).then((cache) => cache.put(event.request, copy));
        }
        return response;
    }).catch(() => caches.match(event.request, {ignoreSearch: true})
        .then((kept) => kept || Response.error())));
});
