// Batches taken from real engine games: bots play seeded games and every
// move's new log entries are cut out as seat 0 would receive them, with the
// view the table still shows (`before`) and the state they lead to (`g`).
// `findBatch(test)` gives the first batch of the first game that has one.
import { newGame, act, view } from '../../public/game/engine.js';
import { STYLES, botAction, botSnipe } from '../../public/game/bot.js';
import { lcg } from '../../public/game/sim.js';

const clone = (v) => JSON.parse(JSON.stringify(v));

/**
 * Plays one seeded bots' game of `n` seats, calling `moved(s)` after each
 * move (a snipe that took, or a turn's action) on the engine state `s`.
 */
export function playBots(n, seed, moved, { steps = 4000, deck = null, teams = null } = {}) {
  const rnd = lcg(seed);
  const styles = Array.from({ length: n }, () => STYLES[Math.floor(rnd() * 4)]);
  const s = newGame({ names: styles.map((st, i) => `${st}${i}`), seed, deck, teams });
  moved(s, true);
  for (let step = 0; step < steps && s.winner == null; step++) {
    for (let i = 0; i < n; i++) {
      if (s.players[i].out || s.pending != null || s.winner != null) continue;
      const m = botSnipe(view(s, i), styles[i], rnd);
      if (m != null && act(s, i, m) == null) moved(s);
    }
    if (s.winner != null) break;
    const seat = s.pending != null ? s.pending.p : s.turn;
    const m = botAction(view(s, seat), styles[seat], rnd) ?? { type: 'end' };
    if (act(s, seat, m) != null) act(s, seat, { type: 'end' });
    moved(s);
  }
}

/** Every batch of one bots' game of `n` seats, seen from seat `me`. */
export function gameBatches(n, seed, me = 0, steps = 4000) {
  const out = [];
  let before = null;
  playBots(
    n,
    seed,
    (s, first) => {
      const g = clone({ ...view(s, me), logTotal: s.log.length });
      if (!first && g.logTotal > before.logTotal) out.push({ before, g, batch: g.log.slice(before.logTotal) });
      before = g;
    },
    { steps },
  );
  return out;
}

/** The first batch (with its game views) for which `test(batch, g, before)` holds. */
export function findBatch(test, { seats = [2, 3, 4], seeds = 400 } = {}) {
  for (let seed = 1; seed <= seeds; seed++) {
    for (const n of seats) {
      for (const b of gameBatches(n, seed * 31 + n)) if (test(b.batch, b.g, b.before)) return { ...b, seed, n };
    }
  }
  throw new Error('no such batch in the games tried');
}

/** The index of the first entry after `i` with kind `k` (and the fields of `has`), else -1. */
export function after(batch, i, k, has = {}) {
  for (let j = i + 1; j < batch.length; j++) {
    const e = batch[j];
    if (e.k === k && Object.entries(has).every(([f, v]) => e[f] === v)) return j;
  }
  return -1;
}

/**
 * The heaviest batch: a Meteor sent back by a Magic mirror, sent back again
 * by the caster's own mirror, onto a Defensive barrier, on a real two-seat
 * table from a bots' game. `before`: the table; `g`: the state after it.
 */
export function heaviestBatch() {
  const [{ before }] = gameBatches(2, 33).slice(66, 67);
  const batch = [
    { k: 'play', p: 1, card: 'meteor', to: 0, r: before.round },
    { k: 'respond', p: 0, card: 'mirror', back: 1, attack: 'meteor', r: before.round },
    { k: 'respond', p: 1, card: 'mirror', back: 0, attack: 'meteor', r: before.round },
    { k: 'respond', p: 0, card: 'barrier', r: before.round },
  ];
  return { before, batch, g: { ...before, logTotal: before.logTotal + batch.length, pending: null } };
}
