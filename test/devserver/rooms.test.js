// Rooms of the stand-in: the lobby commands, games on the engine, log tails,
// time-outs, bots, rewards and the deploy-notice refusal.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startStandIn } from '../../devserver/server.js';
import { START_COINS } from '../../devserver/accounts.js';
import { defaultDeck, act } from '../../public/game/engine.js';
import { join, accessToken, eventually } from './client.js';
import { schedule, timeOut } from '../../devserver/games.js';
import { table, give } from '../../public/game/position.js';

let s;
const FAST = { turnMs: 60000, answerMs: 15000, snipeMs: 5000, botMs: 0 };

before(async () => {
  s = await startStandIn();
});
after(() => s.close());
beforeEach(() => {
  s.ctx.reset();
  Object.assign(s.ctx.config, FAST);
});

const room = (code) => s.ctx.rooms.describe(code);


test('lobby commands of the host, each answered with a new table or an error', async () => {
  const host = await join(s.port, 'LOBBY1', 'h', 'Hana');
  const guest = await join(s.port, 'LOBBY1', 'g', 'Gus');
  await host.settle();

  // [message, from, expected error or a check of the room]
  const steps = [
    [{ t: 'size', n: 3 }, guest, 'Only the host can do that.'],
    [{ t: 'size', n: 7 }, host, 'A table seats 2 to 6.'],
    [{ t: 'size', n: 1 }, host, 'A table seats 2 to 6.'],
    [{ t: 'size', n: 3 }, host, (r) => assert.equal(r.size, 3)],
    [{ t: 'level', level: 'gentle' }, host, 'Only bots rooms have a level.'],
    [{ t: 'seat', seat: 2 }, guest, 'Seats are chosen in team rooms only.'],
    [{ t: 'mode', team: 'constructor' }, host, 'Unknown mode.'],
    [{ t: 'mode', team: '2v2' }, host, (r) => assert.deepEqual([r.team, r.size], ['2v2', 4])],
    [{ t: 'size', n: 5 }, host, 'Team rooms have a fixed size.'],
    [{ t: 'seat', seat: 0 }, guest, 'That seat is taken.'],
    [{ t: 'seat', seat: 9 }, guest, 'No such seat.'],
    [{ t: 'seat', seat: 3 }, guest, (r) => assert.equal(r.seats[3].name, 'Gus')],
    [{ t: 'start' }, host, 'Fill every seat of a team room first.'],
    [{ t: 'bot', seat: 3, style: 'brute' }, host, 'A player sits there.'],
    [{ t: 'bot', seat: 2, style: 'wizard' }, host, 'Unknown bot.'],
    [{ t: 'bot', seat: 2, style: 'turtle' }, host, (r) => assert.equal(r.seats[2].bot, 'turtle')],
    [{ t: 'bot', seat: 2, style: null }, host, (r) => assert.equal(r.seats[2], null)],
    [{ t: 'mode', team: null }, host, (r) => assert.deepEqual([r.team, r.size], [null, 4])],
    [{ t: 'fill' }, host, (r) => assert.ok(r.seats.every((x) => x != null))],
    [{ t: 'deck', slot: 2 }, host, 'Sign in to use your decks.'],
    [{ t: 'deck', slot: null }, host, (r) => assert.equal(r.deck, null)],
    [{ t: 'offer', slot: 0 }, guest, 'There is no deck vote in this room.'],
    [{ t: 'vote', id: 'regular' }, guest, 'There is no deck vote in this room.'],
    [{ t: 'rematch' }, host, 'No finished game to replay.'],
  ];
  for (const [msg, from, want] of steps) {
    from.send(msg);
    if (typeof want === 'string') {
      assert.equal((await from.next('error')).m, want, JSON.stringify(msg));
    } else {
      await from.next('state');
      await eventually(() => want(room('LOBBY1')));
    }
  }
  // both players see the same table
  const a = await host.settle();
  const b = await guest.settle();
  assert.deepEqual(a.seats, b.seats);
  assert.equal(a.host, true);
  assert.equal(b.host, false);
  host.close();
  guest.close();
});

