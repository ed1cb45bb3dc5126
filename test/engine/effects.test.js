import { test } from 'node:test';
import assert from 'node:assert/strict';
import { act, view } from '../../public/game/engine.js';
import { table, give, field, inHand, play, endTurn, logged, keys, top, checkCards, respond } from './helper.js';

const place = (s, p, k) => act(s, p, { type: 'place', id: inHand(s, p, k) });
const hp = (s) => s.players.map((P) => P.hp);

test('Cold Wave: no freeze of its own, two turns per freeze, a field charm still blocks', () => {
  const s = table({ hands: { 0: ['coldsnap', 'coldsnap'] }, fields: { 2: 'freezecharm' } });
  s.event = 'coldwave';
  const e = logged(s, () => { endTurn(s); endTurn(s); endTurn(s); });
  assert.ok(!keys(e).includes('eventHit') && !keys(e).includes('freeze'));
  s.acted = null;
  play(s, 0, 'coldsnap', { to: 1 });
  assert.equal(s.players[1].skip, 2);
  play(s, 0, 'coldsnap', { to: 2 });
  respond(s, 2, true);
  assert.equal(s.players[2].skip, 0);
  const t = table({ hands: { 0: ['coldsnap'] } });
  play(t, 0, 'coldsnap', { to: 1 });
  assert.equal(t.players[1].skip, 1);
});

test('Protection: two bonus points across hits, never a prompt, not against sudden death', () => {
  const s = table({ hands: { 1: ['protection'], 0: ['fireball', 'fireball'] } });
  s.turn = 1;
  const e = logged(s, () => place(s, 1, 'protection'));
  assert.deepEqual(keys(e), ['place', 'shieldUp']);
  assert.equal(view(s, 0).players[1].shield, 2);
  assert.deepEqual(view(s, 0).players[1].field, { key: 'protection', open: true });
  s.turn = 0;
  const a = logged(s, () => play(s, 0, 'fireball', { to: 1 }));
  assert.equal(s.pending, null);
  assert.deepEqual(a.map((x) => [x.k, x.card, x.spent]), [['play', 'fireball', undefined], ['respond', 'protection', false]]);
  assert.deepEqual([s.players[1].hp, view(s, 2).players[1].shield], [10, 1]);
  const b = logged(s, () => play(s, 0, 'fireball', { to: 1 }));
  assert.equal(b[1].spent, true);
  assert.deepEqual([s.players[1].hp, s.players[1].field, view(s, 2).players[1].shield], [10, null, 0]);

  const cases = [
    // [card, charm before, hp after, field kept, skip]
    ['spellstrike', 0, 10, false, 0],
    ['spellstrike', 1, 9, false, 0],
    ['iceblast', 0, 10, true, 1],
  ];
  for (const [card, charm, want, kept, skip] of cases) {
    const t = table({ hands: { 0: [card] } });
    field(t, 1, 'protection', { charm });
    play(t, 0, card, { to: 1 });
    if (t.pending) respond(t, 1, false);
    assert.deepEqual([t.players[1].hp, t.players[1].field != null, t.players[1].skip], [want, kept, skip], card);
  }
  const u = table();
  field(u, 1, 'protection');
  u.reshuffles = 2;
  endTurn(u);
  assert.deepEqual([u.players[1].hp, u.players[1].charm], [9, 0]);
});

test('Protection stolen fresh, broken when used, shot by Arrow rain, returned by Chrono Reversal', () => {
  const s = table({ hands: { 0: ['steal'] } });
  field(s, 1, 'protection');
  play(s, 0, 'steal', { to: 1, zone: 'field' });
  assert.equal(s.pending, null);
  assert.equal(view(s, 2).players[1].shield, 0);
  const e = s.log.at(-1);
  assert.deepEqual([e.k, e.only], ['steal', [0, 1]]);
  s.acted = null;
  assert.equal(place(s, 0, 'protection'), null);
  assert.equal(view(s, 1).players[0].shield, 2);

  const t = table({ hands: { 0: ['steal'] } });
  field(t, 1, 'protection', { charm: 1 });
  play(t, 0, 'steal', { to: 1, zone: 'field' });
  assert.deepEqual([top(t, 2), t.players[0].hand], [['protection', 'steal'], []]);

  const u = table({ hands: { 0: ['arrowrain'] } });
  field(u, 1, 'protection');
  const a = logged(u, () => play(u, 0, 'arrowrain', { to: 1 }));
  assert.deepEqual(a.map((x) => [x.k, x.card]), [['play', 'arrowrain'], ['arrowrain', 'protection']]);
  assert.deepEqual(top(u, 2), ['protection', 'arrowrain']);

  const v = table({ hands: { 0: ['chrono'], 2: ['heal'] } });
  const fresh = field(v, 1, 'protection');
  const used = field(v, 2, 'protection', { charm: 1 });
  v.discard.push(v.deck.shift());
  const c = logged(v, () => play(v, 0, 'chrono'));
  assert.deepEqual(keys(c), ['play', 'chrono']);
  assert.ok(v.deck.includes(fresh) && v.deck.includes(used));
  assert.deepEqual(v.players.map((P) => [P.hand.length, P.field, P.charm]), [[0, null, 0], [0, null, 0], [0, null, 0]]);
  assert.deepEqual(top(v, 5), ['chrono'], 'the discard pile holds only the Chrono Reversal');
  checkCards(v);
});

