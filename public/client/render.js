// The one redraw entry, `render()`, and the rules under which the keyed patch
// (morph.js) keeps the game table's elements alive across redraws. This
// module owns `#app` and the reconnect pill; nothing else writes them.
import { S, t, esc, own, routePage, fxOn, fxClasses } from './core.js';
import { ownBack } from './api.js';
import { inspecting, logItems } from './moves.js';
import { home } from './screens/title.js';
import { syncChat, placeRowBubbles } from './screens/chat.js';
import { holdField, giveField, holdFocus, giveFocus, giveFocusSoon, dropFocus } from './fieldhold.js';
import { tickTimers } from './notices.js';
import { inFrame } from './frames.js';
import { placeOf, scrollElTo } from './scrolls.js';
import { part, partFailed } from './parts.js';
import { PAGE_PARTS } from './pagelist.js';
import { morph } from './morph.js';

// ── The screen switch ──────────────────────────────────────────────────────

/** The screen that S asks for: first match wins. */
export function screenOf(s = S) {
  if (!s.room) return 'home';
  if (!s.msg) return 'connecting';
  const g = s.msg.game;
  if (g == null || (s.session.inLobby && g.winner != null)) return 'lobby';
  return 'game';
}

function connecting(s) {
  return `<p class="center-note">${esc(t(s.down ? 'reconnecting' : 'connecting'))}</p>`;
}

/** What a screen shows while the part that draws it is still on its way, or Try again once its load gave up. */
function loadingNote(name) {
  if (!partFailed(name)) return `<p class="center-note" data-loading>${esc(t('loading'))}</p>`;
  // load-failed: shown even while the whole sheet is not in
  return (
    `<div class="center-note load-failed" role="alert" data-loading><div><p>${esc(t('loadFailed'))}</p>` +
    `<button class="btn primary" data-act="partRetry" data-part="${esc(name)}">${esc(t('updRetry'))}</button></div></div>`
  );
}

/**
 * One row per screen. `draw(S, given)` gives its markup; a screen drawn by a
 * part loaded on first need names it (`part`, see parts.js) and gets what the
 * part gave, and shows a loading note until it is there. A `patch` screen is
 * brought up to date in place (`renderGame`), any other replaces `#app`
 * whole. A screen without a row draws an empty `#app`.
 * @type {Object<string, {draw: (s: typeof S, given?: any) => string, patch?: boolean, part?: string}>}
 */
export const SCREENS = {
  home: { draw: () => home() },
  connecting: { draw: connecting },
  lobby: { draw: (s, room) => room.lobby(s.msg), part: 'room' },
  game: { draw: (s, room) => room.game(s.msg), patch: true, part: 'room' },
};

/** A part has arrived: the screen redrawn if it, or the menu page it shows, was waiting for it. */
export function partArrived(name) {
  const screen = screenOf(S);
  if (own(SCREENS, screen)?.part === name) render();
  else if (screen === 'home' && own(PAGE_PARTS, routePage()) === name) render();
  // the laying out ahead waits for its own part, and the Play sheet's for the room's
  else if (name === 'ahead' || name === 'room') part('ahead')?.layOutNext(screen, screenOf);
}

/**
 * What follows every drawing, one row per call, in the order listed:
 * `sync` right after drawing (timers, so a redrawn bar never shows blank and
 * full until the next tick; chat; spears), `place` once the scroll
 * positions are back (row bubbles), `tutorial` last and only during the tutorial.
 * @type {{sync: Array<() => void>, place: Array<() => void>, tutorial: Array<() => void>}}
 */
export const AFTER = {
  sync: [() => tickTimers(), syncChat, () => part('room')?.syncSpears()],
  place: [placeRowBubbles],
  tutorial: [() => part('tutorial')?.tutMark()],
};

// ── render() ───────────────────────────────────────────────────────────────

const LOG_END_PX = 24; // a log reader this close to the end follows new entries

