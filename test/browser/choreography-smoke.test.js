// Smoke runs with the real effects, sounds and table screen: the end of a
// bots' game (every batch played, then applied, as the state queue does) at
// each effects level, and with effects off the whole game through the
// after-effects alone. No page error, and nothing left on the effect layers.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { choreoPages } from './choreography-page.js';
import { gameBatches } from './choreography-batches.js';

let pages;
before(async () => {
  pages = await choreoPages();
});
after(() => pages?.stop());

// A 3-seat game (seed 96): its Snipe chain and its knockout among the last batches.
const GAME = gameBatches(3, 96);

async function smoke(level, seq) {
  const { page, errors, context } = await pages.open({ realFx: true, realTable: true });
  try {
    const r = await page.evaluate(
      async ({ level, seq }) => {
        const core = await import('/client/core.js');
        S.fxLevel = level;
        core.applyFx();
        setTable(seq[0].before, { fxOn: core.fxOn(), pace: level === 'potato' ? 2.5 * 1.25 : 2.5 });
        for (const b of seq) {
          S.animated = core.fxOn();
          if (core.fxOn()) await C.animate(b.batch, b.g);
          if (S.session.lastHit || document.documentElement.classList.contains('last-hit')) await C.lastHitOut();
          applyState(b.g, b.batch);
        }
        const left = () => document.getElementById('fx').children.length + document.getElementById('spot').children.length;
        for (let n = 0; n < 100 && left(); n++) await new Promise((res) => setTimeout(res, 50));
        return {
          left: left(),
          winner: S.msg.game.winner,
          lastHit: document.documentElement.classList.contains('last-hit'),
          seats: document.querySelectorAll('#app .seat[data-pid]').length,
        };
      },
      { level, seq },
    );
    return { r, errors };
  } finally {
    await context.close();
  }
}

test('the end of a bots game with the real effects at each level', async () => {
  const tail = GAME.slice(-40);
  assert.ok(tail.some((b) => b.batch.some((e) => e.k === 'countered')), 'the tail holds a Snipe chain');
  for (const level of ['performance', 'potato']) {
    const { r, errors } = await smoke(level, tail);
    assert.deepEqual(errors, [], level);
    assert.deepEqual(r, { left: 0, winner: GAME.at(-1).g.winner, lastHit: false, seats: 3 }, level);
  }
});

test('a whole bots game with effects off: only the after-effects, no errors', async () => {
  const { r, errors } = await smoke('off', GAME);
  assert.deepEqual(errors, []);
  assert.deepEqual(r, { left: 0, winner: GAME.at(-1).g.winner, lastHit: false, seats: 3 });
});
