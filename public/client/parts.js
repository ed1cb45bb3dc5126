// The parts of the client the title does not need, loaded with `import()` on
// first need (entering a room, a deep link into one) and warmed one by one
// while the browser is idle after the first frame. app.js names each part's
// load, which also wires it (its hooks, its controls' tables); this module
// keeps what each load gave. Drawing only reads the cache; the loader fills it.
import { whenDrawn } from './frames.js';

/** @type {Object<string, () => Promise<any>>} */
const LOADS = Object.create(null);
/** @type {Object<string, any>} what each loaded part gave */
const cache = Object.create(null);
/** @type {Object<string, Promise<any>>} */
const pending = Object.create(null);
/** @type {Object<string, true>} parts whose last load gave up: the screen waiting for one offers Try again */
const failed = Object.create(null);
let arrived = (/** @type {string} */ name) => {};
/** @type {number[]} */
let waits = [];

// Idle slots are short; a part that waits this long is loaded anyway, between frames.
const IDLE_TIMEOUT_MS = 2000;
// A dropped request is an ordinary event on a phone line: a load is tried
// again after these waits before the part counts as failed.
export const RETRY_MS = [1000, 2000, 4000];

/**
 * The parts' loads by name, each resolving to what the part gives once it is
 * wired, and what runs after each part arrives or is given up (a redraw of a
 * screen that waited for it). app.js calls this once, before the boot.
 * @param {Object<string, () => Promise<any>>} loads
 * @param {(name: string) => void} onArrive
 * @param {number[]} [retryMs] the waits before each new try of a failed load
 */
export function startParts(loads, onArrive, retryMs = RETRY_MS) {
  for (const k of Object.keys(loads)) {
    if (typeof loads[k] !== 'function') throw new Error(`startParts: ${k} is not a load`);
    LOADS[k] = loads[k];
  }
  arrived = onArrive;
  waits = retryMs;
}

/** What a loaded part gave, or null while it is not loaded. */
export function part(name) {
  return Object.hasOwn(cache, name) ? cache[name] : null;
}

/** True when the last load of a part gave up and no new one runs: its screen offers Try again. */
export function partFailed(name) {
  return Object.hasOwn(failed, name) && !Object.hasOwn(pending, name);
}

/**
 * Loads a part once and resolves to what it gives; a load in flight is shared.
 * A failed try is made again after each wait of RETRY_MS; when the last fails
 * too the part counts as failed (and its waiting screen is redrawn) until the
 * next need tries again.
 * @param {string} name
 */
export function need(name) {
  if (Object.hasOwn(cache, name)) return Promise.resolve(cache[name]);
  if (!Object.hasOwn(LOADS, name)) return Promise.reject(new Error(`no part named ${name}`));
  pending[name] ??= withRetries(LOADS[name]).then(
    (given) => {
      cache[name] = given;
      delete pending[name];
      delete failed[name];
      arrived(name);
      return given;
    },
    (err) => {
      delete pending[name];
      failed[name] = true;
      arrived(name);
      throw gaveUp(err);
    },
  );
  return pending[name];
}

/**
 * The failure of a part whose tries are all spent, marked so: a part that
 * needs it fails at once instead of running the whole series of tries again
 * for each of its own (the sheet under the card under the room).
 */
function gaveUp(err) {
  return Object.assign(new Error(err instanceof Error ? err.message : String(err), { cause: err }), { gaveUp: true });
}

/** @param {() => Promise<any>} load */
async function withRetries(load) {
  for (let tries = 0; ; tries++) {
    try {
      return await load();
    } catch (err) {
      if (tries >= waits.length || err?.gaveUp) throw err;
      await new Promise((r) => setTimeout(r, waits[tries]));
    }
  }
}

/** Try again on a screen whose part failed: the note shows Loading again while it tries. */
export const ACTS = {
  partRetry: (/** @type {HTMLElement} */ el) => {
    const name = el.dataset.part ?? '';
    if (!Object.hasOwn(LOADS, name)) return;
    need(name).catch(() => {});
    arrived(name);
  },
};

/** Loads every part now, in table order (tests and tools that want the whole client). */
export async function needAll() {
  for (const name of Object.keys(LOADS)) await need(name);
}

/**
 * After the first frame, loads the parts named in `first` at once and the rest
 * one per idle slot, so a tap later finds them there. Without
 * requestIdleCallback (older WebKit) a short timer stands in. A failed warm
 * load is left to the first real need, and ends the warm-up: on a line that
 * drops what it asks for, warming the next part would ask again for what the
 * failed one needed (the sheet), and a screen saying that its part could not
 * be loaded would go back to loading.
 * @param {any} win
 * @param {string[]} first
 */
export function warmParts(win = globalThis, first = []) {
  const names = Object.keys(LOADS).filter((n) => !first.includes(n));
  const idle = typeof win.requestIdleCallback === 'function'
    ? (f) => win.requestIdleCallback(f, { timeout: IDLE_TIMEOUT_MS })
    : (f) => win.setTimeout(f, 50);
  const next = () => {
    const name = names.shift();
    if (name == null || Object.hasOwn(failed, name)) return;
    need(name).then(() => idle(next), () => {});
  };
  whenDrawn(() => {
    for (const name of first) need(name).catch(() => {});
    idle(next);
  }, win);
}
