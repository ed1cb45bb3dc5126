// The stand-in under a flood: one socket writes 4,000 frames of 65 KB as fast
// as it can, then many sockets each stay just under the frame cap. Prints how
// many frames the stand-in took, what its control log holds and how its memory
// moved.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { openSocket } from '../test/devserver/client.js';

const mb = (n) => (n / 1024 / 1024).toFixed(1) + ' MB';
const settle = () => new Promise((r) => setTimeout(r, 500));

// the stand-in in a process of its own, so its memory is not the senders'
const child = spawn(process.execPath, ['devserver/main.js', '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const port = await new Promise((resolve) => {
  let out = '';
  child.stdout.on('data', (b) => {
    out += b;
    const m = /127\.0\.0\.1:(\d+)\//.exec(out);
    if (m) resolve(Number(m[1]));
  });
});
const rss = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${child.pid}/status`, 'utf8'))[1]) * 1024;
const ctl = async (name, body) =>
  (await fetch(`http://127.0.0.1:${port}/__ctl/${name}`, { method: body ? 'POST' : 'GET', headers: { 'x-tarn-control': '1' }, body: body && JSON.stringify(body) })).json();
const s = { port };

async function report(label, before, t0) {
  const log = await ctl('log');
  const chars = log.frames.reduce((n, f) => n + (f.text?.length ?? 0), 0);
  console.log(
    `${label}: ${log.frames.length} frames logged (${mb(chars)} of text, ${log.dropped} dropped), ` +
      `stand-in rss ${mb(before)} -> ${mb(rss())}, ${(performance.now() - t0).toFixed(0)} ms`,
  );
}

const big = 'x'.repeat(65000);

// one flooder: told and closed after the cap
{
  const before = rss();
  const t0 = performance.now();
  const c = openSocket(s.port, '/ws/FLOOD1');
  await c.opened;
  for (let i = 0; i < 4000 && c.ws.readyState === c.ws.OPEN; i++) c.ws.send(big);
  const code = await c.closed;
  await settle();
  await report(`one socket, 4,000 x 65 KB (closed with ${code})`, before, t0);
}

// forty sockets at 90 frames a second for three seconds: below the cap, so the ring bounds the log
{
  await ctl('reset', {});
  const before = rss();
  const t0 = performance.now();
  const socks = Array.from({ length: 40 }, (_, i) => openSocket(s.port, `/ws/RING${String(i).padStart(2, '0')}`));
  await Promise.all(socks.map((c) => c.opened));
  for (let second = 0; second < 3; second++) {
    const start = performance.now();
    for (let i = 0; i < 90; i++) for (const c of socks) c.ws.send(big);
    await new Promise((r) => setTimeout(r, Math.max(0, 1050 - (performance.now() - start))));
  }
  await settle();
  await report('40 sockets x 270 frames of 65 KB, under the cap', before, t0);
  for (const c of socks) c.close();
}

child.kill();
