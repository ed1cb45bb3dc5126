// Daily rewards, the weekly quest track and achievements. The game server
// keeps the ladder, the track and the payouts; the page fetches the record,
// draws it and claims with an empty POST. Achievements are worked out here
// from the account record.
import { S, t, esc, own, routePage } from '../core.js';
import { hooks } from '../hooks.js';
import { getQuests, claimDaily, claimQuest } from '../api.js';
import { note } from '../notices.js';
import { pageHead, go } from '../routes.js';
import { crystal } from '../faces.js';
import { flyCrystals } from './settings.js';
import { ACHIEVEMENTS } from '../../game/achievements.js';
import { COSMETICS } from '../../game/cosmetics.js';
import { settledIf } from '../roots.js';

const DAY_MS = 86400000;
const HOUR_MS = 3600000;
const NARROW_PX = 640;
const tickImg = '<img class="ico tick" src="ui/icons/tick.webp" alt="" aria-hidden="true">';

/** Fetches the record; `first` (account load) may open the daily window. */
export async function loadQuests(first = false) {
  const ans = await getQuests();
  S.questsOff = Boolean(ans.error) || Boolean(ans.off);
  if (S.questsOff) {
    if (!S.room && routePage() === 'quests') hooks.render();
    return;
  }
  S.quests = ans;
  if (first && ans.daily && !ans.daily.today && !S.room && !S.tut && !S.queue) S.dailyAsk = {};
  if (!S.room) hooks.render();
}

const steps = () => (Array.isArray(S.quests?.track?.steps) ? S.quests.track.steps : []);
const stepAt = () => (Number.isInteger(S.quests?.track?.step) ? S.quests.track.step : 0);

/** Finished steps not claimed yet (the badge on Quests). */
export function questsReady() {
  const at = stepAt();
  return steps().filter((s, i) => i < at && !s.claimed).length;
}

/**
 * Claims `daily` or `quest` with an empty body; `el` is the tapped control,
 * from which the crystals fly.
 * @param {string} path
 * @param {object} [body]
 * @param {Element|null} [el]
 */
export async function claim(path, body = {}, el = null) {
  if (S.claiming) return;
  S.claiming = true;
  // noted now: the redraw below may replace the control, and the daily window closes
  const r = el?.getBoundingClientRect?.();
  const from = r && r.width ? { left: r.left, top: r.top, width: r.width, height: r.height } : null;
  const was = Number(S.me?.coins) || 0;
  hooks.render();
  const ans = await (path === 'daily' ? claimDaily() : claimQuest()); // each POSTs `body`, the empty object
  S.claiming = false;
  if (ans.error) {
    note(t('accountDown'), 'bad');
    hooks.render();
    loadQuests();
    return;
  }
  if (ans.quests && typeof ans.quests === 'object') S.quests = ans.quests;
  if (path === 'daily') S.dailyAsk = null;
  hooks.render();
  // claimDaily/claimQuest already made the answer's coins the balance
  if (ans.paid) flyCrystals(from, was, Number(S.me?.coins) || 0);
}

/** The time left before the week resets: "Resets in 1d 1h", or "Resets in 2h". */
export function resetsText(ends, now = Date.now()) {
  const left = Math.max(0, ends - now);
  const d = Math.floor(left / DAY_MS);
  const h = Math.ceil((left - d * DAY_MS) / HOUR_MS);
  return t('resetsIn', d, h);
}

/** The name of a step by its statistic; one this client does not know reads as its place. */
export function stepName(s, i = 0, m = 12) {
  const names = t('stepName');
  const f = names && typeof names === 'object' ? own(names, s?.stat) : null;
  if (typeof f === 'function') return String(f(s.at));
  return t('stepOf', i + 1, m);
}

/** The state of daily tile n (1..7): got, now, lost or later. */
export function dayState(n, daily) {
  if ((Number(daily.days) >> (n - 1)) & 1) return 'got';
  if (n === daily.day) return 'now';
  return n < daily.day ? 'lost' : 'later';
}

