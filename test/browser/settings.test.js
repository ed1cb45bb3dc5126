// The Settings sheet against the stand-in: the gear opens it in its own
// root, sliders in steps of 5 that store and unmute, the effects level and
// the shake switch, the language switch kept over a reload, the handbook
// with its enlarged card, coupons (the rewards' notes 350 ms apart on the
// fake clock, the errors, the gems flying into the balance) and the service
// worker registered only by the web build.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, pauseSoon, sharedPage, signIn } from './harness.js';

const standIn = pageSuite();
const EMAIL = 'settings@test';
// One signed-out page, booted muted, for the tests that only need a page to open things on (each
// leaves Settings shut); a test of a reload or of the sound chain built afresh boots its own.
const on = sharedPage(() => standIn.open({ storage: { 'tw.muted': '1' } }));

// named unless a test names the account itself, so the first-name prompt stays shut
const signedIn = (fields = {}, opts = {}) => signIn(standIn, EMAIL, { name: 'Sam', ...fields }, { opts });

async function openSettings(page) {
  await page.evaluate(async () => (await import('/client/input.js')).actOf('settings')(document.body, new Event('click')));
  await page.waitForSelector('#settings .set-sheet');
}

/** Sets a slider as a drag would: input events, then change when let go. */
async function drag(page, kind, value, letGo = true) {
  await page.evaluate(
    ([kind, value, letGo]) => {
      const el = document.querySelector(`#settings input[data-vol="${kind}"]`);
      el.value = String(value);
      el.dispatchEvent(new Event('input', { bubbles: true }));
      if (letGo) el.dispatchEvent(new Event('change', { bubbles: true }));
    },
    [kind, value, letGo],
  );
}

test('settings: the gear opens the sheet in its own root; sliders step by 5, store, show % and unmute', async () => {
  await on(async (page, { errors }) => {
    await page.click('[data-act="settings"]');
    await page.waitForSelector('#settings .set-sheet[role="dialog"]');
    assert.equal(await page.locator('#app .set-sheet').count(), 0, 'not inside #app');
    const steps = await page.$$eval('#settings input[type="range"]', (els) => els.map((e) => [e.dataset.vol, e.step, e.min, e.max]));
    assert.deepEqual(steps, [['music', '5', '0', '100'], ['sfx', '5', '0', '100']]);

    // a sample sound plays only when the sound-effects slider is let go
    await page.evaluate(async () => {
      const { sfx } = await import('/client/sound.js');
      window.__plays = 0;
      sfx.play = () => (window.__plays += 1);
    });
    await drag(page, 'music', 0);
    assert.equal(await page.evaluate(() => __tarn.muted), true, '0 keeps the mute');
    await drag(page, 'music', 5);
    assert.deepEqual(await page.evaluate(() => [__tarn.musicVol, __tarn.muted, localStorage.getItem('tw.musicVol'), localStorage.getItem('tw.muted')]), [5, false, '5', '0']);
    assert.equal(await page.textContent('#settings input[data-vol="music"] + output'), '5%');
    await drag(page, 'sfx', 40, false);
    assert.equal(await page.evaluate(() => window.__plays), 0);
    await drag(page, 'sfx', 40, true);
    assert.equal(await page.evaluate(() => window.__plays), 1);
    assert.equal(await page.evaluate(() => localStorage.getItem('tw.sfxVol')), '40');

    // the sheet is still the same element: a slider mid-drag survives game redraws
    const same = await page.evaluate(async () => {
      const el = document.querySelector('#settings input[data-vol="sfx"]');
      (await import('/client/hooks.js')).hooks.render();
      return document.querySelector('#settings input[data-vol="sfx"]') === el;
    });
    assert.equal(same, true);

    await page.click('#settings .set-close');
    assert.equal(await page.evaluate(() => document.getElementById('settings').innerHTML), '');
    assert.deepEqual(errors, []);
  });
});

// The master gain of the sound set: the gain that feeds the limiter, found as the page wires its graph.
function spyMaster() {
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (to, ...rest) {
    if (this instanceof GainNode && to instanceof DynamicsCompressorNode) window.__master = this;
    return connect.call(this, to, ...rest);
  };
}

