// The stand-in under a flood: a socket over the frame cap is told and closed,
// and rooms nobody uses any more are dropped.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { randomBytes } from 'node:crypto';
import { startStandIn } from '../../devserver/server.js';
import { openSocket, join, eventually } from './client.js';

let s;
before(async () => {
  s = await startStandIn();
});
after(() => s.close());
beforeEach(() => {
  s.ctx.reset();
  Object.assign(s.ctx.config, { roomIdleMs: 100, botMs: 0, backMs: 20 });
});

const wait = (ms) => new Promise((r) => setTimeout(r, ms));

test('a socket over 100 frames a second gets an error, then a close; the others go on', async () => {
  const honest = await join(s.port, 'FLOOD1', 'tok-h', 'Hana');
  const flood = await join(s.port, 'FLOOD1', 'tok-f', 'Fay');
  await honest.settle();
  await flood.settle();

  // a burst just under the cap passes
  const before = s.ctx.log.length;
  for (let i = 0; i < 98; i++) honest.send({ t: 'ping', at: i, rtt: 0 });
  await eventually(() => assert.equal(honest.inbox.filter((m) => m.t === 'pong').length, 98));
  assert.equal(honest.ws.readyState, honest.ws.OPEN);

  // 1,000 frames of 8 KB at once: the first 100 of this second are taken, the rest never logged
  const pad = 'p'.repeat(8000);
  for (let i = 0; i < 1000; i++) flood.send({ t: 'ping', at: i, rtt: 0, pad });
  assert.equal(await flood.closed, 1008);
  const errors = flood.inbox.filter((m) => m.t === 'error');
  assert.deepEqual(errors, [{ t: 'error', m: 'Too many messages.' }]);
  const logged = s.ctx.log.slice(before).filter((f) => f.room === 'FLOOD1' && JSON.parse(f.text).pad);
  // the cap counts in whole seconds, so a second's edge inside the burst lets through at most two seconds' worth
  assert.ok(logged.length <= 200, `${logged.length} flood frames logged`);

  // the stand-in and the room still answer
  honest.send({ t: 'ping', at: 'after', rtt: 0 });
  assert.equal((await honest.next('pong', 3000, (m) => m.at === 'after')).at, 'after');
  const st = await honest.next('state');
  assert.equal(st.seats[1].online, false, 'the flooder is gone from the table');
  honest.close();
});

test('friends and matchmaking sockets have the same frame limit: a flood is closed, an honest socket goes on', async () => {
  for (const path of ['/social', '/queue/2']) {
    const honest = openSocket(s.port, path);
    const flood = openSocket(s.port, path);
    await Promise.all([honest.opened, flood.opened]);
    const before = s.ctx.log.length;
    for (let i = 0; i < 1000; i++) flood.send({ t: 'ping', n: i });
    assert.equal(await flood.closed, 1008, path);
    const logged = s.ctx.log.slice(before).filter((f) => f.text && JSON.parse(f.text).n != null);
    assert.ok(logged.length <= 200, `${path}: ${logged.length} flood frames logged`);
    // under the limit nothing is refused
    for (let i = 0; i < 50; i++) honest.send({ t: 'ping' });
    await eventually(() => assert.equal(honest.inbox.filter((m) => m.t === 'pong').length, 50));
    assert.equal(honest.ws.readyState, honest.ws.OPEN, path);
    honest.close();
  }
});

/** A bare socket that upgrades and then only writes: it never answers a close. */
async function rawSocket(port, path) {
  const sock = net.connect(port, '127.0.0.1');
  await new Promise((r) => sock.once('connect', r));
  const key = randomBytes(16).toString('base64');
  sock.write(`GET ${path} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`);
  await new Promise((r) => sock.once('data', r)); // the 101
  const ended = new Promise((r) => sock.on('close', r));
  sock.on('error', () => {});
  sock.on('data', () => {}); // what the stand-in sends, its close frame included, is read and ignored
  /** One masked text frame (short payloads only). */
  const frame = (text) => {
    const body = Buffer.from(text);
    const mask = randomBytes(4);
    const out = Buffer.concat([Buffer.from([0x81, 0x80 | body.length]), mask, body]);
    for (let i = 0; i < body.length; i++) out[6 + i] ^= mask[i % 4];
    return out;
  };
  return { sock, ended, send: (text) => sock.write(frame(text)) };
}

test('a flooder that ignores the close is cut off soon after', async () => {
  const c = await rawSocket(s.port, '/ws/FLOOD2');
  const pinged = JSON.stringify({ t: 'ping', at: 1, rtt: 0 });
  for (let i = 0; i < 300; i++) c.send(pinged);
  // it keeps writing after the close frame, and still the line is ended
  const more = setInterval(() => c.send(pinged), 10);
  await c.ended;
  clearInterval(more);
  await eventually(() => assert.deepEqual(s.ctx.rooms.conns('FLOOD2'), []));
});

test('rooms are dropped once they are empty and no game runs; a running game keeps its room', async () => {
  // a lobby left empty
  const a = await join(s.port, 'EMPTY1', 'tok-a', 'Ann');
  a.close();
  await a.closed;
  assert.equal(s.ctx.rooms.describe('EMPTY1').exists, true, 'kept a moment for a reload');
  await eventually(() => assert.equal(s.ctx.rooms.describe('EMPTY1').exists, false));

  // a reload within the moment finds its seat again (a moment long enough for a slow machine)
  s.ctx.config.roomIdleMs = 60_000;
  const b = await join(s.port, 'EMPTY2', 'tok-b', 'Bea');
  b.send({ t: 'size', n: 5 });
  await b.next('state', 3000, (m) => m.size === 5);
  b.close();
  await b.closed;
  const b2 = await join(s.port, 'EMPTY2', 'tok-b', 'Bea');
  assert.equal(b2.first.size, 5);
  assert.equal(b2.first.seat, 0);
  await wait(300);
  assert.equal(s.ctx.rooms.describe('EMPTY2').exists, true, 'a room with a socket stays');
  b2.close();

  // a game whose only player dropped keeps its room while it runs
  Object.assign(s.ctx.config, { roomIdleMs: 0, backMs: 60000 });
  const p = await join(s.port, 'GONE1234', 'tok-p', 'Pat');
  p.send({ t: 'start' });
  await p.next('state', 3000, (m) => m.game != null);
  p.ws.terminate();
  await p.closed;
  await wait(200);
  const kept = s.ctx.rooms.describe('GONE1234');
  assert.equal(kept.exists, true);
  assert.equal(kept.game.winner, null);
  // back, then gone for good: the bots play it out with nobody there, and the room goes
  const q = await join(s.port, 'GONE1234', 'tok-p', 'Pat');
  q.send({ t: 'leave' });
  await q.next('state', 3000, (m) => m.seats.some((x) => x && x.left));
  q.ws.terminate();
  await eventually(() => assert.equal(s.ctx.rooms.describe('GONE1234').exists, false), 20000);
});
