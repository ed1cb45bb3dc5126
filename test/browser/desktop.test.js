// The desktop build's page side against the stand-in, with an emulated page
// bridge (version, update check, download-and-install with scripted events)
// and the browser's fake clock: the close hook's sheets and the update screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, pauseSoon } from './harness.js';

const standIn = pageSuite();

// An init script: the desktop page flag and a page bridge driven from the test
// through window.__bridge. `cfg.manifest` is 'offline', a status number or
// an object served as /app-version.json; `cfg.changes` likewise for /changes.json.
function emulate(cfg) {
  window.__TARN_APP = 'windows';
  const B = (window.__bridge = { cfg, calls: [], checks: [], downloads: [], quits: 0 });
  const answer = (v) => (v === 'never' ? new Promise(() => {}) : v === 'fail' ? Promise.reject(new Error('down')) : Promise.resolve(v));
  window.__TARN_BRIDGE = {
    invoke(cmd) {
      B.calls.push(cmd);
      if (cmd === 'app.version') return answer(B.cfg.version);
      return Promise.reject(new Error('not allowed'));
    },
    updater: {
      check(options) {
        B.checks.push(options);
        const offer = B.cfg.offer;
        if (offer == null || offer === 'never' || offer === 'fail') return answer(offer ?? null);
        return Promise.resolve({
          version: offer,
          downloadAndInstall(onEvent) {
            return new Promise((resolve, reject) => B.downloads.push({ onEvent, resolve, reject, at: Date.now() }));
          },
        });
      },
    },
  };
  const real = window.fetch.bind(window);
  const serve = (v) => {
    if (v === 'offline') return Promise.reject(new TypeError('Failed to fetch'));
    if (typeof v === 'number') return Promise.resolve(new Response('no', { status: v }));
    return Promise.resolve(new Response(typeof v === 'string' ? v : JSON.stringify(v)));
  };
  window.fetch = (url, init) => {
    const path = new URL(String(url), location.href).pathname;
    if (path === '/app-version.json' && B.cfg.manifest !== undefined) {
      B.manifestCache = init && init.cache;
      return serve(B.cfg.manifest);
    }
    if (path === '/changes.json' && B.cfg.changes !== undefined) return serve(B.cfg.changes);
    return real(url, init);
  };
  B.fetch = window.fetch;
}

const MANIFEST = { latest: '0.3.2', min: '0.1.0', download: 'https://tarnwick.com/app/Tarn-Wick-Setup.exe' };

// One desktop page serves the update tests in turn: each case starts a new
// attempt the way the launch does (`runUpdate(false)`) on the paused clock,
// after the state earlier cases left is put back. The page asks the bridge
// for the version until it learns one and keeps it, so a case with another
// version opens a new page.
let shared = null;

/** A desktop page whose bridge never tells the version, on a paused fake clock. */
async function openDesktop() {
  const p = await standIn.open({ keep: true, clock: true, init: `(${emulate})(${JSON.stringify({ version: 'never', manifest: MANIFEST, offer: null })})` });
  // The launch asks for the version twice: the core once, the launch's update attempt once.
  await until(() => p.page.evaluate(() => window.__bridge.calls.filter((c) => c === 'app.version').length === 2));
  // Paused a little ahead of the page's own time (a busy machine may be slower than the step).
  for (let ahead = 100; ; ahead *= 4) {
    try {
      await pauseSoon(p.page, ahead);
      break;
    } catch (e) {
      if (ahead > 100_000) throw e;
    }
  }
  // Watch the quit navigation instead of leaving the page.
  await p.page.evaluate(async () => {
    const d = await import('/client/desktop.js');
    d.nav.quit = () => window.__bridge.quits++;
  });
  return p;
}

/** The desktop page with a new update attempt whose bridge and documents follow `cfg`. */
async function desktop(cfg = {}) {
  const full = { version: '0.3.1', manifest: MANIFEST, offer: null, ...cfg };
  if (shared) {
    const known = await shared.page.evaluate(async () => (await import('/client/core.js')).appVersion);
    if (known != null && known !== full.version) {
      await shared.context.close();
      shared = null;
    }
  }
  shared ??= await openDesktop();
  const { page } = shared;
  // a sheet an earlier case left open goes the way a player closes it
  if (await page.evaluate(() => document.getElementById('quit-ask').firstChild !== null)) await page.keyboard.press('Escape');
  await page.evaluate(async (cfg) => {
    const { S } = await import('/client/core.js');
    const d = await import('/client/desktop.js');
    const B = window.__bridge;
    if (document.getElementById('quit-ask').firstChild) throw new Error('the quit sheet stayed open');
    // no room, no match, no tutorial and no release notes yet, as after the launch
    Object.assign(S, { room: null, msg: null, tut: null, changes: null });
    Object.assign(B, { cfg, calls: [], checks: [], downloads: [], quits: 0, manifestCache: undefined });
    window.fetch = B.fetch;
    d.runUpdate(false);
  }, full);
  return shared;
}

