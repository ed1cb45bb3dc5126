// The tutorial run as a room: the invitation, the lesson game swapped in for
// the room socket, the guide strip and skip question in #tut, the gate that
// lets only the asked move through, the glow on what to tap next, and the
// finish screen with its one-time reward.
import { S, tt, esc, store, preloadArt, wait } from '../core.js';
import { plainText } from '../thai.js';
import { clearView } from '../view.js';
import { hooks } from '../hooks.js';
import { onMessage, inbox } from '../moves.js';
import { enterRoom } from '../session.js';
import * as moves from '../moves.js';
import { claimTutorial as claimApi } from '../api.js';
import { avatar } from '../faces.js';
import { showcaseOf } from '../pieces/cards.js';
import { closeSettings } from '../account/settings.js';
import { ROOTS, settledIf } from '../roots.js';
import { cardName } from '../../i18n.js';
import { startTutorial, STEPS } from '../../tutorial.js';

export const TUT_REWARD = 30;
export const TUT_CARDS = ['fireball', 'barrier', 'meteorveil', 'heal', 'coldsnap', 'camouflage'];
export const TUT_LESSONS = [
  ['fireball', 'lessonPlay'],
  ['barrier', 'lessonFight'],
  ['heal', 'lessonHeal'],
];
/** Looking around is always fine. */
export const TUT_FREE = ['settings', 'mute', 'zoom', 'close', 'cancel', 'chat', 'panel', 'leaveGame', 'seatCard', 'stay'];
export const IDLE_MS = 300;
/** A tap on Skip this soon after Next is the same press going on, not a wish to skip. */
export const NEXT_PRESS_MS = 600;

// ── Reward state ───────────────────────────────────────────────────────────

/** `got` when the account says paid, `waiting` when finished on this device, else `open`. */
export function tutReward() {
  if (S.me?.tutorial) return 'got';
  return store.get('tutDone') === '1' ? 'waiting' : 'open';
}

export function tutFinished() {
  return tutReward() !== 'open';
}

/** The reward once per account: crystals paid now, 0 otherwise (never throws). */
export async function claimTutorial() {
  try {
    return await claimApi();
  } catch {
    return 0;
  }
}

// ── Running it ─────────────────────────────────────────────────────────────

/** Waits until the table has caught up: nothing playing or waiting, no move on its way. */
export async function tableIdle() {
  for (;;) {
    const spot = /** @type {any} */ (globalThis).__tarnSpot;
    const busy = moves.pumping || inbox.length > 0 || S.sent !== false || (Array.isArray(spot) && spot.length > 0);
    if (!busy) return;
    await wait(IDLE_MS);
  }
}

function playerCard() {
  const me = S.me;
  if (!me) return null;
  const eq = me.equipped ?? {};
  return {
    avatar: eq.avatar ?? null,
    back: eq.back ?? null,
    games: me.games ?? 0,
    wins: me.wins ?? 0,
    owned: Array.isArray(me.owned) ? me.owned : [],
    slots: me.slots ?? 1,
    showcase: showcaseOf(me),
  };
}

export function startTut() {
  preloadArt();
  closeSettings();
  S.tutIntro = false;
  hooks.renderSettings();
  const name = S.me?.name || S.name || tt('you');
  const ctl = startTutorial({
    name,
    card: playerCard(),
    // like a socket: each message arrives on a later tick
    out: (m) => setTimeout(() => onMessage(m), 0),
    idle: tableIdle,
    guide: (st) => {
      if (!S.tut || S.tut.ctl !== ctl) return;
      if (st) {
        S.tut.step = st;
        moves.forgetMove();
      } else finishTut();
      renderTut();
      hooks.render();
    },
  });
  S.tut = { ctl, step: null, skipAsk: false, nextAt: null, done: null };
  enterRoom('tutorial', { socket: ctl });
  renderTut();
  ctl.begin();
}

/** The lesson dropped: its room was left (the `roomLeft` hook). */
export function dropTut() {
  S.tut = null;
}

export async function finishTut() {
  const tut = S.tut;
  if (!tut) return;
  const owed = tutReward() !== 'got';
  const done = { owed, state: owed ? (S.me ? 'adding' : 'guest') : null };
  tut.done = done;
  store.set('tutDone', '1');
  if (done.state !== 'adding') return;
  const n = await claimTutorial();
  if (S.tut?.done !== done) return; // left meanwhile
  // nothing came and the account says paid (finished on another device): nothing to promise
  done.state = n > 0 ? 'added' : S.me?.tutorial ? null : 'later';
  renderTut();
}

// ── The gate ───────────────────────────────────────────────────────────────

