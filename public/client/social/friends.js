// The friends socket and the Friends page. The service owns every friendship
// and party: the page keeps only the last snapshot and sends requests; the
// next snapshot shows what came of them.
import { S, t, esc, own } from '../core.js';
import { hooks } from '../hooks.js';
import { socialSend, dispatch } from '../protocol.js';
import { dial } from '../socket.js';
import { loginToken } from '../auth.js';
import { avatar } from '../faces.js';
import { note } from '../notices.js';
import { sfx } from '../sound.js';
import { pageHead } from '../routes.js';
import { FIRE_ICON } from '../screens/awardart.js';
import { profileCard, foldAchievements } from '../account/playercard.js';
import { FRIENDS_MAX, TEAM_FORMATS } from '../../game/engine.js';
import { inParty, partyFaces, canInvite, PARTY_ON } from './party.js';

export const SOCIAL_PING_MS = 15000;
export const SOCIAL_SILENT_MS = 45000;
export const SOCIAL_REDIAL_MS = 3000;
export const FRIEND_CODE_RE = /^[A-Z0-9]{6}$/;

/** The add-a-friend form: a code of FRIEND_CODE_RE, upper-cased, else the note. */
export const FORMS = {
  friend: (form) => {
    const field = form.querySelector('#friendcode');
    const code = String(field?.value ?? '').trim().toUpperCase();
    if (!FRIEND_CODE_RE.test(code)) {
      note(t('socialErr')?.['no code'] ?? 'No player has that friend code.', 'bad');
      return;
    }
    socialSend({ t: 'add', code });
    S.ui.friendCode = '';
    field.value = '';
  },
};

/** The friend-code field's text is kept in the view state, so a redraw keeps it. */
export const INPUTS = {
  friendcode: (el) => {
    S.ui.friendCode = el.value;
  },
};
export const FTABS = ['friends', 'requests', 'recent', 'add'];
/** The friends list's order by status key. */
export const STATUS_ORDER = { online: 0, party: 1, game: 2, offline: 3 };
const SEEN_DAYS = 3;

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
    if (fresh) sfx.chat();
    hooks.showInvites();
    if (!gameRunning()) hooks.render();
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

function statusLine(f) {
  const key = friendKey(f);
  if (key === 'game') {
    const mode = typeof f.mode === 'string' && f.mode ? f.mode : null;
    const what = t(mode === 'tutorial' ? 'inTutorial' : 'inGame');
    return mode && mode !== 'tutorial' ? `${what} · ${modeLabel(mode)}` : what;
  }
  if (key === 'party') {
    const mine = list(inParty()?.members).some((p) => p?.uid === f.uid);
    return t(mine ? 'inYourParty' : 'inParty');
  }
  if (key === 'offline') return `${t('offline')} · ${ago(f.seen ?? 0, SEEN_DAYS)}`;
  return t('online');
}

// ── The friends button ─────────────────────────────────────────────────────

/** Incoming requests and party invites waiting for the player. */
export function waitingCount() {
  return list(S.social?.incoming).length + list(S.social?.invites).length;
}

/** The title's friends button: the party's faces or the friends picture, and the waiting count. */
export function friendsButton() {
  const n = waitingCount();
  const label = n > 0 ? `${t('friends')} (${n})` : t('friends');
  const inside = inParty()
    ? partyFaces()
    : '<img class="friends-ico" src="ui/icons/friends.webp" width="22" height="22" alt="" aria-hidden="true">';
  return (
    `<button class="btn ghost small friends-btn" data-act="panel" data-p="friends" aria-label="${esc(label)}">` +
    inside +
    (n > 0 ? `<span class="count-badge" aria-hidden="true">${n}</span>` : '') +
    '</button>'
  );
}

// ── The Friends page ───────────────────────────────────────────────────────

const face = (p, px) => avatar(String(p?.name ?? ''), px, typeof p?.avatar === 'string' ? p.avatar : undefined);
const uidAttr = (p) => `data-uid="${esc(String(p?.uid ?? ''))}"`;
const profileBtn = (p) => `<button class="btn small ghost" data-act="friendCard" ${uidAttr(p)}>${esc(t('profileBtn'))}</button>`;

function streakMark(f) {
  const st = f.streak;
  if (!st || typeof st !== 'object' || !(Number(st.days) > 0)) return '';
  const days = Math.floor(Number(st.days));
  if (st.lost) {
    const armed = S.ui.keepArm === f.uid;
    return (
      `<span class="streak lost${armed ? ' armed' : ''}"><button class="streak-keep" data-act="keepStreak" ${uidAttr(f)}>` +
      `${armed ? '<span aria-hidden="true">✓</span>' : FIRE_ICON}<span>${days}</span> ${esc(t('keepStreak'))}</button></span>`
    );
  }
  const title = t('streakTip', days) + (st.risk ? ` · ${t('streakRisk')}` : '');
  return `<span class="streak${st.risk ? ' risk' : ''}" title="${esc(title)}">${FIRE_ICON}<span>${days}</span></span>`;
}

