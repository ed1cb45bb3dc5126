// A browser-like global scope for the client modules under node: storage,
// address and history, and a scripted fetch that records every request.

/**
 * A page with no markup but the roots made on first use (the toast, the notes,
 * the deploy bar), so code that draws into them runs under node; each element
 * keeps what was written into it.
 */
export function fakeDocument() {
  const byId = new Map();
  const classList = () => {
    const set = new Set();
    return { add: (...c) => c.forEach((x) => set.add(x)), remove: (...c) => c.forEach((x) => set.delete(x)), contains: (c) => set.has(c), toggle: (c, on = !set.has(c)) => (on ? set.add(c) : set.delete(c), on) };
  };
  const element = (tag) => ({
    tagName: tag.toUpperCase(),
    id: '',
    textContent: '',
    innerHTML: '',
    className: '',
    attributes: {},
    style: { setProperty() {}, removeProperty() {} },
    classList: classList(),
    setAttribute(k, v) {
      this.attributes[k] = String(v);
    },
    getAttribute(k) {
      return this.attributes[k] ?? null;
    },
    appendChild(el) {
      return el;
    },
    addEventListener() {},
  });
  return {
    title: 'Tarn Wick',
    visibilityState: 'visible',
    addEventListener() {},
    removeEventListener() {},
    getElementById: (id) => byId.get(id) ?? null,
    createElement: element,
    body: {
      classList: classList(),
      style: { setProperty() {}, removeProperty() {} },
      appendChild(el) {
        if (el.id) byId.set(el.id, el);
        return el;
      },
    },
  };
}

export function installFakes(origin = 'http://127.0.0.1:8080') {
  const items = new Map();
  globalThis.document = fakeDocument();
  globalThis.localStorage = {
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => items.set(k, String(v)),
    removeItem: (k) => items.delete(k),
    clear: () => items.clear(),
  };
  const loc = new URL(origin + '/');
  const location = {
    get origin() {
      return loc.origin;
    },
    get pathname() {
      return loc.pathname;
    },
    get search() {
      return loc.search;
    },
    get href() {
      return loc.href;
    },
    hostname: '',
    assigned: [],
    assign(u) {
      this.assigned.push(u);
    },
    set(path) {
      const u = new URL(path, loc.origin);
      loc.pathname = u.pathname;
      loc.search = u.search;
    },
  };
  globalThis.location = location;
  globalThis.history = {
    state: null,
    replaceState(state, _t, url) {
      location.set(url);
    },
  };
  const net = { calls: [], script: [] };
  // Each request takes the first scripted answer whose `match` fits it.
  globalThis.fetch = async (url, init = {}) => {
    const call = { url: String(url), method: init.method || 'GET', headers: init.headers || {}, body: init.body };
    net.calls.push(call);
    const i = net.script.findIndex((s) => s.match(call));
    if (i < 0) throw new TypeError('network down');
    const s = net.script[i];
    if (s.once) net.script.splice(i, 1);
    if (s.wait) await s.wait;
    const a = typeof s.answer === 'function' ? s.answer(call) : s.answer;
    if (a instanceof Error) throw a;
    return respond(a.status ?? 200, a.body);
  };
  return { items, location, net };
}

export function respond(status, body) {
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  return {
    ok: status >= 200 && status < 300,
    status,
    json: async () => JSON.parse(text),
  };
}

/** Matches a request by address part (and method). */
export const to = (part, method) => (c) => c.url.includes(part) && (!method || c.method === method);
