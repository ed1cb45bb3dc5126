// In-game chat in the page: the menu for a guest, one message per 3 s,
// bubbles replaced and expired, hostile chats dropped with the state queue
// still flowing, and the menu beside the results card from 981 px.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { room, show as showRoom } from './drawn-room.js';
import { table as position } from '../engine/helper.js';
import { pageSuite, sharedPage, until, pauseSoon } from './harness.js';

const standIn = pageSuite();
// Each test draws its own room on one of two booted pages: one whose clock
// runs, one with the installed clock (stopped by each test that uses it).
// The order matters where a test leaves the chat menu open.
const onShared = sharedPage(() => standIn.open());
const onClocked = sharedPage(() => standIn.open({ clock: true }));
/** Runs `fn` on a page booted for it alone, closed after. */
async function ownPage(fn) {
  const { page, context } = await standIn.open();
  try {
    await fn(page);
  } finally {
    await context.close();
  }
}

/** Draws `m` as the applied state; messages sent are recorded in `window.__sent`. */
const show = (page, m) => showRoom(page, m, {}, { socket: true });

// The installed clock flows with real time; stop it so only runFor moves it.
const freeze = async (page) => pauseSoon(page, 3000);

const receive = (page, m) =>
  page.evaluate(async (m) => {
    (await import('/client/moves.js')).onMessage(m);
  }, m);

test('a guest’s chat menu: the eight free emotes and quick chats, no My emotes, toggled by the chat button', () =>
  onShared(async (page, { errors }) => {
    await show(page, room(position({ n: 3 })));
    await page.click('#app [data-act="chat"]');
    const menu = await page.evaluate(() => {
      const box = document.getElementById('chatbox');
      return {
        shown: !box.hidden && box.classList.contains('open'),
        role: box.getAttribute('role'),
        emotes: [...box.querySelectorAll('.chat-emotes [data-m]')].map((b) => +b.dataset.m),
        phrases: [...box.querySelectorAll('.chat-phrases [data-m]')].map((b) => b.textContent),
        edit: box.querySelector('[data-emotes]') != null,
        expanded: document.querySelector('#app [data-act="chat"]').getAttribute('aria-expanded'),
      };
    });
    assert.deepEqual(menu, {
      shown: true,
      role: 'menu',
      emotes: [100, 101, 102, 103, 104, 105, 106, 107],
      phrases: ['Nice!', 'Oops', 'Sorry!', 'Why me?!', 'Revenge is coming', 'GG', 'Hurry up', 'Thinking…'],
      edit: false,
      expanded: 'true',
    });
    await page.click('#app [data-act="chat"]');
    assert.equal(await page.evaluate(() => document.getElementById('chatbox').hidden), true);
    assert.deepEqual(errors, []);
  }));

test('one message per 3 s: a second tap within the lock gives the toast and sends nothing', () =>
  onClocked(async (page) => {
    await freeze(page);
    await show(page, room(position({ n: 2 })));
    await page.click('#app [data-act="chat"]');
    await page.click('#chatbox [data-m="5"]');
    await page.click('#app [data-act="chat"]');
    await page.click('#chatbox [data-m="101"]');
    const toast = await page.evaluate(() => document.getElementById('toast')?.textContent);
    assert.equal(toast, 'You sent a message too fast. Wait for the last one to disappear.');
    await page.clock.runFor(3001);
    await page.click('#chatbox [data-m="101"]');
    assert.deepEqual(await page.evaluate(() => window.__sent), [
      { t: 'chat', m: 5 },
      { t: 'chat', m: 101 },
    ]);
  }));

test('a second bubble replaces the first, and only its own timer removes it', () =>
  onClocked(async (page) => {
    await freeze(page);
    await show(page, room(position({ n: 3 })));
    const bubble = () => page.evaluate(() => document.querySelector('#app .seat[data-pid="1"] .bubble')?.textContent ?? null);
    await receive(page, { t: 'chat', pid: 1, m: 2 });
    assert.equal(await bubble(), 'Sorry!');
    await page.clock.runFor(1000);
    await receive(page, { t: 'chat', pid: 1, m: 3 });
    assert.equal(await bubble(), 'Why me?!');
    assert.equal(await page.evaluate(() => document.querySelectorAll('#app .seat[data-pid="1"] .bubble').length), 1);
    await page.clock.runFor(2100); // the first one's 3 s are over
    assert.equal(await bubble(), 'Why me?!');
    await page.clock.runFor(1000);
    assert.equal(await bubble(), null);
  }));

