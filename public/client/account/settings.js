// The Settings sheet (volumes, effects level, shake, language, coupons,
// support, install, the handbook and the legal links), coupon redemption,
// the crystals that fly into the balance, and the web build's service worker
// and install offer. The sheet lives in #settings, outside #app: the table is
// rebuilt on every update, which would drop a slider mid-drag.
import { S, t, tl, esc, own, store, applyFx, fxOn, IS_APP, drawnText } from '../core.js';
import { plainText } from '../thai.js';
import { hooks } from '../hooks.js';
import { ROOTS } from '../roots.js';
import { toast, note, clearNotes } from '../notices.js';
import { redeem } from '../api.js';
import { syncMusic, setMusicVolume, setMuted } from '../music.js';
import { sfx } from '../sound.js';
import { langToggle, go } from '../routes.js';
import { handbook, bookZoom } from '../pieces/handbook.js';
import { part } from '../parts.js';
import { cardName } from '../../i18n.js';
import { LEGAL, SUPPORT } from '../../legal.js';
import { CARDS } from '../../game/engine.js';
import { COSMETICS } from '../../game/cosmetics.js';

export const VOL_STEP = 5;
export const NOTE_GAP_MS = 350;
export const COUPON_MAX = 32;

const crystalImg = (cls = 'ico crystal') => `<img class="${cls}" src="/currency/crystal.webp" alt="" aria-hidden="true">`;

// ── The sheet ──────────────────────────────────────────────────────────────

function slider(kind, label, value) {
  return (
    `<div class="set-row"><span>${esc(label)}</span><span class="set-slider">` +
    `<input type="range" min="0" max="100" step="${VOL_STEP}" value="${value}" data-vol="${kind}" aria-label="${esc(plainText(label))}">` +
    `<output>${value}%</output></span></div>`
  );
}

function fxRow() {
  const names = t('fxLevels') ?? {};
  const b = (l) =>
    `<button class="${S.fxLevel === l ? 'on' : ''}" data-act="fxLevel" data-level="${l}" aria-pressed="${S.fxLevel === l}">` +
    `${esc(own(names, l) ?? l)}</button>`;
  return `<div class="set-row"><span>${esc(t('setFx'))}</span><span class="fx-levels lang" role="group" aria-label="${esc(tl('setFx'))}">${b('off')}${b('potato')}${b('performance')}</span></div>`;
}

function shakeRow() {
  const allowed = S.fxLevel === 'performance';
  const on = allowed && S.shakeOn;
  return (
    `<div class="set-row${allowed ? '' : ' off'}"><span>${esc(t('setShake'))}</span>` +
    `<button class="set-switch${on ? ' on' : ''}" role="switch" data-act="shake" aria-checked="${on}" aria-label="${esc(tl('setShake'))}"${allowed ? '' : ' disabled'}><i></i></button></div>`
  );
}

/** The coupon row: a form for an account, else a plain line. */
export function couponRow() {
  if (!S.me) {
    return `<div class="set-row coupon-guest"><span>${esc(t('coupon'))}</span><span class="muted">${esc(t('couponSignIn'))}</span></div>`;
  }
  const c = S.coupon ?? { code: '' };
  const busy = Boolean(c.busy);
  return (
    `<form class="coupon-row set-row" data-coupon>` +
    `<label for="coupon">${esc(t('coupon'))}</label>` +
    `<input id="coupon" class="coupon-field" maxlength="${COUPON_MAX}" autocomplete="off" spellcheck="false" autocapitalize="characters"` +
    ` placeholder="${esc(tl('couponPlaceholder'))}" value="${esc(c.code)}">` +
    `<button class="btn" type="submit"${busy ? ' disabled' : ''}>${esc(t(busy ? 'redeeming' : 'redeem'))}</button></form>`
  );
}

function linkRow(act, label, extra = '') {
  return `<button class="set-link" data-act="${act}"${extra}><span>${label}</span><span class="chev">›</span></button>`;
}

function standalone() {
  try {
    return globalThis.matchMedia('(display-mode: standalone)').matches;
  } catch {
    return false;
  }
}

function legalLinks() {
  const table = drawnText(own(LEGAL, S.lang) ?? LEGAL.en);
  const a = (p) => `<button data-act="legalOpen" data-page="${p}">${esc(table[p]?.title ?? t(p))}</button>`;
  return `<div class="set-legal">${a('privacy')}${a('terms')}</div>`;
}

