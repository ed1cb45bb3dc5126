// Parties and invitations: the party panel beside the Play screen's tiles,
// the party's search, and the invite cards at the top right of any screen.
// The friends service owns the party; this module draws the last snapshot.
import { S, t, tl, esc, nameHtml, nameText, routePage, roomCode, queueFormat } from '../core.js';
import { hooks } from '../hooks.js';
import { socialSend } from '../protocol.js';
import { avatar } from '../faces.js';
import { note } from '../notices.js';
import { ROOTS } from '../roots.js';
import { applyRoute } from '../routes.js';
import { enter, leave } from '../input.js';
import { joinQueue, leaveQueue } from '../matchmaking.js';
import { PARTY_MAX, TEAM_FORMATS } from '../../game/engine.js';

export const INVITE_EXPIRE_PAD_MS = 50;
const INVITE_LIST_MAX = 6;

const list = (v) => (Array.isArray(v) ? v : []);

/** The snapshot's party when it has two or more members, else null. */
export function inParty() {
  const p = S.social?.party;
  return p && typeof p === 'object' && list(p.members).length >= 2 ? p : null;
}

/** This player leads the party. */
export function leadsParty() {
  const p = S.social?.party;
  return p != null && S.social?.me != null && p.leader === S.social.me;
}

const face = (p, px) => avatar(String(p?.name ?? ''), px, typeof p?.avatar === 'string' ? p.avatar : undefined);

/** The members' faces at 22 px (the friends button and the matchmaking screen). */
export function partyFaces() {
  const party = inParty();
  if (!party) return '';
  return `<span class="party-faces" aria-hidden="true">${list(party.members).map((m) => face(m, 22)).join('')}</span>`;
}

/** A friend can be invited: online, not a member, a free seat, this player leads or is alone, no search. */
export function canInvite(f) {
  if (f?.state !== 'online') return false;
  const party = inParty();
  if (!party) return true;
  if (party.queued || !leadsParty()) return false;
  const members = list(party.members);
  return members.length < PARTY_MAX && !members.some((m) => m?.uid === f.uid);
}

// ── The party panel ────────────────────────────────────────────────────────

/** The party panel beside the Play screen's tiles. */
export function partyColumn() {
  const soc = S.social;
  const party = inParty();
  const searching = Boolean(party?.queued);
  const head =
    `<header class="party-head"><h3>${esc(t('party'))}</h3>` +
    (party && !searching ? `<button class="btn small ghost" data-act="partyLeave">${esc(t('leaveParty'))}</button>` : '') +
    '</header>';
  const wrap = (body) => `<aside class="party-col" aria-label="${esc(tl('party'))}">${head}${body}</aside>`;
  if (!S.me) {
    return wrap(
      `<p class="small muted">${esc(t('partySignIn'))}</p>` +
        `<button class="btn primary small" data-act="signIn">${esc(t('signIn'))}</button>`,
    );
  }
  if (!soc?.ready) return wrap(`<p class="small muted">${esc(t('connecting'))}</p>`);
  const me = soc.me;
  const leads = leadsParty();
  const members = party
    ? list(party.members)
    : [{ uid: me, name: (typeof S.me.name === 'string' && S.me.name) || S.name || 'Player', avatar: S.me.equipped?.avatar ?? null }];
  const rows = [];
  for (let i = 0; i < PARTY_MAX; i++) {
    const m = members[i];
    if (!m) {
      rows.push(`<div class="party-row open"><span class="slot-plus" aria-hidden="true">+</span><span class="party-who muted">${esc(t('openSlot'))}</span></div>`);
      continue;
    }
    const tags = [];
    if (m.uid === me) tags.push(t('you'));
    if (party && m.uid === party.leader) tags.push(t('leader'));
    const name = String(m.name ?? '');
    const kick =
      party && leads && !searching && m.uid !== me
        ? `<button class="slot-kick" data-act="partyKick" data-uid="${esc(String(m.uid))}" aria-label="${esc(`${tl('kick')} ${name}`)}">✕</button>`
        : '';
    rows.push(
      `<div class="party-row">${face(m, 36)}<div class="party-who"><b>${nameHtml(name)}</b>` +
        (tags.length ? ` <span class="small muted">${esc(tags.join(' · '))}</span>` : '') +
        `</div>${kick}</div>`,
    );
  }
  let body = `<div class="party-rows">${rows.join('')}</div>`;
  if (searching) {
    body +=
      `<div class="party-search" role="status"><span class="spinner" aria-hidden="true"></span><span>${esc(t('searching'))}</span>` +
      `<button class="btn small" data-act="partyStop">${esc(t('stop'))}</button></div>`;
  } else if (party) {
    body += `<p class="small muted party-hint">${esc(t(leads ? 'youLead' : 'leaderPicks'))}</p>`;
  }
  if (members.length < PARTY_MAX && (leads || !party) && !searching) {
    const friends = list(soc.friends);
    const offer = friends.filter((f) => canInvite(f)).slice(0, INVITE_LIST_MAX);
    const items = offer
      .map(
        (f) =>
          `<div class="party-row">${face(f, 28)}<span class="party-who">${nameHtml(f.name)}</span>` +
          `<button class="btn small primary" data-act="friendInvite" data-uid="${esc(String(f.uid))}">${esc(t('invite'))}</button></div>`,
      )
      .join('');
    body +=
      `<h4 class="party-sub">${esc(t('inviteFriends'))}</h4>` +
      (items
        ? `<div class="party-invites">${items}</div>`
        : `<p class="small muted">${esc(t(friends.length ? 'noneOnline' : 'noFriendsYet'))}</p>`) +
      `<button class="btn ghost small all-friends" data-act="panel" data-p="friends">${esc(t('allFriends'))} ›</button>`;
  }
  return wrap(body);
}

