import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DAILY, track, thaiDay, dayKey, thisWeek, gameStats } from '../../public/game/quests.js';

test('daily ladder pays its seven amounts', () => {
  assert.deepEqual(DAILY, [10, 15, 20, 25, 30, 40, 75]);
});

test('the Thai day turns at 17:00 UTC', () => {
  const turn = Date.parse('2026-11-01T17:00:00Z');
  assert.equal(thaiDay(turn), 1036);
  assert.equal(thaiDay(turn - 1), 1035);
  assert.equal(thaiDay(Date.parse('2024-01-01T00:00:00+07:00')), 0);
  assert.equal(thaiDay(Date.parse('2024-01-01T00:00:00+07:00') - 1), -1);
});

test('dayKey names the date of a day number', () => {
  assert.equal(dayKey(0), '2024-01-01');
  assert.equal(dayKey(1036), '2026-11-02');
  assert.equal(dayKey(-1), '2023-12-31');
});

test('thisWeek on an even week', () => {
  const w = thisWeek(Date.parse('2026-11-02T05:00:00Z'));
  assert.equal(w.n, 148);
  assert.equal(w.key, '2026-11-02');
  assert.equal(w.ends, Date.parse('2026-11-08T17:00:00Z'));
  assert.deepEqual([w.steps[3], w.steps[5], w.steps[8]], [
    { stat: 'snipes', at: 1, pay: 30 },
    { stat: 'mp', at: 1, pay: 35 },
    { stat: 'utils', at: 4, pay: 35 },
  ]);
});

test('the week changes on Monday 00:00 Thai time, and so does the parity', () => {
  const end = Date.parse('2026-11-08T17:00:00Z');
  assert.equal(thisWeek(end - 1).n, 148);
  const next = thisWeek(end);
  assert.equal(next.n, 149);
  assert.equal(next.key, '2026-11-09');
  assert.deepEqual([next.steps[3], next.steps[5], next.steps[8]], [
    { stat: 'utils', at: 3, pay: 30 },
    { stat: 'teamWins', at: 1, pay: 35 },
    { stat: 'snipes', at: 2, pay: 35 },
  ]);
});

test('a week has twelve steps paying 495 either way, and tracks are fresh copies', () => {
  for (const week of [0, 1, -1, 148, 149]) {
    const steps = track(week);
    assert.equal(steps.length, 12);
    assert.equal(steps.reduce((n, s) => n + s.pay, 0), 495);
    assert.deepEqual(steps[11], { stat: 'games', at: 5, pay: 150 });
  }
  assert.equal(track(-1)[3].stat, 'utils');
  track(0)[0].at = 99;
  assert.equal(track(0)[0].at, 2);
});

const game = (log, teams = false) => ({ teams, log });

test('gameStats of a plain bot-game loss', () => {
  assert.deepEqual(gameStats(game([]), 0, { won: false, match: null }),
    { games: 1, mp: 0, wins: 0, teamWins: 0, attacks: 0, utils: 0, snipes: 0 });
});

test('gameStats counts seat 0 entries, and only the asked seat', () => {
  const log = [
    { k: 'turn', p: 0, round: 2 },
    { k: 'play', p: 0, card: 'fireball', to: 1 },
    { k: 'play', p: 0, card: 'snipe', to: 1 },
    { k: 'sniped', p: 0, from: 1, card: 'heal' },
    { k: 'play', p: 0, card: 'javelin', to: 1, forced: true },
    { k: 'play', p: 0, card: 'heal', to: 0 },
    { k: 'play', p: 1, card: 'secondwind' },
    { k: 'play', p: 1, card: 'meteor', to: 0 },
    { k: 'respond', p: 0, card: 'snipe' },
    { k: 'respond', p: 1, card: 'snipe', recounter: true },
    { k: 'respond', p: 0, card: 'barrier' },
    { k: 'play', p: 0, card: 'constructor' },
    { k: 'dmg', p: 0, n: 1, hp: 9, by: 1 },
  ];
  assert.deepEqual(gameStats(game(log), 0, { won: true, match: { started: true } }),
    { games: 1, mp: 1, wins: 1, teamWins: 0, attacks: 3, utils: 1, snipes: 2 });
  assert.deepEqual(gameStats(game(log), 1, { won: false, match: null }),
    { games: 1, mp: 0, wins: 0, teamWins: 0, attacks: 1, utils: 1, snipes: 1 });
});

test('a team win counts teamWins', () => {
  assert.equal(gameStats(game([], true), 2, { won: true, match: {} }).teamWins, 1);
  assert.equal(gameStats(game([], true), 2, { won: false, match: {} }).teamWins, 0);
});

test('gameStats on real engine logs: a countered cancel and a Snipe from the hand', async () => {
  const { act } = await import('../../public/game/engine.js');
  const { table, give, giveAs } = await import('../../public/game/position.js');
  const s = table();
  give(s, 1, 'snipe', 'field');
  giveAs(s, 0, 'snipe');
  assert.equal(act(s, 0, { type: 'play', id: give(s, 0, 'fireball'), to: 2 }), null);
  assert.equal(act(s, 1, { type: 'respond', use: true }), null);
  assert.equal(act(s, 0, { type: 'respond', use: true }), null);
  assert.equal(gameStats(s, 1, {}).snipes, 1, 'the canceller');
  assert.equal(gameStats(s, 0, {}).snipes, 1, 'the caster who countered');
  give(s, 2, 'heal');
  assert.equal(act(s, 0, { type: 'play', id: give(s, 0, 'snipe'), to: 2 }), null);
  const st = gameStats(s, 0, { won: false, match: null });
  assert.deepEqual([st.attacks, st.snipes, st.utils], [2, 2, 0]);
});
