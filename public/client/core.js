// The client core: storage, the player code, the one state object `S`, text
// lookup, escaping and the server addresses. Evaluated once, in this order,
// before anything is drawn.
import { STR } from '../i18n.js';
import { TUT } from '../tutorial.js';
import * as FX from '../fx-look.js';
import { CARDS, EVENTS, QUEUE_FORMATS } from '../game/engine.js';

/**
 * @typedef {object} ClientState
 * Stored settings and identity:
 * @property {'en'|'th'} lang
 * @property {boolean} muted
 * @property {string} name
 * @property {string} token the player code
 * @property {'off'|'potato'|'performance'} fxLevel
 * @property {boolean} shakeOn
 * @property {number} musicVol 0..100
 * @property {number} sfxVol 0..100
 * @property {boolean} fxOn derived by applyFx
 * Room connection:
 * @property {string|null} room
 * @property {WebSocket|object|null} ws
 * @property {number} [heard] @property {boolean} [down] @property {number} [tries]
 * @property {any} [retry] @property {any} [pinger] @property {number} [rtt]
 * @property {boolean} [solo] @property {number} [epoch]
 * Move lock:
 * @property {false|number} sent @property {number|null} sentCard
 * @property {boolean} sentFlown @property {any} [sentTimer]
 * State queue:
 * @property {import('./protocol.js').RoomState|null} msg
 * @property {object|null} latest @property {number|null} seen
 * @property {{played:number, skipped:number, fast:number, most:number}} stats
 * @property {boolean} [animated] @property {boolean} [inLobby]
 * @property {{earned:number, daily:number, cut:string}|null} reward
 * Table presentation memory:
 * @property {object} ui @property {object} bubbles
 * @property {object} shieldPrev @property {object} hpPrev
 * @property {object|null} deferred @property {number|null} reshufPrev @property {number|null} rowsFor
 * Account, overlays, matchmaking, friends, deploy notice, tutorial:
 * @property {object|null} me @property {string|null} provider
 * @property {object|null} queue @property {object|null} social
 * @property {number|null} updateAt @property {object|null} tut
 */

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
// The session key of the code-tag reloads lives in session storage.
export const session = guarded('sessionStorage');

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

// ── Settings read at load ──────────────────────────────────────────────────

export const FX_LEVELS = ['off', 'potato', 'performance'];

function storedLevel() {
  const v = store.get('fxLevel');
  if (FX_LEVELS.includes(v)) return v;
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

const token = store.get('token') || makeToken();

/** @type {ClientState} */
export const S = {
  // stored settings and identity
  lang: store.get('lang') === 'th' ? 'th' : 'en',
  muted: store.get('muted') === '1',
  name: store.get('name') || '',
  token,
  fxLevel: storedLevel(),
  shakeOn: store.get('shake') !== 'off',
  musicVol: storedVolume('musicVol'),
  sfxVol: storedVolume('sfxVol'),
  fxOn: true,
  // room connection
  room: addressRoom(),
  ws: null,
  heard: undefined,
  down: false,
  tries: 0,
  retry: null,
  pinger: null,
  rtt: undefined,
  solo: false,
  epoch: 0,
  // move lock
  sent: false,
  sentCard: null,
  sentFlown: false,
  sentTimer: null,
  // state queue
  msg: null,
  latest: null,
  seen: null,
  stats: { played: 0, skipped: 0, fast: 0, most: 0 },
  animated: false,
  inLobby: false,
  reward: null,
  // table presentation memory
  ui: {},
  bubbles: {},
  shieldPrev: {},
  hpPrev: {},
  deferred: null,
  reshufPrev: null,
  rowsFor: null,
  // account and overlays
  me: null,
  provider: null,
  accountDown: false,
  rejoin: null,
  // matchmaking
  queue: null,
  // friends and parties
  social: null,
  // deploy notice
  updateAt: storedUpdateAt(),
  // tutorial
  tut: null,
};

store.set('token', token);

// ── Debug globals, on a developer's own machine only ───────────────────────
const HOST = globalThis.location?.hostname ?? '';
if (HOST === 'localhost' || HOST === '127.0.0.1') {
  globalThis.__tarn = S;
  globalThis.__fx = FX;
}

// ── Server addresses ───────────────────────────────────────────────────────
// The desktop shell serves the page from its own local origin; the game then
// lives on its fixed web origin. Anywhere else the page's origin is the server.
export const LOCAL_HOST = 'app';
export const GAME_ORIGIN = 'https://tarnwick.com';
export const SERVER = HOST === LOCAL_HOST ? GAME_ORIGIN : '';

export function serverUrl(p) {
  return SERVER + p;
}

// The page bridge of the desktop program: `invoke(command, args)` → promise.
export const BRIDGE_GLOBAL = '__TARN_BRIDGE';
export const IS_APP = Boolean(globalThis.__TARN_APP);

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

/** The desktop program's version, null until the bridge tells it (always null on the web). */
export let appVersion = null;

export function setAppVersion(v) {
  if (typeof v === 'string' && v) appVersion = v;
}

if (IS_APP) {
  bridgeCall('app.version').then(setAppVersion, () => {});
}

export function wsUrl(p) {
  const u = new URL(p, SERVER || globalThis.location.href);
  if (appVersion) u.searchParams.set('app', appVersion);
  return u.href.replace(/^http/, 'ws');
}

// ── Texts ──────────────────────────────────────────────────────────────────

function lookup(tables, k, a) {
  let v = own(tables[S.lang], k);
  if (v == null) v = own(tables.en, k);
  return typeof v === 'function' ? v(...a) : v;
}

export function t(k, ...a) {
  return lookup(STR, k, a);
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

// ── Effects level ──────────────────────────────────────────────────────────

export function applyFx() {
  const level = S.fxLevel;
  S.fxOn = level !== 'off';
  FX.settings.lite = level === 'potato';
  FX.settings.shake = S.shakeOn && level === 'performance';
  const cl = globalThis.document?.documentElement?.classList;
  if (cl) {
    cl.toggle('potato', level === 'potato');
    cl.toggle('no-shake', !FX.settings.shake);
  }
}

applyFx();

// Every card picture is fetched once and kept, so no reveal waits on one.
let art = null;

export function preloadArt() {
  if (art || typeof Image !== 'function') return;
  art = [];
  const keep = (src) => {
    const img = new Image();
    img.src = src;
    art.push(img);
  };
  for (const k of [...Object.keys(CARDS), ...Object.keys(EVENTS)]) {
    keep(`cards/${k}.webp`);
    keep(`cards/big/${k}.webp`);
  }
  keep('cards/back.webp');
}
