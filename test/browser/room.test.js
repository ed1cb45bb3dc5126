// The room connection against the stand-in, on the browser's fake clock:
// redial gaps, the watchdog, the round trip and the reconnecting pill.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, dial, until, pauseSoon } from './harness.js';

const standIn = pageSuite();

async function paused(opts = {}) {
  const p = await standIn.open({ spySockets: true, clock: true, ...opts });
  await pauseSoon(p.page, 1000); // from the page's own time
  return p;
}

const dials = (page) => page.evaluate(() => window.__dials.length);
const lost = (page) => until(() => page.evaluate(() => __tarn.ws === null && __tarn.retry != null));
const opened = (page) => until(() => page.evaluate(() => __tarn.ws?.readyState === 1 && !__tarn.down));

test('drops in a row redial after 800, 1600, 3200, 5000 and 5000 ms; an open resets the series', async () => {
  const { page, context } = await paused();
  await standIn.ctl('refuse', { on: true });
  await dial(page, 'DROP01');
  const gaps = [800, 1600, 3200, 5000, 5000];
  for (const gap of gaps) {
    await lost(page);
    const n = await dials(page);
    await page.clock.runFor(gap - 1);
    assert.equal(await dials(page), n, `no redial before ${gap} ms`);
    await page.clock.runFor(1);
    await until(async () => (await dials(page)) === n + 1);
  }
  // the pill shows while the line is down
  const pill = await page.evaluate(() => document.querySelector('#reconnect .reconnect-pill')?.textContent);
  assert.equal(pill, 'Reconnecting…');

  await lost(page);
  await standIn.ctl('refuse', { on: false });
  await page.clock.runFor(5000);
  await opened(page);
  assert.deepEqual(await page.evaluate(() => [__tarn.tries, document.getElementById('reconnect').innerHTML]), [0, '']);

  // after an open the next drop waits 800 ms again
  await standIn.ctl('close', { room: 'DROP01', code: 1012 });
  await lost(page);
  const n = await dials(page);
  await page.clock.runFor(799);
  assert.equal(await dials(page), n);
  await page.clock.runFor(1);
  await until(async () => (await dials(page)) === n + 1);
  await opened(page);
  await context.close();
});

test('the watchdog drops a silent open socket after 9 s and one still connecting after 8 s', async () => {
  const { page, context } = await paused();
  // silent from the start, so no late answer moves the last-heard time: pings go out, nothing comes back
  await standIn.ctl('silent', { on: true });
  await dial(page, 'WATCH1');
  await opened(page);
  await page.clock.runFor(8000);
  assert.equal(await page.evaluate(() => __tarn.down), false, 'not yet after 8 s');
  // the first watchdog tick past 9 s of silence comes within 2 s; small steps, so the
  // clock stops right after the drop and not past the redial 800 ms later
  let waited = 8000;
  while (!(await page.evaluate(() => __tarn.down)) && waited < 11000) {
    await page.clock.runFor(100);
    waited += 100;
  }
  assert.ok(waited > 9000 && waited <= 11000, `dropped after ${waited} ms`);
  assert.equal(await page.evaluate(() => __tarn.ws), null);
  const pings = (await standIn.frames('WATCH1')).filter((f) => f.msg?.t === 'ping');
  assert.ok(pings.length >= 2, 'pings every 3 s');

  // a socket held in its handshake
  await standIn.ctl('silent', { on: false });
  await standIn.ctl('hold', { on: true });
  await page.clock.runFor(800); // the redial: it stays connecting
  await until(() => page.evaluate(() => __tarn.ws?.readyState === 0));
  const n = await dials(page);
  await page.clock.runFor(8000);
  assert.equal(await page.evaluate(() => __tarn.ws?.readyState), 0, 'still connecting at 8 s');
  await page.clock.runFor(2000);
  await until(() => page.evaluate(() => __tarn.ws === null));
  await standIn.ctl('hold', { on: false });
  await page.clock.runFor(1600);
  await until(async () => (await dials(page)) === n + 1);
  await opened(page);
  await context.close();
});

test('the smoothed round trip is carried in the next ping', async () => {
  const { page, context } = await paused({ storage: { 'tw.token': 'rtt-code' } });
  await dial(page, 'RTT001');
  await opened(page);
  await standIn.ctl('silent', { on: true }); // the stand-in's own pongs would add samples
  const now = await page.evaluate(() => Date.now());
  await standIn.ctl('push', { room: 'RTT001', msg: { t: 'pong', at: now - 100 } });
  await until(() => page.evaluate(() => __tarn.rtt === 100));
  await standIn.ctl('push', { room: 'RTT001', msg: { t: 'pong', at: now - 201 } });
  await until(() => page.evaluate(() => __tarn.rtt !== 100));
  assert.equal(await page.evaluate(() => __tarn.rtt), 0.6 * 100 + 0.4 * 201);
  await page.clock.runFor(3000);
  const ping = await until(async () => (await standIn.frames('RTT001')).find((f) => f.msg?.t === 'ping'));
  assert.deepEqual(ping.msg, { t: 'ping', at: now + 3000, rtt: 140 });
  await context.close();
});

