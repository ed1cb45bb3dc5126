// Matchmaking in the stand-in: pools per format, bots at `until`, parties on
// one team, hostile joins, the controls, and the matched room's deck vote.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startStandIn } from '../../devserver/server.js';
import { placeEntries, voteResult } from '../../devserver/queue.js';
import { QUEUE_FORMATS } from '../../public/game/engine.js';
import { openSocket, join } from './client.js';

let s;
before(async () => {
  s = await startStandIn();
});
after(() => s.close());
beforeEach(() => {
  s.ctx.reset();
  Object.assign(s.ctx.config, { botMs: 0, queueFillMs: 20000, voteMs: 15000 });
});

async function queue(format, token, extra = {}) {
  const c = openSocket(s.port, `/queue/${format}`);
  await c.opened;
  c.send({ t: 'join', token, ...extra });
  return c;
}

const ROOM = /^[A-Z0-9]{6}$/;

test('two players queueing in 2 are matched into one fresh room and seated there by their codes', async () => {
  const a = await queue('2', 'tokA');
  const first = await a.next('queue');
  assert.equal(first.waiting, 1);
  assert.equal(first.size, 2);
  assert.ok(first.until > Date.now(), 'until is a future time');
  const b = await queue('2', 'tokB');
  const [ma, mb] = [await a.next('matched'), await b.next('matched')];
  assert.match(ma.room, ROOM);
  assert.equal(ma.room, mb.room);
  const r = s.ctx.rooms.describe(ma.room);
  assert.equal(r.size, 2);
  assert.deepEqual(r.seats.map((x) => x.bot), [null, null]);
  // the room knows them: each hello finds its seat, and the state carries the vote
  const ra = await join(s.port, ma.room, 'tokA', 'Ann');
  assert.equal(ra.first.seat, 0);
  assert.deepEqual(ra.first.match.vote.options.map((o) => o.id), ['regular', 'weekly']);
  assert.equal(ra.first.match.started, false);
  assert.equal(s.ctx.queue.pools()['2'].waiting, 0);
  for (const c of [a, b, ra]) c.close();
});

test('a lone player in 3 gets bots on the empty seats at until', async () => {
  s.ctx.config.queueFillMs = 300;
  const a = await queue('3', 'solo1');
  const q = await a.next('queue');
  assert.equal(q.waiting, 1);
  const m = await a.next('matched', 3000);
  assert.ok(Date.now() >= q.until - 5, 'not before until');
  const r = s.ctx.rooms.describe(m.room);
  assert.equal(r.size, 3);
  assert.equal(r.seats.filter((x) => x.bot).length, 2);
  a.close();
});

test('a party id the friends service is not searching under is refused: nobody is made up to fill it', async () => {
  s.ctx.config.queueFillMs = 300;
  const made = await queue('2v2', 'lead', { party: 'P1', size: 2 });
  assert.equal((await made.next('queueError')).t, 'queueError');
  assert.deepEqual(s.ctx.queue.pools()['2v2'].entries, []);
  made.close();
});

test('hostile joins are refused without breaking the pool', async () => {
  // an unknown format never opens
  const bad = openSocket(s.port, '/queue/7v7');
  await assert.rejects(bad.opened);
  const proto = openSocket(s.port, '/queue/__proto__');
  await assert.rejects(proto.opened);
  // a join without a token, or with a party too big for the format
  const none = await queue('2', undefined);
  assert.equal((await none.next('queueError')).t, 'queueError');
  const big = await queue('2', 'big', { party: 'P2', size: 3 });
  await big.next('queueError');
  assert.equal(s.ctx.queue.pools()['2'].waiting, 0);
  // the pool still matches two good players
  const a = await queue('2', 'good1');
  const b = await queue('2', 'good2');
  assert.equal((await a.next('matched')).room, (await b.next('matched')).room);
  for (const c of [none, big, a, b]) c.close();
});

test('every queue format opens a pool; pings are answered', async () => {
  for (const f of QUEUE_FORMATS) {
    const c = await queue(f, 'fmt' + f);
    await c.next('queue');
    c.send({ t: 'ping' });
    await c.next('pong');
    c.close();
  }
});

