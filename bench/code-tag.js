// The code tag a page reads during an update and after each reconnect: how
// many files it covers and how long one reading takes against the stand-in
// on loopback (HEAD requests without the cache), in Debian's chromium.
//   node bench/code-tag.js [readings, default 20]
import { startStandIn } from '../devserver/server.js';
import { launchBrowser } from '../test/browser/harness.js';

const n = Math.max(1, Number(process.argv[2]) || 20);
const s = await startStandIn();
const browser = await launchBrowser();
try {
  const page = await (await browser.newContext()).newPage();
  await page.goto(s.url, { timeout: 120_000 });
  await page.waitForFunction(() => document.getElementById('tut') !== null, null, { timeout: 60_000 });
  const r = await page.evaluate(async (n) => {
    const m = await import('/client/social/deploy.js');
    await m.loadedTag();
    const times = [];
    let tag = '';
    for (let i = 0; i < n; i++) {
      const t0 = performance.now();
      tag = (await m.codeTag()) ?? '';
      times.push(performance.now() - t0);
    }
    return { files: tag.split(',').length, times: times.sort((a, b) => a - b) };
  }, n);
  const at = (q) => r.times[Math.min(r.times.length - 1, Math.floor(q * r.times.length))].toFixed(1);
  console.log(`code tag: ${r.files} files, ${n} readings: median ${at(0.5)} ms, p90 ${at(0.9)} ms, max ${at(1)} ms`);
} finally {
  await browser.close();
  await s.close();
}
