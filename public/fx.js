// The effects library: short-lived pieces drawn over the table on their own
// layers. Effects take boxes measured by the caller, never touch game state,
// and resolve when the table may move on. Importing this module touches no DOM.
import { CARDS, EVENTS } from './game/engine.js';

// ═══════════════════════════════════════════════════════════════════════════
// Settings and boxes
// ═══════════════════════════════════════════════════════════════════════════

/**
 * Shared, mutable: the client writes it, every effect reads it when a step starts.
 * `look` is absent on purpose (read as 'B' by the second looks).
 */
export const settings = { shake: true, back: null, pace: 1, lite: false, trail: false, zoom: 1 };

/** @typedef {{x: number, y: number, w: number, h: number}} Box  centre and size, viewport px */

/** @returns {Box|null} */
export function box(el) {
  if (!el) return null;
  const r = el.getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width, h: r.height };
}

// A pace of zero, a negative one or NaN would stall every timer; play at 1.
function pace() {
  const p = settings.pace;
  return typeof p === 'number' && Number.isFinite(p) && p > 0 ? p : 1;
}

// ═══════════════════════════════════════════════════════════════════════════
// Constants
// ═══════════════════════════════════════════════════════════════════════════

export const INK = '#10160c';

export const BITS = {
  fire: '#ffb02e',
  ice: '#bfefff',
  magic: '#e08bff',
  lead: '#f0c050',
  gold: '#ffe27a',
  vine: '#8fce5a',
  arrow: '#2ad9b0',
  heal: '#8fd8ff',
  shadow: '#8a8b92',
};

// A card in flight keeps the art's 1392 × 2032 aspect.
export const CARD_W = 92;
export const CARD_H = Math.round((CARD_W * 2032) / 1392);

/** The comic star every hit shares, on a 100-unit square. */
export const STAR = [
  [0, -50], [12, -22], [38, -36], [26, -8], [50, 2], [24, 12], [32, 40], [8, 24],
  [-6, 50], [-14, 22], [-42, 32], [-26, 6], [-50, -6], [-24, -14], [-34, -40], [-8, -26],
];
export const STAR_D = 'M' + STAR.map(([x, y]) => `${x} ${y}`).join(' L') + ' Z';

/** Everything falls along one diagonal: from 190 px right of and 300 px above its target. */
export const FALL = { x: 190, y: -300 };
export const FALL_ANGLE = (Math.atan2(300, -190) * 180) / Math.PI;

// How long before an attack's impact a defence starts, so it stands when the hit lands.
export const HONEY_LEAD = 230;
export const CHARM_LEAD = 420;
export const MIRROR_LEAD = 230;

// ═══════════════════════════════════════════════════════════════════════════
// Layers and per-seat frames
// ═══════════════════════════════════════════════════════════════════════════

function doc() {
  return globalThis.document;
}

function layerById(id) {
  const d = doc();
  let el = d.getElementById(id);
  if (!el) {
    // The page skeleton holds both layers; a page without them still must not throw.
    el = d.createElement('div');
    el.id = id;
    el.setAttribute('aria-hidden', 'true');
    d.body.append(el);
  }
  return el;
}

/** The effects layer `#fx`. */
export function fxLayer() {
  return layerById('fx');
}

/** The spotlight layer `#spot`. */
export function spotLayer() {
  return layerById('spot');
}

// The seat's on-screen scale: measured width over layout width.
function seatScale(seat) {
  const shown = seat.getBoundingClientRect().width;
  const laid = seat.offsetWidth;
  return shown > 0 && laid > 0 ? shown / laid : 1;
}

/**
 * A frame inside `seat` whose (0, 0) is the viewport's top-left at screen
 * scale right now: pieces placed in it with viewport coordinates then ride the
 * seat (scrolling, swiping, zoom) with nothing to recompute.
 */
export function pin(seat) {
  if (!seat) return null;
  let host = null;
  for (const c of seat.children) {
    if (c.classList.contains('fx-seat')) {
      host = c;
      break;
    }
  }
  if (!host) {
    host = doc().createElement('div');
    host.className = 'fx-seat';
    host.setAttribute('aria-hidden', 'true');
    Object.assign(host.style, {
      position: 'absolute', left: '0', top: '0', width: '0', height: '0', zIndex: '3', pointerEvents: 'none',
    });
    seat.append(host);
  }
  for (const f of [...host.children]) if (f.classList.contains('fx-frame') && !f.firstChild) f.remove();
  const o = host.getBoundingClientRect();
  const k = seatScale(seat);
  const frame = doc().createElement('div');
  frame.className = 'fx-frame';
  Object.assign(frame.style, {
    position: 'absolute', left: '0', top: '0', width: '0', height: '0', transformOrigin: '0 0',
    transform: `translate(${-o.left / k}px, ${-o.top / k}px) scale(${1 / k})`,
  });
  host.append(frame);
  return frame;
}

// ═══════════════════════════════════════════════════════════════════════════
// Drawing parts (the house style: flat colour, thick ink, a bright halo)
// ═══════════════════════════════════════════════════════════════════════════

export const px = (n) => `${n}px`;
export const at = (p, extra) => ({ left: px(p.x), top: px(p.y), ...extra });
export const f1 = (n) => (Math.round(n * 10) / 10).toFixed(1);
export const clamp01 = (n) => (n < 0 ? 0 : n > 1 ? 1 : n);

