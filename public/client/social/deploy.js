// The deploy notice: the countdown bar before an update goes live, the refusal
// of new games until ten minutes after it, and the one reload per update into
// the new code once the host serves it. The bar's root is drawn only here.
import { S, t, store, tabStore, serverUrl } from '../core.js';
import { ROOTS } from '../roots.js';
import { clock, updating } from '../notices.js';

// The refusal lives with the notes so that every screen can reach it; it is
// part of this module's interface all the same.

export const NOTICE_POLL_MS = 30000;
export const REDRAW_MS = 1000;
export const RECHECK_MS = 5000; // during the update: the notice asked and the code compared at most this often

// ── The code tag ───────────────────────────────────────────────────────────

// The host's ETag of app.js stands for the whole client, every module in it:
// two requests compare all the code, however many modules the client has.
const TAGGED = [new URL('../../app.js', import.meta.url).href, new URL('../../style.css', import.meta.url).href];

/**
 * A fresh code tag: the `etag` headers of the tagged files, asked by HEAD
 * without the cache and joined by commas (a missing header is an empty part).
 * Null when any request fails or is not answered OK: an error page's headers
 * say nothing about the code, so they must never look like new code.
 * @returns {Promise<string|null>}
 */
export async function codeTag() {
  try {
    const tags = await Promise.all(
      TAGGED.map(async (url) => {
        const r = await fetch(url, { method: 'HEAD', cache: 'no-store' });
        if (!r.ok) throw new Error(`code tag: ${url} answered ${r.status}`);
        return r.headers.get('etag') ?? '';
      }),
    );
    return tags.join(',');
  } catch {
    return null;
  }
}

/** @type {Promise<string|null>|null} */
let loaded = null;

/** The tag taken once at load (null when that failed). */
export function loadedTag() {
  loaded ??= codeTag();
  return loaded;
}

// ── The notice ─────────────────────────────────────────────────────────────

let asked = 0; // the newest question: an older answer arriving late is dropped

/** Asks the server for the notice; a failure or a malformed answer changes nothing. */
export async function checkUpdate() {
  const mine = ++asked;
  let ans;
  try {
    const r = await fetch(serverUrl('/api/notice'), { cache: 'no-store' });
    if (!r.ok) return;
    ans = await r.json();
  } catch {
    return;
  }
  if (mine !== asked || !ans || typeof ans !== 'object') return;
  const v = ans.updateAt;
  if (v != null && !(typeof v === 'number' && Number.isFinite(v) && v > 0)) return;
  S.updateAt = v ?? null;
  store.set('updateAt', v == null ? '' : String(v));
  tickUpdate();
}

let comparing = false;

/** During the update: reload once into new code, when both tags are known and differ. */
async function compareCode(at) {
  if (comparing) return;
  comparing = true;
  try {
    const [then, now] = await Promise.all([loadedTag(), codeTag()]);
    if (then == null || now == null || then === now) return;
    // the notice may have moved or gone while the tags were read
    if (S.updateAt !== at || !updating() || reloadedFor(at)) return;
    tabStore.set('updatedFor', at);
    globalThis.location.reload();
  } catch {
    // a failed comparison waits for the next one
  } finally {
    comparing = false;
  }
}

/** This tab already reloaded for the update at `at` (storage that fails reads as no). */
const reloadedFor = (at) => Number(tabStore.get('updatedFor')) === at;

// ── The bar ────────────────────────────────────────────────────────────────

/** The bar made once; afterwards only a text that differs is written, so its entrance plays once. */
function drawBar(root, head, line) {
  let bar = root.firstElementChild;
  if (!bar || bar.className !== 'update-bar') {
    bar = document.createElement('div');
    bar.className = 'update-bar';
    bar.setAttribute('role', 'status');
    bar.append(document.createElement('b'), document.createElement('span'));
    root.replaceChildren(bar);
  }
  const [b, span] = bar.children;
  if (b.textContent !== head) b.textContent = head;
  if (span.textContent !== line) span.textContent = line;
}

/** Draws the bar from S.updateAt, or takes it away when no update is near. */
export function renderUpdate() {
  const root = ROOTS.updateBar ?? document.getElementById('update-bar');
  const now = Date.now();
  const at = S.updateAt;
  if (!updating(now) || at == null) {
    root?.replaceChildren();
    document.body.classList.remove('has-update');
    document.body.style.removeProperty('--update-room');
    return;
  }
  const left = at - now;
  if (root) {
    if (left > 0) drawBar(root, t('updateIn', clock(at, now)), t('updateFinish'));
    else if (reloadedFor(at)) drawBar(root, t('updateFinishing'), t('updateOpenSoon'));
    else drawBar(root, t('updateNow'), t('updateReload'));
  }
  document.body.classList.add('has-update');
  roomForBar(root);
}

/**
 * The bar lets taps through, so on a phone, where it spans the top buttons,
 * the screens' top rows move down below it (the sheet reads `--update-room`).
 * Its height follows the language and the width: measured at every redraw.
 */
function roomForBar(root) {
  // the holder's box: the bar's own entrance moves the bar, not its place
  const r = root?.firstElementChild ? root.getBoundingClientRect() : null;
  const room = r?.height ? `${Math.ceil(r.bottom) + 6}px` : '';
  if (document.body.style.getPropertyValue('--update-room') !== room) document.body.style.setProperty('--update-room', room);
}

/** The bar drawn, and while it shows, once a second: during the update the notice asked and the code compared. */
export function tickUpdate() {
  clearTimeout(S.updateTimer);
  S.updateTimer = null;
  renderUpdate();
  const now = Date.now();
  const at = S.updateAt;
  if (!updating(now) || at == null) return;
  if (at <= now && now - S.noticeChecked > RECHECK_MS) {
    // so the bar goes the moment the server clears the notice
    S.noticeChecked = now;
    checkUpdate();
  }
  if (at <= now && !reloadedFor(at) && now - S.codeChecked > RECHECK_MS) {
    S.codeChecked = now;
    compareCode(at);
  }
  S.updateTimer = setTimeout(tickUpdate, REDRAW_MS);
}

// ── Start-up ───────────────────────────────────────────────────────────────

let started = false;

/**
 * The boot's notice step, once: the tag of the code this page runs, the bar
 * from the stored notice, the server asked now, every 30 s and whenever the
 * page becomes visible.
 */
export function startUpdate() {
  if (started) return;
  started = true;
  loadedTag();
  tickUpdate();
  checkUpdate();
  setInterval(() => checkUpdate(), NOTICE_POLL_MS);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') checkUpdate();
  });
}
