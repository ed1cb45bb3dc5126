// `make run`: a port in use ends it at once with one clear line and a non-zero
// exit, with and without a display, and never reaches the desktop build; the
// desktop side's supervisor starts each step only once the one before it
// succeeded and stops the other side when one ends.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, '..', '..');
const FAKES = path.join(HERE, 'run-fakes.js');
const TMP = mkdtempSync(path.join(tmpdir(), 'tw-make-run-'));
after(() => rmSync(TMP, { recursive: true, force: true }));

/** An environment without a display and without the make that may run this test. */
function env(extra) {
  const e = { ...process.env, ...extra };
  for (const k of ['DISPLAY', 'WAYLAND_DISPLAY', 'MAKEFLAGS', 'MAKELEVEL', 'MFLAGS']) delete e[k];
  return e;
}

/** A port on 127.0.0.1 held by another program for the whole file. */
const taken = await new Promise((resolve) => {
  const server = net.createServer().listen(0, '127.0.0.1', () => resolve(server));
});
after(() => taken.close());
const PORT = taken.address().port;

/**
 * Runs a command in its own process group to its end: exit code, stdout and
 * stderr. Should its output ever show the desktop build starting, the group is
 * ended there: the build must never begin against a stand-in that is not up.
 */
function run(cmd, extraEnv) {
  return new Promise((resolve) => {
    const child = spawn(cmd[0], cmd.slice(1), { cwd: REPO, env: env(extraEnv), stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    let out = '';
    let err = '';
    let built = false;
    const look = () => {
      if (!built && /building the desktop program|bringing the desktop program/.test(out)) {
        built = true;
        process.kill(-child.pid, 'SIGTERM');
      }
    };
    child.stdout.on('data', (b) => ((out += b), look()));
    child.stderr.on('data', (b) => (err += b));
    child.on('close', (code) => resolve({ code, out, err, built }));
  });
}

const MAKE_RUN = [
  ['without a display', ['make', 'run']],
  ['with a display (Xvfb)', ['xvfb-run', '-a', '-s', '-screen 0 1280x800x24', 'make', 'run']],
];

for (const [name, cmd] of MAKE_RUN) {
  test(`make run ${name}, its port taken: one line naming the port and how to choose another, exit code 2`, async () => {
    const r = await run(cmd, { PORT: String(PORT) });
    assert.equal(r.built, false, 'the desktop build started though the stand-in never came up');
    assert.notEqual(r.code, 0);
    // make adds its own "make: *** [...] Error 2" line; everything else is ours
    const lines = r.err.split('\n').filter((l) => l && !/^make(\[\d+\])?: \*\*\*/.test(l));
    assert.deepEqual(lines, [`stand-in: port ${PORT} on 127.0.0.1 is already in use (another stand-in or another program); choose another with --port N (0 picks a free one), or PORT=N make run`]);
    assert.match(r.err, /Error 2$/m, 'the exit code passed on is 2');
    assert.doesNotMatch(r.out, /listening/);
  });
}

test('make run refuses a PORT that is not a port number', async () => {
  const r = await run(['make', 'run'], { PORT: '80a' });
  assert.notEqual(r.code, 0);
  assert.match(r.err, /^make run: PORT must be a port number \(0 to 65535\), not "80a"$/m);
});

// The supervisor of the desktop side, driven with small fake processes.
const { superviseDesktop } = await import(pathToFileURL(path.join(REPO, 'tools', 'run.js')).href);
assert.equal(typeof superviseDesktop, 'function');

let seq = 0;
/** Runs the supervisor in a process of its own; the pids and markers its fakes left. */
function supervise({ standIn, build = [0], program = ['exit', '0'] }) {
  const dir = path.join(TMP, String(seq++));
  const f = (name) => path.join(dir, name);
  const plan = {
    standIn: standIn ?? [process.execPath, FAKES, 'standin', f('standin.pid')],
    build: build.map((code, i) => [process.execPath, FAKES, 'build', f(`build${i}.ran`), String(code)]),
    program: [process.execPath, FAKES, 'program', f('program.pid'), program[0], program[1] === 'STANDIN' ? f('standin.pid') : program[1] ?? ''],
    log: f('build.log'),
    fresh: true,
  };
  const driver = `import(${JSON.stringify(pathToFileURL(path.join(REPO, 'tools', 'run.js')).href)})
    .then((m) => m.superviseDesktop(JSON.parse(process.argv[1]))).then((code) => process.exit(code));`;
  return new Promise((resolve) => {
    mkdirSync(dir, { recursive: true });
    const child = spawn(process.execPath, ['-e', driver, JSON.stringify(plan)], { cwd: REPO, env: env(), stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (b) => (out += b));
    child.stderr.on('data', (b) => (err += b));
    child.on('close', (code) => {
      const pid = (name) => (existsSync(f(name)) ? Number(readFileSync(f(name), 'utf8')) : null);
      resolve({ code, out, err, standIn: pid('standin.pid'), program: pid('program.pid'), built: plan.build.map((_, i) => existsSync(f(`build${i}.ran`))), log: f('build.log') });
    });
  });
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

test('the desktop side: the program runs once the stand-in answers and the build succeeded; its end stops the stand-in', async () => {
  const r = await supervise({ build: [0, 0], program: ['exit', '0'] });
  assert.equal(r.code, 0, r.err);
  assert.deepEqual(r.built, [true, true]);
  assert.ok(r.program, 'the program ran');
  assert.equal(alive(r.standIn), false, 'the stand-in was left running');
  assert.match(r.out, /building the desktop program for the stand-in on http:\/\/127\.0\.0\.1:\d+\/ \(the first build takes about/);
  assert.match(r.out, /desktop program ready in \d+ s/);
  assert.match(readFileSync(r.log, 'utf8'), /compiling/, "the build's output is in its log");
});

test('the desktop side: when one part fails the other is stopped and the run exits non-zero', async () => {
  const cases = [
    {
      name: 'the stand-in ends before it listens',
      plan: { standIn: [process.execPath, '-e', 'process.exit(2)'] },
      code: 2,
      check: (r) => assert.deepEqual([r.built[0], r.program], [false, null], 'nothing after the stand-in may start'),
    },
    {
      name: 'the build fails',
      plan: { build: [0, 1] },
      code: 1,
      check: (r) => {
        assert.equal(r.program, null, 'the program started after a failed build');
        assert.match(r.err, /a compiler complaint\nmake run: the desktop build failed/, "the log's end is shown");
      },
    },
    { name: 'the program fails', plan: { program: ['exit', '3'] }, code: 3, check: (r) => assert.match(r.err, /desktop program ended with exit code 3; the stand-in is stopped/) },
    {
      name: 'the stand-in dies under the running program',
      plan: { program: ['kill', 'STANDIN'] },
      code: 1,
      check: (r) => {
        assert.match(r.err, /the stand-in stopped .*the desktop program is closed/);
        assert.equal(alive(r.program), false, 'the program was left running');
      },
    },
  ];
  for (const c of cases) {
    const r = await supervise(c.plan);
    assert.equal(r.code, c.code, `${c.name}: ${r.err}`);
    if (r.standIn) assert.equal(alive(r.standIn), false, `${c.name}: the stand-in was left running`);
    c.check(r);
  }
});
