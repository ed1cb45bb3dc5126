// The match choreography: the rules resolve a move at once, the table does
// not. Each batch of new log entries plays here as effects on the table as it
// still is (old HP, old hands, old seats) before the state applies; what
// follows the redraw (HP drain, numbers, bonus bars) plays in `effects`.
// Places are found by the table's markup only: `.seat[data-pid]`, the piles'
// `data-fx`, `.center`, `.hand`, `.hand-slot`, `.my-field`, `.field-back`.
import { CARDS, EVENTS } from '../game/engine.js';
import { cardName } from '../i18n.js';
import * as FX from '../fx-look.js';
import { warmSteps } from '../fx-new.js';
import { S, t, esc, escNames, fxOn } from './core.js';
import { sfx } from './sound.js';
import { hooks } from './hooks.js';
import {
  shownName,
  holdPace,
  cardFlown,
  setPhaseShown,
  deferEntry,
  takeDeferred,
  holdRock,
  takeRock,
  shownBars,
  shownDeckTop,
  shownReshuffles,
} from './moves.js';
import { turnBanner, hideBanner } from './notices.js';
import { takeSpear } from './screens/table.js';
import { backOf } from './pieces/seats.js';
import { ownBack } from './api.js';


/** Each card of a Snipe chain stays this long in the spotlight. */
export const CHAIN_HOLD = 1200;
export const PHASES = ['start', 'standby', 'main', 'damage', 'end'];
/** How long before an attack lands each answer starts, so it stands when the hit comes. */
export const LEADS = { barrier: FX.HONEY_LEAD, voidshield: FX.HONEY_LEAD, freezecharm: FX.CHARM_LEAD, mirror: FX.MIRROR_LEAD };
/** Labels and floating numbers stay this long on a seat. */
export const TAG_MS = 1300;
export const SPOT_POP_MS = 320;
export const SPOT_HOLD_MS = 620;
export const SPOT_HOLD_CALM_MS = 1100; // effects off: the card is all there is to see
export const SPOT_GAP_MS = 160;
/** @type {[string|null, number][]} */
export const PHASE_WALK = [['damage', 0], ['end', 180], ['start', 360], ['standby', 620], [null, 880]];
export const LAST_HIT = { zoom: 1.5, pace: 0.65, inMs: 600, settleMs: 350, quakeMs: 450, outMs: 450, ease: 'cubic-bezier(.4, 0, .2, 1)' };
/** The entries a prompt may still be answering when they end a batch. */
const WAITS = new Set(['play', 'meteorRandom', 'ensnare', 'javelinStrike']);
const ROCKS = new Set(['fireball', 'meteor']);
const ICES = new Set(['coldsnap', 'iceblast']);
const OWN_SOUND = new Set(['snipe', 'arrowrain', 'heal', 'chrono']); // their own entries sound

// ── Small helpers ──────────────────────────────────────────────────────────

/** A card key from a log entry, or null: only keys of the tables become addresses or classes. */
export const cardKey = (k) => (typeof k === 'string' && Object.hasOwn(CARDS, k) ? k : null);
const eventKey = (k) => (typeof k === 'string' && Object.hasOwn(EVENTS, k) && k !== 'null' ? k : null);
const anyKey = (k) => cardKey(k) ?? eventKey(k);
const isPid = (p) => Number.isInteger(p) && p >= 0 && p < 64;

const pace = () => {
  const p = FX.settings.pace;
  return typeof p === 'number' && Number.isFinite(p) && p > 0 ? p : 1;
};
/** A beat: its milliseconds divided by the pace. */
const beat = (ms) => new Promise((r) => setTimeout(r, ms / pace()));
const plain = (ms) => new Promise((r) => setTimeout(r, ms));
const doc = () => globalThis.document;

// The seats' labels and numbers and the HP bars' ghosts, each with the timer that takes it away. A pending
// timer keeps its node alive, and through it the whole table, after the room is left: leaving clears them.
/** @type {Map<ReturnType<typeof setTimeout>, Element>} */
const fading = new Map();
function removeAfter(el, ms) {
  const id = setTimeout(() => {
    fading.delete(id);
    el.remove();
  }, ms);
  fading.set(id, el);
}

/** What the effects left on their layer goes: the room was left, nothing of it may stay on the next screen. */
export function dropEffects() {
  for (const [id, el] of fading) {
    clearTimeout(id);
    el.remove();
  }
  fading.clear();
  // the effects' parsed drawings stay: the next room's first batch would pay for them again
  const fx = doc()?.getElementById('fx');
  if (!fx?.firstChild) return;
  // an endless one (a held rock) would keep its removed piece alive
  for (const a of fx.getAnimations?.({ subtree: true }) ?? []) a.cancel();
  fx.innerHTML = '';
}
const visible = () => doc()?.visibilityState !== 'hidden';

/** @returns {HTMLElement|null} */
const seatEl = (pid) => (isPid(pid) ? doc().querySelector(`.seat[data-pid="${pid}"]`) : null);
const seatBox = (pid) => FX.box(seatEl(pid));
function pileEl(name) {
  const pile = doc().querySelector(`[data-fx="${name}"]`);
  return pile?.querySelector('.card-img') ?? pile?.querySelector('.slot') ?? pile;
}
const pileBox = (name) => FX.box(pileEl(name));
function middle() {
  const c = doc().querySelector('.center');
  if (c) return FX.box(c);
  return { x: innerWidth / 2, y: innerHeight / 2, w: 0, h: 0 };
}
const tableGame = () => S.msg?.game ?? null;
const me = () => tableGame()?.me;

// A seat's card back for its flights, handed to the effect: nothing shared
// is swapped, so a redraw during the flight still shows the own back.
function backFor(pid) {
  return pid === me() ? ownBack() : backOf(pid);
}

// @view the moment classes restart() put on the table since the last redraw
// took them away (letGo): element → its classes
const shown = new Map();

/**
 * Takes the moment classes off the table before a redraw patches it, and has
 * the page styled without them at once: the redraw would take them away
 * anyway, and the page is still as the last frame styled it, so the pass
 * costs little. The after-effects then restart them by adding them, with no
 * style pass of their own; after the patch that pass styled the whole
 * redrawn table in the state's task (on a phone, 40 to 130 ms).
 */
export function letGo() {
  let took = null;
  for (const [el, classes] of shown) {
    if (!el.isConnected) continue;
    for (const cls of classes) {
      if (!el.classList.contains(cls)) continue;
      el.classList.remove(cls);
      took = el;
    }
  }
  shown.clear();
  if (took) void getComputedStyle(took).animationName;
}