/** Whether a click on `el` may run during the tutorial (always outside it). */
export function tutAllows(el) {
  const tut = S.tut;
  if (!tut) return true;
  const name = el?.dataset?.act;
  if (typeof name !== 'string') return false;
  if (TUT_FREE.includes(name)) return true;
  const st = tut.step;
  const moved = S.session.moved;
  const ask = st && !moved ? st.you ?? null : null;
  const numOrNull = (v) => (v == null || v === '' ? null : Number(v));
  if (name === 'card') {
    const id = numOrNull(el.dataset.id);
    const want = ask?.id ?? (st && !moved ? st.tap : null);
    return id != null && want != null && id === want;
  }
  if (!ask) return false;
  if (name === 'target') return ask.type === 'play' && numOrNull(el.dataset.to) === ask.to;
  if (name === 'respond') return ask.type === 'respond' && el.dataset.use === '1';
  if (name === 'draw' || name === 'end' || name === 'play' || name === 'place') return ask.type === name;
  return false;
}

// ── The glow ───────────────────────────────────────────────────────────────

const BOT = 1;

function guideBottom() {
  const g = globalThis.document?.querySelector('#tut .tut-guide');
  return g ? g.getBoundingClientRect().bottom : 0;
}

/** The element whose scrolling moves `el`: the nearest scrolled ancestor, else the page. */
function scrollerOf(el) {
  const doc = el.ownerDocument;
  for (let p = el.parentElement; p && p !== doc.body && p !== doc.documentElement; p = p.parentElement) {
    const y = globalThis.getComputedStyle(p).overflowY;
    if ((y === 'auto' || y === 'scroll') && p.scrollHeight > p.clientHeight) return p;
  }
  return doc.scrollingElement ?? doc.documentElement;
}

/** Where `el` sits in what scrolls it: the player's scrolling leaves this alone, the layout moves it. */
function layoutTop(el) {
  const sc = scrollerOf(el);
  const doc = el.ownerDocument;
  const base = sc === doc.scrollingElement || sc === doc.documentElement ? 0 : sc.getBoundingClientRect().top;
  return Math.round(el.getBoundingClientRect().top - base + sc.scrollTop);
}

const outOfView = (el) => {
  const r = el.getBoundingClientRect();
  return r.top < guideBottom() || r.bottom > globalThis.innerHeight;
};

/**
 * Brings `el` into view once for `key`, and again only when the layout (a
 * new card, the guide growing) moved it out: a player who scrolled away to
 * look around is not pulled back.
 */
function bringIntoView(el, key) {
  const tut = S.tut;
  if (!tut || !el.isConnected) return;
  const top = layoutTop(el);
  const was = looked.get(tut);
  if (was?.key === key && Math.abs(top - was.top) < 2) return;
  looked.set(tut, { key, top });
  if (outOfView(el)) el.scrollIntoView?.({ behavior: 'smooth', block: 'center' });
}

// What the view last brought into view, and where the layout had it, per lesson:
// the view's own memory, kept out of the lesson's state.
/** @view @type {WeakMap<object, {key: string, top: number}>} */
const looked = new WeakMap();

// What tutMark asked to bring into view; looked at once the layout has settled.
// @view
let viewing = [];
// @view
let viewFrame = 0;
/** @view @type {IntersectionObserver|null} */
let watcher = null;

function settleView() {
  viewFrame = 0;
  for (const [el, key] of viewing) bringIntoView(el, key);
}

/** Measures on the next frame: the guide's room and the new table's layout land first. */
function viewSoon(list) {
  viewing = list;
  const raf = globalThis.requestAnimationFrame;
  if (typeof raf !== 'function') return settleView();
  if (!viewFrame) viewFrame = raf(settleView);
  // a glow that leaves the window later (the layout moving) is looked at again
  if (typeof globalThis.IntersectionObserver === 'function') {
    watcher ??= new IntersectionObserver(() => {
      if (!viewFrame) viewFrame = raf(settleView);
    });
    watcher.disconnect();
    for (const [el] of list) watcher.observe(el);
  }
}

/** What should glow now, or null. */
function glowTarget(doc) {
  const tut = S.tut;
  const st = tut.step;
  const ask = st.you ?? null;
  const q = (s) => doc.querySelector(`#app ${s}`);
  if (ask?.type === 'respond') return q('[data-act="respond"][data-use="1"]');
  if (ask && (ask.type === 'draw' || ask.type === 'end')) {
    if (S.ui.sel != null && q('.close-hint')) return q('.close-hint');
    return q(`.actions [data-act="${ask.type === 'draw' ? 'draw' : 'end'}"]`);
  }
  const id = ask?.id ?? st.tap;
  if (id == null) return null;
  if (S.ui.sel !== id) return q(`.hand-card[data-id="${id}"]`);
  if (S.ui.mode === 'target' && ask?.to != null) return q(`.seat[data-pid="${ask.to}"]`);
  if (ask) return q(`.sheet-actions [data-act="${ask.type === 'place' ? 'place' : 'play'}"]`);
  return null;
}

