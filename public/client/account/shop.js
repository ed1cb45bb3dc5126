// The Shop page: featured item per tab, tiles, the detail sheet and the
// two-tap purchase on the button itself. The game server checks every
// purchase against the price the player saw; the page only shows and asks.
import { S, t, tl, esc, own, drawnText } from '../core.js';
import { plainText } from '../thai.js';
import { hooks } from '../hooks.js';
import { buy, buySlot, loadMe } from '../api.js';
import { toast } from '../notices.js';
import { pageHead } from '../routes.js';
import { arm, armed, disarm, ARM_MS } from '../input.js';
import { cardFace, CARD_TYPE_KEY } from '../pieces/cards.js';
import { saveEquip } from './inventory.js';
import { crystal } from '../faces.js';
import { CARDS, DECK_LIMITS } from '../../game/engine.js';
import { COSMETICS, COSMETIC_TYPES, forSale, cosmeticArt } from '../../game/cosmetics.js';

/** The paid cards in shop order, then every cosmetic for sale in catalogue order. */
export const PAID_ORDER = ['javelin', 'protection', 'voidshield', 'shout'];
export const SHOP_ITEMS = [...PAID_ORDER, ...Object.keys(COSMETICS).filter((id) => forSale(id))];

const TAB_LABEL = { card: 'shopCards', avatar: 'shopAvatars', emote: 'shopEmotesChats', back: 'shopBacks' };
const PITCH = { avatar: 'avatarPitch', emote: 'emotePitch', phrase: 'phrasePitch', back: 'backPitch' };
const EQUIPPABLE = ['avatar', 'back'];

const tick = () => '<img class="ico tick" src="/ui/icons/tick.webp" alt="" aria-hidden="true">';

/** `card`, or the cosmetic's type; null for a key that is neither. */
export function itemKind(key) {
  if (typeof key !== 'string') return null;
  if (Object.hasOwn(CARDS, key)) return 'card';
  return Object.hasOwn(COSMETICS, key) ? COSMETICS[key].type : null;
}

/** The shop tab an item sits in: its kind, with quick chats under emotes. */
export function itemTab(key) {
  const k = itemKind(key);
  return k === 'phrase' ? 'emote' : k;
}

export function itemName(key) {
  if (itemKind(key) === 'card') return CARDS[key].name;
  const it = own(COSMETICS, key);
  if (!it) return String(key);
  return drawnText(own(it.name, S.lang) || it.name.en);
}

function typeLine(key) {
  const kind = itemKind(key);
  if (kind === 'card') {
    const c = CARDS[key];
    const lim = own(DECK_LIMITS, key);
    return `${t(CARD_TYPE_KEY[c.type]) ?? ''}${lim != null ? ' · ' + t('deckMax', lim) : ''}`;
  }
  return t(kind === 'phrase' ? 'shopPhrases' : own(TAB_LABEL, kind) ?? '') ?? '';
}

function pitch(key) {
  const kind = itemKind(key);
  return t(kind === 'card' ? `${key}Pitch` : own(PITCH, kind) ?? '') ?? '';
}

/** The offer of an item from the account, or null (own keys only: the keys come from the network). */
export function offerOf(key) {
  const o = S.me?.shop && own(S.me.shop, key);
  return o && typeof o === 'object' && typeof o.price === 'number' ? o : null;
}

const owns = (key) => Array.isArray(S.me?.owned) && S.me.owned.includes(key);
const coins = () => (typeof S.me?.coins === 'number' ? S.me.coins : 0);
const onSale = (o) => o != null && typeof o.was === 'number' && o.was > o.price;

/** Whole hours left of an offer, at least 1. */
export function hoursLeft(ends, now = Date.now()) {
  return Math.max(1, Math.ceil((ends - now) / 3600000));
}

/** "Weekly offer · 20% off · 3 days left", or '' for an item without a live offer. */
export function shopTag(offer, now = Date.now()) {
  if (!offer || (offer.kind !== 'weekly' && offer.kind !== 'today')) return '';
  let text = `${t(offer.kind === 'weekly' ? 'weeklyOffer' : 'todayOffer')} · ${t('percentOff', Number(offer.off) || 0)}`;
  if (typeof offer.ends === 'number') text += ` · ${t('offerLeft', hoursLeft(offer.ends, now))}`;
  return `<span class="offer-tag">${esc(text)}</span>`;
}

