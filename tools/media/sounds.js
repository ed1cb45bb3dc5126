// Synthesizes the recorded samples and the music, encodes them as AAC in MP4
// with ffmpeg, and tags the music with its gapless playback data.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, scratch } from './paths.js';
import { track, voice, noise, filter, mix, normalize, fadeOut, writeWav, rand } from './synth.js';
import { renderMusic, MUSIC_RATE, LOOP } from './music.js';
import { addGaplessTag, frameCount } from './mp4tag.js';

const SR = 48000;
const AAC_FRAME = 1024;
const LEAD_IN = 1024;
const LOOP_FRAMES = 1301;

// A card sliding off the deck: a filtered swish, a flick of the edge, the
// tap as it lands, and (for the longer ones) a slide across the felt.
function draw(len, channels, { seed, sweep = [2600, 900], land = 0.24, slide = 0, pitch = 620 }) {
  const tr = track(SR, len, channels);
  const pan = channels === 2 ? -0.3 : 0;
  mix(tr, filter(noise(SR, 0.5, { seed, swell: 0.06, tau: 0.08 }), SR, 'bandpass', sweep[0], { f1: sweep[1], q: 1.2 }), 0, 0.9, pan);
  mix(tr, filter(noise(SR, 0.02, { seed: seed + 1 }), SR, 'highpass', 4000), 0.02, 0.35, pan);
  mix(tr, filter(noise(SR, 0.035, { seed: seed + 2, tau: 0.012 }), SR, 'lowpass', 1600), land, 0.9, -pan);
  mix(tr, voice(SR, 0.06, pitch, { wave: 'triangle', tau: 0.025 }), land, 0.25, -pan);
  if (slide) mix(tr, filter(noise(SR, slide, { seed: seed + 3, swell: 0.05, tau: slide / 3 }), SR, 'lowpass', 900, { f1: 300 }), land + 0.03, 0.5, -pan);
  return tr;
}

function bell(tr, t, f, gain, pan) {
  mix(tr, voice(SR, 0.6, f, { tau: 0.25, attack: 0.002 }), t, gain, pan);
  mix(tr, voice(SR, 0.4, f * 2, { tau: 0.12, attack: 0.002 }), t, gain * 0.4, pan);
  mix(tr, voice(SR, 0.25, f * 3.01, { tau: 0.06, attack: 0.001 }), t, gain * 0.2, pan);
  mix(tr, voice(SR, 0.5, f, { wave: 'triangle', tau: 0.18 }), t, gain * 0.3, pan);
}

function tinkles(tr, t, n, gain, seed) {
  const r = rand(seed);
  for (let i = 0; i < n; i++) mix(tr, voice(SR, 0.09 + r() * 0.12, 2200 + r() * 3000, { tau: 0.05 }), t + i * 0.035, gain, r() * 1.6 - 0.8);
}

// The gain (dB) at which the game's sound set plays each sample. The files
// are levelled against it so that every sample, once played, peaks at
// PLAYED_PEAK like the synthesized sounds instead of all hitting the limiter.
export const PLAYBACK_DB = {
  emote1_sfx: 0.5, emote2_sfx: 4.5, emote3_sfx: 4.5, your_turn_sfx: 5, your_turn_secret_sfx: 5, button_sfx: -2,
  draw1_sfx: -7.3, draw2_sfx: -6.5, draw4_sfx: -6.4, draw5_sfx: -7, draw7_sfx: -9.4, draw8_sfx: -8,
};
export const PLAYED_PEAK = -7;
// AAC overshoots a little: a file never peaks above this, so decoding never clips
const FILE_PEAK = -2.5;

