// Daily rewards and the weekly quest track's record. The game server keeps
// the ladder, the track and the payouts; the page fetches the record, draws
// the title's daily window and claims with an empty POST. The Quests page and
// the achievements are questspage.js, loaded on first need.
import { S, t, tl, esc, own, routePage } from '../core.js';
import { hooks } from '../hooks.js';
import { getQuests, claimDaily, claimQuest } from '../api.js';
import { note } from '../notices.js';
import { crystal } from '../faces.js';
import { flyCrystals } from './settings.js';
import { settledIf } from '../roots.js';

const DAY_MS = 86400000;
const HOUR_MS = 3600000;
const NARROW_PX = 640;
export const tickImg = '<img class="ico tick" src="/ui/icons/tick.webp" alt="" aria-hidden="true">';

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

/** The weekly track's steps, and the step reached. */
export const steps = () => (Array.isArray(S.quests?.track?.steps) ? S.quests.track.steps : []);
export const stepAt = () => (Number.isInteger(S.quests?.track?.step) ? S.quests.track.step : 0);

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
        ? '<img class="crystals" src="/currency/crystals.webp" alt="" aria-hidden="true">'
        : crystal();
      const label = `${tl('dayN', n)}: ${pay}${st === 'got' ? ' ✓' : ''}`;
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
    `<div class="sheet daily-ask" role="dialog" aria-label="${esc(tl('dailyRow'))}" data-act="stay">` +
    `<button class="icon daily-x" data-act="dailyNo" aria-label="${esc(tl('close'))}">` +
    '<img class="ico" src="/ui/icons/close.webp" alt="" aria-hidden="true"></button>' +
    `<h2>${esc(t('dailyRow'))}</h2>${dailyBody()}</div></div>`
  );
}

/** The title screen's round gift button (with an account and loaded quests). */
export function dailyButton() {
  if (!S.me || !S.quests || S.questsOff) return '';
  const open = S.quests.daily && !S.quests.daily.today;
  const label = tl('dailyRow') + (open ? ' (1)' : '');
  return (
    `<button class="icon round daily-btn" data-act="dailyOpen" title="${esc(label)}" aria-label="${esc(label)}">` +
    '<img src="/ui/icons/gift.webp" alt="" aria-hidden="true">' +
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
};