test('online and visibility: coming back online redials after 800 ms; a tab back after 6 s of silence redials', async () => {
  const { page, context } = await paused();
  await dial(page, 'ONLINE');
  await opened(page);
  let n = await dials(page);
  await page.evaluate(() => window.dispatchEvent(new Event('online')));
  await lost(page);
  // silent before the redial opens, so nothing is heard after the dial
  await standIn.ctl('silent', { on: true });
  await page.clock.runFor(800);
  await until(async () => (await dials(page)) === n + 1);
  await opened(page);

  // 4 s of silence: nothing; 6 s: a redial
  n = await dials(page);
  await page.clock.runFor(4000);
  await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
  assert.equal(await page.evaluate(() => __tarn.ws !== null && !__tarn.down), true);
  await page.clock.runFor(2000);
  await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
  await lost(page);
  await standIn.ctl('silent', { on: false });
  await page.clock.runFor(800);
  await until(async () => (await dials(page)) === n + 1);
  await context.close();
});

test('in the tutorial no pill, no watchdog and no redial ever happen', async () => {
  const { page, context } = await paused();
  await page.evaluate(() => {
    __tarn.tut = { step: null };
    __tarn.room = 'tutorial';
    __tarn.ws = { readyState: 1, send() {}, close() {} };
    __tarn.heard = Date.now() - 60000;
  });
  await page.clock.runFor(20000);
  await page.evaluate(() => {
    window.dispatchEvent(new Event('online'));
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.clock.runFor(6000);
  const r = await page.evaluate(() => ({
    down: __tarn.down,
    ws: __tarn.ws?.readyState,
    pill: document.getElementById('reconnect').innerHTML,
    dials: window.__dials.length,
  }));
  assert.deepEqual(r, { down: false, ws: 1, pill: '', dials: 0 });
  await context.close();
});

test('after a reconnect the page reloads once into new code, and not when the code is the same', async () => {
  // announced by the stand-in too, so the page's own notice polls keep it
  await standIn.ctl('notice', { updateAt: 1234 });
  const { page, context } = await standIn.open();
  const setTags = (then, now) =>
    page.evaluate(
      async ([then, now]) => {
        const { setHooks } = await import('/client/hooks.js');
        window.__marker = true;
        window.__asked = 0;
        __tarn.updateAt = 1234;
        setHooks({
          loadedTag: async () => then,
          codeTag: async () => {
            window.__asked++;
            return now;
          },
        });
      },
      [then, now],
    );
  await dial(page, 'CODE01');
  await opened(page);
  // the same code, or a fresh tag that could not be read: no reload
  for (const [then, now] of [['"a"', '"a"'], ['"a"', null]]) {
    await setTags(then, now);
    await standIn.ctl('close', { room: 'CODE01', code: 1012 });
    await until(() => page.evaluate(() => __tarn.down === true));
    await opened(page); // the redial after 800 ms
    // the tags were asked after the reconnect; a reload would follow in the same task
    await until(() => page.evaluate(() => window.__asked > 0));
    assert.equal(await page.evaluate(() => window.__marker), true, `no reload for ${then} → ${now}`);
  }

  await setTags('"a"', '"b"');
  const reloaded = page.waitForEvent('load');
  await standIn.ctl('close', { room: 'CODE01', code: 1012 });
  await reloaded;
  assert.equal(await page.evaluate(() => window.__marker), undefined, 'new code: reloaded');
  assert.equal(await page.evaluate(() => sessionStorage.getItem('tw.updatedFor')), '1234');
  await context.close();
});

test('a socket replaced while still dialling neither greets its room nor stays open', async () => {
  const { page, context } = await standIn.open({ spySockets: true });
  await standIn.ctl('hold', { on: true });
  await dial(page, 'OLD001');
  await until(() => page.evaluate(() => __tarn.ws?.readyState === 0));
  await dial(page, 'NEW001');
  await standIn.ctl('hold', { on: false });
  await opened(page);
  await until(() => page.evaluate(() => window.__closes.length === 1));
  const old = await standIn.frames('OLD001');
  assert.deepEqual(old.map((f) => f.msg?.t), [], 'the old room never heard a hello');
  const fresh = await standIn.frames('NEW001');
  assert.equal(fresh[0].msg.t, 'hello');
  await until(async () => (await standIn.ctl('conns')).conns.map((c) => c.room).join() === 'NEW001');
  assert.match(await page.evaluate(() => __tarn.ws.url), /\/ws\/NEW001$/);
  await context.close();
});
