// A room's state without sockets: seating by player code, the lobby commands,
// games started and left, dropped players, a matched room's lapsed waits, chat
// and the rewards of a finished game, each with what it asks to be sent.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  newRoom, newMatchedRoom, roomMessage, stateFor, dropSeat, backLapsed, claimLapsed, voteLapsed, rewards, absentSeats,
  CHAT_MS, WEAK_MS,
} from '../../devserver/room-state.js';

const NOW = Date.UTC(2025, 0, 6, 12);

/** What a message reads from outside, with no account signed in unless given. */
const env = (over = {}) => ({ now: NOW, updateAt: null, config: { startHp: null }, account: () => null, ...over });

let nextId = 1;
const socket = () => ({ id: nextId++, seat: null, token: null });

/** Each socket's messages in `out`, and the other asks by name: `['1 error: This room is full.', 'state 1', 'broadcast']`. */
function said(out) {
  return out.map((o) => {
    if ('to' in o) return `${o.to.id} ${o.msg.t}${o.msg.t === 'error' ? ': ' + o.msg.m : ''}`;
    if ('state' in o) return `state ${o.state.id}`;
    return Object.keys(o)[0];
  });
}

/** A room with a socket per player, each said hello in turn. */
function roomOf(code, ...names) {
  const room = newRoom(code);
  const socks = names.map((name) => {
    const c = socket();
    room.conns.add(c);
    roomMessage(room, c, { t: 'hello', token: 'tok-' + name, name }, env());
    return c;
  });
  return { room, socks };
}

const names = (room) => room.seats.map((s) => (s ? (s.bot ? `bot:${s.bot}` : s.name) : null));

test('hello seats a player by player code: a free seat, their own seat again, or an error and the table as a watcher', () => {
  const { room, socks } = roomOf('HELLO1', 'Hana', 'Gus');
  const [hana, gus] = socks;
  assert.deepEqual(names(room), ['Hana', 'Gus', null, null]);
  assert.deepEqual([room.seats[0].host, room.seats[1].host], [true, false], 'the first player hosts');

  const long = 'x'.repeat(40);
  // [message, socket (fresh when null), what is sent, the seat the socket holds after, the seats after]
  const cases = [
    [{ t: 'hello', token: 'tok-Gus', name: 'Gustav' }, null, ['back', 'broadcast'], 1, ['Hana', 'Gustav', null, null]],
    [{ t: 'hello', token: 'tok-Second', name: 'Second' }, hana, ['# error: Bad hello.'], 0, null],
    [{ t: 'hello', token: 'tok-Hana', name: 'Hana' }, hana, ['back', 'broadcast'], 0, null],
    [{ t: 'hello', token: 'tok-Ivy', name: '\u202eIvy\u0007' }, null, ['back', 'broadcast'], 2, ['Hana', 'Gustav', 'Ivy', null]],
    [{ t: 'hello', token: 'tok-Long', name: long }, null, ['back', 'broadcast'], 3, ['Hana', 'Gustav', 'Ivy', 'x'.repeat(16)]],
    [{ t: 'hello', token: 'tok-Late', name: 'Late' }, null, ['# error: This room is full.', 'state #'], null, null],
    [{ t: 'hello', token: '', name: 'Nobody' }, null, ['# error: Bad hello.'], null, null],
    [{ t: 'hello', token: 'y'.repeat(201), name: 'Nobody' }, null, ['# error: Bad hello.'], null, null],
    [{ t: 'hello', token: 42, name: 'Nobody' }, null, ['# error: Bad hello.'], null, null],
  ];
  for (const [m, from, want, seatAfter, seatsAfter] of cases) {
    const c = from ?? socket();
    room.conns.add(c);
    const before = names(room);
    const out = roomMessage(room, c, m, env());
    assert.deepEqual(said(out), want.map((w) => w.replace('#', String(c.id))), JSON.stringify(m));
    assert.equal(c.seat, seatAfter, JSON.stringify(m));
    assert.deepEqual(names(room), seatsAfter ?? before, JSON.stringify(m));
  }
  assert.equal(stateFor(room, hana).host, true);
  assert.equal(stateFor(room, gus).seat, 1);
});

