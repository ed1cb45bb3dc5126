// A player's way through a room, clicked on the real page against the
// stand-in: back to the lobby from the results and a new game from there,
// the unread count of a second game after leaving a first, and cards
// enlarged outside a game.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, sharedPage, signIn } from './harness.js';
import { playToResults } from './e2e-play.js';
import { twoSeatState as state } from './drawn-room.js';

const standIn = pageSuite();

const named = (name) => ({ storage: { 'tw.name': name }, reducedMotion: true });

// Ann and Ben come back from test to test, each leaving their room the way a
// player does before the next test starts on the title screen
const ann = sharedPage(() => standIn.open(named('Ann')));
const ben = sharedPage(() => standIn.open(named('Ben')));

/** Leaves the table with its own Leave (armed by one tap, taken by the next) until the title shows. */
async function leaveTable(page) {
  await until(async () => {
    if ((await page.$('.title .title-main')) != null) return true;
    await page.click('[data-act="leaveGame"]', { timeout: 3000 }).catch(() => {});
    return false;
  });
}

/** The room code of the page's address. */
async function roomOf(page) {
  const m = /^\?room=([A-Z0-9]{4,8})$/.exec(await page.evaluate(() => location.search));
  assert.ok(m, 'a room code in the address');
  return m[1];
}

test('Back to lobby: the host sees the lobby, the guest the results, and a new game starts from the lobby', () =>
  ann((_, host) => ben((__, guest) => backToLobby(host, guest))));

async function backToLobby(host, guest) {
  await standIn.ctl('config', { botMs: 0, answerMs: 1500, snipeMs: 800, startHp: 1 });
  await host.page.click('.title-play');
  await host.page.click('.play-screen [data-act="create"]');
  await host.page.waitForSelector('.room [data-act="size"][data-n="2"]');
  await host.page.click('[data-act="size"][data-n="2"]');
  await host.page.waitForSelector('[data-act="size"][data-n="2"][aria-pressed="true"]');
  const code = await roomOf(host.page);
  // the second seat is open until the guest comes
  assert.equal(await host.page.locator('.room-seats > li.empty').count(), 1);

  // the guest types the code in the Play menu (a shared link is followed in the four-page game)
  await guest.page.click('.title-play');
  await guest.page.fill('.play-screen #code', code);
  await guest.page.click('.play-screen .join-form [type="submit"]');
  await host.page.waitForSelector('[data-act="start"]:not([disabled])');
  assert.equal(await host.page.locator('.room-seats > li.empty').count(), 0);
  await host.page.click('[data-act="start"]');
  await Promise.all([host.page.waitForSelector('.table .hand'), guest.page.waitForSelector('.table .hand')]);
  await playToResults([host.page, guest.page]);

  // the host goes back to the lobby; the finished game stays in the room's state
  await host.page.click('.results-actions [data-act="lobby"]');
  await host.page.waitForSelector('.room .room-seats');
  assert.equal(await host.page.locator('.sheet.results').count(), 0);
  assert.equal(await host.page.evaluate(() => __tarn.msg.game.winner != null), true);
  assert.equal(await host.page.isEnabled('[data-act="start"]'), true);
  // the guest still reads the results and waits for the host
  assert.equal(await guest.page.textContent('.results-actions .muted'), 'Waiting for the host');

  await host.page.click('[data-act="start"]');
  for (const p of [host.page, guest.page]) {
    await p.waitForSelector('.table .hand');
    await until(() => p.evaluate(() => __tarn.msg?.game?.winner == null && document.querySelector('.sheet.results') == null));
  }
  assert.deepEqual(host.errors, []);
  assert.deepEqual(guest.errors, []);
  for (const p of [host.page, guest.page]) await leaveTable(p);
}

test('a second game after leaving a first counts only what came after its table was first drawn', () =>
  ann(async (page, { errors }) => {
    // the rooms' own answers would get in the way of the states pushed here
    await standIn.ctl('silent', { on: true });
    const push = (room, total) => standIn.ctl('push', { room, msg: state(total) });
    const enter = async (code) => {
      await page.click('.title-play');
      await page.fill('#code', code);
      await page.press('#code', 'Enter');
      await until(() => page.evaluate((code) => __tarn.ws?.readyState === 1 && __tarn.room === code, code));
    };

    await enter('FIRST1');
    await push('FIRST1', 4);
    await page.waitForSelector('.table .log-rail');
    await push('FIRST1', 7);
    await page.waitForSelector('.log-new');
    assert.equal(await page.textContent('.log-new'), '3');
    // Leave, tapped again while it is armed: on a loaded machine its arm can run out between two taps
    await leaveTable(page);

    // joined late: the second game's log is long already when its table is first drawn
    await enter('SECOND');
    await push('SECOND', 60);
    await page.waitForSelector('.table .log-rail');
    assert.equal(await page.locator('.log-new').count(), 0, 'nothing of the second game is unread yet');
    await push('SECOND', 62);
    await until(() => page.evaluate(() => document.querySelector('.log-new')?.textContent === '2'));
    assert.deepEqual(errors, []);
    await leaveTable(page);
  }));