/** A piece: a div of class `fx cls` on `parent` (a seat frame) or on `#fx`. */
export function add(cls, style = {}, parent) {
  const el = doc().createElement('div');
  el.className = 'fx ' + cls;
  Object.assign(el.style, style);
  // Inside a seat frame the frame is the reference, not the viewport.
  if (parent && parent.classList?.contains('fx-frame')) el.style.position = 'absolute';
  (parent || fxLayer()).append(el);
  return el;
}

/** A `sprite` centred on `p`: an SVG of view box `box`, `size` px square. */
export function sprite(p, box, size, inner, parent) {
  const el = add('sprite', at(p, { width: px(size), height: px(size) }), parent);
  el.innerHTML = `<svg viewBox="${box}" width="${size}" height="${size}" overflow="visible">${inner}</svg>`;
  return el;
}

/** A full-viewport surface with an empty SVG, for lines between two points. */
export function stage(cls = 'stage') {
  const el = add(cls, { left: '0', top: '0', width: '100%', height: '100%', translate: 'none' });
  el.innerHTML = '<svg width="100%" height="100%" overflow="visible"></svg>';
  return el;
}

/** The house-style shape of path `d`: a halo under a filled, ink-outlined path. */
export function sticker(d, fill, halo, w = 2.6) {
  return (
    `<path d="${d}" fill="none" stroke="${halo}" stroke-width="${w + 6}" stroke-linejoin="round"/>` +
    `<path d="${d}" fill="${fill}" stroke="${INK}" stroke-width="${w}" stroke-linejoin="round"/>`
  );
}

// CSS string form of a picture address; the address never enters markup.
function cssUrl(path) {
  return `url("${String(path).replace(/["\\\n\r\f]/g, (c) => '\\' + c.charCodeAt(0).toString(16) + ' ')}")`;
}

/** True for the keys that may be drawn: `back` and keys of the card and event tables. */
export function drawable(key) {
  return key === 'back' || (typeof key === 'string' && (Object.hasOwn(CARDS, key) || Object.hasOwn(EVENTS, key)));
}

/**
 * The CSS picture of a card. `back` shows the equipped back when one is set;
 * a key that is not a card shows the standard back rather than a made-up address.
 */
export function cardUrl(key) {
  if (key === 'back' && settings.back) return cssUrl(settings.back);
  return cssUrl(`cards/${drawable(key) ? key : 'back'}.webp`);
}

/** The big picture of a card, for reveals. */
export function bigUrl(key) {
  if (key === 'back' && settings.back) return cssUrl(settings.back);
  return cssUrl(`cards/big/${drawable(key) ? key : 'back'}.webp`);
}

/** A `whole` card piece at `p`, `scale` × the card size. */
export function card(key, p, scale = 1, cls = 'whole', parent) {
  return add(cls, at(p, { width: px(CARD_W * scale), height: px(CARD_H * scale), backgroundImage: cardUrl(key) }), parent);
}

/**
 * Bolt layers, widest first: each path has length 1 and dash `1 1`, so
 * animating its dash offset 1 → 0 draws it on from start to end.
 * `widths`: [[colour, width], ...].
 */
export function boltPaths(d, widths) {
  return widths
    .map(
      ([color, w]) =>
        `<path d="${d}" pathLength="1" stroke-dasharray="1 1" stroke-dashoffset="1" fill="none" stroke="${color}" ` +
        `stroke-width="${w}" stroke-linejoin="round" stroke-linecap="round"/>`,
    )
    .join('');
}

/**
 * A zigzag of `n` segments from (x0, y0) along angle `a` (radians), `len` px.
 * @returns {{d: string, mid: {x: number, y: number}}} the path and the point at 0.55 of the length
 */
export function jagged(x0, y0, a, len, n, amp, rand = Math.random) {
  const c = Math.cos(a);
  const s = Math.sin(a);
  let d = `M${f1(x0)} ${f1(y0)}`;
  for (let i = 1; i <= n; i++) {
    const t = (i / n) * len;
    const push = i === n ? 0 : (i % 2 ? 1 : -1) * amp * (0.6 + 0.6 * rand());
    d += ` L${f1(x0 + c * t - s * push)} ${f1(y0 + s * t + c * push)}`;
  }
  return { d, mid: { x: x0 + c * len * 0.55, y: y0 + s * len * 0.55 } };
}

/** Seven cracks out of `p`; `k` 0..1 draws them growing. */
export function crackD(p, seed, reach, k) {
  let d = '';
  for (let i = 0; i < 7; i++) {
    const a = seed + (i / 7) * 2 * Math.PI;
    const r = reach * (0.65 + ((37 * i) % 10) / 22) * k;
    const j = (((53 * i) % 10) - 5) * 0.05;
    d +=
      `M${f1(p.x)} ${f1(p.y)}` +
      ` L${f1(p.x + (Math.cos(a + j) * r) / 2)} ${f1(p.y + Math.sin(a + j) * 0.32 * r)}` +
      ` L${f1(p.x + Math.cos(a) * r)} ${f1(p.y + (Math.sin(a) * r) / 2)}`;
  }
  return d;
}

