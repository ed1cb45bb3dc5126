import { test } from 'node:test';
import assert from 'node:assert/strict';
import { act, view, newGame } from '../../public/game/engine.js';
import { STYLES, BOT_NAMES, GUARD, DISRUPT, botAction, botSnipe } from '../../public/game/bot.js';
import { playGame, lcg } from '../../public/game/sim.js';
import { table, give, giveAs, endTurns } from '../../public/game/position.js';

const always = x => () => x;
const mute = s => { s.events = s.events.map(() => 'null'); };

test('tables', () => {
  assert.deepEqual(STYLES, ['brute', 'turtle', 'tarn', 'nomercy']);
  assert.equal(BOT_NAMES.length, 8);
  assert.equal(BOT_NAMES[0], 'Varorad');
  assert.deepEqual(GUARD, { voidshield: 6, mirror: 5, protection: 5, barrier: 4, ensnare: 2, freezecharm: 2, snipe: 1 });
  assert.deepEqual(DISRUPT, ['steal', 'arrowrain', 'coldsnap', 'iceblast', 'snipe', 'reckless']);
});

function shedding(hand) {
  const s = table();
  for (const k of hand) give(s, 1, k);
  s.event = 'naturesgift';
  s.random = always(0.4); // seat 1 of 3
  endTurns(s);
  assert.equal(s.pending?.shed, true);
  return s;
}

test('shed: a Chrono Reversal or Ensnare first, else the first card', () => {
  for (const style of STYLES) {
    const s = shedding(['fireball', 'chrono']);
    const m = botAction(view(s, 1), style, always(0.5));
    assert.equal(m.type, 'shed');
    assert.equal(s.cards[m.id], 'chrono', style);
    assert.equal(act(s, 1, m), null);
  }
  const s = shedding(['heal', 'fireball']);
  const m = botAction(view(s, 1), 'brute', always(0.5));
  assert.equal(m.id, s.players[1].hand[0]);
});

test('pick: the first wanted card from the bottom of the pile, else the top', () => {
  const cases = [
    [['fireball', 'heal', 'barrier', 'spellstrike', 'meteor'], 'barrier'],
    [['fireball', 'heal', 'meteor'], 'meteor'],
  ];
  for (const [pile, want] of cases) {
    const s = table();
    for (const k of pile) {
      give(s, 2, k);
      s.discard.push(s.players[2].hand.pop());
    }
    play(s, 0, give(s, 0, 'reckless'));
    assert.equal(s.pending?.pick, true);
    const m = botAction(view(s, 0), 'tarn', always(0.5));
    assert.equal(s.cards[m.id], want);
    assert.equal(act(s, 0, m), null);
  }
});

function play(s, p, id, to, extra) {
  assert.equal(act(s, p, { type: 'play', id, to, ...extra }), null);
}

test('a question with can false is always passed', () => {
  for (const style of STYLES) {
    const s = table();
    give(s, 1, 'fireball');
    play(s, 0, give(s, 0, 'coldsnap'), 1);
    assert.equal(s.pending.can, false);
    assert.deepEqual(botAction(view(s, 1), style, always(0)), { type: 'respond', use: false });
  }
});

test('an answer with can true is used; tarn only with chance 0.7', () => {
  const at = (style, r) => {
    const s = table();
    give(s, 1, 'barrier', 'field');
    play(s, 0, give(s, 0, 'fireball'), 1);
    return botAction(view(s, 1), style, always(r)).use;
  };
  for (const style of ['brute', 'turtle', 'nomercy']) assert.equal(at(style, 0.99), true);
  assert.equal(at('tarn', 0.69), true);
  assert.equal(at('tarn', 0.7), false);
});

test('a Freeze charm sniped away while the question is open: the bot passes', () => {
  const s = table();
  give(s, 2, 'snipe', 'field');
  give(s, 1, 'freezecharm');
  play(s, 0, give(s, 0, 'coldsnap'), 1);
  assert.equal(act(s, 2, { type: 'respond', use: false }), null);
  assert.deepEqual(botAction(view(s, 1), 'turtle', always(0.5)), { type: 'respond', use: true });
  assert.equal(act(s, 2, { type: 'snipe', to: 1 }), null);
  assert.equal(s.players[1].hand.length, 0);
  for (const style of STYLES) {
    assert.deepEqual(botAction(view(s, 1), style, always(0)), { type: 'respond', use: false }, style);
  }
  assert.equal(act(s, 1, botAction(view(s, 1), 'turtle', always(0))), null);
  assert.equal(s.players[1].skip, 1);
});

