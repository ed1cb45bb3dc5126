// The effects test page: the client's effects namespace (or, with `?first`,
// the first looks alone) on a table of plain seat boxes, with a record of
// every piece and every animation started.
// `?first` puts the first looks' module in place of the client's namespace.
const FX = new URLSearchParams(location.search).has('first') ? await import('/fx.js') : await import('/fx-look.js');

window.FX = FX;

import { onClock } from '/__test/fx-clock.js';

/**
 * Runs `body` on the page's own clock (`fx-clock.js`), the record's time
 * counting from its start: an effect's moments read exactly, however busy
 * the machine.
 */
window.clocked = (body) =>
  onClock(() => {
    rec.t0 = performance.now();
    return body();
  });

const el = (sel) => document.querySelector(sel);
window.seat = (i) => el(`.seat[data-pid="${i}"]`);
window.seatBox = (i) => FX.box(window.seat(i));
window.place = (sel) => FX.box(el(sel));

// Pieces: every `.fx` element that enters or leaves the page, by the clock.
const rec = { t0: performance.now(), pieces: [], live: 0, peak: 0, anims: [] };
window.rec = rec;
const byNode = new Map();
new MutationObserver((list) => {
  const now = performance.now() - rec.t0;
  for (const m of list) {
    for (const n of m.addedNodes) {
      if (n.nodeType !== 1 || !n.classList.contains('fx') || byNode.has(n)) continue;
      const p = { cls: n.className, w: n.style.width, born: now, died: null, parent: n.parentElement?.id || n.parentElement?.className || '' };
      byNode.set(n, p);
      rec.pieces.push(p);
      rec.live++;
      if (rec.live > rec.peak) rec.peak = rec.live;
    }
    for (const n of m.removedNodes) {
      const p = byNode.get(n);
      if (!p || p.died != null) continue;
      p.died = now;
      rec.live--;
    }
  }
}).observe(document.body, { childList: true, subtree: true });

// Animations: what each started animation was asked to do, read from the
// animation object itself when it starts: by `animate`, or by `play` for one
// made before.
const noted = new WeakSet();
function note(a, target) {
  if (noted.has(a)) return;
  noted.add(a);
  const t = a.effect.getTiming();
  rec.anims.push({
    cls: target.getAttribute('class') || target.tagName,
    id: target.id,
    at: performance.now() - rec.t0,
    duration: t.duration,
    delay: t.delay,
    easing: t.easing,
    fill: t.fill,
    iterations: t.iterations,
    frames: a.effect.getKeyframes().map((k) => {
      const o = {};
      for (const [key, v] of Object.entries(k)) if (!['computedOffset', 'composite'].includes(key)) o[key] = v;
      return o;
    }),
  });
}
const animate = Element.prototype.animate;
Element.prototype.animate = function (frames, opts) {
  const a = animate.call(this, frames, opts);
  note(a, this);
  return a;
};
const play = Animation.prototype.play;
Animation.prototype.play = function () {
  play.call(this);
  const target = this.effect?.target;
  if (target instanceof Element) note(this, target);
};

/** Starts a fresh record; effects measure from here. */
window.reset = () => {
  for (const p of rec.pieces) if (p.died == null) p.died = -1;
  byNode.clear();
  rec.t0 = performance.now();
  rec.pieces = [];
  rec.live = 0;
  rec.peak = 0;
  rec.anims = [];
  Object.assign(FX.settings, { shake: true, back: null, pace: 1, lite: false, trail: false, zoom: 1 });
};

/** Runs an effect and notes when its promise settled. */
window.run = async (fn) => {
  const t = performance.now();
  const v = await fn(FX);
  return { ms: performance.now() - t, v: v === undefined ? null : String(v) };
};

/** What is still drawn on the layers once everything is over. */
window.leftover = () => ({
  fx: el('#fx').childElementCount,
  spot: el('#spot').childElementCount,
  frames: [...document.querySelectorAll('.fx-frame')].reduce((n, f) => n + f.childElementCount, 0),
});

/** Pieces made since the last reset, counted by class. */
window.kinds = () => {
  const out = {};
  for (const p of rec.pieces) out[p.cls] = (out[p.cls] || 0) + 1;
  return out;
};

/** Pieces made since the last reset that are still on the page. */
window.alive = () => rec.pieces.filter((p) => p.died == null).length;

// The moment an effect started now is timed from. Its animations count from the
// frame they start in, and that frame's time can lie a little before the call, so
// the start is the earlier of the two clocks: a lower bound then holds exactly.
window.startMark = () => Math.min(performance.now(), document.timeline.currentTime ?? Infinity);

// Under `clocked` this is a moment on the page's own clock, not a wait in real time.
window.sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** When `el` leaves the page, in ms from `t`: a wait on the page's own change. */
window.goneAt = (el, t) =>
  new Promise((resolve) => {
    const done = () => resolve(performance.now() - t);
    if (!el?.isConnected) return done();
    const mo = new MutationObserver(() => {
      if (el.isConnected) return;
      mo.disconnect();
      done();
    });
    mo.observe(document.body, { childList: true, subtree: true });
  });
// True when every promise settles before a zero-delay timer: "at once", with no
// frame, animation or timer in between, however busy the machine.
window.atOnce = (promises) =>
  Promise.race([Promise.all(promises).then(() => true), new Promise((r) => setTimeout(() => r(false), 0))]);

/** What is left once the layers empty, or after `ms` (on the page's clock under `clocked`). */
window.settled = async (ms = 5000) => {
  const end = performance.now() + ms;
  const empty = (l) => !l.fx && !l.spot && !l.frames;
  while (!empty(leftover()) && performance.now() < end) await sleep(50);
  return leftover();
};

window.ready = true;
