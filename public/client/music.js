// The page's audio wiring: the background music, looped with no gap through
// its own Web Audio context (a media element only as the fallback), the audio
// unlock on the first tap or key press, and the press sound and press mark of
// every drawn button. Nothing runs on import; `initMusic()` starts it all.
import { S, IS_APP, store } from './core.js';
import { sfx } from './sound.js';
import { whenDrawn } from './frames.js';

export const MUSIC_FILE = '/audio/tap-2.m4a';
/** 0.25, lowered by 5 dB. */
export const MUSIC_LEVEL = 0.25 * 10 ** (-5 / 20);
/** The shortest time a pressed button shows its pressed art. */
export const PRESS_MS = 220;
// Starting a web view's audio can hold the page's thread for a while (a desktop
// web view loads its media framework then), so the set-up waits until the first
// screen is drawn. A hidden page draws none: it waits this long instead.
const FIRST_FRAME_WAIT_MS = 250;
// the longest a shown page's audio set-up waits for its first frames, then for an idle moment
const NO_FRAME_WAIT_MS = 3000;
const IDLE_WAIT_MS = 1000;
/** Every drawn button; the same list as the buttons with pressed art in the style sheet. */
export const PRESS_ART =
  '.btn, .icon, .title-links button, .quest-tabs button, .inv-tabs button, .shop-tabs button, ' +
  '.friend-nav button, .mode-sizes button, .lang button, .deck-view button, .deck-count button, ' +
  '.dd-btn, .size-chips button, .chat-phrases button, .pop .chat-edit, .seat-join, .set-link, ' +
  '.slot-kick, .friends-btn, .coins-pill';

// ── The gapless tag ────────────────────────────────────────────────────────
// An AAC file starts and ends with a little silence (the encoder's delay and
// padding); its iTunSMPB tag says how much, with the real length in samples
// at the rate of the media header (mdhd). Looping only the real audio keeps
// the loop point free of a gap.

const TAG_RUN = / [0-9A-F]{8} ([0-9A-F]{8}) ([0-9A-F]{8}) ([0-9A-Fa-f]{16})/;

function find(bytes, word, from = 0) {
  const n = word.length;
  const first = word.charCodeAt(0);
  outer: for (let i = bytes.indexOf(first, from); i >= 0 && i + n <= bytes.length; i = bytes.indexOf(first, i + 1)) {
    for (let k = 1; k < n; k++) if (bytes[i + k] !== word.charCodeAt(k)) continue outer;
    return i;
  }
  return -1;
}

const asBytes = (b) => (b instanceof Uint8Array ? b : new Uint8Array(b));

/**
 * The gapless tag of an MP4 audio file's bytes: `{delay, padding, length,
 * rate}` in samples and samples per second, or null without a readable tag
 * or media header. The first `iTunSMPB` and the first `mdhd` of the bytes count.
 */
export function gaplessTag(buf) {
  const bytes = asBytes(buf);
  const tag = find(bytes, 'iTunSMPB');
  const mdhd = find(bytes, 'mdhd');
  if (tag < 0 || mdhd < 0) return null;
  const near = bytes.subarray(tag + 8, Math.min(bytes.length, tag + 160));
  const run = TAG_RUN.exec(String.fromCharCode(...near));
  // the timescale follows the version's creation and modification times: 8 bytes each in version 1, else 4
  const at = mdhd + 8 + (bytes[mdhd + 4] === 1 ? 16 : 8);
  if (!run || at + 4 > bytes.length) return null;
  const rate = new DataView(bytes.buffer, bytes.byteOffset + at, 4).getUint32(0);
  if (!rate) return null;
  return { delay: parseInt(run[1], 16), padding: parseInt(run[2], 16), length: parseInt(run[3], 16), rate };
}

/**
 * The loop points `{start, end}` in seconds for the decoded track's duration;
 * `{0, 0}` loops the whole track. A decoder may keep the delay and padding,
 * trim only the delay (the music, then the padding), or trim both (nothing
 * to do then); the nearest of these within 0.02 s decides.
 */
