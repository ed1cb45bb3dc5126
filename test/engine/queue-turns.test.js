// The queue each card builds, the automatic move's choices, turn passing around
// knocked-out seats, and the texts of moves made while a prompt is open.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { act, CARDS } from '../../public/game/engine.js';
import { table, give, field, inHand, play, endTurn, logged, keys, top, checkCards } from './helper.js';

// A rival's field Snipe stops every play at its cancel question, so the rest of the queue can be read.
test('each card queues nope, then aim, hit, its own step and resolve as it needs them', () => {
  const rows = [
    ['fireball', { to: 1 }, ['aim', 'hit', 'resolve'], { dmg: 1, freeze: false }],
    ['spellstrike', { to: 1 }, ['aim', 'hit', 'resolve'], { dmg: 2, freeze: false }],
    ['javelin', { to: 1 }, ['aim', 'hit', 'resolve'], { dmg: 1, freeze: false }],
    ['coldsnap', { to: 1 }, ['aim', 'hit', 'resolve'], { dmg: 0, freeze: true }],
    ['iceblast', { to: 1 }, ['aim', 'hit', 'resolve'], { dmg: 1, freeze: true }],
    ['meteor', { to: 1 }, ['aim', 'hit', 'meteor', 'resolve'], { dmg: 1, freeze: false }],
    ['steal', { to: 1, zone: 'hand', slot: 0 }, ['aim', 'steal', 'resolve']],
    ['arrowrain', { to: 1 }, ['aim', 'arrowrain', 'resolve']],
    ['snipe', { to: 1 }, ['aim', 'snipe', 'resolve']],
    ['heal', { to: 0 }, ['heal', 'resolve']],
    ['blessing', {}, ['blessing', 'resolve']],
    ['chrono', {}, ['chrono', 'resolve']],
    ['reckless', {}, ['reckless', 'resolve']],
    ['secondwind', {}, ['secondwind', 'resolve']],
    ['shout', { to: 1 }, ['shout', 'resolve']],
    ['camouflage', {}, ['resolve']],
  ];
  for (const [k, move, ops, hit] of rows) {
    const s = table({ hands: { 0: [k], 1: ['heal', 'fireball'] }, fields: { 1: 'barrier', 2: 'snipe' } });
    s.discard.push(s.deck.shift());
    const id = inHand(s, 0, k);
    assert.equal(play(s, 0, k, move), null, k);
    const to = CARDS[k].aim || k === 'heal' || k === 'shout' ? move.to : null;
    const shared = { card: id, from: 0, to, caster: 0 };
    assert.deepEqual([s.pending.p, s.pending.nope, s.pending.o.op, s.pending.o.passed], [2, true, 'nope', []], k);
    assert.deepEqual(s.queue.map((o) => o.op), ops, k);
    for (const o of [s.pending.o, ...s.queue]) {
      for (const [f, v] of Object.entries(shared)) assert.equal(o[f], v, `${k} ${o.op} ${f}`);
    }
    if (hit) {
      const h = s.queue.find((o) => o.op === 'hit');
      assert.deepEqual([h.dmg, h.freeze], [hit.dmg, hit.freeze], k);
    }
    assert.deepEqual(s.chain, [id], k);
    assert.equal(s.acted, 'use', k);
  }
  // Steal carries its zone and slot; a Snipe from the hand names a card of the target's hand now.
  const s = table({ hands: { 0: ['steal', 'snipe'], 1: ['heal', 'fireball'] }, fields: { 1: 'barrier', 2: 'snipe' } });
  play(s, 0, 'steal', { to: 1, zone: 'field', slot: 1 });
  const own = s.queue.find((o) => o.op === 'steal');
  assert.deepEqual([own.zone, own.slot], ['field', 1]);
  const t = table({ hands: { 0: ['snipe'], 1: ['heal', 'fireball'] }, fields: { 2: 'snipe' } });
  play(t, 0, 'snipe', { to: 1 });
  assert.ok(t.players[1].hand.includes(t.pending.o.strike));
  assert.ok(t.queue.every((o) => o.strike === t.pending.o.strike));
});

