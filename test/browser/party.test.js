// Parties against the stand-in: the party panel's invite, the invite card's
// Join, a party too big for the picked format, the leader's search taking two
// pages into one matched room, and the invite cards' own rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, pauseSoon, recordMessages, signInWithFriends } from './harness.js';

const standIn = pageSuite();

const signedIn = (email, name, opts) => signInWithFriends(standIn, email, name, opts);

const social = (op, body = {}) => standIn.ctl('social', { op, ...body });
const socialSend = (page, msg) => page.evaluate(async (m) => (await import('/client/protocol.js')).socialSend(m), msg);
/** A click on the element itself, whatever lies over it. */
const tap = (page, sel) => page.$eval(sel, (el) => el.click());
const sent = async (t) => (await standIn.frames('social')).map((f) => f.msg).filter((m) => m?.t === t);

/** Shows the Play screen (and the mode window with a pick when `mp` is given). */
const playScreen = (page, mp = null) =>
  page.evaluate(async (mp) => {
    __tarn.ui = mp ? { panel: 'play', mp: true, mpMode: mp.mode, mpPick: mp.pick } : { panel: 'play' };
    (await import('/client/render.js')).render();
  }, mp);

const memberRows = (page) => page.$$eval('.party-col .party-rows .party-row:not(.open)', (els) => els.map((e) => e.textContent));

test('invite from the party panel, join from the card; a party of 3 is too big for 2v2; the leader’s search takes both pages into one room', async () => {
  const ann = await signedIn('ann@test', 'Ann');
  const bob = await signedIn('bob@test', 'Bob');
  try {
    await socialSend(ann.page, { t: 'add', code: bob.me.code });
    await until(() => bob.page.evaluate(() => __tarn.social.incoming.length === 1));
    await socialSend(bob.page, { t: 'accept', uid: ann.me.uid });
    await until(() => ann.page.evaluate(() => __tarn.social.friends.length === 1));

    // alone: one row for Ann, two open seats, Bob offered
    await playScreen(ann.page);
    await ann.page.waitForSelector('.party-col [data-act="friendInvite"]');
    assert.deepEqual(await memberRows(ann.page), ['Ann You']);
    assert.equal(await ann.page.$$eval('.party-col .party-rows .party-row.open', (els) => els.length), 2);
    assert.match(await ann.page.textContent('.party-col'), /Invite friends.*Bob.*Invite.*All friends ›/s);
    await tap(ann.page, '.party-col [data-act="friendInvite"]');

    // Bob's card: the sentence as its label, Join
    await bob.page.waitForSelector('#invites .invite.party');
    assert.equal(await bob.page.getAttribute('#invites .invite', 'role'), 'alertdialog');
    assert.equal(await bob.page.getAttribute('#invites .invite', 'aria-label'), 'Ann invited you to their party');
    assert.match(await bob.page.textContent('#invites .invite'), /Ann\s*invited you to their party/);
    await tap(bob.page, '#invites [data-act="partyJoin"]');
    assert.equal(await bob.page.$$eval('#invites .invite', (els) => els.length), 0, 'the card leaves at once');

    await until(async () => (await memberRows(ann.page)).length === 2);
    assert.deepEqual(await memberRows(ann.page), ['Ann You · Leader', 'Bob✕']);
    assert.match(await ann.page.textContent('.party-col'), /You lead: pick a game in Multiplayer/);
    await playScreen(bob.page);
    await bob.page.waitForSelector('.party-col .party-hint');
    assert.equal(await bob.page.textContent('.party-col .party-hint'), 'Your party leader picks the game in Multiplayer.');
    assert.equal(await bob.page.$('.party-col [data-act="partyKick"]'), null, 'only the leader removes');

    // a third member: no free seat, no invite list
    const pia = await social('player', { name: 'Pia' });
    await social('act', { uid: pia.uid, msg: { t: 'add', code: ann.me.code } });
    await socialSend(ann.page, { t: 'accept', uid: pia.uid });
    await ann.page.waitForSelector(`.party-col [data-act="friendInvite"][data-uid="${pia.uid}"]`);
    await tap(ann.page, `.party-col [data-act="friendInvite"][data-uid="${pia.uid}"]`);
    const invite = await until(async () => (await social('snapshot', { uid: pia.uid })).invites[0]);
    await social('act', { uid: pia.uid, msg: { t: 'join', party: invite.party } });
    await until(async () => (await memberRows(ann.page)).length === 3);
    assert.equal(await ann.page.$('.party-col .party-rows .party-row.open'), null);
    assert.equal(await ann.page.$('.party-col .party-invites'), null);

    // 2v2 cannot take three
    await playScreen(ann.page, { mode: 'team', pick: '2v2' });
    await ann.page.waitForSelector('.mode-go:not([disabled])');
    const shown = await recordMessages(ann.page);
    await tap(ann.page, '.mode-go');
    await until(async () => (await shown.texts('note')).includes('Your party is too big for that. Pick another.'));
    assert.deepEqual(await sent('queue'), []);

    // Pia removed; Bob waits on a menu page; Ann picks a 2-player game
    await playScreen(ann.page);
    await tap(ann.page, `.party-col [data-act="partyKick"][data-uid="${pia.uid}"]`);
    await until(async () => (await memberRows(ann.page)).length === 2);
    await bob.page.evaluate(async () => (await import('/client/routes.js')).go('friends'));
    await bob.page.waitForSelector('.friends-sheet');
    await playScreen(ann.page, { mode: 'ffa', pick: '2' });
    await ann.page.waitForSelector('.mode-go:not([disabled])');
    await tap(ann.page, '.mode-go');
    const [ra, rb] = await Promise.all(
      [ann.page, bob.page].map((pg) => until(() => pg.evaluate(() => __tarn.room))),
    );
    assert.equal(ra, rb, 'one room for both');
    assert.match(ra, /^[A-Z0-9]{6}$/);
    assert.equal(await bob.page.evaluate(() => location.pathname), '/');
    const joins = (await standIn.frames()).filter((f) => f.room === 'queue/2' && f.msg?.t === 'join').map((f) => f.msg);
    assert.equal(joins.length, 2);
    assert.ok(joins.every((m) => typeof m.party === 'string' && m.size === 2), 'both joined with the party');
    assert.notEqual(joins[0].party, joins[1].party, 'each member searches under a ticket of its own');
    const room = await standIn.ctl('room', undefined, { code: ra });
    assert.equal(room.seats.filter((s) => !s.bot).length, 2);
    assert.deepEqual(ann.errors, []);
    assert.deepEqual(bob.errors, []);
  } finally {
    await ann.context.close();
    await bob.context.close();
  }
});

