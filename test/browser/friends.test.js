// The friends socket and the Friends page against the stand-in: adding by
// code and its refusals, requests both ways between two pages, presence,
// the redial rules on a paused clock, and signing out while the socket closes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, pauseSoon, recordMessages, signInWithFriends } from './harness.js';

const standIn = pageSuite();

const signedIn = (email, name, opts) => signInWithFriends(standIn, email, name, opts);

const social = (op, body = {}) => standIn.ctl('social', { op, ...body });

/** Opens the Friends page and a tab. */
async function friendsPage(page, tab = 'friends') {
  await page.evaluate(async () => (await import('/client/routes.js')).go('friends'));
  await page.waitForSelector('.friends-sheet .friend-nav');
  await page.click(`.friend-nav [data-tab="${tab}"]`);
  await page.waitForSelector(`.friend-nav .on[data-tab="${tab}"]`);
}

/** The friends frames the stand-in received from the pages, parsed. */
async function sent(t) {
  const frames = await standIn.frames('social');
  return frames.map((f) => f.msg).filter((m) => m && m.t === t);
}

test('add by code: trimmed and upper-cased; a short code sends nothing; the refusals show their notes', async () => {
  const { page, context, errors } = await signedIn('ann@test', 'Ann');
  try {
    await friendsPage(page, 'add');
    const code = await page.textContent('.friend-code');
    assert.equal(code, await page.evaluate(() => __tarn.social.code));
    // five characters: the note, and nothing on the socket
    const shown = await recordMessages(page);
    await page.fill('#friendcode', 'ab12c');
    await page.click('.friend-form button[type="submit"]');
    await until(async () => (await shown.texts('note')).includes('No player has that friend code.'));
    assert.deepEqual(await sent('add'), []);
    // spaces around, small letters (set directly: the field itself stops at 6): sent as AB12CD; nobody has it
    const after = await shown.count();
    await page.$eval('#friendcode', (el) => (el.value = ' ab12cd '));
    await page.click('.friend-form button[type="submit"]');
    await until(async () => (await sent('add')).length === 1);
    assert.deepEqual(await sent('add'), [{ t: 'add', code: 'AB12CD' }]);
    assert.equal(await page.inputValue('#friendcode'), '', 'the field is emptied');
    await until(async () => (await shown.texts('note', { after })).filter((n) => n === 'No player has that friend code.').length >= 1);
    // a full list
    for (let i = 0; i < 50; i++) {
      const p = await social('player', { name: 'F' + i });
      await social('act', { uid: p.uid, msg: { t: 'add', code } });
    }
    await page.evaluate(async (uids) => {
      const { socialSend } = await import('/client/protocol.js');
      for (const uid of uids) socialSend({ t: 'accept', uid });
    }, (await social('snapshot', { uid: (await social('who', { email: 'ann@test' })).uid })).incoming.map((x) => x.uid));
    await until(() => page.evaluate(() => __tarn.social.friends.length === 50));
    const extra = await social('player', { name: 'Extra' });
    await page.fill('#friendcode', extra.code);
    await page.click('.friend-form button[type="submit"]');
    await until(async () => (await shown.texts('note')).includes('Your friends list is full (50 friends).'));
    await page.click('.friend-nav [data-tab="friends"]');
    assert.equal(await page.textContent('.friend-count'), '50/50');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('requests both ways between two pages, then presence: online, in game, offline', async () => {
  const ann = await signedIn('ann@test', 'Ann');
  const bob = await signedIn('bob@test', 'Bob');
  try {
    await friendsPage(ann.page, 'add');
    const annShown = await recordMessages(ann.page);
    await ann.page.fill('#friendcode', bob.me.code);
    await ann.page.click('.friend-form button[type="submit"]');
    await until(async () => (await annShown.texts('note')).includes('Friend request sent'));
    // Bob's Requests tab counts it and lists it under "To you"
    await friendsPage(bob.page, 'requests');
    await bob.page.waitForSelector('.friend-nav [data-tab="requests"] .count-badge');
    assert.equal(await bob.page.textContent('.friend-nav [data-tab="requests"] .count-badge'), '1');
    assert.match(await bob.page.textContent('.friend-panel'), /To you.*Ann.*Wants to be friends/s);
    await ann.page.click('.friend-nav [data-tab="requests"]');
    assert.match(await ann.page.textContent('.friend-panel'), /You sent.*Bob.*Request sent/s);
    const bobShown = await recordMessages(bob.page);
    await bob.page.click('[data-act="friendAccept"]');
    await until(async () => (await bobShown.texts('note')).includes('You’re friends now!'));
    await ann.page.click('.friend-nav [data-tab="friends"]');
    await ann.page.waitForSelector('.friend.online');
    assert.match(await ann.page.textContent('.friend'), /Bob.*Online/s);
    assert.equal(await ann.page.textContent('.friend-head .pill'), '1 online');
    // Bob in a bots game
    await bob.page.evaluate(async () => {
      Object.assign(__tarn, { room: 'BOTS1234', solo: true, msg: { size: 3, solo: true, game: { winner: null } } });
      (await import('/client/social/friends.js')).syncStatus();
    });
    await ann.page.waitForSelector('.friend.game');
    assert.match(await ann.page.textContent('.friend .status'), /In game · Play vs bots/);
    // Bob leaves: offline, seen a moment ago
    await bob.context.close();
    await ann.page.waitForSelector('.friend.offline');
    assert.match(await ann.page.textContent('.friend .status'), /Offline · 1 min ago/);
    assert.equal(await ann.page.textContent('.friend-head .pill'), '0 Active');
    // remove takes two taps
    await ann.page.click('[data-act="friendDrop"]');
    assert.equal(await ann.page.textContent('[data-act="friendDrop"]'), 'Remove?');
    assert.deepEqual(await sent('drop'), []);
    await ann.page.click('[data-act="friendDrop"]');
    await ann.page.waitForSelector('.friend-empty');
    assert.deepEqual(ann.errors, []);
  } finally {
    await ann.context.close();
    await bob.context.close().catch(() => {});
  }
});

test('last seen and recent games read as how long ago; a lost streak is kept with two taps', async () => {
  const { page, context, errors } = await signedIn('ann@test', 'Ann', { clock: true });
  try {
    // the page's clock stands still at `now`, so the times read exactly
    const now = (await page.evaluate(() => Date.now())) + 5000;
    await page.clock.pauseAt(now);
    const mk = async (name, seenAgo) => {
      const p = await social('player', { name, online: false, seen: now - seenAgo });
      await social('act', { uid: p.uid, msg: { t: 'add', code: (await social('who', { email: 'ann@test' })).code } });
      await page.evaluate(async (uid) => (await import('/client/protocol.js')).socialSend({ t: 'accept', uid }), p.uid);
      return p;
    };
    const a = await mk('Aa', 30 * 60000);
    await mk('Bb', 50 * 3600000);
    await mk('Cc', 10 * 86400000);
    await until(() => page.evaluate(() => __tarn.social.friends.length === 3));
    await friendsPage(page);
    const lines = await page.$$eval('.friend .status', (els) => els.map((e) => e.textContent));
    assert.deepEqual(lines, ['Offline · 30 min ago', 'Offline · 2 days ago', 'Offline · 3 days ago']);
    // a game together: the recent tab says when
    await social('played', { aEmail: 'ann@test', b: a.uid, at: now - 2 * 3600000 });
    await page.click('.friend-nav [data-tab="recent"]');
    await page.waitForSelector('.friend-list');
    assert.match(await page.textContent('.friend-panel'), /Aa.*Played 2 h ago.*✓ Friends/s);
    // a lost streak
    const me = await social('who', { email: 'ann@test' });
    await social('streak', { a: me.uid, b: a.uid, days: 5, daysAgo: 2 });
    await page.click('.friend-nav [data-tab="friends"]');
    await page.waitForSelector('.streak-keep');
    await page.click('.streak-keep');
    assert.match(await page.textContent('.friend:has(.streak-keep) .status'), /Keep your 5-day streak with Aa\?/);
    assert.deepEqual(await sent('keepStreak'), []);
    await page.click('.streak-keep');
    // the page's clock is paused: the note stays on screen
    await until(() => page.evaluate(() => [...document.querySelectorAll('#notes .note')].some((e) => e.textContent === 'Streak kept')));
    await page.waitForSelector('.streak.risk');
    assert.match(await page.getAttribute('.streak.risk', 'title'), /Played together 5 days in a row · Play together today/);
    // a friend's card over the page; Escape closes it
    await page.click(`[data-act="friendCard"][data-uid="${a.uid}"]`);
    await page.waitForSelector('.player-card [role="dialog"]');
    assert.equal(await page.textContent('.player-card .profile-name'), 'Aa');
    await page.keyboard.press('Escape');
    await until(async () => (await page.$('.player-card')) == null);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('redials: 3 s after a close, at once after 45 s of silence (page clock)', async () => {
  const { page, context, errors } = await signedIn('ann@test', 'Ann', { clock: true, spySockets: true });
  try {
    const dials = () => page.evaluate(() => __dials.filter((d) => d.url.includes('/social')).map((d) => d.at));
    await pauseSoon(page, 5000);
    await page.clock.runFor(1000);
    const before = (await dials()).length;
    await social('close', { code: 1011 });
    await until(() => page.evaluate(() => __tarn.social?.ws == null));
    const closedAt = await page.evaluate(() => Date.now());
    await page.clock.runFor(2900);
    assert.equal((await dials()).length, before, 'not before 3 s');
    await page.clock.runFor(200);
    await until(async () => (await dials()).length === before + 1);
    const at = (await dials()).at(-1);
    assert.ok(at - closedAt >= 3000 && at - closedAt < 3200, `redial after ${at - closedAt} ms`);
    await until(() => page.evaluate(() => __tarn.social?.ws?.readyState === 1));
    // the line goes quiet: pings go out, nothing comes back
    await standIn.ctl('silent', { on: true });
    const quietFrom = await page.evaluate(() => __tarn.social.heard);
    await page.clock.runFor(45000);
    assert.equal((await dials()).length, before + 1, 'still the same socket at 45 s');
    await page.clock.runFor(15000);
    await until(async () => (await dials()).length === before + 2);
    const again = (await dials()).at(-1);
    assert.ok(again - quietFrom > 45000 && again - quietFrom <= 60000 + 100, `dropped after ${again - quietFrom} ms`);
    await standIn.ctl('silent', { on: false });
    // the pings are on their way to the stand-in's frame record on a busy machine
    await until(async () => (await sent('ping')).length, { what: 'three pings (every 15 s)', ok: (n) => n >= 3 });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('signing out while the socket closes: no error, no redial, no second socket on a new account record', async () => {
  const { page, context, errors } = await signedIn('ann@test', 'Ann', { clock: true, spySockets: true });
  try {
    const count = () => page.evaluate(() => __dials.filter((d) => d.url.includes('/social')).length);
    // another account record (a purchase, an equip) opens no second socket
    await page.evaluate(async () => (await import('/client/api.js')).loadMe());
    assert.equal(await count(), 1);
    await pauseSoon(page, 5000);
    await page.evaluate(async () => (await import('/client/auth.js')).signOut());
    assert.equal(await page.evaluate(() => __tarn.social), null);
    await until(async () => (await social('who', { email: 'ann@test' })).online === false);
    await page.clock.runFor(10000);
    assert.equal(await count(), 1, 'no redial after signing out');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a flood of snapshots on the friends socket is merged at once and drawn once, not once each', async () => {
  const { page, context, errors } = await signedIn('flood@test', 'Fay');
  const seen = await page.evaluate(async () => {
    const app = document.getElementById('app');
    let draws = 0;
    const watch = new MutationObserver((recs) => (draws += recs.filter((r) => r.target === app).length));
    watch.observe(app, { childList: true });
    // 400 snapshots in one task through the page's own socket, each with a new party invite
    const ws = __tarn.social.ws;
    const until = Date.now() + 60000;
    for (let i = 0; i < 400; i++) {
      const invites = [{ party: 'flood' + i, from: { name: 'Mallory', avatar: null }, until }];
      ws.dispatchEvent(new MessageEvent('message', { data: JSON.stringify({ t: 'social', invites }) }));
    }
    const merged = __tarn.social.invites[0].party;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    await new Promise((r) => setTimeout(r, 0)); // the records of the last drawing
    watch.disconnect();
    return { draws, merged, badge: document.querySelector('#app .friends-btn .count-badge')?.textContent };
  });
  assert.equal(seen.merged, 'flood399', 'each snapshot merged as it came');
  assert.ok(seen.draws >= 1 && seen.draws <= 2, `${seen.draws} drawings for 400 snapshots`);
  assert.equal(seen.badge, '1', 'what is drawn is the newest snapshot');
  assert.deepEqual(errors, []);
  await context.close();
});
