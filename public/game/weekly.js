// The weekly deck of matchmaking: one deck per week, taking turns, the week
// turning with the quest week (Monday 00:00 Thai time). It stands in for the
// game server's list: the stand-in's matchmaking deals from it and the
// simulator checks it, so it lives where both may import it.
import { thisWeek } from './quests.js';

export const WEEKLY_DECKS = [
  {
    name: 'Javelin Rush',
    cards: {
      fireball: 14, meteor: 6, coldsnap: 3, iceblast: 4, steal: 3, spellstrike: 3, arrowrain: 2, javelin: 4, snipe: 2,
      barrier: 5, freezecharm: 2, ensnare: 2, mirror: 2,
      heal: 4, blessing: 1, chrono: 1, reckless: 2, camouflage: 2, secondwind: 3,
    },
  },
  {
    name: 'Deep Freeze',
    cards: {
      fireball: 12, meteor: 4, coldsnap: 8, iceblast: 4, steal: 3, spellstrike: 2, arrowrain: 2, snipe: 2,
      barrier: 4, freezecharm: 6, ensnare: 2, mirror: 2,
      heal: 4, blessing: 1, camouflage: 2, secondwind: 3,
    },
  },
  {
    name: "Thieves' Market",
    cards: {
      fireball: 14, meteor: 5, coldsnap: 2, steal: 10, spellstrike: 2, arrowrain: 5, snipe: 3,
      barrier: 4, ensnare: 6, mirror: 2,
      heal: 3, reckless: 2, camouflage: 2, secondwind: 3,
    },
  },
  {
    name: 'Iron Walls',
    cards: {
      fireball: 16, meteor: 6, coldsnap: 2, iceblast: 2, steal: 2, spellstrike: 4, arrowrain: 6, snipe: 2,
      barrier: 8, freezecharm: 3, ensnare: 2, mirror: 2,
      heal: 6, blessing: 1, secondwind: 3,
    },
  },
  {
    name: 'Sharpshooters',
    cards: {
      fireball: 14, meteor: 6, coldsnap: 2, iceblast: 2, steal: 3, spellstrike: 4, arrowrain: 3, snipe: 4,
      barrier: 5, freezecharm: 2, ensnare: 2, mirror: 2,
      heal: 4, chrono: 1, reckless: 2, camouflage: 2, secondwind: 3,
    },
  },
  {
    name: 'Chaos Night',
    cards: {
      fireball: 12, meteor: 8, coldsnap: 4, iceblast: 4, steal: 4, spellstrike: 4, arrowrain: 3, snipe: 2,
      barrier: 4, freezecharm: 2, ensnare: 3, mirror: 2,
      heal: 3, blessing: 1, chrono: 1, reckless: 2, camouflage: 2, secondwind: 5,
    },
  },
];

/** The deck of the week holding `time` (epoch ms), as a fresh copy. */
export function weeklyDeck(time = Date.now()) {
  const n = thisWeek(time).n;
  const len = WEEKLY_DECKS.length;
  const d = WEEKLY_DECKS[((n % len) + len) % len];
  return { name: d.name, cards: { ...d.cards } };
}