test('Spellstrike costs its caster a turn even when it is cancelled', () => {
  const s = table({ hands: { 0: ['spellstrike'] }, fields: { 2: 'snipe' } });
  play(s, 0, 'spellstrike', { to: 1 });
  assert.equal(s.players[0].skip, 1);
  assert.equal(act(s, 2, { type: 'respond', use: true }), null);
  assert.deepEqual([s.players[0].skip, s.players[1].hp, top(s, 2)], [1, 10, ['spellstrike', 'snipe']]);
  endTurn(s); endTurn(s);
  const e = logged(s, () => endTurn(s));
  assert.deepEqual(e.map((x) => [x.k, x.p]), [['turn', 0], ['skip', 0], ['turn', 1]]);
});

test('Camouflage ends a Shout on its caster at once and silently; a Shout on someone else stays', () => {
  const s = table({ hands: { 0: ['camouflage'] } });
  s.taunt = 0; s.tauntBy = 1;
  const e = logged(s, () => play(s, 0, 'camouflage'));
  assert.deepEqual(keys(e), ['play']);
  assert.deepEqual([s.taunt, s.tauntBy, s.players[0].camo], [null, null, true]);
  const t = table({ hands: { 0: ['camouflage'] } });
  t.taunt = 2; t.tauntBy = 1;
  play(t, 0, 'camouflage');
  assert.deepEqual([t.taunt, t.tauntBy], [2, 1]);
});

test('place works in round 1, before and after drawing or playing, and leaves acted alone', () => {
  for (const [k, extra] of [['barrier', []], ['protection', ['shieldUp']], ['voidshield', ['voidUp']], ['snipe', []]]) {
    const s = table({ round: 1 });
    const id = give(s, 0, k);
    const e = logged(s, () => assert.equal(act(s, 0, { type: 'place', id }), null, k));
    assert.deepEqual(keys(e), ['place', ...extra], k);
    assert.deepEqual([s.players[0].field, s.players[0].charm, s.players[0].fieldTurns, s.acted], [id, 0, 0, null], k);
  }
  const s = table({ hands: { 0: ['fireball', 'mirror'] } });
  play(s, 0, 'fireball', { to: 1 });
  assert.equal(act(s, 0, { type: 'place', id: inHand(s, 0, 'mirror') }), null);
  assert.equal(s.acted, 'use');
  const t = table({ hands: { 0: ['mirror'] } });
  act(t, 0, { type: 'draw' });
  assert.equal(act(t, 0, { type: 'place', id: inHand(t, 0, 'mirror') }), null);
  assert.equal(t.acted, 'draw');
});

test('a draw from two empty piles still counts as the turn\'s draw', () => {
  const s = table({ hands: { 0: ['fireball'] } });
  s.deck.length = 0;
  s.discard.length = 0;
  const e = logged(s, () => assert.equal(act(s, 0, { type: 'draw' }), null));
  assert.deepEqual(e, []);
  assert.equal(s.acted, 'draw');
  assert.equal(act(s, 0, { type: 'draw' }), 'already acted this turn');
  assert.equal(play(s, 0, 'fireball', { to: 1 }), 'you drew this turn');
});

test('moves while Reckless draw\'s pick is open', () => {
  const s = table({ hands: { 0: ['reckless', 'fireball'] } });
  s.discard.push(s.deck.shift());
  play(s, 0, 'reckless');
  assert.equal(s.pending.pick, true);
  const before = JSON.stringify(s);
  for (const [p, m, want] of [
    [0, { type: 'end' }, 'waiting for a response'],
    [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: 1 }, 'waiting for a response'],
    [0, { type: 'draw' }, 'waiting for a response'],
    [1, { type: 'end' }, 'not your turn'],
    [1, { type: 'draw' }, 'not your turn'],
  ]) assert.equal(act(s, p, m), want, JSON.stringify(m));
  assert.equal(JSON.stringify(s), before);
});