// name -> [length in seconds in the container, channels, recipe]
/** @type {Record<string, [number, number, (len: number) => any]>} */
export const SAMPLES = {
  button_sfx: [0.36, 2, (len) => {
    const tr = track(SR, len, 2);
    mix(tr, voice(SR, 0.07, 1300, { f1: 480, attack: 0.001, tau: 0.025 }), 0, 0.55, 0);
    mix(tr, voice(SR, 0.12, 230, { f1: 110, attack: 0.002, tau: 0.045 }), 0, 0.6, 0);
    mix(tr, filter(noise(SR, 0.02, { seed: 5, tau: 0.006 }), SR, 'bandpass', 3200), 0, 0.4, 0.1);
    mix(tr, voice(SR, 0.08, 1800, { attack: 0.001, tau: 0.03 }), 0.05, 0.08, 0.3);
    return tr;
  }],
  draw1_sfx: [0.64, 1, (len) => draw(len, 1, { seed: 11 })],
  draw2_sfx: [1.10, 1, (len) => draw(len, 1, { seed: 21, sweep: [3000, 800], land: 0.27, slide: 0.5, pitch: 560 })],
  draw4_sfx: [1.08, 1, (len) => draw(len, 1, { seed: 41, sweep: [2300, 1000], land: 0.22, slide: 0.45, pitch: 660 })],
  draw5_sfx: [1.10, 1, (len) => draw(len, 1, { seed: 51, sweep: [2800, 700], land: 0.3, slide: 0.55, pitch: 590 })],
  draw7_sfx: [1.07, 1, (len) => draw(len, 1, { seed: 71, sweep: [2500, 850], land: 0.25, slide: 0.42, pitch: 700 })],
  draw8_sfx: [0.70, 2, (len) => draw(len, 2, { seed: 81, sweep: [2700, 950], land: 0.23, pitch: 640 })],
  emote1_sfx: [0.65, 2, (len) => {
    // a boing
    const tr = track(SR, len, 2);
    mix(tr, voice(SR, 0.42, 260, { f1: 720, glideTime: 0.12, vibrato: 0.06, vibRate: 11, tau: 0.2 }), 0, 0.5, -0.1);
    mix(tr, voice(SR, 0.3, 520, { f1: 1440, glideTime: 0.12, vibrato: 0.06, vibRate: 11, tau: 0.12 }), 0, 0.12, 0.1);
    mix(tr, filter(noise(SR, 0.04, { seed: 3, tau: 0.01 }), SR, 'bandpass', 2400, { q: 2 }), 0, 0.2, 0);
    return tr;
  }],
  emote2_sfx: [0.54, 2, (len) => {
    // three bubbles popping upwards
    const tr = track(SR, len, 2);
    [[500, 900, -0.5], [700, 1250, 0], [950, 1700, 0.5]].forEach(([a, b, pan], i) => {
      mix(tr, voice(SR, 0.07, a, { f1: b, attack: 0.002, tau: 0.04 }), i * 0.09, 0.5, pan);
      mix(tr, filter(noise(SR, 0.015, { seed: 9 + i, tau: 0.004 }), SR, 'bandpass', 3000, { q: 2 }), i * 0.09 + 0.05, 0.2, pan);
    });
    return tr;
  }],
  emote3_sfx: [0.61, 2, (len) => {
    // a slide whistle up and down
    const tr = track(SR, len, 2);
    mix(tr, voice(SR, 0.24, 620, { f1: 1480, attack: 0.02, vibrato: 0.01 }), 0, 0.35, -0.2);
    mix(tr, voice(SR, 0.2, 1480, { f1: 900, vibrato: 0.02, tau: 0.2 }), 0.24, 0.35, 0.2);
    mix(tr, filter(noise(SR, 0.4, { seed: 13, swell: 0.1, tau: 0.15 }), SR, 'bandpass', 1400, { f1: 3000, q: 3 }), 0, 0.06, 0);
    return tr;
  }],
  your_turn_sfx: [0.70, 2, (len) => {
    const tr = track(SR, len, 2);
    bell(tr, 0, 880, 0.4, -0.3);
    bell(tr, 0.12, 1318.5, 0.4, 0.3);
    tinkles(tr, 0.2, 4, 0.04, 3);
    return tr;
  }],
  your_turn_secret_sfx: [2.30, 2, (len) => {
    // a little fanfare: a rising call, then the chord held with a shimmer
    const tr = track(SR, len, 2);
    const brass = (f, t, dur, g, pan) => mix(tr, filter(voice(SR, dur, f, { wave: 'saw', attack: 0.03, release: 0.15, vibrato: 0.005, tau: dur * 2 }), SR, 'lowpass', 2400, { q: 0.9 }), t, g, pan);
    [[392, 0], [523.25, 0.13], [659.25, 0.26]].forEach(([f, t], i) => brass(f, t, 0.12, 0.22, i * 0.3 - 0.3));
    brass(783.99, 0.39, 0.18, 0.24, 0.2);
    [[523.25, -0.5], [659.25, 0.5], [783.99, -0.2], [1046.5, 0.2]].forEach(([f, pan]) => brass(f, 0.6, 1.2, 0.14, pan));
    mix(tr, filter(noise(SR, 1.0, { seed: 17, swell: 0.05, tau: 0.5 }), SR, 'highpass', 6000), 0.6, 0.18, 0);
    mix(tr, voice(SR, 0.5, 130.8, { f1: 60, tau: 0.2 }), 0.6, 0.4, 0);
    tinkles(tr, 0.7, 12, 0.05, 11);
    fadeOut(tr, 0.5);
    return tr;
  }],
};


function encode(tr, out, bitrate, extra = []) {
  const wav = join(scratch(), 'in.wav');
  writeWav(wav, tr);
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-i', wav, '-c:a', 'aac', '-b:a', bitrate,
    '-map_metadata', '-1', '-fflags', '+bitexact', '-flags:a', '+bitexact', ...extra, out]);
}

function decodeMono(file, rate) {
  const raw = execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-i', file, '-f', 'f32le', '-ac', '1', '-ar', String(rate), '-'], { maxBuffer: 1 << 30 });
  return new Float32Array(raw.buffer, raw.byteOffset, raw.length / 4);
}