const screen = (page) =>
  page.evaluate(() => {
    const root = document.getElementById('update-screen');
    const wrap = root.querySelector('.upd-wrap');
    if (!wrap) return null;
    const bar = root.querySelector('.upd-bar');
    return {
      wrap: wrap.className,
      head: root.querySelector('#upd-h').textContent,
      line: root.querySelector('.upd-sheet > p.muted:not(#upd-msg)')?.textContent ?? null,
      acts: [...root.querySelectorAll('.upd-acts > *')].map((b) => `${b.tagName} ${b.className} ${b.textContent}`),
      bar: bar && { cls: bar.className, now: bar.getAttribute('aria-valuenow'), scale: bar.querySelector('i').style.getPropertyValue('--p') },
      msg: root.querySelector('#upd-msg')?.textContent ?? null,
      focus: document.activeElement?.textContent || document.activeElement?.className || '',
    };
  });

const stepIs = (page, s) => until(() => page.evaluate(async (s) => (await import('/client/desktop.js')).currentUpdate()?.s === s, s));
// Runs the page clock to `ms` after download i began (the page may have got there before the clock paused).
async function runTo(page, i, ms) {
  const [at, now] = await page.evaluate((i) => [window.__bridge.downloads[i].at, Date.now()], i);
  await page.clock.runFor(at + ms - now);
}

// A DOM click: the layers' own listeners, without pointer hit-testing over animated overlays.
const press = (page, sel) => page.evaluate((sel) => document.querySelector(sel).click(), sel);

const downloads = (page) => page.evaluate(() => window.__bridge.downloads.length);
const emit = (page, i, event, data) =>
  page.evaluate(([i, event, data]) => window.__bridge.downloads[i].onEvent({ event, data }), [i, event, data]);

test('web build: the close hook is defined, nothing asks the bridge and both layers stay empty', async () => {
  const { page, errors, context } = await standIn.open({});
  const state = await page.evaluate(() => ({
    hook: typeof window.__tarnClose,
    quit: document.getElementById('quit-ask').innerHTML,
    upd: document.getElementById('update-screen').innerHTML,
  }));
  assert.deepEqual(state, { hook: 'function', quit: '', upd: '' });
  assert.deepEqual(errors, []);
  await context.close();
});

test('a bridge that never tells the version or never answers the check does not hold the launch', async () => {
  const { page } = await desktop({ version: 'never', offer: 'never' });
  await page.clock.runFor(5000);
  await until(() => page.evaluate(() => window.__bridge.checks.length === 1));
  assert.equal((await screen(page)).head, 'Checking for updates…');
  await page.clock.runFor(15_000);
  await until(async () => (await screen(page)) === null);
});

test('up to date and not forced: the check screen goes and play goes on', async () => {
  const { page, errors } = await desktop({ offer: null });
  await until(() => page.evaluate(() => window.__bridge.checks.length === 1));
  await until(async () => (await screen(page)) === null);
  const b = await page.evaluate(() => ({ checks: window.__bridge.checks, cache: window.__bridge.manifestCache }));
  assert.deepEqual(b, { checks: [{ timeout: 10000 }], cache: 'no-cache' });
  assert.deepEqual(errors, []);
});

test('the manifest offline, failing or not JSON: no play, and Try again repeats the whole attempt', async () => {
  for (const manifest of ['offline', 500, 'not json']) {
    const { page } = await desktop({ manifest, offer: '0.3.2' });
    await stepIs(page, 'offline');
    const s = await screen(page);
    assert.equal(s.head, 'Can’t reach the server', String(manifest));
    assert.equal(s.line, 'Check your internet connection and try again.');
    assert.deepEqual(s.acts, ['BUTTON btn primary Try again', 'BUTTON btn Quit game']);
    assert.match(s.wrap, /settled/, 'drawn twice: checking, then offline');
    assert.equal(await page.evaluate(() => window.__bridge.checks.length), 0, 'no update check without the manifest');
  }
  // Try again: a new attempt from "Checking for updates…" with its entrance.
  const { page } = await desktop({ manifest: 'offline' });
  await stepIs(page, 'offline');
  await page.evaluate(() => {
    // The manifest never answers now: the attempt waits in checking until its limit.
    window.__bridge.cfg.manifest = 'offline';
    const real = window.fetch;
    window.fetch = (u, i) => (String(u).endsWith('/app-version.json') ? new Promise(() => {}) : real(u, i));
  });
  await press(page, '[data-upd="retry"]');
  const s = await screen(page);
  assert.equal(s.head, 'Checking for updates…');
  assert.equal(s.wrap, 'overlay upd-wrap chk');
  assert.deepEqual(s.acts, []);
  // The manifest's 8 s limit ends it offline again.
  await page.clock.runFor(7999);
  assert.equal((await screen(page)).head, 'Checking for updates…');
  await page.clock.runFor(1);
  await stepIs(page, 'offline');
});

