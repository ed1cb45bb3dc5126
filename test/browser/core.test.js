// The page skeleton and the client core as the page loads them.
import { test, describe, after } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, wipe } from './harness.js';

const standIn = pageSuite({ reset: false });
// the core's own defaults: nothing stored that a new profile would not have
const load = (opts = {}) =>
  standIn.open(opts.storage === 'throw' ? opts : { ...opts, storage: { 'tw.fxLevel': null, ...opts.storage } });

// One booted page of default settings serves the tests that only read the
// page or call the core's functions; each leaves it as it found it, and the
// page closes after the last of them (an open page keeps burning time).
let shared = null;
const booted = async () => (shared ??= await load({ keep: true }));

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('on one booted page of default settings', () => {
  after(() => shared?.context.close());

  test('the page has its head in order, its body and the overlay roots in order', async () => {
    const { page, errors } = await booted();
    const shape = await page.evaluate(() => ({
      head: [...document.head.children].map((e) =>
        e.tagName === 'META'
          ? e.getAttribute('charset') ? 'charset' : e.getAttribute('name') || e.getAttribute('property')
          : e.tagName === 'LINK' ? `${e.rel}:${e.getAttribute('href')}` : e.tagName.toLowerCase(),
      ),
      body: [...document.body.children].map((e) =>
        e.id ? `${e.tagName.toLowerCase()}#${e.id}` : e.tagName === 'SCRIPT' ? `script:${e.getAttribute('src')}` : e.tagName.toLowerCase(),
      ),
      hidden: ['fx', 'spot'].map((id) => document.getElementById(id).getAttribute('aria-hidden')),
      lang: document.documentElement.lang,
      title: document.title,
    }));
    assert.deepEqual(errors, []);
    assert.equal(shape.lang, 'en');
    assert.equal(shape.title, 'Tarn Wick');
    const at = (x) => shape.head.indexOf(x);
    const order = [
      'charset', 'viewport', 'theme-color', 'title', 'description', 'og:type', 'twitter:card',
      'icon:/icons/icon-192.png', 'apple-touch-icon:/icons/apple-touch-icon.png', 'manifest:/manifest.webmanifest',
      'apple-mobile-web-app-capable', 'mobile-web-app-capable', 'apple-mobile-web-app-title',
      'preload:/fonts/kanit-latin-400-normal.woff2', 'stylesheet:/fonts.css', 'preload:/ui/main_bg.webp',
      'preload:/ui/button_yellow.webp', 'stylesheet:/title.css',
    ];
    for (const x of order) assert.ok(at(x) >= 0, `head lacks ${x}`);
    for (let i = 1; i < order.length; i++) assert.ok(at(order[i - 1]) < at(order[i]), `${order[i - 1]} before ${order[i]}`);
    assert.deepEqual(shape.hidden, ['true', 'true']);
    assert.deepEqual(shape.body, [
      // the start script adds the game's module after itself
      'main#app', 'div#fx', 'div#spot', 'script:/load-guard.js', 'script:/start.js', 'script:/app.js',
      'div#reconnect', 'div#emotes-screen', 'div#name-ask', 'div#whats-new', 'div#sign-in', 'div#settings',
      'div#update-bar', 'div#invites', 'div#quit-ask', 'div#update-screen', 'div#tut',
    ]);
  });

  test('esc, t and tt', async () => {
    const { page } = await booted();
    const r = await page.evaluate(async () => {
      const { esc, t, tt, S } = await import('/client/core.js');
      const { STR } = await import('/i18n.js');
      const { TUT } = await import('/tutorial-texts.js');
      const { thaiLines } = await import('/client/thai.js');
      STR.en.zzOnlyEn = 'english';
      STR.en.zzFn = (n) => `turn of ${n}`;
      STR.th.zzFn = (n) => `ตาของ ${n}`;
      STR.en.zzList = ['a', 'b'];
      const out = {
        esc: [esc(null), esc(undefined), esc('<b>"x"</b>'), esc("a&'b"), esc(0), esc(false)],
        en: [t('zzOnlyEn'), t('zzFn', 'Ann'), t('zzList'), t('constructor'), t('__proto__'), t('zzMissing')],
        tt: [tt('reward', 30), tt('constructor'), tt('zzMissing')],
        ttEn: TUT.en.reward(30),
      };
      S.lang = 'th';
      out.th = [t('zzOnlyEn'), t('zzFn', 'Ann'), thaiLines('ตาของ Ann')];
      // Thai text comes with its line breaks between words
      out.ttTh = [tt('reward', 30), thaiLines(TUT.th.reward(30))];
      S.lang = 'en';
      for (const k of ['zzOnlyEn', 'zzFn', 'zzList']) delete STR.en[k];
      delete STR.th.zzFn;
      return out;
    });
    assert.deepEqual(r.esc, ['', '', '&#60;b&#62;&#34;x&#34;&#60;/b&#62;', 'a&#38;&#39;b', '0', 'false']);
    assert.deepEqual(r.en, ['english', 'turn of Ann', ['a', 'b'], undefined, undefined, undefined]);
    assert.deepEqual(r.th, ['english', r.th[2], r.th[2]]);
    assert.equal(r.th[2].replace(/[\u2060\u200b]/g, ''), 'ตาของ Ann');
    // the tutorial's table is frozen: a real key of it, in both languages
    assert.deepEqual(r.tt, [r.ttEn, undefined, undefined]);
    assert.match(r.tt[0], /30/);
    assert.equal(r.ttTh[0], r.ttTh[1]);
    assert.notEqual(r.ttTh[0], r.tt[0]);
  });

  test('applyFx sets the settings and, through the redraw, the page classes for every level and shake', async () => {
    const { page } = await booted();
    const rows = await page.evaluate(async () => {
      const { applyFx, fxOn, S, FX_LEVELS } = await import('/client/core.js');
      const was = [S.fxLevel, S.shakeOn];
      const out = [];
      for (const level of FX_LEVELS) {
        for (const shake of [true, false]) {
          S.fxLevel = level;
          S.shakeOn = shake;
          applyFx();
          const cl = document.documentElement.classList;
          out.push([level, shake, fxOn(), __fx.settings.lite, __fx.settings.shake, cl.contains('potato'), cl.contains('no-shake')]);
        }
      }
      [S.fxLevel, S.shakeOn] = was;
      applyFx();
      return out;
    });
    assert.deepEqual(rows, [
      ['off', true, false, false, false, false, true],
      ['off', false, false, false, false, false, true],
      ['potato', true, true, true, false, true, true],
      ['potato', false, true, true, false, true, true],
      ['performance', true, true, false, true, false, false],
      ['performance', false, true, false, false, false, true],
    ]);
  });

  test('outside words: room codes, queue formats and own keys only', async () => {
    const { page } = await booted();
    const r = await page.evaluate(async () => {
      const { roomCode, queueFormat, own } = await import('/client/core.js');
      return {
        rooms: ['ab12', 'AB12CD34', 'AB12CD345', 'ab', '', null, 1234, 'AB 12', 'ÄB12', ['AB12']].map(roomCode),
        formats: ['2', '6', '2v2v2', '7', '2V2', 'constructor', 2, null].map(queueFormat),
        own: [own({ a: 1 }, 'a'), own({ a: 1 }, 'constructor'), own({ a: 1 }, '__proto__'), own({ 0: 'z' }, 0), own(null, 'a')],
      };
    });
    assert.deepEqual(r.rooms, ['AB12', 'AB12CD34', null, null, null, null, null, null, null, null]);
    assert.deepEqual(r.formats, ['2', '6', '2v2v2', null, null, null, null, null]);
    assert.deepEqual(r.own, [1, undefined, undefined, 'z', undefined]);
  });

  test('socket addresses carry app only in the desktop build, once the version is known', async () => {
    const web = await booted();
    const webUrl = await web.page.evaluate(async () => (await import('/client/core.js')).wsUrl('/ws/ABCD'));
    assert.equal(webUrl, `ws://127.0.0.1:${standIn.port}/ws/ABCD`);
    assert.deepEqual(await web.page.evaluate(() => window.__bridgeCalls), undefined);

    // a bridge that never answers the version: the address stays without it
    const held = await load({ desktop: { version: '0.3.1', delay: 'held' } });
    const before = await held.page.evaluate(async () => (await import('/client/core.js')).wsUrl('/ws/ABCD'));
    assert.equal(before, `ws://127.0.0.1:${standIn.port}/ws/ABCD`);
    await held.context.close();

    // a bridge that answers at once (its answer comes before the page's 5 s
    // time-out however busy the page is: both are timers, and the shorter fires first)
    const app = await load({ desktop: { version: '0.3.1', delay: 0 } });
    await until(() => app.page.evaluate(async () => (await import('/client/core.js')).appVersion === '0.3.1'));
    const after = await app.page.evaluate(async () => (await import('/client/core.js')).wsUrl('/ws/ABCD'));
    assert.equal(after, `ws://127.0.0.1:${standIn.port}/ws/ABCD?app=0.3.1`);
    // the core and the launch update check each ask the bridge: only for the version and the updater
    const calls = await app.page.evaluate(() => window.__bridgeCalls);
    assert.ok(calls.length >= 1 && calls.every((c) => c === 'app.version' || c.startsWith('updater.')), calls.join());
    await app.context.close();
  });

  test('preloadArt fetches every card and event picture, small and big, and the back, once', async () => {
    const { page } = await booted();
    const r = await page.evaluate(async () => {
      const srcs = [];
      const desc = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, 'src');
      Object.defineProperty(HTMLImageElement.prototype, 'src', {
        configurable: true,
        get() {
          return desc.get.call(this);
        },
        set(v) {
          srcs.push(v);
          desc.set.call(this, v);
        },
      });
      try {
        const { preloadArt } = await import('/client/core.js');
        const { CARDS, EVENTS } = await import('/game/engine.js');
        preloadArt();
        const first = srcs.length;
        preloadArt();
        return { srcs, first, keys: [...Object.keys(CARDS), ...Object.keys(EVENTS)] };
      } finally {
        Object.defineProperty(HTMLImageElement.prototype, 'src', desc);
      }
    });
    assert.equal(r.srcs.length, r.first, 'a second call fetches nothing');
    const want = new Set(['/cards/back.webp']);
    for (const k of r.keys) (want.add(`/cards/${k}.webp`), want.add(`/cards/big/${k}.webp`));
    assert.deepEqual(new Set(r.srcs), want);
    assert.equal(r.srcs.length, want.size);
    assert.ok(r.keys.includes('fireball') && r.keys.length > 20);
  });
});

