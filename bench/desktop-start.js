// Figures of the desktop program (test build, driven through its control
// socket): time from start to the loaded page, a second start's hand-over,
// and fetches of the largest embedded script from the local origin.
// Needs a built program (make desktop) and a display (Xvfb is used when there is none).
import { rmSync, readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { REPO, sleep, programOrSkip, folders, startProgram, control } from './desktop-program.js';

const BIN = programOrSkip('desktop-start', import.meta.url, 'desktop');
const RUNS = Number(process.env.RUNS || 5);

// The largest file of the web root: the costliest decode the local origin does.
function largest(dir, base = '') {
  let best = { file: '', size: -1 };
  for (const e of readdirSync(path.join(dir, base), { withFileTypes: true })) {
    const rel = base + '/' + e.name;
    const c = e.isDirectory() ? largest(dir, rel) : { file: rel, size: statSync(path.join(dir, rel)).size };
    if (c.size > best.size) best = c;
  }
  return best;
}
const BIG = largest(path.join(REPO, 'public'));

const start = (root, args = []) => startProgram(BIN, root, args);

async function loaded(c) {
  for (;;) {
    const i = await c.ask({ op: 'info' });
    if (i.uri === 'tarn://app/index.html' && !i.loading) {
      const r = await c.ask({ op: 'eval', js: 'document.readyState' });
      if (r.value === 'complete') return;
    }
    await sleep(5);
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const exited = (child) => new Promise((r) => child.once('exit', (code) => r(code)));

const starts = [];
const handovers = [];
let fetchFigure = null;
for (let n = 0; n < RUNS; n++) {
  const root = folders();
  const t0 = performance.now();
  const first = start(root);
  const c = await control(root);
  await loaded(c);
  starts.push(performance.now() - t0);

  const t1 = performance.now();
  const code = await exited(start(root));
  handovers.push(performance.now() - t1);
  if (code !== 0) console.log(`second start ended with ${code}`);

  if (n === 0) {
    await c.ask({ op: 'eval', js: `window.__f = null; (async () => { const t = performance.now(); let size = 0;
      for (let i = 0; i < 20; i++) size = (await (await fetch(${JSON.stringify(BIG.file)}, { cache: 'no-store' })).arrayBuffer()).byteLength;
      window.__f = { ms: (performance.now() - t) / 20, size }; })(); 1` });
    for (;;) {
      const r = await c.ask({ op: 'eval', js: 'window.__f' });
      if (r.value) { fetchFigure = r.value; break; }
      await sleep(20);
    }
  }
  await c.ask({ op: 'eval', js: "location.href = 'tarnwick://quit'; 1" });
  await exited(first);
  c.close();
  rmSync(root, { recursive: true, force: true });
}

console.log(`desktop start to loaded index.html: median ${median(starts).toFixed(0)} ms over ${RUNS} runs (min ${Math.min(...starts).toFixed(0)}, max ${Math.max(...starts).toFixed(0)})`);
console.log(`second start hand-over to exit:     median ${median(handovers).toFixed(0)} ms over ${RUNS} runs`);
console.log(`fetch of ${BIG.file} (${fetchFigure.size} bytes, decoded anew each time) from the local origin: ${fetchFigure.ms.toFixed(1)} ms each (20 fetches)`);
