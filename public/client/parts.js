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
let arrived = (/** @type {string} */ name) => {};

// Idle slots are short; a part that waits this long is loaded anyway, between frames.
const IDLE_TIMEOUT_MS = 2000;

/**
 * The parts' loads by name, each resolving to what the part gives once it is
 * wired, and what runs after each part arrives (a redraw of a screen that
 * waited for it). app.js calls this once, before the boot.
 * @param {Object<string, () => Promise<any>>} loads
 * @param {(name: string) => void} onArrive
 */
export function startParts(loads, onArrive) {
  for (const k of Object.keys(loads)) {
    if (typeof loads[k] !== 'function') throw new Error(`startParts: ${k} is not a load`);
    LOADS[k] = loads[k];
  }
  arrived = onArrive;
}

/** What a loaded part gave, or null while it is not loaded. */
export function part(name) {
  return Object.hasOwn(cache, name) ? cache[name] : null;
}

/**
 * Loads a part once and resolves to what it gives; a load in flight is shared.
 * A failed load (the line dropped) is forgotten, so the next need tries again.
 * @param {string} name
 */
export function need(name) {
  if (Object.hasOwn(cache, name)) return Promise.resolve(cache[name]);
  if (!Object.hasOwn(LOADS, name)) return Promise.reject(new Error(`no part named ${name}`));
  pending[name] ??= LOADS[name]().then(
    (given) => {
      cache[name] = given;
      delete pending[name];
      arrived(name);
      return given;
    },
    (err) => {
      delete pending[name];
      throw err;
    },
  );
  return pending[name];
}

/** Loads every part now, in table order (tests and tools that want the whole client). */
export async function needAll() {
  for (const name of Object.keys(LOADS)) await need(name);
}

/**
 * After the first frame, loads the parts named in `first` at once and the rest
 * one per idle slot, so a tap later finds them there. Without
 * requestIdleCallback (older WebKit) a short timer stands in. A failed warm
 * load is left to the first real need.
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
    if (name == null) return;
    need(name).then(() => idle(next), () => idle(next));
  };
  whenDrawn(() => {
    for (const name of first) need(name).catch(() => {});
    idle(next);
  }, win);
}
