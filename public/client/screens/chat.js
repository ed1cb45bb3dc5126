// In-game chat: the chat menu in its own root (game updates never rebuild
// it), the bubbles placed straight onto seats and results rows, and the chips
// at the screen edge for a sender scrolled out of view.
import { S, t, esc, own, drawnText } from '../core.js';
import { send } from '../protocol.js';
import { hooks } from '../hooks.js';
import { rootOnUse } from '../roots.js';
import { emoteName } from '../faces.js';
import { toast } from '../notices.js';
import { nameOf, inbox } from '../moves.js';
import { setChatOpen } from '../session.js';
import { COSMETICS, FREE_EMOTES, FREE_PHRASES, emoteArt, cleanPhrases } from '../../game/cosmetics.js';

export const BUBBLE_MS = 3000;
export const SEND_LOCK_MS = 3000;
const FREE_EMOTE_BASE = 100; // `m` of a free emote: 100 plus its index
// From this width the menu sits beside the results card: the style sheet's own
// query, so a fractional width never falls between the script and the sheet.
const WIDE_QUERY = '(width > 980px)';
const wideEnough = () => globalThis.matchMedia?.(WIDE_QUERY).matches ?? globalThis.innerWidth > 980;

/**
 * Where an element's layout box is in the viewport, leaving out transforms:
 * the results card may still be sliding in, and the menu goes where it lands.
 */
function layoutRect(el) {
  let x = 0;
  let y = 0;
  for (let e = el; e; ) {
    const parent = /** @type {HTMLElement|null} */ (e.offsetParent);
    x += e.offsetLeft;
    y += e.offsetTop;
    for (let p = e.parentElement; p && p !== parent; p = p.parentElement) {
      x -= p.scrollLeft;
      y -= p.scrollTop;
    }
    if (parent) {
      x += parent.clientLeft - parent.scrollLeft;
      y += parent.clientTop - parent.scrollTop;
    }
    e = parent;
  }
  return { left: x, top: y, right: x + el.offsetWidth, width: el.offsetWidth, height: el.offsetHeight };
}

// ── What a bubble may hold ─────────────────────────────────────────────────

/** An item of `type` in the catalogue, by own key only. */
function itemOf(id, type) {
  const it = typeof id === 'string' ? own(COSMETICS, id) : null;
  return it && it.type === type ? it : null;
}

function itemName(it) {
  return drawnText(own(it.name, S.lang) ?? it.name.en);
}

/** The inside of a chat bubble. */
export function bubbleHtml(b) {
  if (!b) return '';
  const phrase = itemOf(b.p, 'phrase');
  if (phrase) return esc(itemName(phrase));
  if (itemOf(b.e, 'emote')) return `<img class="bubble-emote" src="${esc(emoteArt(b.e))}" alt="">`;
  const m = b.m;
  if (!Number.isInteger(m)) return '';
  if (m >= FREE_EMOTE_BASE) {
    const e = FREE_EMOTES[m - FREE_EMOTE_BASE];
    return e ? `<img class="bubble-emote" src="${esc(emoteArt(e))}" alt="">` : '';
  }
  const phrases = t('phrases');
  return Array.isArray(phrases) && m >= 0 && m < phrases.length ? esc(phrases[m]) : '';
}

// ── The chat menu ──────────────────────────────────────────────────────────

/** The emotes in the chat menu: the account's equipped list, else the free ones. */
export function chatEmotes() {
  const list = S.me?.equipped?.emotes;
  return Array.isArray(list) && list.length ? list : FREE_EMOTES;
}

/** The quick chats in the chat menu: the account's cleaned list, else the free ones. */
export function chatPhrases() {
  const list = S.me?.equipped?.phrases;
  return S.me ? cleanPhrases(Array.isArray(list) && list.length ? list : null, S.me.owned) : FREE_PHRASES;
}

function menuHtml() {
  const emotes = chatEmotes()
    .map((id) => {
      const free = FREE_EMOTES.indexOf(id);
      const arg = free >= 0 ? `data-m="${FREE_EMOTE_BASE + free}"` : `data-e="${esc(id)}"`;
      const label = esc(emoteName(id));
      return `<button role="menuitem" data-act="chatSend" ${arg} aria-label="${label}" title="${label}"><img src="${esc(emoteArt(id))}" alt=""></button>`;
    })
    .join('');
  const edit = S.me ? `<button class="chat-edit" role="menuitem" data-act="chatEmotes" data-emotes="1">${esc(t('myEmotes'))}</button>` : '';
  const phrases = t('phrases');
  const lines = chatPhrases()
    .map((id) => {
      const free = FREE_PHRASES.indexOf(id);
      if (free >= 0) return `<button role="menuitem" data-act="chatSend" data-m="${free}">${esc(phrases?.[free] ?? '')}</button>`;
      const it = itemOf(id, 'phrase');
      return it ? `<button role="menuitem" data-act="chatSend" data-p="${esc(id)}">${esc(itemName(it))}</button>` : '';
    })
    .join('');
  return `<div class="chat-side"><div class="chat-emotes">${emotes}</div>${edit}</div><div class="chat-phrases">${lines}</div>`;
}

