// The stand-in's web host, plain answers, room sockets and control API.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, writeFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startStandIn } from '../../devserver/server.js';
import { serveControl } from '../../devserver/control.js';
import { openSocket } from './client.js';

let dir;
let s;

before(async () => {
  dir = await mkdtemp(path.join(tmpdir(), 'tarn-standin-'));
  await mkdir(path.join(dir, 'client'));
  await mkdir(path.join(dir, 'docs'));
  await writeFile(path.join(dir, 'index.html'), 'INDEX');
  await writeFile(path.join(dir, 'privacy.html'), 'PRIVACY');
  await writeFile(path.join(dir, 'docs', 'index.html'), 'DOCS');
  await writeFile(path.join(dir, 'app.js'), 'export {};');
  await writeFile(path.join(dir, 'style.css'), 'body{}');
  await writeFile(path.join(dir, 'client', 'core.js'), 'export const x = 1;');
  await writeFile(path.join(path.dirname(dir), path.basename(dir) + '-secret.txt'), 'SECRET');
  s = await startStandIn({ root: dir });
});

after(async () => {
  await s.close();
  await rm(dir, { recursive: true, force: true });
  await rm(path.join(path.dirname(dir), path.basename(dir) + '-secret.txt'), { force: true });
});

beforeEach(() => s.ctx.reset());

const get = (p, init) => fetch(`http://127.0.0.1:${s.port}${p}`, init);
const ctl = async (name, body, query) => {
  const qs = query ? '?' + new URLSearchParams(query) : '';
  const headers = { 'x-tarn-control': '1' };
  const res = await get(`/__ctl/${name}${qs}`, body === undefined ? { headers } : { method: 'POST', headers, body: JSON.stringify(body) });
  return res.json();
};

test('static files with the fallbacks: path, path.html, path/index.html, the game page for its own paths', async () => {
  const cases = [
    ['/', 'INDEX', 'text/html'],
    ['/index.html', 'INDEX', 'text/html'],
    ['/privacy', 'PRIVACY', 'text/html'],
    ['/privacy.html', 'PRIVACY', 'text/html'],
    ['/docs', 'DOCS', 'text/html'],
    ['/docs/', 'DOCS', 'text/html'],
    ['/shop', 'INDEX', 'text/html'],
    ['/app.js', 'export {};', 'text/javascript'],
    ['/client/core.js', 'export const x = 1;', 'text/javascript'],
    ['/style.css', 'body{}', 'text/css'],
  ];
  for (const [p, body, type] of cases) {
    const res = await get(p);
    assert.equal(res.status, 200, p);
    assert.equal(await res.text(), body, p);
    assert.ok(res.headers.get('content-type').startsWith(type), p);
  }
  // an unknown path is not the game page: a not-found answer with its status
  const miss = await get('/no/such/thing.webp');
  assert.equal(miss.status, 404);
  assert.notEqual(await miss.text(), 'INDEX');
});

test('nothing outside the web root is served', async () => {
  const name = path.basename(dir) + '-secret.txt';
  for (const p of [`/../${name}`, `/%2e%2e/${name}`, `/..%2f${name}`, `/client/../../${name}`, '/%00']) {
    const res = await get(p);
    const text = await res.text();
    assert.notEqual(text, 'SECRET', p);
  }
});

test('ETags: stable, 304 on a match, HEAD without a body, changed by a code-tag bump', async () => {
  const a = await get('/app.js');
  const tag = a.headers.get('etag');
  assert.match(tag, /^"[^"]+"$/);
  assert.equal((await get('/app.js')).headers.get('etag'), tag);
  assert.notEqual((await get('/style.css')).headers.get('etag'), tag);
  const again = await get('/app.js', { headers: { 'if-none-match': tag } });
  assert.equal(again.status, 304);
  const head = await get('/app.js', { method: 'HEAD' });
  assert.equal(head.headers.get('etag'), tag);
  assert.equal(await head.text(), '');
  await ctl('tag', {});
  assert.notEqual((await get('/app.js')).headers.get('etag'), tag);
  assert.ok((await get('/client/core.js')).headers.get('etag'));
});

test('/api/config, /api/notice and a failed call on request', async () => {
  const config = await (await get('/api/config')).json();
  assert.match(config.url, /^http:\/\/127\.0\.0\.1:\d+$/);
  assert.equal(typeof config.key, 'string');
  assert.deepEqual(await (await get('/api/notice')).json(), { updateAt: null });
  await ctl('notice', { updateAt: 1700000000000 });
  assert.deepEqual(await (await get('/api/notice')).json(), { updateAt: 1700000000000 });
  await ctl('fail', { path: '/api/notice' });
  const failed = await get('/api/notice');
  assert.equal(failed.status, 503);
  assert.deepEqual(await failed.json(), { error: 'unavailable' });
  assert.equal((await get('/api/notice')).status, 200);
});

const open = (p) => openSocket(s.port, p);

test('a room socket answers hello with the whole table and ping with pong at once', async () => {
  const a = open('/ws/ROOM01');
  await a.opened;
  a.send({ t: 'hello', token: 'tok-a', name: 'Ann', solo: false });
  const st = await a.next('state');
  assert.equal(st.seat, 0);
  assert.equal(st.host, true);
  assert.equal(st.size, st.seats.length);
  assert.equal(st.seats[0].name, 'Ann');
  assert.equal(st.game, null);
  a.send({ t: 'ping', at: 12345, rtt: 0 });
  assert.deepEqual(await a.next('pong'), { t: 'pong', at: 12345 });

  // a second player gets the next seat; both are told
  const b = open('/ws/ROOM01');
  await b.opened;
  b.send({ t: 'hello', token: 'tok-b', name: 'Bob', solo: false });
  const sb = await b.next('state');
  assert.equal(sb.seat, 1);
  assert.equal(sb.host, false);
  const sa = await a.next('state');
  assert.deepEqual(sa.seats.slice(0, 2).map((x) => x.name), ['Ann', 'Bob']);

  // a reload re-seats by the player code
  a.ws.close();
  const a2 = open('/ws/ROOM01');
  await a2.opened;
  a2.send({ t: 'hello', token: 'tok-a', name: 'Ann', solo: false });
  const back = await a2.next('state');
  assert.equal(back.seat, 0);
  assert.equal(back.host, true);
  for (const c of [b, a2]) c.ws.close();
});

