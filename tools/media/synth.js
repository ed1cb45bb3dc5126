// A small offline synthesizer: oscillators, noise, filters and envelopes
// rendered into float buffers, and a WAV writer for the encoder.
import { writeFileSync } from 'node:fs';

export function rand(seed = 1) {
  let s = seed >>> 0 || 1;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 4294967296);
}

/** A stereo (or mono) buffer of `len` samples. */
export const track = (sr, len, channels = 2) => ({ sr, len, ch: Array.from({ length: channels }, () => new Float32Array(len)) });

/** Frequency path: exponential glide from f0 to f1 over n samples. */
const glide = (f0, f1, i, n) => (f1 && f1 !== f0 ? f0 * Math.pow(f1 / f0, Math.min(1, i / n)) : f0);

// polyBLEP softens the jumps of saw and square waves so they do not alias
function blep(t, dt) {
  if (t < dt) { t /= dt; return t + t - t * t - 1; }
  if (t > 1 - dt) { t = (t - 1) / dt; return t * t + t + t + 1; }
  return 0;
}

/**
 * One voice: an oscillator from f0 (gliding to f1), shaped by an attack and
 * an exponential decay (tau seconds; Infinity holds), released at its end.
 * @param {number} sr
 * @param {number} dur
 * @param {number} f0
 * @param {{ f1?: number, wave?: string, attack?: number, tau?: number, release?: number, vibrato?: number, vibRate?: number, glideTime?: number, phase?: number }} [shape]
 */
export function voice(sr, dur, f0, { f1, wave = 'sine', attack = 0.005, tau = Infinity, release = 0.02, vibrato = 0, vibRate = 5.5, glideTime = dur, phase = 0 } = {}) {
  const n = Math.round((dur + release) * sr), hold = Math.round(dur * sr);
  const out = new Float32Array(n);
  let ph = phase;
  const gn = Math.round(glideTime * sr);
  for (let i = 0; i < n; i++) {
    const t = i / sr;
    let f = glide(f0, f1, i, gn);
    if (vibrato) f *= 1 + vibrato * Math.sin(2 * Math.PI * vibRate * t) * Math.min(1, t / 0.15);
    const dt = f / sr;
    let v;
    if (wave === 'sine') v = Math.sin(2 * Math.PI * ph);
    else if (wave === 'triangle') v = 1 - 4 * Math.abs(((ph + 0.25) % 1) - 0.5);
    else if (wave === 'saw') v = 2 * ph - 1 - blep(ph, dt);
    else { v = (ph < 0.5 ? 1 : -1) + blep(ph, dt) - blep((ph + 0.5) % 1, dt); }
    let env = Math.min(1, t / attack) * (tau === Infinity ? 1 : Math.exp(-t / tau));
    if (i >= hold) env *= Math.max(0, 1 - (i - hold) / (n - hold));
    out[i] = v * env;
    ph = (ph + dt) % 1;
  }
  return out;
}

/** White noise with an attack, a decay and an end fade. */
export function noise(sr, dur, { seed = 7, attack = 0.003, tau = Infinity, release = 0.02, swell = 0 } = {}) {
  const r = rand(seed);
  const n = Math.round((dur + release) * sr), hold = Math.round(dur * sr);
  const out = new Float32Array(n);
  for (let i = 0; i < n; i++) {
    const t = i / sr;
    let env = swell ? Math.pow(Math.min(1, t / swell), 2) : Math.min(1, t / attack);
    if (tau !== Infinity) env *= Math.exp(-Math.max(0, t - swell) / tau);
    if (i >= hold) env *= Math.max(0, 1 - (i - hold) / (n - hold));
    out[i] = (r() * 2 - 1) * env;
  }
  return out;
}

/**
 * A biquad filter (low-pass, high-pass or band-pass) with a gliding cut-off.
 * @param {Float32Array} x
 * @param {number} sr
 * @param {string} type
 * @param {number} f0
 * @param {{ f1?: number, q?: number }} [cut]
 */
