// Every control is markup that names what it does (`data-act`); this module
// owns the one table from those names to handlers and the few delegated
// listeners that find the nearest named element and run it. Screens export
// their own `ACTS` tables, listed in actions.js, which app.js hands to `startInput`.
import { S, t, own, roomCode } from './core.js';
import { setView, clearView, keepLog } from './view.js';
import { hooks } from './hooks.js';
import { send } from './protocol.js';
import { PICK, closeDropdown } from './listbox.js';
import { enterRoom, leaveRoom, setChatOpen } from './session.js';
import { markLogSeen } from './moves.js';
import { guestName, typedName } from './api.js';
import { syncMusic, setMuted } from './music.js';
import { ROOTS } from './roots.js';
import { toast } from './notices.js';
import { go } from './routes.js';
import { PAGES } from './pagelist.js';
import { part } from './parts.js';
import { tabInSheet } from './fieldhold.js';
import { quitAsked } from './desktop.js';


/** @typedef {(el: HTMLElement, e: Event) => any} Handler */

// ── Rooms: entering and leaving ────────────────────────────────────────────

/** The room-code alphabet: no 0, 1, I or O, which read alike. */
export const CODE_CHARS = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';

/** A fresh room code: 8 characters for a bots-only room, else 6; uniform over CODE_CHARS. */
export function newRoomCode(bots) {
  const n = bots ? 8 : 6;
  const b = new Uint8Array(n);
  globalThis.crypto.getRandomValues(b);
  // 32 divides 256: a plain remainder stays uniform
  let s = '';
  for (const x of b) s += CODE_CHARS[x % CODE_CHARS.length];
  return s;
}

/** Joins room `code`, or opens a new one (a bots-only room when `bots`). */
export function enter(bots, code) {
  guestName();
  const room = code ? roomCode(code) : newRoomCode(bots);
  if (room) enterRoom(room, { solo: bots });
}

/** Leaves the room locally (it sends nothing itself) and draws what follows. */
export function leave() {
  clearTimeout(leaveTimer);
  leaveRoom();
  part('tutorial')?.renderTut();
  hooks.render();
}

// ── Two-tap confirmations ──────────────────────────────────────────────────

export const ARM_MS = 2500; // purchases
export const LEAVE_ARM_MS = 3000;

let armTimer = null;
let leaveTimer = null;

/** Arms purchase `id` (`item:<key>` or `slot`); one timer for the client, restarted by every arm. */
export function arm(id) {
  S.buyArm = id;
  clearTimeout(armTimer);
  armTimer = setTimeout(() => disarm(), ARM_MS);
  hooks.render();
}

/** Whether purchase `id` is armed. */
export function armed(id) {
  return S.buyArm != null && S.buyArm === id;
}

/** Drops the purchase arm and redraws. */
export function disarm() {
  clearTimeout(armTimer);
  armTimer = null;
  if (S.buyArm == null) return;
  S.buyArm = null;
  hooks.render();
}

/**
 * Drops the purchase arm without a redraw: the armed look goes in place, so
 * the control under a pointer that just went down stays the same element and
 * its click still lands. An armed button's `.lab` may carry `data-idle`, its
 * unarmed label.
 */
export function disarmInPlace(doc = document) {
  clearTimeout(armTimer);
  armTimer = null;
  S.buyArm = null;
  for (const el of doc.querySelectorAll('.armed[data-act="buy"], .armed[data-act="buySlot"]')) {
    el.classList.remove('armed');
    const lab = el.querySelector('.lab[data-idle]');
    if (lab) lab.textContent = lab.getAttribute('data-idle');
  }
  for (const el of doc.querySelectorAll('.buy-fill, .buy-left')) el.remove();
}

function leaveGame() {
  const g = S.msg?.game;
  if (S.session.leaveArmed || g?.winner != null) {
    clearTimeout(leaveTimer);
    S.session.leaveArmed = false;
    send({ t: 'leave' });
    leave();
    return;
  }
  S.session.leaveArmed = true;
  clearTimeout(leaveTimer);
  leaveTimer = setTimeout(() => {
    S.session.leaveArmed = false;
    hooks.render();
  }, LEAVE_ARM_MS);
  hooks.render();
}

// ── The actions of input itself ────────────────────────────────────────────