/** The percent of a sale badge, or null when not on sale. */
export function salePercent(o) {
  return onSale(o) ? Math.round((1 - o.price / o.was) * 100) : null;
}

function priceText(o) {
  const was = onSale(o) ? `<s class="was">${esc(o.was)}</s> ` : '';
  return `${was}<b class="price">${esc(o.price)}</b>`;
}

/** The draining bar and the balance after the purchase, under an armed control. */
export function armFill(price) {
  return (
    `<span class="buy-fill" style="animation-duration:${ARM_MS}ms"></span>` +
    `<span class="buy-left">${esc(t('balanceAfter', coins() - price))}</span>`
  );
}

/** The buy control of an item: Inventory, Equip/Unequip, Owned, or the Buy button. */
export function shopBuy(key, wide = false) {
  const kind = itemKind(key);
  if (owns(key)) {
    if (kind === 'emote') return `<button class="btn" data-act="invOpen">${esc(t('inventory'))}</button>`;
    if (EQUIPPABLE.includes(kind)) {
      const on = S.me?.equipped?.[kind] === key;
      return (
        `<button class="btn${on ? '' : ' primary'}" data-act="equip" data-kind="${kind}" data-item="${esc(key)}">` +
        `${esc(t(on ? 'unequip' : 'equip'))}</button>`
      );
    }
    return `<span class="owned-note">${tick()}${esc(t('owned'))}</span>`;
  }
  const o = offerOf(key);
  if (!o) return '';
  const id = 'item:' + key;
  const on = armed(id);
  const short = o.price > coins();
  const idle = `${t('buy')} · `;
  const lab = on && wide ? t('buyConfirm') + ' · ' : on ? t('buyAgain') : idle;
  const body = on && !wide ? '' : `${crystal()}${priceText(o)}`;
  let out =
    `<button class="btn primary shop-buy${wide ? ' wide' : ''}${on ? ' armed' : ''}" data-act="buy" data-item="${esc(key)}"` +
    ` data-price="${esc(o.price)}"${short || S.buying ? ' disabled' : ''}>` +
    `<span class="lab" data-idle="${esc(idle)}">${esc(lab)}</span>${body}${on ? armFill(o.price) : ''}</button>`;
  if (short) out += `<p class="muted small shop-short">${esc(t('coinsShort', o.price - coins()))}</p>`;
  return out;
}

function pictureOf(key, cls = '') {
  const kind = itemKind(key);
  if (kind === 'card') return `<img class="shop-art card ${cls}" src="/cards/${esc(key)}.webp" alt="">`;
  if (kind === 'phrase') return `<span class="shop-art phrase ${cls}"><span class="phrase-bubble">${esc(itemName(key))}</span></span>`;
  return `<img class="shop-art ${esc(kind)} ${cls}" src="${esc(cosmeticArt(key))}" alt="">`;
}

/** One tile of the shop's list. */
export function shopTile(key) {
  const o = offerOf(key);
  const mine = owns(key);
  const short = !mine && o != null && o.price > coins();
  const pct = !mine ? salePercent(o) : null;
  const kind = itemKind(key);
  let status;
  if (mine) {
    const on = EQUIPPABLE.includes(kind) && S.me?.equipped?.[kind] === key;
    status = `<span class="shop-owned">${tick()}${esc(t(on ? 'equipped' : 'owned'))}</span>`;
  } else status = o ? `<span class="shop-price">${crystal()}${priceText(o)}</span>` : '';
  let buyBtn = '';
  if (!mine && o) {
    const on = armed('item:' + key);
    const title = short ? ` title="${esc(tl('coinsShort', o.price - coins()))}"` : '';
    buyBtn =
      `<button class="btn small primary shop-tile-buy${on ? ' armed' : ''}" data-act="buy" data-item="${esc(key)}" data-price="${esc(o.price)}"` +
      `${short || S.buying ? ' disabled' : ''}${title}><span class="lab" data-idle="${esc(t('buy'))}">${esc(t(on ? 'buyAgain' : 'buy'))}</span>` +
      `${on ? armFill(o.price) : ''}</button>`;
  }
  return (
    `<li class="shop-tile${short ? ' short' : ''}${mine ? ' owned' : ''}" data-key="${esc(key)}">` +
    `<button class="shop-frame" data-act="shopOpen" data-key="${esc(key)}">` +
    (pct != null ? `<span class="shop-sale">−${pct}%</span>` : '') +
    `<span class="shop-name">${esc(itemName(key))}</span>${pictureOf(key)}${status}</button>` +
    buyBtn +
    '</li>'
  );
}

