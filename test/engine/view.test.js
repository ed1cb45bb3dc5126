import { test } from 'node:test';
import assert from 'node:assert/strict';
import { act, view, awards, newGame, LOG_KINDS } from '../../public/game/engine.js';
import { table, field, play, endTurn, respond } from './helper.js';

test('each seat sees its own hand and field, and only counts and face-down marks of others', () => {
  const s = table({ hands: { 0: ['fireball', 'heal'], 1: ['barrier'] } });
  const bar = field(s, 1, 'barrier', { turns: 2 });
  field(s, 2, 'freezecharm');
  const mine = view(s, 1);
  assert.deepEqual(mine.players[1].hand.map((c) => c.key), ['barrier']);
  assert.deepEqual(mine.players[1].field, { id: bar, key: 'barrier', turns: 2, canDiscard: true });
  assert.equal(mine.players[0].hand, 2);
  assert.equal(mine.players[2].field, true);
  assert.equal(view(s, 0).players[1].field, true);
  assert.equal(view(s, 0).players[0].hand[0].key, 'fireball');
  assert.equal(mine.deck, s.deck.length);
  assert.equal(mine.deckTop, null);
  assert.deepEqual(Object.keys(mine).sort(), ['acted', 'awards', 'chain', 'deck', 'deckTop', 'discard', 'event', 'log', 'me', 'pending', 'phase',
    'players', 'reshuffles', 'round', 'suddenDeath', 'taunt', 'teams', 'turn', 'winTeam', 'winner'].sort());
  assert.deepEqual(Object.keys(mine.players[0]).sort(), ['camo', 'field', 'hand', 'hp', 'i', 'maxHp', 'name', 'out', 'shield', 'skip', 'stuck', 'team', 'void'].sort());
});

test('no hidden card reaches another seat, not even as an id', () => {
  const s = newGame({ names: ['A', 'B', 'C', 'D'], seed: 3 });
  for (let i = 0; i < 300 && s.winner == null; i++) {
    for (let me = 0; me < 4; me++) {
      const v = JSON.stringify(view(s, me));
      assert.ok(!v.includes('"seed"') && !v.includes('"queue"') && !v.includes('"charm"') && !v.includes('"events"'));
      const seen = new Set([...v.matchAll(/"id":(\d+)/g)].map((m) => Number(m[1])));
      const allowed = new Set([...s.discard, ...s.chain, ...s.players[me].hand]);
      if (s.players[me].field != null) allowed.add(s.players[me].field);
      for (const id of seen) assert.ok(allowed.has(id), `seat ${me} sees id ${id}`);
      for (const P of s.players) {
        if (P.i === me) continue;
        const pv = JSON.parse(v).players[P.i];
        assert.equal(pv.hand, P.hand.length);
      }
    }
    const pd = s.pending;
    if (!pd) act(s, s.turn, { type: 'end' });
    else if (pd.shed) act(s, pd.p, { type: 'shed', id: s.players[pd.p].hand[0] });
    else if (pd.pick) act(s, pd.p, { type: 'pick', id: s.discard[0] });
    else respond(s, pd.p, true);
  }
});

test('private entries lose their card for other seats but keep only; public entries are shared', () => {
  const s = table();
  act(s, 0, { type: 'draw' });
  const d = s.log.at(-1);
  assert.deepEqual([d.k, d.only], ['draw', [0]]);
  const v2 = view(s, 2);
  assert.deepEqual(v2.log.at(-1), { k: 'draw', p: 0, r: 2, only: [0] });
  assert.equal(view(s, 0).log.at(-1), d, 'the drawer gets the entry itself');
  assert.equal(v2.log[0], s.log[0], 'public entries are not copied');
  assert.equal(view(s, 1).log.at(-1), v2.log.at(-1), 'hidden copies are made once');
  assert.equal(s.log.at(-1).card != null, true, 'the state keeps the card');
  const t = table({ hands: { 0: ['steal'], 1: ['heal'] } });
  play(t, 0, 'steal', { to: 1 });
  const e = t.log.at(-1);
  assert.deepEqual([e.k, e.card, e.only], ['steal', 'heal', [0, 1]]);
  assert.equal(view(t, 1).log.at(-1).card, 'heal');
  assert.ok(!('card' in view(t, 2).log.at(-1)));
});

test('every log kind the engine writes is one of the thirty', () => {
  assert.equal(LOG_KINDS.length, 30);
  const s = newGame({ names: ['A', 'B', 'C'], seed: 8 });
  for (let i = 0; i < 2000 && s.winner == null; i++) {
    const pd = s.pending;
    if (!pd) act(s, s.turn, { type: 'end' });
    else if (pd.shed) act(s, pd.p, { type: 'shed', id: s.players[pd.p].hand[0] });
    else if (pd.pick) act(s, pd.p, { type: 'pick', id: s.discard[0] });
    else respond(s, pd.p, i % 2 === 0);
  }
  for (const e of s.log) {
    assert.ok(LOG_KINDS.includes(e.k), e.k);
    assert.equal(typeof e.r, 'number');
    assert.ok(Object.values(e).every((x) => x !== undefined));
  }
});

test('pending as each seat sees it', () => {
  const s = table({ hands: { 0: ['fireball'] }, fields: { 1: 'snipe' } });
  play(s, 0, 'fireball', { to: 2 });
  assert.deepEqual(view(s, 1).pending, { me: true, nope: true, can: true, card: 'fireball', strike: null, to: 2, from: 0 });
  assert.deepEqual(view(s, 0).pending, { waiting: 1 });
  assert.deepEqual(view(s, 2).pending, { waiting: 1 });
  const t = table({ events: true, random: () => 0 });
  t.event = 'meteorveil';
  field(t, 0, 'barrier');
  endTurn(t);
  assert.deepEqual(view(t, 0).pending, { me: true, field: true, hand: false, can: true, card: null, strike: null, to: 0 });
});