test('empty storage with reduced motion starts at potato and writes a new player code', async () => {
  const { page, context } = await load({ reducedMotion: true });
  const s = await page.evaluate(async () => ({
    level: __tarn.fxLevel,
    fxOn: (await import('/client/core.js')).fxOn(),
    lite: __fx.settings.lite,
    shake: __fx.settings.shake,
    cls: document.documentElement.className,
    token: __tarn.token,
    stored: localStorage.getItem('tw.token'),
    lang: __tarn.lang,
    muted: __tarn.muted,
    name: __tarn.name,
    vols: [__tarn.musicVol, __tarn.sfxVol],
    room: __tarn.room,
  }));
  assert.equal(s.level, 'potato');
  assert.equal(s.fxOn, true);
  assert.equal(s.lite, true);
  assert.equal(s.shake, false);
  assert.match(s.cls, /\bpotato\b/);
  assert.match(s.cls, /\bno-shake\b/);
  assert.match(s.token, UUID);
  assert.equal(s.stored, s.token);
  assert.deepEqual([s.lang, s.muted, s.name, s.vols, s.room], ['en', false, '', [100, 100], null]);
  await context.close();
});

test('stored settings: levels, the older fx key, language and volumes', async () => {
  const cases = [
    { storage: { 'tw.fx': 'off' }, reducedMotion: true, want: { fxLevel: 'off' } },
    { storage: { 'tw.fx': 'off', 'tw.fxLevel': 'performance' }, want: { fxLevel: 'performance' } },
    { storage: { 'tw.fxLevel': 'ultra' }, want: { fxLevel: 'performance' } },
    { storage: { 'tw.fxLevel': 'ultra' }, reducedMotion: true, want: { fxLevel: 'potato' } },
    { storage: { 'tw.lang': 'th', 'tw.muted': '1', 'tw.name': 'Ann', 'tw.shake': 'off' },
      want: { lang: 'th', muted: true, name: 'Ann', shakeOn: false } },
    { storage: { 'tw.lang': 'TH', 'tw.muted': 'yes' }, want: { lang: 'en', muted: false } },
    { storage: { 'tw.musicVol': '0', 'tw.sfxVol': '42' }, want: { musicVol: 0, sfxVol: 42 } },
    { storage: { 'tw.musicVol': '100', 'tw.sfxVol': '7' }, want: { musicVol: 100, sfxVol: 7 } },
  ];
  for (const bad of ['abc', '101', '-1', '5.5', '', ' 50', '1e2', '0x10', '050']) {
    cases.push({ storage: { 'tw.musicVol': bad, 'tw.sfxVol': bad }, want: { musicVol: 100, sfxVol: 100 } });
  }
  // the start-up read the page runs first (the booted page's is checked above): each
  // case on the emptied storage of one blank page, by a core of its own (its own
  // address, so its own state and a start-up not yet run)
  const { page, context } = await load({ blank: true });
  for (const [i, c] of cases.entries()) {
    await page.emulateMedia({ reducedMotion: c.reducedMotion ? 'reduce' : 'no-preference' });
    const got = await page.evaluate(
      async ({ i, items, keys }) => {
        localStorage.clear();
        for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
        const S = (await import(`/client/core.js?case=${i}`)).initCore();
        return Object.fromEntries(keys.map((k) => [k, S[k]]));
      },
      { i, items: c.storage, keys: Object.keys(c.want) },
    );
    assert.deepEqual(got, c.want, JSON.stringify(c.storage));
  }
  await context.close();
});

