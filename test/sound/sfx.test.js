// The sound set against a recording Web Audio stand-in: the output chain,
// every recipe as scheduled on the audio clock, mute, the samples' loading and
// gains, and the plinks of landing crystals.
import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { makeSfx, PLINKS, SECRET_ODDS, SFX_REST_MS } from '../../public/sfx.js';
import { installAudio, removeAudio, installFetch, settle, parts, FakeBuffer } from './fake-audio.js';

const NOW = 10; // the audio clock when a sound is asked for
const realRandom = Math.random;
let audio;
let fetched;

beforeEach(() => {
  audio = installAudio();
  fetched = installFetch(() => ({ status: 404 }));
  let seed = 7;
  Math.random = () => ((seed = (seed * 16807) % 2147483647) - 1) / 2147483646;
});
afterEach(() => {
  Math.random = realRandom;
  removeAudio();
  delete globalThis.fetch;
});

// ── What the recipes say, written out part by part ──────────────────────────

const T = (f, len, o = {}) => ({ kind: 'tone', f, len, wave: o.wave ?? 'sine', gain: o.gain ?? 0.2, at: o.at ?? 0, to: o.to });
const N = (len, o = {}) => ({
  kind: 'noise', len, type: o.type ?? 'bandpass', f: o.f ?? 1000, to: o.to, q: o.q ?? 1,
  gain: o.gain ?? 0.2, at: o.at ?? 0, swell: Boolean(o.swell),
});
const HP = 'highpass';
const LP = 'lowpass';
const TRI = 'triangle';
const SAW = 'sawtooth';
const SQ = 'square';
const boom = (at) => [T(120, 0.5, { gain: 0.55, at, to: 32 }), N(0.45, { type: LP, f: 1400, to: 90, gain: 0.5, at })];
const tinkles = (n, at, gain = 0.08) => Array.from({ length: n }, (_, i) => ({ kind: 'tinkle', gain, at: at + 0.035 * i }));
const gem = (f, at, gain) => [T(f, 0.35, { wave: TRI, gain, at }), T(2.01 * f, 0.25, { gain: 0.45 * gain, at }), T(3.98 * f, 0.12, { gain: 0.2 * gain, at })];
const notes = (list, step, len, o = {}) => list.map((f, i) => T(f, len, { ...o, at: (o.at ?? 0) + step * i }));
const range = (n) => Array.from({ length: n }, (_, i) => i);
const barrier = [T(523, 0.55, { wave: TRI, gain: 0.16 }), T(1046, 0.55, { wave: TRI, gain: 0.08 }),
  T(1568, 0.55, { wave: TRI, gain: 0.16 / 3 }), N(0.5, { type: HP, f: 5000, gain: 0.05, swell: true })];