// Restarts a class's animation. A class the page was last styled without is
// added now; one it may still be styled with (given since the last redraw's
// letGo) goes now and comes back after the one style pass `after.settle()`
// forces for every such restart of the call (style only, no layout in the
// middle of a frame).
function restart(el, cls, after) {
  const given = after.given.get(el) ?? new Set();
  after.given.set(el, given);
  if (given.has(cls)) return; // given in this call: nothing styled it since
  given.add(cls);
  const mine = shown.get(el) ?? new Set();
  shown.set(el, mine);
  if (mine.has(cls)) {
    el.classList.remove(cls);
    after.back.push([el, cls]);
  } else {
    mine.add(cls);
    el.classList.add(cls);
  }
}

/**
 * What one call of `effects` shares: the classes to restart, and the sounds
 * already started (the same sound started twice at one moment is one sound,
 * louder, and costs its nodes twice).
 */
function afterEffects() {
  const heard = new Set();
  const after = {
    back: /** @type {[Element, string][]} */ ([]),
    given: /** @type {Map<Element, Set<string>>} */ (new Map()),
    once(key, play) {
      if (heard.has(key)) return;
      heard.add(key);
      play();
    },
    settle() {
      if (!after.back.length) return;
      void getComputedStyle(after.back[0][0]).animationName;
      for (const [el, cls] of after.back.splice(0)) el.classList.add(cls);
    },
  };
  return after;
}

function layered(text) {
  const s = esc(text);
  return `<i>${s}</i><i>${s}</i><i>${s}</i>`;
}

function pending(g) {
  return g?.pending ?? null;
}
// The seat that must answer the open prompt.
function decider(g) {
  const p = pending(g);
  if (!p) return null;
  return p.me ? g.me : p.waiting;
}

// ── Captions ───────────────────────────────────────────────────────────────

/** The caster's name, and " → " and the target's when the entry aims at someone else. */
export function caption(e) {
  return e.to != null && e.to !== e.p ? `${shownName(e.p)} → ${shownName(e.to)}` : shownName(e.p);
}

/** The event's name, " → " and the player's name. */
export function eventCaption(e) {
  return `${cardName(e.event)} → ${shownName(e.p)}`;
}

// ── Spotlight ──────────────────────────────────────────────────────────────

/** @type {{key: string, caption: string, done: () => void, hold?: number, grey?: boolean, figure: HTMLElement}[]} */
export const spotQueue = [];
let spotClear = null;
// Whether a frame has drawn the spotlight hidden since it was last shown:
// the show transition then starts from the hidden look with nothing forced.
let spotHidden = true;

/** The spotlight's figure for a card: the big art and its caption, made when it is queued. */
function spotFigure(key, caption) {
  const d = doc();
  const figure = d.createElement('figure');
  const art = d.createElement('div');
  art.className = 'spot-img';
  const img = d.createElement('img');
  img.setAttribute('src', `/cards/big/${key}.webp`);
  img.setAttribute('alt', '');
  art.append(img);
  const cap = d.createElement('figcaption');
  cap.innerHTML = escNames(caption);
  figure.append(art, cap);
  return figure;
}

/**
 * Queues card `key` for the spotlight; resolves when it starts to fade.
 * `hold` (ms) and `grey` (greyed during its hold) are optional.
 */
export function spotlight(key, text, opts = {}) {
  return new Promise((/** @type {(v?: any) => void} */ done) => {
    const k = anyKey(key);
    if (!k) return done();
    const caption = String(text ?? '');
    spotQueue.push({ key: k, caption, done, hold: opts.hold, grey: opts.grey, figure: spotFigure(k, caption) });
    if (spotQueue.length === 1) showSpot();
  });
}

function showSpot() {
  const s = spotQueue[0];
  if (!s) return;
  clearTimeout(spotClear);
  const k = pace();
  const el = FX.spotLayer();
  // the show transition starts from the hidden look: a style pass is forced
  // only when no frame has drawn that look yet (a card following at once)
  el.className = '';
  if (!spotHidden) void getComputedStyle(el).opacity;
  el.replaceChildren(s.figure);
  el.style.setProperty('--pop', Math.round(SPOT_POP_MS / k) + 'ms');
  el.className = 'show';
  spotHidden = false;
  const hold = (s.hold ?? (fxOn() ? SPOT_HOLD_MS : SPOT_HOLD_CALM_MS)) / k;
  if (s.grey) setTimeout(() => el.className === 'show' && (el.className = 'show grey'), hold * 0.4);
  setTimeout(() => {
    el.className = '';
    requestAnimationFrame(() => (spotHidden = el.className === ''));
    s.done();
    setTimeout(() => {
      spotQueue.shift();
      if (spotQueue.length) showSpot();
      // the faded figure goes once its fade is over
      else spotClear = setTimeout(() => !spotQueue.length && el.replaceChildren(), 250);
    }, fxOn() ? SPOT_GAP_MS / k : 0);
  }, hold);
}

// ── Seat labels ────────────────────────────────────────────────────────────

/** A floating label on a seat: the text in three layers (two outlines, the colour). */
export function seatTag(pid, cls, text) {
  const body = seatEl(pid)?.querySelector('.seat-body');
  if (!body) return null;
  const el = doc().createElement('span');
  el.className = `float tag ${cls}`;
  el.innerHTML = layered(text);
  body.append(el);
  removeAfter(el, TAG_MS);
  return el;
}

/** `lost` "−1 card", `empty` "Empty hand", anything else "+1 card". */
export function extraTag(pid, kind) {
  if (kind === 'lost') return seatTag(pid, 'hit', t('lostCard'));
  if (kind === 'empty') return seatTag(pid, 'empty', t('emptyHand'));
  return seatTag(pid, 'heal', t('extraCard'));
}

function frost(pid, quiet = false) {
  seatEl(pid)?.classList.add('is-frozen');
  if (!quiet) seatTag(pid, 'freeze', t('frozen'));
}

// A Void Shield's seat steps its resting shimmer aside while it is hit.
async function voidHit(pid, fn) {
  const seat = seatEl(pid);
  seat?.classList.add('void-hit');
  try {
    return await fn();
  } finally {
    seat?.classList.remove('void-hit');
  }
}

// ── Phase bar and turn marks ───────────────────────────────────────────────

