// A module of the game that cannot be loaded (a line dropped in the middle of
// a reload): the page loads once more from the network, and if that fails too
// it shows the connection line with Try again, never a blank page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';

const suite = pageSuite();

/** A fresh page whose requests for `path` fail while `failing.on` holds; the navigations it makes are counted. */
async function withFailingModule(path) {
  const context = await suite.browser.newContext();
  const page = await context.newPage();
  const failing = { on: true, hits: 0 };
  await context.route(`**${path}`, (route) => {
    if (!failing.on) return route.continue();
    failing.hits++;
    return route.abort('internetdisconnected');
  });
  const loads = [];
  page.on('request', (r) => {
    if (r.isNavigationRequest()) loads.push(r.url());
  });
  return { context, page, failing, loads };
}

test('a module that fails once: the page loads itself again and the game comes up', async () => {
  const { context, page, failing, loads } = await withFailingModule('/client/core.js');
  try {
    page.on('request', (r) => {
      // the line is back by the time the page loads again (within one load the
      // page asks twice: its preload link, then the import)
      if (r.isNavigationRequest() && loads.length >= 2) failing.on = false;
    });
    await page.goto(suite.url);
    // the game itself is in (the page's own title shows before it)
    await page.waitForSelector('#tut', { state: 'attached' });
    assert.equal(loads.length, 2, 'loaded again, once');
    assert.ok(failing.hits >= 1);
    assert.equal(await page.$('.load-failed'), null);
  } finally {
    await context.close();
  }
});

test('a module that keeps failing: the connection line and Try again, which loads the game once the line is back', async () => {
  const { context, page, failing, loads } = await withFailingModule('/client/core.js');
  try {
    await page.goto(suite.url);
    await page.waitForSelector('#app .load-failed[role="alert"]');
    assert.equal(await page.textContent('.load-failed p'), 'Check your internet connection and try again.');
    assert.equal(loads.length, 2, 'one automatic reload, then no more');
    failing.on = false;
    await page.click('.load-failed button');
    await page.waitForSelector('#tut', { state: 'attached' });
    assert.equal(await page.$('.load-failed'), null);
  } finally {
    await context.close();
  }
});
