// What a page's own work costs while it plays something, measured without
// adding work to it: no requestAnimationFrame loop (a loop asks the main
// thread for a frame at every vsync and restyles every running animation in
// each, so it changes what it measures). Three yardsticks:
// - the page's long tasks: the Long Tasks and Long Animation Frames observers
//   in the page (the second names the script that ran, by function and place);
// - main-thread time per frame: from a light trace, each main frame from the
//   compositor's request to the main thread's commit (SendBeginMainFrameToCommit),
//   which holds what the main thread was busy with when the frame was asked for;
// - chromium's frame reporter (the Frames track of DevTools): frames dropped,
//   and frames shown with the main thread's update missing (partial).
// The trace holds only the frame reporter's and the top-level task events
// (categories `benchmark`, `toplevel`, `blink.user_timing`): a few events a
// task, nothing per animation or style pass.
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';

export const TRACE_CATEGORIES = 'benchmark,toplevel,blink.user_timing';
export const FRAME_MS = 1000 / 60;
export const LONG_MS = 50;
const MARK_START = 'page-cost:start';
const MARK_END = 'page-cost:end';

/** The one-minute load average, and whether a run under it may be called a gate (under 2). */
export function machineLoad() {
  const [one, five] = loadavg();
  return { one, five, quiet: one < 2 };
}

/** Starts a trace of the light categories on a CDP session; `stop()` gives its events. */
export async function startTrace(cdp, categories = TRACE_CATEGORIES) {
  const events = [];
  const collect = (d) => events.push(...d.value);
  cdp.on('Tracing.dataCollected', collect);
  const complete = new Promise((res) => cdp.once('Tracing.tracingComplete', res));
  await cdp.send('Tracing.start', { categories, transferMode: 'ReportEvents' });
  return {
    async stop() {
      await cdp.send('Tracing.end');
      await complete;
      cdp.off('Tracing.dataCollected', collect);
      return events;
    },
  };
}

/**
 * Turns on the long-task observers in the page and marks the start of the
 * measured span for the trace. `stopObserving` ends it.
 */
export function startObserving(page) {
  return page.evaluate((mark) => {
    // the callbacks only keep the entries: the page pays nothing more while it is measured
    const seen = { tasks: [], frames: [], t0: 0 };
    const lt = new PerformanceObserver((list) => seen.tasks.push(...list.getEntries()));
    lt.observe({ type: 'longtask' });
    const lf = new PerformanceObserver((list) => seen.frames.push(...list.getEntries()));
    lf.observe({ type: 'long-animation-frame' });
    seen.stop = () => {
      seen.tasks.push(...lt.takeRecords());
      seen.frames.push(...lf.takeRecords());
      lt.disconnect();
      lf.disconnect();
    };
    globalThis.__pageCost = seen;
    performance.mark(mark);
    seen.t0 = performance.now();
  }, MARK_START);
}

/**
 * Ends the span `tailMs` later (the pieces' last frames and their removal)
 * and gives what the observers saw: long tasks and long animation frames, in
 * the page's clock, with `t0` the span's start.
 */
export function stopObserving(page, tailMs = 400) {
  return page.evaluate(
    async ({ tailMs, mark }) => {
      await new Promise((r) => setTimeout(r, tailMs));
      performance.mark(mark);
      const seen = globalThis.__pageCost;
      seen.stop();
      delete globalThis.__pageCost;
      return {
        t0: seen.t0,
        tasks: seen.tasks.map((e) => ({ at: e.startTime, ms: e.duration })),
        frames: seen.frames.map((e) => ({
          at: e.startTime,
          ms: e.duration,
          blocking: e.blockingDuration,
          scripts: e.scripts.map((s) => ({
            at: s.startTime,
            ms: s.duration,
            invoker: s.invoker,
            fn: s.sourceFunctionName,
            url: s.sourceURL,
            pos: s.sourceCharPosition,
            forced: s.forcedStyleAndLayoutDuration,
          })),
        })),
      };
    },
    { tailMs, mark: MARK_END },
  );
}

/** Quantile q (0..1) of a list of numbers, 0 for none. */
export function quantile(list, q) {
  if (!list.length) return 0;
  const s = [...list].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.max(0, Math.ceil(q * s.length) - 1))];
}

/**
 * The trace's figures between the page's two marks: the main frames' time from
 * request to commit, the frame reporter's counts, and the renderer main
 * thread's top-level tasks (wall and thread time, ms).
 */
