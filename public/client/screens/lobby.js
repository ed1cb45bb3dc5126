// The room lobby (seats, the host's settings, invites, the deck) and the
// matched room's deck vote. Every setting is a request over the room socket;
// the lobby only draws the state that comes back.
import { S, t, esc, escNames, nameHtml, nameText, own, IS_APP } from '../core.js';
import { plainText } from '../thai.js';
import { clearView } from '../view.js';
import { hooks } from '../hooks.js';
import { send, socialSend } from '../protocol.js';
import { avatar } from '../faces.js';
import { topButtons } from '../routes.js';
import { toast, updating, updateBlocked } from '../notices.js';
import { leave } from '../input.js';
import { dropdown } from '../listbox.js';
import { joinQueue } from '../matchmaking.js';
import { backToLobby } from '../moves.js';
import { TEAM_NAMES } from '../pieces/seats.js';
import { zoomView } from '../pieces/zoom.js';
import { deckList } from '../account/decks.js';
import { TEAM_FORMATS, QUEUE_FORMATS, deckProblem, deckSize } from '../../game/engine.js';

export const BOT_STYLES = ['brute', 'turtle', 'tarn', 'nomercy'];
export const LEVELS = ['gentle', 'balanced', 'challenging'];
export const INVITE_MS = 60000;

// ── Seats ──────────────────────────────────────────────────────────────────

/** The markup of seat `i` holding `x` (null when open). */
export function seatRow(m, i, x) {
  const mine = i === m.seat;
  const editable = m.host && !m.solo && (x == null || x.bot != null);
  const tags = [];
  if (x && x.host && !m.solo) tags.push(t('host'));
  if (mine) tags.push(t('you'));
  if (x && x.bot != null && !editable) tags.push(t(x.bot) ?? x.bot);
  const face = x ? avatar(x.name, 44, x.card?.avatar ?? undefined) : '<span class="av-empty"></span>';
  const who = x
    ? `<b>${nameHtml(x.name)}</b>${tags.map((g) => ` <span class="tag">${esc(g)}</span>`).join('')}`
    : `<b>${esc(t('openSeat'))}</b><small>${esc(t('waitingPlayer'))}</small>`;
  const canJoin = m.team != null && !mine && (x == null || (m.solo && x.bot != null));
  const join = canJoin
    ? `<button class="btn small seat-join" data-act="seatMove" data-seat="${i}">${esc(t('joinSeat'))}</button>`
    : '';
  const pick = editable
    ? dropdown(
        'bot' + i,
        'bot',
        x?.bot ?? '',
        [{ v: '', label: t('open') }, ...BOT_STYLES.map((s) => ({ v: s, label: `${t('bot')} · ${t(s)}` }))],
        { seat: i, label: t('bot') },
      )
    : '';
  return `<li${x ? '' : ' class="empty"'}>${face}<span class="who">${who}</span>${join}${pick}</li>`;
}

/** The seats in order, or grouped by team in a team room. */
export function seatList(m) {
  const seats = Array.isArray(m.seats) ? m.seats : [];
  const f = m.team != null ? own(TEAM_FORMATS, m.team) : null;
  if (!f) return `<ol class="room-seats">${seats.map((x, i) => seatRow(m, i, x)).join('')}</ol>`;
  const per = f.size / f.teams;
  let out = '<ol class="room-seats teams">';
  for (let g = 0; g < f.teams; g++) {
    let rows = '';
    for (let i = g * per; i < (g + 1) * per && i < seats.length; i++) rows += seatRow(m, i, seats[i]);
    out += `<li class="team-group team-${g}"><h4>${esc(t(TEAM_NAMES[g]))}</h4><ol class="room-seats">${rows}</ol></li>`;
  }
  return out + '</ol>';
}

// ── Invites ────────────────────────────────────────────────────────────────

/** The friends to invite to this room, for a signed-in player whose friends list is ready. */
export function roomInvites(m) {
  const soc = S.social;
  if (!S.me || !soc?.ready) return '';
  const friends = Array.isArray(soc.friends) ? soc.friends : [];
  const seated = new Set((m.seats || []).filter((x) => x && x.bot == null).map((x) => x.name));
  const now = Date.now();
  const offer = friends.filter((f) => f.state === 'online' && !seated.has(f.name));
  let body;
  if (offer.length) {
    body =
      '<ul class="party-invites">' +
      offer
        .map((f) => {
          const sent = (own(S.session.roomInvited, f.uid) ?? 0) > now;
          const btn = sent
            ? `<button class="btn small" disabled>${esc(t('invited'))}</button>`
            : `<button class="btn primary small" data-act="roomInvite" data-uid="${esc(f.uid)}">${esc(t('invite'))}</button>`;
          return `<li>${avatar(f.name, 28, f.avatar ?? undefined)}<b>${nameHtml(f.name)}</b>${btn}</li>`;
        })
        .join('') +
      '</ul>';
  } else {
    body = `<p class="small muted">${esc(t(friends.length ? 'noneOnline' : 'noFriendsYet'))}</p>`;
  }
  return `<div class="room-invite"><h4>${esc(t('inviteFriends'))}</h4>${body}</div>`;
}

