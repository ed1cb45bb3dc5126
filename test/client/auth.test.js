// Sign-in, the stored login and its refresh, and the account calls, against
// a scripted network under node.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installFakes, to } from './fakes.js';

const { items, location, net } = installFakes();
const core = await import('../../public/client/core.js');
const auth = await import('../../public/client/auth.js');
const api = await import('../../public/client/api.js');
const { hooks } = await import('../../public/client/hooks.js');
const FX = await import('../../public/fx-look.js');
const { dropSocial } = await import('../../public/client/social/friends.js');
const { openNameAsk } = await import('../../public/client/account/profile.js');
const { S } = core;

const SIGNIN = 'http://127.0.0.1:9999';
const CONFIG = { match: to('/api/config'), answer: { body: { url: SIGNIN + '/', key: 'pub-key' } } };
const calls = (part) => net.calls.filter((c) => c.url.includes(part));

function login(msLeft, refresh = 'r1') {
  items.set('tw.login', JSON.stringify({ access: 'a1', refresh, until: Date.now() + msLeft }));
}

function tokenAnswer(access = 'a2', refresh = 'r2', expires = 3600) {
  return { body: { access_token: access, refresh_token: refresh, expires_in: expires, token_type: 'bearer' } };
}

const seen = [];
beforeEach(() => {
  items.clear();
  net.calls.length = 0;
  net.script.length = 0;
  net.script.push(CONFIG);
  seen.length = 0;
  for (const k of ['connectSocial', 'showInvites', 'renderInv', 'render', 'renderNameAsk', 'loadQuests', 'invOpen']) {
    hooks[k] = (...a) => seen.push([k, ...a]);
  }
  // the parts of app.js's wiring that open the name prompt and drop the account's record and its friends
  hooks.askName = (name) => {
    seen.push(['askName', name]);
    openNameAsk(name);
  };
  hooks.signedOut = () => {
    seen.push(['signedOut']);
    dropSocial();
    api.forgetAccount();
  };
  Object.assign(S, { me: null, social: null, room: null, accountDown: false, provider: null, name: '', nameAsk: null });
  location.set('/');
});

test('b64url of the SHA-256 of the verifier gives the RFC 7636 example challenge', async () => {
  const bytes = [
    116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186, 22, 212, 37, 77, 105, 214, 191, 240,
    91, 88, 5, 88, 83, 132, 141, 121,
  ];
  const verifier = auth.b64url(new Uint8Array(bytes));
  assert.equal(verifier, 'dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk');
  assert.equal(await auth.challengeOf(verifier), 'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM');
  assert.equal(auth.b64url(new Uint8Array([0xfb, 0xff])), '-_8');
});

test('a verifier is 43 characters of the URL-safe alphabet', () => {
  for (let i = 0; i < 200; i++) assert.match(auth.makeVerifier(), /^[A-Za-z0-9_-]{43}$/);
});

test('startSignIn stores verifier and page, then leaves for the authorize address in order', async () => {
  location.set('/decks');
  await auth.startSignIn(SIGNIN, 'discord');
  const verifier = items.get('tw.verifier');
  assert.match(verifier, /^[A-Za-z0-9_-]{43}$/);
  assert.equal(items.get('tw.after'), 'decks');
  const u = location.assigned.at(-1);
  const challenge = await auth.challengeOf(verifier);
  assert.equal(
    u,
    `${SIGNIN}/auth/v1/authorize?provider=discord&code_challenge=${challenge}` +
      `&code_challenge_method=s256&redirect_to=${encodeURIComponent('http://127.0.0.1:8080/')}`,
  );
});

test('signInWith without a reachable game server marks accounts down and goes nowhere', async () => {
  const fresh = await import('../../public/client/auth.js?no-config');
  net.script.length = 0;
  const before = location.assigned.length;
  // false: the sign-in window closes (its own module closes it)
  assert.equal(await fresh.signInWith('google'), false);
  assert.equal(S.accountDown, true);
  assert.equal(location.assigned.length, before);
  // the failed configuration is asked again at the next need
  net.script.push(CONFIG);
  assert.equal(await fresh.signInWith('discord'), true);
  assert.match(location.assigned.at(-1), /provider=discord/);
});

