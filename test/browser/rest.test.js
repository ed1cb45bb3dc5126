// A page left alone rests: the menus' and the table's endless loops hold still once the
// player has not touched the page for the rest period, or while it is out of
// view, and the next input brings them back. Driven by the page's own clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, pauseSoon, setShown } from './harness.js';
import { room, show } from './drawn-room.js';
import { newGame } from '../../public/game/engine.js';
import { table as position } from '../engine/helper.js';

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

test('a table waiting on another player rests its loops too: the Shout ring, the Void Shield cells, the Revelation glow, the targetable ring', async () => {
  const { page, context } = await standIn.open({ clock: true, storage: { 'tw.fxLevel': null, 'tw.name': 'Ann' } });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.evaluate(() => import('/client/parts.js').then((m) => m.need('room')));
  await pauseSoon(page);
  // seat 1's turn, a Void Shield and a Shout on seat 1, Revelation up: drawn as the applied state
  const s = newGame({ names: ['Ann', 'Ben'], random: () => 0.5 });
  s.turn = 1;
  const m = room(s, 0);
  Object.assign(m.game, { taunt: 1, event: 'revelation' });
  m.game.players[1].void = true;
  await show(page, m);
  await page.waitForSelector('.seat.is-taunt.is-void .void-cells');
  await page.mouse.move(10, 10);
  const kinds = (all) => [...new Set(all.map((l) => l.split(' ')[0]))].sort();
  const awake = await loops(page);
  assert.deepEqual(kinds(awake), ['reveal', 'taunt-pulse', 'void-flicker'], awake.join());
  assert.ok(awake.every((l) => l.endsWith(' running')), awake.join());

  await page.clock.runFor(REST_MS);
  const rested = await loops(page);
  assert.equal(rested.length, awake.length);
  assert.ok(rested.every((l) => l.endsWith(' paused')), rested.join());
  await page.mouse.move(200, 200);
  assert.ok((await loops(page)).every((l) => l.endsWith(' running')), 'awake again on input');

  // this player aiming a Fireball: the seat that can be aimed at beckons, and rests the same way
  const aim = position({ n: 2, hands: { 0: ['fireball'] } });
  aim.turn = 0;
  const mine = room(aim, 0);
  await show(page, mine, { ui: { sel: mine.game.players[0].hand[0].id, mode: 'target' } });
  await page.waitForSelector('.seat.targetable');
  assert.ok((await loops(page)).includes('beckon running'));
  await page.clock.runFor(REST_MS);
  assert.ok((await loops(page)).includes('beckon paused'));
  await context.close();
});