test('the controls end searches with queueError or paused; a deploy notice pauses everyone', async () => {
  const ctl = (name, body) =>
    fetch(`${s.ctx.base}/__ctl/${name}`, { method: 'POST', headers: { 'x-tarn-control': '1' }, body: JSON.stringify(body) });
  const a = await queue('4', 'ctlA');
  await a.next('queue');
  await ctl('queue', { format: '4', t: 'queueError' });
  await a.next('queueError');
  assert.equal(s.ctx.queue.pools()['4'].waiting, 0);

  const b = await queue('5', 'ctlB');
  await b.next('queue');
  await ctl('notice', { updateAt: Date.now() + 60000 });
  await b.next('paused');
  // while the notice runs, a new join is paused at once
  const c = await queue('5', 'ctlC');
  await c.next('paused');
  assert.equal(s.ctx.queue.pools()['5'].waiting, 0);
  for (const x of [a, b, c]) x.close();
});

test('the deck vote: offers checked, votes counted, the winner applied when the game starts', async () => {
  s.ctx.config.voteMs = 400;
  const a = await queue('2', 'vA');
  const b = await queue('2', 'vB');
  const code = (await a.next('matched')).room;
  await b.next('matched');
  const ra = await join(s.port, code, 'vA', 'Ann');
  const rb = await join(s.port, code, 'vB', 'Bob');
  rb.send({ t: 'vote', id: 'nonsense' });
  assert.equal((await rb.next('error')).m, 'No such option.');
  ra.send({ t: 'vote', id: 'weekly' });
  rb.send({ t: 'vote', id: 'weekly' });
  const st = await rb.next('state', 3000, (m) => m.match?.vote?.options.find((o) => o.id === 'weekly').votes === 2);
  assert.equal(st.match.vote.mine, 'weekly');
  // a guest cannot offer a deck
  ra.send({ t: 'offer', slot: 0 });
  assert.equal((await ra.next('error')).m, 'Sign in to use your decks.');
  const started = await ra.next('state', 3000, (m) => m.game != null);
  assert.equal(started.match.started, true);
  const weekly = st.match.vote.options.find((o) => o.id === 'weekly');
  assert.deepEqual(s.ctx.rooms.describe(code).deck, { name: weekly.name, cards: weekly.cards });
  for (const c of [a, b, ra, rb]) c.close();
});

test('placing entries: parties stay on one team, overflow waits', () => {
  const cases = [
    ['2v2', [1, 2, 1], [0, 2, 1]],
    ['2v2', [2, 2, 1], [0, 2, -1]],
    ['2v2v2', [2, 1, 2, 1], [0, 2, 4, 3]],
    ['3v3', [3, 2, 2], [0, 3, -1]],
    ['4', [2, 3, 2], [0, -1, 2]],
  ];
  for (const [format, sizes, want] of cases) {
    assert.deepEqual(placeEntries(format, sizes.map((size) => ({ size }))), want, `${format} ${sizes}`);
  }
});

test('the vote result: most votes, a tie to the earliest option', () => {
  const options = [{ id: 'regular' }, { id: 'weekly' }, { id: 'seat1' }];
  const vote = (pairs) => ({ options, votes: new Map(pairs) });
  assert.equal(voteResult(vote([])).id, 'regular');
  assert.equal(voteResult(vote([[0, 'seat1'], [1, 'weekly'], [2, 'seat1']])).id, 'seat1');
  assert.equal(voteResult(vote([[0, 'seat1'], [1, 'weekly']])).id, 'weekly');
});

