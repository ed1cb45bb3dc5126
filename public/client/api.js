// The authenticated account interface `/api/<path>`, the account record and
// its loading, and the few unauthenticated answers the client reads.
import { S, store, serverUrl, tt, routePage } from './core.js';
import { COSMETICS, cosmeticArt } from '../game/cosmetics.js';
import { hooks } from './hooks.js';
import { toast } from './notices.js';
import { loginToken, readLogin, wearBack, setAccountDown } from './auth.js';

const GUEST_NAME = /^Guest \d{4}$/;
const PROVIDERS = ['google', 'discord'];

/**
 * One authenticated request; never throws. GET without a body, else POST
 * with the body as JSON (an empty object is a body). A failed answer is
 * `{error}` with the server's word, `sign in` or `unavailable`.
 */
export async function callApi(path, body) {
  let token = null;
  try {
    token = await loginToken();
  } catch {}
  if (!token) return { error: 'sign in' };
  const post = body !== undefined && body !== null;
  try {
    const r = await fetch(serverUrl('/api/' + path), {
      method: post ? 'POST' : 'GET',
      headers: { Authorization: 'Bearer ' + token, 'Content-Type': 'application/json' },
      body: post ? JSON.stringify(body) : undefined,
      cache: 'no-store',
    });
    const j = await r.json();
    const isObject = j != null && typeof j === 'object' && !Array.isArray(j);
    if (r.ok) return isObject ? j : { error: 'unavailable' };
    return { error: isObject && typeof j.error === 'string' && j.error ? j.error : 'unavailable' };
  } catch {
    return { error: 'unavailable' };
  }
}

// ── The account ────────────────────────────────────────────────────────────

/** Takes an account record as current; a record without `email` keeps the one known. */
export function useAccount(me) {
  if (!me || typeof me !== 'object') return;
  const rec = { ...me };
  if (!Object.hasOwn(rec, 'email') && S.me && Object.hasOwn(S.me, 'email')) rec.email = S.me.email;
  S.me = rec;
  applyCardBack();
  hooks.connectSocial();
  if (typeof rec.name === 'string' && rec.name) {
    S.name = rec.name;
    store.set('name', rec.name);
    store.set('nameFrom', 'account');
  }
}

/**
 * The picture of the card back the account wears, or null: read from the
 * record each time, so drawing (`--card-back`, the deck pile) and the own
 * flights always agree with it.
 */
export function ownBack(me = S.me) {
  const back = me?.equipped?.back;
  if (typeof back !== 'string' || !Object.hasOwn(COSMETICS, back) || COSMETICS[back].type !== 'back') return null;
  return cosmeticArt(back);
}

/** The effects' own face-down cards follow the record's card back. */
export function applyCardBack() {
  wearBack(ownBack());
}

/** An answer that carries the account record: the record becomes current. */
function takeAccount(ans, ...extra) {
  if (ans.error) return ans;
  const rec = { ...ans };
  for (const k of extra) delete rec[k];
  useAccount(rec);
  return ans;
}

/** Loads the account at boot and after some failures. */
export async function loadMe() {
  if (!readLogin()) {
    if (!S.room) hooks.render();
    return;
  }
  const me = await callApi('me');
  if (me.error) {
    if (me.error !== 'sign in') setAccountDown(true);
  } else {
    useAccount(me);
    S.provider = PROVIDERS.includes(me.provider) ? me.provider : null;
    setAccountDown(false);
    askName();
    if (!S.me.tutorial && store.get('tutDone')) {
      const n = await claimTutorial();
      if (n > 0) {
        const text = tt('rewardToast', n);
        if (text) toast(text);
        if (!S.room) hooks.render();
      }
    }
  }
  if (!S.room) {
    if (S.me && routePage() === 'inventory' && !S.inv) hooks.invOpen();
    hooks.render();
  }
  if (S.me) hooks.loadQuests(true);
}

