// The friends service's state without sockets: requests and friends, the
// rate limits, parties and their search tickets, room invites and their
// expiry, streaks, signing a socket in, and the snapshot's changed fields.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  newSocial, makePlayer, socialMessage, socialFrame, snapshot, snapshotFrame, dropExpired, detach, played, partyMember, partyMatched,
  streakView, REQUESTS_MAX, CODE_TRIES_PER_MIN, ROOM_INVITES_PER_MIN, PARTY_INVITES_PER_MIN, SOCKETS_PER_ACCOUNT, ACCOUNT_FRAMES_PER_SECOND,
} from '../../devserver/social-state.js';
import { FRIENDS_MAX, PARTY_MAX } from '../../public/game/engine.js';
import { thaiDay } from '../../public/game/quests.js';

const NOW = Date.UTC(2025, 2, 12, 5);
const INVITE_MS = 60000;
const env = (now = NOW, accounts = {}) => ({ now, inviteMs: INVITE_MS, account: (t) => accounts[t] ?? null });

let nextSock = 1;
const sock = () => ({ id: 's' + nextSock++, uid: null, last: null });

/** A signed-in player with one open socket. */
function player(st, uid, name = uid) {
  const p = makePlayer(st, uid, { account: { id: uid, name, equipped: { avatar: null } } });
  const c = sock();
  c.uid = uid;
  p.sockets.add(c);
  return p;
}

/** `p` says `m`: the words it was answered with (`done:sent`, `error:self`), and what else went out by kind. */
function say(st, p, m, now = NOW) {
  return socialMessage(st, p, m, env(now)).map((o) => {
    if (!('to' in o)) return Object.keys(o)[0];
    const who = o.to === p ? '' : `${o.to.uid} `;
    if (o.msg.t === 'socialDone') return `${who}done:${o.msg.m}`;
    if (o.msg.t === 'socialError') return `${who}error:${o.msg.m}`;
    return who + o.msg.t;
  });
}

function befriend(st, a, b) {
  say(st, a, { t: 'request', uid: b.uid });
  say(st, b, { t: 'accept', uid: a.uid });
}

test('friend requests and codes: each answer, and both sides of the graph after it', () => {
  const st = newSocial();
  const ann = player(st, 'ann');
  const bob = player(st, 'bob');
  const cid = player(st, 'cid');
  // [who, message, answer, a check of the graph after it]
  const steps = [
    [ann, { t: 'add', code: 'nope' }, ['error:no code']],
    [ann, { t: 'add', code: ann.code }, ['error:self']],
    [ann, { t: 'add', code: bob.code }, ['done:sent'], () => assert.ok(bob.incoming.has('ann') && ann.outgoing.has('bob'))],
    [ann, { t: 'request', uid: 'bob' }, ['done:sent'], () => assert.equal(bob.incoming.size, 1)],
    [cid, { t: 'accept', uid: 'ann' }, ['error:unavailable'], () => assert.equal(cid.friends.size, 0)],
    [ann, { t: 'request', uid: 'x'.repeat(65) }, ['error:unavailable']],
    [ann, { t: 'request', uid: '__proto__' }, ['error:unavailable']],
    // Bob asks back: the two requests make a friendship
    [bob, { t: 'request', uid: 'ann' }, ['done:added'], () => assert.ok(ann.friends.has('bob') && bob.friends.has('ann') && !ann.outgoing.size && !bob.incoming.size)],
    [ann, { t: 'add', code: bob.code }, ['error:already']],
    [cid, { t: 'request', uid: 'ann' }, ['done:sent']],
    [ann, { t: 'accept', uid: 'cid' }, ['done:added'], () => assert.ok(cid.friends.has('ann') && !cid.outgoing.size)],
    [ann, { t: 'drop', uid: 'bob' }, [], () => assert.ok(!ann.friends.has('bob') && !bob.friends.has('ann'))],
  ];
  for (const [who, m, want, check] of steps) {
    assert.deepEqual(say(st, who, m), want, `${who.uid} ${JSON.stringify(m)}`);
    check?.();
  }
});

