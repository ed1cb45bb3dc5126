// The deploy notice against the stand-in: the countdown bar, the refusal of
// new games, the bar going when the notice is cleared or ten minutes are
// over, and the one reload into new code (none while the code tag cannot be read).
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { cp, mkdtemp, rm, readFile, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, openPage, sharedPage, until, dial, REPO } from './harness.js';
import { unreachable } from './drawn-checks.js';
import { startStandIn } from '../../devserver/server.js';

// The stand-in serves a copy of the web root taken once for this file: the
// code tag must change only when a test bumps it, never because a file of
// the working copy was saved meanwhile.
let dir = null;
let server = null;
let browser = null;
before(async () => {
  dir = await mkdtemp(path.join(os.tmpdir(), 'tw-deploy-'));
  await cp(path.join(REPO, 'public'), dir, { recursive: true });
  server = await startStandIn({ root: dir });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
  if (dir) await rm(dir, { recursive: true, force: true });
});
beforeEach(() => server.ctx.reset());

const standIn = {
  get port() {
    return server.port;
  },
  get url() {
    return server.url;
  },
  async ctl(name, body) {
    const res = await fetch(`${server.ctx.base}/__ctl/${name}`, {
      method: 'POST',
      headers: { 'x-tarn-control': '1' },
      body: JSON.stringify(body),
    });
    if (!res.ok) throw new Error(`control ${name}: ${res.status}`);
    return res.json();
  },
  open: (opts) => openPage(browser, standIn, opts),
};

// Two tests that need no notice at load share one booted page: the refusal
// note first, then the room it dials.
const onShared = sharedPage(() => standIn.open({}));

const REFUSAL = 'An update is about to go live. New games open again in a few minutes.';

/** The bar's two texts, the body class and how many bars there are. */
const bar = (page) =>
  page.evaluate(() => {
    const bars = document.querySelectorAll('#update-bar .update-bar');
    const b = bars[0];
    return {
      n: bars.length,
      head: b?.querySelector('b')?.textContent ?? null,
      line: b?.querySelector('span')?.textContent ?? null,
      role: b?.getAttribute('role') ?? null,
      cls: document.body.classList.contains('has-update'),
    };
  });

const redraw = (page) => page.evaluate(async () => (await import('/client/social/deploy.js')).tickUpdate());

/** Counts this tab's page loads in session storage (reloads keep it). */
function countLoads() {
  const n = Number(sessionStorage.getItem('test.loads') || 0) + 1;
  sessionStorage.setItem('test.loads', String(n));
}
const loads = (page) => page.evaluate(() => Number(sessionStorage.getItem('test.loads')));

/**
 * countLoads, and the notice polls in flight (`__polls`), each until the page
 * has read its answer: one that lands while the clock is moved redraws the
 * bar at a time between.
 */
function countLoadsAndPolls() {
  const n = Number(sessionStorage.getItem('test.loads') || 0) + 1;
  sessionStorage.setItem('test.loads', String(n));
  const polls = (window.__polls = new Set());
  const real = window.fetch;
  window.fetch = function (url, init) {
    const p = real.call(this, url, init);
    if (new URL(String(url), location.href).pathname === '/api/notice') {
      const read = p.then((r) => {
        if (!r.ok) return; // the page reads no answer
        const json = r.json.bind(r);
        // settled before the page's own continuation runs: ours is the earlier callback
        return new Promise((resolve) => {
          r.json = () => {
            const q = json();
            q.then(resolve, resolve);
            return q;
          };
        });
      });
      const done = read.then(
        () => polls.delete(done),
        () => polls.delete(done),
      );
      polls.add(done);
    }
    return p;
  };
}

/**
 * A page on the fake clock, paused `ahead` ms before the notice's time `at`
 * (a time far enough ahead of now that the page has loaded by then).
 */
/**
 * Moves the page's clock on a second at a time until the page reloads. Each
 * step first lets the page's requests in flight land: a comparison still on
 * its way makes the page skip the next one, and moving on without it could
 * carry the page's time far past the update.
 */
async function runToReload(page) {
  let over = false;
  const load = page.waitForEvent('load').finally(() => (over = true));
  await page.evaluate(() => {
    const real = window.fetch;
    const flying = (window.__flying = new Set());
    window.fetch = function (...args) {
      const p = real.apply(this, args);
      const done = p.then(
        () => flying.delete(done),
        () => flying.delete(done),
      );
      flying.add(done);
      return p;
    };
  });
  while (!over) {
    // false once a new document runs (the reload happened); null while the old one goes
    const state = await page
      .evaluate(async () => {
        if (!window.__flying) return false;
        while (window.__flying.size) await Promise.all(window.__flying);
        return true;
      })
      .catch(() => null);
    if (state === false) break;
    if (state) await page.clock.runFor(1000).catch(() => {}); // the page may start reloading meanwhile
  }
  await load;
}

