// What the page's first paint costs before any of its code runs: the real page
// beside variants of its skeleton (no script; no script and no background
// picture; the skeleton's style sheet and fonts with a line of text) and a
// trivial page, each served by the stand-in from a copy of public/ and loaded
// cold in headless chromium. Prints the median first paint, first contentful
// paint, DOMContentLoaded and load of each.
//
//   node bench/first-paint-floor.js [rounds, default 7]
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../tools/chromium.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const ROUNDS = Math.max(1, Number(process.argv[2]) || 7);

const root = mkdtempSync(path.join(tmpdir(), 'tarn-paint-'));
cpSync(path.join(REPO, 'public'), root, { recursive: true });
const page = readFileSync(path.join(root, 'index.html'), 'utf8');
const noScript = page.replace('<script type="module" src="/app.js"></script>', '');
if (noScript === page) throw new Error('index.html loads no /app.js module: update the variants');
const lay = (html, css) => html.replace('</head>', `<style>${css}</style></head>`);
const VARIANTS = {
  'the page': page,
  'its skeleton, no script': noScript,
  'no script, no dots layer': lay(noScript, 'body::before { display: none !important }'),
  'no script, text on a plain colour': lay(
    noScript.replace('<main id="app"></main>', '<main id="app"><section class="title"><p>Tarn Wick</p></section></main>'),
    'body::before, .title::before { display: none !important } body { background: #203060 !important }',
  ),
  'a trivial page': '<!doctype html><html><head><meta charset="utf-8"><title>t</title></head><body><p>Hello</p></body></html>',
};
const files = Object.keys(VARIANTS).map((name, i) => [name, `/paint-${i}.html`]);
for (const [name, file] of files) writeFileSync(path.join(root, file), VARIANTS[name]);

const server = spawn(
  process.execPath,
  ['--input-type=module', '-e', `const { startStandIn } = await import('./devserver/server.js');
const s = await startStandIn({ root: process.argv[1] });
console.log('port ' + s.port);`, root],
  { cwd: REPO, stdio: ['ignore', 'pipe', 'inherit'] },
);
const port = await new Promise((resolve) => {
  let out = '';
  server.stdout.on('data', (b) => {
    out += b;
    const m = /port (\d+)/.exec(out);
    if (m) resolve(Number(m[1]));
  });
});

const median = (xs) => {
  const s = xs.filter((x) => x != null).sort((a, b) => a - b);
  return s.length ? s[s.length >> 1] : NaN;
};

const browser = await launchChromium();
const seen = Object.fromEntries(files.map(([name]) => [name, []]));
try {
  for (let i = 0; i < ROUNDS; i++) {
    for (const [name, file] of files) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, serviceWorkers: 'block' });
      const tab = await context.newPage();
      await tab.goto(`http://127.0.0.1:${port}${file}`, { waitUntil: 'load' });
      seen[name].push(
        await tab
          .waitForFunction(() => {
            const at = (n) => performance.getEntriesByName(n)[0]?.startTime;
            const nav = /** @type {PerformanceNavigationTiming} */ (performance.getEntriesByType('navigation')[0]);
            return at('first-contentful-paint') != null && nav.loadEventStart > 0 &&
              { fp: at('first-paint'), fcp: at('first-contentful-paint'), dcl: nav.domContentLoadedEventStart, load: nav.loadEventStart };
          })
          .then((h) => h.jsonValue()),
      );
      await context.close();
    }
  }
} finally {
  await browser.close();
  server.kill();
  rmSync(root, { recursive: true, force: true });
}

console.log(`first paint of the page and its skeleton, headless chromium against the stand-in, ${ROUNDS} cold loads each, medians`);
console.log(`${'page'.padEnd(36)} paint   FCP  DOMContentLoaded  load`);
const trivial = median(seen['a trivial page'].map((r) => r.fcp));
for (const [name] of files) {
  const m = (k) => median(seen[name].map((r) => r[k]));
  console.log(`${name.padEnd(36)} ${m('fp').toFixed(0).padStart(5)} ${m('fcp').toFixed(0).padStart(5)} ${m('dcl').toFixed(0).padStart(17)} ${m('load').toFixed(0).padStart(5)}` +
    `   FCP ${(m('fcp') / trivial).toFixed(2)}x the trivial page`);
}
