// What a phone pays the first time a screen is laid out, against the next
// time: a guest opens the game on the phone profile (390x844 touch, 4x CPU,
// 150 ms / 1.6 Mbps), lets the title come to rest, taps Play, closes the
// sheet, and taps Play again. Prints, for each tap, the style and layout time
// of its task (a light trace) and the layout objects laid out. The page lays
// the sheet out ahead while the title is idle; `--cold` serves a module that
// lays nothing out in its place, to see what the first tap pays without it.
// The load average is printed: above 2 the times are this hour's, not the
// page's alone.
//   node bench/first-layout.js [--runs 5] [--cold]
import { startStandIn, launchBrowser, openPage } from '../test/browser/harness.js';
import { startTrace, machineLoad, quantile } from './page-cost.js';

const args = process.argv.slice(2);
const RUNS = Number(args[args.indexOf('--runs') + 1]) || 5;
const COLD = args.includes('--cold');

/** Taps Play and gives the style and layout of what followed, up to the frame after. */
async function tapPlay(page, cdp) {
  const trace = await startTrace(cdp, 'devtools.timeline');
  await page.tap('.title-play');
  await page.waitForSelector('.page-back');
  await page.evaluate(() => new Promise((res) => requestAnimationFrame(() => setTimeout(res, 0))));
  const events = await trace.stop();
  const of = (name) => events.filter((e) => e.name === name && e.ph === 'X');
  const ms = (list) => list.reduce((n, e) => n + e.dur, 0) / 1000;
  const layouts = of('Layout');
  return {
    style: ms(of('UpdateLayoutTree')),
    layout: ms(layouts),
    objects: Math.max(0, ...layouts.map((e) => e.args?.beginData?.dirtyObjects ?? 0)),
  };
}

async function run(browser, standIn) {
  const { page, context } = await openPage(browser, standIn, { phone: true });
  try {
    // a stand-in that lays nothing out, so the other parts still arrive as ever
    if (COLD) await page.route('**/client/ahead.js', (route) => route.fulfill({ contentType: 'text/javascript', body: 'export function layOutNext() {}' }));
    await page.goto(`http://127.0.0.1:${standIn.port}/`);
    await page.waitForSelector('.title-play');
    await page.evaluate(() => document.fonts.ready);
    // the title at rest: three idle periods in a row
    await page.evaluate(async () => {
      let calm = 0;
      const t0 = performance.now();
      while (calm < 3 && performance.now() - t0 < 20000) {
        const left = await new Promise((res) => requestIdleCallback((d) => res(d.timeRemaining())));
        calm = left >= 45 ? calm + 1 : 0;
      }
    });
    const cdp = await context.newCDPSession(page);
    const first = await tapPlay(page, cdp);
    await page.tap('.page-back');
    await page.waitForSelector('.title-play');
    await page.evaluate(() => new Promise((res) => requestAnimationFrame(() => setTimeout(res, 200))));
    const second = await tapPlay(page, cdp);
    return { first, second };
  } finally {
    await context.close();
  }
}

const load = machineLoad();
const standIn = await startStandIn();
const browser = await launchBrowser();
try {
  console.log(`the Play sheet's first and second tap on the phone profile (390x844 touch, 4x CPU)${COLD ? ', without its laying out ahead' : ''}`);
  const all = [];
  for (let i = 0; i < RUNS; i++) {
    const r = await run(browser, standIn);
    all.push(r);
    const f = (x) => `style ${x.style.toFixed(0)} ms, layout ${x.layout.toFixed(0)} ms (${x.objects} objects)`;
    console.log(`  run ${i + 1}: first ${f(r.first)}; second ${f(r.second)}`);
  }
  const med = (key, part) => quantile(all.map((r) => r[key][part]), 0.5).toFixed(0);
  console.log(`median: first style ${med('first', 'style')} ms, layout ${med('first', 'layout')} ms; second style ${med('second', 'style')} ms, layout ${med('second', 'layout')} ms`);
  const after = machineLoad();
  console.log(`load average ${load.one.toFixed(2)} at the start, ${after.one.toFixed(2)} at the end${load.quiet && after.quiet ? '' : " (2 or more: the times are this hour's)"}`);
} finally {
  await browser.close();
  await standIn.stop();
}
