// Builds games in chosen positions so scenario tests stay short.
import { newGame, act, CARDS, defaultDeck } from '../../public/game/engine.js';

// The regular deck plus every paid card, so any card can be handed out.
export const FULL_DECK = { ...defaultDeck(), javelin: 4, protection: 5, voidshield: 3, shout: 3, snipe: 4 };

/**
 * A game resting in seat 0's main phase of `round` (default 2), events off unless asked for.
 * Hands and fields: { 0: ['fireball'], ... } and { 1: 'barrier' } (keys taken from the draw pile).
 */
export function table({ n = 3, seed = 7, round = 2, deck = FULL_DECK, events = false, teams = null, hands = {}, fields = {}, random } = {}) {
  const names = Array.from({ length: n }, (_, i) => `P${i}`);
  const s = newGame({ names, seed, deck, teams });
  s.round = round;
  if (!events) s.eventAt = {};
  if (random) s.random = random;
  for (const [p, keys] of Object.entries(hands)) for (const k of keys) give(s, Number(p), k);
  for (const [p, k] of Object.entries(fields)) field(s, Number(p), k);
  return s;
}

/** Takes the first card of key k from the draw pile (from the bottom) into seat p's hand; its id. */
export function give(s, p, k) {
  const id = fromDeck(s, k);
  s.players[p].hand.push(id);
  return id;
}

/** Puts a card of key k onto seat p's field. */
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
  if (!Object.hasOwn(CARDS, k)) throw new Error(`no card ${k}`);
  const at = s.deck.findIndex((id) => s.cards[id] === k);
  if (at < 0) throw new Error(`no ${k} left in the draw pile`);
  return s.deck.splice(at, 1)[0];
}

/** Id of the first card of key k in seat p's hand. */
export function inHand(s, p, k) {
  const id = s.players[p].hand.find((c) => s.cards[c] === k);
  if (id === undefined) throw new Error(`P${p} holds no ${k}`);
  return id;
}

/** Plays seat p's card of key k with the extra move fields; the engine's answer. */
export function play(s, p, k, extra = {}) {
  return act(s, p, { type: 'play', id: inHand(s, p, k), ...extra });
}

/** Seat p answers the open prompt, using its answer or not. */
export const respond = (s, p, use) => act(s, p, { type: 'respond', use });

/** The seat the open prompt waits on, or null. */
export const asked = (s) => (s.pending ? s.pending.p : null);

/** Ends the turn of the player on turn without an automatic move. */
export function endTurn(s) {
  if (s.acted == null) s.acted = 'draw';
  const err = act(s, s.turn, { type: 'end' });
  if (err) throw new Error(err);
}

/** Entries logged while fn runs. */
export function logged(s, fn) {
  const from = s.log.length;
  fn();
  return s.log.slice(from);
}

export const keys = (entries) => entries.map((e) => e.k);
export const keyOf = (s, id) => s.cards[id];
export const top = (s, n = 1) => s.discard.slice(-n).map((id) => s.cards[id]);

/** Every card id in exactly one place; throws when not. */
export function checkCards(s) {
  const seen = new Map();
  const put = (id, where) => {
    if (seen.has(id)) throw new Error(`card ${id} in ${seen.get(id)} and ${where}`);
    seen.set(id, where);
  };
  s.deck.forEach((id) => put(id, 'deck'));
  s.discard.forEach((id) => put(id, 'discard'));
  s.chain.forEach((id) => put(id, 'chain'));
  for (const P of s.players) {
    P.hand.forEach((id) => put(id, `hand ${P.i}`));
    if (P.field != null) put(P.field, `field ${P.i}`);
  }
  if (seen.size !== s.cards.length) throw new Error(`${s.cards.length - seen.size} cards lost`);
}
