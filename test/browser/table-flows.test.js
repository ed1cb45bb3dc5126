// The table across redraws, fed through the real room socket by the
// stand-in while the page's clock stands still (so only the page's own
// drawing can fill a timer): timers keep their label, fill and red; a
// prompt nobody can answer shows its time; row bubbles stay on the results;
// and the controls stay locked while states are still queued.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { room } from './drawn-room.js';
import { table as position, field } from '../engine/helper.js';
import { pageSuite, dial, until, pauseSoon } from './harness.js';

const standIn = pageSuite();

/** A page in room `code` whose clock stands still; the stand-in's own answers are off, so only pushed states arrive. */
async function seated(code, opts = {}) {
  const p = await standIn.open({ clock: true, storage: { 'tw.name': 'Ann' }, ...opts });
  // from the page's own time, with room for a busy machine to move it on before the pause
  await pauseSoon(p.page, 5000);
  await standIn.ctl('silent', { on: true });
  await dial(p.page, code);
  await until(() => p.page.evaluate(() => __tarn.ws?.readyState === 1));
  p.now = await p.page.evaluate(() => Date.now());
  p.push = (msg) => standIn.ctl('push', { room: code, msg });
  return p;
}

/** Label, fill and red of the timer `sel`. */
const bar = (page, sel) =>
  page.evaluate((sel) => {
    const el = document.querySelector(sel);
    return el && { text: el.querySelector('b')?.textContent ?? null, p: el.style.getPropertyValue('--p'), low: el.classList.contains('low') };
  }, sel);

test('the turn timer and the vote timer keep label, fill and red on every redraw', async () => {
  const { page, now, push, errors } = await seated('TIME01');
  const s = position({ n: 2, hands: { 0: ['fireball', 'heal'] } });
  s.turn = 0;
  // 3 s left of a 60 s turn: low and nearly empty
  await push(room(s, 0, { deadline: now + 3000, span: 60_000 }));
  await page.waitForSelector('.actions .timer');
  const want = { text: '3s', p: '0.05', low: true };
  assert.deepEqual(await bar(page, '.actions .timer'), want, 'the first drawing');
  // a tap that redraws the table: the hand card's sheet opens
  await page.click('.hand .hand-card >> nth=0');
  await page.waitForSelector('.sheet-actions');
  assert.deepEqual(await bar(page, '.actions .timer'), want, 'after a tap');
  await page.keyboard.press('Escape');
  await until(async () => (await page.$('.sheet-actions')) == null);
  assert.deepEqual(await bar(page, '.actions .timer'), want, 'after closing it');

  // the matched room's deck vote: 20 s of a 60 s vote are left
  await push({
    t: 'state', game: null, seats: [{ name: 'Ann' }, { name: 'Ben' }], size: 2, seat: 0, host: false, span: 60_000,
    match: { started: false, show: null, vote: { until: now + 20_000, mine: null, options: [
      { id: 'regular', name: '', cards: { fireball: 2 }, votes: 0 },
      { id: 'weekly', name: 'Storm week', weekly: true, cards: { meteor: 2 }, votes: 0 },
    ] } },
  });
  await page.waitForSelector('.room-top .timer');
  assert.deepEqual(await bar(page, '.room-top .timer'), { text: '20s', p: String(20 / 60), low: false });
  // looking at the other deck redraws the vote
  await page.click('[data-act="voteShow"][data-id="regular"]');
  await page.waitForSelector('.vote-list li.shown [data-id="regular"]', { state: 'attached' });
  assert.deepEqual(await bar(page, '.room-top .timer'), { text: '20s', p: String(20 / 60), low: false }, 'after the redraw');
  assert.deepEqual(errors, []);
});

test('a prompt nobody can answer shows the time it stays up, from the seat’s deadline', async () => {
  const { page, now, push, errors } = await seated('ANSW01');
  const s = position({ n: 2 });
  const m = room(s, 0, { deadline: now + 9000, span: 15_000 });
  m.game.pending = { p: 0, me: true, can: false, card: 'fireball', from: 1, to: 0, field: false, hand: false };
  await push(m);
  await page.waitForSelector('.sheet.prompt');
  assert.equal(await page.textContent('.sheet.prompt .muted'), 'Nothing on your field can answer this one.');
  assert.equal(await page.getAttribute('.sheet.prompt .timer', 'data-deadline'), String(now + 9000));
  assert.deepEqual(await bar(page, '.sheet.prompt .timer'), { text: '9s', p: '0.6', low: false });
  assert.equal(await page.locator('.sheet.prompt [data-act="respond"]').count(), 0);
  assert.deepEqual(errors, []);
});

