// The title screen, the play menu, the multiplayer mode window and the
// matchmaking search with its own socket.
import { S, t, tl, tt, esc, own, store, roomCode, routePage, IS_APP } from '../core.js';
import { plainText } from '../thai.js';
import { setView } from '../view.js';
import { hooks } from '../hooks.js';
import { socialSend } from '../protocol.js';
import { joinQueue, leaveQueue } from '../matchmaking.js';
import { icon, scatter, doodles, discordMark } from '../faces.js';
import { soundToggle, settingsButton, tutorialButton } from '../routes.js';
import { pageView } from './pages.js';
import { note, toast, clock, updating, updateBlocked } from '../notices.js';
import { enter } from '../input.js';
import { TEAM_FORMATS, partyFits } from '../../game/engine.js';
import { CONTACT } from '../../legal.js';
import { partyFaces, partyColumn } from '../social/party.js';
import { dailyButton, dailyChip, dailyModal, questsReady } from '../account/quests.js';
import { whatsNewButton } from '../account/whatsnew.js';
import { accountBar } from '../account/corner.js';
import { zoomView } from '../pieces/zoom.js';
import { need, part } from '../parts.js';


// ── Title cards ────────────────────────────────────────────────────────────

const TITLE_POOL = ['ensnare', 'arrowrain', 'fireball', 'meteor', 'iceblast', 'barrier', 'heal'];

/** Two different title cards: the right one 1 to 6 places further round the pool. */
export function pickTitleCards(rnd = Math.random) {
  const n = TITLE_POOL.length;
  const a = Math.floor(rnd() * n) % n;
  const step = 1 + (Math.floor(rnd() * (n - 1)) % (n - 1));
  return [TITLE_POOL[a], TITLE_POOL[(a + step) % n]];
}

/** Picked once per visit: redraws keep them. */
export const TITLE_CARDS = pickTitleCards();

const TITLE_STICKERS = [
  'star', 'confetti1', 'confetti2', 'doll', 'coconut', 'star-b', 'confetti1-b', 'confetti2-b',
  'doll-b', 'coconut-b', 'confetti1-c', 'confetti2-c', 'confetti1-d', 'confetti2-d',
];

export const MP_SIZES = { ffa: ['2', '3', '4', '5', '6'], team: ['2v2', '3v3', '2v2v2'] };

const TUT_REWARD = 30;

// ── Title screen ───────────────────────────────────────────────────────────

/** Everything shown outside a room: the menu page the address names, else the title screen. */
export function home() {
  const page = routePage();
  // the zoomed card goes over whatever shows, a menu page as well as the title
  if (page && !S.queue) return pageView(page) + zoomView();
  const searching = S.queue != null;
  const community = CONTACT
    ? `<a class="btn ghost small friends-btn discord-btn" href="${esc(CONTACT)}" target="_blank" rel="noopener">` +
      `${discordMark(22, 17, 'currentColor')}<span>${esc(t('joinDiscord'))}</span></a>`
    : '';
  const rejoin =
    S.rejoin && !searching
      ? `<div class="rejoin" role="status"><span>${esc(t('gameRunning'))}</span>` +
        `<button class="btn primary small" data-act="rejoin">${esc(t('backToGame'))}</button></div>`
      : '';
  const ready = S.me ? Number(questsReady()) || 0 : 0;
  const links = S.me
    ? `<button class="btn ghost" data-act="panel" data-p="shop">${esc(t('shop'))}</button>` +
      `<button class="btn ghost" data-act="panel" data-p="decks">${esc(t('decks'))}</button>` +
      `<button class="btn ghost" data-act="invOpen">${esc(t('inventory'))}</button>` +
      `<button class="btn ghost" data-act="panel" data-p="quests">${esc(t('quests'))}` +
      (ready > 0 ? `<span class="count-badge">${ready}</span>` : '') +
      '</button>'
    : '';
  const quit = IS_APP
    ? `<button class="btn ghost small quit-corner" data-act="quitAsk">${icon('leave')}<span>${esc(t('quitGame'))}</span></button>`
    : '';
  const [left, right] = TITLE_CARDS;
  let out =
    `<section class="title"${searching ? ' inert' : ''}>` +
    `<img class="title-card left" src="/cards/big/${left}.webp" alt="">` +
    `<img class="title-card right" src="/cards/big/${right}.webp" alt="">` +
    doodles(TITLE_STICKERS, 'on-title') +
    '<header class="title-top">' +
    `<div class="title-left">${dailyButton()}${whatsNewButton()}${community}</div>` +
    `<div class="title-settings">${soundToggle()}${settingsButton()}</div>${accountBar()}` +
    '</header>' +
    '<div class="title-main">' +
    rejoin +
    `<img class="title-logo" src="/cards/logo.webp" width="277" height="206" alt="Tarn Wick">` +
    `<button class="btn primary title-play" data-act="panel" data-p="play">${esc(t('play'))}</button>` +
    '<nav class="title-links">' +
    links +
    tutorialButton() +
    '</nav></div>' +
    quit +
    '</section>';
  if (searching) out += queueScreen();
  if (S.ui.panel === 'play') out += playSheet();
  if (!searching && !S.whatsNew) out += dailyModal();
  return out + zoomView();
}

