// The tests' one polling wait: it returns what the condition gave, and a wait
// that never ends fails in its limit, naming the condition and its last value.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { until, eventually, stretch, UNTIL_MS } from './wait.js';

let was;
beforeEach(() => {
  was = process.env.TEST_WAIT_STRETCH;
  process.env.TEST_WAIT_STRETCH = '1';
});
afterEach(() => {
  if (was === undefined) delete process.env.TEST_WAIT_STRETCH;
  else process.env.TEST_WAIT_STRETCH = was;
});

/** Runs `wait()` on mocked timers, ticking `step` ms at a time; gives how it ended and when. */
async function onMockClock(t, wait, step = 25) {
  t.mock.timers.enable({ apis: ['setTimeout', 'Date'], now: 0 });
  let end = null;
  wait().then(
    (value) => (end = { value, at: Date.now() }),
    (error) => (end = { error, at: Date.now() }),
  );
  // a bound of this loop's own, far past any limit under test
  for (let i = 0; end == null && i < 200_000; i++) {
    await new Promise(setImmediate);
    if (end == null) t.mock.timers.tick(step);
  }
  assert.ok(end, 'the wait never ended');
  return end;
}

test('until returns the first value that passes, polling until then', async () => {
  let calls = 0;
  assert.deepEqual(await until(() => (++calls >= 3 ? { seat: 2 } : null), { step: 1 }), { seat: 2 });
  assert.equal(calls, 3);
  // with `ok`, the value itself is returned, falsy or not
  let n = 5;
  assert.equal(await until(() => --n, { ok: (v) => v === 0, step: 1 }), 0);
  // a condition that throws fails the wait at once
  await assert.rejects(until(() => { throw new Error('gone'); }), /gone/);
});

test('a condition that never holds fails after the default limit, with its name and its last value', async (t) => {
  assert.equal(UNTIL_MS, 30_000);
  let tries = 0;
  const end = await onMockClock(t, () => until(() => ({ door: 'shut', tries: ++tries }), { ok: (v) => v.door === 'open' }));
  assert.ok(end.error, 'the wait failed');
  assert.ok(end.at > UNTIL_MS && end.at <= UNTIL_MS + 50, `failed at ${end.at} ms`);
  assert.match(end.error.message, /^until \(\) => \(\{ door: 'shut', tries: \+\+tries \}\): not met in 30\.0 s; last value: \{ door: 'shut', tries: \d+ \}$/);
  // a long wait looks less often as it lasts: 25 ms apart throughout would be 1200 looks
  assert.ok(tries > 20 && tries < 250, `${tries} looks in 30 s`);
});

test('a named wait says its name; its own limit and the load stretch it', async (t) => {
  process.env.TEST_WAIT_STRETCH = '3';
  const end = await onMockClock(t, () => until(() => 0, { ms: 1000, what: 'the seat is free' }));
  assert.ok(end.at > 3000 && end.at <= 3050, `failed at ${end.at} ms`);
  assert.equal(end.error.message, 'until the seat is free: not met in 3.0 s; last value: 0');
});

test('stretch: 1 on an idle machine, never more than 8 times', () => {
  delete process.env.TEST_WAIT_STRETCH;
  const s = stretch();
  assert.ok(s >= 1 && s <= 8, String(s));
});

test('eventually returns once the check stops throwing, else throws its last error', async (t) => {
  let n = 0;
  assert.equal(await eventually(() => { if (++n < 3) throw new Error('not yet'); return n; }), 3);
  const end = await onMockClock(t, () => eventually(() => assert.equal(1 + 1, 3), 500), 20);
  assert.ok(end.at > 500 && end.at <= 540, `failed at ${end.at} ms`);
  assert.match(end.error.message, /2 !== 3/);
});
