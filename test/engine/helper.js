// Short calls for engine scenarios, over the shared position builder.
import { act } from '../../public/game/engine.js';
import { table as position, give, field, FULL_DECK } from '../../public/game/position.js';

export { FULL_DECK, give, field };

/** A position as the shared builder makes it; engine scenarios default to every card on hand and no events. */
export const table = (o = {}) => position({ deck: FULL_DECK, events: false, ...o });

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