// ── Play menu ──────────────────────────────────────────────────────────────

/** The card pictures of a play tile, with the VS mark when `vs`. */
export function tileArt(keys, vs = false) {
  return (
    '<div class="pt-art" aria-hidden="true">' +
    keys.map((k) => `<img src="/cards/${esc(k)}.webp" alt="">`).join('') +
    (vs ? '<span class="vs-mark">VS</span>' : '') +
    '</div>'
  );
}

function tutorialDone() {
  return Boolean(S.me?.tutorial) || store.get('tutDone') === '1';
}

export function playSheet() {
  const back =
    `<button class="btn ghost small page-back" data-act="close">` +
    `<img class="back-arrow" src="/ui/arrow.webp" width="14" height="16" alt="">${esc(t('pageBack'))}</button>`;
  const tut = tutorialDone()
    ? ''
    : '<div class="play-tut"><span class="play-tut-icon" aria-hidden="true">★</span>' +
      `<div class="play-tut-copy"><b>${esc(tt('newHere'))}</b><span>${esc(tt('newHereText'))}</span></div>` +
      '<div class="play-tut-stub">' +
      `<span class="tut-prize play-tut-prize" title="${esc(plainText(tt('rewardFor', TUT_REWARD)))}">` +
      `<img src="/currency/crystal.webp" width="16" height="16" alt="">+${TUT_REWARD}</span>` +
      `${tutorialButton('btn small play-tut-go')}</div></div>`;
  const code = S.joinCode ?? '';
  const tile = (key, art, title, line, action) =>
    `<section class="pt ${key}">${art}<div class="pt-copy"><h3>${esc(title)}</h3><p>${esc(line)}</p>${action}</div></section>`;
  return (
    '<div class="overlay page-view">' +
    `<div class="sheet play-screen" role="dialog" aria-label="${esc(tl('play'))}" data-act="stay">` +
    '<header class="screen-head">' +
    `<div class="page-title"><h2>${esc(t('play'))}</h2>${scatter('play')}</div>` +
    `<div class="page-tools">${dailyChip()}${back}</div>` +
    '</header>' +
    tut +
    '<div class="play-body"><div class="play-tiles">' +
    tile(
      'bots',
      tileArt(['fireball', 'meteor', 'iceblast']),
      t('botsLabel'),
      t('botsLine'),
      `<button class="btn primary" data-act="bots">${esc(t('play'))}</button>`,
    ) +
    tile(
      'main',
      tileArt(['barrier', 'heal', 'snipe', 'arrowrain'], true),
      t('multiplayer'),
      t('mpLine'),
      `<button class="btn primary" data-act="mpOpen">${esc(t('chooseMode'))} ›</button>`,
    ) +
    tile(
      'room',
      tileArt(['steal', 'ensnare']),
      t('privateRoom'),
      t('roomLine'),
      '<div class="pt-stack">' +
        `<button class="btn" data-act="create">${esc(t('createRoom'))}</button>` +
        '<form class="join-form" data-form="join">' +
        `<input id="code" name="code" maxlength="6" autocapitalize="characters" autocomplete="off" spellcheck="false" data-trim` +
        ` aria-label="${esc(tl('roomCode'))}" placeholder="${esc(tl('roomCode'))}" value="${esc(code)}">` +
        `<button class="btn" type="submit">${esc(t('join'))}</button></form></div>`,
    ) +
    '</div>' +
    partyColumn() +
    '</div></div></div>' +
    (S.ui.mp ? modeWindow() : '')
  );
}

// ── Mode window ────────────────────────────────────────────────────────────

