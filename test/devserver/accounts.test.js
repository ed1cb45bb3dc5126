// The stand-in's account routes: tokens to accounts, answers and error
// words, and the desktop build's cross-origin access.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { startStandIn } from '../../devserver/server.js';
import { CARD_PRICE, START_COINS, TUTORIAL_REWARD } from '../../devserver/accounts.js';
import { defaultDeck } from '../../public/game/engine.js';
import { accessToken } from './client.js';

let s;
let base;
before(async () => {
  s = await startStandIn({ port: 0 });
  base = s.ctx.base;
});
after(() => s.close());
beforeEach(() => s.ctx.reset());

// control calls only: they carry the control header
const post = (url, body) =>
  fetch(url, { method: 'POST', headers: { 'x-tarn-control': '1' }, body: JSON.stringify(body) }).then((r) => r.json());
const ctl = (name, body = {}) => post(`${base}/__ctl/accounts/${name}`, body);

async function signIn(email = 'ann@test') {
  const access = await accessToken(s, email);
  const call = async (path, body) => {
    const r2 = await fetch(`${base}/api/${path}`, {
      method: body === undefined ? 'GET' : 'POST',
      headers: { authorization: 'Bearer ' + access, 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return { status: r2.status, body: await r2.json() };
  };
  await call('me'); // the account exists from its first call
  return call;
}

test('no token, a bad token or the wrong method', async () => {
  assert.deepEqual(await (await fetch(base + '/api/me')).json(), { error: 'sign in' });
  const r = await fetch(base + '/api/me', { headers: { authorization: 'Bearer nope' } });
  assert.equal(r.status, 401);
  const call = await signIn();
  assert.equal((await call('me', {})).status, 405);
  assert.equal((await call('daily')).status, 405);
  assert.equal((await call('nothing-here')).body.error, 'unavailable');
});

test('me answers the record with e-mail; the POST answers carry it without', async () => {
  const call = await signIn();
  const me = (await call('me')).body;
  assert.equal(me.email, 'ann@test');
  assert.equal(me.provider, 'google');
  assert.equal(me.coins, START_COINS);
  assert.equal(me.name, null);
  assert.equal(me.freeRename, true);
  for (const k of ['earned', 'games', 'wins', 'owned', 'decks', 'slots', 'equipped', 'shop', 'tutorial']) assert.ok(Object.hasOwn(me, k), k);
  const named = await call('name', { name: '  Ann\u0007 ' });
  assert.equal(named.status, 200);
  assert.equal(named.body.name, 'Ann');
  assert.equal(Object.hasOwn(named.body, 'email'), false);
});

test('names: the first and the first change are free, then 20 crystals', async () => {
  const call = await signIn();
  await ctl('set', { email: 'ann@test', coins: 25 });
  assert.equal((await call('name', { name: '' })).body.error, 'name');
  assert.equal((await call('name', { name: 'x'.repeat(17) })).body.error, 'name');
  assert.equal((await call('name', { name: 'Ann' })).body.coins, 25);
  const first = (await call('name', { name: 'Anna' })).body;
  assert.equal(first.coins, 25);
  assert.equal(first.freeRename, false);
  assert.equal((await call('name', { name: 'Annie' })).body.coins, 5);
  assert.equal((await call('name', { name: 'Anya' })).body.error, 'coins');
});

test('a rename loses the marks that turn or break the text and what draws as nothing; a name with nothing to see is refused', async () => {
  // the cleaning itself is the shared one's (test/game/names.test.js): here, that the route uses it
  const call = await signIn();
  for (const bad of ['Ann\ud800', '\u3164\u3164', '\u200B\u2800', '   ', 42]) {
    assert.equal((await call('name', { name: bad })).body.error, 'name', JSON.stringify(bad));
  }
  assert.equal((await call('name', { name: '\u200fAnn\u2028\u200B' })).body.name, 'Ann');
  assert.equal((await call('name', { name: 'Abcdefghijklmnopq' })).body.error, 'name', 'longer than a name');
});

test('buy: price, coins, owned; buy-slot', async () => {
  const call = await signIn();
  await ctl('set', { email: 'ann@test', coins: 1000 });
  assert.equal((await call('buy', { item: 'javelin', price: 1 })).body.error, 'price');
  await ctl('price', { item: 'javelin', price: 250 });
  assert.equal((await call('buy', { item: 'javelin', price: CARD_PRICE })).body.error, 'price');
  const bought = (await call('buy', { item: 'javelin', price: 250 })).body;
  assert.deepEqual(bought.owned, ['javelin']);
  assert.equal(bought.coins, 750);
  assert.equal((await call('buy', { item: 'javelin', price: 250 })).body.error, 'owned');
  assert.equal((await call('buy', { item: 'back.ocean', price: 480 })).body.coins, 270);
  assert.equal((await call('buy', { item: 'back.grass_field', price: 600 })).body.error, 'coins');
  assert.equal((await call('buy', { item: 'emote.crystal', price: 0 })).body.error, 'item');
  assert.equal((await call('buy', { item: '__proto__', price: 0 })).body.error, 'item');
  const slot = (await call('buy-slot', {})).body;
  assert.equal(slot.slots, 2);
  assert.equal(slot.coins, 270, 'the second slot is free');
  const third = (await call('buy-slot', {})).body;
  assert.deepEqual([third.slots, third.coins], [3, 170], 'the third costs 100');
  assert.equal((await call('buy-slot', {})).body.error, 'coins', 'the fourth costs 200');
});

test('a purchase asked again with its request id is done once; a slot bought at a stale price is refused', async () => {
  const call = await signIn();
  await ctl('set', { email: 'ann@test', coins: 1000, slots: 2 });
  // the answer of the first ask is lost: the same ask again answers the account, charged once
  const cases = [
    ['buy-slot', { price: 100, rid: 'r-slot' }, (b) => [b.slots, b.coins], [3, 900]],
    ['buy', { item: 'javelin', price: CARD_PRICE, rid: 'r-card' }, (b) => [b.owned, b.coins], [['javelin'], 900 - CARD_PRICE]],
  ];
  for (const [path, body, read, want] of cases) {
    const first = await call(path, body);
    const again = await call(path, body);
    assert.deepEqual([first.status, again.status], [200, 200], path);
    assert.deepEqual(read(first.body), want, path);
    assert.deepEqual(read(again.body), want, `${path}: nothing more charged`);
  }
  // a refusal is remembered too
  await ctl('set', { email: 'ann@test', coins: 100 });
  assert.equal((await call('buy', { item: 'back.grass_field', price: 600, rid: 'r-short' })).body.error, 'coins');
  await ctl('set', { email: 'ann@test', coins: 5000 });
  assert.equal((await call('buy', { item: 'back.grass_field', price: 600, rid: 'r-short' })).body.error, 'coins');
  // a new tap with the slot price the page showed before the last slot was bought buys nothing
  assert.equal((await call('buy-slot', { price: 100, rid: 'r-slot-2' })).body.error, 'price');
  assert.equal((await call('buy-slot', { price: 200, rid: 'r-slot-3' })).body.slots, 4);
  // an old page sends neither: each ask is a purchase, as before
  assert.equal((await call('buy-slot', {})).body.slots, 5);
});

test('equip: slots and items, and taking a back off', async () => {
  const call = await signIn();
  await ctl('set', { email: 'ann@test', owned: ['back.red', 'emote.sigma'] });
  assert.equal((await call('equip', { slot: 'back', item: 'back.red' })).body.equipped.back, 'back.red');
  assert.equal((await call('equip', { slot: 'back', item: null })).body.equipped.back, null);
  assert.equal((await call('equip', { slot: 'back', item: 'back.teal' })).body.error, 'item');
  assert.equal((await call('equip', { slot: 'avatar', item: 'face.3' })).body.equipped.avatar, 'face.3');
  assert.deepEqual((await call('equip', { slot: 'emotes', item: ['emote.sigma', 'love', 'emote.emo'] })).body.equipped.emotes, ['emote.sigma', 'love']);
  assert.equal((await call('equip', { slot: 'hat', item: null })).body.error, 'slot');
  assert.equal((await call('equip', { slot: 'mainDeck', item: 0 })).body.error, 'item');
});

test('deck: the rules word comes back verbatim', async () => {
  const call = await signIn();
  const deck = defaultDeck();
  const saved = (await call('deck', { slot: 0, name: 'Mine', cards: deck })).body;
  assert.equal(saved.decks[0].name, 'Mine');
  assert.equal((await call('deck', { slot: 0, name: 'Mine', cards: { fireball: 3 } })).body.error, 'a deck needs 40 to 70 cards');
  assert.equal((await call('deck', { slot: 0, name: 'X', cards: { ...deck, javelin: 1 } })).body.error, "Lightning Javelin isn't unlocked");
  assert.equal((await call('deck', { slot: 3, name: 'X', cards: deck })).body.error, 'no such deck slot');
  assert.equal((await call('equip', { slot: 'mainDeck', item: 0 })).body.equipped.mainDeck, 0);
});

test('daily and weekly claims', async () => {
  const call = await signIn();
  const q = (await call('quests')).body;
  assert.deepEqual(q.daily, { today: false, day: 1, days: 0, ladder: [10, 15, 20, 25, 30, 40, 75] });
  assert.equal(q.track.steps.length, 12);
  const d = (await call('daily', {})).body;
  assert.equal(d.paid, true);
  assert.equal(d.coins, START_COINS + 10);
  assert.equal(d.quests.daily.today, true);
  assert.equal((await call('daily', {})).body.error, 'already');

  assert.equal((await call('quest', {})).body.error, 'nothing');
  await ctl('stat', { email: 'ann@test', stat: 'games', n: 2 });
  const w = (await call('quest', {})).body;
  assert.equal(w.coins, START_COINS + 10 + 25);
  assert.equal(w.quests.track.steps[0].claimed, true);
  assert.equal(w.quests.track.step, 1);

  await ctl('quests', { off: true });
  assert.deepEqual((await call('quests')).body, { off: true });
});

test('redeem words', async () => {
  const call = await signIn();
  const ok = (await call('redeem', { code: 'welcome' })).body;
  assert.deepEqual(ok.redeemed, { crystals: 50, items: [] });
  assert.equal(ok.coins, START_COINS + 50);
  assert.equal((await call('redeem', { code: 'WELCOME' })).body.error, 'already');
  assert.equal((await call('redeem', { code: 'NOPE' })).body.error, 'invalid');
  assert.equal((await call('redeem', { code: 'OLDNEWS' })).body.error, 'expired');
  assert.equal((await call('redeem', { code: 'GONE' })).body.error, 'used up');
  assert.equal((await call('redeem', { code: 'x' })).body.error, 'too fast');
  const other = await signIn('bob@test');
  assert.deepEqual((await other('redeem', { code: 'PHRASES' })).body.redeemed.items, ['phrase.lucky', 'phrase.meow']);
});

test('tutorial pays once; deleting the account ends its sessions', async () => {
  const call = await signIn();
  const t1 = (await call('tutorial', {})).body;
  assert.equal(t1.reward, TUTORIAL_REWARD);
  assert.equal(t1.tutorial, true);
  assert.equal((await call('tutorial', {})).body.reward, 0);
  assert.equal((await call('delete-account', { confirm: 'delete' })).body.error, 'confirm');
  assert.deepEqual((await call('delete-account', { confirm: 'DELETE' })).body, { ok: true });
  assert.equal((await call('me')).status, 401);
  // signing in again makes a fresh account
  const again = await signIn();
  assert.equal((await again('me')).body.tutorial, false);
});

test('a failure set by the control answers unavailable once', async () => {
  const call = await signIn();
  await post(`${base}/__ctl/fail`, { path: '/api/me' });
  assert.deepEqual(await call('me'), { status: 503, body: { error: 'unavailable' } });
  assert.equal((await call('me')).status, 200);
});

test('CORS for the desktop build: account calls, plain files and the seat question', async () => {
  const origin = 'tarn://app';
  const pre = await fetch(base + '/api/me', {
    method: 'OPTIONS',
    headers: { origin, 'access-control-request-method': 'GET', 'access-control-request-headers': 'authorization,content-type' },
  });
  assert.equal(pre.status, 204);
  assert.equal(pre.headers.get('access-control-allow-origin'), origin);
  assert.match(pre.headers.get('access-control-allow-headers'), /authorization/);
  for (const p of ['/api/me', '/api/config', '/changes.json']) {
    const r = await fetch(base + p, { headers: { origin } });
    assert.equal(r.headers.get('access-control-allow-origin'), origin, p);
    const other = await fetch(base + p, { headers: { origin: 'https://evil.example' } });
    assert.equal(other.headers.get('access-control-allow-origin'), null, p);
  }
  const seated = await fetch(base + '/seated/ABCD12', { method: 'POST', headers: { origin }, body: JSON.stringify({ token: 't' }) });
  assert.equal(seated.headers.get('access-control-allow-origin'), origin);
  const notes = await fetch(base + '/changes.json');
  assert.deepEqual(await notes.json(), JSON.parse(readFileSync(new URL('../../public/changes.json', import.meta.url), 'utf8')));
  const v = await fetch(base + '/app-version.json');
  assert.equal(v.headers.get('access-control-allow-origin'), '*');
  // the real file, as it is in the web root
  assert.deepEqual(await v.json(), JSON.parse(readFileSync(new URL('../../public/app-version.json', import.meta.url), 'utf8')));
  const evil = await fetch(base + '/api/me', { method: 'OPTIONS', headers: { origin: 'https://evil.example' } });
  assert.equal(evil.status, 403);
});