export function loopPoints(buf, duration) {
  const whole = { start: 0, end: 0 };
  const g = gaplessTag(buf);
  if (!g) return whole;
  const { delay, padding, length, rate } = g;
  /** @type {[number, {start: number, end: number}][]} */
  const ways = [
    [delay + length + padding, { start: delay / rate, end: (delay + length) / rate }],
    [length + padding, { start: 0, end: length / rate }],
    [length, whole],
  ];
  let best = whole;
  let nearest = Infinity;
  for (const [samples, loop] of ways) {
    const d = Math.abs(duration - samples / rate);
    if (d <= 0.02 && d < nearest) [best, nearest] = [loop, d];
  }
  return best;
}

// ── Music state (the page's lifetime) ─────────────────────────────────────

let unlocked = false;
let tried = false; // setup has been tried
/** @type {Promise<ArrayBuffer|null>|null} */
let bytes = null;
/** @type {AudioContext|null} */
let ctx = null;
/** @type {GainNode|null} */
let gain = null;
/** @type {AudioBuffer|null} */
let track = null;
/** @type {AudioBufferSourceNode|null} */
let source = null;
/** @type {HTMLAudioElement|null} */
let media = null;
let loop = { start: 0, end: 0 };
let ran = false; // the browser let the music context run: held still by the page, it still counts as running
let paused = 0; // seconds into the loop
let began = 0; // when the track virtually began, on the context's clock

const level = () => MUSIC_LEVEL * S.musicVol / 100;
const hidden = () => globalThis.document?.visibilityState === 'hidden';

function fetchTrack() {
  return Promise.resolve()
    .then(() => fetch(MUSIC_FILE))
    .then((r) => (r.ok ? r.arrayBuffer() : null))
    .catch(() => null);
}

function setup() {
  tried = true;
  try {
    const Ctx = globalThis.AudioContext || globalThis.webkitAudioContext;
    const c = new Ctx();
    ctx = c;
    // it runs the moment the browser lets it, and the music starts then
    c.onstatechange = () => syncMusic();
    gain = c.createGain();
    gain.gain.value = level();
    gain.connect(c.destination);
  } catch {
    fallback();
    syncMusic();
    return;
  }
  const c = ctx;
  (bytes ??= fetchTrack())
    .then(async (b) => {
      if (!b) throw new Error('no music file');
      // decoding takes the buffer it is given: decode a copy, read the tag from the original
      const decoded = await decodeIn(c, b.slice(0));
      if (ctx !== c) return;
      track = decoded;
      loop = loopPoints(b, decoded.duration);
    })
    .catch(() => {
      if (ctx === c) fallback();
    })
    .then(() => syncMusic());
}

function decodeIn(c, b) {
  return new Promise((resolve, reject) => {
    const p = c.decodeAudioData(b, resolve, reject);
    if (p && typeof p.then === 'function') p.then(resolve, reject);
  });
}

// A media element on the file: it loops, with a small gap at its loop point.
function fallback() {
  stopSource();
  const c = ctx;
  ctx = gain = track = null;
  try {
    if (c) Promise.resolve(c.close()).catch(() => {});
  } catch {}
  try {
    media = new Audio(MUSIC_FILE);
    media.loop = true;
    media.volume = Math.min(1, level());
  } catch {
    media = null;
  }
}

const span = () => (loop.end || track?.duration || 0) - loop.start;

function stopSource() {
  if (!source) return;
  const s = source;
  source = null;
  const L = span();
  if (ctx && L > 0) paused = (((ctx.currentTime - began) % L) + L) % L;
  try {
    s.stop();
  } catch {}
  try {
    s.disconnect();
  } catch {}
}

// A running context that plays nothing still wakes the audio threads for every
// block of silence: while the music is stopped it is suspended, and the next
// start resumes it.
function holdStill() {
  if (ctx?.state !== 'running') return;
  ran = true;
  try {
    Promise.resolve(ctx.suspend()).catch(() => {});
  } catch {}
}

/** The mute switch, stored; `syncMusic()` brings the music in line. */
export function setMuted(on) {
  S.muted = on;
  store.set('muted', on ? '1' : '0');
}

