// The website's service worker: one cache of the site's own files. Art and
// sound answer from the cache and refresh behind; everything else is network
// first, the saved copy only for a dropped connection. The game server's paths
// are never touched. Code is saved with the code tag it came with, and a
// saved copy of another tag is never handed out beside new code.
// The page's type library has no worker scope: these few names are declared here.
/** @typedef {Event & { waitUntil(p: Promise<unknown>): void }} ExtendableEvent */
/** @typedef {ExtendableEvent & { request: Request, respondWith(r: Promise<Response>|Response): void }} FetchEvent */
/** @type {any} */
const scope = self;

const CACHE = 'tw-files-1';
const SERVER = /^\/(api|ws|queue|social|seated)\b/;
const ART = /^\/(cards|cosmetics|emotes|currency|audio|icons|fonts)\//;
const CODE = /\.(js|css)$/; // scripts and style: what one release must never mix
const TAG = 'x-tw-tag'; // on saved code: the tag of the app.js it came with
const TAG_KEY = '/__tw-tag'; // the tag of the app.js last seen, kept beside the files
// What the game page takes before app.js (the font faces, the title's first
// sheet, which style.css repeats whole, the load guard and the start): they stand alone,
// and a load saves them before its app.js tells the tag, so they are never
// held to it.
const FIRST = new Set(['/fonts.css', '/title.css', '/load-guard.js', '/start.js']);

/**
 * Per page (its client id): the answer of the app.js it asked for. The page
 * preloads its modules beside app.js, so a module can be answered before
 * app.js tells the tag; its copy is stamped, and a saved one checked, only
 * once that page's app.js has been answered. Lost when the worker stops,
 * which it never does while a load's answers are open.
 * @type {Map<string, Promise<void>>}
 */
const loads = new Map();
const LOADS_KEPT = 32; // pages open at once, well past what one person has

/**
 * The key a request is saved under: its path alone. The host answers a file
 * the same whatever the query string says (a room link is the same page, a
 * script asked for with `?v=2` the same script), so each file is saved once,
 * whether the browser navigates to it or a script fetches it.
 */
function keyOf(request) {
  const url = new URL(request.url);
  return url.origin + url.pathname;
}

/** True for an answer that may be saved: a plain 200 the host lets be kept, not a redirect's end. */
function keepable(res) {
  if (!res.ok || res.status !== 200 || res.redirected) return false;
  return !/(^|,)\s*no-store\b/i.test(res.headers.get('cache-control') ?? '');
}

/** A copy of `res` stamped with code tag `tag`. */
async function stamped(res, tag) {
  const headers = new Headers(res.headers);
  headers.set(TAG, tag);
  return new Response(await res.blob(), { status: res.status, statusText: res.statusText, headers });
}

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
  const path = new URL(request.url).pathname;
  const art = ART.test(path);
  const key = keyOf(request);
  let cache = null;
  let saved;
  try {
    cache = await caches.open(CACHE);
    saved = await cache.match(key);
  } catch {
    // no storage: the network alone answers
  }
  const network = fetch(request).then(async (res) => {
    if (path === '/app.js' && res.ok) await rememberTag(cache, res.headers.get('etag') ?? '');
    if (cache && keepable(res)) {
      // a failed save costs only the copy
      // cloned now: the page reads the answer itself right after
      const clone = res.clone();
      const copy = CODE.test(path) ? loadTag(event, cache).then((tag) => stamped(clone, tag)) : Promise.resolve(clone);
      event.waitUntil(copy.then((c) => cache.put(key, c)).catch(() => {}));
    }
    return res;
  });
  if (saved && art) {
    event.waitUntil(network.catch(() => {}));
    return saved;
  }
  try {
    return await network;
  } catch (err) {
    if (!saved) throw err;
    if (path === '/app.js') {
      // offline: the saved app.js sets the tag the rest of the load must match
      await rememberTag(cache, saved.headers.get(TAG) ?? '');
      return saved;
    }
    // code saved with another app.js than the one this load runs would mix two releases
    if (CODE.test(path) && !FIRST.has(path) && (saved.headers.get(TAG) ?? '') !== (await loadTag(event, cache))) throw err;
    return saved;
  }
}

/** The tag of the app.js last answered, kept in the cache (a worker is stopped and started at will). */
async function lastTag(cache) {
  try {
    const r = cache ? await cache.match(TAG_KEY) : null;
    return r ? await r.text() : '';
  } catch {
    return '';
  }
}

/**
 * The tag the code of `event`'s page goes with: once the page's own app.js
 * has been answered (it sets the tag), the last tag.
 * @param {FetchEvent & { clientId?: string }} event
 */
async function loadTag(event, cache) {
  if (new URL(event.request.url).pathname !== '/app.js') await loads.get(event.clientId ?? '');
  return lastTag(cache);
}

async function rememberTag(cache, tag) {
  try {
    await cache?.put(TAG_KEY, new Response(tag));
  } catch {}
}

scope.addEventListener('fetch', (/** @type {FetchEvent} */ event) => {
  if (!handles(event.request)) return;
  const answered = answer(event);
  const page = /** @type {{clientId?: string}} */ (event).clientId;
  if (page && new URL(event.request.url).pathname === '/app.js') {
    // set before this handler returns, so every later answer of the page sees it
    loads.delete(page);
    loads.set(page, answered.then(() => {}, () => {}));
    for (const old of loads.keys()) if (loads.size > LOADS_KEPT) loads.delete(old);
  }
  event.respondWith(answered);
});
