// The Decks page (the account's slots, main deck and favourites, the slot
// for sale), the deck editor, and the room's deck list in the lobby. The
// game server checks every deck again; the editor only shows why not yet.
import { S, t, tl, esc, own } from '../core.js';
import { hooks } from '../hooks.js';
import { saveDeck } from '../api.js';
import { toast } from '../notices.js';
import { pageHead } from '../routes.js';
import { armed } from '../input.js';
import { dropdown } from '../listbox.js';
import { cardFace, CARD_TYPE_KEY } from '../pieces/cards.js';
import { saveEquip } from './inventory.js';
import { armFill, slotPrice } from './shop.js';
import { crystal } from '../faces.js';
import { CARD_TEXT } from '../../cardtext.js';
import {
  CARDS, DECK_LIMITS, DECK_MIN, DECK_MAX, DECK_MIN_DAMAGE, deckProblem, defaultDeck, deckSize,
} from '../../game/engine.js';

/** The deck editor closed unsaved (signed out, or another page). */
export function dropDeckEdit() {
  S.deckEdit = null;
}

export const SLOTS_MAX = 10;
const NAME_MAX = 20;
const TABS = ['all', 'off', 'def', 'util'];

const owned = () => (Array.isArray(S.me?.owned) ? S.me.owned : []);
const coins = () => (typeof S.me?.coins === 'number' ? S.me.coins : 0);
const decksOf = () => (Array.isArray(S.me?.decks) ? S.me.decks : []);
const slotsOf = () => (Number.isInteger(S.me?.slots) ? Math.min(SLOTS_MAX, Math.max(1, S.me.slots)) : 1);
const favs = () => (Array.isArray(S.me?.equipped?.favDecks) ? S.me.equipped.favDecks : []);
const deckName = (d, slot) => (d && typeof d.name === 'string' && d.name ? d.name : `${t('deckName')} ${slot + 1}`);

/** What a card matches in the search: its English name, a space, its Thai name, lower-cased. */
export function searchText(key) {
  const th = key in CARD_TEXT ? CARD_TEXT[key][0] : '';
  return `${CARDS[key].name} ${th}`.toLowerCase();
}

/** Whether card `key` matches typed text `q`. */
export function cardMatches(key, q) {
  return searchText(key).includes(String(q ?? '').trim().toLowerCase());
}

/** The deck's size and its copies that deal damage. */
export function deckCounts(cards) {
  let size = 0;
  let dmg = 0;
  for (const k of Object.keys(cards ?? {})) {
    if (!Object.hasOwn(CARDS, k)) continue;
    const n = Number(cards[k]) || 0;
    size += n;
    if (CARDS[k].dmg) dmg += n;
  }
  return { size, dmg };
}

/** The editor's reason line, or '' when the deck can be saved. */
export function deckWhy(cards, have = owned()) {
  if (!deckProblem(cards, have)) return '';
  const { size, dmg } = deckCounts(cards);
  if (size < DECK_MIN) return t('deckWhyAdd', DECK_MIN - size);
  if (size > DECK_MAX) return t('deckWhyCut', size - DECK_MAX);
  if (dmg < DECK_MIN_DAMAGE) return t('deckWhyDmg', DECK_MIN_DAMAGE - dmg);
  return t('deckWhyOther');
}

/** The deck tiles' order: main 0, favourites 1, other ready 2, with a problem 3, empty 4; then slot. */
export function deckRank(slot) {
  const d = decksOf().find((x) => x.slot === slot);
  if (!d) return 4;
  if (deckProblem(d.cards, owned())) return 3;
  if (S.me?.equipped?.mainDeck === slot) return 0;
  if (favs().includes(slot)) return 1;
  return 2;
}

function pile(n) {
  if (!n) return '<span class="deck-pile empty" aria-hidden="true"></span>';
  return '<span class="deck-pile" aria-hidden="true"><i></i><i></i><i></i></span>';
}