test('a bots-only room: its level restyles the bots; leaving frees the seat and passes the host', async () => {
  const p = await join(s.port, 'SOLO1234', 'p', 'Pat');
  assert.equal(p.first.solo, true);
  assert.ok(p.first.seats[1].bot);
  p.send({ t: 'size', n: 4 });
  await p.next('state');
  p.send({ t: 'level', level: 'challenging' });
  const st = await p.next('state');
  assert.equal(st.level, 'challenging');
  assert.deepEqual(new Set(st.seats.slice(1).map((x) => x.bot)), new Set(['nomercy', 'tarn']));
  p.send({ t: 'level', level: 'toString' });
  assert.equal((await p.next('error')).m, 'Unknown level.');
  p.close();

  const a = await join(s.port, 'LEAVE1', 'a', 'Ann');
  const b = await join(s.port, 'LEAVE1', 'b', 'Ben');
  a.send({ t: 'leave' });
  const seen = await b.next('state', 3000, (m) => m.seats[0] === null);
  assert.equal(seen.host, true);
  a.close();
  b.close();
});

test('chat: free phrases and emotes to everyone, by seat before a game and by player in it, one per 3 s', async () => {
  const a = await join(s.port, 'CHAT01', 'a', 'Ann');
  const b = await join(s.port, 'CHAT01', 'b', 'Ben');
  a.send({ t: 'chat', m: 3 });
  assert.deepEqual(await b.next('chat'), { t: 'chat', seat: 0, m: 3 });
  a.send({ t: 'chat', m: 104 });
  b.send({ t: 'chat', m: 8 });
  b.send({ t: 'chat', e: 'not-owned' });
  b.send({ t: 'chat', m: 107 });
  const got = await b.next('chat');
  assert.deepEqual(got, { t: 'chat', seat: 1, m: 107 }, 'too soon, out of range and unowned are dropped');
  a.send({ t: 'start' });
  const st = await a.next('state', 3000, (m) => m.game != null);
  await new Promise((r) => setTimeout(r, 3000));
  a.send({ t: 'chat', m: 1 });
  const inGame = await b.next('chat');
  assert.deepEqual(inGame, { t: 'chat', pid: st.game.me, m: 1 });
  a.close();
  b.close();
});

test('a game: per-seat views with logTotal and the log since the previous state; engine errors verbatim', async () => {
  const a = await join(s.port, 'GAME01', 'a', 'Ann');
  const b = await join(s.port, 'GAME01', 'b', 'Ben');
  s.ctx.config.botMs = 0;
  a.send({ t: 'start' });
  const sa = await a.next('state', 3000, (m) => m.game != null);
  const sb = await b.next('state', 3000, (m) => m.game != null);
  assert.equal(sa.game.me, 0);
  assert.equal(sb.game.me, 1);
  assert.ok(Array.isArray(sa.game.players[0].hand), 'own hand is a list');
  assert.equal(typeof sa.game.players[1].hand, 'number', 'a rival hand is a count');
  assert.equal(sa.game.logTotal, sa.game.log.length);
  assert.ok(sa.deadline > Date.now());
  assert.equal(sa.span, 60000);
  assert.deepEqual(sa.table.map((x) => x.name), ['Ann', 'Ben']);
  assert.equal(room('GAME01').game.random, 'injected');

  const onTurn = sa.game.turn === 0 ? a : b;
  const waiting = onTurn === a ? b : a;
  waiting.send({ t: 'act', a: { type: 'draw' } });
  assert.equal((await waiting.next('error')).m, 'not your turn');
  onTurn.send({ t: 'act', a: { type: 'fly' } });
  assert.equal((await onTurn.next('error')).m, 'unknown action');
  onTurn.send({ t: 'act', a: { type: 'draw', id: 1.5 } });
  assert.equal((await onTurn.next('error')).m, 'bad move');

  await onTurn.settle();
  const before = onTurn.last;
  const total = before.game.logTotal;
  onTurn.send({ t: 'act', a: { type: 'end' } });
  const after = await onTurn.next('state');
  assert.ok(after.game.logTotal > total);
  // the tail holds every entry since the previous state, and at least the last 60
  assert.equal(after.game.log.length, Math.min(after.game.logTotal, Math.max(60, after.game.logTotal - total)));
  assert.ok(after.game.turn !== before.game.turn);
  a.close();
  b.close();
});

