// The title screen's start on the real page: the fonts it draws with are
// already on their way when the style sheet asks for them, and nothing but
// the boot's own work (no socket, no sound) starts before its first frame.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, holdOnItsWay, recordMessages, signIn } from './harness.js';
import { twoSeatState } from './drawn-room.js';

const standIn = pageSuite({ reset: false });

// What the title leaves for later: the lobby, the table and its dialogs, its choreography, the effects, the
// tutorial, another player's card and the account and social pages.
const LATER = [
  '/client/screens/lobby.js',
  '/client/screens/table.js',
  '/client/screens/dialogs.js',
  '/client/choreography.js',
  '/fx-look.js',
  '/fx.js',
  '/fx-new.js',
  '/client/screens/tutorial.js',
  '/tutorial.js',
  '/client/pieces/playercard.js',
  '/client/account/shop.js',
  '/client/account/decks.js',
  '/client/account/profilepage.js',
  '/client/social/friendspage.js',
  '/client/account/questspage.js',
];

/** The page's requests for the files loaded later, by path. */
const laterAsked = (page) =>
  page.evaluate(
    (later) => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname).filter((p) => later.includes(p)),
    LATER,
  );

// An init script: at the first frame that shows the title's play button,
// keeps the sockets dialled and sounds started by then, and the page's requests.
function watchTitle() {
  const w = /** @type {any} */ (window);
  const started = { sockets: [], sounds: 0 };
  const Socket = window.WebSocket;
  w.WebSocket = function (url, p) {
    started.sockets.push(String(url));
    return p === undefined ? new Socket(url) : new Socket(url, p);
  };
  w.WebSocket.prototype = Socket.prototype;
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function () {
    started.sounds++;
    return play.call(this);
  };
  const tick = () => {
    // the client's own title (the page's copy has no cards)
    if (!document.querySelector('.title .title-card')) return requestAnimationFrame(tick);
    w.__atTitle = {
      sockets: [...started.sockets],
      sounds: started.sounds,
      requests: performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname),
    };
  };
  requestAnimationFrame(tick);
}

test('every font the English title draws with is preloaded by the page', async () => {
  const { page, context, errors } = await standIn.open();
  await page.waitForSelector('.title .title-play');
  const fonts = await page.evaluate(async () => {
    await document.fonts.ready;
    // the weights the title is drawn in (the screen one tap away, laid out
    // ahead while the title is idle, may fetch others after it)
    const weights = new Set([...document.querySelectorAll('#app, #app *')].map((el) => getComputedStyle(el).fontWeight));
    const loaded = [...document.fonts].filter((f) => f.status === 'loaded' && weights.has(f.weight)).length;
    const fetched = /** @type {PerformanceResourceTiming[]} */ (performance.getEntriesByType('resource'))
      .filter((e) => new URL(e.name).pathname.startsWith('/fonts/') && e.name.endsWith('.woff2'))
      .map((e) => ({ file: new URL(e.name).pathname, by: e.initiatorType }))
      .filter((f) => weights.has(/-(\d00)-/.exec(f.file)?.[1] ?? ''));
    return { loaded, fetched, weights: [...weights] };
  });
  assert.deepEqual(errors, []);
  assert.ok(fonts.loaded >= 3, `the title draws with its three weights (${fonts.loaded} loaded of ${fonts.weights})`);
  assert.equal(fonts.fetched.length, fonts.loaded, 'one file per face drawn');
  for (const f of fonts.fetched) assert.equal(f.by, 'link', `${f.file} waited for the style sheet instead of a preload`);
  await context.close();
});

test("before the title's first frame no socket is dialled, no sound starts and only the boot's own calls go out", async () => {
  for (const desktop of [false, true]) {
    const { page, context, errors } = await standIn.open({ init: watchTitle, desktop });
    const at = await page.waitForFunction(() => /** @type {any} */ (window).__atTitle ?? null).then((h) => h.jsonValue());
    assert.deepEqual(errors, []);
    assert.deepEqual(at.sockets, [], desktop ? 'desktop build' : 'web build');
    assert.equal(at.sounds, 0);
    // the boot's own: the deploy notice, the release notes, a kept room's check
    const calls = at.requests.filter((p) => /^\/(api|seated|social|queue|ws)\b|\.json$/.test(p));
    for (const p of calls) assert.match(p, /^\/(api\/notice|changes\.json|seated\/[A-Z0-9]+)$/, `${p} before the first frame`);
    assert.ok(at.requests.includes('/app.js'), "the requests before the frame are the page's own");
    const early = at.requests.filter((p) => LATER.includes(p));
    assert.deepEqual(early, [], 'the room screens, their effects, the tutorial and the account pages come after the first frame');
    await context.close();
  }
});

