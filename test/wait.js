// Waiting on a condition in tests: the one polling wait of the node and page
// tests (the page tests reach it through `harness.js`).
import { availableParallelism, loadavg } from 'node:os';
import { inspect } from 'node:util';

/** The limit of a wait when none is given, on an idle machine. */
export const UNTIL_MS = 30_000;

// A wait's pause between looks, from the first to the longest.
const FIRST_STEP_MS = 25;
const LAST_STEP_MS = 200;

// Never more than this many times the limit, however loaded the machine.
const MAX_STRETCH = 8;

/**
 * How much longer than on an idle machine a wait may take now: the load
 * average over the cores, at least 1 (`TEST_WAIT_STRETCH` sets it outright).
 */
export function stretch() {
  const set = Number(process.env.TEST_WAIT_STRETCH);
  if (set > 0) return set;
  return Math.min(MAX_STRETCH, Math.max(1, loadavg()[0] / availableParallelism()));
}

// A condition's name for a failure: its source, on one line and short.
const nameOf = (fn) => String(fn).replace(/\s+/g, ' ').slice(0, 160);

const show = (v) => inspect(v, { depth: 4, breakLength: Infinity, maxArrayLength: 20, maxStringLength: 300 });

/**
 * Polls `fn` until what it gives passes `ok` (truthy by default) and returns
 * that value. The limit only ends a wait that would never end: `ms` (default
 * `UNTIL_MS`) stretched by the machine's load. A wait that runs out fails
 * naming the condition (`what`, else its source) and the last value it gave.
 * `opts` may be the limit in ms alone.
 * @template T
 * @param {() => T | Promise<T>} fn
 * @param {number | {ms?: number, step?: number, what?: string, ok?: (v: T) => unknown}} [opts]
 * @returns {Promise<T>}
 */
export async function until(fn, opts = {}) {
  const { ms = UNTIL_MS, step, what = nameOf(fn), ok = Boolean } = typeof opts === 'number' ? { ms: opts } : opts ?? {};
  const start = Date.now();
  // without a step of its own, a wait polls often at first and less as it
  // lasts: each look into a page costs both sides CPU, and a long wait on a
  // busy machine would otherwise add the most to what makes it busy
  let pause = step ?? FIRST_STEP_MS;
  for (;;) {
    const v = await fn();
    if (ok(v)) return v;
    const limit = ms * stretch();
    if (Date.now() - start > limit) {
      throw new Error(`until ${what}: not met in ${(limit / 1000).toFixed(1)} s; last value: ${show(v)}`);
    }
    // the last pause ends just past the limit, so a failed wait says so on time
    await new Promise((r) => setTimeout(r, Math.min(pause, Math.max(1, start + limit + 1 - Date.now()))));
    if (step === undefined) pause = Math.min(LAST_STEP_MS, pause * 1.5);
  }
}

/**
 * Runs `check` until it stops throwing (a broadcast may still be on its way)
 * and returns what it gave; past the limit (as `until`'s) its last error is
 * thrown.
 * @template T
 * @param {() => T} check
 * @param {number} [ms]
 * @returns {Promise<T>}
 */
export async function eventually(check, ms = UNTIL_MS) {
  const start = Date.now();
  for (;;) {
    try {
      return check();
    } catch (e) {
      if (Date.now() - start > ms * stretch()) throw e;
      await new Promise((r) => setTimeout(r, 20));
    }
  }
}