test('finishSignIn cleans the address, goes back to the page and stores the login', async () => {
  items.set('tw.verifier', 'v'.repeat(43));
  items.set('tw.after', 'shop');
  location.set('/?code=abc&room=AB12CD');
  net.script.push({ match: to('grant_type=pkce', 'POST'), answer: tokenAnswer('acc', 'ref', 3600) });
  const t0 = Date.now();
  const done = auth.finishSignIn();
  // the address is cleaned before anything settles
  assert.equal(location.pathname + location.search, '/shop?room=AB12CD');
  assert.equal(items.has('tw.verifier'), false);
  assert.equal(items.has('tw.after'), false);
  await done;
  const [req] = calls('/auth/v1/token');
  assert.equal(req.url, SIGNIN + '/auth/v1/token?grant_type=pkce');
  assert.equal(req.headers.apikey, 'pub-key');
  assert.equal(req.headers['Content-Type'], 'application/json');
  assert.deepEqual(JSON.parse(req.body), { auth_code: 'abc', code_verifier: 'v'.repeat(43) });
  const stored = auth.readLogin();
  assert.equal(stored.access, 'acc');
  assert.equal(stored.refresh, 'ref');
  assert.ok(stored.until >= t0 + 3600000 && stored.until <= Date.now() + 3600000);
});

test('finishSignIn: returns that end without a request', async () => {
  const cases = [
    { name: 'no verifier', path: '/?code=abc', store: {}, expect: '/' },
    { name: 'an error from the service', path: '/quests?error=access_denied&error_description=no&x=1', store: { 'tw.verifier': 'v'.repeat(43) }, expect: '/quests?x=1' },
    { name: 'an after that is no menu page', path: '/?code=abc', store: { 'tw.after': 'evil' }, expect: '/' },
  ];
  for (const c of cases) {
    items.clear();
    net.calls.length = 0;
    for (const [k, v] of Object.entries(c.store)) items.set(k, v);
    location.set(c.path);
    await auth.finishSignIn();
    assert.equal(location.pathname + location.search, c.expect, c.name);
    assert.equal(calls('/auth/').length, 0, c.name);
    assert.equal(items.has('tw.verifier'), false, c.name);
    assert.equal(S.accountDown, false, c.name);
  }
});

test('a failed code exchange marks accounts down and leaves the player a guest', async () => {
  for (const answer of [{ status: 400, body: { error: 'invalid_grant' } }, new TypeError('offline'), { body: { nope: 1 } }]) {
    S.accountDown = false;
    items.set('tw.verifier', 'v'.repeat(43));
    location.set('/?code=abc');
    net.script.push({ match: to('grant_type=pkce'), answer, once: true });
    await auth.finishSignIn();
    assert.equal(S.accountDown, true);
    assert.equal(auth.readLogin(), null);
  }
});

test('readLogin: missing, broken and well-formed', () => {
  assert.equal(auth.readLogin(), null);
  items.set('tw.login', '{nope');
  assert.equal(auth.readLogin(), null);
  items.set('tw.login', JSON.stringify({ access: 'a', refresh: 'r' }));
  assert.equal(auth.readLogin(), null);
  login(1000);
  assert.equal(auth.readLogin().access, 'a1');
});

