// The friends module's pure parts: how long ago, the status keys and the
// list order, the status sent to the service, and who may be invited.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakes } from './fakes.js';

installFakes();
const { S } = await import('../../public/client/core.js');
const { ago, friendKey, sortFriends, statusKey, modeLabel } = await import('../../public/client/social/friends.js');
const { inParty, leadsParty, canInvite } = await import('../../public/client/social/party.js');

const NOW = Date.UTC(2026, 5, 1, 12, 0, 0);
const MIN = 60000;
const HOUR = 60 * MIN;
const DAY = 24 * HOUR;

test('ago: minutes, hours, days; at least one minute; the day cap', () => {
  const cases = [
    [NOW - 30 * MIN, Infinity, '30 min ago'],
    [NOW - 10 * 1000, Infinity, '1 min ago'],
    [NOW, Infinity, '1 min ago'],
    [NOW - 59 * MIN, Infinity, '59 min ago'],
    [NOW - 60 * MIN, Infinity, '1 h ago'],
    [NOW - 23 * HOUR - 59 * MIN, Infinity, '24 h ago'],
    [NOW - DAY, Infinity, '1 day ago'],
    [NOW - 50 * HOUR, 3, '2 days ago'],
    [NOW - 10 * DAY, 3, '3 days ago'],
    [NOW - 10 * DAY, Infinity, '10 days ago'],
    [0, 3, '3 days ago'], // never seen counts from epoch 0
  ];
  for (const [at, limit, want] of cases) assert.equal(ago(at, limit, NOW), want, `${(NOW - at) / MIN} min, limit ${limit}`);
});

test('status keys and the list order: online, party, game, offline, then by name', () => {
  const friends = [
    { uid: 'a', name: 'Zed', state: 'offline' },
    { uid: 'b', name: 'Bea', state: 'game', mode: '3' },
    { uid: 'c', name: 'Cat', state: 'online', party: true },
    { uid: 'd', name: 'Dan', state: 'online' },
    { uid: 'e', name: 'Abe', state: 'online' },
    { uid: 'f', name: 'Fay', state: 'weird' },
  ];
  assert.deepEqual(friends.map(friendKey), ['offline', 'game', 'party', 'online', 'online', 'offline']);
  assert.deepEqual(sortFriends(friends).map((f) => f.name), ['Abe', 'Dan', 'Cat', 'Bea', 'Fay', 'Zed']);
  assert.deepEqual(sortFriends(null), []);
  assert.deepEqual([modeLabel('bots'), modeLabel('2v2'), modeLabel('4')], ['Play vs bots', 'Team battle 2v2', '4 players']);
});

test('the status sent: online outside a running game, else the mode', () => {
  const set = (fields) => Object.assign(S, { room: null, msg: null, tut: null, solo: false }, fields);
  const g = { winner: null };
  const cases = [
    [{}, 'online'],
    [{ room: 'ABCD12', msg: { size: 4 } }, 'online'], // lobby: no game yet
    [{ room: 'ABCD12', msg: { size: 4, game: g } }, 'game:4'],
    [{ room: 'ABCD12', msg: { size: 4, team: '2v2', game: g } }, 'game:2v2'],
    [{ room: 'ABCD1234', msg: { size: 3, solo: true, game: g } }, 'game:bots'],
    [{ room: 'TUTOR1', tut: {}, msg: { size: 2, game: g } }, 'game:tutorial'],
    [{ room: 'ABCD12', msg: { size: 4, game: { winner: 0 } } }, 'online'], // the game is over
  ];
  for (const [fields, key] of cases) {
    set(fields);
    assert.equal(statusKey().key, key, JSON.stringify(fields));
  }
  set({});
});

test('who may be invited: online, not a member, a free seat, leading or alone, not searching', () => {
  const me = { uid: 'me', name: 'Me' };
  const on = { uid: 'x', state: 'online' };
  const party = (members, extra = {}) => ({ me: 'me', party: { leader: 'me', members, queued: false, ...extra } });
  S.social = party([me]);
  assert.equal(inParty(), null, 'a party of one is no party');
  assert.equal(canInvite(on), true);
  assert.equal(canInvite({ uid: 'x', state: 'game' }), false);
  assert.equal(canInvite({ uid: 'x', state: 'offline' }), false);
  S.social = party([me, { uid: 'y' }]);
  assert.ok(inParty());
  assert.equal(leadsParty(), true);
  assert.equal(canInvite(on), true);
  assert.equal(canInvite({ uid: 'y', state: 'online' }), false, 'already a member');
  S.social = party([me, { uid: 'y' }, { uid: 'z' }]);
  assert.equal(canInvite(on), false, 'no free seat');
  S.social = party([me, { uid: 'y' }], { queued: true });
  assert.equal(canInvite(on), false, 'searching');
  S.social = party([{ uid: 'y' }, me], { leader: 'y' });
  assert.equal(leadsParty(), false);
  assert.equal(canInvite(on), false, 'only the leader invites');
  S.social = null;
});

test('the friends button: the waiting count in a badge and the label; the party’s faces inside a party', async () => {
  const { friendsButton } = await import('../../public/client/social/friends.js');
  const label = (html) => /aria-label="([^"]*)"/.exec(html)[1];
  S.social = { me: 'me', incoming: [], invites: [], party: { leader: 'me', members: [{ uid: 'me', name: 'Me' }] } };
  let html = friendsButton();
  assert.equal(label(html), 'Friends');
  assert.doesNotMatch(html, /count-badge/);
  assert.match(html, /ui\/icons\/friends\.webp/);
  S.social.incoming = [{ uid: 'a', name: 'A' }];
  S.social.invites = [{ party: 'p', from: { name: 'B' }, until: Date.now() + 1000 }];
  S.social.party.members.push({ uid: 'b', name: 'B' });
  html = friendsButton();
  assert.equal(label(html), 'Friends (2)');
  assert.match(html, /<span class="count-badge"[^>]*>2<\/span>/);
  assert.match(html, /class="party-faces"/);
  assert.doesNotMatch(html, /friends\.webp/);
  S.social = null;
  assert.equal(label(friendsButton()), 'Friends', 'signed out: no count');
});