// A finished game with a chosen log, for the award rules.
function finished(n, entries, { winner = 0, hp = 5 } = {}) {
  const s = table({ n });
  s.log = entries.map((e) => ({ r: 2, ...e }));
  s.winner = winner;
  s.players[winner].hp = hp;
  return s;
}
const dmg = (by, p, n = 1) => ({ k: 'dmg', p, n, hp: 3, by });

test('awards: the table in its priority order, one per seat', () => {
  const cases = [
    ['nothing earned', 3, [], {}, []],
    ['survivor at 1 HP', 3, [], { hp: 1 }, [{ p: 0, id: 'survivor', n: 1 }]],
    ['damage needs 3', 3, [dmg(1, 2), dmg(1, 2)], {}, []],
    ['damage', 3, [dmg(1, 2, 2), dmg(1, 0), dmg(2, 1, 2)], {}, [{ p: 1, id: 'damage', n: 3 }]],
    ['self and sourceless damage count for nobody', 3, [dmg(1, 1, 5), { k: 'dmg', p: 1, n: 4, hp: 1 }], {}, []],
    ['a tie gives nobody', 3, [dmg(1, 2, 3), dmg(2, 1, 3)], {}, []],
    ['winner at 1 HP who dealt most gets only survivor', 3, [dmg(0, 1, 4)], { hp: 1 }, [{ p: 0, id: 'survivor', n: 1 }]],
    ['wall counts guards, not Snipes', 3, [{ k: 'respond', p: 2, card: 'barrier' }, { k: 'respond', p: 2, card: 'voidshield' }, { k: 'respond', p: 1, card: 'snipe' }, { k: 'respond', p: 1, card: 'snipe' }], {},
      [{ p: 2, id: 'wall', n: 2 }]],
    ['thief, not Ensnare grabs', 3, [{ k: 'steal', p: 1, from: 2 }, { k: 'steal', p: 1, from: 0 }, { k: 'ensnare', p: 2, from: 1 }], {}, [{ p: 1, id: 'thief', n: 2 }]],
    ['healer counts by', 3, [{ k: 'heal', p: 0, hp: 5, by: 2 }, { k: 'heal', p: 2, hp: 5, by: 2 }], {}, [{ p: 2, id: 'healer', n: 2 }]],
    ['frozen counts the frozen', 3, [{ k: 'freeze', p: 1, by: 0 }, { k: 'freeze', p: 1, by: 2 }], {}, [{ p: 1, id: 'frozen', n: 2 }]],
    ['first out, three or more players', 3, [{ k: 'out', p: 2 }, { k: 'out', p: 1 }], {}, [{ p: 2, id: 'firstOut', n: 1 }]],
    ['no first out with two players', 2, [{ k: 'out', p: 1 }], {}, []],
    ['a seat already awarded blocks the next award, no runner-up', 3,
      [dmg(1, 2, 3), { k: 'freeze', p: 1, by: 0 }, { k: 'freeze', p: 1, by: 0 }, { k: 'freeze', p: 2, by: 0 }, { k: 'out', p: 1 }], {},
      [{ p: 1, id: 'damage', n: 3 }]],
  ];
  for (const [name, n, log, opts, want] of cases) assert.deepEqual(awards(finished(n, log, opts)), want, name);
});

test('awards appear in the view only after the win', () => {
  const s = table({ n: 2, hands: { 0: ['fireball'] } });
  assert.equal(view(s, 0).awards, null);
  s.players[1].hp = 1;
  play(s, 0, 'fireball', { to: 1 });
  assert.ok(Array.isArray(view(s, 1).awards));
  assert.equal(view(s, 1).winner, 0);
});

test('a Javelin reflected onto its caster: the second hit counts for nobody', () => {
  const s = table({ hands: { 0: ['javelin'] }, fields: { 1: 'mirror' } });
  play(s, 0, 'javelin', { to: 1 });
  respond(s, 1, true);
  endTurn(s); endTurn(s); endTurn(s);
  const hits = s.log.filter((e) => e.k === 'dmg');
  assert.deepEqual(hits.map((e) => [e.p, e.by]), [[0, 1], [0, 0]]);
});

test('the entries one play writes, in order', () => {
  // [card, move, target guard, answer, entries]
  const rows = [
    ['fireball', { to: 1 }, null, null, ['play', 'dmg']],
    ['fireball', { to: 1 }, 'barrier', true, ['play', 'respond']],
    ['fireball', { to: 1 }, 'mirror', true, ['play', 'respond', 'dmg']],
    ['iceblast', { to: 1 }, null, false, ['play', 'dmg', 'freeze']], // asked: seat 1 holds a card
    ['snipe', { to: 1 }, null, null, ['play', 'sniped']],
    ['arrowrain', { to: 1 }, 'ensnare', false, ['play', 'arrowrain']],
    ['camouflage', {}, null, null, ['play']],
    ['shout', { to: 1 }, null, null, ['play', 'taunt']],
    ['heal', { to: 0 }, null, null, ['play', 'heal']],
    ['steal', { to: 1 }, null, null, ['play', 'steal']],
  ];
  for (const [card, move, guard, use, want] of rows) {
    const s = table({ hands: { 0: [card], 1: ['heal'] }, fields: guard ? { 1: guard } : {} });
    const from = s.log.length;
    assert.equal(play(s, 0, card, move), null, card);
    if (use != null) respond(s, 1, use);
    assert.deepEqual(s.log.slice(from).map((e) => e.k), want, `${card} at ${guard}`);
  }
});
