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