// ── The party's search ─────────────────────────────────────────────────────

/** Joins matchmaking for the party's format, with its id and size. */
function partySearch(format, party, size) {
  if (!queueFormat(format)) return;
  leaveQueue();
  if (routePage()) {
    globalThis.history.replaceState(null, '', '/');
    applyRoute();
  }
  const who = { party, size };
  if (Object.hasOwn(TEAM_FORMATS, format)) joinQueue(TEAM_FORMATS[format].size, format, who);
  else joinQueue(Number(format), null, who);
}

/** The party messages of the friends socket. */
export const PARTY_ON = {
  partyQueue(m) {
    // nobody searches while a member is still in a room
    if (S.room) {
      socialSend({ t: 'unqueue' });
      return;
    }
    if (typeof m.party !== 'string' || !Number.isInteger(m.size)) return;
    partySearch(String(m.format), m.party, m.size);
  },
  partyUnqueue(m) {
    if (S.queue && S.queue.party != null && S.queue.party === m.party) {
      leaveQueue();
      hooks.render();
    }
  },
  partyBusy(m) {
    const name = String(m.name ?? '');
    note(t(m.mode === 'tutorial' ? 'busyTutorial' : 'busyGame', nameText(name)), 'bad');
  },
};

// ── Invite cards ───────────────────────────────────────────────────────────

/** The invites still running, room invites first. */
export function liveInvites(now = Date.now()) {
  const soc = S.social;
  if (!soc) return [];
  const live = (i) => i && typeof i === 'object' && Number(i.until) > now;
  return [
    ...list(soc.roomInvites).filter(live).map((i) => ({ kind: 'room', key: String(i.room), i })),
    ...list(soc.invites).filter(live).map((i) => ({ kind: 'party', key: String(i.party), i })),
  ];
}

function inviteCard({ kind, key, i }, now) {
  const name = String(i.from?.name ?? '');
  const textKey = kind === 'room' ? 'invitedRoom' : 'invitedYou';
  const left = Math.max(0, Number(i.until) - now);
  const act = kind === 'room' ? 'roomJoin' : 'partyJoin';
  const no = kind === 'room' ? 'roomDecline' : 'partyDecline';
  return (
    `<div class="invite ${kind}" role="alertdialog" aria-label="${esc(tl(textKey, name))}" data-key="${esc(key)}">` +
    face(i.from, 40) +
    `<div class="invite-text"><b>${nameHtml(name)}</b><span>${esc(String(t(textKey, '')).trim())}</span></div>` +
    `<button class="btn small primary" data-act="${act}" data-key="${esc(key)}">${esc(t('joinParty'))}</button>` +
    `<button class="icon invite-x" data-act="${no}" data-key="${esc(key)}" aria-label="${esc(tl('decline'))}">✕</button>` +
    `<span class="invite-time" style="animation-duration:${left}ms" aria-hidden="true"></span>` +
    '</div>'
  );
}

