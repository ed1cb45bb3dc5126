// Shared helpers of the page tests: the stand-in on a free port, Debian's
// chromium through playwright-core, and pages with preset or broken storage,
// reduced motion or the emulated desktop build.
import { spawn } from 'node:child_process';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { before, after, beforeEach, afterEach } from 'node:test';
import { launchTestBrowser } from '../../tools/chromium.js';
import { startSignIn } from '../../tools/screen-drivers.js';
import { watchDrawWrites } from './draw-purity.js';
import { until } from '../wait.js';

export { startSignIn };
export { until };

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export { CHROMIUM, CHROMIUM_ARGS } from '../../tools/chromium.js';

/**
 * Starts `node devserver/main.js --port 0` and waits for its address.
 * `ctl(name, body)` calls the control API (POST with a body, else GET).
 */
export async function startStandIn(args = []) {
  const child = spawn(process.execPath, [path.join(REPO, 'devserver', 'main.js'), '--port', '0', ...args], {
    cwd: REPO,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  child.stderr.on('data', (b) => (err += b));
  const port = await new Promise((resolve, reject) => {
    // only a guard against a stand-in that hangs: a loaded machine can take long to start node
    const timer = setTimeout(() => reject(new Error('stand-in did not start: ' + err)), 120_000);
    child.stdout.on('data', (b) => {
      out += b;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`stand-in exited with ${code}: ${err}`));
    });
  });
  const base = `http://127.0.0.1:${port}`;
  // Each control call on a connection of its own: a kept-alive one that the
  // stand-in closes as idle while a busy test process is about to reuse it
  // would fail the call with nothing wrong in the stand-in.
  function ctl(name, body, query) {
    const qs = query ? '?' + new URLSearchParams(query) : '';
    const payload = body === undefined ? null : JSON.stringify(body);
    const headers = { 'x-tarn-control': '1' }; // the stand-in refuses control calls without it
    if (payload != null) Object.assign(headers, { 'content-type': 'application/json', 'content-length': Buffer.byteLength(payload) });
    return new Promise((resolve, reject) => {
      const req = http.request(`${base}/__ctl/${name}${qs}`, { method: payload == null ? 'GET' : 'POST', headers, agent: false }, (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (c) => (text += c));
        res.on('end', () => {
          try {
            const json = JSON.parse(text);
            if (res.statusCode < 200 || res.statusCode >= 300) reject(new Error(`control ${name}: ${json.error}`));
            else resolve(json);
          } catch (e) {
            reject(new Error(`control ${name}: answered ${res.statusCode} ${text.slice(0, 200)}`));
          }
        });
        res.on('error', reject);
      });
      req.on('error', reject);
      req.end(payload ?? undefined);
      req.setTimeout(HANG_MS, () => req.destroy(new Error(`control ${name}: no answer in ${HANG_MS / 60_000} min`)));
    });
  }
  return {
    port,
    base,
    url: base + '/',
    ctl,
    /** The frames a room's sockets received so far, parsed where they parse. */
    async frames(room) {
      const { frames } = await ctl('log', undefined, room ? { room } : undefined);
      return frames.map((f) => {
        let msg = null;
        try {
          msg = JSON.parse(f.text);
        } catch {}
        return { ...f, msg };
      });
    },
    stop() {
      return new Promise((resolve) => {
        if (child.exitCode != null) return resolve(undefined);
        child.once('exit', () => resolve(undefined));
        child.kill('SIGTERM');
      });
    },
  };
}

// How often a page's wait checks its condition when the test names no way.
// Playwright's own default runs it in every animation frame, which keeps the
// page drawing frames (styles, animations, compositing) for as long as the
// wait lasts: on a busy machine the waits grow, and with them what they cost.
const WAIT_POLL_MS = 20;

/** A page's `waitForFunction` that polls on a timer unless told otherwise. */
function pollOnTimer(page) {
  const wait = page.waitForFunction.bind(page);
  page.waitForFunction = (fn, arg, opts) => wait(fn, arg, { polling: WAIT_POLL_MS, ...opts });
}

