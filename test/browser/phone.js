// A page as a phone sees it: a touch screen of 390×844 (or held sideways,
// 844×390), a processor four times slower, a slow line (150 ms, 1.6 Mbps)
// that drops some requests.
import { TEST_STORAGE } from './harness.js';

export const UPRIGHT = { width: 390, height: 844 };
export const SIDEWAYS = { width: 844, height: 390 };

/**
 * Opens the game in a fresh phone context of `suite`'s browser. `drop` names
 * requests (globs) whose first try the line drops; `storage` is preset over
 * `TEST_STORAGE`; `path` is the address opened (null: stay on a blank page
 * of the origin, for a sign-in to start from). Returns the page, its context,
 * its errors, its origin and the requests dropped.
 */
export async function openPhone(suite, { size = UPRIGHT, storage = {}, drop = [], path = '/' } = {}) {
  const context = await suite.browser.newContext({ viewport: size, hasTouch: true, isMobile: true, deviceScaleFactor: 2, serviceWorkers: 'block' });
  // waits end on their event; the time-out only stops one that never comes
  context.setDefaultTimeout(180_000);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const origin = `http://127.0.0.1:${suite.port}`;
  await page.goto(origin + '/__ctl/blank');
  await page.evaluate((items) => {
    localStorage.clear();
    for (const [k, v] of Object.entries(items)) if (v != null) localStorage.setItem(k, v);
  }, { ...TEST_STORAGE, ...storage });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 });
  const dropped = [];
  for (const glob of drop) {
    let first = true;
    await page.route(glob, (route) => {
      if (!first) return route.continue();
      first = false;
      dropped.push(route.request().url());
      return route.abort('connectionreset');
    });
  }
  if (path == null) return { page, context, errors, origin, dropped };
  await page.goto(origin + path);
  await page.waitForFunction(() => document.getElementById('tut') !== null);
  return { page, context, errors, origin, dropped };
}

/** Taps what `sel` finds, as a finger does (a touch at its middle; scrolled to first, found again when redrawn). */
export function touch(page, sel) {
  return page.locator(sel).first().tap();
}
