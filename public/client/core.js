// The client core: storage, the player code, the one state object `S`, text
// lookup, escaping and the server addresses. Importing it changes nothing:
// the start-up work (stored settings, the player code, the address, the debug
// globals, the desktop version request, the effects level) is `initCore()`,
// which app.js calls first.
import { STR } from '../i18n.js';
import { TUT } from '../tutorial-texts.js';
import { thaiText, plainText } from './thai.js';
import * as FX from '../fx-settings.js';
import { CARDS, EVENTS, QUEUE_FORMATS } from '../game/engine.js';
import { PAGES } from './pagelist.js';
import { hooks } from './hooks.js';

// ── Storage ────────────────────────────────────────────────────────────────
// Every access is guarded: disabled storage, private mode or a full quota all
// read as missing and write as nothing.
const PREFIX = 'tw.';

function guarded(area) {
  return {
    get(k) {
      try {
        const v = globalThis[area].getItem(PREFIX + k);
        return typeof v === 'string' ? v : null;
      } catch {
        return null;
      }
    },
    set(k, v) {
      try {
        globalThis[area].setItem(PREFIX + k, String(v));
      } catch {}
    },
    del(k) {
      try {
        globalThis[area].removeItem(PREFIX + k);
      } catch {}
    },
  };
}

export const store = guarded('localStorage');
// The code-tag reloads' key lives in this tab's session storage.
export const tabStore = guarded('sessionStorage');

// ── Outside input ──────────────────────────────────────────────────────────

export const ROOM_RE = /^[A-Z0-9]{4,8}$/;

/** A room code from anywhere (address, server, invite, storage), upper-cased, or null. */
export function roomCode(v) {
  if (typeof v !== 'string') return null;
  const c = v.toUpperCase();
  return ROOM_RE.test(c) ? c : null;
}

/** A matchmaking format when it is one of QUEUE_FORMATS, else null. */
export function queueFormat(v) {
  return typeof v === 'string' && QUEUE_FORMATS.includes(v) ? v : null;
}

/** Looks a word up as an own key only, so `constructor` or `__proto__` never match. */
export function own(table, k) {
  return table != null && (typeof k === 'string' || typeof k === 'number') && Object.hasOwn(table, k)
    ? table[k]
    : undefined;
}