/** Redraws the current screen from S. Safe at any time; synchronous. */
export function render() {
  const app = globalThis.document?.getElementById('app');
  if (!app) return;
  part('room')?.letGo();
  const was = measure(app);
  const held = holdField(app);
  const focus = holdFocus(app);
  const row = own(SCREENS, screenOf(S));
  const given = row?.part != null ? part(row.part) : null;
  const waiting = row?.part != null && given == null;
  const html = !row ? '' : waiting ? loadingNote(row.part) : row.draw(S, given);
  // a focus no keyboard put there is let go of before the drawing and handed
  // on once the frame is drawn (see dropFocus, giveFocusSoon): a tap on the
  // title's menu otherwise paid a whole layout of the new screen in its task
  const soon = !waiting && !focus.shown;
  // only a focus handed on at once can scroll the page in this task: where it
  // stands, to put it back (a focus handed on later leaves it alone)
  const page = globalThis.document.scrollingElement;
  const pageTop = !soon && page ? page.scrollTop : 0;
  if (soon) dropFocus(app, focus);
  if (row?.patch && !waiting) renderGame(html);
  else app.innerHTML = html;
  giveField(app, held);
  if (soon) giveFocusSoon(app, focus);
  else giveFocus(app, focus);

  restoreSheet(app, was);
  pageState(app);
  for (const f of AFTER.sync) f();
  // Each scroll position is put back only where the drawing can have moved it:
  // a scroller it replaced starts at 0, one the patch kept keeps its own. Any
  // read or write of one lays the page out at once, in this task, instead of
  // in the frame that follows (a phone's table redraw: 40 to 120 ms more).
  const ol = app.querySelector('.log ol');
  if (ol && (ol !== was.ol || logChanged(ol, was))) followLog(ol, was.log.atEnd, was.log.top);
  const room = app.querySelector('.room');
  if (room && was.room && room !== was.room && was.roomTop) scrollElTo(room, { top: was.roomTop });
  if (pageTop && page.scrollTop !== pageTop) scrollElTo(page, { top: pageTop });
  const results = app.querySelector('.results-list');
  if (results && was.resultsTop && results !== was.results) scrollElTo(results, { top: was.resultsTop });
  for (const f of AFTER.place) f();
  const opps = app.querySelector('.opps');
  if (opps && was.oppsLeft && opps !== was.opps) scrollElTo(opps, { left: was.oppsLeft });
  if (S.tut) for (const f of AFTER.tutorial) f();
  showReconnecting();
  if (row && !waiting) part('ahead')?.layOutNext(screenOf(S), screenOf);
}

const top = (el) => placeOf(el).top;

/** What a redraw would lose: scroll positions and the log's place, as their scroll events left them. */
function measure(app) {
  const q = (sel) => app.querySelector(sel);
  const sheet = q('.deck-sheet, .sheet.wide');
  const ol = q('.log ol');
  const room = q('.room');
  const opps = q('.opps');
  const results = q('.results-list');
  return {
    sheetKind: sheet ? (sheet.classList.contains('deck-sheet') ? 'deck' : 'list') : null,
    sheetTop: top(sheet),
    layerTop: top(sheet?.closest('.overlay')),
    mineTop: top(q('.deck-mine')),
    poolTop: top(q('.deck-pool .deck-grid')),
    poolList: q('.deck-pool .deck-grid')?.getAttribute('data-list') ?? null,
    shopTop: top(q('.shop-grid')),
    room,
    roomTop: top(room),
    opps,
    oppsLeft: placeOf(opps).left,
    results,
    resultsTop: top(results),
    ol,
    logLast: ol?.lastChild ?? null,
    logCount: ol?.childNodes.length ?? 0,
    log: logPlace(ol),
  };
}

/** @view @type {{ol: Element, atEnd: boolean, top: number} | null} the log's place, put back in the frame being made */
let following = null;

/**
 * Puts the log list `ol` at its end (`atEnd`), else at `top`, in the frame
 * being made: its new height is known only once the page is laid out, which
 * the frame does anyway; asked now, the redraw's task would lay it out
 * itself. Redraws before that frame keep the place noted by the first.
 */
function followLog(ol, atEnd, top) {
  if (following) {
    following.ol = ol;
    return;
  }
  following = { ol, atEnd, top };
  inFrame(() => {
    const f = following;
    following = null;
    if (!f?.ol.isConnected) return;
    if (f.atEnd) scrollElTo(f.ol, { top: f.ol.scrollHeight - f.ol.clientHeight, end: 0 });
    else scrollElTo(f.ol, { top: f.top });
  });
}

/** Where the reader of log list `ol` is: at its end, or at a scroll position; a follow waiting for its frame already knows. */
function logPlace(ol) {
  if (following) return { atEnd: following.atEnd, top: following.top };
  const at = placeOf(ol);
  return { atEnd: at.end < LOG_END_PX, top: at.top };
}

/** Whether the drawing changed the entries of a log list it kept. */
function logChanged(ol, was) {
  return ol.lastChild !== was.logLast || ol.childNodes.length !== was.logCount;
}

function setTop(el, v) {
  if (el && placeOf(el).top !== v) scrollElTo(el, { top: v });
}

