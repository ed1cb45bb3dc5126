// A new visitor's whole first game, only by clicking what the page draws:
// the title screen, signing in, the first-name window, Play, Bots, Start, and
// a game against a bot to the results.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, watchNetwork, signIn } from './harness.js';
import { playToResults, effectsGone, signInByClicking, enterName, closeDaily } from './e2e-play.js';

const standIn = pageSuite();

test('a new visitor names themselves and plays a bots game to the results by clicking', async () => {
  // quick bots and short answer windows keep the game short; the game itself is real
  await standIn.ctl('config', { botMs: 60, answerMs: 1500, snipeMs: 800, startHp: 3 });
  const { page, errors } = await standIn.open({ reducedMotion: true });
  const net = watchNetwork(page);
  await page.waitForSelector('.title .title-main');

  await signInByClicking(page, standIn, 'newcomer@test');
  await enterName(page, 'Rowan');
  await closeDaily(page);
  // the account took the typed name
  assert.equal((await standIn.ctl('accounts/get', { email: 'newcomer@test' })).account.name, 'Rowan');

  await page.click('.title-play');
  await page.click('.play-screen [data-act="bots"]');
  await page.waitForSelector('[data-act="start"]:not([disabled])');
  // the sharpest bot: it attacks most, so the game ends sooner
  await page.click('[data-act="level"][data-level="challenging"]');
  await page.waitForSelector('[data-act="level"][data-level="challenging"][aria-pressed="true"]');
  const room = /^\?room=([A-Z2-9]{8})$/.exec(await page.evaluate(() => location.search));
  assert.ok(room, 'a bots room of its own, its code in the address');
  await page.click('[data-act="start"]');
  await page.waitForSelector('.table .hand');

  const t0 = Date.now();
  const { moves, players } = await playToResults([page]);
  console.log(`bots game: ${moves} moves in ${Date.now() - t0} ms`, JSON.stringify(players[0].counts));

  const res = await page.evaluate(() => ({
    title: document.querySelector('.sheet.results h2').textContent,
    rows: [...document.querySelectorAll('.results-list li')].map((li) => li.textContent),
    actions: [...document.querySelectorAll('.results-actions [data-act]')].map((b) => b.dataset.act),
    winner: __tarn.msg.game.winner,
    bot: __tarn.msg.table[1].name,
  }));
  assert.equal(res.rows.length, 2);
  assert.ok(res.rows.some((r) => r.includes('Rowan')), `the player's row carries the chosen name: ${res.rows}`);
  // the heading names the winner: the player, or the bot by its name
  assert.equal(res.title, res.winner === 0 ? 'You win!' : `${res.bot} wins!`);
  assert.deepEqual(res.actions, ['rematch', 'lobby', 'leave']);
  const c = players[0].counts;
  assert.ok(c.draw + c.play + c.place > 0, JSON.stringify(c));
  // the stand-in heard the typed name in the room's hello
  const hello = (await standIn.frames(room[1])).map((f) => f.msg).find((m) => m?.t === 'hello');
  assert.equal(hello?.name, 'Rowan');

  await effectsGone(page);
  assert.deepEqual(errors, []);
  assert.deepEqual(net.bad, []);
});

test('a bots game at the performance effects level plays to the results without a page error', async () => {
  await standIn.ctl('config', { botMs: 60, answerMs: 1500, snipeMs: 800, startHp: 3 });
  // no reduced motion and nothing stored: a new player's default, every effect played
  const { page, errors } = await signIn(standIn, 'lively@test', { name: 'Wren' }, { opts: { storage: { 'tw.fxLevel': null } } });
  const level = await page.evaluate(() => ({ level: __tarn.fxLevel, potato: document.documentElement.classList.contains('potato') }));
  assert.deepEqual(level, { level: 'performance', potato: false });
  await closeDaily(page);

  await page.click('.title-play');
  await page.click('.play-screen [data-act="bots"]');
  await page.waitForSelector('[data-act="start"]:not([disabled])');
  await page.click('[data-act="level"][data-level="challenging"]');
  await page.waitForSelector('[data-act="level"][data-level="challenging"][aria-pressed="true"]');
  await page.click('[data-act="start"]');
  await page.waitForSelector('.table .hand');

  const t0 = Date.now();
  const { moves, players } = await playToResults([page]);
  console.log(`performance bots game: ${moves} moves in ${Date.now() - t0} ms`, JSON.stringify(players[0].counts));
  const c = players[0].counts;
  assert.ok(c.draw + c.play + c.place > 0, JSON.stringify(c));
  assert.equal(await page.locator('.results-list li').count(), 2);
  await effectsGone(page);
  assert.deepEqual(errors, []);
});
