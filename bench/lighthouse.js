// Lighthouse, the outside auditor, on the web build served by the stand-in:
// the title `/`, `/shop`, `/welcome` and a signed-in `/profile`, each with the
// mobile preset (a phone on slow 4G: 150 ms, 1.6 Mbps, 4x CPU, simulated) and
// the desktop one, in Debian's chromium. Prints the four category scores with
// FCP, LCP, TBT, CLS, the bytes and the requests of each load.
//
//   node bench/lighthouse.js
//   BASE=/path/to/other/checkout node bench/lighthouse.js   # both, side by side
//   RUNS=3 PAGES=/,/shop PRESETS=mobile OUT=/tmp/lh node bench/lighthouse.js
//
// BASE names another checkout (its stand-in and its web root): each load is
// run on both in turn, so both columns share the machine's conditions. RUNS
// loads of each, the median by performance score is printed. OUT keeps each
// report's JSON there. Scores vary with the machine: nothing here is asserted.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
import puppeteer from 'puppeteer-core';
import { CHROMIUM, CHROMIUM_ARGS } from '../tools/chromium.js';
import { startSignIn } from '../tools/screen-drivers.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const RUNS = Math.max(1, Number(process.env.RUNS) || 1);
const PAGES = (process.env.PAGES || '/,/shop,/welcome,/profile').split(',');
const PRESETS = (process.env.PRESETS || 'mobile,desktop').split(',');
const OUT = process.env.OUT || null;
const SIGNED_IN = new Set(['/profile']);
const LIMIT_MS = 30_000;

// As root, chromium runs through the wrapper that keeps it at normal priority.
const UNBOOSTED = path.join(REPO, 'tools', 'chromium-unboosted');
const asRoot = () => typeof process.getuid === 'function' && process.getuid() === 0 && existsSync('/usr/bin/setpriv');

/** A stand-in of the checkout `dir` on a free port: its own server and web root. */
function standIn(dir) {
  const child = spawn(process.execPath, [path.join(dir, 'devserver', 'main.js'), '--port', '0'], {
    cwd: dir,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  child.stderr.on('data', (b) => (err += b));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`stand-in of ${dir} did not start: ${err}`)), LIMIT_MS);
    child.stdout.on('data', (b) => {
      out += b;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (!m) return;
      clearTimeout(timer);
      resolve({ child, origin: `http://127.0.0.1:${m[1]}` });
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`stand-in of ${dir} exited with ${code}: ${err}`));
    });
  });
}

async function ctl(origin, name, body) {
  const res = await fetch(`${origin}/__ctl/${name}`, { method: 'POST', headers: { 'x-tarn-control': '1' }, body: JSON.stringify(body) });
  if (!res.ok) throw new Error(`control ${name}: ${res.status}`);
}

/** Chromium with a debugging port, in a profile of its own; resolves once the port is known. */
async function browser() {
  const profile = mkdtempSync(path.join(tmpdir(), 'tarn-lh-'));
  const child = spawn(asRoot() ? UNBOOSTED : CHROMIUM, [
    ...CHROMIUM_ARGS,
    '--remote-debugging-port=0',
    `--user-data-dir=${profile}`,
    'about:blank',
  ], { stdio: 'ignore', detached: true });
  const portFile = path.join(profile, 'DevToolsActivePort');
  const t0 = Date.now();
  while (!existsSync(portFile) || !readFileSync(portFile, 'utf8').includes('\n')) {
    if (child.exitCode != null || Date.now() - t0 > LIMIT_MS) throw new Error('chromium did not open its debugging port');
    await new Promise((r) => setTimeout(r, 50));
  }
  const port = Number(readFileSync(portFile, 'utf8').split('\n')[0]);
  const close = async () => {
    // the whole group: the wrapper's chromium and its helper processes
    const exited = new Promise((r) => (child.exitCode != null ? r(undefined) : child.once('exit', r)));
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {}
    await exited;
    rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  };
  return { port, close };
}

/**
 * A signed-in player's page on `origin`, through the stand-in's real sign-in,
 * then the browser's caches and the service worker dropped so the measured
 * load is cold: only the stored login is kept.
 */
