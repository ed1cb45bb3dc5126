// How far the page falls behind the game it shows. A real-time game is fair
// only while what a player sees is the game as it stands: the server's clocks
// run from the moment it sends a state, whatever effects the page still plays.
//
// Cases, each on a fresh page against the stand-in:
// - `game`: a six-seat bots game (bots thinking 900 ms, as the stand-in's
//   default), the page playing its own seat as a quick player would (a bot's
//   choice 300 ms after its controls are live). Profiles: a phone (390x844,
//   touch, 4x CPU through CDP, 150 ms and 1.6 Mbps each way) and a 1280x800
//   desktop unthrottled, at the effects levels performance, potato and off.
//   For every state: from its arrival on the socket to its being drawn; for
//   this player's turns and prompts: from arrival to the controls being live
//   (Draw / End turn on the player's own turn, the answer's buttons);
//   p50, p95 and max. `behind`: the longest a state waited before the page
//   reached it (its batch began or it was drawn).
// - `batches`: four batches of 29 entries (each under the catch-up cut of 30)
//   pushed 1 s apart on a silent line: how far behind the newest state the
//   page falls, and when the last is drawn.
// - `burst`: 400 one-entry states pushed as fast as the control API takes them
//   (a phone tab coming back, a server in a hurry): the longest main-thread
//   task, and how long after the last arrival the page shows it.
//
// Nothing is added to the page's own work but a socket listener that notes
// each frame's arrival, an observer of #app noting when the applied state
// changes, and the in-page player. Long tasks come from the browser's own
// Long Tasks and Long Animation Frame reports. The load average is printed:
// on a busy machine every figure stretches. `--base DIR` runs another
// checkout's stand-in and client (e.g. a `git worktree` of the code before)
// case by case beside this one, under the same load.
//
//   node bench/lag.js [--only game,batches,burst] [--profiles phone-performance,desktop-performance,phone-potato,phone-off]
//                     [--turns N (own turns a game case plays, default 6)] [--base DIR] [--slow MS] [--profile]
import { spawn } from 'node:child_process';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../tools/chromium.js';
import { startProfile, profileSpan } from './page-cost.js';
import { playBots } from '../test/browser/choreography-batches.js';
import { room as roomState } from '../test/browser/drawn-room.js';
import { view } from '../public/game/engine.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const option = (name) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : null;
};
const ONLY = (option('--only') ?? 'game,batches,burst').split(',');
const PROFILES = (option('--profiles') ?? 'phone-performance,desktop-performance,phone-potato,phone-off').split(',');
const TURNS = Math.max(1, Number(option('--turns')) || 6);
const BASE = option('--base');
// `--slow MS` lists each state drawn later than that after its arrival
const SLOW = Number(option('--slow')) || 0;
// `--profile`: the burst's tasks over 100 ms of CPU, named by the functions they ran
const PROFILE = process.argv.includes('--profile');
const TAIL = 60; // a state carries at least this many of the last log entries, as the stand-in sends

const PHONE = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true };
const DESKTOP = { viewport: { width: 1280, height: 800 } };
// 150 ms each way and 1.6 Mbps, as a phone on a middling line
const SLOW_LINE = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 };

const load = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');

// ── The stand-ins ──────────────────────────────────────────────────────────

/** Starts `dir`'s stand-in on a free port; its origin and a control caller. */
function standIn(dir, label) {
  const child = spawn(process.execPath, [path.join(dir, 'devserver', 'main.js'), '--port', '0'], { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  child.stderr.on('data', (b) => (err += b));
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${label}: the stand-in did not start: ${err}`)), 120_000);
    child.stdout.on('data', (b) => {
      out += b;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (!m) return;
      clearTimeout(timer);
      const origin = `http://127.0.0.1:${m[1]}`;
      const ctl = (name, body) =>
        new Promise((ok, fail) => {
          const payload = body === undefined ? null : JSON.stringify(body);
          const headers = { 'x-tarn-control': '1', ...(payload ? { 'content-type': 'application/json', 'content-length': Buffer.byteLength(payload) } : {}) };
          const req = http.request(`${origin}/__ctl/${name}`, { method: payload ? 'POST' : 'GET', headers, agent }, (res) => {
            let text = '';
            res.setEncoding('utf8');
            res.on('data', (c) => (text += c));
            res.on('end', () => (res.statusCode < 300 ? ok(JSON.parse(text || '{}')) : fail(new Error(`control ${name}: ${res.statusCode} ${text}`))));
          });
          req.on('error', fail);
          req.end(payload ?? undefined);
        });
      resolve({ label, origin, ctl, stop: () => (agent.destroy(), child.kill('SIGTERM')) });
    });
    child.once('exit', (code) => reject(new Error(`${label}: the stand-in exited with ${code}: ${err}`)));
  });
}

