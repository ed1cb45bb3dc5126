// The tilt of an enlarged card, on the real page with effects on: the card
// leans toward the mouse and lies flat again, a drag across it is not a
// click, and with effects off it never leans.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, pauseSoon } from './harness.js';

const standIn = pageSuite();
const CARD = '#settings .book-zoom .zoom';

/** Opens the handbook through the gear and enlarges its first card; the card's box. */
async function enlarge(page) {
  await page.locator('[data-act="settings"]').first().click();
  await page.click('#settings [data-act="bookOpen"]');
  await page.locator('#settings [data-act="bookZoom"]').first().click();
  await page.waitForSelector(CARD);
  return page.locator(CARD).boundingBox();
}

const lean = (page) =>
  page.$eval(CARD, (el) => ({
    tilting: el.classList.contains('tilting'),
    rx: el.style.getPropertyValue('--rx'),
    ry: el.style.getPropertyValue('--ry'),
  }));

test('an enlarged card leans toward the mouse, and lies flat when the mouse leaves the page', async () => {
  const { page, context, errors } = await standIn.open({ storage: { 'tw.fxLevel': 'performance' }, clock: true });
  try {
    const box = await enlarge(page);
    await pauseSoon(page);
    // a quarter in from the right and from the top: half the full lean on each axis
    await page.mouse.move(box.x + box.width * 0.75, box.y + box.height * 0.25);
    assert.deepEqual(await lean(page), { tilting: true, rx: '5.0deg', ry: '5.0deg' });
    // past the bottom-left corner: the full lean, no more
    await page.mouse.move(box.x - 40, box.y + box.height + 40);
    assert.deepEqual(await lean(page), { tilting: true, rx: '-10.0deg', ry: '-10.0deg' });
    await page.evaluate(() => document.dispatchEvent(new MouseEvent('mouseleave')));
    assert.deepEqual(await lean(page), { tilting: true, rx: '0deg', ry: '0deg' });
    await page.clock.runFor(300);
    assert.equal((await lean(page)).tilting, false);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a drag across an enlarged card leaves it open; a click after it closes it', async () => {
  const { page, context, errors } = await standIn.open({ storage: { 'tw.fxLevel': 'performance' }, clock: true });
  try {
    const box = await enlarge(page);
    await pauseSoon(page);
    const cx = box.x + box.width / 2;
    const cy = box.y + box.height / 2;
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    await page.mouse.move(cx + 30, cy + 10, { steps: 3 });
    await page.mouse.up();
    assert.equal(await page.locator(CARD).count(), 1, 'the drag was not taken for a click');
    await page.clock.runFor(400);
    await page.mouse.click(cx + 30, cy + 10);
    assert.equal(await page.locator(CARD).count(), 0, 'a plain click closes the card');
    assert.equal(await page.locator('#settings .book').count(), 1);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('with effects off an enlarged card never leans', async () => {
  const { page, context, errors } = await standIn.open();
  try {
    const box = await enlarge(page);
    await page.mouse.move(box.x + box.width * 0.75, box.y + box.height * 0.25);
    assert.deepEqual(await lean(page), { tilting: false, rx: '', ry: '' });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
