import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  CARDS, EVENTS, HP, DECK_LIMITS, QUEUE_FORMATS, TEAM_FORMATS, defaultDeck, deckSize, deckProblem, partyFits, rivals,
} from '../../public/game/engine.js';
import { DECK_CASES } from '../../public/game/sim.js';

test('the regular deck: 69 cards of 18 keys, 31 that deal damage, no paid card', () => {
  const d = defaultDeck();
  assert.equal(deckSize(d), 69);
  assert.equal(Object.keys(d).length, 18);
  assert.deepEqual(Object.keys(d), Object.keys(CARDS).filter((k) => CARDS[k].n > 0));
  const by = (f) => Object.keys(d).filter((k) => f(CARDS[k])).reduce((n, k) => n + d[k], 0);
  assert.equal(by((c) => c.type === 'off'), 44);
  assert.equal(by((c) => c.type === 'def'), 12);
  assert.equal(by((c) => c.type === 'util'), 13);
  assert.equal(by((c) => c.dmg), 31);
  assert.deepEqual(Object.keys(CARDS).filter((k) => CARDS[k].paid), ['javelin', 'protection', 'voidshield', 'shout']);
  assert.ok(defaultDeck() !== d, 'a new object each time');
});

test('event table: ten cards, the key "null" is text', () => {
  assert.equal(Object.values(EVENTS).reduce((n, e) => n + e.n, 0), 10);
  assert.equal(EVENTS.null.name, 'Null Event');
  assert.deepEqual(Object.keys(HP), ['2', '3', '4', '5', '6']);
  assert.equal(Object.keys(DECK_LIMITS)[0], 'chrono');
  assert.deepEqual(QUEUE_FORMATS.slice(5), Object.keys(TEAM_FORMATS));
});

test('deckProblem: every rule, in its order, with its text', () => {
  for (const [deck, owned, want] of DECK_CASES) assert.equal(deckProblem(deck, owned), want, JSON.stringify(deck));
});

test('deckProblem never throws: anything but a plain deck is a size problem', () => {
  for (const deck of [null, undefined, 7, 'fireball', true, [], [40], () => 1]) {
    assert.equal(deckProblem(deck), 'a deck needs 40 to 70 cards', String(deck));
  }
  // An odd owned list counts as nothing owned.
  assert.equal(deckProblem({ fireball: 40, javelin: 1 }, null), "Lightning Javelin isn't unlocked");
  assert.equal(deckProblem({ fireball: 40, javelin: 1 }, 'javelin'), "Lightning Javelin isn't unlocked");
  assert.equal(deckProblem(Object.assign(Object.create(null), { fireball: 40 })), null);
});

test('partyFits and rivals', () => {
  const cases = [['2v2', 3, false], ['2v2', 2, true], ['3v3', 3, true], ['3v3', 4, false], ['2v2v2', 2, true], ['2v2v2', 3, false],
    ['4', 4, true], ['4', 5, false], ['2', 2, true], ['6', 3, true], ['7', 1, false], ['constructor', 1, false]];
  for (const [f, n, want] of cases) assert.equal(partyFits(f, n), want, `${f} ${n}`);
  assert.equal(rivals({ team: null }, { team: null }), true);
  assert.equal(rivals({ team: 1 }, { team: 1 }), false);
  assert.equal(rivals({ team: 0 }, { team: 2 }), true);
  assert.equal(rivals({ team: 0 }, { team: 0 }), false);
});
