// Frames dropped while the heaviest batch plays: a Meteor sent back by a
// Magic mirror, sent back again by the caster's own mirror, onto a Defensive
// barrier. Real effects and sounds on a fixture table in headless chromium,
// at each effects level, with and without 4x CPU throttling (CDP). Frames
// are timed with requestAnimationFrame; a frame counts as dropped for every
// 16.7 ms interval it overran.
//   node bench/choreography.js [runs per case, default 3]
import { choreoPages } from '../test/browser/choreography-page.js';
import { gameBatches } from '../test/browser/choreography-batches.js';

const runs = Math.max(1, Number(process.argv[2]) || 3);
const LEVELS = ['performance', 'potato'];

// A real table from a bots' game (2 seats), then the batch on it.
const [{ before }] = gameBatches(2, 33).slice(66, 67);
const batch = [
  { k: 'play', p: 1, card: 'meteor', to: 0, r: before.round },
  { k: 'respond', p: 0, card: 'mirror', back: 1, attack: 'meteor', r: before.round },
  { k: 'respond', p: 1, card: 'mirror', back: 0, attack: 'meteor', r: before.round },
  { k: 'respond', p: 0, card: 'barrier', r: before.round },
];
const g = { ...before, logTotal: before.logTotal + batch.length, pending: null };

const pages = await choreoPages();
console.log(`heaviest batch: ${batch.map((e) => `${e.k}:${e.card}`).join(' ')}  (${runs} runs each, 1280x800)`);
console.log('level        cpu  ms/batch  frames  dropped  longest frame');
try {
  for (const throttle of [1, 4]) {
    for (const level of LEVELS) {
      const rows = [];
      for (let k = 0; k < runs; k++) {
        const { page, context, errors } = await pages.open({ realFx: true });
        const cdp = await context.newCDPSession(page);
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
        const r = await page.evaluate(
          async ({ before, batch, g, level }) => {
            const core = await import('/client/core.js');
            S.fxLevel = level;
            core.applyFx();
            setTable(before, { pace: level === 'potato' ? 1.25 : 1 }); // the queue's pace when nothing waits
            await new Promise((res) => setTimeout(res, 300)); // art loaded, layout settled
            const stamps = [];
            let on = true;
            const tick = (t) => {
              stamps.push(t);
              if (on) requestAnimationFrame(tick);
            };
            requestAnimationFrame(tick);
            const t0 = performance.now();
            await C.animate(JSON.parse(JSON.stringify(batch)), g);
            const ms = performance.now() - t0;
            on = false;
            let dropped = 0;
            let longest = 0;
            for (let i = 1; i < stamps.length; i++) {
              const dt = stamps[i] - stamps[i - 1];
              longest = Math.max(longest, dt);
              dropped += Math.max(0, Math.round(dt / (1000 / 60)) - 1);
            }
            return { ms, frames: stamps.length, dropped, longest };
          },
          { before, batch, g, level },
        );
        if (errors.length) throw new Error(errors.join('\n'));
        rows.push(r);
        await context.close();
      }
      const mean = (f) => rows.reduce((n, r) => n + f(r), 0) / rows.length;
      console.log(
        `${level.padEnd(12)} ${String(throttle + 'x').padStart(3)}  ${mean((r) => r.ms).toFixed(0).padStart(8)}  ` +
          `${mean((r) => r.frames).toFixed(0).padStart(6)}  ${mean((r) => r.dropped).toFixed(1).padStart(7)}  ` +
          `${Math.max(...rows.map((r) => r.longest)).toFixed(1).padStart(10)} ms`,
      );
    }
  }
} finally {
  await pages.stop();
}