// ── The player code ────────────────────────────────────────────────────────
// It is a guest's seat credential, so it must be unguessable: where
// randomUUID is missing (an insecure origin, an older engine) the same
// 122 random bits come from getRandomValues, never from Math.random.
export function makeToken() {
  const c = globalThis.crypto;
  if (typeof c?.randomUUID === 'function') {
    try {
      return c.randomUUID();
    } catch {}
  }
  const b = c.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

// ── The state object ───────────────────────────────────────────────────────
// Every field any module reads or writes is declared here, with its type,
// under the module that owns it. A new field comes with its declaration.
// Records the server sends stay loosely typed (`Rec`) until their screens land.

/** @typedef {Object<string, any>} Rec a record as the server or an account call sends it */

/**
 * The view state of the current screen: cleared by page changes and many
 * actions, narrowed by applied states (moves.js).
 * @typedef {object} ViewState
 * @property {number|null} [sel] the selected hand card id (0 is a card)
 * @property {'target'|'snipe'|'zone'|'pick'|null} [mode]
 * @property {number|null} [stealTo]
 * @property {string|null} [panel] `log`, `chat`, `discard`, `player`, `play`
 * @property {string|null} [zoom] a card key
 * @property {string|null} [dd] the open list box
 * @property {string} [ftab] @property {string|null} [dropArm] @property {string|null} [keepArm]
 * @property {string} [friendCode] the add-friend field as typed
 * @property {boolean} [mp] @property {string|null} [mpMode] @property {string|number|null} [mpPick]
 * @property {boolean} [achOpen] @property {string} [qtab]
 * @property {string|null} [shopItem] @property {string} [shopTab] @property {Object<string, string>} [shopTops]
 */

/** A chat bubble: a phrase number, an emote or a text, and its end. */
/** @typedef {{m?: number, e?: string, p?: string, until: number}} Bubble */

/**
 * One room visit, from entering a room to leaving it: what the table, the
 * results, the lobby and the chat remember while the player is there. Each
 * field names the one module that writes it (tools/state-owners.js checks).
 */
export function freshSession() {
  return {
    // moves.js: the state queue
    /** @type {Rec|null} */ latest: null, // the newest game view, for the live log
    /** @type {{earned: number, daily: number, cut?: string}|null} */ reward: null,
    /** @type {number|null} */ logSeen: null, // log entries counted as read (the unread badge)
    /** @type {number|null} */ rowsFor: null, // the game whose result rows have slid in
    /** @type {{key: string, at: number}|null} */ awardsAt: null, // when this game's awards began to land
    /** @type {number|null|undefined} */ lastWinner: undefined,
    /** @type {number} */ pickAt: 0,
    moved: false, // a move sent and not refused since the lesson's last step (forgetMove); the tutorial's guide reads it
    // moves.js: the table as shown (the choreography changes it through the queue's functions)
    /** @type {Object<number, number>} */ hpPrev: {},
    /** @type {Object<number, number>} */ shieldPrev: {},
    /** @type {string|null|undefined} */ deckTop: undefined,
    /** @type {number|null} */ reshufPrev: null,
    /** @type {Rec|null} */ deferred: null,
    /** @type {Rec|null} */ heldRock: null, // the mirrored rock over its caster; has `drop()`
    /** @type {string|null} */ phaseShown: null,
    // moves.js: the view scrolled away to aim (the table calls viewedAway), Back to lobby (the lobby calls backToLobby)
    viewAway: false,
    inLobby: false, // back in the lobby from a finished game
    /** @type {Object<string, Bubble>} */ bubbles: {}, // written as chat arrives
    // choreography.js
    /** @type {Rec|null} */ lastHit: null,
    // screens/table.js
    /** @type {number|null} */ seatCard: null,
    // session.js: the chat menu (setChatOpen); screens/chat.js: the send lock
    chatOpen: false,
    chatUntil: 0,
    // screens/lobby.js
    /** @type {string|null} */ voteShow: null,
    /** @type {Object<string, number>} */ roomInvited: {},
    // input.js
    leaveArmed: false,
  };
}

/** @typedef {ReturnType<typeof freshSession>} RoomSession */

export const S = {
  // core.js: stored settings and identity (filled by initCore)
  /** @type {'en'|'th'} */ lang: 'en',
  muted: false,
  name: '',
  token: '', // the player code
  /** @type {'off'|'potato'|'performance'} */ fxLevel: 'performance',
  shakeOn: true,
  musicVol: 100, // 0..100
  sfxVol: 100, // 0..100

  // room.js: the room connection
  /** @type {string|null} */ room: null,
  /** @type {WebSocket|any|null} */ ws: null, // the room socket, or the tutorial's socket-like object
  /** @type {number|undefined} */ heard: undefined, // epoch ms of the last message
  down: false,
  tries: 0,
  /** @type {any} */ retry: null,
  /** @type {any} */ pinger: null,
  /** @type {number|undefined} */ rtt: undefined,
  solo: false,
  epoch: 0, // raised by leaving: effects of the old game stop

  // moves.js: the move lock
  /** @type {false|number} */ sent: false, // or the logTotal the move waits on
  /** @type {number|null} */ sentCard: null,
  sentFlown: false,
  sentDraw: false, // the move in flight is a draw: the deck pile shows `tapped`
  /** @type {any} */ sentTimer: null,

  // moves.js: the state queue
  /** @type {import('./protocol.js').RoomState|null} */ msg: null,
  /** @type {number|null} */ seen: null,
  stats: { played: 0, skipped: 0, fast: 0, most: 0, cut: 0 },
  logDue: false, // the live log's drawing is asked for and not yet done
  animated: false,
  // moves.js: the queue's clock: the batch on the table (when its state arrived, whether it asks
  // this player to act, its planned time at pace 1 and how much of it has played, and its cut),
  // the timer of its cut, and whether the line has just come back after a drop
  /** @type {{at: number, asks: boolean, turn: boolean, total: number, est: number, done: number, mark: number, cut: (() => void)|null, wasCut: boolean}|null} */ playing: null,
  /** @type {any} */ lagTimer: null,
  lineBack: false,

  // choreography.js: the last hit's slow motion is on the page (set with its
  // `last-hit` class); it outlives the visit, so a state after a leave ends it
  slowMotion: false,

  // session.js: everything of one room visit, made whole on entering and dropped whole on leaving
  /** @type {RoomSession} */ session: freshSession(),

  // view.js: the view state of the current screen (narrowed by moves.js as states apply)
  /** @type {ViewState} */ ui: {},

  // account and overlays (api.js, auth.js and the account screens)
  /** @type {Rec|null} */ me: null, // the account record
  /** @type {'google'|'discord'|null} */ provider: null,
  accountDown: false,
  /** @type {Rec|null} */ quests: null,
  questsOff: false,
  /** @type {Rec|null} */ dailyAsk: null,
  claiming: false,
  /** @type {string|null} */ buyArm: null,
  buying: false,
  // the request id of a purchase whose answer never came: asking for the same thing again reuses it
  /** @type {{id: string, rid: string}|null} */ buyRid: null,
  /** @type {Rec|null} */ deckEdit: null,
  /** @type {{slot: number, what: 'main'|'fav'}|null} */ deckSaving: null, // a deck choice on its way (account/decks.js)
  /** @type {Rec|null} */ profileEdit: null,
  /** @type {Rec|null} */ showcaseEdit: null,
  /** @type {Rec|null} */ avatarPick: null,
  /** @type {Rec|null} */ inv: null,
  /** @type {{name: string, offered?: string, saving?: boolean}|null} */ nameAsk: null, // the name prompt (account/profile.js)
  saving: false,
  /** @type {{code: string, busy?: boolean}|null} */ coupon: null,
  /** @type {Rec|null} */ signInAsk: null, // the sign-in window is wanted
  settingsOpen: false,
  bookOpen: false,
  /** @type {string|null} */ supportAsk: null, // the support window's link while it is open (account/corner.js)
  /** @type {import('./desktop.js').Attempt|null} */ appUpdate: null, // the desktop update attempt on screen (desktop.js)
  appUpdates: 0, // desktop update attempts so far: a new one plays the screen's entrance again (desktop.js)
  /** @type {Rec|null} */ whatsNew: null,
  /** @type {Rec|null} */ changes: null,
  /** @type {any} */ installPrompt: null,
  navDepth: 0, // menu-page steps that Back can undo through the history (routes.js)
  /** @type {{room: string, solo: boolean}|null} */ rejoin: null, // session.js (offerRejoin, from the boot)
  /** @type {string|null} */ joinCode: null, // the code put into the private-room field

  // matchmaking
  /** @type {import('./protocol.js').QueueState|null} */ queue: null,
  /** @type {any} */ queuePing: null,

  // friends and parties
  /** @type {Rec|null} */ social: null, // FriendsSnapshot and the socket fields ws, heard, ready
  /** @type {string|null} */ sentStatus: null,
  /** @type {Rec|null} */ friendCard: null,
  /** @type {any} */ inviteTimer: null,

  // deploy notice
  /** @type {number|null} */ updateAt: null,
  /** @type {any} */ updateTimer: null,
  noticeChecked: 0,
  codeChecked: 0,

  // tutorial
  /** @type {Rec|null} */ tut: null,
  tutIntro: false,
  tutWait: false, // the Tutorial button was tapped and the tutorial is on its way (title.js)
};

/** The shape of `S`. */
/** @typedef {typeof S} ClientState */

// ── Start-up ───────────────────────────────────────────────────────────────

export const FX_LEVELS = ['off', 'potato', 'performance'];

function storedLevel() {
  const v = store.get('fxLevel');
  if (v === 'off' || v === 'potato' || v === 'performance') return v;
  if (store.get('fx') === 'off') return 'off';
  let reduce = false;
  try {
    reduce = globalThis.matchMedia('(prefers-reduced-motion: reduce)').matches;
  } catch {}
  return reduce ? 'potato' : 'performance';
}

function storedVolume(k) {
  const v = store.get(k);
  return v != null && /^(100|[1-9]?\d)$/.test(v) ? Number(v) : 100;
}

function addressRoom() {
  try {
    return roomCode(new URLSearchParams(globalThis.location.search).get('room'));
  } catch {
    return null;
  }
}

function storedUpdateAt() {
  const v = Number(store.get('updateAt') || NaN);
  return Number.isFinite(v) && v > 0 ? v : null;
}

// The desktop shell serves the page from its own local origin; the game then
// lives on its fixed web origin. Anywhere else the page's origin is the server.
export const LOCAL_HOST = 'app';
export const GAME_ORIGIN = 'https://tarnwick.com';
/** The base of every server address: set by initCore. */
export let SERVER = '';
/** The page runs in the desktop program: set by initCore. */
export let IS_APP = false;

/** The desktop program's version, null until the bridge tells it (always null on the web). */
export let appVersion = null;

export function setAppVersion(v) {
  if (typeof v === 'string' && v) appVersion = v;
}

let started = false;

/**
 * The start-up work, once, before anything else runs: the stored settings,
 * the player code (written back on every load), the room in the address, the
 * server addresses, the debug globals, the desktop version request and the
 * effects level.
 */
export function initCore() {
  if (started) return S;
  started = true;
  S.lang = store.get('lang') === 'th' ? 'th' : 'en';
  S.muted = store.get('muted') === '1';
  S.name = store.get('name') || '';
  S.token = store.get('token') || makeToken();
  S.fxLevel = storedLevel();
  S.shakeOn = store.get('shake') !== 'off';
  S.musicVol = storedVolume('musicVol');
  S.sfxVol = storedVolume('sfxVol');
  S.room = addressRoom();
  S.updateAt = storedUpdateAt();
  store.set('token', S.token);

  const host = globalThis.location?.hostname ?? '';
  // debug globals on a developer's own machine only
  if (host === 'localhost' || host === '127.0.0.1') {
    globalThis.__tarn = S;
    globalThis.__fx = FX;
  }
  SERVER = host === LOCAL_HOST ? GAME_ORIGIN : '';
  IS_APP = Boolean(globalThis.__TARN_APP);
  if (IS_APP) bridgeCall('app.version').then(setAppVersion, () => {});
  applyFx();
  return S;
}

// ── Server addresses ───────────────────────────────────────────────────────

export function serverUrl(p) {
  return SERVER + p;
}

// The page bridge of the desktop program: `invoke(command, args)` → promise.
export const BRIDGE_GLOBAL = '__TARN_BRIDGE';

export function bridgeCall(cmd, args, ms = 5000) {
  const b = globalThis[BRIDGE_GLOBAL];
  if (!b || typeof b.invoke !== 'function') return Promise.reject(new Error('no bridge'));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('bridge time-out')), ms);
    Promise.resolve()
      .then(() => b.invoke(cmd, args))
      .then(resolve, reject)
      .finally(() => clearTimeout(timer));
  });
}

