// Rule checks and balance simulator. Run from the command line:
//   node public/game/sim.js [games per table size]
// It checks the rules with scripted positions (stopping at the first broken
// rule), then plays bots against each other and prints balance figures.
// Imported, it exports the checks and the game runner for the test suite.
import assert from 'node:assert/strict';
import { realpathSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { CARDS, HAND_MAX, newGame, act, view, defaultDeck, deckProblem } from './engine.js';
import { STYLES, botAction, botSnipe } from './bot.js';
import { table, give, giveAs, endTurns } from './position.js';
import { cleanEmotes, FREE_EMOTES } from './cosmetics.js';
import { WEEKLY_DECKS, weeklyDeck } from './weekly.js';

export const TOTAL = Object.values(CARDS).reduce((n, c) => n + c.n, 0);
export const STALL_STEPS = 20000;
export const DEFAULT_GAMES = 2000;
const WEEK_MS = 7 * 86400000;

// ── Set-ups ─────────────────────────────────────────────────────────────────

const javelinTable = (n = 3) => table({ n, deck: { ...defaultDeck(), javelin: 4 } });

/** Only Null Events from now on, so that long scripts meet no surprises. */
const calm = s => { s.events = s.events.map(() => 'null'); };

const keys = (s, ids) => ids.map(id => s.cards[id]);
const top = (s, k = 0) => s.cards[s.discard[s.discard.length - 1 - k]];
const kinds = (s, k) => s.log.filter(e => e.k === k);
const last = (s, k) => kinds(s, k).pop();

function ok(s, p, a, what) {
  const err = act(s, p, a);
  assert.equal(err, null, `${what}: move refused (${err})`);
}

function asked(s, p, what) {
  assert.ok(s.pending != null && s.pending.p === p, `${what}: seat ${p} should be asked`);
}

function play(s, p, id, to, extra = {}) {
  ok(s, p, { type: 'play', id, to, ...extra }, `play ${s.cards[id]}`);
}

// ── Rule checks ─────────────────────────────────────────────────────────────

function check(name, fn) {
  try {
    fn();
  } catch (e) {
    if (e instanceof assert.AssertionError) throw new assert.AssertionError({ message: `${name}: ${e.message}` });
    throw new Error(`${name}: ${e.message}`, { cause: e });
  }
}

const GROUPS = [];
const group = (title, checks) => GROUPS.push([title, checks]);

group('Cold Wave', [
  ['no turn-start freeze', () => {
    const s = table();
    s.event = 'coldwave';
    endTurns(s, x => x.turn === 2);
    assert.equal(s.turn, 2);
    assert.ok(s.players.every(p => p.skip === 0), 'nobody frozen');
    assert.equal(kinds(s, 'eventHit').length, 0, 'no eventHit');
  }],
  ['two skips instead of one', () => {
    for (const [event, want] of /** @type {[string|null, number][]} */ ([['coldwave', 2], [null, 1]])) {
      const s = table();
      s.event = event;
      play(s, 0, give(s, 0, 'coldsnap'), 1);
      assert.equal(s.players[1].skip, want, `skip under ${event}`);
    }
  }],
  ['a field Freeze charm still blocks', () => {
    const s = table();
    s.event = 'coldwave';
    give(s, 1, 'freezecharm', 'field');
    play(s, 0, give(s, 0, 'coldsnap'), 1);
    asked(s, 1, 'Cold snap at a charm');
    ok(s, 1, { type: 'respond', use: true }, 'block');
    assert.equal(s.players[1].skip, 0);
    assert.equal(s.players[1].charm, 1);
  }],
]);

group('Shout', [
  ['on oneself', () => {
    const s = table();
    calm(s);
    play(s, 0, giveAs(s, 0, 'shout'), 0);
    assert.equal(s.taunt, 0);
    assert.deepEqual([last(s, 'taunt').p, last(s, 'taunt').from], [0, 0]);
    endTurns(s, x => x.turn === 1);
    const fb = give(s, 1, 'fireball');
    assert.equal(act(s, 1, { type: 'play', id: fb, to: 2 }), 'a Shout makes you target that player');
    s.players[1].hp = 9;
    assert.equal(act(s, 1, { type: 'play', id: give(s, 1, 'heal'), to: 1 }), 'a Shout makes you target that player');
    play(s, 1, fb, 0);
    assert.equal(s.players[0].hp, 9);
    endTurns(s, x => x.turn === 0);
    assert.equal(s.taunt, null);
    assert.equal(last(s, 'tauntEnd').p, 0);
  }],
  ['on another player binds the caster too', () => {
    const s = table();
    calm(s);
    play(s, 0, giveAs(s, 0, 'shout'), 1);
    assert.equal(s.taunt, 1);
    const fb = give(s, 0, 'fireball');
    assert.equal(act(s, 0, { type: 'play', id: fb, to: 2 }), 'a Shout makes you target that player');
    endTurns(s, x => x.turn === 2);
    assert.equal(act(s, 2, { type: 'play', id: give(s, 2, 'fireball'), to: 0 }), 'a Shout makes you target that player');
    assert.equal(view(s, 2).taunt, 1);
    endTurns(s, x => x.turn === 0);
    assert.equal(s.taunt, null);
    assert.equal(last(s, 'tauntEnd').p, 1);
  }],
  ['cancelled before it takes hold', () => {
    const s = table();
    give(s, 1, 'snipe', 'field');
    play(s, 0, giveAs(s, 0, 'shout'), 2);
    asked(s, 1, 'cancel question');
    ok(s, 1, { type: 'respond', use: true }, 'cancel');
    assert.equal(s.taunt ?? null, null);
    assert.equal(view(s, 0).taunt, null);
    assert.equal(kinds(s, 'taunt').length, 0);
    assert.equal(last(s, 'countered').card, 'shout');
  }],
]);

group('Answers and cancels', [
  ['Barrier against Ice blast', () => {
    const s = table();
    give(s, 1, 'barrier', 'field');
    play(s, 0, give(s, 0, 'iceblast'), 1);
    asked(s, 1, 'Ice blast at a Barrier');
    assert.equal(s.pending.field, true);
    ok(s, 1, { type: 'respond', use: true }, 'Barrier');
    assert.equal(s.players[1].hp, 10);
    assert.equal(s.players[1].skip, 1);
    assert.equal(s.players[1].field, null);
  }],
  ['stacked freezes cost two whole turns', () => {
    const s = table();
    calm(s);
    play(s, 0, give(s, 0, 'coldsnap'), 1);
    play(s, 0, give(s, 0, 'coldsnap'), 1);
    assert.equal(s.players[1].skip, 2);
    endTurns(s, x => x.turn === 1);
    assert.equal(s.turn, 1);
    assert.equal(s.phase, 'main');
    assert.equal(s.log.filter(e => e.k === 'skip' && e.p === 1).length, 2);
    assert.equal(s.round, 4);
  }],
  ['Mirror against Spellstrike', () => {
    const s = table();
    give(s, 1, 'mirror', 'field');
    play(s, 0, give(s, 0, 'spellstrike'), 1);
    asked(s, 1, 'Spellstrike at a Mirror');
    ok(s, 1, { type: 'respond', use: true }, 'Mirror');
    assert.equal(s.players[0].hp, 8);
    assert.equal(s.players[1].hp, 10);
    assert.equal(s.players[0].skip, 1);
    const r = last(s, 'respond');
    assert.deepEqual([r.p, r.card, r.back, r.attack], [1, 'mirror', 0, 'spellstrike']);
  }],
  ['the snipe move answers a cancel question', () => {
    const s = table();
    give(s, 2, 'snipe', 'field');
    const fb = give(s, 0, 'fireball');
    play(s, 0, fb, 1);
    asked(s, 2, 'cancel question');
    ok(s, 2, { type: 'snipe', to: 0 }, 'snipe as cancel');
    assert.equal(s.players[1].hp, 10);
    assert.equal(top(s), 'snipe');
    assert.equal(s.discard[s.discard.length - 2], fb);
    assert.equal(s.players[2].field, null);
    assert.equal(s.chain.length, 0);
  }],
  ['a field Snipe fires on another player\'s turn', () => {
    const s = table();
    give(s, 2, 'snipe', 'field');
    give(s, 0, 'fireball');
    give(s, 0, 'heal');
    ok(s, 2, { type: 'snipe', to: 0 }, 'fire');
    assert.equal(s.players[0].hand.length, 1);
    assert.equal(top(s), 'snipe');
    assert.ok(['fireball', 'heal'].includes(top(s, 1)));
    const e = last(s, 'sniped');
    assert.deepEqual([e.p, e.from, e.card], [2, 0, top(s, 1)]);
    assert.equal(s.acted, null);
    assert.equal(s.turn, 0);
  }],
  ['counter with a Snipe from the hand', () => {
    const s = table();
    give(s, 1, 'snipe', 'field');
    const sn = give(s, 0, 'snipe');
    play(s, 0, give(s, 0, 'fireball'), 2);
    ok(s, 1, { type: 'respond', use: true }, 'cancel');
    asked(s, 0, 'counter question');
    assert.equal(s.pending.counter, true);
    assert.equal(s.players[2].hp, 10, 'nothing lands while the caster decides');
    assert.equal(view(s, 0).pending.card, 'fireball');
    ok(s, 0, { type: 'respond', use: true }, 'counter');
    assert.equal(s.players[2].hp, 9);
    assert.ok(!s.players[0].hand.includes(sn));
    assert.equal(s.players[1].field, null);
    const rs = kinds(s, 'respond');
    assert.deepEqual(rs.slice(-2).map(e => [e.p, e.card, e.recounter]), [[1, 'snipe', undefined], [0, 'snipe', true]]);
  }],
  ['counter with a field Snipe, on a Snipe', () => {
    const s = table();
    give(s, 1, 'snipe', 'field');
    give(s, 0, 'snipe', 'field');
    const sn = giveAs(s, 0, 'snipe');
    give(s, 2, 'heal');
    play(s, 0, sn, 2);
    ok(s, 1, { type: 'respond', use: true }, 'cancel');
    asked(s, 0, 'counter question');
    ok(s, 0, { type: 'respond', use: true }, 'counter');
    assert.equal(s.players[0].field, null);
    assert.equal(s.players[2].hand.length, 0);
    assert.equal(last(s, 'sniped').card, 'heal');
  }],
  ['passing a counter lets the cancel stand', () => {
    const s = table();
    give(s, 1, 'snipe', 'field');
    const sn = give(s, 0, 'snipe');
    play(s, 0, give(s, 0, 'fireball'), 2);
    ok(s, 1, { type: 'respond', use: true }, 'cancel');
    ok(s, 0, { type: 'respond', use: false }, 'pass');
    assert.equal(s.players[2].hp, 10);
    assert.ok(s.players[0].hand.includes(sn));
    assert.deepEqual([last(s, 'countered').p, last(s, 'countered').card], [0, 'fireball']);
  }],
  ['no counter question without a Snipe', () => {
    const s = table();
    give(s, 1, 'snipe', 'field');
    play(s, 0, give(s, 0, 'fireball'), 2);
    ok(s, 1, { type: 'respond', use: true }, 'cancel');
    assert.equal(s.pending, null);
    assert.equal(last(s, 'countered').card, 'fireball');
    assert.equal(s.players[2].hp, 10);
  }],
  ['a cancel leaves the caster\'s other cards alone', () => {
    const s = table();
    give(s, 1, 'snipe', 'field');
    const heal = give(s, 0, 'heal');
    const bar = give(s, 0, 'barrier', 'field');
    play(s, 0, give(s, 0, 'spellstrike'), 2);
    ok(s, 1, { type: 'respond', use: true }, 'cancel');
    assert.deepEqual(s.players[0].hand, [heal]);
    assert.equal(s.players[0].field, bar);
    assert.equal(s.players[0].skip, 1, 'the Spellstrike price stays');
    assert.equal(s.players[2].hp, 10);
  }],
  ['the field Snipe\'s timing and refusals', () => {
    const s = table();
    calm(s);
    give(s, 1, 'fireball');
    give(s, 1, 'heal');
    assert.equal(act(s, 0, { type: 'snipe', to: 1 }), 'no Snipe on your field');
    ok(s, 0, { type: 'place', id: give(s, 0, 'snipe') }, 'place Snipe');
    assert.equal(act(s, 0, { type: 'snipe', to: 1 }), 'a Snipe placed this turn fires from your next turn');
    endTurns(s, x => x.turn === 1);
    s.phase = 'start';
    assert.equal(act(s, 0, { type: 'snipe', to: 1 }), 'Snipe can fire from the standby phase');
    s.phase = 'main';
    endTurns(s, x => x.turn === 0);
    s.players[0].camo = true;
    assert.equal(act(s, 0, { type: 'snipe', to: 1 }), 'camouflaged players cannot attack');
    s.players[0].camo = false;
    assert.equal(act(s, 0, { type: 'snipe', to: 2 }), 'pick an opponent with cards in hand');
    assert.equal(act(s, 0, { type: 'snipe', to: 0 }), 'pick an opponent with cards in hand');
    play(s, 0, give(s, 0, 'coldsnap'), 1);
    asked(s, 1, 'Cold snap at a hand');
    assert.equal(act(s, 0, { type: 'snipe', to: 1 }), 'Snipe fires in your main phase');
    ok(s, 1, { type: 'respond', use: false }, 'pass');
    s.acted = null;
    ok(s, 0, { type: 'draw' }, 'draw');
    ok(s, 0, { type: 'snipe', to: 1 }, 'fire after drawing');
    assert.equal(s.acted, 'draw');
    assert.equal(s.turn, 0);
    assert.equal(s.players[1].hand.length, 1);
  }],
]);

group('Protection, Void Shield, Reckless draw, un-aimed damage and sudden death', [
  ['placing a Protection', () => {
    const s = table();
    ok(s, 0, { type: 'place', id: giveAs(s, 0, 'protection') }, 'place');
    assert.deepEqual(s.log.slice(-2).map(e => e.k), ['place', 'shieldUp']);
    const seen = view(s, 1).players[0];
    assert.equal(seen.shield, 2);
    assert.deepEqual(seen.field, { key: 'protection', open: true });
  }],
  ['Protection takes two Fireballs without a question', () => {
    const s = table();
    giveAs(s, 1, 'protection', 'field');
    play(s, 0, give(s, 0, 'fireball'), 1);
    assert.equal(s.pending, null);
    assert.equal(s.players[1].hp, 10);
    assert.equal(view(s, 0).players[1].shield, 1);
    play(s, 0, give(s, 0, 'fireball'), 1);
    assert.equal(s.players[1].hp, 10);
    assert.equal(s.players[1].field, null);
    assert.equal(view(s, 0).players[1].shield, 0);
    assert.equal(last(s, 'respond').spent, true);
  }],
  ['Spellstrike at a fresh and a used Protection', () => {
    const s = table();
    giveAs(s, 1, 'protection', 'field');
    play(s, 0, give(s, 0, 'spellstrike'), 1);
    assert.equal(s.players[1].hp, 10);
    assert.equal(s.players[1].field, null);
    giveAs(s, 2, 'protection', 'field');
    s.players[2].charm = 1;
    s.players[0].skip = 0;
    play(s, 0, give(s, 0, 'spellstrike'), 2);
    assert.equal(s.players[2].hp, 9);
    assert.equal(s.players[2].field, null);
  }],
  ['Ice blast at a Protection still freezes', () => {
    const s = table();
    giveAs(s, 1, 'protection', 'field');
    play(s, 0, give(s, 0, 'iceblast'), 1);
    assert.equal(s.pending, null);
    assert.equal(s.players[1].hp, 10);
    assert.equal(s.players[1].skip, 1);
  }],
  ['Void Shield blocks damage until the end of its owner\'s next turn', () => {
    const s = table();
    calm(s);
    const vs = giveAs(s, 0, 'voidshield');
    ok(s, 0, { type: 'place', id: vs }, 'place');
    assert.deepEqual(s.log.slice(-2).map(e => e.k), ['place', 'voidUp']);
    assert.equal(view(s, 1).players[0].void, true);
    endTurns(s, x => x.turn === 1);
    play(s, 1, give(s, 1, 'spellstrike'), 0);
    assert.equal(s.pending, null);
    assert.equal(s.players[0].hp, 10);
    assert.equal(s.players[0].field, vs);
    endTurns(s, x => x.turn === 0);
    assert.equal(s.players[0].field, vs, 'still up in its owner\'s next turn');
    endTurns(s, x => x.players[0].field == null);
    assert.equal(s.turn, 2, 'gone at the end of that turn (seat 1 is frozen)');
    assert.equal(s.players[0].field, null);
    assert.ok(s.discard.includes(vs));
    assert.equal(last(s, 'voidDown').p, 0);
  }],
  ['Ice blast at a Void Shield still freezes', () => {
    const s = table();
    giveAs(s, 1, 'voidshield', 'field');
    play(s, 0, give(s, 0, 'iceblast'), 1);
    assert.equal(s.pending, null);
    assert.equal(s.players[1].hp, 10);
    assert.equal(s.players[1].skip, 1);
  }],
  ['Reckless draw costs 1 HP through a Void Shield', () => {
    const s = table();
    giveAs(s, 0, 'voidshield', 'field');
    s.discard.push(s.deck.shift());
    play(s, 0, give(s, 0, 'reckless'));
    assert.equal(s.players[0].hp, 9);
    asked(s, 0, 'pick');
    assert.equal(s.pending.pick, true);
  }],
  ['a Meteor Veil hit is stopped by a Void Shield, sudden death is not', () => {
    const s = table();
    giveAs(s, 1, 'voidshield', 'field');
    s.event = 'meteorveil';
    s.random = () => 0.4; // picks seat 1 of 3
    endTurns(s, x => x.turn === 1);
    assert.equal(last(s, 'eventHit').p, 1);
    assert.equal(s.players[1].hp, 10);
    assert.equal(last(s, 'respond').card, 'voidshield');
    const t = table();
    giveAs(t, 1, 'voidshield', 'field');
    t.reshuffles = 2;
    endTurns(t, x => x.turn === 1);
    assert.equal(t.players[1].hp, 9);
    assert.equal(last(t, 'dmg').sudden, true);
  }],
  ['un-aimed damage: a Barrier answers a Meteor Veil hit, a Mirror does not', () => {
    const s = table();
    give(s, 1, 'barrier', 'field');
    s.event = 'meteorveil';
    s.random = () => 0.4;
    endTurns(s, x => x.turn === 1);
    asked(s, 1, 'Meteor Veil at a Barrier');
    ok(s, 1, { type: 'respond', use: true }, 'Barrier');
    assert.equal(s.players[1].hp, 10);
    const t = table();
    give(t, 1, 'mirror', 'field');
    t.event = 'meteorveil';
    t.random = () => 0.4;
    endTurns(t, x => x.turn === 1);
    assert.equal(t.pending, null);
    assert.equal(t.players[1].hp, 9);
  }],
  ['sudden death after two reshuffles', () => {
    const s = table();
    s.reshuffles = 2;
    give(s, 1, 'barrier', 'field');
    endTurns(s, x => x.turn === 1);
    assert.equal(s.pending, null, 'no guard answers sudden death');
    assert.equal(s.players[1].hp, 9);
    const d = last(s, 'dmg');
    assert.deepEqual([d.p, d.sudden, d.by], [1, true, undefined]);
  }],
]);

group('The cancel round', [
  ['a field Snipe cancels a card aimed at someone else, a Heal and a Camouflage', () => {
    const s = table();
    give(s, 2, 'snipe', 'field');
    const fb = give(s, 0, 'fireball');
    play(s, 0, fb, 1);
    asked(s, 2, 'cancel question');
    ok(s, 2, { type: 'respond', use: true }, 'cancel');
    assert.equal(s.players[1].hp, 10);
    assert.deepEqual(keys(s, s.discard.slice(-2)), ['fireball', 'snipe']);
    assert.equal(s.players[2].field, null);
    assert.equal(s.chain.length, 0);
    const h = table();
    h.players[0].hp = 8;
    give(h, 1, 'snipe', 'field');
    play(h, 0, give(h, 0, 'heal'), 0);
    ok(h, 1, { type: 'respond', use: true }, 'cancel Heal');
    assert.equal(h.players[0].hp, 8);
    const c = table();
    give(c, 1, 'snipe', 'field');
    play(c, 0, give(c, 0, 'camouflage'));
    assert.equal(c.players[0].camo, true, 'hidden as soon as played');
    ok(c, 1, { type: 'respond', use: true }, 'cancel Camouflage');
    assert.equal(c.players[0].camo, false);
  }],
  ['a target with a field Snipe is asked once', () => {
    const s = table();
    give(s, 1, 'snipe', 'field');
    play(s, 0, give(s, 0, 'fireball'), 1);
    asked(s, 1, 'cancel question');
    ok(s, 1, { type: 'respond', use: false }, 'pass');
    assert.equal(s.pending, null);
    assert.equal(s.players[1].hp, 9);
    assert.notEqual(s.players[1].field, null);
  }],
  ['seat order and passing; the caster\'s own Snipe is never asked', () => {
    const s = table({ n: 4 });
    give(s, 0, 'snipe', 'field');
    give(s, 1, 'snipe', 'field');
    giveAs(s, 3, 'snipe', 'field');
    play(s, 0, give(s, 0, 'fireball'), 2);
    asked(s, 1, 'first in seat order');
    ok(s, 1, { type: 'respond', use: false }, 'pass');
    asked(s, 3, 'next in seat order');
    assert.equal(act(s, 1, { type: 'respond', use: true }), 'nothing to respond to');
    ok(s, 3, { type: 'respond', use: false }, 'pass');
    assert.equal(s.pending, null);
    assert.equal(s.players[2].hp, 6);
    assert.notEqual(s.players[1].field, null);
  }],
  ['the card under fire is shown only to its target', () => {
    const s = table();
    give(s, 2, 'snipe', 'field');
    give(s, 1, 'barrier', 'field');
    give(s, 1, 'heal');
    play(s, 0, giveAs(s, 0, 'snipe'), 1);
    asked(s, 2, 'cancel question');
    assert.equal(view(s, 2).pending.strike, null);
    assert.deepEqual(view(s, 0).pending, { waiting: 2 });
    ok(s, 2, { type: 'respond', use: false }, 'pass');
    asked(s, 1, 'response window');
    assert.equal(view(s, 1).pending.strike, 'heal');
    assert.deepEqual(view(s, 2).pending, { waiting: 1 });
  }],
  ['a cancel of a cancel, then the next rival is asked', () => {
    const s = table({ n: 4 });
    give(s, 1, 'snipe', 'field');
    give(s, 2, 'snipe', 'field');
    giveAs(s, 0, 'snipe');
    play(s, 0, give(s, 0, 'fireball'), 3);
    ok(s, 1, { type: 'respond', use: true }, 'cancel');
    asked(s, 0, 'counter');
    ok(s, 0, { type: 'respond', use: true }, 'counter');
    asked(s, 2, 'a rival who has not passed');
    ok(s, 2, { type: 'respond', use: false }, 'pass');
    assert.equal(s.players[3].hp, 6);
  }],
]);

group('Protection stolen, broken, shot down, sent back and bought', [
  ['a fresh Protection stolen keeps its bonus', () => {
    const s = table();
    const pr = giveAs(s, 1, 'protection', 'field');
    play(s, 0, give(s, 0, 'steal'), 1, { zone: 'field' });
    assert.equal(s.pending, null);
    assert.equal(view(s, 0).players[1].shield, 0);
    assert.ok(s.players[0].hand.includes(pr));
    ok(s, 0, { type: 'place', id: pr }, 'place');
    assert.equal(view(s, 1).players[0].shield, 2);
  }],
  ['a used Protection stolen breaks', () => {
    const s = table();
    const pr = giveAs(s, 1, 'protection', 'field');
    s.players[1].charm = 1;
    play(s, 0, give(s, 0, 'steal'), 1, { zone: 'field' });
    assert.ok(!s.players[0].hand.includes(pr));
    assert.ok(s.discard.includes(pr));
  }],
  ['Arrow rain shoots a Protection down', () => {
    const s = table();
    giveAs(s, 1, 'protection', 'field');
    play(s, 0, give(s, 0, 'arrowrain'), 1);
    assert.equal(s.pending, null);
    assert.equal(s.players[1].field, null);
    assert.deepEqual([top(s, 1), top(s)], ['protection', 'arrowrain']);
  }],
  ['Chrono Reversal sends Protections back to the draw pile', () => {
    const s = table();
    const a = giveAs(s, 1, 'protection', 'field');
    const b = giveAs(s, 2, 'protection', 'field');
    s.players[1].charm = 1;
    play(s, 0, give(s, 0, 'chrono'));
    assert.ok(s.deck.includes(a) && s.deck.includes(b));
    assert.ok(s.players.every(p => p.field === null && p.charm === 0));
    assert.equal(s.discard.length, 1);
    assert.equal(top(s), 'chrono');
  }],
  ['Protection is bought before it goes in a deck', () => {
    const deck = { ...defaultDeck(), protection: 1 };
    assert.equal(deckProblem(deck), "Protection isn't unlocked");
    assert.equal(deckProblem(deck, ['protection']), null);
    assert.equal(deckProblem({ ...deck, protection: 6 }, ['protection']), 'at most 5 Protection');
  }],
]);

group('Ensnare, Freeze charm, Mirror chains and the thief\'s Barrier', [
  ['Ensnare from the field', () => {
    const s = table();
    const en = give(s, 1, 'ensnare', 'field');
    play(s, 0, give(s, 0, 'steal'), 1, { zone: 'field' });
    asked(s, 1, 'Steal at an Ensnare');
    assert.equal(s.pending.can, false);
    ok(s, 1, { type: 'respond', use: true }, 'nothing to answer with');
    assert.equal(s.players[0].hp, 7);
    assert.ok(s.discard.includes(en));
    assert.ok(!s.players[0].hand.includes(en));
  }],
  ['Ensnare from the hand', () => {
    const s = table();
    const en = give(s, 1, 'ensnare');
    play(s, 0, give(s, 0, 'steal'), 1, { zone: 'hand', slot: 0 });
    assert.equal(s.players[0].hp, 9);
    assert.ok(s.discard.includes(en));
    assert.ok(!s.players[0].hand.includes(en));
  }],
  ['a field Freeze charm blocks twice', () => {
    const s = table();
    const fc = give(s, 1, 'freezecharm', 'field');
    play(s, 0, give(s, 0, 'coldsnap'), 1);
    ok(s, 1, { type: 'respond', use: true }, 'first block');
    assert.equal(last(s, 'respond').spent, false);
    assert.equal(s.players[1].field, fc);
    assert.deepEqual(view(s, 0).players[1].field, { key: 'freezecharm', open: true });
    play(s, 0, give(s, 0, 'coldsnap'), 1);
    ok(s, 1, { type: 'respond', use: true }, 'second block');
    assert.equal(last(s, 'respond').spent, true);
    assert.equal(s.players[1].field, null);
    assert.equal(s.players[1].skip, 0);
  }],
  ['Mirror sends back a Mirror', () => {
    const s = table();
    give(s, 1, 'mirror', 'field');
    give(s, 0, 'mirror', 'field');
    play(s, 0, give(s, 0, 'fireball'), 1);
    ok(s, 1, { type: 'respond', use: true }, 'first Mirror');
    asked(s, 0, 'a hit sent back on the caster\'s own turn');
    ok(s, 0, { type: 'respond', use: true }, 'second Mirror');
    assert.equal(s.players[1].hp, 9);
    assert.equal(s.players[0].hp, 10);
    assert.equal(s.players[0].field, null);
    assert.equal(s.players[1].field, null);
  }],
  ['a Barrier against a hit sent back, used and passed', () => {
    for (const [use, hp, kept] of [[true, 10, false], [false, 9, true]]) {
      const s = table();
      give(s, 1, 'mirror', 'field');
      give(s, 0, 'barrier', 'field');
      play(s, 0, give(s, 0, 'fireball'), 1);
      ok(s, 1, { type: 'respond', use: true }, 'Mirror');
      asked(s, 0, 'the caster');
      ok(s, 0, { type: 'respond', use }, 'answer');
      assert.equal(s.players[0].hp, hp);
      assert.equal(s.players[0].field != null, kept);
    }
  }],
  ['a Freeze charm against a freeze sent back', () => {
    for (const where of ['field', 'hand']) {
      const s = table();
      give(s, 1, 'mirror', 'field');
      give(s, 0, 'freezecharm', where);
      play(s, 0, give(s, 0, 'coldsnap'), 1);
      ok(s, 1, { type: 'respond', use: true }, 'Mirror');
      asked(s, 0, `charm in the ${where}`);
      assert.equal(s.pending[where], true);
      ok(s, 0, { type: 'respond', use: where === 'hand' ? 'hand' : true }, 'charm');
      assert.equal(s.players[0].skip, 0);
      assert.equal(s.players[1].skip, 0);
    }
  }],
  ['a Mirror never sends back a hit without a source', () => {
    const s = table();
    s.event = 'meteorveil';
    s.random = () => 0.4;
    give(s, 1, 'mirror', 'field');
    endTurns(s, x => x.turn === 1);
    assert.equal(s.pending, null);
    assert.equal(s.players[1].hp, 9);
  }],
  ['the thief\'s Barrier against an Ensnare', () => {
    for (const [zone, use, hp] of /** @type {[string, boolean, number][]} */ ([['field', true, 10], ['field', false, 7], ['hand', true, 10], ['hand', false, 9]])) {
      const s = table();
      give(s, 0, 'barrier', 'field');
      give(s, 1, 'ensnare', zone);
      play(s, 0, give(s, 0, 'steal'), 1, { zone, slot: 0 });
      if (zone === 'field') ok(s, 1, { type: 'respond', use: false }, 'target passes');
      asked(s, 0, `thief, Ensnare from the ${zone}`);
      ok(s, 0, { type: 'respond', use }, 'Barrier');
      assert.equal(s.players[0].hp, hp, `${zone} ${use}`);
      assert.equal(s.players[0].field != null, !use);
    }
  }],
]);

group('Lightning Javelin', [
  ['two hits, the second at the caster\'s next turn', () => {
    const s = javelinTable();
    calm(s);
    play(s, 0, give(s, 0, 'javelin'), 1);
    assert.equal(s.players[1].hp, 9);
    assert.equal(view(s, 2).players[1].stuck, 1);
    endTurns(s, x => x.turn === 2);
    assert.equal(s.players[1].hp, 9, 'nothing on the others\' turns');
    endTurns(s, x => x.turn === 0);
    assert.equal(s.players[1].hp, 8);
    assert.equal(view(s, 0).players[1].stuck, 0);
    const j = last(s, 'javelinStrike');
    assert.deepEqual([j.p, j.from], [1, 0]);
  }],
  ['the second hit lands while the caster is frozen', () => {
    const s = javelinTable();
    calm(s);
    play(s, 0, give(s, 0, 'javelin'), 1);
    s.players[0].skip = 1;
    endTurns(s, x => kinds(x, 'skip').length > 0);
    assert.equal(s.players[1].hp, 8);
  }],
  ['no second hit on a knocked-out target', () => {
    const s = javelinTable(4);
    calm(s);
    s.players[1].hp = 1;
    play(s, 0, give(s, 0, 'javelin'), 1);
    assert.equal(s.players[1].out, true);
    assert.equal(s.javelins.length, 0);
    endTurns(s, x => x.round === 3 && x.turn === 0);
    assert.equal(kinds(s, 'javelinStrike').length, 0);
  }],
  ['a knocked-out caster\'s spear lands when its seat comes up', () => {
    const s = javelinTable(4);
    calm(s);
    play(s, 0, give(s, 0, 'javelin'), 2);
    endTurns(s, x => x.turn === 1);
    s.players[0].hp = 1;
    play(s, 1, give(s, 1, 'fireball'), 0);
    assert.equal(s.players[0].out, true);
    assert.equal(s.players[2].hp, 6);
    endTurns(s, x => x.round === 3 && x.turn === 1);
    assert.equal(s.players[2].hp, 5);
    assert.equal(last(s, 'javelinStrike').from, 0);
  }],
  ['a Barrier stops one hit, and may answer the second', () => {
    const s = javelinTable();
    calm(s);
    give(s, 1, 'barrier', 'field');
    play(s, 0, give(s, 0, 'javelin'), 1);
    ok(s, 1, { type: 'respond', use: true }, 'Barrier');
    assert.equal(s.players[1].hp, 10);
    assert.equal(view(s, 0).players[1].stuck, 1, 'the spear sticks all the same');
    give(s, 1, 'barrier', 'field');
    endTurns(s, x => x.round === 3);
    asked(s, 1, 'second hit at a Barrier');
    ok(s, 1, { type: 'respond', use: true }, 'Barrier');
    assert.equal(s.players[1].hp, 10);
    const t = javelinTable();
    calm(t);
    give(t, 1, 'barrier', 'field');
    play(t, 0, give(t, 0, 'javelin'), 1);
    ok(t, 1, { type: 'respond', use: true }, 'Barrier');
    endTurns(t, x => x.round === 3);
    assert.equal(t.players[1].hp, 9);
  }],
  ['a Mirror sends both hits to the caster', () => {
    const s = javelinTable();
    calm(s);
    give(s, 1, 'mirror', 'field');
    play(s, 0, give(s, 0, 'javelin'), 1);
    ok(s, 1, { type: 'respond', use: true }, 'Mirror');
    assert.equal(s.players[0].hp, 9);
    assert.equal(view(s, 1).players[0].stuck, 1);
    endTurns(s, x => x.turn === 2);
    give(s, 0, 'mirror', 'field');
    endTurns(s, x => x.turn === 0);
    assert.equal(s.pending, null, 'the caster\'s Mirror is not asked');
    assert.equal(s.players[0].hp, 8);
    assert.equal(s.players[1].hp, 10);
  }],
  ['Camouflage does not stop the second hit', () => {
    const s = javelinTable();
    calm(s);
    play(s, 0, give(s, 0, 'javelin'), 1);
    endTurns(s, x => x.turn === 1);
    play(s, 1, give(s, 1, 'camouflage'));
    endTurns(s, x => x.turn === 0);
    assert.equal(s.players[1].camo, true);
    assert.equal(s.players[1].hp, 8);
  }],
  ['two spears, two second hits', () => {
    const s = javelinTable();
    calm(s);
    play(s, 0, give(s, 0, 'javelin'), 1);
    play(s, 0, give(s, 0, 'javelin'), 1);
    assert.equal(s.players[1].hp, 8);
    assert.equal(view(s, 1).players[1].stuck, 2);
    endTurns(s, x => x.turn === 0);
    assert.equal(s.players[1].hp, 6);
    assert.equal(kinds(s, 'javelinStrike').length, 2);
  }],
]);

/**
 * Decks and what `deckProblem` says of them, [deck, owned cards, problem]:
 * every rule, in the order the rules are asked (an unknown card before the
 * size), with its text. The engine's tests read the same table.
 */
export const DECK_CASES = [
  [defaultDeck(), [], null],
  [{ fireball: 39 }, [], 'a deck needs 40 to 70 cards'],
  [{ fireball: 71 }, [], 'a deck needs 40 to 70 cards'],
  [{ fireball: 70 }, [], null],
  [{ fireball: 20, coldsnap: 50 }, [], null],
  [{ fireball: 19, coldsnap: 21 }, [], 'a deck needs at least 20 cards that deal damage'],
  [{ fireball: 40, chrono: 2 }, [], 'at most 1 Chrono Reversal'],
  [{ fireball: 40, javelin: 1 }, [], "Lightning Javelin isn't unlocked"],
  [{ fireball: 40, javelin: 4 }, ['javelin'], null],
  [{ fireball: 40, javelin: 5 }, ['javelin'], 'at most 4 Lightning Javelin'],
  [{ ...defaultDeck(), protection: 1 }, [], "Protection isn't unlocked"],
  [{ ...defaultDeck(), protection: 1 }, ['protection'], null],
  [{ fireball: 40, protection: 6 }, ['protection'], 'at most 5 Protection'],
  [{ fireball: 40, shout: 0 }, [], null],
  [{ fireball: 40, shout: 0, voidshield: 0 }, [], null],
  [JSON.parse('{"constructor": 1}'), [], 'unknown card: constructor'],
  [JSON.parse('{"__proto__": 1}'), [], 'unknown card: __proto__'],
  [JSON.parse('{"constructor": 1, "fireball": 40}'), [], 'unknown card: constructor'],
  [JSON.parse('{"__proto__": 1, "fireball": 40}'), [], 'unknown card: __proto__'],
  [JSON.parse('{"toString": 1, "fireball": 40}'), [], 'unknown card: toString'],
  [{ fireball: 40, dragon: 1 }, [], 'unknown card: dragon'],
  [{ fireball: 40.5 }, [], 'bad count for Fireball'],
  [{ fireball: 40, heal: -1 }, [], 'bad count for Heal'],
  [{ fireball: '40' }, [], 'bad count for Fireball'],
  [{ fireball: null }, [], 'bad count for Fireball'],
  [{ fireball: NaN }, [], 'bad count for Fireball'],
  [{ fireball: Infinity }, [], 'bad count for Fireball'],
  [{ chrono: 2, javelin: 1 }, [], 'at most 1 Chrono Reversal'],
  [{ javelin: 1, chrono: 2 }, [], "Lightning Javelin isn't unlocked"],
  [{ barrier: 9, fireball: 40 }, [], 'at most 8 Defensive barrier'],
  [{ fireball: 60, ensnare: 10 }, [], null],
  [{}, [], 'a deck needs 40 to 70 cards'],
];

group('Deck rules and hostile input', [
  ['deck rules', () => {
    for (const [deck, owned, want] of DECK_CASES) assert.equal(deckProblem(deck, owned), want, JSON.stringify(deck));
  }],
  ['hostile moves', () => {
    const s = table();
    const fb = give(s, 0, 'fireball');
    const hostile = (m) => /** @type {any} */ (m);
    assert.equal(act(s, 0, hostile('nonsense')), 'bad move');
    assert.equal(act(s, 0, null), 'bad move');
    for (const to of ['constructor', '__proto__', 1.5, {}, [1]]) {
      assert.equal(act(s, 0, hostile({ type: 'play', id: fb, to })), 'bad move', `to ${JSON.stringify(to)}`);
    }
    assert.equal(act(s, 0, hostile({ type: 'play', id: 'constructor', to: 1 })), 'bad move');
    assert.equal(act(s, 0, { type: 'play', id: fb, to: 99 }), 'pick an opponent');
    assert.equal(act(s, 0, { type: 'constructor' }), 'unknown action');
    assert.equal(act(s, 0, { type: '__proto__' }), 'unknown action');
    assert.equal(act(s, 0, { type: 'toString' }), 'unknown action');
    assert.equal(act(s, 9, { type: 'draw' }), 'not in the game');
    assert.equal(act(s, 1, { type: 'draw' }), 'not your turn');
    assert.equal(act(s, 1, { type: 'respond', use: true }), 'nothing to respond to');
    assert.deepEqual(s.players[0].hand, [fb]);
    assert.equal(s.players[1].hp, 10);
  }],
]);

group('Weekly decks', [
  ['every weekly deck is legal', () => {
    for (const d of WEEKLY_DECKS) {
      const problem = deckProblem(d.cards, ['javelin']);
      assert.equal(problem, null, `weekly deck ${d.name}: ${problem}`);
    }
  }],
  ['five weeks, five decks', () => {
    const start = Date.parse('2026-01-05T00:00:00Z');
    const names = [0, 1, 2, 3, 4].map(k => weeklyDeck(start + k * WEEK_MS).name);
    assert.equal(new Set(names).size, 5, names.join(', '));
  }],
]);

group('Cards, events and turns', [
  ['Camouflage', () => {
    const s = table();
    calm(s);
    play(s, 0, give(s, 0, 'camouflage'));
    assert.equal(s.players[0].camo, true);
    assert.equal(act(s, 0, { type: 'play', id: give(s, 0, 'fireball'), to: 1 }), 'camouflaged players cannot attack');
    endTurns(s, x => x.turn === 1);
    assert.equal(act(s, 1, { type: 'play', id: give(s, 1, 'fireball'), to: 0 }), 'that player is camouflaged');
    assert.equal(act(s, 1, { type: 'play', id: give(s, 1, 'heal'), to: 0 }), 'pick a player to heal');
    endTurns(s, x => x.turn === 0);
    assert.equal(s.players[0].camo, false);
  }],
  ['Heal', () => {
    const s = table();
    s.players[0].hp = 8;
    s.players[0].camo = true;
    play(s, 0, give(s, 0, 'heal'), 0);
    assert.equal(s.players[0].hp, 9);
    s.players[0].hp = 10;
    play(s, 0, give(s, 0, 'heal'), 0);
    assert.equal(s.players[0].hp, 10);
    assert.deepEqual([last(s, 'heal').p, last(s, 'heal').hp, last(s, 'heal').by], [0, 10, 0]);
    assert.equal(act(s, 0, { type: 'play', id: give(s, 0, 'heal'), to: 7 }), 'pick a player to heal');
  }],
  ['Meteor with no guards', () => {
    const s = table();
    play(s, 0, give(s, 0, 'meteor'), 1);
    assert.equal(s.players.reduce((n, p) => n + p.maxHp - p.hp, 0), 2);
    assert.equal(kinds(s, 'meteorRandom').length, 1);
    assert.equal(last(s, 'meteorRandom').from, 0);
  }],
  ['Steal takes the slot asked for', () => {
    const s = table();
    const a = give(s, 1, 'fireball');
    const b = give(s, 1, 'heal');
    play(s, 0, give(s, 0, 'steal'), 1, { zone: 'hand', slot: 1 });
    assert.deepEqual(s.players[1].hand, [a]);
    assert.ok(s.players[0].hand.includes(b));
    const st = last(s, 'steal');
    assert.deepEqual([st.p, st.from, st.card, st.only], [0, 1, 'heal', [0, 1]]);
    assert.equal(view(s, 2).log.at(-1).card, undefined);
  }],
  ['Nature\'s Gift on a full hand makes its holder shed', () => {
    const s = table();
    give(s, 1, 'fireball');
    give(s, 1, 'heal');
    s.event = 'naturesgift';
    s.random = () => 0.4;
    endTurns(s, x => x.turn === 1);
    asked(s, 1, 'shed');
    assert.equal(s.pending.shed, true);
    assert.equal(s.players[1].hand.length, 3);
    assert.equal(act(s, 2, { type: 'shed', id: s.players[1].hand[0] }), 'nothing to discard');
    assert.equal(act(s, 1, { type: 'respond', use: true }), 'nothing to respond to');
    ok(s, 1, { type: 'shed', id: s.players[1].hand[2] }, 'shed');
    assert.equal(s.pending, null);
    assert.equal(s.players[1].hand.length, HAND_MAX);
  }],
  ['Moonfall passes over a camouflaged player', () => {
    const hit = new Set();
    for (let seed = 0; seed < 40; seed++) {
      const s = table();
      s.seed = seed;
      s.players[2].camo = true;
      s.event = 'moonfall';
      give(s, 0, 'fireball');
      endTurns(s, x => x.turn === 1);
      const m = last(s, 'moonfall');
      assert.ok(m != null, `seed ${seed}: Moonfall lands`);
      hit.add(m.p);
    }
    assert.deepEqual([...hit].sort(), [0, 1]);
  }],
  ['Snipe\'s card under fire', () => {
    const s = table();
    give(s, 1, 'barrier', 'field');
    give(s, 1, 'fireball');
    give(s, 1, 'heal');
    const sn = give(s, 0, 'snipe');
    play(s, 0, sn, 1);
    asked(s, 1, 'response window');
    const strike = view(s, 1).pending.strike;
    assert.ok(strike === 'fireball' || strike === 'heal');
    ok(s, 1, { type: 'respond', use: false }, 'pass');
    assert.equal(top(s), 'snipe');
    assert.equal(top(s, 1), strike);
    assert.equal(last(s, 'sniped').card, strike);
  }],
  ['the turn phases', () => {
    const s = newGame({ names: ['A', 'B', 'C'], seed: 7 });
    assert.deepEqual([s.turn, s.round, s.phase, s.acted], [0, 1, 'main', null]);
    assert.deepEqual(s.log.map(e => [e.k, e.p, e.round]), [['turn', 0, 1]]);
    assert.ok(s.players.every(p => p.hand.length === 0));
    ok(s, 0, { type: 'draw' }, 'draw');
    ok(s, 0, { type: 'end' }, 'end');
    assert.deepEqual([s.turn, s.phase, s.acted], [1, 'main', null]);
    ok(s, 1, { type: 'end' }, 'automatic move');
    assert.equal(s.players[1].hand.length + (s.players[1].field != null ? 1 : 0), 1, 'the automatic move draws');
    const t = table();
    calm(t);
    endTurns(t, x => x.round === 3);
    assert.equal(kinds(t, 'event').length, 1);
    const ev = t.log.findIndex(e => e.k === 'event');
    assert.deepEqual([t.log[ev + 1].k, t.log[ev + 1].round], ['turn', 3]);
  }],
  ['field discard timing', () => {
    const s = table();
    calm(s);
    const b = give(s, 0, 'barrier');
    ok(s, 0, { type: 'place', id: b }, 'place');
    const TOO_SOON = 'a field card can be discarded after 2 of your turns';
    assert.equal(act(s, 0, { type: 'discard', id: b }), TOO_SOON);
    endTurns(s, x => x.turn === 2);
    s.players[0].skip = 1;
    endTurns(s, x => x.turn === 0);
    assert.equal(act(s, 0, { type: 'discard', id: b }), TOO_SOON, 'a lost turn does not count');
    endTurns(s, x => x.turn === 2);
    endTurns(s, x => x.turn === 0);
    ok(s, 0, { type: 'discard', id: b }, 'discard in the second main phase');
    assert.equal(top(s), 'barrier');
  }],
  ['a Freeze charm may be discarded after one block', () => {
    const s = table();
    calm(s);
    const fc = give(s, 1, 'freezecharm', 'field');
    play(s, 0, give(s, 0, 'coldsnap'), 1);
    ok(s, 1, { type: 'respond', use: true }, 'block');
    endTurns(s, x => x.turn === 1);
    assert.equal(/** @type {any} */ (view(s, 1).players[1].field).canDiscard, true);
    ok(s, 1, { type: 'discard', id: fc }, 'discard');
  }],
  ['Reckless draw', () => {
    const s = table();
    assert.equal(act(s, 0, { type: 'play', id: give(s, 0, 'reckless') }), 'the discard pile is empty');
    const x = s.deck.shift();
    s.discard.push(x);
    play(s, 0, s.players[0].hand[0]);
    assert.equal(s.players[0].hp, 9);
    asked(s, 0, 'pick');
    assert.equal(act(s, 0, { type: 'end' }), 'waiting for a response');
    assert.equal(act(s, 0, { type: 'pick', id: s.players[0].hand[0] ?? 999 }), 'pick a card from the discard pile');
    ok(s, 0, { type: 'pick', id: x }, 'pick');
    assert.deepEqual(s.players[0].hand, [x]);
    assert.equal(last(s, 'reckless').card, s.cards[x]);
  }],
  ['the first round', () => {
    const s = newGame({ names: ['A', 'B', 'C'], seed: 7 });
    const fb = s.deck.find(id => s.cards[id] === 'fireball');
    s.deck.splice(s.deck.indexOf(fb), 1);
    s.players[0].hand.push(fb);
    assert.equal(act(s, 0, { type: 'play', id: fb, to: 1 }), 'first round: draw only');
    const t = table();
    const f = give(t, 0, 'fireball');
    ok(t, 0, { type: 'draw' }, 'draw');
    assert.equal(act(t, 0, { type: 'play', id: f, to: 1 }), 'you drew this turn');
  }],
  ['a Freeze charm from the hand', () => {
    const s = table();
    const fc = give(s, 1, 'freezecharm');
    play(s, 0, give(s, 0, 'iceblast'), 1);
    asked(s, 1, 'Ice blast at a hand charm');
    assert.equal(s.pending.hand, true);
    ok(s, 1, { type: 'respond', use: true }, 'hand charm');
    assert.equal(s.players[1].hp, 9);
    assert.equal(s.players[1].skip, 0);
    assert.ok(s.discard.includes(fc));
  }],
  ['the freeze pause gives nothing away', () => {
    const s = table();
    give(s, 1, 'fireball');
    play(s, 0, give(s, 0, 'coldsnap'), 1);
    asked(s, 1, 'Cold snap at a hand');
    assert.equal(s.pending.can, false);
    ok(s, 1, { type: 'respond', use: false }, 'pass');
    assert.equal(s.players[1].skip, 1);
    play(s, 0, give(s, 0, 'coldsnap'), 2);
    assert.equal(s.pending, null, 'no question at an empty hand and field');
    assert.equal(s.players[2].skip, 1);
  }],
  ['use: hand spends the hand\'s charm', () => {
    const s = table();
    const field = give(s, 1, 'freezecharm', 'field');
    const hand = giveAs(s, 1, 'freezecharm');
    play(s, 0, give(s, 0, 'coldsnap'), 1);
    assert.deepEqual([s.pending.field, s.pending.hand], [true, true]);
    ok(s, 1, { type: 'respond', use: 'hand' }, 'hand charm');
    assert.equal(s.players[1].field, field);
    assert.equal(s.players[1].charm, 0);
    assert.ok(s.discard.includes(hand));
    const t = table();
    give(t, 1, 'freezecharm', 'field');
    give(t, 1, 'fireball');
    play(t, 0, give(t, 0, 'coldsnap'), 1);
    assert.equal(act(t, 1, { type: 'respond', use: 'hand' }), 'no Freeze charm in hand to use');
    asked(t, 1, 'the prompt stays open');
  }],
]);

/** Runs the ordered rule checks; throws at the first broken rule. Returns the count. */
export function ruleChecks() {
  let n = 0;
  for (const [title, checks] of GROUPS) {
    for (const [name, fn] of checks) {
      check(`${title}: ${name}`, fn);
      n++;
    }
  }
  return n;
}

// ── Later checks: bots, discard order, chat emotes ─────────────────────────

function noMercyAim(setup, humans) {
  const s = table();
  give(s, 0, 'fireball');
  give(s, 0, 'fireball');
  setup(s);
  const v = view(s, 0);
  v.humans = humans;
  let r = 0;
  const rnd = () => (r = (r * 7 + 3) % 11) / 11;
  return botAction(v, 'nomercy', rnd).to;
}

const spear = (s, to) => s.javelins.push({ to, caster: 0, card: s.deck[0] });

const LATER = [
  ['No Mercy: a kill beats a frozen human', () => {
    assert.equal(noMercyAim(s => { s.players[1].hp = 1; s.players[2].hp = 9; s.players[2].skip = 1; }, [2]), 1);
  }],
  ['No Mercy: a spear beats a human', () => {
    assert.equal(noMercyAim(s => { s.players[1].hp = 6; s.players[2].hp = 6; spear(s, 2); }, [1]), 2);
  }],
  ['No Mercy: low HP beats a human', () => {
    assert.equal(noMercyAim(s => { s.players[1].hp = 9; s.players[2].hp = 3; }, [1]), 2);
  }],
  ['No Mercy: equal HP, the human', () => {
    assert.equal(noMercyAim(s => { s.players[1].hp = 5; s.players[2].hp = 5; }, [2]), 2);
  }],
  ['No Mercy: no status, the human in either seat', () => {
    assert.equal(noMercyAim(() => {}, [1]), 1);
    assert.equal(noMercyAim(() => {}, [2]), 2);
  }],
  ['discard order: a Snipe from the hand', () => {
    const s = table();
    give(s, 1, 'heal');
    play(s, 0, give(s, 0, 'snipe'), 1);
    assert.deepEqual([top(s, 1), top(s)], ['heal', 'snipe']);
  }],
  ['discard order: Arrow rain at a Barrier', () => {
    const s = table();
    give(s, 1, 'barrier', 'field');
    play(s, 0, give(s, 0, 'arrowrain'), 1);
    if (s.pending) ok(s, 1, { type: 'respond', use: false }, 'pass');
    assert.deepEqual([top(s, 1), top(s)], ['barrier', 'arrowrain']);
  }],
  ['discard order: a field Snipe fired', () => {
    const s = table();
    give(s, 1, 'snipe', 'field');
    give(s, 0, 'heal');
    ok(s, 1, { type: 'snipe', to: 0 }, 'fire');
    assert.deepEqual([top(s, 1), top(s)], ['heal', 'snipe']);
  }],
  ['discard order: a field Snipe cancelling a Fireball', () => {
    const s = table();
    give(s, 1, 'snipe', 'field');
    play(s, 0, give(s, 0, 'fireball'), 2);
    ok(s, 1, { type: 'respond', use: true }, 'cancel');
    assert.deepEqual([top(s, 1), top(s)], ['fireball', 'snipe']);
  }],
  ['cleanEmotes drops repeats and unknown names', () => {
    assert.deepEqual(cleanEmotes(['love', 'love', 'angry', 'emote.notreal', 'constructor', 7], []), ['love', 'angry']);
  }],
  ['cleanEmotes takes only a list', () => {
    assert.deepEqual(cleanEmotes('love', []), []);
  }],
  ['cleanEmotes stops at eight', () => {
    assert.equal(cleanEmotes([...FREE_EMOTES, 'love'], []).length, 8);
  }],
];

/** The three later groups of checks; throws at the first failure. */
export function laterChecks() {
  for (const [name, fn] of LATER) check(name, fn);
  return LATER.length;
}

/** Every group of checks as [title, [[name, fn], ...]], so a runner can report each check on its own. */
export function checkGroups() {
  return [...GROUPS, ['Bots, discard order and chat emotes', LATER]];
}

// ── Simulated games ─────────────────────────────────────────────────────────

/** The bots' random source: a 32-bit linear congruential generator. */
export function lcg(seed) {
  let r = seed >>> 0;
  return () => {
    r = (Math.imul(r, 1103515245) + 12345) >>> 0;
    return r / 4294967296;
  };
}

const fail = message => { throw new assert.AssertionError({ message }); };

// Marks every card id with this call's stamp; returns how many ids were
// already marked. The stamps replace clearing a seen-set after every move.
function markAll(ids, seen, stamp) {
  let twice = 0;
  for (let i = 0; i < ids.length; i++) {
    const id = ids[i];
    if (seen[id] === stamp) twice++;
    seen[id] = stamp;
  }
  return twice;
}

// Checked in this order: the card count, then duplicates, then HP and hands.
export function checkInvariants(s, seen = new Uint32Array(s.cards.length), stamp = 1) {
  let count = s.deck.length + s.discard.length + s.chain.length;
  let twice = markAll(s.deck, seen, stamp) + markAll(s.discard, seen, stamp) + markAll(s.chain, seen, stamp);
  for (const p of s.players) {
    count += p.hand.length;
    twice += markAll(p.hand, seen, stamp);
    if (p.field != null) {
      count++;
      if (seen[p.field] === stamp) twice++;
      seen[p.field] = stamp;
    }
  }
  if (count !== TOTAL) fail('card count changed');
  if (twice > 0) fail('card duplicated');
  const shedding = s.pending != null && s.pending.shed === true ? s.pending.p : -1;
  for (const p of s.players) {
    if (p.hp > p.maxHp) fail('HP above maximum');
    if (p.hand.length > HAND_MAX && shedding !== p.i) fail('hand over the limit');
  }
}

const NO_LOG = Object.freeze([]);

// A seat's view for a bot. Bots never read the log, and copying it for every
// seat at every step made long games quadratic, so the view is taken with the
// log set aside; everything a bot reads is the same as in the full view.
export function botView(s, seat) {
  const log = s.log;
  s.log = NO_LOG;
  try {
    return view(s, seat);
  } finally {
    s.log = log;
  }
}

// botSnipe answers null without drawing a random number unless the seat has a
// Snipe on its field, so other seats need no view at all.
const snipeOnField = (s, p) => p.field != null && s.cards[p.field] === 'snipe';

/** Plays one bot game; returns its record, or {stall: true}. */
export function playGame(n, seed, { invariants = true, steps = STALL_STEPS, styles: fixed = null, fullViews = false } = {}) {
  const seatView = fullViews ? view : botView;
  const rnd = lcg(seed);
  const styles = [];
  for (let i = 0; i < n; i++) styles.push(fixed ? fixed[i % fixed.length] : STYLES[Math.floor(rnd() * 4)]);
  const s = newGame({ names: styles.slice(), seed, deck: null });
  const errors = [];
  const seen = new Uint32Array(TOTAL);
  for (let step = 0; step <= steps; step++) {
    for (let i = 0; i < n; i++) {
      if (s.players[i].out || s.pending != null || !snipeOnField(s, s.players[i])) continue;
      const m = botSnipe(seatView(s, i), styles[i], rnd);
      if (m != null) {
        const err = act(s, i, m);
        if (err != null) throw new assert.AssertionError({ message: `bot snipe refused: ${err}` });
      }
    }
    if (s.winner != null) {
      return { rounds: s.round, reshuffles: s.reshuffles, style: styles[s.winner], seat: s.winner, errors };
    }
    const seat = s.pending != null ? s.pending.p : s.turn;
    const m = botAction(seatView(s, seat), styles[seat], rnd) ?? { type: 'end' };
    const err = act(s, seat, m);
    if (err != null) {
      errors.push(`${m.type}: ${err}`);
      act(s, seat, { type: 'end' });
    }
    if (invariants) checkInvariants(s, seen, step + 1);
  }
  return { stall: true };
}

const pct = (part, whole) => `${Math.round((100 * part) / whole)}%`;

/** The balance line of table size `n` from its finished games' records. */
export function summary(n, done, stalls) {
  const c = done.length;
  const na = 'n/a';
  const rounds = done.map(g => g.rounds).sort((a, b) => a - b);
  const share = f => (c ? pct(done.filter(f).length, c) : na);
  const styles = STYLES.map(st => `${st} ${share(g => g.style === st)}`).join(' ');
  let line = `${n}p  rounds median ${c ? rounds[Math.floor(c / 2)] : na}  p90 ${c ? rounds[Math.floor(c * 0.9)] : na}`
    + `  sudden death ${share(g => g.reshuffles >= 2)}  stalls ${stalls}`
    + `  seat0 wins ${share(g => g.seat === 0)} (fair ${Math.round(100 / n)}%)  wins ${styles}`;
  const errors = done.flatMap(g => g.errors);
  if (errors.length) line += `  bot errors ${errors.length}: ${[...new Set(errors)].slice(0, 3).join(' | ')}`;
  return line;
}

/** Plays `games` games of `n` players and gives their balance line. */
export function balanceLine(n, games, opts = {}) {
  const done = [];
  let stalls = 0;
  for (let k = 0; k < games; k++) {
    const g = playGame(n, k * 7919 + n, opts);
    if (g.stall) stalls++;
    else done.push(g);
  }
  return summary(n, done, stalls);
}

/** The number of games from the command line: a positive whole number, else the default. */
export function gamesArg(arg) {
  if (typeof arg !== 'string' || !/^\d+$/.test(arg)) return DEFAULT_GAMES;
  const n = Number(arg);
  return Number.isSafeInteger(n) && n > 0 ? n : DEFAULT_GAMES;
}

export function main(argv = process.argv.slice(2), out = line => console.log(line)) {
  ruleChecks();
  out('rule checks passed');
  laterChecks();
  const games = gamesArg(argv[0]);
  for (let n = 2; n <= 6; n++) out(balanceLine(n, games));
}

function isMain() {
  try {
    return process.argv[1] != null && realpathSync(process.argv[1]) === realpathSync(fileURLToPath(import.meta.url));
  } catch {
    return false;
  }
}

if (isMain()) {
  try {
    main();
  } catch (e) {
    console.error(e instanceof assert.AssertionError ? e.message : e.stack);
    process.exitCode = 1;
  }
}
