// The room lobby and the deck vote drawn from hand-built room states.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, pauseSoon, standStill, sharedBootPage } from './harness.js';

const standIn = pageSuite();
// One booted page for the tests that draw on it, put back to its boot before each (the fields
// `draw` sets among them); a test on the fake clock or the desktop build boots its own.
const on = sharedBootPage(() => standIn.open(), ['room', 'ws', 'msg', 'me', 'social', 'ui']);

const P = (name, more = {}) => ({ name, bot: null, host: false, online: true, card: null, ...more });
const B = (name, style) => ({ name, bot: style, host: false, online: true, card: null });

/** Draws the lobby of state `m` (merged over a 4-seat free-for-all room) and returns facts read from it. */
async function draw(page, m, pre = null) {
  return page.evaluate(async ([m, pre]) => {
    const base = { seats: [], size: 4, seat: 0, host: true, solo: false, team: null, level: 'balanced', deck: null, game: null, match: null };
    __tarn.room = 'ROOM42';
    // a socket stand-in: the lobby's requests are recorded
    window.__sent = [];
    __tarn.ws = { readyState: 1, send: (s) => __sent.push(JSON.parse(s)), close() {} };
    __tarn.msg = { ...base, ...m };
    if (pre) Object.assign(__tarn, pre);
    (await import('/client/render.js')).render();
    const q = (s) => document.querySelector('#app ' + s);
    const all = (s) => [...document.querySelectorAll('#app ' + s)];
    return {
      hint: q('.room-foot .muted')?.textContent ?? null,
      fill: q('[data-act="fill"]') ? q('[data-act="fill"]').disabled : 'none',
      start: q('[data-act="start"]') ? q('[data-act="start"]').disabled : 'none',
      tags: all('.room-seats .tag').map((e) => e.textContent),
      botBoxes: all('[data-act="dd"][data-id^="bot"]').map((e) => e.dataset.id),
      invite: q('.room-invite')?.textContent ?? null,
      groups: all('.team-group').map((g) => [g.className, g.querySelector('h4').textContent, g.querySelectorAll('.room-seats li').length]),
      chips: all('.size-chips .chip').map((c) => `${c.textContent}${c.classList.contains('on') ? '*' : ''}${c.disabled ? '!' : ''}`),
      copy: q('[data-act="copy"]') != null,
      code: q('.room-code')?.textContent ?? null,
      joins: all('.seat-join').map((b) => b.dataset.seat),
      deckField: q('.room-panel .field')?.textContent ?? null,
    };
  }, [m, pre]);
}

test('host of a room of 4 with 3 seated: hint, Fill on, Start off; at 4 the hint goes and Start is on', async () => {
  await on(async (page) => {
    const three = await draw(page, { seats: [P('Ann', { host: true }), P('Ben'), B('Tarn', 'tarn'), null] });
    assert.equal(three.hint, 'Fill every seat to start');
    assert.equal(three.fill, false);
    assert.equal(three.start, true);
    assert.deepEqual(three.tags, ['Host', 'You']);
    // the host edits the bot's seat and the open seat
    assert.deepEqual(three.botBoxes, ['bot2', 'bot3']);
    assert.ok(three.copy);
    assert.match(three.code, /Room codeROOM42/);
    const four = await draw(page, { seats: [P('Ann', { host: true }), P('Ben'), B('Tarn', 'tarn'), P('Cat')] });
    assert.equal(four.hint, null);
    assert.equal(four.fill, true);
    assert.equal(four.start, false);
  });
});

test('a guest sees the host tag, no edits and the waiting line; chips are off for them', async () => {
  await on(async (page) => {
    const r = await draw(page, { host: false, seat: 1, seats: [P('Ann', { host: true }), P('Ben'), B('Tarn', 'brute'), null] });
    assert.equal(r.hint, 'Waiting for the host to start');
    assert.deepEqual([r.fill, r.start], ['none', 'none']);
    assert.deepEqual(r.tags, ['Host', 'You', 'Brute']);
    assert.deepEqual(r.botBoxes, []);
    assert.ok(r.chips.every((c) => c.endsWith('!')));
  });
});

test("a guest sees the room's mode and size: the chosen chips keep the chosen look, the others are grey", async () => {
  await on(async (page) => {
    // each chip's picture and text colour, as drawn
    const looks = () =>
      page.evaluate(() =>
        [...document.querySelectorAll('#app .size-chips button')].map((b) => {
          const pic = getComputedStyle(b, '::before').borderImageSource.match(/button_(\w+)\.webp/)?.[1];
          return `${b.textContent}:${pic}:${getComputedStyle(b).color}${b.classList.contains('on') ? '*' : ''}`;
        }),
      );
    const seats = [P('Ann', { host: true }), P('Ben'), P('Cat'), null];
    for (const room of [{ team: null, size: 4 }, { team: '2v2', size: 4 }]) {
      await draw(page, { ...room, host: true, seats });
      const host = await looks();
      await draw(page, { ...room, host: false, seat: 1, seats });
      const guest = await looks();
      const chosen = (list) => list.filter((l) => l.endsWith('*'));
      assert.equal(chosen(guest).length, 2, `${room.team ?? 'free-for-all'}: the mode and the size are marked chosen`);
      // a guest's chosen chips look as the host's do; every other chip is the disabled grey
      assert.deepEqual(chosen(guest), chosen(host), `${room.team ?? 'free-for-all'}`);
      for (const l of guest.filter((l) => !l.endsWith('*'))) assert.match(l, /:grey:/, l);
    }
  });
});

