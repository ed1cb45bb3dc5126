import { test } from 'node:test';
import assert from 'node:assert/strict';
import { act, view } from '../../public/game/engine.js';
import { table, give, field, inHand, play, endTurn, logged, keys, top, checkCards, respond, asked } from './helper.js';

test('a rival\'s field Snipe cancels a Fireball aimed at someone else', () => {
  const s = table({ hands: { 0: ['fireball'] }, fields: { 1: 'snipe' } });
  play(s, 0, 'fireball', { to: 2 });
  assert.deepEqual([s.pending.p, s.pending.nope, s.pending.can], [1, true, true]);
  const e = logged(s, () => assert.equal(respond(s, 1, true), null));
  assert.deepEqual(e.map((x) => [x.k, x.p, x.card]), [['respond', 1, 'snipe'], ['countered', 0, 'fireball']]);
  assert.equal(s.players[2].hp, 10);
  assert.deepEqual(top(s, 2), ['fireball', 'snipe']);
  assert.deepEqual([s.players[1].field, s.chain, s.queue, s.pending], [null, [], [], null]);
  checkCards(s);
});

test('a cancel reaches cards without a target: a Heal gives nothing, a Camouflage stops hiding', () => {
  const s = table({ hands: { 0: ['heal'] }, fields: { 2: 'snipe' } });
  s.players[0].hp = 5;
  play(s, 0, 'heal', { to: 0 });
  respond(s, 2, true);
  assert.equal(s.players[0].hp, 5);
  const t = table({ hands: { 0: ['camouflage'] }, fields: { 1: 'snipe' } });
  t.taunt = 0; t.tauntBy = 1;
  play(t, 0, 'camouflage');
  assert.equal(t.players[0].camo, true);
  assert.equal(t.taunt, null);
  respond(t, 1, true);
  assert.equal(t.players[0].camo, false);
  assert.equal(t.taunt, null, 'the Shout ended by the Camouflage stays ended');
});

test('the cancel round asks in seat order from the seat after the caster and never the caster', () => {
  const s = table({ n: 4, hands: { 0: ['fireball'] }, fields: { 0: 'snipe', 1: 'snipe', 3: 'snipe' } });
  s.players[0].fieldTurns = 3;
  play(s, 0, 'fireball', { to: 2 });
  assert.equal(asked(s), 1);
  assert.equal(respond(s, 1, false), null);
  assert.equal(asked(s), 3);
  assert.equal(respond(s, 1, false), 'nothing to respond to');
  assert.equal(respond(s, 3, false), null);
  assert.deepEqual([s.pending, s.players[2].hp, s.cards[s.players[1].field]], [null, 6, 'snipe']);
  // Starting after a later caster wraps round the table.
  const t = table({ n: 4, hands: { 2: ['fireball'] }, fields: { 1: 'snipe', 3: 'snipe', 0: 'snipe' } });
  t.turn = 2;
  play(t, 2, 'fireball', { to: 1 });
  const order = [];
  while (t.pending) { order.push(asked(t)); respond(t, asked(t), false); }
  assert.deepEqual(order, [3, 0, 1]);
});

test('teammates never cancel; camouflaged rivals and fresh Snipes do', () => {
  const s = table({ n: 4, teams: [0, 0, 1, 1], hands: { 0: ['fireball'] }, fields: { 1: 'snipe', 3: 'snipe' } });
  s.players[3].camo = true;
  play(s, 0, 'fireball', { to: 2 });
  assert.equal(asked(s), 3);
  assert.equal(s.players[3].fieldTurns, 0);
});

test('a target with a field Snipe is asked once, as the canceller', () => {
  const s = table({ hands: { 0: ['fireball'] }, fields: { 1: 'snipe' } });
  play(s, 0, 'fireball', { to: 1 });
  assert.equal(s.pending.nope, true);
  respond(s, 1, false);
  assert.equal(s.pending, null);
  assert.equal(s.players[1].hp, 9);
});

