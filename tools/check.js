#!/usr/bin/env node
// The fast checks of the client's rules, in seconds and without a browser
// (`make check`, which `make test` runs first): the type checks, one writer
// per state field, the modules' own state written by its module only and
// never while drawing (tools/module-state.js), an import graph without
// circles (modules, and folders taken whole) whose imports run down the
// layers of docs/client-modules.md, the wiring of the controls (every table
// of named actions reaches the input listeners; every named control in the
// markup, a computed name's every value included, has a handler; every menu
// page has its drawing row), one path to each function (a hook or an import,
// never both), each drawn mark's outline written in one module, a reviewed
// line-break entry for every Thai text the game ships (tools/thai-breaks.js),
// and the generated files up to date (tools/generated.js). Prints one line
// per check and exits 1 when one fails.
//
//   node tools/check.js [types|owners|state|imports|layers|wiring|hooks|marks|thai|generated ...]
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { ownerTable, jsFiles } from './state-owners.js';
import { moduleGraph } from './import-graph.js';
import { checkThai } from './thai-breaks.js';
import { stale } from './generated.js';
import { stateProblems } from './module-state.js';
import { actionNames } from './action-names.js';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.join(HERE, '..');
const PUBLIC = path.join(REPO, 'public');
const TABLES = ['ACTS', 'PICKS', 'FORMS', 'INPUTS'];
// The modules that may listen for clicks themselves: the delegation, and the
// tilt, which swallows the click that ends a drag.
const CLICK_LISTENERS = new Set(['client/input.js', 'client/tilt.js']);
// Named controls without a handler on purpose: a window's sheet stops the
// click that would close it (`stay`).
const NO_HANDLER = new Set(['stay']);

const read = (rel) => readFileSync(path.join(PUBLIC, rel), 'utf8');

// The type checks: the client and the stand-in; the tools and benches (with
// the globals the test pages give them), each in a process of its own.
const TSCONFIGS = ['tsconfig.json', 'tsconfig.tools.json'];
const TSC = path.join(REPO, 'node_modules', 'typescript', 'bin', 'tsc');

/** The type check of every file of one project. */
function tsc(project) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [TSC, '-p', project], { cwd: REPO });
    let text = '';
    child.stdout.on('data', (b) => (text += b));
    child.stderr.on('data', (b) => (text += b));
    child.on('error', (e) => resolve([`tsc did not start: ${e.message}`]));
    child.on('close', (code) => resolve(code === 0 ? [] : [`${project}: ${text.trim() || `tsc exited with ${code}`}`]));
  });
}

/** The type checks (the slowest: they run beside the others). */
async function types() {
  return (await Promise.all(TSCONFIGS.map(tsc))).flat();
}

/** Every field of `S` and of the effects' settings has one writing module. */
function owners() {
  const { rows } = ownerTable();
  return rows.filter((r) => r.modules.length > 1).map((r) => `${r.field} is written by ${r.modules.join(', ')}`);
}

/**
 * The strongly connected parts of a graph with more than one node (Tarjan).
 * @param {Map<string, Set<string>>} edges
 */
export function circles(edges) {
  let next = 0;
  const index = new Map();
  const low = new Map();
  const stack = [];
  const on = new Set();
  const out = [];
  const visit = (v) => {
    index.set(v, next);
    low.set(v, next++);
    stack.push(v);
    on.add(v);
    for (const w of edges.get(v) ?? []) {
      if (!index.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v), low.get(w)));
      } else if (on.has(w)) low.set(v, Math.min(low.get(v), index.get(w)));
    }
    if (low.get(v) !== index.get(v)) return;
    const part = [];
    let w;
    do {
      w = stack.pop();
      on.delete(w);
      part.push(w);
    } while (w !== v);
    if (part.length > 1) out.push(part.sort());
  };
  for (const v of [...edges.keys()].sort()) if (!index.has(v)) visit(v);
  return out;
}

/**
 * The folder a client module counts in for the layers: a file of a folder
 * below `client/` counts as its folder, a file of `client/` itself alone.
 */
