// Many busy rooms on one stand-in process: each room a table of four with one
// player socket and three bots that think BOT_MS, the player answering its own
// turns after the same time and pinging once a second. For a growing number of
// rooms it prints the ping and move latency (p50, p99: a move's latency runs
// from the `act` to the first state that carries it), the stand-in's CPU and
// the states it sent (and its CPU time per state sent, the figure a busy
// machine disturbs least), then the most rooms held with p99 under 20 ms.
// First, in this process: the CPU work of one state and of a random draw.
//
//   node bench/standin-rooms.js [rooms,rooms,...]   (default 50,100,200,350,500)
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const BOT_MS = 150; // bots and the player think this long: a room makes about six moves a second
const WARM_MS = 3000;
const MEASURE_MS = 8000;
const GOAL_MS = 20;

// ── The load: one worker thread drives its share of the rooms ─────────────

async function clientWorker() {
  const { default: WebSocket } = await import('ws');
  const { botAction } = await import('../public/game/bot.js');
  const { port, codes } = workerData;
  let measuring = false;
  const pings = [];
  const moves = [];
  let states = 0;
  let bytes = 0;
  const socks = [];

  for (const code of codes) {
    const ws = new WebSocket(`ws://127.0.0.1:${port}/ws/${code}`);
    const r = { ws, sentAt: 0, sentTotal: -1, thinking: null, rematch: null, started: false };
    socks.push(r);
    ws.on('open', () => {
      ws.send(JSON.stringify({ t: 'hello', token: 'bench-' + code, name: 'Bench' }));
      ws.send(JSON.stringify({ t: 'size', n: 4 }));
      ws.send(JSON.stringify({ t: 'start' }));
    });
    ws.on('message', (data) => {
      const now = performance.now();
      const m = JSON.parse(data.toString());
      if (m.t === 'pong') {
        if (measuring) pings.push(now - m.at);
        return;
      }
      if (m.t === 'error') {
        if (r.sentAt) {
          if (measuring) moves.push(now - r.sentAt);
          r.sentAt = 0;
        }
        return;
      }
      if (m.t !== 'state') return;
      r.last = m; // the newest state, read when the think time is over
      if (measuring) {
        states++;
        bytes += data.length;
      }
      const g = m.game;
      if (!g) return;
      if (r.sentAt && g.logTotal > r.sentTotal) {
        if (measuring) moves.push(now - r.sentAt);
        r.sentAt = 0;
      }
      if (g.winner != null) {
        // the host plays again a moment after the results
        if (!r.rematch) r.rematch = setTimeout(() => {
          r.rematch = null;
          ws.send(JSON.stringify({ t: 'rematch' }));
        }, BOT_MS);
        return;
      }
      const mine = g.pending ? g.pending.me : g.turn === g.me;
      if (!mine || r.sentAt || r.thinking) return;
      r.thinking = setTimeout(() => {
        r.thinking = null;
        const v = r.last?.game;
        const a = v && botAction(v, 'tarn');
        if (!a) return;
        r.sentAt = performance.now();
        r.sentTotal = v.logTotal;
        ws.send(JSON.stringify({ t: 'act', a }));
      }, BOT_MS);
    });
    ws.on('error', () => {});
  }
  const pinger = setInterval(() => {
    for (const r of socks) if (r.ws.readyState === r.ws.OPEN) r.ws.send(JSON.stringify({ t: 'ping', at: performance.now() }));
  }, 1000);

  parentPort.on('message', (cmd) => {
    if (cmd === 'measure') measuring = true;
    if (cmd === 'stop') {
      measuring = false;
      clearInterval(pinger);
      for (const r of socks) {
        clearTimeout(r.thinking);
        clearTimeout(r.rematch);
        r.ws.terminate();
      }
      parentPort.postMessage({ pings, moves, states, bytes });
    }
  });
  parentPort.postMessage('ready');
}

// ── The work of one state, in this process ───────────────────────────────
// CPU time, which a busy machine disturbs far less than latency: the state a
// seat gets as the stand-in makes it, beside the whole-log view it made before.

const cpuNow = () => {
  const u = process.cpuUsage();
  return u.user + u.system;
};