// ── The page ───────────────────────────────────────────────────────────────

// Before the page's own scripts: each room frame's arrival (the frame kept as
// it came, read after the run), and the browser's reports of long tasks and
// long animation frames.
function recorder() {
  const lag = (window.__lag = { arrivals: [], marks: [], tasks: [], frames: [] });
  const Real = window.WebSocket;
  function Noted(url, protocols) {
    const ws = protocols === undefined ? new Real(url) : new Real(url, protocols);
    if (/\/ws\//.test(String(url))) ws.addEventListener('message', (ev) => lag.arrivals.push([performance.now(), ev.data]));
    return ws;
  }
  Noted.prototype = Real.prototype;
  Object.assign(Noted, { CONNECTING: 0, OPEN: 1, CLOSING: 2, CLOSED: 3 });
  window.WebSocket = /** @type {any} */ (Noted);
  try {
    new PerformanceObserver((l) => l.getEntries().forEach((e) => lag.tasks.push([e.startTime, e.duration]))).observe({ type: 'longtask', buffered: true });
  } catch {}
  try {
    new PerformanceObserver((l) => l.getEntries().forEach((e) => lag.frames.push([e.startTime, e.duration, /** @type {any} */ (e).blockingDuration ?? 0])))
      .observe({ type: 'long-animation-frame', buffered: true });
  } catch {}
}

// In the page, once it runs: an observer of #app that notes each change of the
// applied state (S.seen) and of whether this player's controls are live, and,
// with `play`, a player who acts 300 ms after they are.
function watcher({ play }) {
  const lag = window.__lag;
  const q = (s) => document.querySelector(s);
  const open = () => q('#app .table:not(.sending):not(.down)') != null;
  const turnLive = () => open() && q('#app .mine.on') != null && q('#app .actions [data-act="draw"]:not([disabled]), #app .actions [data-act="end"]:not([disabled])') != null;
  // an answer asked for: the prompt (its buttons, or the line saying none can answer), a pick or a shed
  const askLive = () => open() && q('#app .sheet.prompt, #app .sheet.wide [data-act="pick"], #app .shed [data-act="shed"]') != null;
  let last = '';
  let acted = null;
  let mods = null;
  const note = () => {
    const seen = window.__tarn?.seen ?? null;
    const turn = turnLive();
    const ask = askLive();
    const key = `${seen}|${turn}|${ask}`;
    if (key !== last) {
      last = key;
      lag.marks.push([performance.now(), seen, turn, ask]);
    }
    if (play && mods && (turn || ask)) {
      const g = window.__tarn.msg?.game;
      const k = `${g?.logTotal}|${JSON.stringify(g?.pending ?? null)}`;
      if (g && g.winner == null && window.__tarn.sent === false && acted !== k) {
        acted = k;
        setTimeout(() => {
          if (window.__tarn.msg?.game !== g || window.__tarn.sent !== false) return void (acted = null);
          const a = mods.botAction(g, 'tarn');
          if (a) mods.act(a);
        }, 300);
      }
    }
  };
  new MutationObserver(note).observe(document.getElementById('app'), { subtree: true, childList: true, attributes: true, characterData: true });
  // a state whose drawing changed nothing in #app is noted on this beat
  setInterval(note, 100);
  if (play) Promise.all([import('/client/moves.js'), import('/game/bot.js')]).then(([m, b]) => (mods = { act: m.act, botAction: b.botAction }));
  note();
}

/**
 * A fresh page of `server` in profile `prof` (`phone-…` or `desktop-…`, then
 * the effects level), at `path`. A phone has the slow line unless `line` is
 * false (a burst is the line's own speed, not the phone's).
 */
async function openPage(browser, server, prof, pagePath, { line = true } = {}) {
  const [kind, level] = prof.split('-');
  const phone = kind === 'phone';
  const context = await browser.newContext({ ...(phone ? PHONE : DESKTOP), serviceWorkers: 'block' });
  context.setDefaultTimeout(600_000);
  await context.addInitScript(recorder);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(server.origin + '/__ctl/blank');
  await page.evaluate((level) => {
    localStorage.clear();
    localStorage.setItem('tw.name', 'Pat');
    localStorage.setItem('tw.fxLevel', level);
  }, level);
  const cdp = await context.newCDPSession(page);
  if (phone && line) {
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', SLOW_LINE);
  }
  await page.goto(server.origin + pagePath);
  await page.waitForFunction(() => document.getElementById('tut') !== null && window.__tarn != null);
  // the room's part (the table, its effects) comes with entering the room, as for a player
  await page.waitForFunction(() => window.__tarn.ws?.readyState === 1, null, { timeout: 600_000 });
  if (phone) await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  return { page, context, errors, cdp };
}

/**
 * Starts a trace of the browser's top-level tasks alone (no event of the
 * page's own work is written); `stop()` gives the page's main-thread tasks,
 * each with its wall time and its thread's CPU time (ms).
 */
async function traceTasks(cdp) {
  const events = [];
  cdp.on('Tracing.dataCollected', (d) => {
    for (const e of d.value) events.push(e);
  });
  const done = new Promise((res) => cdp.once('Tracing.tracingComplete', res));
  // a buffer large enough for a minute of a loaded page's tasks: when it fills, what
  // comes after (the threads' names among it) is lost
  await cdp.send('Tracing.start', {
    transferMode: 'ReportEvents',
    traceConfig: { recordMode: 'recordAsMuchAsPossible', traceBufferSizeInKb: 400_000, includedCategories: ['toplevel', '__metadata'] },
  });
  return async () => {
    await cdp.send('Tracing.end');
    await done;
    const names = new Map(events.filter((e) => e.name === 'thread_name').map((e) => [`${e.pid}:${e.tid}`, e.args.name]));
    const mains = new Set([...names].filter(([, v]) => v === 'CrRendererMain').map(([k]) => k));
    // a task's outermost event: chromium's name for it has changed over versions
    const task = (e) => e.ph === 'X' && (e.name === 'ThreadControllerImpl::RunTask' || e.name === 'RunTask');
    const busy = new Map();
    for (const e of events) if (task(e) && mains.has(`${e.pid}:${e.tid}`)) busy.set(`${e.pid}:${e.tid}`, (busy.get(`${e.pid}:${e.tid}`) ?? 0) + e.dur);
    // the page's renderer: the busiest one
    const main = [...busy].sort((a, b) => b[1] - a[1])[0]?.[0];
    if (!main) console.log(`  (the trace named no renderer's main thread: ${events.length} events, threads ${[...new Set(names.values())].join(', ')})`);
    return events
      .filter((e) => task(e) && `${e.pid}:${e.tid}` === main)
      .map((e) => ({ ts: e.ts, wall: e.dur / 1000, cpu: (e.tdur ?? e.dur) / 1000 }));
  };
}

const read = (page) => page.evaluate(() => ({ arrivals: __lag.arrivals.slice(), marks: __lag.marks.slice(), tasks: __lag.tasks.slice(), frames: __lag.frames.slice() }));

// ── Figures ────────────────────────────────────────────────────────────────

const pct = (xs, p) => {
  if (!xs.length) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)];
};
const s1 = (ms) => (Number.isFinite(ms) ? (ms / 1000).toFixed(2) + ' s' : '–');
const spread = (xs) => `p50 ${s1(pct(xs, 50))}  p95 ${s1(pct(xs, 95))}  max ${s1(Math.max(...xs))}  (${xs.length})`;

