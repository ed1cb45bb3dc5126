// What the title screen costs to start: the modules and bytes loaded before
// it is drawn. First from the files (what `app.js` imports statically, so the
// browser must fetch and run it before the first drawing), then in headless
// chromium against the stand-in, in the web build and in the emulated
// desktop build (the page flag and bridge set as the shell sets them): the
// scripts whose fetch had ended by the frame that first shows the title's
// play button, those loaded after it, and what else the page started before
// that frame (sockets, sounds, server calls).
//
//   node bench/first-screen.js [rounds, default 3]
import path from 'node:path';
import { REPO, startStandIn, launchBrowser, openPage } from '../test/browser/harness.js';
import { moduleGraph, eagerModules } from '../tools/import-graph.js';

const ROUNDS = Math.max(1, Number(process.argv[2]) || 3);
const ROOT = path.join(REPO, 'public');
const TITLE = '.title .title-play';
const kb = (n) => (n / 1024).toFixed(1) + ' KB';

function fromFiles() {
  const { modules } = moduleGraph(ROOT, 'app.js');
  const eager = eagerModules(modules, 'app.js');
  const size = (files) => [...files].reduce((s, f) => s + (modules.get(f)?.bytes ?? 0), 0);
  const lazy = [...modules.keys()].filter((f) => !eager.has(f));
  console.log(`from the files: ${eager.size} modules, ${kb(size(eager.keys()))} imported before app.js runs; ` +
    `${lazy.length} modules, ${kb(size(lazy))} imported on first need`);
  const rows = [...eager.keys()].sort((a, b) => modules.get(b).bytes - modules.get(a).bytes);
  for (const f of rows.slice(0, 12)) console.log(`  ${kb(modules.get(f).bytes).padStart(9)}  ${f}  (from ${eager.get(f) ?? 'the page'})`);
  if (rows.length > 12) console.log(`  … and ${rows.length - 12} smaller`);
}

// An init script: at the first frame that shows the title's play button,
// keeps what the page had fetched and started by then.
function watchTitle() {
  const w = /** @type {any} */ (window);
  w.__started = { sockets: [], sounds: 0 };
  const Socket = window.WebSocket;
  w.WebSocket = function (url, p) {
    w.__started.sockets.push(String(url));
    return p === undefined ? new Socket(url) : new Socket(url, p);
  };
  w.WebSocket.prototype = Socket.prototype;
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function () {
    w.__started.sounds++;
    return play.call(this);
  };
  const Ctx = window.AudioContext;
  if (Ctx) {
    w.AudioContext = function (...a) {
      w.__started.sounds++;
      return new Ctx(...a);
    };
  }
  const tick = () => {
    if (!document.querySelector('.title .title-play')) return requestAnimationFrame(tick);
    const at = performance.now();
    const entries = /** @type {PerformanceResourceTiming[]} */ (performance.getEntriesByType('resource'));
    w.__title = {
      at,
      before: entries.filter((e) => e.responseEnd <= at).map((e) => ({ name: e.name, bytes: e.decodedBodySize, type: e.initiatorType })),
      started: { ...w.__started, sockets: [...w.__started.sockets] },
    };
  };
  requestAnimationFrame(tick);
}

async function visit(browser, standIn, desktop) {
  const { page, context } = await openPage(browser, standIn, { init: watchTitle, desktop, cold: true });
  try {
    const title = await page.waitForFunction(() => /** @type {any} */ (window).__title ?? null, null, { timeout: 60000 }).then((h) => h.jsonValue());
    // the warming after the first frame: every script the page has fetched by the time it settles
    await page.waitForLoadState('networkidle');
    // modules, not the code tag's fetches of the same files
    const all = await page.evaluate(() =>
      /** @type {PerformanceResourceTiming[]} */ (performance.getEntriesByType('resource')).filter((e) => e.initiatorType !== 'fetch').map((e) => e.name));
    const path = (u) => new URL(u).pathname;
    const scripts = title.before.filter((e) => path(e.name).endsWith('.js') && e.type !== 'fetch');
    const early = new Set(scripts.map((e) => path(e.name)));
    const calls = title.before.filter((e) => /^\/(api|seated|social|queue|ws)\b/.test(path(e.name)) || e.type === 'fetch');
    return {
      at: title.at,
      modules: scripts.length,
      bytes: scripts.reduce((s, e) => s + e.bytes, 0),
      later: new Set(all.map(path).filter((p) => p.endsWith('.js') && !early.has(p))).size,
      calls: calls.map((e) => path(e.name)),
      sockets: title.started.sockets.map(path),
      sounds: title.started.sounds,
    };
  } finally {
    await context.close();
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

async function main() {
  fromFiles();
  const standIn = await startStandIn();
  const browser = await launchBrowser();
  try {
    for (const [name, desktop] of [['web build', false], ['desktop build (emulated)', true]]) {
      const runs = [];
      for (let i = 0; i < ROUNDS; i++) runs.push(await visit(browser, standIn, desktop));
      const last = runs[runs.length - 1];
      console.log(`${name}, ${ROUNDS} cold loads, medians: title drawn at ${median(runs.map((r) => r.at)).toFixed(0)} ms; ` +
        `${median(runs.map((r) => r.modules))} modules, ${kb(median(runs.map((r) => r.bytes)))} loaded before it; ` +
        `${median(runs.map((r) => r.later))} more after it`);
      console.log(`  before the title: sockets ${last.sockets.join(', ') || 'none'}; sounds started ${last.sounds}; ` +
        `server calls ${[...new Set(last.calls)].join(', ') || 'none'}`);
    }
  } finally {
    await browser.close();
    await standIn.stop();
  }
}

await main();