test('time-outs: an unanswered turn is ended, and the deadline moves on with the turn', async () => {
  Object.assign(s.ctx.config, { turnMs: 300 });
  const a = await join(s.port, 'TIME01', 'a', 'Ann');
  const b = await join(s.port, 'TIME01', 'b', 'Ben');
  a.send({ t: 'start' });
  const first = await a.next('state', 3000, (m) => m.game != null);
  assert.equal(first.span, 300);
  const next = await a.next('state', 3000, (m) => m.game != null && m.game.turn !== first.game.turn);
  const ended = next.game.log.filter((e) => e.k === 'turn');
  assert.ok(ended.length >= 1);
  assert.ok(next.deadline > first.deadline);
  a.close();
  b.close();
});

test('a whole game against bots ends with a winner and a reward for the signed-in player', async () => {
  Object.assign(s.ctx.config, { turnMs: 40, answerMs: 40, snipeMs: 40, botMs: 0 });
  const p = await join(s.port, 'WHOLE123', 'p', 'Pat');
  p.send({ t: 'size', n: 3 });
  await p.next('state');
  p.send({ t: 'auth', token: 'not-a-token' }); // ignored: the seat stays a guest
  p.send({ t: 'auth', token: await accessToken(s) });
  const carded = await p.next('state', 3000, (m) => m.seats[0].card != null);
  assert.equal(carded.seats[0].card.games, 0);
  p.send({ t: 'start' });
  let seen = -1;
  let last;
  for (;;) {
    last = await p.next('state', 20000);
    if (!last.game) continue;
    // no entry is ever missed: each tail reaches back to the previous total
    if (seen >= 0) assert.ok(last.game.logTotal - last.game.log.length <= seen);
    seen = last.game.logTotal;
    if (last.game.winner != null) break;
  }
  assert.equal(last.deadline, null);
  assert.ok(last.game.awards);
  const reward = await p.next('reward', 3000);
  assert.equal(reward.earned, last.game.winner === last.game.me ? 10 : 3);
  assert.equal(reward.coins, START_COINS + reward.earned);
  assert.equal(reward.daily, 0);
  assert.equal(s.ctx.rooms.seated('WHOLE123', 'p').alive, false);
  // the host plays again at once, by a rematch or by a start from the lobby
  p.send({ t: 'rematch' });
  const again = await p.next('state', 3000, (m) => m.game != null && m.game.winner == null);
  assert.ok(again.game.logTotal < last.game.logTotal, 'a new game with a fresh log');
  assert.ok(again.deadline > Date.now());
  p.send({ t: 'start' });
  assert.equal((await p.next('error')).m, 'The game has started.');
  p.close();
});

test('a player who leaves a running game is played by a bot; seated tells a running game', async () => {
  Object.assign(s.ctx.config, { botMs: 0 });
  const a = await join(s.port, 'AWAY01', 'a', 'Ann');
  const b = await join(s.port, 'AWAY01', 'b', 'Ben');
  a.send({ t: 'start' });
  await a.next('state', 3000, (m) => m.game != null);
  assert.equal(s.ctx.rooms.seated('AWAY01', 'b').alive, true);
  b.send({ t: 'leave' });
  const st = await a.next('state', 3000, (m) => m.seats[1]?.away);
  assert.equal(st.seats[1].left, true);
  assert.equal(s.ctx.rooms.seated('AWAY01', 'b').alive, false);
  a.close();
  b.close();
});

test('while a deploy notice runs, start and rematch are refused with update coming', async () => {
  s.ctx.notice.updateAt = Date.now() + 60000;
  const a = await join(s.port, 'NOTE01', 'a', 'Ann');
  a.send({ t: 'fill' });
  await a.next('state');
  a.send({ t: 'start' });
  assert.equal((await a.next('error')).m, 'update coming');
  s.ctx.notice.updateAt = Date.now() - 11 * 60 * 1000;
  a.send({ t: 'start' });
  assert.ok((await a.next('state', 3000, (m) => m.game != null)).game);
  a.close();
});

