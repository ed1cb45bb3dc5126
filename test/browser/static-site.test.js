// The website's own pages as the stand-in serves them: the download page, the
// tester-access page and the not-found page, in both languages, under the
// host's content security policy.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, pauseSoon, wipe } from './harness.js';

const suite = pageSuite();

// Notes what the policy refuses, and when the page has handled its download
// count's answer (`__countDone`): the page's own chain has run by then.
function watchPage() {
  window.__violations = [];
  document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(`${e.effectiveDirective} ${e.blockedURI}`));
  const realFetch = window.fetch;
  const settle = () => new Promise((ok) => setTimeout(ok));
  window.fetch = function (input, init) {
    const p = realFetch.call(this, input, init);
    if (!String(input).endsWith('/downloads.json')) return p;
    window.__countDone = p.then(
      (r) =>
        new Promise((ok) => {
          const json = r.json;
          r.json = function () {
            const q = json.call(this);
            q.then(() => settle().then(ok), () => settle().then(ok));
            return q;
          };
        }),
      settle,
    );
    return p;
  };
}

// One context and page serve every visit with the browser's defaults: a visit
// clears its cookies, storage and routes first, so it starts as a fresh profile
// would. The service worker the game registers is bypassed, as on a first load.
let shared = null;

async function sharedPage() {
  if (shared && !shared.page.isClosed()) return shared;
  await shared?.context.close().catch(() => {});
  const context = await suite.browser.newContext({ locale: 'en-US', serviceWorkers: 'block' });
  await context.addInitScript(watchPage);
  const page = await context.newPage();
  shared = { context, page, errors: [] };
  page.on('pageerror', (e) => shared?.page === page && shared.errors.push(String(e)));
  return shared;
}

after(() => shared?.context.close());

/**
 * A page of the site as a fresh profile sees it. `store` presets storage
 * keys; `violations` collects what the policy refused. A browser language
 * other than the default, a page without script or `own` (a clock of its
 * own) gets a context of its own.
 * `close()` ends the visit.
 */
async function visit(path, { store = {}, locale = 'en-US', js = true, route, own = false } = {}) {
  let page;
  let context;
  let errors;
  let close;
  if (locale === 'en-US' && js && !own) {
    const s = await sharedPage();
    ({ page, context } = s);
    s.errors = errors = [];
    // a page left on the game would keep drawing until the next visit
    close = () => page.goto('about:blank');
    await page.unrouteAll({ behavior: 'ignoreErrors' });
    await context.clearCookies();
    await wipe(page, new URL(suite.url).origin, store);
  } else {
    context = await suite.browser.newContext({ locale, javaScriptEnabled: js });
    await context.addInitScript(watchPage);
    if (Object.keys(store).length) {
      await context.addInitScript((items) => {
        if (sessionStorage.getItem('__seeded')) return;
        sessionStorage.setItem('__seeded', '1');
        for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
      }, store);
    }
    page = await context.newPage();
    errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    close = () => context.close();
  }
  if (route) await page.route('**/downloads.json', route);
  // the count's answer, or nothing once the page has loaded without asking
  const counted = page.waitForResponse((r) => r.url().endsWith('/downloads.json')).catch(() => null);
  const res = await page.goto(suite.url.replace(/\/$/, '') + path);
  await page.waitForLoadState('load');
  return { page, context, res, errors, counted, close };
}

// the text as read: Thai carries invisible marks that only set where its lines break
const textOf = async (page, sel) =>
  (await page.locator(sel).first().textContent()).replace(/[\u2060\u200b]/g, '').replace(/\u00a0/g, ' ');
const visible = (page, sel) => page.locator(sel).first().isVisible();

test('the download page in English and Thai: the texts, the description, the toggle', async () => {
  const cases = [
    {
      query: '?lang=en', lang: 'en', toggle: 'ไทย', dl: 'Get the Windows app', inside: "What's inside",
      tag: /^A chaotic online card game for 2 to 6 players/,
    },
    {
      query: '?lang=th', lang: 'th', toggle: 'EN', dl: 'ดาวน์โหลดแอปสำหรับ Windows', inside: 'มีอะไรบ้าง',
      tag: /^เกมการ์ดออนไลน์สุดปั่นสำหรับ 2–6 ผู้เล่น/,
    },
  ];
  for (const c of cases) {
    const { page, errors, close } = await visit('/welcome' + c.query);
    await page.waitForFunction(() => !document.getElementById('lang').hidden);
    assert.equal(await page.evaluate(() => document.documentElement.lang), c.lang);
    assert.equal(await textOf(page, '#lang'), c.toggle);
    assert.equal(await textOf(page, '#dlbtn'), c.dl);
    assert.equal(await textOf(page, '[data-i="inside"]'), c.inside);
    assert.match(await page.getAttribute('meta[name="description"]', 'content'), c.tag);
    assert.equal(await page.getAttribute('#dlbtn', 'href'), '/app/Tarn-Wick-Setup.exe');
    assert.equal(await page.evaluate(() => localStorage.getItem('lang')), c.lang);
    assert.deepEqual(await page.evaluate(() => window.__violations), [], c.lang);
    assert.deepEqual(errors, []);
    await close();
  }
});