test('a stored player code is kept', async () => {
  const { page, context } = await load({ storage: { 'tw.token': 'kept-code-1' } });
  assert.deepEqual(await page.evaluate(() => [__tarn.token, localStorage.getItem('tw.token')]), ['kept-code-1', 'kept-code-1']);
  await context.close();
});

test('the room in the address: upper-cased when 4 to 8 letters or digits, else none', async () => {
  const cases = [
    ['/?room=abcd12', 'ABCD12'],
    ['/?room=ab', null],
    ['/?room=ABCDEFGHJ', null],
    ['/?room=ABCD', 'ABCD'],
    ['/?room=ABCD-1', null],
    ['/?room=%3Cb%3E1234', null],
    ['/shop?room=zz99zz99', 'ZZ99ZZ99'],
  ];
  // one context; each case a boot of its own from storage wiped to a new profile's
  const { page, context, errors, origin } = await load({ blank: true });
  for (const [path, want] of cases) {
    // with a name stored the boot keeps the room and joins it
    await wipe(page, origin, { 'tw.fxLevel': null, 'tw.name': 'Ann' });
    errors.length = 0;
    await page.goto(origin + path);
    await page.waitForFunction(() => document.getElementById('tut') !== null);
    assert.equal(await page.evaluate(() => __tarn.room), want, path);
    assert.deepEqual(errors, []);
  }
  await context.close();
});