test('limits: a full friends list either side, waiting requests, and friend codes tried a minute', () => {
  const st = newSocial();
  const ann = player(st, 'ann');
  const bob = player(st, 'bob');
  for (let i = 0; i < FRIENDS_MAX; i++) ann.friends.add('f' + i);
  assert.deepEqual(say(st, ann, { t: 'request', uid: 'bob' }), ['error:full']);
  assert.deepEqual(say(st, bob, { t: 'request', uid: 'ann' }), ['error:their full']);

  const eve = player(st, 'eve');
  for (let i = 0; i < REQUESTS_MAX; i++) assert.deepEqual(say(st, eve, { t: 'request', uid: player(st, 'r' + i).uid }), ['done:sent']);
  assert.deepEqual(say(st, eve, { t: 'request', uid: 'bob' }), ['error:too many']);
  assert.ok(!bob.incoming.has('eve'));

  const guess = player(st, 'guess');
  for (let i = 0; i < CODE_TRIES_PER_MIN; i++) assert.deepEqual(say(st, guess, { t: 'add', code: 'ZZZZZ' + i }, NOW + i), ['error:no code']);
  assert.deepEqual(say(st, guess, { t: 'add', code: bob.code }, NOW + 59999), ['error:too many'], 'the right code too, within the minute');
  assert.deepEqual(say(st, guess, { t: 'add', code: bob.code }, NOW + 60000), ['done:sent'], 'the first try has left the minute');
});

test('a party: invites to online friends, joining, the lead passing on, and the party ending with its last member', () => {
  const st = newSocial();
  const [ann, bob, cid, dan] = ['ann', 'bob', 'cid', 'dan'].map((u) => player(st, u));
  const stranger = player(st, 'zed');
  for (const q of [bob, cid, dan]) befriend(st, ann, q);
  befriend(st, bob, dan);

  assert.deepEqual(say(st, ann, { t: 'invite', uid: 'zed' }), ['error:unavailable'], 'not a friend');
  dan.state = 'game';
  assert.deepEqual(say(st, ann, { t: 'invite', uid: 'dan' }), ['error:not online'], 'playing');
  dan.state = 'online';
  [...cid.sockets].forEach((c) => cid.sockets.delete(c));
  assert.deepEqual(say(st, ann, { t: 'invite', uid: 'cid' }), ['error:not online'], 'offline');
  assert.equal(ann.party, null, 'no party made for an invite not sent');

  assert.deepEqual(say(st, ann, { t: 'invite', uid: 'bob' }), []);
  assert.ok(ann.party);
  assert.deepEqual(bob.invites, [{ party: ann.party, from: 'ann', until: NOW + INVITE_MS }]);
  assert.deepEqual(say(st, bob, { t: 'join', party: ann.party }, NOW + INVITE_MS), ['error:invite gone'], 'expired');
  assert.deepEqual(bob.invites, []);
  say(st, ann, { t: 'invite', uid: 'bob' });
  assert.deepEqual(say(st, bob, { t: 'join', party: ann.party }), []);
  assert.equal(bob.party, ann.party);
  assert.deepEqual(say(st, bob, { t: 'invite', uid: 'dan' }), ['error:unavailable'], 'only the leader invites');
  assert.deepEqual(say(st, stranger, { t: 'join', party: ann.party }), ['error:invite gone'], 'a party id alone lets nobody in');

  const party = st.parties.get(ann.party);
  say(st, ann, { t: 'invite', uid: 'dan' });
  assert.deepEqual(say(st, ann, { t: 'leave' }), []);
  assert.deepEqual([party.leader, party.members], ['bob', ['bob']], 'the lead passed on');
  assert.deepEqual(say(st, bob, { t: 'leave' }), []);
  assert.ok(!st.parties.has(party.id), 'nobody left: the party ended');
  assert.deepEqual(dan.invites, [], 'and its invites with it');

  // a full party takes nobody more
  const members = Array.from({ length: PARTY_MAX - 1 }, (_, i) => player(st, 'm' + i));
  for (const q of members) {
    befriend(st, ann, q);
    say(st, ann, { t: 'invite', uid: q.uid });
    say(st, q, { t: 'join', party: ann.party });
  }
  assert.equal(st.parties.get(ann.party).members.length, PARTY_MAX);
  assert.deepEqual(say(st, ann, { t: 'invite', uid: 'dan' }), ['error:party full']);
});