const MODES = {
  ffa: { art: () => tileArt(['fireball', 'meteor', 'iceblast']), title: 'ffaTitle', line: 'ffaLine' },
  team: { art: () => tileArt(['barrier', 'heal', 'snipe', 'arrowrain'], true), title: 'teamTitle', line: 'teamLine' },
};

function modeCard(key) {
  const m = MODES[key];
  const open = S.ui.mpMode === key;
  const cls = open ? ' on' : S.ui.mpMode ? ' off' : '';
  const act = open
    ? 'data-act="stay"'
    : `data-act="mpMode" data-mode="${key}" role="button" tabindex="0" aria-labelledby="mode-${key}-name"`;
  return (
    `<div class="mode ${key}${cls}" ${act}>` +
    m.art().replace('class="pt-art"', 'class="pt-art mode-art"') +
    // a closed card is named by its title as drawn (Thai with its marks), not by a copy of it
    `<div class="mode-copy"><h3 id="mode-${key}-name">${esc(t(m.title))}</h3><p>${esc(t(m.line))}</p></div>` +
    (open ? modeChoose(key, S.ui.mpPick ?? null) : '') +
    '</div>'
  );
}

export function modeWindow() {
  return (
    '<div class="overlay mode-overlay" data-act="mpBack">' +
    `<div class="sheet mode-window" role="dialog" aria-label="${esc(tl('multiplayer'))}" data-act="mpDeselect">` +
    '<header class="screen-head">' +
    `<button class="btn ghost small page-back" data-act="mpBack">` +
    `<img class="back-arrow" src="/ui/arrow.webp" width="14" height="16" alt="">${esc(t('pageBack'))}</button>` +
    `<h2>${esc(t('multiplayer'))}</h2></header>` +
    `<div class="modes">${modeCard('ffa')}${modeCard('team')}</div>` +
    '</div></div>'
  );
}

/** The size chooser of an open mode card. */
export function modeChoose(key, pick) {
  const sizes = MP_SIZES[key] ?? [];
  const chips = sizes
    .map((n) => {
      const on = pick != null && String(pick) === n;
      return `<button class="btn chip${on ? ' on' : ''}" data-act="mpPick" data-n="${n}" aria-pressed="${on}">${n}</button>`;
    })
    .join('');
  const go = pick != null && sizes.includes(String(pick));
  return (
    '<div class="mode-choose">' +
    `<button class="mode-choose-title" data-act="mpDeselect">${esc(t(key === 'team' ? 'teamTitle' : 'ffaTitle'))}</button>` +
    `<p class="small muted">${esc(t(key === 'team' ? 'teamsLabel' : 'playersAtTable'))}</p>` +
    `<div class="mode-sizes ${key}" role="group">${chips}</div>` +
    `<button class="btn primary mode-go" data-act="mpGo"${go ? '' : ' disabled'}>▶ ${esc(t('findMatch'))}</button>` +
    '</div>'
  );
}

/** Brings the open mode window up to date in place, so the cards keep their size and place. */
export function syncModes(doc = document) {
  const win = doc.querySelector('.mode-window');
  if (!win) return;
  const open = S.ui.mpMode ?? null;
  for (const card of win.querySelectorAll('.mode')) {
    const key = card.classList.contains('team') ? 'team' : 'ffa';
    const isOpen = open === key;
    card.classList.toggle('on', isOpen);
    card.classList.toggle('off', open != null && !isOpen);
    if (isOpen) {
      card.setAttribute('data-act', 'stay');
      card.removeAttribute('data-mode');
      card.removeAttribute('role');
      card.removeAttribute('tabindex');
      card.removeAttribute('aria-label');
    } else {
      card.setAttribute('data-act', 'mpMode');
      card.setAttribute('data-mode', key);
      card.setAttribute('role', 'button');
      card.setAttribute('tabindex', '0');
      card.setAttribute('aria-label', tl(MODES[key].title));
      card.querySelector('.mode-choose')?.remove();
    }
    if (!isOpen) continue;
    const chooser = card.querySelector('.mode-choose');
    if (!chooser) {
      card.insertAdjacentHTML('beforeend', modeChoose(key, S.ui.mpPick ?? null));
      continue;
    }
    const pick = S.ui.mpPick == null ? null : String(S.ui.mpPick);
    for (const b of chooser.querySelectorAll('[data-act="mpPick"]')) {
      const on = b.getAttribute('data-n') === pick;
      b.classList.toggle('on', on);
      b.setAttribute('aria-pressed', String(on));
    }
    const go = chooser.querySelector('.mode-go');
    if (go) /** @type {HTMLButtonElement} */ (go).disabled = !(pick != null && MP_SIZES[key].includes(pick));
  }
}

