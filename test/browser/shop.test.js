// The Shop page against the stand-in's account routes, signed in through its
// sign-in service: offers and the sale badge, the two-tap purchase on the
// fake clock, a changed price reloading the account, and the owned states.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, pauseSoon, signIn } from './harness.js';

const standIn = pageSuite();
const EMAIL = 'shop@test';

/** A page signed in through the stand-in, named and the account set to `fields`, on `/shop`. */
async function signedIn(fields = {}, opts = {}) {
  const p = await signIn(standIn, EMAIL, { name: 'Shopper', ...fields }, { opts });
  await p.page.evaluate(async () => (await import('/client/routes.js')).go('shop'));
  await p.page.waitForSelector('.shop-sheet');
  return p;
}

const buyCalls = (page) => {
  const calls = [];
  page.on('request', (r) => {
    if (r.url().endsWith('/api/buy')) calls.push({ method: r.method(), body: JSON.parse(r.postData() ?? 'null') });
  });
  return calls;
};

test('shop: tabs, the featured weekly offer with its tag, the sale badge and short prices; the tag in hours and days left', async () => {
  const { page, context } = await signedIn({ coins: 100 });
  try {
    const tabs = await page.$$eval('.shop-tab', (els) => els.map((e) => e.textContent));
    assert.deepEqual(tabs, ['Cards', 'Avatars', 'Emotes & chats', 'Card backs']);
    // no card is on offer: the first card not owned is featured
    assert.equal(await page.textContent('.shop-top h3'), 'Lightning Javelin');
    assert.match(await page.textContent('.shop-top .type-line'), /^Offensive · Max 4$/);
    await page.click('.shop-tab[data-tab="back"]');
    // the featured item of a tab stays for the visit: pin it to see both places an offer shows
    const feature = async (key) => {
      await page.evaluate(async (key) => {
        __tarn.ui.shopTops = { ...__tarn.ui.shopTops, back: key };
        (await import('/client/render.js')).render();
      }, key);
    };
    await feature('back.ocean');
    // the stand-in's weekly sale: 480, was 600
    assert.match(await page.textContent('.shop-top'), /^Weekly offer · 20% off · \d+ (days?|hours?) left/);
    assert.equal(await page.textContent('.shop-top .shop-top-buy s.was'), '600', 'the old price struck through');
    assert.equal(await page.textContent('.shop-top .shop-top-buy .price'), '480');
    assert.equal(await page.textContent('.shop-top .shop-short'), '380 more crystals to go');
    assert.equal(await page.locator('.shop-tile .shop-sale').count(), 0);
    await feature('back.red');
    assert.equal(await page.textContent('.shop-tile[data-key="back.ocean"] .shop-sale'), '−20%');
    assert.equal(await page.textContent('.shop-top .shop-short'), '350 more crystals to go');
    // every other back costs more than 100: tiles are short and say how many are missing
    const tile = page.locator('.shop-tile[data-key="back.brown"]');
    assert.equal(await tile.getAttribute('class'), 'shop-tile short');
    assert.equal(await tile.locator('button.shop-tile-buy').getAttribute('title'), '350 more crystals to go');
    assert.equal(await tile.locator('button.shop-tile-buy').isDisabled(), true);
    await page.click('.shop-tab[data-tab="emote"]');
    assert.equal(await page.locator('.shop-section').textContent(), 'Quick chats');
    assert.match(await page.textContent('.shop-more'), /More items are coming soon\./);

    // the offer tag in hours and days left, and the sale badge's percent
    const out = await page.evaluate(async () => {
      const { shopTag, salePercent } = await import('/client/account/shop.js');
      const now = Date.UTC(2026, 0, 1);
      const tag = (o) => new DOMParser().parseFromString(shopTag(o, now), 'text/html').body.textContent;
      return {
        halfHour: tag({ kind: 'today', off: 10, ends: now + 30 * 60000 }),
        fiftyHours: tag({ kind: 'weekly', off: 20, ends: now + 50 * 3600000 }),
        oneDay: tag({ kind: 'weekly', off: 5, ends: now + 24 * 3600000 }),
        noEnd: tag({ kind: 'weekly', off: 5 }),
        none: tag({ price: 10 }),
        badge: salePercent({ price: 80, was: 100 }),
        noSale: salePercent({ price: 80 }),
      };
    });
    assert.deepEqual(out, {
      halfHour: 'Today’s offer · 10% off · 1 hour left',
      fiftyHours: 'Weekly offer · 20% off · 3 days left',
      oneDay: 'Weekly offer · 5% off · 24 hours left',
      noEnd: 'Weekly offer · 5% off',
      none: '',
      badge: 20,
      noSale: null,
    });
  } finally {
    await context.close();
  }
});

