// The small message surfaces and the table's clocks: deadline bars, away
// clocks and the matchmaking line tick on their own; the turn banner, the
// single toast, the stacked notes and the red alert live under <body>, outside
// #app, so redraws of the table never drop or replay them.
import { S, t, esc, own, fxOn, drawnText, nameText, escNames } from './core.js';
import { rootOnUse } from './roots.js';
import { inFrame } from './frames.js';
import { sfx } from './sound.js';
import * as FX from '../fx-settings.js';
import { CARDS } from '../game/engine.js';
import { cardName } from '../i18n.js';

export const TICK_MS = 250;
export const AWAY_TICK_MS = 1000;
export const BANNER_MS = 1500;
export const TOAST_MS = 2600;
export const NOTE_MS = 4000;
export const NOTE_OUT_MS = 300;
export const ALERT_MS = 2600;
export const UPDATE_BLOCK_MS = 600000; // new games stay refused this long after the announced time

const PROMPT_MS = 15000;
const NOPE_MS = 5000;
const TURN_MS = 60000;
const VOTE_MS = 15000; // a matched room's deck vote, when the state names no span
const LOW_MS = 10000;

// ── Clocks ─────────────────────────────────────────────────────────────────

/** The time left until epoch ms `until` as m:ss, seconds rounded up, never below 0:00. */
export function clock(until, now = Date.now()) {
  const ms = Number(until) - now;
  const s = Number.isFinite(ms) && ms > 0 ? Math.ceil(ms / 1000) : 0;
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/** The full length of the running bar: the state's `span`, else by what runs. */
export function fullLength(m = S.msg) {
  if (typeof m?.span === 'number' && m.span > 0) return m.span;
  const pending = m?.game?.pending;
  if (pending?.me) {
    const mine = m.game.me;
    return pending.nope && pending.to !== mine ? NOPE_MS : PROMPT_MS;
  }
  if (m?.game == null && m?.match?.vote != null) return VOTE_MS;
  return TURN_MS;
}

/** One bar's look: the seconds text, the fill and whether it runs low. */
export function barState(deadline, full, now = Date.now()) {
  const left = Math.max(0, Number(deadline) - now) || 0;
  return {
    text: Math.ceil(left / 1000) + 's',
    p: Math.min(1, left / full),
    low: left < Math.min(LOW_MS, full / 2),
  };
}

/** What the 250 ms tick moves in #app: the matchmaking line and every deadline bar. */
function barsIn(app) {
  return app.querySelector('[data-deadline]') != null || (S.queue != null && app.querySelector('[data-until]') != null);
}

/** The 250 ms tick: the matchmaking line and every deadline bar in #app. */
export function tickTimers(doc = document) {
  const app = doc.getElementById('app');
  if (!app) return;
  if (S.queue) {
    const line = app.querySelector('[data-until]');
    const until = line?.getAttribute('data-until');
    if (line && until) line.textContent = t('queueBots', clock(Number(until)));
  }
  const full = fullLength();
  for (const el of app.querySelectorAll('[data-deadline]')) {
    const b = barState(Number(el.getAttribute('data-deadline')), full);
    const sec = el.querySelector('b');
    if (sec && sec.textContent !== b.text) sec.textContent = b.text;
    /** @type {HTMLElement} */ (el).style.setProperty('--p', String(b.p));
    el.classList.toggle('low', b.low);
  }
  planTicks(doc);
}

/** The 1000 ms tick: every away clock in #app. */
export function tickAway(doc = document) {
  const app = doc.getElementById('app');
  if (!app) return;
  for (const b of app.querySelectorAll('[data-back] b')) {
    const text = clock(Number(b.parentElement?.getAttribute('data-back')));
    if (b.textContent !== text) b.textContent = text;
  }
  planTicks(doc);
}

let ticking = false;
// @view the ticks that move what is drawn: each drawing starts or stops them (planTicks)
let barTimer = null;
// @view
let awayTimer = null;

/**
 * Keeps each tick running while #app shows something it moves and the page is
 * in view, and stops it otherwise, so an idle menu is not woken four times a
 * second for nothing. Only drawing puts bars and clocks into #app, and every
 * drawing ends with `tickTimers` (render's AFTER), which starts them again.
 */
function planTicks(doc = document) {
  if (!ticking) return;
  const app = doc.getElementById('app');
  const seen = app != null && doc.visibilityState !== 'hidden';
  const bars = seen && barsIn(app);
  const away = seen && app.querySelector('[data-back]') != null;
  if (bars && barTimer == null) barTimer = setInterval(() => tickTimers(), TICK_MS);
  if (!bars && barTimer != null) {
    clearInterval(barTimer);
    barTimer = null;
  }
  if (away && awayTimer == null) awayTimer = setInterval(() => tickAway(), AWAY_TICK_MS);
  if (!away && awayTimer != null) {
    clearInterval(awayTimer);
    awayTimer = null;
  }
}

/** The two ticks, for the life of the page (app.js): each runs while it has something to move. */
export function startTimers() {
  if (ticking) return;
  ticking = true;
  // back in view, the bars and clocks catch up at once
  document.addEventListener('visibilitychange', () => {
    tickTimers();
    tickAway();
  });
  tickTimers();
  tickAway();
}

// ── Turn banner ────────────────────────────────────────────────────────────

let bannerTimer = null;

/**
 * Your turn begins: where the window shows none of your controls (a phone
 * held sideways, a table of many seats that scrolls), the page brings your
 * area into view, the whole of it when it fits, else its foot with Draw and
 * End turn. Nothing moves under an open window. Returns how far the page moved.
 */
function bringYourArea() {
  const doc = document;
  if (doc.documentElement.classList.contains('has-overlay')) return 0;
  const area = doc.querySelector('#app section.mine');
  const acts = area?.querySelector('.actions');
  if (!area || !acts) return 0;
  const a = acts.getBoundingClientRect();
  if (a.top >= 0 && a.bottom <= innerHeight) return 0;
  const m = area.getBoundingClientRect();
  const want = m.height <= innerHeight ? (m.top < 0 ? m.top : m.bottom - innerHeight) : a.bottom - innerHeight;
  const page = doc.scrollingElement;
  if (!page) return 0;
  const to = Math.min(Math.max(page.scrollTop + want, 0), page.scrollHeight - innerHeight);
  const moved = to - page.scrollTop;
  if (moved) globalThis.scrollTo({ top: to, behavior: fxOn() ? 'smooth' : 'instant' });
  return moved;
}

export function turnBanner(text, mine) {
  const made = !document.getElementById('turnbar');
  const bar = rootOnUse('turnbar');
  bar.setAttribute('aria-hidden', 'true');
  bar.innerHTML = escNames(text);
  bar.className = mine ? 'is-you' : '';
  // the show transition starts from the hidden look: a bar made now takes it
  // from the sheet's starting style; for one already styled a style pass is
  // forced only when no frame has drawn that look yet (a banner following one)
  if (!made && drawnHidden !== bar) void getComputedStyle(bar).opacity;
  bar.classList.add('show');
  drawnHidden = null;
  placeBanner(bar, mine);
  if (fxOn() && !FX.settings.lite && typeof bar.animate === 'function') {
    const pace = FX.settings.pace > 0 ? FX.settings.pace : 1;
    bar.animate(
      [
        { scale: '0.6 0.7' },
        { scale: '1.1 0.92', offset: 0.4 },
        { scale: '0.97 1.04', offset: 0.7 },
        { scale: '1 1' },
      ],
      { duration: 400 / pace, easing: 'ease-out' },
    );
  }
  clearTimeout(bannerTimer);
  bannerTimer = setTimeout(() => unshow(bar), BANNER_MS);
}

/** @view @type {{bar: HTMLElement, mine: boolean} | null} the banner waiting for its place in the frame being made */
let placing = null;

/**
 * Puts the banner over the middle of the table, and brings your area into
 * view on your turn, in the frame being made: the table's boxes are known
 * once it is laid out, which that frame does anyway; asked right after a
 * redraw, they made the browser lay the whole table out in the redraw's task.
 * Nothing is drawn in between, so the banner shows where it always did.
 */
function placeBanner(bar, mine) {
  if (placing) {
    placing.mine ||= mine;
    return;
  }
  placing = { bar, mine };
  const at = () => {
    const p = placing;
    placing = null;
    const center = document.querySelector('.center');
    const box = center?.getBoundingClientRect();
    // measured before the page moves: a smooth scroll has not begun yet
    const moved = p?.mine ? bringYourArea() : 0;
    if (p && box) {
      p.bar.style.left = box.left + box.width / 2 + 'px';
      p.bar.style.top = box.top - moved + box.height / 2 + 'px';
    }
  };
  inFrame(at);
}

// @view the banner as a frame last drew it hidden: showing it again then forces no style pass
let drawnHidden = null;

function unshow(bar) {
  bar.classList.remove('show');
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => (drawnHidden = bar.classList.contains('show') ? null : bar));
}