export function dailyBody() {
  const d = S.quests?.daily;
  if (!d || !Array.isArray(d.ladder)) return '';
  const tiles = d.ladder
    .slice(0, 7)
    .map((pay, i) => {
      const n = i + 1;
      const st = dayState(n, d);
      const pic = n === 7
        ? '<img class="crystals" src="currency/crystals.webp" alt="" aria-hidden="true">'
        : crystal();
      const label = `${t('dayN', n)}: ${pay}${st === 'got' ? ' ✓' : ''}`;
      return (
        `<li class="day ${st}${n === 7 ? ' big' : ''}" aria-label="${esc(label)}">` +
        `<span class="day-n">${esc(t('dayN', n))}</span>${pic}<b>${esc(pay)}</b>` +
        (st === 'got' ? tickImg : '') +
        '</li>'
      );
    })
    .join('');
  let foot;
  if (d.today) {
    foot =
      `<button class="btn wide daily-go" disabled>${tickImg}${esc(t('alreadyClaimed'))}</button>` +
      `<p class="muted small">${esc(t(d.day < 7 ? 'backTomorrow' : 'backNewRun'))}</p>`;
  } else {
    const pay = d.ladder[d.day - 1] ?? 0;
    foot =
      `<button class="btn primary wide daily-go" data-act="dailyClaim"${S.claiming ? ' disabled' : ''}>` +
      `${esc(t('claimReward'))} · ${crystal()}${esc(pay)}</button>`;
  }
  return `<ol class="days">${tiles}</ol><div class="daily-foot">${foot}</div>`;
}

/** The daily window (on the title screen while asked for). */
export function dailyModal() {
  const ask = S.dailyAsk;
  if (!ask || !S.quests || S.questsOff || S.queue) return '';
  const settled = settledIf('#app .daily-wrap');
  return (
    `<div class="overlay daily-wrap${settled}" data-act="dailyNo">` +
    `<div class="sheet daily-ask" role="dialog" aria-label="${esc(t('dailyRow'))}" data-act="stay">` +
    `<button class="icon daily-x" data-act="dailyNo" aria-label="${esc(t('close'))}">` +
    '<img class="ico" src="ui/icons/close.webp" alt="" aria-hidden="true"></button>' +
    `<h2>${esc(t('dailyRow'))}</h2>${dailyBody()}</div></div>`
  );
}

/** The title screen's round gift button (with an account and loaded quests). */
export function dailyButton() {
  if (!S.me || !S.quests || S.questsOff) return '';
  const open = S.quests.daily && !S.quests.daily.today;
  const label = t('dailyRow') + (open ? ' (1)' : '');
  return (
    `<button class="icon round daily-btn" data-act="dailyOpen" title="${esc(label)}" aria-label="${esc(label)}">` +
    '<img src="ui/icons/gift.webp" alt="" aria-hidden="true">' +
    (open ? '<span class="dot-badge" aria-hidden="true"></span>' : '') +
    '</button>'
  );
}

/** The Play sheet's chip while today's reward waits. */
export function dailyChip() {
  if (!S.me || !S.quests || S.questsOff || !S.quests.daily || S.quests.daily.today) return '';
  return `<button class="chip daily-chip" data-act="dailyOpen">${esc(t('dailyReady', S.quests.daily.day))}</button>`;
}

/** Columns of the track: 3 on narrow windows, else 4. */
export function trackCols(width = globalThis.innerWidth) {
  return width < NARROW_PX ? 3 : 4;
}