test('a counter whose Snipe was sniped away: the bot passes', () => {
  const s = table();
  give(s, 1, 'snipe', 'field');
  give(s, 2, 'snipe', 'field');
  const fb = give(s, 0, 'fireball');
  giveAs(s, 0, 'snipe');
  play(s, 0, fb, 2);
  assert.equal(act(s, 1, { type: 'respond', use: true }), null);
  assert.equal(s.pending.counter, true);
  assert.equal(botAction(view(s, 0), 'brute', always(0)).use, true);
  assert.equal(act(s, 2, { type: 'snipe', to: 0 }), null);
  const m = botAction(view(s, 0), 'brute', always(0));
  assert.deepEqual(m, { type: 'respond', use: false });
  assert.equal(act(s, 0, m), null);
  assert.equal(s.players[2].hp, 10);
});

test('cancel decision', () => {
  const ask = (style, card, to, r, setup = () => {}) => {
    const s = table({ n: 4 });
    give(s, 1, 'snipe', 'field');
    setup(s);
    play(s, 0, give(s, 0, card), to);
    assert.equal(s.pending.nope, true);
    return botAction(view(s, 1), style, always(r)).use;
  };
  // Aimed at itself: always, whatever the chance.
  for (const style of ['brute', 'turtle', 'tarn']) assert.equal(ask(style, 'steal', 1, 0.99, s => give(s, 1, 'heal')), true);
  assert.equal(ask('brute', 'fireball', 2, 0.14), true);
  assert.equal(ask('brute', 'fireball', 2, 0.15), false);
  assert.equal(ask('turtle', 'fireball', 2, 0.16), false);
  assert.equal(ask('tarn', 'fireball', 2, 0.39), true);
  assert.equal(ask('tarn', 'fireball', 2, 0.41), false);
  // No Mercy: only damage, Steal or Arrow rain at itself, or a rival's Blessing.
  assert.equal(ask('nomercy', 'fireball', 1, 0), true);
  assert.equal(ask('nomercy', 'arrowrain', 1, 0), true);
  assert.equal(ask('nomercy', 'coldsnap', 1, 0), false);
  assert.equal(ask('nomercy', 'fireball', 2, 0), false);
  assert.equal(ask('nomercy', 'blessing', undefined, 0.99, s => { s.players[0].hp = 3; }), true);
  assert.equal(ask('nomercy', 'heal', 0, 0, s => { s.players[0].hp = 3; }), false);
});

test('No Mercy cancels a card aimed at a teammate', () => {
  const s = newGame({ names: ['A', 'B', 'C', 'D'], seed: 3, teams: [0, 0, 1, 1] });
  while (s.round < 2) { s.acted = 'draw'; act(s, s.turn, { type: 'end' }); }
  give(s, 3, 'snipe', 'field');
  // Seat 0 (team 0) aims at seat 2; seat 3 is seat 2's teammate.
  play(s, 0, give(s, 0, 'spellstrike'), 2);
  assert.equal(s.pending.p, 3);
  assert.equal(botAction(view(s, 3), 'nomercy', always(0.99)).use, true);
});

test('placing: brute never places a Snipe, turtle its best guard, tarn the first', () => {
  const placeFor = (style, hand) => {
    const s = table();
    for (const k of hand) give(s, 0, k);
    const m = botAction(view(s, 0), style, always(0.99));
    return m.type === 'place' ? s.cards[m.id] : m.type;
  };
  assert.notEqual(placeFor('brute', ['snipe', 'fireball']), 'snipe');
  assert.equal(placeFor('turtle', ['snipe', 'fireball']), 'snipe');
  assert.equal(placeFor('turtle', ['ensnare', 'mirror']), 'mirror');
  assert.equal(placeFor('nomercy', ['freezecharm', 'barrier']), 'barrier');
  assert.equal(placeFor('tarn', ['ensnare', 'mirror']), 'ensnare');
  assert.equal(placeFor('brute', ['ensnare', 'mirror']), 'ensnare');
});