export function cracks(p, seed, reach, k) {
  return `<path d="${crackD(p, seed, reach, k)}" fill="none" stroke="#0b1226" stroke-width="3.5" stroke-linecap="round" stroke-linejoin="round"/>`;
}

// ═══════════════════════════════════════════════════════════════════════════
// Timing: the paced player, trails, waits and guards
// ═══════════════════════════════════════════════════════════════════════════

function drop(el) {
  el.remove();
}

/**
 * Animates `el` at the current pace and resolves when it finishes, or by a
 * timer when it cannot (a hidden page stops animations; the game never waits
 * on that). Never rejects. Removes the element unless `keep`.
 */
export function play(el, frames, opts = {}, keep = false) {
  return new Promise((resolve) => {
    if (!el) return resolve();
    const k = pace();
    if (settings.trail && !settings.lite && el.isConnected && (el.classList.contains('whole') || el.classList.contains('sprite'))) {
      trail(el, frames, opts);
    }
    const { duration = 0, delay = 0, fill = 'forwards', ...rest } = opts;
    let settled = false;
    let timer = 0;
    const finish = () => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      if (!keep) drop(el);
      resolve();
    };
    timer = setTimeout(finish, (duration + delay + 40) / k);
    try {
      el.animate(frames, { ...rest, fill, duration: duration / k, delay: delay / k }).finished.then(finish, finish);
    } catch {
      finish();
    }
  });
}

/** The last hit's slow motion: three fading copies lagging behind, drawn under the piece. */
export function trail(el, frames, opts = {}) {
  const k = pace();
  const { duration = 0, delay = 0, fill, ...rest } = opts;
  // Each copy goes under the previous one, so the faintest is drawn lowest.
  let over = el;
  for (let n = 1; n <= 3; n++) {
    const copy = el.cloneNode(true);
    copy.style.filter = `opacity(${(0.42 - 0.1 * n).toFixed(2)})`;
    over.before(copy);
    over = copy;
    let timer = 0;
    const done = () => {
      clearTimeout(timer);
      copy.remove();
    };
    timer = setTimeout(done, (duration + delay + 70 * n + 200) / k);
    try {
      copy.animate(frames, { ...rest, fill: 'both', duration: duration / k, delay: (delay + 70 * n) / k }).finished.then(done, done);
    } catch {
      done();
    }
  }
}

/** The effects' own paced delay (not the client's plain one). */
export function wait(ms) {
  const k = pace();
  return new Promise((resolve) => setTimeout(resolve, ms / k));
}

/**
 * Calls a guard, turning a throw or a rejection into a plain resolve: a
 * broken callback must not leave an effect's pieces standing.
 */
export function callGuard(guard) {
  if (typeof guard !== 'function') return Promise.resolve();
  try {
    return Promise.resolve(guard()).catch((e) => {
      console.error(e);
    });
  } catch (e) {
    console.error(e);
    return Promise.resolve();
  }
}

/**
 * Starts a guard with a positive `lead` that long before an impact `flight`
 * ms away, so a defence stands when the hit lands; null for any other guard
 * (the effect calls it at impact).
 */
export function armGuard(guard, flight) {
  if (typeof guard !== 'function' || !(guard.lead > 0)) return null;
  const ms = Math.max(0, flight - guard.lead) / pace();
  return new Promise((resolve) => setTimeout(() => resolve(callGuard(guard)), ms));
}

/** At the impact frame: the armed guard's promise, or the guard called now. */
export function impact(guard, armed) {
  return armed || callGuard(guard);
}

// ═══════════════════════════════════════════════════════════════════════════
// Shakes (real time, on the app root, only while shaking is on)
// ═══════════════════════════════════════════════════════════════════════════

function shakeRoot(frames, duration) {
  if (!settings.shake) return false;
  const app = doc()?.getElementById('app');
  if (!app) return false;
  return app.animate(frames, { duration, easing: 'ease-out', composite: 'add' });
}

export function shakeTable(n = 6, duration = 240) {
  const ys = [0, n, -n / 2, n / 4, 0];
  return shakeRoot(ys.map((y) => ({ transform: `translate(0px, ${y}px)` })), duration);
}

export const shake = (n, d) => shakeTable(n, d);

/** The last hit's camera knock. */
export function quake(n = 14, duration = 480) {
  const ks = [0, 1, -0.85, 0.65, -0.45, 0.25, 0];
  return shakeRoot(
    ks.map((k, i) => ({ transform: `translate(${(i % 2 ? 1 : -1) * k * n}px, ${0.6 * k * n}px)` })),
    duration,
  );
}

// ═══════════════════════════════════════════════════════════════════════════
// Shared impact parts: star, burst, scorch, debris
// ═══════════════════════════════════════════════════════════════════════════

function bit(cls) {
  return Object.hasOwn(BITS, cls) ? BITS[cls] : cls;
}

/** The comic star. */
export function pop(p, cls, size = 110) {
  if (!p) return Promise.resolve();
  const el = sprite(p, '-58 -58 116 116', size, sticker(STAR_D, bit(cls), '#fff', 3));
  return play(
    el,
    [
      { transform: 'scale(.2) rotate(-14deg)', opacity: 1 },
      { offset: 0.35, transform: 'scale(1.1) rotate(0deg)' },
      { offset: 0.65, transform: 'scale(1) rotate(4deg)' },
      { transform: 'scale(.8) rotate(6deg)', opacity: 0 },
    ],
    { duration: 280, easing: 'ease-out' },
  );
}