/** The highest absolute sample of a decoded file, in dB of full scale. */
export function peakDb(file) {
  const raw = execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-i', file, '-f', 'f32le', '-'], { maxBuffer: 1 << 30 });
  const pcm = new Float32Array(raw.buffer, raw.byteOffset, raw.length / 4);
  let peak = 0;
  for (const v of pcm) peak = Math.max(peak, Math.abs(v));
  return 20 * Math.log10(peak || 1e-9);
}

/**
 * The encoder's delay, measured: the lag at which the decoded audio best
 * matches the source (the decoder sees no edit list, so it keeps the delay).
 */
export function measureDelay(source, decoded, maxLag = 4096) {
  const from = 8192, n = 32768;
  let best = 0, bestScore = -Infinity;
  for (let lag = 0; lag <= maxLag; lag++) {
    let dot = 0, energy = 0;
    for (let i = 0; i < n; i++) { const d = decoded[from + lag + i]; dot += d * source[from + i]; energy += d * d; }
    const score = dot / Math.sqrt(energy || 1);
    if (score > bestScore) { bestScore = score; best = lag; }
  }
  return best;
}

// The music's file under public/audio/ (without `.m4a`).
export const MUSIC = 'tap-2';

/**
 * Writes the sounds under `root`'s `public/audio/` (the repository's by
 * default) and removes any other file there, so no stale sound survives.
 * `only` names the sounds to make (sample names, `MUSIC`); the others are
 * left as they are.
 * @param {{ root?: string, only?: string[] }} [what]
 */
export function buildSounds({ root = ROOT, only } = {}) {
  const dir = join(root, 'public', 'audio');
  const names = [...Object.keys(SAMPLES), MUSIC];
  const unknown = (only ?? []).filter((n) => !names.includes(n));
  if (unknown.length) throw new Error(`sounds: no sound named ${unknown.join(', ')}`);
  const wanted = (name) => !only || only.includes(name);
  mkdirSync(dir, { recursive: true });
  for (const f of readdirSync(dir)) if (!names.includes(f.replace(/\.m4a$/, ''))) rmSync(join(dir, f), { recursive: true, force: true });
  let files = 0;
  // ffmpeg's MP4 media header counts the encoder's delay plus the audio, so
  // each sample is made that much shorter than its length in the container.
  for (const [name, [seconds, channels, recipe]] of Object.entries(SAMPLES)) {
    if (!wanted(name)) continue;
    files++;
    const len = Math.round(seconds * SR) - AAC_FRAME;
    const tr = recipe(len);
    const want = Math.min(FILE_PEAK, PLAYED_PEAK - PLAYBACK_DB[name]);
    normalize(tr, want);
    fadeOut(tr, 0.01);
    const file = join(dir, `${name}.m4a`);
    encode(tr, file, channels === 2 ? '96k' : '64k');
    // the coded peak differs from the source's: level once more by the decoded file
    const g = Math.pow(10, (want - peakDb(file)) / 20);
    for (const c of tr.ch) for (let i = 0; i < c.length; i++) c[i] *= g;
    encode(tr, file, channels === 2 ? '96k' : '64k');
  }

  if (!wanted(MUSIC)) return { files };
  const music = renderMusic();
  // The encoder sees the loop's own end before it and its start after it, so
  // both edges are coded as the middle of a stream and the seam stays clean.
  // The tag's delay then covers the encoder's delay and that lead-in.
  const tail = LOOP_FRAMES * AAC_FRAME - AAC_FRAME - LEAD_IN - LOOP;
  const padded = track(MUSIC_RATE, LEAD_IN + LOOP + tail, 2);
  padded.ch.forEach((c, k) => {
    c.set(music.ch[k].subarray(LOOP - LEAD_IN), 0);
    c.set(music.ch[k], LEAD_IN);
    c.set(music.ch[k].subarray(0, tail), LEAD_IN + LOOP);
  });
  const plain = join(scratch(), 'music.m4a');
  // no edit list: players must keep delay and padding, which the tag describes
  encode(padded, plain, '112k', ['-use_editlist', '0']);
  const bytes = readFileSync(plain);
  const mono = new Float32Array(LOOP);
  for (let i = 0; i < LOOP; i++) mono[i] = (music.ch[0][i] + music.ch[1][i]) / 2;
  const delay = measureDelay(mono, decodeMono(plain, MUSIC_RATE));
  const padding = frameCount(bytes) * AAC_FRAME - delay - LOOP;
  if (padding < 0) throw new Error(`encoder delay ${delay} leaves no room for the music`);
  writeFileSync(join(dir, `${MUSIC}.m4a`), addGaplessTag(bytes, { delay, padding, length: LOOP }));
  return { files: files + 1, delay, padding, length: LOOP };
}

if (import.meta.url === `file://${process.argv[1]}`) console.log('sounds:', buildSounds());