/**
 * Each room state that arrived, with when it was drawn (the first note of the
 * applied state reaching its log total), when the page reached it (its batch
 * began: the state before it drawn, or its arrival), and for one that asks
 * this player to act, when the controls were live.
 */
function timeline({ arrivals, marks }) {
  const states = [];
  let prevTotal = null;
  for (const [at, text] of arrivals) {
    let m;
    try {
      m = JSON.parse(text);
    } catch {
      continue;
    }
    if (m?.t !== 'state' || !m.game || !Number.isInteger(m.game.logTotal)) continue;
    const g = m.game;
    const k = prevTotal == null || g.logTotal < prevTotal ? null : g.logTotal - prevTotal;
    const fresh = k == null ? [] : g.log.slice(Math.max(0, g.log.length - k));
    const turn = g.winner == null && !g.pending && g.turn === g.me && (k == null || fresh.some((e) => e.k === 'turn' && e.p === g.me));
    const ask = g.winner == null && Boolean(g.pending?.me);
    // a new game in the room: the last game's totals stand on the page until it applies
    states.push({ at, total: g.logTotal, below: prevTotal != null && g.logTotal < prevTotal ? prevTotal : Infinity, turn, ask, kinds: fresh.map((e) => e.k) });
    prevTotal = g.logTotal;
  }
  const at = (s) => (seen) => seen != null && seen >= s.total && seen < s.below;
  for (const [i, s] of states.entries()) {
    const drawn = marks.find(([t, seen]) => t >= s.at && at(s)(seen));
    s.drawn = drawn ? drawn[0] : null;
    if (s.turn || s.ask) {
      // live: the controls this state asks for, drawn at it or later; a state overtaken by
      // the next (the answer given by the bot meanwhile) before it showed is counted apart
      const next = states[i + 1];
      const live = marks.find(([t, seen, turn, ask]) => t >= s.at && at(s)(seen) && (s.turn ? turn : ask));
      const passed = next ? marks.find(([t, seen]) => t >= s.at && at(next)(seen)) : null;
      s.live = live && (!passed || live[0] <= passed[0]) ? live[0] : null;
      s.overtaken = s.live == null && passed != null;
    }
  }
  let reach = null;
  for (const s of states) {
    // reached: the batch before it over (drawn), or at its arrival when nothing played
    s.reached = reach == null ? s.at : Math.max(s.at, reach);
    reach = s.drawn;
  }
  return states;
}

