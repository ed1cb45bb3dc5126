// What running animations cost a page's main thread with nothing else on it:
// a blank page with N round boxes whose transform and opacity the compositor
// animates, and a requestAnimationFrame loop asking for every frame (as the
// choreography bench's frame meter does), at 1x and 4x CPU (CDP throttling).
// Prints the frames dropped in 120 and the main thread's time per frame by
// step: the floor under any batch of effects with that many pieces in flight.
//   node bench/animation-floor.js
import { launchChromium } from '../tools/chromium.js';
import { frameFigures } from './frame-meter.js';

const COUNTS = [0, 20, 40, 80];
const FRAMES = 120;

async function measure(browser, n, rate) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await page.setContent('<body style="margin:0;background:#234"></body>');
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    const events = [];
    cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
    const traced = new Promise((res) => cdp.once('Tracing.tracingComplete', res));
    await cdp.send('Tracing.start', { categories: 'devtools.timeline', transferMode: 'ReportEvents' });
    const r = await page.evaluate(
      async ({ n, frames }) => {
        for (let i = 0; i < n; i++) {
          const el = document.createElement('div');
          Object.assign(el.style, {
            position: 'fixed', left: `${(i * 53) % 1200}px`, top: `${(i * 97) % 760}px`,
            width: '24px', height: '24px', background: '#fc3', borderRadius: '50%',
          });
          document.body.append(el);
          el.animate([{ transform: 'translate(0, 0)', opacity: 1 }, { transform: 'translate(80px, 40px) rotate(180deg)', opacity: 0.2 }], { duration: 4000 });
        }
        const stamps = [];
        await new Promise((res) => {
          const tick = (t) => {
            stamps.push(t);
            if (stamps.length < frames) requestAnimationFrame(tick);
            else res(undefined);
          };
          requestAnimationFrame(tick);
        });
        return stamps;
      },
      { n, frames: FRAMES },
    ).then(frameFigures);
    await cdp.send('Tracing.end');
    await traced;
    // the steps' own thread time, over the frames asked for
    const per = (name) => events.filter((e) => e.name === name && e.ph === 'X').reduce((s, e) => s + (e.tdur ?? e.dur), 0) / 1000 / FRAMES;
    const restyled = events.filter((e) => e.name === 'UpdateLayoutTree' && e.ph === 'X').reduce((s, e) => s + (e.args?.elementCount ?? 0), 0) / FRAMES;
    return { ...r, style: per('UpdateLayoutTree'), restyled, prePaint: per('PrePaint'), paint: per('Paint'), layerize: per('Layerize') };
  } finally {
    await context.close();
  }
}

const browser = await launchChromium();
try {
  console.log(`boxes animated on the compositor, a frame asked for at every vsync (${FRAMES} frames, 1280x800)`);
  console.log('boxes  cpu  dropped  longest frame  | main thread a frame: style (elements restyled)  pre-paint  paint  layerize');
  for (const n of COUNTS) {
    for (const rate of [1, 4]) {
      const r = await measure(browser, n, rate);
      console.log(
        `${String(n).padStart(5)}  ${String(rate + 'x').padStart(3)}  ${String(r.dropped).padStart(7)}  ${r.longest.toFixed(1).padStart(10)} ms  | ` +
          `${r.style.toFixed(2).padStart(10)} ms (${r.restyled.toFixed(0).padStart(3)})         ${r.prePaint.toFixed(2).padStart(9)}  ${r.paint.toFixed(2).padStart(5)}  ${r.layerize.toFixed(2).padStart(8)}`,
      );
    }
  }
} finally {
  await browser.close();
}