test('party invites a minute: inviting and leaving in a loop stops at the limit', () => {
  const st = newSocial();
  const ann = player(st, 'ann');
  const bob = player(st, 'bob');
  befriend(st, ann, bob);
  for (let i = 0; i < PARTY_INVITES_PER_MIN; i++) {
    assert.deepEqual(say(st, ann, { t: 'invite', uid: 'bob' }, NOW + i), []);
    say(st, ann, { t: 'leave' });
  }
  assert.deepEqual(say(st, ann, { t: 'invite', uid: 'bob' }, NOW + 100), ['error:too many']);
  assert.equal(ann.party, null);
});

test('a party\'s search: a format that fits, a wait while a member plays, and a ticket of its own for each member', () => {
  const st = newSocial();
  const [ann, bob] = ['ann', 'bob'].map((u) => player(st, u));
  befriend(st, ann, bob);
  assert.deepEqual(say(st, ann, { t: 'queue' }), ['error:unavailable'], 'no party');
  say(st, ann, { t: 'invite', uid: 'bob' });
  say(st, bob, { t: 'join', party: ann.party });
  const party = st.parties.get(ann.party);
  assert.deepEqual(say(st, ann, { t: 'queue' }), ['error:unavailable'], 'no format');
  assert.deepEqual(say(st, ann, { t: 'format', format: 'chess' }), ['error:unavailable']);
  assert.deepEqual(say(st, bob, { t: 'format', format: '2v2' }), ['error:unavailable'], 'only the leader');
  assert.deepEqual(say(st, ann, { t: 'format', format: '2v2' }), []);

  bob.state = 'game';
  bob.mode = 'tutorial';
  assert.deepEqual(say(st, ann, { t: 'queue' }), ['partyBusy'], 'Ann hears who holds it up; Bob is told nothing');
  assert.deepEqual([party.queued, party.waiting], [true, true]);
  const go = socialMessage(st, bob, { t: 'status', state: 'online' }, env());
  assert.deepEqual(go.map((o) => [o.to.uid, o.msg.t]), [['ann', 'partyQueue'], ['bob', 'partyQueue']]);
  const [ta, tb] = go.map((o) => o.msg.party);
  assert.notEqual(ta, tb);
  assert.deepEqual(partyMember(st, ta), { party: party.id, uid: 'ann', size: 2 });
  assert.deepEqual(partyMember(st, tb), { party: party.id, uid: 'bob', size: 2 });
  for (const made of [party.id, `${party.id}.`, `${party.id}.bob`, 42]) assert.equal(partyMember(st, made), null, String(made));

  assert.deepEqual(say(st, ann, { t: 'kick', uid: 'bob' }), ['error:unavailable'], 'nobody is kicked mid-search');
  assert.deepEqual(say(st, bob, { t: 'leave' }), ['ann partyUnqueue', 'partyUnqueue'], 'a member leaving ends the search for all');
  assert.equal(partyMember(st, ta), null);
  assert.equal(partyMatched(st, 'no-such-party'), false);
});