export function traceFigures(events) {
  const marks = events.filter((e) => e.name === MARK_START || e.name === MARK_END);
  const start = marks.find((e) => e.name === MARK_START);
  const end = marks.find((e) => e.name === MARK_END);
  if (!start || !end) throw new Error('the trace holds no marks of the measured span');
  const inSpan = (ts) => ts >= start.ts && ts <= end.ts;
  const pid = start.pid;
  const names = new Map(events.filter((e) => e.name === 'thread_name').map((e) => [`${e.pid}:${e.tid}`, e.args.name]));
  const thread = (e) => names.get(`${e.pid}:${e.tid}`);
  // async begin/end pairs by id
  const spans = (name) => {
    const open = new Map();
    const out = [];
    for (const e of events) {
      if (e.name !== name || e.pid !== pid) continue;
      const key = e.id2?.local ?? e.id2?.global ?? e.id;
      if (e.ph === 'b') open.set(key, e);
      else if (e.ph === 'e' && open.has(key)) {
        const b = open.get(key);
        open.delete(key);
        if (inSpan(b.ts)) out.push({ ts: b.ts, ms: (e.ts - b.ts) / 1000, args: b.args });
      }
    }
    return out;
  };
  const mainFrames = spans('SendBeginMainFrameToCommit').map((s) => s.ms);
  const reports = events.filter((e) => e.name === 'PipelineReporter' && e.ph === 'b' && e.pid === pid && e.args?.frame_reporter && inSpan(e.ts));
  const count = (f) => reports.filter((e) => f(e.args.frame_reporter)).length;
  const tasks = events
    .filter((e) => e.ph === 'X' && e.pid === pid && thread(e) === 'CrRendererMain' && e.name === 'ThreadControllerImpl::RunTask' && inSpan(e.ts))
    .map((e) => ({ ts: e.ts, ms: e.dur / 1000, cpu: (e.tdur ?? e.dur) / 1000 }));
  return {
    mainFrames,
    shown: count((f) => /PRESENTED/.test(f.state)),
    dropped: count((f) => f.state === 'STATE_DROPPED' && f.affects_smoothness),
    partial: count((f) => f.state === 'STATE_PRESENTED_PARTIAL' && f.affects_smoothness),
    tasks,
    spanMs: (end.ts - start.ts) / 1000,
  };
}

// Line numbers of the served files, for naming a script by file:line.
const lineCache = new Map();
function lineOf(root, url, pos) {
  if (!url || !(pos >= 0)) return null;
  let path;
  try {
    path = new URL(url).pathname;
  } catch {
    return null;
  }
  if (!lineCache.has(path)) {
    let text = null;
    try {
      text = readFileSync(join(root, decodeURIComponent(path)), 'utf8');
    } catch {}
    lineCache.set(path, text);
  }
  const text = lineCache.get(path);
  if (text == null) return null;
  let line = 1;
  for (let i = 0; i < pos && i < text.length; i++) if (text.charCodeAt(i) === 10) line++;
  return line;
}

/**
 * The scripts of the long animation frames that hold each long task, named
 * `invoker function file:line ms` (the heaviest first). `root` is the folder
 * the page's files are served from, to turn a script's place into a line.
 */
export function nameLongTasks(observed, root) {
  return observed.tasks
    .filter((t) => t.ms > LONG_MS)
    .map((t) => {
      const inside = observed.frames.filter((f) => f.at <= t.at + 1 && f.at + f.ms >= t.at + t.ms - 1);
      const scripts = inside
        .flatMap((f) => f.scripts)
        .filter((s) => s.at >= t.at - 1 && s.at <= t.at + t.ms + 1)
        .sort((a, b) => b.ms - a.ms)
        .slice(0, 3)
        .map((s) => {
          const file = s.url ? s.url.split('/').pop() : '';
          const line = lineOf(root, s.url, s.pos);
          const where = file ? ` ${file}${line ? ':' + line : ''}` : '';
          const forced = s.forced > 1 ? `, forced style/layout ${s.forced.toFixed(0)}` : '';
          return `${s.invoker}${s.fn ? ' ' + s.fn : ''}${where} ${s.ms.toFixed(0)} ms${forced}`;
        });
      return { at: t.at - observed.t0, ms: t.ms, scripts };
    });
}

