// One browser context and page kept for the tests of a file. A new context
// costs a renderer start before the app's boot, so a test instead starts from
// the kept page wiped: back on a blank page of the stand-in's origin (which
// ends the last test's app and its animations), storage emptied, the default
// size, no listeners left from the last test.

import { signInOn, wipe } from './harness.js';

const SIZE = { width: 1280, height: 720 }; // a new context's own

/**
 * `standIn` from `pageSuite`. `fresh(storage)` answers the page wiped, with the
 * `storage` items preset; `load(path, storage)` boots the app on it signed
 * out; `signIn(...)` signs it in (see `signInOn`); `park()` ends a test.
 */
export function keptPage(standIn) {
  let kept = null;
  async function fresh(storage = {}) {
    if (!kept || kept.page.isClosed()) kept = await standIn.open({ blank: true });
    const { page, origin, errors } = kept;
    for (const ev of ['request', 'response', 'requestfinished', 'requestfailed', 'dialog', 'console']) page.removeAllListeners(ev);
    await wipe(page, origin, storage);
    await page.setViewportSize(SIZE);
    errors.length = 0;
    return kept;
  }
  return {
    fresh,
    /** Leaves the app for a blank page: nothing runs or animates till the next test. */
    async park() {
      if (kept && !kept.page.isClosed()) await kept.page.goto(kept.origin + '/__ctl/blank').catch(() => {});
    },
    async load(path = '/', storage = {}) {
      const p = await fresh(storage);
      await p.page.goto(p.origin + path);
      await p.page.waitForFunction(() => document.getElementById('tut') !== null);
      return p;
    },
    async signIn(email, fields = {}, { ask = false, storage = {} } = {}) {
      const p = await fresh(storage);
      await signInOn(standIn, p, email, fields, { ask });
      return p;
    },
  };
}
