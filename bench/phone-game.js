// A real game on the phone profile: a guest opens the game at 390x844 with
// touch, 4x CPU (CDP), a 150 ms / 1.6 Mbps line and, once the title is up, a
// few dropped requests, at the performance effects level, and plays a
// six-seat bots game to the results by tapping what the page draws. Prints
// the page's main-thread tasks over 50 and 200 ms (the Long Tasks observer,
// with the scripts the Long Animation Frames observer names in them), and
// apart those of the game, from the table's first drawing on. With
// `--profile`, each task over 200 ms is split into style, layout, paint,
// parsing and script (a trace of the timeline's events) and the functions it
// ran are named (V8's sampling profiler), with the style passes and layouts a
// script forced and where; both slow the page a little. The
// load average is printed: above 2 the figures are this hour's, not the
// page's alone.
//   node bench/phone-game.js [--seats 6] [--profile] [--over 200] [--drop 0.03] [--hp 4] [--bot-ms 900]
import { join } from 'node:path';
import { startStandIn, launchBrowser, wipe, REPO } from '../test/browser/harness.js';
import { playToResults } from '../test/browser/e2e-play.js';
import { machineLoad, startTrace, startProfile, profileSpan, nameLongTasks, taskParts, forcedIn, LONG_MS } from './page-cost.js';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const SEATS = Number(option('--seats', 6));
const DROP = Number(option('--drop', 0.03));
const HP = Number(option('--hp', 4));
const BOT_MS = Number(option('--bot-ms', 900));
const profiling = args.includes('--profile');
const BIG_MS = Number(option('--over', 200)); // the bar, or lower to see what comes near it

// Every long task and long animation frame of each document, from its start;
// the callbacks only keep the entries. The moment the table is first drawn is
// kept too (an observer that stops there), so the game's tasks read apart
// from the menus' before it.
function watchTasks() {
  const seen = { tasks: [], frames: [], tableAt: Infinity };
  window.__pageCost = seen;
  new PerformanceObserver((l) => seen.tasks.push(...l.getEntries())).observe({ type: 'longtask', buffered: true });
  new PerformanceObserver((l) => seen.frames.push(...l.getEntries())).observe({ type: 'long-animation-frame', buffered: true });
  const table = new MutationObserver(() => {
    if (!document.querySelector('#app .table .hand')) return;
    seen.tableAt = performance.now();
    table.disconnect();
  });
  document.addEventListener('DOMContentLoaded', () => table.observe(document.body, { childList: true, subtree: true }));
}

// What the observers kept, as plain figures.
function readTasks() {
  const seen = globalThis.__pageCost;
  return {
    t0: 0,
    tableAt: seen.tableAt,
    tasks: seen.tasks.map((e) => ({ at: e.startTime, ms: e.duration })),
    frames: seen.frames.map((e) => ({
      at: e.startTime,
      ms: e.duration,
      scripts: e.scripts.map((s) => ({ at: s.startTime, ms: s.duration, invoker: s.invoker, fn: s.sourceFunctionName, url: s.sourceURL, pos: s.sourceCharPosition, forced: s.forcedStyleAndLayoutDuration })),
    })),
  };
}