test('the host plays one of the account’s decks once signed in', async () => {
  const access = await accessToken(s, 'deck@test');
  const saved = await fetch(`${s.ctx.base}/api/deck`, {
    method: 'POST',
    headers: { authorization: 'Bearer ' + access, 'content-type': 'application/json' },
    body: JSON.stringify({ slot: 0, name: 'Mine', cards: defaultDeck() }),
  });
  assert.equal(saved.status, 200);
  const h = await join(s.port, 'DECK01', 'h', 'Hana');
  h.send({ t: 'deck', slot: 0 });
  assert.equal((await h.next('error')).m, 'Sign in to use your decks.');
  h.send({ t: 'auth', token: access });
  await h.next('state');
  h.send({ t: 'deck', slot: 5 });
  assert.equal((await h.next('error')).m, 'No such deck.');
  h.send({ t: 'deck', slot: 0 });
  const st = await h.next('state', 3000, (m) => m.deck != null);
  assert.deepEqual(st.deck, { name: 'Mine', cards: defaultDeck() });
  h.close();
});

test('a dropped player keeps the seat until backBy, then a bot plays until they are back; weak lines are flagged', async () => {
  Object.assign(s.ctx.config, { backMs: 300, botMs: 0 });
  const a = await join(s.port, 'DROP01', 'a', 'Ann');
  let b = await join(s.port, 'DROP01', 'b', 'Ben');
  a.send({ t: 'start' });
  await a.next('state', 3000, (m) => m.game != null);

  b.send({ t: 'ping', at: 1, rtt: 900 });
  assert.equal((await a.next('state', 3000, (m) => m.seats[1].weak)).seats[1].weak, true);

  b.close();
  const waiting = await a.next('state', 3000, (m) => m.seats[1].online === false);
  assert.ok(waiting.seats[1].backBy > Date.now() - 50);
  assert.equal(waiting.seats[1].away, undefined);
  const away = await a.next('state', 3000, (m) => m.seats[1].away === true);
  assert.equal(away.seats[1].left, undefined);

  b = await join(s.port, 'DROP01', 'b', 'Ben');
  assert.equal(b.first.seat, 1);
  assert.equal(b.first.seats[1].away, undefined);
  assert.equal(b.first.seats[1].online, true);
  assert.ok(b.first.game, 'back in the running game');
  a.close();
  b.close();
});

test('a bot with a field Snipe fires it on another player’s turn, drawing on the game’s own source', async () => {
  const cfg = { ...FAST, botMs: 0 };
  // [the game's random source, bot style or an away player, whether the Snipe fires]
  const cases = [
    [() => 0, 'tarn', true],
    [() => 0, null, true], // a player who is away is played by a bot, Snipe included
    [() => 0.99, 'tarn', false],
  ];
  for (const [random, style, fires] of cases) {
    const g = table({ n: 2 });
    assert.equal(g.turn, 0, 'set-up: the person is on turn');
    give(g, 1, 'snipe', 'field');
    give(g, 0, 'heal');
    g.random = random;
    const hand = g.players[0].hand.length;
    const room = {
      game: g,
      order: [0, 1],
      seats: [
        { name: 'Ann', bot: null, token: 'a' },
        style ? { name: 'Bot', bot: style } : { name: 'Ben', bot: null, token: 'b', away: true },
      ],
    };
    let changes = 0;
    schedule(room, cfg, () => changes++);
    await new Promise((r) => setTimeout(r, 30));
    clearTimeout(room.deadlineTimer);
    clearTimeout(room.botTimer);
    const sniped = g.log.filter((e) => e.k === 'sniped');
    if (fires) {
      assert.deepEqual(sniped.map((e) => [e.p, e.from]), [[1, 0]], String(style));
      assert.equal(g.players[0].hand.length, hand - 1);
      assert.equal(g.players[1].field, null, 'the Snipe leaves the field');
      assert.equal(changes, 1, 'everyone is told');
    } else {
      assert.deepEqual(sniped, []);
      assert.equal(changes, 0);
      assert.equal(g.players[0].hand.length, hand);
    }
  }
});

