// The signed-in player's own Profile page (`/profile`): who they are, their
// record, the showcase shelf and the achievements, with sign-out and the
// delete box; and the showcase picker drawn over it. The picker changes in
// place while picking (no redraw, no scroll jump); the showcase itself
// changes only once the server has it.
import { S, t, tl, esc, nameHtml, own } from '../core.js';
import { plainText } from '../thai.js';
import { clearView } from '../view.js';
import { hooks } from '../hooks.js';
import { toast } from '../notices.js';
import { signOut } from '../auth.js';
import { avatar, icon, crystal } from '../faces.js';
import { go, pageHead } from '../routes.js';
import { cardFace, showcaseOf } from '../pieces/cards.js';
import { saveEquip } from './inventory.js';
import { cardName } from '../../i18n.js';
import { CARDS } from '../../game/engine.js';
import { PAID_CARDS } from '../../game/achievements.js';
import { SHOWCASE_SIZE } from '../../game/cosmetics.js';
import { achievements } from './questspage.js';
import { achPic } from '../pieces/awardart.js';
import { accountName, deleteAccount, askDelete, dropProfileEdit } from './profile.js';
import { statTile, winRate, SLOTS_MAX } from '../pieces/playercard.js';
import { settledIf } from '../roots.js';


/** The picker's filters, in pill order, with their labels. */
export const SHOWCASE_TABS = ['all', 'bought', 'off', 'def', 'util'];
const TAB_LABEL = { all: 'deckAll', bought: 'boughtTab', off: 'howOff', def: 'howDef', util: 'howUtil' };

const owns = (k) => Array.isArray(S.me?.owned) && S.me.owned.includes(k);
const isPaid = (k) => Boolean(own(CARDS, k)?.paid);
const count = (v) => (Number.isFinite(Number(v)) && Number(v) > 0 ? Math.floor(Number(v)) : 0);

function providerName(p) {
  return p === 'discord' ? 'Discord' : 'Google';
}

// ── The page ───────────────────────────────────────────────────────────────

function youPanel(me) {
  const name = accountName();
  const eq = typeof me.equipped?.avatar === 'string' ? me.equipped.avatar : undefined;
  const provider = S.provider ?? null;
  const rows = [`<li><span>${esc(t('coins'))}</span><b class="coin">${crystal()} ${count(me.coins)}</b></li>`];
  if (typeof me.email === 'string' && me.email) {
    const who = (provider ? `${providerName(provider)} · ` : '') + t('onlyYou');
    rows.push(`<li><span>${esc(t('emailLabel'))}</span><b>${esc(me.email)}<small>${esc(who)}</small></b></li>`);
  } else if (provider) {
    rows.push(`<li><span>${esc(t('signedInWith'))}</span><b>${esc(providerName(provider))}</b></li>`);
  }
  const edit = esc(tl('editName'));
  const deleting = S.profileEdit?.deleting
    ? '<form class="delete-box" data-form="delete">' +
      `<p class="danger-text small">${esc(t('deleteWarn'))}</p>` +
      `<input id="deleteword" name="deleteword" autocomplete="off" autocapitalize="characters" spellcheck="false" aria-label="${esc(tl('deleteAccount'))}" placeholder="DELETE">` +
      `<button class="btn danger" type="submit">${esc(t('deleteConfirm'))}</button></form>`
    : '';
  return (
    '<section class="profile-panel profile-me">' +
    `<div class="profile-pic">${avatar(name, 112, eq)}` +
    `<button class="pic-edit" data-act="avatarOpen" title="${edit}" aria-label="${edit}"><img src="/ui/icons/pencil.webp" alt=""></button></div>` +
    `<div class="me-text"><h3 class="me-name">${nameHtml(name)}</h3><ul class="me-info">${rows.join('')}</ul></div>` +
    '<div class="profile-actions">' +
    `<button class="btn ghost" data-act="signOut">${esc(t('signOut'))}</button>` +
    `<button class="btn ghost danger-text" data-act="deleteAsk">${esc(t('deleteAccount'))}</button></div>` +
    deleting +
    '</section>'
  );
}