test('counter with a hand Snipe: the card lands and the canceller\'s field is empty', () => {
  const s = table({ hands: { 0: ['fireball', 'snipe'] }, fields: { 0: 'snipe', 1: 'snipe' } });
  play(s, 0, 'fireball', { to: 2 });
  respond(s, 1, true);
  assert.deepEqual([s.pending.p, s.pending.counter, s.pending.can], [0, true, true]);
  assert.equal(s.players[2].hp, 10, 'nothing lands while the caster decides');
  assert.equal(view(s, 0).pending.card, 'fireball');
  assert.equal(view(s, 0).pending.from, 1);
  const e = logged(s, () => assert.equal(respond(s, 0, true), null));
  assert.deepEqual(e.map((x) => [x.k, x.p, x.recounter]), [['respond', 1, undefined], ['respond', 0, true], ['dmg', 2, undefined]]);
  assert.equal(s.players[1].field, null);
  assert.deepEqual(s.players[0].hand, [], 'the hand Snipe went first');
  assert.equal(s.cards[s.players[0].field], 'snipe');
  checkCards(s);
});

test('counter with the caster\'s field Snipe works on a Snipe card too', () => {
  const s = table({ hands: { 0: ['snipe'], 2: ['heal'] }, fields: { 0: 'snipe', 1: 'snipe' } });
  play(s, 0, 'snipe', { to: 2 });
  respond(s, 1, true);
  respond(s, 0, true);
  assert.deepEqual([s.players[0].field, s.players[1].field], [null, null]);
  assert.deepEqual(s.players[2].hand, []);
  assert.deepEqual(top(s, 2), ['heal', 'snipe']);
});

test('a counter passed lets the cancel stand; no Snipe means no counter question', () => {
  const s = table({ hands: { 0: ['fireball', 'snipe'] }, fields: { 1: 'snipe' } });
  play(s, 0, 'fireball', { to: 2 });
  respond(s, 1, true);
  const e = logged(s, () => respond(s, 0, false));
  assert.deepEqual(keys(e), ['respond', 'countered']);
  assert.equal(s.cards[s.players[0].hand[0]], 'snipe');
  assert.equal(s.players[2].hp, 10);
  const t = table({ hands: { 0: ['fireball', 'heal'] }, fields: { 1: 'snipe' } });
  play(t, 0, 'fireball', { to: 2 });
  respond(t, 1, true);
  assert.equal(t.pending, null);
  assert.deepEqual(t.players[0].hand.map((id) => t.cards[id]), ['heal'], 'the caster\'s other cards stay');
});

test('after a counter, a rival who has not passed may still cancel', () => {
  const s = table({ n: 4, hands: { 0: ['fireball', 'snipe'] }, fields: { 1: 'snipe', 3: 'snipe' } });
  play(s, 0, 'fireball', { to: 2 });
  respond(s, 1, true);
  respond(s, 0, true);
  assert.equal(asked(s), 3);
  respond(s, 3, false);
  assert.equal(s.players[2].hp, 6);
});

test('the snipe move by a player asked to cancel is the cancel; by a countering caster the counter', () => {
  const s = table({ hands: { 0: ['fireball'] }, fields: { 0: 'snipe', 1: 'snipe' } });
  play(s, 0, 'fireball', { to: 2 });
  assert.equal(act(s, 1, { type: 'snipe', to: 99 }), null);
  assert.equal(s.pending.counter, true);
  assert.equal(act(s, 0, { type: 'snipe', to: 2 }), null);
  assert.equal(s.players[2].hp, 9);
});

test('a field Snipe that takes the caster\'s only hand Snipe turns the counter into a pass', () => {
  const s = table({ n: 3, hands: { 0: ['fireball', 'snipe'] }, fields: { 1: 'snipe', 2: 'snipe' } });
  s.random = () => 0;
  play(s, 0, 'fireball', { to: 1 });
  respond(s, 1, true);
  assert.equal(s.pending.counter, true);
  assert.equal(act(s, 2, { type: 'snipe', to: 0 }), null);
  assert.deepEqual(s.players[0].hand, []);
  assert.equal(respond(s, 0, true), null);
  assert.equal(s.log.at(-1).k, 'countered');
  assert.equal(s.players[1].hp, 10);
  checkCards(s);
});

