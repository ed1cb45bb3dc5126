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
