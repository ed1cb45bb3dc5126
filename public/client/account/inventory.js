// The inventory (emotes, quick chats and card backs) and the avatar editor
// (avatar and name). Both draw into their own root (#emotes-screen), so game
// updates never close them: a page of its own outside a room, a dialog inside.
import { S, t, tl, esc, own } from '../core.js';
import { plainText } from '../thai.js';
import { hooks } from '../hooks.js';
import { send } from '../protocol.js';
import { ROOTS } from '../roots.js';
import { toast } from '../notices.js';
import { loginToken } from '../auth.js';
import { equip, setEquipped } from '../api.js';
import { avatar, emoteName } from '../faces.js';
import { go, pageHead } from '../routes.js';
import { nameState, clampName, saveProfile as saveProfileWith } from './profile.js';
import { setChatOpen } from '../session.js';
import {
  COSMETICS, FREE_EMOTES, FREE_PHRASES, FREE_AVATARS, CHAT_EMOTES, CHAT_PHRASES,
  cosmeticArt, emoteArt, cleanEmotes, cleanPhrases,
} from '../../game/cosmetics.js';

// ── The inventory ──────────────────────────────────────────────────────────

export const INV_TABS = ['emotes', 'phrases', 'backs'];
const INV_CAPTION = { emotes: 'shopEmotes', phrases: 'shopPhrases', backs: 'shopBacks' };
const INV_ICON = { emotes: 'emote', phrases: 'emote', backs: 'back' };

/** The owned items of one type, in the order owned. */
export function ownedOf(type) {
  const owned = Array.isArray(S.me?.owned) ? S.me.owned : [];
  return owned.filter((id) => typeof id === 'string' && own(COSMETICS, id)?.type === type);
}

function itemName(id) {
  const it = own(COSMETICS, id);
  return it ? (own(it.name, S.lang) ?? it.name.en) : String(id);
}

/** A quick chat's text: a free one's line, an owned one's name. */
export function phraseText(id) {
  const free = FREE_PHRASES.indexOf(id);
  return free >= 0 ? (t('phrases')?.[free] ?? '') : itemName(id);
}


/** One choosable tile. */
export function pickTile(act, id, label, art, on) {
  return (
    `<button class="emote-tile${on ? ' on' : ''}" data-act="${act}" data-id="${esc(id)}" aria-label="${esc(plainText(label))}" aria-pressed="${Boolean(on)}" title="${esc(plainText(label))}">` +
    `${art}</button>`
  );
}

/** The shop's "Get more" tile, outside a room only. */
export function moreTile() {
  return S.room ? '' : `<button class="emote-tile more" data-act="invShop"><b>+</b><span>${esc(t('moreInShopShort'))}</span></button>`;
}

const emoteImg = (id) => `<img src="${esc(emoteArt(id))}" alt="" loading="lazy">`;
const phraseArt = (id) => `<span class="phrase-bubble">${esc(phraseText(id))}</span>`;

function slots(list, max, act, art, cls) {
  let out = '';
  for (let i = 0; i < max; i++) {
    const id = list[i];
    out += id != null ? pickTile(act, id, act === 'emoteToggle' ? emoteName(id) : phraseText(id), art(id), false) : '<span class="emote-empty"></span>';
  }
  return `<div class="emote-slots${cls}">${out}</div>`;
}

export function invEmotes() {
  const inv = S.inv;
  const all = [...FREE_EMOTES, ...ownedOf('emote')];
  const tiles = all.map((id) => pickTile('emoteToggle', id, emoteName(id), emoteImg(id), inv.picks.includes(id))).join('');
  return (
    '<div class="emote-cols">' +
    `<section class="emote-box"><h3>${esc(t('inYourChat'))} <small>${esc(t('ofChat', inv.picks.length, CHAT_EMOTES))}</small></h3>` +
    slots(inv.picks, CHAT_EMOTES, 'emoteToggle', emoteImg, '') +
    `<p class="emote-hint">${esc(t('emoteTakeOut'))}</p></section>` +
    `<section class="emote-box"><h3>${esc(t('emoteCollection'))} <small>${all.length}</small></h3>` +
    `<div class="emote-all">${tiles}${moreTile()}</div></section>` +
    '</div>'
  );
}

