// The stand-in's command line: --help, refused flags and values, and flags
// that reach the running stand-in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const MAIN = path.join(REPO, 'devserver', 'main.js');

/** Runs main.js to its end: exit code, stdout and stderr. */
function run(args) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [MAIN, ...args], { cwd: REPO, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (b) => (out += b));
    child.stderr.on('data', (b) => (err += b));
    // a stand-in that started by mistake would never exit on its own
    const timer = setTimeout(() => child.kill(), 60000);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, out, err });
    });
  });
}

const flagsOf = (help) => [...help.matchAll(/^\s+(--[a-z-]+)/gm)].map((m) => m[1]);

test('--help prints every flag and exits 0 without starting a server', async () => {
  for (const word of ['--help', '-h']) {
    const r = await run(['--port', '0', word]);
    assert.equal(r.code, 0, word);
    assert.equal(r.err, '');
    assert.doesNotMatch(r.out, /listening/);
    const flags = flagsOf(r.out);
    for (const f of ['--port', '--signin-port', '--min-app', '--turn-ms', '--answer-ms', '--snipe-ms', '--bot-ms', '--back-ms']) {
      assert.ok(flags.includes(f), `${word} names ${f}`);
    }
    assert.equal(flags.at(-1), '--help');
  }
});

test("the stand-in's guide names every flag it takes", async () => {
  const guide = readFileSync(path.join(REPO, 'docs', 'standin.md'), 'utf8');
  const missing = flagsOf((await run(['--help'])).out).filter((f) => !guide.includes('`' + f));
  assert.deepEqual(missing, []);
});

test('unknown flags, missing and bad values exit 2 with a clear error', async () => {
  const cases = [
    [['--bogus'], /^unknown flag: --bogus$/m],
    [['--port', '0', '--verbose=1'], /^unknown flag: --verbose$/m],
    [['8080'], /^unknown argument: 8080$/m],
    [['--port'], /^--port needs a value \(N\)$/m],
    [['--port', '70000'], /^--port: not a valid N: "70000"$/m],
    [['--port', '0', '--bot-ms', 'fast'], /^--bot-ms: not a valid MS: "fast"$/m],
    [['--port', '0', '--turn-ms=-5'], /^--turn-ms: not a valid MS: "-5"$/m],
    [['--port', '0', '--min-app='], /^--min-app: not a valid X\.Y\.Z: ""$/m],
  ];
  for (const [args, message] of cases) {
    const r = await run(args);
    assert.equal(r.code, 2, args.join(' '));
    assert.match(r.err, message, args.join(' '));
    assert.match(r.err, /--help/, args.join(' '));
    assert.equal(r.out, '', args.join(' '));
  }
});

test('flags reach the running stand-in, as the next word or after =', async () => {
  const child = spawn(process.execPath, [MAIN, '--port=0', '--turn-ms', '1234', '--bot-ms=7', '--min-app', '1.2.3'], {
    cwd: REPO,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  try {
    const port = await new Promise((resolve, reject) => {
      let out = '';
      child.stdout.on('data', (b) => {
        out += b;
        const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
        if (m) resolve(Number(m[1]));
      });
      child.once('exit', (code) => reject(new Error('stand-in exited with ' + code)));
    });
    const res = await fetch(`http://127.0.0.1:${port}/__ctl/config`, { method: 'POST', headers: { 'x-tarn-control': '1' }, body: '{}' });
    const { config } = await res.json();
    assert.equal(config.turnMs, 1234);
    assert.equal(config.botMs, 7);
    assert.equal(config.minApp, '1.2.3');
    assert.equal(config.answerMs, 15000); // not given: the default
  } finally {
    child.kill();
  }
});

test('a port in use ends it with one line naming the port and how to choose another, exit code 2', async () => {
  const net = await import('node:net');
  const held = await new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => resolve(server));
  });
  const port = held.address().port;
  try {
    const cases = [
      [['--port', String(port)], `stand-in: port ${port} on 127.0.0.1 is already in use (another stand-in or another program); choose another with --port N (0 picks a free one), or PORT=N make run`],
      [['--port', '0', '--signin-port', String(port)], `stand-in: port ${port} on 127.0.0.1 is already in use (another stand-in or another program); choose another with --signin-port N (0 picks a free one)`],
    ];
    for (const [args, line] of cases) {
      const r = await run(args);
      assert.equal(r.code, 2, args.join(' '));
      assert.equal(r.err, `${line}\n`, args.join(' '));
      assert.equal(r.out, '', args.join(' '));
    }
  } finally {
    held.close();
  }
});

test('--no-browser-hint leaves out the hint to open the address in a browser', async () => {
  for (const [args, hint] of [[['--port', '0'], true], [['--port', '0', '--no-browser-hint'], false]]) {
    const child = spawn(process.execPath, [MAIN, ...args], { cwd: REPO, stdio: ['ignore', 'pipe', 'pipe'] });
    try {
      // the sign-in line comes last
      const out = await new Promise((resolve, reject) => {
        let text = '';
        child.stdout.on('data', (b) => {
          text += b;
          if (/Sign-in service on .*\n/.test(text)) resolve(text);
        });
        child.once('exit', (code) => reject(new Error('stand-in exited with ' + code)));
      });
      assert.match(out, /^Tarn Wick stand-in listening on http:\/\/127\.0\.0\.1:\d+\/$/m);
      assert.equal(/in a browser/.test(out), hint, args.join(' '));
    } finally {
      child.kill();
    }
  }
});
