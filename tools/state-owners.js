#!/usr/bin/env node
// Which modules write each field of the client state `S`, read from the
// source: assignments (`=`, `+=`, `??=`, ...), `++`/`--`, `delete`, mutating
// calls (`push`, `splice`, `set`, ...) and `Object.assign` into it. Fields of
// `S.session` and `S.ui` are counted one by one (many modules share those two
// objects). A static scan cannot follow a write made through another name,
// so what it cannot judge is printed apart: local aliases of `S` or of a
// field (and the writes seen through them), `S` handed on whole, and keys
// computed at run time. The effects' shared settings (`FX.settings` of
// fx-settings.js) are the one store beside `S`: their fields are counted too,
// as `FX.settings.<field>`.
//
//   node tools/state-owners.js [--json]    (from the project's root)
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'public');
const CORE = 'client/core.js';
// Objects whose own fields have owners of their own.
const SPLIT = new Set(['session', 'ui']);
const MUTATORS = new Set([
  'push', 'pop', 'shift', 'unshift', 'splice', 'sort', 'reverse', 'fill', 'copyWithin',
  'set', 'add', 'delete', 'clear',
]);
const ASSIGN_OPS = /^(?:=(?![=>])|\+=|-=|\*\*=|\*=|\/=|%=|<<=|>>>=|>>=|&&=|\|\|=|\?\?=|&=|\|=|\^=|\+\+|--)/;

/** Source with comments blanked and the insides of plain strings too, but for bare names; template texts stay (they hold code). */
function strip(src) {
  let out = '';
  for (let i = 0; i < src.length; ) {
    const c = src[i];
    const next = src[i + 1];
    if (c === '/' && next === '/') {
      while (i < src.length && src[i] !== '\n') i++;
    } else if (c === '/' && next === '*') {
      const end = src.indexOf('*/', i + 2);
      const stop = end < 0 ? src.length : end + 2;
      out += src.slice(i, stop).replace(/[^\n]/g, ' ');
      i = stop;
    } else if (c === '"' || c === "'") {
      let j = i + 1;
      while (j < src.length && src[j] !== c && src[j] !== '\n') j += src[j] === '\\' ? 2 : 1;
      // a bare name stays: it may be a key (`S['room']`)
      const body = src.slice(i + 1, j);
      out += c + (/^[\w$]+$/.test(body) ? body : ' '.repeat(body.length)) + c;
      i = j + 1;
    } else {
      out += c;
      i++;
    }
  }
  return out;
}

/** Every `.js` file below `dir`, as paths relative to it, sorted. */
export function jsFiles(dir, base = '') {
  const out = [];
  for (const e of readdirSync(path.join(dir, base), { withFileTypes: true })) {
    const rel = base ? `${base}/${e.name}` : e.name;
    if (e.isDirectory()) out.push(...jsFiles(dir, rel));
    else if (e.name.endsWith('.js')) out.push(rel);
  }
  return out.sort();
}