async function openBefore(at, ahead, opts = {}) {
  const p = await standIn.open({ clock: true, init: countLoads, ...opts });
  await p.page.clock.pauseAt(at - ahead);
  await redraw(p.page);
  return p;
}

test('a notice 90 s ahead shows "Update in 1:30", counts down in the same bar and refuses new games', async () => {
  const at = Date.now() + 300_000;
  await standIn.ctl('notice', { updateAt: at });
  const { page, context, errors } = await openBefore(at, 90_000, { init: countLoadsAndPolls });
  await until(async () => (await bar(page)).head === 'Update in 1:30');
  assert.deepEqual(await bar(page), {
    n: 1,
    head: 'Update in 1:30',
    line: 'Finish your game. New games are paused until it’s done.',
    role: 'status',
    cls: true,
  });
  assert.equal(await page.evaluate(() => localStorage.getItem('tw.updateAt')), String(at));
  // from here the polls go unanswered, so only the bar's own 1 s timer redraws it
  await page.route('**/api/notice', () => {});
  await page.evaluate(async () => {
    while (window.__polls.size) await Promise.all(window.__polls);
  });
  // the element stays: only its texts change, so the entrance does not replay
  await page.evaluate(() => (document.querySelector('.update-bar').dataset.mark = '1'));
  await page.clock.runFor(1000);
  assert.equal((await bar(page)).head, 'Update in 1:29');
  await page.clock.runFor(60_000);
  assert.equal((await bar(page)).head, 'Update in 0:29');
  assert.equal(await page.evaluate(() => document.querySelector('.update-bar').dataset.mark), '1');

  // the six actions that start a new game stop with the note and open nothing
  const refused = await page.evaluate(async () => {
    const { ACT } = await import('/client/input.js');
    __tarn.ui = { mpMode: 'ffa', mpPick: '4' };
    const el = document.createElement('button');
    el.dataset.n = '4';
    for (const name of ['bots', 'create', 'mpGo', 'requeue', 'start', 'rematch']) ACT[name](el, new Event('click'));
    return {
      notes: [...document.querySelectorAll('#notes .note.bad')].map((n) => n.textContent),
      room: __tarn.room,
      queue: __tarn.queue,
      ws: __tarn.ws,
    };
  });
  assert.deepEqual(refused, { notes: Array(6).fill(REFUSAL), room: null, queue: null, ws: null });
  assert.deepEqual(errors, []);
  await context.close();
});

test('the server refusing a game with "update coming" shows the same note and nothing else', () =>
  onShared(async (page) => {
    // the message and the read in one step: a note leaves after a few seconds of the page's time
    const shown = await page.evaluate(async () => {
      const { onMessage } = await import('/client/moves.js');
      onMessage({ t: 'error', m: 'update coming' });
      return {
        notes: [...document.querySelectorAll('#notes .note.bad')].map((n) => n.textContent),
        toast: document.getElementById('toast')?.textContent ?? '',
      };
    });
    assert.deepEqual(shown.notes, [REFUSAL]);
    assert.equal(shown.toast, '');
  }));

test('without a notice, Rematch is sent to the room and Play again leaves it and searches the same format', () =>
  onShared(async (page) => {
    await dial(page, 'DEPL01');
    await until(() => page.evaluate(() => __tarn.ws?.readyState === 1));
    await page.evaluate(async () => (await import('/client/input.js')).ACT.rematch(document.body, new Event('click')));
    await until(async () => {
      const { frames } = await standIn.ctl('log', {});
      return frames.some((f) => f.room === 'DEPL01' && f.text.includes('"t":"rematch"'));
    });
    const q = await page.evaluate(async () => {
      const { ACT } = await import('/client/input.js');
      const el = document.createElement('button');
      el.dataset.n = '9'; // not a queue format: nothing happens
      ACT.requeue(el, new Event('click'));
      const before = { room: __tarn.room, queue: __tarn.queue };
      el.dataset.n = '3';
      ACT.requeue(el, new Event('click'));
      return { before, room: __tarn.room, size: __tarn.queue?.size, team: __tarn.queue?.team };
    });
    assert.deepEqual(q, { before: { room: 'DEPL01', queue: null }, room: null, size: 3, team: null });
    await until(async () => {
      const { frames } = await standIn.ctl('log', {});
      return frames.some((f) => f.room === 'DEPL01' && f.text.includes('"t":"leave"'));
    });
  }));

