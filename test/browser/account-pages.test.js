// Small things on the account pages as a player meets them: the profile's
// panels in their order at every width, the Decks header on a phone, the
// rename field selected when opened, and a new card filter showing its list
// from the top.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, sharedPage, signedIn, signIn } from './harness.js';

// no reset between tests: they share one signed-in page, each setting the account as it needs
const standIn = pageSuite({ reset: false });
const EMAIL = 'pages@test';
const SIZE = { width: 1280, height: 720 }; // a new context's own
const on = sharedPage(() => signIn(standIn, EMAIL, {}, { opts: { reducedMotion: true } }));

/** Runs `fn(page, errors)` on the shared page at a new context's size, the account set to `fields` and loaded. */
const signedInAs = (fields, fn) =>
  on(async (page, p) => {
    p.errors.length = 0;
    await page.setViewportSize(SIZE);
    await signedIn(standIn, p, EMAIL, fields);
    return fn(page, p.errors);
  });

const go = (page, p) => page.evaluate(async (p) => (await import('/client/routes.js')).go(p), p);

test('profile: You, then the record, the showcase and the achievements in reading order; a tablet shows the record last', async () => {
  await signedInAs({ name: 'Olive', slots: 1 }, async (page, errors) => {
    const order = () =>
      page.$$eval('.profile-cols > .profile-panel', (els) => ({
        dom: els.map((e) => e.classList[1]),
        seen: els
          .map((e) => [e.classList[1], e.getBoundingClientRect()])
          .sort((a, b) => a[1].top - b[1].top || a[1].left - b[1].left)
          .map(([c]) => c),
      }));
    // reading order is always the phone's; a tablet strip puts the record last
    const dom = ['profile-me', 'profile-record', 'profile-show', 'profile-ach'];
    const cases = [
      [980, 800, ['profile-me', 'profile-show', 'profile-ach', 'profile-record']],
      [390, 844, dom],
    ];
    for (const [width, height, seen] of cases) {
      await page.setViewportSize({ width, height });
      await go(page, 'profile');
      await page.waitForSelector('.profile-cols .profile-record');
      assert.deepEqual(await order(), { dom, seen }, `${width}×${height}`);
    }
    assert.deepEqual(errors, []);
  });
});

test('decks: a phone shows the card icon and "3 / 10" in the header, a wide screen the sentence', async () => {
  await signedInAs({ name: 'Sid', slots: 3 }, async (page, errors) => {
    const pill = () =>
      page.$eval('.decks-sheet .slots-pill', (el) => {
        const shown = [...el.children].filter((c) => c.getBoundingClientRect().width > 0);
        return shown.map((c) => [c.textContent, c.querySelector('img') != null]);
      });
    await page.setViewportSize({ width: 390, height: 844 });
    await go(page, 'decks');
    await page.waitForSelector('.decks-sheet .slots-pill');
    assert.deepEqual(await pill(), [['3 / 10', true]]);
    await page.setViewportSize({ width: 1280, height: 800 });
    assert.deepEqual(await pill(), [['You have 3 of 10 decks', false]]);
    assert.deepEqual(errors, []);
  });
});

test('deck editor: a new card type or the owned switch shows the card list from its top', async () => {
  await signedInAs({ name: 'Pia', slots: 1 }, async (page, errors) => {
    await page.setViewportSize({ width: 390, height: 844 });
    await go(page, 'decks');
    await page.click('.deck-tiles [data-act="deckOpen"]');
    await page.waitForSelector('.deck-pool .deck-grid');
    const grid = '.deck-pool .deck-grid';
    const scrollDown = () =>
      page.$eval(grid, (el) => {
        el.scrollTop = el.scrollHeight;
        return el.scrollTop;
      });
    const top = () => page.$eval(grid, (el) => el.scrollTop);
    assert.ok((await scrollDown()) > 0, 'the list scrolls');
    await page.click('.deck-filter [data-act="dd"]');
    await page.click('.deck-filter [data-act="ddPick"][data-v="def"]');
    await until(async () => (await page.evaluate(() => __tarn.deckEdit.tab)) === 'def');
    assert.equal(await top(), 0, 'a new type starts at the top');
    await page.click('.deck-filter [data-act="dd"]');
    await page.click('.deck-filter [data-act="ddPick"][data-v="all"]');
    assert.ok((await scrollDown()) > 0);
    await page.click('[data-act="deckOwned"]');
    assert.equal(await top(), 0, 'the owned switch starts at the top');
    // a redraw for anything else keeps the place
    assert.ok((await scrollDown()) > 0);
    const was = await top();
    await page.evaluate(async () => (await import('/client/render.js')).render());
    assert.equal(await top(), was);
    assert.deepEqual(errors, []);
  });
});

test('profile editor: Change name opens the field with the whole name selected, so typing replaces it', async () => {
  await signedInAs({ name: 'Rena', slots: 1 }, async (page, errors) => {
    await go(page, 'profile');
    await page.click('[data-act="avatarOpen"]');
    await page.click('[data-act="nameChange"]');
    await page.waitForSelector('#epname:focus');
    assert.deepEqual(await page.$eval('#epname', (el) => [el.value, el.selectionStart, el.selectionEnd]), ['Rena', 0, 4]);
    await page.keyboard.type('Nova');
    assert.equal(await page.inputValue('#epname'), 'Nova');
    assert.deepEqual(errors, []);
  });
});
