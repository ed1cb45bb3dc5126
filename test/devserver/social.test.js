// The stand-in's friends socket: the login it checks, friend codes and
// requests, the error words, streaks, parties, invites and the party's search
// through matchmaking into one room.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startStandIn } from '../../devserver/server.js';
import { streakView, ROOM_INVITES_PER_MIN, CODE_TRIES_PER_MIN, PARTY_INVITES_PER_MIN, SOCKETS_PER_ACCOUNT, ACCOUNT_FRAMES_PER_SECOND } from '../../devserver/social-state.js';
import { FRIENDS_MAX } from '../../public/game/engine.js';
import { thaiDay } from '../../public/game/quests.js';
import { openSocket, accessToken, join, eventually } from './client.js';
import { until } from '../wait.js';

let s;
before(async () => {
  s = await startStandIn();
});
after(() => s.close());
beforeEach(() => {
  s.ctx.reset();
  Object.assign(s.ctx.config, { queueFillMs: 20000 });
});

const ctl = async (op, body = {}) => {
  const r = await fetch(`${s.ctx.base}/__ctl/social`, {
    method: 'POST',
    headers: { 'x-tarn-control': '1' },
    body: JSON.stringify({ op, ...body }),
  });
  const j = await r.json();
  if (!r.ok) throw new Error(j.error);
  return j;
};

/** A signed-in player's friends socket after its first snapshot. */
async function player(email, name) {
  const access = await accessToken(s, email);
  if (name) {
    await fetch(`${s.ctx.base}/__ctl/accounts/set`, {
      method: 'POST',
      headers: { 'x-tarn-control': '1' },
      body: JSON.stringify({ email, name }),
    });
  }
  const c = openSocket(s.port, '/social');
  await c.opened;
  c.send({ t: 'auth', token: access });
  c.snap = await c.next('social');
  c.access = access;
  return c;
}


/** The next snapshot that passes `test`. */
const snap = (c, test, ms = 3000) => c.next('social', ms, test);

test('without a valid login nothing is done: every message answers "sign in"', async () => {
  const c = openSocket(s.port, '/social');
  await c.opened;
  c.send({ t: 'add', code: 'ABCDEF' });
  assert.equal((await c.next('socialError')).m, 'sign in');
  c.send({ t: 'auth', token: 'made-up' });
  assert.equal((await c.next('socialError')).m, 'sign in');
  // a player id in the message does not make anyone
  c.send({ t: 'status', state: 'online', uid: 'someone', me: 'someone' });
  assert.equal((await c.next('socialError')).m, 'sign in');
  c.send({ t: 'ping' });
  await c.next('pong');
  assert.ok(!c.inbox.some((m) => m.t === 'social'));
  c.close();
});

test('the first snapshot: own id and a six-character code, nobody else', async () => {
  const a = await player('ann@test', 'Ann');
  const who = await ctl('who', { email: 'ann@test' });
  assert.equal(a.snap.me, who.uid);
  assert.match(a.snap.code, /^[A-Z0-9]{6}$/);
  assert.deepEqual([a.snap.friends, a.snap.incoming, a.snap.outgoing, a.snap.invites], [[], [], [], []]);
  assert.deepEqual(a.snap.party.members.map((m) => m.name), ['Ann']);
  a.close();
});

test('a request by code both ways: sent, accepted, friends on both sides with presence', async () => {
  const a = await player('ann@test', 'Ann');
  const b = await player('bob@test', 'Bob');
  a.send({ t: 'add', code: b.snap.code });
  assert.equal((await a.next('socialDone')).m, 'sent');
  const bs = await snap(b, (m) => m.incoming.length === 1);
  assert.equal(bs.incoming[0].name, 'Ann');
  await snap(a, (m) => m.outgoing.length === 1);
  b.send({ t: 'accept', uid: bs.incoming[0].uid });
  assert.equal((await b.next('socialDone')).m, 'added');
  const as = await snap(a, (m) => m.friends.length === 1);
  assert.equal(as.friends[0].name, 'Bob');
  assert.equal(as.friends[0].state, 'online');
  assert.deepEqual([as.incoming, as.outgoing], [[], []]);
  // Bob starts a bots game, then signs off: Ann sees both
  b.send({ t: 'status', state: 'game', mode: 'bots' });
  const ingame = await snap(a, (m) => m.friends[0]?.state === 'game');
  assert.equal(ingame.friends[0].mode, 'bots');
  const before = Date.now();
  b.close();
  const off = await snap(a, (m) => m.friends[0]?.state === 'offline');
  assert.ok(off.friends[0].seen >= before - 5);
  a.close();
});