// ── Matchmaking sheet ──────────────────────────────────────────────────────

export function queueScreen() {
  const q = S.queue;
  if (!q) return '';
  const mode = q.team ? `<p class="queue-mode">${esc(t('teamTitle'))} · ${esc(q.team)}</p>` : '';
  const party =
    q.party != null && q.partySize > 1 ? `<p class="queue-party">${partyFaces()}${esc(t('partyOf', q.partySize))}</p>` : '';
  const waiting = typeof q.waiting === 'number' ? q.waiting : 1;
  const until = typeof q.until === 'number' && Number.isFinite(q.until) ? q.until : null;
  return (
    '<div class="overlay queue-overlay">' +
    `<div class="sheet queue-sheet" role="dialog" aria-label="${esc(tl('multiplayer'))}">` +
    `<h2>${esc(t('findingPlayers'))}</h2>` +
    mode +
    party +
    `<p class="queue-count">${esc(t('queueStatus', waiting, q.size))}</p>` +
    `<p class="small muted queue-bots" data-until="${until ?? ''}">${until != null ? esc(t('queueBots', clock(until))) : ''}</p>` +
    `<button class="btn ghost" data-act="queueCancel">${esc(t('queueCancel'))}</button>` +
    '</div></div>'
  );
}

// ── Actions ────────────────────────────────────────────────────────────────

function partyOf() {
  const p = S.social?.party;
  return p && Array.isArray(p.members) && p.members.length >= 2 ? p : null;
}

function mpGo() {
  if (updating()) return updateBlocked();
  const mode = S.ui.mpMode;
  const pick = S.ui.mpPick == null ? null : String(S.ui.mpPick);
  if (!mode || pick == null || !(own(MP_SIZES, mode) ?? []).includes(pick)) return;
  const party = partyOf();
  if (party) {
    if (party.leader !== S.social?.me) return note(t('leaderPicks'), 'bad');
    if (!partyFits(pick, party.members.length)) return note(t('partyTooBig'), 'bad');
    socialSend({ t: 'format', format: pick });
    socialSend({ t: 'queue' });
    return;
  }
  if (mode === 'team') joinQueue(TEAM_FORMATS[pick].size, pick);
  else joinQueue(Number(pick));
}

/**
 * Opens the tutorial's invitation; while the tutorial is on its way the button
 * shows it is working and a second tap starts nothing more. Entering a room in
 * the meantime drops the invitation.
 */
export function openTutorial() {
  const there = part('tutorial');
  if (there) return there.openIntro();
  if (S.tutWait) return;
  S.tutWait = true;
  redrawButtons();
  return need('tutorial').then(
    (tut) => {
      S.tutWait = false;
      if (S.room || S.tut) redrawButtons();
      else tut.openIntro();
    },
    () => {
      S.tutWait = false;
      redrawButtons();
      toast(t('loadFailed'));
    },
  );
}

// the buttons are on the title and in the handbook's own root
function redrawButtons() {
  hooks.render();
  hooks.renderSettings();
}

export const ACTS = {
  // the title's and the handbook's button; the invitation comes with the tutorial, loaded on this first need
  tutorial: () => openTutorial(),
  bots: () => (updating() ? updateBlocked() : enter(true)),
  create: () => (updating() ? updateBlocked() : enter(false)),
  rejoin: () => {
    const r = S.rejoin;
    if (r) enter(r.solo, r.room);
  },
  mpOpen: () => {
    setView({ ...S.ui, mp: true, mpMode: null, mpPick: null });
    hooks.render();
  },
  mpBack: () => {
    setView({ ...S.ui, mp: false, mpMode: null, mpPick: null });
    hooks.render();
  },
  mpMode: (el) => {
    const key = el.dataset.mode;
    if (!own(MODES, key)) return;
    S.ui.mpMode = key;
    S.ui.mpPick = null;
    syncModes();
  },
  mpDeselect: () => {
    S.ui.mpMode = null;
    S.ui.mpPick = null;
    syncModes();
  },
  mpPick: (el) => {
    S.ui.mpPick = el.dataset.n ?? null;
    syncModes();
  },
  mpGo: () => mpGo(),
  queue: (el) => joinQueue(+el.dataset.n),
  queueCancel: () => {
    if (S.queue?.party != null) socialSend({ t: 'unqueue' });
    leaveQueue();
    hooks.render();
  },
};
