// Another player's public card: drawn for a tapped seat at the table, or for
// a friend (the friends page draws it with its own closing action). Only
// what the server sends travels: stats, owned card keys, the showcase and
// the ids of earned achievements (an older server sends none).
import { S, t, tl, esc, nameHtml, own } from '../core.js';
import { plainText } from '../thai.js';
import { hooks } from '../hooks.js';
import { nameOf } from '../moves.js';
import { avatar } from '../faces.js';
import { cardName } from '../../i18n.js';
import { CARDS } from '../../game/engine.js';
import { ACHIEVEMENTS } from '../../game/achievements.js';
import { closeHint } from './zoom.js';
import { cardFace, showcaseOf } from './cards.js';
import { achPic } from './awardart.js';

/** The badges shown before "and n more" unfolds the rest. */
export const ACH_FOLDED = 5;
/** The most deck slots an account can have. */
export const SLOTS_MAX = 10;

const count = (v) => {
  const n = Number(v);
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
};

/** Wins as a whole percentage of games; 0 without games. */
export function winRate(games, wins) {
  const g = count(games);
  return g > 0 ? Math.round((count(wins) / g) * 100) : 0;
}

/** One stat tile; `share` (0..1) draws the bar under it. */
export function statTile(label, value, share = null) {
  const bar = share == null ? '' : `<span class="stat-bar" aria-hidden="true"><i style="--p:${Math.max(0, Math.min(1, share))}"></i></span>`;
  return `<li class="stat"><b>${esc(value)}</b><span>${esc(label)}</span>${bar}</li>`;
}

/** The three stat tiles of a card: games, wins and the win rate. */
export function statTiles(c) {
  const rate = winRate(c?.games, c?.wins);
  return (
    '<ul class="stats three">' +
    statTile(t('statGames'), count(c?.games)) +
    statTile(t('statWins'), count(c?.wins)) +
    statTile(t('statRate'), `${rate}%`, rate / 100) +
    '</ul>'
  );
}

/** A small card that enlarges on a tap. */
export function miniCard(k) {
  const paid = own(CARDS, k)?.paid ? ' paid' : '';
  return (
    `<button class="sc-mini sc-card${paid}" data-act="zoom" data-key="${esc(k)}" title="${esc(cardName(k))}" aria-label="${esc(cardName(k))}">` +
    `${cardFace(k, 'small', true)}</button>`
  );
}

/** The owned cards (card keys only, once each) and the deck slots of a card. */
export function collectionRow(c) {
  const owned = Array.isArray(c?.owned) ? [...new Set(c.owned.filter((k) => typeof k === 'string' && own(CARDS, k)))] : [];
  const list = owned.length
    ? `<div class="collection">${owned.map(miniCard).join('')}</div>`
    : `<p class="muted small">${esc(t('noCards'))}</p>`;
  return (
    `<h4>${esc(t('collection'))}</h4>` +
    list +
    `<p class="muted small">${esc(t('slotsCount', Math.min(SLOTS_MAX, count(c?.slots))))}</p>`
  );
}

/** An achievement's name and what it takes, in the current language. */
function achText(id) {
  const names = t('ach');
  const pair = names && typeof names === 'object' ? own(names, id) : null;
  return { name: pair?.[0] ?? id, how: pair?.[1] ?? '' };
}

/**
 * The achievement badges of another player: nothing unless `got` is a list;
 * earned first (table order within each group), the first five unless
 * unfolded (`S.ui.achOpen`).
 */
export function achBadges(got) {
  if (!Array.isArray(got)) return '';
  const have = new Set(got.filter((id) => typeof id === 'string'));
  const rows = ACHIEVEMENTS.map(([id]) => ({ id: String(id), on: have.has(String(id)), ...achText(String(id)) }));
  rows.sort((a, b) => Number(b.on) - Number(a.on)); // stable: table order within each group
  const earned = rows.filter((r) => r.on).length;
  const shown = S.ui.achOpen ? rows : rows.slice(0, ACH_FOLDED);
  const left = rows.length - shown.length;
  const badge = (r) =>
    `<span class="ach-badge${r.on ? ' on' : ''}" data-id="${esc(r.id)}" title="${esc(plainText(`${r.name}: ${r.how}`))}">` +
    `<img src="${achPic(r.id)}" alt=""><span>${esc(r.name)}</span></span>`;
  const more = left > 0 ? `<button class="ach-badge more" data-act="achMore">${esc(t('andMore', left))}</button>` : '';
  return (
    `<h4>${esc(t('achievements'))} <span class="muted">${esc(t('ofCards', earned, rows.length))}</span></h4>` +
    `<div class="ach-badges">${shown.map(badge).join('')}${more}</div>`
  );
}

/**
 * Another player's card over the screen: a layer whose closing action is
 * `close`, a small sheet with the face, the stats, the showcase (else the
 * collection), the achievements and the close hint. Nothing without a card.
 */
export function profileCard(name, c, close) {
  if (!c || typeof c !== 'object') return '';
  const shelf = showcaseOf(c);
  const body = shelf.length ? `<div class="collection showcase-mini">${shelf.map(miniCard).join('')}</div>` : collectionRow(c);
  return (
    `<div class="overlay player-card" data-act="${esc(close)}">` +
    `<div class="sheet profile-sheet small-sheet" role="dialog" aria-label="${esc(tl('playerCard'))}" data-act="stay">` +
    `<div class="profile-top">${avatar(name, 56, typeof c.avatar === 'string' ? c.avatar : undefined)}` +
    `<div class="profile-id"><h2 class="profile-name">${nameHtml(name)}</h2></div></div>` +
    statTiles(c) +
    body +
    achBadges(c.ach) +
    closeHint() +
    '</div></div>'
  );
}

/** The card of seat `pid` in the room (`S.session.seatCard`), or nothing when that seat has none. */
export function playerCard(pid = S.session.seatCard) {
  const seat = pid != null ? S.msg?.table?.[pid] : null;
  if (!seat?.card) return '';
  return profileCard(nameOf(pid), seat.card, 'close');
}

/** Folds the achievements list of the card shown. */
export function foldAchievements() {
  S.ui.achOpen = false;
}

/** The named actions of this module (merged into ACT by input.js). */
export const ACTS = {
  achMore: () => {
    S.ui.achOpen = true;
    hooks.render();
  },
};