test('two requests at each other make friends at once', async () => {
  const a = await player('ann@test', 'Ann');
  const pup = await ctl('player', { name: 'Pia' });
  await ctl('act', { uid: pup.uid, msg: { t: 'add', code: a.snap.code } });
  await snap(a, (m) => m.incoming.length === 1);
  a.send({ t: 'add', code: pup.code });
  assert.equal((await a.next('socialDone')).m, 'added');
  await snap(a, (m) => m.friends.length === 1 && m.incoming.length === 0);
  a.close();
});

test('the refusals answer their words', async () => {
  const a = await player('ann@test', 'Ann');
  const pup = await ctl('player', { name: 'Pia' });
  const cases = [
    [{ t: 'add', code: 'ZZZZZZ' }, 'no code'],
    [{ t: 'add', code: '__proto__' }, 'no code'],
    [{ t: 'add', code: a.snap.code }, 'self'],
    [{ t: 'accept', uid: pup.uid }, 'unavailable'], // no request from them
    [{ t: 'keepStreak', uid: pup.uid }, 'streak'],
    [{ t: 'invite', uid: pup.uid }, 'unavailable'], // not a friend
    [{ t: 'join', party: 'nope' }, 'invite gone'],
    [{ t: 'queue' }, 'unavailable'], // no party
  ];
  for (const [msg, word] of cases) {
    a.send(msg);
    assert.equal((await a.next('socialError')).m, word, JSON.stringify(msg));
  }
  a.send({ t: 'add', code: pup.code });
  await a.next('socialDone');
  await ctl('act', { uid: pup.uid, msg: { t: 'accept', uid: a.snap.me } });
  a.send({ t: 'add', code: pup.code });
  assert.equal((await a.next('socialError')).m, 'already');
  await ctl('set', { uid: pup.uid, online: false });
  a.send({ t: 'invite', uid: pup.uid });
  assert.equal((await a.next('socialError')).m, 'not online');
  a.close();
});

test('a full friends list: "full" for the asker, "their full" for the one asked', async () => {
  const a = await player('ann@test', 'Ann');
  for (let i = 0; i < FRIENDS_MAX; i++) {
    const p = await ctl('player', { name: 'F' + i });
    await ctl('act', { uid: p.uid, msg: { t: 'add', code: a.snap.code } });
    a.send({ t: 'accept', uid: p.uid });
  }
  await snap(a, (m) => m.friends.length === FRIENDS_MAX, 10000);
  const extra = await ctl('player', { name: 'Extra' });
  a.send({ t: 'add', code: extra.code });
  assert.equal((await a.next('socialError')).m, 'full');
  const got = await ctl('act', { uid: extra.uid, msg: { t: 'add', code: a.snap.code } });
  assert.deepEqual(got.got, [{ t: 'socialError', m: 'their full' }]);
  a.close();
});

test('streaks: days in a row, at risk after a day apart, lost and kept once a month', () => {
  const today = 1000;
  assert.equal(streakView({ days: 1, last: today }, today, false), null, 'one day is no streak');
  assert.deepEqual(streakView({ days: 4, last: today }, today, false), { days: 4, risk: false, lost: false });
  assert.deepEqual(streakView({ days: 4, last: today - 1 }, today, false), { days: 4, risk: true, lost: false });
  assert.deepEqual(streakView({ days: 4, last: today - 2 }, today, false), { days: 4, risk: false, lost: true });
  assert.equal(streakView({ days: 4, last: today - 2 }, today, true), null, 'the keep is used up');
  assert.equal(streakView({ days: 4, last: today - 3 }, today, false), null);
});