export function invPhrases() {
  const inv = S.inv;
  const all = [...FREE_PHRASES, ...ownedOf('phrase')];
  const tiles = all.map((id) => pickTile('phraseToggle', id, phraseText(id), phraseArt(id), inv.phr.includes(id))).join('');
  return (
    '<div class="emote-cols">' +
    `<section class="emote-box"><h3>${esc(t('inYourChat'))} <small>${esc(t('ofChat', inv.phr.length, CHAT_PHRASES))}</small></h3>` +
    slots(inv.phr, CHAT_PHRASES, 'phraseToggle', phraseArt, ' phrases') +
    `<p class="emote-hint">${esc(t('emoteTakeOut'))}</p></section>` +
    `<section class="emote-box"><h3>${esc(t('phraseCollection'))} <small>${all.length}</small></h3>` +
    `<div class="emote-all phrases">${tiles}${moreTile()}</div></section>` +
    '</div>'
  );
}

export function invBacks() {
  const backs = ownedOf('back');
  const back = S.inv.back;
  const tiles =
    pickTile('backPick', '', t('defaultItem'), '<img src="/cards/back.webp" alt="">', back == null) +
    backs.map((id) => pickTile('backPick', id, itemName(id), `<img src="${esc(cosmeticArt(id))}" alt="" loading="lazy">`, back === id)).join('');
  const none = backs.length ? '' : `<p class="muted small">${esc(t('moreInShop'))}</p>`;
  return (
    `<section class="emote-box"><h3>${esc(t('yourBacks'))} <small>${backs.length + 1}</small></h3>` +
    `<div class="emote-all backs">${tiles}${moreTile()}</div>${none}</section>`
  );
}

const TAB_BODY = { emotes: invEmotes, phrases: invPhrases, backs: invBacks };

function inventoryHtml(settled) {
  const inv = S.inv;
  const page = !S.room;
  const tabs = INV_TABS.map((tab) => {
    const on = tab === inv.tab;
    return (
      `<button class="${on ? 'on' : ''}" data-act="invTab" data-tab="${tab}" aria-pressed="${on}">` +
      `<img src="/ui/icons/shop_${INV_ICON[tab]}${on ? '' : '_un'}.webp" alt="">${esc(t(INV_CAPTION[tab]))}</button>`
    );
  }).join('');
  const head = page ? pageHead(t('inventory'), '', ['inventory']) : `<header><h2>${esc(t('inventory'))}</h2></header>`;
  const foot = page ? '' : `<div class="emote-foot"><button class="btn primary" data-act="invClose">${esc(t('emotesDone'))}</button></div>`;
  const layer = ['overlay'];
  if (settled) layer.push('settled');
  if (page) layer.push('page-view');
  const sheetAttrs = page ? '' : ` role="dialog" aria-label="${esc(tl('inventory'))}" data-act="stay"`;
  return (
    `<div class="${layer.join(' ')}"${page ? '' : ' data-act="invClose"'}>` +
    `<div class="sheet emote-sheet"${sheetAttrs}>${head}` +
    `<div class="inv-main"><div class="inv-tabs">${tabs}</div>${(own(TAB_BODY, inv.tab) ?? invEmotes)()}</div>` +
    foot +
    '</div></div>'
  );
}

// ── The avatar editor ──────────────────────────────────────────────────────

function avatarEditorHtml(settled) {
  const a = S.avatarPick;
  const baseName = S.me?.name || S.name;
  const naming = a.naming;
  const toggle = naming
    ? `<button class="btn ghost small ep-toggle" data-act="nameCancel">${esc(t('cancel'))}</button>`
    : `<button class="btn ghost small ep-toggle" data-act="nameChange"><img src="/ui/icons/pencil.webp" alt="">${esc(t('changeName'))}</button>`;
  const help = naming ? '<p class="ep-fee"></p><p class="ep-count"></p>' : `<p class="muted small">${esc(t('nameSeen'))}</p>`;
  const tiles = [
    pickTile('avatarPick', '', t('defaultItem'), avatar(baseName, 72), a.id == null),
    ...ownedOf('avatar').map((id) => pickTile('avatarPick', id, itemName(id), avatar(baseName, 72, id), a.id === id)),
    ...FREE_AVATARS.map((id) => pickTile('avatarPick', id, t('defaultItem'), avatar(baseName, 72, id), a.id === id)),
  ].join('');
  const shop = S.room
    ? ''
    : `<button class="emote-tile more shop-tile" data-act="invShop"><img src="/ui/icons/shop_avatar.webp" alt=""><span>${esc(t('moreAvatars'))}</span></button>`;
  return (
    `<div class="overlay${settled ? ' settled' : ''}" data-act="avatarClose">` +
    `<div class="sheet emote-sheet avatar-sheet" role="dialog" aria-label="${esc(tl('editProfile'))}" data-act="stay">` +
    `<h2>${esc(t('editProfile'))}</h2>` +
    `<div class="ep-name"><label class="ep-label" for="epname">${esc(t('nameLabel'))}</label><div class="ep-row">` +
    `<input id="epname" value="${esc(a.name)}" spellcheck="false" autocomplete="off"${naming ? '' : ' readonly tabindex="-1"'}>` +
    `${toggle}</div><div class="ep-help">${help}</div></div>` +
    `<h3>${esc(t('avatarLabel'))}</h3><div class="emote-all avatars">${tiles}${shop}</div>` +
    `<div class="emote-foot ep-foot"><button class="btn ghost" data-act="avatarClose">${esc(t('cancel'))}</button>` +
    `<button class="btn primary" data-act="profileSave">${esc(t('saveBtn'))}</button></div>` +
    '</div></div>'
  );
}

