// Sign-in through the hosted service by the authorization-code flow with
// PKCE, the stored login and its refresh, and signing out.
import { S, store, serverUrl, IS_APP, routePage } from './core.js';
import { PAGES } from './pagelist.js';
import * as FX from '../fx-settings.js';
import { hooks } from './hooks.js';

/** An access token with this much life left or less is refreshed before use. */
export const REFRESH_MS = 60000;

// ── Configuration ──────────────────────────────────────────────────────────
let cfg = null;

/**
 * The sign-in service's base address and public key, `{url, key}`. The first
 * good answer is kept for the life of the page; a failure answers `{}` and is
 * asked again at the next need.
 */
export async function config() {
  if (cfg) return cfg;
  try {
    const r = await fetch(serverUrl('/api/config'), { cache: 'no-store' });
    const j = await r.json();
    if (r.ok && j && typeof j === 'object') {
      cfg = { url: serviceUrl(j.url), key: typeof j.key === 'string' ? j.key : '' };
      return cfg;
    }
  } catch {}
  return {};
}

// The page navigates to this address, so only a web address is taken.
function serviceUrl(v) {
  if (typeof v !== 'string') return '';
  try {
    const u = new URL(v);
    return u.protocol === 'https:' || u.protocol === 'http:' ? v.replace(/\/+$/, '') : '';
  } catch {
    return '';
  }
}

// ── PKCE ───────────────────────────────────────────────────────────────────

