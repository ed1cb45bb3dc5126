// Tarn Wick rules engine: card tables, deck rules, game state, moves and views.
// One module with no imports: it runs unchanged in the browser, in node and on the game server.

// ── Tables ──────────────────────────────────────────────────────────────────

/**
 * @typedef {Object} CardDef
 * @property {'off'|'def'|'util'} type
 * @property {number} n        copies in the regular deck (0: custom decks only)
 * @property {boolean} [aim]   targets an opponent and opens a response window
 * @property {number} [dmg]    damage dealt to the target
 * @property {boolean} [freeze]
 * @property {boolean} [field] may be placed face down on the owner's field
 * @property {boolean} [paid]  bought in the shop
 * @property {string} name
 * @property {string} art
 */

/** @type {Record<string, CardDef>} Order matters: card ids are handed out in it. */
export const CARDS = {
  fireball: { type: 'off', n: 16, aim: true, dmg: 1, name: 'Fireball', art: 'fireball.PNG' },
  meteor: { type: 'off', n: 7, aim: true, dmg: 1, name: 'Meteor', art: 'meteor.PNG' },
  coldsnap: { type: 'off', n: 4, aim: true, freeze: true, name: 'Cold snap', art: 'cold_snap.PNG' },
  iceblast: { type: 'off', n: 4, aim: true, dmg: 1, freeze: true, name: 'Ice blast', art: 'ice_blast.PNG' },
  steal: { type: 'off', n: 4, aim: true, name: 'Steal', art: 'steal.PNG' },
  spellstrike: { type: 'off', n: 4, aim: true, dmg: 2, name: 'Spellstrike', art: 'spellstrike.PNG' },
  arrowrain: { type: 'off', n: 3, aim: true, name: 'Arrow rain', art: 'arrow_rain.PNG' },
  javelin: { type: 'off', n: 0, aim: true, dmg: 1, paid: true, name: 'Lightning Javelin', art: 'lightning_javelin.PNG' },
  snipe: { type: 'off', n: 2, aim: true, field: true, name: 'Snipe', art: 'snipe.PNG' },
  barrier: { type: 'def', n: 5, field: true, name: 'Defensive barrier', art: 'defensive_barrier.PNG' },
  protection: { type: 'def', n: 0, field: true, paid: true, name: 'Protection', art: 'protection.PNG' },
  voidshield: { type: 'def', n: 0, field: true, paid: true, name: 'Void Shield', art: 'void_shield.PNG' },
  freezecharm: { type: 'def', n: 2, field: true, name: 'Freeze charm', art: 'freeze_charm.PNG' },
  ensnare: { type: 'def', n: 3, field: true, name: 'Ensnare', art: 'ensnare.PNG' },
  mirror: { type: 'def', n: 2, field: true, name: 'Magic mirror', art: 'magic_mirror.PNG' },
  heal: { type: 'util', n: 4, name: 'Heal', art: 'heal.PNG' },
  blessing: { type: 'util', n: 1, name: 'Blessing of life', art: 'blessing_of_light.PNG' },
  chrono: { type: 'util', n: 1, name: 'Chrono Reversal', art: 'chrono_reversal.PNG' },
  reckless: { type: 'util', n: 2, name: 'Reckless draw', art: 'reckless_draw.PNG' },
  camouflage: { type: 'util', n: 2, name: 'Camouflage', art: 'camouflage.PNG' },
  secondwind: { type: 'util', n: 3, name: 'Second wind', art: 'second_wind.PNG' },
  shout: { type: 'util', n: 0, paid: true, name: 'Shout', art: 'shout.PNG' },
};

/** Event cards. The key 'null' is the text "null" (the Null Event), never the value null. */
export const EVENTS = {
  moonfall: { n: 1, name: 'Moonfall', art: 'moonfall.PNG' },
  meteorveil: { n: 1, name: 'Meteor Veil', art: 'meteor_veil.PNG' },
  naturesgift: { n: 1, name: "Nature's Gift", art: 'natures_gift.PNG' },
  revelation: { n: 1, name: 'Revelation', art: 'revelation.PNG' },
  coldwave: { n: 1, name: 'Cold Wave', art: 'cold_wave.PNG' },
  null: { n: 5, name: 'Null Event', art: 'null_event.PNG' },
};

export const HAND_MAX = 2;
/** Starting and largest HP by number of players; its keys are the only table sizes. */
export const HP = { 2: 15, 3: 10, 4: 7, 5: 6, 6: 5 };
export const DECK_MIN = 40;
export const DECK_MAX = 70;
export const DECK_MIN_DAMAGE = 20;
/** Most copies of a card in a custom deck; cards not listed are unlimited. */
export const DECK_LIMITS = {
  chrono: 1, blessing: 1, mirror: 2, reckless: 2, snipe: 4, iceblast: 4,
  javelin: 4, protection: 5, voidshield: 3, shout: 3, heal: 6, barrier: 8,
};
export const TEAM_FORMATS = {
  '2v2': { teams: 2, size: 4 },
  '3v3': { teams: 2, size: 6 },
  '2v2v2': { teams: 3, size: 6 },
};
export const QUEUE_FORMATS = ['2', '3', '4', '5', '6', '2v2', '3v3', '2v2v2'];
export const PARTY_MAX = 3;
export const FRIENDS_MAX = 50;

const own = (o, k) => o != null && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, k);

// ── Deck rules ──────────────────────────────────────────────────────────────

/** A new DeckList of the regular deck (paid cards absent). */
export function defaultDeck() {
  const d = {};
  for (const k of Object.keys(CARDS)) if (CARDS[k].n > 0) d[k] = CARDS[k].n;
  return d;
}

export function deckSize(deck) {
  let n = 0;
  if (deck == null || typeof deck !== 'object') return 0;
  for (const k of Object.keys(deck)) if (typeof deck[k] === 'number') n += deck[k];
  return n;
}

/** The first reason a DeckList cannot be a custom deck, or null. Never throws. */
export function deckProblem(deck, owned = []) {
  const SIZE = `a deck needs ${DECK_MIN} to ${DECK_MAX} cards`;
  if (deck == null || typeof deck !== 'object' || Array.isArray(deck)) return SIZE;
  const have = Array.isArray(owned) ? owned : [];
  let total = 0;
  let damage = 0;
  for (const key of Object.keys(deck)) {
    const count = deck[key];
    if (!own(CARDS, key)) return `unknown card: ${key}`;
    const c = CARDS[key];
    if (!Number.isInteger(count) || count < 0) return `bad count for ${c.name}`;
    if (own(DECK_LIMITS, key) && count > DECK_LIMITS[key]) return `at most ${DECK_LIMITS[key]} ${c.name}`;
    if (count > 0 && c.paid && !have.includes(key)) return `${c.name} isn't unlocked`;
    total += count;
    if (c.dmg) damage += count;
  }
  if (total < DECK_MIN || total > DECK_MAX) return SIZE;
  if (damage < DECK_MIN_DAMAGE) return `a deck needs at least ${DECK_MIN_DAMAGE} cards that deal damage`;
  return null;
}

/** Whether a party of n players may queue in a format of QUEUE_FORMATS. */
export function partyFits(format, n) {
  if (own(TEAM_FORMATS, format)) {
    const f = TEAM_FORMATS[format];
    return n <= f.size / f.teams;
  }
  if (QUEUE_FORMATS.includes(format)) return n <= Number(format);
  return false;
}

/** Whether two players (states or views) are on different sides. */
export function rivals(a, b) {
  return a.team == null || a.team !== b.team;
}