/** Launches Debian's chromium (never a downloaded browser) as the tests run it; its pages' waits poll on a timer. */
export async function launchBrowser(extraArgs) {
  const browser = await launchTestBrowser(extraArgs);
  const newContext = browser.newContext.bind(browser);
  // every page of a context, popups too, is told by its `page` event before `newPage` returns it
  browser.newContext = async (opts) => (await newContext(opts)).on('page', pollOnTimer);
  return browser;
}

/**
 * Opens a page in a fresh context (a fresh profile: empty storage, no cache).
 * Options:
 * - `path`: the address path and query, default `/`
 * - `host`: host name instead of 127.0.0.1 (e.g. `tarnwick.localhost`)
 * - `storage`: items to preset (keys as written, e.g. `tw.lang`) over
 *   `TEST_STORAGE`, or `'throw'` for storage whose every access throws
 * - `serviceWorker`: true to let the page run its service worker (blocked
 *   otherwise: only the tests of the worker and of the site need it, and
 *   every file passing through it doubles what a load costs)
 * - `reducedMotion`: true to ask for reduced motion
 * - `desktop`: emulate the desktop build: `{version = '0.3.1', delay = 0}`; a delay
 *   of `'held'` answers the version only once the test calls `__releaseVersion()`
 * - `noRandomUUID`: remove crypto.randomUUID before the page runs
 * - `init`: a further init script (a function) run before the page's scripts
 * - `spySockets`: record every WebSocket made (`__dials`: url, clock time) and its close codes
 * - `clock`: install the fake clock (playwright's) before the page loads
 * - `drawWatch`: report what drawing writes into the client state; the page
 *   comes with `drawWrites()`, which gives and forgets what was seen so far
 * - `blank`: stay on an empty page of the stand-in's origin instead of loading
 *   the game: a test of a few modules imports them there (`import('/client/…')`)
 *   without paying for the whole app's start
 * - `phone`: a phone's window (`PHONE`) on a phone's CPU and line (`slowAsPhone`)
 * - `cold`: leave the parts the title does not need (the table, its effects) to
 *   the page's own first need or idle warm-up; by default the test waits until
 *   they are loaded
 * - `keep`: a page that outlives the test that opened it (through a suite's
 *   `open`, a page is closed when its test ends otherwise)
 */
export async function openPage(browser, standIn, opts = {}) {
  const context = await browser.newContext({
    ...(opts.phone ? PHONE : {}),
    reducedMotion: opts.reducedMotion ? 'reduce' : 'no-preference',
    serviceWorkers: opts.serviceWorker ? 'allow' : 'block',
  });
  // waits end on their event; the time-out only stops one that never comes, and a loaded machine is slow
  context.setDefaultTimeout(180_000);
  const page = await context.newPage();
  if (opts.phone) await slowAsPhone(context, page);
  guardHangs(page, context);
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const origin = `http://${opts.host || '127.0.0.1'}:${standIn.port}`;

  if (opts.storage !== 'throw') await wipe(page, origin, opts.storage);
  if (opts.storage === 'throw') {
    await context.addInitScript(() => {
      const deny = () => {
        throw new DOMException('storage is disabled', 'SecurityError');
      };
      Object.defineProperty(window, 'localStorage', { get: deny, configurable: true });
      Object.defineProperty(window, 'sessionStorage', { get: deny, configurable: true });
    });
  }
  if (opts.noRandomUUID) {
    await context.addInitScript(() => {
      delete Crypto.prototype.randomUUID;
    });
  }
  if (opts.desktop) {
    const { version = '0.3.1', delay = 0 } = opts.desktop === true ? {} : opts.desktop;
    await context.addInitScript(
      ({ version, delay }) => {
        window.__TARN_APP = 'windows';
        window.__bridgeCalls = [];
        window.__TARN_BRIDGE = {
          invoke(cmd, args) {
            window.__bridgeCalls.push(cmd);
            if (cmd !== 'app.version') return Promise.reject(new Error('not allowed'));
            return new Promise((resolve) => {
              if (delay !== 'held') return setTimeout(() => resolve(version), delay);
              const was = window.__releaseVersion;
              window.__releaseVersion = () => (was?.(), resolve(version));
            });
          },
        };
      },
      { version, delay },
    );
  }
  if (opts.init) await context.addInitScript(opts.init);
  if (opts.spySockets) await context.addInitScript(spySockets);
  if (opts.clock) await context.clock.install({ time: opts.clock === true ? Date.now() : opts.clock });
  const drawWrites = opts.drawWatch ? await watchDrawWrites(context) : null;

  if (opts.blank) {
    if (opts.storage === 'throw') await page.goto(origin + '/__ctl/blank');
    return { page, context, errors, origin };
  }
  await page.goto(origin + (opts.path || '/'));
  await page.waitForFunction(() => document.getElementById('tut') !== null);
  // the parts loaded on first need come in now, through the page's own loader, so a
  // test that draws a room from its own state finds the table there; `cold` leaves
  // them to the page (first need, or the idle warm-up)
  if (!opts.cold) await page.evaluate(() => import('/client/parts.js').then((m) => m.needAll()));
  return { page, context, errors, origin, drawWrites };
}