function recordPanel(me) {
  const rate = winRate(me.games, me.wins);
  const slots = Math.min(SLOTS_MAX, count(me.slots));
  return (
    '<section class="profile-panel profile-record">' +
    `<div class="profile-panel-head"><h3>${esc(t('statsHead'))}</h3></div>` +
    '<ul class="stats">' +
    statTile(t('statGames'), count(me.games)) +
    statTile(t('statWins'), count(me.wins)) +
    statTile(t('statRate'), `${rate}%`, rate / 100) +
    statTile(t('statEarned'), count(me.earned)) +
    '</ul>' +
    `<div class="slots-row"><span>${esc(t('deckSlots'))}</span>` +
    `<span class="slots-bar" aria-hidden="true"><i style="--p:${slots / SLOTS_MAX}"></i></span>` +
    `<b>${slots} / ${SLOTS_MAX}</b>` +
    `<button class="btn small" data-act="panel" data-p="decks">${esc(t('decks'))}</button></div>` +
    '</section>'
  );
}

/** A showcase card on the shelf: it enlarges on a tap; a paid card glows. */
function shelfCard(k) {
  return (
    `<button class="sc-card${isPaid(k) ? ' paid' : ''}" data-act="zoom" data-key="${esc(k)}" title="${esc(cardName(k))}" aria-label="${esc(cardName(k))}">` +
    `${cardFace(k, 'small', true)}</button>`
  );
}

function showcasePanel(me) {
  const picks = showcaseOf(me).slice(0, SHOWCASE_SIZE);
  const bought = PAID_CARDS.filter(owns).length;
  const places = [];
  for (let i = 0; i < SHOWCASE_SIZE; i++) {
    places.push(
      i < picks.length
        ? shelfCard(picks[i])
        : `<button class="sc-empty" data-act="showcaseOpen" aria-label="${esc(tl('addCard'))}" title="${esc(tl('addCard'))}">+</button>`,
    );
  }
  return (
    '<section class="profile-panel profile-show">' +
    '<div class="profile-panel-head">' +
    `<h3>${esc(t('showcase'))} <small>${esc(t('ofCards', picks.length, SHOWCASE_SIZE))}</small></h3>` +
    '<div class="panel-tools">' +
    `<span class="owned-chip">${esc(t('boughtOf', bought, PAID_CARDS.length))}</span>` +
    `<button class="btn ghost small" data-act="panel" data-p="shop">${esc(t('goShop'))}</button>` +
    `<button class="btn small" data-act="showcaseOpen">${esc(t('editBtn'))}</button></div></div>` +
    `<div class="shelf"><div class="shelf-row">${places.join('')}</div></div>` +
    '</section>'
  );
}

function achPanel(me) {
  const rows = achievements(me);
  const done = rows.filter((a) => a.done).length;
  const badge = (a) =>
    `<span class="ach-badge${a.done ? ' on' : ''}" data-id="${esc(a.id)}" title="${esc(plainText(`${a.name}: ${a.how}`))}">` +
    `<img src="${achPic(a.id)}" alt=""><span>${esc(a.name)}</span></span>`;
  return (
    '<section class="profile-panel profile-ach">' +
    '<div class="profile-panel-head">' +
    `<h3>${esc(t('achievements'))} <small>${esc(t('ofCards', done, rows.length))}</small></h3>` +
    `<button class="btn ghost small" data-act="achOpen">${esc(t('seeAll', rows.length))}</button></div>` +
    `<div class="ach-badges">${rows.map(badge).join('')}</div>` +
    '</section>'
  );
}

/** The Profile page, with the showcase picker and an enlarged card over it when open. */
export function profileSheet() {
  const me = S.me;
  if (!me) return '';
  return (
    '<div class="overlay page-view"><div class="sheet profile-page">' +
    pageHead(t('profile'), '', ['profile']) +
    `<div class="profile-cols">${youPanel(me)}${recordPanel(me)}${showcasePanel(me)}${achPanel(me)}</div>` +
    '</div></div>' +
    (S.showcaseEdit ? showcasePicker() : '')
  );
}