test('hostile chats are dropped and the state queue keeps flowing', () =>
  onShared(async (page, { errors }) => {
    const s = position({ n: 3 });
    await show(page, room(s));
    const hostile = [
      { e: '__proto__' },
      { e: 'constructor' },
      { p: 'toString' },
      { e: 'emote.nothing' },
      { p: '<img src=x onerror="window.__pwned=1">' },
      { m: 1e308 },
      { m: 99 },
      { m: '3' },
      { m: -1 },
      { e: 'phrase.lucky' },
      {},
    ];
    for (const h of hostile) await receive(page, { t: 'chat', pid: 1, ...h });
    assert.deepEqual(await page.evaluate(() => Object.keys(window.__tarn.session.bubbles)), []);
    // the next state is still applied and drawn
    s.players[2].hp -= 1;
    const next = room(s);
    next.game.logTotal += 1;
    await receive(page, next);
    await until(() => page.evaluate((hp) => window.__tarn.msg?.game.players[2].hp === hp, s.players[2].hp));
    // the chat and the read in one step: a bubble leaves after a few seconds of the page's time
    const bubbled = await page.evaluate(async () => {
      (await import('/client/moves.js')).onMessage({ t: 'chat', pid: 2, e: 'emote.dinosaur' });
      return document.querySelector('#app .seat[data-pid="2"] .bubble img.bubble-emote') != null;
    });
    assert.ok(bubbled);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.deepEqual(errors, []);
  }));

// A page of its own. Beside hogs the menu was once read at 884–1324 of 1280, placed while the
// card still stood in the middle: the card had moved over, and the menu followed a few frames
// later, after the test's read. So each width is read until the menu is there.
test('the menu beside the results follows the window: narrowed to 1000 px it stays on screen, at 980 and 390 it goes under its button', () =>
  ownPage(async (page) => {
    const s = position({ n: 3 });
    for (const p of [1, 2]) Object.assign(s.players[p], { out: true, hp: 0 });
    s.winner = 0;
    await page.setViewportSize({ width: 1280, height: 800 });
    await show(page, room(s));
    await page.click('#app .results [data-act="chat"]');
    await page.waitForSelector('#chatbox.open.on-results');
    // where the menu is once the window is `width` wide: read after the card's entrance and the
    // frame after it, where the menu is placed again; read again while it is not yet where `fits`
    // wants it (a loaded machine can draw the new size a frame later), and the last reading is
    // what a failure shows
    const at = async (width, fits) => {
      await page.setViewportSize({ width, height: width < 600 ? 844 : 800 });
      let got = null;
      const read = () =>
        page.evaluate(async () => {
          const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          await frames();
          await Promise.all(document.getAnimations().filter((a) => a.effect?.getComputedTiming().iterations !== Infinity).map((a) => a.finished.catch(() => {})));
          await frames();
          const box = document.getElementById('chatbox');
          const r = box.getBoundingClientRect();
          const card = document.querySelector('#app .results').getBoundingClientRect();
          const overlap = Math.max(0, Math.min(r.right, card.right) - Math.max(r.left, card.left)) * Math.max(0, Math.min(r.bottom, card.bottom) - Math.max(r.top, card.top));
          const padding = getComputedStyle(document.querySelector('#app .overlay:has(.results)')).paddingRight;
          return { beside: box.classList.contains('on-results'), body: document.body.classList.contains('chat-beside'), open: box.classList.contains('open'), left: r.left, right: r.right, card: [card.left, card.right], padding, width: innerWidth, overlap };
        });
      await until(async () => fits((got = await read()))).catch(() => {});
      return got;
    };
    const onScreen = (g) => g.left >= 0 && g.right <= g.width + 1;
    const first = await at(1280, (g) => g.beside && onScreen(g) && g.overlap === 0);
    assert.ok(first.beside && onScreen(first) && first.overlap === 0, `1280: the menu at ${JSON.stringify(first)}`);
    const wide = await at(1000, (g) => g.beside && onScreen(g) && g.overlap === 0);
    assert.equal(wide.beside, true);
    assert.ok(onScreen(wide), `1000: the menu at ${JSON.stringify(wide)}`);
    assert.equal(wide.overlap, 0, '1000: beside the card, not over it');
    for (const width of [980, 390]) {
      const got = await at(width, (g) => !g.beside && !g.body && onScreen(g));
      assert.equal(got.beside, false, `${width}: under its button`);
      assert.equal(got.body, false, `${width}: the card back in the middle`);
      assert.ok(onScreen(got), `${width}: the menu at ${JSON.stringify(got)}`);
    }
  }));

