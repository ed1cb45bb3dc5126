// Builds games in chosen positions: the rule checks, the engine, bot and
// stand-in tests all set up their scenarios through these few calls.
import { newGame, act, CARDS, defaultDeck } from './engine.js';

// The regular deck plus every paid card, so any card can be handed out.
export const FULL_DECK = Object.freeze({ ...defaultDeck(), javelin: 4, protection: 5, voidshield: 3, shout: 3, snipe: 4 });

/**
 * A game resting in seat 0's main phase of `round` (default 2).
 * Hands and fields: { 0: ['fireball'], ... } and { 1: 'barrier' } (cards taken from the draw pile).
 * `events: false` keeps every round free of events; `deck: null` is the regular deck.
 * @param {{ n?: number, seed?: number, round?: number, deck?: Record<string, number>|null, events?: boolean,
 *   teams?: number[]|null, hands?: Record<number, string[]>, fields?: Record<number, string>, random?: () => number }} [o]
 */
export function table({ n = 3, seed = 7, round = 2, deck = null, events = true, teams = null, hands = {}, fields = {}, random } = {}) {
  const names = Array.from({ length: n }, (_, i) => `P${i}`);
  const s = newGame({ names, seed, deck, teams });
  s.round = round;
  if (!events) s.eventAt = {};
  if (random) s.random = random;
  for (const [p, keys] of Object.entries(hands)) for (const k of keys) give(s, Number(p), k);
  for (const [p, k] of Object.entries(fields)) field(s, Number(p), k);
  return s;
}

/** Takes the first card of key k from the bottom of the draw pile into seat p's hand (or onto its field); its id. */
export function give(s, p, k, where = 'hand') {
  if (where === 'field') {
    if (s.players[p].field != null) throw new Error(`set-up: seat ${p} already has a field card`);
    return field(s, p, k);
  }
  const id = fromDeck(s, k);
  s.players[p].hand.push(id);
  return id;
}

/** A card the regular deck lacks: a Barrier whose key is changed. */
export function giveAs(s, p, k, where = 'hand') {
  const id = give(s, p, 'barrier', where);
  s.cards[id] = k;
  return id;
}

/** Puts a card of key k onto seat p's field (a card already there goes back to the draw pile). */
export function field(s, p, k, { turns = 0, charm = 0 } = {}) {
  const id = fromDeck(s, k);
  const P = s.players[p];
  if (P.field != null) s.deck.unshift(P.field);
  P.field = id;
  P.fieldTurns = turns;
  P.charm = charm;
  return id;
}

function fromDeck(s, k) {
  if (!Object.hasOwn(CARDS, k)) throw new Error(`set-up: no card ${k}`);
  const at = s.deck.findIndex((id) => s.cards[id] === k);
  if (at < 0) throw new Error(`set-up: no ${k} left in the draw pile`);
  return s.deck.splice(at, 1)[0];
}

/**
 * Ends at least one turn (as if drawn), up to 20, until `until(s)` holds or a prompt opens.
 * @param {(s: any) => boolean} [until]
 */
export function endTurns(s, until = () => false) {
  for (let k = 0; k < 20 && s.pending == null; k++) {
    s.acted = 'draw';
    act(s, s.turn, { type: 'end' });
    if (until(s)) return true;
  }
  return until(s);
}