/** CPU µs per call of `f`, the best of five runs of `n` calls. */
function cpuPer(f, n) {
  let best = Infinity;
  for (let run = 0; run < 5; run++) {
    const t0 = cpuNow();
    for (let i = 0; i < n; i++) f();
    best = Math.min(best, (cpuNow() - t0) / n);
  }
  return best;
}

async function workPerState() {
  const { newGame, act, view } = await import('../public/game/engine.js');
  const { botAction } = await import('../public/game/bot.js');
  const { gameFor, stateText, cryptoRandom, TAIL_MIN } = await import('../devserver/games.js');
  const { randomBytes } = await import('node:crypto');
  const names = ['Ann', 'Bo', 'Cy', 'Di', 'Ed', 'Flo'];
  const s = newGame({ names, seed: 7 });
  const room = { game: s, order: [0, 1, 2, 3, 4, 5], gameNo: 1 };
  const seats = names.map((name) => ({ name, bot: null, host: false, online: true, card: null }));
  const rest = { table: seats, seats, size: 6, seat: 0, host: false, solo: false, team: null, level: 'balanced', deck: null, deadline: Date.now(), span: 60000, match: null };
  const NEW = 3; // a move adds a few entries
  console.log(`one state for each of 6 seats, ${NEW} new log entries since the last (CPU µs per state, best of 5):`);
  console.log('log entries  whole-log view  tail view + shared entry texts');
  let r = 0.37;
  const marks = [100, 200, 300];
  for (let guard = 0; marks.length && s.winner == null && guard < 20000; guard++) {
    if (s.log.length >= marks[0]) {
      marks.shift();
      const total = s.log.length;
      const before = cpuPer(() => {
        for (let pid = 0; pid < 6; pid++) {
          const v = view(s, pid);
          v.log = v.log.slice(Math.max(0, Math.min(total - NEW, total - TAIL_MIN)));
          v.logTotal = total;
          JSON.stringify({ t: 'state', game: v, ...rest, seat: pid });
        }
      }, 300) / 6;
      const conns = [0, 1, 2, 3, 4, 5].map((seat) => ({ seat, gameNo: 1, sentTotal: 0 }));
      const after = cpuPer(() => {
        for (const c of conns) {
          c.sentTotal = total - NEW;
          stateText({ t: 'state', game: gameFor(room, c), ...rest, seat: c.seat });
        }
      }, 300) / 6;
      console.log(`${String(total).padStart(11)}  ${before.toFixed(1).padStart(14)}  ${after.toFixed(1).padStart(30)}`);
    }
    const p = s.pending ? s.pending.p : s.turn;
    const a = botAction(view(s, p), 'tarn', () => (r = (r * 9301 + 49297) % 233280 / 233280));
    if (!a || act(s, p, a)) act(s, p, s.pending ? { type: 'respond', use: false } : { type: 'end' });
  }
  const oneCall = () => {
    const b = randomBytes(8);
    return (b.readUInt32BE(0) * 2 ** 21 + (b.readUInt32BE(4) >>> 11)) / 2 ** 53;
  };
  const draw = (f) => cpuPer(() => {
    for (let i = 0; i < 1000; i++) f();
  }, 50) / 1000;
  const deal = (f) => cpuPer(() => newGame({ names: names.slice(0, 4), random: f }), 200);
  console.log(`a random draw: ${(draw(oneCall) * 1000).toFixed(0)} ns with one system call each, ${(draw(cryptoRandom) * 1000).toFixed(0)} ns from the pool`);
  console.log(`a new four-seat game (shuffles): ${deal(oneCall).toFixed(0)} µs with one system call a draw, ${deal(cryptoRandom).toFixed(0)} µs from the pool`);
  console.log('');
}

// ── The stand-in and the levels ───────────────────────────────────────────

function pct(xs, p) {
  if (!xs.length) return NaN;
  const s = Float64Array.from(xs).sort();
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
}

const cpuTicks = (pid) => {
  const f = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(f[11]) + Number(f[12]); // utime + stime
};
const TICK = 100; // clock ticks per second on Linux