test('field swap: turtle drops a weak guard for a better one', () => {
  const s = table();
  mute(s);
  const en = give(s, 0, 'ensnare', 'field');
  s.players[0].fieldTurns = 2;
  give(s, 0, 'mirror');
  assert.deepEqual(botAction(view(s, 0), 'turtle', always(0.99)), { type: 'discard', id: en });
  assert.notEqual(botAction(view(s, 0), 'brute', always(0.99)).id, en, 'brute keeps its field card');
  assert.notEqual(botAction(view(s, 0), 'tarn', always(0.25)).id, en, 'tarn swaps with chance 0.25');
  assert.deepEqual(botAction(view(s, 0), 'tarn', always(0.2)), { type: 'discard', id: en });
});

test('a Shout leaves only plays at the bound seat', () => {
  for (const style of STYLES) {
    const free = new Set();
    for (let seed = 1; seed <= 20; seed++) {
      for (const taunt of [2, null]) {
        const s = table();
        give(s, 0, 'fireball');
        give(s, 0, 'steal');
        give(s, 1, 'heal');
        give(s, 2, 'heal');
        s.taunt = taunt;
        s.tauntBy = 1;
        const m = botAction(view(s, 0), style, lcg(seed));
        assert.equal(m.type, 'play', `${style} ${seed}`);
        if (taunt == null) free.add(m.to);
        else assert.equal(m.to, 2, `${style} ${seed}`);
        assert.equal(act(s, 0, m), null);
      }
    }
    // Unbound, the same positions aim at both seats.
    assert.deepEqual([...free].sort(), [1, 2], style);
  }
});

test('No Mercy fills its hand first unless it can finish someone', () => {
  const s = table();
  give(s, 0, 'fireball');
  assert.equal(botAction(view(s, 0), 'nomercy', always(0.5)).type, 'draw');
  s.players[2].hp = 1;
  assert.deepEqual(botAction(view(s, 0), 'nomercy', always(0.5)), { type: 'play', id: s.players[0].hand[0], to: 2 });
});

test('worst card: Chrono Reversal goes first; a guard that cannot go down is worth nothing', () => {
  const s = table();
  give(s, 0, 'chrono');
  give(s, 0, 'camouflage');
  assert.equal(s.cards[botAction(view(s, 0), 'brute', always(0.5)).id], 'chrono');
  const t = table();
  give(t, 0, 'barrier', 'field');
  give(t, 0, 'camouflage');
  give(t, 0, 'mirror');
  for (const style of ['brute', 'tarn']) {
    const m = botAction(view(t, 0), style, always(0.5));
    assert.deepEqual([m.type, t.cards[m.id]], ['discard', 'mirror'], style);
  }
  const m = botAction(view(t, 0), 'turtle', always(0.5));
  assert.deepEqual([m.type, t.cards[m.id]], ['discard', 'camouflage']);
});

test('round 1: draw, then end', () => {
  const s = newGame({ names: ['A', 'B'], seed: 1 });
  for (const style of STYLES) assert.deepEqual(botAction(view(s, 0), style, always(0.5)), { type: 'draw' });
  assert.equal(botAction(view(s, 1), 'brute', always(0.5)), null, 'not its turn');
  s.acted = 'draw';
  for (const style of STYLES) assert.deepEqual(botAction(view(s, 0), style, always(0.5)), { type: 'end' });
});