/** Puts the glow back after a redraw. */
export function tutMark() {
  const doc = globalThis.document;
  if (!doc) return;
  for (const el of doc.querySelectorAll('.tut-glow')) el.classList.remove('tut-glow');
  const tut = S.tut;
  if (!tut || !tut.step || tut.done || S.session.moved || !doc.querySelector('#app .table')) {
    viewSoon([]);
    return;
  }
  const st = tut.step;
  /** @type {Array<[Element, string]>} */
  const look = [];
  if (st.bot || st.say === 'frozen') {
    const seat = doc.querySelector(`#app .seat[data-pid="${BOT}"]`);
    if (seat) look.push([seat, `bot:${st.say}`]);
  }
  const el = glowTarget(doc);
  if (el) {
    el.classList.add('tut-glow');
    look.push([el, `${st.say}:${el.getAttribute('data-act') ?? ''}:${el.getAttribute('data-id') ?? el.getAttribute('data-pid') ?? ''}`]);
  }
  viewSoon(look);
}

// ── The layer ──────────────────────────────────────────────────────────────

/** The page makes room for the guide strip. */
export function tutRoom() {
  const root = globalThis.document?.documentElement;
  if (!root) return;
  root.classList.toggle('tut-on', S.tut != null);
  const guide = globalThis.document.querySelector('#tut .tut-guide');
  root.style.setProperty('--tut-h', `${guide ? Math.round(guide.getBoundingClientRect().height) : 0}px`);
}

// @view the guide's room follows the window's size from its first drawing on
let resizing = false;

function guideStrip(tut) {
  const st = tut.step;
  if (!st) return '';
  const at = STEPS.indexOf(st);
  const line = tt(st.say) ?? '';
  const done = Math.round(((at + 1) / STEPS.length) * 10000) / 10000;
  return (
    '<div class="tut-guide" role="status">' +
    `<p class="tut-text">${esc(line)}</p>` +
    `<span class="tut-progress" style="--p:${done}"></span><div class="tut-row">` +
    `<button class="btn ghost small" data-act="tutSkip">${esc(tt('skip'))}</button>` +
    (st.next ? `<button class="btn primary small" data-act="tutNext">${esc(tt('next'))}</button>` : '') +
    '</div></div>'
  );
}

function skipQuestion() {
  const line = tutReward() === 'got' ? `<p>${esc(tt('skipReplay'))}</p>` : `<p><b>${esc(tt('skipReward'))}</b></p>`;
  return (
    '<div class="overlay" data-act="tutStay">' +
    `<div class="sheet tut-skip" role="alertdialog" aria-label="${esc(plainText(tt('skipTitle')))}" data-act="stay">` +
    `<h2>${esc(tt('skipTitle'))}</h2>${line}` +
    `<div class="row"><button class="btn primary" data-act="tutStay">${esc(tt('keepPlaying'))}</button>` +
    `<button class="btn ghost" data-act="leave">${esc(tt('skipYes'))}</button></div>` +
    '</div></div>'
  );
}

const REWARD_NOTES = { guest: 'rewardSignInNow', adding: 'rewardAdding', added: 'rewardAdded', later: 'rewardLater' };

function finishScreen(done) {
  const fan = TUT_CARDS.map(
    // centred on 0, so the fan leans as far left as right
    (k, i) => `<img src="/cards/${k}.webp" alt="" style="--i:${i - (TUT_CARDS.length - 1) / 2}">`,
  ).join('');
  const names = TUT_CARDS.map(cardName).join(', ');
  let reward = '';
  if (done.state) {
    reward =
      `<div class="tut-reward ${esc(done.state)}"><img class="tut-reward-coin" src="/currency/crystals.webp" alt="">` +
      `<b>${esc(tt('reward', TUT_REWARD))}</b><small>${esc(tt(REWARD_NOTES[done.state]))}</small>` +
      (done.state === 'guest' ? `<button class="btn small tut-claim" data-act="signIn">${esc(tt('signInShort'))}</button>` : '') +
      '</div>';
  }
  const settled = settledIf('#tut .tut-ready');
  return (
    `<div class="overlay${settled}">` +
    `<div class="sheet tut-ready" role="dialog" aria-label="${esc(plainText(tt('readyTitle')))}" data-act="stay">` +
    `<div class="tut-fan" role="img" aria-label="${esc(plainText(`${tt('learned')}: ${names}`))}">${fan}</div>` +
    `<h2>${esc(tt('readyTitle'))}</h2><p>${esc(tt('readyText'))}</p>` +
    reward +
    `<div class="row"><button class="btn primary" data-act="tutPlay">${esc(tt('playNow'))}</button>` +
    `<button class="btn ghost" data-act="leave">${esc(tt('home'))}</button></div>` +
    '</div></div>'
  );
}

