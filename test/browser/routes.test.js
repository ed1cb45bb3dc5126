// Page paths, titles, the account gate, Back and Forward, and the chrome.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { pageSuite, until, wipe, REPO } from './harness.js';

const standIn = pageSuite({ reset: false });

const TITLES = {
  shop: 'Shop',
  decks: 'My decks',
  inventory: 'Inventory',
  profile: 'Profile',
  friends: 'Friends',
  quests: 'Quests',
  privacy: 'Privacy policy',
  terms: 'Terms of service',
};

const app = (page) => page.evaluate(() => document.getElementById('app').innerHTML);

// The tests that draw or step through the history in a running page share one
// booted page: each starts it on the title screen, out of any room, with no
// steps to undo. Its history holds only entries of that one document.
let shared = null;

async function booted() {
  if (!shared || shared.page.isClosed()) shared = await standIn.open({ keep: true });
  await shared.page.evaluate(async () => {
    const { applyRoute } = await import('/client/routes.js');
    __tarn.room = null;
    __tarn.navDepth = 0;
    history.replaceState(null, '', '/');
    applyRoute();
  });
  shared.errors.length = 0;
  return shared;
}

after(() => shared?.context.close());

/**
 * One page for whole loads of the game page, each as a fresh profile's first
 * load: storage cleared (then `items` preset) and the service worker bypassed.
 */
async function loader() {
  const context = await standIn.browser.newContext({ reducedMotion: 'no-preference', serviceWorkers: 'block' });
  context.setDefaultTimeout(180_000);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  async function load(to, items = {}) {
    errors.length = 0;
    await wipe(page, new URL(standIn.url).origin, items);
    await page.goto(standIn.url + to);
    await page.waitForFunction(() => document.getElementById('tut') !== null);
  }
  return { page, context, errors, load };
}

test('every page path loads the game page with its title; signed out, account pages show the gate', async () => {
  const { PAGES } = await import('../../public/client/pagelist.js');
  assert.deepEqual(PAGES, Object.keys(TITLES));
  // one page loads each path in turn: every path is a full load of the game page
  const { page, context, errors, load } = await loader();
  for (const p of PAGES) {
    await load(p);
    await until(async () => (await app(page)).includes('page-view'));
    const html = await app(page);
    assert.equal(await page.title(), `${TITLES[p]} · Tarn Wick`, p);
    assert.match(html, new RegExp(`<h2>${TITLES[p]}</h2>`), p);
    if (p === 'privacy' || p === 'terms') {
      assert.match(html, /class="sheet legal-page"/, p);
      assert.doesNotMatch(html, /page-gate/, p);
    } else {
      assert.match(html, /class="sheet small page-gate"/, p);
      assert.match(html, /Sign in to see this page\.<\/p><button class="btn primary" data-act="signIn">Sign in<\/button>/, p);
    }
    assert.deepEqual(errors, [], p);
  }
  await context.close();
});