test('botSnipe: only with a field Snipe, on a rival\'s turn, at a visible player holding cards', () => {
  const s = table();
  give(s, 1, 'snipe', 'field');
  assert.equal(botSnipe(view(s, 1), 'tarn', always(0)), null, 'no cards in hand');
  give(s, 0, 'fireball');
  assert.deepEqual(botSnipe(view(s, 1), 'tarn', always(0.29)), { type: 'snipe', to: 0 });
  assert.equal(botSnipe(view(s, 1), 'tarn', always(0.3)), null);
  assert.equal(botSnipe(view(s, 1), 'brute', always(0.15)), null);
  assert.equal(botSnipe(view(s, 1), 'nomercy', always(0.09)).to, 0);
  assert.equal(botSnipe(view(s, 1), 'nomercy', always(0.1)), null, 'one card: 0.1');
  give(s, 0, 'heal');
  assert.equal(botSnipe(view(s, 1), 'nomercy', always(0.39)).to, 0, 'two cards: 0.4');
  assert.equal(botSnipe(view(s, 2), 'tarn', always(0)), null, 'no Snipe');
  s.taunt = 2;
  s.tauntBy = 2;
  assert.equal(botSnipe(view(s, 1), 'tarn', always(0)), null, 'bound to another seat');
  s.taunt = null;
  s.players[0].camo = true;
  assert.equal(botSnipe(view(s, 1), 'tarn', always(0)), null, 'camouflaged');
  s.players[0].camo = false;
  assert.equal(act(s, 1, botSnipe(view(s, 1), 'tarn', always(0))), null);
});

// Seat 0 on turn with a field Snipe ready to fire and seats 1 and 2 holding a card each.
function snipeReady() {
  const s = table();
  mute(s);
  give(s, 0, 'snipe', 'field');
  s.players[0].fieldTurns = 1;
  give(s, 1, 'heal');
  give(s, 2, 'heal');
  return s;
}

test('own-turn field Snipe fires at the foe holding most cards', () => {
  const s = snipeReady();
  give(s, 2, 'fireball');
  assert.deepEqual(botAction(view(s, 0), 'brute', always(0.1)), { type: 'snipe', to: 2 });
  assert.equal(act(s, 0, { type: 'snipe', to: 2 }), null);
});

test('property: every style plays 500 seeded games of every size to a finish, never refused', () => {
  for (const style of STYLES) {
    for (let n = 2; n <= 6; n++) {
      for (let k = 0; k < 500; k++) {
        const g = playGame(n, k * 104729 + n * 31 + 1, { styles: [style] });
        assert.ok(!g.stall, `${style} ${n}p seed ${k}: stall`);
        assert.deepEqual(g.errors, [], `${style} ${n}p seed ${k}`);
      }
    }
  }
});

test('property: mixed tables, as the balance run seats them', () => {
  for (let n = 2; n <= 6; n++) {
    for (let k = 0; k < 300; k++) {
      const g = playGame(n, k * 7919 + n);
      assert.ok(!g.stall);
      assert.deepEqual(g.errors, []);
    }
  }
});

// The move a bot makes in seat 0's main phase of round 2 with `hand`, after
// `setup`; rnd 0 takes the noise out and makes tarn aim at the leader.
function choice(style, hand, setup = () => {}, { n = 3, rnd = always(0) } = {}) {
  const s = table({ n });
  mute(s);
  for (const k of hand) (k === 'javelin' || k === 'shout' ? giveAs : give)(s, 0, k);
  setup(s);
  const m = botAction(view(s, 0), style, rnd);
  assert.equal(act(structuredClone({ ...s, random: null }), 0, m), null, `${style} ${hand}: the move is legal`);
  return m.type === 'play' ? [s.cards[m.id], m.to] : [m.type];
}