// Guards against the aimed damage and freeze cards: [card, field guard, used?, hp after, skip after, guard stays].
test('each field guard against each damage and freeze card', () => {
  const rows = [
    ['fireball', 'barrier', true, 10, 0, false], ['fireball', 'barrier', false, 9, 0, true],
    ['meteor', 'barrier', true, 10, 0, false], ['spellstrike', 'barrier', true, 10, 0, false],
    ['javelin', 'barrier', true, 10, 0, false], ['iceblast', 'barrier', true, 10, 1, false],
    ['coldsnap', 'barrier', true, 10, 1, true],
    ['fireball', 'mirror', true, 10, 0, false], ['iceblast', 'mirror', true, 10, 0, false],
    ['coldsnap', 'mirror', true, 10, 0, false], ['spellstrike', 'mirror', true, 10, 0, false],
    ['coldsnap', 'freezecharm', true, 10, 0, true], ['iceblast', 'freezecharm', true, 9, 0, true],
    ['fireball', 'freezecharm', true, 9, 0, true], ['fireball', 'ensnare', true, 9, 0, true],
    ['iceblast', 'ensnare', false, 9, 1, true],
  ];
  for (const [card, guard, use, hp, skip, stays] of rows) {
    const s = table({ hands: { 0: [card] }, fields: { 1: guard } });
    s.random = () => 0.99; // a Meteor's random hit falls on seat 2
    play(s, 0, card, { to: 1 });
    assert.equal(asked(s), 1, `${card} at ${guard}`);
    assert.equal(respond(s, 1, use), null);
    const name = `${card} at ${guard}, used ${use}`;
    assert.equal(s.players[1].hp, hp, name);
    assert.equal(s.players[1].skip, skip, name);
    assert.equal(s.players[1].field != null, stays, name);
    checkCards(s);
  }
});

test('a Mirror sends the whole hit back: Spellstrike costs the caster 2 and the caster still skips', () => {
  const s = table({ hands: { 0: ['spellstrike'] }, fields: { 1: 'mirror' } });
  play(s, 0, 'spellstrike', { to: 1 });
  const e = logged(s, () => respond(s, 1, true));
  assert.deepEqual(e.map((x) => [x.k, x.p, x.back, x.attack]), [['respond', 1, 0, 'spellstrike'], ['dmg', 0, undefined, undefined]]);
  assert.deepEqual([s.players[0].hp, s.players[1].hp, s.players[0].skip, e[1].by], [8, 10, 1, 1]);
});

test('the window opens whenever a guard or any hand card meets a freeze, even when nothing can answer', () => {
  const cases = [
    // [card, target hand, target field, opens, can, field, hand]
    ['coldsnap', ['heal'], null, true, false, false, false],
    ['coldsnap', [], null, false],
    ['fireball', ['heal'], null, false],
    ['fireball', [], 'ensnare', true, false, false, false],
    ['steal', ['heal'], 'barrier', true, false, false, false],
    ['fireball', ['heal'], 'protection', false],
    ['fireball', ['heal'], 'voidshield', false],
    ['coldsnap', [], 'freezecharm', true, true, true, false],
    ['coldsnap', ['freezecharm'], 'freezecharm', true, true, true, true],
    ['iceblast', ['freezecharm'], 'barrier', true, true, true, true],
  ];
  for (const [card, hand, guard, opens, can, f, h] of cases) {
    const s = table({ hands: { 0: [card], 1: hand }, fields: guard ? { 1: guard } : {} });
    play(s, 0, card, { to: 1 });
    const name = `${card} at ${hand} / ${guard}`;
    assert.equal(asked(s) === 1, opens, name);
    if (opens) assert.deepEqual([s.pending.can, s.pending.field, s.pending.hand], [can, f, h], name);
  }
});

test('a Cold snap prompt with can false: a pass and even use: true let the freeze land', () => {
  const s = table({ hands: { 0: ['coldsnap'], 1: ['heal'] } });
  play(s, 0, 'coldsnap', { to: 1 });
  assert.equal(respond(s, 1, true), null);
  assert.equal(s.players[1].skip, 1);
});