test('a download of known size: the bar up to 99 %, then installing; 120 s later it failed', async () => {
  const { page, errors } = await desktop({ offer: '0.3.2', changes: { releases: [] } });
  await until(async () => (await downloads(page)) === 1);
  let s = await screen(page);
  assert.equal(s.head, 'Updating to v0.3.2');
  assert.equal(s.line, null);
  assert.deepEqual(s.bar, { cls: 'q-bar upd-bar ind', now: null, scale: '0' });
  assert.equal(s.msg, 'Updating to v0.3.2');
  // Progress changes only the bar and its line: the sheet stays the same node.
  await page.evaluate(() => (window.__sheet = document.querySelector('.upd-sheet')));
  const rows = [
    ['Started', { contentLength: 1000 }, 'q-bar upd-bar ind', null, 'Updating to v0.3.2'],
    ['Progress', { chunkLength: 250 }, 'q-bar upd-bar', '25', 'Downloading… 25%'],
    ['Progress', { chunkLength: 504 }, 'q-bar upd-bar', '75', 'Downloading… 75%'],
    ['Progress', {}, 'q-bar upd-bar', '75', 'Downloading… 75%'],
    ['Progress', { chunkLength: 246 }, 'q-bar upd-bar', '99', 'Downloading… 99%'],
    ['Progress', { chunkLength: 900 }, 'q-bar upd-bar', '99', 'Downloading… 99%'],
    ['Finished', undefined, 'q-bar upd-bar ind', null, 'Installing. The game will restart by itself.'],
  ];
  for (const [event, data, cls, now, msg] of rows) {
    await emit(page, 0, event, data);
    s = await screen(page);
    assert.deepEqual([s.bar.cls, s.bar.now, s.msg], [cls, now, msg], `${event} ${JSON.stringify(data)}`);
  }
  assert.equal(await page.evaluate(() => window.__sheet === document.querySelector('.upd-sheet')), true);
  // The installer should have ended the program; after 120 s it has not.
  await page.clock.runFor(119_999);
  assert.equal((await screen(page)).head, 'Updating to v0.3.2');
  await page.clock.runFor(1);
  await stepIs(page, 'failed');
  s = await screen(page);
  assert.equal(s.head, 'The update didn’t finish.');
  assert.equal(s.line, null, 'not forced');
  assert.deepEqual(errors, []);
});

test('a download without a known size keeps a moving bar; silence for 60 s fails it', async () => {
  const { page } = await desktop({ offer: '0.3.2', changes: { releases: [] } });
  await until(async () => (await downloads(page)) === 1);
  await emit(page, 0, 'Started', {});
  await emit(page, 0, 'Progress', { chunkLength: 4096 });
  let s = await screen(page);
  assert.deepEqual([s.bar.cls, s.bar.now, s.msg], ['q-bar upd-bar ind', null, 'Updating to v0.3.2']);
  // Each event re-arms the 60 s watchdog.
  await page.clock.runFor(59_999);
  assert.equal((await screen(page)).head, 'Updating to v0.3.2');
  await page.clock.runFor(1);
  await stepIs(page, 'failed');
});

test('the download call returning waits 120 s for the installer; a failing call fails at once', async () => {
  const { page } = await desktop({ offer: '0.3.2', changes: { releases: [] } });
  await until(async () => (await downloads(page)) === 1);
  await page.evaluate(() => window.__bridge.downloads[0].resolve());
  await until(async () => (await screen(page))?.msg === 'Installing. The game will restart by itself.');
  await page.clock.runFor(119_000);
  assert.equal((await screen(page)).head, 'Updating to v0.3.2');
  await page.clock.runFor(1000);
  await stepIs(page, 'failed');

  const b = await desktop({ offer: '0.3.2', changes: { releases: [] } });
  await until(async () => (await downloads(b.page)) === 1);
  await b.page.evaluate(() => window.__bridge.downloads[0].reject(new Error('signature mismatch')));
  await stepIs(b.page, 'failed');
});