test('scored plays of brute, turtle and tarn', () => {
  const hp = (p, v) => s => { s.players[p].hp = v; };
  const cases = [
    // damage cards: aggression + 2 x damage, Spellstrike -3, Javelin +2, Meteor -8 at 1 HP
    ['turtle', ['spellstrike', 'fireball'], hp(2, 8), ['fireball', 1]],
    ['turtle', ['spellstrike', 'meteor'], () => {}, ['meteor']],
    ['turtle', ['meteor', 'spellstrike'], hp(0, 1), ['spellstrike']],
    ['brute', ['fireball', 'javelin'], () => {}, ['javelin']],
    // Cold snap aggression - 2 + flair; Steal and Arrow rain 5 + flair, Snipe 3 + flair (3 for tarn's DISRUPT)
    ['turtle', ['coldsnap', 'fireball'], () => {}, ['fireball']],
    ['tarn', ['fireball', 'coldsnap'], () => {}, ['fireball']],
    ['tarn', ['secondwind', 'steal'], s => give(s, 1, 'heal'), ['steal']],
    ['turtle', ['secondwind', 'steal'], s => give(s, 1, 'heal'), ['secondwind']],
    ['tarn', ['secondwind', 'snipe'], s => { give(s, 1, 'heal'); give(s, 0, 'barrier', 'field'); }, ['secondwind']],
    ['tarn', ['blessing', 'snipe'], s => { give(s, 1, 'heal'); give(s, 0, 'barrier', 'field'); }, ['snipe', 1]],
    // Heal on itself: lost x 4 (turtle), x 1 (brute), x 2 (tarn)
    ['turtle', ['fireball', 'heal'], hp(0, 8), ['heal', 0]],
    ['turtle', ['fireball', 'heal'], hp(0, 9), ['fireball']],
    ['brute', ['fireball', 'heal'], hp(0, 3), ['fireball']],
    ['tarn', ['fireball', 'heal'], hp(0, 5), ['heal', 0]],
    ['tarn', ['fireball', 'heal'], hp(0, 6), ['fireball']],
    // Blessing at 2 lost or more: lost x 3; Second wind 6
    ['turtle', ['secondwind', 'blessing'], hp(0, 7), ['blessing']],
    ['turtle', ['secondwind', 'blessing'], hp(0, 9), ['secondwind']],
    // Camouflage at 2 HP or less: 8 (turtle) or 2
    ['turtle', ['secondwind', 'camouflage'], hp(0, 2), ['camouflage']],
    ['tarn', ['secondwind', 'camouflage'], hp(0, 2), ['secondwind']],
    // Chrono Reversal, tarn only: 9 with two rivals dug in, else 1
    ['tarn', ['coldsnap', 'chrono'], s => { give(s, 1, 'barrier', 'field'); give(s, 2, 'mirror', 'field'); }, ['chrono']],
    ['tarn', ['coldsnap', 'chrono'], s => give(s, 1, 'barrier', 'field'), ['coldsnap']],
    ['turtle', ['chrono', 'secondwind'], s => { give(s, 1, 'barrier', 'field'); give(s, 2, 'mirror', 'field'); }, ['secondwind']],
    // Shout on itself: with a field card 8 (turtle) or 5, without 3 (brute) or 1
    ['turtle', ['secondwind', 'shout'], s => give(s, 0, 'barrier', 'field'), ['shout', 0]],
    ['turtle', ['secondwind', 'shout'], () => {}, ['secondwind']],
    // Reckless draw: 3 + flair, above 2 HP with a discard pile
    ['tarn', ['heal', 'reckless'], s => { s.discard.push(s.deck.shift()); s.players[0].hp = 9; }, ['reckless']],
    ['tarn', ['heal', 'reckless'], s => { s.discard.push(s.deck.shift()); s.players[0].hp = 2; }, ['heal', 0]],
  ];
  for (const [style, hand, setup, want] of cases) {
    const got = choice(style, hand, setup);
    assert.deepEqual(got.slice(0, want.length), want, `${style} ${hand.join('+')}`);
  }
});

test('a Heal goes to the weakest visible teammate when it lost more, never for brute', () => {
  const team = s => {
    s.players[0].hp = 5;
    s.players[2].hp = 2;
  };
  const teams = n => {
    const s = newGame({ names: ['A', 'B', 'C', 'D'], seed: n, teams: [0, 0, 1, 1] });
    while (s.round < 2) { s.acted = 'draw'; act(s, s.turn, { type: 'end' }); }
    mute(s);
    return s;
  };
  for (const [style, camo, want] of [['turtle', false, 1], ['tarn', false, 1], ['brute', false, 0], ['turtle', true, 0]]) {
    const s = teams(5);
    give(s, 0, 'heal');
    give(s, 0, 'heal');
    s.players[0].hp = 5;
    s.players[1].hp = 2;
    s.players[1].camo = camo;
    team(s);
    const m = botAction(view(s, 0), style, always(0));
    assert.deepEqual([m.type, m.to], ['play', want], `${style} camo ${camo}`);
    assert.equal(act(s, 0, m), null);
  }
});

