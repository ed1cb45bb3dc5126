// A page left alone rests: the menus' endless decorations hold still once the
// player has not touched the page for the rest period, or while it is out of
// view, and the next input brings them back. Driven by the page's own clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, pauseSoon, setShown } from './harness.js';

const standIn = pageSuite();
const REST_MS = 20000;

/** The page's endless animations, by keyframes, with their play state. */
const loops = (page) =>
  page.evaluate(() =>
    document
      .getAnimations()
      .filter((a) => a.effect?.getTiming().iterations === Infinity)
      .map((a) => `${/** @type {CSSAnimation} */ (a).animationName} ${a.playState}`)
      .sort(),
  );

test('the title and the Play menu rest their loops after a while alone, wake on input, and rest out of view', async () => {
  // effects on, as a player's first visit has them: under calm nothing loops
  const { page, context } = await standIn.open({ clock: true, storage: { 'tw.fxLevel': null } });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.waitForSelector('html.styled .on-title .doodle.star');
  await pauseSoon(page);
  // the rest period counts from the last input: one now, on the stopped clock
  await page.mouse.move(10, 10);
  const bobbing = ['doodle-bob running', 'doodle-bob running'];
  assert.deepEqual(await loops(page), bobbing, 'the stickers bob at first');

  await page.clock.runFor(REST_MS - 1000);
  assert.deepEqual(await loops(page), bobbing, 'still bobbing before the rest period is over');
  await page.clock.runFor(1000);
  assert.deepEqual(await loops(page), ['doodle-bob paused', 'doodle-bob paused'], 'at rest');

  // a pointer moved over the page wakes it, and the rest period starts again
  await page.mouse.move(200, 200);
  assert.deepEqual(await loops(page), bobbing, 'awake again on input');

  // the Play menu's tutorial star rests the same way
  await page.click('.title-play');
  await page.waitForSelector('.play-tut-icon');
  const awake = await loops(page);
  assert.ok(awake.includes('tut-star running'), awake.join());
  assert.ok(awake.every((l) => l.endsWith(' running')), awake.join());
  await page.clock.runFor(REST_MS);
  const rested = await loops(page);
  assert.equal(rested.length, awake.length);
  assert.ok(rested.every((l) => l.endsWith(' paused')), rested.join());

  // a key wakes it; the page going out of view rests it at once, coming back wakes it
  await page.keyboard.press('Shift');
  assert.ok((await loops(page)).every((l) => l.endsWith(' running')));
  await setShown(page, 'hidden');
  assert.ok((await loops(page)).every((l) => l.endsWith(' paused')), 'out of view');
  await setShown(page, 'visible');
  assert.ok((await loops(page)).every((l) => l.endsWith(' running')), 'back in view');
  await context.close();
});