const CARDS = [
  ['fireball', 1, [N(0.42, { f: 500, to: 1800, q: 2, gain: 0.2, swell: true }), ...boom(0.4)]],
  ['meteor', 1, [N(0.42, { f: 350, to: 1300, q: 2, gain: 0.25, swell: true }), T(420, 0.4, { wave: TRI, to: 110, gain: 0.1 }), ...boom(0.4)]],
  ['coldsnap', 1, [N(0.25, { type: HP, f: 2500, gain: 0.08, swell: true }), N(0.05, { type: HP, f: 3000, gain: 0.35, at: 0.25 }),
    T(1800, 0.2, { to: 700, gain: 0.1, at: 0.25 }), ...tinkles(7, 0.52)]],
  ['iceblast', 1, [N(0.25, { f: 700, to: 2600, gain: 0.16, swell: true }), N(0.06, { type: HP, f: 2000, gain: 0.45, at: 0.25 }),
    T(90, 0.3, { to: 45, gain: 0.35, at: 0.25 }), ...tinkles(10, 0.5, 0.1)]],
  ['spellstrike', 1.6, [T(110, 0.29, { wave: SAW, to: 880, gain: 0.12 }), T(220, 0.29, { wave: SQ, to: 1760, gain: 0.04 }),
    T(1100, 0.45, { wave: SAW, to: 160, gain: 0.22, at: 0.29 }), T(740, 0.45, { wave: SQ, to: 110, gain: 0.1, at: 0.29 }),
    N(0.45, { f: 3000, to: 500, q: 0.7, gain: 0.25, at: 0.29 })]],
  ['steal', 2, [N(0.18, { f: 800, to: 4000, q: 2, gain: 0.2, swell: true }), ...notes([988, 1319], 0.08, 0.16, { wave: TRI, gain: 0.14, at: 0.17 })]],
  ['arrowrain', 1.8, range(9).flatMap((i) => [N(0.17, { f: 3400, to: 900, q: 3, gain: 0.09, at: 0.062 * i }),
    N(0.03, { type: LP, f: 2200, gain: 0.2, at: 0.062 * i + 0.17 }), T(240, 0.07, { wave: TRI, to: 110, gain: 0.17, at: 0.062 * i + 0.17 })])],
  ['javelin', 1, [N(0.3, { f: 900, to: 3600, q: 2, gain: 0.28, at: 0.24 }), N(0.05, { type: HP, f: 1500, gain: 0.45, at: 0.56 }),
    T(150, 0.26, { wave: TRI, to: 60, gain: 0.5, at: 0.56 }), T(1400, 0.2, { wave: SAW, to: 500, gain: 0.06, at: 0.56 })]],
  ['snipe', 1, [N(0.05, { type: HP, f: 1500, gain: 0.55 }), T(900, 0.07, { wave: SQ, to: 140, gain: 0.16 }), T(2600, 0.2, { to: 1300, gain: 0.06, at: 0.14 })]],
  ['protection', 2.2, barrier],
  ['voidshield', 2.2, [...notes([392, 587, 784], 0.08, 0.7, { wave: TRI, gain: 0.12 }), N(0.6, { type: HP, f: 3000, gain: 0.04, swell: true })]],
  ['barrier', 2.2, barrier],
  ['freezecharm', 2.4, [...notes([1319, 1760, 2637], 0.07, 0.5, { gain: 0.11 }), N(0.3, { type: HP, f: 6000, gain: 0.04 })]],
  ['ensnare', 1, [N(0.1, { type: LP, f: 1400, gain: 0.4 }), T(90, 0.16, { wave: TRI, to: 50, gain: 0.3 }),
    N(0.5, { f: 400, to: 1800, q: 1.5, gain: 0.2, swell: true }), T(120, 0.6, { wave: SAW, to: 240, gain: 0.06 }),
    N(0.14, { f: 900, to: 3800, q: 2, gain: 0.32, at: 0.62 }), ...boom(0.75), N(0.26, { type: LP, f: 700, to: 200, gain: 0.14, at: 0.98 })]],
  ['mirror', 2.6, [T(800, 0.35, { to: 3200, gain: 0.13 }), ...notes([2093, 3136], 0.11, 0.45, { gain: 0.08, at: 0.12 })]],
  ['heal', 2.4, notes([523, 659, 784, 1047], 0.09, 0.32, { wave: TRI, gain: 0.13 })],
  ['blessing', 2.4, [...notes([392, 523, 659, 784, 1047, 1319], 0.08, 0.55, { wave: TRI, gain: 0.11 }), N(0.8, { type: HP, f: 5000, gain: 0.04, swell: true })]],
  ['chrono', 2, [...range(12).map((i) => T(i % 2 ? 1500 : 1000, 0.04, { wave: SQ, gain: 0.07, at: 0.16 * i })),
    T(1400, 1.95, { to: 90, gain: 0.1 }), N(1.95, { f: 3500, to: 300, q: 2, gain: 0.14 })]],
  ['reckless', 1.6, [T(160, 0.4, { wave: SAW, to: 60, gain: 0.14 }), ...notes([233, 220], 0.14, 0.3, { wave: TRI, gain: 0.11 })]],
  ['camouflage', 2, [N(0.55, { f: 2500, to: 300, q: 0.8, gain: 0.14 }), T(660, 0.45, { to: 330, gain: 0.05 })]],
  ['secondwind', 2.6, [N(0.45, { f: 400, to: 3500, q: 1.5, gain: 0.17, swell: true }), ...notes([659, 880], 0.1, 0.25, { gain: 0.09, at: 0.25 })]],
];