test('a matched seat whose player never opens the room is played by a bot, and its player takes it back on arrival', async () => {
  // a long turn clock: only a bot can move the absent seat's turn on
  Object.assign(s.ctx.config, { voteMs: 100, claimMs: 50, turnMs: 60000, answerMs: 60000, snipeMs: 60000, botMs: 0 });
  const a = await queue('2', 'here');
  const b = await queue('2', 'gone');
  const code = (await a.next('matched')).room;
  b.ws.terminate(); // the tab closed before the room opened
  const ra = await join(s.port, code, 'here', 'Ann');
  const me = ra.first.seat;
  // on a slow machine the game may already run when the room opens
  let st = ra.first;
  while (!(st.game != null && st.seats[1 - me]?.away === true)) st = await ra.next('state', 5000);
  assert.equal(st.seats[me].away, undefined, 'the player who came is not away');
  // play until the absent seat's turn has passed: the bot took it, not the clock
  const absentPid = 1 - me; // two seats, seat order is player order
  for (;;) {
    const turns = st.game.log.filter((e) => e.k === 'turn').map((e) => e.p);
    const at = turns.indexOf(absentPid);
    if (at >= 0 && turns.length > at + 1) break;
    // answer every question put to us at once, and end our own turns
    if (st.game.pending?.me) ra.send({ t: 'act', a: { type: 'respond', use: false } });
    else if (st.game.turn === me && st.game.pending == null) ra.send({ t: 'act', a: { type: 'end' } });
    const prev = st;
    st = await ra.next('state', 5000).catch(() => {
      throw new Error('stuck at ' + JSON.stringify({ turn: prev.game.turn, phase: prev.game.phase, pending: prev.game.pending, me, seats: prev.seats, tail: prev.game.log.slice(-4) }));
    });
  }
  // the late player is seated on arrival and the bot lets go
  const rb = await join(s.port, code, 'gone', 'Ben');
  assert.equal(rb.first.seat, 1 - me);
  assert.equal(rb.first.seats[1 - me].away, undefined);
  assert.equal(rb.first.seats[1 - me].online, true);
  for (const c of [a, ra, rb]) c.close();
});

test('a matched room has no host: a seat left during the vote stays with a bot and a new code is never seated', async () => {
  Object.assign(s.ctx.config, { queueFillMs: 100, voteMs: 1500 });
  const a = await queue('2v2', 'mA');
  const b = await queue('2v2', 'mB');
  const code = (await a.next('matched', 3000)).room;
  await b.next('matched');
  const ra = await join(s.port, code, 'mA', 'Ann');
  const rb = await join(s.port, code, 'mB', 'Bob');
  assert.equal(ra.first.host, false);
  const bSeat = rb.first.seat;
  // the attack: leave, then a new player code on the same socket and on a fresh one
  rb.send({ t: 'leave' });
  await ra.next('state', 3000, (m) => m.seats[bSeat]?.left === true);
  rb.send({ t: 'hello', token: 'thief', name: 'Thief' });
  // a socket speaks for one player code: refused before the room is even looked at
  assert.equal((await rb.next('error')).m, 'Bad hello.');
  const stranger = await join(s.port, code, 'stranger', 'Stranger');
  assert.equal((await stranger.next('error')).m, 'This room is full.');
  assert.equal(stranger.first.seat, null);
  assert.equal(stranger.first.host, false);
  // a matched player has none of a host's commands (a stranger without a seat is not even heard)
  const commands = [
    { t: 'level', level: 'gentle' },
    { t: 'mode', team: null },
    { t: 'size', n: 3 },
    { t: 'bot', seat: 3, style: null },
    { t: 'fill' },
    { t: 'start' },
  ];
  for (const cmd of commands) {
    stranger.send(cmd);
    ra.send(cmd);
    assert.equal((await ra.next('error')).m, 'Only the host can do that.', JSON.stringify(cmd));
  }
  // the vote ends and the match starts as matched: 2v2, four players, the left seat played by a bot
  const started = await ra.next('state', 5000, (m) => m.game != null);
  assert.equal(started.team, '2v2');
  assert.equal(started.game.players.length, 4);
  assert.ok(started.seats.every((x) => x && !x.host));
  const left = started.seats[bSeat];
  assert.equal(left.away, true);
  assert.equal(left.left, true);
  const r = s.ctx.rooms.describe(code);
  assert.equal(r.size, 4);
  for (const c of [a, b, ra, rb, stranger]) c.close();
});
