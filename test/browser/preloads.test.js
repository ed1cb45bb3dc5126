// The title's start on a real page load: every module app.js imports is asked
// for by the page's own preload links, not found one import level at a time
// once the module above it has arrived, and the logo, the title's largest
// picture, is asked for by the page at high priority before any script runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';
import { preloadList } from '../../tools/modulepreload.js';

const standIn = pageSuite({ reset: false });

test("the title's modules come through the page's preloads, and its logo at high priority", async () => {
  const { page, context, errors, origin } = await standIn.open({ blank: true });
  const cdp = await context.newCDPSession(page);
  /** @type {Map<string, {priority: string, by: string}>} */
  const asked = new Map();
  cdp.on('Network.requestWillBeSent', (e) => {
    const u = new URL(e.request.url);
    // a module's static import names the importer; the page's own links (start.js puts them in) do not
    const importer = /\.js$/.test(new URL(e.initiator.url ?? 'about:blank', origin).pathname);
    if (u.origin === origin && !asked.has(u.pathname)) asked.set(u.pathname, { priority: e.request.initialPriority, by: importer ? 'import' : e.initiator.type });
  });
  await cdp.send('Network.enable');
  await page.goto(origin + '/');
  // the client's own title is in
  await page.waitForSelector('#app .title .title-card');
  const modules = preloadList();
  // an import: found only once its importer had arrived
  const late = modules.filter((m) => !asked.has(m) || asked.get(m)?.by === 'import').map((m) => `${m} (${asked.get(m)?.by ?? 'not asked'})`);
  assert.deepEqual(late, [], 'modules asked for only once an importer had arrived');
  assert.deepEqual(asked.get('/cards/logo.webp'), { priority: 'High', by: 'parser' }, 'the logo');
  assert.deepEqual(errors, []);
  await context.close();
});