test('a chosen language is kept under the unprefixed key and leaves the game setting alone', async () => {
  const { page, close } = await visit('/welcome?lang=th', { store: { 'tw.lang': 'en' } });
  await page.waitForFunction(() => document.documentElement.lang === 'th');
  // a later plain visit opens in Thai
  await page.goto(suite.url + 'welcome');
  await page.waitForFunction(() => !document.getElementById('lang').hidden);
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'th');
  assert.equal(await page.evaluate(() => localStorage.getItem('tw.lang')), 'en');
  // the toggle flips back and stores it
  await page.click('#lang');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
  assert.equal(await page.evaluate(() => localStorage.getItem('lang')), 'en');
  assert.equal(await textOf(page, '[data-i="help"]'), 'Windows showing a warning?');
  await close();

  // nothing stored: the browser's language decides
  for (const [locale, lang] of [['th-TH', 'th'], ['en-GB', 'en']]) {
    const v = await visit('/welcome', { locale });
    await v.page.waitForFunction(() => !document.getElementById('lang').hidden);
    assert.equal(await v.page.evaluate(() => document.documentElement.lang), lang, locale);
    await v.close();
  }
});

test('the download count: shown from 1 in each language, hidden when there is nothing to show', async () => {
  const cases = [
    [{ downloads: 1234 }, '1,234 downloads so far', 'ดาวน์โหลดแล้ว 1,234 ครั้ง'],
    [{ downloads: '12' }, '12 downloads so far', 'ดาวน์โหลดแล้ว 12 ครั้ง'],
    [{ downloads: 1 }, '1 downloads so far', 'ดาวน์โหลดแล้ว 1 ครั้ง'],
    [{ downloads: 0 }, null, null],
    [{ downloads: null }, null, null], // no `n` at all
    [{ downloads: 'many' }, null, null],
    [{ downloads: 50, downloadsStatus: 500 }, null, null],
  ];
  for (const [config, en, th] of cases) {
    await suite.ctl('config', { downloads: 0, downloadsStatus: 200, ...config });
    const { page, counted, close } = await visit('/welcome?lang=en');
    await counted;
    await page.evaluate(() => window.__countDone);
    const label = JSON.stringify(config);
    if (en == null) {
      assert.equal(await visible(page, '#count'), false, label);
    } else {
      await page.waitForFunction(() => !document.getElementById('count').hidden);
      assert.equal(await textOf(page, '#count'), en, label);
      // toggling redraws it in the other language's form
      await page.click('#lang');
      assert.equal(await textOf(page, '#count'), th, label);
    }
    await close();
  }
  // no answer at all
  await suite.ctl('config', { downloads: 99 });
  const { page, close } = await visit('/welcome', { route: (r) => r.abort() });
  await page.evaluate(() => window.__countDone);
  assert.equal(await visible(page, '#count'), false);
  await close();
});

test('with its script blocked the download page still reads in English with a working link', async () => {
  const { page, close } = await visit('/welcome', { js: false });
  assert.equal(await visible(page, '#lang'), false);
  assert.equal(await textOf(page, '#dlbtn'), 'Get the Windows app');
  assert.equal(await page.getAttribute('#dlbtn', 'href'), '/app/Tarn-Wick-Setup.exe');
  assert.equal(await visible(page, '#dlbtn'), true);
  assert.equal(await visible(page, '#count'), false);
  // the pages never style an element through its own attribute (the desktop build's nonce refuses it)
  for (const p of ['/welcome', '/tester', '/404.html']) {
    await page.goto(suite.url.replace(/\/$/, '') + p);
    assert.equal(await page.locator('[style]').count(), 0, p);
  }
  await close();
});

test('the tester page: a good code asks consent and sets the cookie, a bad one shows the neutral view', async () => {
  const views = async (page) =>
    page.evaluate(() => [...document.querySelectorAll('main section')].filter((s) => s.offsetParent !== null).map((s) => s.dataset.view));

  // a bad code, the page's own file and a plain /tester: neutral
  for (const p of ['/tester/ABC', '/tester/bad%22code', '/access.html', '/tester']) {
    const { page, context, res, close } = await visit(p);
    assert.equal(res.status(), 200, p);
    assert.deepEqual(await views(page), ['neutral'], p);
    assert.equal(await page.getAttribute('[data-i="home"]', 'href'), '/welcome');
    assert.equal((await context.cookies()).length, 0, p);
    await close();
  }

  const { page, context, close } = await visit('/tester/stand-in-tester');
  assert.deepEqual(await views(page), ['consent']);
  assert.equal(await page.getAttribute('#allow', 'href'), '/tester/stand-in-tester/accept');
  assert.equal(await page.getAttribute('[data-i="no"]', 'href'), '/welcome');
  await Promise.all([page.waitForURL(suite.url), page.click('#allow')]);
  await page.waitForFunction(() => document.getElementById('tut') !== null); // the game
  const [cookie] = await context.cookies();
  assert.equal(cookie.name, 'tw_tester');
  assert.equal(cookie.httpOnly, true);

  // with the cookie the page shows its status; turning it off clears it
  await page.goto(suite.url + 'tester');
  assert.deepEqual(await views(page), ['status']);
  assert.equal(await page.getAttribute('[data-i="open"]', 'href'), '/');
  await Promise.all([page.waitForURL(suite.url + 'welcome'), page.click('[data-i="off"]')]);
  assert.deepEqual(await context.cookies(), []);
  await close();
});

