// Matchmaking end to end, only by clicking: two pages pick free-for-all for
// two in the Multiplayer window, are matched into one room, vote a deck and
// play the game to the results.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, watchNetwork, until } from './harness.js';
import { playToResults, effectsGone } from './e2e-play.js';

const standIn = pageSuite();

/** The Multiplayer window from the title screen: free-for-all, `n` players, Find match. */
async function findMatch(page, n) {
  await page.click('.title-play');
  await page.click('.play-screen [data-act="mpOpen"]');
  await page.click('.mode-window .mode.ffa');
  await page.click(`.mode-window [data-act="mpPick"][data-n="${n}"]`);
  await page.click('.mode-window .mode-go:not([disabled])');
}

test('two pages queue for a table of 2, are matched into one room and play it out', async () => {
  // bots fill a table only after ten minutes, so a slow second page still meets the first
  // (the wait ends when it comes, not on this time); the vote lasts long enough for both to
  // cast theirs on a busy machine (it always runs its whole time, so this is also how long
  // the test waits for it); one HP each keeps the game whole but short
  await standIn.ctl('config', { queueFillMs: 600_000, voteMs: 60_000, botMs: 60, answerMs: 1500, snipeMs: 800, startHp: 1 });
  const a = await standIn.open({ reducedMotion: true });
  const b = await standIn.open({ reducedMotion: true });
  const nets = [a, b].map((p) => watchNetwork(p.page));

  await findMatch(a.page, 2);
  await a.page.waitForSelector('.queue-sheet');
  // the first in the pool sees one of two players waiting
  await until(async () => (await standIn.ctl('pools')).pools['2']?.waiting === 1);
  await until(() => a.page.evaluate(() => /\b1\b.*\b2\b/.test(document.querySelector('.queue-count')?.textContent ?? '')));
  // the second completes the table: matched at once, the search sheet may not even show
  await findMatch(b.page, 2);

  // both land in the same room: its code in the address of both
  const rooms = await Promise.all(
    [a, b].map((p) =>
      until(() => p.page.evaluate(() => /^\?room=([A-Z0-9]{6})$/.exec(location.search)?.[1] ?? null)),
    ),
  );
  assert.equal(rooms[0], rooms[1]);
  const seats = (await standIn.ctl('room', undefined, { code: rooms[0] })).seats;
  assert.deepEqual(seats.map((s) => Boolean(s.bot)), [false, false], 'two people, no bot');

  // the deck vote, then the game: both vote for the first deck shown
  for (const p of [a, b]) {
    await p.page.click('.vote-list [data-act="vote"] >> nth=0');
    await p.page.waitForSelector('.vote-list li.voted');
  }
  for (const p of [a, b]) await p.page.waitForSelector('.table .hand');

  const t0 = Date.now();
  const { moves, players } = await playToResults([a.page, b.page]);
  console.log(`matched game: ${moves} moves in ${Date.now() - t0} ms`, players.map((p) => JSON.stringify(p.counts)).join(' '));
  const res = await Promise.all(
    [a, b].map((p) =>
      p.page.evaluate(() => ({
        title: document.querySelector('.sheet.results h2').textContent,
        actions: [...document.querySelectorAll('.results-actions [data-act]')].map((x) => `${x.dataset.act}:${x.dataset.n ?? ''}`),
      })),
    ),
  );
  assert.equal(res.filter((r) => r.title === 'You win!').length, 1, JSON.stringify(res));
  // a matched room offers Play again for the same size, not Rematch
  for (const r of res) assert.deepEqual(r.actions, ['requeue:2', 'leave:']);

  for (const [i, p] of [a, b].entries()) {
    await effectsGone(p.page);
    assert.deepEqual(p.errors, [], `page ${i}`);
    assert.deepEqual(nets[i].bad, [], `page ${i}`);
  }
});
