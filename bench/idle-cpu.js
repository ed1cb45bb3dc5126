// What an idle page costs: the real client in headless chromium against the
// stand-in, put into each idle state by the screenshot drivers (the guest
// title, the signed-in title, the Play menu, a menu page, the lobby with bots
// seated, the table waiting on this player's move) and then left alone. For
// each, over a window of idle time: the CPU seconds per second of all the
// browser's processes (from /proc, so a loaded machine does not inflate it
// the way wall time would) and the renderer main thread's task time per
// second (chromium's own metric). Effects at the performance level,
// 1280x800. The sound is muted, so the figures are what the page's drawing
// and timers cost (`--music` leaves the title's music on: headless chromium
// plays it, and its decoding and mixing then dominate).
//
//   node bench/idle-cpu.js [seconds per page, default 10] [--music]
import { launchChromium } from '../tools/chromium.js';
import { SHOTS, READY_MS, signIn } from '../tools/screen-drivers.js';
import { startStandIn } from '../test/browser/harness.js';
import { treeCpuMs } from './proc-cpu.js';

const SECONDS = Math.max(1, Number(process.argv.slice(2).find((a) => /^\d+$/.test(a))) || 10);
const MUSIC = process.argv.includes('--music');
const PAGES = ['title-guest', 'title', 'play', 'shop', 'lobby', 'table'];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const standIn = await startStandIn();
const origin = standIn.base;
const ctl = standIn.ctl;
const browser = await launchChromium();
console.log(`idle pages, ${SECONDS} s each, 1280x800, effects at performance, ${MUSIC ? 'music on' : 'sound muted'}`);
console.log('page           cpu-s/s (all processes)  main-thread task s/s');
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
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
  for (const name of PAGES) {
    const shot = SHOTS.find((s) => s.name === name);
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
    await page.evaluate(() => import('/client/parts.js').then((m) => m.needAll()));
    await page.evaluate(() => new Promise((r) => (globalThis.requestIdleCallback ?? setTimeout)(r, { timeout: 5000 })));
    await sleep(3000);
    const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const m0 = await metric();
    const c0 = treeCpuMs();
    const t0 = Date.now();
    await sleep(SECONDS * 1000);
    const c1 = treeCpuMs();
    const m1 = await metric();
    const secs = (Date.now() - t0) / 1000;
    console.log(
      `${name.padEnd(14)} ${((c1 - c0) / 1000 / secs).toFixed(3).padStart(10)}               ` +
        `${((m1.TaskDuration - m0.TaskDuration) / secs).toFixed(3).padStart(8)}`,
    );
  }
  await context.close();
} finally {
  await browser.close();
  await standIn.stop();
}
