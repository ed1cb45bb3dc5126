// The page's own title, drawn before any module runs: it is the title the
// client draws (so the client's drawing over it changes nothing a player
// sees), it is in on a phone while the game's modules are still on their way,
// the modules are asked for only once its logo is in, a tap on it is not lost,
// and it is left out wherever the client's first drawing is something else.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { pageSuite, heldStart } from './harness.js';
import { PAGE, drawnTitle, staticCopy, staticTitleIn } from '../../tools/static-title.js';
import { preloadList } from '../../tools/modulepreload.js';

const suite = pageSuite({ reset: false });

/** A phone's page on a blank page of the stand-in, its storage preset, `app.js` held on its way. */
const phone = (storage = {}) => heldStart(suite, { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true }, storage);

const clientIn = (page) => page.waitForFunction(() => document.getElementById('tut') !== null && document.querySelector('#app .title-card') !== null);

/** Where the title's logo and Play button are drawn, and whether the logo's picture is in. */
const placed = (page) =>
  page.evaluate(() => {
    const box = (sel) => {
      const r = document.querySelector(sel)?.getBoundingClientRect();
      return r ? [r.x, r.y, r.width, r.height].map(Math.round) : null;
    };
    const logo = /** @type {HTMLImageElement | null} */ (document.querySelector('#app .title-logo'));
    return { logo: box('#app .title-logo'), play: box('#app .title-play'), shown: Boolean(logo?.complete && logo.naturalWidth > 0) };
  });

test("the page's title is the guest's English title as the client draws it", async () => {
  const want = staticCopy(await drawnTitle(suite.browser, suite.url.replace(/\/$/, '')));
  assert.equal(staticTitleIn(readFileSync(PAGE, 'utf8')), want, 'public/index.html is out of date: run node tools/static-title.js');
});

test('on a phone the title is drawn before the modules run, they are asked for after its logo, and the client draws it in place', async () => {
  const { context, page, errors, release } = await phone();
  try {
    const modules = new Set(preloadList());
    const order = [];
    page.on('request', (r) => {
      const p = new URL(r.url()).pathname;
      if (modules.has(p)) order.push('module');
    });
    page.on('requestfinished', (r) => {
      if (new URL(r.url()).pathname === '/cards/logo.webp') order.push('logo');
    });
    await page.goto(suite.url, { waitUntil: 'commit' });
    // app.js is held: no module has run, and the title is there with its logo
    await page.waitForFunction(() => {
      const logo = /** @type {HTMLImageElement | null} */ (document.querySelector('#app .title .title-logo'));
      return logo?.complete && logo.naturalWidth > 0;
    });
    const before = await placed(page);
    assert.equal(await page.evaluate(() => '__tarn' in globalThis), false, 'the client has not run');
    assert.ok(before.logo && before.logo[2] > 200 && before.play && before.play[1] < 844, `the logo and Play are on screen: ${JSON.stringify(before)}`);
    assert.equal(order[0], 'logo', `the logo comes before any module is asked for: ${order.join(' ')}`);
    release();
    await clientIn(page);
    assert.deepEqual(await placed(page), { ...before, shown: true }, 'the client draws the title where it was');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a tap on Play before the game has come opens the play menu once it is in', async () => {
  const { context, page, errors, release } = await phone();
  try {
    await page.goto(suite.url, { waitUntil: 'commit' });
    await page.tap('#app .title .title-play');
    assert.equal(await page.$('#tut'), null, 'tapped before the client ran');
    release();
    await page.waitForSelector('#app .play-screen');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// where the client's first drawing is another page, language or layout, nothing shows before it
const ELSEWHERE = [
  { name: 'a menu page', path: 'shop' },
  { name: 'a room link', path: '?room=ABCD12' },
  { name: 'a Thai reader', storage: { 'tw.lang': 'th' } },
  { name: 'a signed-in player', storage: { 'tw.login': '{}' } },
];

for (const c of ELSEWHERE) {
  test(`no page title before the client for ${c.name}`, async () => {
    const { context, page, release } = await phone(c.storage);
    try {
      await page.goto(suite.url + (c.path ?? ''), { waitUntil: 'commit' });
      // start.js has run: the page's copy is gone, and nothing took its place
      await page.waitForFunction(() => document.getElementById('first-title') === null && document.querySelector('script[src="/app.js"]') !== null);
      assert.equal(await page.$('#app .title'), null);
    } finally {
      release();
      await context.close();
    }
  });
}