test('Void Shield: no damage while up, freezes land, gone at the end of its owner\'s next turn', () => {
  const s = table({ hands: { 0: ['voidshield'], 1: ['spellstrike', 'iceblast'] } });
  const e = logged(s, () => place(s, 0, 'voidshield'));
  assert.deepEqual(keys(e), ['place', 'voidUp']);
  assert.equal(view(s, 1).players[0].void, true);
  assert.deepEqual(view(s, 1).players[0].field, { key: 'voidshield', open: true });
  endTurn(s);
  const a = logged(s, () => play(s, 1, 'spellstrike', { to: 0 }));
  assert.equal(s.pending, null);
  assert.deepEqual(a.map((x) => [x.k, x.card]), [['play', 'spellstrike'], ['respond', 'voidshield']]);
  s.acted = null;
  play(s, 1, 'iceblast', { to: 0 });
  assert.deepEqual([s.players[0].hp, s.players[0].skip, s.cards[s.players[0].field]], [10, 1, 'voidshield']);
  s.players[0].skip = 0;
  endTurn(s); endTurn(s);
  assert.equal(s.turn, 0);
  assert.equal(view(s, 0).players[0].field.canDiscard, true, 'free from its owner\'s next turn');
  assert.equal(s.cards[s.players[0].field], 'voidshield');
  const b = logged(s, () => endTurn(s));
  assert.deepEqual(keys(b).slice(0, 2), ['voidDown', 'turn']);
  assert.deepEqual([s.players[0].field, top(s)[0]], [null, 'voidshield']);
});

test('Void Shield stops Meteor Veil but not Reckless draw\'s cost nor sudden death', () => {
  const s = table({ hands: { 0: ['reckless'] } });
  field(s, 0, 'voidshield');
  s.discard.push(s.deck.shift());
  play(s, 0, 'reckless');
  assert.equal(s.players[0].hp, 9);
  const t = table({ events: true });
  field(t, 1, 'voidshield');
  t.event = 'meteorveil';
  t.random = () => 0.5;
  const e = logged(t, () => endTurn(t));
  assert.deepEqual(keys(e), ['turn', 'eventHit', 'respond']);
  assert.equal(t.players[1].hp, 10);
  const u = table();
  field(u, 1, 'voidshield');
  u.reshuffles = 2;
  endTurn(u);
  assert.equal(u.players[1].hp, 9);
});

test('Ensnare: a Steal of it costs the thief 3 from the field, 1 from the hand', () => {
  const s = table({ hands: { 0: ['steal'] }, fields: { 1: 'ensnare' } });
  play(s, 0, 'steal', { to: 1, zone: 'field' });
  assert.deepEqual([s.pending.p, s.pending.can], [1, false]);
  const e = logged(s, () => respond(s, 1, false));
  assert.deepEqual(e.map((x) => [x.k, x.p, x.from, x.n, x.by]), [['ensnare', 0, 1, undefined, undefined], ['dmg', 0, undefined, 3, 1]]);
  assert.equal(s.players[0].hp, 7);
  const t = table({ hands: { 0: ['steal'], 1: ['ensnare', 'heal'] } });
  play(t, 0, 'steal', { to: 1, zone: 'hand', slot: 0 });
  assert.equal(t.players[0].hp, 9);
  assert.deepEqual(top(t, 2), ['ensnare', 'steal']);
  assert.deepEqual(t.players[0].hand, []);
});

