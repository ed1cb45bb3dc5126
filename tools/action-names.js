// The control names (`data-act`) the client writes into its markup and looks
// for in its selectors, computed ones included: a name built from an
// expression (`data-act="${act}"`) is followed to every value it can take:
// a literal, a ternary or `??`/`||` of them, a local set from them, or a
// parameter, through every call of its function with the argument at its
// place (in the module, or in a module that imports the function). What
// cannot be followed so is reported, so that every name stays checkable.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { blank, closing, statements, declared, importsIn, lineAt } from './js-scan.js';

const IDENT = /^[A-Za-z_$][\w$]*$/;
// how many calls deep a parameter is followed
const DEPTH = 6;

/** The text's top-level parts split at `sep` (a comma), brackets and strings minded. */
function splitTop(text, sep) {
  const out = [];
  let depth = 0;
  let quote = null;
  let from = 0;
  for (let k = 0; k < text.length; k++) {
    const c = text[k];
    if (quote) {
      if (c === '\\') k++;
      else if (c === quote) quote = null;
    } else if (c === "'" || c === '"' || c === '`') quote = c;
    else if ('([{'.includes(c)) depth++;
    else if (')]}'.includes(c)) depth--;
    else if (depth === 0 && c === sep) {
      out.push(text.slice(from, k));
      from = k + 1;
    }
  }
  out.push(text.slice(from));
  return out.map((s) => s.trim());
}

/** `a ? b : c` at the top level as [a, b, c], or null. */
function ternary(text) {
  let depth = 0;
  let quote = null;
  let q = -1;
  let nested = 0;
  for (let k = 0; k < text.length; k++) {
    const c = text[k];
    if (quote) {
      if (c === '\\') k++;
      else if (c === quote) quote = null;
      continue;
    }
    if (c === "'" || c === '"' || c === '`') quote = c;
    else if ('([{'.includes(c)) depth++;
    else if (')]}'.includes(c)) depth--;
    else if (depth === 0 && c === '?' && text[k + 1] !== '.' && text[k + 1] !== '?' && text[k - 1] !== '?') {
      if (q < 0) q = k;
      else nested++;
    } else if (depth === 0 && c === ':' && q >= 0) {
      if (nested) nested--;
      else return [text.slice(0, q).trim(), text.slice(q + 1, k).trim(), text.slice(k + 1).trim()];
    }
  }
  return null;
}

/** The top-level units of a module with their parameters' names by place. */
function unitsOf(src) {
  const code = blank(src);
  const out = [];
  for (const st of statements(code)) {
    const d = declared(st);
    const unit = { name: d?.kind === 'function' ? d.name : null, from: st.from, to: st.to, params: [] };
    if (d?.kind === 'function') {
      const open = code.indexOf('(', st.from);
      if (open >= 0 && open < st.to) unit.params = splitTop(src.slice(open + 1, closing(code, open)), ',').map((p) => p.replace(/\s*=[^]*$/, '').trim());
    }
    out.push(unit);
  }
  return { code, units: out };
}

/**
 * Every control name the client's modules write or select, with where and
 * whether it could be followed.
 * @param {string} root the web root
 * @param {string[]} files modules below it to read
 */