function taskFigures({ tasks, frames }, from = -Infinity, to = Infinity) {
  const inside = (t) => t[0] >= from && t[0] <= to;
  const long = tasks.filter(inside).map((t) => t[1]);
  const laf = frames.filter(inside);
  return {
    longest: long.length ? Math.max(...long) : 0,
    over50: long.filter((d) => d > 50).length,
    over200: long.filter((d) => d > 200).length,
    loaf: laf.length ? Math.max(...laf.map((f) => f[1])) : 0,
    blocking: laf.length ? Math.max(...laf.map((f) => f[2])) : 0,
  };
}

const taskLine = (t) =>
  `longest task ${t.longest.toFixed(0)} ms (${t.over50} over 50 ms, ${t.over200} over 200 ms); longest animation frame ${t.loaf.toFixed(0)} ms, blocking ${t.blocking.toFixed(0)} ms`;

// ── Cases ──────────────────────────────────────────────────────────────────

/** One six-seat bots game on a fresh page until the player's seat is out, the game ends or `turns` own turns were live. */
async function oneGame(browser, server, prof, turns) {
  const code = 'LAG' + String(Math.floor(Math.random() * 1e5)).padStart(5, '0');
  const { page, context, errors } = await openPage(browser, server, prof, '/?room=' + code);
  try {
    await page.evaluate(watcher, { play: true });
    await page.evaluate(async () => {
      const { send } = await import('/client/protocol.js');
      send({ t: 'size', n: 6 });
      send({ t: 'start' });
    });
    // own turns counted from the page's notes, read once a second
    await page.waitForFunction(
      ({ turns }) => {
        const g = window.__tarn.msg?.game;
        const mine = window.__lag.marks.filter((m, i, a) => m[2] && !a[i - 1]?.[2]).length;
        return g?.winner != null || g?.players?.[g.me]?.out || mine >= turns;
      },
      { turns },
      { timeout: 1_200_000, polling: 1000 },
    );
    const stats = await page.evaluate(() => ({ ...window.__tarn.stats }));
    return { states: timeline(await read(page)), raw: await read(page), errors, stats };
  } finally {
    await context.close();
  }
}