const hitOf = (b) => [T(130, 0.22 + 0.05 * b, { to: 42, gain: 0.35 + 0.1 * b }), N(0.14, { type: LP, f: 1300, to: 300, gain: 0.3 + 0.06 * b }),
  T(190, 0.12, { wave: SAW, to: 90, gain: 0.1, at: 0.02 })];

const OTHERS = [
  ['fall()', (s) => s.fall(), 1, CARDS[1][2]],
  ['absorb(false)', (s) => s.absorb(false), 1.6, [T(1760, 0.09, { wave: TRI, gain: 0.14 }), T(2640, 0.12, { gain: 0.08, at: 0.02 })]],
  ['absorb(true)', (s) => s.absorb(true), 2, [T(1760, 0.09, { wave: TRI, gain: 0.14 }), T(2640, 0.12, { gain: 0.08, at: 0.02 }),
    N(0.22, { type: HP, f: 3200, gain: 0.2, at: 0.03 })]],
  ['lightning()', (s) => s.lightning(), 1.6, [N(0.05, { type: HP, f: 2500, gain: 0.5, at: 0.09 }), ...boom(0.09),
    ...range(6).map((i) => N(0.05, { type: HP, f: 3000 + 300 * i, gain: 0.14, at: 0.14 + 0.07 * i }))]],
  ['ricochet()', (s) => s.ricochet(), 1, [T(2400, 0.2, { to: 900, gain: 0.2 }), N(0.3, { f: 900, to: 2500, q: 2, gain: 0.15, swell: true }), ...boom(0.34)]],
  ['shout()', (s) => s.shout(), 1, [N(0.06, { type: HP, f: 2600, gain: 0.4 }), ...boom(0.04), T(180, 0.4, { wave: SAW, to: 360, gain: 0.07, at: 0.1 })]],
  ['slam()', (s) => s.slam(), 1, [...boom(0), N(0.16, { f: 3200, to: 700, gain: 0.18 })]],
  ['play()', (s) => s.play(), 3, [N(0.09, { f: 1800, to: 4200, gain: 0.1 })]],
  ['draw() before its samples', (s) => s.draw(), 2.5, [N(0.14, { f: 2500, to: 900, gain: 0.12 }), T(620, 0.06, { wave: TRI, gain: 0.05, at: 0.1 })]],
  ['form()', (s) => s.form(), 2.5, [...tinkles(8, 0, 0.05), T(880, 0.25, { to: 1760, gain: 0.07, at: 0.3 })]],
  ['shatter()', (s) => s.shatter(), 1, [N(0.1, { type: HP, f: 2500, gain: 0.25 }), ...tinkles(9, 0.04)]],
  ['hit()', (s) => s.hit(), 1, hitOf(1)],
  ['hit(2)', (s) => s.hit(2), 1, hitOf(2)],
  ['hit(3)', (s) => s.hit(3), 1, hitOf(3)],
  ['hit(5), as heavy as hit(3)', (s) => s.hit(5), 1, hitOf(3)],
  ['chat() before its samples', (s) => s.chat(), 1.6, [T(880, 0.07, { wave: TRI, gain: 0.12 }), T(1175, 0.1, { wave: TRI, gain: 0.1, at: 0.07 })]],
  ['emote() before its samples', (s) => s.emote(), 1.8, [T(320, 0.16, { to: 960, gain: 0.16 }), N(0.05, { f: 2400, q: 2, gain: 0.06, at: 0.12 }),
    T(1320, 0.09, { wave: TRI, gain: 0.07, at: 0.15 })]],
  ['alert()', (s) => s.alert(), 2, [T(330, 0.12, { wave: SQ, gain: 0.1 }), T(220, 0.16, { wave: SQ, gain: 0.1, at: 0.12 })]],
  ['flip()', (s) => s.flip(), 2.2, [N(0.3, { f: 500, to: 1500, q: 2, gain: 0.12 }), T(450, 0.3, { gain: 0.1, at: 0.1 })]],
  ['turn() before its samples', (s) => s.turn(), 1.6, [T(660, 0.12, { wave: TRI, gain: 0.18 }), T(880, 0.18, { wave: TRI, gain: 0.18, at: 0.11 })]],
  ['win()', (s) => s.win(), 1.6, notes([523, 659, 784, 1047], 0.12, 0.4, { wave: TRI, gain: 0.18 })],
  ['crystalBurst()', (s) => s.crystalBurst(), 1, [N(0.3, { type: HP, f: 4500, gain: 0.09 }), ...gem(1047, 0, 0.12), ...gem(1319, 0.05, 0.12), ...gem(1568, 0.1, 0.12)]],
  ['crystalLand()', (s) => s.crystalLand(), 1, gem(2093, 0, 0.07)],
  ['crystalDone()', (s) => s.crystalDone(), 1, [...gem(1568, 0, 0.11), ...gem(2093, 0.05, 0.11), ...gem(2637, 0.1, 0.11), ...gem(3136, 0.15, 0.11)]],
  ['button() before its sample', (s) => s.button(), 1, []],
];

