// The Decks page and the deck editor against the stand-in's account routes,
// signed in through its sign-in service: slot prices, the tiles' order, the
// editor's reason line, the search over both languages, and saving.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { defaultDeck } from '../../public/game/engine.js';
import { pageSuite, until, pauseSoon, recordMessages, signIn } from './harness.js';

const standIn = pageSuite();
const EMAIL = 'decks@test';

/** A page signed in through the stand-in, named and the account set to `fields`, on `/decks`. */
async function signedIn(fields = {}, opts = {}) {
  const p = await signIn(standIn, EMAIL, { name: 'Decker', ...fields }, { opts });
  await p.page.evaluate(async () => (await import('/client/routes.js')).go('decks'));
  await p.page.waitForSelector('.decks-sheet');
  return p;
}

/** Sets the open editor's cards and redraws; answers the reason line and whether Save is enabled. */
async function editorWith(page, cards) {
  return page.evaluate(async (cards) => {
    __tarn.deckEdit.cards = cards;
    (await import('/client/render.js')).render();
    const save = document.querySelector('.deck-sheet [data-act="deckSave"]');
    return { why: document.querySelector('.deck-why').textContent, save: !save.disabled };
  }, cards);
}

test('slot prices: free with 1 slot, 200 with 3, no slot tile with 10; a purchase takes two taps', async () => {
  // the fake clock: the arm's 2500 ms pass only when the test says so
  const { page, context } = await signedIn({ coins: 150, slots: 3 }, { clock: true });
  try {
    // from the page's own time: a slow sign-in may leave it ahead of this process's clock
    await pauseSoon(page, 1000);
    const price = () => page.evaluate(() => document.querySelector('[data-act="buySlot"]')?.dataset.price ?? null);
    assert.equal(await price(), '200');
    const tile = page.locator('[data-act="buySlot"]');
    assert.equal(await tile.isDisabled(), true);
    assert.equal(await tile.getAttribute('title'), '50 more crystals to go');
    assert.match(await page.textContent('.decks-sheet .page-tools'), /You have 3 of 10 decks/);
    await standIn.ctl('accounts/set', { email: EMAIL, slots: 10 });
    await page.evaluate(async () => (await import('/client/api.js')).loadMe());
    await until(async () => (await price()) === null);
    await standIn.ctl('accounts/set', { email: EMAIL, slots: 1 });
    await page.evaluate(async () => (await import('/client/api.js')).loadMe());
    await until(async () => (await price()) === '0');
    await tile.click();
    assert.match(await tile.textContent(), /Tap again/);
    await tile.click();
    await until(() => page.evaluate(() => __tarn.me.slots === 2));
    assert.equal(await price(), '100');
    assert.equal(await page.evaluate(() => __tarn.me.coins), 150, 'the second slot was free');
  } finally {
    await context.close();
  }
});

test('tiles: main first, favourites next, ready, not ready, blank; Set as main and the star save', async () => {
  const good = defaultDeck();
  const { page, context } = await signedIn({ slots: 5 });
  try {
    // saved through the editor's own route so the stand-in checks them
    await page.evaluate(async (good) => {
      const { saveDeck } = await import('/client/api.js');
      await saveDeck(0, 'Zero', good);
      await saveDeck(2, 'Two', good);
      await saveDeck(3, 'Three <b>', { ...good, javelin: 2 }).catch(() => null);
      (await import('/client/render.js')).render();
    }, good);
    const order = () => page.$$eval('.deck-tiles > li', (els) => els.map((e) => e.dataset.slot ?? 'buy'));
    // slot 3's deck was refused (Javelin not owned): it stays blank
    assert.deepEqual(await order(), ['0', '2', '1', '3', '4', 'buy']);
    const shown = await recordMessages(page);
    await page.click('.deck-tiles > li[data-slot="2"] [data-act="setMain"]');
    await until(() => page.evaluate(() => __tarn.me.equipped.mainDeck === 2));
    await until(async () => (await shown.texts('toast')).at(-1) === 'Main deck saved');
    assert.deepEqual((await order()).slice(0, 2), ['2', '0']);
    assert.equal(await page.textContent('.deck-tiles > li.main .main-ribbon'), 'Main deck');
    assert.equal(await page.locator('.deck-tiles > li.main [data-act="setMain"]').count(), 0);
    await page.click('.deck-tiles > li[data-slot="0"] [data-act="favDeck"]');
    await until(() => page.evaluate(() => __tarn.me.equipped.favDecks.includes(0)));
    await until(async () => (await shown.texts('toast')).at(-1) === 'Added to favourites');
    assert.equal(await page.getAttribute('.deck-tiles > li[data-slot="0"] .fav-star', 'aria-label'), 'Remove from favourites');
    // a main deck that later breaks the rules sorts with the broken ones and keeps its ribbon
    await page.evaluate(() => {
      __tarn.me.decks.find((d) => d.slot === 2).cards.chrono = 3;
    });
    await page.evaluate(async () => (await import('/client/render.js')).render());
    assert.deepEqual(await order(), ['0', '2', '1', '3', '4', 'buy']);
    assert.match(await page.textContent('.deck-tiles > li[data-slot="2"]'), /Main deck.*not ready/);
    assert.equal(await page.locator('.deck-tiles > li[data-slot="2"] [data-act="setMain"]').count(), 0);
  } finally {
    await context.close();
  }
});