/** A phone's window: 390×844, touch, a phone's viewport rules. */
export const PHONE = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true };

/** Makes `page` as slow as a phone on a poor line: 4× CPU, 150 ms each way, 1.6 Mbps. */
export async function slowAsPhone(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 150, downloadThroughput: 200_000, uploadThroughput: 200_000 });
  return cdp;
}

/**
 * What a test page's storage holds unless the test says otherwise (an item
 * set to null is left out): effects off, so a page that is not tested for its
 * effects does not spend the machine on them. A player chooses the same in
 * Settings; the effects have tests of their own at every level.
 */
export const TEST_STORAGE = { 'tw.fxLevel': 'off' };

/**
 * Puts `page` on a blank page of `origin` with local and session storage
 * emptied and then holding `TEST_STORAGE` and `items`: a reused page starts as
 * a new profile's would, and a new one gets its storage preset before the
 * game loads.
 */
export async function wipe(page, origin, items = {}) {
  await page.goto(origin + '/__ctl/blank');
  await page.evaluate((items) => {
    localStorage.clear();
    sessionStorage.clear();
    for (const [k, v] of Object.entries(items)) if (v != null) localStorage.setItem(k, v);
  }, { ...TEST_STORAGE, ...items });
}

// An init script: wraps WebSocket so tests see each dial and close by the page's clock.
function spySockets() {
  const Real = window.WebSocket;
  window.__dials = [];
  window.__closes = [];
  function Spy(url, protocols) {
    const ws = protocols === undefined ? new Real(url) : new Real(url, protocols);
    window.__dials.push({ url: String(url), at: Date.now() });
    ws.addEventListener('close', (e) => window.__closes.push({ code: e.code, at: Date.now() }));
    return ws;
  }
  Spy.prototype = Real.prototype;
  Object.assign(Spy, { CONNECTING: 0, OPEN: 1, CLOSING: 2, CLOSED: 3 });
  window.WebSocket = /** @type {any} */ (Spy);
}

// Contexts that outlive the test that opened them (a file's shared page).
const KEPT = new WeakSet();

/**
 * The set-up every page test file shares: one stand-in and one browser for the
 * file, closed after it, and the stand-in reset before each test (`reset`).
 * The returned object stands for the stand-in (`port`, `url`, `ctl`, `frames`)
 * and opens pages (`open(opts)`, the options of `openPage`).
 */
