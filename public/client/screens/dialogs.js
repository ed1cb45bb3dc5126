// The dialogs over the game table: the discard pile and the Reckless pick,
// the hand card's sheet, the steal picker, the answer
// prompt, the shed picker and the results. Each is part of the table's
// markup, so the keyed patch keeps it untouched while its markup holds.
import { S, t, tl, esc, escNames, nameHtml, own, fxOn } from '../core.js';
import { plainText } from '../thai.js';
import { nameOf, shownName, awardsKey } from '../moves.js';
import { avatar, icon } from '../faces.js';
import { cardName } from '../../i18n.js';
import { CARDS } from '../../game/engine.js';
import * as FXL from '../../fx-settings.js';
import { mine, cardKey, targets, needsTarget } from '../targeting.js';
import { backOf, teamName } from '../pieces/seats.js';
import { cardFace } from '../pieces/cards.js';
import { closeHint } from '../pieces/zoom.js';
import { AWARD_ART, AWARD_STAR, iconSvg } from '../pieces/awardart.js';

const FX = /** @type {any} */ (FXL);
const card = (k) => `/cards/${k}.webp`;

/** A deadline bar for the dialogs (the same markup as the table's). */
function timer() {
  const d = S.msg?.deadline;
  return d != null ? `<span class="timer" data-deadline="${esc(d)}"><i></i><b></b></span>` : '<span class="timer idle"></span>';
}

/** A card's face: its printed picture with extra classes. */
export function face(k, cls = '', decor = false) {
  const alt = decor ? '' : esc(cardName(k));
  return `<img class="${esc(cls)}" src="/cards/big/${esc(k)}.webp" alt="${alt}"${decor ? ' aria-hidden="true"' : ''}>`;
}

// ── Discard pile and the Reckless pick ─────────────────────────────────────

const picking = (g) => Boolean(g.pending?.me && g.pending.pick);

/** Whether the discard pile is part of the table now. */
export function discardShown(g) {
  if (S.ui.panel === 'discard') return true;
  return picking(g) && S.sent === false && Date.now() >= (S.session.pickAt || 0);
}

export function discardPanel(g) {
  const pick = picking(g);
  const pile = Array.isArray(g.discard) ? g.discard : [];
  const head = pick ? t('pickDiscard') : `${t('discard')} · ${pile.length}`;
  const cards = pile
    .slice()
    .reverse()
    .map(
      (c) =>
        `<button class="card-btn" data-act="${pick ? 'pick' : 'zoom'}" data-id="${esc(c.id)}" data-key="${esc(c.key)}">` +
        `<img class="card-img" src="${esc(card(c.key))}" alt="${esc(cardName(c.key))}"></button>`,
    )
    .join('');
  return (
    `<div class="overlay"${pick ? '' : ' data-act="close"'}>` +
    `<div class="sheet wide" role="dialog" aria-label="${esc(tl('discard'))}">` +
    `<h3>${esc(head)}</h3>` +
    (pick ? timer() : '') +
    `<div class="grid">${cards}</div>` +
    (pick ? '' : closeHint()) +
    '</div></div>'
  );
}

// ── The hand card's sheet ──────────────────────────────────────────────────

/** Why the selected card cannot be played now, or ''. */
export function whyNot(g, key, myTurn) {
  const why = t('why') ?? {};
  const me = mine(g);
  if (!myTurn) return why.turn;
  if (g.round === 1) return why.round1;
  if (g.acted === 'draw') return why.drew;
  if (own(CARDS, key)?.type === 'off' && me.camo) return why.camo;
  if (needsTarget(key) && targets(g, key).length === 0) return why.noTarget;
  if (key === 'reckless' && !(Array.isArray(g.discard) && g.discard.length)) return why.noDiscard;
  return '';
}

export function cardSheet(g, myTurn) {
  const key = cardKey(g, S.ui.sel);
  if (key === undefined) return '';
  const row = own(CARDS, key);
  const def = row?.type === 'def';
  const me = mine(g);
  const fieldTaken = me.field != null && me.field !== false;
  const why = whyNot(g, key, myTurn);
  const canPlay = !def && !why;
  const canPlace = myTurn && Boolean(row?.field) && !fieldTaken;
  const off = (ok) => (ok ? '' : ' disabled');
  let btns = '';
  if (!def) btns += `<button class="btn primary" data-act="play"${off(canPlay)}>${esc(t('play'))}</button>`;
  if (row?.field) btns += `<button class="btn${def ? ' primary' : ''}" data-act="place"${off(canPlace)}>${esc(t('place'))}</button>`;
  btns += `<button class="btn ghost" data-act="discard"${off(myTurn)}>${esc(t('discardCard'))}</button>`;
  const whyLine = !def && why ? `<p class="muted small why">${esc(why)}</p>` : '';
  const full = myTurn && row?.field && fieldTaken ? `<p class="muted small">${esc(t('why')?.full)}</p>` : '';
  return (
    '<div class="overlay" data-act="close">' +
    `<div class="sheet" role="dialog" aria-label="${esc(cardName(key))}">` +
    cardFace(key, 'sheet-card') +
    `<div class="sheet-actions">${btns}</div>` +
    whyLine +
    full +
    closeHint() +
    '</div></div>'
  );
}

