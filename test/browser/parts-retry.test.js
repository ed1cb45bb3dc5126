// A part whose request is dropped while entering a room: the page asks for it
// again by itself, and once it gives up the screen offers Try again, so the
// table never stays on "Loading…" while the game's clock runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, recordMessages, pauseSoon } from './harness.js';
import { twoSeatState } from './drawn-room.js';

const standIn = pageSuite({ reset: false });
const TABLE = '**/client/screens/table.js';
const FAILED = 'Could not load this part of the game. Check your connection and try again.';

/** Drops the page's requests for `file` while `drop(n)` is true for the n-th one (from 1); the count so far. */
async function dropping(page, file, drop) {
  let n = 0;
  await page.route(file, (route) => (drop(++n) ? route.abort('internetdisconnected') : route.continue()));
  return () => n;
}

/** A page on a room link, the room's socket open and silent, and the room's state pushed once it is. */
async function intoRoom(room, opts, before) {
  const { page, context, errors } = await standIn.open({ cold: true, path: '/?room=' + room, storage: { 'tw.name': 'Ann' }, ...opts });
  const asked = await before(page);
  const shown = await recordMessages(page);
  await page.reload();
  await until(() => page.evaluate((room) => window.__tarn?.ws?.readyState === 1 && window.__tarn.room === room, room));
  await standIn.ctl('push', { room, msg: twoSeatState(1) });
  return { page, context, errors, asked, shown };
}

test("the table's module dropped twice while entering a room is asked again, and the table comes without a word", async () => {
  await standIn.ctl('silent', { on: true });
  try {
    const { page, context, errors, asked, shown } = await intoRoom('DROP12', {}, (page) => dropping(page, TABLE, (n) => n <= 2));
    const drawn = await until(async () => {
      if ((await shown.texts('toast')).includes(FAILED)) return 'toast';
      return (await page.locator('#app .table .log-rail').count()) ? 'table' : null;
    });
    assert.equal(drawn, 'table');
    assert.ok(asked() >= 3, `asked ${asked()} times`);
    assert.equal(await page.locator('#app [data-loading]').count(), 0);
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    await standIn.ctl('silent', { on: false });
  }
});

test('a table module that never comes gives Try again on a phone, and Try again brings the table once the line is back', async () => {
  await standIn.ctl('silent', { on: true });
  try {
    let down = true;
    const { page, context, errors, asked } = await intoRoom('LOST12', {}, async (page) => {
      await page.setViewportSize({ width: 390, height: 844 });
      return dropping(page, TABLE, () => down);
    });
    // the bound only ends a wait that never ends (the old page kept "Loading…" for good)
    await page.waitForSelector('#app [data-act="partRetry"]', { timeout: 60_000 });
    // a redraw (the idle warm-up asking too) may replace the button: read it where it is
    const retry = page.locator('#app [data-act="partRetry"]');
    assert.equal(await retry.textContent(), 'Try again');
    assert.equal(await page.textContent('#app [role="alert"] p'), FAILED);
    assert.ok(asked() >= 2, `asked ${asked()} times before giving up`);
    // the silent line is redialled, and each drop and return redraws the note
    const box = await until(() => retry.boundingBox());
    assert.ok(box && box.y >= 0 && box.y + box.height <= 844 && box.x >= 0 && box.x + box.width <= 390, 'on screen');
    // the line comes back: one tap on Try again
    down = false;
    await retry.click();
    await page.waitForSelector('#app .table .log-rail', { state: 'attached' }); // the phone's table folds the log away
    assert.equal(await page.locator('#app [data-loading]').count(), 0);
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    await standIn.ctl('silent', { on: false });
  }
});

test('a style sheet that never comes: the room reads Loading… and then Try again without it, after the parts’ own tries', async () => {
  await standIn.ctl('silent', { on: true });
  try {
    let down = true;
    let asked = 0;
    const { page, context, errors } = await intoRoom('NOSTYL', { clock: true }, async (page) => {
      await page.setViewportSize({ width: 390, height: 844 });
      // the code tag's check asks for the sheet's headers too: only the sheet's loads count
      await page.route('**/style.css', (route) => {
        if (route.request().resourceType() !== 'stylesheet') return route.continue();
        asked++;
        return down ? route.abort('internetdisconnected') : route.continue();
      });
    });
    const failedTries = (n) => until(async () => asked >= n && (await page.evaluate(() => document.querySelectorAll('link[href$="/style.css"]').length === 0)), 30_000);
    await failedTries(1);
    // from here the page's clock is the test's: the tries wait 1, 2 and 4 s, as for any part
    await pauseSoon(page, 50);
    const note = page.locator('#app [data-loading]');
    await note.waitFor({ state: 'visible' });
    assert.equal(await note.textContent(), 'Loading…');
    const box = await until(() => note.boundingBox());
    assert.ok(box.width > 0 && box.height > 0, 'the note is laid out without the whole sheet');
    for (const [n, wait] of [[2, 1000], [3, 2000], [4, 4000]]) {
      await page.clock.runFor(wait);
      await failedTries(n);
    }
    // the last try failed: the room says so at once, with no further wait
    const retry = page.locator('#app [data-act="partRetry"]');
    await retry.waitFor({ state: 'visible', timeout: 30_000 });
    assert.equal(await retry.textContent(), 'Try again');
    assert.equal(await page.textContent('#app [role="alert"] p'), FAILED);
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('styled')), false);
    const at = await until(() => retry.boundingBox());
    assert.ok(at && at.y >= 0 && at.y + at.height <= 844 && at.x >= 0 && at.x + at.width <= 390, 'on screen');
    assert.equal(asked, 4, 'one series of tries, not one for each part that waits on the sheet');
    // the line comes back: a tap on Try again (it takes taps without the whole sheet) brings the sheet and the table
    down = false;
    await page.clock.resume();
    await retry.click();
    await page.waitForSelector('html.styled', { state: 'attached' });
    await page.waitForSelector('#app .table .log-rail', { state: 'attached' });
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    await standIn.ctl('silent', { on: false });
  }
});
