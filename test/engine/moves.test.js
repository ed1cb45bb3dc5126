import { test } from 'node:test';
import assert from 'node:assert/strict';
import { act, newGame, tauntFor } from '../../public/game/engine.js';
import { table, give, field, inHand, play, endTurn, logged, keys, top, checkCards } from './helper.js';

const snap = (s) => JSON.stringify(s);

// Each row: a position, a seat, a move and the text it must get; the state must not change.
test('dispatcher and own-turn moves refuse with their texts and change nothing', () => {
  const rows = [
    ['bad move', (s) => [0, 'nonsense']],
    ['bad move', (s) => [0, null]],
    ['bad move', (s) => [0, 42]],
    ['bad move', (s) => [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: 'constructor' }]],
    ['bad move', (s) => [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: '__proto__' }]],
    ['bad move', (s) => [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: 1.5 }]],
    ['bad move', (s) => [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: {} }]],
    ['bad move', (s) => [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: [1] }]],
    ['bad move', (s) => [0, { type: 'play', id: 'constructor', to: 1 }]],
    ['bad move', (s) => [0, { type: 'play', id: NaN, to: 1 }]],
    ['bad move', (s) => [0, { type: 'play', id: inHand(s, 0, 'steal'), to: 1, slot: '0' }]],
    ['bad move', (s) => [7, { type: 'draw', id: 0.5 }]],
    ['not in the game', (s) => [7, { type: 'draw' }]],
    ['not in the game', (s) => [-1, { type: 'draw' }]],
    ['not in the game', (s) => ['0', { type: 'draw' }]],
    ['not in the game', (s) => { s.players[2].out = true; return [2, { type: 'respond' }]; }],
    ['not your turn', (s) => [1, { type: 'draw' }]],
    ['not your turn', (s) => [1, { type: 'constructor' }]],
    ['unknown action', (s) => [0, { type: 'constructor' }]],
    ['unknown action', (s) => [0, { type: 'toString' }]],
    ['unknown action', (s) => [0, { type: ['draw'] }]],
    ['unknown action', (s) => [0, Object.create({ type: 'draw' })]],
    ['unknown action', (s) => [0, []]],
    ['pick an opponent', (s) => [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: 99 }]],
    ['pick an opponent', (s) => [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: -1 }]],
    ['pick an opponent', (s) => [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: 2 ** 53 }]],
    ['pick an opponent', (s) => [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: 0 }]],
    ['pick an opponent', (s) => [0, { type: 'play', id: inHand(s, 0, 'fireball') }]],
    ['pick an opponent', (s) => { s.players[1].out = true; return [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: 1 }]; }],
    ['not in your hand', (s) => [0, { type: 'play', id: 1e300, to: 1 }]],
    ['not in your hand', (s) => [0, { type: 'play', to: 1 }]],
    ['not in your hand', (s) => [0, { type: 'play', id: s.deck[0], to: 1 }]],
    ['not in your hand', (s) => [0, { type: 'place', id: s.deck[0] }]],
    ['this card cannot go on the field', (s) => [0, { type: 'place', id: inHand(s, 0, 'fireball') }]],
    ['field already has a card', (s) => { field(s, 0, 'barrier'); return [0, { type: 'place', id: give(s, 0, 'mirror') }]; }],
    ['not your card', (s) => [0, { type: 'discard', id: s.deck[0] }]],
    ['not your card', (s) => [0, { type: 'discard' }]],
    ['a field card can be discarded after 2 of your turns', (s) => [0, { type: 'discard', id: field(s, 0, 'barrier', { turns: 1 }) }]],
    ['already acted this turn', (s) => { s.acted = 'use'; return [0, { type: 'draw' }]; }],
    ['hand full: play or discard first', (s) => [0, { type: 'draw' }]],
    ['defensive cards go on the field', (s) => [0, { type: 'play', id: give(s, 0, 'barrier'), to: 1 }]],
    ['first round: draw only', (s) => { s.round = 1; return [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: 1 }]; }],
    ['you drew this turn', (s) => { s.acted = 'draw'; return [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: 1 }]; }],
    ['camouflaged players cannot attack', (s) => { s.players[0].camo = true; return [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: 1 }]; }],
    ['a Shout makes you target that player', (s) => { s.taunt = 2; s.tauntBy = 2; return [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: 1 }]; }],
    ['a Shout makes you target that player', (s) => { s.taunt = 2; s.tauntBy = 1; return [0, { type: 'play', id: give(s, 0, 'heal'), to: 0 }]; }],
    ['that player is camouflaged', (s) => { s.players[1].camo = true; return [0, { type: 'play', id: inHand(s, 0, 'fireball'), to: 1 }]; }],
    ['they have no field card', (s) => [0, { type: 'play', id: give(s, 0, 'arrowrain'), to: 1 }]],
    ['they have no cards in hand', (s) => [0, { type: 'play', id: give(s, 0, 'snipe'), to: 2 }]],
    ['nothing to steal there', (s) => [0, { type: 'play', id: inHand(s, 0, 'steal'), to: 1, zone: 'field' }]],
    ['nothing to steal there', (s) => [0, { type: 'play', id: inHand(s, 0, 'steal'), to: 2 }]],
    ['nothing to steal there', (s) => [0, { type: 'play', id: inHand(s, 0, 'steal'), to: 2, zone: 'constructor' }]],
    ['pick a player to heal', (s) => [0, { type: 'play', id: give(s, 0, 'heal'), to: 9 }]],
    ['pick a player to heal', (s) => [0, { type: 'play', id: give(s, 0, 'heal') }]],
    ['pick a player to heal', (s) => { s.players[1].camo = true; return [0, { type: 'play', id: give(s, 0, 'heal'), to: 1 }]; }],
    ['pick a player to shout at', (s) => { s.players[2].out = true; return [0, { type: 'play', id: give(s, 0, 'shout'), to: 2 }]; }],
    ['the discard pile is empty', (s) => [0, { type: 'play', id: give(s, 0, 'reckless') }]],
    ['waiting for a response', (s) => { s.pending = { p: 1, o: { op: 'shed' }, shed: true }; return [0, { type: 'end' }]; }],
    ['nothing to respond to', (s) => [0, { type: 'respond', use: true }]],
    ['nothing to pick', (s) => [0, { type: 'pick', id: 0 }]],
    ['nothing to discard', (s) => [0, { type: 'shed', id: inHand(s, 0, 'fireball') }]],
    ['no Snipe on your field', (s) => [1, { type: 'snipe', to: 0 }]],
  ];
  for (const [want, setup] of rows) {
    const s = table({ hands: { 0: ['fireball', 'steal'], 1: ['heal'] } });
    const [pid, move] = setup(s);
    const before = snap(s);
    assert.equal(act(s, pid, move), want, `${JSON.stringify(move)} by ${pid}`);
    assert.equal(snap(s), before, `state changed by ${JSON.stringify(move)}`);
  }
});

