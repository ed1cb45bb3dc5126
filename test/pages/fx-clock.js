// The effects page's own clock for timing tests: while it runs, the page's
// time stands still except where this clock moves it, from one thing due to
// the next (a timer, an animation's end, an animation frame). Timers, frames,
// `performance.now`, `Date.now` and every animation (paused, and set to the
// clock's time at each step) follow it, so an effect's moments read the same
// on an idle machine and on a loaded one: too early and too late both show.
//
//   await onClock(async () => { … })   runs the body on this clock, then hands
//                                       what is still pending back to real time

const FRAME = 1000 / 60;
// An end computed from fractions of a millisecond (a paced duration) can sit a
// rounding error past the time that reaches it.
const EPS = 1e-3;
// Steps in a row at one time before the clock calls itself stuck.
const STUCK = 100_000;

const real = {
  setTimeout: window.setTimeout.bind(window),
  clearTimeout: window.clearTimeout.bind(window),
  setInterval: window.setInterval.bind(window),
  clearInterval: window.clearInterval.bind(window),
  raf: window.requestAnimationFrame.bind(window),
  caf: window.cancelAnimationFrame.bind(window),
  perfNow: performance.now.bind(performance),
  dateNow: Date.now,
};

// a task of the page's own, after every microtask queued so far
const channel = new MessageChannel();
const queued = [];
channel.port1.onmessage = () => queued.shift()?.();
const nextTask = () => new Promise((r) => (queued.push(r), channel.port2.postMessage(0)));

let clock = null;

function install() {
  const c = {
    now: real.perfNow(),
    date0: real.dateNow() - real.perfNow(),
    seq: 0,
    /** @type {Map<number, {due: number, fn: Function, args: any[], every: number | null, seq: number}>} */
    timers: new Map(),
    /** @type {Map<number, Function>} */
    frames: new Map(),
    nextFrame: 0,
    /** @type {Map<Animation, number>} each driven animation and the clock time its current time counts from */
    anims: new Map(),
    wake: null,
    still: 0,
    // the page's own wrappers (its record of animations) stay under the clock's
    animate: Element.prototype.animate,
    play: Animation.prototype.play,
    pause: Animation.prototype.pause,
  };
  // frames a whole frame apart from the start, the same in every run
  c.nextFrame = c.now + FRAME;
  clock = c;
  const poke = () => c.wake?.();
  const addTimer = (fn, ms, args, every) => {
    const id = ++c.seq;
    const wait = Math.max(0, Number(ms) || 0);
    c.timers.set(id, { due: c.now + wait, fn, args, every: every ? Math.max(1, wait) : null, seq: id });
    poke();
    return id;
  };
  window.setTimeout = (fn, ms, ...args) => addTimer(fn, ms, args, false);
  window.setInterval = (fn, ms, ...args) => addTimer(fn, ms, args, true);
  window.clearTimeout = window.clearInterval = (id) => void c.timers.delete(id);
  window.requestAnimationFrame = (fn) => {
    const id = ++c.seq;
    c.frames.set(id, fn);
    poke();
    return id;
  };
  window.cancelAnimationFrame = (id) => void c.frames.delete(id);
  performance.now = () => c.now;
  Date.now = () => Math.round(c.date0 + c.now);
  Object.defineProperty(document.timeline, 'currentTime', { configurable: true, get: () => c.now });
  const hold = (a) => {
    const t = Number(a.currentTime) || 0;
    c.pause.call(a);
    a.currentTime = t;
    c.anims.set(a, c.now - t);
    poke();
  };
  Element.prototype.animate = function (...args) {
    const a = c.animate.apply(this, args);
    hold(a);
    return a;
  };
  Animation.prototype.play = function () {
    c.play.call(this);
    hold(this);
  };
  // one the page pauses itself stays where it is
  Animation.prototype.pause = function () {
    c.anims.delete(this);
    c.pause.call(this);
  };
  drive(c);
}

// The end of an animation on its own time, or Infinity for an endless one.
const endOf = (a) => {
  const end = a.effect?.getComputedTiming().endTime;
  return typeof end === 'number' ? end : Infinity;
};

