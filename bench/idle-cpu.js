// What an idle page costs: the real client in headless chromium against the
// stand-in, put into each idle state by the screenshot drivers (the guest
// title, the signed-in title, the Play menu, a menu page, the lobby with bots
// seated, the table waiting on this player's move, the table waiting on
// another player's) and then left alone. For
// each, over a window of idle time: the CPU seconds per second of all the
// browser's processes (from /proc, so a loaded machine does not inflate it
// the way wall time would) and the renderer main thread's task time per
// second (chromium's own metric). Effects at the performance level,
// 1280x800. The sound is muted, so the figures are what the page's drawing
// and timers cost (`--music` leaves the title's music on: headless chromium
// plays it, and its decoding and mixing then dominate).
//
// The first row is a blank page of the origin left alone the same way: the
// floor an empty tab costs here, to read the others against. Under each page
// it names what keeps the page awake over the window: the running endless
// animations (their element's class and the keyframes) and the timer, interval
// and frame callbacks that fired (counted by a wrapper the bench injects).
//
//   node bench/idle-cpu.js [seconds per page, default 10] [--music]
import { launchChromium } from '../tools/chromium.js';
import { SHOTS, READY_MS, signIn } from '../tools/screen-drivers.js';
import { startStandIn } from '../test/browser/harness.js';
import { treeCpuMs } from './proc-cpu.js';
import { openSocket } from '../test/devserver/client.js';

const SECONDS = Math.max(1, Number(process.argv.slice(2).find((a) => /^\d+$/.test(a))) || 10);
const MUSIC = process.argv.includes('--music');
const PAGES = (process.env.IDLE_PAGES ?? 'blank,title-guest,title,play,shop,lobby,table,waiting').split(',');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Counts the callbacks that fire, by kind and delay; the bench reads and resets it.
function countTimers() {
  const fired = new Map();
  const count = (key) => fired.set(key, (fired.get(key) ?? 0) + 1);
  const wrap = (name, kind) => {
    const real = globalThis[name];
    globalThis[name] = function (fn, ms, ...rest) {
      if (typeof fn !== 'function') return real.call(this, fn, ms, ...rest);
      const key = kind === 'raf' ? 'rAF' : `${kind} ${Math.round(Number(ms) || 0)}ms`;
      return real.call(this, function (...a) {
        count(key);
        return fn.apply(this, a);
      }, ms, ...rest);
    };
  };
  wrap('setTimeout', 'timeout');
  wrap('setInterval', 'interval');
  wrap('requestAnimationFrame', 'raf');
  Object.defineProperty(globalThis, '__idleTimers', {
    value: () => {
      const out = Object.fromEntries(fired);
      fired.clear();
      return out;
    },
  });
}

// The animations still running at the window's end (endless ones, or ones
// longer than the window): the element's class, pseudo-element and keyframes.
function runningLoops() {
  return document
    .getAnimations()
    .filter((a) => a.playState === 'running')
    .map((a) => {
      const fx = /** @type {KeyframeEffect} */ (a.effect);
      const el = fx?.target;
      const what = el ? `${el.tagName.toLowerCase()}.${[...el.classList].join('.')}${fx.pseudoElement ?? ''}` : '?';
      const n = fx?.getTiming().iterations;
      const css = /** @type {CSSAnimation & CSSTransition} */ (a);
      return `${what} ${css.animationName ?? css.transitionProperty ?? (a.id || 'script')}${n === Infinity ? '' : ` (×${n})`}`;
    });
}

const WAIT_TURN_MS = 600_000;

/**
 * The other player of `waiting`: a room socket that sits first, makes the
 * table two seats and, once the page has come, starts the game and then only
 * pings (a silent socket would be dropped and its seat played by a bot).
 */
async function otherPlayer(origin, room) {
  const c = openSocket(new URL(origin).port, '/ws/' + room);
  await c.opened;
  c.send({ t: 'hello', token: 'idle-bench-' + room, name: 'Wren', solo: false });
  c.send({ t: 'size', n: 2 });
  const pinger = setInterval(() => c.send({ t: 'ping', at: Date.now() }), 3000);
  return {
    seated: () => (c.last?.seats ?? []).filter((s) => s && !s.bot).length,
    start: () => c.send({ t: 'start' }),
    close() {
      clearInterval(pinger);
      c.ws.close();
    },
  };
}

