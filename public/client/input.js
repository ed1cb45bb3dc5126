// Every control is markup that names what it does (`data-act`); this module
// owns the one table from those names to handlers and the few delegated
// listeners that find the nearest named element and run it. Screens export
// their own `ACTS` tables; each joins here with one import and one list row.
import { ACTS as ROUTE_ACTS } from './routes.js';
import { ROOTS } from './roots.js';

// The tutorial gate: outside the tutorial every action passes.
// The tutorial module replaces this default with its own rule.
const tutAllows = (/** @type {Element} */ _el) => true;

/** @typedef {(el: HTMLElement, e: Event) => any} Handler */

/** The actions that belong to input itself (room entry and leaving, list boxes, confirmations). */
const INPUT_ACTS = {};

// One row per module that brings actions: [module name, its table].
/** @type {Array<[string, Object<string, Handler>]>} */
const TABLES = [
  ['input', INPUT_ACTS],
  ['routes', ROUTE_ACTS],
];

/** Merges the tables; a name brought twice is a wiring mistake and throws at load. */
export function mergeActs(tables) {
  /** @type {Object<string, Handler>} */
  const out = Object.create(null);
  const from = Object.create(null);
  for (const [mod, table] of tables) {
    for (const name of Object.keys(table)) {
      if (name in out) throw new Error(`ACT: ${name} comes from both ${from[name]} and ${mod}`);
      if (typeof table[name] !== 'function') throw new Error(`ACT: ${mod}.${name} is not a function`);
      out[name] = table[name];
      from[name] = mod;
    }
  }
  return out;
}

/** Every named action and its handler `(el, e)`. Looked up as own keys only. */
export const ACT = mergeActs(TABLES);

/** The handler of a name, or null (`stay` and unknown names have none). */
export function actOf(name) {
  return typeof name === 'string' && Object.hasOwn(ACT, name) ? ACT[name] : null;
}

/** The nearest named element from the event's target, or null. */
function named(e) {
  const t = e.target;
  return t && typeof t.closest === 'function' ? t.closest('[data-act]') : null;
}

/** Runs the named element's handler when it has one and is not disabled. */
function run(el, e) {
  if (!el || el.disabled || el.getAttribute('aria-disabled') === 'true') return;
  const f = actOf(el.dataset.act);
  if (!f) return;
  try {
    const r = f(el, e);
    if (r && typeof r.catch === 'function') r.catch((err) => console.error(err));
  } catch (err) {
    console.error(err);
  }
}

function onAppClick(e) {
  const el = named(e);
  if (el && tutAllows(el)) run(el, e);
}

function onRootClick(e) {
  run(named(e), e);
}

// The overlay roots outside #app that carry named actions (no tutorial gate).
const ACT_ROOTS = ['emotes', 'whatsNew', 'signIn', 'settings', 'tut'];

let started = false;

/** The page-long listeners (app.js, once, after the roots are mounted). */
export function startInput(doc = document) {
  if (started) return;
  started = true;
  const app = doc.getElementById('app');
  app?.addEventListener('click', onAppClick);
  for (const key of ACT_ROOTS) {
    const root = ROOTS[key];
    if (!root) continue;
    if (key === 'settings') root.addEventListener('click', onSettingsClick);
    else root.addEventListener('click', onRootClick);
  }
}

// An enlarged handbook card inside Settings goes first, and the click stops there.
function onSettingsClick(e) {
  const zoom = e.target?.closest?.('.book-zoom');
  if (zoom) {
    zoom.remove();
    return;
  }
  onRootClick(e);
}