/** Base64 of the bytes, URL-safe and without padding. */
export function b64url(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  let bin = '';
  for (let i = 0; i < b.length; i++) bin += String.fromCharCode(b[i]);
  return btoa(bin).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export function makeVerifier() {
  return b64url(globalThis.crypto.getRandomValues(new Uint8Array(32)));
}

export async function challengeOf(verifier) {
  const digest = await globalThis.crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
  return b64url(new Uint8Array(digest));
}

/** Where the service sends the player back: the desktop program's link, or the site's root. */
export function returnAddress() {
  return IS_APP ? 'tarnwick://auth' : globalThis.location.origin + '/';
}

/** The authorize address, its query in the order the service is given it. */
export function authorizeUrl(url, provider, challenge, back) {
  return (
    url +
    '/auth/v1/authorize?provider=' +
    encodeURIComponent(provider) +
    '&code_challenge=' +
    encodeURIComponent(challenge) +
    '&code_challenge_method=s256&redirect_to=' +
    encodeURIComponent(back)
  );
}

/** Starts a sign-in with `google` or `discord`: the page leaves for the service. */
export async function startSignIn(url, provider) {
  const verifier = makeVerifier();
  store.set('verifier', verifier);
  store.set('after', routePage() ?? '');
  const challenge = await challengeOf(verifier);
  globalThis.location.assign(authorizeUrl(url, provider, challenge, returnAddress()));
}

/** The account service could not be reached (true), or answered (false). */
export function setAccountDown(down) {
  S.accountDown = down;
}

/**
 * The sign-in window's tile: without the game server there is nothing to
 * sign in to, and the answer is false (the caller closes the window).
 */
export async function signInWith(p) {
  const provider = p === 'discord' ? 'discord' : 'google';
  const c = await config();
  if (!c.url) {
    S.accountDown = true;
    hooks.render();
    return false;
  }
  await startSignIn(c.url, provider);
  return true;
}

const RETURN_KEYS = ['code', 'error', 'error_code', 'error_description'];

/**
 * At boot: completes a sign-in whose code is in the address. The address is
 * cleaned at once; the returned promise settles when the exchange is over.
 */
export function finishSignIn() {
  let q;
  try {
    q = new URLSearchParams(globalThis.location.search);
  } catch {
    return Promise.resolve();
  }
  if (!q.has('code') && !q.has('error')) return Promise.resolve();
  const code = q.get('code');
  const verifier = store.get('verifier');
  const after = store.get('after');
  for (const k of RETURN_KEYS) q.delete(k);
  const path = PAGES.includes(after) ? '/' + after : globalThis.location.pathname;
  const rest = q.toString();
  try {
    globalThis.history.replaceState(globalThis.history.state, '', path + (rest ? '?' + rest : ''));
  } catch {}
  store.del('verifier');
  store.del('after');
  if (!code || !verifier) return Promise.resolve();
  return exchange(code, verifier);
}

async function exchange(code, verifier) {
  try {
    const login = await tokenRequest('pkce', { auth_code: code, code_verifier: verifier });
    if (login.ok) saveLogin(login.login);
    else S.accountDown = true;
  } catch {
    S.accountDown = true;
  }
}

/**
 * One request to the service's token endpoint. Answers `{ok, status, login}`;
 * throws on a transport failure or a missing configuration.
 */
async function tokenRequest(grant, body) {
  const c = await config();
  if (!c.url) throw new Error('no sign-in service');
  const r = await fetch(c.url + '/auth/v1/token?grant_type=' + grant, {
    method: 'POST',
    headers: { apikey: c.key, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!r.ok) return { ok: false, status: r.status, login: null };
  const j = await r.json();
  const login = loginFrom(j);
  if (!login) throw new Error('bad token answer');
  return { ok: true, status: r.status, login };
}

function loginFrom(j) {
  if (!j || typeof j !== 'object') return null;
  const { access_token: access, refresh_token: refresh, expires_in: secs } = j;
  if (typeof access !== 'string' || !access || typeof refresh !== 'string' || !refresh) return null;
  if (typeof secs !== 'number' || !Number.isFinite(secs)) return null;
  return { access, refresh, until: Date.now() + secs * 1000 };
}

function saveLogin(login) {
  store.set('login', JSON.stringify(login));
}

// ── The stored login ───────────────────────────────────────────────────────

/** @typedef {{access:string, refresh:string, until:number}} StoredLogin */

/** @returns {StoredLogin|null} */
export function readLogin() {
  const text = store.get('login');
  if (text == null) return null;
  try {
    const l = JSON.parse(text);
    if (l && typeof l.access === 'string' && typeof l.refresh === 'string' && typeof l.until === 'number') {
      return { access: l.access, refresh: l.refresh, until: l.until };
    }
  } catch {}
  return null;
}

// The refresh token rotates on every use: two refreshes sent with the same
// token would have the second refused and sign the player out. So all
// callers share one refresh in flight.
let refreshing = null;

/** A valid access token, or null. Never throws. */
export function loginToken() {
  const l = readLogin();
  if (!l) return Promise.resolve(null);
  if (l.until - Date.now() > REFRESH_MS) return Promise.resolve(l.access);
  if (!refreshing) {
    refreshing = refresh(l).finally(() => {
      refreshing = null;
    });
  }
  return refreshing;
}

async function refresh(sent) {
  let res;
  try {
    res = await tokenRequest('refresh_token', { refresh_token: sent.refresh });
  } catch {
    return null;
  }
  const now = readLogin();
  if (res.ok) {
    // Signed out while the answer was on its way: it must not sign back in.
    if (!now) return null;
    saveLogin(res.login);
    return res.login.access;
  }
  if (res.status === 400 || res.status === 401) {
    // Refused because another tab already used it: that tab's login stands.
    if (now && now.refresh !== sent.refresh) return now.until - Date.now() > REFRESH_MS ? now.access : null;
    if (now) signOut();
  }
  return null;
}

/** Forgets the login on this browser; the service is not told. */
export function signOut() {
  hooks.signedOut();
  hooks.showInvites();
  wearBack(null);
  store.del('login');
  if (routePage()) {
    try {
      globalThis.history.replaceState(null, '', '/');
    } catch {}
  }
  hooks.renderInv();
}

/**
 * The card back the effects draw on face-down cards when the caller names
 * none (`null`: the standard one). The one writer of `FX.settings.back`.
 */
export function wearBack(picture) {
  FX.settings.back = picture;
}
