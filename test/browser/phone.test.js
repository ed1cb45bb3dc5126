// What a player trips over on a phone, driven on the real page with touch, a
// slow processor and a slow line that drops requests.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';
import { openPhone, touch, SIDEWAYS } from './phone.js';

const standIn = pageSuite({ args: ['--bot-ms', '0'] });

test('held sideways, "Your turn" brings the own seat, Draw and End turn into view', async () => {
  // the whole style sheet's first request is lost on the way: the page asks again
  const { page, context, errors, dropped } = await openPhone(standIn, { size: SIDEWAYS, drop: ['**/style.css'] });
  try {
    await touch(page, '.title-play');
    await touch(page, '[data-act="bots"]');
    await touch(page, '[data-act="start"]:not(:disabled)');
    // the turn comes to this player (first, or after the bots): Draw is enabled
    await page.waitForSelector('.table .actions [data-act="draw"]:not(:disabled)');
    await page.waitForFunction(() => document.getElementById('turnbar')?.classList.contains('is-you'));
    const seen = await page.evaluate(() => {
      const box = (sel) => {
        const r = document.querySelector(sel).getBoundingClientRect();
        return { top: Math.round(r.top), bottom: Math.round(r.bottom) };
      };
      return { area: box('section.mine'), draw: box('[data-act="draw"]'), end: box('[data-act="end"]'), height: innerHeight };
    });
    for (const [what, r] of Object.entries({ 'your area': seen.area, Draw: seen.draw, 'End turn': seen.end })) {
      assert.ok(r.top >= 0 && r.bottom <= seen.height, `${what} at ${r.top}–${r.bottom} of a ${seen.height} px window`);
    }
    assert.equal(dropped.length, 1, 'a request was dropped');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