async function gameCase(browser, server, prof) {
  await server.ctl('reset', {});
  const t0 = Date.now();
  // games follow one another (a player knocked out plays no more turns) until enough own turns were seen
  const games = [];
  let own = 0;
  while (own < TURNS && games.length < 6) {
    const game = await oneGame(browser, server, prof, TURNS - own);
    games.push(game);
    own += game.states.filter((s) => s.turn && s.live != null).length;
  }
  const secs = (Date.now() - t0) / 1000;
  const states = games.flatMap((g) => g.states);
  const errors = games.flatMap((g) => g.errors);
  const raw = { tasks: games.flatMap((g) => g.raw.tasks), frames: games.flatMap((g) => g.raw.frames) };
  const stats = games.map((g) => g.stats).reduce((a, b) => Object.fromEntries(Object.keys(b).map((k) => [k, (a[k] ?? 0) + b[k]])), {});
  const drawn = states.filter((s) => s.drawn != null).map((s) => s.drawn - s.at);
  const turns = states.filter((s) => s.turn && s.live != null).map((s) => s.live - s.at);
  const asks = states.filter((s) => s.ask && s.live != null).map((s) => s.live - s.at);
  const behind = Math.max(0, ...states.map((s) => s.reached - s.at));
  const overtaken = states.filter((s) => s.overtaken).length;
  return [
    `  ${states.length} states in ${games.length} game(s), ${secs.toFixed(0)} s${errors.length ? `, page errors: ${errors.join('; ')}` : ''}`,
    `  batches played ${stats.played}, applied without effects ${stats.skipped}${stats.cut != null ? `, cut short ${stats.cut}` : ''}`,
    `  arrival → drawn:            ${spread(drawn)}`,
    `  own turn → controls live:   ${spread(turns)}`,
    `  prompt → answer live:       ${spread(asks)}${overtaken ? `  (${overtaken} answered for the player before they showed)` : ''}`,
    `  behind (longest wait before the page reached a state): ${s1(behind)}`,
    `  ${taskLine(taskFigures(raw))}`,
    ...(SLOW ? states.filter((s) => s.drawn == null || s.drawn - s.at > SLOW).map((s) => `    slow: total ${s.total}${s.turn ? ' (turn)' : ''}${s.ask ? ' (asks)' : ''}, ${s.drawn == null ? 'not drawn before the page closed' : `drawn ${s1(s.drawn - s.at)}`}, reached ${s1(s.reached - s.at)} after it arrived [${s.kinds.join(' ')}]`) : []),
  ];
}

/** The seat-0 room states of a six-seat bots game after each move, with its whole log. */
function gameStates(seed) {
  const snaps = [];
  let full = null;
  playBots(6, seed, (s) => {
    snaps.push({ total: s.log.length, m: roomState(s, 0) });
    full = view(s, 0).log;
  });
  const state = (snap, total) => {
    const m = structuredClone(snap.m);
    m.game.logTotal = total;
    m.game.log = full.slice(Math.max(0, total - TAIL), total);
    return m;
  };
  return { snaps, full, state };
}

/** A silent room with the page in it, showing `first`. */
async function silentRoom(browser, server, prof, first, opts) {
  await server.ctl('reset', {});
  await server.ctl('silent', { on: true, pongs: true });
  const code = 'QUE' + String(Math.floor(Math.random() * 1e5)).padStart(5, '0');
  const opened = await openPage(browser, server, prof, '/?room=' + code, opts);
  await server.ctl('push', { room: code, msg: first });
  await opened.page.waitForFunction((n) => window.__tarn.seen === n && document.querySelector('#app .table') != null, first.game.logTotal);
  await opened.page.evaluate(watcher, { play: false });
  return { ...opened, code };
}

async function batchesCase(browser, server, prof) {
  const { snaps, state } = gameStates(7);
  // four batches of at most 29 entries each, from a point of the game
  const picks = [snaps.find((s) => s.total >= 40)];
  while (picks.length < 5) {
    const from = picks.at(-1).total;
    const next = snaps.filter((s) => s.total > from && s.total <= from + 29).at(-1);
    if (!next) throw new Error('no batch of up to 29 entries at ' + from);
    picks.push(next);
  }
  const msgs = picks.map((s) => state(s, s.total));
  const { page, context, errors, code } = await silentRoom(browser, server, prof, msgs[0]);
  for (const [i, msg] of msgs.slice(1).entries()) {
    if (i) await new Promise((r) => setTimeout(r, 1000)); // 1 s apart, as the case says
    await server.ctl('push', { room: code, msg });
  }
  const last = msgs.at(-1).game.logTotal;
  await page.waitForFunction((n) => window.__tarn.seen === n, last, { timeout: 600_000, polling: 200 });
  await page.waitForFunction(() => new Promise((r) => setTimeout(() => r(true), 1000)));
  const raw = await read(page);
  await context.close();
  await server.ctl('silent', { on: false });
  const states = timeline(raw).slice(1);
  const behind = Math.max(0, ...states.map((s) => s.reached - s.at));
  const end = states.at(-1);
  return [
    `  batches of ${msgs.slice(1).map((m, i) => m.game.logTotal - msgs[i].game.logTotal).join(', ')} entries${errors.length ? `, page errors: ${errors.join('; ')}` : ''}`,
    `  arrival → drawn, each: ${states.map((s) => s1(s.drawn - s.at)).join(', ')}`,
    `  reached (its batch begun) after arrival, each: ${states.map((s) => s1(s.reached - s.at)).join(', ')}; the longest wait ${s1(behind)}`,
    `  behind the newest state at most ${s1(Math.max(behind, ...states.map((s) => s.drawn - s.at)))}; the last drawn ${s1(end.drawn - end.at)} after it arrived (its own batch played out)`,
    `  ${taskLine(taskFigures(raw))}`,
  ];
}