export function layerOf(file) {
  const m = /^client\/([^/]+)\//.exec(file);
  return m ? `client/${m[1]}/` : file;
}

/**
 * No circle among the modules the page loads, and none among the client's
 * folders taken whole: an import from one folder into another and back runs
 * up a layer.
 */
export function imports() {
  const { modules } = moduleGraph(PUBLIC, 'app.js');
  const byFile = new Map();
  const byLayer = new Map();
  for (const [file, node] of modules) {
    const deps = [...node.statics, ...node.dynamics];
    byFile.set(file, new Set(deps));
    if (!file.startsWith('client/')) continue;
    const from = layerOf(file);
    if (!byLayer.has(from)) byLayer.set(from, new Set());
    for (const d of deps) if (d.startsWith('client/') && layerOf(d) !== from) byLayer.get(from).add(layerOf(d));
  }
  const problems = circles(byFile).map((c) => `modules import each other in a circle: ${c.join(', ')}`);
  for (const c of circles(byLayer)) {
    const arrows = [];
    for (const [file, deps] of byFile) {
      if (!c.includes(layerOf(file))) continue;
      for (const d of deps) if (c.includes(layerOf(d)) && layerOf(d) !== layerOf(file)) arrows.push(`${file} → ${d}`);
    }
    problems.push(`folders import each other: ${c.join(', ')} (${arrows.join('; ')})`);
  }
  return problems;
}

const GUIDE = path.join(REPO, 'docs', 'client-modules.md');

/**
 * The layers of the client's guide, from the top down: each row's modules and
 * folders (a folder ends in `/`), read from the table under "## The layers".
 * @param {string} guide the guide's text
 * @returns {string[][]}
 */
