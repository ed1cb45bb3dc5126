// The friends service with many signed-in sockets: every change is followed by
// a snapshot to each socket whose view changed. Prints how long a status
// change takes to reach a friend, how long the whole round of changes takes,
// and how many snapshots went out, for a few socket counts.
import { startStandIn } from '../devserver/server.js';
import { openSocket, accessToken } from '../test/devserver/client.js';

const s = await startStandIn();
const ctl = async (op, body = {}) =>
  (await fetch(`${s.ctx.base}/__ctl/social`, {
    method: 'POST',
    headers: { 'x-tarn-control': '1' },
    body: JSON.stringify({ op, ...body }),
  })).json();

for (const n of [20, 100, 250]) {
  s.ctx.reset();
  const socks = [];
  for (let i = 0; i < n; i++) {
    const access = await accessToken(s, `p${i}@bench`);
    const c = openSocket(s.port, '/social');
    await c.opened;
    c.send({ t: 'auth', token: access });
    c.snap = await c.next('social', 10000);
    c.count = 0;
    c.ws.on('message', () => c.count++);
    socks.push(c);
  }
  // each player befriends the next one (a ring)
  for (let i = 0; i < n; i++) {
    const a = socks[i];
    const b = socks[(i + 1) % n];
    a.send({ t: 'add', code: b.snap.code });
    await a.next('socialDone', 10000);
    b.send({ t: 'accept', uid: a.snap.me });
    await b.next('socialDone', 10000);
  }
  for (const c of socks) (c.inbox.length = 0), (c.count = 0);
  const rounds = Math.min(n, 100);
  const lat = [];
  const t0 = performance.now();
  for (let i = 0; i < rounds; i++) {
    const a = socks[i];
    const friend = socks[(i + 1) % n];
    const at = performance.now();
    a.send({ t: 'status', state: 'game', mode: '4' });
    await friend.next('social', 10000, (m) => m.friends.some((f) => f.uid === a.snap.me && f.state === 'game'));
    lat.push(performance.now() - at);
  }
  const total = performance.now() - t0;
  lat.sort((x, y) => x - y);
  // wait for the last snapshots on their way
  await new Promise((r) => setTimeout(r, 300));
  const snaps = socks.reduce((k, c) => k + c.count, 0);
  console.log(
    `${String(n).padStart(4)} sockets: ${rounds} status changes in ${total.toFixed(0)} ms; ` +
      `to a friend: median ${lat[lat.length >> 1].toFixed(1)} ms, worst ${lat[lat.length - 1].toFixed(1)} ms; ` +
      `${snaps} snapshots sent after them (${(snaps / rounds).toFixed(1)} per change)`,
  );
  for (const c of socks) c.close();
  await ctl('close', {});
}
await s.close();
