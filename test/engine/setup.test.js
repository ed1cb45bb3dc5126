import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newGame, act, rand, pick, shuffle, draw, HP } from '../../public/game/engine.js';

const names = (n) => Array.from({ length: n }, (_, i) => `P${i}`);

test('table sizes: one or seven names, or none, are refused', () => {
  for (const bad of [['A'], names(7), [], undefined, 'AB']) {
    assert.throws(() => newGame({ names: bad }), { message: '2 to 6 players' });
  }
  for (let n = 2; n <= 6; n++) {
    const s = newGame({ names: names(n), seed: 1 });
    assert.equal(s.players.length, n);
    assert.ok(s.players.every((P, i) => P.i === i && P.hp === HP[n] && P.maxHp === HP[n] && P.team === null));
  }
});

test('the seeded generator gives its known first values', () => {
  const s = { seed: 1, random: null };
  assert.deepEqual([rand(s), rand(s), rand(s)], [0.6270739405881613, 0.002735721180215478, 0.5274470399599522]);
  const t = { seed: 5, random: null };
  pick(t, ['only']);
  assert.notEqual(t.seed, 5, 'a pick from one element still draws');
});

test('shuffle is Fisher-Yates from the end', () => {
  const draws = [];
  const s = { random: () => { draws.push(0); return 0; } };
  // j is always 0: each element from the end is swapped with the first.
  assert.deepEqual(shuffle(s, [1, 2, 3, 4]), [2, 3, 4, 1]);
  assert.equal(draws.length, 3);
});

test('a new game rests in seat 0 main phase of round 1', () => {
  const s = newGame({ names: ['A', 'B'], seed: 1 });
  assert.equal(s.cards.length, 69);
  assert.ok(!s.cards.includes('javelin'));
  assert.deepEqual([s.turn, s.round, s.phase, s.acted, s.winner], [0, 1, 'main', null, null]);
  assert.deepEqual(s.log, [{ k: 'turn', p: 0, round: 1, r: 1 }]);
  assert.ok(s.players.every((P) => P.hand.length === 0 && P.field === null));
  assert.deepEqual([...s.deck].sort((a, b) => a - b), s.cards.map((_, i) => i));
  assert.equal(s.events.length, 10);
  assert.equal(s.events.filter((e) => e === 'null').length, 5);
  assert.equal(s.event, null);
  // Ids are grouped by key in table order.
  assert.deepEqual(s.cards.slice(0, 17), [...Array(16).fill('fireball'), 'meteor']);
});

test('set-up consumes card and event shuffles, nothing more', () => {
  const used = [];
  const s = newGame({ names: ['A', 'B', 'C'], random: () => { used.push(1); return 0.5; }, seed: 9 });
  assert.equal(used.length, 68 + 9);
  assert.equal(s.seed, 9, 'an injected source leaves the seed alone');
});

test('custom decks: counts per key, table order, unknown keys ignored', () => {
  const s = newGame({ names: ['A', 'B'], seed: 1, deck: { fireball: 40 } });
  assert.equal(s.cards.length, 40);
  assert.ok(s.cards.every((k) => k === 'fireball'));
  const t = newGame({ names: ['A', 'B'], seed: 1, deck: JSON.parse('{"heal": 2, "dragon": 3, "constructor": 1, "fireball": 1, "meteor": 1.5}') });
  assert.deepEqual(t.cards, ['fireball', 'heal', 'heal']);
  const empty = newGame({ names: ['A', 'B'], seed: 1, deck: {} });
  assert.equal(empty.deck.length, 0);
  assert.equal(act(empty, 0, { type: 'draw' }), null, 'an empty pile draws nothing and the game goes on');
  assert.deepEqual(empty.players[0].hand, []);
});

test('seed truncation to a signed 32-bit value', () => {
  const a = newGame({ names: ['A', 'B'], seed: 2 ** 32 + 5 });
  const b = newGame({ names: ['A', 'B'], seed: 5 });
  assert.deepEqual(a.deck, b.deck);
  const c = newGame({ names: ['A', 'B'], seed: 2 ** 31 });
  const d = newGame({ names: ['A', 'B'], seed: -(2 ** 31) });
  assert.deepEqual(c.deck, d.deck);
});

test('same seed and moves give the same game byte for byte', () => {
  const playOut = (seed) => {
    const s = newGame({ names: names(4), seed });
    for (let i = 0; i < 400 && s.winner == null; i++) {
      const pd = s.pending;
      if (!pd) act(s, s.turn, { type: 'end' });
      else if (pd.shed) act(s, pd.p, { type: 'shed', id: s.players[pd.p].hand[0] });
      else if (pd.pick) act(s, pd.p, { type: 'pick', id: s.discard[0] });
      else act(s, pd.p, { type: 'respond', use: true });
    }
    return JSON.stringify(s);
  };
  const a = playOut(42);
  assert.equal(a, playOut(42));
  assert.notEqual(a, playOut(43));
  assert.ok(JSON.parse(a).log.length > 100);
});

test('a stored game continues the same sequence', () => {
  const s = newGame({ names: names(3), seed: 11 });
  const stored = JSON.parse(JSON.stringify(s));
  for (let i = 0; i < 30; i++) { act(s, s.turn, { type: 'end' }); act(stored, stored.turn, { type: 'end' }); }
  assert.equal(JSON.stringify(s), JSON.stringify(stored));
});

test('teams and draw from empty piles', () => {
  const s = newGame({ names: names(4), seed: 3, teams: [0, 0, 1, 1] });
  assert.equal(s.teams, true);
  assert.deepEqual(s.players.map((P) => P.team), [0, 0, 1, 1]);
  s.discard.push(...s.deck.splice(0));
  const n = s.log.length;
  const id = draw(s, 1);
  assert.deepEqual(s.log.slice(n).map((e) => e.k), ['reshuffle', 'draw']);
  assert.equal(s.log[n].n, 1);
  assert.deepEqual(s.players[1].hand, [id]);
  s.discard.push(...s.deck.splice(0));
  s.discard.length = 0;
  s.deck.length = 0;
  const m = s.log.length;
  assert.equal(draw(s, 1), null);
  assert.equal(s.log.length, m);
});