function deckTile(slot) {
  const d = decksOf().find((x) => x.slot === slot) ?? null;
  const size = d ? deckSize(d.cards) : 0;
  const bad = d != null && deckProblem(d.cards, owned()) != null;
  const main = d != null && S.me?.equipped?.mainDeck === slot;
  const saving = S.deckSaving != null;
  let line = d ? t('deckCards', size) + (bad ? ` · ${t('deckUnreadyOption')}` : '') : t('deckBlank');
  let tools = '';
  if (d) {
    const fav = favs().includes(slot);
    const label = tl(fav ? 'unfavDeck' : 'favDeck');
    tools +=
      `<button class="icon fav-star${fav ? ' on' : ''}${S.deckSaving?.slot === slot && S.deckSaving?.what === 'fav' ? ' saving' : ''}" data-act="favDeck" data-slot="${slot}" aria-pressed="${fav}"` +
      ` title="${esc(label)}" aria-label="${esc(label)}"${saving ? ' disabled' : ''}>` +
      `<img src="/ui/icons/${fav ? 'fav' : 'unfav'}.webp" alt="" aria-hidden="true"></button>`;
    if (!bad && !main) {
      const mine = S.deckSaving?.slot === slot && S.deckSaving?.what === 'main';
      tools += `<button class="btn small set-main" data-act="setMain" data-slot="${slot}"${saving ? ' disabled' : ''}>${esc(t(mine ? 'saving' : 'setMain'))}</button>`;
    }
  }
  return (
    `<li class="${main ? 'main' : ''}${bad ? ' bad' : ''}${d ? '' : ' blank'}" data-slot="${slot}">` +
    `<button class="deck-tile" data-act="deckOpen" data-slot="${slot}">` +
    (main ? `<span class="main-ribbon">${esc(t('mainDeck'))}</span>` : '') +
    pile(size) +
    `<b class="deck-name">${esc(deckName(d, slot))}</b><span class="muted small${bad ? ' bad' : ''}">${esc(line)}</span></button>` +
    tools +
    '</li>'
  );
}

function slotTile() {
  const price = slotPrice();
  const short = price > coins();
  const on = armed('slot');
  const title = short ? ` title="${esc(tl('coinsShort', price - coins()))}"` : '';
  return (
    `<li><button class="deck-tile buy${on ? ' armed' : ''}" data-act="buySlot" data-price="${price}"` +
    `${short || S.buying ? ' disabled' : ''}${title}>` +
    '<span class="deck-pile plus" aria-hidden="true">+</span>' +
    `<b class="deck-name">${esc(t('deckSlot'))}</b>` +
    `<span class="lab slot-price" data-idle="">${on ? esc(t('buyAgain')) : crystal() + esc(price)}</span>` +
    (on ? armFill(price) : '') +
    '</button></li>'
  );
}

/** The Decks page. */
export function decksSheet() {
  const slots = slotsOf();
  const order = Array.from({ length: slots }, (_, i) => i).sort((a, b) => deckRank(a) - deckRank(b) || a - b);
  // narrow screens: a card icon and "n / 10" in place of the sentence
  const pill =
    `<span class="pill slots-pill"><span class="slots-long">${esc(t('slotsOf', slots))}</span>` +
    `<span class="slots-short" role="img" aria-label="${esc(tl('slotsOf', slots))}">` +
    `<img src="/ui/icons/shop_card.webp" width="16" height="16" alt="">${slots} / ${SLOTS_MAX}</span></span>`;
  return (
    '<div class="overlay page-view"><div class="sheet decks-sheet">' +
    pageHead(t('decks'), pill, ['decks']) +
    `<div class="decks-panel"><ul class="deck-tiles">${order.map(deckTile).join('')}${slots < SLOTS_MAX ? slotTile() : ''}</ul></div>` +
    '</div></div>'
  );
}

// ── Deck editor ────────────────────────────────────────────────────────────

/** Opens the editor on a slot: the saved name and a copy of the saved cards. */
export function openDeck(slot) {
  if (!Number.isInteger(slot) || slot < 0 || slot >= slotsOf()) return;
  const d = decksOf().find((x) => x.slot === slot);
  const cards = {};
  if (d?.cards) for (const k of Object.keys(d.cards)) if (Object.hasOwn(CARDS, k) && d.cards[k] > 0) cards[k] = d.cards[k];
  S.deckEdit = { slot, name: deckName(d, slot), cards, tab: 'all', view: 'pool', ownedOnly: false, q: '', confirm: null };
  hooks.render();
}

const locked = (k) => CARDS[k].paid === true && !owned().includes(k);