test('room invites: to an online friend, one live invite from each sender, so many a minute, gone when expired', () => {
  const st = newSocial();
  const [ann, bob] = ['ann', 'bob'].map((u) => player(st, u));
  befriend(st, ann, bob);
  assert.deepEqual(say(st, ann, { t: 'roomInvite', uid: 'bob', room: 'bad room' }), ['error:unavailable']);
  assert.deepEqual(say(st, ann, { t: 'roomInvite', uid: 'bob', room: 'ROOM01' }), []);
  assert.deepEqual(say(st, ann, { t: 'roomInvite', uid: 'bob', room: 'ROOM02' }, NOW + 1000), []);
  assert.deepEqual(bob.roomInvites, [{ room: 'ROOM02', from: 'ann', until: NOW + 1000 + INVITE_MS }], 'the newer took the older one\'s place');
  for (let i = 2; i < ROOM_INVITES_PER_MIN; i++) say(st, ann, { t: 'roomInvite', uid: 'bob', room: 'ROOM0' + i }, NOW + 2000);
  assert.deepEqual(say(st, ann, { t: 'roomInvite', uid: 'bob', room: 'ROOMZZ' }, NOW + 2000), ['error:too many']);

  assert.equal(dropExpired(st, NOW + 2000), NOW + 2000 + INVITE_MS, 'the next expiry');
  assert.equal(snapshot(st, bob, NOW + 2000).roomInvites.length, 1);
  assert.equal(dropExpired(st, NOW + 2000 + INVITE_MS), Infinity);
  assert.deepEqual(bob.roomInvites, []);
});

test('streaks: days in a row grow once a day, break after a gap, and a lost one is kept once a month', () => {
  const st = newSocial();
  const [ann, bob] = ['ann', 'bob'].map((u) => player(st, u));
  befriend(st, ann, bob);
  const DAY = 86400000;
  const streak = () => snapshot(st, ann, NOW).friends[0].streak ?? null;
  played(st, ann, bob, NOW - 3 * DAY);
  played(st, ann, bob, NOW - 2 * DAY);
  played(st, ann, bob, NOW - 2 * DAY + 1000);
  assert.deepEqual(streak(), { days: 2, risk: false, lost: true }, 'two days, the last the day before yesterday');
  assert.deepEqual(ann.recent.map((r) => r.uid), ['bob']);

  assert.deepEqual(say(st, ann, { t: 'keepStreak', uid: 'bob' }), ['done:kept']);
  assert.deepEqual(streak(), { days: 2, risk: true, lost: false });
  played(st, ann, bob, NOW);
  assert.deepEqual(streak(), { days: 3, risk: false, lost: false });
  st.streaks.forEach((s) => (s.last = thaiDay(NOW) - 2));
  assert.deepEqual(streak(), null, 'the keep of this month is spent');
  assert.deepEqual(say(st, ann, { t: 'keepStreak', uid: 'bob' }), ['error:streak']);

  // [streak, today, keep used, view]
  const cases = [
    [{ days: 1, last: 10 }, 10, false, null],
    [{ days: 5, last: 10 }, 10, false, { days: 5, risk: false, lost: false }],
    [{ days: 5, last: 10 }, 11, false, { days: 5, risk: true, lost: false }],
    [{ days: 5, last: 10 }, 12, false, { days: 5, risk: false, lost: true }],
    [{ days: 5, last: 10 }, 12, true, null],
    [{ days: 5, last: 10 }, 13, false, null],
  ];
  for (const [s, today, used, want] of cases) assert.deepEqual(streakView(s, today, used), want, JSON.stringify([s, today, used]));
});

test('a friends socket acts only once signed in, as its account, within the account\'s sockets and frames', () => {
  const st = newSocial();
  const accounts = { good: { id: 'ann', name: 'Ann' }, other: { id: 'bob', name: 'Bob' } };
  const frame = (c, m, now = NOW) =>
    socialFrame(st, c, m, env(now, accounts)).map((o) => ('conn' in o ? `${o.msg.t}${o.msg.m ? ':' + o.msg.m : ''}` : 'to' in o ? o.msg.t : Object.keys(o)[0]));
  const c = sock();
  assert.deepEqual(frame(c, { t: 'add', code: 'ABCDEF', uid: 'ann' }), ['socialError:sign in'], 'a claimed uid counts for nothing');
  assert.deepEqual(frame(c, { t: 'ping' }), ['pong']);
  assert.deepEqual(frame(c, { t: 'auth', token: 'made-up' }), ['socialError:sign in', 'flush']);
  assert.deepEqual(frame(c, { t: 'auth', token: 'good' }), ['whole', 'flush']);
  const ann = st.players.get('ann');
  assert.deepEqual([c.uid, ann.sockets.has(c), ann.seen], ['ann', true, NOW]);
  assert.deepEqual(frame(c, { t: 'add', code: 'ZZZZZZ' }), ['socialError', 'flush']);

  // another account on the same socket: the socket leaves the first
  assert.deepEqual(frame(c, { t: 'auth', token: 'other' }), ['whole', 'flush']);
  assert.deepEqual([c.uid, ann.sockets.size, st.players.get('bob').sockets.has(c)], ['bob', 0, true]);

  const tabs = Array.from({ length: SOCKETS_PER_ACCOUNT + 1 }, sock);
  const said = tabs.map((t) => frame(t, { t: 'auth', token: 'good' }));
  assert.deepEqual(said.at(-1), ['socialError:too many', 'flush']);
  assert.equal(ann.sockets.size, SOCKETS_PER_ACCOUNT);

  // the account's sockets share the frames of a second
  let acted = 0;
  for (let i = 0; i <= ACCOUNT_FRAMES_PER_SECOND; i++) acted += frame(tabs[i % 3], { t: 'changed' }, NOW + 2000).length;
  assert.equal(acted, ACCOUNT_FRAMES_PER_SECOND, 'one flush per frame acted on, none past the limit');
  assert.deepEqual(frame(tabs[0], { t: 'changed' }, NOW + 3000), ['flush'], 'a new second');
});

