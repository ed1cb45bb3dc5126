// The page's side of the socket protocol against the stand-in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, dial, until } from './harness.js';

const standIn = pageSuite();

const isOpen = (page) => page.evaluate(() => __tarn.ws?.readyState === 1);

test('the first frame on a room socket is hello with the stored player code', async () => {
  const { page, context, errors } = await standIn.open({
    storage: { 'tw.token': 'code-of-ann', 'tw.name': 'Ann' },
  });
  await dial(page, 'HELLO1');
  const frames = await until(async () => {
    const f = await standIn.frames('HELLO1');
    return f.length ? f : null;
  });
  assert.deepEqual(frames[0].msg, { t: 'hello', token: 'code-of-ann', name: 'Ann', solo: false });
  // the stand-in answers with the whole table, which the page takes as a state
  const { conns } = await standIn.ctl('conns', undefined, { room: 'HELLO1' });
  assert.equal(conns.length, 1);
  assert.equal(conns[0].url, '/ws/HELLO1');
  assert.deepEqual(errors, []);
  await context.close();
});

test('bad frames change nothing and unknown types are ignored', async () => {
  const { page, context, errors } = await standIn.open();
  await dial(page, 'FRAME1');
  // the answer to hello is in, and the stand-in says nothing more of its own (no pongs)
  await until(() => page.evaluate(() => __tarn.ws?.readyState === 1 && __tarn.msg != null));
  await standIn.ctl('silent', { on: true });
  const snapshot = () =>
    page.evaluate(() => JSON.stringify(__tarn, (k, v) => (k === 'heard' || k === 'ws' || k === 'pinger' ? undefined : v)));
  const before = await snapshot();
  const bad = [
    'not json',
    '{"t":"pong","at":',
    '[1,2,3]',
    '"pong"',
    'null',
    '42',
    '{"t":5}',
    '{"at":1}',
    '{"t":"nothing-we-know"}',
    '{"t":"constructor"}',
    '{"t":"__proto__"}',
    '{"t":"hasOwnProperty"}',
    '{"t":"toString"}',
    '{"t":"pong","at":"soon"}',
    '{"t":"pong"}',
  ];
  for (const frame of bad) await standIn.ctl('push', { room: 'FRAME1', frame });
  // a good frame after them shows the page was listening all along
  // (a busy machine may have had a ping answered before the silence: the good
  // pong then moves the round trip on from what it was)
  const earlier = JSON.parse(before);
  await standIn.ctl('push', { room: 'FRAME1', msg: { t: 'pong', at: Date.now() - 40 } });
  await until(() => page.evaluate((was) => __tarn.rtt !== undefined && __tarn.rtt !== was, earlier.rtt));
  const after = JSON.parse(await snapshot());
  const rtt = after.rtt;
  delete after.rtt;
  delete earlier.rtt;
  assert.deepEqual(after, earlier);
  assert.ok(rtt >= 0 && rtt < 5000, `rtt ${rtt}`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('nothing is sent while the socket is not open, and nothing is queued', async () => {
  const { page, context } = await standIn.open();
  // no socket at all
  const none = await page.evaluate(async () => {
    const { send } = await import('/client/protocol.js');
    return send({ t: 'chat', m: 1 });
  });
  assert.equal(none, false);
  // a socket still connecting: the stand-in holds the handshake
  await standIn.ctl('hold', { on: true });
  await dial(page, 'QUIET1');
  const whileConnecting = await page.evaluate(async () => {
    const { send, socialSend } = await import('/client/protocol.js');
    return [__tarn.ws.readyState, send({ t: 'chat', m: 2 }), socialSend({ t: 'ping' })];
  });
  assert.deepEqual(whileConnecting, [0, false, false]);
  await standIn.ctl('hold', { on: false });
  await until(() => isOpen(page));
  // once open, a send goes out
  // the open check and the send in one turn: on a loaded machine the page's
  // watchdog may close a quiet socket between two of the test's looks
  const sent = await until(() =>
    page.evaluate(async () => {
      const { send } = await import('/client/protocol.js');
      return __tarn.ws?.readyState === 1 ? { sent: send({ t: 'chat', m: 3 }) } : null;
    }),
  );
  assert.deepEqual(sent, { sent: true });
  const frames = await until(async () => {
    const f = await standIn.frames('QUIET1');
    return f.some((x) => x.msg?.t === 'chat') ? f : null;
  });
  assert.equal(frames[0].msg.t, 'hello');
  assert.deepEqual(frames.filter((x) => x.msg.t === 'chat').map((x) => x.msg.m), [3]);
  // closed: dropped again
  // asked in the close's own turn: the room watch dials again soon after, and
  // on a slow machine that new socket may be open by the next look
  const afterClose = await page.evaluate(async () => {
    const { send } = await import('/client/protocol.js');
    const ws = __tarn.ws;
    const closed = new Promise((r) => ws.addEventListener('close', r, { once: true }));
    ws.close();
    await closed;
    return send({ t: 'chat', m: 4 });
  });
  assert.equal(afterClose, false);
  await context.close();
});

test('the desktop build dials with its version once known; an older one is closed with 4000', async () => {
  await standIn.ctl('config', { minApp: '0.4.0' });
  const { page, context } = await standIn.open({
    desktop: { version: '0.3.1' },
    init: () => {
      window.__closes = [];
      window.__urls = [];
      const Orig = WebSocket;
      window.WebSocket = function (url, p) {
        const ws = new Orig(url, p);
        window.__urls.push(url);
        ws.addEventListener('close', (e) => window.__closes.push(e.code));
        return ws;
      };
      window.WebSocket.prototype = Orig.prototype;
      Object.assign(window.WebSocket, { CONNECTING: 0, OPEN: 1, CLOSING: 2, CLOSED: 3 });
    },
  });
  await until(() => page.evaluate(async () => (await import('/client/core.js')).appVersion === '0.3.1'));
  await page.evaluate(async () => {
    const { setHooks } = await import('/client/hooks.js');
    window.__forced = 0;
    setHooks({ updateForced: () => window.__forced++ });
  });
  await dial(page, 'OLDAPP');
  await until(() => page.evaluate(() => window.__closes.length > 0));
  assert.deepEqual(await page.evaluate(() => window.__closes), [4000]);
  assert.match(await page.evaluate(() => window.__urls[0]), /\/ws\/OLDAPP\?app=0\.3\.1$/);
  // never redialled: the close handler schedules no redial and shows no pill
  const s = await page.evaluate(() => ({ down: __tarn.down, retry: __tarn.retry ?? null, pill: document.getElementById('reconnect').innerHTML }));
  assert.deepEqual(s, { down: false, retry: null, pill: '' });
  assert.equal(await page.evaluate(() => window.__forced), 1, 'the forced update is asked for');
  const frames = await standIn.frames('OLDAPP');
  assert.equal(frames.length, 0);
  await context.close();
});

test('a room code that is not 4 to 8 letters or digits is never dialled', async () => {
  const { page, context } = await standIn.open({ spySockets: true });
  const r = await page.evaluate(async () => {
    const { connect } = await import('/client/room.js');
    const out = [];
    for (const code of ['../api/x', 'AB', 'ABCD/../X', 'tutorial']) {
      __tarn.room = code;
      out.push(connect());
    }
    __tarn.room = null;
    return { out, dials: window.__dials.length };
  });
  assert.deepEqual(r, { out: [null, null, null, null], dials: 0 });
  await context.close();
});
