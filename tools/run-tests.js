#!/usr/bin/env node
// Runs the node test files side by side, each in its own `node --test`
// process, as many at once as the machine has cores (`--jobs N` or TEST_JOBS
// to choose). The files that took longest last time start first, so a long
// file never starts last. Prints a line per file as it ends, the whole output
// of each file that failed, the totals, and the slowest files with their
// times; exits 1 when any file failed.
//
// With `--cpu`, each file also gets its CPU seconds (user + system of the
// file's process and every process below it: its browsers, stand-ins),
// which a shared machine changes far less than the wall time; the totals and
// the files that cost most follow, and build/test-cpu.json keeps them.
//
//   node tools/run-tests.js [--jobs N] [--times FILE] [--cpu] [file ...]
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync, mkdirSync, statSync, readdirSync, mkdtempSync, rmSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const argv = process.argv.slice(2);
let jobs = Number(process.env.TEST_JOBS) || availableParallelism();
let timesFile = 'build/test-times.json';
let cpuFile = null;
const files = [];
for (let i = 0; i < argv.length; i++) {
  if (argv[i] === '--jobs') jobs = Number(argv[++i]);
  else if (argv[i] === '--times') timesFile = argv[++i];
  else if (argv[i] === '--cpu') cpuFile = 'build/test-cpu.json';
  else files.push(argv[i]);
}
// A guard against a file that hangs, never a measure of speed: single tests
// carry no time limits, so a busy machine only makes them slower.
const FILE_LIMIT_MIN = Number(process.env.TEST_FILE_LIMIT_MIN) || 60;
if (!Number.isInteger(jobs) || jobs < 1) {
  console.error('run-tests: --jobs takes a whole number of at least 1');
  process.exit(2);
}
if (!files.length) files.push(...findTests('test'));

/** Every `*.test.js` under `dir`, sorted. */
function findTests(dir) {
  const out = [];
  for (const e of readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) out.push(...findTests(p));
    else if (e.name.endsWith('.test.js')) out.push(p);
  }
  return out.sort();
}

// The times of this tree's last run, else those kept with the tests (a fresh
// clone), so a long file never starts last.
const KEPT_TIMES = 'test/times.json';
let last = {};
for (const f of [timesFile, KEPT_TIMES]) {
  try {
    last = JSON.parse(readFileSync(f, 'utf8'));
    break;
  } catch {
    // not there: the next, else the guess below orders the files
  }
}
// Without an earlier time, a page test is taken to be long and a node test short.
const guess = (f) => last[f] ?? (/browser/.test(f) ? 60 : 5) + statSync(f).size / 1e4;
const queue = [...files].sort((a, b) => guess(b) - guess(a));

// A file that judges what others of the run leave behind starts once they
// have all started: it then waits for them instead of doing their work again.
// Each child is told the run's files (TEST_RUN_FILES, one a line).
const STARTS_AFTER = {
  'test/browser/style-selectors.test.js': (f) => f.startsWith('test/browser/style-selectors-'),
};
const named = (f) => path.relative(process.cwd(), path.resolve(f));
const runFiles = files.map(named);

/** The next file to start: the longest whose files to wait on have all started. */
function next() {
  const i = queue.findIndex((f) => {
    const after = STARTS_AFTER[named(f)];
    return !after || !queue.some((g) => g !== f && after(named(g)));
  });
  return i < 0 ? undefined : queue.splice(i, 1)[0];
}

const COUNTS = ['tests', 'pass', 'fail', 'cancelled', 'skipped', 'todo'];
const total = Object.fromEntries(COUNTS.map((k) => [k, 0]));
const results = [];
const started = Date.now();

