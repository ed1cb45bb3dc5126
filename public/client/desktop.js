// The desktop build's page side: the close hook the shell calls when the
// window is asked to close, with its two confirm sheets, and the self-update
// that runs at launch (and when the server turns this version away) and
// covers the page until play may go on. In the web build the close hook is
// defined but nothing calls it, and both layers stay empty.
import { S, t, esc, serverUrl, appVersion, setAppVersion, bridgeCall, BRIDGE_GLOBAL, drawnText } from './core.js';
import { ROOTS } from './roots.js';
import { keepChanges } from './api.js';
import { focusWhenShown } from './sheet.js';

/** The only way the page ends the program: the shell's navigation policy catches it. */
export const QUIT_URL = 'tarnwick://quit';

/** Navigation out of the page; a test may replace `quit` to watch it. */
export const nav = {
  quit() {
    globalThis.location.href = QUIT_URL;
  },
};

/** The confirm layer (`#quit-ask`) and the update layer, made by mountRoots. */
export const quitRoot = () => ROOTS.quitAsk;
export const updRoot = () => ROOTS.update;

/** The page runs in the desktop program with its page bridge: set once by startDesktop. */
export let IN_APP = false;

/** A running game with no winner yet, outside the tutorial. */
export function inMatch() {
  const g = S.msg && S.msg.game;
  return Boolean(S.room && g && g.winner == null && !S.tut);
}

// ── Small functions ────────────────────────────────────────────────────────

/** Settles like `p`, or fails with a time-out error once `ms` pass first. */
export function within(p, ms) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('time-out')), ms);
    Promise.resolve(p).then(
      (v) => {
        clearTimeout(timer);
        resolve(v);
      },
      (e) => {
        clearTimeout(timer);
        reject(e);
      },
    );
  });
}

const part = (/** @type {string|undefined} */ p) => (p != null && /^\d+$/.test(p) ? Number(p) : 0);

/** True when version text `a` is newer than `b` (three dotted numbers; missing or odd parts count as 0). */
export function updNewer(a, b) {
  const pa = String(a ?? '').split('.');
  const pb = String(b ?? '').split('.');
  for (let i = 0; i < 3; i++) {
    const x = part(pa[i]);
    const y = part(pb[i]);
    if (x !== y) return x > y;
  }
  return false;
}

// ── The close hook ─────────────────────────────────────────────────────────

function sheet(html) {
  const root = quitRoot();
  if (!root) return;
  // Each call replaces the layer, so repeated requests show one sheet; asked
  // from the update screen (its Quit), the sheet must stand above that screen.
  // a tap on the overlay beside the sheet keeps the game
  root.innerHTML = `<div class="overlay${S.appUpdate ? ' over-upd' : ''}" data-act="quitStay">${html}</div>`;
  focusWhenShown(/** @type {HTMLElement|null} */ (root.querySelector('[data-quit="stay"]')));
}

function quitSheet() {
  sheet(
    `<div class="sheet quit-sheet" role="alertdialog" aria-modal="true" aria-labelledby="quit-h" data-act="stay">` +
      `<h2 id="quit-h">${esc(t('quitAskTitle'))}</h2>` +
      `<div class="row"><button class="btn ghost" data-act="quit" data-quit="stay">${esc(t('quitStay'))}</button>` +
      `<button class="btn danger" data-act="quit" data-quit="go">${esc(t('quitGame'))}</button></div></div>`,
  );
}

function leaveSheet() {
  sheet(
    `<div class="sheet quit-sheet" role="alertdialog" aria-labelledby="quit-h" data-act="stay">` +
      `<h2 id="quit-h">${esc(t('quitTitle'))}</h2>` +
      `<p class="muted">${esc(t('quitText'))}</p>` +
      `<div class="row"><button class="btn primary" data-act="quit" data-quit="stay">${esc(t('quitStay'))}</button>` +
      `<button class="btn" data-act="quit" data-quit="go">${esc(t('quitLeave'))}</button></div></div>`,
  );
}

/**
 * The close hook: the shell's close request (no argument), the title screen's
 * Quit (`ask` set). Outside a match it quits or asks first; in a match it
 * always asks whether to leave.
 */
export function tarnClose(ask) {
  if (inMatch()) return leaveSheet();
  if (ask) return quitSheet();
  nav.quit();
}

function closeSheet() {
  const root = quitRoot();
  if (root && root.firstChild) root.innerHTML = '';
}

/** Whether the quit question is on screen (Escape closes it first). */
export function quitAsked() {
  return quitRoot()?.firstChild != null;
}

// ── The self-update ────────────────────────────────────────────────────────

/**
 * The update attempt on screen, or null.
 * @typedef {{s: 'checking'|'offline'|'working'|'failed', forced: boolean, v?: string,
 *   pct: number|'install'|null, page: string, n: number}} Attempt
 */

/** The attempt on screen (for tests and the close hook's callers). */
export const currentUpdate = () => S.appUpdate;