test('a winner ends every move', () => {
  const s = table({ n: 2, hands: { 0: ['fireball'] } });
  s.players[1].hp = 1;
  assert.equal(play(s, 0, 'fireball', { to: 1 }), null);
  assert.equal(s.winner, 0);
  for (const [p, m] of [[0, { type: 'end' }], [1, { type: 'respond' }], [0, 'nonsense']]) assert.equal(act(s, p, m), 'game over');
});

test('round 1 draws only; after drawing, playing is refused', () => {
  const s = newGame({ names: ['A', 'B', 'C'], seed: 2 });
  const id = s.deck[s.deck.length - 1];
  assert.equal(act(s, 0, { type: 'draw' }), null);
  assert.deepEqual(s.players[0].hand, [id]);
  assert.equal(s.log.at(-1).k, 'draw');
  assert.deepEqual(s.log.at(-1).only, [0]);
  assert.equal(act(s, 0, { type: 'draw' }), 'already acted this turn');
  const t = table({ hands: { 0: ['fireball'] } });
  t.round = 1;
  assert.equal(play(t, 0, 'fireball', { to: 1 }), 'first round: draw only');
  t.round = 2;
  act(t, 0, { type: 'draw' });
  assert.equal(play(t, 0, 'fireball', { to: 1 }), 'you drew this turn');
});

