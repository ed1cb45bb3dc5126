// Cancels and counters, which guard a hit may ask for, Mirror chains, each question as its seat sees it, the log and awards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { act, view } from '../../public/game/engine.js';
import { table, field, give, play, endTurn, logged, keys, top, checkCards, respond, asked } from './helper.js';

test('a cancelled card lies under its canceller even when a fired Snipe covers the pile meanwhile', () => {
  // Seat 2 fires at the caster while the caster decides the counter; the pile grows above the canceller.
  const s = table({ hands: { 0: ['fireball', 'snipe'], 1: ['heal'] }, fields: { 1: 'snipe', 2: 'snipe' }, random: () => 0 });
  play(s, 0, 'fireball', { to: 1 });
  respond(s, 1, true);
  assert.equal(s.pending.counter, true);
  assert.equal(act(s, 2, { type: 'snipe', to: 0 }), null);
  const e = logged(s, () => assert.equal(respond(s, 0, false), null));
  assert.deepEqual(e.map((x) => [x.k, x.p, x.card]), [['respond', 1, 'snipe'], ['countered', 0, 'fireball']]);
  assert.deepEqual(top(s, 4), ['fireball', 'snipe', 'snipe', 'snipe']);
  assert.equal(s.players[1].hp, 10);
  checkCards(s);
});

test('a caster whose hand Snipe was taken still counters with the field Snipe', () => {
  const s = table({ hands: { 0: ['fireball', 'snipe'] }, fields: { 0: 'snipe', 1: 'snipe', 2: 'snipe' }, random: () => 0 });
  play(s, 0, 'fireball', { to: 1 });
  respond(s, 1, true);
  assert.equal(s.pending.counter, true);
  act(s, 2, { type: 'snipe', to: 0 });
  assert.deepEqual(s.players[0].hand, []);
  assert.equal(respond(s, 0, true), null);
  assert.equal(s.players[0].field, null, 'the field Snipe paid for the counter');
  assert.deepEqual([asked(s), s.players[1].hp], [null, 9]);
  assert.deepEqual(s.log.filter((x) => x.k === 'respond').map((x) => [x.p, x.recounter]), [[1, undefined], [0, true]]);
  checkCards(s);
});

// Hits nobody aimed: which guard, if any, is offered to whom.
test('which guard a hit nobody aimed may ask for', () => {
  const cases = [
    // [name, set-up returning the state once the hit is due, seat asked or null, field, hand]
    ['Meteor\'s random hit on the caster: own Mirror not asked', () => {
      const s = table({ hands: { 0: ['meteor'] }, fields: { 0: 'mirror' }, random: () => 0 });
      play(s, 0, 'meteor', { to: 1 });
      return s;
    }, null],
    ['Meteor\'s random hit on the caster: own Barrier asked', () => {
      const s = table({ hands: { 0: ['meteor'] }, fields: { 0: 'barrier' }, random: () => 0 });
      play(s, 0, 'meteor', { to: 1 });
      return s;
    }, 0, true, false],
    ['a Javelin\'s second hit: no Mirror', () => {
      const s = table({ hands: { 0: ['javelin'] }, fields: { 1: 'mirror' } });
      play(s, 0, 'javelin', { to: 1 });
      respond(s, 1, false);
      endTurn(s); endTurn(s); endTurn(s);
      return s;
    }, null],
    ['Reckless draw\'s cost: no Mirror', () => {
      const s = table({ hands: { 0: ['reckless'] }, fields: { 0: 'mirror' } });
      s.discard.push(s.deck.shift());
      play(s, 0, 'reckless');
      return s;
    }, 0, undefined, undefined, 'pick'],
    ['sudden death: no Barrier', () => {
      const s = table({ fields: { 1: 'barrier' } });
      s.reshuffles = 2;
      endTurn(s);
      return s;
    }, null],
    ['a Cold snap sent back at a caster with a Freeze charm in hand', () => {
      const s = table({ hands: { 0: ['coldsnap', 'freezecharm'] }, fields: { 1: 'mirror' } });
      play(s, 0, 'coldsnap', { to: 1 });
      respond(s, 1, true);
      return s;
    }, 0, false, true],
    ['a Cold snap sent back at a caster with a field Freeze charm', () => {
      const s = table({ hands: { 0: ['coldsnap'] }, fields: { 0: 'freezecharm', 1: 'mirror' } });
      play(s, 0, 'coldsnap', { to: 1 });
      respond(s, 1, true);
      return s;
    }, 0, true, false],
    ['a Cold snap sent back at a caster with a Barrier and no charm', () => {
      const s = table({ hands: { 0: ['coldsnap', 'heal'] }, fields: { 0: 'barrier', 1: 'mirror' } });
      play(s, 0, 'coldsnap', { to: 1 });
      respond(s, 1, true);
      return s;
    }, null],
  ];
  for (const [name, build, who, f, h, kind] of cases) {
    const s = build();
    assert.equal(asked(s), who, name);
    if (who == null) continue;
    if (kind === 'pick') { assert.equal(s.pending.pick, true, name); continue; }
    assert.deepEqual([s.pending.can, s.pending.field, s.pending.hand], [true, f, h], name);
  }
});