test('a token with 61 seconds left is used unchanged; with 59 seconds it is refreshed first', async () => {
  login(61000);
  assert.equal(await auth.loginToken(), 'a1');
  assert.equal(calls('/auth/').length, 0);

  login(59000);
  net.script.push({ match: to('grant_type=refresh_token', 'POST'), answer: tokenAnswer('a2', 'r2', 120) });
  assert.equal(await auth.loginToken(), 'a2');
  const [req] = calls('/auth/v1/token');
  assert.equal(req.url, SIGNIN + '/auth/v1/token?grant_type=refresh_token');
  assert.equal(req.headers.apikey, 'pub-key');
  assert.deepEqual(JSON.parse(req.body), { refresh_token: 'r1' });
  const stored = auth.readLogin();
  assert.equal(stored.refresh, 'r2');
  assert.ok(Math.abs(stored.until - (Date.now() + 120000)) < 1000);
});

test('a refresh answered 400 or 401 signs out; other failures keep the login', async () => {
  const cases = [
    { answer: { status: 401, body: { error: 'invalid_grant' } }, out: true },
    { answer: { status: 400, body: { error: 'invalid_grant' } }, out: true },
    { answer: { status: 500, body: 'oops' }, out: false },
    { answer: { status: 429, body: {} }, out: false },
    { answer: new TypeError('offline'), out: false },
    { answer: { body: { access_token: 'x' } }, out: false },
  ];
  for (const c of cases) {
    login(1000);
    const ws = { closed: 0, close() { this.closed++; } };
    S.me = { name: 'Ann', email: 'a@b' };
    S.social = { ws };
    FX.settings.back = '/cosmetics/back.red.webp';
    net.script.push({ match: to('grant_type=refresh_token'), answer: c.answer, once: true });
    assert.equal(await auth.loginToken(), null);
    assert.equal(auth.readLogin() === null, c.out, JSON.stringify(c.answer));
    assert.equal(S.me === null, c.out);
    assert.equal(ws.closed, c.out ? 1 : 0);
    assert.equal(S.social === null, c.out);
    if (c.out) assert.equal(FX.settings.back, null);
  }
});

test('callers asking at once share one refresh', async () => {
  login(1000);
  let release;
  const wait = new Promise((r) => (release = r));
  net.script.push({ match: to('grant_type=refresh_token'), answer: tokenAnswer('a2', 'r2'), wait, once: true });
  const asks = [auth.loginToken(), auth.loginToken(), api.callApi('me')];
  net.script.push({ match: to('/api/me'), answer: { body: { name: 'Ann' } } });
  release();
  const [x, y, me] = await Promise.all(asks);
  assert.equal(x, 'a2');
  assert.equal(y, 'a2');
  assert.equal(me.name, 'Ann');
  assert.equal(calls('grant_type=refresh_token').length, 1);
  assert.equal(calls('/api/me')[0].headers.Authorization, 'Bearer a2');
  assert.equal(auth.readLogin().refresh, 'r2');
});

test('a refused refresh whose token another tab already replaced does not sign out', async () => {
  login(1000, 'r1');
  net.script.push({
    match: to('grant_type=refresh_token'),
    answer: () => {
      // the other tab stored its fresh login while this request was on its way
      items.set('tw.login', JSON.stringify({ access: 'tabB', refresh: 'rB', until: Date.now() + 3600000 }));
      return { status: 400, body: { error: 'invalid_grant' } };
    },
    once: true,
  });
  assert.equal(await auth.loginToken(), 'tabB');
  assert.equal(auth.readLogin().refresh, 'rB');
});

test('a refresh that comes back after sign-out does not sign back in', async () => {
  login(1000);
  let release;
  const wait = new Promise((r) => (release = r));
  net.script.push({ match: to('grant_type=refresh_token'), answer: tokenAnswer(), wait, once: true });
  const asked = auth.loginToken();
  await new Promise((r) => setTimeout(r, 5));
  auth.signOut();
  release();
  assert.equal(await asked, null);
  assert.equal(auth.readLogin(), null);
});

test('signOut forgets the login and the account, and leaves a menu page for the root', () => {
  login(100000);
  location.set('/shop');
  S.me = { name: 'A' };
  auth.signOut();
  assert.equal(items.has('tw.login'), false);
  assert.equal(S.me, null);
  assert.equal(location.pathname, '/');
  // the editors are dropped by their owners through the hook (the profile page test checks them)
  assert.deepEqual(
    seen.map((s) => s[0]),
    ['signedOut', 'showInvites', 'renderInv'],
  );
});

