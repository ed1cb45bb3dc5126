// A page for the choreography alone: the client's real modules served from
// public/, a table drawn from a game view by a small fixture (the seats,
// piles and hand by the table's classes and data attributes), and, unless
// `realFx`, a recording effects library and sound set in place of the real
// ones. Recorded calls land in `window.__rec` in order, with the page's clock:
//   {fx: name, args, t}       an effect started (boxes named by their place)
//   {cb: name, lead, t}       an effect's impact callback called
//   {impact: name, t}         the effect's impact itself
//   {sfx: name, args, t}      a sound
//   {spot: key, caption, t}   a card in the spotlight; {spotGrey: key, t}
// A test may set window.__fxStarted(name, args) to act the moment an effect starts.
import { launchBrowser } from './harness.js';
import { startPages } from './static-pages.js';

// How long the recording effects take to reach their impact at pace 1.
export const FLIGHT = 500;

const RECORDING_FX = `
export * from './fx.js';
import * as real from './fx.js';
const R = (globalThis.__rec ??= []);
const now = () => performance.now();
const pace = () => (real.settings.pace > 0 ? real.settings.pace : 1);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms / pace()));
globalThis.__fxThrow = new Set();
// a box named by the place it was measured on
function place(b) {
  if (!b || typeof b !== 'object' || !('x' in b)) return b === null ? null : typeof b === 'function' ? 'fn' : b;
  const near = (el) => { const c = el && real.box(el); return c && Math.abs(c.x - b.x) < 1 && Math.abs(c.y - b.y) < 1; };
  for (const s of document.querySelectorAll('.seat[data-pid]')) if (near(s)) return 'seat' + s.dataset.pid;
  for (const p of document.querySelectorAll('[data-fx]')) if (near(p.querySelector('.card-img, .slot') || p)) return p.dataset.fx;
  if (near(document.querySelector('.center'))) return 'middle';
  if (near(document.querySelector('.hand'))) return 'hand';
  for (const s of document.querySelectorAll('.hand-slot')) if (near(s)) return 'slot';
  return 'box';
}
const brief = (a) => (typeof a === 'function' ? { fn: true, lead: a.lead ?? 0, quick: Boolean(a.quick) } : Array.isArray(a) ? a.map(place) : place(a));
function start(name, args) {
  R.push({ fx: name, args: args.map(brief), t: now() });
  globalThis.__fxStarted?.(name, args);
  if (globalThis.__fxThrow.has(name)) { globalThis.__fxThrow.delete(name); throw new Error('broken ' + name); }
}
// An effect with an impact callback: it reaches its target FLIGHT ms in and
// calls the callback \`lead\` ms before that; with no box it does nothing.
function hitter(name, boxes, cbAt) {
  return async (...args) => {
    start(name, args);
    if (boxes.some((k) => !args[k])) return;
    const cb = args[cbAt];
    const lead = typeof cb === 'function' ? cb.lead || 0 : 0;
    await sleep(Math.max(0, ${FLIGHT} - lead));
    let called = null;
    if (typeof cb === 'function') {
      R.push({ cb: name, lead, t: now() });
      called = real.callGuard(cb);
    }
    await sleep(Math.min(lead, ${FLIGHT}));
    R.push({ impact: name, t: now() });
    await called;
    await sleep(40);
  };
}
function plain(name, ms = 40) {
  return async (...args) => {
    start(name, args);
    await sleep(ms);
  };
}
export const meteor = hitter('meteor', [0], 1);
export const ricochet = hitter('ricochet', [0, 1], 3);
export const ice = hitter('ice', [0], 1);
export const beam = hitter('beam', [0, 1], 2);
export const javelin = hitter('javelin', [1], 2);
export const javelinStrike = hitter('javelinStrike', [0], 1);
export const vines = hitter('vines', [0], 2);
export function ricochetHold(...args) {
  start('ricochetHold', args);
  if (!args[0] || !args[1]) return null;
  return {
    land: (cb) => { R.push({ fx: 'land', t: now() }); return real.callGuard(cb); },
    drop: () => R.push({ fx: 'drop', t: now() }),
  };
}
export const fly = plain('fly');
export const slam = async (key, p, onLand) => { start('slam', [key, p]); await sleep(40); onLand?.(); };
export const spinFly = plain('spinFly');
export const drawFly = plain('drawFly');
export const form = plain('form');
export const shatter = plain('shatter');
export const bullet = plain('bullet');
export const shield = plain('shield', 60);
export const barrier = plain('barrier');
export const protection = plain('protection');
export const camo = plain('camo');
export const steal = plain('steal');
export const shout = plain('shout');
export const arrowRain = plain('arrowRain');
export const moonDrop = plain('moonDrop');
export const heal = plain('heal');
export const chrono = plain('chrono');
export const riffle = plain('riffle', 0);
export const bonusChip = plain('bonusChip', 0);
export const turnPop = plain('turnPop', 0);
export const quake = (...a) => { start('quake', a); };
`;