test('a bubble said on the results stays on its row through redraws, as the clock goes on', async () => {
  const { page, push, errors } = await seated('BUBL01', { reducedMotion: true });
  const s = position({ n: 3 });
  s.players[1].hp = 0;
  s.players[1].out = true;
  s.players[2].hp = 0;
  s.players[2].out = true;
  s.winner = 0;
  const won = room(s, 0);
  // the server's view of a finished game carries its awards
  won.game.awards = [{ p: 2, id: 'damage', n: 5 }, { p: 0, id: 'survivor', n: 3 }];
  await push(won);
  // an award is drawn see-through until it lands: it is there, not yet visible
  await page.waitForSelector('.sheet.results .award', { state: 'attached' });
  await push({ t: 'chat', pid: 2, m: 1 });
  await page.waitForSelector('.results .row-bubble[data-pid="2"]', { state: 'attached' });
  // the first drawing slid the rows in; from the next one on the card is drawn settled
  await page.evaluate(async () => (await import('/client/render.js')).render());
  assert.equal(await page.locator('.results .row-bubble[data-pid="2"]').count(), 1, 'the bubble is on the settled card');
  const card = await page.$('.sheet.results');
  // the awards land while the clock goes on; the same state comes again and redraws
  for (let i = 0; i < 3; i++) {
    await page.clock.runFor(400);
    await push(won);
    await until(() => page.evaluate(() => __tarn.msg?.game?.winner === 0));
    await page.evaluate(async () => (await import('/client/render.js')).render());
    assert.equal(await card.evaluate((el) => el.isConnected), true, `the results card is kept (redraw ${i + 1})`);
    assert.equal(await page.locator('.results .row-bubble[data-pid="2"]').count(), 1, `the bubble stays (redraw ${i + 1})`);
  }
  // the reward changes the card: the bubble is shown again on the new one
  await push({ t: 'reward', earned: 10, daily: 0, coins: 10 });
  await page.waitForSelector('.results-coins', { state: 'attached' });
  assert.equal(await page.locator('.results .row-bubble[data-pid="2"]').count(), 1);
  assert.deepEqual(errors, []);
});

test('after a move the controls stay locked while states are queued, past the 4 s, and open once they are applied', async () => {
  // the queued states' effects hold the lock: a player's default effects level
  const { page, push, errors } = await seated('LOCK41', { storage: { 'tw.name': 'Ann', 'tw.fxLevel': null } });
  const s = position({ n: 2 });
  s.turn = 0;
  field(s, 1, 'barrier');
  await push(room(s, 0));
  await page.waitForSelector('.actions [data-act="draw"]:not([disabled])');
  // the effects of the next states take as long as the test says
  await page.evaluate(async () => {
    window.__held = [];
    (await import('/client/hooks.js')).setHooks({ animate: () => new Promise((r) => window.__held.push(r)) });
  });
  await page.click('.actions [data-act="draw"]');
  await page.waitForSelector('.table.sending');
  // the answer and another player's turn arrive, and wait behind a long effect
  const after = structuredClone(s);
  after.log.push({ k: 'draw', p: 0, r: s.round });
  after.acted = 'draw';
  await push(room(after, 0));
  const later = structuredClone(after);
  later.log.push({ k: 'turn', p: 1, r: s.round });
  later.turn = 1;
  later.acted = null;
  await push(room(later, 0));
  await until(() => page.evaluate(() => window.__held.length === 1));
  await page.clock.runFor(1500);
  assert.notEqual(await page.evaluate(() => __tarn.sent), false, 'still locked behind the queue');
  assert.equal(await page.locator('.table.sending').count(), 1);
  // the queue keeps time: the effect still held is cut short once the states behind it have
  // waited their bound, each state is applied, and the lock opens on the new table before its own 4 s
  let ran = 1500;
  // a batch begun after the cut has nothing behind it and plays; only the first effect is held for ever
  const applied = () => page.evaluate((n) => (window.__held.slice(1).forEach((f) => f()), __tarn.seen === n), later.log.length);
  while (ran < 3800 && !(await applied())) {
    await page.clock.runFor(100);
    ran += 100;
  }
  assert.equal(await applied(), true, `the states applied within ${ran} ms though their effect never ended`);
  await until(() => page.evaluate(() => __tarn.sent === false));
  assert.equal(await page.locator('.table.sending').count(), 0);
  assert.equal(await page.isDisabled('.actions [data-act="draw"]'), true, 'not this player’s turn any more');
  assert.deepEqual(errors, []);
});