// An account without a name asks for one. A name that came with another
// account on this browser is theirs, so the prompt starts from a guest name.
function askName() {
  if (S.me.name) return;
  const from = store.get('nameFrom');
  if (from === 'account' || (from == null && !GUEST_NAME.test(S.name))) {
    S.name = '';
    store.del('name');
    guestName();
    store.set('nameFrom', 'guest');
  }
  hooks.askName(S.name);
}

/** The name the player typed, stored as typed. */
export function typedName(name) {
  S.name = name;
  store.set('name', name);
  store.set('nameFrom', 'typed');
}

/** The account's equipped `slot` set to `list` (before the server has answered). */
export function setEquipped(slot, list) {
  S.me = { ...S.me, equipped: { ...S.me.equipped, [slot]: list } };
}

/** The balance a game's reward brought. */
export function rewardCoins(n) {
  if (S.me) S.me.coins = n;
}

/** Signed out: no account record. */
export function forgetAccount() {
  S.me = null;
}

/** The release notes as fetched; the first file to arrive is kept unless `fresh`. */
export function keepChanges(file, fresh = true) {
  if (fresh || !S.changes) S.changes = file;
}

/** With no player name stored, the player becomes "Guest " and a number from 1000 to 9999, stored at once. */
export function guestName() {
  if (S.name) return;
  const n = 1000 + randomBelow(9000);
  S.name = 'Guest ' + n;
  store.set('name', S.name);
}

// Uniform below n without the modulo bias of a plain remainder.
function randomBelow(n) {
  const c = globalThis.crypto;
  if (typeof c?.getRandomValues !== 'function') return Math.floor(Math.random() * n);
  const limit = Math.floor(0x100000000 / n) * n;
  const b = new Uint32Array(1);
  do c.getRandomValues(b);
  while (b[0] >= limit);
  return b[0] % n;
}

// ── Account calls ──────────────────────────────────────────────────────────
// Each answers what callApi answers; the calls that carry an account record
// make it current (the known e-mail kept).

export const getMe = () => callApi('me');
export const getQuests = () => callApi('quests');

/** Today's reward: `{quests, coins, paid}`. */
export async function claimDaily() {
  return coinsFrom(await callApi('daily', {}));
}

/** Every finished weekly step at once: `{quests, coins, paid}`. */
export async function claimQuest() {
  return coinsFrom(await callApi('quest', {}));
}

function coinsFrom(ans) {
  if (!ans.error && S.me && typeof ans.coins === 'number') S.me = { ...S.me, coins: ans.coins };
  return ans;
}

export async function equip(slot, item) {
  return takeAccount(await callApi('equip', { slot, item: item ?? null }));
}

/** A purchase at the price shown; `rid` makes asking again safe: the server does it once. */
export async function buy(item, price, rid) {
  return takeAccount(await callApi('buy', { item, price, rid }));
}

export async function buySlot(price, rid) {
  return takeAccount(await callApi('buy-slot', { price, rid }));
}

export async function saveDeck(slot, name, cards) {
  return takeAccount(await callApi('deck', { slot, name, cards }));
}

export async function setName(name) {
  return takeAccount(await callApi('name', { name }));
}

export function deleteAccount() {
  return callApi('delete-account', { confirm: 'DELETE' });
}

/** A coupon as typed (at most 32 characters): the record plus `redeemed`. */
export async function redeem(code) {
  return takeAccount(await callApi('redeem', { code: String(code).slice(0, 32) }), 'redeemed');
}

/** The tutorial's one-time reward: the crystals paid, 0 when none. */
export async function claimTutorial() {
  if (!S.me || S.me.tutorial) return 0;
  const ans = takeAccount(await callApi('tutorial', {}), 'reward');
  if (ans.error) return 0;
  return typeof ans.reward === 'number' && ans.reward > 0 ? ans.reward : 0;
}

// ── Unauthenticated answers ────────────────────────────────────────────────

/** A JSON answer of the game server, or null on any failure. */
export async function getJson(path, init = {}) {
  try {
    const r = await fetch(serverUrl(path), init);
    if (!r.ok) return null;
    return await r.json();
  } catch {
    return null;
  }
}

export const getChanges = () => getJson('/changes.json', { cache: 'no-cache' });
