// Matchmaking from the page against the stand-in: format paths, the join
// frame, the re-join back-off and giving up, the watchdog, the server's
// refusals, and a real match that leads into a room and a game with bots.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, pauseSoon, recordMessages } from './harness.js';

const standIn = pageSuite();

const queueFrames = async (format) =>
  (await standIn.frames()).filter((f) => f.room === 'queue/' + format).map((f) => f.msg);

async function openMode(page, mode, pick) {
  await page.evaluate(async () => {
    __tarn.ui = { panel: 'play' };
    (await import('/client/render.js')).render();
  });
  await page.locator('[data-act="mpOpen"]').dispatchEvent('click');
  await page.locator(`.mode.${mode}`).dispatchEvent('click');
  await page.locator(`[data-act="mpPick"][data-n="${pick}"]`).dispatchEvent('click');
  await page.locator('.mode-go').dispatchEvent('click');
}

test('Find match opens /queue/<format> and sends exactly {t: join, token}; the sheet shows the counts', async () => {
  const { page, context } = await standIn.open({ spySockets: true, storage: { 'tw.name': 'Ann', 'tw.token': 'tok-ann' } });
  await openMode(page, 'team', '3v3');
  await until(async () => (await queueFrames('3v3')).length === 1);
  assert.deepEqual(await queueFrames('3v3'), [{ t: 'join', token: 'tok-ann' }]);
  assert.deepEqual(await page.evaluate(() => [__tarn.queue.size, __tarn.queue.team]), [6, '3v3']);
  await until(() => page.evaluate(() => __tarn.queue?.waiting === 1));
  const sheet = await page.evaluate(() => ({
    title: document.querySelector('.queue-sheet h2').textContent,
    mode: document.querySelector('.queue-mode').textContent,
    count: document.querySelector('.queue-count').textContent,
    inert: document.querySelector('section.title').hasAttribute('inert'),
    until: Number(document.querySelector('[data-until]').dataset.until) > Date.now(),
  }));
  assert.deepEqual(sheet, { title: 'Finding players…', mode: 'Team battle · 3v3', count: '1 of 6 players here', inert: true, until: true });
  await page.locator('[data-act="queueCancel"]').dispatchEvent('click');
  assert.equal(await page.evaluate(() => __tarn.queue), null);
  await until(async () => (await standIn.ctl('pools')).pools['3v3'].waiting === 0);

  await openMode(page, 'ffa', '4');
  await until(async () => (await queueFrames('4')).length === 1);
  const urls = await page.evaluate(() => __dials.map((d) => new URL(d.url).pathname).filter((p) => p.startsWith('/queue/')));
  assert.deepEqual(urls, ['/queue/3v3', '/queue/4']);
  await context.close();
});

test('drops re-join after 500, 1000, 2000, 4000 and 5000 ms; the sixth drop in a row gives up with the toast', async () => {
  const { page, context } = await standIn.open({ spySockets: true, clock: true, storage: { 'tw.name': 'Ann' } });
  await pauseSoon(page, 1000); // from the page's own time
  await standIn.ctl('refuse', { on: true });
  await page.evaluate(async () => (await import('/client/matchmaking.js')).joinQueue(2));
  const dials = () => page.evaluate(() => __dials.filter((d) => d.url.includes('/queue/')).length);
  const dropped = () => until(() => page.evaluate(() => __tarn.queue == null || __tarn.queue.ws === null));
  for (const gap of [500, 1000, 2000, 4000, 5000]) {
    await dropped();
    const n = await dials();
    await page.clock.runFor(gap - 1);
    assert.equal(await dials(), n, `no re-join before ${gap} ms`);
    await page.clock.runFor(1);
    await until(async () => (await dials()) === n + 1);
  }
  await until(() => page.evaluate(() => __tarn.queue == null));
  assert.equal(await page.evaluate(() => document.getElementById('toast')?.textContent), 'Could not start the match. Please try again.');
  await page.clock.runFor(10000);
  assert.equal(await dials(), 6, 'no dial after giving up');
  await context.close();
});

