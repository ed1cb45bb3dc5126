// The background music: sixteen bars in C major that loop seamlessly. The
// loop is rendered three times over and the middle copy kept, so every note
// tail and echo that crosses the loop point is already in place at its start.
import { track, voice, noise, filter, mix, echo, normalize } from './synth.js';

export const MUSIC_RATE = 44100;
export const BEATS = 64;
// Samples per beat (about 127 beats a minute): chosen so the loop, its lead-in
// and lead-out and the encoder's delay fill 1301 whole AAC frames (30.21 s).
export const BEAT = 20768;
export const LOOP = BEATS * BEAT;

const hz = (m) => 440 * Math.pow(2, (m - 69) / 12);

// [beat, midi note, length in beats]
const LEAD = [
  [0, 76, 1], [1, 79, 1], [2, 84, 1.5], [3.5, 79, 0.5],
  [4, 81, 1], [5, 79, 0.5], [5.5, 76, 0.5], [6, 72, 1.5], [7.5, 74, 0.5],
  [8, 77, 1], [9, 76, 0.5], [9.5, 74, 0.5], [10, 72, 1], [11, 69, 1],
  [12, 71, 1.5], [13.5, 74, 0.5], [14, 79, 2],
  [16, 76, 1], [17, 79, 1], [18, 84, 1.5], [19.5, 86, 0.5],
  [20, 84, 1], [21, 81, 0.5], [21.5, 79, 0.5], [22, 76, 1.5], [23.5, 77, 0.5],
  [24, 77, 1], [25, 81, 0.5], [25.5, 79, 0.5], [26, 77, 1], [27, 76, 1],
  [28, 74, 1], [29, 71, 1], [30, 67, 2],
  [32, 72, 0.5], [32.5, 74, 0.5], [33, 77, 1], [34, 81, 1.5], [35.5, 79, 0.5],
  [36, 79, 1], [37, 77, 0.5], [37.5, 76, 0.5], [38, 74, 2],
  [40, 71, 0.5], [40.5, 74, 0.5], [41, 79, 1], [42, 83, 1.5], [43.5, 81, 0.5],
  [44, 81, 1], [45, 79, 1], [46, 76, 2],
  [48, 77, 1], [49, 81, 1], [50, 84, 1], [51, 81, 1],
  [52, 83, 1.5], [53.5, 81, 0.5], [54, 79, 2],
  [56, 76, 1], [57, 79, 1], [58, 84, 2],
  [60, 74, 1], [61, 79, 0.5], [61.5, 77, 0.5], [62, 74, 1], [63, 71, 1],
];

// one chord per bar: root (bass) and the chord's notes
/** @typedef {[number, number[]]} Chord */
/** @type {Chord} */
const C = [48, [60, 64, 67]];
/** @type {Chord} */
const Am = [45, [57, 60, 64]];
/** @type {Chord} */
const F = [41, [57, 60, 65]];
/** @type {Chord} */
const G = [43, [55, 59, 62]];
/** @type {Chord} */
const Em = [40, [55, 59, 64]];
const BARS = [C, Am, F, G, C, Am, F, G, F, G, Em, Am, F, G, C, G];

/** Renders the loop: a stereo track of exactly LOOP samples. */
export function renderMusic() {
  const sr = MUSIC_RATE, beat = BEAT / sr;
  const full = track(sr, LOOP * 3, 2);
  const at = (copy, b) => (copy * BEATS + b) * beat;
  for (let copy = 0; copy < 3; copy++) {
    // lead: a soft square through a low-pass, a little vibrato
    for (const [b, m, len] of LEAD) {
      const v = filter(voice(sr, len * beat * 0.92, hz(m), { wave: 'square', attack: 0.01, tau: 0.9, release: 0.08, vibrato: 0.004 }), sr, 'lowpass', 2600, { q: 0.8 });
      mix(full, v, at(copy, b), 0.16, 0.15);
      mix(full, voice(sr, len * beat * 0.92, hz(m + 12), { wave: 'sine', tau: 0.4, release: 0.08 }), at(copy, b), 0.05, 0.15);
    }
    BARS.forEach(([root, notes], bar) => {
      const b0 = bar * 4;
      // bass: a round pluck on a syncopated pattern
      for (const [b, off] of [[0, 0], [1.5, 0], [2, 12], [3, 7], [3.5, 12]]) {
        const v = filter(voice(sr, 0.42 * beat * 2, hz(root - 12 + off), { wave: 'saw', attack: 0.004, tau: 0.22, release: 0.05 }), sr, 'lowpass', 700, { q: 1.1 });
        mix(full, v, at(copy, b0 + b), 0.34, 0);
      }
      // mallets: the chord broken into eighths
      const order = [0, 1, 2, 1, 0, 2, 1, 2];
      order.forEach((k, i) => {
        const f = hz(notes[k] + 12);
        const v = voice(sr, 0.3, f, { wave: 'sine', attack: 0.002, tau: 0.12, release: 0.05 });
        const o2 = voice(sr, 0.15, f * 4, { wave: 'sine', attack: 0.001, tau: 0.03, release: 0.02 });
        mix(full, v, at(copy, b0 + i * 0.5), 0.085, i % 2 ? 0.5 : -0.5);
        mix(full, o2, at(copy, b0 + i * 0.5), 0.02, i % 2 ? 0.5 : -0.5);
      });
      // pad: the chord held softly
      for (const m of notes) {
        const v = filter(voice(sr, 4 * beat, hz(m), { wave: 'saw', attack: 0.25, release: 0.3, vibrato: 0.002, vibRate: 4 }), sr, 'lowpass', 1200);
        mix(full, v, at(copy, b0), 0.03, m % 2 ? -0.6 : 0.6);
      }
      // drums
      const kick = (b) => {
        mix(full, voice(sr, 0.22, 130, { f1: 42, glideTime: 0.12, attack: 0.001, tau: 0.09 }), at(copy, b), 0.6, 0);
        mix(full, filter(noise(sr, 0.012, { seed: 3 }), sr, 'lowpass', 3000), at(copy, b), 0.15, 0);
      };
      const snare = (b, g = 1) => {
        mix(full, filter(noise(sr, 0.16, { seed: 11 + bar, tau: 0.06 }), sr, 'bandpass', 2200, { q: 0.7 }), at(copy, b), 0.32 * g, -0.05);
        mix(full, voice(sr, 0.1, 210, { f1: 170, attack: 0.001, tau: 0.05 }), at(copy, b), 0.18 * g, 0);
      };
      const hat = (b, g) => mix(full, filter(noise(sr, 0.04, { seed: 29 + bar, tau: 0.015 }), sr, 'highpass', 7500), at(copy, b), g, 0.35);
      kick(b0); kick(b0 + 2); if (bar % 2) kick(b0 + 2.5);
      snare(b0 + 1); snare(b0 + 3);
      for (let i = 0; i < 8; i++) hat(b0 + i * 0.5, i % 2 ? 0.11 : 0.06);
      if (bar === 15) [3.25, 3.5, 3.75].forEach((b, i) => snare(b0 + b, 0.5 + i * 0.15));
    });
  }
  echo(full, beat * 0.75, 0.28, 0.18);
  const out = track(sr, LOOP, 2);
  out.ch.forEach((c, k) => c.set(full.ch[k].subarray(LOOP, 2 * LOOP)));
  normalize(out, -1.5);
  return out;
}