test('a hit bounced by two Mirrors ends where it first fell, and each bounce is logged', () => {
  // Meteor's random hit falls on seat 2, whose Mirror sends it to the caster, whose own Mirror sends it back.
  const s = table({ hands: { 0: ['meteor'] }, fields: { 0: 'mirror', 2: 'mirror' }, random: () => 0.99 });
  play(s, 0, 'meteor', { to: 1 });
  assert.deepEqual([asked(s), s.pending.field], [2, true]);
  respond(s, 2, true);
  assert.deepEqual([asked(s), s.pending.field], [0, true]);
  const e = logged(s, () => respond(s, 0, true));
  assert.deepEqual(e.map((x) => [x.k, x.p, x.back, x.attack, x.by]), [['respond', 0, 2, 'meteor', undefined], ['dmg', 2, undefined, undefined, 0]]);
  assert.deepEqual(s.players.map((P) => P.hp), [10, 9, 9]);
  assert.equal(s.pending, null);
  checkCards(s);
});

test('Cold Wave doubles a freeze sent back by a Mirror', () => {
  const s = table({ hands: { 0: ['coldsnap'] }, fields: { 1: 'mirror' } });
  s.event = 'coldwave';
  play(s, 0, 'coldsnap', { to: 1 });
  const e = logged(s, () => respond(s, 1, true));
  assert.deepEqual(e.map((x) => [x.k, x.p, x.by]), [['respond', 1, undefined], ['freeze', 0, 1]]);
  assert.deepEqual([s.players[0].skip, s.players[1].skip], [2, 0]);
});

test('an open Freeze charm still opens the window for a Fireball, with nothing to answer', () => {
  const s = table({ hands: { 0: ['fireball'] } });
  field(s, 1, 'freezecharm', { charm: 1 });
  play(s, 0, 'fireball', { to: 1 });
  assert.deepEqual([asked(s), s.pending.can, s.pending.field, s.pending.hand], [1, false, false, false]);
  respond(s, 1, true);
  assert.deepEqual([s.players[1].hp, s.players[1].charm], [9, 1]);
});

test('only true and hand use a card: any other use is a pass, and hand never answers a cancel or counter', () => {
  for (const use of [false, undefined, null, 1, 'yes', 'field', {}]) {
    const s = table({ hands: { 0: ['fireball'] }, fields: { 1: 'barrier' } });
    play(s, 0, 'fireball', { to: 1 });
    const move = use === undefined ? { type: 'respond' } : { type: 'respond', use };
    assert.equal(act(s, 1, move), null, JSON.stringify(use));
    assert.deepEqual([s.pending, s.players[1].hp, s.players[1].field != null], [null, 9, true], JSON.stringify(use));
  }
  const s = table({ hands: { 0: ['fireball', 'snipe'], 1: ['freezecharm'] }, fields: { 1: 'snipe' } });
  play(s, 0, 'fireball', { to: 2 });
  let before = JSON.stringify(s);
  assert.equal(respond(s, 1, 'hand'), 'no Freeze charm in hand to use');
  assert.equal(JSON.stringify(s), before);
  respond(s, 1, true);
  before = JSON.stringify(s);
  assert.equal(respond(s, 0, 'hand'), 'no Freeze charm in hand to use');
  assert.equal(JSON.stringify(s), before);
  assert.equal(s.pending.counter, true);
});