test('a message between drops starts the count again', async () => {
  const { page, context } = await standIn.open({ spySockets: true, clock: true, storage: { 'tw.name': 'Ann' } });
  await pauseSoon(page, 1000); // from the page's own time
  await page.evaluate(async () => (await import('/client/matchmaking.js')).joinQueue(5));
  await until(() => page.evaluate(() => __tarn.queue?.waiting === 1));
  await standIn.ctl('refuse', { on: true });
  // the server closes the line: the search stays and re-joins after 500 ms
  await page.evaluate(() => __tarn.queue.ws.close());
  await until(() => page.evaluate(() => __tarn.queue?.ws === null));
  assert.deepEqual(await page.evaluate(() => [__tarn.queue.tries, __tarn.queue.rejoin]), [1, 1]);
  await standIn.ctl('refuse', { on: false });
  await page.clock.runFor(500);
  await until(() => page.evaluate(() => __tarn.queue?.tries === 0 && __tarn.queue?.waiting === 1));
  await context.close();
});

test('the watchdog closes a search socket silent for more than 20 s; it re-joins', async () => {
  const { page, context } = await standIn.open({ spySockets: true, clock: true, storage: { 'tw.name': 'Ann' } });
  await pauseSoon(page, 1000); // from the page's own time
  await standIn.ctl('silent', { on: true });
  await page.evaluate(async () => (await import('/client/matchmaking.js')).joinQueue(3));
  await until(() => page.evaluate(() => __tarn.queue?.ws?.readyState === 1));
  const closes = () => page.evaluate(() => __closes.length);
  await page.clock.runFor(15000);
  assert.equal(await closes(), 0, 'not at the 15 s tick: nothing heard for only 15 s');
  await page.clock.runFor(15000);
  await until(async () => (await closes()) === 1);
  await page.clock.runFor(500);
  await until(() => page.evaluate(() => __dials.filter((d) => d.url.includes('/queue/3')).length === 2));
  await context.close();
});

test('queueError toasts, paused shows the update note, a malformed matched code is refused', async () => {
  const { page, context } = await standIn.open({ storage: { 'tw.name': 'Ann' } });
  const shown = await recordMessages(page);
  const search = async (n) => {
    await page.evaluate(async (n) => (await import('/client/matchmaking.js')).joinQueue(n), n);
    await until(() => page.evaluate(() => __tarn.queue?.waiting === 1));
  };
  await search(4);
  await standIn.ctl('queue', { format: '4', t: 'queueError' });
  await until(() => page.evaluate(() => __tarn.queue == null));
  assert.deepEqual(await shown.texts('toast'), ['Could not start the match. Please try again.']);

  await search(5);
  await standIn.ctl('queue', { format: '5', t: 'paused' });
  await until(() => page.evaluate(() => __tarn.queue == null));
  assert.deepEqual(await shown.texts('note', { bad: true }), ['An update is about to go live. New games open again in a few minutes.']);

  await page.evaluate(() => (__tarn.rejoin = { room: 'KEPT1', solo: false }));
  await search(6);
  await standIn.ctl('queue', { format: '6', msg: { t: 'matched', room: '../ws/x' } });
  await until(() => page.evaluate(() => __tarn.queue == null));
  assert.deepEqual(await page.evaluate(() => [__tarn.room, location.search, __tarn.rejoin?.room]), [null, '', 'KEPT1']);
  await context.close();
});

test('a real match leads to the room: hello with the player code, the deck vote, then a game with bots', async () => {
  // a vote long enough to be seen on a slow machine
  await standIn.ctl('config', { queueFillMs: 300, voteMs: 8000, botMs: 50 });
  const { page, context } = await standIn.open({ storage: { 'tw.name': 'Ann', 'tw.token': 'tok-real', 'tw.room': 'OLD1' } });
  await page.evaluate(() => (__tarn.rejoin = { room: 'OLD1', solo: false }));
  await page.evaluate(async () => (await import('/client/matchmaking.js')).joinQueue(3));
  await until(() => page.evaluate(() => __tarn.room != null));
  const room = await page.evaluate(() => __tarn.room);
  assert.match(room, /^[A-Z0-9]{6}$/);
  assert.deepEqual(await page.evaluate(() => [location.search, __tarn.queue, __tarn.rejoin]), ['?room=' + room, null, null]);
  await until(async () => (await standIn.frames(room)).some((f) => f.msg?.t === 'hello'));
  const hello = (await standIn.frames(room)).map((f) => f.msg).find((m) => m?.t === 'hello');
  assert.deepEqual(hello, { t: 'hello', token: 'tok-real', name: 'Ann', solo: false });
  await until(() => page.evaluate(() => document.querySelector('.vote-list') != null));
  await until(() => page.evaluate(() => __tarn.msg?.game != null));
  const seats = (await standIn.ctl('room', undefined, { code: room })).seats;
  assert.deepEqual(seats.map((s) => Boolean(s.bot)), [false, true, true]);
  await context.close();
});