// drawn here, not an emoji: a system without an emoji font shows an empty box for one
const LOCK =
  '<svg class="lock-mark" width="14" height="14" viewBox="0 0 16 16" aria-hidden="true">' +
  '<path d="M5 7.5V5a3 3 0 0 1 6 0v2.5" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"/>' +
  '<rect x="2.5" y="7" width="11" height="8" rx="2" fill="currentColor"/>' +
  '<circle cx="8" cy="10.6" r="1.4" fill="var(--navy-deep)"/></svg>';

function meter(label, n, met, of) {
  const pct = Math.min(100, Math.round((n / of) * 100));
  return (
    `<div class="deck-meter${met ? ' met' : ''}"><span>${esc(label)}</span><b>${n}</b>` +
    `<span class="bar"><u style="width:${pct}%"></u></span></div>`
  );
}

function poolCell(k, ed) {
  const n = own(ed.cards, k) ?? 0;
  const lim = own(DECK_LIMITS, k);
  const lock = locked(k);
  const hidden = (ed.q && !cardMatches(k, ed.q)) || (ed.ownedOnly && lock);
  let cap = '';
  if (lock) cap = `<span class="deck-cap lock" title="${esc(tl('deckLocked'))}">${LOCK}</span>`;
  else if (lim != null) cap = `<span class="deck-cap" title="${esc(tl('deckMax', lim))}">${lim}</span>`;
  return (
    `<div class="deck-card${lock ? ' locked' : ''}" data-key="${k}" data-search="${esc(searchText(k))}"${hidden ? ' hidden' : ''}>` +
    `<button class="deck-art" data-act="zoom" data-key="${k}">${cardFace(k, 'small')}${cap}` +
    (n > 0 ? `<span class="deck-badge${lim != null && n >= lim ? ' full' : ''}">${n}</span>` : '') +
    '</button>' +
    `<div class="pm"><button class="btn small" data-act="deckAdd" data-key="${k}" data-by="-1" aria-label="−"${n <= 0 ? ' disabled' : ''}>−</button>` +
    `<button class="btn small" data-act="deckAdd" data-key="${k}" data-by="1" aria-label="+"${lock || (lim != null && n >= lim) ? ' disabled' : ''}>+</button></div>` +
    '</div>'
  );
}

function mineView(ed) {
  const { size } = deckCounts(ed.cards);
  if (!size) return `<p class="muted deck-empty">${esc(t('deckEmpty'))}</p>`;
  let out = '';
  for (const type of ['off', 'def', 'util']) {
    const keys = Object.keys(CARDS).filter((k) => CARDS[k].type === type && (own(ed.cards, k) ?? 0) > 0);
    if (!keys.length) continue;
    const n = keys.reduce((a, k) => a + ed.cards[k], 0);
    let cells = '';
    for (const k of keys) {
      for (let i = 0; i < ed.cards[k]; i++) {
        cells += `<button data-act="deckAdd" data-key="${k}" data-by="-1">${cardFace(k, 'small', true)}</button>`;
      }
    }
    out += `<section><h4><span>${esc(t(CARD_TYPE_KEY[type]))}</span> · <b>${n}</b></h4><div class="deck-copies">${cells}</div></section>`;
  }
  return out;
}