test('a lost streak is kept once: "kept", then at risk; a second keep is refused', async () => {
  const a = await player('ann@test', 'Ann');
  const pup = await ctl('player', { name: 'Pia' });
  await ctl('act', { uid: pup.uid, msg: { t: 'add', code: a.snap.code } });
  a.send({ t: 'accept', uid: pup.uid });
  await a.next('socialDone');
  await ctl('streak', { a: a.snap.me, b: pup.uid, days: 6, last: thaiDay() - 2 });
  const lost = await snap(a, (m) => m.friends[0]?.streak?.lost === true);
  assert.equal(lost.friends[0].streak.days, 6);
  a.send({ t: 'keepStreak', uid: pup.uid });
  assert.equal((await a.next('socialDone')).m, 'kept');
  const kept = await snap(a, (m) => m.friends[0]?.streak?.risk === true);
  assert.equal(kept.friends[0].streak.lost, false);
  // lost again the same month: the pair's keep is spent for both
  await ctl('streak', { a: a.snap.me, b: pup.uid, days: 6, last: thaiDay() - 2, keptMonth: null });
  const got = await ctl('act', { uid: pup.uid, msg: { t: 'keepStreak', uid: a.snap.me } });
  assert.deepEqual(got.got.filter((m) => m.t !== 'social'), [{ t: 'socialDone', m: 'kept' }]);
  a.send({ t: 'keepStreak', uid: pup.uid });
  assert.equal((await a.next('socialError')).m, 'streak');
  a.close();
});

test('recent players carry how each relates; a request from the list', async () => {
  const a = await player('ann@test', 'Ann');
  const pup = await ctl('player', { name: 'Pia' });
  await ctl('played', { aEmail: 'ann@test', b: pup.uid, at: Date.now() - 60000 });
  const r = await snap(a, (m) => m.recent.length === 1);
  assert.equal(r.recent[0].name, 'Pia');
  assert.equal(r.recent[0].rel, undefined);
  a.send({ t: 'request', uid: pup.uid });
  await a.next('socialDone');
  assert.equal((await snap(a, (m) => m.recent[0]?.rel === 'sent')).recent[0].uid, pup.uid);
  a.close();
});

/** Ann and Bob as friends, both sockets open. */
async function friends() {
  const a = await player('ann@test', 'Ann');
  const b = await player('bob@test', 'Bob');
  a.send({ t: 'add', code: b.snap.code });
  const bs = await snap(b, (m) => m.incoming.length === 1);
  b.send({ t: 'accept', uid: bs.incoming[0].uid });
  await snap(a, (m) => m.friends.length === 1);
  await snap(b, (m) => m.friends.length === 1);
  return [a, b];
}

test('a party invite, join and leave; an invite ends at its time', async () => {
  s.ctx.config.inviteMs = 60000;
  const [a, b] = await friends();
  a.send({ t: 'invite', uid: b.snap.me });
  const inv = await snap(b, (m) => m.invites.length === 1);
  assert.equal(inv.invites[0].from.name, 'Ann');
  assert.ok(inv.invites[0].until > Date.now() + 50000);
  b.send({ t: 'join', party: inv.invites[0].party });
  const both = await snap(a, (m) => m.party.members.length === 2);
  assert.equal(both.party.leader, a.snap.me);
  assert.deepEqual(both.party.members.map((m) => m.name), ['Ann', 'Bob']);
  assert.equal((await snap(b, (m) => m.party.members.length === 2)).invites.length, 0);
  // the leader leaves: the lead passes on; a party of one counts as none
  a.send({ t: 'leave' });
  const alone = await snap(b, (m) => m.party.members.length === 1);
  assert.equal(alone.party.leader, b.snap.me);
  // a short invite leaves the snapshot when it ends
  s.ctx.config.inviteMs = 300;
  b.send({ t: 'invite', uid: a.snap.me });
  const short = await snap(a, (m) => m.invites.length === 1);
  await snap(a, (m) => m.invites.length === 0, 3000);
  a.send({ t: 'join', party: short.invites[0].party });
  assert.equal((await a.next('socialError')).m, 'invite gone');
  a.close();
  b.close();
});

test('a party holds three: the fourth invite is "party full"; the leader removes a member', async () => {
  const a = await player('ann@test', 'Ann');
  const pups = [];
  for (const name of ['P1', 'P2', 'P3']) {
    const p = await ctl('player', { name });
    await ctl('act', { uid: p.uid, msg: { t: 'add', code: a.snap.code } });
    a.send({ t: 'accept', uid: p.uid });
    await a.next('socialDone');
    pups.push(p);
  }
  for (const p of pups.slice(0, 2)) {
    a.send({ t: 'invite', uid: p.uid });
    const snapP = await until(() => ctl('snapshot', { uid: p.uid }), { ok: (x) => x.invites.length === 1, what: 'one party invite in the snapshot' });
    await ctl('act', { uid: p.uid, msg: { t: 'join', party: snapP.invites[0].party } });
  }
  await snap(a, (m) => m.party.members.length === 3);
  a.send({ t: 'invite', uid: pups[2].uid });
  assert.equal((await a.next('socialError')).m, 'party full');
  // a member may not remove anyone
  const refused = await ctl('act', { uid: pups[0].uid, msg: { t: 'kick', uid: pups[1].uid } });
  assert.deepEqual(refused.got.filter((m) => m.t === 'socialError'), [{ t: 'socialError', m: 'unavailable' }]);
  a.send({ t: 'kick', uid: pups[1].uid });
  const two = await snap(a, (m) => m.party.members.length === 2);
  assert.ok(!two.party.members.some((m) => m.uid === pups[1].uid));
  a.close();
});

