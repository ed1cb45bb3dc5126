// The stand-in's game helpers: the pooled random source, per-seat views of the
// log's tail, and state texts made from shared entry texts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newGame, act, view } from '../../public/game/engine.js';
import { botAction } from '../../public/game/bot.js';
import { cryptoRandom, gameFor, stateText, TAIL_MIN } from '../../devserver/games.js';

test('the random source: 53-bit numbers in [0, 1), never repeated across pool refills, evenly spread', () => {
  const n = 20000; // 160 KB of bytes: the pool is refilled many times
  const seen = new Set();
  const buckets = new Array(10).fill(0);
  for (let i = 0; i < n; i++) {
    const x = cryptoRandom();
    assert.ok(x >= 0 && x < 1, String(x));
    seen.add(x);
    buckets[Math.floor(x * 10)]++;
  }
  // a pool read twice would repeat whole runs of numbers
  assert.equal(seen.size, n);
  for (const b of buckets) assert.ok(b > 1700 && b < 2300, `bucket of ${b}`);
});

/** A four-seat game played by bots on a seeded source until it has `entries` log entries or ends. */
function playedGame(entries, seed = 7) {
  const s = newGame({ names: ['A', 'B', 'C', 'D'], seed });
  let guard = 0;
  while (s.winner == null && s.log.length < entries && guard++ < 5000) {
    const p = s.pending ? s.pending.p : s.turn;
    const a = botAction(view(s, p), 'tarn', () => 0.5);
    if (!a || act(s, p, a)) act(s, p, s.pending ? { type: 'respond', use: false } : { type: 'end' });
  }
  return s;
}

test('a seat sees the log since its previous state, never fewer than the last entries, hidden as its view hides them', () => {
  const s = playedGame(400);
  const entries = s.log;
  assert.ok(entries.length > 200, 'a long game');
  assert.ok(entries.some((e) => e.only), 'the log has entries for some seats only');
  const room = { game: s, order: [0, 1, 2, 3], gameNo: 1 };
  for (let pid = 0; pid < 4; pid++) {
    const whole = view(s, pid).log;
    const conn = { seat: pid, gameNo: null, sentTotal: null };
    // the log as it stood after `n` entries: entries are only ever appended
    const at = (n) => (s.log = entries.slice(0, n));
    at(80);
    const first = gameFor(room, conn); // a connection's first state carries the whole log
    assert.equal(first.logTotal, 80);
    assert.deepEqual(first.log, whole.slice(0, 80));
    // then the entries since the previous state, or the last TAIL_MIN when fewer are new
    for (const [n, expect] of [[85, TAIL_MIN], [185, 100], [200, TAIL_MIN], [200, TAIL_MIN]]) {
      at(n);
      const g = gameFor(room, conn);
      assert.equal(g.logTotal, n);
      assert.equal(g.log.length, expect, `pid ${pid} at ${n}`);
      assert.deepEqual(g.log, whole.slice(n - expect, n));
      assert.deepEqual({ ...g, log: null, logTotal: null }, { ...view(s, pid), log: null, logTotal: null });
    }
    // a new game starts the count again: its first state carries its whole log
    room.gameNo = 2;
    at(30);
    assert.deepEqual(gameFor(room, conn).log, whole.slice(0, 30));
    room.gameNo = 1;
    s.log = entries;
  }
  // a watcher without a seat in the game gets no view
  assert.equal(gameFor(room, { seat: null }), null);
});

test('a finished game’s state carries its awards, counted over the whole log', () => {
  const s = playedGame(Infinity, 3);
  assert.notEqual(s.winner, null);
  const room = { game: s, order: [0, 1, 2, 3], gameNo: 1 };
  const conn = { seat: 1, gameNo: 1, sentTotal: s.log.length - 2 };
  const g = gameFor(room, conn);
  assert.deepEqual(g.awards, view(s, 1).awards);
  assert.equal(g.log.length, Math.min(TAIL_MIN, s.log.length));
});

test('a state’s text is the JSON of the state, whatever its names and entries hold', () => {
  const s = playedGame(120, 11);
  const room = { game: s, order: [0, 1, 2, 3], gameNo: 1 };
  s.players[2].name = 'x","log":[1],"y\\"}';
  const base = { t: 'state', table: [{ name: '"game":null' }], seats: [], size: 4, seat: 0, host: true, deadline: null, span: undefined, match: null };
  const cases = [
    { ...base, game: null },
    { ...base, game: undefined },
    { ...base, game: gameFor(room, { seat: 0 }) },
    { ...base, game: gameFor(room, { seat: 3 }) },
    { ...base, game: { log: [], logTotal: 0 } },
    { t: 'state', game: { log: [s.log[0], s.log[0]] } },
  ];
  for (const state of cases) {
    const text = stateText(state);
    assert.deepEqual(JSON.parse(text), JSON.parse(JSON.stringify(state)));
  }
  // a second state shares the entries' texts and still reads the same
  const again = { ...base, game: gameFor(room, { seat: 0 }) };
  assert.deepEqual(JSON.parse(stateText(again)), JSON.parse(JSON.stringify(again)));
});