/** A ring and flying sparks. */
export function burst(p, cls, n = 10, dist = 60) {
  if (!p) return Promise.resolve();
  const color = bit(cls);
  const ring = add('ring', at(p, { borderColor: color }));
  const all = [
    play(ring, [{ transform: 'scale(.2)', opacity: 1 }, { transform: 'scale(2.6)', opacity: 0 }], {
      duration: 480,
      easing: 'ease-out',
    }),
  ];
  const count = settings.lite ? Math.min(n, 4) : n;
  for (let i = 0; i < count; i++) {
    const a = (i / count) * 2 * Math.PI + Math.random() * 0.4;
    const d = dist * (0.7 + Math.random() * 0.6);
    // Arrow sparks are empty ink squares.
    const el = cls === 'arrow' ? add('spark arrow', at(p)) : add('spark', at(p, { background: color }));
    all.push(
      play(
        el,
        [
          { transform: 'translate(0px, 0px) rotate(0deg) scale(1)', opacity: 1 },
          { transform: `translate(${f1(Math.cos(a) * d)}px, ${f1(Math.sin(a) * d)}px) rotate(200deg) scale(.4)`, opacity: 0 },
        ],
        { duration: 500, easing: 'cubic-bezier(.2,.8,.2,1)' },
      ),
    );
  }
  return Promise.all(all).then(() => {});
}

/** Scorch cracks, held and then faded; none at the potato level. */
export function scar(p, reach, hold = 420) {
  if (!p || settings.lite) return Promise.resolve();
  const el = stage();
  el.firstChild.innerHTML = cracks(p, Math.random() * 3, reach, 1);
  return play(el, [{ opacity: 1 }, { offset: 0.6, opacity: 1 }, { opacity: 0 }], { duration: hold });
}

/** Debris of kind `clod`, `leaf` or `dust` thrown up and falling away. */
export function spray(p, cls, n, reach, lift, duration) {
  if (!p) return Promise.resolve();
  const count = settings.lite ? Math.ceil(n / 3) : n;
  const isDust = cls === 'dust';
  const all = [];
  for (let i = 0; i < count; i++) {
    const a = Math.random() * 2 * Math.PI;
    const r = reach * (0.5 + Math.random() * 0.6);
    const x = Math.cos(a) * r;
    const y = (Math.sin(a) * r) / 2 - lift;
    const spin = (Math.random() * 2 - 1) * 210;
    const style = {};
    if (cls === 'clod') {
      const s = px(5 + Math.random() * 7);
      Object.assign(style, { width: s, height: s });
    } else if (isDust) {
      const s = px(12 + Math.random() * 14);
      Object.assign(style, { width: s, height: s });
    }
    const el = add(cls, at(p, style));
    all.push(
      play(
        el,
        [
          { transform: 'translate(0px, 0px) rotate(0deg) scale(1)', opacity: 1 },
          { offset: 0.55, transform: `translate(${f1(x)}px, ${f1(y)}px) rotate(${f1(spin * 0.6)}deg) scale(${isDust ? 1.5 : 0.8})`, opacity: 0.85 },
          { transform: `translate(${f1(x * 1.15)}px, ${f1(y + 34)}px) rotate(${f1(spin)}deg) scale(${isDust ? 1.9 : 0.5})`, opacity: 0 },
        ],
        { duration, easing: 'cubic-bezier(.2,.7,.4,1)' },
      ),
    );
  }
  return Promise.all(all).then(() => {});
}

// ═══════════════════════════════════════════════════════════════════════════
// Levels
// ═══════════════════════════════════════════════════════════════════════════

/** The potato level plays everything a quarter faster. */
export const POTATO_PACE = 1.25;

/**
 * The three effect levels: whether batches play, what the runtime trims, and
 * the html classes. `shake: null` means the player's "Camera shake" setting.
 */
export const LEVELS = {
  off: { played: false, lite: false, shake: false, classes: ['calm', 'no-shake'] },
  potato: { played: true, lite: true, shake: false, classes: ['potato', 'no-shake'] },
  performance: { played: true, lite: false, shake: null, classes: [] },
};

/**
 * Applies a level to `settings` and returns what the page does with it
 * (whether batches play, and the html classes).
 */
export function applyLevel(level, shakeOn = true) {
  const row = Object.hasOwn(LEVELS, level) ? LEVELS[level] : LEVELS.performance;
  settings.lite = row.lite;
  settings.shake = row.shake === null ? !!shakeOn : row.shake;
  const classes = settings.shake ? [...row.classes] : [...new Set([...row.classes, 'no-shake'])];
  return { played: row.played, classes };
}

// ═══════════════════════════════════════════════════════════════════════════
// Card movement, healing and table effects
// ═══════════════════════════════════════════════════════════════════════════

const done = () => Promise.resolve();
const rnd = (a, b) => a + Math.random() * (b - a);
const T = (x, y) => `translate(${f1(x)}px, ${f1(y)}px)`;