const load = machineLoad();
const standIn = await startStandIn();
const browser = await launchBrowser();
try {
  await standIn.ctl('config', { botMs: BOT_MS, answerMs: 4000, snipeMs: 2000, startHp: HP });
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  context.setDefaultTimeout(180_000);
  await context.addInitScript(watchTasks);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const origin = `http://127.0.0.1:${standIn.port}`;
  await wipe(page, origin, { 'tw.fxLevel': null }); // a new player's level: performance
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 });
  let dropped = 0;
  let dropping = false;
  // once the title is up, a few of the page's requests are lost on the way (the
  // boot's own files have a guard and a test of their own)
  await page.route('**/*', (route) => {
    const r = route.request();
    if (dropping && r.resourceType() !== 'document' && Math.random() < DROP) {
      dropped++;
      return route.abort('connectionreset');
    }
    return route.continue();
  });
  const trace = profiling ? await startTrace(cdp, 'toplevel,devtools.timeline,disabled-by-default-devtools.timeline.stack') : null;
  const prof = profiling ? await startProfile(cdp, 1000) : null;
  const t0 = Date.now();
  await page.goto(origin + '/');
  const tap = (p, sel, { nth = 0, position = undefined } = {}) =>
    p.locator(sel).nth(nth).tap({ timeout: 5000, ...(position && { position }) }).then(() => true, () => false);
  const press = async (sel) => {
    await page.locator(sel).first().waitFor();
    for (let i = 0; i < 20 && !(await tap(page, sel)); i++);
  };
  await page.locator('.title').waitFor();
  dropping = true;
  await press('.title-play');
  await press('.play-screen [data-act="bots"]');
  await page.locator('[data-act="start"]:not([disabled])').waitFor();
  if (SEATS !== 2) {
    await press(`[data-act="size"][data-n="${SEATS}"]`);
    await page.locator(`[data-act="size"][data-n="${SEATS}"][aria-pressed="true"]`).waitFor();
  }
  await press('[data-act="level"][data-level="challenging"]');
  await press('[data-act="start"]');
  await page.locator('.table .hand').waitFor();
  const { moves } = await playToResults([page], { tap });
  const ms = Date.now() - t0;
  // the results' own entrance
  await page.evaluate(() => new Promise((r) => setTimeout(r, 2000)));
  const seen = await page.evaluate(readTasks);
  const profile = await prof?.stop();
  const events = (await trace?.stop()) ?? [];
  const named = nameLongTasks(seen, join(REPO, 'public'));
  const long = seen.tasks.filter((x) => x.ms > LONG_MS);
  const big = long.filter((x) => x.ms > BIG_MS);
  const after = machineLoad();
  console.log(`${SEATS}-seat bots game on the phone profile (390x844 touch, 4x CPU, 150 ms / 1.6 Mbps, ${Math.round(DROP * 100)}% of requests dropped: ${dropped}), performance level`);
  console.log(`${moves} moves in ${(ms / 1000).toFixed(0)} s; load average ${load.one.toFixed(2)} at the start, ${after.one.toFixed(2)} at the end${load.quiet && after.quiet ? '' : ' (2 or more: this hour\'s figures)'}`);
  console.log(`tasks over ${LONG_MS} ms: ${long.length}, over ${BIG_MS} ms: ${big.length}, longest ${seen.tasks.reduce((m, x) => Math.max(m, x.ms), 0).toFixed(0)} ms`);
  // the Start tap that draws the table counts before it; its first frame in the game
  const inGame = (t) => t.at > seen.tableAt;
  const game = seen.tasks.filter(inGame);
  console.log(`in the game, from the table's first drawing at ${(seen.tableAt / 1000).toFixed(1)} s: ${game.filter((x) => x.ms > BIG_MS).length} over ${BIG_MS} ms, longest ${game.reduce((m, x) => Math.max(m, x.ms), 0).toFixed(0)} ms`);
  for (const t of named.filter((x) => x.ms > BIG_MS).sort((a, b) => b.ms - a.ms)) {
    console.log(`  ${t.ms.toFixed(0).padStart(5)} ms at ${(t.at / 1000).toFixed(1)} s${inGame(t) ? '' : ' (before the table)'}: ${t.scripts.join(' ; ') || '(no script named: style, layout, paint or the engine)'}`);
  }
  if (profile) {
    const names = new Map(events.filter((e) => e.name === 'thread_name').map((e) => [`${e.pid}:${e.tid}`, e.args.name]));
    const tasks = events.filter((e) => e.ph === 'X' && e.name === 'ThreadControllerImpl::RunTask' && names.get(`${e.pid}:${e.tid}`) === 'CrRendererMain' && e.dur / 1000 > BIG_MS);
    const tasks0 = events.reduce((m, e) => (e.ph === 'X' && e.name === 'ThreadControllerImpl::RunTask' && e.ts < m ? e.ts : m), Infinity);
    console.log(`\ntasks over ${BIG_MS} ms in the trace, their parts (thread time) and the functions the profiler saw in them (ms of samples):`);
    for (const t of tasks.sort((a, b) => b.dur - a.dur)) {
      const p = profileSpan(profile, t.ts, t.ts + t.dur, 8);
      console.log(`  ${(t.dur / 1000).toFixed(0).padStart(5)} ms at ${((t.ts - tasks0) / 1e6).toFixed(1)} s: ${taskParts(events, t).join(', ')}\n          own ${p.self.join(', ')}\n          under ${p.total.join(', ')}`);
      for (const f of forcedIn(events, t)) console.log(`          forced ${f}`);
    }
  }
  if (errors.length) console.log('page errors:', errors.join(' | '));
  await context.close();
} finally {
  await browser.close();
  await standIn.stop();
}