test('brute with a single attack draws with chance 0.4', () => {
  assert.deepEqual(choice('brute', ['fireball'], () => {}, { rnd: always(0.39) }), ['draw']);
  assert.deepEqual(choice('brute', ['fireball'], () => {}, { rnd: always(0.4) })[0], 'fireball');
  assert.deepEqual(choice('brute', ['heal'], s => { s.players[0].hp = 5; }, { rnd: always(0.1) }), ['heal', 0]);
});

test('No Mercy\'s own scores', () => {
  const hp = v => s => { s.players[0].hp = v; };
  const cases = [
    // A lone card is played only from 25: Heal on itself is 14 + lost when low, else lost x 4
    [['heal'], hp(5), ['draw'], 2],
    [['heal'], hp(8), ['heal', 0], 2],
    [['heal'], hp(9), ['draw'], 2],
    [['heal'], hp(3), ['heal', 0], 2],
    // Blessing from half the maximum lost: lost x 3 + 4
    [['blessing'], hp(7), ['blessing'], 2],
    [['blessing'], hp(8), ['draw'], 2],
    // Camouflage at 2 HP or less 11, Second wind 6, Reckless draw above 3 HP 4
    [['secondwind', 'camouflage'], hp(2), ['camouflage'], 3],
    [['secondwind', 'camouflage'], hp(3), ['secondwind'], 3],
    [['reckless', 'heal'], s => { s.discard.push(s.deck.shift()); }, ['reckless'], 3],
    // Shout: 7 on itself with a field card above 2 HP, else 8 on a prey at 2 HP or less without a field card
    [['secondwind', 'shout'], s => give(s, 0, 'barrier', 'field'), ['shout', 0], 3],
    [['secondwind', 'shout'], s => { s.players[2].hp = 2; }, ['shout', 2], 3],
    [['secondwind', 'shout'], s => { s.players[2].hp = 2; give(s, 2, 'barrier', 'field'); }, ['secondwind'], 3],
    // Never Chrono Reversal
    [['chrono', 'secondwind'], s => { give(s, 1, 'barrier', 'field'); give(s, 2, 'mirror', 'field'); }, ['secondwind'], 3],
    // A guarded foe without a kill costs 14 only while the hand has room (here: after a play)
    [['fireball', 'arrowrain'], s => { give(s, 1, 'barrier', 'field'); give(s, 2, 'barrier', 'field'); }, ['fireball'], 3],
    [['fireball'], s => { s.acted = 'use'; give(s, 1, 'barrier', 'field'); give(s, 2, 'barrier', 'field'); }, ['end'], 3],
    [['fireball'], s => { s.acted = 'use'; give(s, 1, 'barrier', 'field'); }, ['fireball', 2], 3],
    // Cold snap: 6 + 4 at the next rival beats 6 + 1 at a rival holding more than one card
    [['coldsnap', 'steal'], s => { give(s, 1, 'heal'); give(s, 2, 'heal'); give(s, 2, 'heal'); }, ['coldsnap', 1], 3],
  ];
  for (const [hand, setup, want, n] of cases) {
    const got = choice('nomercy', hand, setup, { n });
    assert.deepEqual(got.slice(0, want.length), want, `${hand.join('+')} ${n}p`);
  }
});

test('own-turn field Snipe: No Mercy breaks a tie on cards by the lowest HP, others by the lowest seat', () => {
  for (const [style, want] of [['nomercy', 2], ['brute', 1], ['tarn', 1]]) {
    const s = snipeReady();
    s.players[2].hp = 4;
    assert.deepEqual(botAction(view(s, 0), style, always(0.1)), { type: 'snipe', to: want }, style);
  }
  const s = table();
  give(s, 0, 'snipe', 'field');
  s.players[0].fieldTurns = 1;
  give(s, 1, 'heal');
  assert.notEqual(botAction(view(s, 0), 'brute', always(0.15)).type, 'snipe', 'brute fires with chance 0.15');
  assert.equal(botAction(view(s, 0), 'tarn', always(0.29)).type, 'snipe', 'tarn with chance 0.3');
});
