// Keeps the game's files so that it plays offline. A build's files are kept
// whole in a cache of their own, named by their hash: the page is served from
// one build's cache, never a mix of two. A new build is taken only once every
// one of its files is kept whole, each the length and SHA-256 digest the build
// wrote for it below: a server caught half way through a deploy may answer
// 200 with part of a file, or with another build's. Until then the build
// before stays in charge, and the browser tries the new one again at a later
// start of the page. The caches of the builds before are deleted once a new
// one is taken. A query string names the same file.
'use strict';
const CACHE = 'pendlik-@PENDLIK_BUILD@';
const FILES = [
@PENDLIK_SITE_FILES@
];

const hex = (bytes) => [...new Uint8Array(bytes)].map((b) => b.toString(16).padStart(2, '0')).join('');

// One file fetched anew and kept, or an error when it is not whole.
async function keep(cache, file) {
    const request = new Request(file.url, {cache: 'reload'});
    const response = await fetch(request);
    if (!response.ok) throw new Error(`${file.url}: ${response.status}`);
    const body = await response.arrayBuffer();
    if (body.byteLength !== file.size) {
        throw new Error(`${file.url}: ${body.byteLength} bytes of ${file.size}`);
    }
    if (hex(await crypto.subtle.digest('SHA-256', body)) !== file.sha256) {
        throw new Error(`${file.url}: not this build's`);
    }
    await cache.put(request, new Response(body, {
        status: response.status,
        statusText: response.statusText,
        headers: response.headers,
    }));
}

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(CACHE)
        .then((cache) => Promise.all(FILES.map((file) => keep(cache, file))))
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