test('Steal: slot picks the hand card; a missing slot or a bad one picks at random', () => {
  const s = table({ hands: { 0: ['steal'], 1: ['heal', 'fireball'] } });
  play(s, 0, 'steal', { to: 1, zone: 'hand', slot: 1 });
  assert.deepEqual(s.players[0].hand.map((id) => s.cards[id]), ['fireball']);
  assert.deepEqual(s.players[1].hand.map((id) => s.cards[id]), ['heal']);
  assert.equal(s.log.at(-1).card, 'fireball');
  const t = table({ hands: { 0: ['steal'], 1: ['heal', 'fireball'] }, random: () => 0 });
  play(t, 0, 'steal', { to: 1, slot: 7 });
  assert.deepEqual(t.players[0].hand.map((id) => t.cards[id]), ['heal']);
});

test('Lightning Javelin: a hit now, a spear, and a second hit at the caster\'s next turn', () => {
  const s = table({ hands: { 0: ['javelin'] } });
  play(s, 0, 'javelin', { to: 1 });
  assert.deepEqual([s.players[1].hp, view(s, 2).players[1].stuck], [9, 1]);
  endTurn(s); endTurn(s);
  assert.equal(s.players[1].hp, 9);
  const e = logged(s, () => endTurn(s));
  assert.deepEqual(e.map((x) => [x.k, x.p, x.from]), [['turn', 0, undefined], ['javelinStrike', 1, 0], ['dmg', 1, undefined]]);
  assert.deepEqual([s.players[1].hp, view(s, 2).players[1].stuck, e[2].by], [8, 0, 0]);
});

test('Javelin: it lands on a frozen caster\'s turn and when the caster is out', () => {
  const s = table({ hands: { 0: ['javelin'] } });
  play(s, 0, 'javelin', { to: 1 });
  s.players[0].skip = 1;
  endTurn(s); endTurn(s);
  const e = logged(s, () => endTurn(s));
  assert.deepEqual(keys(e), ['turn', 'javelinStrike', 'dmg', 'skip', 'turn']);
  assert.equal(s.players[1].hp, 8);

  const t = table({ n: 4, hands: { 1: ['javelin'] } });
  t.turn = 1;
  play(t, 1, 'javelin', { to: 2 });
  endTurn(t);
  t.players[1].out = true; t.players[1].hp = 0;
  endTurn(t); endTurn(t);
  assert.equal(t.turn, 0);
  const f = logged(t, () => endTurn(t));
  assert.deepEqual(f.map((x) => [x.k, x.p]), [['javelinStrike', 2], ['dmg', 2], ['turn', 2]]);
  assert.equal(t.players[2].hp, 5);
});

test('Javelin: no spear and no second hit when the speared player is out first', () => {
  const s = table({ hands: { 0: ['javelin'], 2: ['fireball'] }, n: 4 });
  play(s, 0, 'javelin', { to: 1 });
  s.players[1].hp = 1;
  endTurn(s); endTurn(s);
  play(s, 2, 'fireball', { to: 1 });
  assert.equal(s.players[1].out, true);
  assert.deepEqual(s.javelins, []);
  endTurn(s); endTurn(s);
  assert.ok(!s.log.some((e) => e.k === 'javelinStrike'));
});

test('Javelin: a Barrier stops one hit and may answer the second; a Mirror makes the caster take both', () => {
  const s = table({ hands: { 0: ['javelin'] }, fields: { 1: 'barrier' } });
  play(s, 0, 'javelin', { to: 1 });
  respond(s, 1, true);
  assert.deepEqual([s.players[1].hp, s.javelins.length], [10, 1]);
  field(s, 1, 'barrier');
  endTurn(s); endTurn(s); endTurn(s);
  assert.deepEqual([s.pending.p, s.pending.field, s.phase], [1, true, 'start']);
  respond(s, 1, true);
  assert.deepEqual([s.players[1].hp, s.phase], [10, 'main']);

  const t = table({ hands: { 0: ['javelin'] }, fields: { 1: 'mirror', 0: 'mirror' } });
  play(t, 0, 'javelin', { to: 1 });
  respond(t, 1, true);
  respond(t, 0, false);
  assert.deepEqual([t.players[0].hp, t.javelins], [9, [{ to: 0, caster: 0, card: t.javelins[0].card }]]);
  endTurn(t); endTurn(t);
  const e = logged(t, () => endTurn(t));
  assert.equal(t.pending, null, 'the caster\'s Mirror is not asked for the second hit');
  assert.deepEqual(e.map((x) => [x.k, x.p]), [['turn', 0], ['javelinStrike', 0], ['dmg', 0]]);
  assert.equal(t.players[0].hp, 8);
});