function stepTile(s, i, last) {
  const at = stepAt();
  const pay = `<span class="step-pay">${crystal('ico')}${esc(s.pay)}</span>`;
  const name = `<span class="step-name">${esc(stepName(s, i, last + 1))}</span>`;
  const big = i === last ? ' big' : '';
  if (i < at && s.claimed) {
    return `<li class="step done${big}" data-i="${i}">${name}${pay}${tickImg.replace('class="ico tick"', 'class="ico tick badge"')}<span class="sr-only">${esc(t('questDone'))}</span></li>`;
  }
  if (i < at) {
    return (
      `<li class="step ready${big}" data-i="${i}"><button class="btn primary" data-act="questClaim" data-step="${i}"${S.claiming ? ' disabled' : ''}>` +
      `${name}<span class="step-claim">${esc(t('claimN', ''))}${crystal('ico')}${esc(s.pay)}</span></button></li>`
    );
  }
  if (i === at) {
    const n = Math.max(0, Number(S.quests.track.n) || 0);
    const pct = Math.min(100, Math.round((n / s.at) * 100));
    return (
      `<li class="step now${big}" data-i="${i}" aria-current="step">${name}` +
      `<span class="q-bar"><i style="--p:${pct / 100}"></i></span><span class="step-n">${n}/${esc(s.at)}</span>${pay}</li>`
    );
  }
  return `<li class="step locked${big}" data-i="${i}">${name}${pay}</li>`;
}

/** The row layout of the track: indices per row, odd rows reversed. */
export function snakeRows(count, cols) {
  const rows = [];
  for (let r = 0; r * cols < count; r++) {
    const idx = [];
    for (let i = r * cols; i < Math.min(count, r * cols + cols); i++) idx.push(i);
    rows.push(r % 2 ? idx.reverse() : idx);
  }
  return rows;
}

/** The weekly track board. */
export function trackBoard() {
  const list = steps();
  if (!list.length) return '';
  const at = stepAt();
  const cols = trackCols();
  const last = list.length - 1;
  const head = at > last ? t('trackDone') : t('stepOf', Math.min(at + 1, list.length), list.length);
  const ends = Number(S.quests.track.ends) || 0;
  let rows = '';
  snakeRows(list.length, cols).forEach((idx, r) => {
    let row = '';
    idx.forEach((i, j) => {
      if (j > 0) row += `<li class="step-link${Math.min(i, idx[j - 1]) < at ? ' on' : ''}" aria-hidden="true"></li>`;
      row += stepTile(list[i], i, last);
    });
    const rowLast = Math.max(...idx);
    const bend =
      rowLast < last
        ? `<li class="step-turn ${r % 2 ? 'at-start' : 'at-end'}${rowLast < at ? ' on' : ''}" aria-hidden="true"></li>`
        : '';
    rows += row + bend;
  });
  return (
    '<section class="track-wrap">' +
    `<header class="board-head track-head"><h3>${esc(t('weeklyTrack'))} <small>${esc(head)}</small></h3>` +
    `<span class="pill resets">${esc(resetsText(ends))}</span></header>` +
    `<ol class="track" style="--cols:${cols}">${rows}</ol>` +
    `<p class="q-note">${esc(t('questsNote'))}</p></section>`
  );
}

// ── Achievements ───────────────────────────────────────────────────────────

/** The achievement rows over an account: done first, then by progress, then table order. */
export function achievements(me) {
  const rec = me && typeof me === 'object' ? me : {};
  const names = t('ach');
  const rows = ACHIEVEMENTS.map((row, i) => {
    const [id, progress, goal] = /** @type {[string, (me: any) => any, number, string]} */ (row);
    const v = progress(rec);
    const n = typeof v === 'number' && Number.isFinite(v) ? v : 0;
    const pair = names && typeof names === 'object' ? own(names, id) : null;
    return { id, n, goal, name: pair?.[0] ?? id, how: pair?.[1] ?? '', done: n >= goal, i };
  });
  const frac = (a) => Math.min(1, a.n / a.goal);
  return rows.sort((a, b) => Number(b.done) - Number(a.done) || frac(b) - frac(a) || a.i - b.i);
}

export const achPic = (id) => `ui/badges/${encodeURIComponent(id)}.webp`;

/** The cosmetic an achievement rewards, or null. */
export function achReward(a) {
  for (const id of Object.keys(COSMETICS)) if (COSMETICS[id].quest?.ach === a.id) return id;
  return null;
}

