import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fuzz } from './fuzzer.js';

test('random legal and hostile moves never break the engine\'s promises', () => {
  const r = fuzz({ games: 2000, seed: 20261212 });
  assert.deepEqual(r.findings, []);
  assert.equal(r.games, 2000);
  assert.ok(r.wins > r.games * 0.9, `${r.wins} of ${r.games} games finished`);
  assert.ok(r.accepted > 0 && r.refused > 0 && r.prompts > 0);
});