test('a game in the room: nobody new is seated, a name stays the game\'s, and a player back from a drop plays again', () => {
  const { room, socks } = roomOf('GAME01', 'Hana', 'Gus');
  const [hana] = socks;
  assert.deepEqual(said(roomMessage(room, hana, { t: 'start' }, env())), ['started', 'moved']);
  assert.ok(room.game && room.game.winner == null, 'a game runs');
  assert.deepEqual(room.order, [0, 1]);

  const stranger = socket();
  room.conns.add(stranger);
  assert.deepEqual(said(roomMessage(room, stranger, { t: 'hello', token: 'tok-Ivy', name: 'Ivy' }, env())), [
    `${stranger.id} error: A game is running in this room.`, `state ${stranger.id}`,
  ]);
  assert.equal(stateFor(room, stranger).game, null, 'a watcher sees no hand');
  assert.ok(stateFor(room, hana).game, 'a seated player sees the game');

  // Gus's line dropped: his seat waits, then a bot plays it until he comes back
  const gus = socks[1];
  room.conns.delete(gus);
  const seat = room.seats[1];
  assert.equal(dropSeat(room, seat, NOW, 5000), true);
  assert.equal(seat.backBy, NOW + 5000);
  assert.equal(dropSeat(room, room.seats[0], NOW, 5000), false, 'a player still online is not dropped');
  assert.deepEqual(said(backLapsed(room, seat)), ['moved']);
  assert.equal(seat.away, true);

  const back = socket();
  room.conns.add(back);
  const out = roomMessage(room, back, { t: 'hello', token: 'tok-Gus', name: 'Renamed' }, env());
  assert.deepEqual(said(out), ['back', 'clock', 'broadcast']);
  assert.equal(out[0].back, seat, 'his own seat');
  assert.deepEqual([back.seat, seat.away, seat.backBy, seat.name], [1, false, null, 'Gus']);
  assert.deepEqual(said(backLapsed(room, seat)), [], 'a wait that lapses after he came back changes nothing');
});

test('lobby commands: only the host, never mid-game, each answered with an error or a new table', () => {
  const { room, socks } = roomOf('LOBBY2', 'Hana', 'Gus');
  const [host, guest] = socks;
  // [message, from, error or a check of the room]
  const steps = [
    [{ t: 'size', n: 3 }, guest, 'Only the host can do that.'],
    [{ t: 'size', n: 7 }, host, 'A table seats 2 to 6.'],
    [{ t: 'size', n: 2.5 }, host, 'A table seats 2 to 6.'],
    [{ t: 'size', n: 3 }, host, () => assert.deepEqual(names(room), ['Hana', 'Gus', null])],
    [{ t: 'level', level: 'gentle' }, host, 'Only bots rooms have a level.'],
    [{ t: 'mode', team: '__proto__' }, host, 'Unknown mode.'],
    [{ t: 'mode', team: '3v3' }, host, () => assert.deepEqual([room.team, room.size, names(room)], ['3v3', 6, ['Hana', 'Gus', null, null, null, null]])],
    [{ t: 'seat', seat: 0 }, guest, 'That seat is taken.'],
    [{ t: 'seat', seat: -1 }, guest, 'No such seat.'],
    [{ t: 'seat', seat: 4 }, guest, () => assert.deepEqual([names(room)[4], names(room)[1], guest.seat], ['Gus', null, 4])],
    [{ t: 'bot', seat: 4, style: 'brute' }, host, 'A player sits there.'],
    [{ t: 'bot', seat: 1, style: 'constructor' }, host, 'Unknown bot.'],
    [{ t: 'bot', seat: 1, style: 'turtle' }, host, () => assert.equal(names(room)[1], 'bot:turtle')],
    [{ t: 'start' }, host, 'Fill every seat of a team room first.'],
    [{ t: 'mode', team: null }, host, () => assert.deepEqual([room.team, room.size], [null, 6])],
    [{ t: 'deck', slot: 0 }, host, 'Sign in to use your decks.'],
    [{ t: 'deck', slot: 'x' }, host, 'No such deck.'],
    [{ t: 'offer', slot: 0 }, guest, 'There is no deck vote in this room.'],
    [{ t: 'rematch' }, host, 'No finished game to replay.'],
    [{ t: 'fill' }, host, () => assert.ok(room.seats.every(Boolean))],
    [{ t: 'start' }, host, () => assert.ok(room.game)],
    [{ t: 'size', n: 4 }, host, 'The game has started.'],
    [{ t: 'start' }, host, 'The game has started.'],
    [{ t: 'seat', seat: 2 }, guest, 'The game has started.'],
  ];
  for (const [m, from, want] of steps) {
    const out = roomMessage(room, from, m, env());
    if (typeof want === 'string') assert.deepEqual(said(out), [`${from.id} error: ${want}`], JSON.stringify(m));
    else {
      assert.ok(!said(out).some((x) => x.includes('error')), `${JSON.stringify(m)}: ${said(out)}`);
      want();
    }
  }
});

