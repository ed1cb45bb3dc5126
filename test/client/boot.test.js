// The boot's order under node: what starts before the first draw and what
// follows it, on a scripted network.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakes, to } from './fakes.js';

const { items, location, net } = installFakes();
globalThis.document = { title: 'Tarn Wick' };
const { S } = await import('../../public/client/core.js');
const { hooks } = await import('../../public/client/hooks.js');
const { boot } = await import('../../public/client/boot.js');

test('sign-in return, release notes, title and first draw, then the kept room; the account after the exchange', async () => {
  const log = [];
  const fetchReal = globalThis.fetch;
  globalThis.fetch = (url, init) => {
    log.push(`${init?.method || 'GET'} ${new URL(String(url), 'http://127.0.0.1:8080').pathname}`);
    return fetchReal(url, init);
  };
  hooks.loadChanges = () => (log.push('loadChanges'), Promise.reject(new Error('offline')));
  hooks.render = () => log.push('render');
  net.script.push(
    { match: to('/api/config'), answer: { body: { url: 'http://127.0.0.1:9999', key: 'k' } } },
    { match: to('grant_type=pkce'), answer: { body: { access_token: 'acc', refresh_token: 'ref', expires_in: 3600 } } },
    { match: to('/seated/QQ77ZZ'), answer: { body: { alive: true, solo: false } } },
    { match: to('/api/me'), answer: { body: { name: 'Ann', provider: 'google', tutorial: true, email: 'a@x' } } },
  );
  items.set('tw.verifier', 'v'.repeat(43));
  items.set('tw.room', 'QQ77ZZ');
  location.set('/shop?code=abc');
  S.name = 'Ann';

  boot();
  // what happened before boot returned
  assert.deepEqual(log, ['GET /api/config', 'loadChanges', 'render', 'POST /seated/QQ77ZZ']);
  assert.equal(document.title, 'Shop · Tarn Wick');
  assert.equal(location.pathname + location.search, '/shop');

  const deadline = Date.now() + 2000;
  while (!(S.me && S.rejoin) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 5));
  assert.deepEqual(S.rejoin, { room: 'QQ77ZZ', solo: false });
  assert.equal(S.me?.email, 'a@x');
  const after = log.slice(4);
  assert.ok(after.indexOf('POST /auth/v1/token') < after.indexOf('GET /api/me'), after.join(', '));
  assert.equal(net.calls.find((c) => c.url.includes('/api/me')).headers.Authorization, 'Bearer acc');
  globalThis.fetch = fetchReal;
});