/** Lights phase `name` on the bar, or the game's own phase for null. */
export function showPhase(name) {
  setPhaseShown(name);
  const on = name ?? tableGame()?.phase;
  for (const li of doc().querySelectorAll('.phases [data-ph]')) li.classList.toggle('on', li.getAttribute('data-ph') === on);
}

let walk = [];
/** The bar walks through the phases the rules resolve at once, so players can follow. */
export function phaseWalk() {
  for (const id of walk) clearTimeout(id);
  walk = PHASE_WALK.map(([ph, ms]) => setTimeout(() => showPhase(ph), ms));
}

/** Every seat has `turn` exactly when it is `pid`'s; the status line follows. */
export function markTurn(pid, g = tableGame()) {
  for (const s of doc().querySelectorAll('.seat[data-pid]')) {
    s.classList.toggle('turn', Number(s.getAttribute('data-pid')) === pid);
  }
  const status = doc().querySelector('.status');
  if (status) status.innerHTML = escNames(pid === g?.me ? t('yourTurn') : t('turnOf', shownName(pid)));
}

let handed = null;
/** The turn pops over its seat, once per turn. */
export function turnHandoff(pid, round = tableGame()?.round) {
  const key = `${pid}/${round}/${S.epoch}`;
  if (!fxOn() || handed === key) return;
  handed = key;
  const seat = seatEl(pid);
  if (seat) FX.turnPop(seat);
}

// ── The batch being played ─────────────────────────────────────────────────

/**
 * @typedef {{list: any[], g: any, epoch: number, id: number, round: number|undefined,
 *   slots: number, formed: Map<number, string>, blessed: boolean, gone: () => boolean}} Batch
 */
/** @type {Batch} */
let cur = { list: [], g: null, epoch: 0, id: 0, round: undefined, slots: 0, formed: new Map(), blessed: false, gone: () => true };
let batches = 0;

/**
 * The queue cut the batch short and applies its state now: nothing more of it
 * plays, no hit still in flight lands on the new table, and the cards it had
 * queued for the spotlight go.
 */
export function cutShort() {
  batches++;
  for (const s of spotQueue.splice(1)) s.done();
}

function later(i, test) {
  const list = cur.list;
  for (let j = i + 1; j < list.length; j++) if (test(list[j])) return j;
  return -1;
}

function turnBefore(i) {
  for (let j = i - 1; j >= 0; j--) if (cur.list[j].k === 'turn') return cur.list[j].p;
  return undefined;
}

// The answer of a guard, called at the impact (or `lead` ms before it).
function answer(e) {
  const card = cardKey(e.card);
  const batch = cur;
  const fn = () => {
    if (!card || batch.gone()) return;
    e.begun = true;
    // the seat is measured before the spotlight writes to the page, so nothing forces a layout
    const b = seatBox(e.p);
    sfx.card(card);
    spotlight(card, shownName(e.p));
    if (card === 'voidshield') return voidHit(e.p, () => FX.shield(b, card));
    return FX.shield(b, card, e.spent);
  };
  fn.lead = LEADS[card] ?? 0;
  if (card === 'mirror') fn.quick = true;
  return fn;
}

/** The first later unused answer of `pid` (not Snipe, not Protection), used up as an impact callback; else null. */
export function guardOf(i, pid) {
  const j = later(i, (f) => !f.used && f.k === 'respond' && f.p === pid && f.card !== 'snipe' && f.card !== 'protection');
  if (j < 0) return null;
  cur.list[j].used = true;
  return answer(cur.list[j]);
}

/** A later unused Magic mirror of `pid` exists. */
export function isMirrored(i, pid) {
  return later(i, (f) => !f.used && f.k === 'respond' && f.p === pid && f.card === 'mirror') >= 0;
}

/** The guard, else a callback that lands `pid`'s later damage at impact. */
export function strike(i, pid, guard) {
  if (guard) return guard;
  const batch = cur;
  return () => {
    if (batch.gone()) return; // cut short: the state shows the hit
    const j = later(i, (f) => f.k === 'dmg' && f.p === pid && !f.live);
    if (j >= 0) landNow(cur.list[j], cur.list[j + 1]?.k === 'out', turnBefore(j));
  };
}

/** Meteor's random rock on `pid`; a mirror there sends it on to `from`. */
export async function rockOn(i, pid, from) {
  const mirrored = isMirrored(i, pid);
  sfx.fall();
  const rock = FX.meteor(seatBox(pid), guardOf(i, pid));
  if (mirrored && from != null && from !== pid) {
    sfx.ricochet();
    await Promise.all([rock, FX.ricochet(seatBox(pid), seatBox(from))]);
  } else await rock;
}

/** A played card flies to the middle and hits the table. */
export async function flyIn(e) {
  const card = cardKey(e.card);
  if (!card) return;
  let from = null;
  let lifted = null;
  if (e.p === me()) {
    lifted = doc().querySelector('.hand .leaving');
    from = FX.box(lifted ?? doc().querySelector('.hand'));
  } else from = seatBox(e.p);
  const mid = middle();
  // measured first: the class written after them forces no layout
  if (lifted) {
    lifted.classList.add('flown');
    cardFlown();
  }
  await FX.fly(card, from, mid, 170, 1.3, backFor(e.p));
  await FX.slam(card, mid, sfx.slam);
}

/** A mirrored attack: it waits over a caster who must still answer, else it lands now. */
export async function bounce(i, e) {
  const target = e.to ?? e.p;
  const card = cardKey(e.card);
  const x = { k: 'reflected', p: e.p, from: target, card, r: e.r };
  const m = later(i, (f) => f.k === 'respond' && f.p === target && f.card === 'mirror');
  const g = cur.g;
  if (pending(g) && m === cur.list.length - 1 && decider(g) === e.p) {
    if (card && ROCKS.has(card)) {
      sfx.ricochet();
      takeRock()?.drop?.();
      holdRock(FX.ricochetHold(seatBox(target), seatBox(e.p), card));
    }
    deferEntry(x);
    return;
  }
  await reflectLand(m < 0 ? i : m, x);
}

