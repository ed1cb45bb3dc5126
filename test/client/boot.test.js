// The boot's order under node: what starts before the first draw and what
// follows it, on a scripted network.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakes, to } from './fakes.js';

const { items, location, net } = installFakes();
// the page's repeating timers (the deploy notice's poll) must not keep node running
const setIntervalReal = globalThis.setInterval;
globalThis.setInterval = (...args) => setIntervalReal(...args).unref();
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
  // what happened before boot returned: the deploy notice first (the code tag's
  // HEAD reads of this page's files left aside), then sign-in, notes, first draw, rejoin
  const calls = () => log.filter((l) => !l.startsWith('HEAD '));
  assert.deepEqual(calls(), ['GET /api/notice', 'GET /api/config', 'loadChanges', 'render', 'POST /seated/QQ77ZZ']);
  assert.equal(document.title, 'Shop · Tarn Wick');
  assert.equal(location.pathname + location.search, '/shop');

  const deadline = Date.now() + 2000;
  while (!(S.me && S.rejoin) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 5));
  assert.deepEqual(S.rejoin, { room: 'QQ77ZZ', solo: false });
  assert.equal(S.me?.email, 'a@x');
  const after = calls().slice(5);
  assert.ok(after.indexOf('POST /auth/v1/token') < after.indexOf('GET /api/me'), after.join(', '));
  assert.equal(net.calls.find((c) => c.url.includes('/api/me')).headers.Authorization, 'Bearer acc');
  globalThis.fetch = fetchReal;
});

test('checkRejoin: offered, forgotten, or left alone', async () => {
  const { checkRejoin } = await import('../../public/client/boot.js');
  hooks.render = () => {};
  const cases = [
    { name: 'still running, bots room', answer: { body: { alive: true, solo: true } }, rejoin: { room: 'QQ77ZZ', solo: true }, kept: 'QQ77ZZ' },
    { name: 'ended meanwhile', answer: { body: { alive: false } }, rejoin: null, kept: null },
    { name: 'server error', answer: { status: 500, body: 'oops' }, rejoin: null, kept: 'QQ77ZZ' },
    { name: 'not JSON', answer: { body: '<html>' }, rejoin: null, kept: 'QQ77ZZ' },
    { name: 'network down', answer: new TypeError('offline'), rejoin: null, kept: 'QQ77ZZ' },
    { name: 'a room opened while asking', answer: { body: { alive: true } }, enter: 'AB12CD', rejoin: null, kept: 'QQ77ZZ' },
  ];
  for (const c of cases) {
    items.clear();
    net.calls.length = 0;
    net.script.length = 0;
    Object.assign(S, { room: null, tut: null, rejoin: null });
    items.set('tw.room', 'QQ77ZZ');
    net.script.push({
      match: to('/seated/'),
      answer: () => {
        if (c.enter) S.room = c.enter;
        return c.answer;
      },
    });
    await checkRejoin();
    assert.deepEqual(S.rejoin, c.rejoin, c.name);
    assert.equal(items.get('tw.room') ?? null, c.kept, c.name);
    const [req] = net.calls;
    assert.equal(req.method, 'POST', c.name);
    assert.equal(req.url, '/seated/QQ77ZZ', c.name);
    // a plain text body and no content type of its own
    assert.equal(typeof req.body, 'string', c.name);
    assert.equal(Object.keys(req.headers).some((k) => k.toLowerCase() === 'content-type'), false, c.name);
    assert.deepEqual(JSON.parse(req.body), { token: S.token }, c.name);
  }
  // nothing kept, a room open, the tutorial running: no question at all
  for (const pre of [{}, { room: 'AB12CD' }, { tut: {} }]) {
    items.clear();
    net.calls.length = 0;
    Object.assign(S, { room: null, tut: null, rejoin: null }, pre);
    if (Object.keys(pre).length) items.set('tw.room', 'QQ77ZZ');
    await checkRejoin();
    assert.equal(net.calls.length, 0, JSON.stringify(pre));
  }
  Object.assign(S, { room: null, tut: null });
});