test('release notes of newer releases, in the page language or English, escaped', async () => {
  const changes = {
    releases: [
      { v: '0.3.3', date: '2026-12-01', en: ['<img src=x onerror="window.__pwned=1">', 'Faster & <b>bolder</b>'], th: [] },
      { v: '0.3.2', date: '2026-11-30', en: [], th: [] },
      { v: '0.3.1', date: '2026-11-22', en: ['Already have this'], th: ['มีแล้ว'] },
    ],
  };
  const { page } = await desktop({ offer: '0.3.3', changes });
  await until(async () => (await downloads(page)) === 1);
  const notes = await page.evaluate(() => ({
    items: [...document.querySelectorAll('#update-screen .wn-body .wn-list li')].map((li) => li.textContent),
    imgs: document.querySelectorAll('#update-screen .wn-list img').length,
    pwned: window.__pwned ?? null,
  }));
  assert.deepEqual(notes, {
    items: ['<img src=x onerror="window.__pwned=1">', 'Faster & <b>bolder</b>'],
    imgs: 0,
    pwned: null,
  });
});

test('socket code 4000: nothing new while the screen is up; a forced attempt once it has gone', async () => {
  const { page } = await desktop({ manifest: 'offline' });
  await stepIs(page, 'offline');
  await page.evaluate(async () => (await import('/client/hooks.js')).hooks.updateForced());
  assert.equal(await page.evaluate(async () => (await import('/client/desktop.js')).currentUpdate().s), 'offline');
  await page.evaluate(() => {
    window.__bridge.cfg.manifest = { min: '0.1.0' };
    window.__bridge.cfg.offer = null;
  });
  await press(page, '[data-upd="retry"]');
  await until(async () => (await screen(page)) === null);
  await page.evaluate(async () => (await import('/client/hooks.js')).hooks.updateForced());
  await stepIs(page, 'failed');
  assert.equal((await screen(page)).line, 'This version is too old to play online. Updating now.');
});

// ── The close hook ────────────────────────────────────────────────────────

async function setMatch(page, game) {
  await page.evaluate(async (game) => {
    const { S } = await import('/client/core.js');
    S.room = game === undefined ? null : 'ABC234';
    S.msg = game === undefined ? null : { game };
  }, game);
}

const sheet = (page) =>
  page.evaluate(() => {
    const root = document.getElementById('quit-ask');
    const s = root.querySelector('.sheet');
    if (!s) return null;
    return {
      cls: s.className,
      role: s.getAttribute('role'),
      modal: s.getAttribute('aria-modal'),
      label: document.getElementById(s.getAttribute('aria-labelledby'))?.textContent,
      line: s.querySelector('p.muted')?.textContent ?? null,
      buttons: [...s.querySelectorAll('button')].map((b) => `${b.className} ${b.dataset.quit} ${b.textContent}`),
      focus: document.activeElement?.textContent,
      count: root.querySelectorAll('.sheet').length,
    };
  });

const quits = (page) => page.evaluate(() => window.__bridge.quits);

test('a close request outside a match, after a won match or in the tutorial quits at once', async () => {
  const { page } = await desktop();
  await until(async () => (await screen(page)) === null);
  const cases = [
    ['no room', undefined, {}],
    ['a won match', { winner: 1 }, {}],
    ['the tutorial', { winner: null }, { tut: true }],
  ];
  let n = 0;
  for (const [name, game, extra] of cases) {
    await setMatch(page, game);
    await page.evaluate(async (tut) => {
      (await import('/client/core.js')).S.tut = tut ? { step: 0 } : null;
    }, Boolean(extra.tut));
    await page.evaluate(() => window.__tarnClose());
    assert.equal(await quits(page), ++n, name);
    assert.equal(await sheet(page), null, name);
  }
});

test('the title screen\'s Quit asks first; Stay, Escape and a click beside the sheet keep the game', async () => {
  const { page } = await desktop();
  await until(async () => (await screen(page)) === null);
  await page.evaluate(() => window.__tarnClose(true));
  assert.deepEqual(await sheet(page), {
    cls: 'sheet quit-sheet',
    role: 'alertdialog',
    modal: 'true',
    label: 'Quit the game?',
    line: null,
    buttons: ['btn ghost stay Stay', 'btn danger go Quit game'],
    focus: 'Stay',
    count: 1,
  });
  const ways = [
    ['Stay', () => press(page, '#quit-ask [data-quit="stay"]')],
    ['Escape', () => page.keyboard.press('Escape')],
    ['beside', () => page.mouse.click(3, 3)],
  ];
  for (const [name, dismiss] of ways) {
    await page.evaluate(() => window.__tarnClose(true));
    await dismiss();
    assert.equal(await sheet(page), null, name);
  }
  await page.evaluate(() => window.__tarnClose(true));
  await press(page, '#quit-ask [data-quit="go"]');
  assert.equal(await quits(page), 1);
});

