import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deckProblem } from '../../public/game/engine.js';
import { WEEKLY_DECKS, weeklyDeck } from '../../public/game/weekly.js';

test('weekly decks are legal, named and distinct', () => {
  assert.ok(WEEKLY_DECKS.length >= 5);
  assert.equal(new Set(WEEKLY_DECKS.map(d => d.name)).size, WEEKLY_DECKS.length);
  for (const d of WEEKLY_DECKS) assert.equal(deckProblem(d.cards, ['javelin']), null, d.name);
});

test('the weekly deck turns on Monday 00:00 Thai time and is handed out as a copy', () => {
  const monday = Date.parse('2026-11-08T17:00:00Z');
  assert.notEqual(weeklyDeck(monday - 1).name, weeklyDeck(monday).name);
  assert.equal(weeklyDeck(monday).name, weeklyDeck(monday + 6 * 86400000).name);
  const d = weeklyDeck(monday);
  d.cards.fireball = 0;
  assert.notEqual(weeklyDeck(monday).cards.fireball, 0);
  const seen = new Set();
  for (let k = 0; k < WEEKLY_DECKS.length; k++) seen.add(weeklyDeck(monday + k * 7 * 86400000).name);
  assert.equal(seen.size, WEEKLY_DECKS.length, 'every deck comes round');
});