export function layerRows(guide) {
  const section = /\n## The layers\n([^]*?)(?=\n## |$)/.exec(guide)?.[1] ?? '';
  return section
    .split('\n')
    .filter((line) => line.startsWith('|') && !/^\|\s*-/.test(line))
    .map((line) => [...(line.split('|')[1] ?? '').matchAll(/`([^`]+)`/g)].map((m) => m[1]).filter((x) => x === 'app.js' || x.startsWith('client/')))
    .filter((row) => row.length);
}

/**
 * Imports run down the layers: each module of the page in a row of the
 * guide's table, and no import from a row above its own. Modules outside
 * client/ (but app.js) are below every row.
 * @param {string[][]} rows
 * @param {Map<string, Set<string>>} edges module → the modules it imports
 */
export function layerOrder(rows, edges) {
  const problems = [];
  const rowOf = (file) => {
    if (file !== 'app.js' && !file.startsWith('client/')) return rows.length;
    const i = rows.findIndex((row) => row.some((e) => (e.endsWith('/') ? file.startsWith(e) : file === e)));
    return i < 0 ? null : i;
  };
  const name = (i) => (i === rows.length ? 'the modules outside client/' : rows[i].join(', '));
  for (const [file, deps] of [...edges].sort(([a], [b]) => a.localeCompare(b))) {
    const from = rowOf(file);
    if (from == null) {
      problems.push(`${file} is in no layer: add it to its row of the table under "The layers" in docs/client-modules.md`);
      continue;
    }
    for (const dep of [...deps].sort()) {
      const to = rowOf(dep);
      if (to != null && to < from) {
        problems.push(
          `${file} imports ${dep}, a layer above its own (${name(to)} over ${name(from)}): imports run downward; move what both need down a layer, or call up through a hook (client/hooks.js)`,
        );
      }
    }
  }
  return problems;
}

/** The page's modules against the guide's layers. */
export function layers() {
  const { modules } = moduleGraph(PUBLIC, 'app.js');
  const edges = new Map([...modules].map(([file, node]) => [file, new Set([...node.statics, ...node.dynamics])]));
  return layerOrder(layerRows(readFileSync(GUIDE, 'utf8')), edges);
}

/**
 * The controls' wiring: each module's tables reach the input listeners (listed
 * in actions.js, or brought by a part that app.js loads), every named control
 * written in the markup has a handler in one of them, and no other module
 * listens for clicks itself (the handler walk would not see its controls).
 */
export async function wiring() {
  const problems = [];
  const actions = read('client/actions.js');
  const app = read('app.js');
  const names = new Set();
  for (const file of jsFiles(PUBLIC, 'client')) {
    const src = read(file);
    const has = TABLES.filter((t) => new RegExp(`^export const ${t}\\b`, 'm').test(src));
    if (!has.length) continue;
    // input.js merges its own table itself
    const listed = file === 'client/input.js' || actions.includes(`from './${file.slice('client/'.length)}'`);
    const brought = app.includes(`import('./${file}')`);
    if (!listed && !brought) problems.push(`${file} has ${has.join(', ')} but neither actions.js nor a part of app.js brings them`);
    const mod = await import(pathToFileURL(path.join(PUBLIC, file)).href);
    for (const k of Object.keys(mod.ACTS ?? {})) names.add(k);
  }
  for (const file of jsFiles(PUBLIC, 'client')) {
    const src = read(file);
    if (!CLICK_LISTENERS.has(file) && /addEventListener\(\s*['"]click['"]/.test(src)) {
      problems.push(`${file} listens for clicks itself: name its controls (data-act) in its ACTS instead`);
    }
  }
  // every name a control is given or looked for by, a computed one's every value included
  for (const use of actionNames(PUBLIC, jsFiles(PUBLIC, 'client'))) {
    for (const lost of use.lost) {
      problems.push(
        `${use.file}:${use.line}: a data-act name comes from ${lost}, which the check cannot follow to its values: ` +
          "write them as literals there (a name, a ternary of names, a local set from them, or a function's argument given as one)",
      );
    }
    for (const name of use.names) {
      if (!names.has(name) && !NO_HANDLER.has(name)) problems.push(`${use.file}${use.computed ? `:${use.line}` : ''}: data-act="${name}" has no handler`);
    }
  }
  // a menu page is one row of PAGE_LIST (its path, its part) and one of PAGE_VIEWS (its drawing)
  const { PAGE_LIST } = await import(pathToFileURL(path.join(PUBLIC, 'client/pagelist.js')).href);
  const { PAGE_VIEWS } = await import(pathToFileURL(path.join(PUBLIC, 'client/screens/pages.js')).href);
  for (const page of Object.keys(PAGE_LIST)) if (!Object.hasOwn(PAGE_VIEWS, page)) problems.push(`the menu page ${page} has no row in PAGE_VIEWS (screens/pages.js)`);
  for (const page of Object.keys(PAGE_VIEWS)) if (!Object.hasOwn(PAGE_LIST, page)) problems.push(`PAGE_VIEWS draws ${page}, which PAGE_LIST (pagelist.js) does not name`);
  return [...new Set(problems)];
}

/**
 * The named imports of a module's source: local name → [specifier, exported name].
 * @param {string} src
 */
function namedImports(src) {
  const out = new Map();
  for (const m of src.matchAll(/^import\s*\{([^}]*)\}\s*from\s*'([^']+)'/gm)) {
    for (const part of m[1].split(',')) {
      const [name, local] = part.trim().split(/\s+as\s+/);
      if (name) out.set((local ?? name).trim(), [m[2], name.trim()]);
    }
  }
  return out;
}

/**
 * One path to each function: a hook is for a call upward, so a function that
 * app.js wires as a hook and another module also imports directly is named
 * when importing it would run up for none of the hook's callers (its module
 * and its folder reach none of theirs): the hook only hides where it lives.
 */
export function hookPaths() {
  const files = ['app.js', ...jsFiles(PUBLIC, 'client')];
  const sources = new Map(files.map((f) => [f, read(f)]));
  const { modules } = moduleGraph(PUBLIC, 'app.js');
  const deps = (f) => {
    const node = modules.get(f);
    return [...(node?.statics ?? []), ...(node?.dynamics ?? [])].filter((d) => d.startsWith('client/'));
  };
  const folders = new Map(); // a folder taken whole → the folders it imports
  for (const f of modules.keys()) {
    if (!f.startsWith('client/')) continue;
    if (!folders.has(layerOf(f))) folders.set(layerOf(f), new Set());
    for (const d of deps(f)) folders.get(layerOf(f)).add(layerOf(d));
  }
  const reach = (start, next) => {
    const seen = new Set([start]);
    const todo = [start];
    while (todo.length) for (const d of next(todo.pop())) if (!seen.has(d)) seen.add(d), todo.push(d);
    return seen;
  };
  const appImports = namedImports(sources.get('app.js') ?? '');
  const wired = new Map(); // "module#export" → hook name
  for (const m of (sources.get('app.js') ?? '').matchAll(/\bsetHooks\(\{([^}]*)\}\)/g)) {
    for (const entry of m[1].split(',')) {
      const [hook, value] = entry.split(':').map((x) => x.trim());
      const from = appImports.get(value ?? hook);
      if (hook && from) wired.set(`${path.posix.normalize(from[0])}#${from[1]}`, hook);
    }
  }
  const problems = [];
  for (const [file, src] of sources) {
    if (file === 'app.js') continue;
    for (const [spec, name] of namedImports(src).values()) {
      const target = path.posix.join(path.posix.dirname(file), spec);
      const hook = wired.get(`${target}#${name}`);
      if (hook == null) continue;
      const callers = files.filter((f) => sources.get(f).includes(`hooks.${hook}(`));
      const below = reach(target, deps);
      const layers = reach(layerOf(target), (l) => folders.get(l) ?? []);
      const upward = callers.some((c) => below.has(c) || layers.has(layerOf(c)));
      if (!upward) problems.push(`${file} imports ${name} from ${target}, which app.js also wires as the hook ${hook} and no caller sits below: import it, and drop the hook`);
    }
  }
  return problems;
}