async function burstCase(browser, server, prof) {
  const { snaps, state } = gameStates(19); // a long game: 447 entries
  const start = snaps.find((s) => s.total >= 40);
  const msgs = [state(start, start.total)];
  for (let total = start.total + 1; msgs.length <= 400; total++) {
    const snap = snaps.find((s) => s.total >= total);
    if (!snap) throw new Error('the game is too short for 400 states');
    msgs.push(state(snap, total));
  }
  // the frames come at the line's own speed: the phone's CPU without its slow line
  const { page, context, errors, code, cdp } = await silentRoom(browser, server, prof, msgs[0], { line: false });
  const stop = await traceTasks(cdp);
  const profiler = PROFILE ? await startProfile(cdp) : null;
  let tasks = [];
  let profile = null;
  const t0 = Date.now();
  let span = 0;
  try {
    for (const msg of msgs.slice(1)) await server.ctl('push', { room: code, msg });
    span = Date.now() - t0;
    const last = msgs.at(-1).game.logTotal;
    await page.waitForFunction((n) => window.__tarn.seen === n, last, { timeout: 300_000, polling: 200 });
    await page.waitForFunction(() => new Promise((r) => setTimeout(() => r(true), 1000)));
  } finally {
    profile = await profiler?.stop();
    tasks = await stop();
  }
  const named = profile
    ? tasks
        .filter((t) => t.cpu > 100)
        .flatMap((t) => {
          const { self, total } = profileSpan(profile, t.ts, t.ts + t.wall * 1000, 8);
          return [`    task of ${t.cpu.toFixed(0)} ms CPU: own ${self.join(', ')}`, `      with callees ${total.join(', ')}`];
        })
    : [];
  const raw = await read(page);
  await context.close();
  await server.ctl('silent', { on: false });
  const states = timeline(raw).slice(1);
  const first = states[0].at;
  const end = states.at(-1);
  const behind = Math.max(0, ...states.map((s) => s.reached - s.at));
  const cpu = Math.max(0, ...tasks.map((t) => t.cpu));
  const wall = Math.max(0, ...tasks.map((t) => t.wall));
  return [
    `  400 one-entry states pushed in ${(span / 1000).toFixed(2)} s, the page received them in ${s1(end.at - first)}${errors.length ? `; page errors: ${errors.join('; ')}` : ''}`,
    `  the last drawn ${s1(end.drawn - end.at)} after it arrived; behind at most ${s1(behind)}`,
    `  ${taskLine(taskFigures(raw, first - 1, end.drawn + 1000))}`,
    tasks.length
      ? `  traced: longest task ${wall.toFixed(0)} ms; the most CPU time one task took ${cpu.toFixed(0)} ms (a loaded machine stretches the first, not the second)`
      : '  traced: no task read from the trace',
    ...named,
  ];
}

// ── Run ────────────────────────────────────────────────────────────────────

async function main() {
  const servers = [await standIn(REPO, 'this code')];
  if (BASE) servers.unshift(await standIn(path.resolve(BASE), 'base'));
  const browser = await launchChromium();
  console.log(`bench/lag.js: ${os.cpus().length} cores, load average ${load()} at the start`);
  const cases = [];
  if (ONLY.includes('game')) for (const prof of PROFILES) cases.push([`game, ${prof}, ${TURNS} own turns`, (s) => gameCase(browser, s, prof)]);
  if (ONLY.includes('batches')) cases.push(['four batches of 29 entries, 1 s apart, phone-performance', (s) => batchesCase(browser, s, 'phone-performance')]);
  if (ONLY.includes('burst')) {
    for (const prof of ['phone-performance', 'desktop-performance']) cases.push([`burst of 400 one-entry states, ${prof}`, (s) => burstCase(browser, s, prof)]);
  }
  try {
    for (const [name, run] of cases) {
      for (const server of servers) {
        console.log(`${name} [${server.label}], load average ${load()}`);
        try {
          for (const line of await run(server)) console.log(line);
        } catch (e) {
          console.log(`  failed: ${e.message}`);
        }
      }
    }
  } finally {
    await browser.close();
    for (const s of servers) s.stop();
  }
  console.log(`load average ${load()} at the end`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