// ── Reading the recording back ──────────────────────────────────────────────

const near = (a, b) => a !== undefined && b !== undefined && Math.abs(a - b) < 1e-9;
const glideOk = (got, want, t, len) => (want === undefined ? got.to === undefined : near(got.to, want) && near(got.glideEnd, t + len));

// Whether one recorded part is what the recipe asks for at level L.
function fits(got, want, L, master, noiseBuf) {
  const t = NOW + want.at;
  if (!near(got.at, t) || !near(got.envStart, t) || !near(got.peak, want.gain * L) || got.into !== master) return false;
  if (!(got.floor[0] === 0.0001 && got.floor[1] === 0.0001)) return false;
  if (want.kind === 'tinkle') {
    const len = got.end - t;
    return got.kind === 'tone' && got.wave === 'sine' && got.to === undefined && got.f >= 2200 && got.f <= 5200 &&
      len >= 0.09 - 1e-9 && len <= 0.21 + 1e-9 && near(got.rise, Math.min(0.01, len / 4)) && near(got.stop, t + len + 0.02);
  }
  if (got.kind !== want.kind || !near(got.f, want.f) || !glideOk(got, want.to, t, want.len)) return false;
  if (!near(got.end, t + want.len) || !near(got.stop, t + want.len + 0.02) || !near(got.start, t)) return false;
  if (want.kind === 'tone') return got.wave === want.wave && near(got.rise, Math.min(0.01, want.len / 4));
  return got.type === want.type && near(got.q, want.q) && got.node.buffer === noiseBuf &&
    near(got.rise, want.swell ? 0.7 * want.len : 0.005) && got.offset >= 0 && got.offset < 0.5;
}

function describe(p) {
  return JSON.stringify(p, (k, v) => (k === 'node' || k === 'into' ? undefined : typeof v === 'number' ? Math.round(v * 1e4) / 1e4 : v));
}

function expectParts(ctx, want, L, from = ctx.mark ?? 0) {
  const got = parts(ctx, from);
  const master = chainOf(ctx).master;
  const noiseBuf = got.find((p) => p.kind === 'noise')?.node.buffer;
  const left = [...got];
  // exact parts first, then the randomly pitched tinkles
  for (const w of [...want.filter((w) => w.kind !== 'tinkle'), ...want.filter((w) => w.kind === 'tinkle')]) {
    const i = left.findIndex((g) => fits(g, w, L, master, noiseBuf));
    assert.ok(i >= 0, `missing ${describe(w)} at level ${L}; scheduled:\n${got.map(describe).join('\n')}`);
    left.splice(i, 1);
  }
  assert.deepEqual(left.map(describe), [], 'parts the recipe does not have');
}