/** The invitation. */
export function tutIntro() {
  const r = tutReward();
  const lessons = TUT_LESSONS.map(
    ([k, label], i) => `<figure style="--i:${i}"><img src="/cards/${k}.webp" alt=""><figcaption>${esc(tt(label))}</figcaption></figure>`,
  ).join('');
  const prize =
    r === 'got'
      ? `<span class="tut-prize got">✓ ${esc(tt('rewardGot'))}</span>`
      : `<span class="tut-prize"><img src="/currency/crystal.webp" alt="">${esc(tt('rewardFor', TUT_REWARD))}</span>`;
  let note;
  if (r === 'got') note = esc(tt('rewardReplay'));
  else if (r === 'waiting') {
    note = S.me
      ? esc(tt('rewardLater'))
      : `${esc(tt('rewardSignInNow'))} <button class="btn small tut-claim" data-act="signIn">${esc(tt('signInShort'))}</button>`;
  } else note = esc(tt(S.me ? 'rewardOnce' : 'rewardSignIn'));
  return (
    '<div class="overlay" data-act="tutIntroClose">' +
    `<div class="sheet tut-invite" role="dialog" aria-label="${esc(plainText(tt('tutorial')))}" data-act="stay">` +
    `<div class="tut-host"><span class="tut-varorad">${avatar('Varorad', 88)}</span>` +
    `<p class="tut-bubble">${esc(tt(r === 'got' ? 'varoradAgain' : 'varoradHi'))}</p></div>` +
    `<div class="tut-lessons">${lessons}</div>` +
    `<div class="tut-facts"><span class="pill">${esc(tt('introTime'))}</span>${prize}</div>` +
    `<p class="tut-note">${note}</p>` +
    `<button class="btn primary tut-go" data-act="tutStart">${esc(tt('letsPlay'))}</button>` +
    `<button class="tut-later" data-act="tutIntroClose">${esc(tt('maybeLater'))}</button>` +
    '</div></div>'
  );
}

/** Redraws #tut and the page's tutorial classes. */
export function renderTut() {
  const root = ROOTS.tut ?? globalThis.document?.getElementById('tut');
  const html = globalThis.document?.documentElement;
  if (!root || !html) return;
  const tut = S.tut;
  html.classList.toggle('tut-wait', Boolean(tut && !tut.done && tut.step?.next));
  let out = '';
  if (!tut) out = S.tutIntro ? tutIntro() : '';
  else if (tut.done) out = finishScreen(tut.done);
  else out = guideStrip(tut) + (tut.skipAsk ? skipQuestion() : '');
  if (root.innerHTML !== out) root.innerHTML = out;
  queueMicrotask(tutRoom);
  if (!resizing && globalThis.addEventListener) {
    resizing = true;
    globalThis.addEventListener('resize', () => {
      if (S.tut) tutRoom();
    });
  }
}

// ── Named actions ──────────────────────────────────────────────────────────

/** Opens the invitation (the title's and the handbook's Tutorial button, once this module is there). */
export function openIntro() {
  closeSettings();
  clearView();
  S.tutIntro = true;
  // the handbook and any sheet of the screen go now, or they stay drawn around the invitation
  hooks.renderSettings();
  renderTut();
  hooks.render();
}

/** @type {Object<string, (el: HTMLElement, e?: Event) => any>} */
export const ACTS = {
  tutStart() {
    S.tutIntro = false;
    startTut();
  },
  tutIntroClose() {
    S.tutIntro = false;
    renderTut();
  },
  tutNext() {
    if (S.tut) S.tut.nextAt = Date.now();
    S.tut?.ctl?.next?.();
  },
  tutSkip() {
    if (!S.tut) return;
    // Skip takes Next's place when a step asks no Next: the second tap of a quick double tap lands on it
    if (Date.now() - (S.tut.nextAt ?? -Infinity) < NEXT_PRESS_MS) return;
    S.tut.skipAsk = true;
    renderTut();
  },
  tutStay() {
    if (!S.tut) return;
    S.tut.skipAsk = false;
    renderTut();
  },
};