const RECORDING_SFX = `
const R = (globalThis.__rec ??= []);
export const sfx = new Proxy({}, {
  get: (_, name) => (...args) => { R.push({ sfx: String(name), args, t: performance.now() }); },
});
`;

const PAGE = `<!doctype html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="/style.css">
<style>.seat { display: inline-block; width: 200px; height: 90px; margin: 10px; position: relative; }
.center { display: flex; gap: 20px; justify-content: center; margin: 40px; } .pile { width: 80px; height: 110px; }
.card-img, .slot { display: block; width: 70px; height: 100px; } .hand { display: flex; gap: 8px; }
.hand-card, .hand-slot { width: 80px; height: 110px; } .hp { position: relative; height: 16px; }</style>
</head><body><div id="app"></div><div id="fx"></div><div id="spot"></div>
<script type="module" src="/__choreo-page.js"></script></body></html>`;

// The page's module: the table (the fixture, or the real table screen) and
// the choreography on window.
const pageJs = (realTable) => `
import { S, initCore } from '/client/core.js';
import { setHooks } from '/client/hooks.js';
import * as C from '/client/choreography.js';
import * as FX from '/fx-look.js';
globalThis.__rec ??= [];
initCore();
const esc = (s) => String(s).replace(/[&<>"']/g, (c) => '&#' + c.charCodeAt(0) + ';');
function seat(P, g) {
  const pct = (P.shield > 0 ? Math.max(0, P.hp) / (Math.max(0, P.hp) + P.shield) : Math.max(0, P.hp) / P.maxHp) * 100;
  const zones = P.i === g.me ? '' : '<div class="zones"><span class="backs" style="--card-back: url(&quot;cosmetics/back-' + P.i + '.webp&quot;)"></span><span class="field-back"></span></div>';
  return '<div class="seat' + (P.i === g.turn ? ' turn' : '') + (P.out ? ' is-out' : '') + (P.i === g.me ? ' me' : '') + '" data-pid="' + P.i + '">' +
    '<div class="seat-body"><div class="who">' + esc(P.name) + '</div><div class="hp"><i style="width:' + pct + '%"></i>' +
    (P.shield > 0 ? '<b class="hp-bonus"></b>' : '') + '<span>' + Math.max(0, P.hp) + '/' + P.maxHp + '</span></div></div>' + zones + '</div>';
}
const T = ${realTable} ? await import('/client/screens/table.js') : null;
function draw() {
  const g = S.msg?.game;
  if (!g) return;
  if (T) {
    document.getElementById('app').innerHTML = T.game(S.msg);
    T.syncSpears();
    return;
  }
  const mine = g.players[g.me];
  const hand = Array.isArray(mine.hand) ? mine.hand : [];
  document.getElementById('app').innerHTML =
    '<div class="table"><div class="top"><span class="status" role="status"></span><ol class="phases">' +
    ['start', 'standby', 'main', 'damage', 'end'].map((p) => '<li data-ph="' + p + '"' + (p === g.phase ? ' class="on"' : '') + '>' + p + '</li>').join('') +
    '</ol></div><div class="seats">' + g.players.filter((P) => P.i !== g.me).map((P) => seat(P, g)).join('') + '</div>' +
    '<div class="center"><div class="pile" data-fx="deck"><img class="card-img" src="cards/back.webp" alt=""></div>' +
    '<div class="pile" data-fx="discard"><div class="slot"></div></div><div class="pile event" data-fx="event"><div class="slot"></div></div></div>' +
    '<section class="mine">' + seat(mine, g) + '<div class="my-field"><div class="slot mini">Empty</div></div><div class="hand">' +
    hand.map((c) => '<button class="card-btn hand-card' + (S.sentCard === c.id ? ' leaving' : '') + '" data-id="' + c.id + '"><img class="card-img" src="cards/' + c.key + '.webp" alt=""></button>').join('') +
    '<div class="slot hand-slot"></div>'.repeat(Math.max(0, 2 - hand.length)) + '</div></section></div>';
}
setHooks({ render: draw, animate: C.animate, effects: C.effects, lastHitOut: C.lastHitOut });
// The spotlight as the player sees it: each card shown, with its caption, and greyed.
new MutationObserver((muts) => {
  for (const m of muts) {
    if (m.type === 'childList') for (const n of m.addedNodes) {
      if (n.nodeName !== 'FIGURE') continue;
      const src = n.querySelector('img')?.getAttribute('src') ?? '';
      __rec.push({ spot: src.replace(/^\\/cards\\/big\\/|\\.webp$/g, ''), caption: n.querySelector('figcaption')?.textContent, t: performance.now() });
    }
    if (m.type === 'attributes' && m.target.className === 'show grey') __rec.push({ spotGrey: true, t: performance.now() });
  }
}).observe(document.getElementById('spot'), { childList: true, attributes: true, attributeFilter: ['class'] });
/** Shows view \`before\` as the applied table, ready for the next batch. */
window.setTable = (before, opts = {}) => {
  S.msg = { game: before, table: before.players.map((P) => ({ name: P.name })) };
  S.seen = before.logTotal;
  S.epoch = S.epoch || 0;
  const on = opts.fxOn ?? true;
  if (on !== (S.fxLevel !== 'off')) S.fxLevel = on ? 'performance' : 'off';
  S.animated = true;
  for (const P of before.players) { S.session.hpPrev[P.i] = P.hp; S.session.shieldPrev[P.i] = P.shield; }
  FX.settings.pace = opts.pace ?? 1;
  draw();
};
/** Applies state \`g\` as the queue does after a batch. */
window.applyState = (g, batch) => {
  S.msg = { game: g, table: g.players.map((P) => ({ name: P.name })) };
  S.seen = g.logTotal;
  S.session.phaseShown = null;
  draw();
  C.effects(batch, g);
};
window.C = C;
window.draw = draw;
window.S = S;
window.FXS = FX.settings;
window.ready = true;
`;