/** @type {Object<string, Handler>} */
export const ACTS = {
  leave: () => leave(),
  leaveGame: () => leaveGame(),
  // the tutorial's last screen: out of the lesson's room into the Play menu
  tutPlay: () => {
    leave();
    setView({ panel: 'play' });
    hooks.render();
  },
  mute: () => {
    setMuted(!S.muted);
    syncMusic();
    hooks.render();
  },
  panel: (el) => {
    const p = el.dataset.p ?? '';
    if (PAGES.includes(p)) {
      go(p);
      return;
    }
    // the log read up to now stays read when its panel opens or closes
    if (S.ui.panel === 'log') markLogSeen();
    S.ui.panel = S.ui.panel === p ? null : p;
    markLogSeen();
    hooks.render();
  },
  close: () => {
    hooks.closed();
    const ui = S.ui;
    if (ui.zoom != null && (ui.sel != null || ui.panel != null)) {
      // an enlarged card closes back to what was open under it
      setView({ ...ui, zoom: null });
    } else {
      keepLog();
    }
    hooks.render();
  },
  cancel: () => {
    keepLog();
    hooks.render();
  },
  zoom: (el) => {
    S.ui.zoom = el.dataset.key ?? null;
    hooks.render();
  },
};

/** Merges the named tables into `into`; a name brought twice is a wiring mistake and throws. */
export function mergeActs(tables, into = Object.create(null), what = 'ACT') {
  const from = Object.create(null);
  for (const [mod, table] of tables) {
    for (const name of Object.keys(table)) {
      if (name in from) throw new Error(`${what}: ${name} comes from both ${from[name]} and ${mod}`);
      if (typeof table[name] !== 'function') throw new Error(`${what}: ${mod}.${name} is not a function`);
      into[name] = table[name];
      from[name] = mod;
    }
  }
  return into;
}

/**
 * Every named action and its handler `(el, e)`, looked up as own keys only.
 * Filled by `startInput()` with this module's own and the screens' tables.
 * @type {Object<string, Handler>}
 */
export const ACT = Object.create(null);

/** The handler of a name, or null (`stay` and unknown names have none). */
export function actOf(name) {
  return typeof name === 'string' && Object.hasOwn(ACT, name) ? ACT[name] : null;
}

// ── Delegation ─────────────────────────────────────────────────────────────

/** The nearest named element from the event's target, or null. */
function named(e) {
  const tg = e.target;
  return tg && typeof tg.closest === 'function' ? tg.closest('[data-act]') : null;
}

/** Runs the named element's handler when it has one and is not disabled. */
function run(el, e) {
  if (!el || el.disabled) return;
  const f = actOf(el.dataset.act);
  if (!f) return;
  try {
    const r = f(el, e);
    if (r && typeof r.catch === 'function') r.catch((err) => console.error(err));
  } catch (err) {
    console.error(err);
  }
}

function onAppClick(e) {
  const el = named(e);
  // during the tutorial its gate decides; S.tut is only ever set by the loaded tutorial
  if (el && (!S.tut || part('tutorial').tutAllows(el))) run(el, e);
}

function onRootClick(e) {
  run(named(e), e);
}

// An enlarged handbook card inside Settings goes first, and the click stops there.
function onSettingsClick(e) {
  const zoom = e.target?.closest?.('.book-zoom');
  if (zoom) {
    zoom.remove();
    return;
  }
  onRootClick(e);
}

// ── Forms and live inputs of #app ──────────────────────────────────────────

/**
 * Submit handlers by `data-form`: `(form, e)`. A form without one is the
 * room-code form. Filled once by `startInput` from the screens' `FORMS`.
 * @type {Object<string, (form: HTMLFormElement, e: Event) => any>}
 */
export const FORM = Object.create(null);

/** The room-code form: 4 to 6 letters or digits, upper-cased, else the toast. */
export function joinByCode(typed) {
  const code = String(typed ?? '').trim().toUpperCase();
  if (!/^[A-Z0-9]{4,6}$/.test(code)) {
    toast(t('badCode'));
    return false;
  }
  enter(false, code);
  return true;
}

function onSubmit(e) {
  const form = e.target;
  if (!(form instanceof HTMLFormElement)) return;
  e.preventDefault();
  const kind = form.dataset.form;
  const f = kind != null && kind !== 'join' ? own(FORM, kind) : null;
  if (f) f(form, e);
  else if (kind == null || kind === 'join') joinByCode(/** @type {HTMLInputElement|null} */ (form.querySelector('#code'))?.value);
}

/** An invite opened before the player has a name: its code waits in the Play menu's field. */
export function holdInvite(code) {
  S.joinCode = code;
  S.ui.panel = 'play';
}

