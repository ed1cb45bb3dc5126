// The friends socket, the statuses and the title's friends button. The service
// owns every friendship and party: the page keeps only the last snapshot and
// sends requests; the next snapshot shows what came of them. The Friends page
// itself is friendspage.js, loaded on first need.
import { S, t, tl, esc, own } from '../core.js';
import { hooks } from '../hooks.js';
import { socialSend, dispatch } from '../protocol.js';
import { dial } from '../socket.js';
import { loginToken } from '../auth.js';
import { note } from '../notices.js';
import { sfx } from '../sound.js';
import { TEAM_FORMATS } from '../../game/engine.js';
import { inParty, partyFaces, PARTY_ON } from './party.js';

export const SOCIAL_PING_MS = 15000;
export const SOCIAL_SILENT_MS = 45000;
export const SOCIAL_REDIAL_MS = 3000;
export const FRIEND_CODE_RE = /^[A-Z0-9]{6}$/;

/** The friends list's order by status key. */
export const STATUS_ORDER = { online: 0, party: 1, game: 2, offline: 3 };

/** A list field of the snapshot, or an empty list when the server sent none. */
export const list = (v) => (Array.isArray(v) ? v : []);

// ── The connection ─────────────────────────────────────────────────────────

const isSocialSocket = (ws) => S.social?.ws === ws;

/** Opens the friends socket when signed in and none is open. */
export function connectSocial() {
  if (!S.me || S.social?.ws) return;
  const ws = dial('/social', {
    current: isSocialSocket,
    open: async (ws) => {
      const token = await loginToken();
      if (!isSocialSocket(ws)) return;
      if (token) socialSend({ t: 'auth', token });
      S.sentStatus = null;
      syncStatus();
    },
    heard: () => {
      S.social.heard = Date.now();
    },
    message: (m, ws) => {
      if (isSocialSocket(ws)) onSocial(m);
    },
    // signed out (S.social null) or replaced by the silence rule: that socket is done
    lost: () => {
      S.social.ws = null;
      setTimeout(() => connectSocial(), SOCIAL_REDIAL_MS);
    },
  });
  S.social = { ...(S.social ?? {}), ws, heard: Date.now() };
}

/** Signed out: the friends' snapshot goes and its socket closes. */
export function dropSocial() {
  const social = S.social;
  S.social = null;
  try {
    social?.ws?.close();
  } catch {}
}

/** One invite off the snapshot, answered here (party.js, through the `takeInvite` hook). */
export function takeInvite(kind, key) {
  const soc = S.social;
  if (!soc) return;
  if (kind === 'room') soc.roomInvites = list(soc.roomInvites).filter((i) => String(i?.room) !== key);
  else soc.invites = list(soc.invites).filter((i) => String(i?.party) !== key);
}

/** The invites ended by `now` off the snapshot (party.js's expiry timer, through a hook). */
export function dropExpiredInvites(now = Date.now()) {
  const soc = S.social;
  if (!soc) return;
  const live = (i) => i && Number(i.until) > now;
  soc.invites = list(soc.invites).filter(live);
  soc.roomInvites = list(soc.roomInvites).filter(live);
}

/** The friend's card closed, as another page shows. */
export function dropFriendCard() {
  S.friendCard = null;
}

/** The heartbeat's check: a silent socket is dropped and dialled again at once; an open one is pinged. */
export function checkSocial(now = Date.now()) {
  const soc = S.social;
  const ws = soc?.ws;
  if (!ws) return;
  if (now - (soc.heard ?? 0) > SOCIAL_SILENT_MS) {
    soc.ws = null; // taken out first, so its close does not redial too
    try {
      ws.close();
    } catch {}
    connectSocial();
    return;
  }
  if (ws.readyState === 1) socialSend({ t: 'ping' });
}

let watching = false;

/** The friends heartbeat, for the life of the page (app.js). */
export function startSocialWatch() {
  if (watching) return;
  watching = true;
  setInterval(() => checkSocial(), SOCIAL_PING_MS);
}

/** A game without a winner is on the table. */
export function gameRunning() {
  const g = S.msg?.game;
  return S.room != null && g != null && g.winner == null;
}

/** What the player is doing as the service's status: `online`, or `game:` and the mode. */
export function statusKey() {
  if (!gameRunning()) return { key: 'online', state: 'online', mode: null };
  const m = S.msg;
  const mode = S.tut ? 'tutorial' : m?.solo || S.solo ? 'bots' : m?.team ? String(m.team) : String(m?.size ?? '');
  return { key: 'game:' + mode, state: 'game', mode };
}

/** Tells the service what the player is doing, once per change. */
export function syncStatus() {
  const { key, state, mode } = statusKey();
  if (key === S.sentStatus) return;
  S.sentStatus = key;
  socialSend({ t: 'status', state, mode });
}