test('two taps 2600 ms apart arm twice and buy nothing; 1000 ms apart buy once at the shown price', async () => {
  const { page, context } = await signedIn({ coins: 500 }, { clock: true });
  const calls = buyCalls(page);
  try {
    // paused: only runFor moves the page's timers, however slow the machine is
    await pauseSoon(page, 3000);
    const buy = page.locator('.shop-top button[data-act="buy"]');
    assert.equal(await buy.getAttribute('data-item'), 'javelin');
    await buy.click();
    assert.match(await buy.textContent(), /Tap again to buy · 300/);
    assert.match(await page.textContent('.shop-top .buy-left'), /You’ll have 200 left/);
    await page.clock.runFor(2600);
    await until(async () => !(await buy.getAttribute('class')).includes('armed'));
    await buy.click();
    assert.match(await buy.getAttribute('class'), /armed/, 'the late tap arms again');
    await page.clock.runFor(2600);
    await until(async () => !(await buy.getAttribute('class')).includes('armed'));
    assert.equal(calls.length, 0);

    await buy.click();
    await page.clock.runFor(1000);
    await buy.click();
    await until(() => page.evaluate(() => __tarn.me.owned.includes('javelin')));
    assert.equal(calls.length, 1);
    const { rid, ...body } = calls[0].body;
    assert.deepEqual([calls[0].method, body], ['POST', { item: 'javelin', price: 300 }]);
    assert.match(rid, /^[0-9a-f]{32}$/);
    assert.equal(await page.evaluate(() => __tarn.me.coins), 200);
    assert.equal(await page.textContent('#toast'), 'Bought!');
    assert.equal(await page.textContent('.shop-top .owned-note'), 'Owned');
  } finally {
    await context.close();
  }
});

test('a changed price charges nothing, says so and reloads the account and the quests', async () => {
  const { page, context } = await signedIn({ coins: 500 }, { clock: true });
  try {
    await pauseSoon(page, 3000); // the two taps stay within the arm on a slow machine
    await standIn.ctl('accounts/price', { item: 'javelin', price: 250 });
    const gets = [];
    page.on('request', (r) => {
      if (/\/api\/(me|quests)$/.test(r.url())) gets.push(r.url().split('/api/')[1]);
    });
    const buy = page.locator('.shop-top button[data-act="buy"]');
    await buy.click();
    await buy.click();
    await until(async () => (await page.textContent('#toast')) === 'The price just changed. Please check it and try again.');
    await until(() => gets.includes('me') && gets.includes('quests'));
    await until(async () => (await buy.getAttribute('data-price')) === '250');
    assert.equal(await page.evaluate(() => __tarn.me.coins), 500);
    assert.deepEqual(await page.evaluate(() => __tarn.me.owned), []);
  } finally {
    await context.close();
  }
});