test('a bots game: difficulty chips, no Fill, no invites, no host tag, no bot list box', async () => {
  await on(async (page) => {
    const r = await draw(
      page,
      { solo: true, size: 3, level: 'challenging', seats: [P('Ann', { host: true }), B('Tarn', 'nomercy'), B('Ivy', 'tarn')] },
      { me: { decks: [], owned: [] }, social: { ready: true, friends: [{ uid: 'u1', name: 'Kit', state: 'online' }] } },
    );
    assert.deepEqual(r.chips.slice(0, 3), ['Gentle', 'Balanced', 'Challenging*']);
    assert.equal(r.fill, 'none');
    assert.equal(r.invite, null);
    assert.deepEqual(r.tags, ['You', 'No Mercy', 'Tarn']);
    assert.deepEqual(r.botBoxes, []);
    assert.match(r.code, /Play vs bots.*Challenging/);
  });
});

test('a 2v2v2 room shows Red, Blue and Green groups of two, with Join on open seats', async () => {
  await on(async (page) => {
    const r = await draw(page, { team: '2v2v2', size: 6, seats: [P('Ann', { host: true }), null, null, P('Ben'), null, null] });
    assert.deepEqual(r.groups, [
      ['team-group team-0', 'Red team', 2],
      ['team-group team-1', 'Blue team', 2],
      ['team-group team-2', 'Green team', 2],
    ]);
    assert.deepEqual(r.joins, ['1', '2', '4', '5']);
    assert.deepEqual(r.chips.slice(2), ['2v2', '3v3', '2v2v2*']);
  });
});

test('deck field: none for a guest host; a deck that breaks the rules is marked not ready and cannot be picked', async () => {
  await on(async (page) => {
    const guest = await draw(page, { seats: [P('Ann', { host: true })] }, { me: null });
    assert.equal(guest.deckField, null);
    await draw(page, { seats: [P('Ann', { host: true })] }, {
      me: { decks: [{ slot: 0, name: 'Tiny', cards: { fireball: 3 } }], owned: [] },
      ui: { dd: 'deck' },
    });
    const opts = await page.evaluate(() =>
      [...document.querySelectorAll('[data-kind="deck"]')].map((b) => [b.textContent, b.disabled, b.getAttribute('aria-selected')]));
    assert.deepEqual(opts, [['Regular deck', false, 'true'], ['Tiny (not ready)', true, 'false']]);
  });
});

test('invites: seated friends are not offered; after inviting, "Invited" for one minute', async () => {
  const { page, context } = await standIn.open({ clock: true });
  await pauseSoon(page, 1000); // from the page's own time
  const social = {
    ready: true,
    ws: null,
    friends: [
      { uid: 'u1', name: 'Ben', state: 'online', avatar: null },
      { uid: 'u2', name: 'Kit', state: 'online', avatar: null },
      { uid: 'u3', name: 'Zed', state: 'offline', avatar: null },
    ],
  };
  await draw(page, { seats: [P('Ann', { host: true }), P('Ben'), null, null] }, { me: { decks: [], owned: [] }, social });
  const buttons = () => page.evaluate(() => [...document.querySelectorAll('.party-invites li')].map((li) => `${li.querySelector('b').textContent}:${li.querySelector('button').textContent}:${li.querySelector('button').disabled}`));
  assert.deepEqual(await buttons(), ['Kit:Invite:false']);
  await page.evaluate(() => {
    window.__social = [];
    __tarn.social.ws = { readyState: 1, send: (s) => __social.push(JSON.parse(s)) };
  });
  await page.locator('[data-act="roomInvite"]').dispatchEvent('click');
  assert.deepEqual(await page.evaluate(() => __social), [{ t: 'roomInvite', uid: 'u2', room: 'ROOM42' }]);
  assert.deepEqual(await buttons(), ['Kit:Invited:true']);
  await page.clock.runFor(60049);
  assert.deepEqual(await buttons(), ['Kit:Invited:true']);
  await page.clock.runFor(1);
  assert.deepEqual(await buttons(), ['Kit:Invite:false']);
  // nobody online: the line says why
  await draw(page, { seats: [P('Ann', { host: true }), null] , size: 2}, { social: { ready: true, friends: [] } });
  assert.equal(await page.evaluate(() => document.querySelector('.room-invite p').textContent), 'Add friends to play together.');
  await context.close();
});