test('room invites go to online friends with a valid code; a bad code is refused', async () => {
  const [a, b] = await friends();
  a.send({ t: 'roomInvite', uid: b.snap.me, room: 'ab<c' });
  assert.equal((await a.next('socialError')).m, 'unavailable');
  a.send({ t: 'roomInvite', uid: b.snap.me, room: 'ROOM42' });
  const got = await snap(b, (m) => m.roomInvites.length === 1);
  assert.equal(got.roomInvites[0].room, 'ROOM42');
  assert.equal(got.roomInvites[0].from.name, 'Ann');
  b.send({ t: 'roomIgnore', room: 'ROOM42' });
  await snap(b, (m) => m.roomInvites.length === 0);
  a.close();
  b.close();
});

test('room-invite spam: one live invite per sender, a cap a minute, and the friend hears changes, not whole snapshots', async () => {
  const [a, b] = await friends();
  const before = b.raw.length;
  const codes = Array.from({ length: 60 }, (_, i) => 'SPAM' + String(i).padStart(2, '0'));
  for (const room of codes) a.send({ t: 'roomInvite', uid: b.snap.me, room });
  a.send({ t: 'ping' });
  await a.next('pong');
  const refused = a.inbox.filter((m) => m.t === 'socialError' && m.m === 'too many');
  assert.equal(refused.length, 60 - ROOM_INVITES_PER_MIN);
  const last = await snap(b, (m) => m.roomInvites[0]?.room === codes[ROOM_INVITES_PER_MIN - 1]);
  assert.equal(last.roomInvites.length, 1, 'the newest invite of a sender replaces the older one');
  const got = b.raw.slice(before);
  assert.ok(got.length <= ROOM_INVITES_PER_MIN, `${got.length} messages`);
  // each carries the invites, not the friends, requests and party again
  for (const m of got) assert.deepEqual(Object.keys(m).sort(), ['roomInvites', 't']);
  // the friend still sees the one invite after a change elsewhere (presence)
  a.send({ t: 'status', state: 'game', mode: 'bots' });
  const st = await snap(b, (m) => m.friends[0].state === 'game');
  assert.equal(st.roomInvites.length, 1);
  a.close();
  b.close();
});

test('a second tab that says "online" does not hide the game another tab plays; closing the game tab does', async () => {
  const [a, b] = await friends();
  const tab2 = openSocket(s.port, '/social');
  await tab2.opened;
  tab2.send({ t: 'auth', token: a.access });
  await tab2.next('social');
  a.send({ t: 'status', state: 'game', mode: '2v2' });
  await snap(b, (m) => m.friends[0].state === 'game');
  tab2.send({ t: 'status', state: 'online', mode: null });
  tab2.send({ t: 'ping' });
  await tab2.next('pong');
  assert.deepEqual((await ctl('snapshot', { uid: b.snap.me })).friends.map((f) => [f.state, f.mode]), [['game', '2v2']]);
  a.close();
  const back = await snap(b, (m) => m.friends[0].state === 'online');
  assert.equal(back.friends[0].mode, null);
  tab2.close();
  b.close();
});

test('friend codes can be tried only so often a minute', async () => {
  const a = await player('ann@test', 'Ann');
  for (let i = 0; i < CODE_TRIES_PER_MIN + 5; i++) a.send({ t: 'add', code: 'ZZZZ' + String(i).padStart(2, '0') });
  a.send({ t: 'ping' });
  await a.next('pong');
  const words = a.inbox.filter((m) => m.t === 'socialError').map((m) => m.m);
  assert.deepEqual(words, [...Array(CODE_TRIES_PER_MIN).fill('no code'), ...Array(5).fill('too many')]);
  a.close();
});

