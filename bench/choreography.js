// Frames dropped while the heaviest batch plays: a Meteor sent back by a
// Magic mirror, sent back again by the caster's own mirror, onto a Defensive
// barrier. Real effects and sounds on a fixture table in headless chromium,
// at each effects level, with and without 4x CPU throttling (CDP). Frames
// are timed with requestAnimationFrame; a frame counts as dropped for every
// 16.7 ms interval it overran. The frames are timed in runs with no trace
// running: tracing writes an event for every animation and style pass, and
// made the batch's own heavy tasks several times longer, so frames timed
// under it measured the trace as much as the batch. Separate traced runs on
// fresh pages give the renderer main thread's CPU time and its longest
// task's (figures a busy machine leaves nearly as they are, where it
// stretches every frame), and their frames are printed apart, to show what
// the trace costs. Each page is as a player's is by the time a batch plays:
// the first tap has unlocked the sound and a press sound has built its
// output chain (`--cold` leaves both to the batch's first sound, as a fresh
// page with no tap would). `--only performance@4,potato@1` plays those cases
// alone; `--trace DIR` writes each case's first trace there (DevTools opens
// them) and prints where the main thread's time went: its own CPU time by
// trace event, per run, and what the longest tasks were made of. A third
// set of runs counts the frames as Chrome's frame reporter does, with no
// frame meter in the page: what a player sees of animations the compositor
// runs on its own while the main thread is busy.
//   node bench/choreography.js [runs per case, default 3] [--cold] [--only LEVEL@CPU,...] [--trace DIR]
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { choreoPages } from '../test/browser/choreography-page.js';
import { gameBatches } from '../test/browser/choreography-batches.js';
import { frameFigures } from './frame-meter.js';

const runs = Math.max(1, Number(process.argv.slice(2).find((a) => /^\d+$/.test(a))) || 3);
const cold = process.argv.includes('--cold');
const LEVELS = ['performance', 'potato'];
const option = (name) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : null;
};
const only = option('--only')?.split(',');
const traceDir = option('--trace');
if (traceDir) mkdirSync(traceDir, { recursive: true });

// A real table from a bots' game (2 seats), then the batch on it.
const [{ before }] = gameBatches(2, 33).slice(66, 67);
const batch = [
  { k: 'play', p: 1, card: 'meteor', to: 0, r: before.round },
  { k: 'respond', p: 0, card: 'mirror', back: 1, attack: 'meteor', r: before.round },
  { k: 'respond', p: 1, card: 'mirror', back: 0, attack: 'meteor', r: before.round },
  { k: 'respond', p: 0, card: 'barrier', r: before.round },
];
const g = { ...before, logTotal: before.logTotal + batch.length, pending: null };

/** The renderer main thread's complete events in a trace. */
function mainThread(events) {
  const names = new Map(events.filter((e) => e.name === 'thread_name').map((e) => [`${e.pid}:${e.tid}`, e.args.name]));
  const laid = new Set(events.filter((e) => e.name === 'UpdateLayoutTree' || e.name === 'Layout').map((e) => `${e.pid}:${e.tid}`));
  const main = [...names].find(([k, v]) => v === 'CrRendererMain' && laid.has(k))?.[0];
  return events.filter((e) => e.ph === 'X' && `${e.pid}:${e.tid}` === main);
}

/**
 * Each main-thread event's own CPU time (its children's taken out) summed by
 * name, and the longest tasks with the heaviest events inside them (ms).
 */
function breakdown(events) {
  const own = new Map();
  const list = mainThread(events).sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const open = [];
  const cpu = (e) => (e.tdur ?? 0) / 1000;
  for (const e of list) {
    while (open.length && open.at(-1).ts + open.at(-1).dur <= e.ts) open.pop();
    own.set(e, cpu(e));
    if (open.length) own.set(open.at(-1), own.get(open.at(-1)) - cpu(e));
    open.push(e);
  }
  const byName = new Map();
  for (const [e, ms] of own) byName.set(e.name, (byName.get(e.name) ?? 0) + ms);
  const label = (e) => e.name + (e.args?.data?.functionName ? ` ${e.args.data.functionName}` : '') + (e.args?.elementCount ? ` [${e.args.elementCount}]` : '');
  const tasks = list.filter((e) => e.name === 'RunTask').sort((a, b) => cpu(b) - cpu(a)).slice(0, 3).map((t) => {
    const inside = list.filter((e) => e !== t && e.ts >= t.ts && e.ts < t.ts + t.dur && own.get(e) >= 0.5);
    inside.sort((a, b) => own.get(b) - own.get(a));
    return { ms: cpu(t), at: t.ts, parts: inside.slice(0, 6).map((e) => `${label(e)} ${own.get(e).toFixed(1)}`) };
  });
  return { byName, tasks };
}

