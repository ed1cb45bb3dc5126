// The heaviest batch (a Meteor sent back by a Magic mirror, sent back again
// by the caster's own mirror, onto a Defensive barrier), with real effects and
// sounds on a fixture table in headless chromium, measured without adding work
// to the page (no requestAnimationFrame meter: a loop that asks for every
// frame restyles every running animation at each vsync and changes what it
// measures; see bench/page-cost.js). What it gates on, per case:
// - the page's own main-thread tasks over 50 ms during the batch (Long Tasks
//   and Long Animation Frames observers; the second names the script);
// - main-thread time per frame: each main frame from the compositor's request
//   to the commit, from a light trace (p50, p95, frames over 16.7 ms);
// - chromium's frame reporter: frames dropped and partly presented.
// Each run opens a fresh page, draws the table, lets it stand 2 s and come to
// rest and plays the batch (the cold page), then draws the table again on the
// same page, lets it rest and plays it again (the warm page): the two are
// reported apart.
// Each page is as a player's is by the time a batch plays: the first tap has
// unlocked the sound (`--cold-sound` leaves that to the batch). The load
// average is printed; above 2 the figures are not a gate (frame counts follow
// the machine's load far more than the page's work), and the long tasks by
// thread time are printed beside them (the throttle's pauses count in a task's
// thread time, another process's turns on the core do not): a figure other
// processes stretch far less.
//   node bench/choreography.js [runs, default 10] [--only performance@4,potato@4] [--cpu 1,4]
//     [--cold-sound] [--meter] [--trace DIR] [--names] [--profile]
// `--cpu 1,4` adds the 1x cases (the software compositor's figures here, not a
// gate); `--meter` adds a run a case with the old requestAnimationFrame meter,
// printed apart; `--trace DIR` adds a run a case under a full timeline trace,
// kept in DIR for DevTools, and prints where the main thread's time went and
// the main frames by what asked for them (pieces put in or taken out, a style
// change, or only the running animations) and the animations the compositor
// refused;
// `--names` prints every long task with the scripts that ran in it;
// `--profile` samples the page's script and prints, for each task long by
// thread time, the functions it ran (the sampling itself slows the page).
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { choreoPages } from '../test/browser/choreography-page.js';
import { heaviestBatch } from '../test/browser/choreography-batches.js';
import { REPO } from '../test/browser/harness.js';
import { frameFigures } from './frame-meter.js';
import { machineLoad, startTrace, startObserving, stopObserving, traceFigures, nameLongTasks, quantile, startProfile, profileSpan, ownTimes, FRAME_MS, LONG_MS } from './page-cost.js';

const args = process.argv.slice(2);
const option = (name) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : null;
};
const runs = Math.max(1, Number(args.find((a, i) => /^\d+$/.test(a) && !['--cpu', '--only', '--trace'].includes(args[i - 1]))) || 10);
const coldSound = args.includes('--cold-sound');
const withMeter = args.includes('--meter');
const printNames = args.includes('--names');
const profiling = args.includes('--profile');
const only = option('--only')?.split(',');
const rates = (option('--cpu') ?? '4').split(',').map(Number);
const traceDir = option('--trace');
if (traceDir) mkdirSync(traceDir, { recursive: true });
const LEVELS = ['performance', 'potato'];
const PUBLIC = join(REPO, 'public');

const { before, batch, g } = heaviestBatch();

// A player looks at a table at least this long before a batch like this one comes.
const SETTLE_MS = 2000;

/**
 * Draws the table as the state queue leaves it after applying a state, and
 * waits SETTLE_MS and then until the page rests.
 */
function drawTable(page, level) {
  return page.evaluate(
    async ({ before, level, settle }) => {
      setTable(before, { pace: level === 'potato' ? 1.25 : 1 }); // the queue's pace when nothing waits
      applyState(before, []);
      const t0 = performance.now();
      await new Promise((res) => setTimeout(res, settle));
      // at rest: three idle periods in a row with nothing else to run (an idle
      // period is at most 50 ms); a page that never rests is measured after 20 s
      let calm = 0;
      while (calm < 3 && performance.now() - t0 < 20000) {
        const left = await new Promise((res) => requestIdleCallback((d) => res(d.timeRemaining())));
        calm = left >= 45 ? calm + 1 : 0;
      }
      return performance.now() - t0;
    },
    { before, level, settle: SETTLE_MS },
  );
}

