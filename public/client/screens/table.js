// The game table: opponents on top, the piles and event in the middle, the
// own seat, field, hand and turn buttons below, the log at the side, and the
// table's dialogs over it. Drawn as a string from the applied room state and
// patched into #app; effects, timers and the guide find their elements by the
// classes and data attributes written here.
import { S, t, tl, tt, esc, escNames, nameHtml, own } from '../core.js';
import { setView, clearView } from '../view.js';
import { hooks } from '../hooks.js';
import { ownBack } from '../api.js';
import { nameOf, shownName, logItems, act, logCount, viewedAway } from '../moves.js';
import { avatar, icon } from '../faces.js';
import { topButtons } from '../routes.js';
import { cardName } from '../../i18n.js';
import { HAND_MAX, CARDS, EVENTS, rivals } from '../../game/engine.js';
import * as FXL from '../../fx-look.js';
import { mine, cardKey, targets, canSnipe, snipeTargets, needsTarget } from '../targeting.js';
import { bubbleHtml } from './chat.js';
import { BACK, info, teamName, backOf } from '../pieces/seats.js';
import {
  discardShown,
  discardPanel,
  cardSheet,
  stealSheet,
  prompt,
  shedSheet,
  winner,
} from './dialogs.js';
import { zoomView } from '../pieces/zoom.js';
import { playerCard } from '../pieces/playercard.js';


/** The effects library, read loosely: some drawings land later than the table. */
const FX = /** @type {any} */ (FXL);

export const PHASES = ['start', 'standby', 'main', 'damage', 'end'];

const card = (k) => `/cards/${k}.webp`;
// the most card backs an opponent's hand draws
const BACKS_DRAWN = HAND_MAX + 4;
const pct = (n) => Math.round(n * 10000) / 100;
/** A server's number as drawn: finite, else `or`. */
const num = (v, or = 0) => (Number.isFinite(Number(v)) ? Number(v) : or);