// @view what the menu's content was drawn from
let builtFor = null;

function contentKey() {
  return JSON.stringify([S.lang, Boolean(S.me), S.me?.equipped?.emotes ?? null, S.me?.equipped?.phrases ?? null, S.me?.owned ?? null]);
}

/** Sends the chat message a menu button names (`data-e`, `data-p` or `data-m`), unless the last one is still showing. */
function sendChat(b) {
  let msg = null;
  if (b.dataset.e != null) msg = { t: 'chat', e: b.dataset.e };
  else if (b.dataset.p != null) msg = { t: 'chat', p: b.dataset.p };
  else if (b.dataset.m != null) msg = { t: 'chat', m: +b.dataset.m };
  if (!msg) return;
  if (Date.now() < S.session.chatUntil) {
    toast(t('chatFast'));
    return;
  }
  S.session.chatUntil = Date.now() + SEND_LOCK_MS;
  setChatOpen(false);
  syncChat();
  send(msg);
}

/** Creates the chat menu on first use and keeps it in step with S. */
export function syncChat() {
  const doc = globalThis.document;
  if (!doc) return;
  let box = doc.getElementById('chatbox');
  if (!box && !S.session.chatOpen) return; // made on first use: when the menu first opens
  if (!box) {
    box = rootOnUse('chatbox');
    box.className = 'pop';
    box.setAttribute('role', 'menu');
    builtFor = null;
  }
  const key = contentKey();
  if (key !== builtFor) {
    box.innerHTML = menuHtml();
    builtFor = key;
  }
  const app = doc.getElementById('app');
  const results = app?.querySelector('.results');
  const button = results ? results.querySelector('[data-act="chat"]') : app?.querySelector('.table [data-act="chat"], [data-act="chat"]');
  const shown = Boolean(S.session.chatOpen && app?.querySelector('.table, .results'));
  for (const b of doc.querySelectorAll('[data-act="chat"]')) b.setAttribute('aria-expanded', String(shown && b === button));
  box.classList.toggle('open', shown);
  box.hidden = !shown;
  if (!shown) {
    doc.body.classList.remove('chat-beside');
    return;
  }
  if (results && wideEnough()) {
    // the card moves over to make room first; then it is measured, and again once its slide has ended
    box.classList.add('on-results');
    doc.body.classList.add('chat-beside');
    const card = /** @type {HTMLElement} */ (results);
    besideCard(box, card);
    // a slide too short to be seen as one still lands only at the next frame
    const again = () => card.isConnected && box.classList.contains('on-results') && besideCard(box, card);
    const sliding = card.closest('.overlay')?.getAnimations?.() ?? [];
    Promise.all(sliding.map((a) => a.finished.catch(() => {}))).then(() => globalThis.requestAnimationFrame(again));
    return;
  }
  box.classList.remove('on-results');
  doc.body.classList.remove('chat-beside');
  const top = Math.round((button?.getBoundingClientRect().bottom ?? 0) + 6);
  Object.assign(box.style, { left: '', width: '', height: '', top: `${top}px`, maxHeight: `${globalThis.innerHeight - top - 10}px` });
}

/** Puts the menu beside the results card, as tall as it. @param {HTMLElement} box @param {HTMLElement} card */
function besideCard(box, card) {
  const r = layoutRect(card);
  Object.assign(box.style, {
    left: `${Math.round(r.right + 24)}px`,
    top: `${Math.round(r.top)}px`,
    width: `${Math.round(r.width)}px`,
    height: `${Math.round(r.height)}px`,
    maxHeight: '',
  });
}

// ── Bubbles ────────────────────────────────────────────────────────────────

const later = (ms, f) => setTimeout(f, ms);

function resultsCard() {
  return globalThis.document?.querySelector('#app .results') ?? null;
}

/** Removes `el` after the bubble's life if `pid`'s bubble is still `b`. */
function expire(el, pid, b) {
  later(Math.max(0, b.until - Date.now()), () => {
    if (S.session.bubbles[pid] === b || !S.session.bubbles[pid] || S.session.bubbles[pid].until <= Date.now()) el.remove();
  });
}

// A state still waiting in the inbox that ends the game: the bubble waits for the results.
const queuedWinner = () => inbox.some((m) => m?.game?.winner != null);