test('the automatic move never aims at hidden players and never heals a hidden rival', () => {
  for (const r of [0, 0.3, 0.6, 0.99]) {
    // Every rival hidden: a Fireball has nobody to hit, so it is discarded.
    const s = table({ hands: { 0: ['fireball', 'fireball'] }, random: () => r });
    s.players[1].camo = true;
    s.players[2].camo = true;
    const e = logged(s, () => act(s, 0, { type: 'end' }));
    assert.deepEqual(e.map((x) => [x.k, x.card]), [['discard', 'fireball'], ['turn', undefined]], `r ${r}`);
    checkCards(s);
    // A Heal goes to a visible player: the caster or the rival left in sight.
    const t = table({ hands: { 0: ['heal', 'heal'] }, random: () => r });
    t.players[1].camo = true;
    const f = logged(t, () => act(t, 0, { type: 'end' }));
    const p = f.find((x) => x.k === 'play');
    assert.ok([0, 2].includes(p.to), `heal at ${p.to}`);
    assert.equal(p.forced, true);
  }
  // A Steal at a target holding no cards takes from the field.
  const u = table({ n: 2, hands: { 0: ['steal', 'steal'] }, fields: { 1: 'barrier' } });
  const g = logged(u, () => {
    act(u, 0, { type: 'end' });
    assert.equal(act(u, 1, { type: 'respond', use: false }), null, 'the target is asked, as it holds a field card');
  });
  assert.deepEqual(g.filter((x) => x.k === 'steal').map((x) => x.card), ['barrier']);
  // A camouflaged player cannot attack: the automatic play is refused and the card discarded.
  const v = table({ hands: { 0: ['fireball', 'fireball'] } });
  v.players[0].camo = true;
  const h = logged(v, () => act(v, 0, { type: 'end' }));
  assert.deepEqual(keys(h), ['discard', 'turn']);
});

test('a knocked-out seat 0 still turns the round, and its event comes before the next turn', () => {
  const s = table({ n: 3, events: true });
  s.events.push('null');
  s.players[0].out = true; s.players[0].hp = 0;
  s.turn = 1;
  endTurn(s);
  assert.equal(s.turn, 2);
  const e = logged(s, () => endTurn(s));
  assert.deepEqual(e.map((x) => [x.k, x.p, x.event]), [['event', undefined, 'null'], ['turn', 1, undefined]]);
  assert.deepEqual([s.turn, s.round, s.event], [1, 3, 'null']);
});

test('a player knocked out at the start of their turn or by their own Meteor: the turn passes to the next seat in', () => {
  // Sudden death at seat 1's standby.
  const s = table({ n: 3 });
  s.reshuffles = 2;
  s.players[1].hp = 1;
  const e = logged(s, () => endTurn(s));
  assert.deepEqual(e.map((x) => [x.k, x.p]), [['turn', 1], ['dmg', 1], ['out', 1], ['turn', 2], ['dmg', 2]]);
  assert.deepEqual([s.turn, s.phase], [2, 'main']);
  // The Meteor's random hit falls on its own caster: the card still resolves.
  const t = table({ n: 3, hands: { 0: ['meteor', 'fireball'] }, random: () => 0 });
  t.players[0].hp = 1;
  const f = logged(t, () => assert.equal(play(t, 0, 'meteor', { to: 1 }), null));
  assert.deepEqual(f.map((x) => [x.k, x.p]), [['play', 0], ['dmg', 1], ['meteorRandom', 0], ['dmg', 0], ['out', 0], ['turn', 1]]);
  assert.deepEqual([t.chain, t.turn, t.phase, t.players[0].hand], [[], 1, 'main', []]);
  assert.ok(top(t, 3).includes('meteor'));
  checkCards(t);
});

test('a tutorial schedule without an entry for the round keeps the event that is up', () => {
  const s = table({ n: 2 });
  s.event = 'revelation';
  s.eventAt = { 3: 'dragon', 4: 'constructor' };
  for (let i = 0; i < 6; i++) endTurn(s);
  assert.equal(s.round, 5);
  assert.equal(s.event, 'revelation');
  assert.equal(s.log.filter((x) => x.k === 'event').length, 0);
});