test('Freeze charm on the field and in the hand: use hand spends only the hand charm', () => {
  const s = table({ hands: { 0: ['coldsnap'], 1: ['freezecharm'] }, fields: { 1: 'freezecharm' } });
  play(s, 0, 'coldsnap', { to: 1 });
  const e = logged(s, () => respond(s, 1, 'hand'));
  assert.deepEqual(e.map((x) => [x.k, x.card, x.hand, x.spent]), [['respond', 'freezecharm', true, true]]);
  assert.deepEqual([s.players[1].hand, s.players[1].charm, s.players[1].skip], [[], 0, 0]);
  assert.equal(top(s)[0], 'coldsnap');
  assert.ok(s.discard.some((id) => s.cards[id] === 'freezecharm'));
  const t = table({ hands: { 0: ['coldsnap'], 1: ['heal'] }, fields: { 1: 'freezecharm' } });
  play(t, 0, 'coldsnap', { to: 1 });
  const before = JSON.stringify(t);
  assert.equal(respond(t, 1, 'hand'), 'no Freeze charm in hand to use');
  assert.equal(JSON.stringify(t), before);
});

test('a field Freeze charm blocks two freezes and is open after the first', () => {
  const s = table({ hands: { 0: ['coldsnap', 'iceblast'] }, fields: { 1: 'freezecharm' } });
  play(s, 0, 'coldsnap', { to: 1 });
  const a = logged(s, () => respond(s, 1, true));
  assert.equal(a[0].spent, false);
  assert.deepEqual(view(s, 2).players[1].field, { key: 'freezecharm', open: true });
  assert.equal(view(s, 1).players[1].field.canDiscard, true);
  play(s, 0, 'iceblast', { to: 1 });
  const b = logged(s, () => respond(s, 1, true));
  assert.equal(b[0].spent, true);
  assert.deepEqual([s.players[1].field, s.players[1].skip, s.players[1].hp], [null, 0, 9]);
});

test('the Snipe that takes the Freeze charm out of a hand while its owner is asked', () => {
  const s = table({ hands: { 0: ['coldsnap'], 1: ['freezecharm'] }, fields: { 2: 'snipe' } });
  play(s, 0, 'coldsnap', { to: 1 });
  respond(s, 2, false);
  assert.deepEqual([asked(s), s.pending.hand, s.pending.can], [1, true, true]);
  assert.equal(act(s, 2, { type: 'snipe', to: 1 }), null);
  assert.deepEqual(s.players[1].hand, []);
  for (const use of ['hand', true]) {
    const before = JSON.stringify(s);
    assert.equal(respond(s, 1, use), 'no Freeze charm in hand to use');
    assert.equal(JSON.stringify(s), before);
  }
  assert.equal(respond(s, 1, false), null);
  assert.equal(s.players[1].skip, 1);
});

test('a Fireball reflected twice lands on the target; both Mirrors are gone', () => {
  const s = table({ hands: { 0: ['fireball'] }, fields: { 0: 'mirror', 1: 'mirror' } });
  play(s, 0, 'fireball', { to: 1 });
  respond(s, 1, true);
  assert.deepEqual([asked(s), s.pending.field], [0, true]);
  assert.deepEqual(view(s, 0).pending, { me: true, field: true, hand: false, can: true, card: 'fireball', strike: null, to: 0, from: 1 });
  respond(s, 0, true);
  assert.deepEqual([s.players[0].hp, s.players[1].hp, s.players[0].field, s.players[1].field], [10, 9, null, null]);
});

test('a hit sent back asks the caster: a Barrier stops it, a pass takes it and keeps the Barrier', () => {
  for (const use of [true, false]) {
    const s = table({ hands: { 0: ['fireball'] }, fields: { 0: 'barrier', 1: 'mirror' } });
    play(s, 0, 'fireball', { to: 1 });
    respond(s, 1, true);
    assert.equal(asked(s), 0);
    respond(s, 0, use);
    assert.equal(s.players[0].hp, use ? 10 : 9);
    assert.equal(s.players[0].field != null, !use);
  }
});