/** Shows player `pid`'s current bubble on the results row or the seat. */
export function showBubble(pid) {
  const doc = globalThis.document;
  const b = S.session.bubbles[pid];
  if (!doc || !b || typeof pid !== 'number' || b.until <= Date.now()) return;
  const card = resultsCard();
  const row = card?.querySelector(`.results-list li[data-pid="${CSS.escape(String(pid))}"]`);
  if (card && row) {
    card.querySelector(`.row-bubble[data-pid="${CSS.escape(String(pid))}"]`)?.remove();
    const chip = doc.createElement('span');
    chip.className = 'row-bubble';
    chip.dataset.pid = String(pid);
    chip.innerHTML = bubbleHtml(b);
    card.appendChild(chip);
    placeRowBubble(chip, row, card);
    expire(chip, pid, b);
    return;
  }
  const seat = doc.querySelector(`#app .seat[data-pid="${CSS.escape(String(pid))}"]`);
  const g = S.msg?.game;
  if (!seat || S.session.lastHit || (g && g.winner != null) || queuedWinner()) return;
  seat.querySelector('.bubble')?.remove();
  const el = doc.createElement('span');
  el.className = 'bubble';
  el.innerHTML = bubbleHtml(b);
  seat.appendChild(el);
  edgeChip(seat, pid, b);
  expire(el, pid, b);
}

/** A chip at the screen edge while the sender's seat is out of view. */
export function edgeChip(seat, pid, b) {
  const doc = globalThis.document;
  doc.querySelector(`.edge-chip[data-pid="${CSS.escape(String(pid))}"]`)?.remove();
  const r = seat.getBoundingClientRect();
  const W = globalThis.innerWidth;
  const H = globalThis.innerHeight;
  const visibleW = Math.min(r.right, W) - Math.max(r.left, 0);
  if (visibleW >= r.width / 2 && r.bottom > 0 && r.top < H) return null;
  const left = r.left + r.width / 2 < W / 2;
  const chip = doc.createElement('div');
  chip.className = `edge-chip ${left ? 'left' : 'right'}`;
  chip.dataset.pid = String(pid);
  chip.innerHTML = `<i>${left ? '‹' : '›'}</i><b>${esc(nameOf(pid))}</b>${bubbleHtml(b)}`;
  chip.style.top = `${Math.round(Math.min(H - 90, Math.max(76, r.top + 6)))}px`;
  doc.body.appendChild(chip);
  later(BUBBLE_MS, () => chip.remove());
  return chip;
}

/** Places a row bubble over its results row, relative to the card; hidden while the row is scrolled away. */
export function placeRowBubble(chip, row, box) {
  const list = row.closest('.results-list') ?? row.parentElement;
  const av = row.querySelector('.av') ?? row;
  const name = row.querySelector('span') ?? row;
  const a = av.getBoundingClientRect();
  const n = name.getBoundingClientRect();
  const l = list.getBoundingClientRect();
  const hidden = a.bottom < l.top + 4 || a.top > l.bottom - 4;
  chip.hidden = hidden;
  if (hidden) return;
  const c = box.getBoundingClientRect();
  const x = Math.min((a.left + n.right) / 2, a.right + 120);
  chip.style.left = `${Math.round(x - c.left + box.scrollLeft)}px`;
  chip.style.top = `${Math.round(a.top + 4 - c.top + box.scrollTop)}px`;
}

/**
 * Places every row bubble again: after each render and on results scrolls. A
 * bubble still within its time whose chip went with a redrawn card is shown again.
 */
export function placeRowBubbles() {
  const card = resultsCard();
  if (!card) return;
  for (const chip of /** @type {NodeListOf<HTMLElement>} */ (card.querySelectorAll('.row-bubble'))) {
    const row = card.querySelector(`.results-list li[data-pid="${CSS.escape(chip.dataset.pid ?? '')}"]`);
    if (row) placeRowBubble(chip, row, card);
    else chip.remove();
  }
  const now = Date.now();
  for (const [k, b] of Object.entries(S.session.bubbles)) {
    if (!/^\d+$/.test(k) || b.until <= now || card.querySelector(`.row-bubble[data-pid="${k}"]`)) continue;
    if (card.querySelector(`.results-list li[data-pid="${k}"]`)) showBubble(Number(k));
  }
}

/** The page-long listeners: row bubbles kept on their rows as the list scrolls; the open menu placed again when the window changes size. */
export function startChat() {
  globalThis.addEventListener?.(
    'scroll',
    (e) => {
      if (e.target instanceof Element && e.target.matches('.results-list')) placeRowBubbles();
    },
    { capture: true, passive: true },
  );
  globalThis.addEventListener?.('resize', () => {
    if (S.session.chatOpen) syncChat();
  });
}

// ── Actions ────────────────────────────────────────────────────────────────

export const ACTS = {
  chat() {
    setChatOpen(!S.session.chatOpen);
    syncChat();
  },
  // the chat menu's buttons (its root is made on first use: input.js listens on the page for it)
  chatSend: (el) => sendChat(el),
  chatEmotes: () => {
    setChatOpen(false);
    syncChat();
    hooks.invOpen();
  },
};