/** The detail sheet of an item (over the page). */
export function shopDetail(key) {
  if (itemKind(key) == null) return '';
  const art = itemKind(key) === 'card' ? cardFace(key, 'shop-face') : pictureOf(key, 'big');
  return (
    '<div class="overlay shop-detail-wrap settled" data-act="shopBack">' +
    `<div class="sheet shop-detail" role="dialog" aria-label="${esc(plainText(itemName(key)))}" data-act="stay">` +
    art +
    (owns(key) ? '' : shopTag(offerOf(key))) +
    `<p class="muted small type-line">${esc(typeLine(key))}</p>` +
    `<h3>${esc(itemName(key))}</h3>` +
    `<p class="pitch">${esc(pitch(key))}</p>` +
    `<div class="shop-actions">${shopBuy(key, true)}</div>` +
    `<button class="btn ghost" data-act="shopBack">${esc(t('close'))}</button>` +
    '</div></div>'
  );
}

/** The tabs that have items: cards, then the cosmetic types (quick chats under emotes). */
export function shopTabs() {
  const tabs = [];
  for (const k of ['card', ...COSMETIC_TYPES]) {
    if (k === 'phrase') continue;
    if (SHOP_ITEMS.some((key) => itemTab(key) === k)) tabs.push(k);
  }
  return tabs;
}

const tabItems = (tab) => SHOP_ITEMS.filter((k) => itemTab(k) === tab);

/** The pick kept for `tab` this visit, if it is still one of the tab's items. */
function keptTop(tab, items) {
  const kept = S.ui.shopTops ? own(S.ui.shopTops, tab) : undefined;
  return typeof kept === 'string' && items.includes(kept) ? kept : null;
}

/** A fresh pick for a tab's featured spot: the first card not owned; in other tabs a random item not owned. */
function pickTop(tab, items, rnd) {
  if (tab === 'card') return items.find((k) => !owns(k)) ?? items[0];
  const free = items.filter((k) => !owns(k));
  const from = free.length ? free : items;
  return from[Math.floor(rnd() * from.length)];
}

/**
 * Chooses the featured item of `tab` for the rest of the visit, unless one is
 * chosen: when the tab is opened, and before a purchase, so the item bought
 * stays in the spot.
 */
export function keepTop(tab, rnd = Math.random) {
  const items = tabItems(tab);
  if (!items.length || keptTop(tab, items)) return;
  S.ui.shopTops = { ...S.ui.shopTops, [tab]: pickTop(tab, items, rnd) };
}

/** The featured item of a tab: a live card offer, else the pick kept for the visit, else the first not owned. */
export function featured(tab) {
  const items = tabItems(tab);
  if (!items.length) return null;
  if (tab === 'card') {
    const live = items.find((k) => offerOf(k)?.kind);
    if (live) return live;
  }
  return keptTop(tab, items) ?? pickTop(tab, items, () => 0);
}

/** The balance pill: the crystal icon and the count. */
export function coinsPill() {
  return `<span class="pill coins-pill">${crystal()}<span>${esc(t('coinCount', coins()))}</span></span>`;
}

/** The Shop page. */
export function shopSheet() {
  const tabs = shopTabs();
  const tab = tabs.includes(S.ui.shopTab) ? S.ui.shopTab : 'card';
  const top = featured(tab);
  const tabBtns = tabs
    .map((k) => {
      const on = k === tab;
      return (
        `<button class="shop-tab${on ? ' on' : ''}" data-act="shopTab" data-tab="${k}" aria-pressed="${on}">` +
        `<img class="tab-ico" src="/ui/icons/shop_${k}${on ? '' : '_un'}.webp" alt="" aria-hidden="true"><span>${esc(t(TAB_LABEL[k]))}</span></button>`
      );
    })
    .join('');
  const rest = SHOP_ITEMS.filter((k) => itemTab(k) === tab && k !== top);
  const main = rest.filter((k) => itemKind(k) !== 'phrase');
  const chats = rest.filter((k) => itemKind(k) === 'phrase');
  let list = `<ul class="shop-items">${main.map(shopTile).join('')}</ul>`;
  if (chats.length) list += `<h3 class="shop-section">${esc(t('shopPhrases'))}</h3><ul class="shop-items">${chats.map(shopTile).join('')}</ul>`;
  let feat = '';
  if (top) {
    const kind = itemKind(top);
    const art =
      kind === 'card'
        ? `<button class="shop-card" data-act="zoom" data-key="${esc(top)}"><img src="/cards/big/${esc(top)}.webp" alt="${esc(plainText(itemName(top)))}"></button>`
        : pictureOf(top, 'big');
    feat =
      '<section class="shop-top">' +
      (owns(top) ? '' : shopTag(offerOf(top))) +
      art +
      `<p class="eyebrow type-line">${esc(typeLine(top))}</p>` +
      `<h3>${esc(itemName(top))}</h3><p class="pitch">${esc(pitch(top))}</p>` +
      `<div class="shop-top-buy">${shopBuy(top, true)}</div></section>`;
  }
  const detail = S.ui.shopItem != null ? shopDetail(S.ui.shopItem) : '';
  return (
    '<div class="overlay page-view"><div class="sheet shop-sheet">' +
    pageHead(t('shop'), coinsPill(), ['shop']) +
    `<div class="shop-cols">${feat}<section class="shop-list"><nav class="shop-tabs">${tabBtns}</nav><div class="shop-grid">${list}` +
    `<p class="small shop-more">${esc(t('shopMore'))}</p></div></section></div>` +
    '</div></div>' +
    detail
  );
}

