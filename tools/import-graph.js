// The web client's module graph read from the files themselves: which module
// imports which, statically (loaded before the importer runs) or through
// `import()` (loaded on first need). Used by the first-screen benchmark and
// by the test that keeps the title's start small.
import { readFileSync } from 'node:fs';
import path from 'node:path';

/** Source text without comments, strings and template texts kept as they are. */
function stripComments(src) {
  let out = '';
  for (let i = 0; i < src.length; ) {
    const c = src[i];
    const next = src[i + 1];
    if (c === '/' && next === '/') {
      while (i < src.length && src[i] !== '\n') i++;
    } else if (c === '/' && next === '*') {
      const end = src.indexOf('*/', i + 2);
      i = end < 0 ? src.length : end + 2;
    } else if (c === '"' || c === "'" || c === '`') {
      let j = i + 1;
      while (j < src.length && src[j] !== c) j += src[j] === '\\' ? 2 : 1;
      out += src.slice(i, j + 1);
      i = j + 1;
    } else {
      out += c;
      i++;
    }
  }
  return out;
}

const STATIC = [
  /(?:^|[;\n}])\s*import\s+(?:[\w$*{}\s,]+?\s+from\s+)?(['"])([^'"\n]+)\1/g,
  /(?:^|[;\n}])\s*export\s+(?:\*|\{[^}]*\})(?:\s+as\s+[\w$]+)?\s+from\s+(['"])([^'"\n]+)\1/g,
];
const DYNAMIC = /\bimport\s*\(\s*(['"])([^'"\n]+)\1\s*\)/g;

/**
 * The specifiers a module's source imports.
 * @param {string} src
 * @returns {{ statics: string[], dynamics: string[] }}
 */
export function importsOf(src) {
  const code = stripComments(src);
  const statics = STATIC.flatMap((re) => [...code.matchAll(re)].map((m) => m[2]));
  const dynamics = [...code.matchAll(DYNAMIC)].map((m) => m[2]);
  return { statics, dynamics };
}

/**
 * Every module reachable from `entry` (a path below `root`, such as
 * `app.js`), by either kind of import, with its size and its edges as paths
 * below `root`. A specifier that leaves the root or is not relative is kept
 * in `outside`.
 * @param {string} root
 * @param {string} entry
 */
export function moduleGraph(root, entry) {
  /** @type {Map<string, {bytes: number, statics: string[], dynamics: string[]}>} */
  const modules = new Map();
  const outside = [];
  const resolve = (from, spec) => {
    if (!spec.startsWith('./') && !spec.startsWith('../') && !spec.startsWith('/')) return null;
    const p = spec.startsWith('/') ? spec.slice(1) : path.posix.normalize(path.posix.join(path.posix.dirname(from), spec));
    return p.startsWith('../') ? null : p;
  };
  const visit = (file) => {
    if (modules.has(file)) return;
    const buf = readFileSync(path.join(root, file));
    const { statics, dynamics } = importsOf(buf.toString('utf8'));
    const node = { bytes: buf.length, statics: [], dynamics: [] };
    modules.set(file, node);
    for (const [list, into] of [[statics, node.statics], [dynamics, node.dynamics]]) {
      for (const spec of list) {
        const p = resolve(file, spec);
        if (p == null) outside.push(`${file}: ${spec}`);
        else into.push(p);
      }
    }
    for (const p of [...node.statics, ...node.dynamics]) visit(p);
  };
  visit(entry);
  return { modules, outside };
}

/**
 * The modules loaded before `entry` runs: it and everything its static
 * imports reach, each with the module that first brought it in.
 * @param {ReturnType<typeof moduleGraph>['modules']} modules
 * @param {string} entry
 * @returns {Map<string, string|null>}
 */
export function eagerModules(modules, entry) {
  const via = new Map([[entry, null]]);
  const queue = [entry];
  while (queue.length) {
    const file = /** @type {string} */ (queue.shift());
    for (const dep of modules.get(file)?.statics ?? []) {
      if (via.has(dep)) continue;
      via.set(dep, file);
      queue.push(dep);
    }
  }
  return via;
}
