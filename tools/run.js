#!/usr/bin/env node
// `make run` and `make run-desktop`: the local stand-in, and with a display the
// desktop program (a development build pointed at it). The stand-in comes up
// first, so a port in use ends the run at once with the stand-in's own line
// (exit code 2); the program starts only once the stand-in answers, and when
// either side stops the other is stopped too. The exit code is non-zero when
// either side failed.
//
//   PORT=N node tools/run.js [--desktop]     (--desktop: no browser fallback)
import { spawn } from 'node:child_process';
import { createWriteStream, existsSync, mkdirSync, readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
// How long the desktop program's first build took on this machine's 8 idle cores.
const FIRST_BUILD = 'about 1 1/2 minutes on 8 idle cores, several on a busy machine';

/** The stand-in's address from its first line, once it listens. */
const LISTENING = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/;

/**
 * Starts the stand-in and resolves once it listens, with its process and
 * address; resolves with `{ code }` when it ends first (its own line has said
 * why). Its output is passed on line by line.
 * @param {string[]} cmd
 * @returns {Promise<{ child: import('node:child_process').ChildProcess, url: string } | { code: number }>}
 */
export function startStandIn(cmd) {
  const child = spawn(cmd[0], cmd.slice(1), { cwd: REPO, stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve) => {
    let seen = '';
    let url = null;
    child.stdout.on('data', (b) => {
      process.stdout.write(b);
      if (url) return;
      seen += b;
      const m = LISTENING.exec(seen);
      if (m) {
        url = m[1];
        resolve({ child, url });
      }
    });
    child.once('exit', (code) => {
      // ending before it listens is a failure whatever its code
      if (!url) resolve({ code: code || 1 });
    });
    child.once('error', (e) => {
      console.error(`make run: the stand-in did not start: ${e.message}`);
      resolve({ code: 1 });
    });
  });
}

/** Runs a command to its end with its output into `log`; resolves to its exit code. */
function runLogged(cmd, log) {
  return new Promise((resolve) => {
    const child = spawn(cmd[0], cmd.slice(1), { cwd: REPO, stdio: ['ignore', 'pipe', 'pipe'] });
    child.stdout.pipe(log, { end: false });
    child.stderr.pipe(log, { end: false });
    child.once('error', (e) => {
      log.write(`${cmd[0]} did not start: ${e.message}\n`);
      resolve(127);
    });
    child.once('close', (code) => resolve(code ?? 1));
  });
}

/** Whether the stand-in answers a request for its configuration. */
async function answers(url) {
  try {
    const res = await fetch(new URL('api/config', url));
    await res.arrayBuffer();
    return res.ok;
  } catch {
    return false;
  }
}

/** Waits for a child's end; resolves to its exit code (1 when a signal ended it). */
const ended = (child) =>
  new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve(child.exitCode ?? 1);
    else child.once('exit', (code) => resolve(code ?? 1));
  });

/** Stops a child and waits for it. */
async function stop(child) {
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
  await ended(child);
}

/**
 * The desktop side of the run: the stand-in, then the build (its output into
 * `log`), then the program, each step only once the one before has
 * succeeded. Returns the run's exit code.
 * @param {{ standIn: string[], build: string[][], program: string[], log: string, fresh: boolean }} run
 */