const grouped = (n) => Number(n).toLocaleString(S.lang === 'th' ? 'th-TH' : 'en-GB');

/** An achievement card of the Quests page. */
export function achCard(a) {
  const rid = achReward(a);
  let reward = '';
  if (rid) {
    const it = COSMETICS[rid];
    const name = own(it.name, S.lang) || it.name.en;
    reward = `<img class="ach-reward${a.done ? '' : ' grey'}" src="cosmetics/${esc(rid)}.webp" alt="" title="${esc(t('rewardItem', name))}">`;
  }
  const pct = Math.round(Math.min(1, a.n / a.goal) * 100);
  return (
    `<li class="ach ach-card${a.done ? ' done' : ''}" data-id="${esc(a.id)}">` +
    `<img class="ach-icon" src="${achPic(a.id)}" alt="">${reward}` +
    `<b>${esc(a.name)}</b><span class="ach-how">${esc(a.how)}</span>` +
    `<span class="ach-bar"><i><u style="width:${pct}%"></u></i>` +
    `<span class="ach-n">${a.done ? '✓' : `${grouped(a.n)} / ${grouped(a.goal)}`}</span></span></li>`
  );
}

/** The Quests page: the weekly track or the achievements. */
export function questsPage() {
  if (!S.quests) {
    const line = S.questsOff ? t('accountDown') : t('connecting');
    return `<div class="overlay page-view"><div class="sheet small quests-page">${pageHead(t('quests'))}<p class="muted">${esc(line)}</p></div></div>`;
  }
  const ach = achievements(S.me);
  const done = ach.filter((a) => a.done).length;
  const ready = questsReady();
  const onAch = S.ui.qtab === 'ach';
  const tab = (v, label, extra) =>
    `<button class="${(v === 'ach') === onAch ? 'on' : ''}" data-act="questTab" data-tab="${v}" aria-pressed="${(v === 'ach') === onAch}">` +
    `${esc(label)}${extra}</button>`;
  const tabs =
    tab('track', t('weeklyTrack'), ready > 0 ? `<span class="count-badge">${ready}</span>` : '') +
    tab('ach', t('achievements'), `<span class="muted small"> ${done}/${ach.length}</span>`);
  const body = onAch
    ? `<section class="achs"><h3>${esc(t('achievements'))} <span class="muted">${esc(t('ofCards', done, ach.length))}</span></h3>` +
      `<ul class="ach-grid">${ach.map(achCard).join('')}</ul></section>`
    : trackBoard();
  return (
    '<div class="overlay page-view"><div class="sheet quests-page">' +
    pageHead(t('quests'), '', ['quests']) +
    `<div class="quests-d"><nav class="quest-tabs">${tabs}</nav><div class="quest-panel">${body}</div></div>` +
    '</div></div>'
  );
}

/**
 * Redraws the Quests page when a resize leaves the drawn track with other
 * columns than the width asks for (app.js, once). It compares with the board
 * as drawn: two resizes between frames fire one event, so the last event's
 * width says nothing about the board's.
 */
export function startQuests() {
  globalThis.addEventListener('resize', () => {
    if (S.room || routePage() !== 'quests') return;
    const track = /** @type {HTMLElement|null} */ (globalThis.document?.querySelector('.track'));
    const drawn = Number(track?.style.getPropertyValue('--cols'));
    if (drawn && drawn !== trackCols()) hooks.render();
  });
}

export const ACTS = {
  dailyOpen: () => {
    S.dailyAsk = {};
    hooks.render();
  },
  dailyNo: () => {
    if (S.claiming) return;
    S.dailyAsk = null;
    hooks.render();
  },
  dailyClaim: (el) => claim('daily', {}, el),
  questClaim: (el) => claim('quest', {}, el),
  questTab: (el) => {
    S.ui.qtab = el.dataset.tab === 'ach' ? 'ach' : 'track';
    hooks.render();
  },
  achOpen: () => {
    go('quests');
    S.ui.qtab = 'ach';
    hooks.render();
  },
};
