// The website's service worker: one cache of the site's own files. Art and
// sound answer from the cache and refresh behind; everything else is network
// first, the saved copy only for a dropped connection. The game server's paths
// are never touched.
// The page's type library has no worker scope: these few names are declared here.
/** @typedef {Event & { waitUntil(p: Promise<unknown>): void }} ExtendableEvent */
/** @typedef {ExtendableEvent & { request: Request, respondWith(r: Promise<Response>|Response): void }} FetchEvent */
/** @type {any} */
const scope = self;

const CACHE = 'tw-files-1';
const SERVER = /^\/(api|ws|queue|social|seated)\b/;
const ART = /^\/(cards|cosmetics|emotes|currency|audio|icons|fonts)\//;

/** True for the plain GETs of the site's own files that this worker answers. */
function handles(request) {
  if (request.method !== 'GET') return false;
  if (request.headers.has('range') || request.headers.has('upgrade')) return false;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return false;
  return !SERVER.test(url.pathname);
}

scope.addEventListener('install', () => {
  scope.skipWaiting();
});

scope.addEventListener('activate', (/** @type {ExtendableEvent} */ event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) if (name !== CACHE) await caches.delete(name);
      await scope.clients.claim();
    })(),
  );
});

/** @param {FetchEvent} event */
async function answer(event) {
  const request = event.request;
  let cache = null;
  let saved;
  try {
    cache = await caches.open(CACHE);
    saved = await cache.match(request);
  } catch {
    // no storage: the network alone answers
  }
  const network = fetch(request).then((res) => {
    if (cache && res.ok && res.status === 200) {
      const copy = res.clone();
      // a failed save costs only the copy
      event.waitUntil(cache.put(request, copy).catch(() => {}));
    }
    return res;
  });
  if (saved && ART.test(new URL(request.url).pathname)) {
    event.waitUntil(network.catch(() => {}));
    return saved;
  }
  try {
    return await network;
  } catch (err) {
    if (saved) return saved;
    throw err;
  }
}

scope.addEventListener('fetch', (/** @type {FetchEvent} */ event) => {
  if (!handles(event.request)) return;
  event.respondWith(answer(event));
});