test('an un-aimed hit sent back by a Mirror is asked again of its new target', () => {
  // Meteor's random hit falls on seat 2, whose Mirror sends it to the caster, whose Barrier is asked.
  const s = table({ hands: { 0: ['meteor'] }, fields: { 0: 'barrier', 2: 'mirror' } });
  s.random = () => 0.99;
  play(s, 0, 'meteor', { to: 1 });
  assert.deepEqual([asked(s), s.pending.field], [2, true]);
  respond(s, 2, true);
  assert.deepEqual([asked(s), s.pending.field], [0, true]);
  respond(s, 0, true);
  assert.deepEqual(s.players.map((P) => P.hp), [10, 9, 10]);
  assert.deepEqual(s.players.map((P) => P.field), [null, null, null]);
  checkCards(s);
});

test('the thief\'s Barrier against an Ensnare, from both zones, used and passed', () => {
  for (const [zone, use, hp] of [['field', true, 10], ['field', false, 7], ['hand', true, 10], ['hand', false, 9]]) {
    const s = table({ hands: { 0: ['steal'], 1: zone === 'hand' ? ['ensnare'] : [] }, fields: zone === 'field' ? { 0: 'barrier', 1: 'ensnare' } : { 0: 'barrier' } });
    play(s, 0, 'steal', { to: 1, zone, slot: 0 });
    if (zone === 'field') { assert.deepEqual([asked(s), s.pending.can], [1, false]); respond(s, 1, true); }
    assert.deepEqual([asked(s), s.pending.field], [0, true], `${zone} ${use}`);
    respond(s, 0, use);
    assert.equal(s.players[0].hp, hp, `${zone} ${use}`);
    assert.ok(!s.players[0].hand.some((id) => s.cards[id] === 'ensnare'), 'the thief never keeps an Ensnare');
    checkCards(s);
  }
});

test('shed: over the limit only the holder may shed, and only a card in hand', () => {
  const s = table({ hands: { 1: ['heal', 'fireball'] }, events: true });
  s.event = 'naturesgift';
  s.random = () => 0.5; // seat 1 of 3
  endTurn(s);
  assert.deepEqual([asked(s), s.pending.shed, s.players[1].hand.length], [1, true, 3]);
  assert.deepEqual(view(s, 1).pending, { me: true, shed: true, card: null, strike: null });
  assert.equal(act(s, 0, { type: 'shed', id: s.players[1].hand[0] }), 'nothing to discard');
  assert.equal(respond(s, 1, true), 'nothing to respond to');
  assert.equal(act(s, 1, { type: 'shed', id: s.deck[0] }), 'not in your hand');
  assert.equal(act(s, 1, { type: 'end' }), 'waiting for a response');
  const id = s.players[1].hand[2];
  const e = logged(s, () => assert.equal(act(s, 1, { type: 'shed', id }), null));
  assert.deepEqual(e.map((x) => [x.k, x.p, x.card]), [['discard', 1, s.cards[id]]]);
  assert.deepEqual([s.pending, s.phase, s.players[1].hand.length], [null, 'main', 2]);
});

test('a field Snipe fired at a player who must shed can end the shed prompt', () => {
  const s = table({ hands: { 1: ['heal', 'fireball'] }, fields: { 2: 'snipe' }, events: true });
  s.event = 'naturesgift';
  s.random = () => 0.5;
  endTurn(s);
  assert.equal(s.pending.shed, true);
  assert.equal(act(s, 2, { type: 'snipe', to: 1 }), null);
  assert.deepEqual([s.pending, s.phase, s.players[1].hand.length], [null, 'main', 2]);
});

