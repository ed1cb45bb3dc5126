// Getting into the tutorial and around it as a player does: the invitation
// from the handbook and from the Play sheet leaves nothing of them drawn
// behind it, and the sign-in window closes Settings on screen too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';

const standIn = pageSuite();

/** Whether the centre of the element matching `sel` is really that element (nothing drawn over it). */
const onTop = (page, sel) =>
  page.$eval(sel, (el) => {
    const r = el.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return hit != null && el.contains(hit);
  });

test('the handbook\'s Tutorial button: the handbook goes, "Let’s play!" is on top and starts the lesson', async () => {
  const { page, context, errors } = await standIn.open({ reducedMotion: true });
  try {
    await page.click('[data-act="settings"]');
    await page.click('#settings [data-act="bookOpen"]');
    await page.click('#settings [data-act="tutorial"]');
    await page.waitForSelector('#tut .tut-invite');
    assert.equal(await page.evaluate(() => document.getElementById('settings').childElementCount), 0);
    assert.equal(await onTop(page, '#tut [data-act="tutStart"]'), true);
    await page.click('#tut [data-act="tutStart"]');
    await page.waitForSelector('#tut .tut-guide');
    assert.equal(await page.evaluate(() => __tarn.room), 'tutorial');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('"Maybe later" after the Play sheet\'s tutorial strip: the screen drawn is the one in state', async () => {
  const { page, context, errors } = await standIn.open({ reducedMotion: true });
  try {
    await page.click('.title-play');
    await page.click('.play-screen .play-tut [data-act="tutorial"]');
    await page.waitForSelector('#tut .tut-invite');
    // the sheet closed with its panel
    assert.equal(await page.locator('#app .play-screen').count(), 0);
    await page.click('#tut .tut-later');
    assert.equal(await page.locator('#tut .tut-invite').count(), 0);
    assert.equal(await page.evaluate(() => __tarn.ui.panel ?? null), null);
    assert.equal(await page.locator('#app .play-screen').count(), 0);
    // the title's Play opens the sheet again as usual
    await page.click('.title-play');
    await page.waitForSelector('#app .play-screen');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('asking to sign in while Settings is open closes the sheet on screen, not only in state', async () => {
  const { page, context, errors } = await standIn.open({ reducedMotion: true });
  try {
    await page.click('[data-act="settings"]');
    await page.waitForSelector('#settings .set-sheet');
    await page.evaluate(async () => (await import('/client/input.js')).actOf('signIn')(document.body, new Event('click')));
    await page.waitForSelector('#sign-in .overlay, [data-act="signInWith"]');
    assert.equal(await page.evaluate(() => __tarn.settingsOpen), false);
    assert.equal(await page.evaluate(() => document.getElementById('settings').childElementCount), 0);
    assert.equal(await onTop(page, '[data-act="signInWith"]'), true);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