// ── Steal picker ───────────────────────────────────────────────────────────

export function stealSheet(g) {
  const to = S.ui.stealTo;
  const T = to != null ? g.players[to] : null;
  if (!T) return '';
  const back = esc(backOf(to));
  const n = typeof T.hand === 'number' ? T.hand : Array.isArray(T.hand) ? T.hand.length : 0;
  let hand = '';
  for (let i = 0; i < n; i++) {
    hand +=
      `<button class="steal-card" data-act="zone" data-z="hand" data-slot="${i}" aria-label="${esc(tl('hand'))} ${i + 1}" ` +
      `style="--card-back:url(${back})"></button>`;
  }
  const f = T.field;
  let field = '';
  if (f != null && f !== false) {
    const open = typeof f === 'object' && typeof f.key === 'string' && f.open;
    field =
      `<div class="steal-group"><span class="cap">${esc(t('field'))}</span><div>` +
      (open
        ? `<button class="steal-card on-field" data-act="zone" data-z="field" aria-label="${esc(cardName(f.key))}" style="--card-back:url(${esc(card(f.key))})"></button>`
        : `<button class="steal-card on-field" data-act="zone" data-z="field" aria-label="${esc(tl('field'))}" style="--card-back:url(${back})"></button>`) +
      '</div></div>';
  }
  return (
    '<div class="overlay" data-act="close">' +
    `<div class="sheet small" role="dialog" aria-label="${esc(tl('stealPick', nameOf(to)))}">` +
    `<h3>${escNames(t('stealPick', shownName(to)))}</h3>` +
    '<div class="steal-row">' +
    (n ? `<div class="steal-group"><span class="cap">${esc(t('hand'))}</span><div>${hand}</div></div>` : '') +
    field +
    '</div>' +
    closeHint() +
    '</div></div>'
  );
}

// ── Zoomed card ─────────────────────────────────────────────────────────────

// ── The answer prompt ──────────────────────────────────────────────────────

/** What answering does, as one line; '' when there is nothing to say. */
export function outcome(g, pd, f) {
  const o = t('outcome') ?? {};
  const row = (pd.card != null && own(CARDS, pd.card)) || { dmg: 1 };
  const charm = row.dmg ? o.freezecharmDmg : o.freezecharm;
  if (pd.counter) return o.snipeCancel(cardName(pd.card));
  if (pd.hand && pd.field === false) return charm;
  const fk = f?.key;
  if (fk === 'snipe') return o.snipe;
  if (fk === 'mirror') return o.mirror(shownName(pd.from));
  if (fk === 'barrier') return row.freeze ? o.barrierFreeze : o.barrier;
  if (fk === 'freezecharm') return charm;
  return '';
}

/** The title of the prompt. */
export function promptTitle(g, pd) {
  if (pd.counter) return t('countering', shownName(pd.from), cardName(pd.card));
  if (pd.nope && pd.to !== g.me) return t('nopeChance', shownName(pd.from), cardName(pd.card));
  if (pd.card != null && pd.from != null) return t('attacked', shownName(pd.from), cardName(pd.card));
  return t('incoming');
}

const figure = (k, cap) =>
  `<figure><img class="card-img" src="${esc(card(k))}" alt="${esc(cardName(k))}"><figcaption>${esc(cap)}</figcaption></figure>`;