/** The deck editor (in place of the Decks page while open). */
export function deckEditor() {
  const ed = S.deckEdit;
  if (!ed) return decksSheet();
  const { size, dmg } = deckCounts(ed.cards);
  const why = deckWhy(ed.cards);
  const canSave = !why && String(ed.name).trim() !== '';
  const ask = ed.confirm
    ? `<div class="deck-confirm" role="alert"><span>${esc(t('deckSure'))}</span>` +
      `<button class="btn small primary" data-act="deckFillYes">${esc(t('yes'))}</button>` +
      `<button class="btn small" data-act="deckFillNo">${esc(t('no'))}</button></div>`
    : '';
  const tabOpts = TABS.map((v) => ({ v, label: t(v === 'all' ? 'deckAll' : CARD_TYPE_KEY[v]) }));
  const pool = Object.keys(CARDS).filter((k) => ed.tab === 'all' || CARDS[k].type === ed.tab);
  const anyShown = pool.some((k) => !(ed.q && !cardMatches(k, ed.q)) && !(ed.ownedOnly && locked(k)));
  const view = (v, key) =>
    `<button class="${ed.view === v ? 'on' : ''}" data-act="deckView" data-v="${v}" aria-pressed="${ed.view === v}">${esc(t(key))}</button>`;
  return (
    '<div class="overlay page-view"><div class="sheet deck-sheet">' +
    '<header class="deck-head"><div class="deck-title">' +
    `<input id="deckname" maxlength="${NAME_MAX}" value="${esc(ed.name)}" aria-label="${esc(tl('deckLabel'))}" autocomplete="off">` +
    `<button class="btn small" data-act="deckFill" data-v="regular">${esc(t('deckRegular'))}</button>` +
    `<button class="btn small" data-act="deckFill" data-v="clear">${esc(t('deckClear'))}</button>` +
    '</div></header>' +
    ask +
    `<div class="deck-view" role="group">${view('pool', 'deckPool')}${view('mine', 'deckMine')}</div>` +
    `<div class="deck-cols show-${ed.view === 'mine' ? 'mine' : 'pool'}">` +
    '<div class="deck-meters">' +
    meter(t('meterCards'), size, size >= DECK_MIN && size <= DECK_MAX, DECK_MAX) +
    meter(t('meterDamage'), dmg, dmg >= DECK_MIN_DAMAGE && dmg <= size, Math.max(DECK_MIN_DAMAGE, size)) +
    '</div>' +
    '<section class="deck-pool">' +
    '<div class="deck-filter">' +
    dropdown('dtab', 'dtab', ed.tab, tabOpts, { label: t('deckFilter') }) +
    `<button class="deck-owned${ed.ownedOnly ? ' on' : ''}" role="switch" aria-checked="${ed.ownedOnly}" data-act="deckOwned"><i></i>${esc(t('deckOwnedOnly'))}</button>` +
    `<input id="decksearch" class="deck-search" type="search" value="${esc(ed.q)}" placeholder="${esc(tl('deckSearch'))}" aria-label="${esc(tl('deckSearch'))}" autocomplete="off">` +
    '</div>' +
    // the list shown (type and owned switch): a new one starts the pool at its top (render.js)
    `<div class="deck-grid" data-list="${esc(ed.tab)}${ed.ownedOnly ? ':owned' : ''}">${pool.map((k) => poolCell(k, ed)).join('')}</div>` +
    `<p class="deck-nomatch"${anyShown ? ' hidden' : ''}>${esc(t('deckNoMatch'))}</p>` +
    '</section>' +
    `<section class="deck-mine">${mineView(ed)}</section>` +
    '</div>' +
    '<footer class="deck-foot">' +
    `<button class="btn ghost" data-act="deckClose">${esc(t('close'))}</button>` +
    `<span class="deck-why" role="status">${esc(why)}</span>` +
    `<button class="btn primary" data-act="deckSave"${canSave ? '' : ' disabled'}>${esc(t('deckSave'))}</button>` +
    '</footer>' +
    '</div></div>'
  );
}

/** Hides the cells the search leaves out, in place (no redraw while typing). */
export function filterPool(doc = document) {
  const ed = S.deckEdit;
  if (!ed) return;
  const q = String(ed.q).trim().toLowerCase();
  let left = 0;
  for (const cell of doc.querySelectorAll('.deck-sheet .deck-card')) {
    const el = /** @type {HTMLElement} */ (cell);
    const hide = !(el.dataset.search ?? '').includes(q) || (ed.ownedOnly && el.classList.contains('locked'));
    el.hidden = hide;
    if (!hide) left++;
  }
  const none = doc.querySelector('.deck-sheet .deck-nomatch');
  if (none) /** @type {HTMLElement} */ (none).hidden = left > 0;
}

function syncSave(doc = document) {
  const ed = S.deckEdit;
  const btn = doc.querySelector('.deck-sheet [data-act="deckSave"]');
  if (ed && btn) /** @type {HTMLButtonElement} */ (btn).disabled = Boolean(deckWhy(ed.cards)) || String(ed.name).trim() === '';
}

async function saveOpen() {
  const ed = S.deckEdit;
  if (!ed || deckWhy(ed.cards) || !String(ed.name).trim()) return;
  const ans = await saveDeck(ed.slot, String(ed.name).trim(), ed.cards);
  if (ans.error) {
    toast(ans.error === 'unavailable' ? t('accountDown') : String(ans.error));
    return;
  }
  S.deckEdit = null;
  hooks.render();
  toast(t('deckSaved'));
}

