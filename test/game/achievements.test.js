import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PAID_CARDS, ACHIEVEMENTS, achievedIds } from '../../public/game/achievements.js';

test('paid cards come from the card table, in its order', () => {
  assert.deepEqual(PAID_CARDS, ['javelin', 'protection', 'voidshield', 'shout']);
});

test('nine achievements in order, collector goal follows the paid cards', () => {
  assert.deepEqual(ACHIEVEMENTS.map(a => a[0]),
    ['ready', 'firstWin', 'firstBuy', 'regular', 'champion', 'collector', 'fortune', 'veteran', 'legend']);
  assert.equal(ACHIEVEMENTS.find(a => a[0] === 'collector')[2], PAID_CARDS.length);
});

test('a new account has none; a missing or broken record has none', () => {
  assert.deepEqual(achievedIds({ games: 0, wins: 0, earned: 0, owned: [], tutorial: false }), []);
  assert.deepEqual(achievedIds({}), []);
  assert.deepEqual(achievedIds(null), []);
  assert.deepEqual(achievedIds({ owned: 'javelin', wins: 'lots' }), []);
});

test('each achievement just below and at its goal', () => {
  const cases = [
    ['ready', { tutorial: false }, { tutorial: true }],
    ['firstWin', { wins: 0 }, { wins: 1 }],
    ['firstBuy', { owned: ['emote.crystal'] }, { owned: ['emote.crystal', 'javelin'] }],
    ['regular', { games: 49 }, { games: 50 }],
    ['collector', { owned: ['javelin', 'protection', 'voidshield', 'voidshield'] },
      { owned: ['javelin', 'protection', 'voidshield', 'shout'] }],
    ['fortune', { earned: 999 }, { earned: 1000 }],
    ['veteran', { games: 199 }, { games: 200 }],
    ['legend', { wins: 99 }, { wins: 100 }],
  ];
  for (const [id, below, at] of cases) {
    assert.ok(!achievedIds(below).includes(id), `${id} below its goal`);
    assert.ok(achievedIds(at).includes(id), `${id} at its goal`);
  }
  assert.deepEqual(achievedIds({ wins: 100, games: 200 }),
    ['firstWin', 'regular', 'champion', 'veteran', 'legend']);
});

test('a cosmetic bought in the shop counts as a purchase', () => {
  assert.deepEqual(achievedIds({ owned: ['back.red'] }), ['firstBuy']);
});

test('values that are no numbers count as 0 and never throw', () => {
  const nasty = JSON.parse('{"wins": {"toString": 5, "valueOf": 1}, "games": "300", "earned": [5000], "owned": [{"x": 1}, null]}');
  assert.deepEqual(achievedIds(nasty), []);
});