/** A reflected attack lands on its caster, or goes on again from the caster's own mirror. */
export async function reflectLand(i, x) {
  const card = cardKey(x.card);
  if (isMirrored(i, x.p)) {
    // the caster's mirror entry sends it on; a held rock gives way to that flight
    dropHeld();
    return;
  }
  const hit = strike(i, x.p, guardOf(i, x.p));
  const held = takeRock();
  if (held) {
    await held.land(hit);
    return;
  }
  const from = seatBox(x.from);
  const caster = seatBox(x.p);
  if (card && ROCKS.has(card)) {
    sfx.ricochet();
    await FX.ricochet(from, caster, card, hit);
  } else if (card && ICES.has(card)) {
    sfx.card(card);
    await FX.ice(caster, hit, cur.g?.event === 'coldwave', card);
  } else if (card === 'spellstrike') {
    sfx.card(card);
    await FX.beam(from, caster, hit);
  } else if (card === 'javelin') {
    await FX.javelin(from, caster, hit);
  }
}

function dropHeld() {
  const h = takeRock();
  try {
    h?.drop?.();
  } catch {}
}

// ── Landing a hit mid-batch ────────────────────────────────────────────────

/** Puts one `dmg` entry on the table before the batch ends. */
export function landNow(e, knockedOut, turn) {
  const g = tableGame();
  const P = g?.players?.[e.p];
  if (P) {
    P.hp = Math.max(0, e.hp);
    if (knockedOut) {
      P.out = true;
      P.hand = e.p === g.me ? [] : 0;
      P.field = null;
    }
    hooks.render();
    // the redraw put the highlight back on the table's old player
    if (turn != null) markTurn(turn, g);
  }
  effects([e], g);
  e.live = true;
}

// ── The last hit ───────────────────────────────────────────────────────────

/** Lets go of the last hit's slow pace. */
/** @type {(() => void) | null} */
let slowMotion = null;
// The zoom's animations on the table, in and back out: cancelled once it is
// over, and by a later call when a batch was cut short with the zoom still on.
// Asking the table for its animations instead forced a style pass at the end
// of every batch.
/** @type {Animation[]} */
let zooms = [];

// The last hit's look for the effects that start meanwhile: trails behind
// moving cards and spears sized for the zoomed table. The one writer of both.
function slowMotionLook(on) {
  FX.settings.trail = on;
  FX.settings.zoom = on ? LAST_HIT.zoom : 1;
}

/** The game-ending hit in slow motion: the table zooms in on the knocked-out seat. */
export async function lastHitIn() {
  const L = S.session.lastHit;
  if (!L || L.on) return;
  const table = /** @type {HTMLElement|null} */ (doc().querySelector('.table'));
  const seat = seatEl(L.pid);
  if (!table || !seat) return;
  L.on = true;
  // the window's size read before the first write: asked after one (the root's
  // properties restyle every element), it styled the whole table on the spot, twice
  const w = innerWidth;
  const h = innerHeight;
  let r = seat.getBoundingClientRect();
  if (r.bottom < 0 || r.right < 0 || r.top > h || r.left > w) {
    seat.scrollIntoView({ block: 'center', inline: 'center' });
    r = seat.getBoundingClientRect();
  }
  const tr = table.getBoundingClientRect();
  const cx = r.left + r.width / 2;
  const cy = r.top + r.height / 2;
  table.style.transformOrigin = `${cx - tr.left}px ${cy - tr.top}px`;
  const root = doc().documentElement;
  root.style.setProperty('--lx', w / 2 + 'px');
  root.style.setProperty('--ly', h / 2 + 'px');
  root.classList.add('last-hit');
  S.slowMotion = true;
  L.end = `translate(${w / 2 - cx}px, ${h / 2 - cy}px) scale(${LAST_HIT.zoom})`;
  L.zoom = table.animate([{ transform: 'none' }, { transform: L.end }], {
    duration: LAST_HIT.inMs, easing: LAST_HIT.ease, fill: 'forwards',
  });
  zooms.push(L.zoom);
  slowMotion?.();
  slowMotion = holdPace({ fixed: LAST_HIT.pace });
  slowMotionLook(true);
  // The hit aims at the seat where the zoom leaves it: effects measure their
  // boxes when they start, and pieces on #fx do not follow the table.
  // A page that draws no frames never ends the zoom by itself: the timer ends it.
  const zoomed = Promise.race([L.zoom.finished.catch(() => {}), plain(LAST_HIT.inMs + 50)]).then(() => {
    if (L.zoom?.playState === 'running') L.zoom.finish();
  });
  await Promise.all([plain(LAST_HIT.settleMs), zoomed]);
}

/** The knockout lands: a quake, then the table zooms back. Always safe to call. */
export async function lastHitOut() {
  const L = S.session.lastHit;
  S.session.lastHit = null;
  slowMotion?.();
  slowMotion = null;
  slowMotionLook(false);
  const root = doc().documentElement;
  const table = doc().querySelector('.table');
  const cancel = () => {
    for (const a of zooms.splice(0)) a.cancel();
  };
  if (!L?.on) {
    root.classList.remove('last-hit');
    S.slowMotion = false;
    cancel();
    return;
  }
  FX.quake();
  await plain(LAST_HIT.quakeMs);
  root.classList.remove('last-hit');
  S.slowMotion = false;
  if (table) {
    const back = table.animate([{ transform: L.end }, { transform: 'none' }], {
      duration: LAST_HIT.outMs, easing: LAST_HIT.ease, fill: 'forwards',
    });
    zooms.push(back);
    await back.finished.catch(() => {});
  }
  cancel();
}

// ── Playing a batch ────────────────────────────────────────────────────────

/**
 * Plays batch `list` leading to state `g` on the table as it still is;
 * resolves when it has played. A deferred entry plays first.
 */
export async function animate(list, g) {
  list = Array.isArray(list) ? list.filter((e) => e && typeof e === 'object') : [];
  const deferred = takeDeferred();
  if (deferred) list.unshift(deferred);
  decodeArt(list);
  S.session.lastHit = null;
  if (g?.winner != null) {
    let o = -1;
    for (let j = list.length - 1; j >= 0; j--) if (list[j].k === 'out') { o = j; break; }
    if (o >= 0) {
      const pid = list[o].p;
      let at = -1;
      for (let j = o - 1; j >= 0; j--) {
        const e = list[j];
        if (e.k === 'play' || (e.k === 'eventHit' && e.p === pid)) { at = j; break; }
      }
      S.session.lastHit = { pid, at, on: false, end: null, zoom: null };
    }
  }
  try {
    if (S.session.lastHit && S.session.lastHit.at === -1) await lastHitIn();
    await animateList(list, g);
  } finally {
    await lastHitOut();
  }
}