// ── Lobby ──────────────────────────────────────────────────────────────────

function chip(act, attrs, label, on, disabled) {
  return (
    `<button class="btn chip${on ? ' on' : ''}" data-act="${act}" ${attrs} aria-pressed="${on}"${disabled ? ' disabled' : ''}>` +
    `${esc(label)}</button>`
  );
}

function group(label, chips, extra = '') {
  return (
    `<div class="room-sizes" role="group" aria-label="${esc(plainText(label))}"><h4>${esc(label)}</h4>` +
    `<div class="size-chips${extra}">${chips}</div></div>`
  );
}

function roomHeader(m, codeBlock) {
  return (
    '<header class="room-top">' +
    '<img class="room-logo" src="/cards/logo.webp" width="120" height="89" alt="Tarn Wick">' +
    codeBlock +
    `<div class="room-settings">${topButtons()}` +
    `<button class="btn ghost small" data-act="leave">${esc(t('leave'))}</button></div>` +
    '</header>'
  );
}

/** The lobby, or the deck vote of a matched room whose game has not started. */
export function lobby(m) {
  if (!m) return '';
  if (m.match && !m.match.started && m.game == null) return matchRoom(m);
  const seats = Array.isArray(m.seats) ? m.seats : [];
  const full = seats.filter((x) => x != null).length === m.size;
  const notHost = !m.host;
  const code = m.solo
    ? `<div class="room-code"><small>${esc(t('playBots'))}</small><b class="vote-title">${esc(t(m.level ?? 'balanced'))}</b></div>`
    : `<div class="room-code"><small>${esc(t('roomCode'))}</small><b>${esc(S.room)}</b>` +
      (IS_APP ? '' : `<button class="btn ghost small" data-act="copy">${esc(t('copyLink'))}</button>`) +
      '</div>';
  let panel = '';
  if (m.solo) {
    panel += group(
      t('difficulty'),
      LEVELS.map((l) => chip('level', `data-level="${l}"`, t(l), m.level === l, notHost)).join(''),
      ' mode-chips',
    );
  }
  panel += group(
    t('modeLabel'),
    chip('roomMode', 'data-team=""', t('ffaTitle'), m.team == null, notHost) +
      chip('roomMode', `data-team="${esc(m.team ?? '2v2')}"`, t('teamTitle'), m.team != null, notHost),
  );
  if (m.team != null) {
    panel += group(
      t('teamsLabel'),
      Object.keys(TEAM_FORMATS)
        .map((f) => chip('roomMode', `data-team="${f}"`, f, m.team === f, notHost))
        .join(''),
      ' mode-chips',
    );
  } else {
    panel += group(
      t('players'),
      [2, 3, 4, 5, 6].map((n) => chip('size', `data-n="${n}"`, String(n), m.size === n, notHost)).join(''),
    );
  }
  panel += seatList(m);
  if (!m.solo && !full) panel += roomInvites(m);

  let deckPanel = '';
  if (m.host && S.me) {
    const decks = Array.isArray(S.me.decks) ? S.me.decks : [];
    const opts = [{ v: '', label: t('regularDeck'), on: m.deck == null }];
    for (const d of decks) {
      const bad = deckProblem(d.cards, S.me.owned) != null;
      opts.push({
        v: d.slot,
        label: bad ? `${d.name} (${t('deckUnreadyOption')})` : d.name,
        off: bad,
        on: m.deck != null && d.name === m.deck.name,
      });
    }
    deckPanel += `<div class="field"><label>${esc(t('deckLabel'))}</label>${dropdown('deck', 'deck', '', opts, { label: t('deckLabel') })}</div>`;
  }
  deckPanel += deckList(m);

  let foot;
  if (m.host) {
    foot =
      (full ? '' : `<p class="small muted">${esc(t('needFull'))}</p>`) +
      (m.solo ? '' : `<button class="btn" data-act="fill"${full ? ' disabled' : ''}>${esc(t('fillBots'))}</button>`) +
      `<button class="btn primary" data-act="start"${full ? '' : ' disabled'}>${esc(t('start'))}</button>`;
  } else {
    foot = `<p class="small muted">${esc(t('waitHost'))}</p>`;
  }
  return (
    '<section class="room">' +
    roomHeader(m, code) +
    `<div class="room-body"><section class="room-panel">${panel}</section>` +
    `<section class="room-panel">${deckPanel}</section></div>` +
    `<footer class="room-foot">${foot}</footer>` +
    '</section>' +
    zoomView()
  );
}

// ── Deck vote ──────────────────────────────────────────────────────────────

/** The option of a vote shown in detail. */
export function shownOption(m) {
  const v = m.match?.vote;
  const opts = Array.isArray(v?.options) ? v.options : [];
  const chosen = m.match?.show ?? v?.mine ?? 'weekly';
  return opts.find((o) => o.id === S.session.voteShow) ?? opts.find((o) => o.id === chosen) ?? opts[0] ?? null;
}

const optionName = (o) => (o.id === 'regular' ? t('regularDeck') : o.name);