// The chain from the destination back: master → limiter → boost → half → ceiling.
function chainOf(ctx) {
  const into = (n) => ctx.nodes.filter((m) => m.outs.includes(n));
  const [ceiling] = into(ctx.destination);
  const [half] = into(ceiling);
  const [boost] = into(half);
  const [limiter] = into(boost);
  const [master] = into(limiter);
  return { ceiling, half, boost, limiter, master };
}

function fresh(opts = {}) {
  const sfx = makeSfx(opts.muted ?? (() => false), opts.volume);
  return sfx;
}
const ctxOf = () => audio.contexts.at(-1);

// ── The tests ───────────────────────────────────────────────────────────────

test('the output chain: master at 0.8 × +5 dB × volume, limiter, +5 dB, half, soft ceiling', () => {
  let vol = 0.5;
  const sfx = fresh({ volume: () => vol });
  sfx.slam();
  sfx.hit(2);
  const ctx = ctxOf();
  assert.equal(audio.contexts.length, 1);
  assert.equal(ctx.nodes.filter((n) => n.kind === 'compressor').length, 1, 'the chain is built once');
  const { ceiling, half, boost, limiter, master } = chainOf(ctx);
  assert.equal(master.kind, 'gain');
  assert.ok(Math.abs(master.gain.value - 0.8 * 10 ** 0.25 * 0.5) < 1e-12);
  assert.ok(Math.abs(0.8 * 10 ** 0.25 - 1.4226) < 1e-4, 'about 1.42 at full volume');
  assert.equal(limiter.kind, 'compressor');
  assert.equal(limiter.threshold.value, -10);
  assert.equal(limiter.ratio.value, 12);
  // knee, attack and release stay at the defaults
  assert.deepEqual([limiter.knee.value, limiter.attack.value, limiter.release.value], [30, 0.003, 0.25]);
  assert.ok(Math.abs(boost.gain.value - 10 ** 0.25) < 1e-12);
  assert.equal(half.gain.value, 0.5);
  assert.equal(ceiling.kind, 'shaper');
  assert.equal(ceiling.oversample, '2x');
  const c = ceiling.curve;
  assert.equal(c.length, 4097);
  const at = (x) => c[Math.round((x + 1) * 2048)];
  assert.equal(at(0), 0);
  // below 0.8 (after the half gain: 0.4) the signal passes untouched...
  assert.ok(Math.abs(at(0.25) - 0.5) < 1e-6 && Math.abs(at(-0.375) + 0.75) < 1e-6);
  // ...above it is rounded off toward 1
  assert.ok(Math.abs(at(0.5) - (0.8 + 0.2 * Math.tanh(1))) < 1e-6);
  assert.ok(Math.abs(at(-0.5) + (0.8 + 0.2 * Math.tanh(1))) < 1e-6);
  assert.ok(at(1) < 1 && at(1) > 0.9999);
  for (let i = 1; i < c.length; i++) assert.ok(c[i] >= c[i - 1], 'the ceiling never folds back');

  // volume() re-reads the level into the master gain
  vol = 0.2;
  assert.equal(sfx.volume(), undefined);
  assert.ok(Math.abs(master.gain.value - 0.8 * 10 ** 0.25 * 0.2) < 1e-12);

  // one second of white noise on one channel, shared by every noise sound
  const noises = parts(ctx).filter((p) => p.kind === 'noise');
  assert.ok(noises.length >= 3);
  const buf = noises[0].node.buffer;
  assert.ok(noises.every((p) => p.node.buffer === buf));
  assert.deepEqual([buf.numberOfChannels, buf.length], [1, 48000]);
  const d = buf.getChannelData(0);
  assert.ok(d.every((v) => v >= -1 && v <= 1) && Math.min(...d) < -0.9 && Math.max(...d) > 0.9);
});

for (const [key, level, want] of CARDS) {
  test(`card('${key}') at level ${level}`, () => {
    const sfx = fresh();
    sfx.slam(); // builds the chain at time 0
    ctxOf().mark = ctxOf().nodes.length;
    ctxOf().currentTime = NOW;
    assert.equal(sfx.card(key), undefined);
    expectParts(ctxOf(), want, level);
  });
}