export function prompt(g, _m) {
  const pd = g.pending;
  if (!pd?.me) return '';
  const me = mine(g);
  const f = me.field && typeof me.field === 'object' ? me.field : null;
  const title = promptTitle(g, pd);
  let duel = '';
  if (pd.card != null) duel += figure(pd.card, pd.counter ? t('yourField') : t('theirCard'));
  if (pd.strike != null) duel += figure(pd.strike, t('struck'));
  if (pd.counter) duel += figure('snipe', t('theirCard'));
  else if (f && (pd.can || pd.strike == null)) duel += figure(f.key, t('yourField'));
  if (pd.hand) duel += figure('freezecharm', t('handCharmCard'));

  let body;
  if (pd.can) {
    const line = outcome(g, pd, f);
    let btns = '';
    if (pd.counter || pd.field !== false) {
      const name = pd.counter ? cardName('snipe') : f ? cardName(f.key) : '';
      btns += `<button class="btn primary" data-act="respond" data-use="1">${esc(t('use', name))}</button>`;
    }
    if (pd.hand) {
      btns +=
        pd.field === false
          ? `<button class="btn primary" data-act="respond" data-use="1">${esc(t('useHandCharm'))}</button>`
          : `<button class="btn" data-act="respond" data-use="hand">${esc(t('useHandCharm'))}</button>`;
    }
    btns += `<button class="btn ghost" data-act="respond" data-use="0">${esc(t('pass'))}</button>`;
    body = (line ? `<p class="outcome">${escNames(line)}</p>` : '') + `<div class="sheet-actions">${btns}${timer()}</div>`;
  } else {
    // nobody can answer, but the prompt stays until the answer time runs out: it shows that time
    body = `<p class="muted small">${esc(t(pd.strike != null ? 'strikeNote' : 'cantAnswer'))}</p>${timer()}`;
  }
  return (
    '<div class="overlay danger-bg">' +
    `<div class="sheet prompt" role="alertdialog" aria-label="${esc(plainText(title))}">` +
    `<h2>${escNames(title)}</h2>` +
    `<div class="duel">${duel}</div>` +
    body +
    '</div></div>'
  );
}

// ── The shed picker ────────────────────────────────────────────────────────

export function shedSheet(me) {
  const hand = Array.isArray(me?.hand) ? me.hand : [];
  const cards = hand
    .map(
      (c) =>
        `<button class="card-btn" data-act="shed" data-id="${esc(c.id)}" aria-label="${esc(`${tl('discardCard')}: ${cardName(c.key)}`)}">` +
        `<img class="card-img" src="${esc(card(c.key))}" alt=""></button>`,
    )
    .join('');
  return (
    '<div class="overlay">' +
    `<div class="sheet small-sheet shed" role="alertdialog" aria-label="${esc(tl('shedTitle'))}">` +
    `<h3>${esc(t('shedTitle'))}</h3><div class="duel">${cards}</div>${timer()}` +
    '</div></div>'
  );
}

// ── Results ────────────────────────────────────────────────────────────────

const HERO = ['star', 'confetti1', 'confetti2', 'doll', 'coconut', 'star-b', 'confetti1-b', 'confetti2-b', 'confetti1-c'];

/** A row of stickers placed by the style sheet. */
export function doodles(names, cls = '') {
  const imgs = names
    .map((n, i) => `<img class="doodle ${esc(n)}" style="--i:${i}" src="/ui/doodles/${esc(n.split('-')[0])}.webp" alt="">`)
    .join('');
  return `<span class="doodles${cls ? ' ' + esc(cls) : ''}" style="--n:${names.length}" aria-hidden="true">${imgs}</span>`;
}

/** Players in results order: the winner, the knocked out latest first, the rest; a winning team on top. */
export function resultOrder(g) {
  const n = g.players.length;
  const order = [];
  const put = (p) => {
    if (p != null && p >= 0 && p < n && !order.includes(p)) order.push(p);
  };
  put(g.winner);
  const log = Array.isArray(g.log) ? g.log : [];
  for (let i = log.length - 1; i >= 0; i--) if (log[i]?.k === 'out') put(log[i].p);
  for (let p = 0; p < n; p++) put(p);
  if (g.teams && g.winTeam != null) {
    const win = order.filter((p) => g.players[p].team === g.winTeam);
    return [...win, ...order.filter((p) => g.players[p].team !== g.winTeam)];
  }
  return order;
}

/** Whether this seat won (its team, in a team game). */
export function iWon(g) {
  if (g.teams && g.winTeam != null) return mine(g).team === g.winTeam;
  return g.winner === g.me;
}

function winTitle(g) {
  if (g.teams && g.winTeam != null) return iWon(g) ? t('yourTeamWins') : t('teamWins', teamName(g.winTeam));
  return g.winner === g.me ? t('youWin') : t('wins', shownName(g.winner));
}

function payLine() {
  const r = S.session.reward;
  if (!r) return '';
  const reasons = { repeat: 'payRepeat', shared: 'payShared' };
  const reason = own(reasons, r.cut);
  let text;
  let extra = '';
  if (Number(r.earned) > 0) {
    text = t('earned', Number(r.earned), Number(r.daily) || 0);
    if (reason) extra = `<p class="muted small">${esc(t(reason))}</p>`;
  } else {
    text = t(reason ?? 'botLimit');
  }
  return `<p class="results-coins"><img src="/currency/crystal.webp" alt="">${esc(text)}</p>${extra}`;
}

export function presence(pid) {
  const I = S.msg?.table?.[pid];
  if (!I || I.bot != null) return '';
  if (!I.online || I.away) return `<span class="tag presence left">${esc(t('leftRoom'))}</span>`;
  return `<span class="tag presence here"><i></i>${esc(t('inRoom'))}</span>`;
}