// A run of SVG path data long enough to be a mark's outline, not a number.
const PATH_DATA = /[MmLlHhVvCcSsQqTtAaZz\d.,\s-]{40,}/g;

/**
 * Each drawn mark's outline (SVG path data in a string) is written in one
 * client module; another that shows the mark draws it through that module.
 * @param {Map<string, string>} [sources] file → text (the client's files when left out)
 */
export function marks(sources) {
  if (!sources) sources = new Map(jsFiles(PUBLIC, 'client').map((f) => [f, read(f)]));
  const where = new Map();
  for (const [file, src] of sources) {
    for (const lit of src.matchAll(/'([^'\n]*)'/g)) {
      for (const run of lit[1].matchAll(PATH_DATA)) {
        const d = run[0].trim();
        if (!/\d/.test(d) || !/[A-Za-z]/.test(d)) continue;
        if (!where.has(d)) where.set(d, new Set());
        where.get(d).add(file);
      }
    }
  }
  const pairs = new Map(); // the files that share outlines → the first shared one
  for (const [d, files] of where) {
    const key = [...files].sort().join(' and ');
    if (files.size > 1 && !pairs.has(key)) pairs.set(key, d);
  }
  return [...pairs].map(([key, d]) => `${key} both write the outline ${d.slice(0, 24)}…: draw it from one`);
}

const CHECKS = { types, owners, state: () => stateProblems(), imports, layers, wiring, hooks: hookPaths, marks, thai: checkThai, generated: stale };

async function main(argv) {
  const pick = argv.length ? argv : Object.keys(CHECKS);
  const unknown = pick.filter((name) => !Object.hasOwn(CHECKS, name));
  if (unknown.length) {
    console.error(`check: no check named ${unknown.join(', ')} (${Object.keys(CHECKS).join(', ')})`);
    return 2;
  }
  const t0 = performance.now();
  // each starts at once; the type check runs in its own process meanwhile
  const runs = pick.map((name) => Promise.resolve(CHECKS[name]()).then((problems) => ({ name, problems, ms: performance.now() - t0 })));
  let failed = 0;
  for (const { name, problems, ms } of await Promise.all(runs)) {
    console.log(`${problems.length ? 'FAIL' : 'ok  '} ${name.padEnd(9)} ${(ms / 1000).toFixed(1)} s`);
    for (const p of problems) console.log(`     ${p}`);
    if (problems.length) failed++;
  }
  return failed ? 1 : 0;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) process.exitCode = await main(process.argv.slice(2));