// ── The showcase picker ────────────────────────────────────────────────────

/** Whether card `k` passes filter `tab`. */
export function inTab(k, tab) {
  const c = own(CARDS, k);
  if (!c) return false;
  if (tab === 'bought') return Boolean(c.paid);
  if (tab === 'off' || tab === 'def' || tab === 'util') return c.type === tab;
  return true;
}

/** The picker's numbered slots: a picked card taps out, an empty place shows "+". */
function slotsHtml(picks) {
  let out = '';
  for (let i = 0; i < SHOWCASE_SIZE; i++) {
    const k = picks[i];
    const face =
      k != null
        ? `<button class="sc-card${isPaid(k) ? ' paid' : ''}" data-act="showcasePick" data-key="${esc(k)}" title="${esc(cardName(k))}" aria-label="${esc(cardName(k))}">` +
          `${cardFace(k, 'small', true)}</button>`
        : '<span class="sc-empty" aria-hidden="true">+</span>';
    out += `<div class="sc-slot"><span class="sc-num">${i + 1}</span>${face}</div>`;
  }
  return out;
}

/** The pool under the filter: every card passing it; a paid card not owned is locked and leads to the shop. */
export function scPool(edit = S.showcaseEdit) {
  const tab = SHOWCASE_TABS.includes(edit?.tab) ? edit.tab : 'all';
  const picks = Array.isArray(edit?.picks) ? edit.picks : [];
  return Object.keys(CARDS)
    .filter((k) => inTab(k, tab))
    .map((k) => {
      const name = cardName(k);
      if (isPaid(k) && !owns(k)) {
        return (
          `<button class="sc-card locked" data-act="showcaseShop" data-key="${esc(k)}" title="${esc(tl('cardLocked', name))}" aria-label="${esc(tl('cardLocked', name))}">` +
          `${cardFace(k, 'small', true)}</button>`
        );
      }
      const on = picks.includes(k);
      return (
        `<button class="sc-card${on ? ' on' : ''}${isPaid(k) ? ' paid' : ''}" data-act="showcasePick" data-key="${esc(k)}"` +
        ` aria-pressed="${on}" title="${esc(name)}" aria-label="${esc(name)}">${cardFace(k, 'small', true)}</button>`
      );
    })
    .join('');
}

/** The picker over the Profile page. */
export function showcasePicker() {
  const edit = S.showcaseEdit;
  if (!edit) return '';
  const settled = settledIf('#app .sc-wrap');
  const tab = SHOWCASE_TABS.includes(edit.tab) ? edit.tab : 'all';
  const pills = SHOWCASE_TABS.map(
    (k) =>
      `<button class="${k === tab ? 'on' : ''}" data-act="showcaseTab" data-tab="${k}" aria-pressed="${k === tab}">${esc(t(TAB_LABEL[k]))}</button>`,
  ).join('');
  return (
    `<div class="overlay sc-wrap${settled}" data-act="showcaseClose">` +
    `<div class="sheet sc-picker" role="dialog" aria-label="${esc(tl('showcase'))}" data-act="stay">` +
    `<header class="profile-head"><h2>${esc(t('showcase'))}</h2>` +
    `<button class="icon" data-act="showcaseClose" aria-label="${esc(tl('close'))}">${icon('close')}</button></header>` +
    `<div class="sc-slots">${slotsHtml(edit.picks)}</div>` +
    `<nav class="sc-tabs" role="group">${pills}</nav>` +
    `<div class="sc-pool">${scPool(edit)}</div>` +
    '<div class="sc-foot">' +
    `<button class="btn ghost" data-act="showcaseClose">${esc(t('cancel'))}</button>` +
    `<button class="btn primary" data-act="showcaseSave">${esc(t('saveBtn'))}</button></div>` +
    '</div></div>'
  );
}