test('invite cards: a room invite during a game is refused but leaves; two invites leave 50 ms after their ends', async () => {
  const ann = await signedIn('ann@test', 'Ann', { clock: true });
  try {
    const pia = await social('player', { name: 'Pia' });
    await social('act', { uid: pia.uid, msg: { t: 'add', code: ann.me.code } });
    await socialSend(ann.page, { t: 'accept', uid: pia.uid });
    await until(() => ann.page.evaluate(() => __tarn.social.friends.length === 1));
    const asked = await social('act', { uid: pia.uid, msg: { t: 'roomInvite', uid: ann.me.uid, room: 'ROOM42' } });
    assert.deepEqual(asked.got, [], 'the invite was taken');
    await ann.page.waitForSelector('#invites .invite.room', { state: 'attached' });
    assert.equal(await ann.page.getAttribute('#invites .invite', 'aria-label'), 'Pia invited you to their room');
    // a game is running here
    await ann.page.evaluate(() => Object.assign(__tarn, { room: 'GAME01', msg: { size: 2, game: { winner: null } } }));
    const shown = await recordMessages(ann.page);
    await tap(ann.page, '#invites [data-act="roomJoin"]');
    await until(async () => (await shown.texts('note')).includes('Finish your game first, then join.'));
    assert.equal(await ann.page.$$eval('#invites .invite', (els) => els.length), 0);
    assert.equal(await ann.page.evaluate(() => __tarn.room), 'GAME01');
    await until(async () => (await sent('roomIgnore')).some((m) => m.room === 'ROOM42'));
    await ann.page.evaluate(() => Object.assign(__tarn, { room: null, msg: null }));

    // two invites 10 s apart, on a paused clock
    await pauseSoon(ann.page, 5000);
    const start = await ann.page.evaluate(async () => {
      const now = Date.now();
      __tarn.social.invites = [
        { party: 'p1', from: { name: 'Una', avatar: null }, until: now + 10000 },
        { party: 'p2', from: { name: 'Dee', avatar: null }, until: now + 20000 },
      ];
      (await import('/client/social/party.js')).showInvites();
      return now;
    });
    const cards = () => ann.page.$$eval('#invites .invite', (els) => els.map((e) => e.getAttribute('aria-label')));
    assert.equal((await cards()).length, 2);
    assert.match(await ann.page.getAttribute('#invites .invite:last-child .invite-time', 'style'), /animation-duration:\s*20000ms/);
    await ann.page.clock.runFor(10040);
    assert.equal((await cards()).length, 2, 'not before 50 ms after the end');
    // an ended invite leaves the snapshot too, so the friends button stops counting it as waiting
    const waiting = () => ann.page.$eval('.friends-btn', (b) => b.querySelector('.count-badge')?.textContent ?? null);
    await ann.page.clock.runFor(20);
    assert.deepEqual(await cards(), ['Dee invited you to their party']);
    assert.equal(await waiting(), '1');
    await ann.page.clock.runFor(10000);
    assert.deepEqual(await cards(), []);
    assert.equal(await waiting(), null);
    assert.ok((await ann.page.evaluate(() => Date.now())) - start >= 20050);

    // searching with a party: the matchmaking sheet shows the members' faces
    await ann.page.evaluate(async () => {
      __tarn.social.party = { leader: __tarn.social.me, queued: true, members: [{ uid: __tarn.social.me, name: 'Ann' }, { uid: 'u2', name: 'Bob' }] };
      __tarn.queue = { size: 2, team: null, ws: null, party: 'p1', partySize: 2, heard: Date.now(), tries: 0, rejoin: 0 };
      (await import('/client/render.js')).render();
    });
    assert.equal(await ann.page.$$eval('.queue-party .party-faces .av', (els) => els.length), 2);
    assert.match(await ann.page.textContent('.queue-party'), /Party of 2/);
    await ann.page.evaluate(() => (__tarn.queue = null));
    assert.deepEqual(ann.errors, []);
  } finally {
    await ann.context.close();
  }
});