test('in a running match a close request shows the leave sheet, once however often it comes', async () => {
  const { page } = await desktop();
  await until(async () => (await screen(page)) === null);
  await setMatch(page, { winner: null });
  for (const ask of [undefined, true, undefined]) await page.evaluate((ask) => window.__tarnClose(ask), ask);
  assert.deepEqual(await sheet(page), {
    cls: 'sheet quit-sheet',
    role: 'alertdialog',
    modal: null,
    label: 'Leave the game?',
    line: 'Closing the app leaves your match.',
    buttons: ['btn primary stay Stay', 'btn go Leave'],
    focus: 'Stay',
    count: 1,
  });
  assert.equal(await quits(page), 0);
  await press(page, '#quit-ask [data-quit="go"]');
  assert.equal(await quits(page), 1);
});

test('the update screen\'s Quit game goes through the close hook', async () => {
  const { page } = await desktop({ manifest: 'offline' });
  await stepIs(page, 'offline');
  await press(page, '[data-upd="quit"]');
  assert.equal(await quits(page), 1);
});

// ── Below the lowest version still served: forced attempts ─────────────────

test('the update service down and the build not below min: no screen; below min: the forced failure', async () => {
  const cases = [
    // [bridge version, update check, expected screen]
    ['0.3.1', 'fail', null],
    ['0.0.9', null, 'failed'],
    ['0.0.9', 'fail', 'failed'],
  ];
  for (const [version, offer, want] of cases) {
    const { page } = await desktop({ version, offer });
    await until(() => page.evaluate(() => window.__bridge.checks.length === 1));
    if (want == null) {
      await until(async () => (await screen(page)) === null);
      continue;
    }
    await stepIs(page, want);
    const s = await screen(page);
    assert.equal(s.head, 'The update didn’t finish.');
    assert.equal(s.line, 'This version is too old to play online. Updating now.');
    assert.deepEqual(s.acts, [
      'BUTTON btn primary Try again',
      'A btn Open download page',
      'BUTTON btn Quit game',
    ]);
    const link = await page.evaluate(() => {
      const a = document.querySelector('.upd-acts a');
      return [a.getAttribute('href'), a.target, a.rel];
    });
    assert.deepEqual(link, [MANIFEST.download, '_blank', 'noopener']);
    assert.equal(s.focus, 'Try again');
  }
});

test('a download page that is not a web address is left out', async () => {
  const { page } = await desktop({ version: '0.0.9', manifest: { min: '0.1.0', download: 'javascript:alert(1)' } });
  await stepIs(page, 'failed');
  assert.deepEqual((await screen(page)).acts, ['BUTTON btn primary Try again', 'BUTTON btn Quit game']);
});

test('Try again replaces the attempt: the old one\'s late events and failure change nothing', async () => {
  const { page } = await desktop({ version: '0.0.9', offer: '0.3.2', changes: { releases: [] } });
  await until(async () => (await downloads(page)) === 1);
  await runTo(page, 0, 60_000);
  await stepIs(page, 'failed');
  assert.equal((await screen(page)).line, 'This version is too old to play online. Updating now.');
  await press(page, '[data-upd="retry"]');
  await until(async () => (await downloads(page)) === 2);
  const forced = await page.evaluate(async () => (await import('/client/desktop.js')).currentUpdate().forced);
  assert.equal(forced, true, 'a forced attempt stays forced');
  await emit(page, 1, 'Started', { contentLength: 100 });
  await emit(page, 1, 'Progress', { chunkLength: 10 });
  // The first download wakes up late.
  await emit(page, 0, 'Started', { contentLength: 10 });
  await emit(page, 0, 'Progress', { chunkLength: 9 });
  await emit(page, 0, 'Finished');
  await page.evaluate(() => window.__bridge.downloads[0].reject(new Error('late')));
  await page.clock.runFor(1000);
  const s = await screen(page);
  assert.deepEqual([s.head, s.bar.now, s.msg], ['Updating to v0.3.2', '10', 'Downloading… 10%']);
});