/** The `waiting` rows' driver: the page joins the other player's room by its address. */
function waitingShot(ctl, onOther, name = 'waiting') {
  return {
    name,
    signedIn: true,
    ready: '.table .mine',
    go: async ({ page, origin, room }) => {
      await ctl('config', { turnMs: WAIT_TURN_MS });
      const code = (name === 'waiting' ? 'W' : 'V') + room.slice(1);
      const other = await otherPlayer(origin, code);
      onOther(other);
      await page.goto(`${origin}/?room=${code}`);
      await page.waitForSelector('.room-top', { timeout: READY_MS });
      while (other.seated() < 2) await sleep(100);
      other.start();
      // seat 0's turn has begun: the table shows, and this player cannot draw
      await page.waitForSelector('.table .mine', { timeout: READY_MS });
      await page.waitForFunction(() => {
        const g = globalThis.__tarn?.msg?.game;
        return g != null && g.turn !== g.me && g.phase !== 'start';
      }, null, { timeout: READY_MS });
      if (name !== 'waiting-marks') return;
      const msg = await page.evaluate(() => structuredClone(globalThis.__tarn.msg));
      msg.game.players[0].void = true;
      msg.game.taunt = 0;
      await ctl('push', { room: code, msg });
      await page.waitForSelector('.seat.is-void.is-taunt .void-cells', { timeout: READY_MS });
    },
  };
}

const standIn = await startStandIn();
const origin = standIn.base;
const ctl = standIn.ctl;
const browser = await launchChromium();
console.log(`idle pages, ${SECONDS} s each, 1280x800, effects at performance, ${MUSIC ? 'music on' : 'sound muted'}`);
console.log('page           cpu-s/s (all processes)  main-thread task s/s');
let other = null;
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript(countTimers);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(origin + '/__ctl/blank');
  await page.evaluate((music) => {
    localStorage.setItem('tw.lang', 'en');
    if (!music) localStorage.setItem('tw.muted', '1');
  }, MUSIC);
  const room = 'I' + Math.random().toString(36).slice(2, 7).toUpperCase().padEnd(5, '0');
  let signed = false;
  const extra = {
    blank: { name: 'blank', ready: 'body', go: () => page.goto(origin + '/__ctl/blank') },
    waiting: waitingShot(ctl, (o) => (other = o)),
    'waiting-marks': waitingShot(ctl, (o) => (other = o), 'waiting-marks'),
  };
  for (const name of PAGES) {
    other?.close();
    const shot = Object.hasOwn(extra, name) ? extra[name] : SHOTS.find((s) => s.name === name);
    if (shot.signedIn && !signed) {
      signed = await signIn(page, ctl, 'en');
      if (!signed) throw new Error('sign-in did not complete');
    }
    try {
      // the Play menu as a player opens it: the title's Play button
      if (name === 'play') await page.click('.title-play');
      else await shot.go({ page, origin, ctl, room, lang: 'en', size: { width: 1280, height: 800 } });
      await page.waitForSelector(shot.ready, { state: 'attached', timeout: READY_MS });
    } catch (e) {
      console.log(`${name.padEnd(14)} not reached: ${String(e.message).split('\n')[0]}`);
      continue;
    }
    // the parts the page warms in its idle slots are in (asked for now, as the warm-up would),
    // and entrances and first fetches settle, before the window opens
    if (name !== 'blank') await page.evaluate(() => import('/client/parts.js').then((m) => m.needAll()));
    await page.evaluate(() => new Promise((r) => (globalThis.requestIdleCallback ? requestIdleCallback(r, { timeout: 5000 }) : setTimeout(r))));
    await sleep(3000);
    // and the page has come to rest: nothing has touched it for its rest period
    if (name !== 'blank') {
      await page
        .waitForFunction(() => document.documentElement.style.getPropertyValue('--rest') === 'paused', null, { timeout: 60_000 })
        .catch(() => console.log(`${name.padEnd(14)} did not come to rest`));
    }
    const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    await page.evaluate(() => globalThis.__idleTimers());
    const m0 = await metric();
    const c0 = treeCpuMs();
    const t0 = Date.now();
    await sleep(SECONDS * 1000);
    const c1 = treeCpuMs();
    const m1 = await metric();
    const secs = (Date.now() - t0) / 1000;
    const fired = await page.evaluate(() => globalThis.__idleTimers());
    const loops = await page.evaluate(runningLoops);
    console.log(
      `${name.padEnd(14)} ${((c1 - c0) / 1000 / secs).toFixed(3).padStart(10)}               ` +
        `${((m1.TaskDuration - m0.TaskDuration) / secs).toFixed(3).padStart(8)}`,
    );
    for (const loop of new Set(loops)) console.log(`    loop   ${loop}${loops.filter((l) => l === loop).length > 1 ? ` ×${loops.filter((l) => l === loop).length}` : ''}`);
    for (const [key, n] of Object.entries(fired)) console.log(`    fired  ${key} ×${n}`);
  }
  await context.close();
} finally {
  other?.close();
  await browser.close();
  await standIn.stop();
}