const zoomed = (page) =>
  page.evaluate(() => {
    const z = document.querySelector('#app .overlay .zoom');
    return z ? { label: z.getAttribute('aria-label') ?? z.getAttribute('alt'), locked: z.classList.contains('locked') } : null;
  });

/** Taps `sel`, reads the enlarged card, then closes it by tapping the layer. */
async function zoomOf(page, sel) {
  await page.click(sel);
  await page.waitForSelector('#app .overlay .zoom');
  const z = await zoomed(page);
  await page.click('#app .overlay[data-act="close"]', { position: { x: 4, y: 4 } });
  await until(async () => (await zoomed(page)) == null);
  return z;
}

test('a card in the lobby and in the deck vote is enlarged, and closes on a tap', () => ann((_, host) => ben((__, voter) => zoomInLobby(host, voter))));

async function zoomInLobby(host, voter) {
  await host.page.click('.title-play');
  await host.page.click('.play-screen [data-act="create"]');
  // the room's deck: the regular deck's cards, each with its count
  await host.page.waitForSelector('.lobby-deck .deck-list-card');
  assert.match(await host.page.textContent('.lobby-deck h4'), /^Cards in this game · Regular deck · \d+ cards$/);
  assert.deepEqual(await zoomOf(host.page, '.lobby-deck [data-key="fireball"]'), { label: 'Fireball', locked: false });
  assert.equal(await host.page.locator('.room .room-seats').count(), 1, 'the lobby is still there');

  // a matched room's deck vote, as the server sends it
  await standIn.ctl('silent', { on: true });
  await voter.page.evaluate(async () => {
    const { enterRoom } = await import('/client/session.js');
    enterRoom('VOTE01');
  });
  await until(() => voter.page.evaluate(() => __tarn.ws?.readyState === 1));
  const option = (id, name, cards) => ({ id, name, cards, votes: 0, weekly: id === 'weekly', by: null });
  await standIn.ctl('push', {
    room: 'VOTE01',
    msg: {
      t: 'state', game: null, seats: [{ name: 'Ben' }, { name: 'Cat' }], size: 2, seat: 0, host: false,
      match: { started: false, show: null, vote: { until: Date.now() + 60_000, mine: null, options: [
        option('weekly', 'Storm week', { meteor: 3, heal: 2 }),
        option('regular', 'Regular deck', { fireball: 4 }),
      ] } },
    },
  });
  await voter.page.waitForSelector('.vote-list');
  assert.match(await voter.page.textContent('.lobby-deck h4'), /Storm week · 5 cards$/);
  assert.deepEqual(await zoomOf(voter.page, '.lobby-deck [data-key="meteor"]'), { label: 'Meteor', locked: false });
  await voter.page.click('[data-act="voteShow"][data-id="regular"]');
  assert.deepEqual(await zoomOf(voter.page, '.lobby-deck [data-key="fireball"]'), { label: 'Fireball', locked: false });
  assert.deepEqual(host.errors, []);
  assert.deepEqual(voter.errors, []);
}

test('cards are enlarged in the deck editor (a paid card not owned is locked) and in the shop', async () => {
  const { page, errors } = await signIn(standIn, 'zoom@test', { name: 'Zed', owned: ['protection'], coins: 0 });
  await page.evaluate(async () => (await import('/client/routes.js')).go('decks'));
  await page.click('.decks-sheet [data-act="deckOpen"]');
  await page.waitForSelector('.deck-sheet .deck-art');
  const cases = [
    ['javelin', { label: 'Lightning Javelin', locked: true }],
    ['protection', { label: 'Protection', locked: false }],
    ['fireball', { label: 'Fireball', locked: false }],
  ];
  for (const [key, want] of cases) {
    assert.deepEqual(await zoomOf(page, `.deck-sheet .deck-art[data-key="${key}"]`), want, key);
  }
  assert.equal(await page.locator('.deck-sheet').count(), 1, 'the editor is still open');

  await page.evaluate(async () => (await import('/client/routes.js')).go('shop'));
  await page.waitForSelector('.shop-sheet .shop-card');
  const key = await page.getAttribute('.shop-sheet .shop-card', 'data-key');
  const z = await zoomOf(page, '.shop-sheet .shop-card');
  // the shop is not the deck page: a card on sale is never drawn locked there
  assert.equal(z.locked, false);
  assert.equal(typeof key, 'string');
  assert.deepEqual(errors, []);
});
