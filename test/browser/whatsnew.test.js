// What's new against the stand-in, with the release file swapped per test:
// a first visit only remembers the version, a new version opens the window
// once, quiet releases never show, dates in both languages, escaped lines,
// and the sign-in window's root.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';

const standIn = pageSuite();

const FILE = {
  unreleased: { en: ['not yet'], th: [] },
  releases: [
    { v: '0.5.0', date: '2026-12-01', en: [], th: [] },
    { v: '0.4.0', date: '2026-11-30', en: ['Shop <b>sales</b>', 'Decks'], th: [] },
    { v: '0.3.9', date: '2026-01-05', en: ['Older line'], th: ['บรรทัดเก่า'] },
  ],
};

/** Opens `/` with `file` served as the release file and `storage` preset. */
async function openWith(file, storage, path = '/') {
  // answered in the page before its first fetch, so the real file never counts as seen
  const init =
    `(() => { const body = ${JSON.stringify(JSON.stringify(file))}; const real = window.fetch;` +
    ` window.fetch = (u, o) => String(u).endsWith('/changes.json')` +
    ` ? Promise.resolve(new Response(body, { headers: { 'content-type': 'application/json' } })) : real(u, o); })();`;
  const p = await standIn.open({ storage, path, init });
  await p.page.waitForFunction(() => window.__tarn?.changes != null);
  return p;
}

test('a first visit opens nothing and stores the newest noted version', async () => {
  const { page, context } = await openWith(FILE, {});
  try {
    assert.equal(await page.evaluate(() => localStorage.getItem('tw.seenVersion')), '0.4.0');
    assert.equal(await page.innerHTML('#whats-new'), '');
    // the button names the newest release in the file, even a quiet one
    assert.equal(await page.getAttribute('.whatsnew-btn', 'aria-label'), 'What’s new · Version 0.5.0');
  } finally {
    await context.close();
  }
});

test('a new version opens once; Got it stores it; lines are escaped; older releases unfold with dates', async () => {
  const { page, context } = await openWith(FILE, { 'tw.seenVersion': '0.3.9' });
  try {
    await page.waitForSelector('#whats-new [role="dialog"]');
    assert.equal(await page.textContent('#whats-new .wn-tag'), 'Version 0.4.0');
    const lines = await page.$$eval('#whats-new .wn-body > .wn-list li', (els) => els.map((e) => e.textContent));
    assert.deepEqual(lines, ['Shop <b>sales</b>', 'Decks']);
    assert.equal(await page.locator('#whats-new b').count(), 0, 'a note line is text, never markup');
    await page.click('[data-act="whatsNewAll"]');
    assert.match(await page.textContent('#whats-new .wn-old'), /Version 0\.3\.9\s*5 Jan 2026\s*Older line/);
    await page.click('#whats-new .btn.primary');
    assert.equal(await page.innerHTML('#whats-new'), '');
    assert.equal(await page.evaluate(() => localStorage.getItem('tw.seenVersion')), '0.4.0');
    // the megaphone opens it again at any time
    await page.click('.whatsnew-btn');
    await page.waitForSelector('#whats-new [role="dialog"]');
  } finally {
    await context.close();
  }
});

test('the window plays its entrance on its first drawing only, and drawing leaves it as it was', async () => {
  // seen already, so it opens only from the megaphone; the entrance exists only at the default effects level
  const { page, context } = await openWith(FILE, { 'tw.seenVersion': '0.4.0', 'tw.fxLevel': null });
  try {
    await page.waitForSelector('#app .whatsnew-btn');
    const r = await page.evaluate(async () => {
      const { renderWhatsNew } = await import('/client/account/whatsnew.js');
      const look = () => {
        const wrap = document.querySelector('#whats-new .wn-wrap');
        if (!wrap) return null;
        const sheet = wrap.querySelector('.wn-ask');
        return [wrap.classList.contains('settled'), getComputedStyle(wrap).animationName, getComputedStyle(sheet).animationName];
      };
      document.querySelector('#app .whatsnew-btn').click();
      const asked = JSON.stringify(__tarn.whatsNew);
      const first = look();
      renderWhatsNew();
      const second = look();
      const after = JSON.stringify(__tarn.whatsNew);
      // the earlier releases unfold in a redraw of the open window
      document.querySelector('#whats-new .wn-more').click();
      return { asked, first, second, after, unfolded: look(), old: document.querySelectorAll('#whats-new .wn-old').length };
    });
    assert.deepEqual(r, {
      asked: '{}',
      first: [false, 'fade', 'rise'],
      second: [true, 'none', 'none'],
      after: '{}',
      unfolded: [true, 'none', 'none'],
      old: 1,
    });
  } finally {
    await context.close();
  }
});