// Each file runs in a process group of its own: a stop of this runner ends them all.
const live = new Set();
for (const sig of ['SIGINT', 'SIGTERM']) {
  process.on(sig, () => {
    for (const pid of live) {
      try {
        process.kill(-pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }
    process.exit(130);
  });
}

// The reaper counts every process below the file's, the browsers' renderers
// too (which GNU time misses), and writes to a file: the output stays as it is.
const REAPER = fileURLToPath(new URL('./cpu-reaper.py', import.meta.url));
const cpuDir = cpuFile ? mkdtempSync(path.join(tmpdir(), 'test-cpu-')) : null;
let cpuSeq = 0;

/** The user + system seconds the reaper wrote to `file`, or null. */
function readCpu(file) {
  try {
    const m = /^([\d.]+) ([\d.]+)$/m.exec(readFileSync(file, 'utf8'));
    return m ? Number(m[1]) + Number(m[2]) : null;
  } catch {
    return null;
  }
}

/** Runs one file; resolves with its time, CPU time, exit code, counts and output. */
function runFile(file) {
  return new Promise((resolve) => {
    const t0 = Date.now();
    const cmd = [process.execPath, '--test', '--test-reporter=spec', file];
    const timeOut = cpuDir ? path.join(cpuDir, `${++cpuSeq}.txt`) : null;
    if (timeOut) cmd.unshift('python3', REAPER, timeOut);
    const child = spawn(cmd[0], cmd.slice(1), {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: { ...process.env, FORCE_COLOR: '0', TEST_RUN_FILES: runFiles.join('\n') },
      detached: true, // its own process group, so a hung file goes with its browsers and stand-ins
    });
    live.add(child.pid);
    let out = '';
    child.stdout.on('data', (b) => (out += b));
    child.stderr.on('data', (b) => (out += b));
    const guard = setTimeout(() => {
      out += `\nrun-tests: ${file} still running after ${FILE_LIMIT_MIN} min: ended as hung\n`;
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }, FILE_LIMIT_MIN * 60_000);
    child.on('close', (code, signal) => {
      clearTimeout(guard);
      live.delete(child.pid);
      const counts = {};
      for (const k of COUNTS) {
        const m = new RegExp(`^ℹ ${k} (\\d+)$`, 'm').exec(out);
        counts[k] = m ? Number(m[1]) : 0;
      }
      const cpu = timeOut ? readCpu(timeOut) : null;
      resolve({ file, seconds: (Date.now() - t0) / 1000, cpu, ok: code === 0, code: code ?? signal, counts, out });
    });
  });
}

// whole seconds first, so 119.6 s reads 2 min 00 s, not 1 min 60 s
const fmt = (s) => {
  if (s < 59.95) return `${s.toFixed(1)} s`;
  const whole = Math.round(s);
  return `${Math.floor(whole / 60)} min ${String(whole % 60).padStart(2, '0')} s`;
};

async function worker() {
  for (let file = next(); file; file = next()) {
    const r = await runFile(file);
    results.push(r);
    for (const k of COUNTS) total[k] += r.counts[k];
    const tail = r.ok ? `${r.counts.tests} tests` : `${r.counts.fail} failed, exit ${r.code}`;
    const cpu = r.cpu == null ? '' : `${fmt(r.cpu).padStart(10)} CPU`;
    console.log(`${r.ok ? 'ok  ' : 'FAIL'} ${fmt(r.seconds).padStart(10)}${cpu}  ${file}  (${tail})`);
    if (!r.ok) console.log(r.out.replace(/^/gm, '    | '));
  }
}

await Promise.all(Array.from({ length: Math.min(jobs, files.length) }, worker));

const failed = results.filter((r) => !r.ok);
const wall = (Date.now() - started) / 1000;
const cpu = results.reduce((s, r) => s + r.seconds, 0);
console.log(`\nnode tests: ${files.length} files, ${jobs} at once, ${fmt(wall)} wall, ${fmt(cpu)} of file time in all`);
console.log(COUNTS.map((k) => `${k} ${total[k]}`).join(', '));
console.log('\nslowest test files:');
for (const r of [...results].sort((a, b) => b.seconds - a.seconds).slice(0, 10)) {
  console.log(`  ${fmt(r.seconds).padStart(10)}  ${r.file}`);
}
if (cpuDir) {
  const costly = results.filter((r) => r.cpu != null).sort((a, b) => b.cpu - a.cpu);
  const sum = costly.reduce((s, r) => s + r.cpu, 0);
  console.log(`\nCPU: ${fmt(sum)} in all (${(sum / wall).toFixed(1)} cores on average); the costliest files:`);
  for (const r of costly.slice(0, 20)) console.log(`  ${fmt(r.cpu).padStart(10)} CPU ${fmt(r.seconds).padStart(10)} wall  ${r.file}`);
  rmSync(cpuDir, { recursive: true, force: true });
  try {
    mkdirSync(path.dirname(cpuFile), { recursive: true });
    const rows = Object.fromEntries(costly.map((r) => [r.file, { cpu: Math.round(r.cpu * 10) / 10, wall: Math.round(r.seconds * 10) / 10 }]));
    writeFileSync(cpuFile, JSON.stringify({ jobs, wall: Math.round(wall), cpu: Math.round(sum), files: rows }, null, 1) + '\n');
  } catch {
    // a read-only tree: the figures above are all there is
  }
}
if (failed.length) {
  console.log(`\n${failed.length} file(s) failed:`);
  for (const r of failed) console.log(`  ${r.file}`);
}

try {
  mkdirSync(path.dirname(timesFile), { recursive: true });
  writeFileSync(timesFile, JSON.stringify({ ...last, ...Object.fromEntries(results.map((r) => [r.file, Math.round(r.seconds)])) }, null, 1) + '\n');
} catch {
  // the order is only a hint: a read-only tree runs in the guessed order next time
}
process.exit(failed.length ? 1 : 0);