test("the party's search: busy member holds it, then every member queues and lands in one room", async () => {
  const [a, b] = await friends();
  a.send({ t: 'invite', uid: b.snap.me });
  const inv = await snap(b, (m) => m.invites.length === 1);
  b.send({ t: 'join', party: inv.invites[0].party });
  await snap(a, (m) => m.party.members.length === 2);
  // only the leader picks; a party too big for the format is refused
  b.send({ t: 'format', format: '2' });
  assert.equal((await b.next('socialError')).m, 'unavailable');
  a.send({ t: 'format', format: 'nope' });
  assert.equal((await a.next('socialError')).m, 'unavailable');
  b.send({ t: 'status', state: 'game', mode: 'tutorial' });
  await snap(a, (m) => m.friends[0]?.state === 'game');
  a.send({ t: 'format', format: '3' });
  a.send({ t: 'queue' });
  const busy = await a.next('partyBusy');
  assert.deepEqual([busy.name, busy.mode], ['Bob', 'tutorial']);
  assert.ok(!b.inbox.some((m) => m.t === 'partyQueue'));
  b.send({ t: 'status', state: 'online', mode: null });
  const [qa, qb] = [await a.next('partyQueue'), await b.next('partyQueue')];
  assert.deepEqual([qa.format, qa.size], ['3', 2]);
  // each member searches under a ticket of its own, not the id every invite shows
  assert.notEqual(qa.party, qb.party);
  assert.notEqual(qa.party, inv.invites[0].party);
  assert.equal((await snap(a, (m) => m.party.queued)).party.queued, true);
  // both pages join matchmaking with the party; a third player fills the table
  const join = async (token, party) => {
    const c = openSocket(s.port, '/queue/3');
    await c.opened;
    c.send({ t: 'join', token, party, size: 2 });
    return c;
  };
  const qA = await join('codeA', qa.party);
  await qA.next('queue');
  assert.equal(s.ctx.queue.pools()['3'].entries.length, 1, 'one entry for the party');
  // a stranger with the invite's party id, or a member's ticket used twice, takes no place
  const stranger = await join('codeX', inv.invites[0].party);
  await stranger.next('queueError');
  const again = await join('codeY', qa.party);
  await again.next('queue');
  assert.equal(qA.ws.readyState === qA.ws.OPEN, false, 'the older page of that member lets go');
  assert.deepEqual(s.ctx.queue.pools()['3'].entries.map((e) => e.size), [2]);
  assert.equal(s.ctx.queue.pools()['3'].waiting, 2);
  const qB = await join('codeB', qb.party);
  await qB.next('queue');
  const solo = openSocket(s.port, '/queue/3');
  await solo.opened;
  solo.send({ t: 'join', token: 'codeC' });
  const [ma, mb, mc] = [await again.next('matched'), await qB.next('matched'), await solo.next('matched')];
  assert.equal(ma.room, mb.room);
  assert.equal(ma.room, mc.room);
  const room = s.ctx.rooms.describe(ma.room);
  assert.equal(room.seats.filter((x) => !x.bot).length, 3);
  // matched: the party no longer searches
  await snap(a, (m) => m.party.queued === false);
  for (const c of [a, b, qA, qB, solo, stranger, again]) c.close();
});

test('stopping the search tells every member', async () => {
  const [a, b] = await friends();
  a.send({ t: 'invite', uid: b.snap.me });
  const inv = await snap(b, (m) => m.invites.length === 1);
  b.send({ t: 'join', party: inv.invites[0].party });
  await snap(a, (m) => m.party.members.length === 2);
  a.send({ t: 'format', format: '2v2' });
  a.send({ t: 'queue' });
  const [qa, qb] = [await a.next('partyQueue'), await b.next('partyQueue')];
  b.send({ t: 'unqueue' });
  const [ua, ub] = [await a.next('partyUnqueue'), await b.next('partyUnqueue')];
  // each page is told under the ticket its search runs with
  assert.deepEqual([ua.party, ub.party], [qa.party, qb.party]);
  await snap(a, (m) => m.party.queued === false);
  a.close();
  b.close();
});

test('a socket of an older desktop build is closed with 4000', async () => {
  s.ctx.config.minApp = '2.0.0';
  const c = openSocket(s.port, '/social?app=1.0.0');
  assert.equal(await c.closed, 4000);
});