export function pageSuite({ args = [], reset = true } = {}) {
  let server = null;
  let browser = null;
  before(async () => {
    server = await startStandIn(args);
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });
  if (reset) beforeEach(() => server.ctl('reset', {}));
  // A page a test opened is closed when the test ends: left open, every idle
  // page of the file keeps its timers and animations running beside the next
  // tests. A page shared across tests is opened with `keep` (or through
  // `sharedPage`) and closed by its file.
  const opened = new Set();
  let inTest = false;
  beforeEach(() => {
    inTest = true;
  });
  afterEach(async () => {
    inTest = false;
    const done = [...opened].filter((c) => !KEPT.has(c));
    opened.clear();
    await Promise.all(done.map((c) => c.close().catch(() => {})));
  });
  const suite = {
    get port() {
      return server.port;
    },
    get url() {
      return server.url;
    },
    get browser() {
      return browser;
    },
    ctl: (...a) => server.ctl(...a),
    frames: (room) => server.frames(room),
    open: async (opts) => {
      const got = await openPage(browser, suite, opts);
      if (inTest && !opts?.keep) opened.add(got.context);
      return got;
    },
  };
  return suite;
}

// A guard against a call that never returns, never a measure of speed: far
// above what the slowest call takes on a loaded machine, yet a hang ends as a
// failure naming the call instead of the whole file being stopped an hour on.
export const HANG_MS = 15 * 60_000;

