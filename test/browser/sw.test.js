// The website's service worker in chromium against the stand-in: what it
// answers, what it leaves to the network, what it saves, and the game offline
// after one visit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pageSuite, REPO, until } from './harness.js';

const suite = pageSuite();

// A page that does not boot the game: tests of the worker's answers alone run
// there, so that nothing the game does on its first load (the load guard's one
// reload when a module could not be fetched) can take their page away.
const BLANK = '/__ctl/blank';

/** A fresh context whose page (the game's unless `at` says) is controlled by the worker. */
async function controlled(at = '/') {
  const context = await suite.browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(suite.url.replace(/\/$/, '') + at);
  await page.evaluate(async () => {
    await navigator.serviceWorker.register('/sw.js', { scope: '/' });
    await navigator.serviceWorker.ready;
    // activation claims the page that is already open
    if (!navigator.serviceWorker.controller) {
      await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, { once: true }));
    }
  });
  return { context, page, errors };
}

/** The paths the worker's cache holds. */
const cached = (page) =>
  page.evaluate(async () => {
    const c = await caches.open('tw-files-1');
    return (await c.keys()).map((r) => new URL(r.url).pathname + new URL(r.url).search);
  });

test('the worker answers the site\'s own GETs and never the game server\'s paths', async () => {
  const { context, page } = await controlled(BLANK);
  const served = new Map();
  page.on('response', (r) => served.set(new URL(r.url()).pathname, r.fromServiceWorker()));
  const cases = [
    ['/api/config', false],
    ['/api/notice', false],
    ['/api', false],
    ['/api-docs', false], // a non-word character ends the word
    ['/ws/ABCD', false],
    ['/queue/casual', false],
    ['/social', false],
    ['/seated/ABCD', false],
    ['/apix', true], // the word goes on: an ordinary path
    ['/api_x', true],
    ['/wsx/ABCD', true],
    ['/socialite', true],
    ['/seatedness', true],
    ['/app-version.json', true],
    ['/cards/fireball.webp', true],
  ];
  await page.evaluate(async (paths) => {
    for (const p of paths) await fetch(p).then((r) => r.arrayBuffer()).catch(() => {});
  }, cases.map(([p]) => p));
  for (const [p, byWorker] of cases) assert.equal(served.get(p), byWorker, p);

  // a POST, a Range request and another origin go past it too (the blank
  // page's host sends no policy that would stop the other origin)
  served.clear();
  await page.evaluate(async (other) => {
    await fetch('/seatedx', { method: 'POST', body: 'x' }).catch(() => {});
    await fetch('/audio/music.mp3', { headers: { range: 'bytes=0-99' } }).catch(() => {});
    await fetch(other, { mode: 'no-cors' }).catch(() => {});
  }, suite.url.replace('127.0.0.1', 'localhost') + 'cards/heal.webp');
  assert.equal(served.get('/seatedx'), false);
  assert.equal(served.get('/audio/music.mp3'), false);
  assert.equal(served.get('/cards/heal.webp'), false);

  const keys = await cached(page);
  for (const p of ['/api/config', '/api/notice', '/seated/ABCD', '/seatedx', '/audio/music.mp3']) assert.ok(!keys.includes(p), p);
  assert.ok(keys.includes('/cards/fireball.webp'));
  assert.ok(!keys.includes('/app-version.json'), 'a no-store answer is never saved');
  // answers other than a plain 200 are passed on and never saved
  assert.ok(!keys.includes('/apix'), '404 not saved');
  await context.close();
});

