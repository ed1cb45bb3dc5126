// The game's sound set: short sounds synthesized with Web Audio (pitched
// tones and filtered noise), and a few recorded samples that play once they
// have loaded, with a synthesized stand-in until then. Every operation
// schedules on the audio clock and returns at once; a failure is swallowed,
// the sound is simply not heard.

const dB = (d) => 10 ** (d / 20);

/** The alternate your-turn call plays once in this many turns. */
export const SECRET_ODDS = 20;

/** The plinks of landing crystals step up through these, then start again. */
export const PLINKS = [2093, 2349, 2637, 3136];

// Every sound 5 dB louder into the limiter, then 5 dB more after it so the
// limiter does not squash the boost; the soft ceiling keeps pile-ups smooth.
export const MASTER_GAIN = 0.8 * dB(5);
export const BOOST_GAIN = dB(5);
export const HALF_GAIN = 0.5;
export const LIMITER = { threshold: -10, ratio: 12 };
// a quiet sound set suspends its context this long after the last sound was asked for
export const SFX_REST_MS = 10000;

const EMOTES = ['/audio/emote1_sfx.m4a', '/audio/emote2_sfx.m4a', '/audio/emote3_sfx.m4a'];
const DRAWS = ['/audio/draw1_sfx.m4a', '/audio/draw2_sfx.m4a', '/audio/draw4_sfx.m4a',
  '/audio/draw5_sfx.m4a', '/audio/draw7_sfx.m4a', '/audio/draw8_sfx.m4a'];
const TURN = '/audio/your_turn_sfx.m4a';
const SECRET = '/audio/your_turn_secret_sfx.m4a';
const BUTTON = '/audio/button_sfx.m4a';

/**
 * The samples in the order they load, with their gains in dB: measured
 * through the whole chain so that they sit at the level of the synthesized sounds.
 */
export const SAMPLES = [
  [EMOTES[0], 0.5], [EMOTES[1], 4.5], [EMOTES[2], 4.5],
  [DRAWS[0], -7.3], [DRAWS[1], -6.5], [DRAWS[2], -6.4], [DRAWS[3], -7], [DRAWS[4], -9.4], [DRAWS[5], -8],
  [TURN, 5], [SECRET, 5], [BUTTON, -2],
];
const SAMPLE_DB = new Map(/** @type {[string, number][]} */ (SAMPLES));

/**
 * The soft ceiling's curve over the input −1..1 (4097 points). The half gain
 * before it is undone by reading f at 2x: below 0.8 a signal passes as it is,
 * above it is rounded off toward 1, for peaks up to 2.
 */
export function ceilingCurve() {
  const f = (v) => (Math.abs(v) < 0.8 ? v : Math.sign(v) * (0.8 + 0.2 * Math.tanh((Math.abs(v) - 0.8) / 0.2)));
  const curve = new Float32Array(4097);
  for (let i = 0; i < curve.length; i++) curve[i] = f(2 * (i / 2048 - 1));
  return curve;
}

const BP = 'bandpass';
const HP = 'highpass';
const LP = 'lowpass';
const TRI = 'triangle';
const SAW = 'sawtooth';
const SQ = 'square';
const WAVES = ['sine', TRI, SAW, SQ];
// the longest a step of readying the sounds waits for an idle moment
const READY_WAIT_MS = 2000;

/**
 * The nodes kept made ahead, by kind: enough for the sounds of a heavy batch
 * (a Meteor sent back and forth by two mirrors onto a barrier takes about 50)
 * between two idle moments. Making a node costs the main thread more than all
 * the rest of a sound's scheduling.
 */
export const POOL = { osc: 12, src: 12, filter: 12, gain: 28 };
// nodes made in one idle moment at least, and more while it has time to spare
const POOL_STEP = 4;

/**
 * Builds the sound set. `isMuted()` is asked as each sound is scheduled;
 * `volume()` (0..1) is read into the master gain when the chain is made and
 * on each `volume()` call.
 */
