// The sound set readies what the context builds on first use (each wave's
// table, the first filter) in idle moments after the context is made, then
// makes the nodes the sounds take (the pool) and makes again what they took,
// so the sounds of a batch do not pay for making them; nothing of it is heard.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { makeSfx, POOL } from '../../public/sfx.js';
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
// The output chain's five nodes from its head (the master gain) to the destination.
function chainOf(ctx) {
  const out = [ctx.destination];
  for (let n = ctx.destination; out.length < 6; ) {
    const up = ctx.nodes.find((m) => m.outs.includes(n));
    if (!up) break;
    out.unshift(up);
    n = up;
  }
  return out;
}
const KINDS = { osc: 'osc', src: 'src', filter: 'filter', gain: 'gain' };
// Nodes of each pool kind that are made and not yet taken: neither connected nor started.
function spare(ctx) {
  const out = { osc: 0, src: 0, filter: 0, gain: 0 };
  for (const n of ctx.nodes) if (Object.hasOwn(KINDS, n.kind) && !n.outs.length && !n.started) out[n.kind]++;
  return out;
}

test('after the first tap the output chain, each wave and a filter are made ahead, one per idle moment, then the pool; no source connected or started', () => {
  const sfx = makeSfx(() => false);
  sfx.unlock();
  const [ctx] = audio.contexts;
  assert.deepEqual(ctx.nodes.slice(1), [], 'nothing is made inside the tap itself (beside the destination)');
  assert.equal(idle.length, 1);
  assert.ok(idle[0].opts.timeout > 0, 'a busy page still gets it done');
  const steps = [];
  while (idle.length) {
    assert.ok(idle[0].opts.timeout > 0);
    const before = ctx.nodes.length;
    idle.shift().fn();
    steps.push(ctx.nodes.slice(before).map((n) => (n.kind === 'osc' && steps.length < 6 ? n.type : n.kind)));
  }
  // the chain: master, limiter, boost, half, soft ceiling, into the destination
  assert.deepEqual(steps[0], ['gain', 'compressor', 'gain', 'gain', 'shaper']);
  assert.deepEqual(chainOf(ctx).map((n) => n.kind), ['gain', 'compressor', 'gain', 'gain', 'shaper', 'destination']);
  assert.deepEqual(steps.slice(1, 6), [['sine'], ['triangle'], ['sawtooth'], ['square'], ['filter']]);
  // then the pool, a few nodes an idle moment, until each kind is full
  const pooled = steps.slice(6);
  assert.ok(pooled.length > 1 && pooled.every((s) => s.length > 0 && s.length <= 4), JSON.stringify(pooled.map((s) => s.length)));
  const count = (kind) => pooled.flat().filter((k) => k === kind).length;
  assert.deepEqual({ osc: count('osc'), src: count('src'), filter: count('filter'), gain: count('gain') }, POOL);
  const chainNodes = new Set(chainOf(ctx));
  for (const n of ctx.nodes) {
    if (!chainNodes.has(n)) assert.deepEqual(n.outs, []);
    assert.equal(n.started, undefined);
  }
  // the sounds themselves are as they were, from the pool: every part connected and started
  const mark = ctx.nodes.length;
  const heard = parts(ctx).length;
  sfx.slam();
  sfx.card('meteor');
  assert.equal(ctx.nodes.length, mark, 'the slam and the meteor made no node of their own');
  const p = parts(ctx);
  assert.equal(p.length - heard, 3 + 4);
  assert.ok(p.every((x) => x.start != null && x.stop != null && x.into === chainOf(ctx)[0]));
  // (beside the pool wait the four oscillators and the filter that readied the context)
  const full = { osc: POOL.osc + 4, src: POOL.src, filter: POOL.filter + 1, gain: POOL.gain };
  const left = spare(ctx);
  assert.ok(left.osc < full.osc && left.src < full.src && left.filter < full.filter && left.gain < full.gain, JSON.stringify(left));
  // what the sounds took is made again in the next idle moments, never while they play
  assert.equal(idle.length, 1);
  while (idle.length) idle.shift().fn();
  assert.deepEqual(spare(ctx), full);
});

test('the context is readied once, however many taps and sounds follow', () => {
  const sfx = makeSfx(() => false);
  sfx.unlock();
  sfx.unlock();
  sfx.hit(2);
  sfx.card('barrier');
  assert.ok(runIdle() > 5);
  sfx.unlock();
  sfx.card('mirror');
  runIdle();
  assert.equal(audio.contexts.length, 1);
  // four waves and a filter readied once; beside them only the full pool waits unused
  assert.deepEqual(spare(audio.contexts[0]), { osc: POOL.osc + 4, src: POOL.src, filter: POOL.filter + 1, gain: POOL.gain });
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
  assert.ok(runIdle() > 5);
  assert.deepEqual(spare(audio.contexts[0]), { osc: POOL.osc + 4, src: POOL.src, filter: POOL.filter + 1, gain: POOL.gain });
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
  assert.ok(runIdle() > 5);
  assert.deepEqual(made(ctx).slice(0, 4).map((n) => (n.kind === 'osc' ? n.type : n.kind)), ['sine', 'sawtooth', 'square', 'filter']);
});

test('a pool the context cannot fill stops trying; the sounds make their own nodes', () => {
  const sfx = makeSfx(() => false);
  sfx.unlock();
  const [ctx] = audio.contexts;
  for (let i = 0; i < 5; i++) idle.shift().fn(); // readied
  const real = ctx.createGain.bind(ctx);
  ctx.createGain = () => {
    throw new Error('no more nodes');
  };
  assert.ok(runIdle() >= 1, 'the pool tried');
  ctx.createGain = real;
  assert.equal(idle.length, 0, 'and asks no more idle moments');
  const mark = ctx.nodes.length;
  sfx.card('mirror');
  const p = parts(ctx, mark);
  assert.equal(p.length, 3, 'the mirror’s three tones, each with a gain of its own');
  assert.ok(p.every((x) => x.start != null && x.into));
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