export async function superviseDesktop({ standIn, build, program, log, fresh }) {
  const up = await startStandIn(standIn);
  if (!('child' in up)) return up.code;
  const side = up.child;
  let app = null;
  let quitting = false;
  // Ctrl+C reaches every process of the run; this one stops the others and says nothing more
  const quit = () => {
    quitting = true;
    return Promise.all([stop(side), app && stop(app)]).then(() => process.exit(130));
  };
  process.once('SIGINT', quit);
  process.once('SIGTERM', quit);

  mkdirSync(path.dirname(log), { recursive: true });
  const out = createWriteStream(log);
  console.log(
    fresh
      ? `make run: building the desktop program for the stand-in on ${up.url} (the first build takes ${FIRST_BUILD}); its output goes to ${path.relative(REPO, log)}`
      : `make run: bringing the desktop program up to date (seconds unless its sources changed); its output goes to ${path.relative(REPO, log)}`,
  );
  const t0 = performance.now();
  for (const step of build) {
    const code = await runLogged(step, out);
    if (quitting) return new Promise(() => {});
    if (code !== 0) {
      await new Promise((resolve) => out.end(resolve));
      const tail = readFileSync(log, 'utf8').trimEnd().split('\n').slice(-25).join('\n');
      console.error(`${tail}\nmake run: the desktop build failed (the end of ${path.relative(REPO, log)} above); the stand-in is stopped`);
      await stop(side);
      return 1;
    }
  }
  await new Promise((resolve) => out.end(resolve));
  console.log(`make run: desktop program ready in ${Math.round((performance.now() - t0) / 1000)} s`);
  if (!(await answers(up.url)) || side.exitCode !== null || side.signalCode !== null) {
    console.error(`make run: the stand-in at ${up.url} is not answering; the desktop program is not started`);
    await stop(side);
    return 1;
  }

  app = spawn(program[0], program.slice(1), { cwd: REPO, stdio: 'inherit' });
  const failedStart = new Promise((resolve) => app.once('error', (e) => resolve(e)));
  const first = await Promise.race([
    ended(app).then((code) => ({ who: 'app', code })),
    ended(side).then((code) => ({ who: 'stand-in', code })),
    failedStart.then((e) => ({ who: 'start', code: 127, why: /** @type {Error} */ (e).message })),
  ]);
  if (first.who === 'start') {
    console.error(`make run: the desktop program did not start: ${'why' in first ? first.why : ''}; the stand-in is stopped`);
    await stop(side);
    return 127;
  }
  if (first.who === 'stand-in') {
    console.error(`make run: the stand-in stopped (exit code ${first.code}); the desktop program is closed`);
    await stop(app);
    return 1;
  }
  await stop(side);
  if (first.code !== 0) {
    const how = app.signalCode ? `by ${app.signalCode}` : `with exit code ${first.code}`;
    console.error(`make run: the desktop program ended ${how}; the stand-in is stopped`);
  }
  return first.code;
}

/** The stand-in alone, for a browser; returns its exit code. */
async function serveWeb(standIn) {
  const child = spawn(standIn[0], standIn.slice(1), { cwd: REPO, stdio: 'inherit' });
  // Ctrl+C reaches the stand-in too (same process group): it closes and exits
  for (const sig of /** @type {const} */ (['SIGINT', 'SIGTERM'])) process.on(sig, () => child.kill(sig));
  child.once('error', (e) => console.error(`make run: the stand-in did not start: ${e.message}`));
  const code = await ended(child);
  return child.signalCode ? 0 : code;
}

async function main(argv) {
  const desktopOnly = argv.includes('--desktop');
  const raw = process.env.PORT ?? '8080';
  if (!/^\d+$/.test(raw) || Number(raw) > 65535) {
    console.error(`make run: PORT must be a port number (0 to 65535), not ${JSON.stringify(raw)}`);
    return 2;
  }
  const port = Number(raw);
  const display = Boolean(process.env.DISPLAY || process.env.WAYLAND_DISPLAY);
  const node = process.execPath;
  const main = path.join(REPO, 'devserver', 'main.js');
  if (!display) {
    if (desktopOnly) {
      console.error('make run-desktop: no display (DISPLAY is not set); the desktop program needs one (or run it under xvfb-run).');
      return 1;
    }
    console.log('make run: no display, so the desktop program cannot open its window; serving the web build instead.');
    console.log(`Starting the local stand-in (game server, sign-in service and web host) on 127.0.0.1:${port}; Ctrl+C stops it.`);
    return serveWeb([node, main, '--port', String(port)]);
  }
  if (port === 0) {
    console.error('make run: the desktop program is built for one port; give PORT a number other than 0');
    return 2;
  }
  // the port is built into the development program, so each port has its own build
  const dir = path.join(REPO, 'build', `desktop-dev-${port}`);
  const jobs = process.env.JOBS || String(availableParallelism());
  const build = [];
  if (!existsSync(path.join(dir, 'CMakeCache.txt'))) {
    build.push(['cmake', '-S', 'desktop/shell', '-B', dir, '-DCMAKE_BUILD_TYPE=RelWithDebInfo', `-DTARN_DEV_STANDIN=127.0.0.1:${port}`]);
  }
  build.push(['cmake', '--build', dir, '-j', jobs, '--target', 'tarnwick']);
  return superviseDesktop({
    standIn: [node, main, '--port', String(port), '--no-browser-hint'],
    build,
    program: [path.join(dir, 'tarnwick')],
    log: path.join(dir, 'build.log'),
    fresh: !existsSync(path.join(dir, 'tarnwick')),
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) process.exit(await main(process.argv.slice(2)));
