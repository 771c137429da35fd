// The site's service worker: every file the page fetches is kept as the network last gave it,
// and given from there when there is no network, so the page opens offline and from a home
// screen. The network comes first, so a new version of the site is never held back. A file is
// kept once, whatever the query in its address (the page reads that itself), and never as what
// a redirect led to (a network's sign-in page in place of the program).
const kCache = 'dravapp';
const kFiles = ['./', 'dravapp.js', 'dravapp.wasm', 'dravapp.webmanifest', 'icon.svg'];

self.addEventListener('install', (event) => {
  // Asked again of the server (no-cache), which answers "not modified" for what the page has
  // just fetched, so a first visit does not download the site twice.
  const requests = kFiles.map((file) => new Request(file, { cache: 'no-cache' }));
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(requests)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.status === 200 && !response.redirected) {
          const copy = response.clone();
          const url = new URL(request.url);
          url.search = '';
          caches.open(kCache).then((cache) => cache.put(url.href, copy));
        }
        return response;
      })
      .catch(() => caches.match(request, { ignoreSearch: true }).then((kept) => kept || Response.error())),
  );
});