/** Rejects when `promise` has not settled in HANG_MS, naming `what`. */
export function noHang(promise, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: not settled in ${HANG_MS / 60_000} min`)), HANG_MS);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

/** The page's scripts, which have no time-out of their own, guarded by `noHang`. */
export function guardEvaluate(page) {
  const evaluate = page.evaluate.bind(page);
  page.evaluate = (fn, arg) => noHang(evaluate(fn, arg), `page.evaluate(${String(fn).replace(/\s+/g, ' ').slice(0, 120)})`);
}

// The calls without a time-out of their own: the page's scripts and the context's close.
function guardHangs(page, context) {
  guardEvaluate(page);
  const close = context.close.bind(context);
  context.close = (opts) => noHang(close(opts), 'context.close()');
}

/**
 * One booted page for many tests of a file: a boot costs seconds, a redraw
 * milliseconds. The returned `on(fn)` runs `fn(page, opened)` on it, opening it
 * first with `open()` (an `openPage` result); a test that fails drops it, so the
 * next starts afresh. It is closed after the file.
 */
export function sharedPage(open) {
  let shared = null;
  after(() => shared?.context.close().catch(() => {}));
  return async function on(fn) {
    if (!shared) {
      shared = await open();
      KEPT.add(shared.context);
    }
    try {
      return await fn(shared.page, shared);
    } catch (e) {
      const was = shared;
      shared = null;
      await was.context.close().catch(() => {});
      throw e;
    }
  };
}

/**
 * `sharedPage` for tests that draw hand-built states on a booted page: before
 * each, the page is put back where its boot left it, so no test sees what
 * another left. Out of any room (`leave`: session, state, view and queue
 * dropped), the client fields named in `fields` at their boot values, the
 * page's own `Date.now` (`standStill` replaces it), the boot's window size, the
 * page errors seen so far forgotten, then drawn again.
 */
export function sharedBootPage(open, fields = []) {
  const on = sharedPage(async () => {
    const p = await open();
    p.bootSize = p.page.viewportSize();
    await p.page.evaluate((fields) => {
      const S = /** @type {any} */ (window).__tarn;
      /** @type {any} */ (window).__boot = {
        now: Date.now,
        // JSON keeps a copy no test can change; a field absent at boot is deleted again
        fields: fields.map((k) => [k, Object.hasOwn(S, k) ? JSON.stringify(S[k] ?? null) : null]),
      };
    }, fields);
    return p;
  });
  return (fn) =>
    on(async (page, p) => {
      await page.setViewportSize(p.bootSize);
      await page.evaluate(async () => {
        const S = /** @type {any} */ (window).__tarn;
        const boot = /** @type {any} */ (window).__boot;
        Date.now = boot.now;
        (await import('/client/input.js')).leave();
        for (const [k, json] of boot.fields) {
          if (json == null) delete S[k];
          else S[k] = JSON.parse(json);
        }
        scrollTo(0, 0);
        (await import('/client/render.js')).render();
      });
      p.errors.length = 0;
      return fn(page, p);
    });
}

/** Dials the room socket of `room` from the page, as entering a room does. */
export function dial(page, room) {
  return page.evaluate(async (room) => {
    const { connect } = await import('/client/room.js');
    __tarn.room = room;
    connect();
  }, room);
}

/**
 * Stands the page's `Date.now` still where it is, so a bar or a delay reads
 * exactly whatever the machine's load; returns that time.
 */
export const standStill = (page) =>
  page.evaluate(() => {
    const now = Date.now();
    Date.now = () => now;
    return now;
  });

/**
 * Stops the page's clock `ahead` ms past the page's own time. A busy machine
 * can let more than that pass between reading the time and stopping, which the
 * clock refuses as a move into the past: then it reads the time again.
 */
export async function pauseSoon(page, ahead = 1000) {
  for (let tries = 1; ; tries++) {
    const now = await page.evaluate(() => Date.now());
    try {
      return await page.clock.pauseAt(now + ahead);
    } catch (e) {
      if (tries >= 8 || !/to the past/.test(String(e))) throw e;
    }
  }
}

/** Holds every request of `page` for `url` (a glob) until the returned function is called. */
export async function holdOnItsWay(page, url) {
  /** @type {(value?: unknown) => void} */
  let release = () => {};
  const held = new Promise((r) => (release = r));
  await page.route(url, async (route) => {
    await held;
    await route.continue();
  });
  return release;
}

/**
 * A page of `suite`'s browser (`contextOpts`: size, touch…) on a blank page of
 * the stand-in, its storage preset over `TEST_STORAGE`, and `app.js` held on
 * its way: what the page's own start does before any module runs.
 * `initScript` runs in every document of the context first.
 */
export async function heldStart(suite, contextOpts, storage = {}, initScript = null) {
  const context = await suite.browser.newContext({ ...contextOpts, serviceWorkers: 'block' });
  context.setDefaultTimeout(180_000);
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  guardHangs(page, context);
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(suite.url + '__ctl/blank');
  await page.evaluate(
    (items) => {
      localStorage.clear();
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    },
    { ...TEST_STORAGE, ...storage },
  );
  const release = await holdOnItsWay(page, '**/app.js');
  return { context, page, errors, release };
}

/** The page told it went out of view (`hidden`) or came back (`visible`), as a switch of tabs does. */
export function setShown(page, state) {
  return page.evaluate((state) => {
    Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, state);
}

/**
 * Starts watching `page` for an element matching `sel`, and returns a
 * function that waits until one has been drawn, giving its text. Something
 * drawn for a moment (a chat bubble) is caught by the page itself on the
 * change that draws it, however slowly the test looks.
 */
export async function watchFor(page, sel) {
  await page.evaluate((sel) => {
    const seen = (globalThis.__drawnOnce ??= {});
    const look = () => {
      const el = sel in seen ? null : document.querySelector(sel);
      if (el) seen[sel] = el.textContent ?? '';
    };
    new MutationObserver(look).observe(document.documentElement, { subtree: true, childList: true, characterData: true, attributes: true });
    look();
  }, sel);
  return () => until(() => page.evaluate((sel) => (sel in (globalThis.__drawnOnce ?? {}) ? { text: globalThis.__drawnOnce[sel] } : null), sel), { what: `${sel} drawn` }).then((r) => r.text);
}

const AXE_SOURCE = path.join(REPO, 'node_modules', 'axe-core', 'axe.min.js');
let axeText = null;

/**
 * Runs axe-core over the page (or the part `include` names) and returns its
 * violations of impact serious or critical as short rows: rule, impact, the
 * first targets and axe's summary of the first one. `allow` lists known
 * findings to leave out, each `{rule, selector}`: a node of that rule on an
 * element matching the selector does not count.
 */
export async function axeCheck(page, { include = null, allow = [] } = {}) {
  if (axeText == null) axeText = (await import('node:fs/promises')).readFile(AXE_SOURCE, 'utf8');
  const src = await axeText;
  // evaluated through the debugger, so the page's script policy does not apply
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(src);
  // the screen at rest: no pointer over a button (hover styles change colours)
  // and no finite transition or animation still running
  await page.mouse.move(0, 0);
  await page.evaluate(() =>
    Promise.race([
      Promise.all(
        document.getAnimations()
          .filter((a) => a.effect?.getComputedTiming().endTime !== Infinity)
          .map((a) => a.finished.catch(() => {})),
      ),
      new Promise((r) => setTimeout(r, 10_000)),
    ]),
  );
  const found = await page.evaluate(
    async ({ include, allow }) => {
      const r = await window.axe.run(include ? { include: [include] } : document, { resultTypes: ['violations'], elementRef: true });
      const allowed = (rule, n) =>
        allow.some((a) => a.rule === rule && n.element instanceof Element && n.element.matches(a.selector));
      return r.violations.map((v) => ({
        rule: v.id,
        impact: v.impact,
        nodes: v.nodes
          .filter((n) => (n.impact === 'serious' || n.impact === 'critical') && !allowed(v.id, n))
          .map((n) => ({ target: n.target.join(' '), why: n.failureSummary })),
      }));
    },
    { include, allow: allow.map(({ rule, selector }) => ({ rule, selector })) },
  );
  return found
    .filter((v) => v.nodes.length)
    .map((v) => ({ rule: v.rule, impact: v.impact, count: v.nodes.length, targets: v.nodes.slice(0, 4).map((n) => n.target), why: v.nodes[0].why }));
}

/**
 * Records what went wrong on the wire for a page: requests that failed and
 * answers with a status of 400 or more. `expect(fn)` lets a step name the
 * ones it causes on purpose (`fn(url, status)` true to let it pass).
 */
export function watchNetwork(page) {
  const bad = [];
  const allowed = [];
  page.on('requestfailed', (r) => {
    const why = r.failure()?.errorText ?? 'failed';
    // a navigation away cancels what the old page still had on its way
    if (why === 'net::ERR_ABORTED') return;
    bad.push(`${r.method()} ${r.url()}: ${why}`);
  });
  page.on('response', (res) => {
    const status = res.status();
    if (status < 400) return;
    if (allowed.some((fn) => fn(res.url(), status))) return;
    bad.push(`${res.request().method()} ${res.url()}: ${status}`);
  });
  return {
    bad,
    expect(fn) {
      allowed.push(fn);
    },
  };
}

/**
 * A page of `standIn` signed in as `email` through the real sign-in flow; `fields`
 * (a name, crystals, …) are set on the account and loaded. The daily window is
 * shut, and the first-name prompt too unless `ask`. `opts` are `open`'s
 * (storage, clock, spies…); the page starts blank, so the sign-in's return is
 * the app's only boot.
 */
export async function signIn(standIn, email, fields = {}, { ask = false, opts = {} } = {}) {
  const p = await standIn.open({ ...opts, blank: true });
  try {
    return await signInOn(standIn, p, email, fields, { ask });
  } catch (e) {
    await p.context.close().catch(() => {});
    throw e;
  }
}

/**
 * Signs the blank page `p` (from `open({blank: true})` or a kept page) in as
 * `email` through the real sign-in flow, then as `signIn`.
 */
export async function signInOn(standIn, p, email, fields = {}, { ask = false } = {}) {
  await signInFlow(standIn, p, email);
  return signedIn(standIn, p, email, fields, ask);
}

/** The flow alone: the blank page `p` leaves for the service and comes back booted and signed in as `email`. */
export async function signInFlow(standIn, p, email) {
  await standIn.ctl('auth/user', { email, provider: 'google' });
  await startSignIn(p.page);
  // waited on as events, not polled from here: a busy machine makes the trip long, and each poll costs
  await p.page.waitForURL((u) => u.origin === p.origin && u.pathname === '/');
  await p.page.waitForFunction(() => document.getElementById('tut') !== null && window.__tarn?.me != null);
}

/**
 * After a sign-in: `fields` set on the account and loaded, the daily window
 * shut, and the first-name prompt too unless `ask`.
 */
export async function signedIn(standIn, p, email, fields, ask) {
  if (Object.keys(fields).length) await standIn.ctl('accounts/set', { email, ...fields });
  await p.page.evaluate(async (ask) => {
    // every part in, the whole sheet first, as `open` leaves a page: on a busy
    // machine a window can be drawn before the sheet that styles it is in
    await (await import('/client/parts.js')).needAll();
    await (await import('/client/api.js')).loadMe();
    __tarn.dailyAsk = null;
    if (!ask) {
      __tarn.nameAsk = null;
      (await import('/client/hooks.js')).hooks.renderNameAsk();
    }
    (await import('/client/render.js')).render();
  }, ask);
  return p;
}

/**
 * `signIn`, named `name`, once the page's
 * friends socket has sent its first snapshot; `me` is its friends record.
 */
export async function signInWithFriends(standIn, email, name, opts = {}) {
  const p = await signIn(standIn, email, { name }, { opts });
  await until(() => p.page.evaluate(() => window.__tarn.social?.ready === true), { what: `${email}'s first friends snapshot` });
  p.me = await standIn.ctl('social', { op: 'who', email });
  return p;
}