/** The renderer main thread's CPU time over a trace, and its longest task's (ms). */
function mainThreadCpu(events) {
  let cpu = 0;
  let task = 0;
  for (const e of mainThread(events)) {
    if (e.name !== 'RunTask') continue;
    cpu += (e.tdur ?? 0) / 1000;
    task = Math.max(task, (e.tdur ?? 0) / 1000);
  }
  return { cpu, task };
}

/** Opens a fresh page at the level and throttle, the table drawn and settled. */
async function openCase(level, throttle) {
  const { page, context, errors } = await pages.open({ realFx: true });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
  await page.evaluate(
    async ({ before, level, cold }) => {
      const core = await import('/client/core.js');
      S.fxLevel = level;
      core.applyFx();
      if (!cold) {
        const { sfx } = await import('/client/sound.js');
        sfx.unlock();
        sfx.play();
        // what the sound set readies in idle moments after the first tap is
        // ready by the time a player's batch plays, seconds later
        for (let i = 0; i < 8; i++) await new Promise((res) => requestIdleCallback(res));
      }
      setTable(before, { pace: level === 'potato' ? 1.25 : 1 }); // the queue's pace when nothing waits
      await new Promise((res) => setTimeout(res, 300)); // art loaded, layout settled
    },
    { before, level, cold },
  );
  return { page, context, errors, cdp };
}