// ── Purchases ──────────────────────────────────────────────────────────────

/** The slot price: 100 crystals per slot already owned beyond the first. */
export function slotPrice(slots = S.me?.slots) {
  const n = Number.isInteger(slots) && slots > 0 ? slots : 1;
  return 100 * (n - 1);
}

/** A fresh request id: random, so that two pages never share one. */
function newRid() {
  const b = new Uint8Array(16);
  crypto.getRandomValues(b);
  return Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
}

/**
 * The purchase itself, with the price the button showed (`null` for a slot).
 * Each carries a request id; when its answer is lost the same purchase asked
 * again reuses it, so the server never does it twice.
 */
export async function buyYes(item, price) {
  if (S.buying) return;
  if (item != null) keepTop(itemTab(item) ?? ''); // the item bought stays featured
  S.buying = true;
  hooks.render();
  const id = (item == null ? 'slot:' : 'item:' + item + ':') + price;
  if (S.buyRid?.id !== id) S.buyRid = { id, rid: newRid() };
  const rid = S.buyRid.rid;
  const ans = item == null ? await buySlot(price, rid) : await buy(item, price, rid);
  // an answer came: that request is settled, and a new tap is a new purchase
  if (ans.error !== 'unavailable') S.buyRid = null;
  if (ans.error) {
    // whatever happened (charged or not), the account says what is owned now
    if (ans.error !== 'sign in') await loadMe(); // reloads the account and, after it, the quests
    S.buying = false;
    hooks.render();
    toast(t(ans.error === 'price' ? 'offerChanged' : ans.error === 'coins' ? 'notEnough' : 'accountDown'));
    return;
  }
  S.buying = false;
  hooks.render();
  toast(t('bought'));
}

/** The first tap arms; a second one within ARM_MS buys. */
function tapBuy(id, item, price) {
  if (S.buying) return;
  if (!armed(id)) {
    arm(id);
    return;
  }
  disarm();
  return buyYes(item, price);
}

export const ACTS = {
  buy: (el) => {
    const item = el.dataset.item ?? '';
    if (itemKind(item) == null) return;
    return tapBuy('item:' + item, item, Number(el.dataset.price));
  },
  buySlot: () => tapBuy('slot', null, slotPrice()),
  buyYes: (el) => {
    const item = el.dataset.item;
    return item ? buyYes(item, Number(el.dataset.price)) : buyYes(null, slotPrice());
  },
  shopOpen: (el) => {
    const item = el.dataset.key ?? '';
    if (itemKind(item) == null) return;
    S.ui.shopItem = item;
    hooks.render();
  },
  shopBack: () => {
    S.ui.shopItem = null;
    hooks.render();
  },
  shopTab: (el) => {
    const tab = el.dataset.tab ?? '';
    if (!shopTabs().includes(tab)) return;
    S.ui.shopTab = tab;
    S.ui.shopItem = null;
    keepTop(tab);
    hooks.render();
  },
  equip: (el) => {
    const kind = el.dataset.kind ?? '';
    const item = el.dataset.item ?? '';
    if (!EQUIPPABLE.includes(kind) || itemKind(item) !== kind) return;
    return saveEquip(kind, S.me?.equipped?.[kind] === item ? null : item);
  },
};