export function wsUrl(p) {
  const u = new URL(p, SERVER || globalThis.location.href);
  if (appVersion) u.searchParams.set('app', appVersion);
  return u.href.replace(/^http/, 'ws');
}

// ── The address ────────────────────────────────────────────────────────────
// The menu page the address names is read here, below every module that needs it.

/** The menu page the address names, or null (the title screen). */
export function routePage() {
  const p = (globalThis.location?.pathname ?? '/').slice(1);
  return PAGES.includes(p) ? p : null;
}

// ── Texts ──────────────────────────────────────────────────────────────────

function lookup(tables, k, a) {
  let v = own(tables[S.lang], k);
  if (v == null) v = own(tables.en, k);
  const out = typeof v === 'function' ? v(...a) : v;
  // Thai is set for drawing at every depth: nested tables and their functions too.
  return S.lang === 'th' ? thaiText(out) : out;
}

/** A text, list or table read from a table other than STR and TUT, as drawn in the current language. */
export function drawnText(v) {
  return S.lang === 'th' ? thaiText(v) : v;
}

export function t(k, ...a) {
  return lookup(STR, k, a);
}

/** `t` for a title, a label or a placeholder: text that never wraps carries none of the Thai pass's marks. */
export function tl(k, ...a) {
  return plainText(t(k, ...a));
}