/** This module's own live fields: the player's name and the room code. */
const INPUT_FIELDS = {
  name: (el) => {
    typedName(el.value.trim());
  },
  code: (el) => {
    S.joinCode = el.value;
  },
};

/**
 * A code pasted with spaces or a line break around it (as chats and mails
 * carry it) would be cut by the field's length limit before the submit could
 * trim it: a field marked `data-trim` gets the pasted text without spaces.
 */
function onPaste(e) {
  const el = e.target;
  if (!(el instanceof HTMLInputElement) || !el.hasAttribute('data-trim')) return;
  const got = e.clipboardData?.getData('text/plain') ?? '';
  const text = got.replace(/\s+/g, '');
  if (text === got) return;
  e.preventDefault();
  const from = el.selectionStart ?? el.value.length;
  const to = el.selectionEnd ?? from;
  const max = el.maxLength >= 0 ? el.maxLength : Infinity;
  const room = Math.max(0, max - (el.value.length - (to - from)));
  const put = text.slice(0, room);
  el.setRangeText(put, from, to, 'end');
  el.dispatchEvent(new Event('input', { bubbles: true }));
}

/**
 * Live inputs by field id: `(el, e)`. Filled once by `startInput` from this
 * module's own and the screens' `INPUTS`.
 * @type {Object<string, (el: any, e: Event) => any>}
 */
export const FIELD = Object.create(null);

/**
 * A space typed into a field marked `data-trim` is taken out as it comes, so
 * a code typed with spaces around it is not cut by the length limit: the
 * limit counts the code's own characters.
 */
function dropSpaces(el, e) {
  if (!(el instanceof HTMLInputElement) || !el.hasAttribute('data-trim') || e.isComposing) return;
  const v = el.value;
  if (!/\s/.test(v)) return;
  const at = el.selectionStart ?? v.length;
  el.value = v.replace(/\s+/g, '');
  const caret = v.slice(0, at).replace(/\s+/g, '').length;
  el.setSelectionRange(caret, caret);
}

function onInput(e) {
  const el = e.target;
  dropSpaces(el, e);
  const f = el?.id ? own(FIELD, el.id) : null;
  if (f) f(el, e);
}

// ── Pointer and keyboard ───────────────────────────────────────────────────

function onPointerDown(e) {
  const tg = e.target;
  const inside = (sel) => typeof tg?.closest === 'function' && tg.closest(sel) != null;
  if (S.buyArm != null && !inside('[data-act="buy"], [data-act="buySlot"]')) disarmInPlace();
  if (S.session.chatOpen && !inside('#chatbox, [data-act="chat"]')) {
    setChatOpen(false);
    const box = document.getElementById('chatbox');
    if (box) box.classList.remove('open');
    for (const b of document.querySelectorAll('[data-act="chat"]')) b.setAttribute('aria-expanded', 'false');
  }
  if (S.ui.panel === 'log' && !inside('.log, [data-p="log"]')) {
    // in place: the control under the pointer must still be there for its click
    markLogSeen();
    S.ui.panel = null;
    for (const el of document.querySelectorAll('.log.open')) el.classList.remove('open');
    for (const b of document.querySelectorAll('[data-p="log"]')) b.setAttribute('aria-expanded', 'false');
  }
}

function onListBoxPointer(e) {
  if (S.ui.dd == null) return;
  if (typeof e.target?.closest === 'function' && e.target.closest('.dd')) return;
  closeDropdown();
  hooks.render();
}

function onAppKey(e) {
  if (e.key !== 'Enter' && e.key !== ' ') return;
  const el = e.target;
  if (!(el instanceof HTMLElement)) return;
  if (el.matches('[data-act="mpMode"]') || el.matches('.field-back.open[data-act="zoom"]')) {
    e.preventDefault();
    run(el, e);
  }
}

/**
 * Runs the close action of the module that owns what Escape closes. Only
 * that module opens it, so its table is wired by then; input writes none of
 * it.
 */
function closeBy(name) {
  actOf(name)?.(/** @type {any} */ (document.body), new Event('keydown'));
}