const bridge = () => /** @type {any} */ (globalThis)[BRIDGE_GLOBAL];

// Time limits, in milliseconds.
const LIMIT = { version: 5000, manifest: 8000, checkOption: 10000, check: 15000, notes: 5000, stall: 60000, install: 120000 };

const bytes = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);

/** Starts a forced attempt when in the desktop program and none is on screen. */
export function updateForced() {
  if (IN_APP && !S.appUpdate) runUpdate(true);
}

/** One update attempt; a newer attempt makes this one's late events and failures change nothing. */
export async function runUpdate(forced) {
  /** @type {Attempt} */
  const me = { s: 'checking', forced: Boolean(forced), pct: null, page: '', n: ++S.appUpdates };
  S.appUpdate = me;
  renderAppUpdate();
  const live = () => S.appUpdate === me;

  if (!appVersion) {
    try {
      setAppVersion(await within(bridgeCall('app.version', undefined, LIMIT.version), LIMIT.version));
    } catch {}
  }
  const version = appVersion;

  let man;
  try {
    const r = await within(fetch(serverUrl('/app-version.json'), { cache: 'no-cache' }), LIMIT.manifest);
    if (!r.ok) throw new Error(`status ${r.status}`);
    man = await within(r.json(), LIMIT.manifest);
    if (!man || typeof man !== 'object') throw new Error('not a manifest');
  } catch {
    if (live()) {
      me.s = 'offline';
      renderAppUpdate();
    }
    return;
  }
  if (!live()) return;
  if (typeof man.min === 'string' && version && updNewer(man.min, version)) me.forced = true;
  me.page = typeof man.download === 'string' && /^https?:\/\//.test(man.download) ? man.download : '';

  let found = null;
  try {
    found = await within(
      Promise.resolve().then(() => bridge().updater.check({ timeout: LIMIT.checkOption })),
      LIMIT.check,
    );
  } catch {
    found = null;
  }
  if (!live()) return;
  if (!found) {
    if (me.forced) me.s = 'failed';
    else S.appUpdate = null;
    renderAppUpdate();
    return;
  }

  me.v = String(found.version);
  me.s = 'working';
  if (!S.changes) {
    try {
      const notes = await within(
        fetch(serverUrl('/changes.json'), { cache: 'no-cache' }).then((r) => (r.ok ? r.json() : null)),
        LIMIT.notes,
      );
      if (notes && typeof notes === 'object') keepChanges(notes, false);
    } catch {}
    if (!live()) return;
  }
  renderAppUpdate();

  let received = 0;
  let total = 0;
  /** @type {any} */
  let timer = null;
  /** @type {(e: Error) => void} */
  let stall = () => {};
  const stalled = new Promise((_, reject) => {
    stall = reject;
  });
  stalled.catch(() => {});
  const arm = (ms) => {
    clearTimeout(timer);
    timer = setTimeout(() => stall(new Error('stalled')), ms);
  };
  const onEvent = (m) => {
    if (!live() || !m || typeof m !== 'object') return;
    const d = m.data && typeof m.data === 'object' ? m.data : {};
    if (m.event === 'Started') {
      total = bytes(d.contentLength);
    } else if (m.event === 'Progress') {
      received += bytes(d.chunkLength);
      if (total > 0) me.pct = Math.min(99, Math.floor((received * 100) / total));
      arm(LIMIT.stall);
      progress();
    } else if (m.event === 'Finished') {
      me.pct = 'install';
      arm(LIMIT.install);
      progress();
    }
  };
  try {
    arm(LIMIT.stall);
    await Promise.race([Promise.resolve().then(() => found.downloadAndInstall(onEvent)), stalled]);
    if (live()) {
      me.pct = 'install';
      progress();
    }
    // The installer ends the program; still being here after this long means it did not.
    arm(LIMIT.install);
    await stalled;
  } catch {
    clearTimeout(timer);
    if (live()) {
      me.s = 'failed';
      renderAppUpdate();
    }
  }
}

// ── Drawing ────────────────────────────────────────────────────────────────

function statusLine(/** @type {Attempt} */ u) {
  if (u.pct === 'install') return t('updInstalling');
  if (typeof u.pct === 'number') return t('updDownloading', u.pct);
  return u.v ? t('updTo', u.v) : t('updChecking');
}

function noteLines(/** @type {Attempt} */ u) {
  const rel = S.changes && Array.isArray(S.changes.releases) ? S.changes.releases : [];
  const items = [];
  for (const r of rel) {
    if (!r || typeof r !== 'object') continue;
    if (appVersion && !updNewer(r.v, appVersion)) continue;
    const mine = Array.isArray(r[S.lang]) && r[S.lang].length ? r[S.lang] : r.en;
    if (Array.isArray(mine)) for (const line of mine) if (typeof line === 'string') items.push(`<li>${esc(drawnText(line))}</li>`);
  }
  return u.v && items.length ? `<div class="wn-body"><ul class="wn-list">${items.join('')}</ul></div>` : '';
}

