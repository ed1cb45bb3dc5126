// The effects library: short-lived pieces drawn over the table on their own
// layers. Effects take boxes measured by the caller, never touch game state,
// and resolve when the table may move on. Importing this module touches no DOM.
import { CARDS, EVENTS } from './game/engine.js';
import { settings, POTATO_PACE, LEVELS, applyLevel } from './fx-settings.js';

// the settings and levels live apart so that the title loads them without the effects
export { settings, POTATO_PACE, LEVELS, applyLevel };

// ═══════════════════════════════════════════════════════════════════════════
// Settings and boxes
// ═══════════════════════════════════════════════════════════════════════════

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

// Pieces drawn ahead of their start (`ahead`): while a build runs, pieces are
// made off the page and what would start them (their animations, the shakes)
// waits for the build's start.
/** @type {null | {places: [Element, Element|null][], starts: (() => void)[]}} */
let building = null;

/** A piece: a div of class `fx cls` on `parent` (a seat frame) or on `#fx`. */
export function add(cls, style = {}, parent) {
  const el = doc().createElement('div');
  el.className = 'fx ' + cls;
  Object.assign(el.style, style);
  // Inside a seat frame the frame is the reference, not the viewport.
  if (parent && parent.classList?.contains('fx-frame')) el.style.position = 'absolute';
  if (building) building.places.push([el, parent || null]);
  else (parent || fxLayer()).append(el);
  return el;
}

/**
 * Draws now, off the page, the pieces `draw` makes, for a moment that comes
 * later: `start()` puts them on their layers and starts their animations and
 * shakes then, as `draw` run at that moment would have; `drop()` throws them
 * away unseen (a promise of their playing then never settles). Making a piece
 * (elements, style, drawing) then costs the frames before its start, and its
 * start only the start. `draw` must do all its drawing at once: a timer or a
 * promise it leaves runs as usual.
 * @param {() => void} draw
 */
export function ahead(draw) {
  const batch = { places: /** @type {[Element, Element|null][]} */ ([]), starts: /** @type {(() => void)[]} */ ([]) };
  const outer = building;
  building = batch;
  try {
    draw();
  } catch (e) {
    console.error(e);
  } finally {
    building = outer;
  }
  let open = true;
  return {
    start() {
      if (!open) return;
      open = false;
      // one insertion per layer, in the order they were drawn
      const d = doc();
      const into = new Map();
      for (const [el, parent] of batch.places) {
        const host = parent || fxLayer();
        if (!into.has(host)) into.set(host, d.createDocumentFragment());
        into.get(host).append(el);
      }
      for (const [host, frag] of into) host.append(frag);
      for (const go of batch.starts) go();
    },
    drop() {
      open = false;
    },
  };
}

/**
 * Draws `parts` ahead of a start `ms` (real time) from now, one part a task
 * spread over that time, so no task makes them all; `start()` starts them in
 * order (a part whose turn has not come yet is drawn then), `drop()` throws
 * away what was drawn.
 * @param {(() => void)[]} parts
 * @param {number} ms
 */
export function drawAhead(parts, ms) {
  /** @type {(ReturnType<typeof ahead> | undefined)[]} */
  const drawn = [];
  const timers = parts.map((draw, i) => setTimeout(() => (drawn[i] = ahead(draw)), (ms * (i + 1)) / (parts.length + 1)));
  let open = true;
  return {
    start() {
      if (!open) return;
      open = false;
      for (const t of timers) clearTimeout(t);
      parts.forEach((draw, i) => (drawn[i] ?? ahead(draw)).start());
    },
    drop() {
      if (!open) return;
      open = false;
      for (const t of timers) clearTimeout(t);
      for (const d of drawn) d?.drop();
    },
  };
}

// Under a build: `fn` runs when the build starts.
function whenStarted(fn) {
  building?.starts.push(fn);
}

// Drawings parsed once: a hit throws out dozens of pieces with the same
// drawing, and copying a parsed one costs far less than parsing its markup
// again in the middle of a frame. Bounded, for drawings sized to a seat.
const PARSED = new Map();
const PARSED_MAX = 128;

/** Appends the nodes of `markup` to the empty piece `el`, from the parsed copy when there is one. */
export function inlay(el, markup) {
  const d = doc();
  let t = PARSED.get(markup);
  if (!t) {
    if (PARSED.size >= PARSED_MAX) PARSED.clear();
    t = d.createElement('template');
    t.innerHTML = markup;
    PARSED.set(markup, t);
  }
  el.append(d.importNode(t.content, true));
  return el;
}

/** A `sprite` centred on `p`: an SVG of view box `box`, `size` px square. */
export function sprite(p, box, size, inner, parent) {
  const el = add('sprite', at(p, { width: px(size), height: px(size) }), parent);
  // the piece sets the size, so one drawing is one markup whatever its (often random) size
  return inlay(el, `<svg viewBox="${box}" width="100%" height="100%" overflow="visible">${inner}</svg>`);
}