/** Starts V8's sampling profiler on a CDP session (every `us` microseconds); `stop()` gives the profile. */
export async function startProfile(cdp, us = 200) {
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: us });
  await cdp.send('Profiler.start');
  return {
    async stop() {
      const { profile } = await cdp.send('Profiler.stop');
      await cdp.send('Profiler.disable');
      return profile;
    },
  };
}

/**
 * Where a span of a profile went (`from`, `to` in the trace's microseconds):
 * the functions that held the most samples, by their own time and with what
 * they called, named `function file:line`; engine work shows as (program)
 * and (garbage collector). ms each.
 */
export function profileSpan(profile, from, to, top = 6) {
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const name = (n) => {
    const f = n.callFrame;
    const file = f.url ? f.url.split('/').pop() : '';
    return `${f.functionName || '(anonymous)'}${file ? ` ${file}:${f.lineNumber + 1}` : ''}`;
  };
  const self = new Map();
  const total = new Map();
  let t = profile.startTime;
  for (let i = 0; i < profile.samples.length; i++) {
    t += profile.timeDeltas[i];
    const next = i + 1 < profile.timeDeltas.length ? profile.timeDeltas[i + 1] : 0;
    if (t < from || t > to) continue;
    const ms = next / 1000;
    let n = nodes.get(profile.samples[i]);
    const k = name(n);
    self.set(k, (self.get(k) ?? 0) + ms);
    const seen = new Set();
    while (n) {
      const kk = name(n);
      if (n.callFrame.url && !seen.has(kk)) {
        seen.add(kk);
        total.set(kk, (total.get(kk) ?? 0) + ms);
      }
      n = nodes.get(parent.get(n.id));
    }
  }
  const list = (m) => [...m].sort((a, b) => b[1] - a[1]).slice(0, top).map(([k, ms]) => `${k} ${ms.toFixed(1)}`);
  return { self: list(self), total: list(total) };
}

/**
 * What a main-thread task of a trace taken with `devtools.timeline` was made
 * of: its events' own thread time summed by name (style, layout, paint,
 * parsing, script...), the heaviest first, ms each.
 */
/**
 * Each event's own time (ms): its time less that of the events nested in it.
 * `list` is one thread's events sorted by start, the longer first on a tie.
 */
export function ownTimes(list, cpu) {
  const own = new Map();
  const open = [];
  for (const e of list) {
    while (open.length && open.at(-1).ts + open.at(-1).dur <= e.ts) open.pop();
    own.set(e, cpu(e));
    if (open.length) own.set(open.at(-1), own.get(open.at(-1)) - cpu(e));
    open.push(e);
  }
  return own;
}

export function taskParts(events, task, top = 6) {
  const inside = events
    .filter((e) => e.ph === 'X' && e.pid === task.pid && e.tid === task.tid && e !== task && e.ts >= task.ts && e.ts + e.dur <= task.ts + task.dur)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const own = ownTimes(inside, (e) => (e.tdur ?? e.dur) / 1000);
  const byName = new Map();
  for (const [e, ms] of own) byName.set(e.name, (byName.get(e.name) ?? 0) + ms);
  return [...byName].filter(([, ms]) => ms >= 1).sort((a, b) => b[1] - a[1]).slice(0, top).map(([n, ms]) => `${n} ${ms.toFixed(0)}`);
}

/**
 * The style passes and layouts a script forced inside a task of a trace taken
 * with `devtools.timeline` (those the trace gives a script's stack), the
 * longest first: `Layout 64 ms: usable fieldhold.js:82 < giveFocus fieldhold.js:137 < ...`.
 */
export function forcedIn(events, task, top = 6, depth = 4) {
  const frame = (f) => `${f.functionName || '(anonymous)'} ${(f.url || '').split('/').pop()}:${f.lineNumber ?? 0}`;
  return events
    .filter((e) => e.ph === 'X' && e.pid === task.pid && e.tid === task.tid && (e.name === 'Layout' || e.name === 'UpdateLayoutTree'))
    .filter((e) => e.ts >= task.ts && e.ts + e.dur <= task.ts + task.dur && e.args?.beginData?.stackTrace?.length)
    .sort((a, b) => b.dur - a.dur)
    .slice(0, top)
    .map((e) => `${e.name} ${((e.tdur ?? e.dur) / 1000).toFixed(0)} ms: ${e.args.beginData.stackTrace.slice(0, depth).map(frame).join(' < ')}`);
}
