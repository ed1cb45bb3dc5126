// The page's own account gate, drawn before any module runs at the address of
// a page that needs a login: it is the gate the client draws there (so the
// client's drawing over it moves nothing), with the page's own header, it is
// shown with the page's small sheet alone, a tap on it is not lost, and it is
// left out wherever the client's first drawing is something else.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { pageSuite, heldStart } from './harness.js';
import { PAGE, drawnGates, gateCopy, staticGateIn } from '../../tools/static-title.js';

const suite = pageSuite({ reset: false });

const SIZES = {
  phone: { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true },
  desktop: { viewport: { width: 1280, height: 800 } },
};

// The modules wait for the gate's paint, but never longer than this: on a
// loaded machine the paint can come later, and the modules rightly go first.
const LATEST_MS = Number(/var LATEST_MS = (\d+)/.exec(readFileSync(new URL('../../public/start.js', import.meta.url), 'utf8'))[1]);

/** A page of `size` on a blank page of the stand-in, its storage preset, `app.js` held on its way. */
const fresh = (size = 'phone', storage = {}) => heldStart(suite, SIZES[size], storage, keepPaints);

// the client's own gate: the page's copy is marked `data-first` until the client draws over it
const CLIENTS = '#app > .page-view:not([data-first]) .page-gate [data-act="signIn"]';

/** Where the gate's pieces are drawn, its header's words, and what is shown. */
const placed = (page) =>
  page.evaluate(() => {
    const box = (sel) => {
      const el = document.querySelector(sel);
      if (!el) return null;
      const r = el.getBoundingClientRect();
      const shown = getComputedStyle(el).visibility === 'visible' && r.width > 0 && r.height > 0;
      return { at: [r.x, r.y, r.width, r.height].map((v) => Math.round(v)), shown };
    };
    return {
      sheet: box('#app .page-gate'),
      head: box('#app .page-gate h2'),
      line: box('#app .page-gate > p'),
      back: box('#app .page-gate .page-back'),
      signIn: box('#app .page-gate > [data-act="signIn"]'),
      words: document.querySelector('#app .page-gate h2')?.textContent ?? null,
    };
  });

// An init script: keeps the times of the elements' paints the page reports.
function keepPaints() {
  globalThis.__paints = {};
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) globalThis.__paints[e.identifier] = e.renderTime || e.startTime;
  }).observe({ type: 'element', buffered: true });
}

// In the page: when the gate's header was painted (null if it never was), and when each module was asked for.
function whenAsked() {
  const asked = performance
    .getEntriesByType('resource')
    .filter((r) => /\/(app|client\/[\w/]+)\.js$/.test(new URL(r.name).pathname))
    .map((r) => r.startTime);
  return { painted: globalThis.__paints['gate-head'] ?? null, asked };
}

test("the page's gate is the guest's English gate as the client draws it, with each page's header", async () => {
  const want = gateCopy(await drawnGates(suite.browser, suite.url.replace(/\/$/, '')));
  assert.equal(staticGateIn(readFileSync(PAGE, 'utf8')), want, 'public/index.html is out of date: run node tools/static-title.js');
});

const SHOWN = [
  { size: 'phone', path: 'shop', words: 'Shop' },
  { size: 'desktop', path: 'shop', words: 'Shop' },
  { size: 'phone', path: 'decks', words: 'My decks' },
];

for (const c of SHOWN) {
  test(`at /${c.path} on a ${c.size} the gate is drawn before the modules run, and the client draws it in place`, async () => {
    const { context, page, errors, release } = await fresh(c.size);
    try {
      await page.goto(suite.url + c.path, { waitUntil: 'commit' });
      // app.js is held: no module has run, and the gate shows (a wait for a selector waits for it to be visible)
      await page.waitForSelector('#app .page-gate > [data-act="signIn"]');
      const before = await placed(page);
      assert.equal(await page.evaluate(() => '__tarn' in globalThis), false, 'the client has not run');
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains('styled')), false, 'only the small sheet is in');
      assert.equal(before.words, c.words);
      const height = c.size === 'phone' ? 844 : 800;
      for (const k of ['head', 'line', 'back', 'signIn']) {
        assert.ok(before[k]?.shown && before[k].at[1] + before[k].at[3] <= height, `${k} is shown on screen: ${JSON.stringify(before)}`);
      }
      release();
      await page.waitForSelector(CLIENTS);
      await page.waitForSelector('html.styled', { state: 'attached' });
      assert.deepEqual(await placed(page), before, 'the client draws the gate where it was, with the whole sheet in');
      const { painted, asked } = await page.evaluate(whenAsked);
      // the wait starts after the page's time origin, so an ask before the limit
      // from the origin cannot have been the limit's
      const from = Math.min(painted ?? Infinity, LATEST_MS);
      assert.ok(painted != null && asked.length > 0 && asked.every((at) => at >= from), `the modules are asked for after the gate is painted (${painted}) or the ${LATEST_MS} ms limit: ${asked}`);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}

test("a tap on the gate's Sign in before the game has come opens the sign-in once it is in", async () => {
  const { context, page, errors, release } = await fresh('phone');
  try {
    await page.goto(suite.url + 'shop', { waitUntil: 'commit' });
    await page.tap('#app .page-gate > [data-act="signIn"]');
    assert.equal(await page.$('#sign-in'), null, 'tapped before the client ran');
    release();
    await page.waitForSelector('#sign-in > *');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("a tap on the gate's Back before the game has come goes to the title once it is in", async () => {
  const { context, page, errors, release } = await fresh('phone');
  try {
    await page.goto(suite.url + 'shop', { waitUntil: 'commit' });
    await page.tap('#app .page-gate .page-back');
    release();
    await page.waitForSelector('#app .title .title-card');
    assert.equal(new URL(page.url()).pathname, '/');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// where the client's first drawing is not this English gate, nothing shows before it
const ELSEWHERE = [
  { name: 'a Thai reader', path: 'shop', storage: { 'tw.lang': 'th' } },
  { name: 'a signed-in player', path: 'shop', storage: { 'tw.login': '{}' } },
  { name: 'a room link', path: 'shop?room=ABCD12' },
  { name: 'an open page', path: 'privacy' },
  { name: 'the title', path: '' },
];

for (const c of ELSEWHERE) {
  test(`no page gate before the client for ${c.name}`, async () => {
    const { context, page, release } = await fresh('phone', c.storage);
    try {
      await page.goto(suite.url + c.path, { waitUntil: 'commit' });
      // start.js has run: the page's gate is gone, and nothing took its place
      await page.waitForFunction(() => document.getElementById('first-gate') === null && document.querySelector('script[src="/app.js"]') !== null);
      assert.equal(await page.$('#app .page-gate'), null);
    } finally {
      release();
      await context.close();
    }
  });
}
