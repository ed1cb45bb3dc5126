// What the table offers: which seats light up for an aimed card, whether the
// field Snipe may fire, and whom it may hit. Pure functions over this seat's
// game view; the engine checks every move again, these only shape the taps.
import { CARDS, rivals } from '../game/engine.js';

/** @typedef {import('../game/engine.js').GameView} GameView */
/** @typedef {import('../game/engine.js').PlayerView} PlayerView */

/** This seat's own player view. */
export function mine(g) {
  return g.players[g.me];
}

/** Whether card `k` is played at a seat: an aimed card, Heal or Shout. */
export function needsTarget(k) {
  return Boolean(Object.hasOwn(CARDS, k) && CARDS[k]?.aim) || k === 'heal' || k === 'shout';
}

/** The key of this seat's hand card `id`, or undefined once it has left the hand. */
export function cardKey(g, id) {
  if (id == null) return undefined;
  const hand = mine(g)?.hand;
  if (!Array.isArray(hand)) return undefined;
  return hand.find((c) => c.id === id)?.key;
}

/** The seat whose Shout binds this player's choices, or null (never oneself or a teammate). */
export function boundTo(g) {
  const to = g.taunt;
  if (to == null || to === g.me) return null;
  const T = g.players[to];
  if (!T || !rivals(mine(g), T)) return null;
  return to;
}

/** Cards held: a count for others, a list for oneself. */
function held(p) {
  return Array.isArray(p.hand) ? p.hand.length : Number(p.hand) || 0;
}

const hasField = (p) => p.field != null && p.field !== false;

// What an aimed card needs of its target beyond being an open rival.
const NEEDS = {
  arrowrain: (p) => hasField(p),
  snipe: (p) => held(p) > 0,
  steal: (p) => held(p) > 0 || hasField(p),
};

/** The players card `key` may be aimed at, in seat order. */
export function targets(g, key) {
  if (typeof key !== 'string' || !Object.hasOwn(CARDS, key)) return [];
  const me = mine(g);
  const bound = boundTo(g);
  const anyone = key === 'heal' || key === 'shout';
  if (!anyone && !CARDS[key].aim) return [];
  const need = Object.hasOwn(NEEDS, key) ? NEEDS[key] : null;
  return g.players.filter((p) => {
    if (p.out) return false;
    if (bound != null && p.i !== bound) return false;
    if (anyone) return !p.camo || p.i === g.me;
    return p.i !== g.me && rivals(me, p) && !p.camo && (!need || need(p));
  });
}

/** Whether this seat's field Snipe may fire now; `me` is `mine(g)`. */
export function canSnipe(g, me) {
  if (g.winner != null || !me || me.camo) return false;
  if (g.turn === g.me) {
    return g.phase === 'main' && !g.pending && Number(me.field?.turns) > 0;
  }
  return g.phase !== 'start';
}

/** The players a field Snipe may hit. */
export function snipeTargets(g) {
  const me = mine(g);
  const bound = boundTo(g);
  return g.players.filter(
    (p) =>
      !p.out &&
      p.i !== g.me &&
      rivals(me, p) &&
      !p.camo &&
      held(p) > 0 &&
      (bound == null || p.i === bound),
  );
}