test('leaving: the lobby frees the seat and passes the host on; a running game keeps the seat for a bot', () => {
  const { room, socks } = roomOf('LEAVE1', 'Hana', 'Gus', 'Ivy');
  const [hana, gus, ivy] = socks;
  assert.deepEqual(said(roomMessage(room, hana, { t: 'leave' }, env())), ['broadcast']);
  assert.deepEqual([names(room), hana.seat, room.seats[1].host], [[null, 'Gus', 'Ivy', null], null, true]);
  assert.deepEqual(said(roomMessage(room, hana, { t: 'size', n: 3 }, env())), [], 'a socket without a seat commands nothing');

  roomMessage(room, gus, { t: 'start' }, env());
  assert.deepEqual(said(roomMessage(room, ivy, { t: 'leave' }, env())), ['moved']);
  assert.deepEqual([room.seats[2].away, room.seats[2].left, ivy.seat], [true, true, 2]);
  assert.equal(dropSeat(room, room.seats[2], NOW, 1000), false, 'a seat that left never waits for its player');

  // a bots room that its one player leaves starts afresh
  const solo = roomOf('SOLOROOM', 'Bo');
  assert.deepEqual(names(solo.room), ['Bo', 'bot:brute']);
  roomMessage(solo.room, solo.socks[0], { t: 'leave' }, env());
  assert.deepEqual(names(solo.room), [null, null]);
});

test('a bots room fills with bots of its level, and the player may take a bot\'s seat', () => {
  const { room, socks } = roomOf('BOTSROOM', 'Bo');
  const [bo] = socks;
  const say = (m) => said(roomMessage(room, bo, m, env()));
  assert.deepEqual(say({ t: 'level', level: 'challenging' }), ['broadcast']);
  assert.deepEqual(names(room), ['Bo', 'bot:tarn']);
  say({ t: 'size', n: 4 });
  assert.deepEqual(names(room), ['Bo', 'bot:tarn', 'bot:nomercy', 'bot:tarn']);
  assert.deepEqual(say({ t: 'level', level: 'toString' }), [`${bo.id} error: Unknown level.`]);
  say({ t: 'mode', team: '2v2' });
  assert.deepEqual(say({ t: 'seat', seat: 3 }), ['broadcast']);
  assert.deepEqual([bo.seat, names(room)[3], names(room)[0]], [3, 'Bo', 'bot:tarn'], 'the bot moved to the seat he left');
  assert.equal(new Set(room.seats.map((s) => s.name)).size, 4, 'every bot has a name of its own');
});