test('a play logs its target as sent, or null for cards without one', () => {
  for (const [k, move, to] of [['fireball', { to: 1 }, 1], ['heal', { to: 0 }, 0], ['camouflage', { to: 2 }, null], ['secondwind', { to: 1 }, null],
    ['blessing', {}, null], ['chrono', { to: 1 }, null]]) {
    const s = table({ hands: { 0: [k] } });
    const e = logged(s, () => assert.equal(play(s, 0, k, move), null)).find((x) => x.k === 'play');
    assert.equal(e.to, to, k);
    assert.equal(e.card, k);
    assert.ok(!('forced' in e));
  }
  const s = table({ hands: { 0: ['reckless'] } });
  s.discard.push(s.deck.shift());
  const e = logged(s, () => play(s, 0, 'reckless', { to: 1 })).find((x) => x.k === 'play');
  assert.equal(e.to, null);
});

test('turns: end passes to the next seat; seat 0 starts every round', () => {
  const s = table({ n: 3 });
  const turns = [];
  for (let i = 0; i < 6; i++) {
    const e = logged(s, () => endTurn(s));
    turns.push([s.turn, s.round, s.phase, s.acted]);
    assert.deepEqual(keys(e).slice(-1), ['turn']);
  }
  assert.deepEqual(turns, [[1, 2, 'main', null], [2, 2, 'main', null], [0, 3, 'main', null], [1, 3, 'main', null], [2, 3, 'main', null], [0, 4, 'main', null]]);
});

test('events: none before round 3, a new one every third round, shown before the first turn entry', () => {
  const s = newGame({ names: ['A', 'B'], seed: 5 });
  // Events that do nothing at standby, so only the schedule is at work.
  s.events = ['null', 'coldwave', 'revelation', 'null', 'null', 'null', 'coldwave', 'null', 'revelation', 'null'];
  const byRound = {};
  for (let i = 0; i < 40; i++) {
    for (const e of logged(s, () => endTurn(s))) if (e.k === 'event') byRound[e.r] = e.event;
  }
  const rounds = Object.keys(byRound).map(Number);
  assert.deepEqual(rounds, [3, 6, 9, 12, 15, 18, 21]);
  assert.deepEqual(Object.values(byRound), ['null', 'revelation', 'null', 'coldwave', 'null', 'null', 'null']);
  const i = s.log.findIndex((e) => e.k === 'event');
  assert.deepEqual([s.log[i + 1].k, s.log[i + 1].p, s.log[i + 1].round], ['turn', 0, 3]);
});

test('the event deck is rebuilt from used events every ten', () => {
  const s = table({ n: 2, events: true });
  const seen = [];
  for (let i = 0; i < 80 && seen.length < 12; i++) {
    s.players.forEach((P) => { P.hp = P.maxHp; P.hand.length && s.discard.push(...P.hand.splice(0)); });
    for (const e of logged(s, () => endTurn(s))) if (e.k === 'event') seen.push(e.event);
    while (s.pending) act(s, s.pending.p, s.pending.shed ? { type: 'shed', id: s.players[s.pending.p].hand[0] } : { type: 'respond' });
  }
  assert.equal(seen.length, 12);
  assert.deepEqual([...seen.slice(0, 10)].sort(), ['coldwave', 'meteorveil', 'moonfall', 'naturesgift', 'null', 'null', 'null', 'null', 'null', 'revelation']);
  assert.equal(s.events.length + s.eventsUsed.length + 1, 10);
});

test('the tutorial hooks: eventAt replaces the schedule, holdAt holds at standby until resume', async () => {
  const { resume } = await import('../../public/game/engine.js');
  const s = table({ n: 2 });
  s.eventAt = { 3: 'meteorveil', 4: 'null' };
  s.holdAt = { round: 3, turn: 1 };
  s.random = () => 0.99;
  endTurn(s); endTurn(s);
  assert.equal(s.event, 'meteorveil');
  endTurn(s);
  assert.equal(s.held, true);
  assert.equal(s.turn, 1);
  assert.equal(s.phase, 'start');
  assert.equal(s.log.at(-1).k, 'turn');
  const e = logged(s, () => resume(s));
  assert.deepEqual(keys(e), ['eventHit', 'dmg']);
  assert.equal(s.phase, 'main');
  assert.equal(e[0].p, 1);
  assert.equal(s.players[1].hp, 13, 'hit at seat 0 standby and again at its own');
  endTurn(s); endTurn(s);
  assert.equal(s.event, 'null');
});

