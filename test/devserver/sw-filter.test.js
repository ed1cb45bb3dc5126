// The service worker's choice of requests, for the ones a page cannot make
// (an Upgrade header is forbidden to fetch): the worker script runs in a
// context with a recording `self`, and its fetch listener is asked directly.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const SW = readFileSync(path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'public', 'sw.js'), 'utf8');

function worker() {
  const listeners = {};
  const self = {
    location: new URL('https://tarnwick.com/sw.js'),
    addEventListener: (type, fn) => (listeners[type] = fn),
    skipWaiting: () => {},
    clients: { claim: async () => {} },
  };
  const caches = { open: async () => ({ match: async () => undefined, put: async () => {} }), keys: async () => [] };
  vm.runInNewContext(SW, { self, caches, fetch: async () => new Response('net'), URL, Response, console });
  /** True when the worker answers the request itself. */
  return (url, init) => {
    let answered = false;
    listeners.fetch({ request: new Request(url, init), respondWith: () => (answered = true), waitUntil: () => {} });
    return answered;
  };
}

test('the worker leaves upgrades, ranges, other methods, other origins and the server paths alone', () => {
  const handles = worker();
  const cases = [
    ['https://tarnwick.com/', {}, true],
    ['https://tarnwick.com/apix', {}, true],
    ['https://tarnwick.com/cards/heal.webp', {}, true],
    ['https://tarnwick.com/ws/ABCD', { headers: { upgrade: 'websocket' } }, false],
    ['https://tarnwick.com/lobby', { headers: { upgrade: 'websocket' } }, false],
    ['https://tarnwick.com/audio/theme.mp3', { headers: { range: 'bytes=0-' } }, false],
    ['https://tarnwick.com/index.html', { method: 'POST', body: 'x' }, false],
    ['https://tarnwick.com/index.html', { method: 'HEAD' }, false],
    ['https://other.example/index.html', {}, false],
    ['https://tarnwick.com/api/me', {}, false],
    ['https://tarnwick.com/queue', {}, false],
    ['https://tarnwick.com/social/x', {}, false],
    ['https://tarnwick.com/seated/ABCD', {}, false],
    ['https://tarnwick.com/queue2', {}, true],
  ];
  for (const [url, init, want] of cases) assert.equal(handles(url, init), want, `${init.method ?? 'GET'} ${url} ${JSON.stringify(init.headers ?? {})}`);
});

/**
 * The worker with a cache in memory and a network that `net(url)` answers
 * (a Response, or a throw for a dropped line). `ask(url, init)` is what the
 * worker answers; `keys()` what it saved.
 */
function workerWith(net) {
  const listeners = {};
  const store = new Map();
  const self = { location: new URL('https://tarnwick.com/sw.js'), addEventListener: (t, fn) => (listeners[t] = fn), skipWaiting: () => {}, clients: { claim: async () => {} } };
  const keyOf = (k) => new URL(typeof k === 'string' ? k : k.url, 'https://tarnwick.com/').href;
  const cache = {
    match: async (k) => store.get(keyOf(k))?.clone(),
    put: async (k, res) => void store.set(keyOf(k), res),
  };
  const caches = { open: async () => cache, keys: async () => ['tw-files-1'] };
  vm.runInNewContext(SW, { self, caches, fetch: async (req) => net(new URL(req.url).pathname + new URL(req.url).search), URL, Request, Response, Headers, console });
  async function ask(url, init = {}) {
    const waits = [];
    let answer = null;
    const request = new Request('https://tarnwick.com' + url, init);
    if (init.navigate) Object.defineProperty(request, 'mode', { value: 'navigate' });
    listeners.fetch({ request, respondWith: (p) => (answer = Promise.resolve(p)), waitUntil: (p) => waits.push(p) });
    const out = await answer.then((r) => r.text(), (e) => ({ failed: String(e) }));
    await Promise.all(waits);
    return out;
  }
  return { ask, keys: () => [...store.keys()].map((k) => new URL(k).pathname + new URL(k).search) };
}

const ok = (body, headers = {}) => new Response(body, { status: 200, headers });

test('never saved: a no-store answer, a redirect’s end; a page is saved once whatever its query', async () => {
  const w = workerWith((p) => {
    if (p === '/app-version.json') return ok('{"v":"1"}', { 'cache-control': 'no-store' });
    if (p === '/tester/off') {
      const r = ok('welcome page');
      Object.defineProperty(r, 'redirected', { value: true });
      return r;
    }
    return ok('page ' + p);
  });
  await w.ask('/app-version.json');
  await w.ask('/tester/off', { navigate: true });
  for (const q of ['/?room=ABCD', '/?room=WXYZ', '/?x=1', '/']) await w.ask(q, { navigate: true });
  assert.deepEqual(w.keys().sort(), ['/']);
});

test('code of another release is never handed out beside a new app.js; code of the same one is, offline', async () => {
  let tag = '"A"';
  let down = new Set();
  const w = workerWith((p) => {
    if (down.has(p)) throw new TypeError('Failed to fetch');
    if (p === '/app.js') return ok('app ' + tag, { etag: tag });
    return ok(p + ' ' + tag, { etag: 'x' });
  });
  // one whole load online: release A saved
  for (const p of ['/app.js', '/client/core.js', '/style.css']) await w.ask(p);
  // offline: release A comes whole from the saved copies
  down = new Set(['/app.js', '/client/core.js', '/style.css']);
  assert.deepEqual([await w.ask('/app.js'), await w.ask('/client/core.js')], ['app "A"', '/client/core.js "A"']);
  // a deploy, then a reload that loses one module: its old copy is not mixed in
  tag = '"B"';
  down = new Set(['/client/core.js']);
  assert.equal(await w.ask('/app.js'), 'app "B"');
  assert.match(String((await w.ask('/client/core.js')).failed), /Failed to fetch/);
  assert.equal(await w.ask('/style.css'), '/style.css "B"');
});

test('a file asked for with a query string is saved once, under its path, and answers any query offline', async () => {
  let down = false;
  const w = workerWith((p) => {
    if (down) throw new TypeError('Failed to fetch');
    return ok('file ' + p.replace(/\?.*/, ''), { etag: '"A"' });
  });
  for (let n = 1; n <= 20; n++) await w.ask(`/app.js?v=${n}`);
  for (const q of ['?v=1', '?v=2', '']) await w.ask('/cards/heal.webp' + q);
  await w.ask('/client/core.js?x=1');
  assert.deepEqual(w.keys().sort(), ['/__tw-tag', '/app.js', '/cards/heal.webp', '/client/core.js']);
  down = true;
  assert.equal(await w.ask('/app.js?v=99'), 'file /app.js');
  assert.equal(await w.ask('/cards/heal.webp?v=7'), 'file /cards/heal.webp');
});
