// The lesson game, played through its socket-like object the way the client
// would, with timers mocked so the whole run takes no real time.
import { test, mock, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { STEPS } from '../../public/tutorial.js';
import { TUT } from '../../public/tutorial-texts.js';
import { lesson, pass, actMsg, perform, runTo } from './drive.js';

beforeEach(() => mock.timers.enable({ apis: ['setTimeout'] }));
afterEach(() => mock.timers.reset());

test('the whole lesson: 44 steps in order, ending in the player’s win at 2 HP', async () => {
  const L = lesson();
  L.ctl.begin();
  const first = L.states()[0];
  assert.equal(first.size, 2);
  assert.equal(first.seat, 0);
  assert.equal(first.host, false);
  assert.equal(first.match, null);
  assert.equal(first.deadline, null);
  assert.equal(first.deck, null);
  assert.deepEqual(first.seats, first.table);
  assert.equal(first.table.length, 2);
  assert.deepEqual(first.table[0], { name: 'Mali', bot: null, online: true, away: false, host: false, card: null });
  assert.deepEqual(first.table[1], { name: 'Varorad', bot: 'turtle', online: true, away: false, host: false, card: null });
  assert.equal(first.game.me, 0);
  assert.equal(first.game.logTotal, 1);
  assert.deepEqual(first.game.log.map((e) => e.k), ['turn']);
  assert.deepEqual(first.game.players.map((P) => [P.hp, P.maxHp]), [[3, 3], [3, 3]]);
  assert.equal(first.game.deck, 36);
  assert.deepEqual(first.game.shown, { 1: { hand: [], field: null } });

  await pass(2000);
  // Varorad's steps play themselves; every other step waits for the player.
  const waits = (i) => {
    while (i < STEPS.length && STEPS[i].bot) i++;
    return i;
  };
  for (let i = waits(0); i < STEPS.length; i = waits(i + 1)) {
    assert.equal(L.shown.length, i + 1, `the lesson waits at step ${i + 1}`);
    L.shown.forEach((st, j) => assert.equal(st, STEPS[j], `step ${j + 1} is the script's row`));
    perform(L.ctl, STEPS[i]);
    await pass(4000);
  }
  assert.equal(L.shown.length, STEPS.length + 1);
  assert.equal(L.shown.at(-1), null, 'the guide is told the lesson is over');
  assert.deepEqual(L.errors(), [], 'no move was refused on the way');

  const g = L.last();
  assert.equal(g.winner, 0);
  assert.equal(g.players[0].hp, 2);
  assert.equal(g.players[1].out, true);
  // a state carries at most the last 60 entries; logTotal counts them all
  for (const m of L.states()) assert.equal(m.game.log.length, Math.min(60, m.game.logTotal));
});

test('the rigged game: draws, the event, the block, the freeze and the camouflage land as the lines say', async () => {
  const L = lesson();
  await runTo(L, STEPS.length - 1);
  perform(L.ctl, STEPS.at(-1));
  await pass(3000);
  // The whole log, pieced together from the tails by logTotal.
  const log = [];
  for (const m of L.states()) {
    const g = m.game;
    const from = g.logTotal - g.log.length;
    g.log.forEach((e, i) => (log[from + i] = e));
  }
  assert.equal(log.length, L.last().logTotal);
  assert.ok(log.every(Boolean), 'no gap between the tails');
  const mine = log.filter((e) => e.k === 'draw' && e.p === 0).map((e) => e.card);
  assert.deepEqual(mine, ['fireball', 'barrier', 'heal', 'coldsnap', 'fireball', 'fireball']);
  const his = log.filter((e) => e.k === 'draw' && e.p === 1);
  assert.equal(his.length, 6);
  assert.ok(his.every((e) => e.card === undefined), 'Varorad’s draws are hidden in the log');
  assert.deepEqual(
    log.filter((e) => e.k === 'event').map((e) => [e.event, e.r]),
    [['meteorveil', 5], ['null', 6]],
  );
  assert.deepEqual(
    log.filter((e) => e.k === 'eventHit').map((e) => [e.p, e.r]),
    [[0, 5], [1, 5]],
  );
  assert.deepEqual(
    log.filter((e) => e.k === 'respond').map((e) => [e.p, e.card]),
    [[0, 'barrier'], [1, 'barrier']],
  );
  assert.deepEqual(log.filter((e) => e.k === 'freeze').map((e) => e.p), [1]);
  assert.deepEqual(log.filter((e) => e.k === 'skip').map((e) => e.p), [1]);
  assert.deepEqual(
    log.filter((e) => e.k === 'dmg').map((e) => [e.p, e.hp]),
    [[1, 2], [0, 2], [0, 1], [1, 1], [1, 0]],
  );
  assert.deepEqual(log.slice(-3).map((e) => e.k), ['dmg', 'out', 'win']);
});

test('Varorad’s open hand and field are shown on every state', async () => {
  const L = lesson();
  await runTo(L, 21); // eventIntro: Varorad's Barrier is on his field
  const g = L.last();
  assert.deepEqual(g.shown[1], { hand: [], field: 'barrier' });
  assert.equal(g.players[1].field, true, 'the view itself keeps the card face-down');
  await runTo(L, 34); // his Camouflage is about to be played
  assert.deepEqual(L.last().shown[1], { hand: ['camouflage', 'fireball'], field: null });
});

test('the Meteor Veil hold: the game waits at the player’s standby until Next', async () => {
  const L = lesson();
  await runTo(L, 21);
  let g = L.last();
  assert.equal(g.round, 5);
  assert.equal(g.turn, 0);
  assert.equal(g.event, 'meteorveil');
  assert.equal(g.players[0].hp, 2, 'the meteor has not fallen yet');
  const before = L.states().length;
  L.ctl.next();
  assert.equal(L.states().length, before + 1, 'Next sends the released state at once');
  g = L.last();
  assert.equal(g.players[0].hp, 1);
  assert.equal(g.phase, 'main');
});

test('the Cold snap: the lesson pauses, then Varorad lets the freeze land and End turn works', async () => {
  const L = lesson();
  await runTo(L, 30);
  assert.equal(L.shown.at(-1).say, 'coldSnap');
  L.ctl.send(actMsg({ type: 'play', id: 7, to: 1 }));
  await pass(0);
  let g = L.last();
  assert.deepEqual(g.pending, { waiting: 1 }, 'Varorad is asked about the Cold snap');
  assert.equal(L.shown.length, 31, 'the next ask waits for his answer');
  // While he thinks, End turn is refused with the current line and nothing changes.
  const n = L.states().length;
  L.ctl.send(actMsg({ type: 'end' }));
  assert.deepEqual(L.sent.at(-1), { t: 'error', m: TUT.en.coldSnap });
  assert.equal(L.states().length, n);
  await pass(1700);
  g = L.last();
  assert.equal(g.pending, null);
  assert.equal(g.players[1].skip, 1);
  assert.equal(L.shown.at(-1).say, 'endTurn');
  L.ctl.send(actMsg({ type: 'end' }));
  await pass(2000);
  assert.equal(L.shown.at(-1).say, 'frozen');
  g = L.last();
  assert.equal(g.turn, 0);
  assert.deepEqual(
    g.log.slice(-3).map((e) => [e.k, e.p]),
    [['turn', 1], ['skip', 1], ['turn', 0]],
  );
});