test('callApi error words', async () => {
  // without a login nothing is sent
  assert.deepEqual(await api.callApi('me'), { error: 'sign in' });
  assert.equal(calls('/api/me').length, 0);

  login(3600000);
  const cases = [
    { answer: { status: 500, body: '<html>oops</html>' }, want: { error: 'unavailable' } },
    { answer: { status: 402, body: { error: 'coins' } }, want: { error: 'coins' } },
    { answer: { status: 404, body: {} }, want: { error: 'unavailable' } },
    { answer: { status: 400, body: { error: '' } }, want: { error: 'unavailable' } },
    { answer: new TypeError('offline'), want: { error: 'unavailable' } },
    { answer: { status: 200, body: '[1]' }, want: { error: 'unavailable' } },
    { answer: { status: 200, body: 'not json' }, want: { error: 'unavailable' } },
    { answer: { status: 200, body: { coins: 5 } }, want: { coins: 5 } },
  ];
  for (const c of cases) {
    net.script.push({ match: to('/api/x'), answer: c.answer, once: true });
    assert.deepEqual(await api.callApi('x'), c.want, JSON.stringify(c.answer));
  }
});

test('callApi sends GET without a body and POST with one, an empty object included', async () => {
  login(3600000);
  net.script.push({ match: to('/api/'), answer: { body: { ok: true, quests: {}, coins: 1, reward: 0 } } });
  S.me = { tutorial: false, email: 'a@b' };
  await api.getQuests();
  await api.claimDaily();
  await api.claimQuest();
  await api.buySlot();
  await api.claimTutorial();
  await api.equip('back', null);
  const sent = net.calls.filter((c) => c.url.includes('/api/')).map((c) => [c.url.split('/api/')[1], c.method, c.body ?? null]);
  assert.deepEqual(sent, [
    ['quests', 'GET', null],
    ['daily', 'POST', '{}'],
    ['quest', 'POST', '{}'],
    ['buy-slot', 'POST', '{}'],
    ['tutorial', 'POST', '{}'],
    ['equip', 'POST', '{"slot":"back","item":null}'],
  ]);
  for (const c of calls('/api/')) {
    assert.equal(c.headers.Authorization, 'Bearer a1');
    assert.equal(c.headers['Content-Type'], 'application/json');
  }
});

test('an answer without e-mail keeps the known one; the account name becomes the player name', async () => {
  login(3600000);
  S.me = { name: null, email: 'ann@x.test', equipped: {} };
  net.script.push({
    match: to('/api/name'),
    answer: { body: { name: 'Ann', coins: 3, equipped: { back: 'back.red' } } },
  });
  const ans = await api.setName('Ann');
  assert.equal(ans.name, 'Ann');
  assert.equal(S.me.email, 'ann@x.test');
  assert.equal(S.name, 'Ann');
  assert.equal(items.get('tw.name'), 'Ann');
  assert.equal(items.get('tw.nameFrom'), 'account');
  assert.equal(FX.settings.back, '/cosmetics/back.red.webp');
  assert.ok(seen.some((s) => s[0] === 'connectSocial'));
});

test('redeem keeps `redeemed` out of the account record', async () => {
  login(3600000);
  S.me = { email: 'e' };
  net.script.push({ match: to('/api/redeem'), answer: { body: { coins: 9, redeemed: { crystals: 5, items: [] } } } });
  const ans = await api.redeem('x'.repeat(40));
  assert.deepEqual(ans.redeemed, { crystals: 5, items: [] });
  assert.equal(Object.hasOwn(S.me, 'redeemed'), false);
  assert.equal(JSON.parse(calls('/api/redeem')[0].body).code.length, 32);
});