test('eleven minutes after the time the bar is gone and games open, though the server still reports the notice', async () => {
  const at = Date.now() - 11 * 60_000;
  await standIn.ctl('notice', { updateAt: at });
  const { page, context } = await standIn.open({ storage: { 'tw.updateAt': String(at) } });
  await until(() => page.evaluate(() => localStorage.getItem('tw.updateAt') !== null && __tarn.updateAt != null));
  assert.deepEqual(await bar(page), { n: 0, head: null, line: null, role: null, cls: false });
  assert.equal(await page.evaluate(async () => (await import('/client/notices.js')).updating()), false);
  await context.close();
});

test('a stored notice shows at once; an answer of null removes the bar and empties the stored time', async () => {
  const at = Date.now() + 300_000;
  await standIn.ctl('notice', { updateAt: at });
  const { page, context } = await openBefore(at, 120_000);
  await until(async () => (await bar(page)).head === 'Update in 2:00');

  // a new page of the same browser shows the stored notice before the server answers
  const second = await context.newPage();
  await second.route('**/api/notice', () => {}); // never answered
  await second.goto(standIn.url);
  await until(async () => (await bar(second)).n === 1);
  assert.match((await bar(second)).head, /^Update in \d+:\d\d$/);
  await second.close();

  await standIn.ctl('notice', { updateAt: null });
  await page.clock.runFor(30_000); // the next poll
  await until(async () => (await bar(page)).n === 0);
  assert.equal((await bar(page)).cls, false);
  assert.equal(await page.evaluate(() => localStorage.getItem('tw.updateAt')), '');
  assert.equal(await page.evaluate(() => __tarn.updateAt), null);
  await context.close();
});

test('at the time the page waits for new code, reloads once when the tag changes and then shows "Finishing the update…"', async () => {
  const at = Date.now() + 300_000;
  await standIn.ctl('notice', { updateAt: at });
  const { page, context } = await openBefore(at, 2000);
  // a poll's answer may have moved the 1 s redraws off the whole second: one more covers that
  await page.clock.runFor(3000);
  await until(async () => (await bar(page)).head === 'Updating…');
  assert.equal((await bar(page)).line, 'The game reloads by itself in a moment. Your game carries on.');
  // the same code: compared every 5 s, nothing reloads
  await page.clock.runFor(11_000);
  assert.equal(await loads(page), 1);

  await standIn.ctl('tag', {});
  await runToReload(page);
  await page.waitForFunction(() => document.getElementById('tut') !== null);
  assert.equal(await loads(page), 2);
  assert.equal(await page.evaluate(() => sessionStorage.getItem('tw.updatedFor')), String(at));
  await until(async () => (await bar(page)).head === 'Finishing the update…');
  assert.equal((await bar(page)).line, 'New games open again in a moment.');

  // the new code's tag differs from nothing now, and this tab reloads no more for this update
  await standIn.ctl('tag', {});
  await page.clock.runFor(30_000);
  assert.equal(await loads(page), 2);
  assert.equal((await bar(page)).head, 'Finishing the update…');

  // the server clears the notice: the bar goes at the next question, within 5 s
  await standIn.ctl('notice', { updateAt: null });
  await page.clock.runFor(6000);
  await until(async () => (await bar(page)).n === 0);
  await context.close();
});

test('a code-tag request that fails or is not answered OK never reloads; the first good comparison does', async () => {
  const at = Date.now() + 300_000;
  await standIn.ctl('notice', { updateAt: at });
  const { page, context } = await openBefore(at, 1000);
  const heads = [];
  let mode = 'fail';
  await context.route('**/style.css', (route) => {
    if (route.request().method() !== 'HEAD') return route.continue();
    heads.push(mode);
    if (mode === 'fail') return route.abort('connectionfailed');
    if (mode === 'missing') return route.fulfill({ status: 404, body: '' });
    return route.continue();
  });
  await standIn.ctl('tag', {}); // new code is served: only the comparison stands between it and a reload
  for (const m of ['fail', 'missing']) {
    mode = m;
    const before = heads.length;
    await page.clock.runFor(6000);
    await until(() => heads.length > before);
    // wait for that comparison to settle before the next step
    await page.clock.runFor(1000);
    assert.equal(await loads(page), 1, `no reload when the HEAD request is ${m}`);
  }
  mode = 'ok';
  await runToReload(page);
  assert.equal(await loads(page), 2);
  await context.close();
});

/** countLoads, and every HEAD request the page's code makes, by path, as it makes it. */
function countLoadsAndHeads() {
  const n = Number(sessionStorage.getItem('test.loads') || 0) + 1;
  sessionStorage.setItem('test.loads', String(n));
  window.__heads = [];
  window.__headsDone = 0;
  const real = window.fetch;
  window.fetch = function (url, init) {
    const p = real.call(this, url, init);
    if (String(init?.method ?? 'GET').toUpperCase() === 'HEAD') {
      window.__heads.push(new URL(String(url), location.href).pathname);
      const done = () => (window.__headsDone += 1);
      p.then(done, done);
    }
    return p;
  };
}