test('the automatic move: draws with a short hand, and places a drawn field card', () => {
  const s = table({ n: 3 });
  s.deck.push(s.deck.splice(s.deck.findIndex((id) => s.cards[id] === 'barrier'), 1)[0]);
  const e = logged(s, () => act(s, 0, { type: 'end' }));
  assert.deepEqual(keys(e), ['draw', 'place', 'turn']);
  assert.equal(s.cards[s.players[0].field], 'barrier');
  assert.deepEqual(s.players[0].hand, []);
});

test('the automatic move with a full hand plays a random card at a random fitting rival, forced', () => {
  const s = table({ n: 3, hands: { 0: ['fireball', 'fireball'] }, random: () => 0.99 });
  const e = logged(s, () => act(s, 0, { type: 'end' }));
  assert.deepEqual(keys(e), ['play', 'dmg', 'turn']);
  assert.deepEqual([e[0].card, e[0].to, e[0].forced], ['fireball', 2, true]);
  // A Snipe with nobody holding cards cannot be played: it is discarded.
  const t = table({ n: 3, hands: { 0: ['snipe', 'snipe'] } });
  const f = logged(t, () => act(t, 0, { type: 'end' }));
  assert.deepEqual(keys(f), ['discard', 'turn']);
  // A defensive card goes on an empty field, or is discarded when the field is taken.
  const u = table({ n: 3, hands: { 0: ['barrier', 'mirror'] } });
  assert.deepEqual(keys(logged(u, () => act(u, 0, { type: 'end' }))), ['place', 'turn']);
  const v = table({ n: 3, hands: { 0: ['barrier', 'mirror'] }, fields: { 0: 'ensnare' } });
  assert.deepEqual(keys(logged(v, () => act(v, 0, { type: 'end' }))), ['discard', 'turn']);
  // Heal at the bound seat under a Shout.
  const w = table({ n: 3, hands: { 0: ['heal', 'heal'] } });
  w.taunt = 2; w.tauntBy = 2;
  const h = logged(w, () => act(w, 0, { type: 'end' }));
  assert.deepEqual([h[0].k, h[0].to, h[1].k, h[1].p], ['play', 2, 'heal', 2]);
  checkCards(w);
});

test('field discard timing: two own main phases, a lost turn does not count', () => {
  const s = table({ n: 2, hands: { 0: ['barrier'] } });
  const id = inHand(s, 0, 'barrier');
  assert.equal(act(s, 0, { type: 'place', id }), null);
  assert.equal(act(s, 0, { type: 'discard', id }), 'a field card can be discarded after 2 of your turns');
  endTurn(s); endTurn(s);
  assert.equal(act(s, 0, { type: 'discard', id }), 'a field card can be discarded after 2 of your turns');
  s.players[0].skip = 1;
  endTurn(s); endTurn(s);
  assert.equal(s.turn, 1, 'the frozen turn passed');
  endTurn(s);
  assert.equal(s.players[0].fieldTurns, 2);
  const e = logged(s, () => assert.equal(act(s, 0, { type: 'discard', id }), null));
  assert.deepEqual(e.map((x) => [x.k, x.card]), [['discard', 'barrier']]);
  assert.equal(s.players[0].field, null);
});

test('two freezes cost two whole turns', () => {
  const s = table({ n: 3, hands: { 0: ['coldsnap'], 1: [] } });
  s.players[1].skip = 1;
  play(s, 0, 'coldsnap', { to: 1 });
  assert.equal(s.players[1].skip, 2);
  endTurn(s);
  assert.equal(s.turn, 2);
  endTurn(s); endTurn(s);
  assert.equal(s.turn, 2);
  endTurn(s); endTurn(s);
  assert.equal(s.turn, 1);
  assert.equal(s.log.filter((e) => e.k === 'skip' && e.p === 1).length, 2);
});

test('Shout on oneself binds every rival until the shouter\'s next turn', () => {
  const s = table({ n: 3, hands: { 0: ['shout'], 1: ['fireball'], 2: ['fireball'] } });
  assert.equal(play(s, 0, 'shout', { to: 0 }), null);
  assert.deepEqual([s.taunt, s.tauntBy, tauntFor(s, 1), tauntFor(s, 0)], [0, 0, 0, null]);
  endTurn(s);
  assert.equal(play(s, 1, 'fireball', { to: 2 }), 'a Shout makes you target that player');
  assert.equal(play(s, 1, 'fireball', { to: 0 }), null);
  endTurn(s);
  endTurn(s);
  assert.equal(s.taunt, null);
  const i = s.log.findIndex((e) => e.k === 'tauntEnd');
  assert.deepEqual([s.log[i].p, s.log[i + 1].k, s.log[i + 1].p], [0, 'turn', 0]);
});

