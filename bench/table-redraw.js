// What the page's style and layout cost for a six-seat table's redraws on a
// phone: the states of a seeded bots' game, drawn one after another as seat
// 0 receives them (390x844 touch, 4x CPU), each followed by its frame. Prints
// the elements styled and the style and layout time over the run (a light
// trace). `--without SEL` first deletes the sheet's rules whose selector
// matches the regular expression SEL (`--without ':has\('`), to see what they
// cost. The load average is printed: above 2 the times are this hour's, not
// the page's alone; the element counts hold at any load.
//   node bench/table-redraw.js [--runs 3] [--states 38] [--without SEL]
import { startStandIn, launchBrowser, openPage } from '../test/browser/harness.js';
import { gameBatches } from '../test/browser/choreography-batches.js';
import { roomOfView } from '../test/browser/drawn-room.js';
import { startTrace, machineLoad } from './page-cost.js';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const RUNS = Number(option('--runs', 3));
const COUNT = Number(option('--states', 38));
const WITHOUT = option('--without', null);

const states = gameBatches(6, 7)
  .slice(20, 22 + COUNT)
  .map(({ g }) => roomOfView(g));

/** Deletes the sheet's rules whose selector matches `pattern`, in and out of @media; gives how many. */
function dropRules(pattern) {
  const re = new RegExp(pattern);
  let n = 0;
  const walk = (list, owner) => {
    for (let i = list.length - 1; i >= 0; i--) {
      const r = list[i];
      if (r instanceof CSSStyleRule) {
        if (re.test(r.selectorText)) (owner.deleteRule(i), n++);
      } else if (r.cssRules) walk(r.cssRules, r);
    }
  };
  for (const sheet of document.styleSheets) walk(sheet.cssRules, sheet);
  return n;
}

async function run(standIn, browser) {
  const { page, context } = await openPage(browser, standIn, { phone: true });
  await page.goto(`http://127.0.0.1:${standIn.port}/`);
  await page.waitForFunction(() => document.getElementById('tut') !== null); // the app has started
  await page.evaluate(async () => {
    const { need } = await import('/client/parts.js');
    await Promise.all([need('room'), need('sheet')]);
  });
  const dropped = WITHOUT ? await page.evaluate(dropRules, WITHOUT) : 0;
  const draw = (m) =>
    page.evaluate(async (m) => {
      const { render } = await import('/client/render.js');
      Object.assign(__tarn, { room: 'ABCD', msg: m, ui: {}, sent: false, fxLevel: 'performance' });
      Object.assign(__tarn.session, { latest: m.game, logSeen: null });
      render();
      await new Promise((res) => requestAnimationFrame(() => setTimeout(res, 0)));
    }, m);
  await draw(states[0]);
  await draw(states[1]);
  const cdp = await context.newCDPSession(page);
  const trace = await startTrace(cdp, 'devtools.timeline');
  for (const m of states.slice(2)) await draw(m);
  const events = await trace.stop();
  await context.close();
  const of = (name) => events.filter((e) => e.name === name && e.ph === 'X');
  const ms = (list) => list.reduce((n, e) => n + e.dur, 0) / 1000;
  return { dropped, elements: of('UpdateLayoutTree').reduce((n, e) => n + (e.args?.elementCount ?? 0), 0), style: ms(of('UpdateLayoutTree')), layout: ms(of('Layout')) };
}

const load = machineLoad();
const standIn = await startStandIn();
const browser = await launchBrowser();
try {
  const n = states.length - 2;
  console.log(`a six-seat table redrawn ${n} times on the phone profile (390x844 touch, 4x CPU)${WITHOUT ? `, without the rules matching ${WITHOUT}` : ''}`);
  for (let i = 0; i < RUNS; i++) {
    const r = await run(standIn, browser);
    console.log(
      `  run ${i + 1}: ${r.elements} elements styled (${(r.elements / n).toFixed(1)} a state), style ${r.style.toFixed(0)} ms, layout ${r.layout.toFixed(0)} ms` +
        (WITHOUT ? ` (${r.dropped} rules deleted)` : ''),
    );
  }
  const after = machineLoad();
  console.log(`load average ${load.one.toFixed(2)} at the start, ${after.one.toFixed(2)} at the end${load.quiet && after.quiet ? '' : ' (2 or more: the times are this hour\'s)'}`);
} finally {
  await browser.close();
  await standIn.stop();
}