// The pictures a batch may show, decoded off the main thread as it starts: a
// card's first frame in flight or in the spotlight does not wait on its
// decoding. Kept until the next batch, so the decoded copies stay.
/** @type {HTMLImageElement[]} */
let decoding = [];
function decodeArt(list) {
  const Img = globalThis.Image;
  if (typeof Img !== 'function') return;
  const urls = new Set();
  for (const e of list) {
    const card = cardKey(e.card);
    if (card) urls.add(`/cards/${card}.webp`).add(`/cards/big/${card}.webp`);
    const ev = eventKey(e.event) ?? (e.k === 'moonfall' ? 'moonfall' : null);
    if (ev) urls.add(`/cards/big/${ev}.webp`);
  }
  decoding = [...urls].map((src) => {
    const img = new Img();
    img.src = src;
    img.decode?.().catch(() => {});
    return img;
  });
}

/** Walks the batch in order; stops when the player leaves or the state moved on without it. */
export async function animateList(list, g) {
  const id = ++batches;
  const epoch = S.epoch;
  const gone = () =>
    S.epoch !== epoch || batches !== id ||
    // the queue's cap ran out and the state applied: nothing of this batch shows twice
    (g?.logTotal != null && S.seen != null && S.seen >= g.logTotal);
  cur = { list, g, epoch, id, round: tableGame()?.round, slots: 0, formed: new Map(), blessed: false, gone };
  const mine = cur;
  buildAhead(list, gone);
  for (let i = 0; i < list.length; i++) {
    if (gone()) return;
    const e = list[i];
    if (e.used) continue;
    cur = mine;
    e.played = true; // what a cut leaves to the catch-up is what never began
    try {
      if (i === list.length - 1 && pending(g) && waits(e)) {
        await holdBack(e);
        continue;
      }
      const step = Object.hasOwn(STEPS, e.k) ? STEPS[e.k] : null;
      if (step) await step(i, e);
    } catch (err) {
      // a broken step ends itself, not the batch or the game
      console.error(err);
    }
  }
}

// The longest a Barrier still to come waits for an idle moment to be started
// in, and each of its next parts; the idle time a part wants.
const AHEAD_WAIT_MS = 1000;
const AHEAD_NEXT_MS = 250;
const AHEAD_IDLE_MS = 8;

/**
 * A Barrier that answers later in the batch is made off the page before it
 * shows (its 65 animations included), one small part an idle moment: its
 * start then only puts it on the page and plays it. What is not made by then
 * is made at its start.
 */
function buildAhead(list, gone) {
  const rIC = globalThis.requestIdleCallback;
  if (typeof rIC !== 'function' || !fxOn()) return;
  for (const e of list) {
    if (e.k !== 'respond' || cardKey(e.card) !== 'barrier') continue;
    /** @type {(() => boolean) | null} */
    let more = null;
    const next = (/** @type {IdleDeadline} */ idle) => {
      if (gone() || e.begun) return;
      const wait = more ? AHEAD_NEXT_MS : AHEAD_WAIT_MS;
      if (!idle.didTimeout && idle.timeRemaining() < AHEAD_IDLE_MS) return rIC(next, { timeout: wait });
      // the seat is measured in the first part, in an idle moment: the last frame laid it out
      // (a look whose defences make nothing ahead has no `shield.ahead`)
      const going = more ? more() : (more = FX.shield.ahead?.(seatBox(e.p), 'barrier') ?? null) != null;
      if (going) rIC(next, { timeout: AHEAD_NEXT_MS });
    };
    rIC(next, { timeout: AHEAD_WAIT_MS });
  }
}

function waits(e) {
  return WAITS.has(e.k) || (e.k === 'eventHit' && e.event === 'meteorveil');
}

// Its target is still answering: it shows now and plays in the batch with the answer.
async function holdBack(e) {
  if (!e.shown) {
    if (e.k === 'play') {
      sfx.play();
      await flyIn(e);
      spotlight(e.card, caption(e));
    } else if (e.k === 'eventHit') spotlight(e.event, eventCaption(e));
  }
  deferEntry(e);
}