/** Draws the invite cards still running. */
export function renderInvites() {
  const root = ROOTS.invites;
  if (!root) return;
  const now = Date.now();
  root.innerHTML = liveInvites(now).map((c) => inviteCard(c, now)).join('');
  roomForInvites(root);
}

/** @view @type {ResizeObserver|null} follows the invite cards' height: the view's own */
let sized = null;

/**
 * On a phone a card spans the top rows of the page or title under it (the
 * Friends page's tabs, Back) for as long as it runs: the sheet moves those
 * rows down below the cards, by their height (`--invite-h`), which follows
 * the language, the width and the fonts.
 */
function roomForInvites(root) {
  const body = document.body;
  const set = () => {
    const h = root.firstElementChild ? root.getBoundingClientRect().height : 0;
    const v = h ? `${Math.ceil(h)}px` : '';
    if (body.style.getPropertyValue('--invite-h') !== v) {
      if (v) body.style.setProperty('--invite-h', v);
      else body.style.removeProperty('--invite-h');
    }
    body.classList.toggle('has-invites', h > 0);
  };
  if (!sized && typeof ResizeObserver === 'function') {
    sized = new ResizeObserver(set);
    sized.observe(root);
  }
  set();
}

/** Shows the invites as they stand and plans their redraw for when the next one ends. */
export function showInvites() {
  clearTimeout(S.inviteTimer);
  S.inviteTimer = null;
  renderInvites();
  const now = Date.now();
  const ends = liveInvites(now).map((c) => Number(c.i.until));
  if (!ends.length) return;
  S.inviteTimer = setTimeout(() => {
    S.inviteTimer = null;
    hooks.dropExpiredInvites(Date.now());
    showInvites();
    hooks.render();
  }, Math.max(0, Math.min(...ends) - now) + INVITE_EXPIRE_PAD_MS);
}

/** Takes one invite off the snapshot (answered here; the snapshot is the friends module's) and redraws the cards. */
function takeInvite(kind, key) {
  if (!S.social) return;
  hooks.takeInvite(kind, key);
  showInvites();
}

// ── Actions ────────────────────────────────────────────────────────────────

const uidOf = (el) => (typeof el?.dataset?.uid === 'string' && el.dataset.uid ? el.dataset.uid : null);
const keyOf = (el) => (typeof el?.dataset?.key === 'string' ? el.dataset.key : '');

export const ACTS = {
  friendInvite: (el) => {
    const uid = uidOf(el);
    if (uid != null) socialSend({ t: 'invite', uid });
  },
  partyLeave: () => socialSend({ t: 'leave' }),
  partyKick: (el) => {
    const uid = uidOf(el);
    if (uid != null) socialSend({ t: 'kick', uid });
  },
  partyStop: () => socialSend({ t: 'unqueue' }),
  partyJoin: (el) => {
    const party = keyOf(el);
    socialSend({ t: 'join', party });
    takeInvite('party', party);
  },
  partyDecline: (el) => {
    const party = keyOf(el);
    socialSend({ t: 'ignore', party });
    takeInvite('party', party);
  },
  roomDecline: (el) => {
    const room = keyOf(el);
    socialSend({ t: 'roomIgnore', room });
    takeInvite('room', room);
  },
  roomJoin: (el) => {
    const key = keyOf(el);
    socialSend({ t: 'roomIgnore', room: key });
    takeInvite('room', key);
    const room = roomCode(key);
    if (!room) return;
    const g = S.msg?.game;
    if (S.tut || (S.room && g != null && g.winner == null)) {
      note(t('finishFirst'), 'bad');
      return;
    }
    if (S.room === room) return;
    leaveQueue();
    if (S.room) leave();
    enter(false, room);
  },
};