/** Opens a fresh page at the level and throttle, the table drawn and the page at rest. */
async function openCase(level, rate) {
  const { page, context, errors } = await pages.open({ realFx: true });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  await page.evaluate(
    async ({ level, coldSound }) => {
      const core = await import('/client/core.js');
      S.fxLevel = level;
      core.applyFx();
      if (!coldSound) {
        const { sfx } = await import('/client/sound.js');
        sfx.unlock();
        sfx.play();
      }
    },
    { level, coldSound },
  );
  const restMs = await drawTable(page, level);
  return { page, context, errors, cdp, restMs };
}

const playIt = ({ batch, g }) => C.animate(JSON.parse(JSON.stringify(batch)), g);

/** One measured play of the batch on a page at rest. */
async function measured(page, cdp, rate) {
  const trace = await startTrace(cdp);
  const prof = profiling ? await startProfile(cdp) : null;
  await startObserving(page);
  await page.evaluate(playIt, { batch, g });
  const seen = await stopObserving(page);
  const profile = await prof?.stop();
  const t = traceFigures(await trace.stop());
  if (profile) {
    for (const x of t.tasks.filter((x) => x.cpu > LONG_MS)) {
      const p = profileSpan(profile, x.ts, x.ts + x.ms * 1000);
      console.log(`    task ${x.cpu.toFixed(0)} ms (thread time) at +${((x.ts - t.tasks[0].ts) / 1000).toFixed(0)}: own ${p.self.join(', ')}\n        under ${p.total.join(', ')}`);
    }
  }
  const long = seen.tasks.filter((x) => x.ms > LONG_MS);
  // a long task by thread time: the trace's top-level tasks (the throttle's
  // pauses count in it, another process's turns on the core do not)
  const cpuLong = t.tasks.filter((x) => x.cpu > LONG_MS);
  return {
    long: long.length,
    longest: Math.max(0, ...seen.tasks.map((x) => x.ms)),
    cpuLong: cpuLong.length,
    cpuLongest: Math.max(0, ...t.tasks.map((x) => x.cpu)),
    mainCpu: t.tasks.reduce((n, x) => n + x.cpu, 0),
    frames: t.mainFrames,
    dropped: t.dropped,
    partial: t.partial,
    shown: t.shown,
    named: nameLongTasks(seen, PUBLIC),
  };
}