test('a second tab of a player who left holds no seat: it neither speaks for the next occupant nor breaks the room', async () => {
  const a1 = await join(s.port, 'TABS01', 'a', 'Ann');
  const a2 = await join(s.port, 'TABS01', 'a', 'Ann');
  const c = await join(s.port, 'TABS01', 'c', 'Cat');
  assert.deepEqual([a1.first.seat, a2.first.seat, c.first.seat], [0, 0, 1]);
  a1.send({ t: 'leave' });
  await c.next('state', 3000, (m) => m.seats[0] === null);
  const d = await join(s.port, 'TABS01', 'd', 'Dan');
  assert.equal(d.first.seat, 0, 'the freed seat is taken by someone else');
  a2.send({ t: 'chat', m: 2 });
  a2.send({ t: 'size', n: 3 });
  c.send({ t: 'chat', m: 5 });
  assert.deepEqual(await d.next('chat'), { t: 'chat', seat: 1, m: 5 }, 'only Cat spoke');
  assert.equal(room('TABS01').size, 4);
  assert.equal(room('TABS01').seats[0].name, 'Dan');
  // the seat is empty again: the stale tab's words still change nothing and the room lives on
  d.send({ t: 'leave' });
  await c.next('state', 3000, (m) => m.seats[0] === null);
  for (const m of [{ t: 'chat', m: 1 }, { t: 'auth', token: 'x' }, { t: 'leave' }, { t: 'act', a: { type: 'end' } }]) a2.send(m);
  a2.send({ t: 'ping', at: 9, rtt: 0 });
  assert.equal((await a2.next('pong')).at, 9);
  assert.deepEqual(room('TABS01').seats.map((x) => x?.name ?? null), [null, 'Cat', null, null]);
  for (const x of [a1, a2, c, d]) x.close();
});

test('seats cannot be swapped once a game runs', async () => {
  Object.assign(s.ctx.config, { botMs: 60000 });
  const p = await join(s.port, 'SWAP1234', 'p', 'Pat');
  p.send({ t: 'mode', team: '2v2' });
  await p.next('state');
  p.send({ t: 'seat', seat: 2 }); // before the game a bot's seat may be taken
  assert.equal((await p.next('state')).seat, 2);
  p.send({ t: 'start' });
  const st = await p.next('state', 3000, (m) => m.game != null);
  p.send({ t: 'seat', seat: 0 });
  assert.equal((await p.next('error')).m, 'The game has started.');
  const desc = room('SWAP1234');
  assert.equal(desc.seats[2].name, 'Pat');
  assert.equal(desc.seats[0].bot != null, true);
  assert.equal(st.game.players[st.game.me].name, 'Pat');
  p.close();
});

test('team rooms keep each team together, team 0 first', async () => {
  Object.assign(s.ctx.config, { botMs: 60000 });
  for (const [team, want] of [
    ['2v2', [0, 0, 1, 1]],
    ['3v3', [0, 0, 0, 1, 1, 1]],
    ['2v2v2', [0, 0, 1, 1, 2, 2]],
  ]) {
    const code = `TEAM${team.replaceAll('v', '')}`.padEnd(8, '0'); // 8 characters: bots only
    const p = await join(s.port, code, 'p', 'Pat');
    p.send({ t: 'mode', team });
    await p.next('state');
    p.send({ t: 'start' });
    const st = await p.next('state', 3000, (m) => m.game != null);
    assert.deepEqual(st.game.players.map((pl) => pl.team), want, team);
    p.close();
  }
});

test('a signed-in player with two tabs is paid once per game', async () => {
  Object.assign(s.ctx.config, { turnMs: 40, answerMs: 40, snipeMs: 40, botMs: 0 });
  const access = await accessToken(s, 'twotabs@test');
  const t1 = await join(s.port, 'PAID1234', 'p', 'Pat');
  const t2 = await join(s.port, 'PAID1234', 'p', 'Pat');
  t1.send({ t: 'auth', token: access });
  await t1.next('state', 3000, (m) => m.seats[0].card != null);
  t1.send({ t: 'start' });
  const r1 = await t1.next('reward', 30000);
  const r2 = await t2.next('reward', 3000);
  assert.deepEqual(r2, r1, 'both tabs hear the same reward');
  assert.equal(r1.coins, START_COINS + r1.earned);
  t1.close();
  t2.close();
});

const coinsOf = async (email) => {
  const r = await fetch(`${s.ctx.base}/__ctl/accounts/get`, { method: 'POST', headers: { 'x-tarn-control': '1' }, body: JSON.stringify({ email }) });
  return (await r.json()).account.coins;
};