async function saveChoice(slot, what) {
  if (S.deckSaving != null) return;
  if (!decksOf().some((d) => d.slot === slot)) return;
  S.deckSaving = { slot, what };
  hooks.render();
  let ok;
  let text;
  // through saveEquip like every equip: a seat at a table hears of it, a failure says so
  if (what === 'main') {
    ok = await saveEquip('mainDeck', slot);
    text = 'mainSaved';
  } else {
    const on = favs().includes(slot);
    ok = await saveEquip('favDecks', on ? favs().filter((s) => s !== slot) : [...favs(), slot]);
    text = on ? 'favRemoved' : 'favAdded';
  }
  S.deckSaving = null;
  hooks.render();
  if (ok) toast(t(text));
}

const slotOf = (el) => {
  const n = Number(el.dataset.slot);
  return Number.isInteger(n) ? n : -1;
};

/** The room's deck in the lobby and the deck vote: its name and size, then each card with its count. */
export function deckList(m) {
  const deck = m?.deck && typeof m.deck === 'object' && m.deck.cards ? m.deck : null;
  const cards = deck ? deck.cards : defaultDeck();
  const name = deck && typeof deck.name === 'string' && deck.name ? deck.name : t('regularDeck');
  const keys = Object.keys(CARDS).filter((k) => (Number(own(cards, k)) || 0) > 0);
  return (
    `<section class="lobby-deck"><h4>${esc(t('deckList'))} · ${esc(name)} · ${esc(t('deckCards', deckSize(cards)))}</h4>` +
    `<div class="deck-list">${keys
      .map(
        (k) =>
          `<button class="deck-list-card" data-act="zoom" data-key="${k}">${cardFace(k, 'small')}<span class="times">×${Number(cards[k])}</span></button>`,
      )
      .join('')}</div></section>`
  );
}

export const ACTS = {
  deckOpen: (el) => openDeck(slotOf(el)),
  deckClose: () => {
    S.deckEdit = null;
    hooks.render();
  },
  deckView: (el) => {
    if (!S.deckEdit) return;
    S.deckEdit.view = el.dataset.v === 'mine' ? 'mine' : 'pool';
    hooks.render();
  },
  deckOwned: () => {
    if (!S.deckEdit) return;
    S.deckEdit.ownedOnly = !S.deckEdit.ownedOnly;
    hooks.render();
  },
  deckAdd: (el) => {
    const ed = S.deckEdit;
    const k = el.dataset.key ?? '';
    if (!ed || !Object.hasOwn(CARDS, k)) return;
    const step = el.dataset.by === '-1' ? -1 : 1;
    const cur = own(ed.cards, k) ?? 0;
    const lim = own(DECK_LIMITS, k);
    if (step > 0 && (locked(k) || (lim != null && cur >= lim))) return;
    const next = Math.max(0, cur + step);
    if (next === 0) delete ed.cards[k];
    else ed.cards[k] = next;
    hooks.render();
  },
  deckFill: (el) => {
    if (!S.deckEdit) return;
    S.deckEdit.confirm = el.dataset.v === 'clear' ? 'clear' : 'regular';
    hooks.render();
  },
  deckFillYes: () => {
    const ed = S.deckEdit;
    if (!ed?.confirm) return;
    ed.cards = ed.confirm === 'clear' ? {} : defaultDeck();
    ed.confirm = null;
    hooks.render();
  },
  deckFillNo: () => {
    if (!S.deckEdit) return;
    S.deckEdit.confirm = null;
    hooks.render();
  },
  deckSave: () => saveOpen(),
  setMain: (el) => saveChoice(slotOf(el), 'main'),
  favDeck: (el) => saveChoice(slotOf(el), 'fav'),
};

/** The editor's type filter. */
export const PICKS = {
  dtab: (v) => {
    if (S.deckEdit && TABS.includes(v)) S.deckEdit.tab = v;
  },
};

/** The editor's live fields: the deck's name and the search. */
export const INPUTS = {
  deckname: (el) => {
    if (!S.deckEdit) return;
    S.deckEdit.name = String(el.value).slice(0, NAME_MAX);
    syncSave();
  },
  decksearch: (el) => {
    if (!S.deckEdit) return;
    S.deckEdit.q = String(el.value);
    filterPool();
  },
};