test('two signed-in players who finish a room game together become each other’s recent player', async () => {
  Object.assign(s.ctx.config, { turnMs: 40, answerMs: 40, snipeMs: 40, botMs: 0 });
  const a = await player('ann@test', 'Ann');
  const b = await player('ben@test', 'Ben');
  const ta = await join(s.port, 'TOGE01', 'ta', 'Ann');
  const tb = await join(s.port, 'TOGE01', 'tb', 'Ben');
  ta.send({ t: 'auth', token: a.access });
  tb.send({ t: 'auth', token: b.access });
  await ta.next('state', 3000, (m) => m.seats.filter((x) => x?.card != null).length === 2);
  ta.send({ t: 'fill' }); // the open seats go to bots; the timers play the humans' turns
  ta.send({ t: 'start' });
  await ta.next('reward', 60000);
  const ra = await snap(a, (m) => m.recent.length === 1, 5000);
  const rb = await snap(b, (m) => m.recent.length === 1, 5000);
  assert.equal(ra.recent[0].name, 'Ben');
  assert.equal(rb.recent[0].name, 'Ann');
  for (const c of [a, b, ta, tb]) c.close();
});

test('party-invite loops: invite and leave pairs from many sockets of one account meet a cap a minute', async () => {
  const [a, b] = await friends();
  // more sockets of Ann's account, as a flooder would open
  const tabs = [a];
  for (let i = 0; i < 3; i++) {
    const c = openSocket(s.port, '/social');
    await c.opened;
    c.send({ t: 'auth', token: a.access });
    await c.next('social');
    tabs.push(c);
  }
  const before = b.raw.length;
  // 20 invite+leave pairs on each socket: 80 invites, none over a socket's frame limit
  for (let i = 0; i < 20; i++) for (const c of tabs) (c.send({ t: 'invite', uid: b.snap.me }), c.send({ t: 'leave' }));
  // every frame is in once Ann's own log shows them
  await eventually(() => assert.equal(s.ctx.log.filter((f) => f.room === 'social' && /"t":"(invite|leave)"/.test(f.text)).length, 160));
  b.send({ t: 'ping' });
  await b.next('pong');
  a.send({ t: 'ping' });
  await a.next('pong');
  const fresh = new Set(b.raw.slice(before).flatMap((m) => (m.invites ?? []).map((i) => i.party)));
  assert.ok(fresh.size <= PARTY_INVITES_PER_MIN, `${fresh.size} party invites reached the friend`);
  assert.ok(a.inbox.some((m) => m.t === 'socialError' && m.m === 'too many'), 'the sender is told');
  for (const c of [...tabs, b]) c.close();
});

test('one account: a bounded number of friends sockets, and a bounded number of frames a second over all of them', async () => {
  const [a, b] = await friends();
  const extra = [];
  for (let i = 0; i < SOCKETS_PER_ACCOUNT + 4; i++) {
    const c = openSocket(s.port, '/social');
    await c.opened;
    c.send({ t: 'auth', token: a.access });
    extra.push(c);
  }
  // the first ones join Ann's account (she has one already); the rest are refused and get no snapshot
  await eventually(() => assert.equal(extra.filter((c) => c.inbox.some((m) => m.t === 'social' || m.t === 'socialError')).length, extra.length));
  const taken = extra.filter((c) => c.inbox.some((m) => m.t === 'social'));
  const refused = extra.filter((c) => c.inbox.some((m) => m.t === 'socialError' && m.m === 'too many'));
  assert.equal(taken.length, SOCKETS_PER_ACCOUNT - 1);
  assert.equal(refused.length, 5);
  // a refused socket acts as nobody
  refused[0].send({ t: 'status', state: 'game', mode: 'bots' });
  assert.equal((await refused[0].next('socialError', 3000, (m) => m.m === 'sign in')).m, 'sign in');

  // 90 frames on each of three sockets (under a socket's limit): the account's frames are capped as one
  const three = [a, taken[0], taken[1]];
  const mark = s.ctx.log.length;
  for (let i = 0; i < 90; i++) for (const c of three) c.send({ t: 'card', uid: b.snap.me });
  await eventually(() => assert.equal(s.ctx.log.slice(mark).filter((f) => f.room === 'social' && f.text.includes('"card"')).length, 270));
  // every answer owed to Ann's first socket was sent before this pong
  a.send({ t: 'ping' });
  await a.next('pong');
  const answered = a.inbox.filter((m) => m.t === 'friendCard').length;
  // the cap counts whole seconds: a burst across a second's edge may get two seconds' worth
  assert.ok(answered <= 2 * ACCOUNT_FRAMES_PER_SECOND, `${answered} of 270 acted on`);
  assert.ok(answered >= 1);
  assert.ok(three.every((c) => c.ws.readyState === c.ws.OPEN), 'no socket went over its own limit');
  for (const c of [...extra, a, b]) c.close();
});
