// The screen one tap away laid out ahead while the page is idle: the title's
// Play sheet, a lobby's table. Each piece goes in a hidden host under <body>
// that is gone before anything else can see it, a few elements at a time, and
// fetches no picture; the real screen then opens as ever.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, holdOnItsWay } from './harness.js';

const standIn = pageSuite();

// Runs in the page before its scripts: keeps what each host laid out ahead held.
function watchHosts() {
  const w = /** @type {any} */ (window);
  w.__hosts = [];
  new MutationObserver((list) => {
    for (const m of list) {
      for (const n of m.addedNodes) {
        if (!(n instanceof HTMLElement) || n.parentNode !== null && n.parentNode !== document.body) continue;
        if (n.getAttribute('aria-hidden') !== 'true' || !n.inert) continue;
        const all = [...n.querySelectorAll('*')];
        w.__hosts.push({
          stillThere: n.isConnected,
          elements: all.length,
          classes: [...new Set(all.flatMap((el) => [...el.classList]))],
          pictures: n.querySelectorAll('[src], [srcset]').length,
        });
      }
    }
  }).observe(document, { childList: true, subtree: true });
}

const hostsWith = (page, cls) => page.evaluate((cls) => window.__hosts.filter((h) => h.classes.includes(cls)).length, cls);

test("the title lays its Play sheet out ahead in small pieces no one sees, with no picture fetched; Play then opens it as ever", async () => {
  const { page, context, errors } = await standIn.open({ init: watchHosts });
  await page.waitForSelector('.title .title-play');
  await until(async () => (await hostsWith(page, 'pt-copy')) > 0);
  const seen = await page.evaluate(() => ({
    hosts: window.__hosts,
    pictures: performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname).filter((p) => /^\/cards\/[^/]+\.webp$/.test(p) && p !== '/cards/logo.webp'),
    sheetOpen: document.querySelector('#app .play-screen') != null,
  }));
  assert.equal(seen.sheetOpen, false, 'the sheet is not open before its tap');
  assert.ok(seen.hosts.length >= 3, `the sheet in pieces: ${seen.hosts.length} hosts`);
  for (const h of seen.hosts) {
    assert.equal(h.stillThere, false, 'a host is gone before the task that made it ends');
    assert.ok(h.elements <= 30, `a piece of ${h.elements} elements`);
    assert.equal(h.pictures, 0);
  }
  assert.deepEqual(seen.pictures, [], 'no card picture fetched for a sheet not opened');
  await page.click('.title-play');
  await page.waitForSelector('#app .play-screen [data-act="bots"]');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a window open on the title is left in peace: nothing is laid out behind it, and its focus stays', async () => {
  const { page, context, errors } = await standIn.open({ init: watchHosts, cold: true });
  // the laying out held back until the window is open
  const release = await holdOnItsWay(page, '**/client/ahead.js');
  await page.reload();
  await page.waitForSelector('.title .title-play');
  await page.click('.title [data-act="settings"]');
  await page.waitForSelector('#settings .sheet');
  release();
  const inWindow = await page.evaluate(() => document.activeElement?.closest('#settings') != null);
  // the part there, and idle moments enough to have laid the sheet out
  await until(() => page.evaluate(async () => (await import('/client/parts.js')).part('ahead') != null));
  await page.evaluate(async () => {
    for (let i = 0; i < 8; i++) await new Promise((res) => requestIdleCallback(res));
  });
  assert.equal(await page.evaluate(() => window.__hosts.length), 0, 'nothing laid out while the window shows');
  assert.equal(await page.evaluate(() => document.activeElement?.closest('#settings') != null), inWindow, 'the focus stays where it was');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#settings .sheet', { state: 'detached' });
  await until(async () => (await hostsWith(page, 'pt-copy')) > 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test("a bots lobby lays its table out ahead, dealt for its seats", async () => {
  const { page, context, errors } = await standIn.open({ init: watchHosts });
  await page.click('.title-play');
  await page.click('.play-screen [data-act="bots"]');
  await page.waitForSelector('[data-act="start"]:not([disabled])');
  await until(async () => (await hostsWith(page, 'seat')) > 0 && (await hostsWith(page, 'hand')) > 0);
  const hosts = await page.evaluate(() => window.__hosts);
  assert.ok(hosts.every((h) => !h.stillThere && h.pictures === 0));
  assert.equal(await page.locator('#app .table').count(), 0, 'the lobby is still what shows');
  assert.deepEqual(errors, []);
  await context.close();
});

test("the open Play sheet lays a bots lobby out ahead, and its focus stays in the sheet", async () => {
  const { page, context, errors } = await standIn.open({ init: watchHosts });
  await page.waitForSelector('.title .title-play');
  await until(async () => (await hostsWith(page, 'pt-copy')) > 0);
  await page.click('.title-play');
  await page.waitForSelector('#app .play-screen [data-act="bots"]');
  const before = await page.evaluate(() => document.activeElement?.closest('.play-screen') != null);
  await until(async () => (await hostsWith(page, 'room-seats')) > 0 && (await hostsWith(page, 'deck-list')) > 0);
  const seen = await page.evaluate(() => ({
    hosts: window.__hosts.filter((h) => h.classes.includes('room-panel') || h.classes.includes('room-seats') || h.classes.includes('deck-list-card')),
    inSheet: document.activeElement?.closest('.play-screen') != null,
    room: document.querySelector('#app .room-foot') != null,
  }));
  assert.equal(seen.room, false, 'the sheet is still what shows');
  assert.equal(seen.inSheet, before, 'the focus stays where it was');
  for (const h of seen.hosts) {
    assert.equal(h.stillThere, false);
    assert.ok(h.elements <= 30, `a piece of ${h.elements} elements`);
    assert.equal(h.pictures, 0, 'no card picture asked for a lobby not opened');
  }
  await page.click('.play-screen [data-act="bots"]');
  await page.waitForSelector('[data-act="start"]:not([disabled])');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a game under way lays its results sheet out ahead, unseen, while the game goes on', async () => {
  const { page, context, errors } = await standIn.open({ init: watchHosts });
  await page.click('.title-play');
  await page.click('.play-screen [data-act="bots"]');
  await page.click('[data-act="start"]:not([disabled])');
  await page.waitForSelector('#app .table .hand');
  await until(async () => (await hostsWith(page, 'results-list')) > 0 && (await hostsWith(page, 'results-hero')) > 0);
  const seen = await page.evaluate(() => ({
    hosts: window.__hosts.filter((h) => h.classes.some((c) => c.startsWith('results'))),
    shown: document.querySelector('#app .results') != null,
    over: __tarn.msg?.game?.winner != null,
  }));
  assert.ok(seen.shown === seen.over, 'the results show only once the game is over');
  for (const h of seen.hosts) {
    assert.equal(h.stillThere, false);
    assert.ok(h.elements <= 30, `a piece of ${h.elements} elements`);
    assert.equal(h.pictures, 0, 'no picture asked for results not shown');
  }
  assert.deepEqual(errors, []);
  await context.close();
});
