// The sound set readies what the context builds on first use (each wave's
// table, the first filter) in idle moments after the context is made, so the
// first sounds of a batch do not pay for it; nothing of it is heard.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { makeSfx } from '../../public/sfx.js';
import { installAudio, removeAudio, installFetch, parts } from './fake-audio.js';

let audio;
let idle; // the idle callbacks asked for, in order, with their options

beforeEach(() => {
  audio = installAudio();
  installFetch(() => ({ status: 404 }));
  idle = [];
  globalThis.requestIdleCallback = (fn, opts) => idle.push({ fn, opts });
});
afterEach(() => {
  removeAudio();
  delete globalThis.fetch;
  delete globalThis.requestIdleCallback;
});

/** Runs the idle moments asked for so far, one by one, and those they ask for. */
function runIdle() {
  let n = 0;
  while (idle.length) {
    idle.shift().fn();
    n++;
  }
  return n;
}

const made = (ctx) => ctx.nodes.filter((n) => n.kind === 'osc' || n.kind === 'filter');

test('after the first tap each wave and a filter are made ahead, one per idle moment, never connected or started', () => {
  const sfx = makeSfx(() => false);
  sfx.unlock();
  const [ctx] = audio.contexts;
  assert.deepEqual(made(ctx), [], 'nothing is made inside the tap itself');
  assert.equal(idle.length, 1);
  assert.ok(idle[0].opts.timeout > 0, 'a busy page still gets it done');
  const steps = [];
  while (idle.length) {
    const before = ctx.nodes.length;
    idle.shift().fn();
    steps.push(ctx.nodes.slice(before).map((n) => (n.kind === 'osc' ? n.type : n.kind)));
  }
  assert.deepEqual(steps, [['sine'], ['triangle'], ['sawtooth'], ['square'], ['filter']]);
  for (const n of made(ctx)) {
    assert.deepEqual(n.outs, []);
    assert.equal(n.started, undefined);
  }
  // the sounds themselves are as they were: every part connected and started
  const mark = ctx.nodes.length;
  sfx.card('meteor');
  const p = parts(ctx, mark);
  assert.equal(p.length, 4);
  assert.ok(p.every((x) => x.start != null && x.stop != null));
});

test('the context is readied once, however many taps and sounds follow', () => {
  const sfx = makeSfx(() => false);
  sfx.unlock();
  sfx.unlock();
  sfx.hit(2);
  sfx.card('barrier');
  assert.equal(runIdle(), 5);
  sfx.unlock();
  sfx.card('mirror');
  assert.equal(idle.length, 0);
  assert.equal(audio.contexts.length, 1);
});

test('a muted page makes no context and readies nothing until a sound is allowed', () => {
  let muted = true;
  const sfx = makeSfx(() => muted);
  sfx.unlock();
  sfx.card('meteor');
  assert.equal(audio.contexts.length, 0);
  assert.equal(idle.length, 0);
  muted = false;
  sfx.card('meteor'); // the first sound makes the context
  assert.equal(audio.contexts.length, 1);
  assert.equal(runIdle(), 5);
});

test('a step that fails leaves the others to run and nothing escapes', () => {
  const sfx = makeSfx(() => false);
  sfx.unlock();
  const [ctx] = audio.contexts;
  const real = ctx.createOscillator.bind(ctx);
  let calls = 0;
  ctx.createOscillator = () => {
    if (++calls === 2) throw new Error('no such wave');
    return real();
  };
  assert.equal(runIdle(), 5);
  assert.deepEqual(made(ctx).map((n) => (n.kind === 'osc' ? n.type : n.kind)), ['sine', 'sawtooth', 'square', 'filter']);
});

test('without idle callbacks a short timer stands in on a page, and outside one nothing is made ahead', async () => {
  delete globalThis.requestIdleCallback;
  const sfx = makeSfx(() => false);
  sfx.unlock();
  await new Promise((res) => setTimeout(res, 100));
  assert.deepEqual(made(audio.contexts[0]), [], 'no page, no readying');
  globalThis.document = {};
  try {
    const paged = makeSfx(() => false);
    paged.unlock();
    const ctx = audio.contexts[1];
    const five = new Promise((res) => {
      const real = ctx.createBiquadFilter.bind(ctx);
      ctx.createBiquadFilter = () => (setImmediate(res), real()); // the last step
    });
    await five;
    assert.deepEqual(made(ctx).map((n) => (n.kind === 'osc' ? n.type : n.kind)), ['sine', 'triangle', 'sawtooth', 'square', 'filter']);
  } finally {
    delete globalThis.document;
  }
});
