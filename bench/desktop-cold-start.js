// Cold start of the desktop program to its drawn title screen (one frame
// after the first frame that shows the title's play button uncovered) against a bare
// GTK 3 + WebKitGTK 4.1 window that loads a trivial page from a custom
// scheme. Both run in the same Xvfb display, alternating, each start with
// fresh configuration, data, cache and runtime folders; both carry the same
// frame probe (LD_PRELOAD), which notes the moment of that frame. The files
// of both programs are in the page cache after one warm-up start of each.
// Prints both medians and their ratio, and the median moment of each phase of
// a start, the page's first frame and paint among them (the title should be
// in that first frame). RUNS=20 starts of each by default. KEEP_CACHE=1 keeps
// each program's cache folder from start to start (a later start of an installed program:
// the web view's shader and media caches are there), the rest still fresh.
//
// The title screen needs a server: a production build shows its offline
// notice here, so this runs a development build pointed at the local
// stand-in, which it starts on that build's port:
//   cmake -S desktop/shell -B build/desktop-dev -DTARN_DEV_STANDIN=127.0.0.1:PORT
//   cmake --build build/desktop-dev --target tarnwick bench_bare_window bench_frame_probe
//   BUILD=build/desktop-dev node bench/desktop-cold-start.js
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, chmodSync, rmSync, readFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const BUILD = path.resolve(REPO, process.env.BUILD || 'build/desktop-dev');
const PROGRAM = path.join(BUILD, 'tarnwick');
const BARE = path.join(BUILD, 'bench_bare_window');
const PROBE = path.join(BUILD, 'libbench_frame_probe.so');
const RUNS = Number(process.env.RUNS || 20);
const LIMIT_MS = 60_000;

for (const f of [PROGRAM, BARE, PROBE]) {
  if (!existsSync(f)) {
    console.log(`desktop-cold-start: skipped, no ${path.relative(REPO, f)} (run make desktop first)`);
    process.exit(0);
  }
}
const cache = existsSync(path.join(BUILD, 'CMakeCache.txt')) ? readFileSync(path.join(BUILD, 'CMakeCache.txt'), 'utf8') : '';
const standIn = /^TARN_DEV_STANDIN:STRING=127\.0\.0\.1:(\d+)$/m.exec(cache);
if (!standIn) {
  console.log(`desktop-cold-start: skipped, ${path.relative(REPO, BUILD)} is not a development build ` +
    'pointed at the local stand-in (-DTARN_DEV_STANDIN=127.0.0.1:PORT); see the top of this file');
  process.exit(0);
}
const PORT = Number(standIn[1]);
if (!process.env.DISPLAY && !process.env.TW_UNDER_XVFB) {
  const r = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24', process.execPath, fileURLToPath(import.meta.url)],
    { stdio: 'inherit', env: { ...process.env, TW_UNDER_XVFB: '1' } });
  process.exit(r.status ?? 1);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const nowMs = () => performance.timeOrigin + performance.now();

const msOf = (ns) => Number(BigInt(ns) / 1000n) / 1000;

function drawnAt(file) {
  try {
    const m = /^drawn (\d+)$/m.exec(readFileSync(file, 'utf8'));
    return m ? msOf(m[1]) : null;
  } catch {
    return null;
  }
}

// The phases the probe noted, in ms from the spawn: the first of each mark,
// and of the scheme's requests the first asked, the last answered before the
// drawn frame and how many were asked by then.
function phasesOf(file, t0) {
  const at = {};
  let requests = 0;
  let drawn = false;
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    const [what, ns] = line.split(' ');
    if (!ns) continue;
    if (what === 'page') {
      // The page's own view: its first animation frame and first paint, in ms since the epoch.
      const page = JSON.parse(line.slice(line.indexOf(' ', 5) + 1));
      if (page.frames?.length) {
        at.frame = page.frames[0] - t0;
        at.framesBefore = page.frames.length - 1; // frames drawn before the one showing the title
      }
      const fcp = page.paints?.find(([name]) => name === 'first-contentful-paint');
      if (fcp) at.fcp = fcp[1] - t0;
      continue;
    }
    if (drawn) continue;
    const t = msOf(ns) - t0;
    if (what === 'asked') requests++;
    if (what === 'answered') at.lastAnswer = t;
    if (what === 'asked' && at.firstAsk == null) at.firstAsk = t;
    if (at[what] == null && what !== 'answered' && what !== 'asked') at[what] = t;
    if (what === 'drawn') drawn = true;
  }
  at.requests = requests;
  return at;
}

// One start: milliseconds from spawning the program to its drawn frame.
const KEEP_CACHE = process.env.KEEP_CACHE === '1';
const kept = new Map();
const cacheOf = (bin) => {
  if (!kept.has(bin)) kept.set(bin, mkdtempSync(path.join(tmpdir(), 'tw-cache-')));
  return kept.get(bin);
};
process.on('exit', () => kept.forEach((dir) => rmSync(dir, { recursive: true, force: true })));