export function actionNames(root, files) {
  const mods = new Map();
  for (const file of files) {
    const src = readFileSync(path.join(root, file), 'utf8');
    mods.set(file, { src, ...unitsOf(src), imports: importsIn(src) });
  }
  const unitAt = (mod, at) => mod.units.find((u) => u.from <= at && at < u.to);

  /** The calls of `fn` (a top-level function of `file`): [file, offset of its argument list]. */
  function callsOf(file, fn) {
    const out = [];
    for (const [other, mod] of mods) {
      let local = null;
      if (other === file) local = fn;
      else {
        for (const [name, imp] of mod.imports) {
          if (imp.name === fn && path.posix.join(path.posix.dirname(other), imp.spec) === file) local = name;
        }
      }
      if (!local) continue;
      for (const m of mod.code.matchAll(new RegExp(`(?<![\\w$.])${local.replace(/\$/g, '\\$')}\\s*\\(`, 'g'))) {
        if (/\bfunction\s+$/.test(mod.code.slice(Math.max(0, m.index - 12), m.index))) continue;
        out.push([other, m.index + m[0].length - 1]);
      }
    }
    return out;
  }

  /**
   * The values `expr` (source text in `file` at `at`) can take, or the text it
   * could not follow.
   * @returns {{ values: Set<string>, lost: string[] }}
   */
  function values(file, at, expr, depth = 0) {
    const out = { values: new Set(), lost: [] };
    const add = (r) => {
      for (const v of r.values) out.values.add(v);
      out.lost.push(...r.lost);
    };
    let e = expr.trim();
    while (/^\(.*\)$/s.test(e) && closing(blank(e), 0) === e.length - 1) e = e.slice(1, -1).trim();
    const call = /^(?:esc|String)\((.*)\)$/s.exec(e);
    if (call) e = call[1].trim();
    const lit = /^(['"])([A-Za-z_$][\w$]*)\1$/.exec(e);
    if (lit) {
      out.values.add(lit[2]);
      return out;
    }
    const tern = ternary(e);
    if (tern) {
      add(values(file, at, tern[1], depth));
      add(values(file, at, tern[2], depth));
      return out;
    }
    for (const op of ['??', '||']) {
      const parts = e.split(op);
      if (parts.length > 1 && parts.every((p) => p.trim() && !/[?:]/.test(p))) {
        for (const p of parts) add(values(file, at, p, depth));
        return out;
      }
    }
    if (!IDENT.test(e) || depth > DEPTH) {
      out.lost.push(e);
      return out;
    }
    const mod = mods.get(file);
    const unit = unitAt(mod, at);
    // a local, or a binding of the module, set from something followable
    const scope = unit && unit.name ? mod.src.slice(unit.from, unit.to) : mod.src;
    const sets = [...scope.matchAll(new RegExp(`(?:\\b(?:const|let|var)\\s+|(?<![\\w$.-]))${e.replace(/\$/g, '\\$')}\\s*=(?![=>])\\s*([^;\\n]+)`, 'g'))];
    const place = unit?.params.indexOf(e) ?? -1;
    if (place >= 0) {
      const calls = callsOf(file, unit.name);
      if (!calls.length) out.lost.push(`${e} (a parameter of ${unit.name}, which nothing calls)`);
      for (const [other, open] of calls) {
        const m = mods.get(other);
        const args = splitTop(m.src.slice(open + 1, closing(m.code, open)), ',');
        add(args[place] != null && args[place] !== '' ? values(other, open, args[place], depth + 1) : { values: new Set(), lost: [`${e} (left out in a call of ${unit.name})`] });
      }
      return out;
    }
    if (sets.length) {
      for (const s of sets) add(values(file, at, s[1], depth + 1));
      return out;
    }
    out.lost.push(e);
    return out;
  }

  const found = [];
  for (const [file, mod] of mods) {
    const { src } = mod;
    for (const m of src.matchAll(/data-act=\\?(["'])/g)) {
      // the attribute's value, to its closing quote: `${…}` read whole
      const quote = m[1];
      let k = m.index + m[0].length;
      const from = k;
      for (let depth = 0; k < src.length; k++) {
        if (src[k] === '$' && src[k + 1] === '{') depth++, k++;
        else if (src[k] === '}' && depth) depth--;
        else if (!depth && (src[k] === quote || (src[k] === '\\' && src[k + 1] === quote))) break;
      }
      const value = src.slice(from, k);
      const line = lineAt(src, m.index);
      if (IDENT.test(value)) {
        found.push({ file, line, names: [value], lost: [] });
        continue;
      }
      const whole = /^\$\{([^]*)\}$/.exec(value);
      const r = whole && !whole[1].includes('${') ? values(file, m.index, whole[1]) : { values: new Set(), lost: [value] };
      found.push({ file, line, names: [...r.values], lost: r.lost, computed: true });
    }
    for (const m of src.matchAll(/setAttribute\(\s*'data-act'\s*,\s*([^)]*)\)/g)) {
      const r = values(file, m.index, m[1]);
      found.push({ file, line: lineAt(src, m.index), names: [...r.values], lost: r.lost });
    }
  }
  return found;
}
