// The stand-in's sign-in service on its own port: authorize with its
// allow-list, the PKCE exchange, refresh rotation, controls and CORS.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { startStandIn } from '../../devserver/server.js';

let s;
let auth; // the sign-in service's base
let page; // the page origin
const KEY = 'stand-in-public-key';

before(async () => {
  s = await startStandIn({ port: 0 });
  auth = s.signinUrl;
  page = s.ctx.base;
});
after(() => s.close());
beforeEach(() => s.ctx.reset());

const ctl = (name, body = {}) =>
  fetch(`${page}/__ctl/auth/${name}`, { method: 'POST', headers: { 'x-tarn-control': '1' }, body: JSON.stringify(body) }).then((r) => r.json());

function pair() {
  const verifier = randomBytes(32).toString('base64url');
  return { verifier, challenge: createHash('sha256').update(verifier).digest('base64url') };
}

function authorize({ provider = 'google', challenge, method = 's256', to = page + '/' } = {}) {
  const q = `provider=${provider}&code_challenge=${challenge}&code_challenge_method=${method}&redirect_to=${encodeURIComponent(to)}`;
  return fetch(`${auth}/auth/v1/authorize?${q}`, { redirect: 'manual' });
}

function token(grant, body, { key = KEY, origin } = {}) {
  const headers = { 'content-type': 'application/json' };
  if (key != null) headers.apikey = key;
  if (origin) headers.origin = origin;
  return fetch(`${auth}/auth/v1/token?grant_type=${grant}`, { method: 'POST', headers, body: JSON.stringify(body) });
}

async function signIn(opts = {}) {
  const p = pair();
  const r = await authorize({ challenge: p.challenge, ...opts });
  const code = new URL(r.headers.get('location')).searchParams.get('code');
  const t = await token('pkce', { auth_code: code, code_verifier: p.verifier });
  return t.json();
}

test('the game server names the service on its own port', async () => {
  const cfg = await (await fetch(page + '/api/config')).json();
  assert.equal(cfg.url, auth);
  assert.equal(cfg.key, KEY);
  assert.notEqual(new URL(auth).port, new URL(page).port);
});

test('authorize sends a code back to an allowed address, keeping its query', async () => {
  const { challenge } = pair();
  for (const to of [page + '/', page + '/shop?room=AB12CD', 'tarnwick://auth']) {
    const r = await authorize({ challenge, to });
    assert.equal(r.status, 302, to);
    const back = new URL(r.headers.get('location'));
    assert.equal(back.href.startsWith(to.replace(/\?.*/, '')), true, to);
    assert.match(back.searchParams.get('code'), /^[0-9a-f-]{36}$/);
    if (to.includes('room')) assert.equal(back.searchParams.get('room'), 'AB12CD');
  }
});

test('authorize refuses addresses off the list and bad challenges, without redirecting', async () => {
  const { challenge } = pair();
  const port = new URL(page).port;
  const bad = [
    { to: 'https://evil.example/' },
    { to: `http://127.0.0.1:${Number(port) + 1}/` },
    { to: 'tarnwick://other' },
    { to: 'javascript:alert(1)' },
    { challenge: 'short' },
    { method: 'plain' },
    { provider: 'github' },
  ];
  for (const b of bad) {
    const r = await authorize({ challenge, ...b });
    assert.equal(r.status, 400, JSON.stringify(b));
    assert.equal(r.headers.get('location'), null);
  }
  // the method's case does not matter
  assert.equal((await authorize({ challenge, method: 'S256' })).status, 302);
});

test('the code is exchanged once, only with the matching verifier and the public key', async () => {
  const p = pair();
  const code = async () => new URL((await authorize({ challenge: p.challenge })).headers.get('location')).searchParams.get('code');

  assert.equal((await token('pkce', { auth_code: await code(), code_verifier: p.verifier }, { key: null })).status, 401);
  assert.equal((await token('pkce', { auth_code: await code(), code_verifier: p.verifier }, { key: 'wrong' })).status, 401);
  assert.equal((await token('pkce', { auth_code: await code(), code_verifier: pair().verifier })).status, 400);

  const c = await code();
  const ok = await token('pkce', { auth_code: c, code_verifier: p.verifier });
  assert.equal(ok.status, 200);
  const body = await ok.json();
  assert.equal(typeof body.access_token, 'string');
  assert.equal(typeof body.refresh_token, 'string');
  assert.equal(body.expires_in, 3600);
  assert.equal(body.user.email, 'player@google.test');
  // the same code a second time
  const again = await token('pkce', { auth_code: c, code_verifier: p.verifier });
  assert.equal(again.status, 400);
  assert.equal((await again.json()).error, 'invalid_grant');
});