/** A full-viewport surface with an empty SVG, for lines between two points. */
export function stage(cls = 'stage') {
  const el = add(cls, { left: '0', top: '0', width: '100%', height: '100%', translate: 'none' });
  return inlay(el, '<svg width="100%" height="100%" overflow="visible"></svg>');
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
 * The CSS picture of a card. `back` shows the card back `back` when one is
 * given (the owner's, for one flight), else the equipped one when set; a key
 * that is not a card shows the standard back rather than a made-up address.
 */
export function cardUrl(key, back = settings.back) {
  if (key === 'back' && back) return cssUrl(back);
  return cssUrl(`/cards/${drawable(key) ? key : 'back'}.webp`);
}

/** The big picture of a card, for reveals. */
export function bigUrl(key, back = settings.back) {
  if (key === 'back' && back) return cssUrl(back);
  return cssUrl(`/cards/big/${drawable(key) ? key : 'back'}.webp`);
}

/** A `whole` card piece at `p`, `scale` × the card size; a face-down one shows `back` (see cardUrl). */
export function card(key, p, scale = 1, cls = 'whole', parent, back = settings.back) {
  return add(cls, at(p, { width: px(CARD_W * scale), height: px(CARD_H * scale), backgroundImage: cardUrl(key, back) }), parent);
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
  if (building && el) {
    // drawn ahead: its animation is made now (parsing its keyframes is most of
    // a start's cost) and plays when the build starts, at the pace of that moment
    const k = pace();
    const a = made(el, frames, timingAt(opts, k));
    return /** @type {Promise<void>} */ (new Promise((resolve) => {
      whenStarted(() => run(el, frames, opts, keep, a, k).then(resolve));
    }));
  }
  return run(el, frames, opts, keep, null, 0);
}

// What `play` asks of an animation at pace `k`: a step that starts late holds
// its first frame until then, so a piece that fades in does not stand at full
// strength through its wait.
function timingAt(opts, k) {
  const { duration = 0, delay = 0, fill = delay > 0 ? 'both' : 'forwards', ...rest } = opts;
  return { ...rest, fill, duration: duration / k, delay: delay / k };
}

// `play` now, with the animation made ahead (`premade`, at pace `madeAt`) when there is one.
function run(el, frames, opts, keep, premade, madeAt) {
  return /** @type {Promise<void>} */ (new Promise((resolve) => {
    if (!el) return resolve();
    const k = pace();
    if (settings.trail && !settings.lite && el.isConnected && (el.classList.contains('whole') || el.classList.contains('sprite'))) {
      trail(el, frames, opts);
    }
    const timing = timingAt(opts, k);
    let settled = false;
    /** @type {any} */
    let timer = 0;
    const finish = () => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      if (!keep) drop(el);
      resolve();
    };
    timer = setTimeout(finish, (timing.duration + timing.delay) + 40 / k);
    try {
      let a = premade;
      if (a && madeAt !== k) a.effect?.updateTiming({ duration: timing.duration, delay: timing.delay });
      if (a) a.play();
      else a = el.animate(frames, timing);
      a.finished.then(finish, finish);
    } catch {
      finish();
    }
  }));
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
    /** @type {any} */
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
export function pacedWait(ms) {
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

// When the shakes started so far are over, on the page's clock.
let shakenUntil = 0;

function shakeRoot(frames, duration) {
  if (building) {
    whenStarted(() => shakeRoot(frames, duration));
    return false;
  }
  if (!settings.shake) return false;
  const app = doc()?.getElementById('app');
  if (!app) return false;
  // #app has no transform of its own, so a shake alone replaces none and runs
  // on the compositor: added to it, it ran on the main thread and asked for a
  // main frame at every vsync, each of which restyled every running effect
  // piece. One that starts while another still runs is added to it, so the
  // two sum up as they always did (both on the main thread while they overlap).
  const now = performance.now();
  const alone = now >= shakenUntil;
  shakenUntil = Math.max(shakenUntil, now + duration);
  return app.animate(frames, { duration, easing: 'ease-out', composite: alone ? 'replace' : 'add' });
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
  // A piece the size of its cracks: fading a window-sized one changed the
  // whole window on every frame of the fade.
  const r = Math.ceil(1.1 * reach) + 4;
  const el = add('stage', at(p, { width: px(2 * r), height: px(r), translate: '-50% -50%' }));
  el.innerHTML = `<svg viewBox="${-r} ${-r / 2} ${2 * r} ${r}" width="100%" height="100%" overflow="visible">${cracks({ x: 0, y: 0 }, Math.random() * 3, reach, 1)}</svg>`;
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

/** A card travelling from one box to another; face down it shows its owner's `back`. */
export function fly(key, from, to, duration = 220, end = 0.7, back = settings.back) {
  if (!from || !to) return done();
  const el = card(key, from, 1, 'whole', undefined, back);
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
export async function drawFly(key, deck, to, rot = 0, mine = true, back = settings.back) {
  if (!deck || !to) return;
  const el = card('back', deck, 1, 'whole', undefined, back);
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
  Object.assign(el.style, { width: px(CARD_W * big), height: px(CARD_H * big), backgroundImage: bigUrl(key, back) });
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
    pacedWait(220).then(() => drop(el));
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

/**
 * A card charging up and slamming onto the table; `onLand` is the thud.
 * `landing` draws more pieces at the thud, before the burst.
 * @param {(() => void) | undefined} [landing]
 */
export async function slam(key, p, onLand, size = 1, landing = undefined) {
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
  // The 70% frame is the impact; what it throws out is drawn while the card charges.
  const thud = drawAhead([
    () => {
      landing?.();
      burst(p, 'gold', 10, 70 * size + 20);
      shakeTable(10, 280);
    },
  ], 308 / pace());
  pacedWait(308).then(() => {
    callGuard(onLand);
    thud.start();
  });
  await settled;
}

/** Pieces of a card picture in a grid, each showing its own part. */
function cardPieces(key, p, w, h, cols, rows, cls, grow = 0, back = settings.back) {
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
            backgroundImage: cardUrl(key, back),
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
  await pacedWait(160);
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

/**
 * Fine fragments gather into a whole card, which then glides to the player;
 * a face-down one shows `back` (`kind` is the second look's).
 */
export async function form(key, p, to, kind, back = settings.back) {
  if (!p) return;
  const w = CARD_W * 1.4;
  const h = CARD_H * 1.4;
  // Each piece is drawn half a pixel larger than its cell so no seams show.
  const pieces = settings.lite ? [] : cardPieces(key, p, w, h, 6, 8, 'piece fine', 0.5, back);
  // The whole card waits, transparent, over the pieces.
  const whole = add('whole', at(p, { width: px(w), height: px(h), backgroundImage: cardUrl(key, back), opacity: '0' }));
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
  await pacedWait(950);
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
  await pacedWait(2000);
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

// ═══════════════════════════════════════════════════════════════════════════
// Defence effects
// ═══════════════════════════════════════════════════════════════════════════

/** Real-time animation (not paced) that never throws; the element stays. */
export function live(el, frames, opts) {
  if (building) {
    whenStarted(() => live(el, frames, opts));
    return null;
  }
  try {
    return el.animate(frames, opts);
  } catch {
    return null;
  }
}

/** Keyframes parsed once, with no target, for `copyOf`. */
function effect(frames, timing) {
  try {
    return new KeyframeEffect(null, frames, timing);
  } catch {
    return null;
  }
}

/**
 * One pace for a whole defence, read when it starts: its element animations
 * and timers run at the pace of the paced wait that removes it, so a fast
 * backlog never removes a defence before its cells break or its glass flashes.
 */
export function defenceClock(k = pace()) {
  return {
    k,
    live: (el, frames, opts) => live(el, frames, { ...opts, duration: (opts.duration ?? 0) / k, delay: (opts.delay ?? 0) / k }),
    later: (fn, ms) => setTimeout(fn, ms / k),
    wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms / k)),
  };
}

/** The honeycomb: 13 flat-topped cells as [column, rows down]. */
export const HONEY_CELLS = [
  [0, -1], [0, 0], [0, 1], [-1, -0.5], [-1, 0.5], [1, -0.5], [1, 0.5],
  [-2, -1], [-2, 0], [-2, 1], [2, -1], [2, 0], [2, 1],
];

/**
 * The cells of radius R wrapped over a dome of radius 4R, relative to the
 * honeycomb's centre: each cell's wrapped centre and its outline.
 * @returns {{x: number, y: number, d: string}[]}
 */
export function honeyCells(R) {
  const D = 4 * R;
  const wrap = (x, y) => [D * Math.sin(x / D), y * (1 - 0.16 * (x / D) ** 2)];
  return HONEY_CELLS.map(([col, row]) => {
    const cx = 1.5 * R * col;
    const cy = Math.sqrt(3) * R * row;
    const [x, y] = wrap(cx, cy);
    const pts = [];
    for (let k = 0; k < 6; k++) {
      const a = (k * Math.PI) / 3;
      pts.push(wrap(cx + R * Math.cos(a), cy + R * Math.sin(a)));
    }
    const d = 'M' + pts.map(([px_, py]) => `${f1(px_ - x)} ${f1(py - y)}`).join(' L') + ' Z';
    return { x, y, d };
  });
}

/** Honeycomb drawing: cells as groups placed at their centres, outlines relative to them. */
function honeyMarkup(cells, edge, face) {
  const g = (c, path) => `<g transform="translate(${f1(c.x)} ${f1(c.y)})">${path(c)}</g>`;
  return cells.map((c) => g(c, edge)).join('') + cells.map((c) => g(c, face)).join('');
}

// Each cell's paths turn and scale about the cell's centre, its group's origin.
const CELL_BOX = 'transform-box:view-box;transform-origin:0 0';

const HONEY_RIPPLE = { sticker: [0.28, 0.85], glow: [0.22, 0.85] };

/**
 * The honeycomb's drawing in a look ('sticker' or 'glow') around (0, 0): it
 * depends on the cell size and the look alone, so it is parsed once a seat size.
 */
export function honeyDrawing(cells, look) {
  const edge = look === 'sticker'
    ? (c) => `<path class="e" style="${CELL_BOX}" d="${c.d}" fill="none" stroke="${INK}" stroke-width="7" stroke-linejoin="round"/>`
    : (c) => `<path class="e" style="${CELL_BOX}" d="${c.d}" fill="none" stroke="#4fe3ff" stroke-opacity=".55" stroke-width="7" stroke-linejoin="round"/>`;
  const faceFill = look === 'sticker' ? '#fff' : '#eafcff';
  const face = (c) =>
    `<path class="f" style="${CELL_BOX}" d="${c.d}" fill="#6fb8ff" fill-opacity="${HONEY_RIPPLE[look][0]}" stroke="${faceFill}" stroke-width="2.8" stroke-linejoin="round"/>`;
  return `<svg width="100%" height="100%" overflow="visible"><g>${honeyMarkup(cells, edge, face)}</g></svg>`;
}

/** The honeycomb's cell radius on seat box `p`. */
const honeyR = (p) => Math.max(0.16 * p.w, 28);

/** The animation `el.animate` would start, made but not played; null when it cannot be made. */
function made(el, frames, timing) {
  try {
    return new Animation(new KeyframeEffect(el, frames, timing), doc().timeline);
  } catch {
    return null;
  }
}

/**
 * A copy of the parsed `source` on `el`, starting `delay` ms after it is
 * played: made now, played later (`play()`), which then costs the start alone.
 * Null when it cannot be made.
 */
function copyOf(el, source, delay) {
  try {
    const e = new KeyframeEffect(source);
    e.target = el;
    e.updateTiming({ delay });
    return new Animation(e, doc().timeline);
  } catch {
    return null;
  }
}

/**
 * The honeycomb on seat box `p` made off the page at pace `k`, in steps small
 * enough for an idle moment: its stage and specks (`built.start()` puts them
 * on the page and plays the specks), and its cells' animations made but not
 * played. `step()` makes the next part and says whether any is left;
 * `finish()` makes the rest.
 */
function honeyBuilder(p, hold, look, k) {
  const cells = honeyCells(honeyR(p));
  const drawn = look === 'sticker' ? 'sticker' : 'glow';
  const ripple = HONEY_RIPPLE[drawn];
  const run = {
    /** @type {HTMLElement | null} */
    stage: null,
    built: ahead(() => {}),
    /** @type {(Animation | null)[]} */
    anims: [],
  };
  /** @type {{edges: NodeListOf<SVGPathElement>, faces: NodeListOf<SVGPathElement>} | null} */
  let paths = null;
  const order = cells.map((c, i) => i).sort((a, b) => Math.hypot(cells[a].x, cells[a].y) - Math.hypot(cells[b].x, cells[b].y));
  // each distinct keyframe list is parsed once and copied to its cells, which
  // costs far less than parsing it for every path
  /** @type {{snap: KeyframeEffect | null, fade: KeyframeEffect | null, rippleOn: KeyframeEffect | null} | null} */
  let shared = null;
  const cellsFrom = (from, to) => {
    if (!paths) return;
    shared ??= {
      snap: effect([{ transform: 'scale(0)', opacity: 0 }, { offset: 0.7, transform: 'scale(1.15)', opacity: 1 }, { transform: 'scale(1)', opacity: 1 }], {
        duration: 150 / k, easing: 'ease-out', fill: 'backwards',
      }),
      fade: hold ? effect([{ opacity: 1 }, { opacity: 0 }], { duration: 340 / k, fill: 'forwards' }) : null,
      rippleOn: effect([{ fillOpacity: ripple[0] }, { offset: 0.4, fillOpacity: ripple[1] }, { fillOpacity: ripple[0] }], { duration: 220 / k }),
    };
    const { snap, fade, rippleOn } = shared;
    for (let rank = from; rank < to && rank < order.length; rank++) {
      const i = order[rank];
      const c = cells[i];
      const len = Math.hypot(c.x, c.y) || 1;
      const [ux, uy] = [c.x / len, c.y / len];
      const spin = (rank % 2 ? 1 : -1) * rnd(40, 120);
      const fall = hold
        ? fade
        : effect(
            [
              { transform: 'translate(0px, 0px) rotate(0deg) scale(1)', opacity: 1 },
              { offset: 0.35, transform: `${T(22 * ux, 22 * uy + 6)} rotate(${f1(0.3 * spin)}deg) scale(.92)` },
              { transform: `${T(56 * ux, 56 * uy + 70)} rotate(${f1(spin)}deg) scale(.5)`, opacity: 0 },
            ],
            { duration: 340 / k, easing: 'ease-in', fill: 'forwards' },
          );
      for (const el of [paths.edges[i], paths.faces[i]]) {
        run.anims.push(copyOf(el, snap, (5 * rank) / k));
        run.anims.push(copyOf(el, fall, (hold ? 530 : 530 + 14 * rank) / k));
      }
      run.anims.push(copyOf(paths.faces[i], rippleOn, (230 + 16 * rank) / k));
    }
  };
  const half = Math.ceil(order.length / 2);
  const steps = [
    () => {
      run.built = ahead(() => {
        // a stage holding the drawing, placed by its group
        const st = add('stage', { left: '0', top: '0', width: '100%', height: '100%', translate: 'none' });
        run.stage = st;
        inlay(st, honeyDrawing(cells, drawn));
        const n = look === 'sticker' ? count(22) : 22;
        for (let i = 0; i < n; i++) {
          const a = rnd(0, 2 * Math.PI);
          const s = px(rnd(3, 7));
          const d = rnd(60, 150);
          const el = add('speck', at({ x: p.x + 40 * Math.cos(a), y: p.y + 50 * Math.sin(a) }, { width: s, height: s, background: '#3f6bff' }));
          // drawn ahead, `play` makes its animation now and plays it at the start
          play(
            el,
            [
              { transform: 'translate(0px, 0px)', opacity: 0 },
              { offset: 0.2, opacity: 1 },
              { transform: T(Math.cos(a) * d, 0.7 * Math.sin(a) * d), opacity: 0 },
            ],
            { duration: 900, delay: rnd(0, 300) },
          );
        }
      });
      const svg = run.stage?.firstElementChild;
      if (!svg) return;
      svg.firstElementChild?.setAttribute('transform', `translate(${f1(p.x)} ${f1(p.y)})`);
      paths = {
        edges: /** @type {NodeListOf<SVGPathElement>} */ (svg.querySelectorAll('path.e')),
        faces: /** @type {NodeListOf<SVGPathElement>} */ (svg.querySelectorAll('path.f')),
      };
    },
    () => cellsFrom(0, half),
    () => cellsFrom(half, order.length),
  ];
  return {
    k,
    step() {
      steps.shift()?.();
      return steps.length > 0;
    },
    finish() {
      while (steps.length) /** @type {() => void} */ (steps.shift())();
      return run;
    },
    drop() {
      steps.length = 0;
      run.built.drop();
    },
  };
}

// Honeycombs being made ahead for a defence still to come, by where and how they show.
/** @type {Map<string, ReturnType<typeof honeyBuilder>>} */
const honeyReady = new Map();
const HONEY_READY_MAX = 6;
const honeyKey = (p, hold, look) => [look, hold, settings.lite, f1(p.x), f1(p.y), f1(p.w), f1(p.h)].join(' ');

/**
 * Starts making, off the page, the honeycomb a defence on seat box `p` will
 * show, so that its start only puts it on the page and plays it; nothing
 * shows. Makes its first part and returns the maker of the rest, one part a
 * call, true while parts are left (null: nothing to make).
 * @returns {(() => boolean) | null}
 */
export function honeyAhead(p, hold, look) {
  if (!p) return null;
  const key = honeyKey(p, hold, look);
  if (honeyReady.has(key)) return null;
  if (honeyReady.size >= HONEY_READY_MAX) {
    for (const b of honeyReady.values()) b.drop();
    honeyReady.clear();
  }
  const b = honeyBuilder(p, hold, look, pace());
  honeyReady.set(key, b);
  b.step();
  return () => honeyReady.get(key) === b && b.step();
}

export function honeyRun(p, hold, look) {
  const clock = defenceClock();
  const key = honeyKey(p, hold, look);
  const ready = honeyReady.get(key);
  honeyReady.delete(key);
  const same = ready?.k === clock.k ? ready : null;
  // made at another pace, its timing would be off: it is made again
  if (ready && !same) ready.drop();
  const run = (same ?? honeyBuilder(p, hold, look, clock.k)).finish();
  run.built.start();
  for (const a of run.anims) a?.play();
  return clock.wait(230 + 300 + 340 + 13 * 14).then(() => run.stage?.remove());
}

/** Defensive barrier's honeycomb (falls apart) or, with `hold`, Void Shield's (fades in place). */
export function barrier(p, hold = false) {
  if (!p) return done();
  return honeyRun(p, hold, 'glow');
}

/** A piece count: n, or a third of it (rounded up) at the potato level. */
export function count(n) {
  return settings.lite ? Math.ceil(n / 3) : n;
}

const LEAF_SMALL = 'M0 -9 C6 -5 6 5 0 9 C-6 5 -6 -5 0 -9 Z';

/** The amulet, drawn like the Freeze charm's card (view box −70 −96 140 170). */
const AMULET =
  `<path d="M-22 -52 C-30 -92 30 -92 22 -52" fill="none" stroke="#7b9dff" stroke-width="11" stroke-linecap="round"/>` +
  `<path d="M-22 -52 C-30 -92 30 -92 22 -52" fill="none" stroke="${INK}" stroke-width="2.2" stroke-linecap="round"/>` +
  [-14, 0, 14]
    .map(
      (tilt, i) =>
        `<g transform="translate(${(i - 1) * 13} 20) rotate(${-tilt})">` +
        `<path d="M0 0 V46" stroke="${INK}" stroke-width="1.8"/>` +
        sticker('M0 10 L5 16 L0 22 L-5 16 Z', '#8a4fd8', '#7b9dff', 1.8) +
        sticker('M0 26 L5 32 L0 38 L-5 32 Z', '#a874e8', '#7b9dff', 1.8) +
        sticker('M0 42 C5 48 4 56 0 56 C-4 56 -5 48 0 42 Z', '#f0ecfa', '#7b9dff', 1.8) +
        '</g>',
    )
    .join('') +
  sticker('M-26 -40 L26 -40 L30 -6 L0 26 L-30 -6 Z', '#8a4fd8', '#7b9dff', 2.2) +
  `<path d="M-26 -40 L0 -40 L0 26 L-30 -6 Z" fill="#6f38c4" stroke="${INK}" stroke-width="2.2" stroke-linejoin="round"/>` +
  `<path d="M0 -40 L14 -40 L16 -10 L0 26 Z" fill="#b98cf0" stroke="${INK}" stroke-width="2.2" stroke-linejoin="round"/>` +
  sticker('M-24 -56 L24 -56 L28 -42 L-28 -42 Z', '#e7e7ee', '#7b9dff', 2.4) +
  '<path class="crack" d="M-4 -40 L4 -26 L-6 -12 L6 4 L0 20" fill="none" stroke="#fff" stroke-width="2.4" ' +
  'stroke-linecap="round" stroke-dasharray="40 40" stroke-dashoffset="40"/>';

const AMULET_W = 118;
const AMULET_H = (118 * 170) / 140;
const AMULET_DRAWING = `<svg viewBox="-70 -96 140 170" width="${AMULET_W}" height="${f1(AMULET_H)}" overflow="visible">${AMULET}</svg>`;

// The mist's outline at time φ: 64 points breathing round the ellipse.
export function mistD(rx, ry, phi) {
  let d = '';
  for (let i = 0; i < 64; i++) {
    const a = (i / 64) * 2 * Math.PI;
    const m = 1 + 0.1 * Math.sin(3 * a + 1.3 + phi) + 0.075 * Math.sin(5 * a + 2.6 - 0.7 * phi) + 0.045 * Math.sin(9 * a + 3.9 + 0.5 * phi);
    d += `${i ? ' L' : 'M'}${f1(Math.cos(a) * rx * m)} ${f1(Math.sin(a) * ry * m)}`;
  }
  return d + ' Z';
}

/**
 * Redraws a frame-by-frame drawing on the clock: every animation frame, with
 * a 60 ms timer as fallback when frames stop (a hidden page). Returns stop().
 */
function clockLoop(step) {
  let on = true;
  let raf = 0;
  /** @type {any} */
  let timer = 0;
  const t0 = performance.now();
  const stop = () => {
    on = false;
    cancelAnimationFrame(raf);
    clearTimeout(timer);
  };
  const tick = () => {
    if (!on) return;
    cancelAnimationFrame(raf);
    clearTimeout(timer);
    step(performance.now() - t0, stop);
    if (!on) return;
    raf = requestAnimationFrame(tick);
    timer = setTimeout(tick, 60);
  };
  tick();
  return stop;
}

/** Freeze charm: the amulet swings in over a drifting frost mist; spent, it bursts into shards. */
export async function charm(p, spent) {
  if (!p) return;
  const clock = defenceClock();
  const rx = 0.62 * p.w;
  const ry = 0.98 * p.h;
  const W = 2.6 * rx;
  const H = 2.6 * ry;
  const mist = add('sprite', at(p, { width: px(W), height: px(H) }));
  let flecks = '';
  for (let i = 0; i < 12; i++) {
    const a = (i / 12) * 2 * Math.PI;
    const k = 0.5 + 0.16 * (i % 3);
    flecks += `<path d="${LEAF_SMALL}" transform="translate(${f1(Math.cos(a) * rx * k)} ${f1(Math.sin(a) * ry * k)}) rotate(${50 * i})" fill="#a9a2ec" fill-opacity=".75"/>`;
  }
  mist.innerHTML =
    `<svg viewBox="${f1(-W / 2)} ${f1(-H / 2)} ${f1(W)} ${f1(H)}" width="${f1(W)}" height="${f1(H)}" overflow="visible">` +
    `<path class="edge" fill="none" stroke="#7b9dff" stroke-width="8" stroke-linejoin="round"/>` +
    `<path class="body" fill="#c7cbff" fill-opacity=".48" stroke="${INK}" stroke-width="2.4" stroke-linejoin="round"/>${flecks}</svg>`;
  const paths = [...mist.querySelectorAll('path.edge, path.body')];
  const stop = clockLoop((ms) => {
    const d = mistD(rx, ry, ms / 260);
    for (const el of paths) el.setAttribute('d', d);
  });
  clock.live(mist, [{ transform: 'scale(.1)', opacity: 0 }, { offset: 0.7, transform: 'scale(1.06)', opacity: 1 }, { transform: 'scale(1)', opacity: 1 }], {
    duration: 220, delay: 150, easing: 'ease-out', fill: 'backwards',
  });
  const ay = Math.max(p.y - p.h / 2 - 58, 80);
  const amulet = add('sprite', at({ x: p.x, y: ay }, { width: px(AMULET_W), height: px(AMULET_H), transformOrigin: '50% 10%', zIndex: '2' }));
  inlay(amulet, AMULET_DRAWING);
  clock.live(
    amulet,
    [
      { transform: 'translate(0px, -40px) rotate(-22deg) scale(.6)', opacity: 0 },
      { offset: 0.3, transform: 'translate(0px, 0px) rotate(14deg) scale(1)', opacity: 1 },
      { offset: 0.6, transform: 'rotate(-9deg)' },
      { offset: 0.85, transform: 'rotate(4deg)' },
      { transform: 'rotate(0deg)', opacity: 1 },
    ],
    { duration: 560, easing: 'ease-out' },
  );
  const star = `<path d="M0 -8 V8 M-7 -4 L7 4 M-7 4 L7 -4" stroke="#4f7dff" stroke-width="2.6" stroke-linecap="round"/>`;
  for (let i = 0; i < 7; i++) {
    const a = (i / 7) * 2 * Math.PI;
    const el = sprite({ x: p.x + 0.34 * p.w * Math.cos(a), y: p.y + 0.55 * p.h * Math.sin(a) }, '-10 -10 20 20', 20, star);
    play(
      el,
      [
        { transform: 'translate(0px, 0px) rotate(0deg) scale(0)', opacity: 0 },
        { offset: 0.3, transform: 'translate(0px, -8px) rotate(0deg) scale(1)', opacity: 1 },
        { transform: `${T(30 * Math.cos(a), 22 * Math.sin(a) - 16)} rotate(70deg) scale(.7)`, opacity: 0 },
      ],
      { duration: 900, delay: 200 + 30 * i },
    );
  }
  await clock.wait(570);
  // The attack breaks on the mist.
  clock.live(mist, [{ transform: 'scale(1)' }, { offset: 0.3, transform: 'scale(1.08, .9)' }, { offset: 0.65, transform: 'scale(.97, 1.04)' }, { transform: 'scale(1)' }], { duration: 280 });
  clock.live(amulet, [{ transform: 'rotate(0deg)' }, { offset: 0.3, transform: 'rotate(16deg)' }, { offset: 0.65, transform: 'rotate(-9deg)' }, { transform: 'rotate(0deg)' }], { duration: 300 });
  await clock.wait(320);
  let gone;
  if (spent) {
    const crack = amulet.querySelector('.crack');
    const a = crack && clock.live(crack, [{ strokeDashoffset: 40 }, { strokeDashoffset: 0 }], { duration: 110, fill: 'forwards' });
    await (a ? a.finished.catch(() => {}) : null);
    const from = { x: p.x, y: ay + 4 };
    for (let i = 0; i < 14; i++) {
      const ang = (i / 14) * 2 * Math.PI;
      const d = rnd(44, 94);
      play(
        add('ice-chip', at(from, { background: '#8a4fd8' })),
        [
          { transform: 'translate(0px, 0px) rotate(0deg) scale(1)', opacity: 1 },
          { transform: `${T(Math.cos(ang) * d, Math.sin(ang) * d + 36)} rotate(260deg) scale(.5)`, opacity: 0 },
        ],
        { duration: 460 },
      );
    }
    play(amulet, [{ transform: 'scale(1)', opacity: 1 }, { transform: 'scale(1.12)', opacity: 0 }], { duration: 120 });
    gone = play(mist, [{ transform: 'scale(1)', opacity: 1 }, { transform: 'scale(1.2)', opacity: 0 }], { duration: 220 });
  } else {
    play(amulet, [{ transform: 'translate(0px, 0px)', opacity: 1 }, { transform: 'translate(0px, -18px)', opacity: 0 }], { duration: 300 });
    gone = play(mist, [{ transform: 'scale(1)', opacity: 1 }, { transform: 'scale(.92)', opacity: 0 }], { duration: 300 });
  }
  await gone;
  stop();
}

const MIRROR_TWINKLES = [[-14, -32, 0.8], [10, -18, 1], [-8, 4, 0.6], [16, 14, 0.7], [-16, 26, 0.9], [6, 36, 0.6], [2, -44, 0.5]];
const GLASS = 'M-30 57 V-27 A30 30 0 0 1 30 -27 V57 Z';

/** The mirror, drawn like the Magic mirror's card (view box −46 −60 92 124). */
const MIRROR =
  sticker('M-30 50 L-44 62 L-22 62 Z', '#ffd84d', '#fff', 2.2) +
  sticker('M30 50 L44 62 L22 62 Z', '#4fc8f0', '#fff', 2.2) +
  `<path d="${GLASS}" fill="none" stroke="#ffe9a0" stroke-width="9" stroke-linejoin="round"/>` +
  `<path class="glass" d="${GLASS}" fill="#2a1f7a" stroke="${INK}" stroke-width="3" stroke-linejoin="round"/>` +
  '<path d="M-28 -27 A28 28 0 0 1 28 -27 V-12 H-28 Z" fill="#7d5fc8" opacity=".65"/>' +
  '<path d="M-28 34 H28 V55 H-28 Z" fill="#4a2f9a" opacity=".8"/>' +
  '<g class="sky">' +
  MIRROR_TWINKLES.map(([x, y, s]) => `<path d="${'M0 -6 Q1 -1 6 0 Q1 1 0 6 Q-1 1 -6 0 Q-1 -1 0 -6 Z'}" transform="translate(${x} ${y}) scale(${s})" fill="#fff"/>`).join('') +
  '<path d="M14 -40 L-2 -28" stroke="#fff" stroke-width="1.6" stroke-linecap="round"/></g>';

/** The mirror's size on seat box `p`. */
function mirrorSize(p) {
  const H = Math.max(1.7 * p.h, 130);
  return { W: (H * 92) / 124, H };
}

const mirrorDrawing = (W, H) => `<svg viewBox="-46 -60 92 124" width="${f1(W)}" height="${f1(H)}" overflow="visible">${MIRROR}</svg>`;

/**
 * Parses ahead the drawings the defences on seat box `p` show, and draws (and
 * throws away) the mirror's flash, so that a defence's first frames do not
 * pay for them; nothing of it reaches the page.
 */
export function warmDefences(p) {
  if (!p) return;
  const host = doc().createElement('div');
  const cells = honeyCells(honeyR(p));
  for (const look of ['sticker', 'glow']) inlay(host, honeyDrawing(cells, look));
  const { W, H } = mirrorSize(p);
  inlay(host, mirrorDrawing(W, H));
  inlay(host, AMULET_DRAWING);
  ahead(() => pop(p, 'magic', 90)).drop();
}

/** Magic mirror: stands up before the hit and flashes; resolves while it stands, shatters later on its own. */
export function mirror(p) {
  if (!p) return done();
  const clock = defenceClock();
  const { W, H } = mirrorSize(p);
  const c = { x: p.x, y: p.y - 0.2 * p.h };
  const el = add('sprite', at(c, { width: px(W), height: px(H), transformOrigin: '50% 100%' }));
  inlay(el, mirrorDrawing(W, H));
  clock.live(el, [{ transform: 'scale(.5, 0)', opacity: 0 }, { offset: 0.7, transform: 'scale(1.06, 1.08)', opacity: 1 }, { transform: 'scale(1)', opacity: 1 }], {
    duration: 210, easing: 'cubic-bezier(.2,.9,.3,1)',
  });
  clock.later(() => {
    const glass = el.querySelector('.glass');
    const sky = el.querySelector('.sky');
    if (glass) clock.live(glass, [{ fill: '#2a1f7a' }, { offset: 0.3, fill: '#dcd2ff' }, { fill: '#2a1f7a' }], { duration: 260 });
    if (sky) clock.live(sky, [{ opacity: 1 }, { offset: 0.3, opacity: 0.2 }, { opacity: 1 }], { duration: 260 });
    clock.live(el, [{ transform: 'rotate(0deg)' }, { offset: 0.3, transform: 'rotate(-5deg)' }, { offset: 0.65, transform: 'rotate(3deg)' }, { transform: 'rotate(0deg)' }], { duration: 280 });
    pop(c, 'magic', 90);
  }, 230);
  // it shatters at 750 ms: the chips are made in the time before
  const shards = drawAhead([
    () => {
      for (let i = 0; i < 18; i++) {
        const a = (i / 18) * 2 * Math.PI;
        const d = rnd(30, 80);
        play(
          add('ice-chip', at(c, { background: '#6a4fe0' })),
          [
            { transform: 'translate(0px, 0px) rotate(0deg) scale(1)', opacity: 1 },
            { transform: `${T(Math.cos(a) * d, Math.sin(a) * d + 40)} rotate(240deg) scale(.5)`, opacity: 0 },
          ],
          { duration: 440 },
        );
      }
      play(el, [{ transform: 'scale(1)', opacity: 1 }, { transform: 'scale(.9)', opacity: 0 }], { duration: 180 });
    },
  ], 750 / clock.k);
  clock.later(() => shards.start(), 750);
  return clock.wait(290);
}

/** The arch, drawn like Protection's card (view box −120 −120 240 240). */
const ARCH_D = 'M-92 72 A96 96 0 1 1 92 72';
const ARCH =
  `<path d="${ARCH_D}" fill="#fff3c4" fill-opacity=".35" stroke="none"/>` +
  `<path d="${ARCH_D}" fill="none" stroke="#fff" stroke-width="28" stroke-linecap="round"/>` +
  `<path d="${ARCH_D}" fill="none" stroke="#ffe27a" stroke-width="13" stroke-linecap="round"/>` +
  `<path d="${ARCH_D}" fill="none" stroke="${INK}" stroke-width="3.5" stroke-linecap="round"/>`;

/** Protection: a golden arch rises from the player's feet while motes drift up through it. */
export async function protection(p) {
  if (!p) return;
  const clock = defenceClock();
  const S = Math.max(((p.w + 40) * 240) / 212, 240);
  const c = { x: p.x, y: p.y + p.h / 2 + 10 - (72 * S) / 240 };
  const arch = sprite(c, '-120 -120 240 240', S, ARCH);
  arch.style.transformOrigin = '50% 80%';
  const a = clock.live(
    arch,
    [
      { transform: 'scale(.1, 0)', opacity: 0 },
      { offset: 0.26, transform: 'scale(1.1)', opacity: 1 },
      { offset: 0.4, transform: 'scale(1)' },
      { offset: 0.78, transform: 'scale(1)' },
      { transform: 'scale(1.04)', opacity: 0 },
    ],
    { duration: 1050, easing: 'cubic-bezier(.3,.7,.3,1)', fill: 'forwards' },
  );
  // Real time: the arch goes when its own animation ends, or by the clock if that stalls.
  const archGone = /** @type {Promise<void>} */ (new Promise((resolve) => {
    const t = clock.later(resolve, 1050);
    a?.finished.then(() => { clearTimeout(t); resolve(); }, () => {});
  })).then(() => drop(arch));
  const half = S / 2;
  const motes = [];
  for (let i = 0; i < 26; i++) {
    const s = px(rnd(2, 5));
    const el = add('speck', at({ x: c.x + rnd(-0.7, 0.7) * half, y: c.y + rnd(0, half / 2) }, { width: s, height: s, background: i % 3 === 0 ? '#fff' : '#ffe27a' }));
    motes.push(
      play(
        el,
        [
          { transform: 'translate(0px, 0px)', opacity: 0 },
          { offset: 0.25, opacity: 1 },
          { offset: 0.7, opacity: 1 },
          { transform: `translate(0px, ${f1(-rnd(0.5, 0.9) * half)}px)`, opacity: 0 },
        ],
        { duration: rnd(900, 1400), delay: rnd(120, 440), easing: 'ease-out' },
      ),
    );
  }
  await Promise.all([archGone, ...motes]);
}

/** White chips off a bonus-HP bar taking a hit; more when it breaks. Fire and forget. */
export function bonusChip(p, broke) {
  if (!p) return;
  const n = broke ? 16 : 8;
  for (let i = 0; i < n; i++) {
    const s = px(rnd(3, broke ? 9 : 7));
    const a = -Math.PI * rnd(0.1, 0.9);
    const d = broke ? rnd(50, 110) : rnd(28, 62);
    const el = add('spark', at({ x: p.x + rnd(-0.5, 0.5) * p.w, y: p.y }, { width: s, height: s, background: '#fff' }));
    play(
      el,
      [
        { transform: 'translate(0px, 0px) rotate(0deg) scale(1)', opacity: 1 },
        { offset: 0.45, transform: `${T(0.7 * Math.cos(a) * d, Math.sin(a) * d)} rotate(160deg) scale(1)` },
        { transform: `${T(Math.cos(a) * d, 0.45 * Math.sin(a) * d + 34)} rotate(320deg) scale(.5)`, opacity: 0 },
      ],
      { duration: rnd(620, 860), easing: 'cubic-bezier(.2,.7,.5,1)' },
    );
  }
}

/**
 * Void Shield's resting shimmer as markup. Each cell's delay comes from the
 * clock, so a redraw of the seat carries on where the shimmer was.
 */
export function voidCells(now = Date.now()) {
  const cells = honeyCells(28);
  const groups = cells
    .map((c, i) => {
      const cycle = 4200 + ((577 * i) % 2600);
      const delay = -((now + 1709 * i) % cycle);
      return (
        `<g transform="translate(${f1(c.x)} ${f1(c.y)})"><path class="edge" d="${c.d}"/>` +
        `<path class="cell" d="${c.d}" style="animation-duration:${cycle}ms;animation-delay:${Math.round(delay)}ms"/></g>`
      );
    })
    .join('');
  return `<svg class="void-cells" viewBox="-100 -80 200 160" aria-hidden="true">${groups}</svg>`;
}

/** The defence each answering card plays; any other key plays the Barrier. */
const SHIELDS = {
  barrier: (p) => barrier(p),
  voidshield: (p) => barrier(p, true),
  freezecharm: (p, spent) => charm(p, spent),
  mirror: (p) => mirror(p),
  protection: (p) => protection(p),
};
export const SHIELD_KINDS = Object.keys(SHIELDS);

/** The defence a field card plays when it answers a hit. */
export function shield(p, kind = 'barrier', spent) {
  return (Object.hasOwn(SHIELDS, kind) ? SHIELDS[kind] : SHIELDS.barrier)(p, spent);
}

/**
 * Starts making ahead, off the page, the defence of `kind` that will show on
 * seat box `p` (the Defensive barrier's; see `honeyAhead`), else null.
 * @returns {(() => boolean) | null}
 */
shield.ahead = (p, kind = 'barrier') => (kind === 'barrier' ? honeyAhead(p, false, 'glow') : null);

// ═══════════════════════════════════════════════════════════════════════════
// Attack effects
// ═══════════════════════════════════════════════════════════════════════════

/** A flame about 100 units long, head at +x, tail flickering left. */
export const FLAME = 'M34 0 C34 -16 18 -24 2 -22 C-18 -20 -30 -30 -64 -18 C-44 -12 -40 -8 -52 -2 C-36 2 -44 10 -60 18 C-30 22 -16 22 2 22 C18 24 34 16 34 0 Z';

export const FIREBALL =
  sticker(FLAME, '#f47a1c', '#ffd27a', 3) + `<circle cx="12" cy="0" r="13" fill="#ffd84d" stroke="${INK}" stroke-width="2.2"/>`;

export const ROCK =
  sticker('M-14 -14 C-40 -22 -56 -14 -84 -10 C-64 -4 -70 2 -82 8 C-56 12 -40 18 -14 14 Z', '#f47a1c', '#ffd27a', 2.6) +
  sticker('M-22 -8 L-10 -24 L14 -27 L31 -12 L30 12 L10 24 L-16 18 Z', '#7a5a3c', '#ffd27a', 3) +
  `<path d="M0 -14 L6 -4 L2 4 M14 6 L20 14" fill="none" stroke="${INK}" stroke-width="2.2" stroke-linecap="round"/>`;

/** The ice cluster (view box 0 0 300 370): four groups of flat faces and a hidden crack. */
const face = (d, fill) => `<path d="${d}" fill="${fill}" stroke="${INK}" stroke-width="3" stroke-linejoin="round"/>`;
const shine = (d, o) => `<path d="${d}" fill="#fff" opacity="${o}"/>`;
export const CRYSTAL =
  '<g class="small-left">' +
  face('M40 370 L22 250 L60 214 L92 262 L96 370 Z', '#5cc6ec') +
  face('M22 250 L60 214 L60 300 L40 370 Z', '#c9f1fb') +
  face('M60 214 L92 262 L96 370 L60 300 Z', '#2f8fd3') +
  '</g><g class="right">' +
  face('M200 370 L206 190 L246 140 L282 200 L272 370 Z', '#8fe0f2') +
  face('M206 190 L246 140 L240 260 L200 370 Z', '#dff7fd') +
  face('M246 140 L282 200 L272 370 L240 260 Z', '#1f78bd') +
  face('M240 260 L272 370 L224 370 Z', '#6fd0f0') +
  shine('M214 200 L232 176 L222 280 L210 300 Z', 0.5) +
  '</g><g class="main">' +
  face('M92 370 L100 110 L150 20 L204 110 L210 370 Z', '#8fdcf3') +
  face('M100 110 L150 20 L146 200 L92 370 Z', '#e6fbff') +
  face('M150 20 L204 110 L210 370 L146 200 Z', '#2b8bd0') +
  face('M146 200 L210 370 L150 370 Z', '#5ccaf0') +
  face('M92 370 L146 200 L150 370 Z', '#f2fdff') +
  shine('M112 120 L134 74 L126 220 L112 260 Z', 0.55) +
  shine('M160 90 L170 80 L168 170 L160 190 Z', 0.4) +
  shine('M116 290 L126 270 L128 340 L118 350 Z', 0.45) +
  '<path class="crack" d="M150 40 L140 110 L158 170 L138 240 L152 320 M140 110 L118 150 M138 240 L170 282" fill="none" stroke="#fff" ' +
  'stroke-width="5" stroke-linejoin="bevel" stroke-linecap="round" stroke-dasharray="420 420" stroke-dashoffset="420"/>' +
  '</g><g class="front">' +
  face('M70 370 L84 300 L170 286 L236 310 L232 370 Z', '#c6effa') +
  face('M84 300 L170 286 L160 330 L70 370 Z', '#f2fdff') +
  face('M170 286 L236 310 L232 370 L160 330 Z', '#2f8fd3') +
  face('M160 330 L232 370 L70 370 Z', '#5cc6ec') +
  shine('M96 310 L140 300 L100 336 Z', 0.7) +
  '</g>';

export const BULLET =
  `<path d="M-76 -14 H-36 M-80 0 H-40 M-76 14 H-36" stroke="${INK}" stroke-width="6" stroke-linecap="round"/>` +
  '<path d="M-76 -14 H-36 M-80 0 H-40 M-76 14 H-36" stroke="#f0c050" stroke-width="2.5" stroke-linecap="round"/>' +
  sticker('M-28 -16 H22 V16 H-28 Z', '#f0c050', '#ffd27a', 3) +
  sticker('M22 -16 C52 -16 66 -6 70 0 C66 6 52 16 22 16 Z', '#d9772e', '#ffd27a', 3) +
  `<path d="M-8 -16 V16" stroke="${INK}" stroke-width="5"/>` +
  '<path d="M-22 -9 H14 M30 -9 C44 -9 54 -6 60 -2" fill="none" stroke="#fff3c4" stroke-width="3" stroke-linecap="round"/>';

const JAV_INK = '#5c2a08';
const JAV_D = 'M-92 -4 L-30 -8 L-36 -16 L10 -8 L4 -18 L50 0 L4 18 L10 8 L-36 16 L-30 8 L-92 4 Z';
const crackleD = 'M-10 -4 L-3 4 L3 -5 L10 3';
/** A short orange zigzag that flashes on a spear. */
export const CRACKLE =
  `<path d="${crackleD}" fill="none" stroke="#ff6a1a" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"/>` +
  `<path d="${crackleD}" fill="none" stroke="${JAV_INK}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>`;
/** The Lightning Javelin (view box −100 −30 160 60, tip at x = 50). */
export const JAVELIN =
  `<path d="${JAV_D}" fill="none" stroke="#ff6a1a" stroke-width="13" stroke-linejoin="round"/>` +
  `<path d="${JAV_D}" fill="#ff8a1f" stroke="${JAV_INK}" stroke-width="3" stroke-linejoin="round"/>` +
  '<path d="M-84 0 L-30 -2 L10 0 L40 0" fill="none" stroke="#ffe3c9" stroke-width="3.5" stroke-linecap="round"/>' +
  `<g transform="translate(-56 -14) scale(.6)">${CRACKLE}</g><g transform="translate(-10 14) scale(.6) rotate(20)">${CRACKLE}</g>`;

const ARROW_PARTS = {
  shaft: 'M-44 0 H30',
  head: 'M28 -8 L42 0 L28 8 Z',
  fletch: 'M-46 -9 L-34 -9 L-26 0 L-34 9 L-46 9 L-38 0 Z',
};
export const ARROW =
  `<path d="${ARROW_PARTS.shaft}" stroke="#2ad9b0" stroke-width="7" stroke-linecap="round"/>` +
  `<path d="${ARROW_PARTS.head} ${ARROW_PARTS.fletch}" fill="#2ad9b0" stroke="#2ad9b0" stroke-width="7" stroke-linejoin="round"/>` +
  `<path d="${ARROW_PARTS.shaft}" stroke="#0f8f73" stroke-width="3" stroke-linecap="round"/>` +
  `<path d="${ARROW_PARTS.head} ${ARROW_PARTS.fletch}" fill="#e4fbf4" stroke="#0f8f73" stroke-width="1.8" stroke-linejoin="round"/>`;

export const HAT =
  sticker('M-20 10 L-16 -30 H16 L20 10 Z', '#1b1b22', '#d9c8ff', 3) +
  sticker('M-36 10 H36 C36 20 -36 20 -36 10 Z', '#1b1b22', '#d9c8ff', 3) +
  '<path d="M-18.5 0 H18.5" stroke="#c0392b" stroke-width="6"/>';

/** Ice under the Cold Wave event. */
export const DEEP = 'hue-rotate(30deg) saturate(1.9) brightness(.8)';
export const ARROW_STEP = 62;
export const ARROW_FLIGHT = 170;
export const VINE = { RISE: 460, COIL: 170, SLAM: 120, STOP: 50, HOLD: 190, OUT: 180 };
/** The Javelin's angle: the card's diagonal (260, 170), in degrees. */
export const JAV_ANGLE = (Math.atan2(170, 260) * 180) / Math.PI;
export const SHOUT = { edge: '#5A69FF', fill: '#D2E6FF' };

const deg = (r) => (r * 180) / Math.PI;

/** Resolves after `ms` (paced) and after the callback's promise. */
export function settle(ms, cb) {
  return Promise.all([pacedWait(ms), cb]).then(() => {});
}

/** The first look's fire strike: star, ring and sparks, and a shake. */
function fireStrike(b, scorch) {
  pop(b, 'fire');
  burst(b, 'fire', 12, 70);
  if (scorch) scar(b, 70);
  shakeTable(7);
}

/** A falling rock or Fireball. */
export async function meteor(p, onImpact, kind = 'meteor') {
  if (!p) return;
  const armed = armGuard(onImpact, 400);
  const a = `rotate(${f1(FALL_ANGLE)}deg)`;
  const el = sprite(p, '-90 -40 130 80', 118, kind === 'fireball' ? FIREBALL : ROCK);
  await play(
    el,
    [
      { transform: `${T(1.25 * FALL.x, 1.25 * FALL.y)} ${a} scale(.6)`, opacity: 0 },
      { offset: 0.15, transform: `${T(FALL.x, FALL.y)} ${a} scale(.7)`, opacity: 1 },
      { transform: `translate(0px, 0px) ${a} scale(1.05)`, opacity: 1 },
    ],
    { duration: 400, easing: 'cubic-bezier(.55,0,1,.6)' },
  );
  const cb = impact(onImpact, armed);
  fireStrike(p, true);
  // A reflected rock leaves straight away.
  await settle(onImpact?.quick ? 60 : 470, cb);
}

/** The arc of a reflected rock from the defender back to the caster. */
export function ricochetArc(a, b, kind) {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const el = sprite(a, '-90 -40 130 80', 100, kind === 'fireball' ? FIREBALL : ROCK);
  return play(
    el,
    [
      { transform: 'translate(0px, 0px) rotate(0deg)' },
      { offset: 0.5, transform: `${T(dx / 2, dy / 2 - 70)} rotate(300deg)` },
      { transform: `${T(dx, dy)} rotate(600deg)` },
    ],
    { duration: 340, easing: 'cubic-bezier(.4,.1,.8,.8)' },
  );
}

/** A reflected rock or Fireball. */
export async function ricochet(a, b, kind = 'meteor', onImpact) {
  if (!a || !b) return;
  const armed = armGuard(onImpact, 340);
  await ricochetArc(a, b, kind);
  const landed = impact(onImpact, armed);
  fireStrike(b, false);
  await settle(400, landed);
}

// Rotation angle (degrees) and translation of an element's current transform.
function currentTransform(el) {
  const t = getComputedStyle(el).transform;
  if (!t || t === 'none') return { angle: 0, x: 0, y: 0 };
  const m = new DOMMatrixReadOnly(t);
  return { angle: deg(Math.atan2(m.b, m.a)), x: m.e, y: m.f };
}

/**
 * A reflected rock that climbs and hangs over the caster while they may still
 * answer: `land(onImpact)` brings it down, `drop()` takes it away unseen.
 */
export function ricochetHold(a, b, kind = 'meteor') {
  if (!a || !b) return null;
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const hx = 0.86 * dx;
  const hy = 0.86 * dy - 64;
  const el = sprite(a, '-90 -40 130 80', 100, kind === 'fireball' ? FIREBALL : ROCK);
  let over = false;
  play(
    el,
    [
      { transform: 'translate(0px, 0px) rotate(0deg)' },
      { offset: 0.6, transform: `${T(dx / 2, dy / 2 - 90)} rotate(260deg)` },
      { transform: `${T(hx, hy)} rotate(400deg)` },
    ],
    { duration: 380, easing: 'cubic-bezier(.3,.6,.4,1)' },
    true,
  ).then(() => {
    if (over) return;
    live(
      el,
      [
        { transform: `${T(hx, hy)} rotate(400deg)` },
        { transform: `${T(hx, hy - 8)} rotate(580deg)` },
        { transform: `${T(hx, hy)} rotate(760deg)` },
      ],
      { duration: 1800, iterations: Infinity, easing: 'linear' },
    );
  });
  return {
    el,
    async land(onImpact) {
      if (over) return;
      over = true;
      const now = currentTransform(el);
      for (const an of el.getAnimations()) an.cancel();
      const armed = armGuard(onImpact, 220);
      await play(
        el,
        [
          { transform: `${T(hx, now.y)} rotate(${f1(now.angle)}deg)` },
          { transform: `${T(dx, dy)} rotate(${f1(now.angle + 120)}deg)` },
        ],
        { duration: 220, easing: 'cubic-bezier(.6,0,1,.7)' },
      );
      const landed = impact(onImpact, armed);
      fireStrike(b, false);
      await settle(400, landed);
    },
    drop() {
      over = true;
      for (const an of el.getAnimations()) an.cancel();
      el.remove();
    },
  };
}

/** Ice chips thrown upward within 126° either side of straight up, ending 30 px lower. */
function iceChips(n, start, color, spinOf, dist = [50, 120]) {
  const all = [];
  for (let i = 0; i < n; i++) {
    const s = start();
    const th = -Math.PI / 2 + ((rnd(-126, 126) * Math.PI) / 180);
    const d = rnd(dist[0], dist[1]);
    const [r0, r1] = spinOf();
    const el = add('ice-chip', at(s, color ? { background: color } : {}));
    all.push(
      play(
        el,
        [
          { transform: `translate(0px, 0px) rotate(${f1(r0)}deg) scale(1)`, opacity: 1 },
          { transform: `${T(Math.cos(th) * d, Math.sin(th) * d + 30)} rotate(${f1(r1)}deg) scale(.4)`, opacity: 0 },
        ],
        { duration: 420, easing: 'cubic-bezier(.2,.7,.4,1)' },
      ),
    );
  }
  return Promise.all(all);
}

/** The ice cluster piece for a seat, standing 6 px below its bottom edge. */
function crystalPiece(p) {
  const h = Math.min(230, Math.max(150, 1.8 * p.h));
  const w = (h * 300) / 370;
  const ground = p.y + p.h / 2 + 6;
  const el = add('crystal', at({ x: p.x, y: ground }, { width: px(w), height: px(h), translate: '-50% -100%', transformOrigin: '50% 100%' }));
  inlay(el, `<svg viewBox="0 0 300 370" width="100%" height="100%" overflow="visible">${CRYSTAL}</svg>`);
  return { el, w, h, ground };
}

/** The first look's ice that breaks on a standing Freeze charm. */
export async function charmIce(p, onImpact) {
  const charmDone = callGuard(onImpact);
  await pacedWait(onImpact.lead - 20);
  const c = crystalPiece(p);
  await play(c.el, [{ transform: 'scale(.6, 0)' }, { transform: 'scale(1, .55)' }], { duration: 150, easing: 'cubic-bezier(.2,.9,.3,1)' }, true);
  pop({ x: p.x, y: p.y + 0.2 * p.h }, 'ice');
  shakeTable(5);
  play(c.el, [{ transform: 'scale(1, .55)', opacity: 1 }, { transform: 'scale(1.1, .45)', opacity: 0 }], { duration: 130 });
  iceChips(14, () => ({ x: p.x + rnd(-0.5, 0.5) * c.w, y: c.ground - rnd(30, 30 + c.h / 2) }), null, () => [0, 200]);
  await charmDone;
}

/** Cold snap and Ice blast: the cluster bursts up, snaps shut on the target, cracks and breaks. */
export async function ice(p, onImpact, deep = false) {
  if (!p) return;
  if (typeof onImpact === 'function' && onImpact.lead > 250) return charmIce(p, onImpact);
  const armed = armGuard(onImpact, 250);
  const c = crystalPiece(p);
  const delays = { main: 0, right: 45, 'small-left': 85, front: 120 };
  for (const [name, delay] of Object.entries(delays)) {
    const g = /** @type {SVGGElement|null} */ (c.el.querySelector(`g.${name}`));
    if (!g) continue;
    g.style.transformBox = 'fill-box';
    g.style.transformOrigin = '50% 100%';
    live(g, [{ transform: 'scaleY(0)' }, { offset: 0.75, transform: 'scaleY(1.1)' }, { transform: 'scaleY(1)' }], {
      duration: 200, delay, easing: 'cubic-bezier(.2,.9,.3,1)', fill: 'backwards',
    });
  }
  await play(c.el, [{ transform: 'scale(.6, 0)' }, { offset: 0.8, transform: 'scale(1, 1.1)' }, { transform: 'scale(1)' }], { duration: 250, easing: 'cubic-bezier(.2,.9,.3,1)' }, true);
  const cb = impact(onImpact, armed);
  const frost = add('frost', at(p, { width: px(p.w + 12), height: px(p.h + 12) }));
  play(frost, [{ opacity: 0 }, { offset: 0.15, opacity: 1 }, { offset: 0.7, opacity: 1 }, { opacity: 0 }], { duration: deep ? 1700 : 640 });
  if (deep) pacedWait(650).then(() => live(frost, [{ filter: 'none' }, { filter: DEEP }], { duration: 450, fill: 'forwards' }));
  pop(p, 'ice');
  shakeTable(5);
  await play(c.el, [{ transform: 'scale(1.16, .94)' }, { offset: 0.6, transform: 'scale(.96, 1.03)' }, { transform: 'scale(1)' }], { duration: 120, easing: 'ease-out' }, true);
  if (deep) {
    await pacedWait(650);
    // The turn to deep blue is not awaited: the whole lasts 2050 ms.
    live(c.el, [{ filter: 'none' }, { filter: DEEP }], { duration: 450, fill: 'forwards' });
    await pacedWait(650);
  }
  const crack = c.el.querySelector('.crack');
  if (crack) await play(crack, [{ strokeDashoffset: 420 }, { strokeDashoffset: 0 }], { duration: 130, easing: 'ease-in' }, true);
  const base = deep ? DEEP + ' ' : '';
  play(c.el, [{ filter: `${base}brightness(1.4)`, transform: 'scale(1)', opacity: 1 }, { filter: `${base}brightness(2)`, transform: 'scale(1.06)', opacity: 0 }], { duration: 200 });
  iceChips(12, () => ({ x: p.x + rnd(-0.3, 0.3) * c.w, y: c.ground - rnd(0, c.h) }), deep ? '#3f7fd8' : null, () => {
    const r0 = rnd(0, 360);
    return [r0, r0 + rnd(-150, 150)];
  });
  await settle(250, cb);
}

/** Points of a zigzag from a to b with n segments, pushed sideways alternately. */
export function zigzag(a, b, n, lo, hi, rand = Math.random) {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const len = Math.hypot(dx, dy) || 1;
  const nx = -dy / len;
  const ny = dx / len;
  let d = `M${f1(a.x)} ${f1(a.y)}`;
  for (let i = 1; i < n; i++) {
    const push = (i % 2 ? 1 : -1) * (lo + (hi - lo) * rand());
    d += ` L${f1(a.x + (dx * i) / n + nx * push)} ${f1(a.y + (dy * i) / n + ny * push)}`;
  }
  return d + ` L${f1(b.x)} ${f1(b.y)}`;
}

/** A bolt on its own stage, drawn on and then held and faded; `paced` draws it on through play. */
export function bolt(d, layers, drawMs, hold, holdMs, paced) {
  const st = stage();
  st.firstElementChild.innerHTML = boltPaths(d, layers);
  for (const path of st.querySelectorAll('path')) {
    const frames = [{ strokeDashoffset: 1 }, { strokeDashoffset: 0 }];
    if (paced) play(path, frames, { duration: drawMs, easing: 'ease-in' }, true);
    else live(path, frames, { duration: drawMs, easing: 'ease-in', fill: 'forwards' });
  }
  play(st, [{ opacity: 1 }, { offset: hold, opacity: 1 }, { opacity: 0 }], { duration: holdMs });
  return st;
}

export const SPELL_BOLT = [['#e08bff', 20], [INK, 14], ['#c026d3', 9], ['#ffe3fa', 3]];

/** Spellstrike: a star charges on the caster, then a jagged purple bolt cracks across. */
export async function beam(a, b, onImpact) {
  if (!a || !b) return;
  const armed = armGuard(onImpact, 400);
  play(
    sprite(a, '-58 -58 116 116', 100, sticker(STAR_D, '#c026d3', '#e08bff', 3)),
    [
      { transform: 'scale(.15) rotate(0deg)', opacity: 0 },
      { offset: 0.7, transform: 'scale(.9) rotate(70deg)', opacity: 1 },
      { offset: 0.9, transform: 'scale(1.1) rotate(100deg)' },
      { transform: 'scale(.5) rotate(130deg)', opacity: 0 },
    ],
    { duration: 400, easing: 'ease-in' },
  );
  await pacedWait(290);
  bolt(zigzag(a, b, 7, 16, 30), SPELL_BOLT, 110, 0.6, 500, false);
  await pacedWait(110);
  const landed = impact(onImpact, armed);
  pop(b, 'magic');
  burst(b, 'magic', 14, 90);
  scar(b, 60);
  shakeTable(7);
  await settle(390, landed);
}

/** Snipe: a muzzle star, a bullet straight across, and the hit. */
export async function bullet(a, b) {
  if (!a || !b) return;
  pop(a, 'lead', 80);
  shakeTable(3, 120);
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const r = `rotate(${f1(deg(Math.atan2(dy, dx)))}deg)`;
  await play(
    sprite(a, '-80 -40 160 80', 145, BULLET),
    [{ transform: `translate(0px, 0px) ${r}` }, { transform: `${T(dx, dy)} ${r}` }],
    { duration: 230, easing: 'linear' },
  );
  pop(b, 'lead', 110);
  burst(b, 'lead', 12, 70);
  scar(b, 60);
  shakeTable(7);
}

/** The Javelin's size and centre for a seat, with its n-th extra spear shifted. */
export function javelinPlace(p, shift = 0) {
  const zoom = settings.zoom > 0 ? settings.zoom : 1;
  const w = zoom * Math.min(200, Math.max((0.85 * p.w) / zoom, 140));
  const h = (w * 60) / 160;
  const a = (JAV_ANGLE * Math.PI) / 180;
  const back = (70 * w) / 160;
  return {
    x: p.x - Math.cos(a) * back + shift * 22 * zoom,
    y: p.y - Math.sin(a) * back - shift * 10 * zoom,
    w,
    h,
    zoom,
  };
}

function spear(c, parent) {
  const el = add('sprite', at(c, { width: px(c.w), height: px(c.h), rotate: `${f1(JAV_ANGLE)}deg` }), parent);
  inlay(el, `<svg viewBox="-100 -30 160 60" width="100%" height="100%" overflow="visible">${JAVELIN}</svg>`);
  return el;
}

/** Lightning Javelin's first hit: thrown in along its own angle. */
export async function javelin(a, p, onImpact) {
  if (!p) return;
  const armed = armGuard(onImpact, 560);
  if (a) {
    play(
      sprite(a, '-58 -58 116 116', 80, sticker(STAR_D, '#ff8a1f', '#ffd27a', 3)),
      [
        { transform: 'scale(.2) rotate(0deg)', opacity: 0 },
        { offset: 0.7, transform: 'scale(.9) rotate(60deg)', opacity: 1 },
        { transform: 'scale(.5) rotate(100deg)', opacity: 0 },
      ],
      { duration: 360, easing: 'ease-in' },
    );
  }
  await pacedWait(240);
  const c = javelinPlace(p);
  const an = (JAV_ANGLE * Math.PI) / 180;
  const back = (d) => T(-Math.cos(an) * d * c.zoom, -Math.sin(an) * d * c.zoom);
  const el = spear(c);
  await play(
    el,
    [
      { transform: `${back(340)} scale(.7)`, opacity: 0 },
      { offset: 0.2, transform: `${back(280)} scale(.85)`, opacity: 1 },
      { offset: 0.85, transform: 'translate(0px, 0px) scale(1.04)' },
      { transform: 'translate(0px, 0px) scale(1)', opacity: 1 },
    ],
    { duration: 320, easing: 'cubic-bezier(.6,0,1,.5)' },
    true,
  );
  const landed = impact(onImpact, armed);
  pop(p, 'fire');
  burst(p, 'fire', 14, 70);
  shakeTable(9, 260);
  await settle(380, landed);
  drop(el);
}

/** A stuck spear trembling and crackling in a seat until `drop()`. */
export function stuckJavelin(p, shift = 0, seat) {
  if (!p) return null;
  const parent = seat ? pin(seat) : undefined;
  const c = javelinPlace(p, shift);
  const el = spear(c, parent || undefined);
  const tremble = live(
    el,
    [{ transform: 'translate(0px, 0px)' }, { offset: 0.25, transform: 'translate(-3px, 1px)' }, { offset: 0.6, transform: 'translate(2px, -1px)' }, { transform: 'translate(0px, 0px)' }],
    { duration: 220, iterations: Infinity },
  );
  const an = (JAV_ANGLE * Math.PI) / 180;
  /** @type {Map<Element, ReturnType<typeof setTimeout>>} the crackles still flashing, with their removal */
  const bits = new Map();
  const unbit = (bit) => {
    clearTimeout(bits.get(bit));
    bits.delete(bit);
    for (const a of bit.getAnimations()) a.cancel();
    bit.remove();
  };
  // an endless animation keeps its node, and every node around it, alive once removed: it ends with the spear,
  // and so do its crackles, which would otherwise hold the seat they flash in
  const end = () => {
    clearInterval(timer);
    tremble?.cancel();
    for (const bit of [...bits.keys()]) unbit(bit);
  };
  const timer = setInterval(() => {
    if (!el.isConnected) return end();
    // Along the spear (x −92..50 in its drawing), 20..80% of the way.
    const along = ((-92 + 142 * rnd(0.2, 0.8) + 20) * c.w) / 160;
    const bit = sprite({ x: c.x + Math.cos(an) * along, y: c.y + Math.sin(an) * along }, '-14 -14 28 28', 24, CRACKLE, parent || undefined);
    bit.style.rotate = `${f1(rnd(0, 360))}deg`;
    live(bit, [{ opacity: 0, transform: 'scale(.5)' }, { offset: 0.3, opacity: 1, transform: 'scale(1)' }, { opacity: 0, transform: 'scale(1.1)' }], { duration: 220, fill: 'forwards' });
    bits.set(bit, setTimeout(() => unbit(bit), 240));
  }, 240);
  return Object.assign(el, {
    drop() {
      end();
      el.remove();
    },
  });
}

const STRIKE_BOLT = [['#ffd27a', 18], [JAV_INK, 12], ['#ff8a1f', 8], ['#fff3e0', 3]];
const ARC = [['#ffd27a', 13], [JAV_INK, 9], ['#ff8a1f', 5.5], ['#fff3e0', 1.8]];
const BRANCH = [['#ffd27a', 9], [JAV_INK, 6], ['#ff8a1f', 3.5]];

/** Lightning Javelin's second hit: lightning strikes the stuck spear and spreads out. */
export async function javelinStrike(p, onImpact, stuck, shift = 0) {
  if (!p) return;
  let cb = null;
  if (typeof onImpact === 'function' && onImpact.lead > 0) {
    cb = callGuard(onImpact);
    await pacedWait(Math.max(0, onImpact.lead - 90));
  }
  const c = javelinPlace(p, shift);
  const an = (JAV_ANGLE * Math.PI) / 180;
  const hit = { x: c.x + Math.cos(an) * 16, y: c.y + Math.sin(an) * 16 };
  bolt(zigzag({ x: hit.x + 40, y: -20 }, hit, 7, 16, 30), STRIKE_BOLT, 90, 0.6, 360, false);
  await pacedWait(90);
  pop(p, 'fire', 130);
  burst(p, 'fire', 18, 70);
  shakeTable(12, 260);
  cb = cb || callGuard(onImpact);
  const st = stage();
  let markup = '';
  for (let i = 0; i < 9; i++) {
    const a = (i / 9) * 2 * Math.PI + rnd(0, 0.35);
    const len = rnd(120, 210);
    const arc = jagged(hit.x, hit.y, a, len, 6, 15);
    const side = i % 2 ? 1 : -1;
    const br = jagged(arc.mid.x, arc.mid.y, a + side * rnd(0.5, 0.9), 0.42 * len, 4, 9);
    markup += `<g data-i="${i}" data-k="arc">${boltPaths(arc.d, ARC)}</g><g data-i="${i}" data-k="branch">${boltPaths(br.d, BRANCH)}</g>`;
  }
  st.firstElementChild.innerHTML = markup;
  for (const g of st.querySelectorAll('g')) {
    const i = Number(g.getAttribute('data-i'));
    const delay = (g.getAttribute('data-k') === 'arc' ? 0 : 40) + (i % 3) * 22;
    for (const path of g.querySelectorAll('path')) {
      live(path, [{ strokeDashoffset: 1 }, { strokeDashoffset: 0 }], { duration: 130, delay, easing: 'ease-out', fill: 'both' });
    }
    live(
      g,
      [{ opacity: 1 }, { offset: 0.45, opacity: 1 }, { offset: 0.55, opacity: 0.25 }, { offset: 0.65, opacity: 1 }, { offset: 0.78, opacity: 0.25 }, { offset: 0.86, opacity: 1 }, { opacity: 0 }],
      { duration: 560, delay: delay + 130, fill: 'forwards' },
    );
  }
  setTimeout(() => st.remove(), 700);
  await pacedWait(280);
  stuck?.drop?.();
  for (let i = 0; i < 20; i++) {
    const f = (i / 19 - 0.5) * c.w;
    const a = rnd(0, 2 * Math.PI);
    const d = rnd(30, 90);
    play(
      add('ice-chip', at({ x: c.x + Math.cos(an) * f, y: c.y + Math.sin(an) * f }, { background: '#ff8a1f' })),
      [
        { transform: 'translate(0px, 0px) rotate(0deg) scale(1)', opacity: 1 },
        { transform: `${T(Math.cos(a) * d, Math.sin(a) * d + 36)} rotate(260deg) scale(.5)`, opacity: 0 },
      ],
      { duration: 460 },
    );
  }
  await settle(150, cb);
}

/** A leaf 34 units long, tip up. */
export const LEAF = 'M0 -17 C10 -9 10 9 0 17 C-10 9 -10 -9 0 -17 Z';

// Vertical table knock of the vine's slam (real time).
function slamShake() {
  return shakeRoot([0, 12, -6, 3, 0].map((y) => ({ transform: `translate(0px, ${y}px)` })), 300);
}

/** The vine's stem shape at time t; pure, so its motion can be checked away from a page. */
export function vineShape(t, len, aim, back) {
  const tt = t >= 750 && t < 800 ? 750 : t;
  const shown = Math.max(0.001, tt < 460 ? 1 - (1 - tt / 460) ** 3 : tt < 990 ? 1 : 1 - ((tt - 990) / 180) ** 2);
  const rear = clamp01((tt - 368) / 262);
  const fall = clamp01((tt - 630) / 120);
  const wobble = tt > 800 ? Math.sin((tt - 800) / 16) * 0.012 * (1 - clamp01((tt - 800) / 190)) : 0;
  const heading = (s) => {
    const lag = clamp01(1.7 * fall - 0.7 * s) ** 2.4;
    const lean = aim * lag + (1 - lag) * back * 0.32 * rear * (0.4 + s);
    const hook = (1 - lag) * back * 1.5 * rear * s ** 3;
    const wave = (0.82 - 0.56 * fall) * Math.sin(9.5 * s - Math.min(tt, 750) / 75) * (0.3 + 0.7 * s) * (1 - 0.45 * rear);
    return lean + hook + wave + wobble;
  };
  // Mid line: 48 slices, each turned to its heading.
  const mid = [{ x: 0, y: 0, a: heading(0) }];
  for (let i = 0; i < 48; i++) {
    const a = heading((i / 48) * shown);
    const q = mid[mid.length - 1];
    mid.push({ x: q.x + (Math.sin(a) * len * shown) / 48, y: q.y - (Math.cos(a) * len * shown) / 48, a: heading(((i + 1) / 48) * shown) });
  }
  const half = (u) => (4 + 17 * shown) * (1 - u) ** 0.8 + 1.5;
  return { t: tt, shown, rear, fall, mid, half };
}

/** Ensnare: a vine snakes out beside the thief, rears, whips down on the seat and is dragged back. */
export function vines(b, seat, onImpact) {
  if (!b) return done();
  const vw = viewport().w;
  const side = b.x < vw / 2 ? 1 : -1;
  const base = { x: b.x + side * Math.min(190, 0.3 * vw), y: Math.max(b.y, 205) };
  const len = 1.02 * Math.hypot(b.x - base.x, b.y - base.y);
  const aim = Math.atan2(b.x - base.x, -(b.y - base.y));
  const back = -Math.sign(aim);
  const armed = armGuard(onImpact, 750);
  spray(base, 'clod', 12, 80, 46, 480);
  const st = stage('vines');
  const svg = st.firstElementChild;
  const leaf = (i) =>
    `<g class="lf"><path d="${LEAF}" fill="none" stroke="#7cc94a" stroke-width="7" stroke-linejoin="round"/>` +
    `<path d="${LEAF}" fill="${i % 2 ? '#57b33a' : '#3f9e2c'}" stroke="${INK}" stroke-width="2.2" stroke-linejoin="round"/>` +
    `<path d="M0 -13 V13" stroke="${INK}" stroke-width="1.6" stroke-linecap="round"/></g>`;
  const coil = '<path fill="none" stroke="#7cc94a" stroke-width="10" stroke-linecap="round" stroke-linejoin="round"/>' +
    `<path fill="none" stroke="${INK}" stroke-width="6.5" stroke-linecap="round" stroke-linejoin="round"/>` +
    '<path fill="none" stroke="#2f8526" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>';
  svg.innerHTML =
    '<ellipse class="pit" fill="#0b1226"/>' +
    '<path class="pitc" fill="none" stroke="#0b1226" stroke-width="3.5" stroke-linecap="round" stroke-linejoin="round"/>' +
    `<ellipse class="shadow" fill="${INK}"/>` +
    '<path class="seatc" fill="none" stroke="#0b1226" stroke-width="3.5" stroke-linecap="round" stroke-linejoin="round"/>' +
    `<g class="coil">${coil}</g><g class="coil">${coil}</g>` +
    '<path class="halo" fill="none" stroke="#7cc94a" stroke-width="11" stroke-linejoin="round"/>' +
    `<path class="body" fill="#2f8526" stroke="${INK}" stroke-width="3.2" stroke-linejoin="round"/>` +
    '<path class="streak" fill="#6d6a3c"/><path class="streak" fill="#256b1f"/>' +
    `<path class="streak" fill="${INK}"/>` +
    [0, 1, 2, 3, 4].map(leaf).join('');
  const q = (s) => svg.querySelector(s);
  const pit = q('.pit');
  const pitc = q('.pitc');
  const shadow = q('.shadow');
  const seatc = q('.seatc');
  const coils = [...svg.querySelectorAll('.coil')].map((g) => [...g.children]);
  const body = [q('.halo'), q('.body')];
  const streaks = [...svg.querySelectorAll('.streak')];
  const leaves = [...svg.querySelectorAll('.lf')];
  const STREAKS = [[0.42, 8, 0.6, 0.2], [-0.5, 6.5, 2, 0.13], [0.2, 10, 3.5, 0.05]];
  const LEAVES = [0.24, 0.4, 0.57, 0.74, 0.9];
  pit.setAttribute('cx', f1(base.x));
  pit.setAttribute('cy', f1(base.y + 2));
  shadow.setAttribute('cx', f1(b.x));
  shadow.setAttribute('cy', f1(b.y));
  let hitAt = 0;
  let cb = null;
  let resolveHit;
  const hitDone = new Promise((r) => (resolveHit = r));
  const hit = (t) => {
    hitAt = t;
    cb = impact(onImpact, armed);
    burst(b, 'vine', 16, 96);
    pop(b, 'vine', 130);
    spray(b, 'leaf', 10, 110, 26, 560);
    spray(b, 'dust', 9, 130, 8, 520);
    spray(b, 'clod', 8, 96, 36, 460);
    slamShake();
    if (seat) live(seat, [{ transform: 'scale(1)' }, { offset: 0.25, transform: 'scale(1.06, .78)' }, { offset: 0.6, transform: 'scale(.98, 1.05)' }, { transform: 'scale(1)' }], { duration: 300 });
    setTimeout(() => resolveHit(cb), 180);
  };
  const draw = (t, stop) => {
    // A late frame may leap past the whip (a busy phone, a page out of view):
    // it still lands, or the seat never hears and the batch never ends.
    if (t >= 750 && !hitAt) hit(t);
    if (t >= 1170) {
      stop();
      st.remove();
      return;
    }
    const v = vineShape(t, len, aim, back);
    const left = 1 - clamp01((v.t - 990) / 180);
    const open = clamp01(v.t / 120) * (0.4 + 0.6 * left);
    pit.setAttribute('rx', f1(40 * open));
    pit.setAttribute('ry', f1(11 * open));
    pitc.setAttribute('d', crackD(base, 0.4, 66, open));
    // Outline of the stem: one side up, the other back down.
    const L = [];
    const R = [];
    const sideAt = (i, off) => {
      const m = v.mid[i];
      return [base.x + m.x + Math.cos(m.a) * off, base.y + m.y + Math.sin(m.a) * off];
    };
    for (let i = 0; i <= 48; i++) {
      const hw = v.half(i / 48);
      L.push(sideAt(i, -hw));
      R.push(sideAt(i, hw));
    }
    const d = 'M' + [...L, ...R.reverse()].map(([x, y]) => `${f1(x)} ${f1(y)}`).join(' L') + ' Z';
    for (const el of body) el.setAttribute('d', d);
    streaks.forEach((el, k) => {
      const [amp, fq, ph, th] = STREAKS[k];
      const A = [];
      const B = [];
      for (let i = 0; i <= 48; i++) {
        const u = i / 48;
        const hw = v.half(u);
        const c = amp * Math.sin(fq * u + ph) * hw;
        const w = (th * hw * Math.sin(Math.PI * Math.min(1, 1.1 * u))) / 2;
        A.push(sideAt(i, c - w));
        B.push(sideAt(i, c + w));
      }
      el.setAttribute('d', 'M' + [...A, ...B.reverse()].map(([x, y]) => `${f1(x)} ${f1(y)}`).join(' L') + ' Z');
    });
    leaves.forEach((el, k) => {
      const s = LEAVES[k];
      const sd = k % 2 ? -1 : 1;
      if (v.shown <= s) {
        el.setAttribute('visibility', 'hidden');
        return;
      }
      const i = Math.min(48, Math.round((s / v.shown) * 48));
      const [x, y] = sideAt(i, sd * 0.8 * v.half(i / 48));
      const rot = v.mid[i].a * 57.3 + sd * 62 + 14 * Math.sin(v.t / 110 + 9 * s);
      const sc = clamp01((v.shown - s) / 0.16) * (1.35 - 0.5 * s);
      el.setAttribute('visibility', 'visible');
      el.setAttribute('transform', `translate(${f1(x)} ${f1(y)}) rotate(${f1(rot)}) scale(${sc.toFixed(3)})`);
    });
    if (v.t < 750 && v.fall > 0) {
      shadow.setAttribute('rx', f1((0.9 - 0.35 * v.fall) * b.w / 2));
      shadow.setAttribute('ry', f1((0.9 - 0.35 * v.fall) * b.h / 2));
      shadow.setAttribute('opacity', (0.15 + 0.4 * v.fall).toFixed(3));
    } else shadow.setAttribute('rx', '0');
    if (hitAt) {
      const k = clamp01((v.t - 750) / 110);
      seatc.setAttribute('d', crackD(b, 0.1, 0.6 * b.w, k * left));
      [[0.5, 1], [3.6, -1]].forEach(([from, way], n) => {
        const turn = 1.35 * k * (0.3 + 0.7 * left);
        let cd = '';
        for (let i = 0; i < 45; i++) {
          const a = from + way * (i / 44) * turn * 2 * Math.PI;
          const r = 1 + 0.09 * Math.sin(0.9 * i + from);
          cd += `${i ? ' L' : 'M'}${f1(b.x + Math.cos(a) * 0.52 * b.w * r)} ${f1(b.y + Math.sin(a) * 0.62 * b.h * r)}`;
        }
        for (const el of coils[n]) el.setAttribute('d', cd);
      });
    }
  };
  clockLoop(draw);
  return hitDone.then(() => {});
}

/** Arrow rain's landing spots, as fractions of the seat from its centre: around it, then on the card. */
export const ARROW_SPOTS = [
  [-0.42, 0.45], [0.3, 0.6], [-0.18, 0.35], [0.44, 0.5], [-0.32, 0.1], [0.1, 0.65], [-0.08, -0.25], [0.08, 0.12], [0, -0.05],
];

// A `volley` arrow's drawing is 100 × 30 px with its tip at (92, 15).
const TIP = { x: 92, y: 15 };

/**
 * One arrow of the volley: flies in along the fall, lands, throws sparks and
 * fades. `look` sets the drawing, sparks per arrow and how long it stays.
 */
function volleyArrow(spot, i, look) {
  const el = add('volley', { left: '0', top: '0', width: '100px', height: '30px', translate: 'none', transformOrigin: `${TIP.x}px ${TIP.y}px` });
  inlay(el, `<svg viewBox="-50 -15 100 30" width="100" height="30" overflow="visible">${look.drawing}</svg>`);
  const r = `rotate(${f1(FALL_ANGLE)}deg)`;
  const x = spot.x - TIP.x;
  const y = spot.y - TIP.y;
  return play(
    el,
    [{ transform: `${T(x + FALL.x, y + FALL.y)} ${r}` }, { transform: `${T(x, y)} ${r}` }],
    { duration: ARROW_FLIGHT, delay: i * ARROW_STEP, easing: 'cubic-bezier(.5,0,.9,.5)' },
    true,
  ).then(() => {
    for (let k = 0; k < look.sparks; k++) {
      const a = rnd(0, 2 * Math.PI);
      const d = rnd(14, 34);
      play(add('spark arrow', at(spot)), [
        { transform: 'translate(0px, 0px) scale(1)', opacity: 1 },
        { transform: `${T(Math.cos(a) * d, Math.sin(a) * d)} scale(.3)`, opacity: 0 },
      ], { duration: 300, easing: 'ease-out' });
    }
    if (settings.shake) shakeRoot([{ transform: 'translate(0px, 0px)' }, { transform: 'translate(0px, 2px)' }, { transform: 'translate(0px, 0px)' }], 70);
    return play(el, [{ opacity: 1 }, { offset: 0.7, opacity: 1 }, { opacity: 0 }], { duration: look.hold(i) });
  });
}

/** Arrow rain: a slanted volley lands around the seat, the last arrows hit the card and it breaks. */
export function arrowRain(key, p, discard) {
  return volley(key, p, discard, { drawing: ARROW, sparks: 5, hold: (i) => (i < 6 ? 620 : 260) });
}

export async function volley(key, p, discard, look) {
  if (!p) return;
  ARROW_SPOTS.forEach(([fx_, fy], i) => volleyArrow({ x: p.x + fx_ * p.w, y: p.y + fy * p.h }, i, look));
  await pacedWait(ARROW_FLIGHT + 8 * ARROW_STEP + 40);
  pop(p, 'arrow');
  burst(p, 'arrow', 8, 50);
  shatter(key, p, discard);
  await pacedWait(250);
}

/** Shout's ring: a ring that spreads while fading. */
export function shoutRings(p) {
  for (const delay of [0, 140, 280]) {
    play(add('ring shout', at(p, { borderColor: SHOUT.fill })), [{ transform: 'scale(.4)', opacity: 1 }, { transform: 'scale(2.6)', opacity: 0 }], {
      duration: 620, delay, easing: 'ease-out',
    });
  }
}

/** Shout: a bolt strikes the shouter's seat, three rings burst out and the table shakes. */
export async function shout(p) {
  if (!p) return;
  bolt(zigzag({ x: p.x + 30, y: -20 }, p, 6, 14, 26), [['#fff', 20], [INK, 15], [SHOUT.edge, 11], [SHOUT.fill, 5]], 110, 0.55, 380, true);
  await pacedWait(110);
  shakeTable(6, 260);
  shoutRings(p);
  await pacedWait(600);
}

/** The quadratic curve from the thief to the victim, its control point raised 60 px. */
export function stealCurve(thief, from) {
  const cx = (thief.x + from.x) / 2;
  const cy = (thief.y + from.y) / 2 - 60;
  return { d: `M${f1(thief.x)} ${f1(thief.y)} Q${f1(cx)} ${f1(cy)} ${f1(from.x)} ${f1(from.y)}`, c: { x: cx, y: cy } };
}

export function stealHat(thief) {
  play(
    sprite({ x: thief.x, y: thief.y - 0.45 * thief.h }, '-44 -44 88 88', 64, HAT),
    [
      { transform: 'translate(0px, 16px) rotate(0deg) scale(.3)', opacity: 0 },
      { offset: 0.2, transform: 'translate(0px, 0px) rotate(0deg) scale(1.1)', opacity: 1 },
      { offset: 0.75, transform: 'translate(0px, -4px) rotate(-10deg) scale(1)', opacity: 1 },
      { transform: 'translate(0px, -14px) rotate(-10deg) scale(.9)', opacity: 0 },
    ],
    { duration: 780 },
  );
}

export function stealCard(thief, from) {
  const dx = from.x - thief.x;
  const dy = from.y - thief.y;
  return play(
    add('flyback', at(from, { backgroundImage: cardUrl('back') })),
    [
      { transform: 'translate(0px, 0px) rotate(0deg) scale(1)', opacity: 1 },
      { offset: 0.5, transform: `${T(-dx / 2, -dy / 2 - 30)} rotate(-14deg) scale(.8)` },
      { transform: `${T(-dx, -dy)} rotate(-14deg) scale(.6)`, opacity: 0 },
    ],
    { duration: 300, easing: 'ease-in' },
  );
}

/** Steal: the top hat tips on the thief, a line shoots out and drags a face-down card home. */
export async function steal(thief, from) {
  if (!thief || !from) return;
  stealHat(thief);
  const st = stage();
  const { d } = stealCurve(thief, from);
  st.firstElementChild.innerHTML = boltPaths(d, [[INK, 6], ['#f0c050', 2.5]]);
  for (const path of st.querySelectorAll('path')) {
    live(path, [{ strokeDashoffset: 1 }, { offset: 0.275, strokeDashoffset: 0 }, { offset: 0.55, strokeDashoffset: 0 }, { strokeDashoffset: 1 }], {
      duration: 640, delay: 90, easing: 'ease-in-out', fill: 'both',
    });
  }
  await pacedWait(300);
  pop(from, 'lead', 70);
  shakeTable(3, 140);
  await pacedWait(60);
  await stealCard(thief, from);
  st.remove();
}