// ── The service's messages ─────────────────────────────────────────────────

const KEEP = new Set(['t', 'ws', 'heard', 'ready', '__proto__', 'constructor', 'prototype']);

// A flood of snapshots (an invite loop) must not hold the page: each is merged
// at once, and what they change is drawn, and chimed, once for every snapshot
// that came before the drawing's turn. The turn is a posted message, a task
// queued behind the socket's messages already waiting: unlike a frame it also
// comes in a hidden tab and under a test's held clock.
let drawPlanned = false;
let chime = false;
/** @type {MessagePort|null} */
let drawPort = null;

function drawNow() {
  drawPlanned = false;
  if (chime) sfx.chat();
  chime = false;
  hooks.showInvites();
  if (!gameRunning()) hooks.render();
}

function drawSoon(fresh) {
  chime ||= fresh;
  if (drawPlanned) return;
  drawPlanned = true;
  if (!drawPort) {
    const ch = new MessageChannel();
    ch.port1.onmessage = drawNow;
    drawPort = ch.port2;
  }
  drawPort.postMessage(0);
}

const ON_SOCIAL = {
  social(m) {
    const soc = S.social;
    if (!soc) return;
    const parties = new Set(list(soc.invites).map((i) => i?.party));
    const rooms = new Set(list(soc.roomInvites).map((i) => i?.room));
    for (const k of Object.keys(m)) if (!KEEP.has(k)) soc[k] = m[k];
    if (!Object.hasOwn(m, 'roomInvites')) soc.roomInvites = [];
    soc.ready = true;
    const fresh =
      list(soc.invites).some((i) => !parties.has(i?.party)) || list(soc.roomInvites).some((i) => !rooms.has(i?.room));
    drawSoon(fresh);
  },
  socialError(m) {
    if (!S.social?.ready) return;
    const words = t('socialErr');
    note((typeof m.m === 'string' && words ? own(words, m.m) : null) ?? t('accountDown'), 'bad');
  },
  socialDone(m) {
    note(t(m.m === 'kept' ? 'keepStreakDone' : m.m === 'added' ? 'friendAdded' : 'requestSent'));
  },
  friendCard(m) {
    if (typeof m.name !== 'string' || !m.card || typeof m.card !== 'object') return;
    S.friendCard = { name: m.name, card: m.card };
    hooks.render();
  },
};

/** The friends socket's message handler. */
export function onSocial(m) {
  if (Object.hasOwn(ON_SOCIAL, m?.t)) return dispatch(ON_SOCIAL, m);
  return dispatch(PARTY_ON, m);
}

// ── Times and statuses ─────────────────────────────────────────────────────

/** How long ago `at` was, capped at `limit` days ("30 min ago", "2 days ago"). */
export function ago(at, limit = Infinity, now = Date.now()) {
  const m = Math.round((now - (Number(at) || 0)) / 60000);
  if (m < 60) return t('minsAgo', Math.max(1, m));
  if (m < 1440) return t('hoursAgo', Math.round(m / 60));
  return t('daysAgo', Math.min(Math.round(m / 1440), limit));
}

/** A friend's status key: game, party, online or offline. */
export function friendKey(f) {
  if (f?.state === 'game') return 'game';
  if (f?.state === 'online') return f.party ? 'party' : 'online';
  return 'offline';
}

/** The label of a status mode: bots, a team format, or a table size. */
export function modeLabel(mode) {
  if (mode === 'bots') return t('playBots');
  if (typeof mode === 'string' && Object.hasOwn(TEAM_FORMATS, mode)) return `${t('teamTitle')} ${mode}`;
  return t('ffaN', mode);
}

/** The friends in list order: by status, then by name. */
export function sortFriends(friends) {
  return list(friends)
    .slice()
    .sort(
      (a, b) =>
        STATUS_ORDER[friendKey(a)] - STATUS_ORDER[friendKey(b)] || String(a.name ?? '').localeCompare(String(b.name ?? '')),
    );
}

// ── The friends button ─────────────────────────────────────────────────────

/** Incoming requests and party invites waiting for the player. */
export function waitingCount() {
  return list(S.social?.incoming).length + list(S.social?.invites).length;
}

/** The title's friends button: the party's faces or the friends picture, and the waiting count. */
export function friendsButton() {
  const n = waitingCount();
  const label = n > 0 ? `${tl('friends')} (${n})` : tl('friends');
  const inside = inParty()
    ? partyFaces()
    : '<img class="friends-ico" src="/ui/icons/friends.webp" width="22" height="22" alt="" aria-hidden="true">';
  return (
    `<button class="btn ghost small friends-btn" data-act="panel" data-p="friends" aria-label="${esc(label)}">` +
    inside +
    (n > 0 ? `<span class="count-badge" aria-hidden="true">${n}</span>` : '') +
    '</button>'
  );
}
