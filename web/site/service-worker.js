// Keeps the site for playing with no network: every file from the network while there is
// one (so that pictures replaced on the server are seen), else the copy kept last time. The
// manifest's large icons are left to the browser, which fetches them when the page is
// installed and keeps them itself.
'use strict';

const store = 'varnholm-site';
const siteFiles = [
  './', 'index.html', 'page.css', 'page.js', 'varnholm.js', 'varnholm.wasm', 'dejavu-sans.woff2',
  'manifest.webmanifest', 'varnholm.svg', 'varnholm-48.png', 'varnholm-256.png',
  'VHstatueliberte3.bmp', 'vuetresbeaumodele2.bmp',
];

self.addEventListener('install', (event) => {
  // A picture the server does not have is no reason to keep the rest from working offline.
  event.waitUntil(caches.open(store).then((cache) =>
    Promise.all(siteFiles.map((file) => cache.add(file).catch(() => {})))).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin)
    return;
  event.respondWith((async () => {
    const cache = await caches.open(store);
    try {
      const response = await fetch(request);
      if (response.ok)
        await cache.put(request, response.clone());
      else if (response.status === 404)
        await cache.delete(request, { ignoreSearch: true });
      return response;
    } catch (error) {
      const kept = await cache.match(request, { ignoreSearch: true });
      if (kept)
        return kept;
      throw error;
    }
  })());
});