// One step per log kind; kinds not here show when the state applies.
/** @type {Object<string, (i: number, e: any) => Promise<void>|void>} */
const STEPS = {
  async event(i, e) {
    sfx.flip();
    await spotlight(e.event, t('newEvent'));
  },

  async turn(i, e) {
    const g = cur.g;
    showPhase('end');
    await beat(150);
    showPhase('start');
    markTurn(e.p, g);
    turnHandoff(e.p, e.round);
    const mine = e.p === g?.me;
    if (mine) sfx.turn();
    const who = mine ? t('yourTurn') : t('turnOf', shownName(e.p));
    turnBanner((e.round !== cur.round ? t('round', e.round) + ' · ' : '') + who, mine);
    cur.round = e.round;
    await beat(650);
    showPhase('standby');
    let end = later(i, (f) => f.k === 'turn');
    if (end < 0) end = cur.list.length;
    const covered = cur.list.slice(i + 1, end).some((f) => f.k === 'eventHit' || f.k === 'moonfall' || (f.k === 'dmg' && f.sudden));
    if (covered) hideBanner(); // the event's card shows in the same place
    else await beat(150);
  },

  async dmg(i, e) {
    if (e.live) return;
    if (e.sudden) {
      sfx.alert();
      turnBanner(t('suddenBanner', shownName(e.p)), false);
      await beat(800);
    }
    // a later turn in the batch: the table will not update for a while
    if (later(i, (f) => f.k === 'turn') >= 0) {
      landNow(e, cur.list[i + 1]?.k === 'out', turnBefore(i));
      await beat(600);
    }
  },

  async play(i, e) {
    const card = cardKey(e.card);
    if (!card) return;
    if (!e.shown) {
      sfx.play();
      await flyIn(e);
      await spotlight(card, caption(e));
    }
    const last = S.session.lastHit?.at === i;
    if (last) await lastHitIn();
    if (await cancelled(i, e, card)) return;
    await resolve(i, e, card);
    if (card !== 'chrono' && !last) FX.spinFly(card, middle(), pileBox('discard'), 320, 0.8);
  },

  async place(i, e) {
    const mine = e.p === me();
    let from;
    if (mine) from = FX.box(doc().querySelector('.hand .leaving')) ?? FX.box(doc().querySelector('.hand'));
    else from = seatBox(e.p);
    const to = mine
      ? FX.box(doc().querySelector('.my-field .slot, .my-field button, .my-field'))
      : FX.box(seatEl(e.p)?.querySelector('.field-back') ?? null);
    sfx.draw();
    await FX.fly('back', from, to, 240, 0.6, backFor(e.p));
  },

  async discard(i, e) {
    const card = cardKey(e.card);
    if (!card) return;
    sfx.draw();
    const from = e.p === me() ? FX.box(doc().querySelector('.hand')) : seatBox(e.p);
    await FX.fly(card, from, pileBox('discard'), 240, 0.9);
  },

  meteorRandom: (i, e) => rockOn(i, e.p, e.from),
  reflected: (i, e) => reflectLand(i, e),

  async freeze(i, e) {
    if (e.by != null) return; // a card's freeze shows with its card
    frost(e.p);
    await beat(700);
  },

  async skip(i, e) {
    frost(e.p, true);
    turnBanner(t('skipTurn', shownName(e.p)), false);
    await beat(1100);
    seatEl(e.p)?.classList.remove('is-frozen');
  },

  async eventHit(i, e) {
    const ev = eventKey(e.event);
    if (!ev) return;
    if (!e.shown) await spotlight(ev, eventCaption(e));
    if (S.session.lastHit?.at === i) await lastHitIn();
    if (ev === 'meteorveil') {
      sfx.fall();
      await FX.meteor(seatBox(e.p), guardOf(i, e.p));
    } else if (ev === 'naturesgift') cur.formed.set(e.p, 'naturesgift');
  },

  async draw(i, e) {
    const mine = e.p === me();
    const card = cardKey(e.card) ?? 'back';
    let to = null;
    let rot = 0;
    if (mine) {
      const slots = doc().querySelectorAll('.hand .hand-slot');
      to = FX.box(slots[cur.slots] ?? null);
      cur.slots++;
      const held = doc().querySelectorAll('.hand .hand-card').length;
      const hand = doc().querySelector('.hand');
      if (to && hand && held === 1 && innerWidth >= 621) {
        // the hand fans once it holds two
        const gap = parseFloat(getComputedStyle(hand).columnGap) || 0;
        to = { ...to, x: to.x - (gap + 14) / 2 };
        rot = 5;
      }
    }
    to ??= seatBox(e.p);
    const kind = cur.formed.get(e.p);
    if (kind) {
      cur.formed.delete(e.p);
      const release = holdPace({ cap: 1 }); // a formed card is never rushed
      try {
        const mid = middle();
        sfx.form();
        extraTag(e.p, 'gain');
        await FX.form(card, mid, to, kind, backFor(e.p));
        await beat(500);
      } finally {
        release();
      }
      return;
    }
    sfx.draw();
    await FX.drawFly(card, pileBox('deck'), to, rot, mine, backFor(e.p));
  },

  async reckless(i, e) {
    const card = cardKey(e.card) ?? 'back';
    const to = e.p === me() ? FX.box(doc().querySelector('.hand')) : seatBox(e.p);
    const mid = middle();
    sfx.form();
    extraTag(e.p, 'gain');
    await FX.form(card, mid, to, 'reckless');
  },

  async sniped(i, e) {
    sfx.card('snipe');
    await FX.bullet(seatBox(e.p), seatBox(e.from));
    const victim = seatBox(e.from);
    const pile = pileBox('discard');
    sfx.shatter();
    extraTag(e.from, 'lost');
    await FX.shatter(cardKey(e.card) ?? 'back', victim, pile);
  },

  async steal(i, e) {
    const thief = seatBox(e.p);
    const victim = seatBox(e.from);
    extraTag(e.p, 'gain');
    extraTag(e.from, 'lost');
    await FX.steal(thief, victim);
  },

  async taunt(i, e) {
    sfx.shout();
    await FX.shout(seatBox(e.p));
  },

  async shieldUp(i, e) {
    const b = seatBox(e.p);
    sfx.card('protection');
    spotlight('protection', shownName(e.p));
    await FX.protection(b);
  },

  async voidUp(i, e) {
    const b = seatBox(e.p);
    sfx.card('voidshield');
    spotlight('voidshield', shownName(e.p));
    await voidHit(e.p, () => FX.barrier(b, true));
  },

  async javelinStrike(i, e) {
    sfx.lightning();
    // the newest spear stuck in the seat is taken over; the strike drops it
    const { spear, left } = takeSpear(e.p);
    await FX.javelinStrike(seatBox(e.p), guardOf(i, e.p), spear, left);
  },

  async arrowrain(i, e) {
    const b = seatBox(e.p);
    const pile = pileBox('discard');
    sfx.card('arrowrain');
    extraTag(e.p, 'lost');
    await FX.arrowRain(cardKey(e.card) ?? 'back', b, pile);
  },

  async moonfall(i, e) {
    const b = seatBox(e.p);
    spotlight('moonfall', `${cardName('moonfall')} → ${shownName(e.p)}`);
    const card = cardKey(e.card);
    if (!card) {
      extraTag(e.p, 'empty');
      return;
    }
    extraTag(e.p, 'lost');
    await FX.moonDrop(b);
    sfx.shatter();
    await FX.shatter(card, seatBox(e.p), pileBox('discard'));
  },

  async respond(i, e) {
    const card = cardKey(e.card);
    if (!card || card === 'snipe' || card === 'protection') return;
    await answer(e)();
    if (card !== 'mirror' || e.back == null) return;
    // an attack already reflected once is sent on again
    const attack = cardKey(e.attack);
    const from = seatBox(e.p);
    const to = seatBox(e.back);
    if (attack && ICES.has(attack)) await FX.ice(to, null, cur.g?.event === 'coldwave', attack);
    else if (attack === 'spellstrike') await FX.beam(from, to);
    else {
      sfx.ricochet();
      await FX.ricochet(from, to, attack ?? 'meteor');
    }
  },

  async ensnare(i, e) {
    sfx.card('ensnare');
    extraTag(e.from, 'lost');
    await FX.vines(seatBox(e.p), seatEl(e.p), guardOf(i, e.p));
  },

  async heal(i, e) {
    const blessed = cur.list.slice(0, i).some((f) => f.k === 'play' && f.card === 'blessing');
    if (!blessed) sfx.card('heal');
    await FX.heal(seatBox(e.p), blessed);
  },

  async chrono() {
    sfx.card('chrono');
    const froms = [...doc().querySelectorAll('.seat[data-pid]')].map((s) => FX.box(s));
    froms.push(pileBox('discard'));
    await FX.chrono(froms, pileBox('deck'), middle());
  },
};

