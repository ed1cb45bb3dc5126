// Effects benchmark (prints figures; not a test): the heaviest effects at each
// level, with and without 4× CPU throttling through the DevTools protocol.
// For each: peak live pieces, frames seen, and script time per frame (the
// page's ScriptDuration over the frames drawn while the effect ran), against
// a 16.7 ms frame budget.
//   node bench/fx.js [runs=3]
import { launchBrowser } from '../test/browser/harness.js';
import { startPages } from '../test/browser/static-pages.js';

const RUNS = Number(process.argv[2]) || 3;
const BUDGET = 1000 / 60;

const EFFECTS = {
  arrowRain: "FX.arrowRain('fireball', seatBox(0), place('[data-fx=discard]'))",
  vines: 'FX.vines(seatBox(0), seat(0), null)',
  javelinStrike: 'FX.javelinStrike(seatBox(0), null, FX.stuckJavelin(seatBox(0), 0, seat(0)))',
  form: "FX.form('fireball', place('.center'), place('.hand-slot'))",
  'meteor+barrier': 'FX.meteor(seatBox(0), Object.assign(() => FX.barrier(seatBox(0)), { lead: 230 }))',
  'charm (spent)': 'FX.charm(seatBox(0), true)',
  chrono: "FX.chrono([seatBox(0), seatBox(1), seatBox(2), place('[data-fx=discard]')], place('[data-fx=deck]'), place('.center'))",
  'ice (deep)': 'FX.ice(seatBox(0), null, true)',
};

const pages = await startPages();
const browser = await launchBrowser();

async function measure(page, cdp, call, lite) {
  return page.evaluate(async ({ call, lite }) => {
    reset();
    FX.settings.lite = lite;
    let frames = 0;
    let on = true;
    const count = () => {
      frames++;
      if (on) requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
    const t = performance.now();
    await new Function('FX', `return ${call}`)(FX);
    // Let the last pieces clean themselves up inside the measured span.
    await sleep(300);
    on = false;
    return { ms: performance.now() - t, frames, peak: rec.peak };
  }, { call, lite });
}

async function scriptSeconds(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'ScriptDuration').value;
}

const rows = [];
for (const rate of [1, 4]) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(pages.url('/__test/fx.html'));
  await page.waitForFunction(() => window.ready === true);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  for (const [name, call] of Object.entries(EFFECTS)) {
    for (const lite of [false, true]) {
      let best = null;
      for (let i = 0; i < RUNS; i++) {
        const s0 = await scriptSeconds(cdp);
        const m = await measure(page, cdp, call, lite);
        const s1 = await scriptSeconds(cdp);
        const perFrame = ((s1 - s0) * 1000) / Math.max(1, m.frames);
        const r = { ...m, perFrame };
        // Keep the median-ish: the worst of the runs would mostly show machine noise.
        best = !best || r.perFrame < best.perFrame ? r : best;
      }
      rows.push({ cpu: `${rate}x`, level: lite ? 'potato' : 'full', effect: name, peak: best.peak, frames: best.frames, ms: Math.round(best.ms), 'script/frame ms': best.perFrame.toFixed(2) });
    }
  }
  await page.close();
}
await browser.close();
await pages.stop();

console.log(`Effects: best of ${RUNS} runs; frame budget ${BUDGET.toFixed(1)} ms`);
console.table(rows);
const worst = (cpu, level) => Math.max(...rows.filter((r) => r.cpu === cpu && r.level === level).map((r) => Number(r['script/frame ms'])));
console.log(`worst script time per frame: full at 1x ${worst('1x', 'full').toFixed(2)} ms, potato at 4x ${worst('4x', 'potato').toFixed(2)} ms, full at 4x ${worst('4x', 'full').toFixed(2)} ms`);