test('Javelin: two spears, two second hits, even through Camouflage', () => {
  const s = table({ hands: { 0: ['javelin', 'javelin'] } });
  play(s, 0, 'javelin', { to: 1 });
  s.acted = null;
  play(s, 0, 'javelin', { to: 1 });
  assert.equal(view(s, 1).players[1].stuck, 2);
  endTurn(s);
  s.players[1].camo = true;
  endTurn(s);
  s.players[1].camo = true;
  endTurn(s);
  assert.equal(s.players[1].hp, 6);
  assert.equal(s.log.filter((e) => e.k === 'javelinStrike').length, 2);
});

test('Heal: the caster even when camouflaged, any visible player, never above the maximum', () => {
  const s = table({ hands: { 0: ['heal', 'fireball', 'heal'] } });
  s.players[0].camo = true;
  s.players[0].hp = 5;
  assert.equal(play(s, 0, 'fireball', { to: 1 }), 'camouflaged players cannot attack');
  const e = logged(s, () => play(s, 0, 'heal', { to: 0 }));
  assert.deepEqual(e.map((x) => [x.k, x.p, x.hp, x.by]), [['play', 0, undefined, undefined], ['heal', 0, 6, 0]]);
  play(s, 0, 'heal', { to: 1 });
  assert.deepEqual([s.players[1].hp, s.log.at(-1).hp], [10, 10], 'full HP still logs');
  const t = table({ hands: { 0: ['blessing'] } });
  t.players[0].hp = 2;
  play(t, 0, 'blessing');
  assert.deepEqual([t.players[0].hp, t.log.at(-1).k, t.log.at(-1).by], [10, 'heal', 0]);
});

test('Meteor with no guards: two damage, one random hit', () => {
  const s = table({ hands: { 0: ['meteor'] }, random: () => 0.4 });
  const e = logged(s, () => play(s, 0, 'meteor', { to: 1 }));
  assert.deepEqual(e.map((x) => [x.k, x.p]), [['play', 0], ['dmg', 1], ['meteorRandom', 1], ['dmg', 1]]);
  assert.equal(s.players[1].hp, 8);
  assert.deepEqual(top(s), ['meteor']);
});

test('Snipe from the hand: the card under fire is shown to the target and lands under the Snipe', () => {
  const s = table({ hands: { 0: ['snipe'], 1: ['heal', 'fireball'] }, fields: { 1: 'barrier', 2: 'snipe' }, random: () => 0.9 });
  play(s, 0, 'snipe', { to: 1 });
  assert.equal(s.pending.p, 2);
  assert.equal(view(s, 2).pending.strike, null, 'a canceller does not see it');
  assert.deepEqual(view(s, 0).pending, { waiting: 2 });
  respond(s, 2, false);
  assert.equal(s.pending.p, 1);
  assert.equal(view(s, 1).pending.strike, 'fireball');
  assert.equal(view(s, 1).pending.card, 'snipe');
  respond(s, 1, false);
  assert.deepEqual(top(s, 2), ['fireball', 'snipe']);
  assert.deepEqual(s.players[1].hand.map((id) => s.cards[id]), ['heal']);
});

test('discard order: the destroyer lies on top', () => {
  const s = table({ hands: { 0: ['arrowrain'] }, fields: { 1: 'barrier' } });
  play(s, 0, 'arrowrain', { to: 1 });
  respond(s, 1, true);
  assert.deepEqual(top(s, 2), ['barrier', 'arrowrain']);
});

test('Ice blast answered by a hand Freeze charm: damage lands, freeze does not', () => {
  const s = table({ hands: { 0: ['iceblast'], 1: ['freezecharm'] } });
  play(s, 0, 'iceblast', { to: 1 });
  respond(s, 1, true);
  assert.deepEqual([s.players[1].hp, s.players[1].skip], [9, 0]);
  assert.deepEqual(top(s, 2), ['freezecharm', 'iceblast']);
});