/** A plus sign 30 units across with arms 10 wide. */
export const CROSS = 'M-5 -15 H5 V-5 H15 V5 H5 V15 H-5 V5 H-15 V-5 H-5 Z';
/** A four-point star 34 units across. */
export const TWINKLE = 'M0 -17 Q2.5 -2.5 17 0 Q2.5 2.5 0 17 Q-2.5 2.5 -17 0 Q-2.5 -2.5 0 -17 Z';
/** A cloud about 70 units wide (view box −44 −36 88 72). */
export const PUFF =
  'M-28 16 C-42 16 -42 -4 -28 -4 C-30 -20 -10 -26 -2 -15 C4 -28 26 -26 26 -8 C40 -8 42 16 28 16 Z';
/** The hourglass (view box −60 −60 120 120): glass, sand, two caps. */
export const HOURGLASS =
  sticker('M-32 -44 L32 -44 L5 0 L32 44 L-32 44 L-5 0 Z', '#e8f6ff', '#ffe27a', 3) +
  '<path d="M-21 -34 L21 -34 L3 -8 L-3 -8 Z" fill="#f0c050" stroke="#10160c" stroke-width="2" stroke-linejoin="round"/>' +
  '<path d="M-24 42 Q0 18 24 42 Z" fill="#f0c050" stroke="#10160c" stroke-width="2" stroke-linejoin="round"/>' +
  sticker('M-40 -54 H40 V-44 H-40 Z', '#b8862b', '#ffe27a', 3) +
  sticker('M-40 44 H40 V54 H-40 Z', '#b8862b', '#ffe27a', 3);

function viewport() {
  return { w: globalThis.innerWidth || 0, h: globalThis.innerHeight || 0 };
}

/** A card travelling from one box to another. */
export function fly(key, from, to, duration = 220, end = 0.7) {
  if (!from || !to) return done();
  const el = card(key, from);
  return play(
    el,
    [
      { transform: 'translate(0px, 0px) rotate(-4deg) scale(.9)', opacity: 1 },
      { transform: `${T(to.x - from.x, to.y - from.y)} rotate(0deg) scale(${end})`, opacity: 0.85 },
    ],
    { duration, easing: 'cubic-bezier(.3,.1,.2,1)' },
  );
}

/** A two-faced card: the front, and the back turned away. */
function flipCard(key, p) {
  const el = add('whole flip', at(p, { width: px(CARD_W), height: px(CARD_H) }));
  const front = doc().createElement('i');
  front.className = 'face';
  front.style.backgroundImage = cardUrl(key);
  const back = doc().createElement('i');
  back.className = 'back';
  back.style.backgroundImage = cardUrl('back');
  el.append(front, back);
  return el;
}

/** A spent card tossed to the discard pile, flipping over `turns` times. */
export function spinFly(key, from, to, duration = 320, end = 0.8, turns = 1) {
  if (!from || !to) return done();
  const el = flipCard(key, from);
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const n = Math.max(1, Math.round(4 * turns));
  const frames = [];
  for (let q = 0; q <= n; q++) {
    const t = q / n;
    const k = 1 - (1 - t) * (1 - t);
    frames.push({
      offset: t,
      transform: `perspective(700px) ${T(k * dx, k * dy)} scale(${(0.9 + (end - 0.9) * k).toFixed(3)}) rotateY(${90 * q}deg)`,
    });
  }
  return play(el, frames, { duration });
}

/** The hand card's scale from its slot; a wide box is no card slot. */
function handScale(to) {
  return to.w > 0 && to.w < 300 ? to.w / CARD_W : 1.4;
}

/**
 * An ordinary draw: the top card slides off the deck; it turns face up only
 * for the one who drew it (or for everyone under Revelation).
 */
export async function drawFly(key, deck, to, rot = 0, mine = true) {
  if (!deck || !to) return;
  const el = card('back', deck);
  const dx = to.x - deck.x;
  const dy = to.y - deck.y;
  const s0 = deck.w > 0 ? deck.w / CARD_W : 1;
  if (key === 'back') {
    await play(
      el,
      [
        { transform: `translate(0px, 0px) rotate(0deg) scale(${s0})`, opacity: 1 },
        { offset: 0.5, transform: `${T(dx / 2, dy / 2 - 30)} rotate(-8deg) scale(.9)` },
        { transform: `${T(dx, dy)} rotate(0deg) scale(.45)`, opacity: 0 },
      ],
      { duration: 520, easing: 'cubic-bezier(.45,0,.2,1)' },
    );
    return;
  }
  const vp = viewport();
  const big = Math.min(460, 0.4 * vp.h, 0.6 * vp.w) / CARD_W;
  const turnAt = T(0.3 * dx, 0.3 * dy - 20);
  const half = (s0 + big) / 2;
  await play(
    el,
    [
      { transform: `perspective(700px) translate(0px, 0px) rotateY(0deg) scale(${s0})` },
      { transform: `perspective(700px) ${turnAt} rotateY(90deg) scale(${half})` },
    ],
    { duration: 240, easing: 'ease-in' },
    true,
  );
  // Turned edge-on: swap to the big picture at the reveal size; scales are relative to it now.
  Object.assign(el.style, { width: px(CARD_W * big), height: px(CARD_H * big), backgroundImage: bigUrl(key) });
  const mid = T(dx / 2, dy / 2 - 30);
  const head = [
    { offset: 0, transform: `perspective(700px) ${turnAt} rotateY(-90deg) rotate(0deg) scale(${half / big})`, opacity: 1, easing: 'cubic-bezier(.2,.8,.25,1)' },
    { offset: 0.34, transform: `perspective(700px) ${mid} rotateY(0deg) rotate(0deg) scale(1)`, easing: 'linear' },
    { offset: 0.54, transform: `perspective(700px) ${mid} rotateY(0deg) rotate(0deg) scale(.98)`, easing: 'cubic-bezier(.5,0,.2,1)' },
  ];
  if (mine) {
    const s1 = handScale(to);
    await play(el, [...head, { offset: 1, transform: `perspective(700px) ${T(dx, dy)} rotateY(0deg) rotate(${rot}deg) scale(${s1 / big})`, opacity: 1 }], { duration: 760 }, true);
    // The real hand card has taken over by now; linger on top of it so nothing blinks.
    wait(220).then(() => drop(el));
    return;
  }
  await play(
    el,
    [
      ...head,
      { offset: 0.92, transform: `perspective(700px) ${T(dx, dy)} rotateY(0deg) rotate(0deg) scale(${0.5 / big})`, opacity: 1 },
      { offset: 1, transform: `perspective(700px) ${T(dx, dy)} rotateY(0deg) rotate(0deg) scale(${0.48 / big})`, opacity: 0 },
    ],
    { duration: 760 },
  );
}