function bar(/** @type {Attempt} */ u) {
  const known = typeof u.pct === 'number';
  const now = known ? ` aria-valuenow="${u.pct}"` : '';
  return (
    `<div class="q-bar upd-bar${known ? '' : ' ind'}" role="progressbar" aria-valuemin="0" aria-valuemax="100"${now}>` +
    `<i style="--p: ${known ? Number(u.pct) / 100 : 0}"></i></div>` +
    `<p id="upd-msg" class="muted" role="status" aria-live="polite">${esc(statusLine(u))}</p>`
  );
}

/** The update layer drawn from the current attempt (emptied when there is none). */
export function renderAppUpdate() {
  const root = updRoot();
  if (!root) return;
  const u = S.appUpdate;
  if (!u) {
    root.innerHTML = '';
    return;
  }
  const forcedLine = u.forced ? t('updForced') : '';
  const retry = `<button class="btn primary" data-act="upd" data-upd="retry">${esc(t('updRetry'))}</button>`;
  const quit = `<button class="btn" data-act="upd" data-upd="quit">${esc(t('quitGame'))}</button>`;
  let head = '';
  let line = '';
  let acts = '';
  if (u.s === 'checking') {
    head = t('updChecking');
    line = forcedLine;
  } else if (u.s === 'offline') {
    head = t('offTitle');
    line = t('offLine');
    acts = retry + quit;
  } else if (u.s === 'working') {
    head = t('updTo', u.v);
    line = forcedLine;
  } else {
    head = t('updFailed');
    line = forcedLine;
    const page = u.page ? `<a class="btn" href="${esc(u.page)}" target="_blank" rel="noopener">${esc(t('updPage'))}</a>` : '';
    acts = retry + page + quit;
  }
  const settled = root.querySelector('.upd-wrap')?.getAttribute('data-attempt') === String(u.n);
  const cls = `overlay upd-wrap${settled ? ' settled' : ''}${u.s === 'checking' ? ' chk' : ''}`;
  root.innerHTML =
    `<div class="${cls}" data-attempt="${u.n}"><div class="sheet upd-sheet" role="dialog" aria-modal="true" aria-labelledby="upd-h" tabindex="-1">` +
    `<img class="upd-logo" src="/cards/logo.webp" alt="">` +
    `<h2 id="upd-h">${esc(head)}</h2>` +
    (line ? `<p class="muted">${esc(line)}</p>` : '') +
    noteLines(u) +
    (u.s === 'working' ? bar(u) : '') +
    (acts ? `<div class="upd-acts">${acts}</div>` : '') +
    `</div></div>`;
  const first = /** @type {HTMLElement|null} */ (root.querySelector('button.primary') || root.querySelector('.upd-sheet'));
  focusWhenShown(first);
}

// Download progress changes only the bar and its line, never the whole screen.
function progress() {
  const u = S.appUpdate;
  const root = updRoot();
  if (!u || !root) return;
  const b = root.querySelector('.upd-bar');
  const msg = root.querySelector('#upd-msg');
  if (!b || !msg) return;
  const known = typeof u.pct === 'number';
  b.classList.toggle('ind', !known);
  if (known) b.setAttribute('aria-valuenow', String(u.pct));
  else b.removeAttribute('aria-valuenow');
  const i = /** @type {HTMLElement|null} */ (b.querySelector('i'));
  // the fill's scale is the sheet's: an inline transform would beat the sliding block
  if (i) i.style.setProperty('--p', String(known ? Number(u.pct) / 100 : 0));
  msg.textContent = statusLine(u);
}

// ── Start-up ───────────────────────────────────────────────────────────────

let started = false;

/**
 * Once, after the roots are mounted and before the boot: the close hook on
 * the page's global object and, in the desktop program, the launch-time
 * update attempt. The layers' controls are named actions (ACTS).
 */
export function startDesktop() {
  if (started) return;
  started = true;
  const g = /** @type {any} */ (globalThis);
  IN_APP = Boolean(g.__TARN_APP) && Boolean(g[BRIDGE_GLOBAL]);
  g.__tarnClose = tarnClose;
  if (IN_APP) runUpdate(false);
}

/** Named actions of the drawn screens. */
export const ACTS = {
  quitAsk: () => tarnClose(true),
  // the quit question's buttons: `data-quit` go quits, stay keeps the game
  quit: (el) => {
    if (el.dataset.quit === 'go') nav.quit();
    else closeSheet();
  },
  quitStay: () => closeSheet(),
  // the update screen's buttons: retry keeps a forced attempt forced; quit is the close hook
  upd: (el) => {
    const what = el.dataset.upd;
    if (what === 'retry') runUpdate(Boolean(S.appUpdate?.forced));
    else if (what === 'quit') tarnClose();
  },
};