/** Plays the batch on a page once, its frames timed by requestAnimationFrame. */
function playBatch(page) {
  return page.evaluate(
    async ({ batch, g }) => {
      const stamps = [];
      let on = true;
      const tick = (t) => {
        stamps.push(t);
        if (on) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      const t0 = performance.now();
      await C.animate(JSON.parse(JSON.stringify(batch)), g);
      const ms = performance.now() - t0;
      on = false;
      return { ms, stamps };
    },
    { batch, g },
  ).then(({ ms, stamps }) => ({ ms, ...frameFigures(stamps) }));
}

/** One untraced run: the frames alone. */
async function timedRun(level, throttle) {
  const { page, context, errors } = await openCase(level, throttle);
  const r = await playBatch(page);
  if (errors.length) throw new Error(errors.join('\n'));
  await context.close();
  return r;
}

/** One traced run: its frames (the trace's cost in them) and the trace's events. */
async function tracedRun(level, throttle) {
  const { page, context, errors, cdp } = await openCase(level, throttle);
  const events = [];
  cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
  const traced = new Promise((res) => cdp.once('Tracing.tracingComplete', res));
  await cdp.send('Tracing.start', { categories: 'devtools.timeline,disabled-by-default-devtools.timeline,toplevel', transferMode: 'ReportEvents' });
  const r = await playBatch(page);
  await cdp.send('Tracing.end');
  await traced;
  if (errors.length) throw new Error(errors.join('\n'));
  await context.close();
  return { ...r, ...mainThreadCpu(events), events };
}

/**
 * Chrome's own account of the frames a batch showed, read from its frame
 * reporter (the "Frames" track of DevTools): played with no frame meter in
 * the page, since a requestAnimationFrame loop itself makes every frame wait
 * on the main thread, and a trace of the compositor's events only, which adds
 * no work to the page's main thread. `dropped`: frames the display missed;
 * `partial`: frames shown with the compositor's animations moved on but the
 * main thread's update missing; `hitch`: the longest stall a player saw, from
 * the last frame shown before a run of dropped frames to the next one shown.
 * Pauses in the batch where nothing moves produce no frames at all and are
 * no stall, so the plain longest time between frames shown is not the figure.
 */
async function presentedRun(level, throttle) {
  const { page, context, errors, cdp } = await openCase(level, throttle);
  const events = [];
  cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
  const traced = new Promise((res) => cdp.once('Tracing.tracingComplete', res));
  await cdp.send('Tracing.start', { categories: 'cc,benchmark', transferMode: 'ReportEvents' });
  await page.evaluate(({ batch, g }) => C.animate(JSON.parse(JSON.stringify(batch)), g), { batch, g });
  await cdp.send('Tracing.end');
  await traced;
  if (errors.length) throw new Error(errors.join('\n'));
  await context.close();
  const frames = events.filter((e) => e.name === 'PipelineReporter' && e.ph === 'b' && e.args?.frame_reporter);
  const count = (f) => frames.filter((e) => f(e.args.frame_reporter)).length;
  const dropped = (f) => f.state === 'STATE_DROPPED' && f.affects_smoothness;
  const shown = (f) => /PRESENTED/.test(f.state);
  let hitch = 0;
  let lastShown = null;
  let inRun = false;
  for (const e of [...frames].sort((a, b) => a.ts - b.ts)) {
    const f = e.args.frame_reporter;
    if (dropped(f)) inRun = true;
    else if (shown(f)) {
      if (inRun && lastShown != null) hitch = Math.max(hitch, (e.ts - lastShown) / 1000);
      inRun = false;
      lastShown = e.ts;
    }
  }
  return {
    shown: count(shown),
    dropped: count(dropped),
    partial: count((f) => f.state === 'STATE_PRESENTED_PARTIAL' && f.affects_smoothness),
    hitch,
  };
}

const pages = await choreoPages();
console.log(`heaviest batch: ${batch.map((e) => `${e.k}:${e.card}`).join(' ')}  (${runs} untraced and ${runs} traced runs each, 1280x800${cold ? ', sound cold' : ''})`);
console.log('                   untraced runs                               | traced runs');
console.log('level        cpu  ms/batch  frames  dropped  longest frame     | dropped  longest frame  main-thread CPU  longest task CPU');
const shownRows = [];
try {
  for (const throttle of [1, 4]) {
    for (const level of LEVELS) {
      if (only && !only.includes(`${level}@${throttle}`)) continue;
      const rows = [];
      const traces = [];
      const shown = [];
      const own = new Map();
      let longest = [];
      // untraced and traced runs take turns, so a change in the machine's load
      // falls on both alike
      for (let k = 0; k < runs; k++) {
        rows.push(await timedRun(level, throttle));
        shown.push(await presentedRun(level, throttle));
        const { events, ...t } = await tracedRun(level, throttle);
        traces.push(t);
        if (traceDir) {
          if (k === 0) writeFileSync(join(traceDir, `choreography-${level}-${throttle}x.json`), JSON.stringify({ traceEvents: events }));
          const { byName, tasks } = breakdown(events);
          for (const [name, ms] of byName) own.set(name, (own.get(name) ?? 0) + ms / runs);
          longest = [...longest, ...tasks].sort((a, b) => b.ms - a.ms).slice(0, 3);
        }
      }
      const mean = (list, f) => list.reduce((n, r) => n + f(r), 0) / list.length;
      const most = (list, f) => Math.max(...list.map(f));
      console.log(
        `${level.padEnd(12)} ${String(throttle + 'x').padStart(3)}  ${mean(rows, (r) => r.ms).toFixed(0).padStart(8)}  ` +
          `${mean(rows, (r) => r.frames).toFixed(0).padStart(6)}  ${mean(rows, (r) => r.dropped).toFixed(1).padStart(7)}  ` +
          `${most(rows, (r) => r.longest).toFixed(1).padStart(10)} ms     | ` +
          `${mean(traces, (r) => r.dropped).toFixed(1).padStart(7)}  ${most(traces, (r) => r.longest).toFixed(1).padStart(10)} ms  ` +
          `${mean(traces, (r) => r.cpu).toFixed(0).padStart(12)} ms  ${most(traces, (r) => r.task).toFixed(1).padStart(13)} ms`,
      );
      shownRows.push(
        `${level.padEnd(12)} ${String(throttle + 'x').padStart(3)}  ${mean(shown, (r) => r.shown).toFixed(0).padStart(6)}  ` +
          `${mean(shown, (r) => r.dropped).toFixed(1).padStart(7)}  ${mean(shown, (r) => r.partial).toFixed(1).padStart(7)}  ` +
          `${most(shown, (r) => r.hitch).toFixed(1).padStart(11)} ms`,
      );
      if (traceDir) {
        const top = [...own].sort((a, b) => b[1] - a[1]).slice(0, 14);
        console.log('    own CPU per traced run: ' + top.map(([n, ms]) => `${n} ${ms.toFixed(0)}`).join(', '));
        for (const t of longest) console.log(`    task ${t.ms.toFixed(1)} ms: ${t.parts.join(', ')}`);
      }
    }
  }
  console.log("\nthe frames Chrome's frame reporter counts, with no frame meter in the page (runs of their own)");
  console.log('level        cpu   shown  dropped  partial  longest hitch');
  for (const row of shownRows) console.log(row);
} finally {
  await pages.stop();
}