/** One play with the old frame meter in the page: its own figures, for comparison. */
async function metered(page) {
  const r = await page.evaluate(
    async ({ batch, g }) => {
      const stamps = [];
      let on = true;
      const tick = (ts) => {
        stamps.push(ts);
        if (on) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      await C.animate(JSON.parse(JSON.stringify(batch)), g);
      on = false;
      return stamps;
    },
    { batch, g },
  );
  return frameFigures(r);
}

// ── the full timeline trace, for finding where the time went ────────────────

/** The renderer main thread's complete events in a trace. */
function mainThread(events) {
  const names = new Map(events.filter((e) => e.name === 'thread_name').map((e) => [`${e.pid}:${e.tid}`, e.args.name]));
  const laid = new Set(events.filter((e) => e.name === 'UpdateLayoutTree' || e.name === 'Layout').map((e) => `${e.pid}:${e.tid}`));
  const main = [...names].find(([k, v]) => v === 'CrRendererMain' && laid.has(k))?.[0];
  return events.filter((e) => e.ph === 'X' && `${e.pid}:${e.tid}` === main);
}

/** Each main-thread event's own CPU time summed by name, and the longest tasks with their heaviest parts (ms). */
function breakdown(events) {
  const list = mainThread(events).sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const cpu = (e) => (e.tdur ?? 0) / 1000;
  const own = ownTimes(list, cpu);
  const byName = new Map();
  for (const [e, ms] of own) byName.set(e.name, (byName.get(e.name) ?? 0) + ms);
  const label = (e) => e.name + (e.args?.data?.functionName ? ` ${e.args.data.functionName}` : '') + (e.args?.elementCount ? ` [${e.args.elementCount}]` : '');
  const tasks = list.filter((e) => e.name === 'RunTask').sort((a, b) => cpu(b) - cpu(a)).slice(0, 5).map((t) => {
    const inside = list.filter((e) => e !== t && e.ts >= t.ts && e.ts < t.ts + t.dur && own.get(e) >= 0.5);
    inside.sort((a, b) => own.get(b) - own.get(a));
    return { ms: cpu(t), parts: inside.slice(0, 6).map((e) => `${label(e)} ${own.get(e).toFixed(1)}`) };
  });
  return { byName, tasks };
}

/**
 * The main frames of a traced run by what asked for them, from the style and
 * layout invalidations since the frame before: pieces put in, pieces taken
 * out, a style change (a main-thread animation's step, a class), or only the
 * running animations' own restyle. For each: how many, their CPU, how many
 * over 50 ms, and the median count of running pieces each restyled.
 */
function frameCauses(events) {
  const list = mainThread(events).sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const main = list[0] && `${list[0].pid}:${list[0].tid}`;
  const marks = events.filter((e) => /InvalidationTracking$/.test(e.name) && `${e.pid}:${e.tid}` === main).sort((a, b) => a.ts - b.ts);
  const cpu = (e) => (e.tdur ?? e.dur ?? 0) / 1000;
  const tasks = list.filter((e) => e.name === 'RunTask');
  const commits = list.filter((e) => e.name === 'Commit');
  const said = (e) => JSON.stringify(e.args?.data ?? {});
  const causes = {};
  let from = 0;
  let m = 0;
  for (const t of tasks) {
    if (!commits.some((c) => c.ts >= t.ts && c.ts < t.ts + t.dur)) continue;
    const seen = [];
    while (m < marks.length && marks[m].ts < t.ts + t.dur) {
      if (marks[m].ts >= from) seen.push(said(marks[m]));
      m++;
    }
    from = t.ts + t.dur;
    const has = (re) => seen.some((x) => re.test(x));
    const cause = has(/inserted into tree|Added to layout/) ? 'pieces put in' : has(/Removed from layout/) ? 'pieces taken out' : has(/Style changed|"changedAttribute"|"changedClass"|Inline CSS/) ? 'a style change' : 'running animations only';
    const c = (causes[cause] ??= { n: 0, ms: 0, long: 0, restyled: [] });
    c.n++;
    c.ms += cpu(t);
    if (cpu(t) > LONG_MS) c.long++;
    c.restyled.push(seen.filter((x) => /"reason":"Animation"/.test(x)).length);
  }
  return causes;
}

/**
 * The animations the compositor would not take (they run on the main thread,
 * which then makes a frame at every vsync while they run), by element and
 * chromium's reason bits: `[[label, count], ...]`, the most first.
 */
function refused(events) {
  const named = new Map();
  const out = new Map();
  for (const a of events.filter((e) => e.name === 'Animation').sort((x, y) => x.ts - y.ts)) {
    const id = a.id2?.local ?? a.id;
    const d = a.args?.data ?? {};
    if (a.ph === 'b') named.set(id, String(d.nodeName ?? '?').slice(0, 36));
    if (d.compositeFailed) {
      const label = `${named.get(id) ?? '?'} (${d.compositeFailed}${d.unsupportedProperties?.length ? ': ' + d.unsupportedProperties.join(' ') : ''})`;
      out.set(label, (out.get(label) ?? 0) + 1);
    }
  }
  return [...out].sort((x, y) => y[1] - x[1]);
}

async function tracedRun(level, rate) {
  const { page, context, errors, cdp } = await openCase(level, rate);
  const trace = await startTrace(cdp, 'devtools.timeline,disabled-by-default-devtools.timeline,disabled-by-default-devtools.timeline.invalidationTracking,toplevel,v8.execute');
  await page.evaluate(playIt, { batch, g });
  const events = await trace.stop();
  if (errors.length) throw new Error(errors.join('\n'));
  await context.close();
  writeFileSync(join(traceDir, `choreography-${level}-${rate}x.json`), JSON.stringify({ traceEvents: events }));
  return { ...breakdown(events), causes: frameCauses(events), refused: refused(events) };
}

// ── the cases ───────────────────────────────────────────────────────────────

const mean = (list, f) => list.reduce((n, r) => n + f(r), 0) / Math.max(1, list.length);
const most = (list, f) => Math.max(0, ...list.map(f));
const fmt = (n, d = 1, w = 6) => n.toFixed(d).padStart(w);

function row(label, list) {
  const frames = list.flatMap((r) => r.frames);
  return {
    label,
    long: mean(list, (r) => r.long),
    longRuns: list.filter((r) => r.long > 0).length,
    longest: most(list, (r) => r.longest),
    cpuLong: mean(list, (r) => r.cpuLong),
    cpuLongest: most(list, (r) => r.cpuLongest),
    p50: quantile(frames, 0.5),
    p95: quantile(frames, 0.95),
    over: mean(list, (r) => r.frames.filter((ms) => ms > FRAME_MS).length),
    dropped: mean(list, (r) => r.dropped),
    partial: mean(list, (r) => r.partial),
    mainCpu: mean(list, (r) => r.mainCpu),
    n: list.length,
  };
}

function printRow(r) {
  console.log(
    `${r.label.padEnd(20)} ${fmt(r.long, 1, 5)} ${String(r.longRuns + '/' + r.n).padStart(5)} ${fmt(r.longest, 0, 6)} |` +
      ` ${fmt(r.cpuLong, 1, 5)} ${fmt(r.cpuLongest, 0, 6)} |` +
      ` ${fmt(r.p50)} ${fmt(r.p95)} ${fmt(r.over, 1, 5)} | ${fmt(r.dropped, 1, 5)} ${fmt(r.partial, 1, 5)} | ${fmt(r.mainCpu, 0, 6)}`,
  );
}

/** The issue's bar for a case: warm no long task; cold at most one, up to 70 ms; p95 within a frame; few dropped and partial. */
function verdict(level, cold, warm, coldRuns, warmRuns) {
  const [maxDropped, maxPartial] = level === 'potato' ? [3, 5] : [5, 10];
  const fails = [];
  if (warmRuns.some((r) => r.long > 0)) fails.push(`warm page: a task over ${LONG_MS} ms in ${warm.longRuns} of ${warm.n} runs`);
  if (coldRuns.some((r) => r.long > 1 || (r.long === 1 && r.longest > 70))) fails.push('cold page: more than one long task, or one over 70 ms');
  for (const r of [cold, warm]) {
    if (r.p95 > FRAME_MS) fails.push(`${r.label}: main frame p95 ${r.p95.toFixed(1)} ms`);
    if (r.dropped > maxDropped) fails.push(`${r.label}: ${r.dropped.toFixed(1)} dropped (bar ${maxDropped})`);
    if (r.partial > maxPartial) fails.push(`${r.label}: ${r.partial.toFixed(1)} partial (bar ${maxPartial})`);
  }
  return fails;
}

const pages = await choreoPages();
const loadBefore = machineLoad();
console.log(
  `heaviest batch: ${batch.map((e) => `${e.k}:${e.card}`).join(' ')}  (${runs} runs a case, each a cold page then the same page warm, 1280x800${coldSound ? ', sound cold' : ''})`,
);
console.log(`load average ${loadBefore.one.toFixed(2)} ${loadBefore.five.toFixed(2)} (1 and 5 min) at the start`);
console.log("                       page's tasks > 50 ms  | by thread time   | main frame, ms     | frame reporter | main");
console.log('case / page          a run  runs   max ms |  a run max ms |    p50    p95  >16.7 | dropped partial| CPU ms');
const verdicts = [];
const meterRows = [];
const named = [];
try {
  for (const rate of rates) {
    for (const level of LEVELS) {
      const name = `${level}@${rate}`;
      if (only && !only.includes(name)) continue;
      const colds = [];
      const warms = [];
      const meters = [];
      const rests = [];
      for (let k = 0; k < runs; k++) {
        const { page, context, errors, cdp, restMs } = await openCase(level, rate);
        rests.push(restMs);
        colds.push(await measured(page, cdp, rate));
        rests.push(await drawTable(page, level));
        warms.push(await measured(page, cdp, rate));
        if (withMeter) {
          await drawTable(page, level);
          meters.push(await metered(page));
        }
        if (errors.length) throw new Error(errors.join('\n'));
        await context.close();
      }
      const cold = row(`${name} cold`, colds);
      const warm = row(`${name} warm`, warms);
      printRow(cold);
      printRow(warm);
      if (Math.max(...rests) >= 20000) console.log(`    (the page did not come to rest within 20 s before some runs)`);
      if (rate === 4) verdicts.push([name, verdict(level, cold, warm, colds, warms)]);
      for (const [which, list] of [['cold', colds], ['warm', warms]]) {
        for (const r of list) for (const t of r.named) named.push({ name: `${name} ${which}`, ...t });
      }
      if (withMeter) {
        meterRows.push(`${name.padEnd(16)} ${fmt(mean(meters, (m) => m.frames), 0)} ${fmt(mean(meters, (m) => m.dropped))} ${fmt(most(meters, (m) => m.longest))} ms`);
      }
      if (traceDir) {
        const { byName, tasks, causes, refused } = await tracedRun(level, rate);
        const top = [...byName].sort((a, b) => b[1] - a[1]).slice(0, 14);
        console.log('    own CPU, traced run: ' + top.map(([n, ms]) => `${n} ${ms.toFixed(0)}`).join(', '));
        for (const t of tasks) console.log(`    task ${t.ms.toFixed(1)} ms CPU: ${t.parts.join(', ')}`);
        console.log('    main frames by what asked for them (frames, CPU ms, over 50 ms, running pieces restyled a frame, median):');
        for (const [cause, c] of Object.entries(causes)) {
          console.log(`      ${cause.padEnd(24)} ${String(c.n).padStart(4)} ${c.ms.toFixed(0).padStart(6)} ${String(c.long).padStart(4)} ${String(quantile(c.restyled, 0.5)).padStart(5)}`);
        }
        console.log(`    animations the compositor refused (element, chromium's reason bits): ${refused.map(([k, n]) => `${n}x ${k}`).join(', ') || 'none'}`);
      }
    }
  }
} finally {
  await pages.stop();
}

// The long tasks by what ran in them: each script named once, with how often and its longest.
const byScript = new Map();
for (const t of named) {
  const key = t.scripts[0]?.replace(/ \d+ ms.*$/, '') ?? '(no script: style, layout, paint or the engine)';
  const e = byScript.get(key) ?? { n: 0, ms: 0, cases: new Set() };
  e.n++;
  e.ms = Math.max(e.ms, t.ms);
  e.cases.add(t.name);
  byScript.set(key, e);
}
if (byScript.size) {
  console.log('\nlong tasks by the script that ran longest in them (count, longest task):');
  for (const [k, e] of [...byScript].sort((a, b) => b[1].n - a[1].n)) console.log(`  ${String(e.n).padStart(3)} ${e.ms.toFixed(0).padStart(5)} ms  ${k}  [${[...e.cases].join(', ')}]`);
}
if (printNames) {
  for (const t of named) console.log(`  ${t.name} +${t.at.toFixed(0)} ms: ${t.ms.toFixed(0)} ms  ${t.scripts.join(' ; ')}`);
}
if (withMeter) {
  console.log('\nthe old requestAnimationFrame meter (runs of its own, warm page; it forces a main frame at every vsync)');
  console.log('case             frames dropped longest');
  for (const r of meterRows) console.log(r);
}
const loadAfter = machineLoad();
console.log(`\nload average ${loadAfter.one.toFixed(2)} ${loadAfter.five.toFixed(2)} at the end`);
if (!loadBefore.quiet || !loadAfter.quiet) {
  console.log("not a gate: the load average was 2 or more; the figures above are this hour's, not the page's alone");
} else {
  for (const [name, fails] of verdicts) console.log(`${name}: ${fails.length ? 'FAILS ' + fails.join('; ') : 'passes'}`);
}