/**
 * Starts the static server and chromium; `open({realFx, realTable, clock})` gives a
 * fresh page at 1280×800 with the table (`clock`: on playwright's fake clock,
 * which only the test moves). Close with `stop()`.
 */
export async function choreoPages() {
  const pages = await startPages();
  const browser = await launchBrowser();
  async function open({ realFx = false, realTable = false, clock = false, viewport = { width: 1280, height: 800 } } = {}) {
    const context = await browser.newContext({ viewport });
    // waits end on their event; the time-out only stops one that never comes, and a loaded machine is slow
    context.setDefaultTimeout(180_000);
    if (clock) await context.clock.install();
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    const js = { contentType: 'text/javascript; charset=utf-8' };
    await page.route('**/__choreo.html', (r) => r.fulfill({ contentType: 'text/html', body: PAGE }));
    await page.route('**/__choreo-page.js', (r) => r.fulfill({ ...js, body: pageJs(realTable) }));
    if (!realFx) {
      await page.route('**/fx-look.js', (r) => r.fulfill({ ...js, body: RECORDING_FX }));
      await page.route('**/client/sound.js', (r) => r.fulfill({ ...js, body: RECORDING_SFX }));
    }
    await page.goto(pages.url('/__choreo.html'));
    await page.waitForFunction(() => window.ready === true);
    return { page, errors, context };
  }
  // runs fn on a fresh page and closes it; the page must have thrown nothing
  async function onPage(fn, arg, opts = {}) {
    const { page, errors, context } = await open(opts);
    try {
      const r = await page.evaluate(fn, arg);
      if (errors.length) throw new Error(`the page threw: ${errors.join('; ')}`);
      return r;
    } finally {
      await context.close();
    }
  }
  return {
    open,
    onPage,
    stop: async () => {
      await browser.close();
      await pages.stop();
    },
  };
}
