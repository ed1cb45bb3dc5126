// Achievements, worked out from what an account record already holds.
import { CARDS } from './engine.js';
import { COSMETICS } from './cosmetics.js';

export const PAID_CARDS = Object.keys(CARDS).filter(k => CARDS[k].paid);

function ownedList(me) {
  return Array.isArray(me.owned) ? me.owned : [];
}

function isQuestReward(id) {
  return typeof id === 'string' && Object.hasOwn(COSMETICS, id) && COSMETICS[id].quest != null;
}

function distinctCount(list, keep) {
  const seen = new Set();
  for (const id of list) if (keep(id)) seen.add(id);
  return seen.size;
}

const PAID = new Set(PAID_CARDS);

/** [id, progress(account record), goal, icon] @type {[string, (me: any) => number, number, string][]} */
export const ACHIEVEMENTS = [
  ['ready', me => (me.tutorial ? 1 : 0), 1, 'star'],
  ['firstWin', me => me.wins, 1, 'trophy'],
  ['firstBuy', me => distinctCount(ownedList(me), id => typeof id === 'string' && !isQuestReward(id)), 1, 'crystal'],
  ['regular', me => me.games, 50, 'cards'],
  ['champion', me => me.wins, 25, 'trophy'],
  ['collector', me => distinctCount(ownedList(me), id => PAID.has(id)), PAID_CARDS.length, 'cards'],
  ['fortune', me => me.earned, 1000, 'crystal'],
  ['veteran', me => me.games, 200, 'cards'],
  ['legend', me => me.wins, 100, 'trophy'],
];

export function achievedIds(me) {
  const rec = me != null && typeof me === 'object' ? me : {};
  const ids = [];
  for (const [id, progress, goal] of ACHIEVEMENTS) {
    const v = progress(rec);
    if (typeof v === 'number' && v >= goal) ids.push(id);
  }
  return ids;
}