test('a purchase whose answer is lost: the account is reloaded and shows it owned; asked again, the same request id', async () => {
  const { page, context } = await signedIn({ coins: 1000 }, { clock: true });
  const calls = buyCalls(page);
  try {
    await pauseSoon(page, 3000);
    const gets = [];
    page.on('request', (r) => {
      if (/\/api\/me$/.test(r.url())) gets.push(r.url());
    });
    // charged and granted, but the page hears an error
    await standIn.ctl('lose', { path: '/api/buy' });
    const buy = page.locator('.shop-top button[data-act="buy"]');
    await buy.click();
    await buy.click();
    await until(async () => (await page.textContent('#toast')) === 'Accounts are unavailable right now. You can still play.');
    await until(() => gets.length > 0);
    await page.waitForSelector('.shop-top .owned-note');
    assert.deepEqual(await page.evaluate(() => [__tarn.me.owned, __tarn.me.coins]), [['javelin'], 700]);
    assert.equal(calls.length, 1);

    // a purchase that never reached the server is asked again with its request id
    await standIn.ctl('fail', { path: '/api/buy' });
    // the tab's featured back is picked at random: pin another, so red stands as a tile
    await page.evaluate(() => (__tarn.ui.shopTops = { ...__tarn.ui.shopTops, back: 'back.ocean' }));
    await page.click('.shop-tab[data-tab="back"]');
    const tile = page.locator('.shop-tile[data-key="back.red"] button.shop-tile-buy');
    await tile.click();
    await tile.click();
    await until(() => calls.length === 2);
    await until(() => page.evaluate(() => !__tarn.buying));
    await tile.click();
    await tile.click();
    await until(() => page.evaluate(() => __tarn.me.owned.includes('back.red')));
    assert.equal(calls.length, 3);
    assert.equal(calls[2].body.rid, calls[1].body.rid, 'the unanswered purchase asked again');
    assert.notEqual(calls[1].body.rid, calls[0].body.rid);
  } finally {
    await context.close();
  }
});

test('owned items: Inventory for an emote, Equip and Unequip for a back, Owned for a quick chat', async () => {
  const { page, context } = await signedIn({ coins: 0, owned: ['emote.sigma', 'back.red', 'phrase.boo'] });
  try {
    const open = async (key) => {
      await page.evaluate((key) => {
        __tarn.ui.shopItem = key;
      }, key);
      await page.evaluate(async () => (await import('/client/render.js')).render());
      return page.locator('.shop-detail .shop-actions');
    };
    assert.equal(await (await open('emote.sigma')).textContent(), 'Inventory');
    assert.equal(await (await open('phrase.boo')).textContent(), 'Owned');
    const row = await open('back.red');
    assert.equal(await row.textContent(), 'Equip');
    await row.locator('button').click();
    await until(() => page.evaluate(() => __tarn.me.equipped.back === 'back.red'));
    await until(async () => (await row.textContent()) === 'Unequip');
    // a hostile item name from the network never opens a sheet
    await page.evaluate(async () => {
      const { ACTS } = await import('/client/account/shop.js');
      const el = document.createElement('button');
      el.dataset.key = '__proto__';
      ACTS.shopOpen(el);
    });
    assert.notEqual(await page.evaluate(() => __tarn.ui.shopItem), '__proto__');
  } finally {
    await context.close();
  }
});

test('Escape closes the detail sheet; with its purchase armed the first Escape disarms, the second closes', async () => {
  const { page, context } = await signedIn({ coins: 500 }, { clock: true });
  const calls = buyCalls(page);
  try {
    // paused: the arm cannot run out while the keys are pressed
    await pauseSoon(page, 3000);
    const sheet = page.locator('.shop-detail');
    await page.click('.shop-tile[data-key="protection"] .shop-frame');
    await sheet.waitFor();
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => [__tarn.ui.shopItem, location.pathname].join()), ',/shop', 'the page stays');
    assert.equal(await page.locator('.shop-sheet').count(), 1);

    await page.click('.shop-tile[data-key="protection"] .shop-frame');
    await sheet.waitFor();
    await sheet.locator('button[data-act="buy"]').click();
    await until(() => page.evaluate(() => __tarn.buyArm != null));
    await page.keyboard.press('Escape');
    await until(() => page.evaluate(() => __tarn.buyArm == null));
    assert.equal(await sheet.count(), 1, 'the first Escape only disarms');
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    assert.deepEqual(calls, []);
    assert.equal(await page.evaluate(() => __tarn.me.coins), 500);
  } finally {
    await context.close();
  }
});