/** The sheet's HTML (not the handbook). */
export function settingsSheet(settled = false) {
  const rows = [
    slider('music', t('setMusic'), S.musicVol),
    slider('sfx', t('setSfx'), S.sfxVol),
    fxRow(),
    shakeRow(),
    `<div class="set-row"><span>${esc(t('setLang'))}</span>${langToggle()}</div>`,
    couponRow(),
  ];
  if (SUPPORT) rows.push(linkRow('support', `<span class="support-label"><span class="heart">♥</span> ${esc(t('supportCreator'))}</span>`));
  if (!IS_APP && !standalone()) rows.push(linkRow('install', esc(t('installApp'))));
  rows.push(linkRow('bookOpen', esc(t('howTo'))));
  rows.push(legalLinks());
  rows.push(`<button class="btn set-close" data-act="settingsClose">${esc(t('close'))}</button>`);
  return (
    `<div class="overlay${settled ? ' settled' : ''}" data-act="settingsClose">` +
    `<div class="sheet set-sheet" role="dialog" aria-label="${esc(tl('settings'))}" data-act="stay">` +
    `<h2>${esc(t('settings'))}</h2>${rows.join('')}</div></div>`
  );
}

/** Draws the sheet (or the handbook) into #settings, or empties it when closed. */
export function renderSettings() {
  const root = ROOTS.settings;
  if (!root) return;
  if (!S.settingsOpen) {
    root.innerHTML = '';
    return;
  }
  // a redraw does not replay the entrance
  const settled = root.firstElementChild != null;
  if (S.bookOpen) {
    let html = handbook();
    if (settled) html = html.replace('<div class="overlay"', '<div class="overlay settled"');
    root.innerHTML = html;
    return;
  }
  root.innerHTML = settingsSheet(settled);
}

// ── Sliders and the coupon field ───────────────────────────────────────────

/** A slider's value as a stored volume: a whole number 0..100 on the step. */
export function volumeOf(v) {
  const n = Math.round(Number(v) / VOL_STEP) * VOL_STEP;
  return Number.isFinite(n) ? Math.max(0, Math.min(100, n)) : 100;
}

function onSliderInput(el) {
  const v = volumeOf(el.value);
  const out = el.parentElement?.querySelector('output');
  if (out) out.textContent = v + '%';
  if (el.dataset.vol === 'music') {
    S.musicVol = v;
    store.set('musicVol', String(v));
    setMusicVolume();
  } else {
    S.sfxVol = v;
    store.set('sfxVol', String(v));
    sfx.volume();
  }
  // turning a volume up means the player wants to hear it
  if (S.muted && v > 0) {
    setMuted(false);
    hooks.render();
  }
  syncMusic();
}

function onInput(e) {
  const el = /** @type {HTMLInputElement} */ (e.target);
  if (el?.dataset?.vol) onSliderInput(el);
  else if (el?.id === 'coupon') S.coupon = { ...(S.coupon ?? {}), code: el.value };
}

function onChange(e) {
  const el = /** @type {HTMLInputElement} */ (e.target);
  if (el?.dataset?.vol === 'sfx') sfx.play();
}

function onSubmit(e) {
  const form = e.target;
  if (!(form instanceof HTMLFormElement) || !form.hasAttribute('data-coupon')) return;
  e.preventDefault();
  redeemCoupon();
}

// ── Coupons ────────────────────────────────────────────────────────────────

/** The kind's name and the item's name of a redeemed item, or null for an unknown one. */
function rewardOf(id) {
  if (Object.hasOwn(CARDS, id)) return [t('kindName')?.card ?? 'card', cardName(id)];
  const it = own(COSMETICS, id);
  if (!it) return null;
  return [own(t('kindName') ?? {}, it.type) ?? it.type, drawnText(own(it.name, S.lang) ?? it.name.en)];
}

let noteTimers = [];

