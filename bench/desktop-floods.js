// What a hostile server or a flood from the same user costs the desktop
// program (test build, driven through its control socket): its memory and
// how long its main loop stops answering while
//   - the launch update check meets a huge manifest (MANIFEST_MB, 1536 by default),
//   - 200 second starts each send most of a 4 MiB hand-over and stop,
//   - 900 connections to the single-instance socket sit idle.
// The main loop's answer time is the longest round trip of a ping sent every
// 50 ms over the control socket. TARNWICK_BIN picks another build to compare.
// Needs a built program (make desktop-tests) and a display (Xvfb is used when there is none).
import { rmSync, readFileSync, readdirSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { loadavg } from 'node:os';
import path from 'node:path';
import { REPO, sleep, programOrSkip, folders, startProgram, control } from './desktop-program.js';

const BIN = programOrSkip('desktop-floods', import.meta.url, 'desktop-tests');
const MANIFEST_MB = Number(process.env.MANIFEST_MB || 1536);

const mb = (kb) => (kb / 1024).toFixed(0) + ' MB';

// A manifest of `size` bytes: spaces, then a small valid body, made as it is sent.
function hugeServer(size) {
  const body = JSON.stringify({ version: '0.0.1', notes: '', pub_date: '', platforms: {} });
  const block = Buffer.alloc(1 << 20, ' ');
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json' }); // no length told
    let left = size - body.length;
    const more = () => {
      while (left > 0) {
        const n = Math.min(left, block.length);
        left -= n;
        if (!res.write(n === block.length ? block : block.subarray(0, n))) return res.once('drain', more);
      }
      res.end(body);
    };
    res.on('close', () => { left = 0; });
    more();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The main loop's longest silence while `work` runs: a ping every 50 ms.
async function watchLoop(ctl, work) {
  let longest = 0;
  let done = false;
  const pinger = (async () => {
    while (!done) {
      const t = performance.now();
      await ctl.ask({ op: 'ping' });
      longest = Math.max(longest, performance.now() - t);
      await sleep(50);
    }
  })();
  const out = await work();
  done = true;
  await pinger;
  return { out, longest };
}

const status = (pid) => Object.fromEntries(readFileSync(`/proc/${pid}/status`, 'utf8').split('\n')
  .map((l) => l.split(':')).filter((p) => p.length === 2).map(([k, v]) => [k, parseInt(v, 10)]));
const descriptors = (pid) => readdirSync(`/proc/${pid}/fd`).length;

const server = await hugeServer(MANIFEST_MB << 20);
const root = folders();
const child = startProgram(BIN, root, [], {
  TARNWICK_TEST_UPDATE_ENDPOINTS: `http://127.0.0.1:${server.address().port}/latest.json`,
});
try {
  const ctl = await control(root);
  for (;;) {
    const i = await ctl.ask({ op: 'info' });
    if (i.ok && !i.loading && i.uri === 'tarn://app/index.html') break;
    await sleep(100);
  }
  const settled = status(child.pid).VmRSS;
  console.log(`desktop-floods: ${path.relative(REPO, BIN)}, load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  console.log(`  page loaded: RSS ${mb(settled)}, ${descriptors(child.pid)} descriptors`);

  // The update check against a huge manifest.
  const check = await watchLoop(ctl, async () => {
    const t = performance.now();
    await ctl.ask({ op: 'eval', js: `window.__r = null; window.__TARN_BRIDGE.updater.check({ timeout: 10000 })
      .then((u) => { window.__r = 'update ' + (u && u.version); }, (e) => { window.__r = String(e.message || e); }); 1` });
    for (;;) {
      const r = await ctl.ask({ op: 'eval', js: 'window.__r' });
      if (r.value != null) return { answer: r.value, ms: performance.now() - t };
      await sleep(50);
    }
  });
  const afterCheck = status(child.pid);
  console.log(`  ${MANIFEST_MB} MB manifest: answered in ${(check.out.ms / 1000).toFixed(1)} s ("${check.out.answer.slice(0, 70)}"),` +
    ` peak RSS ${mb(afterCheck.VmHWM)}, main loop silent at most ${check.longest.toFixed(0)} ms`);

  // 200 incomplete hand-overs of nearly 4 MiB each.
  const sock = path.join(root, 'rt', 'com.tarnwick.game.sock');
  const head = Buffer.from([0x54, 0x57, 0x48, 0x31, 1, 0, 0, 0, 0, 0, 0x40, 0]); // one string of 4 MiB
  const chunk = Buffer.alloc((4 << 20) - 4096, 'z');
  const open = [];
  const flood = await watchLoop(ctl, async () => {
    let taken = 0;
    for (let n = 0; n < 200; n++) {
      taken += await new Promise((resolve) => {
        const s = net.connect(sock, () => s.write(Buffer.concat([head, chunk]), (err) => resolve(err ? 0 : chunk.length)));
        s.on('error', () => resolve(0));
        open.push(s);
      });
    }
    return taken;
  });
  const afterFlood = status(child.pid);
  console.log(`  200 incomplete 4 MiB hand-overs: ${mb(flood.out / 1024)} written whole, RSS ${mb(afterFlood.VmRSS)}` +
    ` (peak ${mb(afterFlood.VmHWM)}), main loop silent at most ${flood.longest.toFixed(0)} ms`);
  for (const s of open.splice(0)) s.destroy();

  // 900 idle connections.
  const idle = await watchLoop(ctl, async () => {
    for (let n = 0; n < 900; n++) {
      await new Promise((resolve) => {
        const s = net.connect(sock, () => resolve(undefined));
        s.on('error', resolve);
        open.push(s);
      });
    }
    await ctl.ask({ op: 'ping' });
    return descriptors(child.pid);
  });
  console.log(`  900 idle connections: the program holds ${idle.out} descriptors, main loop silent at most ${idle.longest.toFixed(0)} ms`);
  for (const s of open) s.destroy();
  ctl.close();
} finally {
  child.kill('SIGKILL');
  server.close();
  server.closeAllConnections?.();
  rmSync(root, { recursive: true, force: true });
}