test('from the keyboard: Enter arms Buy and keeps the focus on it, a second Enter buys; the featured Buy and a mouse click too; Escape from the detail sheet goes back to its tile', async () => {
  const { page, context, errors } = await signedIn({ coins: 5000 }, { clock: true });
  const calls = buyCalls(page);
  // what has the focus: its action and item, and where the page is
  const focus = () => page.evaluate(() => [document.activeElement.dataset.act, document.activeElement.dataset.item ?? document.activeElement.dataset.key, location.pathname].join(' '));
  try {
    // paused: the arm cannot run out between two keys on a busy machine
    await pauseSoon(page, 3000);
    const bought = (key) => until(() => page.evaluate((key) => __tarn.me.owned.includes(key) && !__tarn.buying, key));

    // a tile's Buy
    await page.focus('.shop-tile[data-key="protection"] [data-act="buy"]');
    await page.keyboard.press('Enter');
    await until(() => page.evaluate(() => __tarn.buyArm === 'item:protection'));
    assert.equal(await focus(), 'buy protection /shop', 'the armed Buy keeps the focus');
    await page.keyboard.press('Enter');
    await bought('protection');
    assert.equal(calls.length, 1);
    assert.equal(await page.locator('.overlay.daily-wrap').count(), 0, 'still on the shop, no window of the title');
    assert.match(await focus(), / \/shop$/);

    // the featured Buy
    const top = page.locator('.shop-top [data-act="buy"]');
    const key = await top.getAttribute('data-item');
    await top.focus();
    await page.keyboard.press('Enter');
    await until(() => page.evaluate((key) => __tarn.buyArm === `item:${key}`, key));
    assert.equal(await focus(), `buy ${key} /shop`);
    await page.keyboard.press('Enter');
    await bought(key);
    assert.equal(calls.length, 2);

    // a mouse click arms, and Enter on the button it left the focus on buys
    const tile = page.locator('.shop-tile[data-key="voidshield"] [data-act="buy"]');
    await tile.click();
    // a click's focus is handed back once the redraw's frame is drawn: two frames of the paused clock
    await page.clock.runFor(34);
    assert.equal(await focus(), 'buy voidshield /shop');
    await page.keyboard.press('Enter');
    await bought('voidshield');
    assert.equal(calls.length, 3);

    // the detail sheet's Buy; the tab's featured back is picked at random: pin another, so red stands as a tile
    await page.evaluate(() => (__tarn.ui.shopTops = { ...__tarn.ui.shopTops, back: 'back.ocean' }));
    await page.click('.shop-tab[data-tab="back"]');
    await page.click('.shop-tile[data-key="back.red"] .shop-frame');
    const sheetBuy = page.locator('.shop-detail [data-act="buy"]');
    await sheetBuy.focus();
    await page.keyboard.press('Enter');
    await until(() => page.evaluate(() => __tarn.buyArm === 'item:back.red'));
    assert.equal(await focus(), 'buy back.red /shop');
    await page.keyboard.press('Enter');
    await bought('back.red');
    assert.equal(calls.length, 4);
    assert.equal(await page.locator('.shop-detail').count(), 1, 'the sheet stays open');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.shop-detail', { state: 'detached' });

    // the detail sheet opened from a tile with Enter: Escape gives the focus back to that tile
    const frame = page.locator('.shop-tile .shop-frame').first();
    const opened = await frame.getAttribute('data-key');
    await frame.focus();
    await page.keyboard.press('Enter');
    await page.waitForSelector('.shop-detail');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.shop-detail', { state: 'detached' });
    assert.equal(await focus(), `shopOpen ${opened} /shop`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