/** Hides the banner at once (a new batch starts). */
export function hideBanner() {
  clearTimeout(bannerTimer);
  bannerTimer = null;
  const bar = document.getElementById('turnbar');
  if (bar) unshow(bar);
}

// ── Toast and notes ────────────────────────────────────────────────────────

let toastTimer = null;

/** The single toast: a newer one replaces the text and restarts the time. */
export function toast(text) {
  const el = rootOnUse('toast');
  el.setAttribute('role', 'status');
  // a server's or the lesson's words come as they are, without the Thai pass
  el.innerHTML = escNames(drawnText(text));
  el.className = 'show';
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => (el.className = ''), TOAST_MS);
}

/** A note dropped in at the top; notes stack and leave one by one. */
export function note(text, tone = 'good') {
  const box = rootOnUse('notes');
  const el = document.createElement('div');
  el.className = 'note ' + (tone === 'bad' ? 'bad' : 'good');
  el.setAttribute('role', 'status');
  el.innerHTML = escNames(drawnText(text));
  box.appendChild(el);
  setTimeout(() => {
    el.classList.add('out');
    setTimeout(() => el.remove(), NOTE_OUT_MS);
  }, NOTE_MS);
  return el;
}

/** Removes every note at once (a coupon's answer lists its rewards afresh). */
export function clearNotes() {
  const box = document.getElementById('notes');
  if (box) box.replaceChildren();
}