// ── Drawing the root ───────────────────────────────────────────────────────

/** Draws the inventory or the avatar editor into #emotes-screen, or empties it. */
export function renderEmotes() {
  const root = ROOTS.emotes;
  if (!root) return;
  if (!S.inv && !S.avatarPick) {
    if (root.innerHTML) root.innerHTML = '';
    return;
  }
  const settled = root.childElementCount > 0;
  const top = root.querySelector('.emote-all')?.scrollTop ?? 0;
  root.innerHTML = S.inv ? inventoryHtml(settled) : avatarEditorHtml(settled);
  if (S.avatarPick) nameState(root);
  const grid = root.querySelector('.emote-all');
  if (grid) grid.scrollTop = top;
}

// ── Opening, saving ────────────────────────────────────────────────────────

/** The emote list as the chat uses it: the account's, or the free ones when it has none. */
function accountEmotes() {
  const list = cleanEmotes(S.me?.equipped?.emotes, S.me?.owned);
  return list.length ? list : FREE_EMOTES.slice();
}

/** The account's quick chats, cleaned; a missing or empty list is the default one. */
export function accountPhrases() {
  const list = S.me?.equipped?.phrases;
  return cleanPhrases(Array.isArray(list) && list.length ? list : null, S.me?.owned);
}

/** Opens the inventory on the tab `el` names (default emotes). */
export function openInv(el) {
  if (!S.me) return;
  const tab = el?.dataset?.tab;
  S.inv = {
    tab: INV_TABS.includes(tab) ? tab : 'emotes',
    picks: accountEmotes(),
    phr: accountPhrases(),
    back: typeof S.me.equipped?.back === 'string' ? S.me.equipped.back : null,
  };
  setChatOpen(false);
  hooks.syncChat();
  renderEmotes();
}

/** The avatar editor closed without saving, as another page shows. */
export function dropAvatarPick() {
  if (!S.avatarPick) return;
  S.avatarPick = null;
  renderEmotes();
}

/** Signed out: the inventory and the avatar editor go unsaved; the caller redraws. */
export function dropInventory() {
  S.inv = null;
  S.avatarPick = null;
}

/** Closes the inventory and saves what changed, emotes first. */
export async function saveInv() {
  const inv = S.inv;
  if (!inv) return;
  const oldEmotes = accountEmotes();
  const oldPhrases = accountPhrases();
  // what the account held, put back as it was when a save fails
  const rawEmotes = S.me?.equipped?.emotes ?? null;
  const rawPhrases = S.me?.equipped?.phrases ?? null;
  const oldBack = typeof S.me?.equipped?.back === 'string' ? S.me.equipped.back : null;
  S.inv = null;
  renderEmotes();
  if (!S.me) return;
  // a list is never saved empty: the chat always keeps its emotes
  if (inv.picks.length && JSON.stringify(inv.picks) !== JSON.stringify(oldEmotes)) {
    setEquipped('emotes', inv.picks);
    hooks.syncChat();
    if (!(await saveEquip('emotes', inv.picks))) {
      setEquipped('emotes', rawEmotes);
      hooks.syncChat();
      return;
    }
  }
  if (JSON.stringify(inv.phr) !== JSON.stringify(oldPhrases)) {
    setEquipped('phrases', inv.phr);
    hooks.syncChat();
    if (!(await saveEquip('phrases', inv.phr))) {
      setEquipped('phrases', rawPhrases);
      hooks.syncChat();
    }
  }
  if (inv.back !== oldBack) await saveEquip('back', inv.back);
}

