// Hostile paths and upgrades: every one gets an answer below 500 and the
// stand-in goes on serving (a throw in an upgrade handler used to end the process).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { startStandIn } from '../../devserver/server.js';
import { openSocket } from './client.js';

let s;
before(async () => {
  s = await startStandIn();
});
after(() => s.close());

const PREFIXES = [
  '/queue/',
  '/ws/',
  '/social/',
  '/social',
  '/api/',
  '/api/me/',
  '/api/name',
  '/seated/',
  '/__ctl/',
  '/__ctl/accounts/',
  '/__ctl/auth/',
  '/app/download/',
  '/tester/',
  '/client/',
  '/',
];
const PIECES = ['%E0%A4%A', '%', '%ZZ', '%00', '%C0%AF', '%ED%A0%80', '..%2F..%2Fetc%2Fpasswd', '%2e%2e/%2e%2e', 'a%', '%F0%9F%98', 'x'.repeat(3000), '?%E0', '%20%0D%0A', '__proto__', 'constructor'];

/** Sends one raw request and returns its status (0 when the socket closed with no answer, -1 when none came). */
function raw(lines) {
  return new Promise((resolve, reject) => {
    const sock = net.connect(s.port, '127.0.0.1');
    let got = '';
    sock.setEncoding('latin1');
    sock.on('data', (d) => {
      got += d;
      const m = /^HTTP\/1\.1 (\d{3})/.exec(got);
      if (m) {
        sock.destroy();
        resolve(Number(m[1]));
      }
    });
    sock.on('error', reject);
    // no answer at all is a failure too, not a hang
    sock.setTimeout(5000, () => {
      sock.destroy();
      resolve(-1);
    });
    sock.on('close', () => resolve(Number(/^HTTP\/1\.1 (\d{3})/.exec(got)?.[1] ?? 0)));
    sock.write(lines.join('\r\n') + '\r\n\r\n');
  });
}

const upgradeOf = (p) => [`GET ${p} HTTP/1.1`, 'Host: 127.0.0.1', 'Upgrade: websocket', 'Connection: Upgrade', 'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==', 'Sec-WebSocket-Version: 13'];
const getOf = (p) => [`GET ${p} HTTP/1.1`, 'Host: 127.0.0.1', 'Connection: close'];
const postOf = (p) => [`POST ${p} HTTP/1.1`, 'Host: 127.0.0.1', 'Connection: close', 'Content-Type: application/json', 'Content-Length: 0'];

test('malformed paths and upgrades are answered with a 4xx and the stand-in goes on', async () => {
  const bad = [];
  for (const pre of PREFIXES) {
    for (const piece of PIECES) {
      const p = pre + piece;
      for (const [kind, req] of [
        ['upgrade', upgradeOf(p)],
        ['GET', getOf(p)],
        ['POST', postOf(p)],
      ]) {
        const status = await raw(req);
        // an upgrade that a socket handler takes is answered 101; anything else must be a client error or a page
        const fine = kind === 'upgrade' ? status === 101 || (status >= 400 && status < 500) : status > 0 && status < 500;
        if (!fine) bad.push(`${kind} ${p.slice(0, 60)} → ${status}`);
      }
    }
  }
  assert.deepEqual(bad, []);
  // the attack's own request, then the stand-in still plays
  assert.equal(await raw(upgradeOf('/queue/%E0%A4%A')), 400);
  const q = openSocket(s.port, '/queue/2');
  await q.opened;
  q.send({ t: 'ping' });
  await q.next('pong');
  q.close();
  const r = await fetch(s.url + 'api/config');
  assert.equal(r.status, 200);
});