test('with the results up the menu sits beside the card from 981 px, under the chat button at 980 px', () =>
  onShared(async (page) => {
    const s = position({ n: 3 });
    s.players[1].out = true;
    s.players[1].hp = 0;
    s.players[2].out = true;
    s.players[2].hp = 0;
    s.winner = 0;
    const place = async (width) => {
      await page.setViewportSize({ width, height: 800 });
      await show(page, room(s));
      await page.evaluate(async () => {
        // the card's entrance moves it: measure once it has arrived
        const moving = document.getAnimations().filter((a) => a.effect?.getComputedTiming().iterations !== Infinity);
        await Promise.all(moving.map((a) => a.finished.catch(() => {})));
        window.__tarn.session.chatOpen = true;
        (await import('/client/screens/chat.js')).syncChat();
        await Promise.all(document.getElementById('chatbox').getAnimations().map((a) => a.finished.catch(() => {})));
      });
      return page.evaluate(() => {
        const box = document.getElementById('chatbox').getBoundingClientRect();
        const card = document.querySelector('#app .results').getBoundingClientRect();
        const btn = document.querySelector('#app .results [data-act="chat"]').getBoundingClientRect();
        return {
          beside: document.getElementById('chatbox').classList.contains('on-results'),
          body: document.body.classList.contains('chat-beside'),
          left: Math.round(box.left - card.right),
          top: Math.round(box.top - btn.bottom),
        };
      });
    };
    // narrow first: leaving the wide layout slides the card back over a transition
    const narrow = await place(980);
    assert.equal(narrow.beside, false);
    assert.equal(narrow.body, false);
    assert.equal(narrow.top, 6);
    const wide = await place(981);
    assert.equal(wide.beside, true);
    assert.equal(wide.body, true);
  }));

test('between two pages in one room: a quick chat sent by one shows as a bubble on its seat in the other', async () => {
  const a = await standIn.open();
  const b = await standIn.open();
  const join = (page) => page.evaluate(async () => (await import('/client/input.js')).enter(false, 'CHATTY'));
  await join(a.page);
  await until(() => a.page.evaluate(() => window.__tarn.msg?.host === true));
  await join(b.page);
  await until(() => a.page.evaluate(() => (window.__tarn.msg?.seats ?? []).filter((s) => s?.name).length === 2));
  await a.page.evaluate(async () => (await import('/client/input.js')).actOf('start')());
  const inGame = (page) => until(() => page.evaluate(() => document.querySelector('#app .seat[data-pid]') != null));
  await inGame(a.page);
  await inGame(b.page);
  const me = await a.page.evaluate(() => window.__tarn.msg.game.me);
  await a.page.click('#app [data-act="chat"]');
  await a.page.click('#chatbox [data-m="5"]');
  const text = await until(
    () => b.page.evaluate((pid) => document.querySelector(`#app .seat[data-pid="${pid}"] .bubble`)?.textContent, me),
    15000,
  );
  assert.equal(text, 'GG');
  assert.deepEqual([...a.errors, ...b.errors], []);
  await a.context.close();
  await b.context.close();
});