test('ownBack and applyCardBack: a known back is worn, anything else cleared', () => {
  S.me = { equipped: { back: 'back.teal' } };
  api.applyCardBack();
  assert.equal(api.ownBack(), '/cosmetics/back.teal.webp');
  assert.equal(FX.settings.back, '/cosmetics/back.teal.webp');
  for (const back of [null, 'avatar.timekeeper', '__proto__', 'back.nope']) {
    S.me = { equipped: { back } };
    api.applyCardBack();
    assert.equal(api.ownBack(), null, String(back));
    assert.equal(FX.settings.back, null, String(back));
  }
  assert.equal(api.ownBack(null), null);
});

test('loadMe name rules: a typed name stays in the prompt; another account name gives way to a guest name', async () => {
  const cases = [
    { name: 'Tarn', from: 'typed', ask: 'Tarn', fromAfter: 'typed' },
    { name: 'Guest 1234', from: null, ask: 'Guest 1234', fromAfter: null },
    { name: 'Bob', from: 'account', ask: /^Guest \d{4}$/, fromAfter: 'guest' },
    { name: 'Bob', from: null, ask: /^Guest \d{4}$/, fromAfter: 'guest' },
  ];
  for (const c of cases) {
    items.clear();
    login(3600000);
    S.name = c.name;
    S.me = null;
    items.set('tw.name', c.name);
    if (c.from) items.set('tw.nameFrom', c.from);
    net.script.push({ match: to('/api/me'), answer: { body: { name: '', provider: 'discord', tutorial: true, email: 'e' } }, once: true });
    await api.loadMe();
    if (c.ask instanceof RegExp) {
      // a fresh guest name, stored at once
      assert.match(S.nameAsk.name, c.ask);
      assert.equal(items.get('tw.name'), S.nameAsk.name);
    } else assert.deepEqual(S.nameAsk, { name: c.ask, offered: c.ask }, JSON.stringify(c));
    assert.equal(items.get('tw.nameFrom') ?? null, c.fromAfter, JSON.stringify(c));
    assert.equal(S.provider, 'discord');
  }
});

test('guestName: only without a name; 1000 to 9999, stored', () => {
  S.name = 'Ann';
  api.guestName();
  assert.equal(S.name, 'Ann');
  const seenNums = new Set();
  for (let i = 0; i < 300; i++) {
    S.name = '';
    api.guestName();
    const m = /^Guest (\d{4})$/.exec(S.name);
    assert.ok(m && Number(m[1]) >= 1000 && Number(m[1]) <= 9999, S.name);
    assert.equal(items.get('tw.name'), S.name);
    seenNums.add(m[1]);
  }
  assert.ok(seenNums.size > 200, 'drawn, not fixed');
});

test('loadMe: errors, the inventory page, quests and a guest tutorial reward', async () => {
  // no login: a redraw and nothing sent
  await api.loadMe();
  assert.deepEqual(seen, [['render']]);
  assert.equal(calls('/api/').length, 0);

  login(3600000);
  net.script.push({ match: to('/api/me'), answer: { status: 503, body: { error: 'unavailable' } }, once: true });
  await api.loadMe();
  assert.equal(S.accountDown, true);

  seen.length = 0;
  items.set('tw.tutDone', '1');
  location.set('/inventory');
  S.inv = null;
  net.script.push({ match: to('/api/me'), answer: { body: { name: 'Ann', tutorial: false, email: 'e', provider: 'google' } }, once: true });
  net.script.push({ match: to('/api/tutorial', 'POST'), answer: { body: { name: 'Ann', tutorial: true, reward: 50 } }, once: true });
  await api.loadMe();
  assert.equal(S.accountDown, false);
  assert.equal(S.me.tutorial, true);
  assert.equal(S.me.email, 'e');
  assert.equal(Object.hasOwn(S.me, 'reward'), false);
  const names = seen.map((s) => s[0]);
  assert.ok(names.includes('invOpen'));
  assert.deepEqual(seen.find((s) => s[0] === 'loadQuests'), ['loadQuests', true]);
});