/** A deck builder or wide list sheet of the same kind keeps its scroll and plays no entrance again. */
function restoreSheet(app, was) {
  const sheet = app.querySelector('.deck-sheet, .sheet.wide');
  if (!sheet || was.sheetKind !== (sheet.classList.contains('deck-sheet') ? 'deck' : 'list')) return;
  setTop(sheet, was.sheetTop);
  setTop(app.querySelector('.deck-mine'), was.mineTop);
  setTop(app.querySelector('.shop-grid'), was.shopTop);
  // another list in the pool (a type, the owned switch) starts it at its top
  const pool = app.querySelector('.deck-pool .deck-grid');
  setTop(pool, pool && pool.getAttribute('data-list') !== was.poolList ? 0 : was.poolTop);
  const layer = sheet.closest('.overlay');
  if (layer) {
    setTop(layer, was.layerTop);
    settle(layer);
  }
}

/** The effects level's classes on the html element (see fxClasses). */
const FX_CLASSES = ['calm', 'potato', 'no-shake'];

/** The page state on the html element; written only where it changes. */
function pageState(app) {
  const root = globalThis.document.documentElement;
  const cl = root.classList;
  cl.toggle('has-overlay', app.querySelector('.overlay') != null);
  cl.toggle('title-screen', app.firstElementChild?.classList.contains('title') === true);
  if (root.getAttribute('lang') !== S.lang) root.setAttribute('lang', S.lang);
  const fx = fxClasses();
  for (const c of FX_CLASSES) cl.toggle(c, fx.includes(c));
  cl.toggle('inspecting', inspecting() && app.querySelector('.table') != null);
  // the worn card back on the own cards, read from the account record
  const pic = ownBack();
  const back = pic ? `url(${pic})` : '';
  if (root.style.getPropertyValue('--card-back') !== back) {
    if (back) root.style.setProperty('--card-back', back);
    else root.style.removeProperty('--card-back');
  }
}

// ── The game table: patched in place ───────────────────────────────────────

const POP = {
  keyframes: [
    { opacity: 0, transform: 'translateY(14px) scale(0.94)' },
    { opacity: 1, transform: 'none' },
  ],
  options: { duration: 240, easing: 'cubic-bezier(0.22, 1, 0.36, 1)' },
};
const SLIDE_MS = 220;
const SLIDE_EASING = 'cubic-bezier(.3,.1,.2,1)';

// The one parse template, made on first use and reused by every table redraw.
// @view
let template = null;

function parse(html) {
  template ??= globalThis.document.createElement('template');
  template.innerHTML = html;
  return template.content;
}

/** Patches `#app` to the table markup `html`, then plays the hand's entries and slides. */
export function renderGame(html) {
  const app = globalThis.document.getElementById('app');
  if (!app) return;
  const hadHand = app.querySelector('.hand') != null;
  const oldLeft = new Map();
  for (const c of app.querySelectorAll('.hand-card')) {
    const id = c.getAttribute('data-id');
    if (id != null) oldLeft.set(id, c.getBoundingClientRect().left);
  }
  const next = parse(html);
  morph(app, next, TABLE_RULES);
  next.replaceChildren(); // what matched stays behind in the template

  if (!fxOn() || !hadHand) return;
  const cards = [];
  for (const c of app.querySelectorAll('.hand-card')) {
    const id = c.getAttribute('data-id');
    if (id != null) cards.push([c, id]);
  }
  const now = new Set(cards.map(([, id]) => id));
  let someLeft = false;
  for (const id of oldLeft.keys()) if (!now.has(id)) someLeft = true;
  for (const [c, id] of cards) {
    if (!oldLeft.has(id)) {
      c.animate(POP.keyframes, POP.options);
    } else if (someLeft) {
      const dx = oldLeft.get(id) - c.getBoundingClientRect().left;
      if (dx) {
        c.animate([{ transform: `translateX(${dx}px)` }, { transform: 'none' }], {
          duration: SLIDE_MS,
          easing: SLIDE_EASING,
        });
      }
    }
  }
}

// ── The table's rules for the keyed patch (morph.js) ──────────────────────
// Identity across redraws: dialogs by their markup apart from deadlines,
// seats and result rows by player index, cards by id, all with their tag
// name; everything else pairs with the first unused old node of its kind.

const KEPT = ['float', 'fx-seat', 'hp-lost'];

/** Effect nodes that remove themselves: never paired, moved or removed. */
function isKept(n) {
  return n.nodeType === 1 && KEPT.some((c) => n.classList.contains(c));
}

// Classes that only play a window's entrance: its first drawing has them, a
// redraw of the same window has them no longer, and neither makes it another.
const ENTRANCE = ['settled', 'win-in', 'rows-in', 'land'];
const ENTRANCE_SEL = ENTRANCE.map((c) => '.' + c).join(', ');

/**
 * The markup of a dialog with every `data-deadline` removed, the inline style
 * of every element marked `data-clock` (a value that follows the clock, such
 * as an award's landing delay) and the entrance classes, cached on the
 * element. They are dropped on a copy rather than cut out of the text, so a
 * name that merely reads like one cannot make two dialogs match.
 */
