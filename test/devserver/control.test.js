// The control API's guard against web pages on the same machine, and the
// control log as a bounded ring.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { startStandIn } from '../../devserver/server.js';
import { openSocket } from './client.js';

let s;
before(async () => {
  s = await startStandIn();
});
after(() => s.close());
beforeEach(() => s.ctx.reset());

const HEADER = { 'x-tarn-control': '1' };

/** A raw request, so that `Host` can be anything a browser might send. */
function request(port, { method = 'GET', path, headers = {}, body }) {
  return new Promise((resolve, reject) => {
    // an empty Host is left out altogether (an HTTP/1.0 caller)
    const setHost = headers.host !== '';
    if (!setHost) headers = Object.fromEntries(Object.entries(headers).filter(([k]) => k !== 'host'));
    const req = http.request({ host: '127.0.0.1', port, method, path, headers, setHost }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (d) => (text += d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, text }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

const port = () => s.port;
const signinPort = () => new URL(s.signinUrl).port;
const local = () => `127.0.0.1:${s.port}`;

test('a control call without the header changes nothing, whatever it asks', async () => {
  const before = await (await fetch(`${s.ctx.base}/api/config`)).json();
  // what a page's no-cors POST with a text body looks like
  const text = { 'content-type': 'text/plain;charset=UTF-8', origin: 'https://evil.example', host: local() };
  const cases = [
    [port, 'config', { anonKey: 'stolen' }],
    [port, 'notice', { updateAt: 1 }],
    [port, 'reset', {}],
    [port, 'push', { room: 'ROOM01', msg: { t: 'error', m: 'x' } }],
    [port, 'close', { room: 'ROOM01', code: 4000 }],
    [port, 'auth/user', { email: 'evil@test' }],
    [port, 'accounts/set', { email: 'ann@test', coins: 1 }],
    [signinPort, 'auth/user', { email: 'evil@test' }],
  ];
  const c = openSocket(s.port, '/ws/ROOM01');
  await c.opened;
  c.send({ t: 'hello', token: 'tok-a', name: 'Ann' });
  await c.next('state');
  for (const [to, name, body] of cases) {
    const res = await request(to(), { method: 'POST', path: `/__ctl/${name}`, headers: { ...text, host: `127.0.0.1:${to()}` }, body: JSON.stringify(body) });
    assert.equal(res.status, 403, name);
    assert.deepEqual(JSON.parse(res.text), { error: 'x-tarn-control header missing' }, name);
    assert.equal(res.headers['access-control-allow-origin'], undefined, name);
  }
  assert.deepEqual(await (await fetch(`${s.ctx.base}/api/config`)).json(), before);
  assert.deepEqual(await (await fetch(`${s.ctx.base}/api/notice`)).json(), { updateAt: null });
  assert.equal(c.inbox.length, 0, 'nothing pushed');
  assert.equal(c.ws.readyState, c.ws.OPEN, 'not closed');
  c.close();

  // the header forces a preflight, and the preflight is never granted
  const pre = await request(port(), {
    method: 'OPTIONS',
    path: '/__ctl/config',
    headers: { origin: 'https://evil.example', host: local(), 'access-control-request-method': 'POST', 'access-control-request-headers': 'x-tarn-control' },
  });
  assert.equal(pre.status, 403);
  assert.equal(pre.headers['access-control-allow-origin'], undefined);
  assert.equal(pre.headers['access-control-allow-headers'], undefined);
});

test('a control call is answered only when its Host names this machine', async () => {
  const cases = [
    [`127.0.0.1:${s.port}`, 200],
    ['127.0.0.1', 200],
    [`localhost:${s.port}`, 200],
    [`LOCALHOST:${s.port}`, 200],
    [`[::1]:${s.port}`, 200],
    [`tarnwick.localhost:${s.port}`, 200],
    // a domain rebound to 127.0.0.1 keeps its own name
    [`evil.example:${s.port}`, 403],
    [`127.0.0.1.evil.example:${s.port}`, 403],
    [`localhost.evil.example:${s.port}`, 403],
    [`evil.example@127.0.0.1:${s.port}`, 403],
    [`127.0.0.1:${s.port}/x`, 403],
    ['', 400], // no Host at all: node refuses it before the stand-in sees it
  ];
  for (const [host, status] of cases) {
    const res = await request(port(), { path: '/__ctl/log', headers: { ...HEADER, host } });
    assert.equal(res.status, status, host);
    if (status === 403) assert.deepEqual(JSON.parse(res.text), { error: 'loopback host only' }, host);
    else if (status === 200) assert.ok(Array.isArray(JSON.parse(res.text).frames), host);
  }
  // the guests' seat credentials stay out of a rebound page's reach on both ports
  const evil = { ...HEADER, host: 'evil.example' };
  assert.equal((await request(signinPort(), { method: 'POST', path: '/__ctl/auth/stats', headers: evil, body: '{}' })).status, 403);
  assert.equal((await request(port(), { path: '/__ctl/conns', headers: evil })).status, 403);
  // the blank page holds nothing and a navigation cannot add the header, but its Host is checked too
  assert.match((await request(port(), { path: '/__ctl/blank', headers: { host: `tarnwick.localhost:${s.port}` } })).text, /<body><\/body>/);
  assert.equal((await request(port(), { path: '/__ctl/blank', headers: { host: 'evil.example' } })).status, 403);
});

test('the control log is a ring: the newest frames, counted from the last reset', async () => {
  // 320 frames of 60,000 characters pass the ring's 16 MiB of text; one
  // socket sends them in order, paced below the per-second frame cap
  const c = openSocket(s.port, '/ws/RING01');
  await c.opened;
  const socks = [c];
  const big = 'x'.repeat(60000);
  const sent = 320;
  for (let i = 0; i < sent; i++) {
    if (i > 0 && i % 80 === 0) await new Promise((r) => setTimeout(r, 1100));
    await new Promise((r) => c.ws.send(`${i} ${big}`, r));
  }
  c.send('last');
  const log = async (since) => JSON.parse((await request(port(), { path: `/__ctl/log${since == null ? '' : '?since=' + since}`, headers: { ...HEADER, host: local() } })).text);
  let all;
  for (let n = 0; n < 100; n++) {
    all = await log();
    if (all.next === sent + 1) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.equal(all.next, sent + 1, 'every frame is counted');
  assert.ok(all.dropped > 0, 'the oldest frames are gone');
  assert.equal(all.frames.length + all.dropped, all.next);
  const chars = all.frames.reduce((n, f) => n + f.text.length, 0);
  assert.ok(chars <= 16 * 1024 * 1024, `${chars} characters kept`);
  assert.equal(all.frames.at(-1).text, 'last');
  assert.equal(all.frames[0].text.split(' ')[0], String(all.dropped), 'the oldest kept frame follows the dropped ones');
  // `since` still counts from the reset
  const tail = await log(sent - 2);
  assert.deepEqual(tail.frames.map((f) => f.text.split(' ')[0]), [String(sent - 2), String(sent - 1), 'last']);
  for (const x of socks) x.close();
  s.ctx.reset();
  assert.deepEqual(await log(), { frames: [], next: 0, dropped: 0 });
});
