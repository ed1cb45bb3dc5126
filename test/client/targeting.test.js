// The targeting rules over real engine views: positions are built with the
// engine's own state and read through `view`, as the table gets them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { view, act } from '../../public/game/engine.js';
import { mine, cardKey, boundTo, targets, canSnipe, snipeTargets } from '../../public/client/targeting.js';
import { table, give, field, inHand } from '../engine/helper.js';

const seats = (list) => list.map((p) => p.i);

/** A 4-seat game in seat 0's main phase; `set(s)` shapes it further. Seat 0's view. */
function pos(opts = {}, set = () => {}, me = 0) {
  const s = table({ n: 4, ...opts });
  set(s);
  return { s, g: view(s, me) };
}

test('cardKey and mine read the own hand; a card no longer held gives undefined', () => {
  const { s, g } = pos({ hands: { 0: ['fireball', 'heal'] } });
  const id = inHand(s, 0, 'heal');
  assert.equal(mine(g).i, 0);
  assert.equal(cardKey(g, id), 'heal');
  assert.equal(cardKey(g, 9999), undefined);
  assert.equal(cardKey(g, null), undefined);
  assert.deepEqual(targets(g, cardKey(g, 9999)), []);
});

test('card 0 is a real card id', () => {
  const s = table({ n: 2 });
  // move card id 0 into seat 0's hand, wherever it is
  for (const list of [s.deck, ...s.players.map((P) => P.hand)]) {
    const at = list.indexOf(0);
    if (at >= 0) list.splice(at, 1);
  }
  s.players[0].hand.push(0);
  const g = view(s, 0);
  assert.equal(cardKey(g, 0), s.cards[0]);
});

test('targets: the rules per card, in seat order', () => {
  const rows = [
    // [what, opts, set, key, expected seats]
    ['Fireball: every other living rival', {}, () => {}, 'fireball', [1, 2, 3]],
    ['out players are never offered', {}, (s) => (s.players[2].out = true), 'fireball', [1, 3]],
    ['a camouflaged rival is hidden from aimed cards', {}, (s) => (s.players[1].camo = true), 'meteor', [2, 3]],
    ['Heal goes on anyone, oneself included', {}, () => {}, 'heal', [0, 1, 2, 3]],
    ['Heal skips a hidden rival', {}, (s) => (s.players[3].camo = true), 'heal', [0, 1, 2]],
    ['a hidden player may still heal themselves', {}, (s) => (s.players[0].camo = true), 'heal', [0, 1, 2, 3]],
    ['a hidden player may still shout on themselves', {}, (s) => (s.players[0].camo = true), 'shout', [0, 1, 2, 3]],
    ['Arrow rain: only rivals with a field card', { fields: { 2: 'barrier', 3: 'mirror' } }, () => {}, 'arrowrain', [2, 3]],
    ['Arrow rain with no field anywhere: nobody', {}, () => {}, 'arrowrain', []],
    ['Snipe from the hand: only rivals holding cards', { hands: { 1: ['fireball'] } }, () => {}, 'snipe', [1]],
    ['Steal: a hand or a field card', { hands: { 1: ['fireball'] }, fields: { 3: 'barrier' } }, () => {}, 'steal', [1, 3]],
    ['a card without aim offers nobody', {}, () => {}, 'secondwind', []],
    ['a defensive card offers nobody', {}, () => {}, 'barrier', []],
    ['an unknown key offers nobody', {}, () => {}, 'constructor', []],
    ['no key offers nobody', {}, () => {}, undefined, []],
  ];
  for (const [what, opts, set, key, want] of rows) {
    const { g } = pos(opts, set);
    assert.deepEqual(seats(targets(g, key)), want, what);
  }
});

test('Shout binding: a rival’s Shout narrows every aimed card, Heal and Shout; a teammate’s or one’s own does not', () => {
  const rows = [
    ['a rival is shouted at', null, 2, 'fireball', [2]],
    ['a rival is shouted at: Heal too', null, 2, 'heal', [2]],
    ['a rival is shouted at: Shout too', null, 2, 'shout', [2]],
    ['a Shout on oneself binds nothing', null, 0, 'fireball', [1, 2, 3]],
    ['a teammate’s Shout binds nothing', [0, 1, 0, 1], 2, 'heal', [0, 1, 2, 3]],
    ['a rival’s Shout in a team game binds', [0, 1, 0, 1], 1, 'fireball', [1]],
  ];
  for (const [what, teams, taunt, key, want] of rows) {
    const { g } = pos({ teams }, (s) => (s.taunt = taunt));
    assert.deepEqual(seats(targets(g, key)), want, what);
  }
});