/**
 * Brings the music in line with the mute switch, the page's visibility and
 * the audio unlock. Safe at any time, any number of times: at most one
 * source ever plays.
 */
export function syncMusic() {
  if (S.muted || hidden() || !(unlocked || ran || ctx?.state === 'running')) {
    stopSource();
    try {
      media?.pause();
    } catch {}
    holdStill();
    return;
  }
  if (!tried) {
    setup(); // it syncs again when ready
    return;
  }
  if (media) {
    try {
      Promise.resolve(media.play()).catch(() => {});
    } catch {}
    return;
  }
  if (!ctx || !track) return; // still decoding
  if (ctx.state === 'suspended') {
    try {
      Promise.resolve(ctx.resume()).catch(() => {});
    } catch {}
  }
  if (source) return;
  const s = ctx.createBufferSource();
  s.buffer = track;
  s.loop = true;
  if (loop.end) {
    s.loopStart = loop.start;
    s.loopEnd = loop.end;
  }
  s.connect(/** @type {GainNode} */ (gain));
  began = ctx.currentTime - paused;
  const L = span();
  s.start(0, loop.start + (L > 0 ? paused % L : 0));
  source = s;
}

/** Puts the current music level into the music's gain and the fallback's volume. */
export function setMusicVolume() {
  const v = level();
  if (gain) gain.gain.value = v;
  if (media) media.volume = Math.min(1, v);
}

// ── Unlock and press ───────────────────────────────────────────────────────

function unlock() {
  sfx.unlock();
  unlocked = true;
  syncMusic();
}

// The press sound and the press mark. The button's action is not delayed:
// only the mark is held, so that even a quick tap shows both steps of the art.
function press(e) {
  const t = /** @type {Element|null} */ (e.target);
  const el = typeof t?.closest === 'function' ? t.closest(PRESS_ART) : null;
  if (!el || el.matches(':disabled')) return;
  sfx.button();
  const at = performance.now();
  el.classList.add('pressing');
  const done = () => {
    removeEventListener('pointerup', done, true);
    removeEventListener('pointercancel', done, true);
    setTimeout(() => el.classList.remove('pressing'), Math.max(0, PRESS_MS - (performance.now() - at)));
  };
  addEventListener('pointerup', done, true);
  addEventListener('pointercancel', done, true);
}

let started = false;

/**
 * Start-up, once: listens for presses, taps, key presses and visibility
 * changes; once the first screen is drawn the desktop build unlocks (the music
 * starts as the game opens), a browser sets up (fetching the track) so that
 * after a refresh the music starts straight away if the browser allows sound,
 * else at the first tap.
 */
export function initMusic() {
  if (started) return;
  started = true;
  addEventListener('pointerdown', press, true);
  addEventListener('pointerdown', unlock, true);
  addEventListener('keydown', unlock, true);
  document.addEventListener('visibilitychange', syncMusic);
  // The first audio context can hold the page while the browser starts its
  // audio: it waits until the page has loaded and its first screen is drawn
  // (a tap before then unlocks at once).
  afterLoad(() => {
    if (IS_APP) unlock();
    else if (!tried) setup();
  });
}

/**
 * Runs `fn` once the page has loaded and its first screen is on the glass: after
 * the frame that draws it and the next, when the page is idle. A hidden page
 * draws no frame, so it waits a moment instead; a page that is shown but gets no
 * frames (a window kept under others) goes on its own after a while.
 */
function afterLoad(fn) {
  let done = false;
  const go = () => {
    if (done) return;
    done = true;
    fn();
  };
  const idle = () =>
    typeof requestIdleCallback === 'function' ? requestIdleCallback(go, { timeout: IDLE_WAIT_MS }) : setTimeout(go, 0);
  const frames = () => {
    if (hidden() || typeof requestAnimationFrame !== 'function') {
      setTimeout(go, FIRST_FRAME_WAIT_MS);
      return;
    }
    whenDrawn(idle);
    setTimeout(go, NO_FRAME_WAIT_MS);
  };
  if (globalThis.document?.readyState === 'complete') frames();
  else addEventListener('load', frames, { once: true });
}
