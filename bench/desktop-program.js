// What the desktop benches share: the test build, a display, a home of its
// own for each start, and the program's control socket.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, chmodSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * The program the bench `name` drives (TARNWICK_BIN, else the test build);
 * without one the bench is skipped, and without a display it runs again
 * under Xvfb. Returns the program's path once both are there.
 * @param {string} name
 * @param {string} script the bench's own `import.meta.url`
 * @param {string} make the make target that builds the program
 */
export function programOrSkip(name, script, make) {
  const bin = process.env.TARNWICK_BIN || path.join(REPO, 'build/desktop/tarnwick_test');
  if (!existsSync(bin)) {
    console.log(`${name}: skipped, no ${path.relative(REPO, bin)} (run make ${make} first)`);
    process.exit(0);
  }
  if (!process.env.DISPLAY && !process.env.TW_UNDER_XVFB) {
    const r = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24', process.execPath, fileURLToPath(script)],
      { stdio: 'inherit', env: { ...process.env, TW_UNDER_XVFB: '1' } });
    process.exit(r.status ?? 1);
  }
  return bin;
}

/** A fresh home for one start: runtime, config, data, cache and home folders. */
export function folders() {
  const root = mkdtempSync(path.join(tmpdir(), 'tw-bench-'));
  for (const d of ['rt', 'cfg', 'data', 'cache', 'home']) mkdirSync(path.join(root, d));
  chmodSync(path.join(root, 'rt'), 0o700);
  return root;
}

/** Starts the program in the home `root`, its control socket there; `env` adds to its environment. */
export function startProgram(bin, root, args = [], env = {}) {
  return spawn(bin, args, {
    stdio: 'ignore',
    env: {
      ...process.env,
      XDG_RUNTIME_DIR: path.join(root, 'rt'), XDG_CONFIG_HOME: path.join(root, 'cfg'),
      XDG_DATA_HOME: path.join(root, 'data'), XDG_CACHE_HOME: path.join(root, 'cache'), HOME: path.join(root, 'home'),
      TARNWICK_TEST_CONTROL: path.join(root, 'ctl.sock'),
      ...env,
    },
  });
}

/**
 * The control socket of the program started in `root`, once it answers:
 * `ask(request)` resolves to the answer with the same id.
 */
export async function control(root) {
  for (;;) {
    const sock = await new Promise((resolve) => {
      const s = net.connect(path.join(root, 'ctl.sock'), () => resolve(s));
      s.once('error', () => resolve(null));
    });
    if (sock) {
      let buf = '';
      const waiting = new Map();
      let id = 0;
      sock.on('data', (d) => {
        buf += d;
        let i;
        while ((i = buf.indexOf('\n')) >= 0) {
          const answer = JSON.parse(buf.slice(0, i));
          buf = buf.slice(i + 1);
          waiting.get(answer.id)?.(answer);
          waiting.delete(answer.id);
        }
      });
      /** @param {Record<string, unknown>} req */
      const ask = (req) => new Promise((resolve) => {
        const n = ++id;
        waiting.set(n, resolve);
        sock.write(JSON.stringify({ ...req, id: n }) + '\n');
      });
      return { ask, close: () => sock.destroy() };
    }
    await sleep(5);
  }
}