/** The coupon form's submit: redeems the typed code and shows what it gave. */
export async function redeemCoupon() {
  const code = String(S.coupon?.code ?? '');
  if (!S.me || S.coupon?.busy || !code.trim()) return;
  const was = Number(S.me?.coins) || 0;
  S.coupon = { code, busy: true };
  renderSettings();
  const ans = await redeem(code.trim());
  S.coupon = { code, busy: false };
  for (const id of noteTimers) clearTimeout(id);
  noteTimers = [];
  clearNotes();
  if (ans.error) {
    const errs = t('couponErr') ?? {};
    note(own(errs, ans.error) ?? t('accountDown'), 'bad');
    renderSettings();
    const field = /** @type {HTMLInputElement|null} */ (ROOTS.settings?.querySelector('#coupon'));
    field?.focus();
    field?.select();
    return;
  }
  const field = ROOTS.settings?.querySelector('#coupon');
  const r = field?.getBoundingClientRect();
  const from = r ? { left: r.left, top: r.top, width: r.width, height: r.height } : null;
  // redeem() made the answer the account (e-mail kept)
  const now = Number(S.me?.coins) || 0;
  S.coupon = { code: '' };
  const got = ans.redeemed ?? {};
  const texts = [];
  if (typeof got.crystals === 'number' && got.crystals > 0) texts.push(t('gotCrystals', got.crystals));
  for (const id of Array.isArray(got.items) ? got.items : []) {
    const rw = typeof id === 'string' ? rewardOf(id) : null;
    if (rw) texts.push(t('gotItem', rw[0], rw[1]));
  }
  S.settingsOpen = false;
  S.bookOpen = false;
  renderSettings();
  hooks.render();
  if (typeof got.crystals === 'number' && got.crystals > 0) flyCrystals(from, was, now);
  // after the redraws, and each from the one before: never closer than the gap
  const next = (i) => {
    if (i >= texts.length) return;
    note(texts[i], 'good');
    noteTimers.push(setTimeout(() => next(i + 1), NOTE_GAP_MS));
  };
  next(0);
}

// ── Crystal fly-in ─────────────────────────────────────────────────────────

/** The first balance pill that can really be seen, or null. */
function visiblePill(doc) {
  for (const el of doc.querySelectorAll('.coins-pill')) {
    const r = el.getBoundingClientRect();
    if (!r.width) continue;
    const at = doc.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    if (at && el.contains(at)) return el;
  }
  return null;
}

/** Replaces the digits of the pill's first text piece with a digit. */
function showAmount(pill, n) {
  const walker = pill.ownerDocument.createTreeWalker(pill, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (/\d/.test(node.nodeValue ?? '')) {
      node.nodeValue = (node.nodeValue ?? '').replace(/[\d,.]+/, String(n));
      return;
    }
  }
}

/** How many gems fly for a gain. */
export function gemCount(was, now) {
  return Math.min(18, Math.max(8, Math.round((now - was) / 50)));
}

const rand = (a, b) => a + Math.random() * (b - a);

/**
 * Crystals burst from `from` (a screen rectangle, or the middle of the
 * screen) and fly into the balance, which counts up from `was` to `now`.
 * Never blocks anything: the account already holds the new balance.
 */
export function flyCrystals(from, was, now, doc = document) {
  let pill = visiblePill(doc);
  let temp = null;
  if (!pill) {
    temp = doc.createElement('div');
    temp.className = 'pill coins-pill fly-balance';
    temp.innerHTML = `${crystalImg('')}<span>${Number(was) || 0}</span>`;
    doc.body.appendChild(temp);
    pill = temp;
  }
  const target = pill;
  showAmount(target, was);
  sfx.crystalBurst();
  const end = () => {
    showAmount(target, now);
    if (temp) {
      temp.classList.add('out');
      setTimeout(() => temp.remove(), 400);
    }
  };
  if (!fxOn()) {
    showAmount(target, now);
    setTimeout(() => sfx.crystalDone(), 300);
    setTimeout(end, 900);
    return;
  }
  const count = gemCount(was, now);
  const w = globalThis.innerWidth;
  const h = globalThis.innerHeight;
  const sx = from ? from.left + from.width / 2 : w / 2;
  const sy = from ? from.top + from.height / 2 : h / 2;
  const pr = target.getBoundingClientRect();
  const ex = pr.left + 14;
  const ey = pr.top + pr.height / 2;
  const flash = doc.createElement('div');
  flash.className = 'fly-flash';
  flash.style.left = sx + 'px';
  flash.style.top = sy + 'px';
  doc.body.appendChild(flash);
  flash
    .animate([{ transform: 'translate(-50%, -50%) scale(1)', opacity: 0.9 }, { transform: 'translate(-50%, -50%) scale(16)', opacity: 0 }], {
      duration: 450,
      easing: 'ease-out',
    })
    .finished.catch(() => {})
    .then(() => flash.remove());
  let landed = 0;
  for (let i = 0; i < count; i++) {
    const gem = doc.createElement('img');
    gem.className = 'fly-crystal';
    gem.src = '/currency/crystal.webp';
    gem.alt = '';
    gem.style.left = sx - 13 + 'px';
    gem.style.top = sy - 13 + 'px';
    doc.body.appendChild(gem);
    const a = rand(0, Math.PI * 2);
    const dist = rand(60, 140);
    const size = rand(0.8, 1.4);
    const spin = rand(-60, 60);
    const bx = Math.cos(a) * dist;
    const by = Math.sin(a) * dist * 0.75;
    const waitMs = rand(0, 180);
    const total = 380 + 160 + waitMs + 600;
    const tx = ex - sx;
    const ty = ey - sy;
    const anim = gem.animate(
      [
        { transform: 'translate(0px, 0px) scale(0.2) rotate(0deg)', opacity: 0, offset: 0 },
        { transform: `translate(${bx}px, ${by}px) scale(${size}) rotate(${spin}deg)`, opacity: 1, offset: 380 / total },
        { transform: `translate(${bx}px, ${by + 4}px) scale(${size}) rotate(${spin * 1.2}deg)`, opacity: 1, offset: (540 + waitMs) / total },
        { transform: `translate(${tx}px, ${ty}px) scale(0.45) rotate(${spin * 2}deg)`, opacity: 1, offset: 1 },
      ],
      { duration: total, easing: 'cubic-bezier(.3,.6,.4,1)', fill: 'both' },
    );
    anim.finished
      .catch(() => {})
      .then(() => {
        gem.remove();
        landed += 1;
        sfx.crystalLand();
        showAmount(target, Math.round(was + ((now - was) * landed) / count));
        target.animate([{ transform: 'scale(1)' }, { transform: 'scale(1.15)' }, { transform: 'scale(1)' }], { duration: 200 });
        if (landed === count) {
          sfx.crystalDone();
          if (temp) setTimeout(end, 700);
          else end();
        }
      });
  }
}