test('the game loads offline after one visit; code is network first while the network is there', async () => {
  const { context, page, errors } = await controlled();
  await page.reload(); // the visit the worker sees whole
  await page.waitForFunction(() => document.getElementById('tut') !== null);
  // the worker saves each answer as it passes it on, and the full sheet is asked for after the first frame
  const need = ['/', '/app.js', '/style.css', '/client/core.js'];
  const keys = await until(async () => {
    const k = await cached(page);
    return need.every((p) => k.includes(p)) && k;
  }).catch(() => cached(page));
  for (const p of need) assert.ok(keys.includes(p), p);

  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => document.getElementById('tut') !== null);
  assert.equal(await page.title(), 'Tarn Wick');
  await context.setOffline(false);

  // online, code comes from the network: a changed answer shows at once
  const seen = await page.evaluate(async () => {
    const c = await caches.open('tw-files-1');
    await c.put('/app-version.json', new Response('{"stale":true}'));
    return (await fetch('/app-version.json')).text();
  });
  assert.equal(seen, readFileSync(path.join(REPO, 'public', 'app-version.json'), 'utf8'));
  assert.deepEqual(errors, []);
  await context.close();
});

test('modules answered before their app.js go with its tag: the game still loads offline', async () => {
  const { context, page, errors } = await controlled();
  // the page preloads its modules beside app.js: hold app.js on its way until
  // core.js has reached the page through the worker, so the worker sees that
  // module's answer before the tag app.js brings
  let release = () => {};
  const held = new Promise((r) => (release = r));
  await context.route('**/app.js', async (route) => {
    await held;
    await route.continue();
  });
  page.on('response', (r) => {
    if (new URL(r.url()).pathname === '/client/core.js' && r.fromServiceWorker()) release();
  });
  await page.reload();
  await page.waitForFunction(() => document.getElementById('tut') !== null);
  await context.unroute('**/app.js');

  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => document.querySelector('#tut, .load-failed') !== null);
  assert.equal(await page.evaluate(() => document.querySelector('.load-failed')?.textContent ?? null), null, 'the page loaded');
  assert.ok(await page.evaluate(() => document.getElementById('tut') !== null));
  await context.setOffline(false);
  assert.deepEqual(errors, []);
  await context.close();
});

test('offline after a deploy the page still takes its first files: the fonts, the title\'s sheet and the load guard', async () => {
  const { context, page, errors } = await controlled();
  await page.reload(); // the visit the worker sees whole
  await page.waitForFunction(() => document.getElementById('tut') !== null);
  // new code on the host: the reload saves the first files before app.js tells the new tag
  await suite.ctl('tag', {});
  await page.reload();
  await page.waitForFunction(() => document.getElementById('tut') !== null);

  await context.setOffline(true);
  const failed = [];
  page.on('requestfailed', (r) => r.method() === 'GET' && failed.push(new URL(r.url()).pathname));
  const first = new Map();
  page.on('response', (r) => r.request().method() === 'GET' && first.set(new URL(r.url()).pathname, r.status()));
  await page.reload();
  await page.waitForFunction(() => document.getElementById('tut') !== null);
  for (const p of ['/fonts.css', '/title.css', '/load-guard.js', '/app.js']) assert.equal(first.get(p), 200, p);
  // (parts the last page was still warming may fail offline: not these)
  assert.deepEqual(failed.filter((p) => ['/fonts.css', '/title.css', '/load-guard.js', '/app.js'].includes(p)), []);
  const styled = await page.evaluate(() => [...document.styleSheets].some((s) => s.href?.endsWith('/title.css') && s.cssRules.length > 0));
  assert.equal(styled, true, 'the title drawn with its sheet');
  await context.setOffline(false);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a file fetched with a query string is saved once under its path: the page with a room, a script with ?v=N', async () => {
  const { context, page } = await controlled(BLANK);
  await page.evaluate(async () => {
    for (const q of ['?room=ABCD', '?room=EFGH', '?x=1']) await (await fetch('/' + q)).text();
    for (let n = 1; n <= 20; n++) await (await fetch('/app.js?v=' + n)).text();
  });
  const keys = await cached(page);
  assert.ok(keys.includes('/'), 'the page is saved');
  assert.ok(keys.includes('/app.js'), 'the script is saved');
  assert.deepEqual(keys.filter((k) => k.includes('?')), [], 'one copy whatever the query');
  await context.close();
});