test('the desktop build has no Copy invite link; the lobby requests go over the room socket', async () => {
  const { page, context } = await standIn.open({ desktop: true });
  const r = await draw(page, { seats: [P('Ann', { host: true }), null, null, null] });
  assert.equal(r.copy, false);
  for (const sel of ['[data-act="size"][data-n="3"]', '[data-act="roomMode"][data-team="2v2"]', '[data-act="roomMode"][data-team=""]', '[data-act="fill"]']) {
    await page.locator(sel).dispatchEvent('click');
  }
  assert.deepEqual(await page.evaluate(() => __sent), [
    { t: 'size', n: 3 },
    { t: 'mode', team: '2v2' },
    { t: 'mode', team: null },
    { t: 'fill' },
  ]);
  await context.close();
});

test('the deck vote: shown option by suggestion, own vote, weekly, else the first; voting shows it', async () => {
  await on(async (page) => {
    const opt = (id, name, more = {}) => ({ id, name, weekly: false, cards: { fireball: 20, heal: 20 }, votes: 0, ...more });
    const vote = (v, show = null) => ({ seats: [P('Ann'), P('Ben')], size: 2, host: false, match: { vote: v, show, started: false } });
    const shown = () => page.evaluate(() => document.querySelector('.vote-list li.shown .vote-name b').textContent);
    await draw(page, vote({ options: [opt('seat1', 'Ben deck', { by: 'Ben' }), opt('seat0', 'Mine')], mine: null, until: Date.now() + 9000 }));
    assert.equal(await shown(), 'Ben deck');
    await draw(page, vote({ options: [opt('regular', ''), opt('weekly', 'Deep Freeze', { weekly: true, votes: 1 })], mine: null, until: 0 }));
    assert.equal(await shown(), 'Deep Freeze');
    const texts = await page.evaluate(() => [...document.querySelectorAll('.vote-list li')].map((li) => li.textContent));
    assert.deepEqual(texts, ['Regular deck40 cards · 0 votesVote', 'Deep Freeze This week40 cards · 1 voteVote']);
    await draw(page, vote({ options: [opt('regular', ''), opt('weekly', 'Deep Freeze', { weekly: true })], mine: 'regular', until: 0 }));
    assert.equal(await shown(), 'Regular deck');
    await draw(page, vote({ options: [opt('regular', ''), opt('weekly', 'Deep Freeze', { weekly: true })], mine: 'regular', until: 0 }, 'weekly'));
    assert.equal(await shown(), 'Deep Freeze');
    await page.locator('[data-act="vote"][data-id="regular"]').dispatchEvent('click');
    assert.deepEqual(await page.evaluate(() => [__sent, __tarn.session.voteShow]), [[{ t: 'vote', id: 'regular' }], 'regular']);
    // no vote yet: everyone is being seated
    await draw(page, vote(null));
    assert.equal(await page.evaluate(() => document.querySelector('.match-wait h2').textContent), 'Getting everyone seated…');
    // the timer bar carries the vote's end
    await draw(page, vote({ options: [opt('regular', '')], mine: null, until: 123456 }));
    assert.equal(await page.evaluate(() => document.querySelector('.room-top .timer').dataset.deadline), '123456');
  });
});

test('the deck vote: its bar runs across the header, full at the start of a 15 s vote; the weekly tag is a tag, not a bar', async () => {
  await on(async (page) => {
    const opt = (id, name, more = {}) => ({ id, name, weekly: false, cards: { fireball: 20, heal: 20 }, votes: 0, ...more });
    for (const size of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
      await page.setViewportSize(size);
      // the page's clock stands still: the bar reads its start whatever the machine's load
      const until = (await standStill(page)) + 15000;
      const v = { options: [opt('regular', ''), opt('weekly', 'Deep Freeze', { weekly: true })], mine: null, until };
      await draw(page, { seats: [P('Ann'), P('Ben')], size: 2, host: false, match: { vote: v, show: null, started: false } });
      const got = await page.evaluate(() => {
        const bar = document.querySelector('.room-top .timer');
        const tag = document.querySelector('.vote-name .tag');
        return { bar: bar.getBoundingClientRect().width, p: Number(bar.style.getPropertyValue('--p')), tag: tag.getBoundingClientRect().width, name: tag.closest('.vote-name').getBoundingClientRect().width };
      });
      assert.ok(got.bar >= 100, `${size.width}: the bar is ${got.bar} px`);
      assert.equal(got.p, 1, `${size.width}: --p`);
      assert.ok(got.tag < got.name / 2, `${size.width}: a ${got.tag} px tag in a ${got.name} px row`);
    }
  });
});