function friendRow(f) {
  const key = friendKey(f);
  const asking = f.streak?.lost && S.ui.keepArm === f.uid;
  const line = asking ? t('keepStreakAsk', Math.floor(Number(f.streak.days)), String(f.name ?? '')) : statusLine(f);
  const armed = S.ui.dropArm === f.uid;
  return (
    `<li class="friend ${key}">` +
    `<span class="face-ring ${key}">${face(f, 40)}</span>` +
    '<div class="friend-who">' +
    `<span class="friend-name">${esc(String(f.name ?? ''))} ${streakMark(f)}</span>` +
    `<span class="status ${key}${asking ? ' ask' : ''}"><span class="dot" aria-hidden="true"></span><span>${esc(line)}</span></span>` +
    '</div><div class="friend-acts">' +
    (canInvite(f) ? `<button class="btn small primary" data-act="friendInvite" ${uidAttr(f)}>${esc(t('invite'))}</button>` : '') +
    profileBtn(f) +
    `<button class="btn small ${armed ? 'danger' : 'ghost'}" data-act="friendDrop" ${uidAttr(f)}` +
    ` aria-label="${esc(armed ? t('removeSure') : `${t('removeFriend')} ${f.name ?? ''}`)}">${esc(t(armed ? 'removeSure' : 'removeFriend'))}</button>` +
    '</div></li>'
  );
}

function friendsTab(soc) {
  const friends = sortFriends(soc.friends);
  if (!friends.length) {
    return (
      `<div class="friend-empty"><p class="muted">${esc(t('noFriends'))}</p>` +
      `<button class="btn primary" data-act="friendTab" data-tab="add">${esc(t('addFriend'))}</button></div>`
    );
  }
  return (
    `<p class="small friend-count">${friends.length}/${FRIENDS_MAX}</p>` +
    `<ul class="friend-list">${friends.map(friendRow).join('')}</ul>`
  );
}

function personRow(p, line, acts) {
  return (
    `<li class="friend"><span class="face-ring">${face(p, 40)}</span>` +
    `<div class="friend-who"><span class="friend-name">${esc(String(p?.name ?? ''))}</span>` +
    `<span class="status">${line}</span></div>` +
    `<div class="friend-acts">${acts}</div></li>`
  );
}

function requestsTab(soc) {
  const inc = list(soc.incoming);
  const out = list(soc.outgoing);
  if (!inc.length && !out.length) return `<p class="muted friend-empty">${esc(t('noRequests'))}</p>`;
  const drop = (p, label) => `<button class="btn small ghost" data-act="friendDrop" data-once="1" ${uidAttr(p)}>${esc(t(label))}</button>`;
  let html = '';
  if (inc.length) {
    html +=
      `<h4 class="friend-sub">${esc(t('toYou'))}</h4><ul class="friend-list">` +
      inc
        .map((p) =>
          personRow(
            p,
            esc(t('wantsFriend')),
            `<button class="btn small primary" data-act="friendAccept" ${uidAttr(p)}>${esc(t('accept'))}</button>` + drop(p, 'decline'),
          ),
        )
        .join('') +
      '</ul>';
  }
  if (out.length) {
    html +=
      `<h4 class="friend-sub">${esc(t('youSent'))}</h4><ul class="friend-list">` +
      out.map((p) => personRow(p, esc(t('requestSentTo')), drop(p, 'cancel'))).join('') +
      '</ul>';
  }
  return html;
}

function recentTab(soc) {
  const recent = list(soc.recent);
  if (!recent.length) return `<p class="muted friend-empty">${esc(t('noRecent'))}</p>`;
  const slot = (p) => {
    if (p.rel === 'friend') return `<span class="rel">✓ ${esc(t('friendsAlready'))}</span>`;
    if (p.rel === 'sent') return `<span class="rel">${esc(t('requestSentTo'))}</span>`;
    if (p.rel === 'got') return `<button class="btn small primary" data-act="friendAccept" ${uidAttr(p)}>${esc(t('accept'))}</button>`;
    return `<button class="btn small primary" data-act="friendRequest" ${uidAttr(p)}>${esc(t('addFriend'))}</button>`;
  };
  return (
    '<ul class="friend-list recent">' +
    recent
      .map((p) => personRow(p, esc(t('playedAgo', ago(p.at ?? 0))), profileBtn(p) + `<span class="rel-slot">${slot(p)}</span>`))
      .join('') +
    '</ul>'
  );
}

function addTab(soc) {
  const code = typeof soc.code === 'string' ? soc.code : '';
  return (
    '<div class="friend-add">' +
    `<div class="my-code"><span class="small muted">${esc(t('yourCode'))}</span><b class="friend-code">${esc(code)}</b>` +
    `<button class="btn small" data-act="copyCode">${esc(t('copy'))}</button>` +
    `<span class="small muted">${esc(t('codeHow'))}</span></div>` +
    '<form class="friend-form" data-form="friend">' +
    `<input id="friendcode" name="friendcode" maxlength="6" autocapitalize="characters" autocomplete="off" spellcheck="false" data-trim` +
    ` value="${esc(S.ui.friendCode ?? '')}" aria-label="${esc(t('friendCodeHint'))}" placeholder="${esc(t('friendCodeHint'))}">` +
    `<button class="btn primary" type="submit">${esc(t('addFriend'))}</button></form>` +
    `<p class="small muted">${esc(t('addHow'))}</p>` +
    '</div>'
  );
}