test('Shout: takes hold only when it resolves, survives its caster\'s knock-out', () => {
  const s = table({ hands: { 0: ['shout'] }, fields: { 1: 'snipe' } });
  play(s, 0, 'shout', { to: 2 });
  respond(s, 1, true);
  assert.equal(view(s, 2).taunt, null);
  const t = table({ n: 4, hands: { 0: ['shout'] } });
  const e = logged(t, () => play(t, 0, 'shout', { to: 2 }));
  assert.deepEqual(e.map((x) => [x.k, x.p, x.from]), [['play', 0, undefined], ['taunt', 2, 0]]);
  endTurn(t);
  t.players[0].out = true; t.players[0].hp = 0;
  for (let i = 0; i < 6; i++) endTurn(t);
  assert.deepEqual([t.taunt, view(t, 1).taunt], [2, 2]);
  t.players[2].out = true;
  assert.equal(view(t, 1).taunt, null);
});

test('Second wind draws; Nature\'s Gift logs its player first', () => {
  const s = table({ hands: { 0: ['secondwind'] } });
  const e = logged(s, () => play(s, 0, 'secondwind'));
  assert.deepEqual(keys(e), ['play', 'draw']);
  assert.equal(s.players[0].hand.length, 1);
  const t = table({ events: true, random: () => 0 });
  t.event = 'naturesgift';
  const f = logged(t, () => endTurn(t));
  assert.deepEqual(f.map((x) => [x.k, x.p, x.event]), [['turn', 1, undefined], ['eventHit', 0, 'naturesgift'], ['draw', 0, undefined]]);
});

test('Meteor Veil: a sourceless hit a Barrier may stop and a Mirror may not', () => {
  const s = table({ events: true, random: () => 0 });
  s.event = 'meteorveil';
  field(s, 0, 'mirror');
  const e = logged(s, () => endTurn(s));
  assert.equal(s.pending, null);
  assert.deepEqual(e.map((x) => [x.k, x.p]), [['turn', 1], ['eventHit', 0], ['dmg', 0]]);
  assert.ok(!('by' in e[2]));
  const t = table({ events: true, random: () => 0 });
  t.event = 'meteorveil';
  field(t, 0, 'barrier');
  endTurn(t);
  assert.deepEqual([t.pending.p, t.pending.field], [0, true]);
  respond(t, 0, true);
  assert.deepEqual([t.players[0].hp, t.phase, t.turn], [10, 'main', 1]);
});

test('Moonfall passes over camouflaged players and lands on empty hands too', () => {
  const hit = new Set();
  for (let seed = 0; seed < 40; seed++) {
    const s = table({ events: true, hands: { 0: ['heal'] } });
    s.seed = seed;
    s.event = 'moonfall';
    s.players[2].camo = true; // seat 1's turn starts next, which leaves seat 2 hidden
    endTurn(s);
    for (const e of s.log) if (e.k === 'moonfall') hit.add(e.p);
  }
  assert.deepEqual([...hit].sort(), [0, 1]);
  const t = table({ events: true, random: () => 0.5 });
  t.event = 'moonfall';
  const e = logged(t, () => endTurn(t));
  assert.deepEqual(e.at(-1), { k: 'moonfall', p: 1, r: 2 });
});

test('Revelation: every draw public and the next card shown', () => {
  const s = table({ hands: { 0: [] } });
  s.event = 'revelation';
  const next = s.cards[s.deck.at(-1)];
  assert.equal(view(s, 1).deckTop, next);
  act(s, 0, { type: 'draw' });
  const e = s.log.at(-1);
  assert.deepEqual([e.k, e.card, 'only' in e], ['draw', next, false]);
  assert.equal(view(s, 2).log.at(-1).card, next);
  s.event = null;
  assert.equal(view(s, 1).deckTop, null);
});

test('entries at a change of turn come in their order', () => {
  // Seat 1 ends its turn: its Void Shield expires, knocked-out seat 2's spear in seat 1 lands as the
  // round turns, seat 0's Shout ends, then Meteor Veil and sudden death reach frozen seat 0 before its skip.
  const s = table({ n: 3, hands: { 2: ['javelin'] }, events: true });
  s.eventAt = { 3: 'meteorveil' };
  s.turn = 2;
  s.acted = null;
  play(s, 2, 'javelin', { to: 1 });
  s.players[2].out = true; s.players[2].hp = 0;
  s.turn = 1;
  field(s, 1, 'voidshield', { charm: 1 });
  s.taunt = 1; s.tauntBy = 0;
  s.reshuffles = 2;
  s.random = () => 0;
  s.players[0].skip = 1;
  const e = logged(s, () => endTurn(s));
  assert.deepEqual(keys(e), ['voidDown', 'event', 'javelinStrike', 'dmg', 'tauntEnd', 'turn', 'eventHit', 'dmg', 'dmg', 'skip', 'turn', 'eventHit', 'dmg', 'dmg']);
});
