// Every control of every screen the screenshot walk reaches takes a finger's
// tap on a phone: a hit area of at least 44 px across about its middle, in
// English and Thai.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, TEST_STORAGE } from './harness.js';
import { UPRIGHT } from './phone.js';
import { smallTargets } from './drawn-checks.js';
import { READY_MS, SHOTS, signIn } from '../../tools/screen-drivers.js';

const standIn = pageSuite({ args: ['--bot-ms', '0'] });

for (const lang of ['en', 'th']) {
  test(`a phone in ${lang}: every control on every screen takes a 44 px tap`, async () => {
    // no motion: a screen is read where it comes to rest
    const context = await standIn.browser.newContext({ viewport: UPRIGHT, hasTouch: true, isMobile: true, deviceScaleFactor: 2, serviceWorkers: 'block', reducedMotion: 'reduce' });
    context.setDefaultTimeout(180_000);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    const origin = new URL(standIn.url).origin;
    const room = 'T' + Math.random().toString(36).slice(2, 7).toUpperCase().padEnd(5, '0');
    try {
      await page.goto(origin + '/__ctl/blank');
      await page.evaluate((items) => {
        localStorage.clear();
        for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
      }, { ...TEST_STORAGE, 'tw.lang': lang });
      const small = [];
      let signed = false;
      for (const shot of SHOTS) {
        if (shot.signedIn && !signed) {
          if (!page.url().startsWith(origin + '/?') && page.url() !== origin + '/') {
            await page.goto(origin + '/');
            await page.waitForFunction(() => document.getElementById('tut') !== null);
          }
          signed = await signIn(page, standIn.ctl, lang, `taps-${lang}@test`);
          assert.ok(signed, 'the page signs in');
        }
        await shot.go({ page, origin, ctl: standIn.ctl, room, lang });
        await page.waitForSelector(shot.ready, { state: 'attached', timeout: READY_MS });
        await page.evaluate(() => document.fonts.ready);
        for (const line of await smallTargets(page, 'body')) small.push(`${shot.name}: ${line}`);
        if (shot.name !== 'title') continue;
        // the tutorial's invitation, opened from the title and closed again
        await page.locator('.title [data-act="tutorial"]').first().tap();
        await page.waitForSelector('button.tut-later');
        for (const line of await smallTargets(page, 'body')) small.push(`tutorial invitation: ${line}`);
        await page.locator('button.tut-later').tap();
        await page.waitForSelector('button.tut-later', { state: 'detached' });
      }
      assert.deepEqual(small, []);
      assert.deepEqual(errors, []);
    } finally {
      await standIn.ctl('silent', { on: false }).catch(() => {});
      await context.close();
    }
  });
}