test('Thai: dates in the Thai calendar and English lines for a release without Thai ones', async () => {
  const { page, context } = await openWith(FILE, { 'tw.seenVersion': '0.3.9', 'tw.lang': 'th' });
  try {
    await page.waitForSelector('#whats-new [role="dialog"]');
    const lines = await page.$$eval('#whats-new .wn-body > .wn-list li', (els) => els.map((e) => e.textContent));
    assert.deepEqual(lines, ['Shop <b>sales</b>', 'Decks']);
    await page.click('[data-act="whatsNewAll"]');
    // read as a reader does: the Thai pass's marks only set where lines break
    const older = (await page.textContent('#whats-new .wn-old')).replace(/[\u2060\u200b]/g, '');
    assert.match(older, /บรรทัดเก่า/);
    assert.match(older, /2569/, 'the Buddhist year of 2026');
    const dates = await page.evaluate(async () => {
      const { releaseDate } = await import('/client/account/whatsnew.js');
      return [releaseDate('2026-01-05', 'en'), releaseDate('2026-01-05', 'th'), releaseDate('nonsense', 'en')];
    });
    assert.equal(dates[0], '5 Jan 2026');
    assert.match(dates[1], /^5 ม\.ค\. 2569$/);
    assert.equal(dates[2], '');
  } finally {
    await context.close();
  }
});

test('nothing opens inside a room, on the legal pages, or for a quiet newest release', async () => {
  const rows = [
    ['a room link', FILE, { 'tw.seenVersion': '0.3.9', 'tw.name': 'Ann' }, '/?room=ABCD'],
    ['the privacy policy', FILE, { 'tw.seenVersion': '0.3.9' }, '/privacy'],
    ['only a quiet release is new', { releases: [{ v: '0.6.0', date: '2026-12-02', en: [] }, ...FILE.releases] }, { 'tw.seenVersion': '0.4.0' }, '/'],
  ];
  for (const [what, file, storage, path] of rows) {
    const { page, context } = await openWith(file, storage, path);
    try {
      // openWith waited for the file, which is kept in the same turn as the window is decided
      assert.equal(await page.innerHTML('#whats-new'), '', what);
      assert.equal(await page.evaluate(() => localStorage.getItem('tw.seenVersion')), storage['tw.seenVersion'], what);
    } finally {
      await context.close();
    }
  }
});

test('the sign-in root: opened by Sign in, closed by its close button, empty once signed in', async () => {
  const { page, context } = await openWith(FILE, { 'tw.seenVersion': '0.4.0' });
  try {
    await page.evaluate(async () => (await import('/client/routes.js')).go('shop'));
    await page.click('.page-gate [data-act="signIn"]');
    await page.waitForSelector('#sign-in [role="dialog"]');
    assert.deepEqual(await page.$$eval('#sign-in .signin-tile', (els) => els.map((e) => e.dataset.p)), ['google', 'discord']);
    await page.click('#sign-in .signin-x');
    assert.equal(await page.innerHTML('#sign-in'), '');
    await page.evaluate(async () => {
      __tarn.signInAsk = {};
      __tarn.me = { name: 'Ann' };
      (await import('/client/account/whatsnew.js')).renderSignIn();
    });
    assert.equal(await page.innerHTML('#sign-in'), '');
  } finally {
    await context.close();
  }
});

test('a sign-in tile with no game server to reach closes the window and marks the accounts down', async () => {
  // the configuration request fails, as on a site with no game server behind it
  const init =
    `(() => { const real = window.fetch;` +
    ` window.fetch = (u, o) => String(u).endsWith('/api/config') ? Promise.resolve(new Response('', { status: 503 })) : real(u, o); })();`;
  const { page, context, errors } = await standIn.open({ storage: {}, path: '/', init });
  try {
    await page.click('.account [data-act="signIn"]');
    await page.click('.signin-tile.google');
    await page.waitForSelector('.signin-tile', { state: 'detached' });
    assert.deepEqual(await page.evaluate(() => [__tarn.signInAsk, __tarn.accountDown]), [null, true]);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