test('a matched room: only its players, no host, the deck vote, and bots for players who never came', () => {
  const room = newMatchedRoom('MATCH1', { size: 3, team: null, seats: [{ token: 'a' }, { token: 'b' }, null] }, NOW, 15000);
  assert.deepEqual(names(room), ['Player', 'Player', 'bot:tarn']);
  const a = socket();
  const stranger = socket();
  room.conns.add(a).add(stranger);
  assert.deepEqual(said(roomMessage(room, a, { t: 'hello', token: 'a', name: 'Ann' }, env())), ['back', 'broadcast']);
  assert.deepEqual(said(roomMessage(room, stranger, { t: 'hello', token: 'z', name: 'Zed' }, env())), [
    `${stranger.id} error: This room is full.`, `state ${stranger.id}`,
  ]);
  assert.deepEqual(said(roomMessage(room, a, { t: 'start' }, env())), [`${a.id} error: Only the host can do that.`]);
  assert.deepEqual(said(roomMessage(room, a, { t: 'vote', id: 'nope' }, env())), [`${a.id} error: No such option.`]);
  assert.deepEqual(said(roomMessage(room, a, { t: 'vote', id: 'weekly' }, env())), ['broadcast']);
  assert.equal(stateFor(room, a).match.vote.mine, 'weekly');

  // the player of seat 1 never came: a bot plays it
  assert.deepEqual(said(claimLapsed(room)), ['broadcast']);
  assert.deepEqual([room.seats[0].away, room.seats[1].away, room.seats[1].unclaimed], [false, true, true]);

  assert.deepEqual(said(voteLapsed(room, {})), ['started', 'moved']);
  assert.equal(room.deck.name, room.match.vote.options[1].name, 'the weekly deck won the vote');
  assert.ok(room.game && room.game.winner == null);
  assert.deepEqual(absentSeats(room), [], 'the seat nobody came to is a bot\'s from the start');
  assert.deepEqual(voteLapsed(room, {}), [], 'a vote ends once');
});

test('chat goes to every seated socket, at most once in a while per seat, and only items the sender may use', () => {
  const { room, socks } = roomOf('CHAT01', 'Hana', 'Gus');
  const [hana, gus] = socks;
  const watcher = socket();
  room.conns.add(watcher);
  const owned = { owned: ['emote.dinosaur'] };
  const at = (now, m, signedIn = false) => roomMessage(room, hana, { t: 'chat', ...m }, env({ now, account: () => (signedIn ? owned : null) }));
  assert.deepEqual(said(at(NOW, { m: 3 })), [`${hana.id} chat`, `${gus.id} chat`]);
  assert.deepEqual(at(NOW + CHAT_MS - 1, { m: 101 }), [], 'too soon');
  assert.deepEqual(at(NOW + CHAT_MS, { e: 'not-an-emote' }), [], 'not an item');
  assert.deepEqual(at(NOW + CHAT_MS, { e: 'emote.dinosaur' }), [], 'an emote the sender does not own');
  room.seats[0].auth = 'acc';
  const out = at(NOW + CHAT_MS, { e: 'emote.dinosaur' }, true);
  assert.deepEqual(out.map((o) => o.msg), [{ t: 'chat', seat: 0, e: 'emote.dinosaur' }, { t: 'chat', seat: 0, e: 'emote.dinosaur' }]);
  assert.deepEqual(at(NOW + 2 * CHAT_MS, { m: 101 }).map((o) => o.to), [hana, gus], 'never to a watcher');
});

test('a ping is answered; a weak line is shown to the table once when it turns weak and once when it recovers', () => {
  const { room, socks } = roomOf('PING01', 'Hana');
  const [hana] = socks;
  const ping = (rtt) => said(roomMessage(room, hana, { t: 'ping', at: 7, rtt }, env()));
  assert.deepEqual(ping(WEAK_MS + 1), [`${hana.id} pong`, 'broadcast']);
  assert.deepEqual(ping(WEAK_MS + 50), [`${hana.id} pong`]);
  assert.deepEqual(ping(WEAK_MS), [`${hana.id} pong`, 'broadcast']);
  assert.equal(room.seats[0].weak, false);
});