for (const [name, call, level, want] of OTHERS) {
  test(`${name} at level ${level}`, () => {
    const sfx = fresh();
    sfx.slam();
    ctxOf().mark = ctxOf().nodes.length;
    ctxOf().currentTime = NOW;
    assert.equal(call(sfx), undefined);
    expectParts(ctxOf(), want, level);
  });
}

test('names: the 21 cards with a sound; Shout and unknown keys are silent', () => {
  const sfx = fresh();
  assert.deepEqual([...sfx.names].sort(), CARDS.map(([k]) => k).sort());
  assert.equal(sfx.names.length, 21);
  for (const key of ['shout', 'constructor', '__proto__', 'toString', 'hasOwnProperty', '', null, 7, { toString: () => 'fireball' }]) {
    sfx.card(key);
  }
  assert.equal(audio.contexts.length, 0, 'nothing was even readied');
});

test('a quiet sound does not leave its level behind', () => {
  const sfx = fresh();
  sfx.card('mirror'); // level 2.6
  ctxOf().mark = ctxOf().nodes.length;
  ctxOf().currentTime = NOW;
  sfx.hit(1);
  expectParts(ctxOf(), hitOf(1), 1);
});

test('mute: nothing is made, scheduled or fetched, even on a tap', async () => {
  let muted = true;
  const sfx = fresh({ muted: () => muted });
  const every = (s) => {
    for (const k of s.names) s.card(k);
    s.fall(); s.ricochet(); s.lightning(); s.shout(); s.slam(); s.play(); s.draw(); s.form(); s.shatter();
    s.hit(2); s.absorb(true); s.chat(); s.emote(); s.alert(); s.flip(); s.turn(); s.win();
    s.crystalBurst(); s.crystalLand(); s.crystalDone(); s.button(); s.unlock(); s.volume();
  };
  every(sfx);
  await settle();
  assert.equal(audio.contexts.length, 0);
  assert.deepEqual(fetched, []);

  // muted again after sounds have played: the chain stays, nothing new is scheduled
  muted = false;
  sfx.slam();
  const ctx = ctxOf();
  const made = ctx.nodes.length;
  muted = true;
  every(sfx);
  await settle();
  assert.equal(ctx.nodes.length, made);
  assert.deepEqual(fetched, []);
});

test('the volume at 0 counts as muted through the client\'s rule', async () => {
  const S = { muted: false, sfxVol: 0 };
  const sfx = makeSfx(() => S.muted || S.sfxVol === 0, () => S.sfxVol / 100);
  sfx.unlock();
  sfx.draw();
  await settle();
  assert.equal(audio.contexts.length, 0);
  assert.deepEqual(fetched, []);
  S.sfxVol = 40;
  sfx.draw();
  assert.ok(Math.abs(chainOf(ctxOf()).master.gain.value - 0.8 * 10 ** 0.25 * 0.4) < 1e-12);
});

const ORDER = ['emote1', 'emote2', 'emote3', 'draw1', 'draw2', 'draw4', 'draw5', 'draw7', 'draw8', 'your_turn', 'your_turn_secret', 'button']
  .map((n) => `/audio/${n}_sfx.m4a`);

test('the first draw before a tap plays the synthesized draw and asks for all twelve samples once, in order', async () => {
  const sfx = fresh();
  sfx.draw();
  assert.deepEqual(fetched, ORDER);
  assert.equal(parts(ctxOf()).length, 2, 'the stand-in draw played');
  await settle();
  sfx.draw();
  sfx.unlock();
  sfx.turn();
  sfx.button();
  await settle();
  assert.deepEqual(fetched, ORDER, 'a file is asked for at most once, even after a failure');
});