test('during the update each comparison asks two files, and new code in one client module alone reloads the page', async () => {
  const at = Date.now() + 300_000;
  await standIn.ctl('notice', { updateAt: at });
  const { page, context } = await openBefore(at, 1000, { init: countLoadsAndHeads });
  const heads = () => page.evaluate(() => window.__heads.slice());
  // twenty seconds of the update, a second at a time, noting each comparison the page makes
  const compared = new Set();
  for (let i = 0; i < 20; i++) {
    // a comparison still on its way makes the page skip the next one: each is let finish first
    await until(() => page.evaluate(() => window.__headsDone === window.__heads.length));
    await page.clock.runFor(1000);
    const last = await page.evaluate(() => __tarn.codeChecked);
    if (last) compared.add(last);
  }
  assert.equal((await bar(page)).head, 'Updating…');
  assert.ok(compared.size >= 3, `compared ${compared.size} times`);
  // the tag taken at load once, then two requests per comparison
  const seen = await heads();
  assert.equal(seen.length, 2 + 2 * compared.size, seen.join(' '));
  assert.deepEqual([...new Set(seen)].sort(), ['/app.js', '/style.css']);
  assert.equal(await loads(page), 1);

  // a new build that changes only one module the page imports: the host's tag of app.js moves with it
  const mod = path.join(dir, 'client', 'faces.js');
  const was = await readFile(mod, 'utf8');
  await writeFile(mod, was + '\n// rebuilt\n');
  try {
    await runToReload(page);
    assert.equal(await loads(page), 2);
  } finally {
    await writeFile(mod, was);
  }
  await context.close();
});

test('the tag at load and the comparison after a room reconnect ask app.js and style.css only', async () => {
  // the page's own clock: the load-time tag covers what the page really loaded
  const { page, context, errors } = await standIn.open({ init: countLoadsAndHeads });
  const heads = () => page.evaluate(() => window.__heads.slice());
  await until(() => page.evaluate(() => window.__heads.length > 0 && window.__headsDone === window.__heads.length));
  assert.deepEqual(await heads(), ['/app.js', '/style.css']);
  await dial(page, 'HEADS1');
  await until(() => page.evaluate(() => __tarn.msg != null));
  await standIn.ctl('close', { room: 'HEADS1', code: 1011 });
  await until(async () => (await heads()).length >= 4 && (await page.evaluate(() => __tarn.down === false)));
  assert.deepEqual(await heads(), ['/app.js', '/style.css', '/app.js', '/style.css']);
  assert.equal(await loads(page), 1);
  assert.deepEqual(errors, []);
  await context.close();
});

test('on a phone in Thai the bar keeps its place at the top and every button of the title and the Play screen stays in reach below it', async () => {
  await standIn.ctl('notice', { updateAt: Date.now() + 300_000 });
  const { page, context, errors } = await standIn.open({ storage: { 'tw.lang': 'th' } });
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForSelector('#update-bar .update-bar');
  // the Thai face comes in once the bar's text is laid out: measured before it, the line did not
  // break where it does with the face (a single line, over the edge, beside hogs)
  const faces = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => document.fonts.ready.then(() => r(null)))));
  await faces();
  await redraw(page); // the bar's room measured at this width
  await faces();
  // the bar lets taps through, so a button under it is out of reach all the same
  const veils = ['#update-bar .update-bar'];
  const place = () =>
    page.evaluate(() => {
      const r = document.querySelector('#update-bar').getBoundingClientRect();
      return { top: r.top, middle: Math.round(r.left + r.width / 2), fits: r.left >= 12 && r.right <= innerWidth - 12, tall: r.height > 50 };
    });
  // two lines of Thai: the case where it spans the top buttons
  assert.deepEqual(await place(), { top: 10, middle: 195, fits: true, tall: true });
  assert.ok((await page.locator('.title-top button').count()) >= 3);
  assert.deepEqual(await unreachable(page, '.title-top', { veils }), []);

  await page.click('[data-act="panel"][data-p="play"]');
  await page.waitForSelector('.play-screen .screen-head h2');
  assert.deepEqual(await unreachable(page, '.play-screen', { veils }), []);
  const clear = await page.evaluate(() => {
    const bar = document.querySelector('#update-bar .update-bar').getBoundingClientRect();
    return document.querySelector('.play-screen .screen-head h2').getBoundingClientRect().top >= bar.bottom;
  });
  assert.ok(clear, 'the Play screen heading below the bar');
  assert.deepEqual(await place(), { top: 10, middle: 195, fits: true, tall: true });
  assert.deepEqual(errors, []);
  await context.close();
});