test('each tab says what it does: the player is in a game while any tab plays', () => {
  const st = newSocial();
  const accounts = { t: { id: 'ann', name: 'Ann' } };
  const [a, b] = [sock(), sock()];
  for (const c of [a, b]) socialFrame(st, c, { t: 'auth', token: 't' }, env(NOW, accounts));
  const ann = st.players.get('ann');
  socialFrame(st, a, { t: 'status', state: 'game', mode: '3v3' }, env(NOW, accounts));
  socialFrame(st, b, { t: 'status', state: 'online' }, env(NOW, accounts));
  assert.deepEqual([ann.state, ann.mode], ['game', '3v3']);
  socialFrame(st, b, { t: 'status', state: 'game', mode: 'chess' }, env(NOW, accounts));
  assert.equal(b.mode, null, 'a mode not in the list');
  detach(st, a, NOW + 10);
  assert.deepEqual([ann.state, ann.mode, ann.seen], ['game', null, NOW], 'the tab still open plays');
  detach(st, b, NOW + 20);
  assert.deepEqual([ann.state, ann.sockets.size, ann.seen], ['online', 0, NOW + 20]);
});

test('the snapshot a page is sent: everything first, then only the fields that changed, room invites every time', () => {
  const st = newSocial();
  const [ann, bob] = ['ann', 'bob'].map((u) => player(st, u));
  const first = snapshotFrame(null, snapshot(st, ann, NOW), true);
  assert.deepEqual(Object.keys(first.msg), ['t', 'me', 'code', 'friends', 'incoming', 'outgoing', 'recent', 'invites', 'roomInvites', 'party']);
  assert.equal(snapshotFrame(first.texts, snapshot(st, ann, NOW), false), null, 'nothing changed');

  say(st, bob, { t: 'request', uid: 'ann' });
  const next = snapshotFrame(first.texts, snapshot(st, ann, NOW), false);
  assert.deepEqual(Object.keys(next.msg), ['t', 'incoming']);
  assert.deepEqual(next.msg.incoming, [{ uid: 'bob', name: 'bob', avatar: null }]);

  befriend(st, bob, ann);
  say(st, bob, { t: 'roomInvite', uid: 'ann', room: 'ROOM01' });
  const withInvite = snapshotFrame(next.texts, snapshot(st, ann, NOW), false);
  bob.account.name = 'Bobby';
  const renamed = snapshotFrame(withInvite.texts, snapshot(st, ann, NOW), false);
  assert.deepEqual(Object.keys(renamed.msg), ['t', 'friends', 'roomInvites'], 'the live room invite goes with every change');
  assert.equal(renamed.msg.friends[0].name, 'Bobby');
  assert.deepEqual(Object.keys(snapshotFrame(renamed.texts, snapshot(st, ann, NOW), true).msg).length, 10, 'a page that asks gets everything');
});