test('two seats of one account that leave a bots room at its start are not paid when the bots finish it', async () => {
  Object.assign(s.ctx.config, { turnMs: 40, answerMs: 40, snipeMs: 40, botMs: 0, startHp: 2 });
  const access = await accessToken(s, 'farm@test');
  const t1 = await join(s.port, 'FARM1234', 'f1', 'Fay');
  const t2 = await join(s.port, 'FARM1234', 'f2', 'Fay');
  for (const t of [t1, t2]) t.send({ t: 'auth', token: access });
  await t1.next('state', 3000, (m) => m.seats.filter((x) => x?.card != null).length === 2);
  t1.send({ t: 'start' });
  await t1.next('state', 3000, (m) => m.game != null);
  for (const t of [t1, t2]) t.send({ t: 'leave' });
  await eventually(() => assert.notEqual(room('FARM1234').game.winner, null), 30000);
  // the end of the game was broadcast to both sockets: no reward among what they heard
  await t1.next('state', 3000, (m) => m.game?.winner != null);
  assert.ok(![...t1.inbox, ...t2.inbox].some((m) => m.t === 'reward'));
  assert.equal(await coinsOf('farm@test'), START_COINS);
  t1.close();
  t2.close();
});

test('bots games pay up to the daily limit, then a reward of 0 with its reason', async () => {
  Object.assign(s.ctx.config, { turnMs: 40, answerMs: 40, snipeMs: 40, botMs: 0, startHp: 2, botDailyGames: 1 });
  const access = await accessToken(s, 'daily@test');
  const p = await join(s.port, 'DAYCAP12', 'd1', 'Dee');
  p.send({ t: 'auth', token: access });
  await p.next('state', 3000, (m) => m.seats[0].card != null);
  p.send({ t: 'start' });
  const first = await p.next('reward', 30000);
  assert.ok(first.earned > 0);
  p.send({ t: 'rematch' });
  const second = await p.next('reward', 30000);
  assert.deepEqual([second.earned, second.cut, second.coins], [0, 'daily', first.coins]);
  p.close();
});

test('time-outs on the engine: a prompt gets the bot’s answer and the turn goes on; a turn is ended', async () => {
  const g = table({ n: 2 });
  const fireball = give(g, 0, 'fireball');
  give(g, 1, 'barrier', 'field');
  give(g, 1, 'heal');
  assert.equal(act(g, 0, { type: 'play', id: fireball, to: 1 }), null);
  assert.equal(g.pending?.p, 1, 'set-up: the target is asked');
  const room = { game: g, order: [0, 1], seats: [{ name: 'Ann' }, { name: 'Ben' }] };
  const before = g.log.length;
  timeOut(room);
  assert.notEqual(g.pending?.p, 1, 'the prompt is answered');
  assert.ok(g.log.length > before);
  assert.equal(g.turn, 0, 'still the caster’s turn');
  timeOut(room);
  assert.equal(g.turn, 1, 'an unanswered turn is ended');
  assert.ok(g.log.slice(before).some((e) => e.k === 'turn' && e.p === 1));
});

test('the startHp setting lowers every player’s starting HP, never raises it', async () => {
  for (const [startHp, want] of [[2, [2, 2]], [99, [15, 15]]]) {
    Object.assign(s.ctx.config, { botMs: 60000, startHp });
    const code = `HPLOW${startHp}`.padEnd(8, '0'); // 8 characters: bots only
    const p = await join(s.port, code, 'p', 'Pat');
    p.send({ t: 'start' });
    const st = await p.next('state', 3000, (m) => m.game != null);
    assert.deepEqual(st.game.players.map((pl) => pl.hp), want, `startHp ${startHp}`);
    p.close();
  }
});

test('a player whose socket closed in the lobby is away once the game starts and the grace runs out', async () => {
  Object.assign(s.ctx.config, { backMs: 50 });
  const a = await join(s.port, 'LOBGO1', 'la', 'Ann');
  const b = await join(s.port, 'LOBGO1', 'lb', 'Ben');
  b.close();
  await b.closed;
  await a.next('state', 3000, (m) => m.seats[1]?.online === false);
  a.send({ t: 'start' });
  const st = await a.next('state', 3000, (m) => m.game != null && m.seats[1]?.away === true);
  assert.equal(st.seats[0].away, undefined);
  await eventually(() => assert.equal(room('LOBGO1').seats[1].away, true));
  a.close();
});

