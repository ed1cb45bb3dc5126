// Loading the web build from the stand-in in headless chromium: the title
// screen's first contentful paint, the `load` event and the title drawn, cold
// (a new browser profile) and warm (the same profile, a second visit), beside a
// trivial page served the same way. The stand-in counts what it answers, so
// requests the service worker makes are counted too: requests, bytes, 304s,
// and any unchanged file a warm load fetched again.
//
//   node bench/web-load.js [rounds, default 5]
import { spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../tools/chromium.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const ROUNDS = Math.max(1, Number(process.argv[2]) || 5);
const GOAL_RATIO = 2;

// The stand-in in a process of its own; each answer is counted as it finishes
// (status, header and body bytes, the time from request to the last byte).
const STANDIN = String.raw`
import http from 'node:http';
const open = http.createServer;
// the header block as sent: writeHead's headers are not readable through getHeader
const head = (res) => res._header ?? '';
let seen = [];
http.createServer = (handler) => open((req, res) => {
  const t0 = performance.now();
  res.on('finish', () => seen.push({
    path: new URL(req.url, 'http://h').pathname, status: res.statusCode, method: req.method,
    bytes: head(res).length + (req.method === 'HEAD' ? 0 : Number(/^content-length: *(\d+)/im.exec(head(res))?.[1] ?? 0)),
    etag: /^etag: *(.+?)\r?$/im.exec(head(res))?.[1] ?? null, ms: performance.now() - t0,
  }));
  return handler(req, res);
});
const { startStandIn } = await import('./devserver/server.js');
const root = process.argv[1] || undefined;
const s = await startStandIn(root ? { root } : {});
process.on('message', (m) => {
  if (m === 'take') { process.send(seen); seen = []; }
});
console.log('port ' + s.port);
`;

function standIn(root) {
  const child = spawn(process.execPath, ['--input-type=module', '-e', STANDIN, root ?? ''], {
    cwd: REPO,
    stdio: ['ignore', 'pipe', 'inherit', 'ipc'],
  });
  const port = new Promise((resolve) => {
    let out = '';
    child.stdout.on('data', (b) => {
      out += b;
      const m = /port (\d+)/.exec(out);
      if (m) resolve(Number(m[1]));
    });
  });
  /** The answers since the last call. */
  const take = () => new Promise((resolve) => (child.once('message', resolve), child.send('take')));
  return { port, take, stop: () => child.kill() };
}

/**
 * An init script: notes in `__titleAt` the time of the first animation frame
 * in which `sel` exists, so the figure is the page's own, whatever the test
 * driver is doing.
 */
function watchFor(sel) {
  const tick = () => {
    if (document.querySelector(sel)) window.__titleAt = performance.now();
    else requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

/** One visit: the page's own paint and load times, and what the stand-in answered for it. */
async function visit(page, server, url, ready) {
  await server.take(); // nothing from before this visit
  await page.goto(url, { waitUntil: 'load' });
  // the frame the page itself drew the title in, noted by the watcher below
  const drawn = ready ? await page.waitForFunction(() => window.__titleAt ?? null).then((h) => h.jsonValue()) : null;
  const t = await page.waitForFunction(() => {
    const fcp = performance.getEntriesByName('first-contentful-paint')[0];
    const nav = /** @type {PerformanceNavigationTiming} */ (performance.getEntriesByType('navigation')[0]);
    return fcp && nav && nav.loadEventStart > 0 && { fcp: fcp.startTime, load: nav.loadEventStart };
  }).then((h) => h.jsonValue());
  // late requests of the page's start (the service worker's, the boot's calls) land in this visit
  await page.waitForTimeout(1000);
  return { ...t, drawn, answers: await server.take() };
}

const median = (xs) => {
  const s = xs.filter((x) => x != null).sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
};
const kb = (n) => (n / 1024).toFixed(1) + ' KB';

async function main() {
  const dir = mkdtempSync(path.join(tmpdir(), 'tarn-trivial-'));
  writeFileSync(path.join(dir, 'index.html'), '<!doctype html><html><head><meta charset="utf-8"><title>t</title></head><body><p>Hello</p></body></html>');
  const game = standIn(null);
  const trivial = standIn(dir);
  const gameUrl = `http://127.0.0.1:${await game.port}/`;
  const trivialUrl = `http://127.0.0.1:${await trivial.port}/`;
  const browser = await launchChromium();
  const runs = { game: { cold: [], warm: [] }, trivial: { cold: [], warm: [] } };
  try {
    for (let i = 0; i < ROUNDS; i++) {
      for (const [name, server, url, ready] of [
        ['game', game, gameUrl, '.title .title-main'],
        ['trivial', trivial, trivialUrl, null],
      ]) {
        const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
        if (ready) await context.addInitScript(watchFor, ready);
        const page = await context.newPage();
        runs[name].cold.push(await visit(page, server, url, ready));
        await page.goto('about:blank');
        runs[name].warm.push(await visit(page, server, url, ready));
        await context.close();
      }
    }
  } finally {
    await browser.close();
    game.stop();
    trivial.stop();
    rmSync(dir, { recursive: true, force: true });
  }

  console.log(`web load: headless chromium against the stand-in, ${ROUNDS} rounds, medians`);
  console.log('page     visit  FCP ms  load ms  title ms  requests  GET 200  304  HEAD  bytes      304 ms (median)');
  for (const name of ['game', 'trivial']) {
    for (const kind of ['cold', 'warm']) {
      const rs = runs[name][kind];
      const n304 = rs.map((r) => r.answers.filter((a) => a.status === 304));
      console.log(
        `${name.padEnd(7)}  ${kind.padEnd(5)}  ${median(rs.map((r) => r.fcp)).toFixed(0).padStart(6)}  ${median(rs.map((r) => r.load)).toFixed(0).padStart(7)}  ` +
          `${name === 'game' ? median(rs.map((r) => r.drawn)).toFixed(0).padStart(8) : '       -'}  ` +
          `${String(median(rs.map((r) => r.answers.length))).padStart(8)}  ${String(median(rs.map((r) => r.answers.filter((a) => a.status === 200 && a.method === 'GET').length))).padStart(7)}  ` +
          `${String(median(n304.map((x) => x.length))).padStart(3)}  ${String(median(rs.map((r) => r.answers.filter((a) => a.method === 'HEAD').length))).padStart(4)}  ` +
          `${kb(median(rs.map((r) => r.answers.reduce((s, a) => s + a.bytes, 0)))).padStart(9)}  ` +
          `${n304.flat().length ? median(n304.flat().map((a) => a.ms)).toFixed(2) + ' ms, ' + (n304.flat().reduce((s, a) => s + a.bytes, 0) / n304.flat().length).toFixed(0) + ' B each' : '-'}`,
      );
    }
  }
  // an unchanged file (same ETag as on the cold visit) answered 200 again on the warm one
  const refetched = new Set();
  for (const [i, warm] of runs.game.warm.entries()) {
    const cold = new Map(runs.game.cold[i].answers.filter((a) => a.etag).map((a) => [a.path, a.etag]));
    for (const a of warm.answers) if (a.method === 'GET' && a.status === 200 && a.etag && cold.get(a.path) === a.etag) refetched.add(a.path);
  }
  console.log(`warm loads fetched ${refetched.size} unchanged files again${refetched.size ? ': ' + [...refetched].join(', ') : ''}`);
  const fresh = new Set(); // what a warm visit still fetches in full, and why it may
  for (const r of runs.game.warm) for (const a of r.answers) if (a.method === 'GET' && a.status !== 304) fresh.add(`${a.status} ${a.path}${a.etag ? '' : ' (no ETag)'}`);
  console.log(`warm visit's full GET answers: ${[...fresh].sort().join(', ') || 'none'}`);
  const heads = runs.game.warm.flatMap((r) => r.answers.filter((a) => a.method === 'HEAD'));
  if (heads.length) console.log(`HEAD requests per visit (the page's code tag, bodiless): ${median(runs.game.warm.map((r) => r.answers.filter((a) => a.method === 'HEAD').length))}, median ${median(heads.map((a) => a.ms)).toFixed(2)} ms each`);
  for (const kind of ['cold', 'warm']) {
    const ratio = median(runs.game[kind].map((r) => r.fcp)) / median(runs.trivial[kind].map((r) => r.fcp));
    console.log(`FCP ${kind}: title screen ${ratio.toFixed(2)}x the trivial page (goal at most ${GOAL_RATIO}x): ${ratio <= GOAL_RATIO ? 'met' : 'missed'}`);
  }
}

await main();
