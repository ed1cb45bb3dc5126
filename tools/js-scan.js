// A small reader of the client's modules for the fast checks: the source with
// everything that is not code blanked (comments, the text of strings,
// templates and regular expressions; a template's `${…}` stays, as it is
// code), so brackets can be counted and names found; the module's top-level
// statements (the sources are formatted: each starts a line at column 0); and
// what a module imports under which local name.

const BEFORE_REGEX = /(?:^|[(,=:[!&|?{};+\-*%<>~^]|\b(?:return|typeof|case|do|else|in|of|new|delete|void|throw|yield|await))\s*$/;

/**
 * The source with comments and the text of strings, templates and regular
 * expressions turned to spaces (newlines kept), so every offset is the
 * source's own. A string that is a bare name keeps it (`S['room']`).
 * @param {string} src
 */
export function blank(src) {
  const out = src.split('');
  const wipe = (from, to) => {
    for (let k = from; k < to; k++) if (out[k] !== '\n') out[k] = ' ';
  };
  // the stack of open template texts: the brace depth their `${` opened at
  const templates = [];
  let depth = 0;
  let i = 0;
  const text = (quote) => {
    const from = i + 1;
    let j = from;
    while (j < src.length && src[j] !== quote && src[j] !== '\n') j += src[j] === '\\' ? 2 : 1;
    if (!/^[\w$]+$/.test(src.slice(from, j))) wipe(from, j);
    i = j + 1;
  };
  // a template's text from `i` (after its backquote or a closing `}`) up to its end or its next `${`
  const templateText = () => {
    let j = i;
    while (j < src.length && src[j] !== '`' && !(src[j] === '$' && src[j + 1] === '{')) j += src[j] === '\\' ? 2 : 1;
    wipe(i, j);
    if (src[j] === '`') i = j + 1;
    else {
      // the `${` and its `}` are blanked too: what is left between them is code
      wipe(j, j + 2);
      templates.push(depth);
      depth++;
      i = j + 2;
    }
  };
  while (i < src.length) {
    const c = src[i];
    const next = src[i + 1];
    if (c === '/' && next === '/') {
      const end = src.indexOf('\n', i);
      const stop = end < 0 ? src.length : end;
      wipe(i, stop);
      i = stop;
    } else if (c === '/' && next === '*') {
      const end = src.indexOf('*/', i + 2);
      const stop = end < 0 ? src.length : end + 2;
      wipe(i, stop);
      i = stop;
    } else if (c === '"' || c === "'") text(c);
    else if (c === '`') {
      i++;
      templateText();
    } else if (c === '/' && BEFORE_REGEX.test(out.slice(Math.max(0, i - 40), i).join(''))) {
      // a regular expression: to its closing slash, classes skipped
      let j = i + 1;
      let inClass = false;
      while (j < src.length && src[j] !== '\n' && (inClass || src[j] !== '/')) {
        if (src[j] === '\\') j++;
        else if (src[j] === '[') inClass = true;
        else if (src[j] === ']') inClass = false;
        j++;
      }
      wipe(i + 1, j);
      i = j + 1;
    } else if (c === '{') {
      depth++;
      i++;
    } else if (c === '}') {
      depth--;
      if (templates.length && templates[templates.length - 1] === depth) {
        templates.pop();
        out[i] = ' ';
        i++;
        templateText();
      } else i++;
    } else i++;
  }
  return out.join('');
}

/** The offset of the bracket that closes the one at `from` in blanked code, or the code's end. */
export function closing(code, from) {
  const open = code[from];
  const close = { '(': ')', '[': ']', '{': '}' }[open];
  let depth = 0;
  for (let k = from; k < code.length; k++) {
    if (code[k] === open) depth++;
    else if (code[k] === close && --depth === 0) return k;
  }
  return code.length;
}

/**
 * The top-level statements of blanked code: each starts at a line's column 0
 * where no bracket is open, and runs to the next.
 * @param {string} code
 * @returns {Array<{from: number, to: number, text: string}>}
 */
export function statements(code) {
  const starts = [];
  let depth = 0;
  for (let k = 0; k < code.length; k++) {
    const c = code[k];
    if ((k === 0 || code[k - 1] === '\n') && depth === 0 && /[^\s)\]}]/.test(c)) starts.push(k);
    if (c === '(' || c === '[' || c === '{') depth++;
    else if (c === ')' || c === ']' || c === '}') depth--;
  }
  return starts.map((from, n) => {
    const to = n + 1 < starts.length ? starts[n + 1] : code.length;
    return { from, to, text: code.slice(from, to) };
  });
}