/** The Escape chain: the first step whose test holds runs; [test, step]. @type {[() => boolean, () => unknown][]} */
const ESCAPES = [
  // the windows above everything: the quit question, then the support window
  [() => quitAsked(), () => closeBy('quitStay')],
  [() => S.supportAsk != null, () => closeBy('supportClose')],
  [() => S.friendCard != null, () => closeBy('friendCardClose')],
  [() => S.ui.dd != null, () => (closeDropdown(), hooks.render())],
  [() => S.buyArm != null, () => disarm()],
  [() => Boolean(S.tutIntro), () => closeBy('tutIntroClose')],
  [() => Boolean(S.ui.mp) && !S.room, () => closeBy(S.ui.mpMode ? 'mpDeselect' : 'mpBack')],
  [() => S.inv != null, () => closeBy('invClose')], // saves and closes
  [() => S.avatarPick != null, () => closeBy('avatarClose')],
  [() => S.showcaseEdit != null, () => closeBy('showcaseClose')],
  [() => S.settingsOpen, () => escapeSettings()],
  [() => S.ui.shopItem != null && S.room == null, () => closeBy('shopBack')],
  [
    () => S.room != null && S.msg?.game != null,
    () => {
      clearView();
      setChatOpen(false);
      hooks.render();
    },
  ],
];

function escapeSettings() {
  const zoom = ROOTS.settings?.querySelector('.book-zoom');
  if (zoom) zoom.remove();
  else closeBy(S.bookOpen ? 'bookClose' : 'settingsClose');
}

/** One Escape: the first step of the chain that applies. Returns whether one ran. */
export function escape() {
  for (const [test, step] of ESCAPES) {
    if (test()) {
      step();
      return true;
    }
  }
  return false;
}

function onKey(e) {
  if (e.key === 'Escape') escape();
  tabInSheet(e, document.getElementById('app'));
}

// ── Start ──────────────────────────────────────────────────────────────────

// The overlay roots outside #app that carry named actions (no tutorial gate).
const ACT_ROOTS = ['emotes', 'whatsNew', 'signIn', 'settings', 'invites', 'quitAsk', 'update', 'tut'];
// The roots made on first use that carry named actions, found from the page.
const ON_USE_ROOTS = '#chatbox, #support-ask';

function onUseRootClick(e) {
  if (typeof e.target?.closest === 'function' && e.target.closest(ON_USE_ROOTS)) onRootClick(e);
}

let started = false;

/**
 * The page-long listeners (app.js, once, after the roots are mounted), and
 * the tables of the screens (actions.js), each `[module name, table]`: named
 * actions, list box picks, form submits and live fields. A name brought twice
 * throws.
 * @param {{acts: Array<[string, Object<string, Handler>]>, picks?: Array<[string, Object<string, Function>]>,
 *   forms?: Array<[string, Object<string, Function>]>, inputs?: Array<[string, Object<string, Function>]>}} tables
 */
export function startInput({ acts, picks = [], forms = [], inputs = [] }, doc = document) {
  if (started) return;
  started = true;
  mergeActs([['input', ACTS], ...acts], ACT);
  mergeActs(picks, PICK, 'PICK');
  mergeActs(forms, FORM, 'FORM');
  mergeActs([['input', INPUT_FIELDS], ...inputs], FIELD, 'FIELD');
  const app = doc.getElementById('app');
  if (app) {
    app.addEventListener('click', onAppClick);
    app.addEventListener('submit', onSubmit);
    app.addEventListener('input', onInput);
    app.addEventListener('paste', onPaste);
    app.addEventListener('keydown', onAppKey);
  }
  for (const key of ACT_ROOTS) {
    const root = ROOTS[key];
    if (!root) continue;
    root.addEventListener('click', key === 'settings' ? onSettingsClick : onRootClick);
  }
  doc.addEventListener('click', onUseRootClick);
  globalThis.addEventListener('pointerdown', onPointerDown, true);
  globalThis.addEventListener('pointerdown', onListBoxPointer);
  globalThis.addEventListener('keydown', onKey);
}

/**
 * The tables of a part loaded later (parts.js), merged into the live ones. A
 * name the page already has throws, as at start.
 * @param {{acts?: Array<[string, Object<string, Handler>]>, picks?: Array<[string, Object<string, Function>]>,
 *   forms?: Array<[string, Object<string, Function>]>, inputs?: Array<[string, Object<string, Function>]>}} tables
 */
export function addTables({ acts = [], picks = [], forms = [], inputs = [] }) {
  /** @type {Array<[Array<[string, Object<string, Function>]>, Object<string, Function>, string]>} */
  const sets = [[acts, ACT, 'ACT'], [picks, PICK, 'PICK'], [forms, FORM, 'FORM'], [inputs, FIELD, 'FIELD']];
  for (const [tables, into, what] of sets) {
    for (const [mod, table] of tables) {
      for (const name of Object.keys(table)) {
        if (Object.hasOwn(into, name)) throw new Error(`${what}: ${name} is already there when ${mod} arrives`);
      }
    }
    mergeActs(tables, into, what);
  }
}