export function dialogKey(el) {
  if (typeof el.dialogKey === 'string') return el.dialogKey;
  return (el.dialogKey = markupKey(el));
}

function markupKey(el) {
  const marked = el.matches(ENTRANCE_SEL) || el.hasAttribute('data-deadline');
  if (!marked && !el.querySelector(`[data-deadline], [data-clock], ${ENTRANCE_SEL}`)) return el.outerHTML;
  const copy = el.cloneNode(true);
  copy.removeAttribute('data-deadline');
  for (const d of copy.querySelectorAll('[data-deadline]')) d.removeAttribute('data-deadline');
  for (const d of copy.querySelectorAll('[data-clock]')) d.removeAttribute('style');
  for (const d of [copy, ...copy.querySelectorAll(ENTRANCE_SEL)]) {
    d.classList.remove(...ENTRANCE);
    if (!d.classList.length) d.removeAttribute('class');
  }
  return copy.outerHTML;
}

/** The identity of an element across redraws, or null. Attribute presence, never truthiness: index 0 is real. */
export function nodeKey(n, fresh = false) {
  if (n.nodeType !== 1) return null;
  if (n.classList.contains('overlay')) return 'dialog:' + (fresh ? markupKey(n) : dialogKey(n));
  const pid = n.getAttribute('data-pid');
  if (pid != null) return n.tagName + ':p' + pid;
  const id = n.getAttribute('data-id');
  if (id != null) return n.tagName + ':i' + id;
  return null;
}

/** A dialog kept as it is: only its timer's deadline follows, and it plays no entrance again. */
function keepDialog(old, n) {
  const from = n.querySelector('[data-deadline]');
  const to = old.querySelector('[data-deadline]');
  if (from && to) {
    const v = from.getAttribute('data-deadline');
    if (to.getAttribute('data-deadline') !== v) to.setAttribute('data-deadline', v);
  }
  settle(old);
}

// classList.add rewrites the attribute even when the class is there: a mutation on every redraw
function settle(el) {
  if (!el.classList.contains('settled')) el.classList.add('settled');
}

/**
 * The table's rules: a dialog taken keeps its content and only its deadline
 * follows; an equal subtree is still walked while a dialog in it is to be
 * settled; a new node carries its dialogs' keys from the markup as rendered.
 * @type {import('./morph.js').MorphRules}
 */
export const TABLE_RULES = {
  key: nodeKey,
  kept: isKept,
  hold: (old, n) => {
    if (!old.classList.contains('overlay')) return false;
    keepDialog(old, n);
    return true;
  },
  walkEqual: (n) => n.querySelector('.overlay') != null,
  enter: (n) => {
    if (n.nodeType !== 1) return;
    const el = /** @type {Element} */ (n);
    if (el.classList.contains('overlay')) dialogKey(el);
    for (const d of el.querySelectorAll('.overlay')) dialogKey(d);
  },
};

// ── Small drawings outside the switch ──────────────────────────────────────

/** The live log list redrawn from S.session.latest; a reader near its end follows it, any other keeps its place. */
export function renderLog() {
  const ol = globalThis.document?.querySelector('#app .log ol');
  if (!ol || !S.session.latest) return;
  const was = logPlace(ol);
  const next = parse(logItems(S.session.latest));
  morph(ol, next, TABLE_RULES);
  next.replaceChildren();
  followLog(ol, was.atEnd, was.top);
}

/** Under an inspect view only the lock and the line show: the table's `sending` and `down` classes. */
export function renderSending() {
  const table = globalThis.document?.querySelector('#app .table');
  table?.classList.toggle('sending', S.sent !== false);
  table?.classList.toggle('down', Boolean(S.down));
}

/** The view glides home: the opponents' row to its start, the own seat into view. */
export function glideHome() {
  const doc = globalThis.document;
  doc?.querySelector('#app .opps')?.scrollTo({ left: 0, top: 0, behavior: 'smooth' });
  const mine = doc?.querySelector('#app .mine');
  if (mine && mine.getBoundingClientRect().bottom > globalThis.innerHeight) {
    mine.scrollIntoView({ behavior: 'smooth', block: 'end' });
  }
}

/** The reconnect pill's root: the pill while the line of an open room is down, else empty. */
export function showReconnecting() {
  const root = globalThis.document?.getElementById('reconnect');
  if (!root) return;
  // the table's target banner carries the sign itself: the pill would cover its words
  const banner = globalThis.document.querySelector('#app .table > .banner') != null;
  const html =
    S.down && S.room && !banner
      ? `<div class="reconnect-pill" role="status"><span class="spinner" aria-hidden="true"></span>${esc(
          t('reconnecting') ?? 'Reconnecting…',
        )}</div>`
      : '';
  if (root.innerHTML !== html) root.innerHTML = html;
}