test('Shout on another player binds the caster too, until the caster\'s next turn', () => {
  const s = table({ n: 3, hands: { 0: ['shout', 'fireball'], 2: ['fireball'] } });
  assert.equal(play(s, 0, 'shout', { to: 1 }), null);
  assert.equal(play(s, 0, 'fireball', { to: 2 }), 'a Shout makes you target that player');
  endTurn(s); endTurn(s);
  assert.equal(play(s, 2, 'fireball', { to: 0 }), 'a Shout makes you target that player');
  endTurn(s);
  assert.equal(s.taunt, null);
});

test('sudden death: from two reshuffles each standby costs the player on turn 1 HP', () => {
  const s = table({ n: 3 });
  s.reshuffles = 2;
  const e = logged(s, () => endTurn(s));
  assert.deepEqual(keys(e), ['turn', 'dmg']);
  assert.deepEqual([e[1].p, e[1].n, e[1].sudden, 'by' in e[1], e[1].hp], [1, 1, true, false, 9]);
  // Before the skip entry of a frozen player.
  s.players[2].skip = 1;
  assert.deepEqual(keys(logged(s, () => endTurn(s))), ['turn', 'dmg', 'skip', 'turn', 'dmg']);
});

test('knock-out on one\'s own turn: the card finishes and the turn passes on', () => {
  const s = table({ n: 3, hands: { 0: ['reckless', 'fireball'] } });
  s.discard.push(s.deck.shift());
  s.players[0].hp = 1;
  const e = logged(s, () => play(s, 0, 'reckless'));
  assert.deepEqual(keys(e), ['play', 'dmg', 'out', 'turn']);
  assert.equal(s.turn, 1);
  assert.deepEqual([s.players[0].hp, s.players[0].hand, s.players[0].out], [0, [], true]);
  assert.equal(act(s, 0, { type: 'end' }), 'not in the game');
  checkCards(s);
  // Knocked-out seats are passed over.
  endTurn(s); endTurn(s);
  assert.equal(s.turn, 1);
});

test('win in free-for-all and in teams', () => {
  const s = table({ n: 3, hands: { 1: ['fireball'] }, fields: { 2: 'barrier' } });
  s.players[0].out = true; s.players[0].hp = 0;
  s.turn = 1;
  s.players[2].hp = 1;
  play(s, 1, 'fireball', { to: 2 });
  act(s, 2, { type: 'respond', use: false });
  assert.equal(s.winner, 1);
  assert.deepEqual(s.log.slice(-3).map((e) => e.k), ['dmg', 'out', 'win']);
  assert.equal(s.log.at(-1).p, 1);
  assert.ok(!('team' in s.log.at(-1)));
  assert.equal(s.winTeam, null);
  assert.equal(s.pending, null);
  assert.deepEqual(s.queue, []);

  const t = table({ n: 4, teams: [0, 0, 1, 1], hands: { 0: ['fireball', 'fireball'] } });
  assert.equal(play(t, 0, 'fireball', { to: 1 }), 'pick an opponent', 'a teammate is no target');
  t.players[2].hp = 1;
  t.players[3].hp = 1;
  play(t, 0, 'fireball', { to: 3 });
  assert.equal(t.winner, null);
  t.acted = 'use';
  give(t, 0, 'fireball');
  play(t, 0, 'fireball', { to: 2 });
  assert.deepEqual([t.winner, t.winTeam, t.log.at(-1).k, t.log.at(-1).team], [0, 0, 'win', 0]);
});

test('team win goes to the lowest surviving seat of the winning team', () => {
  const t = table({ n: 4, teams: [1, 0, 1, 0], hands: { 2: ['fireball'] } });
  t.turn = 2;
  t.players[0].out = true; t.players[0].hp = 0;
  t.players[3].out = true; t.players[3].hp = 0;
  t.players[1].hp = 1;
  play(t, 2, 'fireball', { to: 1 });
  assert.deepEqual([t.winner, t.winTeam], [2, 1]);
});