/** Saves one equipped slot; true on success. */
export async function saveEquip(slot, item) {
  const ans = await equip(slot, item);
  if (!ans || ans.error) {
    toast(t('accountDown'));
    return false;
  }
  if (S.ws && S.ws.readyState === 1) {
    const token = await loginToken().catch(() => null);
    if (token) send({ t: 'auth', token });
  }
  hooks.render();
  hooks.syncChat();
  return true;
}

/** Closes the inventory (saving) for the state queue and the routes. */
export function invClose() {
  if (S.inv) saveInv();
}

/** Opens the inventory: the page outside a room, the dialog inside one. */
export function invOpen() {
  if (!S.room && !location.pathname.startsWith('/inventory')) {
    go('inventory');
    return;
  }
  openInv(null);
}

function toggleIn(list, id, max, fullKey) {
  const at = list.indexOf(id);
  if (at >= 0) {
    if (list.length <= 1) return t('emotesOne');
    list.splice(at, 1);
    return null;
  }
  if (list.length >= max) return t(fullKey);
  list.push(id);
  return null;
}

// the rename check and the save belong to the account's profile module
function saveProfile() {
  // the name as it stands in the field, typed or not
  const a = S.avatarPick;
  const field = /** @type {HTMLInputElement|null|undefined} */ (ROOTS.emotes?.querySelector('#epname'));
  if (a?.naming && field) a.name = field.value;
  return saveProfileWith(
    (id) => saveEquip('avatar', id),
    () => {
      S.avatarPick = null;
      renderEmotes();
    },
  );
}

// ── Actions ────────────────────────────────────────────────────────────────

export const ACTS = {
  invOpen: () => invOpen(),
  invTab(el) {
    if (!S.inv) return;
    S.inv.tab = INV_TABS.includes(el.dataset.tab) ? el.dataset.tab : 'emotes';
    renderEmotes();
  },
  emoteToggle(el) {
    if (!S.inv) return;
    const why = toggleIn(S.inv.picks, el.dataset.id, CHAT_EMOTES, 'emotesFull');
    if (why) toast(why);
    renderEmotes();
  },
  phraseToggle(el) {
    if (!S.inv) return;
    const why = toggleIn(S.inv.phr, el.dataset.id, CHAT_PHRASES, 'emotesFull');
    if (why) toast(why);
    renderEmotes();
  },
  backPick(el) {
    if (!S.inv) return;
    S.inv.back = el.dataset.id || null;
    renderEmotes();
  },
  invClose: () => saveInv(),
  async invShop() {
    if (S.inv) saveInv();
    S.avatarPick = null;
    renderEmotes();
    go('shop');
  },
  avatarOpen() {
    if (!S.me) return;
    S.avatarPick = {
      id: typeof S.me.equipped?.avatar === 'string' ? S.me.equipped.avatar : null,
      name: S.me.name || S.name,
      naming: false,
    };
    renderEmotes();
  },
  avatarPick(el) {
    if (!S.avatarPick) return;
    S.avatarPick.id = el.dataset.id || null;
    renderEmotes();
  },
  avatarClose() {
    S.avatarPick = null;
    renderEmotes();
  },
  nameChange() {
    if (!S.avatarPick) return;
    S.avatarPick.naming = true;
    renderEmotes();
    const field = /** @type {HTMLInputElement|null|undefined} */ (ROOTS.emotes?.querySelector('#epname'));
    field?.focus();
    // the whole name selected: typing replaces it, as renaming means
    field?.select();
  },
  nameCancel() {
    if (!S.avatarPick) return;
    S.avatarPick.naming = false;
    S.avatarPick.name = S.me?.name || S.name;
    renderEmotes();
  },
  profileSave: () => saveProfile(),
};

/** The editor's name field keeps what is typed (the root lives outside #app). */
export function startEmotes() {
  ROOTS.emotes?.addEventListener('input', (e) => {
    const el = e.target;
    if (S.avatarPick && el instanceof HTMLInputElement && el.id === 'epname') {
      // at most NAME_MAX (game/names.js) code points, counted here: maxlength counts UTF-16 units
      if (!(/** @type {InputEvent} */ (e).isComposing)) clampName(el);
      S.avatarPick.name = el.value;
      nameState();
    }
  });
}