/** The local name `S` is imported under from the core, or null when the file does not import it. */
function stateName(file, code) {
  if (file === CORE) return 'S';
  for (const m of code.matchAll(/import\s*\{([^}]*)\}\s*from\s*(['"])([^'"]*)\2/g)) {
    if (!m[3].endsWith('core.js')) continue;
    for (const part of m[1].split(',')) {
      const [name, as] = part.trim().split(/\s+as\s+/);
      if (name === 'S') return as ?? 'S';
    }
  }
  return null;
}

const FX_MODULE = /(?:^|\/)fx(?:-settings|-look)?\.js$/;

/**
 * The local names under which a file reaches the effects' settings: `N` for
 * `import * as N` of an effects module (then `N.settings.x`), `settings` (or
 * its local name) for a named import, a destructuring of such a namespace,
 * or the settings module's own export (then `settings.x`).
 * @returns {Array<{name: string, ns: boolean}>}
 */
function settingsNames(file, code) {
  const out = [];
  if (file === 'fx-settings.js') out.push({ name: 'settings', ns: false });
  const spaces = [];
  for (const m of code.matchAll(/import\s*\*\s*as\s+([A-Za-z_$][\w$]*)\s*from\s*(['"])([^'"]*)\2/g)) {
    if (FX_MODULE.test(m[3])) spaces.push(m[1]);
  }
  for (const m of code.matchAll(/import\s*\{([^}]*)\}\s*from\s*(['"])([^'"]*)\2/g)) {
    if (!FX_MODULE.test(m[3])) continue;
    for (const part of m[1].split(',')) {
      const [name, as] = part.trim().split(/\s+as\s+/);
      if (name === 'settings') out.push({ name: as ?? name, ns: false });
    }
  }
  for (const ns of spaces) {
    out.push({ name: ns, ns: true });
    const d = new RegExp(`\\b(?:const|let|var)\\s*\\{([^}]*)\\}\\s*=\\s*${ns.replace('$', '\\$')}\\b`).exec(code);
    if (d && /(?:^|[\s,])settings(?:[\s,]|$)/.test(d[1])) out.push({ name: 'settings', ns: false });
  }
  return out;
}

/** The access chain after position `i`: `.a`, `?.b`, `[x]`, as a list of names (null for a computed key). */
function chainAt(code, i) {
  const segs = [];
  for (;;) {
    const m = /^\s*(\?\.)?\s*(?:\.\s*)?([A-Za-z_$][\w$]*)/.exec(code.slice(i, i + 200));
    const dot = /^\s*(?:\?\.|\.)/.test(code.slice(i, i + 20));
    if (dot && m) {
      segs.push({ name: m[2], optional: Boolean(m[1]) });
      i += m[0].length;
      continue;
    }
    const b = /^\s*(\?\.)?\s*\[/.exec(code.slice(i, i + 20));
    if (b) {
      let depth = 0;
      let j = i + b[0].length - 1;
      for (; j < code.length; j++) {
        if (code[j] === '[') depth++;
        else if (code[j] === ']' && --depth === 0) break;
      }
      const inner = code.slice(i + b[0].length, j).trim();
      const lit = /^(['"`])([\w$]+)\1$/.exec(inner);
      segs.push({ name: lit ? lit[2] : null, optional: Boolean(b[1]), computed: true });
      i = j + 1;
      continue;
    }
    return { segs, end: i };
  }
}

/**
 * How the access that starts at `start` and ends at `end` writes, or null:
 * the number of leading segments written and the kind of write.
 */
function writeOf(code, start, end, segs) {
  const after = code.slice(end, end + 8).replace(/^\s+/, '');
  const before = code.slice(Math.max(0, start - 40), start);
  if (segs.length && !segs.some((s) => s.optional) && ASSIGN_OPS.test(after)) return { upto: segs.length, how: 'assign' };
  if (segs.length && /(?:\+\+|--)\s*$/.test(before)) return { upto: segs.length, how: 'assign' };
  if (segs.length && /\bdelete\s+$/.test(before)) return { upto: segs.length, how: 'delete' };
  if (/\bObject\s*\.\s*assign\s*\(\s*$/.test(before)) return { upto: segs.length, how: 'assign-into' };
  const last = segs[segs.length - 1];
  if (segs.length >= 2 && last && MUTATORS.has(last.name ?? '') && after.startsWith('(')) {
    return { upto: segs.length - 1, how: last.name };
  }
  return null;
}

/** The field a write of the first `upto` segments lands in: `room`, `session.bubbles`, `ui`. */
function fieldOf(segs, upto) {
  const first = segs[0];
  if (!first || first.name == null) return null;
  const second = segs[1];
  if (SPLIT.has(first.name) && upto >= 2 && second) return second.name == null ? `${first.name}[?]` : `${first.name}.${second.name}`;
  return first.name;
}

/** Where the block around `i` closes (or the end of the text). */
function blockEnd(code, i) {
  let depth = 0;
  for (let j = i; j < code.length; j++) {
    if (code[j] === '{') depth++;
    else if (code[j] === '}' && --depth < 0) return j;
  }
  return code.length;
}

const lineOf = (code, i) => code.slice(0, i).split('\n').length;

/**
 * Scans every module under `root`.
 * @param {string} [root]
 */
export function scanOwners(root = ROOT) {
  /** @type {Map<string, Map<string, number[]>>} field → module → lines */
  const writes = new Map();
  /** @type {Array<{file: string, line: number, what: string}>} */
  const unseen = [];
  /** @type {Array<{file: string, line: number, what: string}>} */
  const aliased = [];
  const note = (field, file, line) => {
    if (!writes.has(field)) writes.set(field, new Map());
    const by = /** @type {Map<string, number[]>} */ (writes.get(field));
    if (!by.has(file)) by.set(file, []);
    by.get(file)?.push(line);
  };
  for (const file of jsFiles(root)) {
    const raw = readFileSync(path.join(root, file), 'utf8');
    const code = strip(raw);
    for (const { name: base, ns } of settingsNames(file, raw)) {
      const ident = new RegExp(`(?<![\\w$.])${base.replace('$', '\\$')}(?![\\w$])`, 'g');
      for (const m of code.matchAll(ident)) {
        const all = chainAt(code, m.index + base.length);
        if (ns && all.segs[0]?.name !== 'settings') continue;
        const segs = ns ? all.segs.slice(1) : all.segs;
        const w = writeOf(code, m.index, all.end, segs);
        if (!w) continue;
        const line = lineOf(code, m.index);
        if (w.upto >= 1 && segs[0].name != null) note(`FX.settings.${segs[0].name}`, file, line);
        else unseen.push({ file, line, what: `${w.how} into the effects' settings whole or through a computed key` });
      }
    }
    const name = stateName(file, raw);
    if (!name) continue;
    const ident = new RegExp(`(?<![\\w$.])${name.replace('$', '\\$')}(?![\\w$])`, 'g');
    /** @type {Array<{alias: string, target: string, from: number}>} local names for S or its objects */
    const aliases = [];
    for (const m of code.matchAll(ident)) {
      const start = m.index;
      const { segs, end } = chainAt(code, start + name.length);
      const line = lineOf(code, start);
      const before = code.slice(Math.max(0, start - 80), start);
      if (/\bimport\s*\{[^}]*$/.test(before) || /\bexport\s+const\s+$/.test(before)) continue;
      const w = writeOf(code, start, end, segs);
      if (w) {
        const field = fieldOf(segs, w.upto);
        if (field) note(field, file, line);
        else unseen.push({ file, line, what: `${w.how} into ${name} whole or through a computed key` });
        continue;
      }
      if (segs.some((s) => s.computed && s.name == null) && segs[0]?.computed) {
        unseen.push({ file, line, what: `computed key ${code.slice(start, end).replace(/\s+/g, '')}` });
      }
      // a local name for S or for one of its objects
      const decl = /(?:\b(?:const|let|var)\s+([A-Za-z_$][\w$]*)|\b(?:const|let|var)\s+(\{[^}]*\}))\s*=\s*$/.exec(before);
      const tail = code.slice(end, end + 4).replace(/^\s+/, '');
      const plain = !segs.some((s) => s.optional) && !/^[(.[]/.test(tail);
      if (decl && plain) {
        const target = code.slice(start, end).replace(/\s+/g, '');
        if (decl[1]) aliases.push({ alias: decl[1], target, from: end });
        else unseen.push({ file, line, what: `destructured ${decl[2].replace(/\s+/g, ' ')} = ${target}` });
        continue;
      }
      if (!segs.length && !/^\s*=/.test(code.slice(end, end + 3))) {
        unseen.push({ file, line, what: `${name} handed on whole` });
      }
    }
    // a write through a local name is counted where the name stands for one
    // field, within the block that declares it; it is listed apart as well
    for (const { alias, target, from } of aliases) {
      const scope = code.slice(from, blockEnd(code, from));
      const re = new RegExp(`(?<![\\w$.])${alias.replace(/\$/g, '\\$')}(?![\\w$])`, 'g');
      for (const m of scope.matchAll(re)) {
        const { segs, end } = chainAt(scope, m.index + alias.length);
        const w = writeOf(scope, m.index, end, segs);
        if (!w || w.upto === 0) continue;
        const line = lineOf(code, from + m.index);
        const whole = target.split('.').slice(1).map((name) => ({ name }));
        const field = whole.length ? fieldOf([...whole, ...segs], whole.length + w.upto) : fieldOf(segs, w.upto);
        if (field) note(field, file, line);
        const written = [alias, ...segs.slice(0, w.upto).map((s) => s.name ?? '?')].join('.');
        (field ? aliased : unseen).push({ file, line, what: `${w.how} ${written}, where ${alias} = ${target}: counted as ${field ?? '?'}` });
      }
    }
  }
  return { writes, unseen, aliased };
}

/** Every field declared in the core: `S`'s own and the session's. */
export function declaredFields(root = ROOT) {
  const code = strip(readFileSync(path.join(root, CORE), 'utf8'));
  const fields = [];
  const keysOf = (body) => {
    let depth = 0;
    const out = [];
    for (const line of body.split('\n')) {
      const m = /^\s*(?:\/\*[^]*?\*\/\s*)?([A-Za-z_$][\w$]*)\s*:/.exec(line.replace(/^\s*\s+/, ' '));
      if (depth === 0 && m) out.push(m[1]);
      for (const c of line) depth += c === '{' || c === '[' || c === '(' ? 1 : c === '}' || c === ']' || c === ')' ? -1 : 0;
    }
    return out;
  };
  const sBody = /export const S = \{([^]*?)\n\};/.exec(code)?.[1] ?? '';
  const fresh = /export function freshSession\(\) \{\s*return \{([^]*?)\n {2}\};/.exec(code)?.[1] ?? '';
  fields.push(...keysOf(sBody));
  fields.push(...keysOf(fresh).map((k) => `session.${k}`));
  return fields;
}

/**
 * Every field with the modules that write it. The core declares every field
 * and fills the stored ones at start-up (`initCore`): those writes are the
 * field's first value, so the core owns a field only where no other module
 * writes it.
 */
export function ownerTable(root = ROOT) {
  const { writes, unseen, aliased } = scanOwners(root);
  const rows = [];
  const names = new Set([...declaredFields(root), ...writes.keys()]);
  for (const field of [...names].sort()) {
    const by = new Map(writes.get(field) ?? []);
    const start = by.get(CORE) ?? [];
    if (by.size > 1) by.delete(CORE);
    rows.push({ field, modules: [...by.keys()], lines: Object.fromEntries(by), start: by.has(CORE) ? [] : start });
  }
  return { rows, unseen, aliased };
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const { rows, unseen, aliased } = ownerTable();
  if (process.argv.includes('--json')) {
    console.log(JSON.stringify({ rows, unseen, aliased }, null, 2));
  } else {
    const w = Math.max(...rows.map((r) => r.field.length));
    console.log(`  ${'field'.padEnd(w)}  writers (module:lines; * = more than one module)`);
    for (const r of rows) {
      const mods = r.modules.length ? r.modules.map((m) => `${m}:${r.lines[m].join(',')}`).join('  ') : '(no writer found)';
      const start = r.start.length ? `  (start-up in ${CORE}:${r.start.join(',')})` : '';
      console.log(`${r.modules.length > 1 ? '*' : ' '} ${r.field.padEnd(w)}  ${mods}${start}`);
    }
    const shared = rows.filter((r) => r.modules.length > 1);
    const top = shared.filter((r) => !r.field.includes('.') && !r.field.includes('['));
    console.log(`\n${rows.length} fields, ${shared.length} written by more than one module (${top.length} of them fields of S itself)`);
    console.log(`\nCounted through a local name (${aliased.length}):`);
    for (const u of aliased) console.log(`  ${u.file}:${u.line}  ${u.what}`);
    console.log(`\nNot judged by this scan (${unseen.length}): a write made through these is not seen`);
    for (const u of unseen) console.log(`  ${u.file}:${u.line}  ${u.what}`);
  }
}
