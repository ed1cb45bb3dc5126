// A whole game against a bot on the stand-in, played only by clicking the
// page's own controls: from the title screen to the results.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';
import { playToResults } from './e2e-play.js';

const standIn = pageSuite();

// Generous: with a low starting HP a game is short even on a busy machine.
const GAME_MS = 240_000;

test('a 2-seat game against a bot, played to the results by clicking', { timeout: GAME_MS + 60_000 }, async () => {
  await standIn.ctl('config', { botMs: 60, answerMs: 1500, snipeMs: 800, startHp: 6 });
  const { page, errors } = await standIn.open({ reducedMotion: true });
  await page.click('[data-act="panel"][data-p="play"]');
  await page.click('[data-act="bots"]');
  await page.waitForSelector('[data-act="start"]:not([disabled])');
  assert.match(await page.evaluate(() => location.search), /^\?room=[A-Z2-9]{8}$/);
  await page.click('[data-act="start"]');
  await page.waitForSelector('.table .hand');

  // the shared player: it looks at what the page draws and clicks one allowed move at a time
  const { players } = await playToResults([page], { ms: GAME_MS });
  const counts = players[0].counts;

  const res = await page.evaluate(() => ({
    title: document.querySelector('.sheet.results h2').textContent,
    rows: document.querySelectorAll('.results-list li').length,
    winner: __tarn.msg.game.winner,
    actions: [...document.querySelectorAll('.results-actions [data-act]')].map((b) => b.dataset.act),
  }));
  assert.equal(res.rows, 2);
  assert.equal(res.title, res.winner === 0 ? 'You win!' : `${await page.evaluate(() => __tarn.msg.table[1].name)} wins!`);
  assert.deepEqual(res.actions, ['rematch', 'lobby', 'leave']);
  assert.ok(counts.draw + counts.play > 0, JSON.stringify(counts));
  assert.deepEqual(errors, []);
  console.log('clicks', JSON.stringify(counts));
});
