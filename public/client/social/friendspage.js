// The Friends page (the menu path `/friends`): its tabs, the rows and another
// player's card over it, and what its controls do. Loaded with the menu pages
// on first need; the friends socket and the title's button stay in friends.js.
import { S, t, tl, esc, escNames, nameHtml, nameText } from '../core.js';
import { hooks } from '../hooks.js';
import { socialSend } from '../protocol.js';
import { avatar } from '../faces.js';
import { note } from '../notices.js';
import { pageHead } from '../routes.js';
import { FIRE_ICON } from '../pieces/awardart.js';
import { profileCard, foldAchievements } from '../pieces/playercard.js';
import { FRIENDS_MAX } from '../../game/engine.js';
import { FRIEND_CODE_RE, list, ago, friendKey, modeLabel, sortFriends, dropFriendCard } from './friends.js';
import { inParty, canInvite } from './party.js';

const SEEN_DAYS = 3;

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
  const title = tl('streakTip', days) + (st.risk ? ` · ${tl('streakRisk')}` : '');
  return `<span class="streak${st.risk ? ' risk' : ''}" title="${esc(title)}">${FIRE_ICON}<span>${days}</span></span>`;
}

function friendRow(f) {
  const key = friendKey(f);
  const asking = f.streak?.lost && S.ui.keepArm === f.uid;
  const line = asking ? t('keepStreakAsk', Math.floor(Number(f.streak.days)), nameText(f.name)) : statusLine(f);
  const armed = S.ui.dropArm === f.uid;
  return (
    `<li class="friend ${key}">` +
    `<span class="face-ring ${key}">${face(f, 40)}</span>` +
    '<div class="friend-who">' +
    `<span class="friend-name">${nameHtml(f.name)} ${streakMark(f)}</span>` +
    `<span class="status ${key}${asking ? ' ask' : ''}"><span class="dot" aria-hidden="true"></span><span>${escNames(line)}</span></span>` +
    '</div><div class="friend-acts">' +
    (canInvite(f) ? `<button class="btn small primary" data-act="friendInvite" ${uidAttr(f)}>${esc(t('invite'))}</button>` : '') +
    profileBtn(f) +
    // named by its content (the friend's name hidden after the drawn words), so the name holds them as drawn
    `<button class="btn small ${armed ? 'danger' : 'ghost'}" data-act="friendDrop" ${uidAttr(f)}>` +
    (armed ? esc(t('removeSure')) : `${esc(t('removeFriend'))}<span class="sr-only"> ${nameHtml(f.name)}</span>`) +
    '</button>' +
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
    `<div class="friend-who"><span class="friend-name">${nameHtml(p?.name)}</span>` +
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
    ` value="${esc(S.ui.friendCode ?? '')}" aria-label="${esc(tl('friendCodeHint'))}" placeholder="${esc(tl('friendCodeHint'))}">` +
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
    `<nav class="friend-nav" aria-label="${esc(tl('friends'))}">` +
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
    dropFriendCard();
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