test('editor: the reason line for each problem, in order, and Save only for a fine deck', async () => {
  const { page, context } = await signedIn();
  try {
    await page.click('[data-act="deckOpen"][data-slot="0"]');
    await page.waitForSelector('.deck-sheet');
    assert.equal(await page.inputValue('#deckname'), 'Deck 1');
    assert.match(await page.textContent('.deck-mine'), /Add cards from the card list\./);
    const rows = [
      ['39 cards', { fireball: 16, meteor: 7, spellstrike: 4, heal: 4, barrier: 8 }, 'Add 1 more card to save'],
      ['72 cards', { fireball: 40, meteor: 7, spellstrike: 4, heal: 6, barrier: 8, coldsnap: 7 }, 'Remove 2 cards to save'],
      ['45 cards, 19 damage', { fireball: 15, meteor: 4, heal: 6, barrier: 8, coldsnap: 12 }, 'Add 1 more damage card to save'],
      ['3 Chrono Reversals', { ...defaultDeck(), chrono: 3, fireball: 14 }, 'Fix the deck to save'],
      ['a locked card', { ...defaultDeck(), shout: 1 }, 'Fix the deck to save'],
      ['the regular deck', defaultDeck(), ''],
    ];
    for (const [what, cards, why] of rows) {
      assert.deepEqual(await editorWith(page, cards), { why, save: why === '' }, what);
    }
    // meters: size and damage with the met look
    assert.equal(await page.locator('.deck-meter.met').count(), 2);
    await page.fill('#deckname', '   ');
    assert.equal(await page.isDisabled('[data-act="deckSave"]'), true, 'a blank name cannot save');
    await page.fill('#deckname', 'My <deck>');
    assert.equal(await page.isDisabled('[data-act="deckSave"]'), false);
    const shown = await recordMessages(page);
    await page.click('[data-act="deckSave"]');
    await until(async () => (await shown.texts('toast')).at(-1) === 'Deck saved');
    await page.waitForSelector('.decks-sheet');
    assert.equal(await page.textContent('.deck-tiles > li[data-slot="0"] .deck-name'), 'My <deck>');
    const me = await standIn.ctl('accounts/get', { email: EMAIL });
    assert.deepEqual(me.account.decks, [{ slot: 0, name: 'My <deck>', cards: defaultDeck() }]);
  } finally {
    await context.close();
  }
});

test('editor: + and − keep limits, Clear asks first, search finds Thai names, owned only hides paid cards', async () => {
  const { page, context } = await signedIn();
  try {
    await page.click('[data-act="deckOpen"][data-slot="0"]');
    await page.waitForSelector('.deck-sheet');
    const chrono = page.locator('.deck-card[data-key="chrono"]');
    await chrono.locator('[data-by="1"]').click();
    assert.equal(await chrono.locator('.deck-badge').getAttribute('class'), 'deck-badge full');
    assert.equal(await chrono.locator('[data-by="1"]').isDisabled(), true, 'at its limit of 1');
    await chrono.locator('[data-by="-1"]').click();
    assert.equal(await page.evaluate(() => JSON.stringify(__tarn.deckEdit.cards)), '{}', 'a card at 0 leaves the list');
    assert.equal(await page.locator('.deck-card[data-key="javelin"] [data-by="1"]').isDisabled(), true, 'locked');
    assert.equal(await page.getAttribute('.deck-card[data-key="javelin"] .deck-cap', 'title'), 'Buy in the shop');
    // the lock is drawn by the game, not a character a system without an emoji font shows as an empty box
    const lock = await page.$eval('.deck-card[data-key="javelin"] .deck-cap', (cap) => {
      const pic = cap.querySelector('svg');
      const r = pic?.getBoundingClientRect();
      return { text: cap.textContent.trim(), drawn: r ? r.width >= 10 && r.height >= 10 && getComputedStyle(pic).color !== getComputedStyle(cap).backgroundColor : false };
    });
    assert.deepEqual(lock, { text: '', drawn: true });

    await page.click('[data-act="deckFill"][data-v="regular"]');
    assert.match(await page.textContent('.deck-confirm'), /This replaces everything in this deck\. Are you sure\?/);
    await page.click('[data-act="deckFillYes"]');
    assert.equal(await page.evaluate(() => Object.values(__tarn.deckEdit.cards).reduce((a, b) => a + b, 0)), 69);
    await page.click('[data-act="deckFill"][data-v="clear"]');
    await page.click('[data-act="deckFillNo"]');
    assert.equal(await page.evaluate(() => Object.keys(__tarn.deckEdit.cards).length > 0), true);

    const shown = () => page.$$eval('.deck-card:not([hidden])', (els) => els.map((e) => e.dataset.key));
    const thai = await page.evaluate(async () => (await import('/cardtext.js')).CARD_TEXT.fireball[0]);
    await page.fill('#decksearch', thai);
    assert.deepEqual(await shown(), ['fireball']);
    await page.fill('#decksearch', '  SHIELD ');
    assert.deepEqual(await shown(), ['voidshield']);
    await page.fill('#decksearch', 'zzz');
    assert.deepEqual(await shown(), []);
    assert.equal(await page.isVisible('.deck-nomatch'), true);
    await page.fill('#decksearch', '');
    await page.click('.deck-owned');
    const left = await shown();
    for (const k of ['javelin', 'protection', 'voidshield', 'shout']) assert.equal(left.includes(k), false, k);
    assert.equal(left.includes('fireball'), true);
  } finally {
    await context.close();
  }
});