/** Sets every driven animation to the clock's time; those at their end finish. */
function moveAnimations(c) {
  for (const [a, from] of c.anims) {
    if (a.playState === 'idle' || a.playState === 'finished') {
      c.anims.delete(a);
      continue;
    }
    const t = c.now - from;
    if (t >= endOf(a) - EPS) {
      c.anims.delete(a);
      try {
        a.finish();
      } catch (e) {
        window.reportError?.(e);
      }
    } else a.currentTime = t;
  }
}

/** The clock time of the next thing due, or null when nothing is. */
function nextDue(c) {
  let next = Infinity;
  for (const t of c.timers.values()) next = Math.min(next, t.due);
  for (const [a, from] of c.anims) next = Math.min(next, from + endOf(a));
  if (c.frames.size) next = Math.min(next, c.nextFrame);
  return next === Infinity ? null : Math.max(next, c.now);
}

// Animations the page started outside `animate` and `play` (a style rule's).
function adopt(c) {
  for (const a of document.getAnimations()) {
    if (!c.anims.has(a) && a.playState === 'running') {
      const t = Number(a.currentTime) || 0;
      c.pause.call(a);
      a.currentTime = t;
      c.anims.set(a, c.now - t);
    }
  }
}

/** One step: the clock moves to what is due next and runs it; each timer is a task of its own. */
function step(c, at) {
  c.now = at;
  moveAnimations(c);
  let first = null;
  for (const t of c.timers.values()) if (t.due <= at + EPS && (!first || t.due < first.due || (t.due === first.due && t.seq < first.seq))) first = t;
  if (first) {
    if (first.every) first.due += first.every;
    else c.timers.delete(first.seq);
    if (typeof first.fn === 'function') first.fn(...first.args);
    return;
  }
  if (c.frames.size && at >= c.nextFrame - EPS) {
    // by whole frames: a frame time divided back can fall a rounding error short
    while (c.nextFrame <= at + EPS) c.nextFrame += FRAME;
    const due = [...c.frames];
    c.frames.clear();
    for (const [, fn] of due) {
      try {
        fn(at);
      } catch (e) {
        window.reportError?.(e);
      }
    }
  }
}

async function drive(c) {
  while (clock === c) {
    await nextTask();
    if (clock !== c) return;
    adopt(c);
    const at = nextDue(c);
    if (at == null) {
      // nothing due: wait until something is asked for (or a style starts an animation)
      await new Promise((r) => {
        c.wake = r;
        real.setTimeout(r, 20);
      });
      c.wake = null;
      continue;
    }
    // a clock that keeps stepping without moving on is a fault of its own: say so and stop it
    c.still = at > c.now ? 0 : c.still + 1;
    if (c.still > STUCK) {
      window.reportError?.(new Error(`the page's clock is stuck at ${at} ms`));
      uninstall();
      return;
    }
    try {
      step(c, at);
    } catch (e) {
      // as a task's uncaught error would be: reported, and the clock goes on
      window.reportError?.(e);
    }
  }
}

/** Stops the clock; what is still pending goes on in real time from where the clock left it. */
function uninstall() {
  const c = clock;
  if (!c) return;
  clock = null;
  window.setTimeout = real.setTimeout;
  window.clearTimeout = real.clearTimeout;
  window.setInterval = real.setInterval;
  window.clearInterval = real.clearInterval;
  window.requestAnimationFrame = real.raf;
  window.cancelAnimationFrame = real.caf;
  delete performance.now;
  Date.now = real.dateNow;
  delete document.timeline.currentTime;
  Element.prototype.animate = c.animate;
  Animation.prototype.play = c.play;
  Animation.prototype.pause = c.pause;
  for (const t of c.timers.values()) {
    if (typeof t.fn !== 'function') continue;
    if (t.every) real.setInterval(t.fn, t.every, ...t.args);
    else real.setTimeout(t.fn, t.due - c.now, ...t.args);
  }
  for (const fn of c.frames.values()) real.raf(fn);
  for (const a of c.anims.keys()) if (a.playState === 'paused') c.play.call(a);
}

/** Runs `body` on the page's own clock and gives what it gave. */
export async function onClock(body) {
  if (clock) throw new Error('the clock is already running');
  install();
  try {
    return await body();
  } finally {
    uninstall();
  }
}
