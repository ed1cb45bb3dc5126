// What the choreography hands the effects: the kind names each effect is given
// are names in that effect's own table, and the pace the effects read is the
// one its owner holds (a forming card's cap, the last hit's slow motion), not
// whatever the state queue last computed. Batches come from real bots' games.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { choreoPages } from './choreography-page.js';
import { gameBatches, findBatch } from './choreography-batches.js';

let pages;
before(async () => {
  pages = await choreoPages();
});
after(() => pages?.stop());

const gift = (batch) =>
  batch.some((e, i) => e.k === 'eventHit' && e.event === 'naturesgift' && batch.slice(i + 1).some((d) => d.k === 'draw' && d.p === e.p));
const secondWind = (batch) => batch.some((e) => e.k === 'play' && e.card === 'secondwind');

test('formed cards and defences are given kinds from the effects’ own tables', async () => {
  const cases = [findBatch(gift, { seats: [2, 3], seeds: 200 }), findBatch(secondWind, { seats: [2, 3], seeds: 200 })];
  // a game with answers on the field, for the defences' kinds
  const games = [gameBatches(3, 7), gameBatches(2, 33)].flat().filter((b) => b.batch.some((e) => e.k === 'respond'));
  const r = await pages.onPage(async ({ cases, games }) => {
    const { FORM_KINDS } = await import('/fx-new.js');
    const { SHIELD_KINDS } = await import('/fx.js');
    const out = [];
    for (const b of [...cases, ...games.slice(0, 6)]) {
      __rec.length = 0;
      setTable(b.before);
      await C.animate(b.batch, b.g);
      applyState(b.g, b.batch);
      out.push(...__rec.filter((x) => x.fx === 'form' || x.fx === 'shield').map((x) => ({ fx: x.fx, kind: x.fx === 'form' ? x.args[3] : x.args[1] })));
    }
    return { calls: out, FORM_KINDS, SHIELD_KINDS };
  }, { cases, games });
  const forms = r.calls.filter((c) => c.fx === 'form');
  assert.ok(forms.some((c) => c.kind === 'naturesgift'), 'Nature’s Gift forms its card with its leaves');
  assert.ok(forms.some((c) => c.kind === 'secondwind'));
  for (const c of forms) assert.ok(r.FORM_KINDS.includes(c.kind), `form kind ${c.kind} is one the effect knows`);
  const shields = r.calls.filter((c) => c.fx === 'shield');
  assert.ok(shields.length > 0, 'the games hold answers');
  for (const c of shields) assert.ok(r.SHIELD_KINDS.includes(c.kind), `shield kind ${c.kind} is one the effect knows`);
});

test('a state arriving while a card forms never rushes it; afterwards the pace is the backlog’s of that moment', async () => {
  const b = findBatch(gift, { seats: [2, 3], seeds: 200 });
  const r = await pages.onPage(async (b) => {
    const { inbox, setPace } = await import('/client/moves.js');
    setTable(b.before);
    inbox.push({}); // one state waiting: 1.6
    setPace();
    const atStart = FXS.pace;
    let during = null;
    const watch = setInterval(() => {
      if (during == null && __rec.some((x) => x.fx === 'form')) {
        inbox.push({}, {}); // three waiting now: the backlog asks 2.5
        setPace();
        during = FXS.pace;
      }
    }, 2);
    await C.animate(b.batch, b.g);
    clearInterval(watch);
    const afterForm = FXS.pace;
    inbox.length = 0;
    setPace();
    return { atStart, during, afterForm, rested: FXS.pace };
  }, b);
  assert.deepEqual(r, { atStart: 1.6, during: 1, afterForm: 2.5, rested: 1 });
});

test('the last hit: a state arriving mid-zoom keeps the slow motion, and the hit is aimed once the zoom has ended', async () => {
  // 2 seats, seed 33: seat 0's Fireball knocks seat 1 out
  const seq = gameBatches(2, 33).slice(152, 154);
  assert.equal(seq[1].g.winner, 0);
  const r = await pages.onPage(async (seq) => {
    const { inbox, setPace } = await import('/client/moves.js');
    setTable(seq[0].before);
    await C.animate(seq[0].batch, seq[0].g);
    applyState(seq[0].g, seq[0].batch);
    let atRock = null;
    let paceAfterState = null;
    const watch = setInterval(() => {
      const table = document.querySelector('.table');
      if (paceAfterState == null && document.documentElement.classList.contains('last-hit')) {
        inbox.push({}, {}, {});
        setPace();
        paceAfterState = FXS.pace;
      }
      if (atRock == null && __rec.some((x) => x.fx === 'meteor')) {
        const zoom = table.getAnimations()[0];
        const seat = document.querySelector('.seat[data-pid="1"]').getBoundingClientRect();
        atRock = {
          zoomDone: zoom?.playState === 'finished',
          aim: __rec.find((x) => x.fx === 'meteor').args[0],
          seatCentre: [Math.round(seat.left + seat.width / 2), Math.round(seat.top + seat.height / 2)],
          pace: FXS.pace,
        };
      }
    }, 2);
    await C.animate(seq[1].batch, seq[1].g);
    clearInterval(watch);
    inbox.length = 0;
    setPace();
    return { atRock, paceAfterState, after: FXS.pace, centre: [innerWidth / 2, innerHeight / 2] };
  }, seq);
  assert.equal(r.paceAfterState, 0.65, 'the slow motion holds against the backlog');
  assert.equal(r.atRock.pace, 0.65);
  assert.equal(r.atRock.zoomDone, true, 'the rock starts once the table has stopped moving');
  assert.equal(r.atRock.aim, 'seat1');
  // the zoom carries the knocked-out seat to the middle of the window
  assert.ok(Math.abs(r.atRock.seatCentre[0] - r.centre[0]) <= 2 && Math.abs(r.atRock.seatCentre[1] - r.centre[1]) <= 2, JSON.stringify(r));
  assert.equal(r.after, 1);
});
