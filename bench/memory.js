// Memory over a long evening in one page: a signed-in player plays bots games
// one after the other (Play, Bots, Start, the game to its results, Leave), all
// effects at the performance level, then leaves the title alone for an hour of
// the page's own time. After each game and each idle stretch, with garbage
// collected first: the JS heap in use, the DOM nodes, the event listeners and
// documents (chromium's own counters), the nodes in the page itself (the rest
// of the live nodes are held by something), and the effect pieces still alive
// (children of #fx and #spot, frames in the seats' effect layers). The idle
// hour runs on chromium's virtual time: the page's clock, timers and
// animations advance an hour without waiting an hour. After every game and at
// the end, a heap snapshot splits the JS heap into compiled code (bytecode,
// machine code, feedback: it grows as more of the client is first played and
// gets hot, then levels off) and everything else (objects, strings, closures);
// machine code (baseline and optimised functions) is shown on its own. The
// snapshot also counts the DOM nodes that only the DevTools session holds
// alive (a driver's handles, not the page).
// The bench taps at points it reads inside the page, never through a handle:
// a playwright click cut short by its time-out keeps its element alive.
//
//   node bench/memory.js [games, default 10] [idle minutes, default 60] [snapshot dir]
//
// With a snapshot dir, each snapshot is also written there (game-N.heapsnapshot,
// idle.heapsnapshot) for a closer look in the browser's memory tools.
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { startStandIn, launchBrowser, signIn, openPage } from '../test/browser/harness.js';
import { playToResults } from '../test/browser/e2e-play.js';
import { tapPoint } from '../test/browser/tap-point.js';

const GAMES = Math.max(1, Number(process.argv[2]) || 10);
const IDLE_MIN = Math.max(0, Number(process.argv[3] ?? 60) || 0);
const SNAP_DIR = process.argv[4] ?? null;

