// The page's service worker: after one visit the page loads and plays, sound included,
// without its server. It keeps the page's files in a cache named by their version and
// answers from it first; a new version, found when the browser looks at this script again,
// fills a cache of its own, takes over and deletes the old one. A page already open keeps
// what it loaded (page.js fetches the speaker's files at once), so nothing is mixed.
// The build writes the version and the files in (finish_page.js).
'use strict';

const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = `moonbarr-${VERSION}`;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Revalidated, so that the files the page has just loaded are not sent again.
    await cache.addAll(FILES.map((file) => new Request(file, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('moonbarr-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page itself, whatever its address's query: a series is chosen there.
  const navigation = request.mode === 'navigate';
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(navigation ? './' : request, { ignoreSearch: navigation });
    return kept || fetch(request);
  })());
});
