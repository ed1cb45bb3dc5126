// What a phone pays the first time a screen is laid out, against the next
// time: a guest opens the game on the phone profile (390x844 touch, 4x CPU,
// 150 ms / 1.6 Mbps), lets the title come to rest, taps Play, closes the
// sheet, taps Play again, lets the sheet rest and opens a bots lobby, makes
// it six seats, lets it rest and starts the game, then holds the bots, lets
// the table rest and ends the game with this player the winner (the state
// pushed by the stand-in). Prints, for each step, the style and layout time
// until its screen is drawn (a light trace) and the most layout objects laid
// out at once. The page lays the sheet out ahead while the title is idle, a
// bots lobby while the sheet is, the table while the lobby is and the results
// while the game goes on; `--cold` serves a module that lays nothing out in
// its place, to see what the first drawings pay without it.
// The load average is printed: above 2 the times are this hour's, not the
// page's alone.
//   node bench/first-layout.js [--runs 5] [--cold]
import { startStandIn, launchBrowser, openPage } from '../test/browser/harness.js';
import { startTrace, machineLoad, quantile } from './page-cost.js';

const args = process.argv.slice(2);
const RUNS = Number(args[args.indexOf('--runs') + 1]) || 5;
const COLD = args.includes('--cold');

/** Runs `act` and gives the style and layout of what followed, until `shown` is drawn and the frame after. */
async function drawnAfter(page, cdp, act, shown) {
  const trace = await startTrace(cdp, 'devtools.timeline');
  await act();
  await page.waitForSelector(shown);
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

/** Taps `sel`: the style and layout until `shown` is drawn. */
const tapFor = (page, cdp, sel, shown) => drawnAfter(page, cdp, () => page.tap(sel), shown);

/** Sends the page the state it holds with this player the winner: the style and layout until the results are drawn. */
async function endFor(page, cdp, standIn) {
  const { room, msg } = await page.evaluate(() => ({ room: __tarn.room, msg: __tarn.msg }));
  return drawnAfter(page, cdp, () => standIn.ctl('push', { room, msg: { ...msg, game: { ...msg.game, winner: msg.game.me } } }), '#app .results');
}

/** Waits until the page rests: three idle periods in a row. */
function atRest(page) {
  return page.evaluate(async () => {
    let calm = 0;
    const t0 = performance.now();
    while (calm < 3 && performance.now() - t0 < 20000) {
      const left = await new Promise((res) => requestIdleCallback((d) => res(d.timeRemaining())));
      calm = left >= 45 ? calm + 1 : 0;
    }
  });
}

async function run(browser, standIn) {
  const { page, context } = await openPage(browser, standIn, { phone: true });
  try {
    // a stand-in that lays nothing out, so the other parts still arrive as ever
    if (COLD) await page.route('**/client/ahead.js', (route) => route.fulfill({ contentType: 'text/javascript', body: 'export function layOutNext() {}' }));
    await page.goto(`http://127.0.0.1:${standIn.port}/`);
    await page.waitForSelector('.title-play');
    await page.evaluate(() => document.fonts.ready);
    await atRest(page);
    const cdp = await context.newCDPSession(page);
    const first = await tapFor(page, cdp, '.title-play', '.page-back');
    await page.tap('.page-back');
    await page.waitForSelector('.title-play');
    await page.evaluate(() => new Promise((res) => requestAnimationFrame(() => setTimeout(res, 200))));
    const second = await tapFor(page, cdp, '.title-play', '.page-back');
    // the sheet at rest, then its bots tile: the lobby's first drawing
    await atRest(page);
    const lobby = await tapFor(page, cdp, '.play-screen [data-act="bots"]', '[data-act="start"]:not([disabled])');
    // a bots lobby of six at rest, then its Start: the table's first drawing
    await page.tap('[data-act="size"][data-n="6"]');
    await page.waitForSelector('[data-act="size"][data-n="6"][aria-pressed="true"]');
    await atRest(page);
    const table = await tapFor(page, cdp, '[data-act="start"]', '.table .hand');
    // the bots held (the room's states stop), the table at rest, then the
    // game's end as its state brings it: the results' first drawing
    await standIn.ctl('silent', { on: true, pongs: true });
    await atRest(page);
    const results = await endFor(page, cdp, standIn);
    await standIn.ctl('silent', { on: false });
    return { first, second, lobby, table, results };
  } finally {
    await context.close();
  }
}

const load = machineLoad();
const standIn = await startStandIn();
const browser = await launchBrowser();
try {
  console.log(`the Play sheet's first and second tap, a bots lobby's first drawing, a six-seat bots table's first drawing and its results' first drawing, on the phone profile (390x844 touch, 4x CPU)${COLD ? ', without the laying out ahead' : ''}`);
  const all = [];
  for (let i = 0; i < RUNS; i++) {
    const r = await run(browser, standIn);
    all.push(r);
    const f = (x) => `style ${x.style.toFixed(0)} ms, layout ${x.layout.toFixed(0)} ms (${x.objects} objects)`;
    console.log(`  run ${i + 1}: Play first ${f(r.first)}; second ${f(r.second)}; the lobby's first ${f(r.lobby)}; the table's first ${f(r.table)}; the results' first ${f(r.results)}`);
  }
  const med = (key, part) => quantile(all.map((r) => r[key][part]), 0.5).toFixed(0);
  console.log(`median: Play first style ${med('first', 'style')} ms, layout ${med('first', 'layout')} ms; second style ${med('second', 'style')} ms, layout ${med('second', 'layout')} ms; the lobby's first style ${med('lobby', 'style')} ms, layout ${med('lobby', 'layout')} ms; the table's first style ${med('table', 'style')} ms, layout ${med('table', 'layout')} ms; the results' first style ${med('results', 'style')} ms, layout ${med('results', 'layout')} ms`);
  const after = machineLoad();
  console.log(`load average ${load.one.toFixed(2)} at the start, ${after.one.toFixed(2)} at the end${load.quiet && after.quiet ? '' : " (2 or more: the times are this hour's)"}`);
} finally {
  await browser.close();
  await standIn.stop();
}