test('a deploy notice stops new games for ten minutes after its time', () => {
  const { room, socks } = roomOf('NOTICE', 'Hana', 'Gus');
  const cases = [
    [NOW + 60000, ['error: update coming']],
    [NOW - 10 * 60 * 1000 + 1, ['error: update coming']],
    [NOW - 10 * 60 * 1000, ['started', 'moved']],
  ];
  for (const [updateAt, want] of cases) {
    const out = said(roomMessage(room, socks[0], { t: 'start' }, env({ updateAt })));
    assert.deepEqual(out.map((x) => x.replace(/^\d+ /, '')), want, String(updateAt - NOW));
  }
});

/** An account record as rewards read it. */
const account = (id) => ({ id, coins: 100, earned: 0, games: 0, wins: 0, owned: [], slots: 1, equipped: { avatar: null, back: null, showcase: [] }, decks: [] });

test('a finished game pays each signed-in account once, for a seat played to the end; bots and private rooms only so many a day', () => {
  const accounts = { 'acc-h': account('H'), 'acc-g': account('G'), 'acc-i': account('I') };
  const counted = [];
  const e = env({ account: (t) => accounts[t] ?? null, countGame: (a, stats, opts) => counted.push([a.id, opts.counts]), config: { startHp: null, botDailyGames: 1 } });
  const { room, socks } = roomOf('PAY001', 'Hana', 'Gus', 'Ivy');
  const [hana, gus, ivy] = socks;
  const hana2 = socket(); // Hana's second tab
  room.conns.add(hana2);
  roomMessage(room, hana2, { t: 'hello', token: 'tok-Hana', name: 'Hana' }, e);
  for (const [c, token] of [[hana, 'acc-h'], [gus, 'acc-g'], [ivy, 'acc-i']]) {
    assert.deepEqual(said(roomMessage(room, c, { t: 'auth', token }, e)), ['broadcast']);
  }
  assert.deepEqual(said(roomMessage(room, gus, { t: 'auth', token: 'made-up' }, e)), [], 'a bad token changes nothing');
  roomMessage(room, hana, { t: 'start' }, e);
  roomMessage(room, ivy, { t: 'leave' }, e);
  room.game.winner = 0; // Hana won

  const { out, paid } = rewards(room, e);
  assert.deepEqual(paid.sort(), ['G', 'H'], 'the seat that left earns nothing');
  assert.deepEqual(said(out).sort(), [`${gus.id} reward`, `${hana.id} reward`, `${hana2.id} reward`].sort());
  const toHana = out.filter((o) => o.to === hana || o.to === hana2).map((o) => o.msg);
  assert.deepEqual(toHana, [{ t: 'reward', coins: 110, earned: 10, daily: 0 }, { t: 'reward', coins: 110, earned: 10, daily: 0 }]);
  assert.deepEqual([accounts['acc-h'].coins, accounts['acc-h'].wins, accounts['acc-g'].coins, accounts['acc-g'].wins], [110, 1, 103, 0]);
  assert.deepEqual(counted.sort(), [['G', false], ['H', false]], 'a private room never counts for the week');

  // the day's one paid game is spent: the next pays nothing and says why
  room.game.winner = 1;
  const again = rewards(room, e).out.find((o) => o.to === gus).msg;
  assert.deepEqual(again, { t: 'reward', coins: 103, earned: 0, daily: 0, cut: 'daily' });
});

test('a matched room pays past the daily limit and counts for the week', () => {
  const a = account('A');
  const e = env({ account: (t) => (t === 'acc' ? a : null), countGame: (x, stats, opts) => (a.counted = opts.counts), config: { startHp: null, botDailyGames: 0 } });
  const room = newMatchedRoom('MATCH2', { size: 2, team: null, seats: [{ token: 'a' }, { token: 'b' }] }, NOW, 1000);
  const c = socket();
  room.conns.add(c);
  roomMessage(room, c, { t: 'hello', token: 'a', name: 'Ann' }, e);
  roomMessage(room, c, { t: 'auth', token: 'acc' }, e);
  voteLapsed(room, {});
  room.game.winner = 1;
  assert.deepEqual(rewards(room, e).out.map((o) => o.msg), [{ t: 'reward', coins: 103, earned: 3, daily: 0 }]);
  assert.equal(a.counted, true);
});