/**
 * What a top-level statement declares: a function (with where its parameters
 * and body are), bindings (`let`, `var`, `const`), or nothing.
 * @param {{from: number, text: string}} st
 * @returns {{kind: 'function', name: string} | {kind: 'let' | 'var' | 'const', names: string[], value: string} | null}
 */
export function declared(st) {
  const head = /^(?:export\s+(?:default\s+)?)?(?:async\s+)?function\s*\*?\s*([A-Za-z_$][\w$]*)/.exec(st.text);
  if (head) return { kind: 'function', name: head[1] };
  const decl = /^(?:export\s+)?(let|var|const)\s+/.exec(st.text);
  if (!decl) return null;
  const kind = /** @type {'let' | 'var' | 'const'} */ (decl[1]);
  const body = st.text.slice(decl[0].length);
  // a function held by a name: `const f = (…) => …`, `= async x =>`, `= function`
  const fn = /^([A-Za-z_$][\w$]*)\s*=\s*(?:async\s+)?(?:function\b|\([^()]*(?:\([^()]*\)[^()]*)*\)\s*=>|[A-Za-z_$][\w$]*\s*=>)/.exec(body);
  if (fn && kind === 'const') return { kind: 'function', name: fn[1] };
  // the names declared at this level: `a = 1, b, c = f(x, y)` or a destructuring
  const names = [];
  let depth = 0;
  let expectName = true;
  for (let k = 0; k < body.length; k++) {
    const c = body[k];
    if (c === '(' || c === '[' || c === '{') {
      if (depth === 0 && expectName && (c === '{' || c === '[')) {
        const end = closing(body, k);
        for (const m of body.slice(k + 1, end).matchAll(/(?:^|[,{[]|\.\.\.)\s*([A-Za-z_$][\w$]*)\s*(?=[,}\]=]|$)|:\s*([A-Za-z_$][\w$]*)/g)) names.push(m[2] ?? m[1]);
        k = end;
        expectName = false;
        continue;
      }
      depth++;
    } else if (c === ')' || c === ']' || c === '}') depth--;
    else if (depth === 0 && c === ',') expectName = true;
    else if (depth === 0 && c === ';') break;
    else if (depth === 0 && expectName && /[A-Za-z_$]/.test(c)) {
      const m = /^[A-Za-z_$][\w$]*/.exec(body.slice(k));
      if (m) {
        names.push(m[0]);
        k += m[0].length - 1;
        expectName = false;
      }
    }
  }
  const eq = body.indexOf('=');
  return { kind, names, value: eq < 0 ? '' : body.slice(eq + 1).trim() };
}

/**
 * A module's static imports: local name → the specifier and the name it has
 * there (`*` for a namespace import).
 * @param {string} code blanked code
 * @returns {Map<string, {spec: string, name: string}>}
 */
export function importsIn(code) {
  const out = new Map();
  for (const m of code.matchAll(/^import\s+([^'"`;]*?)\s*from\s*(['"])([^'"]+)\2/gm)) {
    const what = m[1];
    const spec = m[3];
    const ns = /\*\s*as\s+([A-Za-z_$][\w$]*)/.exec(what);
    if (ns) out.set(ns[1], { spec, name: '*' });
    const named = /\{([^}]*)\}/.exec(what);
    if (named) {
      for (const part of named[1].split(',')) {
        const [name, local] = part.trim().split(/\s+as\s+/);
        if (name) out.set((local ?? name).trim(), { spec, name: name.trim() });
      }
    }
    const def = /^([A-Za-z_$][\w$]*)\s*(?:,|$)/.exec(what.trim());
    if (def) out.set(def[1], { spec, name: 'default' });
  }
  return out;
}

export const lineAt = (code, at) => code.slice(0, at).split('\n').length;