async function level(port, child, n, workers) {
  const codes = Array.from({ length: n }, (_, i) => 'BN' + String(i).padStart(6, '0'));
  const share = Array.from({ length: workers }, (_, w) => codes.filter((_, i) => i % workers === w));
  const ws = share.filter((c) => c.length).map((c) => new Worker(fileURLToPath(import.meta.url), { workerData: { port, codes: c } }));
  await Promise.all(ws.map((w) => new Promise((r) => w.once('message', r))));
  await new Promise((r) => setTimeout(r, WARM_MS));
  const t0 = performance.now();
  const c0 = cpuTicks(child.pid);
  for (const w of ws) w.postMessage('measure');
  await new Promise((r) => setTimeout(r, MEASURE_MS));
  const results = await Promise.all(ws.map((w) => new Promise((r) => (w.once('message', r), w.postMessage('stop')))));
  const secs = (performance.now() - t0) / 1000;
  const cpu = (cpuTicks(child.pid) - c0) / TICK / secs;
  await Promise.all(ws.map((w) => w.terminate()));
  const pings = results.flatMap((r) => r.pings);
  const moves = results.flatMap((r) => r.moves);
  const states = results.reduce((a, r) => a + r.states, 0);
  const bytes = results.reduce((a, r) => a + r.bytes, 0);
  const all = pings.concat(moves);
  return {
    n, cpu, secs,
    ping: [pct(pings, 50), pct(pings, 99)],
    move: [pct(moves, 50), pct(moves, 99)],
    p99: pct(all, 99),
    movesPerSec: moves.length / secs,
    statesPerSec: states / secs,
    bytesPerState: states ? bytes / states : 0,
  };
}

async function main() {
  await workPerState();
  const levels = (process.argv[2] || '50,100,200,350,500').split(',').map(Number).filter((x) => x > 0);
  const workers = Math.max(1, Math.min(4, os.cpus().length - 2));
  const child = spawn(process.execPath, [
    path.join(REPO, 'devserver', 'main.js'), '--port', '0',
    '--bot-ms', String(BOT_MS), '--turn-ms', '5000', '--answer-ms', '3000', '--snipe-ms', '2000',
  ], { cwd: REPO, stdio: ['ignore', 'pipe', 'inherit'] });
  const port = await new Promise((resolve) => {
    let out = '';
    child.stdout.on('data', (b) => {
      out += b;
      const m = /127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve(Number(m[1]));
    });
  });
  const ctl = (name) =>
    fetch(`http://127.0.0.1:${port}/__ctl/${name}`, { method: 'POST', headers: { 'x-tarn-control': '1' }, body: '{}' });
  const f = (x) => (Number.isFinite(x) ? x.toFixed(1) : '-');
  console.log(`stand-in rooms: 4 seats, 1 player socket + 3 bots per room, think ${BOT_MS} ms, ${os.cpus().length} cpus, load ${os.loadavg()[0].toFixed(1)}, ${workers} client threads`);
  console.log('rooms  cpu%  µs/state  moves/s  states/s  B/state  ping p50/p99 ms  move p50/p99 ms  p99 ms');
  let held = 0;
  try {
    for (const n of levels) {
      await ctl('reset');
      const r = await level(port, child, n, workers);
      console.log(
        `${String(n).padStart(5)}  ${(r.cpu * 100).toFixed(0).padStart(4)}  ${((r.cpu / r.statesPerSec) * 1e6).toFixed(0).padStart(8)}  ${r.movesPerSec.toFixed(0).padStart(7)}  ${r.statesPerSec.toFixed(0).padStart(8)}  ` +
          `${r.bytesPerState.toFixed(0).padStart(7)}  ${(f(r.ping[0]) + ' / ' + f(r.ping[1])).padStart(15)}  ${(f(r.move[0]) + ' / ' + f(r.move[1])).padStart(15)}  ${f(r.p99).padStart(6)}`,
      );
      if (r.p99 < GOAL_MS) held = Math.max(held, n);
    }
  } finally {
    child.kill();
  }
  console.log(`rooms held at p99 under ${GOAL_MS} ms: ${held || 'none of the levels run'}`);
  const [load] = os.loadavg();
  if (load > os.cpus().length) {
    console.log(`(the machine's load is ${load.toFixed(0)} on ${os.cpus().length} cpus: latencies here are mostly waiting for a cpu; the µs/state column is the stand-in's own cost)`);
  }
}

if (isMainThread) await main();
else await clientWorker();
