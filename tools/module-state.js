#!/usr/bin/env node
// The state the client keeps outside `S`: every module-level binding that
// changes (a `let` or `var`, or a `const` whose object, array, map or set is
// written into), with the functions that write it. Such a binding belongs to
// its module: only its own functions write it (another module calls one of
// them), and no drawing function does, at any depth below a drawing entry
// (`DRAWERS` of test/browser/draw-purity.js, which watches `S` in the page the
// same way). State shared beyond one module goes into `S`, where the owners
// scan sees it.
//
// A static scan: a write is an assignment, `++`/`--`, `delete`, a mutating
// call (`push`, `set`, `clear`, ...) or `Object.assign` into the binding or
// anything reached through it. A function reaches another by naming it
// (a call, or a table row holding it) in its own module or through an import,
// and a hook call `hooks.x()` reaches what app.js wires as `x`. A name
// declared again inside a function (a parameter, a local) is that function's
// own there, and is not counted.
//
//   node tools/module-state.js [--json]     (from the project's root)
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { jsFiles } from './state-owners.js';
import { blank, closing, statements, declared, importsIn, lineAt } from './js-scan.js';
import { DRAWERS } from '../test/browser/draw-purity.js';

const ROOT = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'public');
// What the other scan already owns: the state object and the effects' settings.
const ELSEWHERE = new Set(['client/core.js#S', 'fx-settings.js#settings']);
const MUTATORS = new Set(['push', 'pop', 'shift', 'unshift', 'splice', 'sort', 'reverse', 'fill', 'copyWithin', 'set', 'add', 'delete', 'clear']);
const ASSIGN = /^\s*(?:=(?![=>])|\+=|-=|\*\*=|\*=|\/=|%=|<<=|>>>=|>>=|&&=|\|\|=|\?\?=|&=|\|=|\^=|\+\+|--)/;
const NAME = /[A-Za-z_$][\w$]*/y;

