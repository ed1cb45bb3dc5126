// The m:ss clock of the matchmaking line and the away chips, and the deadline bars' arithmetic.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clock, barState } from '../../public/client/notices.js';

test('clock: minutes and two-digit seconds, rounded up, never below 0:00', () => {
  const now = 1_000_000;
  const cases = [
    [61_200, '1:02'],
    [60_000, '1:00'],
    [59_001, '1:00'],
    [1, '0:01'],
    [0, '0:00'],
    [-5_000, '0:00'],
    [600_000, '10:00'],
  ];
  for (const [left, want] of cases) assert.equal(clock(now + left, now), want, `${left} ms left`);
  for (const bad of [NaN, undefined, null, 'soon', Infinity]) assert.equal(clock(bad, now), '0:00', String(bad));
});

test('deadline bars: seconds rounded up, fill capped at 1, low under min(10 s, half the length)', () => {
  const now = 0;
  const cases = [
    // [left, full, text, p, low]
    [60_000, 60_000, '60s', 1, false],
    [10_000, 60_000, '10s', 10_000 / 60_000, false],
    [9_999, 60_000, '10s', 9_999 / 60_000, true],
    [7_500, 15_000, '8s', 0.5, false],
    [7_499, 15_000, '8s', 7_499 / 15_000, true],
    [2_499, 5_000, '3s', 2_499 / 5_000, true],
    [2_500, 5_000, '3s', 0.5, false],
    [-3_000, 60_000, '0s', 0, true],
    [90_000, 60_000, '90s', 1, false],
  ];
  for (const [left, full, text, p, low] of cases) {
    assert.deepEqual(barState(now + left, full, now), { text, p, low }, `${left} of ${full}`);
  }
});
