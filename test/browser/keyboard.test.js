// Playing the table from the keyboard: after each key the focus rests on a
// control in front of the player, never on the page's body nor behind an
// open sheet; a sheet takes the focus when it opens and gives it back to the
// card that opened it when it closes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { act } from '../../public/game/engine.js';
import { room, show } from './drawn-room.js';
import { table as position } from '../engine/helper.js';
import { pageSuite } from './harness.js';
import { misplacedFocus } from './drawn-checks.js';

const standIn = pageSuite();

test('Enter on Draw draws and the focus moves on to End turn; a hand card\'s sheet holds the focus until Escape gives it back', async () => {
  const { page, context, errors } = await standIn.open();
  try {
    const s = position({ n: 3, round: 3, hands: { 0: ['heal'] } });
    await show(page, room(s), {}, { socket: true });
    await page.focus('[data-act="draw"]');
    await page.keyboard.press('Enter');
    assert.deepEqual(await page.evaluate(() => window.__sent.map((m) => m.a?.type ?? m.t)), ['draw']);
    // the server's answer: the card drawn, Draw no longer allowed
    assert.equal(act(s, 0, { type: 'draw' }), null);
    await show(page, room(s), {}, { socket: true });
    assert.equal(await page.isDisabled('[data-act="draw"]'), true);
    assert.equal(await misplacedFocus(page), null);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.act), 'end');

    // a hand card opened with Enter: its sheet takes the focus, and Tab goes round it
    const id = await page.getAttribute('.hand-card', 'data-id');
    await page.focus(`.hand-card[data-id="${id}"]`);
    await page.keyboard.press('Enter');
    await page.waitForSelector('.overlay .sheet[role="dialog"]');
    assert.equal(await misplacedFocus(page), null, 'focus in the sheet');
    for (const key of ['Tab', 'Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
      await page.keyboard.press(key);
      assert.equal(await misplacedFocus(page), null, `after ${key}`);
    }
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('.overlay .sheet').count(), 0);
    assert.equal(await misplacedFocus(page), null);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.id), id, 'back on the card that opened it');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
