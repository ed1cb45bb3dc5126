// What running animations cost a page's main thread with nothing else on it:
// a blank page with N round boxes whose transform and opacity the compositor
// animates, at 1x and 4x CPU (CDP throttling), for 2 s, measured as the
// choreography bench measures (bench/page-cost.js): the main thread's CPU time
// and style passes from a light trace, its tasks over 50 ms, and chromium's
// frame reporter. Each count is measured twice, with no frame meter in the
// page and with a requestAnimationFrame loop asking for every frame (as the
// choreography bench's old meter did): the loop makes every frame a main
// frame, and each restyles every running animation, so it changes what it
// measures. The load average is printed; above 2 the figures are this hour's.
//   node bench/animation-floor.js
import { launchChromium } from '../tools/chromium.js';
import { machineLoad, startTrace, traceFigures, startObserving, stopObserving, LONG_MS } from './page-cost.js';

const COUNTS = [0, 20, 40, 80];
const SPAN_MS = 2000;

async function measure(browser, n, rate, meter) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await page.setContent('<body style="margin:0;background:#234"></body>');
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await page.evaluate((n) => {
      for (let i = 0; i < n; i++) {
        const el = document.createElement('div');
        Object.assign(el.style, {
          position: 'fixed', left: `${(i * 53) % 1200}px`, top: `${(i * 97) % 760}px`,
          width: '24px', height: '24px', background: '#fc3', borderRadius: '50%',
        });
        document.body.append(el);
        el.animate([{ transform: 'translate(0, 0)', opacity: 1 }, { transform: 'translate(80px, 40px) rotate(180deg)', opacity: 0.2 }], { duration: 4000 });
      }
    }, n);
    // the boxes' first frames (their layers made) are not part of the span
    await page.evaluate(() => new Promise((res) => setTimeout(res, 300)));
    const trace = await startTrace(cdp, 'benchmark,toplevel,blink.user_timing,devtools.timeline');
    await startObserving(page);
    const frames = await page.evaluate(
      ({ meter, span }) =>
        new Promise((res) => {
          let count = 0;
          let on = true;
          const tick = () => {
            count++;
            if (on) requestAnimationFrame(tick);
          };
          if (meter) requestAnimationFrame(tick);
          setTimeout(() => {
            on = false;
            res(count);
          }, span);
        }),
      { meter, span: SPAN_MS },
    );
    const seen = await stopObserving(page, 0);
    const events = await trace.stop();
    const t = traceFigures(events);
    const styles = events.filter((e) => e.name === 'UpdateLayoutTree' && e.ph === 'X' && t.tasks.some((x) => e.ts >= x.ts && e.ts <= x.ts + x.ms * 1000));
    return {
      cpu: t.tasks.reduce((s, x) => s + x.cpu, 0),
      styles: styles.length,
      restyled: styles.reduce((s, e) => s + (e.args?.elementCount ?? 0), 0),
      long: seen.tasks.filter((x) => x.ms > LONG_MS).length,
      mainFrames: t.mainFrames.length,
      dropped: t.dropped,
      partial: t.partial,
      meterFrames: frames,
    };
  } finally {
    await context.close();
  }
}

const browser = await launchChromium();
try {
  const load = machineLoad();
  console.log(`boxes animated on the compositor, ${SPAN_MS / 1000} s, 1280x800; load average ${load.one.toFixed(2)} ${load.five.toFixed(2)}`);
  console.log('boxes  cpu  meter | main-thread CPU  style passes (elements)  tasks>50  main frames | dropped  partial');
  for (const n of COUNTS) {
    for (const rate of [1, 4]) {
      for (const meter of [false, true]) {
        const r = await measure(browser, n, rate, meter);
        console.log(
          `${String(n).padStart(5)}  ${String(rate + 'x').padStart(3)}  ${(meter ? 'on' : 'off').padStart(5)} | ` +
            `${r.cpu.toFixed(0).padStart(12)} ms  ${String(r.styles).padStart(12)} (${String(r.restyled).padStart(5)})  ${String(r.long).padStart(8)}  ${String(r.mainFrames).padStart(11)} | ` +
            `${String(r.dropped).padStart(7)}  ${String(r.partial).padStart(7)}`,
        );
      }
    }
  }
  const after = machineLoad();
  console.log(`load average ${after.one.toFixed(2)} at the end${after.quiet && load.quiet ? '' : ' (2 or more: the figures are this hour\'s, not the page\'s alone)'}`);
} finally {
  await browser.close();
}