// What each kind of question shows the seat asked: [name, set-up, seat asked, the view's pending].
test('each question as its seat sees it', () => {
  const rows = [
    ['an aimed card', () => {
      const s = table({ hands: { 0: ['iceblast'], 1: ['freezecharm'] }, fields: { 1: 'barrier' } });
      play(s, 0, 'iceblast', { to: 1 });
      return s;
    }, 1, { me: true, field: true, hand: true, can: true, card: 'iceblast', strike: null, to: 1, from: 0 }],
    ['a Javelin\'s second hit', () => {
      const s = table({ hands: { 0: ['javelin'] }, fields: { 1: 'barrier' } });
      play(s, 0, 'javelin', { to: 1 });
      respond(s, 1, false);
      endTurn(s); endTurn(s); endTurn(s);
      return s;
    }, 1, { me: true, field: true, hand: false, can: true, card: 'javelin', strike: null, to: 1, from: 0 }],
    ['an Ensnare', () => {
      const s = table({ hands: { 0: ['steal'], 1: ['ensnare'] }, fields: { 0: 'barrier' } });
      play(s, 0, 'steal', { to: 1, slot: 0 });
      return s;
    }, 0, { me: true, field: true, hand: false, can: true, card: null, strike: null, to: 0, from: 1 }],
    ['Reckless draw\'s cost', () => {
      const s = table({ hands: { 0: ['reckless'] }, fields: { 0: 'barrier' } });
      s.discard.push(s.deck.shift());
      play(s, 0, 'reckless');
      return s;
    }, 0, { me: true, field: true, hand: false, can: true, card: null, strike: null, to: 0 }],
    ['a Meteor Veil hit', () => {
      const s = table({ random: () => 0.5 });
      s.event = 'meteorveil';
      field(s, 1, 'barrier');
      endTurn(s);
      return s;
    }, 1, { me: true, field: true, hand: false, can: true, card: null, strike: null, to: 1 }],
    ['a Snipe aimed at the seat that may cancel it', () => {
      const s = table({ hands: { 0: ['snipe'], 1: ['heal'] }, fields: { 1: 'snipe' } });
      play(s, 0, 'snipe', { to: 1 });
      return s;
    }, 1, { me: true, nope: true, can: true, card: 'snipe', strike: 'heal', to: 1, from: 0 }],
  ];
  for (const [name, build, who, want] of rows) {
    const s = build();
    assert.equal(asked(s), who, name);
    assert.deepEqual(view(s, who).pending, want, name);
    for (let me = 0; me < s.players.length; me++) if (me !== who) assert.deepEqual(view(s, me).pending, { waiting: who }, name);
  }
});

test('a card drawn by Nature\'s Gift is seen by its drawer only', () => {
  const s = table({ hands: { 1: ['heal'] }, random: () => 0.5 });
  s.event = 'naturesgift';
  const e = logged(s, () => endTurn(s));
  const d = e.find((x) => x.k === 'draw');
  assert.deepEqual([d.p, d.only], [1, [1]]);
  const i = s.log.indexOf(d);
  assert.equal(view(s, 1).log[i].card, d.card);
  for (const me of [0, 2]) assert.deepEqual(view(s, me).log[i], { k: 'draw', p: 1, r: 2, only: [1] });
});

test('awards of a played three-player game: the first one out, then nobody ties', () => {
  const s = table({ hands: { 0: ['fireball'] } });
  s.players[1].hp = 1;
  s.players[2].hp = 1;
  play(s, 0, 'fireball', { to: 1 });
  assert.equal(view(s, 0).awards, null);
  endTurn(s);
  s.players[2].hand = [];
  give(s, 2, 'fireball');
  s.acted = null;
  play(s, 2, 'fireball', { to: 0 });
  endTurn(s);
  give(s, 0, 'fireball');
  s.acted = null;
  play(s, 0, 'fireball', { to: 2 });
  assert.equal(s.winner, 0);
  // Seat 0 dealt 2 (below the minimum), seat 2 dealt 1; seat 1 was out first.
  assert.deepEqual(view(s, 1).awards, [{ p: 1, id: 'firstOut', n: 1 }]);
  assert.deepEqual(keys(s.log.slice(-3)), ['dmg', 'out', 'win']);
});