test('hostile hellos and chats: names lose control and direction marks, a hello mid-game renames nobody, chat carries only owned emotes and quick chats', async () => {
  const access = await accessToken(s, 'chatty@test');
  await fetch(`${s.ctx.base}/__ctl/accounts/set`, {
    method: 'POST',
    headers: { 'x-tarn-control': '1' },
    body: JSON.stringify({ email: 'chatty@test', owned: ['javelin', 'avatar.little_monster', 'emote.emo', 'back.red'] }),
  });
  const a = await join(s.port, 'HOSTL1', 'ha', 'A\u0000n\u202en\u2066');
  const b = await join(s.port, 'HOSTL1', 'hb', 'Ben');
  assert.equal(b.first.seats[0].name, 'Ann');
  a.send({ t: 'auth', token: access });
  await a.next('state', 3000, (m) => m.seats[0].card != null);
  a.send({ t: 'start' });
  await b.next('state', 3000, (m) => m.game != null);
  a.send({ t: 'hello', token: 'ha', name: 'Admin' });
  const after = await b.next('state', 3000);
  assert.equal(after.table[after.game.players.findIndex((P) => P.name === 'Ann')].name, 'Ann', 'the seat keeps its name');
  assert.ok(!after.game.players.some((P) => P.name === 'Admin'));
  // owned items that are not emotes or quick chats are not relayed as one
  for (const bad of [{ e: 'javelin' }, { e: 'avatar.little_monster' }, { p: 'back.red' }, { p: 'emote.emo' }]) a.send({ t: 'chat', ...bad });
  a.send({ t: 'chat', e: 'emote.emo' });
  a.send({ t: 'ping', at: 'done', rtt: 0 });
  await a.next('pong', 3000, (m) => m.at === 'done');
  await eventually(() => assert.deepEqual(b.inbox.filter((m) => m.t === 'chat').map(({ e, p }) => ({ e, p })), [{ e: 'emote.emo', p: undefined }]));
  a.close();
  b.close();
});

test('one socket holds at most one seat: a hello with another player code is refused', async () => {
  const a = await join(s.port, 'SQUAT1', 'a', 'Ann');
  // the same line says hello as other players, before and after someone else sits down
  for (const token of ['b', 'c']) {
    a.send({ t: 'hello', token, name: `Squat ${token}` });
    assert.equal((await a.next('error')).m, 'Bad hello.');
  }
  const d = await join(s.port, 'SQUAT1', 'd', 'Dee');
  a.send({ t: 'hello', token: 'e', name: 'Squat e' });
  assert.equal((await a.next('error')).m, 'Bad hello.');
  // its own code again is its own seat: a rename in the lobby, no second seat
  a.send({ t: 'hello', token: 'a', name: 'Anna' });
  await d.next('state', 3000, (m) => m.seats[0]?.name === 'Anna');
  assert.deepEqual(room('SQUAT1').seats.map((x) => x?.name ?? null), ['Anna', 'Dee', null, null]);
  // what it was refused leaves it its seat: it still speaks there
  a.send({ t: 'size', n: 3 });
  await eventually(() => assert.equal(room('SQUAT1').size, 3));
  a.close();
  d.close();
});

test('a hello’s name: what draws as nothing is removed, a blank one plays as Player, a long one is cut after a whole character', async () => {
  const family = '\u{1F468}\u200D\u{1F469}\u200D\u{1F467}\u200D\u{1F466}';
  const cases = [
    ['\u3164\u3164', 'Player'],
    ['\u200B\u2800\uFEFF', 'Player'],
    ['Ze\u200Bro\u{E0041}', 'Zero'],
    [`Abcdefghijklm${family}`, 'Abcdefghijklm'],
    [`Joe ${family}${family}`, `Joe ${family}`],
  ];
  // a table seats four: the rest go to a second room
  const socks = [];
  for (const [i, [name]] of cases.entries()) socks.push(await join(s.port, i < 4 ? 'NAMES1' : 'NAMES2', `n${i}`, name));
  await socks[0].settle();
  await socks[4].settle();
  const seated = [...room('NAMES1').seats, ...room('NAMES2').seats].filter(Boolean).map((x) => x.name);
  assert.deepEqual(seated, cases.map(([, want]) => want));
  for (const x of socks) x.close();
});