export function matchRoom(m) {
  const v = m.match?.vote;
  if (!v) {
    return `<section class="room"><div class="match-wait"><h2>${esc(t('seating'))}</h2></div></section>`;
  }
  const opts = Array.isArray(v.options) ? v.options : [];
  const shown = shownOption(m);
  const code =
    `<div class="room-code"><small>${esc(t('multiplayer'))}</small><b class="vote-title">${esc(t('voteTitle'))}</b></div>` +
    `<span class="timer" data-deadline="${Number(v.until) || 0}"><i></i><b></b></span>`;
  const items = opts
    .map((o) => {
      const mine = v.mine === o.id;
      const cls = [mine ? 'voted' : '', shown === o ? 'shown' : ''].filter(Boolean).join(' ');
      const name = optionName(o);
      const tag = o.weekly
        ? ` <span class="tag">${esc(t('weeklyTag'))}</span>`
        : o.by
          ? ` <span class="tag">${escNames(t('byName', nameText(o.by)))}</span>`
          : '';
      return (
        `<li${cls ? ` class="${cls}"` : ''}>` +
        `<button class="vote-name" data-act="voteShow" data-id="${esc(o.id)}"><b>${esc(name)}</b>${tag}` +
        `<small>${esc(t('deckCards', deckSize(o.cards)))} · ${esc(t('votesN', Number(o.votes) || 0))}</small></button>` +
        `<button class="btn small${mine ? ' primary' : ''}" data-act="vote" data-id="${esc(o.id)}">${esc(t(mine ? 'voted' : 'voteBtn'))}</button>` +
        '</li>'
      );
    })
    .join('');
  let offer = '';
  const decks = Array.isArray(S.me?.decks) ? S.me.decks : [];
  if (S.me && decks.length && !opts.some((o) => o.id === 'seat' + m.seat)) {
    const ok = decks.filter((d) => deckProblem(d.cards, S.me.owned) == null);
    offer =
      `<div class="field"><label>${esc(t('offerDeck'))}</label>` +
      dropdown('offer', 'offer', '', [{ v: '', label: t('offerNone') }, ...ok.map((d) => ({ v: d.slot, label: d.name }))], {
        label: t('offerDeck'),
      }) +
      '</div>';
  }
  return (
    '<section class="room">' +
    roomHeader(m, code) +
    `<div class="room-body"><section class="room-panel"><ul class="vote-list">${items}</ul>${offer}` +
    `<p class="small muted">${esc(t('voteHint'))}</p></section>` +
    `<section class="room-panel">${shown ? deckList({ deck: { name: optionName(shown), cards: shown.cards } }) : ''}</section></div>` +
    '</section>' +
    zoomView()
  );
}

// ── Actions ────────────────────────────────────────────────────────────────

/** What the lobby's and the vote's list boxes send when an option is picked. */
export const PICKS = {
  bot: (v, el) => send({ t: 'bot', seat: +el.dataset.seat, style: v === '' ? null : v }),
  offer: (v) => {
    if (v !== '') send({ t: 'offer', slot: +v });
  },
  deck: (v) => send({ t: 'deck', slot: v === '' ? null : +v }),
};

export const ACTS = {
  roomMode: (el) => send({ t: 'mode', team: el.dataset.team ? el.dataset.team : null }),
  seatMove: (el) => send({ t: 'seat', seat: +el.dataset.seat }),
  size: (el) => send({ t: 'size', n: +el.dataset.n }),
  level: (el) => send({ t: 'level', level: el.dataset.level }),
  fill: () => send({ t: 'fill' }),
  start: () => {
    if (updating()) return updateBlocked();
    clearView();
    send({ t: 'start' });
  },
  rematch: () => {
    if (updating()) return updateBlocked();
    clearView();
    send({ t: 'rematch' });
  },
  // from the results back to the room's lobby; the finished game stays in the state until a new one
  lobby: () => {
    clearView();
    backToLobby();
    hooks.render();
  },
  // Play again after a matchmade game: this room is left and the same format searched again
  requeue: (el) => {
    if (updating()) return updateBlocked();
    const team = el.dataset.team ?? null;
    const format = team ?? String(el.dataset.n ?? '');
    if (!QUEUE_FORMATS.includes(format)) return;
    send({ t: 'leave' });
    leave();
    joinQueue(team ? own(TEAM_FORMATS, team).size : Number(format), team);
  },
  copy: async () => {
    try {
      await globalThis.navigator.clipboard.writeText(`${globalThis.location.origin}/?room=${S.room}`);
      toast(t('linkCopied'));
    } catch {}
  },
  vote: (el) => {
    const id = el.dataset.id;
    send({ t: 'vote', id });
    S.session.voteShow = id ?? null;
    hooks.render();
  },
  voteShow: (el) => {
    S.session.voteShow = el.dataset.id ?? null;
    hooks.render();
  },
  roomInvite: (el) => {
    const uid = el.dataset.uid;
    if (!S.room || !uid) return;
    socialSend({ t: 'roomInvite', uid, room: S.room });
    S.session.roomInvited[uid] = Date.now() + INVITE_MS;
    hooks.render();
    setTimeout(() => hooks.render(), INVITE_MS + 50);
  },
};