test('art is answered from the cache and refreshed behind; a Range request never from the cache', async () => {
  const { context, page } = await controlled(BLANK);
  // first load saves it; then the network is gone and the saved copy still answers
  const first = await page.evaluate(async () => (await fetch('/cards/fireball.webp')).status);
  assert.equal(first, 200);
  // (a wait on an async condition: waitForFunction takes its promise for a truthy answer)
  await until(() => page.evaluate(async () => (await (await caches.open('tw-files-1')).match('/cards/fireball.webp')) != null), { what: 'fireball.webp saved' });
  // a Range request goes to the network, never to the saved whole copy; a plain one is answered saved
  const answers = [];
  page.on('response', (r) => {
    if (r.url().endsWith('/cards/fireball.webp')) answers.push([r.request().headers().range ?? null, r.fromServiceWorker()]);
  });
  await page.evaluate(async () => {
    await (await fetch('/cards/fireball.webp', { headers: { range: 'bytes=0-9' } })).arrayBuffer();
    await (await fetch('/cards/fireball.webp')).arrayBuffer();
  });
  assert.deepEqual(answers, [['bytes=0-9', false], [null, true]]);
  await context.setOffline(true);
  const offline = await page.evaluate(async () => {
    const r = await fetch('/cards/fireball.webp');
    return [r.status, (await r.arrayBuffer()).byteLength];
  });
  assert.deepEqual(offline, [200, readFileSync(path.join(REPO, 'public', 'cards', 'fireball.webp')).length]);
  // code not yet saved fails as it would without a worker
  const missing = await page.evaluate(() => fetch('/never-fetched.js').then(() => 'answered', () => 'failed'));
  assert.equal(missing, 'failed');
  await context.close();
});

test('a changed art file shows on the load after next', async () => {
  const { context, page } = await controlled(BLANK);
  // a card path whose answer the test controls through the worker's own cache
  const url = '/cards/heal.webp';
  await page.evaluate(async (url) => {
    await fetch(url);
    const c = await caches.open('tw-files-1');
    // the worker saves its copy behind the answer: let it land first
    while (!(await c.match(url))) await new Promise((r) => setTimeout(r, 20));
    // stand for an older copy of the file
    await c.put(url, new Response('old', { status: 200, headers: { 'content-type': 'image/webp' } }));
  }, url);
  const second = await page.evaluate(async (url) => (await (await fetch(url)).text()).slice(0, 3), url);
  assert.equal(second, 'old', 'the saved copy answers at once');
  // that load refreshed the copy behind
  await until(() => page.evaluate(async (url) => (await (await (await caches.open('tw-files-1')).match(url))?.text()) ?? 'old', url), {
    what: 'the saved copy refreshed',
    ok: (text) => text !== 'old',
  });
  const third = await page.evaluate(async (url) => (await (await fetch(url)).arrayBuffer()).byteLength, url);
  assert.equal(third, readFileSync(path.join(REPO, 'public', 'cards', 'heal.webp')).length);
  await context.close();
});

test('activation drops caches of other names and takes over open pages', async () => {
  const context = await suite.browser.newContext();
  const page = await context.newPage();
  // a page that does not boot the game, which registers the worker by itself
  await page.goto(suite.url + '__ctl/blank');
  await page.evaluate(async () => {
    await (await caches.open('tw-files-0')).put('/old', new Response('old'));
    await (await caches.open('other')).put('/x', new Response('x'));
  });
  const after = await page.evaluate(async () => {
    await navigator.serviceWorker.register('/sw.js');
    const reg = await navigator.serviceWorker.ready;
    // ready may come while the worker still activates: its clean-up ends with `activated`
    const w = reg.active;
    if (w.state !== 'activated') {
      await new Promise((r) => w.addEventListener('statechange', () => w.state === 'activated' && r()));
    }
    if (!navigator.serviceWorker.controller) {
      await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, { once: true }));
    }
    return { names: await caches.keys(), controlled: !!navigator.serviceWorker.controller };
  });
  assert.equal(after.controlled, true, 'the open page is taken over without a reload');
  assert.ok(!after.names.includes('tw-files-0'));
  assert.ok(!after.names.includes('other'));
  await context.close();
});