export function filter(x, sr, type, f0, { f1, q = 0.707 } = {}) {
  const y = new Float32Array(x.length);
  let x1 = 0, x2 = 0, y1 = 0, y2 = 0, b0, b1, b2, a1, a2;
  const set = (f) => {
    const w = (2 * Math.PI * Math.min(f, sr * 0.45)) / sr, cs = Math.cos(w), al = Math.sin(w) / (2 * q);
    const a0 = 1 + al;
    if (type === 'lowpass') { b0 = (1 - cs) / 2; b1 = 1 - cs; b2 = b0; }
    else if (type === 'highpass') { b0 = (1 + cs) / 2; b1 = -(1 + cs); b2 = b0; }
    else { b0 = al; b1 = 0; b2 = -al; }
    b0 /= a0; b1 /= a0; b2 /= a0; a1 = (-2 * cs) / a0; a2 = (1 - al) / a0;
  };
  for (let i = 0; i < x.length; i++) {
    if (i % 32 === 0) set(glide(f0, f1, i, x.length));
    const v = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1; x1 = x[i]; y2 = y1; y1 = v; y[i] = v;
  }
  return y;
}

/** Mixes a mono signal into the track at time t, with a gain and a pan (-1..1). */
export function mix(tr, sig, t, gain = 1, pan = 0, wrap = false) {
  const start = Math.round(t * tr.sr);
  const gains = tr.ch.length === 1 ? [gain] : [gain * Math.cos((pan + 1) * Math.PI / 4) * Math.SQRT2, gain * Math.sin((pan + 1) * Math.PI / 4) * Math.SQRT2];
  tr.ch.forEach((c, k) => {
    for (let i = 0; i < sig.length; i++) {
      let j = start + i;
      if (wrap) j = ((j % tr.len) + tr.len) % tr.len;
      else if (j < 0 || j >= tr.len) continue;
      c[j] += sig[i] * gains[k];
    }
  });
}

/** A feedback echo on every channel, offset between left and right for width. */
export function echo(tr, time, feedback = 0.3, wet = 0.25) {
  tr.ch.forEach((c, k) => {
    const d = Math.round((time + k * 0.011) * tr.sr);
    const buf = new Float32Array(c.length);
    for (let i = 0; i < c.length; i++) {
      const fb = i >= d ? buf[i - d] : 0;
      buf[i] = c[i] + fb * feedback;
      c[i] += (i >= d ? buf[i - d] : 0) * wet;
    }
  });
}

/** Scales the track so its peak sits at `db` dBFS; returns the gain. */
export function normalize(tr, db = -1) {
  let peak = 0;
  for (const c of tr.ch) for (const v of c) peak = Math.max(peak, Math.abs(v));
  const g = peak ? Math.pow(10, db / 20) / peak : 1;
  for (const c of tr.ch) for (let i = 0; i < c.length; i++) c[i] *= g;
  return g;
}

/** Fades the last `sec` seconds out (a safety against a click at the end). */
export function fadeOut(tr, sec) {
  const n = Math.round(sec * tr.sr);
  for (const c of tr.ch) for (let i = 0; i < n; i++) c[c.length - n + i] *= 1 - i / n;
}

/** 32-bit float WAV. */
export function writeWav(file, tr) {
  const chs = tr.ch.length, n = tr.len;
  const b = Buffer.alloc(44 + n * chs * 4);
  b.write('RIFF', 0); b.writeUInt32LE(36 + n * chs * 4, 4); b.write('WAVE', 8);
  b.write('fmt ', 12); b.writeUInt32LE(16, 16); b.writeUInt16LE(3, 20); b.writeUInt16LE(chs, 22);
  b.writeUInt32LE(tr.sr, 24); b.writeUInt32LE(tr.sr * chs * 4, 28); b.writeUInt16LE(chs * 4, 32); b.writeUInt16LE(32, 34);
  b.write('data', 36); b.writeUInt32LE(n * chs * 4, 40);
  for (let i = 0; i < n; i++) for (let k = 0; k < chs; k++) b.writeFloatLE(tr.ch[k][i], 44 + (i * chs + k) * 4);
  writeFileSync(file, b);
}
