// The loader of what the title does not need: each part loads once however
// many ask, a failed load is tried again after a wait and on the next need, what arrived is
// announced once, and the warm-up waits for a frame and then for idle time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { until } from '../wait.js';
import { startParts, part, need, warmParts, partFailed, ACTS } from '../../public/client/parts.js';

/** A load that resolves or fails when the test says, counting its calls. */
function manual() {
  const load = () => {
    load.calls++;
    return new Promise((resolve, reject) => Object.assign(load, { resolve, reject }));
  };
  load.calls = 0;
  return load;
}

test('a part loads once for every need at the same time, and reads as there only once it has arrived', async () => {
  const load = manual();
  const arrived = [];
  startParts({ once: load }, (name) => arrived.push([name, part(name)]));
  assert.equal(part('once'), null);
  const a = need('once');
  const b = need('once');
  assert.equal(load.calls, 1);
  assert.equal(part('once'), null, 'not there while on its way');
  load.resolve({ draw: 'x' });
  assert.deepEqual(await a, { draw: 'x' });
  assert.equal(await b, await a);
  assert.deepEqual(arrived, [['once', { draw: 'x' }]], 'announced once, already readable');
  await need('once');
  assert.equal(load.calls, 1, 'a later need finds it there');
});

test('a failed load is tried again after each wait; when the last try fails too the part counts as failed until the next need', async () => {
  const load = manual();
  const arrived = [];
  startParts({ flaky: load }, (name) => arrived.push([name, partFailed(name)]), [0, 0]);
  // the retries wait on timers of 0 ms
  const tried = (n) => until(() => load.calls, { ok: (c) => c === n, step: 1, what: `${n} loads tried` });
  const first = need('flaky');
  // three tries: the first and one after each wait
  for (const n of [1, 2, 3]) {
    await tried(n);
    assert.equal(partFailed('flaky'), false, 'not failed while it still tries');
    load.reject(new Error('line dropped'));
  }
  await assert.rejects(first, /line dropped/);
  assert.equal(load.calls, 3);
  assert.equal(part('flaky'), null);
  assert.deepEqual(arrived, [['flaky', true]], 'given up: the waiting screen is told');
  // the next need (Try again) starts afresh, and a try that works ends the failure
  const second = need('flaky');
  assert.equal(partFailed('flaky'), false);
  await tried(4);
  load.reject(new Error('line dropped'));
  await tried(5);
  load.resolve('ok');
  assert.equal(await second, 'ok');
  assert.deepEqual(arrived, [['flaky', true], ['flaky', false]]);
});

test('a part waiting on one that gave up fails at once: one series of tries, not one for each part that needs it', async () => {
  const dep = manual();
  const arrived = [];
  startParts({ sheetlike: dep, cardlike: () => need('sheetlike'), roomlike: () => need('cardlike') }, (name) => arrived.push([name, partFailed(name)]), [0, 0]);
  const room = need('roomlike');
  for (const n of [1, 2, 3]) {
    await until(() => dep.calls === n);
    dep.reject(new Error('line dropped'));
  }
  await assert.rejects(room, /line dropped/);
  assert.equal(dep.calls, 3, 'the sheet was asked for once per try of its own series');
  assert.deepEqual(arrived, [['sheetlike', true], ['cardlike', true], ['roomlike', true]], 'each waiting screen is told at once');
  // Try again on the room starts the whole chain afresh
  const again = need('roomlike');
  await until(() => dep.calls === 4);
  dep.resolve('sheet');
  assert.equal(await again, 'sheet');
});

test('Try again on a failed screen asks for its part again and redraws the note at once', async () => {
  const load = manual();
  const arrived = [];
  startParts({ again: load }, (name) => arrived.push([name, partFailed(name)]), []);
  const first = need('again');
  load.reject(new Error('line dropped'));
  await assert.rejects(first);
  ACTS.partRetry(/** @type {any} */ ({ dataset: { part: 'again' } }));
  assert.equal(load.calls, 2);
  assert.deepEqual(arrived, [['again', true], ['again', false]], 'redrawn as loading');
  load.resolve('there');
  assert.equal(await need('again'), 'there');
  // a name that is no part does nothing
  ACTS.partRetry(/** @type {any} */ ({ dataset: { part: '__proto__' } }));
  assert.equal(arrived.length, 3);
});

test('an unknown part and a load that is not a function are refused', async () => {
  await assert.rejects(need('nothing-of-that-name'), /no part named nothing-of-that-name/);
  assert.throws(() => startParts({ bad: /** @type {any} */ ('import') }, () => {}), /bad is not a load/);
});

test('the warm-up starts once the first frame is drawn, loads the parts it is told first at once, then one part per idle slot; without idle callbacks a timer stands in', async () => {
  for (const idleKind of ['idle', 'timer']) {
    const frames = [];
    const timers = [];
    const idles = [];
    const win = {
      requestAnimationFrame: (f) => frames.push(f),
      setTimeout: (f, ms) => timers.push([f, ms]),
      ...(idleKind === 'idle' ? { requestIdleCallback: (f, o) => idles.push([f, o]) } : {}),
    };
    const loads = { [`w1-${idleKind}`]: manual(), [`w2-${idleKind}`]: manual(), [`w0-${idleKind}`]: manual() };
    startParts(loads, () => {}, []); // a failed load gives up at once
    const [one, two, zero] = Object.values(loads);
    warmParts(win, [`w0-${idleKind}`]);
    assert.equal(frames.length, 1, 'nothing before the first frame');
    frames.shift()();
    // the next frame's callback comes once the first is drawn, then one task more
    assert.equal(frames.length, 1);
    assert.deepEqual(timers, []);
    frames.shift()();
    assert.deepEqual(timers.map(([, ms]) => ms), [0]);
    assert.equal(zero.calls, 0);
    timers.shift()[0]();
    assert.equal(zero.calls, 1, 'the part asked for first comes at once, without an idle slot');
    assert.equal(one.calls, 0);
    zero.resolve('z');
    const slot = () => (idleKind === 'idle' ? idles.shift()[0] : timers.shift()[0]);
    if (idleKind === 'idle') assert.equal(typeof idles[0][1].timeout, 'number', 'a part is not put off forever');
    // earlier parts of the table (from other tests) are there already and pass at once
    while (one.calls === 0) {
      slot()();
      await new Promise((r) => setImmediate(r));
    }
    assert.equal(two.calls, 0, 'one part per slot');
    one.resolve('a');
    await new Promise((r) => setImmediate(r));
    slot()();
    assert.equal(two.calls, 1);
    if (idleKind === 'idle') {
      two.resolve('b');
      await new Promise((r) => setImmediate(r));
      assert.equal(part(`w2-${idleKind}`), 'b');
    } else {
      two.reject(new Error('offline'));
      await new Promise((r) => setImmediate(r));
      assert.equal(part(`w2-${idleKind}`), null, 'a failed warm load is left to the first need');
      // and ends the warm-up: the next part would ask again for what failed, and the screen saying so would go back to loading
      assert.deepEqual(timers, [], 'no slot asked for after a failure');
    }
  }
});