/** A card charging up and slamming onto the table; `onLand` is the thud. */
export async function slam(key, p, onLand, size = 1) {
  if (!p) return;
  const el = card(key, p, size);
  const k = (x, y, r, s, extra) => ({ transform: `${T(x, y)} rotate(${r}deg) scale(${s})`, ...extra });
  const settled = play(
    el,
    [
      k(0, 0, 0, 1.3, { offset: 0 }),
      k(-2, -6, -2, 1.34, { offset: 0.12 }),
      k(2, -11, 2, 1.38, { offset: 0.22 }),
      k(-2, -15, -2, 1.42, { offset: 0.32 }),
      k(0, -18, 0, 1.45, { offset: 0.42, easing: 'cubic-bezier(.55,0,1,.45)' }),
      k(0, 0, 0, '1.12, .86', { offset: 0.7 }),
      k(0, 0, 0, '.97, 1.03', { offset: 0.86 }),
      k(0, 0, 0, 1, { offset: 1 }),
    ],
    { duration: 440 },
  );
  // The 70% frame is the impact.
  wait(308).then(() => {
    callGuard(onLand);
    burst(p, 'gold', 10, 70 * size + 20);
    shakeTable(10, 280);
  });
  await settled;
}

/** Pieces of a card picture in a grid, each showing its own part. */
function cardPieces(key, p, w, h, cols, rows, cls, grow = 0) {
  const cw = w / cols;
  const ch = h / rows;
  const out = [];
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      const ox = (c + 0.5) * cw - w / 2;
      const oy = (r + 0.5) * ch - h / 2;
      const el = add(
        cls,
        at(
          { x: p.x + ox, y: p.y + oy },
          {
            width: px(cw + grow),
            height: px(ch + grow),
            backgroundImage: cardUrl(key),
            backgroundSize: `${px(w)} ${px(h)}`,
            backgroundPosition: `${px(-c * cw - grow / 2)} ${px(-r * ch - grow / 2)}`,
          },
        ),
      );
      out.push({ el, ox, oy });
    }
  }
  return out;
}

/** A card breaking into pieces that drift into the discard pile. */
export async function shatter(key, from, to) {
  if (!from) return;
  const dest = to || from;
  const crack = card(key, from, 1, 'crack');
  play(crack, [{ transform: 'scale(1)', opacity: 1 }, { offset: 0.6, transform: 'scale(1.06)' }, { transform: 'scale(1.06)', opacity: 0 }], { duration: 200 });
  await wait(160);
  const [cols, rows] = settings.lite ? [2, 3] : [4, 5];
  const pieces = cardPieces(key, from, CARD_W, CARD_H, cols, rows, 'piece');
  await Promise.all(
    pieces.map(({ el, ox, oy }) => {
      const spin = rnd(-270, 270);
      return play(
        el,
        [
          { transform: 'translate(0px, 0px) rotate(0deg) scale(1)', opacity: 1 },
          { offset: 0.35, transform: `${T(1.8 * ox + rnd(-20, 20), 1.6 * oy - 30 + rnd(-20, 20))} rotate(${f1(spin / 3)}deg) scale(1)` },
          { transform: `${T(dest.x - from.x - ox + rnd(-8, 8), dest.y - from.y - oy + rnd(-8, 8))} rotate(${f1(spin)}deg) scale(.4)`, opacity: 0 },
        ],
        { duration: 720, delay: rnd(0, 60), easing: 'cubic-bezier(.3,.6,.4,1)' },
      );
    }),
  );
}

/** The shared ending of a forming card: a short glow, then a glide that shrinks into `to`. */
export function glide(el, p, to, from = 1) {
  if (!el) return done();
  const dx = to && p ? to.x - p.x : 0;
  const dy = to && p ? to.y - p.y : 0;
  return play(
    el,
    [
      { transform: `translate(0px, 0px) scale(${from})`, filter: 'brightness(1.25)', opacity: 1 },
      { offset: 0.2, transform: `translate(0px, 0px) scale(${1.03 * from})`, filter: 'brightness(1)' },
      { offset: 0.88, transform: `${T(dx, dy)} scale(.42)` },
      { transform: `${T(dx, dy)} scale(.38)`, opacity: 0 },
    ],
    { duration: 310, easing: 'cubic-bezier(.45,0,.2,1)' },
  );
}