/**
 * Keeps every passing message the page shows from now on: each note (with
 * `bad` for the red ones), toast, turn banner and red alert, in order. These
 * leave after a few seconds of the page's time, and on a busy machine more
 * than that can pass between two steps of a test, so a test that reads one
 * after the step that caused it reads this record instead of the screen.
 * Install it before the step. Returns readers: `texts(kind, {bad, after})`
 * gives the texts of one kind (`note`, `toast`, `banner`, `alert`), of the
 * entries from index `after` on (a `count()` taken before a step), and
 * `all()` the entries. A page that loads a new document (a reload, the
 * sign-in's return) starts a new record.
 */
export async function recordMessages(page) {
  // every document the page loads from now on keeps its own record from its start
  await page.addInitScript(recordShown);
  await page.evaluate(recordShown);
  const all = () => page.evaluate(() => window.__shown.slice());
  return {
    all,
    count: () => page.evaluate(() => window.__shown.length),
    /**
     * @param {string} kind
     * @param {{ bad?: boolean, after?: number }} [which]
     */
    async texts(kind, { bad, after = 0 } = {}) {
      return (await all())
        .slice(after)
        .filter((e) => e.kind === kind && (bad === undefined || e.bad === bad))
        .map((e) => e.text);
    },
  };
}

// Runs in the page (as an init script too, before the document has a root).
function recordShown() {
  if (window.__shown) return;
  const shown = (window.__shown = []);
  const seen = new WeakSet();
  const once = (el, entry) => {
    if (seen.has(el)) return;
    seen.add(el);
    shown.push(entry);
  };
  // the element as it is when added: notes and alerts are filled before they join
  const SOME = '#notes > .note, #alert > .alert-pill';
  const look = (n) => {
    if (!(n instanceof Element)) return;
    for (const el of n.matches(SOME) ? [n] : n.querySelectorAll(SOME)) {
      const text = el.textContent;
      if (el.matches('.note')) once(el, { kind: 'note', text, bad: el.classList.contains('bad') });
      else once(el, { kind: 'alert', text, bad: true });
    }
  };
  const KINDS = { toast: 'toast', turnbar: 'banner' };
  new MutationObserver((list) => {
    for (const m of list) {
      // the toast and the banner are one element each whose text is replaced:
      // the added text node holds the text of that moment
      const kind = m.target instanceof Element ? KINDS[m.target.id] : undefined;
      if (kind) {
        const text = [...m.addedNodes].map((n) => n.textContent).join('');
        if (text) shown.push({ kind, text, bad: false });
      }
      m.addedNodes.forEach(look);
    }
  }).observe(document, { childList: true, subtree: true });
  // what is already on screen counts as shown before the record began
  for (const el of document.querySelectorAll(SOME)) seen.add(el);
}