/** The access chain after `i`: `.a`, `?.b`, `[x]`; its end and its last name. */
function chainAfter(code, i) {
  let last = null;
  let optional = false;
  let segs = 0;
  for (;;) {
    const rest = code.slice(i, i + 4);
    const dot = /^\s*(\?\.)?\s*\.?\s*/.exec(rest);
    if (/^\s*(?:\?\.|\.)/.test(rest)) {
      let j = i + (dot?.[0].length ?? 0);
      NAME.lastIndex = j;
      const m = NAME.exec(code);
      if (m) {
        if (dot?.[1]) optional = true;
        last = m[0];
        segs++;
        i = j + m[0].length;
        continue;
      }
      if (code[j] === '[') {
        // `?.[x]`
        optional = true;
        i = closing(code, j) + 1;
        last = null;
        segs++;
        continue;
      }
    }
    const b = /^\s*\[/.exec(rest);
    if (b) {
      i = closing(code, i + b[0].length - 1) + 1;
      last = null;
      segs++;
      continue;
    }
    return { end: i, last, optional, segs };
  }
}

/** Whether the name at `at` (ending at `after`) is written there, and how. */
function writeAt(code, at, after) {
  const before = code.slice(Math.max(0, at - 30), at);
  if (/(?:\+\+|--)\s*$/.test(before)) return 'assign';
  if (/\bdelete\s+$/.test(before)) return 'delete';
  if (/\bObject\s*\.\s*assign\s*\(\s*$/.test(before)) return 'assign-into';
  const { end, last, optional, segs } = chainAfter(code, after);
  const tail = code.slice(end, end + 6);
  if (!optional && ASSIGN.test(tail)) return segs ? 'assign-into' : 'assign';
  if (segs && last && MUTATORS.has(last) && /^\s*\(/.test(tail)) return last;
  return null;
}

/** The names a function declares for itself: parameters, locals, catch names, at any depth. */
function ownNames(code) {
  const out = new Set();
  const list = (text) => {
    for (const m of text.matchAll(/(?:^|[(,{[]|\.\.\.)\s*([A-Za-z_$][\w$]*)\s*(?=[,)}\]=]|$)|:\s*([A-Za-z_$][\w$]*)\s*(?=[,}=])/g)) out.add(m[2] ?? m[1]);
  };
  for (const m of code.matchAll(/\b(?:let|const|var)\s+([A-Za-z_$][\w$]*)/g)) out.add(m[1]);
  for (const m of code.matchAll(/\b(?:let|const|var)\s*([{[])/g)) list(code.slice(m.index + m[0].length - 1, closing(code, m.index + m[0].length - 1) + 1));
  for (const m of code.matchAll(/\bfunction\b\s*\*?\s*[\w$]*\s*\(/g)) list(code.slice(m.index + m[0].length - 1, closing(code, m.index + m[0].length - 1) + 1));
  for (const m of code.matchAll(/\bcatch\s*\(\s*([A-Za-z_$][\w$]*)/g)) out.add(m[1]);
  for (const m of code.matchAll(/(?:^|[^\w$.])([A-Za-z_$][\w$]*)\s*=>/g)) out.add(m[1]);
  // `(a, { b }) =>`: the bracket before an arrow
  for (const m of code.matchAll(/\)\s*=>/g)) {
    let depth = 0;
    for (let k = m.index; k >= 0; k--) {
      if (code[k] === ')') depth++;
      else if (code[k] === '(' && --depth === 0) {
        list(code.slice(k, m.index + 1));
        break;
      }
    }
  }
  // a method's own parameters in an object: `name(a, b) {`
  for (const m of code.matchAll(/(?:^|[,{\s])(?:async\s+)?[A-Za-z_$][\w$]*\s*(\([^()]*\))\s*\{/g)) list(m[1]);
  return out;
}

/** The comment lines right above offset `at` (a statement's start), as one text. */
function commentAbove(src, at) {
  const lines = src.slice(0, at).split('\n');
  lines.pop();
  const out = [];
  while (lines.length && /^\s*(?:\/\/|\/\*|\*)/.test(lines[lines.length - 1])) out.unshift(lines.pop());
  return out.join('\n');
}

// A const holds state when its value is a container written into: a literal
// object or array, a new map, set or array. Another value's methods (a
// storage's `set`) are its own business.
const CONTAINER = /^(?:\[|\{|new\s+(?:Map|Set|WeakMap|WeakSet|Array)\b|Object\.create\()/;

/**
 * Reads every module under `root`: its top-level functions and bindings, its
 * imports, and each top-level statement's code.
 * @param {string} root
 */
function readModules(root) {
  /** @type {Map<string, any>} */
  const modules = new Map();
  for (const file of jsFiles(root)) {
    const src = readFileSync(path.join(root, file), 'utf8');
    const code = blank(src);
    const units = [];
    const bindings = new Map(); // name → {kind, line}
    for (const st of statements(code)) {
      const d = declared(st);
      const line = lineAt(code, st.from);
      const exported = st.text.startsWith('export');
      if (d?.kind === 'function') units.push({ name: d.name, from: st.from, to: st.to, line, exported });
      else if (d) {
        const view = /@view\b/.test(commentAbove(src, st.from));
        for (const name of d.names) bindings.set(name, { kind: d.kind, line, value: d.value, view });
        // a table's rows and a binding's first value reach what they name, from the module's start
        units.push({ name: d.names.length === 1 ? d.names[0] : '(start)', from: st.from, to: st.to, line, binding: true, declares: new Set(d.names) });
      } else units.push({ name: '(start)', from: st.from, to: st.to, line });
    }
    // specifiers are strings, which the blanked code has lost: imports are read from the source
    modules.set(file, { file, src, code, units, bindings, imports: importsIn(src) });
  }
  return modules;
}

/** The module file an import specifier of `file` names. */
const resolve = (file, spec) => path.posix.normalize(path.posix.join(path.posix.dirname(file), spec));

/** The parts app.js loads on first need: part name → the modules its loader imports. */
function partsOf(modules) {
  const app = modules.get('app.js');
  const out = new Map();
  if (!app) return out;
  const table = /\bconst PARTS = \{([^]*?)\n\};/.exec(app.src)?.[1] ?? '';
  for (const m of table.matchAll(/\n {2}([a-z]+): ([^]*?)(?=\n {2}[a-z]+: |$)/g)) {
    out.set(m[1], [...m[2].matchAll(/\bimport\(\s*(['"])([^'"]+)\1\s*\)/g)].map((i) => resolve('app.js', i[2])));
  }
  return out;
}

/** The names app.js wires as hooks: hook → "module#export". */
function hookWiring(modules) {
  const app = modules.get('app.js');
  const out = new Map();
  if (!app) return out;
  for (const m of app.code.matchAll(/\bsetHooks\(\{([^}]*)\}\)/g)) {
    for (const entry of m[1].split(',')) {
      const [hook, value] = entry.split(':').map((x) => x.trim());
      if (!hook) continue;
      const ref = (value ?? hook).split('.');
      const imported = app.imports.get(ref[0]);
      if (ref.length === 1 && imported) out.set(hook, `${resolve('app.js', imported.spec)}#${imported.name}`);
      else if (ref.length === 2) {
        // a part's module, imported where the part loads: `dance.animate`
        const dyn = new RegExp(`\\b${ref[0]}\\s*=\\s*await\\s+import\\(\\s*(['"])([^'"]+)\\1`).exec(app.src);
        if (dyn) out.set(hook, `${resolve('app.js', dyn[2])}#${ref[1]}`);
      }
    }
  }
  return out;
}

/**
 * The scan: each mutable module-level binding with its writes, and the
 * functions the drawing entries reach.
 * @param {string} [root]
 */
export function scanModuleState(root = ROOT) {
  const modules = readModules(root);
  const hooks = hookWiring(modules);
  const parts = partsOf(modules);
  /** @type {Map<string, Array<{file: string, fn: string, line: number, how: string}>>} "module#name" → writes */
  const writes = new Map();
  /** @type {Map<string, Set<string>>} "module#fn" → the units it names */
  const edges = new Map();
  const note = (key, w) => {
    if (!writes.has(key)) writes.set(key, []);
    writes.get(key)?.push(w);
  };
  for (const mod of modules.values()) {
    const { file, code, units, bindings, imports } = mod;
    const tops = new Set(units.filter((u) => !u.binding).map((u) => u.name));
    for (const u of units) {
      const body = code.slice(u.from, u.to);
      const own = u.binding ? new Set() : ownNames(body);
      const reached = new Set();
      // a declaration's own names, where they are declared, are no writes
      const undeclared = new Set(u.declares ?? []);
      for (const m of body.matchAll(/(?<![\w$.'"])(?<!\?\.)([A-Za-z_$][\w$]*)/g)) {
        const name = m[1];
        const at = u.from + m.index;
        const after = at + name.length;
        if (undeclared.delete(name)) continue;
        // a key of an object literal, not a name
        if (/^\s*:(?!:)/.test(code.slice(after, after + 3)) && /[{,]\s*$/.test(code.slice(Math.max(0, at - 40), at))) continue;
        if (own.has(name)) continue;
        let key = null;
        if (bindings.has(name) || tops.has(name)) key = `${file}#${name}`;
        else if (imports.has(name)) {
          const imp = imports.get(name);
          const target = resolve(file, imp.spec);
          if (imp.name === '*') {
            NAME.lastIndex = after + (/^\s*\.\s*/.exec(code.slice(after, after + 8))?.[0].length ?? 0);
            const prop = /^\s*\./.test(code.slice(after, after + 4)) ? NAME.exec(code)?.[0] : null;
            if (!prop) continue;
            key = `${target}#${prop}`;
            if (prop === 'settings') continue; // the effects' settings have their own scan
          } else key = `${target}#${imp.name}`;
        } else continue;
        if (name === 'hooks' || key.endsWith('/hooks.js#hooks')) {
          const call = /^\s*\.\s*([A-Za-z_$][\w$]*)\s*\(/.exec(code.slice(after, after + 60));
          const wired = call && hooks.get(call[1]);
          if (wired) reached.add(wired);
          continue;
        }
        reached.add(key);
        const how = writeAt(code, at, after);
        if (how && !ELSEWHERE.has(key)) note(key, { file, fn: u.name, line: lineAt(code, at), how });
      }
      // what a part gave, called through it: `part('room')?.syncSpears()`, or in a
      // table row that draws with a part's gift named as the part, `room.lobby(…)`
      const viaPart = /(?<![\w$.])(?:part\(\s*'([a-z]+)'\s*\)|([a-z]+))((?:\s*\??\.\s*[A-Za-z_$][\w$]*)+)\s*\(/g;
      for (const m of body.matchAll(viaPart)) {
        const gift = parts.get(m[1] ?? m[2]);
        const fn = /([A-Za-z_$][\w$]*)\s*$/.exec(m[3])?.[1];
        if (gift && fn) for (const file of gift) if (modules.get(file)?.units.some((x) => x.exported && x.name === fn)) reached.add(`${file}#${fn}`);
      }
      const id = `${file}#${u.name}`;
      if (!edges.has(id)) edges.set(id, new Set());
      for (const r of reached) if (r !== id) edges.get(id)?.add(r);
    }
  }
  // the mutable bindings: every let and var, and a const that something writes into
  const state = [];
  for (const mod of modules.values()) {
    for (const [name, b] of mod.bindings) {
      const key = `${mod.file}#${name}`;
      if (ELSEWHERE.has(key)) continue;
      const w = writes.get(key) ?? [];
      if (b.kind === 'const' && (!w.length || !CONTAINER.test(b.value))) continue;
      state.push({ key, file: mod.file, name, kind: b.kind, line: b.line, view: b.view, writes: w });
    }
  }
  // what the drawing entries reach
  const drawing = new Map(); // "module#fn" → the way from its entry
  const todo = [];
  for (const [id] of edges) {
    const fn = id.slice(id.indexOf('#') + 1);
    if (DRAWERS.includes(fn) && !id.startsWith('game/')) {
      drawing.set(id, [id]);
      todo.push(id);
    }
  }
  while (todo.length) {
    const id = /** @type {string} */ (todo.shift());
    for (const next of edges.get(id) ?? []) {
      if (drawing.has(next) || !edges.has(next)) continue;
      drawing.set(next, [...(drawing.get(id) ?? []), next]);
      todo.push(next);
    }
  }
  return { state, drawing, edges };
}

/**
 * The rules: a module's state is written by its own module only, and by no
 * function a drawing entry reaches. One line per fault, saying what to do.
 * @param {ReturnType<typeof scanModuleState>} [scan]
 */
export function stateProblems(scan = scanModuleState()) {
  const problems = [];
  const short = (id) => id.replace(/^client\//, '').replace('#', ' ');
  for (const s of scan.state) {
    for (const w of s.writes) {
      if (w.file !== s.file) {
        problems.push(
          `${w.file}:${w.line} writes ${s.name} of ${s.file} (${w.how} in ${w.fn}): a module's state is written by its own functions only; call one of ${s.file}'s, or move the field into S`,
        );
        continue;
      }
      const way = scan.drawing.get(`${w.file}#${w.fn}`);
      if (way && !s.view) {
        problems.push(
          `${w.file}:${w.line} writes ${s.name} while drawing (${w.fn}, reached by ${way.map(short).join(' → ')}): drawing writes no state; ` +
            'make the change where the action or the state queue happens and draw from it, or, if it is the view\'s own (a cache, what is drawn where, ' +
            'its timers, the focus: nothing the page is drawn from), say so with @view in the comment above its declaration',
        );
      }
    }
  }
  return problems;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const scan = scanModuleState();
  if (process.argv.includes('--json')) {
    console.log(JSON.stringify({ state: scan.state, drawing: [...scan.drawing.keys()] }, null, 2));
  } else {
    let file = '';
    for (const s of scan.state) {
      if (s.file !== file) console.log((file = s.file));
      const by = [...new Set(s.writes.map((w) => (w.file === s.file ? w.fn : `${w.file} ${w.fn}`)))];
      console.log(`  ${s.kind} ${s.name}:${s.line}${s.view ? ' (the view\'s own)' : ''}  written by ${by.join(', ') || '(its first value only)'}`);
    }
    const problems = stateProblems(scan);
    console.log(`\n${scan.state.length} module-level bindings that change; ${scan.drawing.size} functions reached from the drawing entries`);
    for (const p of problems) console.log(p);
  }
}