test("the sign-in gate as drawn: its header spans the reading column with Back at its end, above the gate's line, and Sign in at the start", async () => {
  const { page, context, errors, load } = await loader();
  for (const { width, height, lang } of [
    { width: 1280, height: 800, lang: 'en' },
    { width: 390, height: 844, lang: 'th' },
  ]) {
    await page.setViewportSize({ width, height });
    await load('shop', { 'tw.lang': lang });
    await page.waitForSelector('html.styled .page-gate [data-act="signIn"]');
    const r = await page.evaluate(() => {
      const gate = document.querySelector('.page-gate');
      const cs = getComputedStyle(gate);
      const box = (s) => {
        const b = document.querySelector(s).getBoundingClientRect();
        return { left: Math.round(b.left), right: Math.round(b.right), top: Math.round(b.top), bottom: Math.round(b.bottom) };
      };
      const g = gate.getBoundingClientRect();
      return {
        column: { left: Math.round(g.left + parseFloat(cs.paddingLeft)), right: Math.round(g.right - parseFloat(cs.paddingRight)) },
        head: box('.page-gate .screen-head'),
        back: box('.page-gate .page-back'),
        line: box('.page-gate > p'),
        sign: box('.page-gate [data-act="signIn"]'),
      };
    });
    const at = `${width} ${lang}`;
    assert.deepEqual([r.head.left, r.head.right], [r.column.left, r.column.right], `${at}: the header spans the column`);
    assert.equal(r.back.right, r.column.right, `${at}: Back at the header's end`);
    assert.ok(r.back.bottom <= r.line.top, `${at}: Back (${r.back.top}–${r.back.bottom}) above the gate's line (${r.line.top})`);
    assert.equal(r.sign.left, r.column.left, `${at}: Sign in at the start of the column`);
    assert.ok(r.sign.top >= r.line.bottom, `${at}: Sign in under the line`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('the gate while a stored sign-in loads, and while accounts are down', async () => {
  const { page } = await booted();
  const r = await page.evaluate(async () => {
    const { pageView } = await import('/client/screens/pages.js');
    const { S, store } = await import('/client/core.js');
    const me = S.me;
    S.me = null;
    store.set('login', JSON.stringify({ access: 'a', refresh: 'r', until: Date.now() + 3600e3 }));
    const loading = pageView('shop');
    S.accountDown = true;
    const down = pageView('decks');
    store.del('login');
    S.accountDown = false;
    const open = pageView('terms');
    S.me = { name: 'Ann' };
    const unknown = pageView('nope');
    S.me = me;
    return { loading, down, open, unknown };
  });
  assert.match(r.loading, /<p class="muted">Connecting…<\/p><\/div><\/div>$/);
  assert.doesNotMatch(r.loading, /data-act="signIn"/);
  assert.match(r.down, /<p class="muted">Accounts are unavailable right now\. You can still play\.<\/p>/);
  assert.doesNotMatch(r.down, /data-act="signIn"/);
  assert.match(r.open, /legal-page/);
  assert.equal(r.unknown, '');
});

test('a mistyped path or a nested one shows the title screen, titled Tarn Wick', async () => {
  const { page } = await booted();
  const r = await page.evaluate(async () => {
    const { applyRoute } = await import('/client/routes.js');
    const { routePage } = await import('/client/core.js');
    const out = [];
    for (const p of ['/shopp', '/shop/', '/Shop', '/shop/x', '/constructor', '/?page=shop']) {
      history.replaceState(null, '', p);
      applyRoute();
      out.push([p, routePage(), document.title, document.querySelector('#app .page-view') === null]);
    }
    history.replaceState(null, '', '/');
    return out;
  });
  for (const [p, route, title, noPage] of r) {
    assert.equal(route, null, p);
    assert.equal(title, 'Tarn Wick', p);
    assert.ok(noPage, p);
  }
});

test('the page boots at a nested path: its addresses are root-absolute', async () => {
  const html = await readFile(path.join(REPO, 'public', 'index.html'), 'utf8');
  // the boot at the nested path is the page's only one
  const { page, context, errors } = await standIn.open({ blank: true });
  await context.route('**/deep/nested/path', (route) => route.fulfill({ status: 200, contentType: 'text/html', body: html }));
  await page.goto(`${standIn.url}deep/nested/path`);
  await page.waitForFunction(() => document.getElementById('tut') !== null);
  // the title's own sheet from the page, the whole one brought in after its first frame
  await page.waitForSelector('html.styled', { state: 'attached' });
  const r = await page.evaluate(() => ({
    sheets: [...document.styleSheets].map((s) => new URL(s.href ?? location.href).pathname).filter((p) => p.endsWith('.css')),
    title: document.title,
  }));
  assert.deepEqual(errors, []);
  assert.deepEqual(r.sheets.sort(), ['/fonts.css', '/style.css', '/title.css']);
  assert.equal(r.title, 'Tarn Wick');
  await context.close();
});

test('go, Back and Forward: steps through the history with titles; the Back button undoes steps', async () => {
  const { page } = await booted();
  const where = () => page.evaluate(() => [location.pathname, document.title, __tarn.navDepth]);
  await page.evaluate(async () => {
    const { go } = await import('/client/routes.js');
    go('shop');
    go('decks');
  });
  assert.deepEqual(await where(), ['/decks', 'My decks · Tarn Wick', 2]);
  await page.goBack();
  await until(async () => (await where())[0] === '/shop');
  assert.deepEqual(await where(), ['/shop', 'Shop · Tarn Wick', 1]);
  await page.goForward();
  await until(async () => (await where())[0] === '/decks');
  // a history move cannot tell Back from Forward: each counts one step back
  assert.deepEqual(await where(), ['/decks', 'My decks · Tarn Wick', 0]);

  // the page's own Back button goes back through the history while steps remain
  await page.evaluate(async () => (await import('/client/routes.js')).go('shop'));
  assert.deepEqual(await where(), ['/shop', 'Shop · Tarn Wick', 1]);
  await page.click('#app [data-act="pageBack"]');
  await until(async () => (await where())[0] === '/decks');
  assert.deepEqual(await where(), ['/decks', 'My decks · Tarn Wick', 0]);
  // no steps left: the title screen in place, no reload
  await page.evaluate(() => (window.__same = true));
  await page.click('#app [data-act="pageBack"]');
  await until(async () => (await where())[0] === '/');
  assert.deepEqual(await where(), ['/', 'Tarn Wick', 0]);
  assert.equal(await page.evaluate(() => window.__same), true);
  assert.equal(await page.$('#app .page-view'), null);
});

test('Back during a game keeps /?room= in the address and the title Tarn Wick', async () => {
  const { page } = await booted();
  await page.evaluate(async () => {
    const { go } = await import('/client/routes.js');
    go('shop');
    // entering a room replaces the address
    __tarn.room = 'ABCD';
    history.replaceState(null, '', '/?room=ABCD');
  });
  await page.goBack();
  await until(() => page.evaluate(() => location.search === '?room=ABCD'));
  // nothing moves it afterwards: two frames on, it still holds
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const r = await page.evaluate(() => [location.pathname + location.search, document.title, __tarn.room]);
  assert.deepEqual(r, ['/?room=ABCD', 'Tarn Wick', 'ABCD']);
});

test('legal pages in both languages; Back from one opened directly loads / afresh', async () => {
  const { LEGAL } = await import('../../public/legal.js');
  // one page for both languages: the stored language is set before each load
  const { page, context, load } = await loader();
  for (const lang of ['en', 'th']) {
    await load('terms', { 'tw.lang': lang });
    await until(async () => (await app(page)).includes('legal-page'));
    // the text as read: Thai carries invisible marks that only set where its lines break
    const r = await page.evaluate(() => ({
      h2: document.querySelector('#app .legal-page h2').textContent.replace(/[\u2060\u200b]/g, ''),
      sections: document.querySelectorAll('#app .legal-page section').length,
      other: document.querySelector('#app .legal-other button').outerHTML.replace(/[\u2060\u200b]/g, ''),
      title: document.title,
      lang: document.documentElement.lang,
    }));
    assert.equal(r.h2, LEGAL[lang].terms.title);
    assert.equal(r.sections, LEGAL[lang].terms.sections.length);
    assert.equal(r.other, `<button class="link-btn" data-act="panel" data-p="privacy">${LEGAL[lang].privacy.title} →</button>`);
    assert.equal(r.lang, lang);
    assert.equal(r.title, `${lang === 'th' ? 'ข้อกำหนดการให้บริการ' : 'Terms of service'} · Tarn Wick`);
    if (lang === 'en') {
      await page.evaluate(() => (window.__same = true));
      await page.click('#app [data-act="pageBack"]');
      await page.waitForURL(standIn.url);
      await page.waitForFunction(() => document.getElementById('tut') !== null);
      assert.equal(await page.evaluate(() => window.__same), undefined, 'loaded afresh');
    }
  }
  await context.close();
});

test('the sign-in window: tiles in order with inline marks, escaped labels', async () => {
  const { page } = await booted();
  const r = await page.evaluate(async () => {
    const { signInModal } = await import('/client/routes.js');
    const { S } = await import('/client/core.js');
    const me = S.me;
    S.me = null;
    S.signInAsk = null;
    const none = signInModal();
    S.signInAsk = {};
    const first = signInModal();
    S.me = { name: 'Ann' };
    const signedIn = signInModal();
    S.me = me;
    S.signInAsk = null;
    const tpl = document.createElement('template');
    tpl.innerHTML = first;
    return {
      none,
      signedIn,
      tiles: [...tpl.content.querySelectorAll('.signin-tile')].map((b) => [b.className, b.dataset.act, b.dataset.p, b.textContent]),
      imgs: tpl.content.querySelectorAll('img:not(.ico)').length,
      marks: [...tpl.content.querySelectorAll('.signin-tile svg')].map((s) => [s.getAttribute('width'), s.getAttribute('height')]),
      dialog: tpl.content.querySelector('.signin-ask').getAttribute('role'),
    };
  });
  assert.deepEqual(r, {
    none: '',
    signedIn: '',
    tiles: [
      ['signin-tile google', 'signInWith', 'google', 'Google'],
      ['signin-tile discord', 'signInWith', 'discord', 'Discord'],
    ],
    imgs: 0,
    marks: [['30', '30'], ['34', '26']],
    dialog: 'dialog',
  });
});

test('the sign-in window plays its entrance on its first drawing only, and drawing leaves its ask as it was', async () => {
  // a page of its own: the entrance exists only at the default effects level
  const { page, context, errors } = await standIn.open({ path: '/shop', storage: { 'tw.fxLevel': null } });
  try {
    await page.waitForSelector('#app .page-gate [data-act="signIn"]');
    const r = await page.evaluate(async () => {
      const { render } = await import('/client/render.js');
      const { renderSignIn } = await import('/client/account/whatsnew.js');
      const look = () => {
        const wrap = document.querySelector('#sign-in .signin-wrap');
        if (!wrap) return null;
        const sheet = wrap.querySelector('.signin-ask');
        return [wrap.classList.contains('settled'), getComputedStyle(wrap).animationName, getComputedStyle(sheet).animationName];
      };
      const open = () => document.querySelector('#app .page-gate [data-act="signIn"]').click();
      open();
      const asked = JSON.stringify(__tarn.signInAsk);
      const first = look();
      renderSignIn();
      const second = look();
      render();
      renderSignIn();
      const third = look();
      const after = JSON.stringify(__tarn.signInAsk);
      document.querySelector('#sign-in .signin-x').click();
      const shut = look();
      open();
      return { asked, first, second, third, after, shut, again: look() };
    });
    assert.deepEqual(r, {
      asked: '{}',
      first: [false, 'fade', 'rise'],
      second: [true, 'none', 'none'],
      third: [true, 'none', 'none'],
      after: '{}',
      shut: null,
      again: [false, 'fade', 'rise'],
    });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('chrome: page header, sound toggle, settings button and language switch', async () => {
  const { page } = await booted();
  const r = await page.evaluate(async () => {
    const R = await import('/client/routes.js');
    const { S } = await import('/client/core.js');
    const muted = S.muted;
    S.muted = true;
    const off = R.soundToggle();
    S.muted = false;
    const on = R.soundToggle();
    S.muted = muted;
    return {
      head: R.pageHead('<b>Shop</b>', '<i>5</i>'),
      sprayed: R.pageHead('Shop', '', ['x']).includes('</h2><'),
      off,
      on,
      settings: R.settingsButton(),
      lang: R.langToggle(),
      top: R.topButtons().startsWith('<span class="icon-pair"><button class="icon" data-act="mute"'),
    };
  });
  assert.equal(
    r.head,
    '<header class="screen-head"><div class="page-title"><h2>&#60;b&#62;Shop&#60;/b&#62;</h2></div>' +
      '<div class="page-tools"><i>5</i><button class="btn ghost small page-back" data-act="pageBack">' +
      '<img class="back-arrow" src="/ui/arrow.webp" width="14" height="16" alt="">Back</button></div></header>',
  );
  assert.ok(r.sprayed);
  assert.match(r.off, /^<button class="icon" data-act="mute" aria-pressed="false" title="Sound off" aria-label="Sound off">/);
  assert.match(r.on, /aria-pressed="true" title="Sound on"/);
  assert.match(r.settings, /data-act="settings" title="Settings" aria-label="Settings"/);
  assert.equal(
    r.lang,
    '<div class="lang" role="group" aria-label="Language"><button class="on" data-act="lang" data-l="en" aria-pressed="true">EN</button>' +
      '<button class="" data-act="lang" data-l="th" aria-pressed="false">TH</button></div>',
  );
  assert.ok(r.top);
});

test('opened at a nested path (the desktop program serves the game page for any unknown path), every picture is asked from the root', async () => {
  const context = await standIn.browser.newContext({ serviceWorkers: 'block' });
  const page = await context.newPage();
  try {
    const page0 = await readFile(path.join(REPO, 'public', 'index.html'));
    await page.route('**/tester/ABC', (r) => r.fulfill({ status: 200, contentType: 'text/html', body: page0 }));
    const asked = [];
    page.on('request', (r) => ['image', 'media'].includes(r.resourceType()) && asked.push(new URL(r.url()).pathname));
    await page.goto(standIn.url + 'tester/ABC');
    await page.waitForSelector('.title-logo');
    await page.evaluate(async () => {
      await Promise.all([...document.images].map((i) => i.decode().catch(() => {})));
    });
    const broken = await page.evaluate(() => [...document.images].filter((i) => i.complete && i.naturalWidth === 0).map((i) => i.getAttribute('src')));
    assert.deepEqual(broken, []);
    assert.ok(asked.some((p) => p.startsWith('/cards/')), asked.join(' '));
    assert.deepEqual(asked.filter((p) => p.startsWith('/tester/')), []);
  } finally {
    await context.close();
  }
});
