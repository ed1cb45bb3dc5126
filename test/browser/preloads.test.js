// The title's start on a real page load: every module app.js imports is asked
// for by the page's own preload links, not found one import level at a time
// once the module above it has arrived, and the logo, the title's largest
// picture, is asked for by the page at high priority before any script runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, signIn, until } from './harness.js';
import { preloadList, pagePreloadList } from '../../tools/modulepreload.js';

const standIn = pageSuite({ reset: false });

test("the title's modules come through the page's preloads, and its logo at high priority", async () => {
  const { page, context, errors, origin } = await standIn.open({ blank: true });
  const cdp = await context.newCDPSession(page);
  /** @type {Map<string, {priority: string, by: string}>} */
  const asked = new Map();
  cdp.on('Network.requestWillBeSent', (e) => {
    const u = new URL(e.request.url);
    // a module's static import names the importer; the page's own links (start.js puts them in) do not
    const importer = /\.js$/.test(new URL(e.initiator.url ?? 'about:blank', origin).pathname);
    if (u.origin === origin && !asked.has(u.pathname)) asked.set(u.pathname, { priority: e.request.initialPriority, by: importer ? 'import' : e.initiator.type });
  });
  await cdp.send('Network.enable');
  await page.goto(origin + '/');
  // the client's own title is in
  await page.waitForSelector('#app .title .title-card');
  const modules = preloadList();
  // an import: found only once its importer had arrived
  const late = modules.filter((m) => !asked.has(m) || asked.get(m)?.by === 'import').map((m) => `${m} (${asked.get(m)?.by ?? 'not asked'})`);
  assert.deepEqual(late, [], 'modules asked for only once an importer had arrived');
  assert.deepEqual(asked.get('/cards/logo.webp'), { priority: 'High', by: 'parser' }, 'the logo');
  assert.deepEqual(errors, []);
  await context.close();
});

test("a menu page by its address: the sheet comes with the title's modules, and a signed-in player's part too", async () => {
  const signed = await signIn(standIn, 'preloads@test');
  const login = await signed.page.evaluate(() => ({ ...localStorage }));
  await signed.context.close();
  // what a load of /shop asks for first, and who asked: the page (the start script's links) or a module's import
  const load = async (storage, drawn) => {
    const { page, context, errors, origin } = await standIn.open({ blank: true, storage });
    const cdp = await context.newCDPSession(page);
    /** @type {Map<string, string>} */
    const by = new Map();
    cdp.on('Network.requestWillBeSent', (e) => {
      const u = new URL(e.request.url);
      const from = e.initiator.url ?? e.initiator.stack?.callFrames?.[0]?.url ?? e.initiator.type;
      if (u.origin === origin && !by.has(u.pathname)) by.set(u.pathname, from.replace(origin, ''));
    });
    await cdp.send('Network.enable');
    await page.goto(origin + '/shop');
    await page.waitForSelector(drawn);
    assert.deepEqual(errors, []);
    await context.close();
    return by;
  };
  const part = pagePreloadList();

  // a guest sees the sign-in gate, drawn with the whole sheet, which the start script asked for
  // (the client's own gate: the page's copy, marked data-first, is in before any script)
  const guest = await load({}, '#app:not(:has([data-first])) .page-gate [data-act="signIn"]');
  assert.equal(guest.get('/style.css'), '/start.js', 'the sheet, asked for by the start script');
  // (the client asks for the part itself, once it runs: not ahead of what the gate needs)
  assert.deepEqual(part.filter((m) => guest.get(m) === 'about:client'), [], "a guest's gate needs none of the pages' part");

  // a signed-in player's shop: the part's modules come through the page's links, not an import once app.js has run
  const player = await load(login, '.shop-buy');
  assert.equal(player.get('/style.css'), '/start.js');
  const late = part.filter((m) => player.get(m) !== 'about:client').map((m) => `${m} (${player.get(m) ?? 'not asked'})`);
  assert.deepEqual(late, [], "the pages' part's modules, asked for with the title's");
});

test('every picture the head preloads is drawn by the title, guest and signed in; the pressed buttons\' pictures come after the whole sheet', async () => {
  // the pictures the page draws now: images, and backgrounds and frames of elements and their layers
  const used = (page) =>
    page.evaluate(() => {
      const out = new Set();
      const add = (v) => {
        for (const [, url] of String(v).matchAll(/url\("?([^")]+)"?\)/g)) out.add(new URL(url, location.href).pathname);
      };
      for (const el of document.querySelectorAll('*')) {
        if (el instanceof HTMLImageElement && el.currentSrc) add(`url(${el.currentSrc})`);
        for (const layer of [null, '::before', '::after']) {
          const cs = getComputedStyle(el, layer);
          add(cs.backgroundImage);
          add(cs.borderImageSource);
        }
      }
      return [...out];
    });
  const preloaded = (page) => page.$$eval('head link[rel="preload"][as="image"]', (ls) => ls.map((l) => new URL(l.href).pathname));

  const guest = await standIn.open({ cold: true });
  await guest.page.waitForSelector('html.styled #app .title .title-main');
  const heads = await preloaded(guest.page);
  assert.ok(heads.includes('/ui/main_bg.webp') && heads.includes('/cards/logo.webp'), heads.join());
  const drawn = await used(guest.page);
  assert.deepEqual(heads.filter((p) => !drawn.includes(p)), [], 'a guest\'s title');
  // the pictures of a pressed, a disabled and a danger button: fetched, and only once the whole sheet was in
  const PRESS = ['button_red', 'button_grey', 'button_blue_down', 'button_yellow_down', 'button_red_down', 'tear_step1', 'tear_step2'].map((n) => `/ui/${n}.webp`);
  const when = await until(() =>
    guest.page.evaluate((press) => {
      const at = (p) => performance.getEntriesByType('resource').find((e) => new URL(e.name).pathname === p);
      const sheet = at('/style.css');
      const got = press.map((p) => at(p));
      return sheet && got.every(Boolean) ? { sheet: sheet.responseEnd, first: Math.min(...got.map((e) => e.startTime)) } : null;
    }, PRESS),
  );
  assert.ok(when.first >= when.sheet, `asked for at ${when.first.toFixed(0)} ms, the sheet in at ${when.sheet.toFixed(0)} ms`);
  assert.deepEqual(guest.errors, []);
  await guest.context.close();

  const signed = await signIn(standIn, 'preload-pictures@test');
  await signed.page.waitForSelector('html.styled #app .title .title-main');
  const mine = await used(signed.page);
  assert.deepEqual((await preloaded(signed.page)).filter((p) => !mine.includes(p)), [], 'a signed-in title');
  await signed.context.close();
});