test('Reckless draw: the cost first, then the pick, with its texts', () => {
  const s = table({ hands: { 0: ['reckless'] } });
  const heal = s.deck.shift();
  s.discard.push(heal);
  const e = logged(s, () => play(s, 0, 'reckless'));
  assert.deepEqual(keys(e), ['play', 'dmg']);
  assert.ok(!('by' in e[1]));
  assert.deepEqual([s.players[0].hp, asked(s), s.pending.pick], [9, 0, true]);
  assert.deepEqual(view(s, 0).pending, { me: true, pick: true, card: null, strike: null, from: 0 });
  assert.equal(act(s, 1, { type: 'pick', id: heal }), 'nothing to pick');
  assert.equal(act(s, 0, { type: 'pick', id: s.chain[0] }), 'pick a card from the discard pile');
  assert.equal(respond(s, 0, true), 'nothing to respond to');
  const f = logged(s, () => assert.equal(act(s, 0, { type: 'pick', id: heal }), null));
  assert.deepEqual(f.map((x) => [x.k, x.card]), [['reckless', s.cards[heal]]]);
  assert.deepEqual(s.players[0].hand, [heal]);
  assert.equal(top(s)[0], 'reckless');
});

test('field Snipe timing and checks', () => {
  const s = table({ n: 3, hands: { 0: ['snipe'], 1: ['heal'], 2: ['heal'] } });
  act(s, 0, { type: 'place', id: inHand(s, 0, 'snipe') });
  assert.equal(act(s, 0, { type: 'snipe', to: 1 }), 'a Snipe placed this turn fires from your next turn');
  endTurn(s);
  // Seat 1's turn: seat 0 may fire from the standby phase on, whenever.
  assert.equal(act(s, 0, { type: 'snipe', to: 2 }), null);
  assert.equal(s.acted, null, 'a free action');
  assert.equal(s.turn, 1);
  field(s, 0, 'snipe');
  s.phase = 'start';
  assert.equal(act(s, 0, { type: 'snipe', to: 1 }), 'Snipe can fire from the standby phase');
  s.phase = 'main';
  endTurn(s); endTurn(s);
  assert.equal(s.turn, 0);
  assert.equal(act(s, 0, { type: 'draw' }), null);
  const own = [
    ['pick an opponent with cards in hand', { to: 2 }],
    ['pick an opponent with cards in hand', { to: 0 }],
    ['pick an opponent with cards in hand', { to: 9 }],
    ['pick an opponent with cards in hand', {}],
  ];
  for (const [want, m] of own) assert.equal(act(s, 0, { type: 'snipe', ...m }), want);
  s.players[0].camo = true;
  assert.equal(act(s, 0, { type: 'snipe', to: 1 }), 'camouflaged players cannot attack');
  s.players[0].camo = false;
  s.players[1].camo = true;
  assert.equal(act(s, 0, { type: 'snipe', to: 1 }), 'pick an opponent with cards in hand');
  s.players[1].camo = false;
  give(s, 2, 'heal');
  s.taunt = 2; s.tauntBy = 2;
  assert.equal(act(s, 0, { type: 'snipe', to: 1 }), 'a Shout makes you target that player');
  s.taunt = null; s.tauntBy = null;
  s.phase = 'end';
  assert.equal(act(s, 0, { type: 'snipe', to: 1 }), 'Snipe fires in your main phase');
  s.phase = 'main';
  const e = logged(s, () => assert.equal(act(s, 0, { type: 'snipe', to: 1 }), null));
  assert.deepEqual(e.map((x) => [x.k, x.p, x.from, x.card]), [['sniped', 0, 1, 'heal']]);
  assert.deepEqual([s.acted, s.turn, s.phase], ['draw', 0, 'main']);
  assert.deepEqual(top(s, 2), ['heal', 'snipe']);
  checkCards(s);
});

test('on its owner\'s turn a field Snipe cannot fire while a prompt is open', () => {
  const s = table({ hands: { 0: ['reckless'], 1: ['heal'] }, fields: { 0: 'snipe' } });
  s.players[0].fieldTurns = 1;
  s.discard.push(s.deck.shift());
  play(s, 0, 'reckless');
  assert.equal(s.pending.pick, true);
  assert.equal(act(s, 0, { type: 'snipe', to: 1 }), 'Snipe fires in your main phase');
});
