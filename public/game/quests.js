// Daily ladder, weekly quest track, the Thai-time calendar and the quest
// statistics of a finished game. Shared by the client and the game server.
import { CARDS } from './engine.js';

export const DAILY = [10, 15, 20, 25, 30, 40, 75];

const DAY_MS = 86400000;
const THAI_MS = 25200000; // Thailand is UTC+7 all year
const DAY0 = 1704067200000; // Monday 1 January 2024, 00:00 UTC

// Steps 4, 6 and 9 alternate: [even week, odd week].
const TRACK = [
  { stat: 'games', at: 2, pay: 25 },
  { stat: 'wins', at: 1, pay: 25 },
  { stat: 'attacks', at: 8, pay: 25 },
  [{ stat: 'snipes', at: 1, pay: 30 }, { stat: 'utils', at: 3, pay: 30 }],
  { stat: 'games', at: 3, pay: 30 },
  [{ stat: 'mp', at: 1, pay: 35 }, { stat: 'teamWins', at: 1, pay: 35 }],
  { stat: 'attacks', at: 12, pay: 30 },
  { stat: 'wins', at: 2, pay: 35 },
  [{ stat: 'utils', at: 4, pay: 35 }, { stat: 'snipes', at: 2, pay: 35 }],
  { stat: 'games', at: 4, pay: 35 },
  { stat: 'wins', at: 3, pay: 40 },
  { stat: 'games', at: 5, pay: 150 },
];

export function track(week) {
  const odd = week % 2 !== 0 ? 1 : 0; // -1 % 2 is -1: still odd
  return TRACK.map(step => ({ ...(Array.isArray(step) ? step[odd] : step) }));
}

export function thaiDay(now = Date.now()) {
  return Math.floor((now + THAI_MS - DAY0) / DAY_MS);
}

export function dayKey(day) {
  return new Date(DAY0 + day * DAY_MS).toISOString().slice(0, 10);
}

export function thisWeek(now = Date.now()) {
  const n = Math.floor(thaiDay(now) / 7);
  return { n, key: dayKey(n * 7), ends: DAY0 + (n + 1) * 7 * DAY_MS - THAI_MS, steps: track(n) };
}

function cardType(key) {
  return typeof key === 'string' && Object.hasOwn(CARDS, key) ? CARDS[key].type : null;
}

/**
 * @param {any} s  the finished game
 * @param {number} pid  the seat counted
 * @param {{ won?: boolean, match?: boolean }} [o]
 */
export function gameStats(s, pid, { won, match } = {}) {
  const win = won ? 1 : 0;
  const out = {
    games: 1,
    mp: match != null && match !== false ? 1 : 0,
    wins: win,
    teamWins: win && s.teams ? 1 : 0,
    attacks: 0,
    utils: 0,
    snipes: 0,
  };
  for (const e of s.log) {
    if (e.p == null || e.p !== pid) continue;
    if (e.k === 'play') {
      const type = cardType(e.card);
      if (type === 'off') out.attacks++;
      else if (type === 'util') out.utils++;
    } else if ((e.k === 'respond' && e.card === 'snipe') || e.k === 'sniped') {
      out.snipes++;
    }
  }
  return out;
}