/** Fine fragments gather into a whole card, which then glides to the player. */
export async function form(key, p, to) {
  if (!p) return;
  const w = CARD_W * 1.4;
  const h = CARD_H * 1.4;
  // Each piece is drawn half a pixel larger than its cell so no seams show.
  const pieces = settings.lite ? [] : cardPieces(key, p, w, h, 6, 8, 'piece fine', 0.5);
  // The whole card waits, transparent, over the pieces.
  const whole = add('whole', at(p, { width: px(w), height: px(h), backgroundImage: cardUrl(key), opacity: '0' }));
  if (pieces.length) {
    await Promise.all(
      pieces.map(({ el }) => {
        const a = rnd(0, 2 * Math.PI);
        const d = rnd(90, 200);
        return play(
          el,
          [
            { transform: `${T(Math.cos(a) * d, Math.sin(a) * d)} rotate(${f1(rnd(-120, 120))}deg) scale(.25)`, opacity: 0 },
            { offset: 0.45, opacity: 0.85 },
            { transform: 'translate(0px, 0px) rotate(0deg) scale(1)', opacity: 1 },
          ],
          { duration: 420, delay: rnd(0, 40), easing: 'cubic-bezier(.16,1,.3,1)' },
          true,
        );
      }),
    );
    await play(whole, [{ opacity: 0, filter: 'brightness(1.8)' }, { opacity: 1, filter: 'brightness(1.25)' }], { duration: 80 }, true);
    for (const { el } of pieces) drop(el);
  } else {
    await play(whole, [{ opacity: 0, filter: 'brightness(1.8)' }, { opacity: 1, filter: 'brightness(1.25)' }], { duration: 80 }, true);
  }
  whole.style.opacity = '1';
  burst(p, 'gold', 10, 80);
  await glide(whole, p, to, 1);
}

/** Heal's swelling orb, or Blessing of life's gold column; crosses or stars rise through it. */
export async function heal(p, blessed = false) {
  if (!p) return;
  let across;
  let lo;
  let hi;
  if (blessed) {
    const w = Math.min(0.6 * p.w, 150);
    const h = Math.max(2.6 * p.h, 180);
    const pillar = add('pillar', at({ x: p.x, y: p.y + p.h / 2 }, { width: px(w), height: px(h), translate: '-50% -100%', transformOrigin: '50% 100%' }));
    play(
      pillar,
      [
        { transform: 'scaleY(0)', opacity: 0 },
        { offset: 0.25, transform: 'scaleY(1)', opacity: 1 },
        { offset: 0.7, transform: 'scaleY(1)' },
        { transform: 'scaleY(1.05)', opacity: 0 },
      ],
      { duration: 950, easing: 'ease-out' },
    );
    across = w;
    lo = p.y + p.h / 2;
    hi = p.y + p.h / 2 - 0.4 * p.h;
  } else {
    const size = Math.max(2 * p.h, 155);
    const orb = sprite(
      p,
      '-56 -56 112 112',
      size,
      '<circle r="50" fill="#8fd8ff" fill-opacity=".55" stroke="#fff" stroke-width="7"/>' +
        `<circle r="50" fill="none" stroke="${INK}" stroke-width="2.6"/>` +
        '<circle r="31" fill="#fff" fill-opacity=".3" stroke="#4fb2f0" stroke-width="2"/>',
    );
    play(
      orb,
      [
        { transform: 'scale(.1)', opacity: 0 },
        { offset: 0.24, transform: 'scale(1.08)', opacity: 1 },
        { offset: 0.34, transform: 'scale(1)' },
        { offset: 0.72, transform: 'scale(1.03)' },
        { transform: 'scale(1.16)', opacity: 0 },
      ],
      { duration: 950, easing: 'ease-out' },
    );
    across = size * 0.7;
    lo = p.y + 0.3 * p.h;
    hi = p.y - 0.1 * p.h;
  }
  const shape = blessed ? sticker(TWINKLE, '#ffd84d', '#fff', 2.2) : sticker(CROSS, '#4fb2f0', '#fff', 2.2);
  for (let i = 0; i < 8; i++) {
    const at0 = { x: p.x + (i / 7 - 0.5) * across, y: rnd(hi, lo) };
    const el = sprite(at0, '-24 -24 48 48', 18 + 8 * (i % 3), shape);
    play(
      el,
      [
        { transform: 'translate(0px, 0px) scale(0)', opacity: 0 },
        { offset: 0.3, transform: 'translate(0px, -26px) scale(1.1)', opacity: 1 },
        { transform: `translate(0px, ${f1(-rnd(70, 120))}px) scale(.7)`, opacity: 0 },
      ],
      { duration: 800, delay: 60 + 45 * i, easing: 'ease-out' },
    );
  }
  setTimeout(() => burst(p, blessed ? 'gold' : 'heal', 10, 60), 180);
  await wait(950);
}