test('unlock readies the context and loads; a failed or undecodable file is never asked again', async () => {
  const answers = { '/audio/emote2_sfx.m4a': 'network', '/audio/draw1_sfx.m4a': 'bad' };
  fetched = installFetch((url) => {
    if (answers[url] === 'network') throw new TypeError('offline');
    return { status: 200, bytes: new Uint8Array([answers[url] === 'bad' ? 0 : 1]) };
  });
  audio = installAudio({
    decode: (bytes) => {
      if (new Uint8Array(bytes)[0] === 0) throw new DOMException('undecodable', 'EncodingError');
      return new FakeBuffer(2, 17280, 48000);
    },
  });
  const sfx = fresh();
  assert.equal(sfx.unlock(), undefined);
  assert.equal(audio.contexts.length, 1);
  assert.ok(ctxOf().resumes >= 1, 'a suspended context is resumed');
  assert.deepEqual(fetched, ORDER);
  await settle();
  sfx.unlock();
  Math.random = () => 0; // the first of each group
  sfx.emote(); // emote1 decoded: the sample
  Math.random = () => 0.4; // emote2: lost to the network, stand-in
  sfx.emote();
  Math.random = () => 0; // draw1: undecodable, stand-in
  sfx.draw();
  await settle();
  assert.deepEqual(fetched, ORDER);
  const got = parts(ctxOf());
  // emote's stand-in: 2 tones and a noise; draw's: a noise and a tone
  assert.equal(got.length, 5);
  assert.equal(ctxOf().nodes.filter((n) => n.kind === 'src' && n.buffer?.length === 17280).length, 1);
});

test('a decoded sample plays through its gain into the chain; the pick is random', async () => {
  const buffers = new Map();
  fetched = installFetch((url) => ({ status: 200, bytes: new TextEncoder().encode(url) }));
  audio = installAudio({
    decode: (bytes) => {
      const b = new FakeBuffer(1, 100, 48000);
      buffers.set(new TextDecoder().decode(bytes), b);
      return b;
    },
  });
  const sfx = fresh();
  sfx.unlock();
  await settle();
  assert.equal(buffers.size, 12);
  const ctx = ctxOf();
  sfx.slam();
  const { master } = chainOf(ctx);
  const played = (fn, random) => {
    Math.random = () => random;
    const from = ctx.nodes.length;
    fn();
    const made = ctx.nodes.slice(from);
    const srcs = made.filter((n) => n.kind === 'src');
    assert.equal(srcs.length, 1);
    assert.equal(made.filter((n) => n.kind === 'osc').length, 0, 'no stand-in');
    const [src] = srcs;
    const [g] = src.outs;
    assert.equal(g.outs[0], master);
    assert.equal(src.loop, false);
    const file = [...buffers].find(([, b]) => b === src.buffer)[0];
    return [file, Math.round(20 * Math.log10(g.gain.value) * 1000) / 1000];
  };
  const cases = [
    [() => sfx.emote(), 0, '/audio/emote1_sfx.m4a', 0.5],
    [() => sfx.emote(), 0.5, '/audio/emote2_sfx.m4a', 4.5],
    [() => sfx.chat(), 0.99, '/audio/emote3_sfx.m4a', 4.5],
    [() => sfx.draw(), 0, '/audio/draw1_sfx.m4a', -7.3],
    [() => sfx.draw(), 1 / 6, '/audio/draw2_sfx.m4a', -6.5],
    [() => sfx.draw(), 2 / 6, '/audio/draw4_sfx.m4a', -6.4],
    [() => sfx.draw(), 3 / 6, '/audio/draw5_sfx.m4a', -7],
    [() => sfx.draw(), 4 / 6, '/audio/draw7_sfx.m4a', -9.4],
    [() => sfx.draw(), 0.999, '/audio/draw8_sfx.m4a', -8],
    [() => sfx.turn(), 0.06, '/audio/your_turn_sfx.m4a', 5],
    [() => sfx.turn(), 0.04, '/audio/your_turn_secret_sfx.m4a', 5],
    [() => sfx.button(), 0.5, '/audio/button_sfx.m4a', -2],
  ];
  for (const [fn, random, file, gain] of cases) assert.deepEqual(played(fn, random), [file, gain], file);
  assert.equal(SECRET_ODDS, 20);
});