export function winner(g, m) {
  // the state queue notes the game once its results have been drawn: only the first drawing slides in
  const first = S.session.rowsFor !== g.logTotal;
  const title = winTitle(g);
  const won = iWon(g);
  const teamWin = Boolean(g.teams && g.winTeam != null);
  const pace = Number(FX.settings?.pace) || 1;
  const fx = first && fxOn();
  const order = resultOrder(g);
  const rows = order
    .map((p, pos) => {
      const P = g.players[p];
      const I = m?.table?.[p];
      const cls = [];
      if (p === g.me) cls.push('me');
      if (teamWin && P.team != null) cls.push(`team-${esc(P.team)}`);
      if (I?.left) cls.push('gone');
      const place = teamWin ? (P.team === g.winTeam ? '★' : '') : String(pos + 1);
      return (
        `<li data-pid="${p}" style="--i:${Math.min(pos, 8)}"${cls.length ? ` class="${cls.join(' ')}"` : ''}>` +
        `<b class="place">${place}</b>${avatar(nameOf(p), 34, I?.card?.avatar)}<span>${nameHtml(nameOf(p))}</span>` +
        awardBadge(g, p) +
        (p === g.me ? `<span class="tag">${esc(t('you'))}</span>` : presence(p)) +
        '</li>'
      );
    })
    .join('');
  let actions = '';
  if (m?.match) {
    const team = m.team != null ? ` data-team="${esc(m.team)}"` : '';
    actions += `<button class="btn primary" data-act="requeue" data-n="${esc(m.size)}"${team}>${esc(t('playAgain'))}</button>`;
  } else if (m?.host) {
    actions +=
      `<button class="btn primary" data-act="rematch">${esc(t('rematch'))}</button>` +
      `<button class="btn" data-act="lobby">${esc(t('backLobby'))}</button>`;
  } else {
    actions += `<p class="muted small">${esc(t('waitRematch'))}</p>`;
  }
  actions += `<button class="btn ghost" data-act="leave">${esc(t('leave'))}</button>`;
  const W = g.winner != null ? g.winner : order[0];
  const chat = esc(tl('chat'));
  const sheetCls = ['sheet', 'results'];
  if (won) sheetCls.push('won');
  if (fx) sheetCls.push('win-in');
  const listCls = ['results-list'];
  if (teamWin) listCls.push('by-team');
  if (fx) listCls.push('rows-in');
  return (
    `<div class="overlay${S.session.reward || !first ? ' settled' : ''}">` +
    `<div class="${sheetCls.join(' ')}" style="--pace:${pace}" role="dialog" aria-label="${esc(plainText(title))}">` +
    `<button class="results-chat" data-act="chat" title="${chat}">${icon('chat')}<span>${esc(t('chat'))}</span></button>` +
    '<div class="results-hero">' +
    doodles(HERO) +
    `<div class="results-av">${avatar(nameOf(W), 104, m?.table?.[W]?.card?.avatar)}</div>` +
    `<h2>${escNames(title)}</h2>` +
    payLine() +
    '</div>' +
    `<ol class="${listCls.join(' ')}" style="--pace:${pace}">${rows}</ol>` +
    `<div class="results-actions">${actions}</div>` +
    '</div></div>'
  );
}

// ── Awards ─────────────────────────────────────────────────────────────────

function awardPic(id) {
  const a = AWARD_ART[id];
  return (
    '<span class="award-pic">' +
    `<svg class="award-star" viewBox="-58 -58 116 116" aria-hidden="true"><path d="${AWARD_STAR}" fill="${a.fill}" stroke="#fff" stroke-width="5" stroke-linejoin="round"/></svg>` +
    iconSvg(a.shape, a.fill, 'award-icon') +
    '</span>'
  );
}

/** The first award of player `pid`, landing in turn with the others. */
export function awardBadge(g, pid) {
  const list = Array.isArray(g.awards) ? g.awards : [];
  const i = list.findIndex((a) => a && a.p === pid);
  if (i < 0) return '';
  const a = list[i];
  if (!Object.hasOwn(AWARD_ART, a.id)) return '';
  // the time the results first showed is noted by the state queue (awardsKey)
  const at = S.session.awardsAt?.key === awardsKey(g) ? S.session.awardsAt.at : Date.now();
  const delay = 0.5 + 0.35 * i - (Date.now() - at) / 1000;
  const land = fxOn() && delay > -1 ? ' land' : '';
  const how = own(t('awardHow') ?? {}, a.id);
  const name = own(t('awards') ?? {}, a.id) ?? '';
  // the delay follows the clock: `data-clock` keeps it out of the dialog's identity
  return (
    `<span class="award${land}" data-clock style="--d:${delay.toFixed(2)}s" title="${esc(typeof how === 'function' ? plainText(how(a.n)) : '')}">` +
    awardPic(a.id) +
    `<b>${esc(name)}</b></span>`
  );
}