const TAB_TITLE = { friends: 'friends', requests: 'requests', recent: 'recentPlayed', add: 'addFriend' };
const TAB_DRAW = { friends: friendsTab, requests: requestsTab, recent: recentTab, add: addTab };

/** The open tab: one of FTABS, anything else reads as `friends`. */
export function friendTab() {
  return FTABS.includes(/** @type {string} */ (S.ui.ftab)) ? /** @type {string} */ (S.ui.ftab) : 'friends';
}

/** The Friends page (the menu path `/friends`). */
export function friendsSheet() {
  const soc = S.social;
  if (!soc?.ready) {
    return (
      `<div class="overlay page-view"><div class="sheet small friends-sheet">${pageHead(t('friends'))}` +
      `<p class="muted">${esc(t('connecting'))}</p></div></div>`
    );
  }
  const tab = friendTab();
  const friends = list(soc.friends);
  const inc = list(soc.incoming).length;
  const tabBtn = (key, extra = '') =>
    `<button class="${tab === key ? 'on' : ''}" data-act="friendTab" data-tab="${key}" aria-pressed="${tab === key}">` +
    `<span>${esc(t(TAB_TITLE[key]))}</span>${extra}</button>`;
  const tabs =
    `<nav class="friend-nav" aria-label="${esc(t('friends'))}">` +
    tabBtn('friends', friends.length ? `<small>${friends.length}</small>` : '') +
    tabBtn('requests', inc ? `<span class="count-badge">${inc}</span>` : '') +
    tabBtn('recent') +
    tabBtn('add') +
    '</nav>';
  const active = friends.filter((f) => f?.state && f.state !== 'offline').length;
  const pill =
    tab === 'friends'
      ? `<span class="pill status online"><span class="dot" aria-hidden="true"></span>${esc(active ? t('onlineN', active) : t('noneActive'))}</span>`
      : '';
  const card = friendCardView();
  return (
    '<div class="overlay page-view"><div class="sheet friends-sheet">' +
    pageHead(t('friends')) +
    '<div class="friends-d">' +
    tabs +
    `<section class="friend-panel"><header class="friend-head"><h3 class="friend-title">${esc(t(TAB_TITLE[tab]))}</h3>${pill}</header>` +
    TAB_DRAW[tab](soc) +
    '</section></div></div></div>' +
    card
  );
}

/** Another player's card over the page, closed by `friendCardClose` (and Escape). */
export function friendCardView(fc = S.friendCard) {
  if (!fc || typeof fc.name !== 'string') return '';
  return profileCard(fc.name, fc.card, 'friendCardClose');
}

// ── Actions ────────────────────────────────────────────────────────────────

const uidOf = (el) => (typeof el?.dataset?.uid === 'string' && el.dataset.uid ? el.dataset.uid : null);

/** The second tap on the same friend does it; the first arms it. */
function twoTaps(field, el, msg) {
  const uid = uidOf(el);
  if (uid == null) return;
  if (S.ui[field] === uid) {
    S.ui[field] = null;
    socialSend({ t: msg, uid });
  } else {
    S.ui[field] = uid;
  }
  hooks.render();
}

export const ACTS = {
  friendTab: (el) => {
    const tab = el.dataset.tab;
    S.ui.ftab = FTABS.includes(tab) ? tab : 'friends';
    S.ui.dropArm = null;
    S.ui.keepArm = null;
    if (S.ui.ftab === 'recent') socialSend({ t: 'refresh' });
    hooks.render();
  },
  friendAccept: (el) => {
    const uid = uidOf(el);
    if (uid != null) socialSend({ t: 'accept', uid });
  },
  friendRequest: (el) => {
    const uid = uidOf(el);
    if (uid != null) socialSend({ t: 'request', uid });
  },
  friendCard: (el) => {
    const uid = uidOf(el);
    if (uid == null) return;
    foldAchievements();
    socialSend({ t: 'card', uid });
  },
  friendCardClose: () => {
    S.friendCard = null;
    hooks.render();
  },
  friendDrop: (el) => {
    if (el.dataset.once) {
      const uid = uidOf(el);
      if (uid != null) socialSend({ t: 'drop', uid });
      return;
    }
    twoTaps('dropArm', el, 'drop');
  },
  keepStreak: (el) => twoTaps('keepArm', el, 'keepStreak'),
  copyCode: () => {
    const code = S.social?.code;
    if (typeof code !== 'string' || !code) return;
    try {
      globalThis.navigator.clipboard.writeText(code).then(
        () => note(t('codeCopied')),
        () => {},
      );
    } catch {}
  },
};
