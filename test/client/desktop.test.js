// The desktop page's small functions: version order and the time limit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { updNewer, within } from '../../public/client/desktop.js';

test('version comparison: the first differing part of three decides', () => {
  const cases = [
    ['0.3.10', '0.3.9', true],
    ['0.3.9', '0.3.10', false],
    ['0.3', '0.3.0', false],
    ['0.3.0', '0.3', false],
    ['0.4', '0.3.9', true],
    ['1.0.0', '0.99.99', true],
    ['0.3.1', '0.3.1', false],
    ['0.3.1.5', '0.3.1', false], // a fourth part is not read
    ['0.3.x', '0.3.0', false], // a non-numeric part counts as 0
    ['0.3.1', '0.3.x', true],
    ['0.3.1-beta', '0.3.0', false], // "1-beta" is not a number: 0
    ['', '0.0.0', false],
    ['0.1.0', null, true],
    [undefined, '0.0.1', false],
    ['010.0.0', '9.0.0', true],
  ];
  for (const [a, b, want] of cases) assert.equal(updNewer(a, b), want, `${a} newer than ${b}`);
});

test('within settles like the promise, and fails once the time is up', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  assert.equal(await within(Promise.resolve(7), 100), 7);
  await assert.rejects(within(Promise.reject(new Error('own')), 100), /own/);
  // A value that is not a promise settles at once.
  assert.equal(await within(3, 100), 3);

  const never = within(new Promise(() => {}), 5000);
  let settled = null;
  never.then(() => (settled = 'resolved'), (e) => (settled = e.message));
  t.mock.timers.tick(4999);
  await Promise.resolve();
  assert.equal(settled, null);
  t.mock.timers.tick(1);
  await assert.rejects(never, /time-out/);
  assert.equal(settled, 'time-out');

  // An answer after the limit changes nothing.
  let late;
  const slow = within(new Promise((r) => (late = r)), 10);
  t.mock.timers.tick(10);
  late('too late');
  await assert.rejects(slow, /time-out/);
});