// ── Web build: the install offer ───────────────────────────────────────────

let watching = false;

/** The sheet's own listeners and the install offer, for the life of the page (app.js). */
export function startSettings() {
  if (watching) return;
  watching = true;
  const root = ROOTS.settings;
  if (root) {
    root.addEventListener('input', onInput);
    root.addEventListener('change', onChange);
    root.addEventListener('submit', onSubmit);
  }
  if (IS_APP) return;
  globalThis.addEventListener?.('beforeinstallprompt', (e) => {
    e.preventDefault();
    S.installPrompt = e;
    renderSettings();
  });
  globalThis.addEventListener?.('appinstalled', () => {
    S.installPrompt = null;
    renderSettings();
  });
}

// ── Actions ────────────────────────────────────────────────────────────────

/** Closes the sheet and the handbook; the caller redraws. */
export function closeSettings() {
  S.settingsOpen = false;
  S.bookOpen = false;
}

/** @type {Object<string, (el: HTMLElement, e: Event) => any>} */
export const ACTS = {
  settings: () => {
    S.settingsOpen = true;
    S.bookOpen = false;
    renderSettings();
  },
  settingsClose: () => {
    S.settingsOpen = false;
    S.bookOpen = false;
    renderSettings();
  },
  fxLevel: (el) => {
    const l = el.dataset.level;
    if (l !== 'off' && l !== 'potato' && l !== 'performance') return;
    S.fxLevel = l;
    store.set('fxLevel', l);
    applyFx();
    renderSettings();
  },
  shake: () => {
    S.shakeOn = !S.shakeOn;
    store.set('shake', S.shakeOn ? 'on' : 'off');
    applyFx();
    renderSettings();
  },
  lang: (el) => {
    const l = el.dataset.l;
    if (l !== 'en' && l !== 'th') return;
    S.lang = l;
    store.set('lang', l);
    globalThis.document.documentElement.lang = l;
    hooks.render();
    renderSettings();
    part('tutorial')?.renderTut();
  },
  install: async () => {
    const p = S.installPrompt;
    if (!p) {
      toast(t('installHow'));
      return;
    }
    S.installPrompt = null;
    try {
      p.prompt();
      await p.userChoice;
    } catch {}
    renderSettings();
  },
  bookOpen: () => {
    S.settingsOpen = true;
    S.bookOpen = true;
    renderSettings();
  },
  bookClose: () => {
    S.bookOpen = false;
    renderSettings();
  },
  bookZoom: (el) => {
    const k = el.dataset.key;
    if (!k) return;
    ROOTS.settings?.querySelector('.book-zoom')?.remove();
    const box = globalThis.document.createElement('div');
    box.innerHTML = bookZoom(k);
    const layer = box.firstElementChild;
    if (layer) ROOTS.settings?.appendChild(layer);
  },
  legalOpen: (el) => {
    const p = el.dataset.page;
    if (p !== 'privacy' && p !== 'terms') return;
    S.settingsOpen = false;
    S.bookOpen = false;
    renderSettings();
    go(p);
  },
};
