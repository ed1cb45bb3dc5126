// A fault inside the engine mid-move must leave the game exactly as it was.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newGame, act, view } from '../../public/game/engine.js';
import { STYLES, botAction } from '../../public/game/bot.js';
import { lcg } from '../../public/game/sim.js';
import { table, play, checkCards } from './helper.js';

const copy = (s) => {
  const { random, ...rest } = s;
  return structuredClone(rest);
};

// A random source that throws on its next call once armed: the fault lands
// wherever the move first needs a random number, often after it has changed things.
function faulty(seed) {
  const next = lcg(seed);
  const src = { armed: false, fired: 0 };
  src.random = () => {
    if (src.armed) {
      src.armed = false;
      src.fired++;
      throw new Error('injected');
    }
    return next();
  };
  return src;
}

test('a fault mid-move answers "engine error" and leaves the state untouched', () => {
  // Meteor's own step picks its random target after the card has left the hand
  // and the log has grown; the Steal picks a random hand card after the hit.
  const cases = [
    ['meteor', { hands: { 0: ['meteor'] } }, (s) => play(s, 0, 'meteor', { to: 1 })],
    ['steal', { hands: { 0: ['steal'], 1: ['heal', 'fireball'] } }, (s) => play(s, 0, 'steal', { to: 1, zone: 'hand' })],
  ];
  for (const [name, set, move] of cases) {
    const src = faulty(3);
    const s = table({ ...set, random: src.random });
    s.discard.push(s.deck.shift());
    const players = s.players.slice();
    const log = s.log;
    const before = copy(s);
    src.armed = true;
    assert.equal(move(s), 'engine error', name);
    assert.equal(src.fired, 1, `${name}: the fault was reached`);
    assert.deepEqual(copy(s), before, name);
    // Holders of the player objects and the log see the same, restored objects.
    s.players.forEach((P, i) => assert.equal(P, players[i], name));
    assert.equal(s.log, log, name);
    checkCards(s);
    // The same move succeeds once the fault is gone.
    assert.equal(move(s), null, name);
  }
});

test('bot games with faults injected at random moments stay whole and play on', () => {
  let faults = 0;
  for (const seed of [1, 2, 3, 4, 5, 6]) {
    const n = 2 + (seed % 4);
    const rnd = lcg(seed * 977);
    const src = faulty(seed);
    const s = newGame({ names: Array.from({ length: n }, (_, i) => `P${i}`), seed, random: src.random });
    const styles = s.players.map((_, i) => STYLES[(seed + i) % STYLES.length]);
    for (let step = 0; step < 4000 && s.winner == null; step++) {
      const seat = s.pending != null ? s.pending.p : s.turn;
      const m = botAction(view(s, seat), styles[seat], rnd) ?? { type: 'end' };
      const before = copy(s);
      src.armed = rnd() < 0.3;
      const err = act(s, seat, m);
      if (err === 'engine error') {
        faults++;
        assert.deepEqual(copy(s), before, `seed ${seed} step ${step} ${m.type}`);
        checkCards(s);
      } else if (err != null) {
        act(s, seat, { type: 'end' });
      }
      src.armed = false;
    }
  }
  assert.ok(faults > 20, `faults reached: ${faults}`);
});
