// Drawing writes no state. The page's client state `S`, and the effects'
// shared settings beside it (`FX.settings`), are watched from the moment the
// client makes them: every write into it, at any depth (but an array
// entry replaced in place or a field deleted), is looked at, and one made while
// a drawing entry of the client is on the call stack is reported, with the
// field's path and the functions that made it.

/** The client's drawing entries: the functions that turn state into markup. */
export const DRAWERS = [
  'render',
  'renderGame',
  'renderLog',
  'renderSending',
  'showReconnecting',
  'renderInvites',
  'renderUpdate',
  'renderWhatsNew',
  'renderSignIn',
  'renderSettings',
  'renderNameAsk',
  'renderEmotes',
  'renderTut',
  'renderAppUpdate',
  'renderSupport',
];

/**
 * Runs in the page before its scripts: once the client publishes `S` as
 * `__tarn`, every plain object and array reachable from it is watched in
 * place (its fields become accessors, and a field it did not have yet is
 * caught by a watching prototype), so no object changes its identity.
 */
function recorder(drawers) {
  Error.stackTraceLimit = 60;
  const drawing = new RegExp(`^\\s+at (?:Object\\.)?(${drawers.join('|')}) \\(`);
  const seen = new Set();
  function note(path) {
    const lines = String(new Error().stack).split('\n');
    const at = lines.findIndex((l) => drawing.test(l));
    if (at < 0) return;
    const where = lines
      .slice(3, at + 1)
      .map((l) => l.trim().replace(/^at /, '').replace(/ \(.*\/(public\/)?/, ' (').replace(/:\d+\)$/, ')'))
      .join(' < ');
    const line = `${path}: ${where}`;
    if (seen.has(line)) return;
    seen.add(line);
    globalThis.__drawWrote?.(line);
  }
  const paths = new WeakMap(); // watched object → the path it was first reached by
  const traps = new Map(); // prototype → its watching stand-in
  const watchable = (o) => {
    if (o === null || typeof o !== 'object' || paths.has(o) || !Object.isExtensible(o)) return false;
    const proto = Object.getPrototypeOf(o);
    return Array.isArray(o) ? proto === Array.prototype : proto === Object.prototype || proto === null;
  };
  function trapFor(proto) {
    if (!traps.has(proto)) {
      traps.set(
        proto,
        new Proxy(proto ?? Object.create(null), {
          set(base, k, x, receiver) {
            if (typeof k === 'symbol' || !paths.has(receiver)) return Reflect.set(base, k, x, receiver);
            const path = `${paths.get(receiver)}.${String(k)}`;
            note(path);
            Object.defineProperty(receiver, k, { value: x, writable: true, enumerable: true, configurable: true });
            if (!Array.isArray(receiver)) field(receiver, k, path);
            else watch(x, path);
            return true;
          },
        }),
      );
    }
    return traps.get(proto);
  }
  function field(o, k, path) {
    const d = Object.getOwnPropertyDescriptor(o, k);
    if (!d || !('value' in d) || !d.configurable || !d.writable) return;
    let v = d.value;
    watch(v, path);
    Object.defineProperty(o, k, {
      enumerable: d.enumerable,
      configurable: true,
      get: () => v,
      set: (x) => {
        note(path);
        watch(x, path);
        v = x;
      },
    });
  }
  function watch(o, path) {
    if (!watchable(o)) return;
    paths.set(o, path);
    if (Array.isArray(o)) o.forEach((x, i) => watch(x, `${path}.${i}`));
    else for (const k of Object.keys(o)) field(o, k, `${path}.${k}`);
    Object.setPrototypeOf(o, trapFor(Object.getPrototypeOf(o)));
  }
  let published;
  Object.defineProperty(globalThis, '__tarn', {
    configurable: true,
    get: () => published,
    set: (S) => {
      if (S && typeof S === 'object' && S !== published) watch(S, 'S');
      published = S;
    },
  });
  let fx;
  Object.defineProperty(globalThis, '__fx', {
    configurable: true,
    get: () => fx,
    set: (F) => {
      if (F && typeof F === 'object' && F !== fx) watch(F.settings, 'FX.settings');
      fx = F;
    },
  });
}

/**
 * Watches every page of `context` from now on. Returns `take()`, which gives
 * (and forgets) what drawing wrote since the last call, one line per field
 * and call path.
 */
export async function watchDrawWrites(context) {
  const found = new Set();
  await context.exposeFunction('__drawWrote', (line) => void found.add(line));
  await context.addInitScript(`(${recorder})(${JSON.stringify(DRAWERS)})`);
  return () => {
    const out = [...found];
    found.clear();
    return out;
  };
}
