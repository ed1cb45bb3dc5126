// A tiny static server for pages that test the client's modules alone:
// `/` serves `public/`, `/__test/` serves `test/pages/`. Shared by the effects
// tests: `fxSuite()` opens the effects page once per file; `startPages()` alone
// serves it for other uses (`pages.url('/__test/fx.html')`, `pages.stop()`).
import http from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import assert from 'node:assert/strict';
import { before, after, beforeEach } from 'node:test';
import { REPO, launchBrowser, guardEvaluate } from './harness.js';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webp': 'image/webp',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
};

const ROOTS = [
  ['/__test/', path.join(REPO, 'test', 'pages')],
  ['/', path.join(REPO, 'public')],
];

// The file a request path names, or null when it leaves its root.
function resolve(urlPath) {
  let p;
  try {
    p = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (p.includes('\0')) return null;
  for (const [prefix, root] of ROOTS) {
    if (!p.startsWith(prefix)) continue;
    const file = path.join(root, p.slice(prefix.length));
    return file === root || file.startsWith(root + path.sep) ? file : null;
  }
  return null;
}

export async function startPages() {
  const server = http.createServer(async (req, res) => {
    const file = resolve(new URL(req.url, 'http://x').pathname);
    try {
      if (!file) throw new Error('outside');
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream', 'cache-control': 'no-store' });
      res.end(body);
    } catch {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', () => r(undefined)));
  const base = `http://127.0.0.1:${/** @type {import('node:net').AddressInfo} */ (server.address()).port}`;
  return {
    base,
    url: (p) => base + p,
    stop: () => new Promise((r) => server.close(() => r(undefined))),
  };
}

/**
 * The effects test page in one browser for a whole file: `?first` for the first looks,
 * `warm` run once after loading. Each test starts from a reset page (and `beforeEach` when given).
 * The returned object's `page` and `errors` are filled before the first test.
 */
export function fxSuite({ first = false, warm = null, beforeEach: each = null } = {}) {
  const suite = { page: null, errors: [] };
  let pages;
  let browser;
  before(async () => {
    pages = await startPages();
    browser = await launchBrowser();
    suite.page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    suite.page.on('pageerror', (e) => suite.errors.push(String(e)));
    // an effect that never resolves fails its test, naming it, instead of holding the file
    guardEvaluate(suite.page);
    await suite.page.goto(pages.url(first ? '/__test/fx.html?first' : '/__test/fx.html'));
    await suite.page.waitForFunction(() => window.ready === true);
    if (warm) await suite.page.evaluate(warm);
  });
  after(async () => {
    await browser?.close();
    await pages?.stop();
  });
  beforeEach(() => suite.page.evaluate(each ?? (() => window.reset())));
  return suite;
}

// Effects are timed on the page's own clock (`clocked` of the effects page):
// there a moment reads the same however busy the machine, so both bounds are
// exact, but a step an animation frame drives lands on the frame after its time.
export const FRAME = 1000 / 60;

/** Asserts `lo <= got <= hi + FRAME`, times on the page's clock. */
export function within(got, lo, hi, what) {
  assert.ok(got >= lo - 0.01 && got <= hi + FRAME, `${what}: ${got} not in ${lo}..${hi} (+ a frame)`);
}