const standIn = await startStandIn();
const browser = await launchBrowser();
const suite = { ...standIn, open: (opts) => openPage(browser, suite, opts) };
try {
  // quick bots and short answer windows keep each game short; the games are real
  await standIn.ctl('config', { botMs: 60, answerMs: 1500, snipeMs: 800, startHp: 3 });
  const { page, context, errors } = await signIn(suite, 'evening@test', { name: 'Wren' }, { opts: { storage: { 'tw.fxLevel': null } } });
  const press = async (sel) => {
    await page.locator(sel).waitFor();
    if (!(await tapPoint(page, sel))) throw new Error(`could not tap ${sel}`);
  };
  // a new account's daily reward
  if (await tapPoint(page, '.daily-x[data-act="dailyNo"]')) await page.locator('.daily-wrap').waitFor({ state: 'detached' });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');

  async function sample() {
    // two frames before each collection: the timeline lets go of the animations of nodes just removed at its
    // next update; and one collection may leave garbage nodes counted, so collect until the count stops falling
    let dom = null;
    for (let i = 0; i < 10; i++) {
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      await cdp.send('HeapProfiler.collectGarbage');
      const now = await cdp.send('Memory.getDOMCounters');
      const stable = dom != null && now.nodes >= dom.nodes;
      if (dom == null || now.nodes < dom.nodes) dom = now;
      if (stable) break;
    }
    const { usedSize } = await cdp.send('Runtime.getHeapUsage');
    const { pieces, shown } = await page.evaluate(() => ({
      pieces:
        (document.getElementById('fx')?.childElementCount ?? 0) +
        (document.getElementById('spot')?.childElementCount ?? 0) +
        document.querySelectorAll('.fx-seat > .fx-frame').length,
      // every node in the page (elements, text, comments): what is alive beyond them is held elsewhere
      shown: (() => {
        let n = 1;
        const w = document.createTreeWalker(document, NodeFilter.SHOW_ALL);
        while (w.nextNode()) n++;
        return n;
      })(),
    }));
    return { heap: usedSize, nodes: dom.nodes, shown, listeners: dom.jsEventListeners, documents: dom.documents, pieces };
  }
  // the JS heap in a snapshot: compiled code apart from the rest
  async function split(file) {
    const chunks = [];
    const take = (e) => chunks.push(e.chunk);
    cdp.on('HeapProfiler.addHeapSnapshotChunk', take);
    await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
    cdp.off('HeapProfiler.addHeapSnapshotChunk', take);
    const text = chunks.join('');
    if (SNAP_DIR && file) writeFileSync(path.join(SNAP_DIR, file), text);
    const snap = JSON.parse(text);
    const meta = snap.snapshot.meta;
    const width = meta.node_fields.length;
    const [typeAt, nameAt, sizeAt, edgesAt] = ['type', 'name', 'self_size', 'edge_count'].map((f) => meta.node_fields.indexOf(f));
    const types = meta.node_types[0];
    // machine code: the baseline and optimised functions' instructions; the rest of the code space
    // is bytecode, function and scope descriptions, feedback
    const machine = snap.strings.flatMap((s, i) => (s === 'system / InstructionStream' ? [i] : []));
    const sum = { code: 0, rest: 0, machine: 0, devtools: 0 };
    for (let i = 0; i < snap.nodes.length; i += width) {
      const type = types[snap.nodes[i + typeAt]];
      if (type === 'native' || type === 'synthetic') continue; // the page's own objects, not the JS heap
      sum[type === 'code' ? 'code' : 'rest'] += snap.nodes[i + sizeAt];
      if (type === 'code' && machine.includes(snap.nodes[i + nameAt])) sum.machine += snap.nodes[i + sizeAt];
    }
    // the DOM nodes alive only through the DevTools session's handles (its remote objects): reached from
    // the roots, and out of reach once those handles are left out
    const edgeWidth = meta.edge_fields.length;
    const [edgeTypeAt, edgeNameAt, edgeToAt] = ['type', 'name_or_index', 'to_node'].map((f) => meta.edge_fields.indexOf(f));
    const [weak, internal] = ['weak', 'internal'].map((t) => meta.edge_types[0].indexOf(t));
    const count = snap.nodes.length / width;
    const firstEdge = new Uint32Array(count + 1);
    for (let n = 0; n < count; n++) firstEdge[n + 1] = firstEdge[n] + snap.nodes[n * width + edgesAt] * edgeWidth;
    const reach = (skipDevTools) => {
      const reached = new Uint8Array(count);
      reached[0] = 1;
      const queue = [0];
      for (let h = 0; h < queue.length; h++) {
        for (let e = firstEdge[queue[h]]; e < firstEdge[queue[h] + 1]; e += edgeWidth) {
          const type = snap.edges[e + edgeTypeAt];
          if (type === weak) continue;
          if (skipDevTools && type === internal && snap.strings[snap.edges[e + edgeNameAt]].endsWith('/ DevTools console')) continue;
          const to = snap.edges[e + edgeToAt] / width;
          if (!reached[to]) (reached[to] = 1), queue.push(to);
        }
      }
      return reached;
    };
    const [all, withoutDevTools] = [reach(false), reach(true)];
    const domNames = new Set(snap.strings.flatMap((s, i) => (s.startsWith('<') || s === 'Text' || s === 'Comment' ? [i] : [])));
    const native = types.indexOf('native');
    for (let n = 0; n < count; n++) {
      const at = n * width;
      if (all[n] && !withoutDevTools[n] && snap.nodes[at + typeAt] === native && domNames.has(snap.nodes[at + nameAt])) sum.devtools++;
    }
    return sum;
  }
  const splits = [];
  const splitLine = async (label, file) => {
    const s = await split(file);
    splits.push(s);
    const base = splits[0];
    const pct = (a, b) => (b && splits.length > 1 ? ` ${a >= b ? '+' : ''}${(((a - b) / b) * 100).toFixed(1)}%` : '');
    const mb = (n) => `${(n / 1048576).toFixed(2)} MB`;
    // what the code grew by since the snapshot before: a warm-up shrinks toward nothing
    const prev = splits.at(-2);
    const step = prev ? `, ${s.code >= prev.code ? '+' : ''}${((s.code - prev.code) / 1048576).toFixed(3)} MB since the last` : '';
    console.log(
      `  JS heap ${label}: compiled code ${mb(s.code)}${pct(s.code, base.code)}${step}; ` +
        `of it machine code ${mb(s.machine)}${pct(s.machine, base.machine)}; the rest ${mb(s.rest)}${pct(s.rest, base.rest)}; ` +
        `DOM nodes held by the DevTools session alone ${s.devtools}`,
    );
  };
  await cdp.send('HeapProfiler.enable');

  const line = (label, s, first) => {
    const pct = (a, b) => (b ? `${a >= b ? '+' : ''}${(((a - b) / b) * 100).toFixed(1)}%` : '');
    console.log(
      `${label.padEnd(14)} ${(s.heap / 1048576).toFixed(2).padStart(8)} MB ${pct(s.heap, first?.heap).padStart(7)}  ` +
        `${String(s.nodes).padStart(6)} ${pct(s.nodes, first?.nodes).padStart(7)}  ${String(s.shown).padStart(7)}  ${String(s.listeners).padStart(9)}  ` +
        `${String(s.documents).padStart(4)}  ${String(s.pieces).padStart(6)}`,
    );
  };

  console.log(`${GAMES} bots games in one page, then ${IDLE_MIN} idle minutes on the title (figures after a garbage collection; % against after game 1)`);
  console.log('after          JS heap    vs 1    nodes    vs 1  in page  listeners  docs  pieces');
  line('start (title)', await sample());
  let first = null;
  for (let n = 1; n <= GAMES; n++) {
    await press('.title-play');
    await press('.play-screen [data-act="bots"]');
    await page.locator('[data-act="start"]:not([disabled])').waitFor();
    await press('[data-act="level"][data-level="challenging"]');
    await page.locator('[data-act="level"][data-level="challenging"][aria-pressed="true"]').waitFor();
    await press('[data-act="start"]');
    await page.locator('.table .hand').waitFor();
    await playToResults([page], { tap: tapPoint });
    // the results' entrance and every effect over before leaving, as a player reads the results
    await (
      await page.waitForFunction(() => document.getElementById('fx')?.childElementCount === 0 && document.getElementById('spot')?.childElementCount === 0)
    ).dispose();
    await press('.results-actions [data-act="leave"]');
    await page.locator('.title .title-main').waitFor();
    const s = await sample();
    first ??= s;
    line(`game ${n}`, s, first);
    await splitLine(`after game ${n}`, `game-${n}.heapsnapshot`);
  }
  if (IDLE_MIN > 0) {
    const step = 10;
    for (let m = 0; m < IDLE_MIN; m += step) {
      const mins = Math.min(step, IDLE_MIN - m);
      const expired = new Promise((r) => cdp.once('Emulation.virtualTimeBudgetExpired', r));
      await cdp.send('Emulation.setVirtualTimePolicy', { policy: 'advance', budget: mins * 60_000 });
      await expired;
      line(`idle ${m + mins} min`, await sample(), first);
    }
    await splitLine('after the idle time', 'idle.heapsnapshot');
    await cdp.send('Emulation.setVirtualTimePolicy', { policy: 'advance' });
  }
  if (errors.length) console.log('page errors:', errors.join('\n'));
} finally {
  await browser.close();
  await standIn.stop();
}