async function coldStart(bin) {
  const root = mkdtempSync(path.join(tmpdir(), 'tw-cold-'));
  for (const d of ['rt', 'cfg', 'data', 'cache', 'home']) mkdirSync(path.join(root, d));
  const cacheDir = KEEP_CACHE ? cacheOf(bin) : path.join(root, 'cache');
  chmodSync(path.join(root, 'rt'), 0o700);
  const out = path.join(root, 'probe.txt');
  const env = {
    ...process.env,
    XDG_RUNTIME_DIR: path.join(root, 'rt'), XDG_CONFIG_HOME: path.join(root, 'cfg'),
    XDG_DATA_HOME: path.join(root, 'data'), XDG_CACHE_HOME: cacheDir, HOME: path.join(root, 'home'),
    LD_PRELOAD: PROBE, TW_PROBE_OUT: out, TW_PROBE_SELECTOR: '.title .title-play',
  };
  const t0 = nowMs();
  // Its own process group, so the web view's helper processes go with it.
  const child = spawn(bin, [], { env, stdio: 'ignore', detached: true });
  const exited = new Promise((r) => child.once('exit', r));
  let ended = false;
  exited.then(() => { ended = true; });
  let t1 = null;
  while (t1 == null && !ended && nowMs() - t0 < LIMIT_MS) {
    await sleep(10);
    t1 = drawnAt(out);
  }
  // The page's own report follows the drawn frame's note.
  for (let i = 0; t1 != null && !ended && i < 100 && !/^page /m.test(readFileSync(out, 'utf8')); i++) await sleep(10);
  try { process.kill(-child.pid, 'SIGTERM'); } catch { /* already gone */ }
  const stop = setTimeout(() => { try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ } }, 5000);
  await exited;
  clearTimeout(stop);
  const phases = t1 == null ? null : phasesOf(out, t0);
  rmSync(root, { recursive: true, force: true });
  if (t1 == null) throw new Error(`${path.basename(bin)}: no drawn frame (${ended ? 'it exited' : 'time limit'})`);
  return { ms: t1 - t0, phases };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const range = (xs) => `${Math.min(...xs).toFixed(0)}–${Math.max(...xs).toFixed(0)} ms`;

async function listening(port) {
  for (let i = 0; i < 600; i++) {
    const up = await new Promise((resolve) => {
      const s = net.connect(port, '127.0.0.1', () => { s.destroy(); resolve(true); });
      s.once('error', () => resolve(false));
    });
    if (up) return;
    await sleep(100);
  }
  throw new Error(`the stand-in did not listen on ${port}`);
}

const server = spawn(process.execPath, [path.join(REPO, 'devserver/main.js'), '--port', String(PORT)], { stdio: 'ignore' });
process.on('exit', () => server.kill());
await listening(PORT);

await coldStart(PROGRAM);
await coldStart(BARE);
const program = [];
const bare = [];
const phases = { program: [], bare: [] };
for (let i = 0; i < RUNS; i++) {
  // Alternate which goes first, so neither always follows the other.
  const order = i % 2 === 0 ? ['program', 'bare'] : ['bare', 'program'];
  for (const which of order) {
    const r = await coldStart(which === 'program' ? PROGRAM : BARE);
    (which === 'program' ? program : bare).push(r.ms);
    phases[which].push(r.phases);
  }
  console.error(`start ${i + 1}/${RUNS}: Tarn Wick ${program[i].toFixed(0)} ms, bare ${bare[i].toFixed(0)} ms`);
}
const pairs = program.map((p, i) => p / bare[i]);
console.log(`cold start to the drawn title screen, ${RUNS} starts of each, alternating, one Xvfb display` +
  (KEEP_CACHE ? ', each program keeping its cache folder' : ', fresh folders each start'));
console.log(`  Tarn Wick           median ${median(program).toFixed(1)} ms  (${range(program)})`);
console.log(`  bare WebKitGTK view median ${median(bare).toFixed(1)} ms  (${range(bare)})`);
console.log(`  ratio of the medians ${(median(program) / median(bare)).toFixed(3)}; ` +
  `median of the paired ratios ${median(pairs).toFixed(3)} (goal: at most 1.3)`);

// Where the time goes: the median moment of each phase, from the spawn.
const PHASES = [
  ['start', 'process running (probe loaded)'],
  ['load_uri', 'first page load asked for'],
  ['firstAsk', 'first request reaches the scheme'],
  ['committed', 'load committed'],
  ['doc', "page's first script runs"],
  ['dcl', 'DOMContentLoaded'],
  ['lastAnswer', 'last request answered before the title'],
  ['load', 'load event'],
  ['frame', "page's first animation frame"],
  ['fcp', 'first contentful paint'],
  ['present', 'title in the page'],
  ['drawn', 'title drawn'],
];
const at = (which, key) => {
  const xs = phases[which].map((p) => p[key]).filter((x) => x != null);
  return xs.length ? median(xs) : null;
};
const cell = (v) => (v == null ? '—' : `${v.toFixed(0)} ms`).padStart(9);
console.log('\nmedian moment of each phase, ms from the spawn    Tarn Wick      bare');
for (const [key, label] of PHASES) console.log(`  ${label.padEnd(44)} ${cell(at('program', key))} ${cell(at('bare', key))}`);
console.log(`  ${'animation frames before the title shows'.padEnd(44)} ${String(at('program', 'framesBefore')).padStart(9)} ${String(at('bare', 'framesBefore')).padStart(9)}`);
console.log(`  ${'requests asked before the title'.padEnd(44)} ${String(at('program', 'requests')).padStart(9)} ${String(at('bare', 'requests')).padStart(9)}`);
server.kill();