/** Chrono Reversal: the hourglass flips backwards while cards fly back to the deck. */
export async function chrono(froms, deck, mid) {
  const vp = viewport();
  const centre = mid || { x: vp.w / 2, y: vp.h / 2, w: 0, h: 0 };
  const size = Math.min(0.34 * Math.min(vp.w, vp.h), 210);
  play(
    sprite(centre, '-60 -60 120 120', size, HOURGLASS),
    [
      { transform: 'scale(.6) rotate(0deg)', opacity: 0 },
      { offset: 0.2, transform: 'scale(1.05) rotate(-180deg)', opacity: 1 },
      { offset: 0.8, transform: 'scale(1) rotate(-720deg)' },
      { transform: 'scale(1.2) rotate(-1080deg)', opacity: 0 },
    ],
    { duration: 2000, easing: 'ease-in-out' },
  );
  if (deck) {
    (froms || []).forEach((b, i) => {
      if (!b) return;
      for (let k = 0; k < 3; k++) {
        const el = add('flyback', at(b, { backgroundImage: cardUrl('back') }));
        const there = T(deck.x - b.x, deck.y - b.y);
        play(
          el,
          [
            { transform: 'translate(0px, 0px) rotate(0deg) scale(.7)', opacity: 0 },
            { offset: 0.15, opacity: 1 },
            { offset: 0.9, transform: `${there} rotate(${-(360 + 90 * k)}deg) scale(1)` },
            { transform: `${there} rotate(-360deg) scale(1)`, opacity: 0 },
          ],
          { duration: 900, delay: 200 + 60 * i + 330 * k, easing: 'cubic-bezier(.6,0,.3,1)' },
        );
      }
    });
  }
  setTimeout(() => burst(centre, 'gold', 12, 110), 1700);
  await wait(2000);
}

/** Camouflage: smoke puffs up round the seat and clears on a player all but gone. */
export async function camo(p, seat) {
  if (!p) return;
  seat?.animate?.(
    [
      { opacity: 1, transform: 'scale(1)' },
      { offset: 0.18, opacity: 1 },
      { offset: 0.38, opacity: 0.25, transform: 'scale(.97)' },
      { offset: 0.46, opacity: 0.6 },
      { offset: 0.66, opacity: 0.08, transform: 'scale(.94)' },
      { offset: 0.84, opacity: 0.08 },
      { opacity: 0.7, transform: 'scale(1)' },
    ],
    { duration: 780 },
  );
  const all = [];
  for (let i = 0; i < 10; i++) {
    const a = (i / 10) * 2 * Math.PI;
    const ox = 0.42 * p.w * Math.cos(a);
    const oy = 0.5 * p.h * Math.sin(a);
    const size = 54 + 16 * (i % 3);
    const el = sprite({ x: p.x + ox, y: p.y + oy }, '-44 -36 88 72', size, sticker(PUFF, i % 2 ? '#6b6c74' : '#8a8b92', '#c9cad1', 2.6));
    all.push(
      play(
        el,
        [
          { transform: `${T(-0.6 * ox, -0.6 * oy)} scale(.2) rotate(${36 * i}deg)`, opacity: 0 },
          { offset: 0.38, transform: `translate(0px, 0px) scale(1) rotate(${36 * i + 20}deg)`, opacity: 1 },
          { offset: 0.68, transform: `${T(0.14 * ox, 0.14 * oy - 6)} scale(1.08) rotate(${36 * i + 34}deg)` },
          { transform: `${T(0.45 * ox, 0.45 * oy - 26)} scale(.55) rotate(${36 * i + 60}deg)`, opacity: 0 },
        ],
        { duration: 720, delay: 8 * i, easing: 'ease-out' },
      ),
    );
  }
  await Promise.all(all);
}

/** The squash of a seat whose turn starts. Fire and forget. */
export function turnPop(seat) {
  if (!seat?.animate) return;
  seat.animate(
    [
      { transform: 'scale(1)' },
      { offset: 0.22, transform: 'scale(1.1, .88)' },
      { offset: 0.5, transform: 'scale(.95, 1.08)' },
      { offset: 0.75, transform: 'scale(1.02, .98)' },
      { transform: 'scale(1)' },
    ],
    { duration: 420 / pace(), easing: 'ease-out' },
  );
}

/** Card backs riffling together on a reshuffled deck. Fire and forget. */
export function riffle(p) {
  if (!p) return;
  const n = settings.lite ? 2 : 3;
  for (let i = 0; i < n; i++) {
    const s = i % 2 ? 1 : -1;
    const off = s * 0.45 * p.w;
    const el = add('whole', at(p, { width: px(p.w), height: px(p.h), backgroundImage: cardUrl('back') }));
    play(
      el,
      [
        { transform: `${T(off, 0)} rotate(${8 * s}deg)`, opacity: 0 },
        { offset: 0.15, opacity: 1 },
        { offset: 0.55, transform: `${T(0.3 * off, -0.2 * p.h)} rotate(${f1(0.4 * 8 * s)}deg)` },
        { offset: 0.85, transform: 'translate(0px, 0px) rotate(0deg)', opacity: 1 },
        { transform: 'translate(0px, 0px) rotate(0deg)', opacity: 0 },
      ],
      { duration: 340, delay: 80 * i, easing: 'ease-out' },
    );
  }
}