// ── The update block ───────────────────────────────────────────────────────

/** New games are refused from the announced update until ten minutes after it. */
export function updating(now = Date.now()) {
  return typeof S.updateAt === 'number' && now < S.updateAt + UPDATE_BLOCK_MS;
}

export function updateBlocked() {
  note(t('updateBlocked'), 'bad');
}

// ── The red alert ──────────────────────────────────────────────────────────

const offensive = (k) => own(CARDS, k)?.type === 'off';

/** The alert text for batch `fresh` on view `g`, or null when there is none. */
export function alertText(g, fresh, nameOf = (p) => nameText(S.msg?.table?.[p]?.name ?? '?')) {
  const me = g?.me;
  const A = t('hitBy') ?? {};
  const e = (fresh || []).find(
    (x) =>
      (x.k === 'play' && x.to === me && x.p !== me && offensive(x.card)) ||
      (x.k === 'meteorRandom' && x.p === me) ||
      (x.k === 'moonfall' && x.p === me && x.card != null) ||
      (x.k === 'eventHit' && x.event === 'meteorveil' && x.p === me) ||
      (x.k === 'sniped' && x.from === me) ||
      (x.k === 'dmg' && x.p === me),
  );
  if (!e) {
    const pd = g?.pending;
    return pd?.me && !pd.pick && !pd.shed ? t('incoming') : null;
  }
  const card = (k) => cardName(k);
  switch (e.k) {
    case 'play':
      return t('attacked', nameOf(e.p), card(e.card));
    case 'meteorRandom':
      return A.meteor;
    case 'eventHit':
      return A.veil;
    case 'moonfall':
      return A.moonfall(card(e.card));
    case 'sniped':
      return A.sniped(nameOf(e.p), card(e.card));
    default:
      return A.dmg(e.n);
  }
}

// The target sight: a circle, a dot and four ticks.
const SIGHT =
  '<svg class="alert-sight" width="18" height="18" viewBox="0 0 24 24" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="2">' +
  '<circle cx="12" cy="12" r="7"/><circle cx="12" cy="12" r="1.5" fill="currentColor"/>' +
  '<path d="M12 1v4M12 19v4M1 12h4M19 12h4"/></svg>';

let alertTimer = null;

/** After the state queue closed an inspect view: the red alert when something hit this seat. */
export function interrupted(g, fresh) {
  const text = alertText(g, fresh);
  if (!text) return;
  document.getElementById('alert')?.remove();
  const el = rootOnUse('alert');
  el.setAttribute('role', 'alert');
  el.innerHTML = `<div class="alert-pill">${SIGHT}<span>${escNames(text)}</span></div>`;
  const root = document.documentElement;
  root.classList.add('alerted');
  try {
    sfx.alert();
  } catch {}
  clearTimeout(alertTimer);
  alertTimer = setTimeout(() => {
    el.remove();
    root.classList.remove('alerted');
  }, ALERT_MS);
}