test('boundTo: null for oneself, a teammate, no Shout, and a Shout on a player who is out', () => {
  const rows = [
    [null, null, () => {}, null],
    [null, 2, () => {}, 2],
    [null, 0, () => {}, null],
    [[0, 1, 0, 1], 2, () => {}, null],
    [null, 3, (s) => (s.players[3].out = true), null], // the view reports no taunt then
  ];
  for (const [teams, taunt, set, want] of rows) {
    const { g } = pos({ teams }, (s) => {
      s.taunt = taunt;
      set(s);
    });
    assert.equal(boundTo(g), want, `teams ${teams} taunt ${taunt}`);
  }
});

test('team games: teammates are never aimed at, but may be healed or shouted on', () => {
  const { g } = pos({ teams: [0, 1, 0, 1], hands: { 1: ['fireball'], 2: ['fireball'], 3: ['fireball'] } });
  assert.deepEqual(seats(targets(g, 'fireball')), [1, 3]);
  assert.deepEqual(seats(targets(g, 'heal')), [0, 1, 2, 3]);
  assert.deepEqual(seats(targets(g, 'shout')), [0, 1, 2, 3]);
  assert.deepEqual(seats(snipeTargets(g)), [1, 3]);
});

test('snipeTargets: living rivals in the open holding cards, within a Shout', () => {
  const hands = { 1: ['fireball'], 2: ['fireball'], 3: ['fireball'] };
  const rows = [
    ['all three hold a card', () => {}, [1, 2, 3]],
    ['an empty hand cannot be hit', (s) => (s.players[2].hand = []), [1, 3]],
    ['a hidden rival cannot be hit', (s) => (s.players[1].camo = true), [2, 3]],
    ['an out rival cannot be hit', (s) => (s.players[3].out = true), [1, 2]],
    ['a rival’s Shout binds the Snipe', (s) => (s.taunt = 3), [3]],
  ];
  for (const [what, set, want] of rows) {
    const { g } = pos({ hands }, set);
    assert.deepEqual(seats(snipeTargets(g)), want, what);
  }
});

test('canSnipe: own turn from the next turn on in the main phase; others’ turns from standby; never after a win or hidden', () => {
  // seat 0 owns a field Snipe; the view is seat 0's
  const rows = [
    ['own main phase, placed this turn', { turns: 0 }, () => {}, false],
    ['own main phase, stayed a turn', { turns: 1 }, () => {}, true],
    ['own turn, not the main phase', { turns: 1 }, (s) => (s.phase = 'end'), false],
    ['own turn with a prompt open', { turns: 1 }, (s) => (s.pending = { p: 1, o: { op: 'aim' } }), false],
    ['another seat’s start phase', { turns: 0 }, (s) => ((s.turn = 1), (s.phase = 'start')), false],
    ['another seat’s standby', { turns: 0 }, (s) => ((s.turn = 1), (s.phase = 'standby')), true],
    ['another seat’s main phase', { turns: 0 }, (s) => ((s.turn = 2), (s.phase = 'main')), true],
    ['the game has a winner', { turns: 1 }, (s) => (s.winner = 1), false],
    ['the owner is hidden', { turns: 1 }, (s) => (s.players[0].camo = true), false],
  ];
  for (const [what, fieldOpts, set, want] of rows) {
    const s = table({ n: 3 });
    field(s, 0, 'snipe', fieldOpts);
    set(s);
    const g = view(s, 0);
    assert.equal(canSnipe(g, mine(g)), want, what);
  }
});

test('a Snipe placed this turn fires from the owner’s next turn, as the engine agrees', () => {
  const s = table({ n: 2, hands: { 0: ['snipe'], 1: ['fireball'] } });
  assert.equal(act(s, 0, { type: 'place', id: inHand(s, 0, 'snipe') }), null);
  let g = view(s, 0);
  assert.equal(canSnipe(g, mine(g)), false, 'placed this turn');
  assert.equal(act(s, 0, { type: 'end' }), null);
  // seat 1's turn rests in its main phase: seat 0 may fire
  g = view(s, 0);
  assert.equal(g.turn, 1);
  assert.equal(g.phase, 'main');
  assert.equal(canSnipe(g, mine(g)), true);
  give(s, 1, 'fireball');
  g = view(s, 0);
  assert.deepEqual(seats(snipeTargets(g)), [1]);
});