test('the alternate your-turn call comes about once in twenty', async () => {
  fetched = installFetch((url) => ({ status: 200, bytes: new TextEncoder().encode(url) }));
  let secret;
  audio = installAudio({
    decode: (bytes) => {
      const b = new FakeBuffer(1, 100, 48000);
      if (new TextDecoder().decode(bytes).includes('secret')) secret = b;
      return b;
    },
  });
  const sfx = fresh();
  sfx.unlock();
  await settle();
  Math.random = realRandom;
  for (let i = 0; i < 4000; i++) sfx.turn();
  const n = ctxOf().nodes.filter((s) => s.kind === 'src' && s.buffer === secret).length;
  assert.ok(n > 120 && n < 290, `${n} of 4000`);
});

test('button() is silent until its file has loaded, and starts the loading', async () => {
  let release;
  const gate = new Promise((r) => (release = r));
  fetched = installFetch(async (url) => (url.includes('button') ? (await gate, { status: 200 }) : { status: 404 }));
  const sfx = fresh();
  sfx.button();
  assert.deepEqual(fetched, ORDER);
  const ctx = ctxOf();
  assert.ok(!ctx || ctx.nodes.every((n) => n.kind !== 'src' && n.kind !== 'osc'));
  release();
  await settle();
  sfx.button();
  assert.equal(ctxOf().nodes.filter((n) => n.kind === 'src').length, 1);
});

test('crystalLand: one plink per 50 ms on the audio clock, stepping up through PLINKS', () => {
  assert.deepEqual(PLINKS, [2093, 2349, 2637, 3136]);
  const sfx = fresh();
  sfx.slam();
  const ctx = ctxOf();
  const from = ctx.nodes.length;
  const plinks = () => parts(ctx, from).filter((p) => p.wave === 'triangle' && near(p.peak, 0.07)).map((p) => [p.f, Math.round(p.at * 1000)]);
  const times = [1, 1.03, 1.049, 1.05, 1.2, 1.3, 1.35, 1.36, 1.5];
  for (const t of times) {
    ctx.currentTime = t;
    sfx.crystalLand();
  }
  assert.deepEqual(plinks(), [[2093, 1000], [2349, 1050], [2637, 1200], [3136, 1300], [2093, 1350], [2349, 1500]]);
  // each plink is a whole gem: the triangle and its two overtones
  assert.equal(parts(ctx, from).length, 18);
});

test('a context that cannot be made, or none at all, makes every sound a silent no-op', () => {
  globalThis.AudioContext = function Broken() {
    throw new Error('no audio device');
  };
  const sfx = fresh();
  for (const k of sfx.names) assert.equal(sfx.card(k), undefined);
  sfx.unlock();
  sfx.crystalLand();
  sfx.hit(1);
  removeAudio();
  sfx.draw();
  sfx.win();
  sfx.volume();
});

test('every use resumes a context the browser has suspended', () => {
  const sfx = fresh();
  sfx.slam();
  const ctx = ctxOf();
  assert.equal(ctx.resumes, 1);
  ctx.state = 'suspended';
  sfx.flip();
  assert.equal(ctx.resumes, 2);
  sfx.flip();
  assert.equal(ctx.resumes, 2, 'a running context is left alone');
});

test('a quiet sound set suspends its context after its rest, and the next sound wakes it', (t) => {
  t.after(() => mock.timers.reset());
  mock.timers.enable({ apis: ['setTimeout'] });
  const sfx = fresh();
  sfx.slam();
  const ctx = ctxOf();
  assert.equal(ctx.state, 'running');
  mock.timers.tick(SFX_REST_MS - 1);
  sfx.flip(); // a sound asked for starts the rest again
  mock.timers.tick(SFX_REST_MS - 1);
  assert.equal(ctx.state, 'running', 'never while sounds keep coming');
  mock.timers.tick(1);
  assert.equal(ctx.state, 'suspended');
  assert.equal(ctx.suspends, 1);
  sfx.flip();
  assert.equal(ctx.state, 'running');
  assert.equal(ctx.resumes, 2);
});