test('a wrong verifier burns the code', async () => {
  const p = pair();
  const r = await authorize({ challenge: p.challenge });
  const c = new URL(r.headers.get('location')).searchParams.get('code');
  assert.equal((await token('pkce', { auth_code: c, code_verifier: pair().verifier })).status, 400);
  assert.equal((await token('pkce', { auth_code: c, code_verifier: p.verifier })).status, 400);
});

test('refresh rotates both tokens; a used refresh token is refused', async () => {
  const first = await signIn();
  const r1 = await token('refresh_token', { refresh_token: first.refresh_token });
  assert.equal(r1.status, 200);
  const second = await r1.json();
  assert.notEqual(second.refresh_token, first.refresh_token);
  assert.notEqual(second.access_token, first.access_token);
  const reused = await token('refresh_token', { refresh_token: first.refresh_token });
  assert.equal(reused.status, 400);
  assert.equal((await token('refresh_token', { refresh_token: 'nope' })).status, 400);
  // the new access token finds the same account
  const me = await fetch(page + '/api/me', { headers: { authorization: 'Bearer ' + second.access_token } });
  assert.equal((await me.json()).email, 'player@google.test');
});

test('controls: who signs in, a refused sign-in, failing answers and token life', async () => {
  await ctl('user', { email: 'ann@test', provider: 'discord' });
  const ann = await signIn();
  assert.equal(ann.user.email, 'ann@test');
  assert.equal(ann.user.app_metadata.provider, 'discord');

  await ctl('deny');
  const r = await authorize({ challenge: pair().challenge });
  const back = new URL(r.headers.get('location'));
  assert.equal(back.searchParams.get('error'), 'access_denied');
  assert.equal(back.searchParams.has('code'), false);

  await ctl('fail', { status: 503, grant: 'refresh_token' });
  assert.equal((await token('refresh_token', { refresh_token: ann.refresh_token })).status, 503);
  // the failed answer used nothing up
  assert.equal((await token('refresh_token', { refresh_token: ann.refresh_token })).status, 200);

  await ctl('fail', { status: 0 });
  await assert.rejects(token('refresh_token', { refresh_token: 'x' }));

  await ctl('expires', { seconds: 0 });
  const gone = await signIn();
  assert.equal(gone.expires_in, 0);
  const me = await fetch(page + '/api/me', { headers: { authorization: 'Bearer ' + gone.access_token } });
  assert.equal(me.status, 401);
  const { token: seen } = await ctl('stats');
  assert.ok(seen.some((x) => x.grant === 'refresh_token' && x.status === 503));
});

test('CORS: the page origins may call the token endpoint, others get no grant', async () => {
  const port = new URL(page).port;
  for (const origin of [page, `http://localhost:${port}`, `http://tarnwick.localhost:${port}`, 'tarn://app']) {
    const pre = await fetch(`${auth}/auth/v1/token?grant_type=pkce`, {
      method: 'OPTIONS',
      headers: { origin, 'access-control-request-method': 'POST', 'access-control-request-headers': 'apikey,content-type' },
    });
    assert.equal(pre.status, 204, origin);
    assert.equal(pre.headers.get('access-control-allow-origin'), origin);
    assert.match(pre.headers.get('access-control-allow-headers'), /apikey/);
    const r = await token('refresh_token', { refresh_token: 'x' }, { origin });
    assert.equal(r.headers.get('access-control-allow-origin'), origin);
  }
  const evil = await fetch(`${auth}/auth/v1/token?grant_type=pkce`, { method: 'OPTIONS', headers: { origin: 'https://evil.example' } });
  assert.equal(evil.status, 403);
  assert.equal(evil.headers.get('access-control-allow-origin'), null);
});
