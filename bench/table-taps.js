// What a player's taps on a six-seat table cost the page on a phone: a seeded
// bots' game's state where seat 0 holds a card to aim, drawn on the phone
// profile (390x844 touch, 4x CPU); then, again and again, a tap on that card
// (its sheet opens), on Play (the seats become targets) and on a target (the
// move goes). Prints for each tap the median of its frame's rendering (style,
// layout, paint, layerizing and parsing, from a light trace until the frame
// after it) and its parts, the elements styled, and the elements the redraw
// put in anew. The
// load average is printed: above 2 the times are this hour's, not the page's
// alone; the counts hold at any load.
//   node bench/table-taps.js [--runs 8]
import { startStandIn, launchBrowser, openPage } from '../test/browser/harness.js';
import { gameBatches } from '../test/browser/choreography-batches.js';
import { roomOfView, show } from '../test/browser/drawn-room.js';
import { needsTarget } from '../public/client/targeting.js';
import { startTrace, machineLoad, quantile } from './page-cost.js';

const args = process.argv.slice(2);
const RUNS = Number(args[args.indexOf('--runs') + 1]) || 8;
const RENDERING = ['UpdateLayoutTree', 'Layout', 'PrePaint', 'Paint', 'Layerize', 'ParseHTML'];

const found = gameBatches(6, 7).find(({ g }) => g.turn === 0 && g.pending == null && g.winner == null && g.phase === 'main' && !g.acted && g.players[0].hand.some((c) => needsTarget(c.key)));
if (!found) throw new Error('no state of the seeded game has a card to aim in seat 0');
const m = roomOfView(found.g);
const card = found.g.players[0].hand.find((c) => needsTarget(c.key));

const TAPS = [
  ['card', `#app .hand [data-act="card"][data-id="${card.id}"]`],
  ['play', '#app [data-act="play"]'],
  ['target', '#app [data-act="target"]'],
];

// Runs in the page: notes each element put into #app from now on, with its size in elements.
function watchInserts() {
  const w = /** @type {any} */ (window);
  w.__put = 0;
  w.__putWatch?.disconnect();
  w.__putWatch = new MutationObserver((list) => {
    for (const r of list) for (const n of r.addedNodes) if (n instanceof Element) w.__put += 1 + n.getElementsByTagName('*').length;
  });
  w.__putWatch.observe(document.getElementById('app'), { childList: true, subtree: true });
}

const load = machineLoad();
const standIn = await startStandIn();
const browser = await launchBrowser();
try {
  const { page, context } = await openPage(browser, standIn, { phone: true });
  await page.goto(`http://127.0.0.1:${standIn.port}/`);
  await page.waitForFunction(() => document.getElementById('tut') !== null);
  await page.evaluate(async () => {
    const { need } = await import('/client/parts.js');
    await Promise.all([need('room'), need('sheet')]);
  });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  const frame = () => page.evaluate(() => new Promise((res) => requestAnimationFrame(() => setTimeout(res, 0))));
  const seen = Object.fromEntries(TAPS.map(([name]) => [name, { ms: [], styled: [], put: [], parts: Object.fromEntries(RENDERING.map((n) => [n, []])) }]));
  for (let run = 0; run < RUNS + 1; run++) {
    await show(page, m, {}, { socket: true });
    await frame();
    await frame();
    for (const [name, sel] of TAPS) {
      await page.evaluate(watchInserts);
      const trace = await startTrace(cdp, 'devtools.timeline');
      await page.locator(sel).first().tap();
      await frame();
      const events = await trace.stop();
      if (run === 0) continue; // the first round warms the page
      const of = (n) => events.filter((e) => e.name === n && e.ph === 'X');
      const part = (n) => of(n).reduce((s, e) => s + e.dur, 0) / 1000;
      for (const n of RENDERING) seen[name].parts[n].push(part(n));
      seen[name].ms.push(RENDERING.reduce((sum, n) => sum + part(n), 0));
      seen[name].styled.push(of('UpdateLayoutTree').reduce((s, e) => s + (e.args?.elementCount ?? 0), 0));
      seen[name].put.push(await page.evaluate(() => /** @type {any} */ (window).__put));
    }
  }
  await context.close();
  console.log(`taps on a six-seat table on the phone profile (390x844 touch, 4x CPU), ${RUNS} rounds: a card, Play, a target`);
  for (const [name, s] of Object.entries(seen)) {
    const med = (list) => quantile(list, 0.5).toFixed(0);
    console.log(`  ${name.padEnd(7)} rendering ${med(s.ms).padStart(4)} ms (${Math.min(...s.ms).toFixed(0)} to ${Math.max(...s.ms).toFixed(0)}); elements styled ${med(s.styled)}, put in anew ${med(s.put)}`);
    console.log(`          ${RENDERING.map((n) => `${n} ${med(s.parts[n])}`).join(', ')}`);
  }
  const after = machineLoad();
  console.log(`load average ${load.one.toFixed(2)} at the start, ${after.one.toFixed(2)} at the end${load.quiet && after.quiet ? '' : " (2 or more: the times are this hour's)"}`);
} finally {
  await browser.close();
  await standIn.stop();
}
