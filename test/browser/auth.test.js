// Sign-in in the page against the stand-in's sign-in service (its own port,
// so every token request crosses origins): the PKCE round trip of the web
// and the desktop build, address clean-up, refresh and sign-out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, startSignIn } from './harness.js';

const standIn = pageSuite();

const stats = async () => (await standIn.ctl('auth/stats')).token;

const storage = (page) =>
  page.evaluate(() => ({
    login: JSON.parse(localStorage.getItem('tw.login')),
    verifier: localStorage.getItem('tw.verifier'),
    after: localStorage.getItem('tw.after'),
    address: location.pathname + location.search,
  }));

test('a full sign-in in the web build comes back to the menu page it started from', async () => {
  await standIn.ctl('auth/user', { email: 'ann@test', provider: 'google' });
  const { page, errors, origin, context } = await standIn.open({ path: '/shop' });
  const authorize = page.waitForRequest((r) => r.url().includes('/auth/v1/authorize'));
  const tokenReq = page.waitForRequest((r) => r.url().includes('/auth/v1/token') && r.method() === 'POST');
  const t0 = Date.now();
  await startSignIn(page);

  const u = new URL((await authorize).url());
  assert.deepEqual([...u.searchParams.keys()], ['provider', 'code_challenge', 'code_challenge_method', 'redirect_to']);
  assert.equal(u.searchParams.get('provider'), 'google');
  assert.match(u.searchParams.get('code_challenge'), /^[A-Za-z0-9_-]{43}$/);
  assert.equal(u.searchParams.get('code_challenge_method'), 's256');
  assert.equal(u.searchParams.get('redirect_to'), origin + '/');
  assert.ok(u.search.includes('redirect_to=' + encodeURIComponent(origin + '/')));
  assert.notEqual(u.origin, origin, 'the service is on an origin of its own');

  const req = await tokenReq;
  assert.equal(new URL(req.url()).searchParams.get('grant_type'), 'pkce');
  const headers = await req.allHeaders();
  assert.equal(headers.apikey, 'stand-in-public-key');
  assert.match(headers['content-type'], /^application\/json/);
  const body = JSON.parse(req.postData());
  assert.match(body.code_verifier, /^[A-Za-z0-9_-]{43}$/);
  assert.equal(typeof body.auth_code, 'string');

  await until(() => page.evaluate(() => window.__tarn?.me?.email === 'ann@test').catch(() => false));
  const st = await storage(page);
  assert.equal(st.address, '/shop');
  assert.equal(st.verifier, null);
  assert.equal(st.after, null);
  assert.ok(st.login.until >= t0 + 3600000 && st.login.until <= Date.now() + 3600000);
  const me = await page.evaluate(() => ({ provider: __tarn.provider, down: __tarn.accountDown }));
  assert.deepEqual(me, { provider: 'google', down: false });
  assert.deepEqual(await stats(), [{ grant: 'pkce', status: 200 }]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a return to the root with a room lands on the kept page with only the room left', async () => {
  const { page, context } = await standIn.open({
    path: '/?code=not-a-code&room=AB12CD',
    storage: { 'tw.verifier': 'v'.repeat(43), 'tw.after': 'shop' },
  });
  await until(async () => (await stats()).length === 1);
  const st = await storage(page);
  assert.equal(st.address, '/shop?room=AB12CD');
  assert.equal(st.verifier, null);
  assert.equal(st.login, null);
  // the code was refused: accounts count as down, the player stays a guest
  await until(() => page.evaluate(() => window.__tarn.accountDown === true));
  assert.deepEqual(await stats(), [{ grant: 'pkce', status: 400 }]);
  await context.close();
});

test('a return without a stored verifier, or with an error, only cleans the address', async () => {
  for (const path of ['/?code=abc', '/quests?error=access_denied&error_code=x&error_description=no']) {
    const { page, context } = await standIn.open({ path });
    const want = path.startsWith('/quests') ? '/quests' : '/';
    await until(() => page.evaluate((want) => location.pathname + location.search === want, want));
    const st = await storage(page);
    assert.equal(st.address, want);
    assert.equal(await page.evaluate(() => __tarn.accountDown), false);
    await context.close();
  }
  assert.deepEqual(await stats(), []);
});

test('the desktop build signs in through tarnwick://auth and the shell handing the link back', async () => {
  const { page, origin, context } = await standIn.open({ desktop: true });
  const answered = page.waitForResponse((r) => r.url().includes('/auth/v1/authorize'));
  await startSignIn(page, 'discord');
  const res = await answered;
  const u = new URL(res.url());
  assert.equal(u.searchParams.get('redirect_to'), 'tarnwick://auth');
  assert.ok(u.search.endsWith('&redirect_to=tarnwick%3A%2F%2Fauth'));
  const link = new URL(res.headers().location);
  assert.equal(link.protocol, 'tarnwick:');
  // the shell loads the local start page with the link's query
  await page.goto(origin + '/' + link.search);
  await until(() => page.evaluate(() => window.__tarn?.me?.provider === 'discord').catch(() => false));
  const st = await storage(page);
  assert.equal(st.address, '/');
  assert.ok(st.login.access);
  await context.close();
});

/** Signs in through the real flow and waits for the account. */
async function signedIn(opts = {}) {
  const p = await standIn.open(opts);
  await startSignIn(p.page);
  // the page navigates twice on the way: a check during a navigation counts as not yet
  await until(() => p.page.evaluate(() => window.__tarn?.me != null).catch(() => false));
  return p;
}

test('near expiry the callers share one refresh, and the new login is stored', async () => {
  await standIn.ctl('auth/expires', { seconds: 30 });
  // from a blank page of the origin: the sign-in's return is the one boot
  const { page, context } = await signedIn({ blank: true });
  const refreshes = async () => (await stats()).filter((s) => s.grant === 'refresh_token').length;
  // The page's own callers refresh the short login as they go: let them settle
  // on a long one, so nothing but the calls below refreshes from here on.
  await standIn.ctl('auth/expires', { seconds: 3600 });
  await until(() =>
    page.evaluate(async () => {
      const { loginToken, readLogin } = await import('/client/auth.js');
      await loginToken();
      return readLogin().until - Date.now() > 600_000;
    }),
  );
  const earlier = await refreshes();
  // then the stored login nears its end, as it would 59 minutes on
  await page.evaluate(() => {
    const l = JSON.parse(localStorage.getItem('tw.login'));
    localStorage.setItem('tw.login', JSON.stringify({ ...l, until: Date.now() + 5000 }));
  });
  const before = await storage(page);
  const got = await page.evaluate(async () => {
    const { loginToken } = await import('/client/auth.js');
    const { callApi } = await import('/client/api.js');
    const [a, b, me] = await Promise.all([loginToken(), loginToken(), callApi('me')]);
    return { a, b, me: me.email ?? me.error };
  });
  const after = await storage(page);
  assert.equal(got.a, got.b);
  assert.equal(got.a, after.login.access);
  assert.notEqual(after.login.refresh, before.login.refresh);
  assert.equal(got.me, 'player@google.test');
  assert.equal((await refreshes()) - earlier, 1);
  await context.close();
});

test('a refresh answered 401 signs out and closes the friends socket; a 503 keeps the login', async () => {
  // A long login, so the page's own callers never refresh: the service's
  // failure answers the next refresh, and that must be the one made here.
  await standIn.ctl('auth/expires', { seconds: 3600 });
  const { page, context } = await signedIn({ path: '/profile' });
  // Brings the stored login near its end and calls in the same task, so the
  // call starts the refresh; then gives the login back its hour if still kept.
  const callNearEnd = () =>
    page.evaluate(async () => {
      const l = JSON.parse(localStorage.getItem('tw.login'));
      localStorage.setItem('tw.login', JSON.stringify({ ...l, until: Date.now() + 5000 }));
      let closed = 0;
      __tarn.social = { ws: { close: () => closed++ }, heard: Date.now() }; // heard: the heartbeat keeps it
      const { callApi } = await import('/client/api.js');
      const ans = await callApi('me');
      const kept = localStorage.getItem('tw.login');
      if (kept) localStorage.setItem('tw.login', JSON.stringify({ ...JSON.parse(kept), until: Date.now() + 3600_000 }));
      return { ans, closed, me: __tarn.me && 'kept', social: __tarn.social && 'kept' };
    });

  await standIn.ctl('auth/fail', { status: 503, grant: 'refresh_token' });
  assert.deepEqual(await callNearEnd(), { ans: { error: 'sign in' }, closed: 0, me: 'kept', social: 'kept' });
  assert.notEqual((await storage(page)).login, null);

  await standIn.ctl('auth/fail', { status: 401, grant: 'refresh_token' });
  assert.deepEqual(await callNearEnd(), { ans: { error: 'sign in' }, closed: 1, me: null, social: null });
  const st = await storage(page);
  assert.equal(st.login, null);
  assert.equal(st.address, '/');
  await context.close();
});

test('callApi without a login sends nothing; a server failure reads as unavailable', async () => {
  const { page, context } = await standIn.open();
  const sent = [];
  page.on('request', (r) => r.url().includes('/api/me') && sent.push(r.url()));
  assert.deepEqual(await page.evaluate(async () => (await import('/client/api.js')).callApi('me')), { error: 'sign in' });
  assert.deepEqual(sent, []);

  // the same page signs in, as a player would
  await startSignIn(page);
  await until(() => page.evaluate(() => window.__tarn?.me != null).catch(() => false));
  const s = { page, context };
  await standIn.ctl('fail', { path: '/api/me' });
  assert.deepEqual(await s.page.evaluate(async () => (await import('/client/api.js')).callApi('me')), { error: 'unavailable' });
  // the claims are POSTs with an empty object
  const claim = s.page.waitForRequest((r) => r.url().endsWith('/api/daily'));
  const ans = await s.page.evaluate(async () => (await import('/client/api.js')).claimDaily());
  const r = await claim;
  assert.equal(r.method(), 'POST');
  assert.equal(r.postData(), '{}');
  assert.equal(ans.paid, true);
  assert.equal(await s.page.evaluate(() => __tarn.me.coins), ans.coins);
  await s.context.close();
});
