// The download page keeps its layout while its late parts come in: the logo
// has its place before the picture arrives, and the download count's line is
// there before its answer, so nothing below them moves (layout shift <= 0.1,
// the bar a player notices), on a phone and on a wide window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, holdOnItsWay } from './harness.js';

const suite = pageSuite();

// Every layout shift of the page, from its first frame on.
function watchShifts() {
  window.__shift = 0;
  new PerformanceObserver((list) => {
    for (const e of /** @type {any[]} */ (list.getEntries())) if (!e.hadRecentInput) window.__shift += e.value;
  }).observe({ type: 'layout-shift', buffered: true });
}

const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

test('the logo and the download count arriving late move nothing on the download page', async () => {
  await suite.ctl('config', { downloads: 1234 });
  for (const viewport of [{ width: 390, height: 844 }, { width: 1280, height: 800 }]) {
    const context = await suite.browser.newContext({ viewport, hasTouch: viewport.width < 500 });
    context.setDefaultTimeout(180_000);
    const page = await context.newPage();
    await page.addInitScript(watchShifts);
    const logo = await holdOnItsWay(page, '**/cards/logo.webp');
    const count = await holdOnItsWay(page, '**/downloads.json');
    await page.goto(suite.url.replace(/\/$/, '') + '/welcome?lang=en', { waitUntil: 'domcontentloaded' });
    await page.waitForSelector('.inside h2');
    await frames(page);
    logo();
    await page.waitForFunction(() => /** @type {HTMLImageElement} */ (document.querySelector('.logo')).complete);
    await frames(page);
    count();
    await page.waitForFunction(() => !document.getElementById('count').hidden);
    await frames(page);
    const shift = await page.evaluate(() => window.__shift);
    assert.ok(shift <= 0.1, `${viewport.width}px: layout shift ${shift.toFixed(3)}`);
    assert.equal(await page.textContent('#count'), '1,234 downloads so far');
    await context.close();
  }
});