/** The time left until `until` (epoch ms) as m:ss, never below 0:00. */
export function clock(until, now = Date.now()) {
  const s = Math.max(0, Math.ceil((Number(until) - now) / 1000)) || 0;
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

// ── Derived values ─────────────────────────────────────────────────────────

/** It is this seat's turn, nothing is pending and nobody has won. */
export function isMyTurn(g) {
  return g.turn === g.me && !g.pending && g.winner == null;
}

/** The seats that are valid targets in the current mode. */
export function validTargets(g) {
  if (S.ui.mode === 'target') return targets(g, cardKey(g, S.ui.sel));
  if (S.ui.mode === 'snipe') return snipeTargets(g);
  return [];
}

/** HP fraction and its tone. */
export function hpTone(hp, maxHp) {
  const f = Math.max(0, hp / maxHp);
  return f > 0.6 ? 'ok' : f > 0.3 ? 'hurt' : 'crit';
}


// ── Status ─────────────────────────────────────────────────────────────────

/** The status line (escaped; may hold bold markup). */
export function status(g, myTurn) {
  if (g.teams && g.winTeam != null) {
    return esc(own(mine(g), 'team') === g.winTeam ? t('yourTeamWins') : t('teamWins', teamName(g.winTeam)));
  }
  if (g.winner != null) return escNames(g.winner === g.me ? t('youWin') : t('wins', shownName(g.winner)));
  const pd = g.pending;
  if (pd && !pd.me && pd.waiting != null) return escNames(t('waitingFor', shownName(pd.waiting)));
  if (pd?.me) return esc(t(pd.shed ? 'shedTitle' : pd.pick ? 'pickDiscard' : 'incoming'));
  if (!myTurn) return escNames(t('turnOf', shownName(g.turn)));
  const hand = handOf(g);
  const hint =
    g.acted === 'draw'
      ? t('drew')
      : g.acted
        ? t('used')
        : g.round === 1
          ? t('firstRound')
          : hand.length >= HAND_MAX
            ? t('handFull')
            : '';
  return `<b>${esc(t('yourTurn'))}</b>` + (hint ? ` · ${esc(hint)}` : '');
}

function handOf(g) {
  const h = mine(g)?.hand;
  return Array.isArray(h) ? h : [];
}

// ── Pieces ─────────────────────────────────────────────────────────────────

/** A deadline bar (filled by the 250 ms tick), or an idle one. */
export function timer(show) {
  const d = S.msg?.deadline;
  if (show && d != null) return `<span class="timer" data-deadline="${esc(d)}"><i></i><b></b></span>`;
  return '<span class="timer idle"></span>';
}

/** The target or snipe banner. */
export function banner(g) {
  const mode = S.ui.mode;
  if (mode !== 'target' && mode !== 'snipe') return '';
  const text = mode === 'target' ? t('chooseTarget', cardName(cardKey(g, S.ui.sel) ?? '')) : t('snipeWho');
  // while the line is down the banner carries the reconnecting sign: the pill would lie over its words
  const down = S.down ? `<span class="spinner banner-down" role="img" aria-label="${esc(tl('reconnecting'))}" title="${esc(tl('reconnecting'))}"></span>` : '';
  return (
    `<div class="banner" role="status">${down}<span>${esc(text)}</span>` +
    `<button class="btn ghost small" data-act="cancel">${esc(t('cancel'))}</button></div>`
  );
}

/** A seat's hand and field face up (the tutorial's open-handed bot). */
export function openZones({ hand, field }) {
  const keys = Array.isArray(hand) ? hand.filter((k) => typeof k === 'string') : [];
  const handLabel = `${tl('hand')}: ${keys.length ? keys.map(cardName).join(', ') : 0}`;
  const cards = keys.map((k) => `<i style="background-image:url(${esc(card(k))})"></i>`).join('');
  const f = typeof field === 'string' ? field : null;
  const fieldLabel = `${tl('field')}: ${f ? cardName(f) : 0}`;
  const fieldEl = f
    ? `<span class="field-back set open" style="background-image:url(${esc(card(f))})" title="${esc(cardName(f))}" role="img" aria-label="${esc(fieldLabel)}"></span>`
    : `<span class="field-back" role="img" aria-label="${esc(fieldLabel)}"></span>`;
  return (
    '<div class="zones open">' +
    `<span class="backs" title="${esc(tl('hand'))}" role="img" aria-label="${esc(handLabel)}">${cards || '<em>0</em>'}</span>` +
    fieldEl +
    '</div>'
  );
}

/** An opponent's hand backs and field. */
function zones(g, P, valid) {
  const shown = g.shown != null ? own(g.shown, P.i) : undefined;
  if (shown) return openZones(shown);
  const back = esc(backOf(P.i));
  const held = typeof P.hand === 'number' ? P.hand : Array.isArray(P.hand) ? P.hand.length : 0;
  const n = Number.isInteger(held) && held > 0 ? held : 0;
  const handLabel = `${tl('hand')}: ${tl('cards', n)}`;
  const backs =
    `<span class="backs" style="--card-back:url(${back})" title="${esc(tl('hand'))}" role="img" aria-label="${esc(handLabel)}">` +
    // a hand holds HAND_MAX cards and one more while shedding: a count far past that draws no more backs
    (n > 0 ? '<i></i>'.repeat(Math.min(n, BACKS_DRAWN)) : '<em>0</em>') +
    '</span>';
  let field;
  const f = P.field;
  if (f && typeof f === 'object' && typeof f.key === 'string' && f.open) {
    const name = esc(cardName(f.key));
    const zoom = valid ? '' : ` data-act="zoom" data-key="${esc(f.key)}" role="button" tabindex="0"`;
    field =
      `<span class="field-back set open" style="background-image:url(${esc(card(f.key))})" title="${name}" ` +
      `aria-label="${esc(tl('field'))}: ${name}"${zoom || ' role="img"'}></span>`;
  } else if (f != null && f !== false) {
    field = `<span class="field-back set" style="--card-back:url(${back})" role="img" aria-label="${esc(tl('field'))}: 1"></span>`;
  } else {
    field = `<span class="field-back" role="img" aria-label="${esc(tl('field'))}: 0"></span>`;
  }
  return `<div class="zones">${backs}${field}</div>`;
}

/** The chips of a seat, in their fixed order. */
function chips(g, P, isMe) {
  const I = info(P.i);
  const out = [];
  const chip = (cls, text) => out.push(`<span class="chip-s ${cls}">${text}</span>`);
  if (P.out) chip('out', esc(t('out')));
  if (P.skip > 0 && !P.out) chip('ice', esc(t('frozen')) + (P.skip > 1 ? ` ×${num(P.skip)}` : ''));
  if (P.camo) chip('camo', esc(t('camo')));
  if (g.pending && !g.pending.me && g.pending.waiting === P.i) chip('wait', esc(t('deciding')));
  else if (g.pending?.me && isMe) chip('wait', esc(t('deciding')));
  if (!isMe && !rivals(mine(g), P)) chip('ally', esc(t('teammate')));
  const bot = I != null && I.bot != null;
  if (bot && !isMe) chip('bot', esc(t('bot')));
  if (I && !bot) {
    if (I.away) chip('net left', esc(t(I.left ? 'netLeft' : 'netBot')));
    else if (I.name && !I.online) {
      const back = Number.isFinite(I.backBy) ? I.backBy : null;
      out.push(
        `<span class="chip-s net off"${back != null ? ` data-back="${back}"` : ''}>${esc(t('netOff'))}` +
          (back != null ? ` <b>${clock(back)}</b>` : '') +
          '</span>',
      );
    } else if (I.online && I.weak) {
      out.push(`<span class="chip-s net weak"><i></i>${esc(t('netWeak'))}</span>`);
    }
  }
  return out.join('');
}

/** The HP meter: the real part, the bonus beside it, and the numbers. */
function hpMeter(P) {
  const hp = num(P.hp);
  const max = num(P.maxHp) > 0 ? num(P.maxHp) : 1;
  const bonus = num(P.shield) > 0 ? num(P.shield) : 0;
  const scale = bonus > 0 ? Math.max(0, hp) + bonus : max;
  // the bar never runs past its box, whatever the numbers say (HP above the maximum)
  const w = pct(Math.min(1, Math.max(0, hp) / scale));
  const bonusEl = bonus > 0 ? `<b class="hp-bonus" style="left:${w}%;width:${pct(Math.min(1, bonus / scale))}%"></b>` : '';
  return (
    `<div class="hp ${hpTone(hp, max)}" role="meter" aria-valuemin="0" aria-valuemax="${max}" aria-valuenow="${hp}" aria-label="HP">` +
    `<i style="width:${w}%"></i>${bonusEl}<span>${hp}/${max}${bonus > 0 ? ` +${bonus}` : ''}</span></div>`
  );
}

/** One seat; `valid` is the set of target indices. */
export function seat(g, p, valid, isMe) {
  const P = g.players[p];
  const I = info(p);
  const isValid = valid.has(p);
  const mode = S.ui.mode === 'target' || S.ui.mode === 'snipe';
  const taunted = g.taunt === p && !P.out;
  const cls = ['seat'];
  if (g.teams && P.team != null) cls.push(`team-${esc(P.team)}`);
  if (g.turn === p && g.winner == null) cls.push('turn');
  if (P.out) cls.push('is-out');
  if (P.skip > 0) cls.push('is-frozen');
  if (taunted) cls.push('is-taunt');
  if (P.void) cls.push('is-void');
  if (I && I.bot == null && I.name && (!I.online || I.away)) cls.push('is-offline');
  if (P.camo) cls.push('is-camo');
  if (isValid) cls.push('targetable');
  else if (mode && !isMe) cls.push('dim');
  if (isMe) cls.push('me');

  let attrs = ` data-pid="${p}"`;
  if (isValid) attrs += ` data-act="target" data-to="${p}"`;
  else if (I?.card != null && !mode) attrs += ' data-act="seatCard" data-seat-card="1"';
  const tag = isValid ? 'button' : 'div';

  const name = nameHtml(nameOf(p));
  const badge = taunted
    ? `<span class="taunt-badge" role="img" aria-label="${esc(tl('taunting'))}" title="${esc(tl('taunting'))}">!</span>`
    : '';
  const b = S.session.bubbles[p];
  const bubble = b && b.until > Date.now() && g.winner == null ? `<span class="bubble settled">${bubbleHtml(b)}</span>` : '';
  const cells = P.void && typeof FX.voidCells === 'function' ? FX.voidCells() : '';
  return (
    `<${tag} class="${cls.join(' ')}"${attrs}>` +
    avatar(nameOf(p), isMe ? 56 : 44, I?.card?.avatar) +
    badge +
    `<div class="seat-body"><div class="who"><b class="name">${name}</b>${chips(g, P, isMe)}</div>${hpMeter(P)}</div>` +
    (isMe ? '' : zones(g, P, isValid)) +
    bubble +
    cells +
    `</${tag}>`
  );
}

// ── Table sections ─────────────────────────────────────────────────────────

function header(g, myTurn) {
  const shown = S.session.phaseShown ?? g.phase;
  const phases = PHASES.map(
    (ph) => `<li data-ph="${ph}"${ph === shown ? ' class="on"' : ''}>${esc(t('phaseNames')?.[ph] ?? ph)}</li>`,
  ).join('');
  const tut = S.tut != null;
  const chatLabel = esc(tl('chat'));
  const chat = tut
    ? '<span class="icon tut-gap"></span>'
    : `<button class="icon" data-act="chat" aria-expanded="${S.session.chatOpen}" title="${chatLabel}" aria-label="${chatLabel}">${icon('chat')}</button>`;
  const logOpen = S.ui.panel === 'log';
  const logBtn = `<button class="icon only-narrow" data-act="panel" data-p="log" aria-expanded="${logOpen}" title="${esc(tl('log'))}" aria-label="${esc(tl('log'))}">${icon('log')}</button>`;
  let leave;
  if (tut) leave = '<span class="icon tut-gap"></span>';
  else {
    const armed = S.session.leaveArmed;
    const label = esc(tl(armed ? 'leaveSure' : 'leave2'));
    // armed, the question it shows is its name; a label beside it would hold it without the Thai marks
    leave =
      `<button class="icon leave${armed ? ' armed' : ''}" data-act="leaveGame" title="${label}"${armed ? '' : ` aria-label="${label}"`}>` +
      icon(armed ? 'leaveRed' : 'leave') +
      (armed ? `<span class="leave-sure">${esc(t('leaveSure'))}</span>` : '') +
      '</button>';
  }
  return (
    '<header class="top">' +
    `<span class="pill">${esc(t('round', g.round))}</span>` +
    `<span class="status" role="status">${status(g, myTurn)}</span>` +
    '<span class="spacer"></span>' +
    `<ol class="phases" aria-label="${esc(tl('phaseLabel'))}">${phases}</ol>` +
    chat +
    logBtn +
    leave +
    topButtons() +
    '</header>'
  );
}

function center(g, myTurn) {
  const next = typeof g.deckTop === 'string' && own(CARDS, g.deckTop) ? g.deckTop : null;
  const reveal = g.event === 'revelation';
  const deckPic = next
    ? `<button class="card-btn" data-act="zoom" data-key="${esc(next)}" title="${esc(tl('nextDraw'))}">` +
      `<img class="card-img" src="${esc(card(next))}" alt="${esc(`${tl('nextDraw')}: ${cardName(next)}`)}"></button>`
    : `<img class="card-img" src="${esc(ownBack() || BACK)}" alt="">`;
  const deckCls = ['pile'];
  if (reveal) deckCls.push('reveal');
  if (S.sentDraw && S.sent !== false) deckCls.push('tapped');
  const deck =
    `<div class="${deckCls.join(' ')}" data-fx="deck" title="${esc(tl('deck'))}">${deckPic}` +
    `<span class="count">${Number(g.deck) || 0}</span><span class="cap">${esc(t(next ? 'nextDraw' : 'deck'))}</span></div>`;

  const pile = Array.isArray(g.discard) ? g.discard : [];
  const topCard = pile.length ? pile[pile.length - 1] : null;
  const discard =
    '<div class="pile" data-fx="discard">' +
    `<button class="card-btn" data-act="panel" data-p="discard"${pile.length ? '' : ' disabled'} aria-label="${esc(tl('discard'))}">` +
    (topCard ? `<img class="card-img" src="${esc(card(topCard.key))}" alt="${esc(cardName(topCard.key))}">` : '<div class="slot"></div>') +
    `</button><span class="count">${pile.length}</span><span class="cap">${esc(t('discard'))}</span></div>`;

  const ev = typeof g.event === 'string' && own(EVENTS, g.event) ? g.event : null;
  const evSlot = S.tut != null ? tt('noEvent') : t('noEvent');
  const event =
    `<div class="pile event${ev ? '' : ' none'}" data-fx="event">` +
    (ev
      ? `<button class="card-btn" data-act="zoom" data-key="${esc(ev)}" title="${esc(cardName(ev))}"><img class="card-img" src="${esc(card(ev))}" alt="${esc(cardName(ev))}"></button>`
      : `<div class="slot">${esc(evSlot)}</div>`) +
    `<span class="cap">${esc(t('event'))}</span>` +
    (ev === 'coldwave' ? `<span class="event-note">${esc(t('freezeDouble'))}</span>` : '') +
    '</div>';

  const extra = g.suddenDeath
    ? `<p class="warn">${esc(t('suddenDeath'))}</p>`
    : g.reshuffles > 0
      ? `<p class="reshuffled muted small">${esc(t('reshuffled', g.reshuffles))}</p>`
      : '';
  return (
    '<section class="center">' +
    `<p class="turn-banner${myTurn ? ' mine' : ''}" role="status">${status(g, myTurn)}</p>` +
    deck +
    discard +
    event +
    extra +
    '</section>'
  );
}

function ownArea(g, myTurn, valid) {
  const me = mine(g);
  const hand = handOf(g);
  const f = me.field && typeof me.field === 'object' ? me.field : null;
  let field;
  if (f) {
    const name = esc(cardName(f.key));
    field = `<button class="card-btn mini" data-act="zoom" data-key="${esc(f.key)}" title="${name}"><img class="card-img" src="${esc(card(f.key))}" alt="${name}"></button>`;
  } else {
    field = `<div class="slot mini">${esc(t('empty'))}</div>`;
  }
  let fieldBtns = '';
  if (f) {
    const may = Boolean(f.canDiscard);
    const turns = Number(f.turns) || 0;
    const label = esc(t('discardCard')) + (may ? '' : ` ${Math.min(turns, 2)}/2`);
    fieldBtns +=
      `<button class="btn ghost small" data-act="discardField" title="${esc(tl('fieldWait'))}"${myTurn && may ? '' : ' disabled'}>${label}</button>`;
    if (f.key === 'snipe') {
      const pd = g.pending;
      // the button answers only a cancel or a counter question; other prompts have their own answers
      const live = canSnipe(g, me) && (pd?.me ? Boolean(pd.nope || pd.counter) : snipeTargets(g).length > 0);
      fieldBtns += `<button class="btn danger small" data-act="snipe"${live ? '' : ' disabled'}>${esc(t('snipe'))}</button>`;
    }
  }
  const flying = S.sent !== false ? S.sentCard : null;
  const cards = hand
    .map((c) => {
      const cls = ['card-btn', 'hand-card'];
      if (S.ui.sel === c.id) cls.push('sel');
      if (flying != null && flying === c.id) cls.push('leaving', ...(S.sentFlown ? ['flown'] : []));
      const name = esc(cardName(c.key));
      return (
        `<button class="${cls.join(' ')}" data-act="card" data-id="${esc(c.id)}" aria-label="${name}">` +
        `<img class="card-img" src="${esc(card(c.key))}" alt=""></button>`
      );
    })
    .join('');
  const slots = '<div class="slot hand-slot"></div>'.repeat(Math.max(0, HAND_MAX - hand.length));
  const canDraw = myTurn && !g.acted && hand.length < HAND_MAX;
  const actions =
    '<div class="actions">' +
    timer(g.turn === g.me && !g.pending && g.winner == null) +
    `<button class="btn primary" data-act="draw"${canDraw ? '' : ' disabled'}>${esc(t('draw'))}</button>` +
    `<button class="btn" data-act="end"${myTurn && g.acted ? '' : ' disabled'}>${esc(t('endTurn'))}</button>` +
    '</div>';
  return (
    `<section class="mine${myTurn ? ' on' : ''}">` +
    (myTurn ? `<span class="turn-badge">${esc(t('yourTurn'))}</span>` : '') +
    seat(g, g.me, valid, true) +
    `<div class="my-field"><span class="cap">${esc(t('yourField'))}</span>${field}${fieldBtns}</div>` +
    `<div class="hand">${cards}${slots}</div>` +
    actions +
    '</section>'
  );
}

/** Entries not yet seen, counted by the log total (the server sends only a tail); the state queue keeps the seen count. */
export function unread(list) {
  const total = logCount(list);
  const seen = S.session.logSeen;
  return S.ui.panel === 'log' || seen == null ? 0 : Math.max(0, total - seen);
}

function logAside(g) {
  const shown = S.session.latest && Array.isArray(S.session.latest.log) ? S.session.latest : g;
  const open = S.ui.panel === 'log';
  const n = unread(shown);
  const badge = !open && n > 0 ? `<b class="log-new">${n > 9 ? '9+' : n}</b>` : '';
  return (
    `<aside class="log${open ? ' open' : ''}">` +
    `<button class="log-rail" data-act="panel" data-p="log" aria-expanded="${open}">${icon('log')}<span>${esc(t('log'))}</span>${badge}</button>` +
    `<div class="log-head"><h3>${esc(t('log'))}</h3><button class="icon log-x" data-act="panel" data-p="log" aria-label="${esc(tl('close'))}">${icon('close')}</button></div>` +
    `<ol>${logItems(shown)}</ol>` +
    '</aside>'
  );
}

/** The table's dialogs, in their fixed order. */
function dialogs(g, m, myTurn) {
  const pd = g.pending?.me ? g.pending : null;
  const free = S.sent === false;
  let out = '';
  if (discardShown(g)) out += discardPanel(g);
  if (S.ui.sel != null && !S.ui.mode) out += cardSheet(g, myTurn);
  if (S.ui.mode === 'zone') out += stealSheet(g);
  if (S.ui.panel === 'player') out += playerCard(S.session.seatCard);
  if (S.ui.zoom != null) out += zoomView();
  if (pd && !pd.pick && !pd.shed && free) out += prompt(g, m);
  if (pd && pd.shed && free) out += shedSheet(mine(g));
  if (g.winner != null && S.tut == null) out += winner(g, m);
  return out;
}

/** The table's whole markup from room state `m`. */
export function game(m) {
  const g = m.game;
  const myTurn = isMyTurn(g);
  const valid = new Set(validTargets(g).map((p) => p.i));
  const n = g.players.length;
  const opps = [];
  for (let k = 1; k < n; k++) opps.push((g.me + k) % n);
  // What the sheet lays out by, drawn as classes rather than asked of the
  // page by :has(): with a :has() on the table, each change inside it (a new
  // log entry, a seat's class) restyled the seats, the hand and the field
  // (on a phone, 10 to 20 ms a state).
  const cls = ['table'];
  if (S.down) cls.push('down');
  if (S.sent !== false) cls.push('sending');
  if (opps.length >= 4) cls.push('two-rows'); // four opponents or more stand in two rows or three
  if (valid.size > 0) cls.push('aiming'); // a seat can be aimed at
  if (S.ui.panel === 'log') cls.push('log-open');
  return (
    `<div class="${cls.join(' ')}">` +
    '<img class="table-mark" src="/cards/logo.webp" alt="" aria-hidden="true">' +
    header(g, myTurn) +
    banner(g) +
    `<section class="opps${opps.length >= 3 ? ' compact' : ''}" style="--n:${opps.length}">${opps.map((p) => seat(g, p, valid, false)).join('')}</section>` +
    center(g, myTurn) +
    ownArea(g, myTurn, valid) +
    logAside(g) +
    dialogs(g, m, myTurn) +
    '</div>'
  );
}

// ── Stuck spears ───────────────────────────────────────────────────────────
// Spears live on the effect layer, outside the patched markup; only this
// keeps them in step with the game's counts and the seats' places.

/**
 * @view the spears drawn on the effect layer, per seat: what is on screen, not what the game is
 * @type {Map<number, Array<Element & {layout?: string}>>}
 */
const stuckSpears = new Map();

/**
 * Hands over the newest spear stuck in a seat (the strike that drops it takes
 * it over), with how many stay; null when none is there.
 * @param {number} pid
 */
export function takeSpear(pid) {
  const list = stuckSpears.get(pid);
  const spear = list?.pop() ?? null;
  if (list && !list.length) stuckSpears.delete(pid);
  return { spear, left: list?.length ?? 0 };
}

// its own drop ends its endless tremble, which would otherwise keep it (and its old seat) alive
const unstick = (el) => (typeof el?.drop === 'function' ? el.drop() : el?.remove());

function layoutOf(el) {
  return el ? [el.offsetLeft, el.offsetTop, el.offsetWidth, el.offsetHeight].join(',') : '';
}

/** Makes the drawn spears match the shown game. */
export function syncSpears() {
  const doc = globalThis.document;
  if (!doc) return;
  const g = S.msg?.game ?? null;
  const onTable = g != null && doc.querySelector('#app .table') != null;
  const pids = new Set(stuckSpears.keys());
  if (onTable) for (const P of g.players) pids.add(P.i);
  for (const pid of pids) {
    const want = onTable ? Number(g.players[pid]?.stuck) || 0 : 0;
    const list = stuckSpears.get(pid) ?? [];
    while (list.length > want) unstick(list.pop());
    // a seat with no spear to keep or stick is not measured: a measure after the redraw's writes forced a layout
    if (!list.length && !want) {
      stuckSpears.delete(pid);
      continue;
    }
    const seatEl = doc.querySelector(`#app .seat[data-pid="${CSS.escape(String(pid))}"]`);
    const layer = seatEl && typeof FX.box === 'function' ? FX.box(seatEl) : null;
    const layout = layoutOf(seatEl);
    if (list.length && (list[0].layout !== layout || !list[0].isConnected)) {
      for (const el of list) unstick(el);
      list.length = 0;
    }
    while (layer && list.length < want && typeof FX.stuckJavelin === 'function') {
      const el = FX.stuckJavelin(layer, list.length, seatEl);
      if (!el) break;
      el.layout = layout;
      list.push(el);
    }
    if (list.length) stuckSpears.set(pid, list);
    else stuckSpears.delete(pid);
  }
}

// ── Named actions of the table ─────────────────────────────────────────────

const numOrNull = (v) => (v == null || v === '' ? null : Number(v));
const rerender = () => hooks.render();

function handCount(P) {
  return typeof P.hand === 'number' ? P.hand : Array.isArray(P.hand) ? P.hand.length : 0;
}

/** @type {Object<string, (el: HTMLElement, e?: Event) => any>} */
export const ACTS = {
  card(el) {
    const id = numOrNull(el.dataset.id);
    if (id == null) return;
    setView({ sel: id, ...(S.ui.panel === 'log' ? { panel: 'log' } : {}) });
    S.ws?.tapped?.(id);
    return rerender();
  },
  play() {
    const g = S.msg?.game;
    if (!g) return;
    const id = S.ui.sel;
    const key = cardKey(g, id);
    if (key === undefined) {
      clearView();
      return rerender();
    }
    if (needsTarget(key)) {
      setView({ ...S.ui, mode: 'target' });
      return rerender();
    }
    act({ type: 'play', id });
  },
  target(el) {
    const g = S.msg?.game;
    const to = numOrNull(el.dataset.to);
    if (!g || to == null) return;
    const opps = globalThis.document?.querySelector('#app .opps');
    const page = globalThis.document?.scrollingElement;
    if ((opps && opps.scrollLeft > 4) || (page && page.scrollTop > 4)) viewedAway();
    if (S.ui.mode === 'snipe') return act({ type: 'snipe', to });
    const id = S.ui.sel;
    const key = cardKey(g, id);
    if (key === undefined) {
      clearView();
      return rerender();
    }
    if (key === 'steal') {
      const T = g.players[to];
      const inHand = handCount(T);
      const onField = T.field != null && T.field !== false ? 1 : 0;
      if (inHand + onField > 1) {
        setView({ sel: id, mode: 'zone', stealTo: to });
        return rerender();
      }
      return act({ type: 'play', id, to, zone: onField && !inHand ? 'field' : 'hand' });
    }
    act({ type: 'play', id, to });
  },
  zone(el) {
    const z = el.dataset.z;
    const slot = numOrNull(el.dataset.slot);
    /** @type {Object<string, any>} */
    const a = { type: 'play', id: S.ui.sel, to: S.ui.stealTo, zone: z };
    if (slot != null) a.slot = slot;
    act(a);
  },
  place() {
    if (S.ui.sel != null) act({ type: 'place', id: S.ui.sel });
  },
  discard() {
    if (S.ui.sel != null) act({ type: 'discard', id: S.ui.sel });
  },
  discardField() {
    const g = S.msg?.game;
    const f = g ? mine(g)?.field : null;
    if (g && isMyTurn(g) && f && typeof f === 'object' && f.id != null) act({ type: 'discard', id: f.id });
  },
  draw: () => act({ type: 'draw' }),
  end: () => act({ type: 'end' }),
  pick(el) {
    const id = numOrNull(el.dataset.id);
    if (id != null) act({ type: 'pick', id });
  },
  shed(el) {
    const id = numOrNull(el.dataset.id);
    if (id != null) act({ type: 'shed', id });
  },
  snipe() {
    const pd = S.msg?.game?.pending;
    if (pd?.me) {
      // only a cancel or a counter question is answered by the field Snipe
      if (pd.nope || pd.counter) act({ type: 'snipe' });
      return;
    }
    setView({ mode: 'snipe' });
    return rerender();
  },
  respond(el) {
    const u = el.dataset.use;
    act({ type: 'respond', use: u === 'hand' ? 'hand' : u === '1' });
  },
  seatCard(el) {
    const pid = numOrNull(el.dataset.pid);
    if (pid == null) return;
    S.session.seatCard = pid;
    setView({ panel: 'player' });
    return rerender();
  },
};