test('storage that throws reads as empty and the page still loads', async () => {
  const { page, context, errors } = await load({ storage: 'throw', reducedMotion: true });
  const s = await page.evaluate(async () => {
    const { store } = await import('/client/core.js');
    store.set('name', 'x');
    store.del('room');
    return { level: __tarn.fxLevel, token: __tarn.token, name: store.get('name'), lang: __tarn.lang };
  });
  assert.deepEqual(errors, []);
  assert.equal(s.level, 'potato');
  assert.match(s.token, UUID);
  assert.equal(s.name, null);
  assert.equal(s.lang, 'en');
  await context.close();
});

test('without randomUUID the player code still comes from the crypto source', async () => {
  const { page, context, errors } = await load({
    noRandomUUID: true,
    init: () => {
      window.__mathRandomCalls = 0;
      const orig = Math.random;
      Math.random = () => (window.__mathRandomCalls++, orig());
      window.__grvCalls = 0;
      const grv = Crypto.prototype.getRandomValues;
      Crypto.prototype.getRandomValues = function (a) {
        window.__grvCalls++;
        return grv.call(this, a);
      };
    },
  });
  const s = await page.evaluate(async () => {
    const { makeToken } = await import('/client/core.js');
    // other modules may use Math.random for looks: count only the codes' own calls
    const grv0 = __grvCalls;
    __mathRandomCalls = 0;
    const more = new Set(Array.from({ length: 200 }, makeToken));
    return { token: __tarn.token, uuid: typeof crypto.randomUUID, grv: __grvCalls - grv0, math: __mathRandomCalls, distinct: more.size };
  });
  assert.deepEqual(errors, []);
  assert.equal(s.uuid, 'undefined');
  assert.match(s.token, UUID);
  assert.ok(s.grv >= 200, 'getRandomValues was used for each code');
  assert.equal(s.math, 0, 'Math.random was not used');
  assert.equal(s.distinct, 200);
  await context.close();
});

test('debug globals only on localhost and 127.0.0.1', async () => {
  // *.localhost resolves to loopback in chromium, so the stand-in answers these hosts too.
  const cases = [
    ['localhost', true, '', '/api/config'],
    ['tarn.localhost', false, '', '/api/config'],
  ];
  for (const [host, debug, server, url] of cases) {
    const { page, context } = await load({ host });
    const r = await page.evaluate(async () => {
      const core = await import('/client/core.js');
      return { debug: '__tarn' in window && '__fx' in window, server: core.SERVER, url: core.serverUrl('/api/config') };
    });
    assert.equal(r.debug, debug, host);
    assert.equal(r.server, server);
    assert.equal(r.url, url);
    await context.close();
  }
});