test('the tester page in Thai sets its title too', async () => {
  const { page, close } = await visit('/tester/stand-in-tester?lang=th');
  await page.waitForFunction(() => document.documentElement.lang === 'th');
  assert.equal(await page.title(), 'สิทธิ์ผู้ทดสอบ');
  assert.equal(await textOf(page, '#allow'), 'อนุญาตและเปิดเกม');
  assert.equal(await textOf(page, '#lang'), 'EN');
  await page.click('#lang');
  assert.equal(await page.title(), 'Tester access');
  assert.equal(await textOf(page, '#allow'), 'Allow and open the game');
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await close();
});

test('unknown paths get the not-found page with status 404; game pages still get the game', async () => {
  for (const p of ['/nope', '/tester/ABC/x/y', '/favicon.png', '/client/nope.js', '/shopping', '/terms/']) {
    const { page, res, close } = await visit(p);
    assert.equal(res.status(), 404, p);
    assert.equal(await page.title(), 'Page not found · Tarn Wick', p);
    await close();
  }
  for (const p of ['/', '/shop', '/privacy', '/terms']) {
    const { page, res, close } = await visit(p);
    assert.equal(res.status(), 200, p);
    await page.waitForFunction(() => document.getElementById('tut') !== null);
    await close();
  }
  // its way home
  const { page, close } = await visit('/no/such/page');
  assert.equal(await textOf(page, 'h1'), 'Page not found');
  assert.equal(await textOf(page, '.nf-text .btn'), 'Back to home');
  assert.equal(await page.getAttribute('#card', 'aria-label'), 'Flip the card');
  await Promise.all([page.waitForURL(suite.url), page.click('.nf-text .btn')]);
  await page.waitForFunction(() => document.getElementById('tut') !== null);
  await close();
});

test('the not-found page follows the game\'s language and effects settings', async () => {
  const { page, close } = await visit('/gone', { store: { 'tw.lang': 'th', 'tw.fxLevel': 'off' } });
  await page.waitForFunction(() => document.documentElement.lang === 'th');
  assert.equal(await page.title(), 'ไม่พบหน้านี้ · Tarn Wick');
  assert.equal(await textOf(page, 'h1'), 'ไม่พบหน้านี้');
  assert.equal(await textOf(page, '.nf-text p'), 'การ์ดใบนี้ไม่ได้อยู่ในเด็ค ลองกลับไปตั้งหลักที่หน้าแรก');
  assert.equal(await textOf(page, '.nf-text .btn'), 'กลับหน้าแรก');
  assert.equal(await page.getAttribute('#card', 'aria-label'), 'พลิกการ์ด');
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('calm')), true);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('card')).animationName), 'none');
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await close();

  for (const store of [{ 'tw.fx': 'off', 'tw.fxLevel': null }, { 'tw.fxLevel': null }]) {
    const v = await visit('/gone', { store });
    const calm = await v.page.evaluate(() => document.documentElement.classList.contains('calm'));
    assert.equal(calm, 'tw.fx' in store, JSON.stringify(store));
    if (!calm) assert.equal(await v.page.evaluate(() => getComputedStyle(document.getElementById('card')).animationName), 'nf-float');
    assert.equal(await v.page.evaluate(() => document.documentElement.lang), 'en');
    await v.close();
  }
});

test('the not-found card gets a new front only while it lies face down', async () => {
  const { page, close } = await visit('/gone', { store: { 'tw.fxLevel': 'off' }, own: true });
  const front = () => page.evaluate(() => new URL(document.getElementById('front').src).pathname);
  // the page's clock moves only when the test moves it, so a slow click never lets the swap pass
  await page.clock.install();
  await pauseSoon(page);
  const seen = [];
  for (let round = 0; round < 3; round++) {
    const up = await front();
    assert.match(up, /^\/cards\/(fireball|meteor|iceblast|coldsnap|steal|snipe|arrowrain|heal|mirror|barrier|chrono|reckless)\.webp$/);
    await page.click('#card'); // face up
    assert.equal(await page.evaluate(() => document.getElementById('card').classList.contains('flipped')), true);
    await page.clock.runFor(400);
    assert.equal(await front(), up, 'never changes while it shows');
    await page.click('#card'); // face down again
    assert.equal(await front(), up, 'not at once: the turn hides it first');
    await page.clock.runFor(300);
    await page.waitForFunction((was) => new URL(document.getElementById('front').src).pathname !== was, up);
    seen.push(up);
  }
  assert.equal(new Set(seen).size >= 2, true, seen.join());
  await close();
});