/** Brings the picker's slots and the pool's on-marks up to date in place. */
export function patchShowcase(doc = globalThis.document) {
  const edit = S.showcaseEdit;
  const sheet = doc?.querySelector('#app .sc-picker');
  if (!edit || !sheet) return;
  const slots = sheet.querySelector('.sc-slots');
  if (slots) slots.innerHTML = slotsHtml(edit.picks);
  for (const b of sheet.querySelectorAll('.sc-pool [data-act="showcasePick"]')) {
    const on = edit.picks.includes(b.getAttribute('data-key'));
    b.classList.toggle('on', on);
    b.setAttribute('aria-pressed', String(on));
  }
}

/** A filter change: only the pool and the lit pill change; the pool goes to its top. */
function swapPool(doc = globalThis.document) {
  const edit = S.showcaseEdit;
  const sheet = doc?.querySelector('#app .sc-picker');
  if (!edit || !sheet) return;
  for (const b of sheet.querySelectorAll('.sc-tabs [data-act="showcaseTab"]')) {
    const on = b.getAttribute('data-tab') === edit.tab;
    b.classList.toggle('on', on);
    b.setAttribute('aria-pressed', String(on));
  }
  const pool = sheet.querySelector('.sc-pool');
  if (pool) {
    pool.innerHTML = scPool(edit);
    pool.scrollTop = 0;
  }
}

/** Takes card `k` in (next free slot) or out; false when the showcase is full. */
export function togglePick(picks, k) {
  const at = picks.indexOf(k);
  if (at >= 0) {
    picks.splice(at, 1);
    return true;
  }
  if (picks.length >= SHOWCASE_SIZE) return false;
  picks.push(k);
  return true;
}

async function saveShowcase() {
  const edit = S.showcaseEdit;
  if (!edit || !S.me) return;
  const picks = edit.picks.slice();
  S.showcaseEdit = null;
  hooks.render();
  const saved = showcaseOf(S.me);
  if (picks.length === saved.length && picks.every((k, i) => k === saved[i])) {
    toast(t('showcaseSaved'));
    return;
  }
  // saveEquip says why when it fails and redraws when it works
  if (await saveEquip('showcase', picks)) toast(t('showcaseSaved'));
}

// ── Actions ────────────────────────────────────────────────────────────────

/** The showcase picker closed unsaved, as another page shows. */
export function dropShowcaseEdit() {
  S.showcaseEdit = null;
}

/** The named actions of this module (merged into ACT by input.js). */
export const ACTS = {
  signOut: () => {
    signOut();
    dropProfileEdit();
    S.showcaseEdit = null;
    clearView();
    hooks.render();
  },
  deleteAsk: () => {
    askDelete();
    hooks.render();
    /** @type {HTMLInputElement|null} */ (globalThis.document?.querySelector('#deleteword'))?.focus();
  },
  showcaseOpen: () => {
    if (!S.me) return;
    S.showcaseEdit = { picks: showcaseOf(S.me).slice(0, SHOWCASE_SIZE), tab: 'all' };
    hooks.render();
  },
  showcaseClose: () => {
    S.showcaseEdit = null;
    hooks.render();
  },
  showcaseTab: (el) => {
    const edit = S.showcaseEdit;
    const tab = el.dataset.tab;
    if (!edit || !SHOWCASE_TABS.includes(tab)) return;
    edit.tab = tab;
    swapPool();
  },
  showcasePick: (el) => {
    const edit = S.showcaseEdit;
    const k = el.dataset.key;
    if (!edit || typeof k !== 'string' || !own(CARDS, k)) return;
    if (isPaid(k) && !owns(k) && !edit.picks.includes(k)) return;
    if (!togglePick(edit.picks, k)) toast(t('showcaseFull'));
    patchShowcase();
  },
  showcaseShop: () => {
    S.showcaseEdit = null;
    go('shop');
  },
  showcaseSave: () => saveShowcase(),
};

/** The account deletion form. */
export const FORMS = {
  delete: (form) => {
    const field = /** @type {HTMLInputElement|null} */ (form.querySelector('#deleteword'));
    return deleteAccount(field ? field.value : '');
  },
};