async function signedInPage(port, origin) {
  const b = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
  const page = await b.newPage();
  const email = `lh${Date.now()}@example.com`;
  await ctl(origin, 'auth/user', { email, provider: 'google' });
  await page.goto(origin + '/', { waitUntil: 'load' });
  await startSignIn(page);
  await page.waitForFunction(() => globalThis.__tarn?.me != null, { timeout: LIMIT_MS });
  // a named player, as one who came back: no first-name prompt over the page
  await ctl(origin, 'accounts/set', { email, name: 'Lighthouse' });
  const cdp = await page.createCDPSession();
  await cdp.send('Network.clearBrowserCache');
  await cdp.send('Storage.clearDataForOrigin', { origin, storageTypes: 'service_workers,cache_storage,indexeddb' });
  await page.goto('about:blank');
  return { page, done: () => b.disconnect() };
}

/** One Lighthouse load: the figures that matter here. */
async function audit(port, origin, pagePath, preset) {
  /** @type {import('lighthouse').Flags} */
  const flags = { port, output: 'json', logLevel: 'error', onlyCategories: ['performance', 'accessibility', 'best-practices', 'seo'] };
  const config = preset === 'desktop' ? desktopConfig : undefined;
  let result;
  if (SIGNED_IN.has(pagePath)) {
    const { page, done } = await signedInPage(port, origin);
    try {
      result = await lighthouse(origin + pagePath, { ...flags, disableStorageReset: true }, config, page);
    } finally {
      await done();
    }
  } else {
    result = await lighthouse(origin + pagePath, flags, config);
  }
  const lhr = result.lhr;
  const score = (c) => Math.round((lhr.categories[c]?.score ?? NaN) * 100);
  const value = (a) => lhr.audits[a]?.numericValue ?? NaN;
  return {
    lhr,
    perf: score('performance'),
    a11y: score('accessibility'),
    bp: score('best-practices'),
    seo: score('seo'),
    fcp: value('first-contentful-paint'),
    lcp: value('largest-contentful-paint'),
    tbt: value('total-blocking-time'),
    cls: value('cumulative-layout-shift'),
    kib: value('total-byte-weight') / 1024,
    requests: lhr.audits['network-requests']?.details?.items?.length ?? NaN,
    error: lhr.runtimeError?.code ?? null,
  };
}

const median = (runs) => [...runs].sort((a, b) => a.perf - b.perf)[Math.floor((runs.length - 1) / 2)];
const s = (ms) => (ms / 1000).toFixed(1) + ' s';

function line(label, r) {
  return [
    label.padEnd(24),
    String(r.perf).padStart(4),
    String(r.a11y).padStart(5),
    String(r.bp).padStart(4),
    String(r.seo).padStart(4),
    s(r.fcp).padStart(7),
    s(r.lcp).padStart(7),
    (Math.round(r.tbt) + ' ms').padStart(8),
    r.cls.toFixed(3).padStart(6),
    (Math.round(r.kib) + ' KiB').padStart(10),
    String(r.requests).padStart(5),
    r.error ? '  ' + r.error : '',
  ].join(' ');
}

async function main() {
  const targets = [{ name: 'this', dir: REPO }];
  if (process.env.BASE) targets.unshift({ name: 'base', dir: path.resolve(process.env.BASE) });
  const servers = [];
  const chrome = await browser();
  try {
    for (const t of targets) servers.push({ ...t, ...(await standIn(t.dir)) });
    if (OUT) mkdirSync(OUT, { recursive: true });
    console.log(`lighthouse ${JSON.parse(readFileSync(path.join(REPO, 'node_modules/lighthouse/package.json'), 'utf8')).version}, ` +
      `${RUNS} run(s) each, median by performance; chromium ${CHROMIUM}`);
    console.log(['page'.padEnd(24), 'perf', ' a11y', '  bp', ' seo', '    FCP', '    LCP', '     TBT', '   CLS', '     bytes', ' reqs'].join(' '));
    for (const preset of PRESETS) {
      for (const p of PAGES) {
        const runs = Object.fromEntries(servers.map((sv) => [sv.name, []]));
        for (let i = 0; i < RUNS; i++) {
          // alternate, so a busy moment of the machine falls on both
          for (const sv of i % 2 ? [...servers].reverse() : servers) {
            const r = await audit(chrome.port, sv.origin, p, preset);
            runs[sv.name].push(r);
            if (OUT) writeFileSync(path.join(OUT, `${sv.name}-${preset}-${p === '/' ? 'root' : p.slice(1).replace(/\W+/g, '_')}-${i}.json`), JSON.stringify(r.lhr));
          }
        }
        for (const sv of servers) {
          const label = `${p} ${preset}` + (servers.length > 1 ? ` ${sv.name}` : '');
          console.log(line(label, median(runs[sv.name])));
        }
      }
    }
  } finally {
    for (const sv of servers) sv.child.kill();
    await chrome.close();
  }
}

await main();