test('after the first frame the page loads the room screens, their effects, the tutorial and the account pages while idle, without redrawing the title', async () => {
  const { page, context, errors } = await standIn.open({ cold: true });
  // the client's own title (its cards), not the static copy in the page that it draws over
  await page.waitForSelector('#app .title .title-card');
  const title = await page.waitForSelector('#app .title .title-play');
  await until(async () => (await laterAsked(page)).length === LATER.length);
  // loaded means wired: the table's hooks are in place and its controls have handlers
  await until(() => page.evaluate(async () => (await import('/client/hooks.js')).unwiredHooks().length === 0));
  const acts = await page.evaluate(async () => {
    const { actOf } = await import('/client/input.js');
    return ['card', 'start', 'tutStart', 'achMore', 'buy', 'deckOpen', 'showcaseOpen', 'friendTab', 'questTab'].filter((n) => typeof actOf(n) === 'function');
  });
  assert.deepEqual(acts, ['card', 'start', 'tutStart', 'achMore', 'buy', 'deckOpen', 'showcaseOpen', 'friendTab', 'questTab']);
  assert.ok(await title.evaluate((el) => el.isConnected), 'the title was not drawn again when the parts came in');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a link into a room shows a loading note until the table has arrived, then the table', async () => {
  await standIn.ctl('silent', { on: true });
  try {
    const { page, context, errors } = await standIn.open({ cold: true, path: '/?room=DEEP12', storage: { 'tw.name': 'Ann' } });
    // the table's module is held on its way
    const release = await holdOnItsWay(page, '**/client/screens/table.js');
    await page.reload();
    await until(() => page.evaluate(() => window.__tarn?.ws?.readyState === 1 && window.__tarn.room === 'DEEP12'));
    await standIn.ctl('push', { room: 'DEEP12', msg: twoSeatState(1) });
    const note = await page.waitForSelector('#app [data-loading]');
    assert.equal(await note.textContent(), 'Loading…');
    release();
    await page.waitForSelector('#app .table .log-rail');
    assert.equal(await page.locator('#app [data-loading]').count(), 0);
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    await standIn.ctl('silent', { on: false });
  }
});

test('left to the page, without the test loading the parts first, a room entered from the title draws its table', async () => {
  await standIn.ctl('silent', { on: true });
  try {
    const { page, context, errors } = await standIn.open({ cold: true, storage: { 'tw.name': 'Ann' }, reducedMotion: true });
    await page.click('.title-play');
    await page.fill('#code', 'TITLE1');
    await page.press('#code', 'Enter');
    await until(() => page.evaluate(() => __tarn.ws?.readyState === 1 && __tarn.room === 'TITLE1'));
    await standIn.ctl('push', { room: 'TITLE1', msg: twoSeatState(1) });
    await page.waitForSelector('#app .table .log-rail');
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    await standIn.ctl('silent', { on: false });
  }
});

test("the title's Tutorial button brings the tutorial in on its first need: it shows it is working meanwhile, and a second tap opens the invitation only once", async () => {
  const { page, context, errors } = await standIn.open({ cold: true });
  // held until the taps, so the button is pressed before the tutorial is there
  const release = await holdOnItsWay(page, '**/client/screens/tutorial.js');
  await page.reload();
  await page.waitForFunction(() => document.getElementById('tut') !== null);
  // every invitation drawn into the tutorial's root, counted as it comes
  await page.evaluate(() => {
    const w = /** @type {any} */ (window);
    w.__invites = 0;
    new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) if (n.nodeType === 1 && /** @type {Element} */ (n).matches('.tut-invite, :has(.tut-invite)')) w.__invites++;
    }).observe(document.getElementById('tut'), { childList: true, subtree: true });
  });
  const button = '.title .title-links [data-act="tutorial"]';
  await page.click(button);
  await page.waitForSelector(`${button}[aria-busy="true"] .spinner`);
  assert.equal(await page.textContent(button), 'Tutorial', 'the spinner beside its own label, never a blank button');
  await page.click(button);
  assert.equal(await page.getAttribute(button, 'aria-busy'), 'true', 'still working after the second tap');
  release();
  await page.waitForSelector('#tut .tut-invite [data-act="tutStart"]');
  assert.equal(await page.locator('.title [data-act="tutorial"][aria-busy]').count(), 0, 'the button is itself again');
  // a redraw of the page has run since the invitation came, so a second opening would be in by now
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  assert.equal(await page.evaluate(() => /** @type {any} */ (window).__invites), 1, 'the invitation opened once');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a menu page whose file is still on its way shows a loading note, then the page: from a link and from a tap on the title', async () => {
  const cases = [
    { how: 'link', file: '**/client/social/friendspage.js', sheet: '.friends-sheet', path: '/friends' },
    { how: 'tap', file: '**/client/account/shop.js', sheet: '.shop-sheet', tap: '.title [data-act="panel"][data-p="shop"]' },
  ];
  for (const c of cases) {
    const { page, context, errors, origin } = await signIn(standIn, `pages-${c.how}@test`, { name: 'Pat' });
    const release = await holdOnItsWay(page, c.file);
    await page.goto(origin + (c.path ?? '/'));
    if (c.tap) {
      await page.click('.daily-ask .daily-x'); // a new account's gift of the day comes first
      await page.click(c.tap);
    }
    const note = await page.waitForSelector('#app [data-loading]');
    assert.equal(await note.textContent(), 'Loading…', c.how);
    assert.equal(await page.locator(`#app ${c.sheet}`).count(), 0, c.how);
    release();
    await page.waitForSelector(`#app ${c.sheet}`);
    assert.equal(await page.locator('#app [data-loading]').count(), 0, c.how);
    assert.deepEqual(errors, [], c.how);
    await context.close();
  }
});

test("a menu page whose file does not arrive says so, and the page's next visit tries again", async () => {
  const { page, context, errors, origin } = await signIn(standIn, 'pages-lost@test', { name: 'Pat' });
  const file = '**/client/account/shop.js';
  await page.route(file, (route) => route.abort('internetdisconnected'));
  const shown = await recordMessages(page);
  await page.goto(origin + '/shop');
  const failed = 'Could not load this part of the game. Check your connection and try again.';
  await until(async () => (await shown.texts('toast')).includes(failed));
  assert.equal(await page.textContent('#app [data-loading]'), 'Loading…', 'the note stays; nothing blank');
  // the line is back: out to the title and into the shop again, as a player would
  await page.unroute(file);
  await page.click('#app [data-act="pageBack"]');
  await page.click('.daily-ask .daily-x');
  await page.click('.title [data-act="panel"][data-p="shop"]');
  await page.waitForSelector('#app .shop-sheet');
  assert.deepEqual(errors, []);
  await context.close();
});
