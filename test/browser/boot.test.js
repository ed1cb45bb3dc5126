// The boot in the page: what it asks for and in which order, with and
// without a room in the address, and the kept room offered back or dropped.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import WebSocket from 'ws';
import { pageSuite, until } from './harness.js';

const standIn = pageSuite();

/** Opens a page and records the server requests its boot makes, in order. */
async function boot(opts) {
  const p = await standIn.open({
    ...opts,
    init: () => {
      window.__seen = [];
      const real = window.fetch;
      window.fetch = (u, o) => {
        window.__seen.push(`${o?.method || 'GET'} ${new URL(String(u), location.href).pathname}`);
        return real(u, o);
      };
      const RealWs = window.WebSocket;
      window.WebSocket = function (u, ...rest) {
        window.__seen.push(`WS ${new URL(u).pathname}`);
        return new RealWs(u, ...rest);
      };
      window.WebSocket.prototype = RealWs.prototype;
      Object.assign(window.WebSocket, { OPEN: 1, CONNECTING: 0, CLOSING: 2, CLOSED: 3 });
    },
  });
  p.seen = () => p.page.evaluate(() => window.__seen.slice());
  p.state = () =>
    p.page.evaluate(() => ({
      room: __tarn.room,
      joinCode: __tarn.joinCode ?? null,
      panel: __tarn.ui.panel ?? null,
      rejoin: __tarn.rejoin,
      kept: localStorage.getItem('tw.room'),
      title: document.title,
    }));
  return p;
}

test('without a room: the sign-in return first, then the kept room is asked about', async () => {
  const { page, seen, state, context } = await boot({
    path: '/shop?code=abc',
    storage: { 'tw.verifier': 'v'.repeat(43), 'tw.room': 'QQ77ZZ', 'tw.name': 'Ann' },
  });
  await until(async () => (await seen()).includes('POST /seated/QQ77ZZ'));
  const order = await seen();
  assert.ok(order.indexOf('GET /api/config') < order.indexOf('POST /seated/QQ77ZZ'), order.join(', '));
  assert.equal(order.some((x) => x.startsWith('WS ')), false);
  const st = await state();
  assert.equal(st.title, 'Shop · Tarn Wick');
  // the kept room no longer runs: forgotten, nothing offered
  await until(async () => (await state()).kept === null);
  assert.equal((await state()).rejoin, null);
  await context.close();
});

test('with a room and a name: the room is joined and no kept room is asked about', async () => {
  const { seen, state, context } = await boot({
    path: '/?room=ab12cd',
    storage: { 'tw.name': 'Ann', 'tw.room': 'QQ77ZZ' },
  });
  await until(async () => (await standIn.ctl('conns', undefined, { room: 'AB12CD' })).conns.length === 1);
  const order = await seen();
  assert.ok(order.includes('WS /ws/AB12CD'), order.join(', '));
  assert.equal(order.some((x) => x.includes('/seated/')), false);
  assert.equal((await state()).room, 'AB12CD');
  assert.equal((await state()).title, 'Tarn Wick');
  await context.close();
});

test('an invite link without a name opens the Play menu with the code, joins nothing, still asks about a kept room', async () => {
  const { seen, state, context } = await boot({
    path: '/?room=AB12CD',
    storage: { 'tw.room': 'QQ77ZZ' },
  });
  await until(async () => (await seen()).includes('POST /seated/QQ77ZZ'));
  const st = await state();
  assert.equal(st.room, null);
  assert.equal(st.joinCode, 'AB12CD');
  assert.equal(st.panel, 'play');
  assert.equal((await seen()).some((x) => x.startsWith('WS ')), false);
  assert.deepEqual((await standIn.ctl('conns')).conns, []);
  await context.close();
});

test('a running game kept from a closed tab is offered back; /seated gets a plain-text body', async () => {
  const code = 'BOTS2345';
  const ws = new WebSocket(`ws://127.0.0.1:${standIn.port}/ws/${code}`);
  await new Promise((resolve, reject) => (ws.once('open', resolve), ws.once('error', reject)));
  ws.send(JSON.stringify({ t: 'hello', token: 'tok-rejoin', name: 'Ann', solo: true }));
  ws.send(JSON.stringify({ t: 'start' }));
  await until(async () => (await standIn.ctl('room', undefined, { code })).exists);
  ws.terminate(); // the tab closed mid-game

  const { page, state, context } = await boot({
    storage: { 'tw.token': 'tok-rejoin', 'tw.room': code, 'tw.name': 'Ann' },
  });
  await until(async () => (await state()).rejoin != null);
  assert.deepEqual((await state()).rejoin, { room: code, solo: true });
  assert.equal((await state()).kept, code);

  // asked again with the request watched: a simple request, no JSON content type
  const seated = page.waitForRequest((r) => r.url().includes('/seated/'));
  await page.evaluate(async () => {
    __tarn.rejoin = null;
    await (await import('/client/boot.js')).checkRejoin();
  });
  const req = await seated;
  assert.equal(req.method(), 'POST');
  assert.match((await req.allHeaders())['content-type'], /^text\/plain/);
  assert.deepEqual(JSON.parse(req.postData()), { token: 'tok-rejoin' });
  assert.deepEqual((await state()).rejoin, { room: code, solo: true });
  await context.close();
});

test('a kept room that is not a room code is dropped without asking', async () => {
  const { seen, state, context } = await boot({ storage: { 'tw.room': 'ab12cd' } });
  await until(async () => (await state()).kept === null);
  assert.equal((await seen()).some((x) => x.includes('/seated/')), false);
  await context.close();
});

// As root, chromium may raise its threads to nice -8 and starve the stand-in
// and everything else the suite runs beside it; the launcher keeps it at ours.
test('the browser the tests launch runs no thread above normal priority', async () => {
  const { page, context } = await boot({});
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  const parentOf = (pid) => Number(readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
  const mine = (pid) => {
    for (let p = pid; p > 1; p = parentOf(p)) if (p === process.pid) return true;
    return false;
  };
  const niceOf = (pid, tid) => Number(readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8').split(') ')[1].split(' ')[16]);
  const threads = [];
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number)) {
    try {
      if (pid === process.pid || !mine(pid) || !readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('chrom')) continue;
      for (const tid of readdirSync(`/proc/${pid}/task`)) threads.push(niceOf(pid, tid));
    } catch {} // gone meanwhile
  }
  assert.ok(threads.length > 10, `found ${threads.length} chromium threads`);
  assert.deepEqual(threads.filter((n) => n < 0), []);
  await context.close();
});