test('bad frames are logged and change nothing; an 8-character code makes a bots-only room', async () => {
  const c = open('/ws/BOTS1234');
  await c.opened;
  for (const f of ['nope', '[]', '{"t":"constructor"}', '{"t":"hello"}', '{"t":"hello","token":5}']) c.send(f);
  c.send({ t: 'hello', token: 'tok-s', name: 'Sam', solo: true });
  const st = await c.next('state');
  assert.equal(st.solo, true);
  assert.ok(st.seats.slice(1).every((x) => x && x.bot), 'the other seats are bots');
  const errors = c.inbox.filter((m) => m.t === 'error');
  assert.equal(errors.length, 2, 'the two bad hellos are refused');
  const log = await ctl('log', undefined, { room: 'BOTS1234' });
  assert.equal(log.frames.length, 6);
  assert.equal(log.frames[0].text, 'nope');
  c.ws.close();
});

test('room socket paths: a bad code is refused; the control API pushes, silences and closes', async () => {
  await assert.rejects(open('/ws/ab').opened);
  await assert.rejects(open('/ws/ABCDEFGHJ').opened);

  const c = open('/ws/CTRL01');
  await c.opened;
  c.send({ t: 'hello', token: 't', name: 'N', solo: false });
  await c.next('state');
  await ctl('push', { room: 'CTRL01', msg: { t: 'error', m: 'hi' } });
  assert.deepEqual(await c.next('error'), { t: 'error', m: 'hi' });

  await ctl('silent', { on: true });
  c.send({ t: 'ping', at: 1, rtt: 0 });
  await assert.rejects(c.next('pong', 400));
  await ctl('silent', { on: false });
  c.send({ t: 'ping', at: 2, rtt: 0 });
  assert.equal((await c.next('pong')).at, 2);
  // silent but for the pings: the pong comes, the room's own state does not
  await ctl('silent', { on: true, pongs: true });
  c.send({ t: 'ping', at: 3, rtt: 0 });
  assert.equal((await c.next('pong')).at, 3);
  c.send({ t: 'hello', token: 't', name: 'N2', solo: false });
  await assert.rejects(c.next('state', 400));
  await ctl('silent', { on: false });

  await ctl('close', { room: 'CTRL01', code: 4321 });
  assert.equal(await c.closed, 4321);
});

test('sockets with an app version below the minimum are closed with 4000', async () => {
  await ctl('config', { minApp: '0.3.1' });
  const cases = [
    ['/ws/GATE01?app=0.3.0', 4000],
    ['/ws/GATE01?app=0.2.9', 4000],
    ['/ws/GATE01?app=0.3.1', null],
    ['/ws/GATE01?app=0.10.0', null],
    ['/ws/GATE01', null],
  ];
  for (const [p, want] of cases) {
    const c = open(p);
    await c.opened;
    if (want) {
      assert.equal(await c.closed, want, p);
    } else {
      c.send({ t: 'ping', at: 7, rtt: 0 });
      assert.equal((await c.next('pong')).at, 7, p);
      c.ws.close();
    }
  }
});

test('/seated/<room> reads a plain-text body and answers alive and solo', async () => {
  const post = (room, body) => get(`/seated/${room}`, { method: 'POST', body, headers: { 'content-type': 'text/plain' } });
  const c = open('/ws/SEAT1234');
  await c.opened;
  c.send({ t: 'hello', token: 'tok-z', name: 'Zed', solo: true });
  await c.next('state');
  // seated in a room without a running game: not alive
  assert.deepEqual(await (await post('SEAT1234', JSON.stringify({ token: 'tok-z' }))).json(), { alive: false, solo: true });
  assert.deepEqual(await (await post('NOPE12', JSON.stringify({ token: 'tok-z' }))).json(), { alive: false, solo: false });
  assert.equal((await post('SEAT1234', 'not json')).status, 400);
  assert.equal((await post('bad', JSON.stringify({ token: 'x' }))).status, 400);
  c.ws.close();
});

test('the control API answers loopback callers only with known names', async () => {
  const res = await get('/__ctl/nothing-here', { headers: { 'x-tarn-control': '1' } });
  assert.equal(res.status, 404);
  const blank = await get('/__ctl/blank');
  assert.match(await blank.text(), /<body><\/body>/);
  // a caller from elsewhere (the stand-in listens on loopback, so it is faked here)
  for (const [address, status] of [['192.168.1.5', 403], ['::ffff:10.0.0.2', 403], [undefined, 403], ['::1', 200], ['127.0.0.1', 200]]) {
    const out = { status: 0, body: '' };
    const fakeRes = {
      writeHead: (st) => (out.status = st),
      end: (b) => (out.body = String(b ?? '')),
    };
    const req = { method: 'GET', socket: { remoteAddress: address }, headers: { host: `127.0.0.1:${s.port}`, 'x-tarn-control': '1' } };
    await serveControl(s.ctx, req, fakeRes, new URL('http://host/__ctl/conns'));
    assert.equal(out.status, status, String(address));
    if (status === 403) assert.deepEqual(JSON.parse(out.body), { error: 'loopback only' });
  }
});
