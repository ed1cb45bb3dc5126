// What one boot of the page costs chromium, as the browser tests boot it
// hundreds of times: to the title's first drawing with its play button, and
// to every module loaded (the title, then the parts loaded on first need,
// all at once as the test harness asks for them). Per boot: the renderer's
// main-thread task and script time from chromium's own metrics, and the CPU
// time of all the browser's processes from /proc. Fresh context per boot,
// one browser for all, the boots one after another.
//
//   node bench/title-boot.js [boots, default 20] [language: en (default) or th]
import { startStandIn, launchBrowser, openPage } from '../test/browser/harness.js';
import { treeCpuMs } from './proc-cpu.js';

const BOOTS = Math.max(1, Number(process.argv[2]) || 20);
const LANG = process.argv[3] === 'th' ? 'th' : 'en';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function boot(browser, standIn, everything) {
  const { page, context, origin } = await openPage(browser, standIn, { blank: true, storage: { 'tw.lang': LANG } });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const before = treeCpuMs();
  await page.goto(origin + '/');
  await page.waitForSelector('.title .title-card'); // the client's own title
  if (everything) {
    // a tree without parts loaded later has loaded everything by now
    await page.evaluate(() => import('/client/parts.js').then((m) => m.needAll(), () => null));
  }
  const { metrics } = await cdp.send('Performance.getMetrics');
  const m = Object.fromEntries(metrics.map((x) => [x.name, x.value]));
  await context.close();
  return { task: m.TaskDuration * 1000, script: m.ScriptDuration * 1000, heap: m.JSHeapUsedSize / 1024 / 1024, cpu: treeCpuMs() - before };
}

const standIn = await startStandIn();
const browser = await launchBrowser();
try {
  const suite = { port: standIn.port };
  await boot(browser, suite, true); // warm-up: the stand-in's file cache, chromium's code cache is per profile
  for (const [name, everything] of [['to the title', false], ['to every module loaded', true]]) {
    const runs = [];
    for (let i = 0; i < BOOTS; i++) runs.push(await boot(browser, suite, everything));
    const f = (k, d = 0) => median(runs.map((r) => r[k])).toFixed(d);
    console.log(`${name} (${LANG}), ${BOOTS} boots, medians: renderer main thread ${f('task')} ms (script ${f('script')} ms), ` +
      `all chromium processes ${f('cpu')} ms CPU, JS heap ${f('heap', 1)} MB`);
  }
} finally {
  await browser.close();
  await standIn.stop();
}