// A Snipe chain: the cancel, or the cancel of the cancel. True when the card is gone.
async function cancelled(i, e, card) {
  const list = cur.list;
  const c = later(i, (f) => !f.used && f.k === 'countered' && f.card === e.card);
  if (c >= 0) {
    list[c].used = true;
    const r = later(i, (f) => !f.used && f.k === 'respond' && f.card === 'snipe');
    if (r >= 0) list[r].used = true;
    const sniper = r >= 0 ? list[r].p : e.to ?? e.p;
    sfx.card('snipe');
    await spotlight('snipe', shownName(sniper), { hold: CHAIN_HOLD });
    await FX.bullet(seatBox(sniper), middle());
    await spotlight(card, cardName(card), { hold: CHAIN_HOLD, grey: true });
    sfx.shatter();
    await FX.shatter(card, middle(), pileBox('discard'));
    return true;
  }
  const rc = later(i, (f) => !f.used && f.recounter);
  if (rc >= 0) {
    list[rc].used = true;
    const first = later(i, (f) => !f.used && f.k === 'respond' && f.card === 'snipe');
    if (first >= 0) list[first].used = true;
    const firstName = shownName(first >= 0 ? list[first].p : e.to);
    sfx.card('snipe');
    await spotlight('snipe', firstName, { hold: CHAIN_HOLD });
    sfx.card('snipe');
    await spotlight('snipe', shownName(list[rc].p ?? e.p), { hold: CHAIN_HOLD });
    await FX.bullet(seatBox(e.p), middle());
    await spotlight('snipe', firstName, { hold: CHAIN_HOLD, grey: true });
    sfx.shatter();
    await FX.shatter('snipe', middle(), pileBox('discard'));
    await spotlight(card, caption(e), { hold: CHAIN_HOLD });
  }
  return false;
}

// The card takes effect.
async function resolve(i, e, card) {
  const target = e.to ?? e.p;
  const mirrored = isMirrored(i, target);
  const guard = guardOf(i, target);
  const hit = mirrored ? guard : strike(i, target, guard);
  let second = -1;
  if (card === 'meteor') {
    second = later(i, (f) => !f.used && f.k === 'meteorRandom');
    if (second === cur.list.length - 1 && pending(cur.g)) second = -1;
    if (second >= 0) cur.list[second].used = true;
  }
  if (!OWN_SOUND.has(card)) sfx.card(card);
  const g = cur.g;
  if (card === 'javelin') {
    await FX.javelin(seatBox(e.p), seatBox(target), hit);
    if (mirrored) await bounce(i, e);
  } else if (ROCKS.has(card)) {
    const rock = FX.meteor(seatBox(target), hit, card);
    const r2 = second >= 0 ? beat(160).then(() => rockOn(second, cur.list[second].p, cur.list[second].from)) : null;
    await Promise.all([rock, r2]);
    if (mirrored) await bounce(i, e);
  } else if (ICES.has(card)) {
    await FX.ice(seatBox(target), hit, g?.event === 'coldwave', card);
    if (mirrored) await bounce(i, e);
  } else if (card === 'spellstrike') {
    await FX.beam(seatBox(e.p), seatBox(target), hit);
    if (mirrored) await bounce(i, e);
  } else if (card === 'secondwind') {
    cur.formed.set(e.p, 'secondwind');
  } else if (card === 'camouflage') {
    await FX.camo(seatBox(e.p), seatEl(e.p));
  } else if (guard) {
    await guard();
  }
}

// ── Ready before the first batch ───────────────────────────────────────────

// The longest a step of the warm-up waits for an idle moment, and the idle
// time a step wants (one is a strike drawn off the page).
const WARM_WAIT_MS = 3000;
const WARM_IDLE_MS = 12;
/** @type {number | null} the room visit (its epoch) the effects were last readied for */
let warmed = null;

/**
 * Once a room's table is drawn, the effects are readied in idle moments, one
 * small step each: their code run through, their pieces drawn off the page
 * and thrown away, the drawings for these seats parsed (they stay for later
 * rooms), the spotlight's figure made once. The first batch then costs what
 * the next ones do. Nothing of it reaches the page.
 */
function warmUp() {
  const rIC = globalThis.requestIdleCallback;
  const epoch = S.epoch || 0;
  if (typeof rIC !== 'function' || warmed === epoch || !fxOn()) return;
  warmed = epoch;
  /** @type {(() => void)[] | null} */
  let steps = null;
  const next = (/** @type {IdleDeadline} */ idle) => {
    if ((S.epoch || 0) !== epoch) return; // the room was left
    if (!idle.didTimeout && idle.timeRemaining() < WARM_IDLE_MS) return rIC(next, { timeout: WARM_WAIT_MS });
    try {
      // the seats are measured in the first idle moment, when the table has settled
      steps ??= [() => spotFigure('meteor', ''), ...warmSteps([...doc().querySelectorAll('.seat[data-pid]')].map((el) => FX.box(el)), middle())];
      steps.shift()?.();
    } catch (err) {
      console.error(err);
    }
    if (steps?.length) rIC(next, { timeout: WARM_WAIT_MS });
  };
  rIC(next, { timeout: WARM_WAIT_MS });
}

// ── After the redraw ───────────────────────────────────────────────────────

/** The full length of a seat's HP bar: HP plus bonus while bonus HP is up, else the maximum. */
export function hpScale(p) {
  return p.shield > 0 ? Math.max(0, p.hp) + p.shield : p.maxHp;
}

function bump(pid, cls, text, after) {
  const seat = seatEl(pid);
  if (!seat) return;
  const k = pace();
  seat.style.setProperty('--t', Math.round(460 / k) + 'ms');
  restart(seat, cls, after);
  const body = seat.querySelector('.seat-body');
  if (!body) return;
  const n = doc().createElement('span');
  n.className = `float tag num ${cls}`;
  n.style.setProperty('--t', Math.round(1050 / k) + 'ms');
  n.innerHTML = layered(text);
  body.append(n);
  removeAfter(n, TAG_MS);
}

/**
 * After-effects of `entries` on the redrawn table: sounds the batch did not
 * play, hit and heal numbers, the deck's turn-over, the riffle, the HP bars.
 */
export function effects(entries, g) {
  if (!g) return;
  warmUp();
  const list = Array.isArray(entries) ? entries : [];
  const still = !S.animated;
  let lastTurn = -1;
  for (let j = list.length - 1; j >= 0; j--) if (list[j]?.k === 'turn') { lastTurn = j; break; }
  const after = afterEffects();
  list.forEach((e, j) => {
    if (!e || e.live) return;
    try {
      effectOf(e, j === lastTurn, still, g, after);
    } catch (err) {
      console.error(err);
    }
  });
  try {
    deckTurns(g, after);
    riffle(g);
    bars(g, after);
  } catch (err) {
    console.error(err);
  }
  after.settle();
}