export function makeSfx(isMuted, volume = () => 1) {
  let ctx = null;
  let out = null; // the master gain: the head of the chain
  let noiseBuf = null;
  // Multiplies every gain a sound schedules; a sound sets it while it schedules its parts.
  let level = 1;
  const asked = new Set();
  const decoded = new Map();
  let plink = 0;
  let lastPlink = -Infinity;
  // Nodes made ahead in idle moments, taken by the sounds; none is connected
  // or started until a sound takes it, so none is heard or processed.
  /** @type {Record<string, any[]>} */
  const pool = { osc: [], src: [], filter: [], gain: [] };
  /** @type {Record<string, (c: any) => any>} */
  const MAKE = {
    osc: (c) => c.createOscillator(),
    src: (c) => c.createBufferSource(),
    filter: (c) => c.createBiquadFilter(),
    gain: (c) => c.createGain(),
  };
  const take = (c, kind) => pool[kind].pop() ?? MAKE[kind](c);
  /** @type {((f: (deadline?: IdleDeadline) => void) => void) | null} */
  let idle = null;
  let filling = false;

  const quiet = () => Boolean(isMuted());

  // The context: made once, resumed on each use if it was suspended. A running
  // context keeps the audio threads busy even in silence, so once no sound has
  // been asked for a while (well past the longest sound) it is suspended.
  let restTimer = null;
  function audio() {
    if (!ctx) {
      const Ctx = globalThis.AudioContext || globalThis.webkitAudioContext;
      if (typeof Ctx !== 'function') return null;
      ctx = new Ctx();
      ready(ctx);
    }
    if (ctx.state === 'suspended') Promise.resolve(ctx.resume()).catch(() => {});
    clearTimeout(restTimer);
    restTimer = setTimeout(rest, SFX_REST_MS);
    restTimer?.unref?.(); // under node, a planned rest keeps nothing alive
    return ctx;
  }

  // The output chain is built once, and the context builds a wave's table on
  // its first oscillator of that wave (the longest tasks of a heavy batch on a
  // slow phone: sine and sawtooth are the dearest), and the first filter costs
  // a little too. Made ahead, one per idle moment, they are there before the
  // first tap's sound or the first hit of a batch would pay for them; no
  // source is connected or started, so nothing is heard. Without
  // requestIdleCallback (older WebKit) a short timer stands in; outside a page
  // there is no frame to spare them from.
  function ready(c) {
    const rIC = globalThis.requestIdleCallback;
    idle = typeof rIC === 'function'
      ? (f) => rIC(f, { timeout: READY_WAIT_MS })
      : typeof globalThis.document === 'object' ? (f) => setTimeout(f, 50) : null;
    if (!idle) return;
    // the output chain first: the first sound to come (a button's, in a tap) would build it
    const steps = [() => chain(), ...WAVES.map((w) => () => {
      c.createOscillator().type = w;
    }), () => c.createBiquadFilter()];
    filling = true; // the pool fills once these are done
    const next = () => {
      try {
        steps.shift()?.();
      } catch {}
      if (steps.length) idle?.(next);
      else {
        filling = false;
        refill(c);
      }
    };
    idle(next);
  }

  // The kind of node the pool is shortest of, or null when it is full.
  function short() {
    let kind = null;
    let most = 0;
    for (const k of Object.keys(POOL)) {
      const want = POOL[k] - pool[k].length;
      if (want > most) [kind, most] = [k, want];
    }
    return kind;
  }

  // Makes the pool full again in idle moments, a few nodes each.
  function refill(c) {
    if (!idle || filling || !short()) return;
    filling = true;
    const step = (/** @type {IdleDeadline | undefined} */ deadline) => {
      let made = 0;
      for (let kind = short(); kind; kind = short()) {
        if (made >= POOL_STEP && !(deadline?.timeRemaining?.() > 8)) break;
        try {
          pool[kind].push(MAKE[kind](c));
        } catch {
          return; // a context that cannot make it: the sounds make their own
        }
        made++;
      }
      filling = false;
      refill(c);
    };
    idle(step);
  }

  function rest() {
    restTimer = null;
    if (ctx?.state === 'running' && typeof ctx.suspend === 'function') Promise.resolve(ctx.suspend()).catch(() => {});
  }

  // The output chain and the shared noise buffer, built on first use.
  function chain() {
    const c = audio();
    if (!c || out) return c;
    const master = c.createGain();
    master.gain.value = MASTER_GAIN * volume();
    const limiter = c.createDynamicsCompressor();
    limiter.threshold.value = LIMITER.threshold;
    limiter.ratio.value = LIMITER.ratio;
    const boost = c.createGain();
    boost.gain.value = BOOST_GAIN;
    const half = c.createGain();
    half.gain.value = HALF_GAIN;
    const ceiling = c.createWaveShaper();
    ceiling.curve = ceilingCurve();
    ceiling.oversample = '2x';
    master.connect(limiter);
    limiter.connect(boost);
    boost.connect(half);
    half.connect(ceiling);
    ceiling.connect(c.destination);
    const n = Math.round(c.sampleRate);
    noiseBuf = c.createBuffer(1, n, c.sampleRate);
    const d = noiseBuf.getChannelData(0);
    for (let i = 0; i < n; i++) d[i] = Math.random() * 2 - 1;
    out = master;
    return c;
  }

  // A gain from 0.0001 up to peak × level at t + rise, back down by `end`.
  function envelope(c, t, end, peak, rise) {
    const g = take(c, 'gain');
    g.gain.setValueAtTime(0.0001, t);
    g.gain.exponentialRampToValueAtTime(peak * level, t + rise);
    g.gain.exponentialRampToValueAtTime(0.0001, end);
    g.connect(out);
    return g;
  }

  /**
   * @typedef {{wave?: string, gain?: number, at?: number, to?: number}} ToneOpts
   * @typedef {{type?: string, f?: number, to?: number, q?: number, gain?: number, at?: number, swell?: boolean}} NoiseOpts
   */
  /** @param {number} f @param {number} len @param {ToneOpts} [o] */
  function tone(f, len, { wave = 'sine', gain = 0.2, at = 0, to = undefined } = {}) {
    if (quiet()) return;
    const c = chain();
    if (!c) return;
    const t = c.currentTime + at;
    const o = take(c, 'osc');
    o.type = wave;
    o.frequency.setValueAtTime(f, t);
    if (to) o.frequency.exponentialRampToValueAtTime(to, t + len);
    o.connect(envelope(c, t, t + len, gain, Math.min(0.01, len / 4)));
    o.start(t);
    o.stop(t + len + 0.02);
  }

  /** @param {number} len @param {NoiseOpts} [o] */
  function noise(len, { type = BP, f = 1000, to = undefined, q = 1, gain = 0.2, at = 0, swell = false } = {}) {
    if (quiet()) return;
    const c = chain();
    if (!c) return;
    const t = c.currentTime + at;
    const src = take(c, 'src');
    src.buffer = noiseBuf;
    src.loop = true;
    const filter = take(c, 'filter');
    filter.type = type;
    filter.Q.value = q;
    filter.frequency.setValueAtTime(f, t);
    if (to) filter.frequency.exponentialRampToValueAtTime(to, t + len);
    src.connect(filter);
    filter.connect(envelope(c, t, t + len, gain, swell ? 0.7 * len : 0.005));
    src.start(t, Math.random() * 0.5);
    src.stop(t + len + 0.02);
  }

  function tinkles(n, at, gain = 0.08) {
    for (let i = 0; i < n; i++) {
      tone(2200 + Math.random() * 3000, 0.09 + Math.random() * 0.12, { gain, at: at + 0.035 * i });
    }
  }

  function gem(f, at, gain) {
    tone(f, 0.35, { wave: TRI, gain, at });
    tone(2.01 * f, 0.25, { gain: 0.45 * gain, at });
    tone(3.98 * f, 0.12, { gain: 0.2 * gain, at });
  }

  /** @param {number[]} list @param {number} step @param {number} len @param {ToneOpts} [o] */
  function notes(list, step, len, { at = 0, ...rest } = {}) {
    list.forEach((f, i) => tone(f, len, { ...rest, at: at + step * i }));
  }

  function boom(at) {
    tone(120, 0.5, { gain: 0.55, at, to: 32 });
    noise(0.45, { type: LP, f: 1400, to: 90, gain: 0.5, at });
  }

  // Plays a sound's parts at level L; nothing when muted, nothing escapes.
  function sound(L, parts) {
    if (quiet()) return;
    level = L;
    try {
      parts();
    } catch {
    } finally {
      level = 1;
    }
    if (ctx) refill(ctx);
  }

  // ── Samples ──────────────────────────────────────────────────────────────

  // Every file not yet asked for is fetched once, whatever its outcome.
  function load() {
    if (quiet()) return;
    for (const [file] of SAMPLES) {
      if (asked.has(file)) continue;
      asked.add(file);
      fetchSample(file);
    }
  }

  async function fetchSample(file) {
    try {
      const r = await fetch(file);
      if (!r.ok) return;
      const bytes = await r.arrayBuffer();
      const c = audio();
      if (c) decoded.set(file, await decodeIn(c, bytes));
    } catch {}
  }

  // One file of the group, picked at each play; until it has decoded, loading
  // starts and the stand-in plays instead.
  function sample(files, L, standIn) {
    if (quiet()) return;
    const file = files[Math.floor(Math.random() * files.length)];
    const buf = decoded.get(file);
    if (!buf) {
      load();
      if (standIn) sound(L, standIn);
      return;
    }
    sound(1, () => {
      const c = chain();
      if (!c) return;
      const src = take(c, 'src');
      src.buffer = buf;
      const g = take(c, 'gain');
      g.gain.value = level * dB(SAMPLE_DB.get(file));
      src.connect(g);
      g.connect(out);
      src.start();
    });
  }

  // ── The sounds ───────────────────────────────────────────────────────────

  const barrier = () => {
    tone(523, 0.55, { wave: TRI, gain: 0.16 });
    tone(1046, 0.55, { wave: TRI, gain: 0.16 / 2 });
    tone(1568, 0.55, { wave: TRI, gain: 0.16 / 3 });
    noise(0.5, { type: HP, f: 5000, gain: 0.05, swell: true });
  };

  /** @type {Record<string, [number, () => void]>} key → [level, recipe] */
  const CARD = {
    fireball: [1, () => {
      noise(0.42, { f: 500, to: 1800, q: 2, gain: 0.2, swell: true });
      boom(0.4);
    }],
    meteor: [1, () => {
      noise(0.42, { f: 350, to: 1300, q: 2, gain: 0.25, swell: true });
      tone(420, 0.4, { wave: TRI, to: 110, gain: 0.1 });
      boom(0.4);
    }],
    coldsnap: [1, () => {
      noise(0.25, { type: HP, f: 2500, gain: 0.08, swell: true });
      noise(0.05, { type: HP, f: 3000, gain: 0.35, at: 0.25 }); // the snap
      tone(1800, 0.2, { to: 700, gain: 0.1, at: 0.25 });
      tinkles(7, 0.52);
    }],
    iceblast: [1, () => {
      noise(0.25, { f: 700, to: 2600, gain: 0.16, swell: true });
      noise(0.06, { type: HP, f: 2000, gain: 0.45, at: 0.25 });
      tone(90, 0.3, { to: 45, gain: 0.35, at: 0.25 });
      tinkles(10, 0.5, 0.1);
    }],
    spellstrike: [1.6, () => {
      // the charge, then the fire
      tone(110, 0.29, { wave: SAW, to: 880, gain: 0.12 });
      tone(220, 0.29, { wave: SQ, to: 1760, gain: 0.04 });
      tone(1100, 0.45, { wave: SAW, to: 160, gain: 0.22, at: 0.29 });
      tone(740, 0.45, { wave: SQ, to: 110, gain: 0.1, at: 0.29 });
      noise(0.45, { f: 3000, to: 500, q: 0.7, gain: 0.25, at: 0.29 });
    }],
    steal: [2, () => {
      noise(0.18, { f: 800, to: 4000, q: 2, gain: 0.2, swell: true });
      notes([988, 1319], 0.08, 0.16, { wave: TRI, gain: 0.14, at: 0.17 });
    }],
    arrowrain: [1.8, () => {
      // in step with the effect's arrows: 62 ms apart, 170 ms in flight
      for (let i = 0; i < 9; i++) {
        const d = 0.062 * i;
        noise(0.17, { f: 3400, to: 900, q: 3, gain: 0.09, at: d });
        noise(0.03, { type: LP, f: 2200, gain: 0.2, at: d + 0.17 });
        tone(240, 0.07, { wave: TRI, to: 110, gain: 0.17, at: d + 0.17 });
      }
    }],
    javelin: [1, () => {
      // thrown at .24, sticks at .56
      noise(0.3, { f: 900, to: 3600, q: 2, gain: 0.28, at: 0.24 });
      noise(0.05, { type: HP, f: 1500, gain: 0.45, at: 0.56 });
      tone(150, 0.26, { wave: TRI, to: 60, gain: 0.5, at: 0.56 });
      tone(1400, 0.2, { wave: SAW, to: 500, gain: 0.06, at: 0.56 });
    }],
    snipe: [1, () => {
      noise(0.05, { type: HP, f: 1500, gain: 0.55 });
      tone(900, 0.07, { wave: SQ, to: 140, gain: 0.16 });
      tone(2600, 0.2, { to: 1300, gain: 0.06, at: 0.14 });
    }],
    protection: [2.2, barrier],
    voidshield: [2.2, () => {
      notes([392, 587, 784], 0.08, 0.7, { wave: TRI, gain: 0.12 });
      noise(0.6, { type: HP, f: 3000, gain: 0.04, swell: true });
    }],
    barrier: [2.2, barrier],
    freezecharm: [2.4, () => {
      notes([1319, 1760, 2637], 0.07, 0.5, { gain: 0.11 });
      noise(0.3, { type: HP, f: 6000, gain: 0.04 });
    }],
    ensnare: [1, () => {
      // the ground splits at 0, the vine rears at .46 and slams at .75
      noise(0.1, { type: LP, f: 1400, gain: 0.4 });
      tone(90, 0.16, { wave: TRI, to: 50, gain: 0.3 });
      noise(0.5, { f: 400, to: 1800, q: 1.5, gain: 0.2, swell: true });
      tone(120, 0.6, { wave: SAW, to: 240, gain: 0.06 });
      noise(0.14, { f: 900, to: 3800, q: 2, gain: 0.32, at: 0.62 });
      boom(0.75);
      noise(0.26, { type: LP, f: 700, to: 200, gain: 0.14, at: 0.98 });
    }],
    mirror: [2.6, () => {
      tone(800, 0.35, { to: 3200, gain: 0.13 });
      notes([2093, 3136], 0.11, 0.45, { gain: 0.08, at: 0.12 });
    }],
    heal: [2.4, () => {
      notes([523, 659, 784, 1047], 0.09, 0.32, { wave: TRI, gain: 0.13 });
    }],
    blessing: [2.4, () => {
      notes([392, 523, 659, 784, 1047, 1319], 0.08, 0.55, { wave: TRI, gain: 0.11 });
      noise(0.8, { type: HP, f: 5000, gain: 0.04, swell: true });
    }],
    chrono: [2, () => {
      for (let i = 0; i < 12; i++) tone(i % 2 ? 1500 : 1000, 0.04, { wave: SQ, gain: 0.07, at: 0.16 * i });
      tone(1400, 1.95, { to: 90, gain: 0.1 });
      noise(1.95, { f: 3500, to: 300, q: 2, gain: 0.14 });
    }],
    reckless: [1.6, () => {
      tone(160, 0.4, { wave: SAW, to: 60, gain: 0.14 });
      notes([233, 220], 0.14, 0.3, { wave: TRI, gain: 0.11 });
    }],
    camouflage: [2, () => {
      noise(0.55, { f: 2500, to: 300, q: 0.8, gain: 0.14 });
      tone(660, 0.45, { to: 330, gain: 0.05 });
    }],
    secondwind: [2.6, () => {
      noise(0.45, { f: 400, to: 3500, q: 1.5, gain: 0.17, swell: true });
      notes([659, 880], 0.1, 0.25, { gain: 0.09, at: 0.25 });
    }],
  };

  const safe = (fn) => (...a) => {
    try {
      fn(...a);
    } catch {}
  };

  return {
    names: Object.keys(CARD),
    card: safe((key) => {
      if (typeof key !== 'string' || !Object.hasOwn(CARD, key)) return;
      sound(...CARD[key]);
    }),
    fall: safe(() => sound(...CARD.meteor)),
    ricochet: safe(() => sound(1, () => {
      tone(2400, 0.2, { to: 900, gain: 0.2 });
      noise(0.3, { f: 900, to: 2500, q: 2, gain: 0.15, swell: true });
      boom(0.34);
    })),
    lightning: safe(() => sound(1.6, () => {
      noise(0.05, { type: HP, f: 2500, gain: 0.5, at: 0.09 }); // the crack
      boom(0.09);
      for (let i = 0; i < 6; i++) noise(0.05, { type: HP, f: 3000 + 300 * i, gain: 0.14, at: 0.14 + 0.07 * i });
    })),
    shout: safe(() => sound(1, () => {
      noise(0.06, { type: HP, f: 2600, gain: 0.4 });
      boom(0.04);
      tone(180, 0.4, { wave: SAW, to: 360, gain: 0.07, at: 0.1 });
    })),
    slam: safe(() => sound(1, () => {
      boom(0);
      noise(0.16, { f: 3200, to: 700, gain: 0.18 });
    })),
    play: safe(() => sound(3, () => noise(0.09, { f: 1800, to: 4200, gain: 0.1 }))),
    draw: safe(() => sample(DRAWS, 2.5, () => {
      noise(0.14, { f: 2500, to: 900, gain: 0.12 });
      tone(620, 0.06, { wave: TRI, gain: 0.05, at: 0.1 });
    })),
    form: safe(() => sound(2.5, () => {
      tinkles(8, 0, 0.05);
      tone(880, 0.25, { to: 1760, gain: 0.07, at: 0.3 });
    })),
    shatter: safe(() => sound(1, () => {
      noise(0.1, { type: HP, f: 2500, gain: 0.25 });
      tinkles(9, 0.04);
    })),
    hit: safe((n = 1) => {
      const b = Math.min(Number.isFinite(n) ? n : 1, 3); // a heavier thump for a bigger hit, up to 3
      sound(1, () => {
        tone(130, 0.22 + 0.05 * b, { to: 42, gain: 0.35 + 0.1 * b });
        noise(0.14, { type: LP, f: 1300, to: 300, gain: 0.3 + 0.06 * b });
        tone(190, 0.12, { wave: SAW, to: 90, gain: 0.1, at: 0.02 });
      });
    }),
    absorb: safe((broke) => sound(broke ? 2 : 1.6, () => {
      tone(1760, 0.09, { wave: TRI, gain: 0.14 }); // a bright tick off the shield
      tone(2640, 0.12, { gain: 0.08, at: 0.02 });
      if (broke) noise(0.22, { type: HP, f: 3200, gain: 0.2, at: 0.03 });
    })),
    chat: safe(() => sample(EMOTES, 1.6, () => {
      tone(880, 0.07, { wave: TRI, gain: 0.12 });
      tone(1175, 0.1, { wave: TRI, gain: 0.1, at: 0.07 });
    })),
    emote: safe(() => sample(EMOTES, 1.8, () => {
      tone(320, 0.16, { to: 960, gain: 0.16 });
      noise(0.05, { f: 2400, q: 2, gain: 0.06, at: 0.12 });
      tone(1320, 0.09, { wave: TRI, gain: 0.07, at: 0.15 });
    })),
    alert: safe(() => sound(2, () => {
      tone(330, 0.12, { wave: SQ, gain: 0.1 });
      tone(220, 0.16, { wave: SQ, gain: 0.1, at: 0.12 });
    })),
    flip: safe(() => sound(2.2, () => {
      noise(0.3, { f: 500, to: 1500, q: 2, gain: 0.12 });
      tone(450, 0.3, { gain: 0.1, at: 0.1 });
    })),
    turn: safe(() => {
      if (quiet()) return;
      sample([Math.random() * SECRET_ODDS < 1 ? SECRET : TURN], 1.6, () => {
        tone(660, 0.12, { wave: TRI, gain: 0.18 });
        tone(880, 0.18, { wave: TRI, gain: 0.18, at: 0.11 });
      });
    }),
    win: safe(() => sound(1.6, () => notes([523, 659, 784, 1047], 0.12, 0.4, { wave: TRI, gain: 0.18 }))),
    crystalBurst: safe(() => sound(1, () => {
      noise(0.3, { type: HP, f: 4500, gain: 0.09 });
      [1047, 1319, 1568].forEach((f, i) => gem(f, 0.05 * i, 0.12));
    })),
    crystalLand: safe(() => {
      if (quiet()) return;
      const c = chain();
      if (!c || c.currentTime - lastPlink < 0.05) return;
      lastPlink = c.currentTime;
      const f = PLINKS[plink];
      plink = (plink + 1) % PLINKS.length;
      sound(1, () => gem(f, 0, 0.07));
    }),
    crystalDone: safe(() => sound(1, () => {
      [1568, 2093, 2637, 3136].forEach((f, i) => gem(f, 0.05 * i, 0.11));
    })),
    button: safe(() => sample([BUTTON], 1, null)),
    unlock: safe(() => {
      if (quiet()) return;
      audio();
      load();
    }),
    volume: safe(() => {
      if (out) out.gain.value = MASTER_GAIN * volume();
    }),
  };
}

// Both forms: the promise, and the callbacks of older engines.
function decodeIn(c, bytes) {
  return new Promise((resolve, reject) => {
    const p = c.decodeAudioData(bytes, resolve, reject);
    if (p && typeof p.then === 'function') p.then(resolve, reject);
  });
}