export function tt(k, ...a) {
  return lookup(TUT, k, a);
}

export function wait(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

const ESC = { '&': '&#38;', '<': '&#60;', '>': '&#62;', '"': '&#34;', "'": '&#39;' };

export function esc(s) {
  return s == null ? '' : String(s).replace(/[&<>"']/g, (c) => ESC[c]);
}

// ── Players' names in drawn text ───────────────────────────────────────────
// A name is set apart from the text around it, so a name in a right-to-left
// script, or one a server sends with a stray override, can never turn that
// text around. In a text a name is marked as an isolate (U+2068 … U+2069);
// `escNames` draws each marked name as a <bdi>, which isolates it the same way.

const FSI = '\u2068';
const PDI = '\u2069';
// embeddings, overrides and isolates inside a name would end or outlive its isolate
const DIRECTION = /[\u202a-\u202e\u2066-\u2069]/g;
const MARKED = /\u2068([^\u2068\u2069]*)\u2069/g;

/** A player's name for a text that `escNames` (or a writer using it) draws. */
export function nameText(name) {
  return FSI + String(name ?? '').replace(DIRECTION, '') + PDI;
}

/** Text as markup: escaped, each name marked by `nameText` drawn isolated. */
export function escNames(text) {
  return esc(text).replace(MARKED, '<bdi>$1</bdi>').replace(DIRECTION, '');
}

/** A player's name alone, as markup. */
export const nameHtml = (name) => escNames(nameText(name));

// ── Effects level ──────────────────────────────────────────────────────────

// The level lives once, in S.fxLevel (with S.shakeOn); all else is read from it.

/** Whether the match's batches play at the chosen level (off plays none). */
export function fxOn() {
  return FX.levelLook(S.fxLevel, S.shakeOn).played;
}

/** The page classes of the chosen level (`calm`, `potato`, `no-shake`), drawn by render. */
export function fxClasses() {
  return FX.levelLook(S.fxLevel, S.shakeOn).classes;
}

/** The effects runtime follows the chosen level, and the page is redrawn with its classes. */
export function applyFx() {
  FX.applyLevel(S.fxLevel, S.shakeOn);
  hooks.render();
}


// Every card picture is fetched once and kept, so no reveal waits on one.
let art = null;

export function preloadArt() {
  const Img = globalThis.Image;
  if (art || typeof Img !== 'function') return;
  art = [];
  const keep = (src) => {
    const img = new Img();
    img.src = src;
    art.push(img);
  };
  for (const k of [...Object.keys(CARDS), ...Object.keys(EVENTS)]) {
    keep(`/cards/${k}.webp`);
    keep(`/cards/big/${k}.webp`);
  }
  keep('/cards/back.webp');
}