function effectOf(e, lastTurn, still, g, after) {
  switch (e.k) {
    case 'play':
    case 'respond': {
      const card = cardKey(e.card);
      if (still && card) after.once('card ' + card, () => sfx.card(card));
      break;
    }
    case 'ensnare':
      if (still) after.once('card ensnare', () => sfx.card('ensnare'));
      break;
    case 'dmg':
      after.once('hit ' + e.n, () => sfx.hit(e.n));
      bump(e.p, 'hit', '−' + e.n, after);
      break;
    case 'eventHit':
      if (still && e.event === 'naturesgift') bump(e.p, 'heal', t('extraCard'), after);
      break;
    case 'heal': {
      const before = S.session.hpPrev[e.p];
      const gained = before == null ? 1 : Math.max(1, e.hp - Math.max(0, before));
      bump(e.p, 'heal', '+' + gained, after);
      break;
    }
    case 'event': {
      if (still) after.once('flip', () => sfx.flip());
      const pile = doc().querySelector('[data-fx="event"]');
      if (pile) restart(pile, 'flip', after);
      break;
    }
    case 'turn': {
      if (!still && !e.cue) break; // the batch played its own phase walk, hand-off and banner
      if (e.p === g.me) after.once('turn', () => sfx.turn());
      if (!lastTurn) break; // only the last turn's walk is seen: each walk starts over
      phaseWalk();
      if (lastTurn && g.winner == null) {
        turnHandoff(e.p, e.round);
        const who = e.p === g.me ? t('yourTurn') : t('turnOf', shownName(e.p));
        turnBanner((e.newRound ? t('round', e.round) + ' · ' : '') + who, e.p === g.me);
      }
      break;
    }
    case 'win':
      after.once('win', () => sfx.win());
      break;
  }
}

// Revelation: the face-up top card changed.
function deckTurns(g, after) {
  const top = g.deckTop ?? null;
  if (S.session.deckTop !== undefined && top !== S.session.deckTop) {
    const pile = doc().querySelector('[data-fx="deck"]');
    if (S.session.deckTop != null && top != null) pile && restart(pile, 'flip', after);
    else {
      if (pile) restart(pile, 'turn-over', after);
      after.once('flip', () => sfx.flip());
    }
  }
  shownDeckTop(top);
}

function riffle(g) {
  const n = g.reshuffles;
  if (fxOn() && visible() && S.session.reshufPrev != null && n > S.session.reshufPrev) {
    const img = doc().querySelector('[data-fx="deck"] .card-img');
    if (img) FX.riffle(FX.box(img));
  }
  shownReshuffles(n ?? null);
}

// a share of a bar, never past its box (a server may say HP above the maximum)
const pct = (a, b) => (b > 0 ? Math.min(1, Math.max(0, a) / b) * 100 : 0) + '%';

function bars(g, after) {
  for (const P of g.players ?? []) {
    const i = P.i;
    const bar = seatEl(i)?.querySelector('.hp');
    const oldHp = Math.max(0, S.session.hpPrev[i] ?? P.hp);
    const oldBonus = S.session.shieldPrev[i] ?? P.shield ?? 0;
    const oldScale = oldBonus > 0 ? oldHp + oldBonus : P.maxHp;
    const hp = Math.max(0, P.hp);
    const bonus = P.shield ?? 0;
    const scale = hpScale(P);
    if (bar) {
      if (hp < oldHp) {
        const ghost = doc().createElement('div');
        ghost.className = 'ghost';
        ghost.style.left = '0';
        ghost.style.width = pct(oldHp, oldScale);
        bar.prepend(ghost);
        requestAnimationFrame(() => requestAnimationFrame(() => (ghost.style.width = pct(hp, scale))));
        removeAfter(ghost, 1200);
      } else if (hp > oldHp) restart(bar, 'gain', after);
      if (fxOn() && bonus !== oldBonus) bonusBars(i, bar, { oldHp, oldBonus, oldScale, hp, bonus, scale }, after);
    }
    shownBars(i, P.hp, bonus);
  }
}

function bonusBars(pid, bar, w, after) {
  const ease = { duration: 700, easing: 'cubic-bezier(.3,.7,.3,1)' };
  const fill = bar.querySelector('i');
  const part = bar.querySelector('.hp-bonus');
  fill?.animate([{ width: pct(w.oldHp, w.oldScale) }, { width: pct(w.hp, w.scale) }], ease);
  if (part && w.oldBonus > 0) {
    part.animate(
      [
        { left: pct(w.oldHp, w.oldScale), width: pct(w.oldBonus, w.oldScale) },
        { left: pct(w.hp, w.scale), width: pct(w.bonus, w.scale) },
      ],
      ease,
    );
  }
  if (w.bonus > w.oldBonus) {
    part?.classList.add('fresh');
    return;
  }
  const lost = w.oldBonus - w.bonus;
  const none = w.bonus <= 0;
  const piece = doc().createElement('div');
  piece.className = 'hp-lost';
  piece.style.left = pct(w.hp + w.bonus, w.oldScale);
  piece.style.width = pct(lost, w.oldScale);
  bar.append(piece);
  FX.bonusChip(FX.box(piece), none);
  sfx.absorb(none);
  bump(pid, 'block', '−' + lost, after);
  const ring = doc().createElement('div');
  ring.className = 'hp-ring';
  bar.append(ring);
  ring.animate([{ opacity: 1 }, { opacity: 0 }], { duration: 420, easing: 'ease-out', fill: 'forwards' }).finished
    .catch(() => {})
    .then(() => ring.remove());
  if (FX.settings.shake) {
    bar.animate(
      [{ translate: '0px 0' }, { translate: '-4px 0' }, { translate: '3px 0' }, { translate: '-2px 0' }, { translate: '0px 0' }],
      { duration: 240 },
    );
  }
  piece
    .animate(
      [{ filter: 'brightness(1.5)', opacity: 1 }, { filter: 'brightness(1.1)', opacity: 1, offset: 0.25 }, { opacity: 0 }],
      { duration: 750, easing: 'ease-out', fill: 'forwards' },
    )
    .finished.catch(() => {})
    .then(() => piece.remove());
}