test('settings: the sound-effects slider moves the master gain, also after a sound has played', async () => {
  const { page, context, errors } = await standIn.open({ init: spyMaster });
  try {
    await page.click('[data-act="settings"]');
    const slider = page.locator('#settings input[data-vol="sfx"]');
    await slider.focus();
    // each key is a step of 5 and a let-go: the first plays the sample sound and builds the chain
    await page.keyboard.press('ArrowLeft');
    await page.waitForFunction(() => window.__master != null);
    const gain = () => page.evaluate(() => window.__master.gain.value);
    const full = 0.8 * 10 ** (5 / 20);
    assert.ok(Math.abs((await gain()) - full * 0.95) < 1e-4, 'built at 95 %');
    for (let i = 0; i < 9; i++) await page.keyboard.press('ArrowLeft');
    assert.equal(await page.evaluate(() => __tarn.sfxVol), 50);
    assert.ok(Math.abs((await gain()) - full * 0.5) < 1e-4, `at 50 %: ${await gain()}`);
    await page.keyboard.press('End');
    assert.ok(Math.abs((await gain()) - full) < 1e-4, `at 100 %: ${await gain()}`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('settings: effects levels, shake disabled and off below performance, language kept over a reload', async () => {
  const { page, context, errors } = await standIn.open({ storage: { 'tw.shake': 'on' } });
  try {
    await openSettings(page);
    await page.click('#settings [data-act="fxLevel"][data-level="potato"]');
    assert.equal(await page.getAttribute('#settings [data-level="potato"]', 'aria-pressed'), 'true');
    const sw = page.locator('#settings [data-act="shake"]');
    assert.equal(await sw.isDisabled(), true);
    assert.equal(await sw.getAttribute('aria-checked'), 'false', 'shows off although stored on');
    assert.deepEqual(await page.evaluate(() => [localStorage.getItem('tw.fxLevel'), document.documentElement.classList.contains('potato')]), ['potato', true]);

    await page.click('#settings [data-act="fxLevel"][data-level="performance"]');
    assert.equal(await sw.getAttribute('aria-checked'), 'true');
    await sw.click();
    assert.deepEqual(await page.evaluate(() => [localStorage.getItem('tw.shake'), __tarn.shakeOn]), ['off', false]);

    await page.click('#settings [data-act="lang"][data-l="th"]');
    assert.equal(await page.textContent('#settings h2'), ['ตั้', 'ง', 'ค่', 'า'].join('\u2060'), 'held together as one word');
    await page.reload();
    await page.waitForFunction(() => document.getElementById('tut') !== null);
    await openSettings(page);
    assert.equal(await page.textContent('#settings h2'), ['ตั้', 'ง', 'ค่', 'า'].join('\u2060'), 'held together as one word');
    assert.equal(await page.getAttribute('#settings [data-act="lang"][data-l="th"]', 'aria-pressed'), 'true');
    // a guest's coupon row has no field
    assert.equal(await page.locator('#settings #coupon').count(), 0);
    assert.equal(await page.locator('#settings .coupon-guest').count(), 1);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('settings: the handbook replaces the sheet; Escape closes the enlarged card, the handbook, then Settings', async () => {
  await on(async (page, { errors }) => {
    await openSettings(page);
    await page.click('#settings [data-act="bookOpen"]');
    await page.waitForSelector('#settings .book');
    assert.equal(await page.locator('#settings .set-sheet').count(), 0);
    await page.locator('#settings [data-act="bookZoom"]').first().click();
    await page.waitForSelector('#settings .book-zoom');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#settings .book-zoom').count(), 0);
    assert.equal(await page.locator('#settings .book').count(), 1);
    // a click on an enlarged card removes only the card
    await page.locator('#settings [data-act="bookZoom"]').nth(1).click();
    await page.click('#settings .book-zoom');
    assert.equal(await page.locator('#settings .book-zoom').count(), 0);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#settings .set-sheet');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.getElementById('settings').innerHTML), '');
    assert.deepEqual(errors, []);
  });
});

/** Types a code and submits the coupon form. */
async function redeemCode(page, code) {
  await page.fill('#settings #coupon', code);
  await page.click('#settings .coupon-row button[type="submit"]');
}

const noteTexts = (page) => page.$$eval('#notes .note', (els) => els.map((e) => [e.textContent, e.classList.contains('bad')]));

test('coupons: a reward of crystals and two items gives three notes 350 ms apart, closes Settings and flies 8 gems', async () => {
  await standIn.ctl('accounts/coupon', { code: 'TRIO', crystals: 100, items: ['phrase.lucky', 'phrase.meow'] });
  // the gems fly at a player's default effects level
  const { page, context, errors } = await signedIn({ coins: 30 }, { storage: { 'tw.fxLevel': null }, clock: true });
  try {
    // held: the notes' gaps are then the page's own timers, stepped below, never a slow machine's lag
    await pauseSoon(page);
    await openSettings(page);
    // watch the gems as they are added (they leave when they land) and each note as it comes
    await page.evaluate(() => {
      window.__gems = 0;
      window.__noteAt = [];
      new MutationObserver((list) => {
        for (const m of list) for (const n of m.addedNodes) if (n.classList?.contains('fly-crystal')) window.__gems += 1;
      }).observe(document.body, { childList: true });
      const box = document.getElementById('notes') ?? document.body.appendChild(Object.assign(document.createElement('div'), { id: 'notes' }));
      new MutationObserver((list) => {
        for (const m of list) for (const n of m.addedNodes) window.__noteAt.push(n.textContent);
      }).observe(box, { childList: true });
    });
    await redeemCode(page, '  trio ');
    const notes = () => page.evaluate(() => window.__noteAt.length);
    await until(async () => (await notes()) === 1);
    // each note comes 350 ms after the one before it, by the page's clock
    for (const want of [2, 3]) {
      await page.clock.runFor(349);
      assert.equal(await notes(), want - 1, `note ${want} waits its 350 ms`);
      await page.clock.runFor(1);
      assert.equal(await notes(), want, `note ${want} comes at 350 ms`);
    }
    const at = await page.evaluate(() => window.__noteAt);
    assert.equal(at[0], '+100 crystals');
    assert.match(at[1], /^New quick chat: /);
    assert.match(at[2], /^New quick chat: /);
    await page.clock.runFor(5000);
    assert.equal(await page.evaluate(() => __tarn.me.coins), 130);
    assert.equal(await page.evaluate(() => __tarn.settingsOpen), false);
    assert.equal(await page.evaluate(() => document.getElementById('settings').innerHTML), '');
    assert.equal(await page.evaluate(() => window.__gems), 8);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('coupons: WELCOME pays once; errors keep the code, leave the balance and replace the last notes', async () => {
  // every try of this test falls in one window of the stand-in's limit, however slow the machine
  await standIn.ctl('config', { redeemWindowMs: 600000 });
  const { page, context, errors } = await signedIn({ coins: 0 }, { clock: true });
  try {
    // held: the notes on screen are then exactly what each answer left, never fewer because they faded
    await pauseSoon(page);
    await openSettings(page);
    await redeemCode(page, 'WELCOME');
    await until(() => page.evaluate(() => __tarn.me.coins === 50));
    assert.deepEqual(await noteTexts(page), [['+50 crystals', false]]);
    await page.evaluate(() => (document.getElementById('notes').innerHTML = ''));

    await openSettings(page);
    assert.equal(await page.inputValue('#settings #coupon'), '', 'the code is cleared after a success');
    const cases = [
      ['WELCOME', 'You’ve already used this code.'],
      ['OLDNEWS', 'This code has expired.'],
      ['GONE', 'This code has run out.'],
      ['NOPE', 'That code isn’t valid.'],
      // after a burst of tries the server says wait
      ['BURST', 'Too many tries. Wait a minute and try again.'],
    ];
    for (const [code, text] of cases) {
      if (code === 'BURST') {
        await page.evaluate(async () => {
          const { redeem } = await import('/client/api.js');
          for (let i = 0; i < 5; i++) await redeem('NOPE');
        });
      }
      await redeemCode(page, code);
      await until(async () => JSON.stringify(await noteTexts(page)) === JSON.stringify([[text, true]])).catch(async (e) => {
        throw new Error(`${code}: ${JSON.stringify(await noteTexts(page))} (${e.message})`);
      });
      assert.equal(await page.inputValue('#settings #coupon'), code, 'kept to be fixed');
      assert.equal(await page.evaluate(() => __tarn.me.coins), 50);
      assert.equal(await page.evaluate(() => __tarn.settingsOpen), true);
    }
    // a blank code sends nothing
    let calls = 0;
    page.on('request', (r) => r.url().endsWith('/api/redeem') && (calls += 1));
    await redeemCode(page, '   ');
    // an account call made after the submit: once it is on its way, one the submit made would be too
    let marked = false;
    page.on('request', (r) => r.url().endsWith('/api/me') && (marked = true));
    await page.evaluate(async () => (await import('/client/api.js')).getMe());
    await until(() => marked);
    assert.equal(calls, 0);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('crystal fly-in: into a temporary pill when no balance is visible; effects off shows the new amount at once', async () => {
  await on(async (page) => {
    const seen = await page.evaluate(async () => {
      const { flyCrystals } = await import('/client/account/settings.js');
      flyCrystals(null, 10, 2010);
      const pill = document.querySelector('.fly-balance');
      return [pill?.textContent, document.querySelectorAll('.fly-crystal').length];
    });
    assert.deepEqual(seen, ['2010', 0]);
    await page.waitForSelector('.fly-balance', { state: 'detached' });
    const n = await page.evaluate(async () => {
      __tarn.fxLevel = 'performance';
      const { flyCrystals, gemCount } = await import('/client/account/settings.js');
      flyCrystals(null, 0, 2000);
      return [document.querySelectorAll('.fly-crystal').length, gemCount(0, 100), gemCount(0, 2000), gemCount(0, 600)];
    });
    assert.deepEqual(n, [18, 8, 18, 12]);
    await page.waitForFunction(() => document.querySelector('.fly-balance')?.textContent === '2000');
  });
});

test('service worker: the web build registers /sw.js, the desktop build does not', async () => {
  for (const [desktop, want] of [[false, 1], [true, 0]]) {
    const { page, context } = await standIn.open({ desktop, serviceWorker: true });
    try {
      const n = await page.evaluate(async (want) => {
        for (let i = 0; i < 40; i++) {
          const regs = await navigator.serviceWorker.getRegistrations();
          if (regs.length >= want && want > 0) return regs.length;
          await new Promise((r) => setTimeout(r, 100));
        }
        return (await navigator.serviceWorker.getRegistrations()).length;
      }, want);
      assert.equal(n, want, desktop ? 'desktop build' : 'web build');
    } finally {
      await context.close();
    }
  }
});
