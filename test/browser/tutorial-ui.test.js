// Getting into the tutorial and around it as a player does: the invitation
// from the handbook and from the Play sheet leaves nothing of them drawn
// behind it, and the sign-in window closes Settings on screen too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, pauseSoon, signIn } from './harness.js';

const standIn = pageSuite();

/** Whether the centre of the element matching `sel` is really that element (nothing drawn over it). */
const onTop = (page, sel) =>
  page.$eval(sel, (el) => {
    const r = el.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return hit != null && el.contains(hit);
  });

test('the handbook\'s Tutorial button: the handbook goes, "Let’s play!" is on top and starts the lesson', async () => {
  const { page, context, errors } = await standIn.open({ reducedMotion: true });
  try {
    await page.click('[data-act="settings"]');
    await page.click('#settings [data-act="bookOpen"]');
    await page.click('#settings [data-act="tutorial"]');
    await page.waitForSelector('#tut .tut-invite');
    assert.equal(await page.evaluate(() => document.getElementById('settings').childElementCount), 0);
    assert.equal(await onTop(page, '#tut [data-act="tutStart"]'), true);
    await page.click('#tut [data-act="tutStart"]');
    await page.waitForSelector('#tut .tut-guide');
    assert.equal(await page.evaluate(() => __tarn.room), 'tutorial');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('"Maybe later" after the Play sheet\'s tutorial strip: the screen drawn is the one in state', async () => {
  const { page, context, errors } = await standIn.open({ reducedMotion: true });
  try {
    await page.click('.title-play');
    await page.click('.play-screen .play-tut [data-act="tutorial"]');
    await page.waitForSelector('#tut .tut-invite');
    // the sheet closed with its panel
    assert.equal(await page.locator('#app .play-screen').count(), 0);
    await page.click('#tut .tut-later');
    assert.equal(await page.locator('#tut .tut-invite').count(), 0);
    assert.equal(await page.evaluate(() => __tarn.ui.panel ?? null), null);
    assert.equal(await page.locator('#app .play-screen').count(), 0);
    // the title's Play opens the sheet again as usual
    await page.click('.title-play');
    await page.waitForSelector('#app .play-screen');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('asking to sign in while Settings is open closes the sheet on screen, not only in state', async () => {
  const { page, context, errors } = await standIn.open({ reducedMotion: true });
  try {
    await page.click('[data-act="settings"]');
    await page.waitForSelector('#settings .set-sheet');
    await page.evaluate(async () => (await import('/client/input.js')).actOf('signIn')(document.body, new Event('click')));
    await page.waitForSelector('#sign-in .overlay, [data-act="signInWith"]');
    assert.equal(await page.evaluate(() => __tarn.settingsOpen), false);
    assert.equal(await page.evaluate(() => document.getElementById('settings').childElementCount), 0);
    assert.equal(await onTop(page, '[data-act="signInWith"]'), true);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

/** The glow's place: whether it sits whole between the guide strip and the window's bottom. */
const glowInView = (page) =>
  page.evaluate(() => {
    const el = document.querySelector('#app .tut-glow');
    if (!el) return null;
    const r = el.getBoundingClientRect();
    const g = document.querySelector('#tut .tut-guide')?.getBoundingClientRect().bottom ?? 0;
    return r.top >= g - 1 && r.bottom <= innerHeight + 1;
  });

const step = (page) => page.evaluate(() => ({ say: __tarn.tut?.step?.say ?? null, moved: Boolean(__tarn.session?.moved) }));

/** Plays the lesson as a phone player up to the line `upTo`, checking every glow is in view before tapping it. */
async function playTo(page, upTo, onGlow = async () => {}) {
  for (let guard = 0; guard < 40; guard++) {
    const now = await step(page);
    if (now.say === upTo) return;
    if (!now.moved && (await page.$('#tut [data-act="tutNext"]'))) {
      await page.click('#tut [data-act="tutNext"]');
    } else if (!now.moved && now.say && (await page.$('#app .tut-glow'))) {
      await until(() => glowInView(page)).catch(() => {
        throw new Error(`the glow of "${now.say}" stays out of view`);
      });
      await onGlow(now.say);
      const glow = await page.$('#app .tut-glow');
      const through = await glow.evaluate((el) => getComputedStyle(el).pointerEvents === 'none');
      await glow.click({ force: through });
    }
    await until(async () => {
      const s = await step(page);
      return s.say !== now.say || s.moved !== now.moved || (await page.$('#app .tut-glow, #tut [data-act="tutNext"]')) != null;
    });
    // a bot's line has nothing to tap: wait for the next one
    if ((await step(page)).say === now.say && (await step(page)).moved === now.moved && !(await page.$('#tut [data-act="tutNext"]'))) {
      await until(async () => (await step(page)).say !== now.say || (await page.$('#app .tut-glow')) != null);
    }
  }
  throw new Error(`never reached "${upTo}"`);
}

test('on a phone every glow of the first rounds is in view before it is tapped, and a player who scrolls away is not pulled back', async () => {
  const { page, context, errors } = await standIn.open({ reducedMotion: true });
  try {
    await page.setViewportSize({ width: 390, height: 844 });
    await page.click('[data-act="tutorial"]');
    await page.click('#tut [data-act="tutStart"]');
    await page.waitForSelector('#tut .tut-guide');
    await playTo(page, 'chooseOne', async (say) => {
      if (say !== 'handFull') return;
      // the lesson looks at End turn on the frame after the glow is drawn; a player's scroll comes after that
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      // End turn glows: the player scrolls to the top to look around, and a redraw leaves the view where they put it
      await page.evaluate(() => window.scrollTo(0, 0));
      await until(async () => (await glowInView(page)) === false);
      await page.evaluate(async () => {
        (await import('/client/render.js')).render();
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      });
      assert.equal(await glowInView(page), false, 'not pulled back');
    });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a quick double tap on Next does not open "Skip the tutorial?"; a later tap on Skip does', async () => {
  const { page, context, errors } = await standIn.open({ reducedMotion: true, clock: true });
  try {
    await pauseSoon(page, 1000);
    await page.click('[data-act="tutorial"]');
    await page.click('#tut [data-act="tutStart"]');
    await page.waitForSelector('#tut [data-act="tutNext"]');
    await page.click('#tut [data-act="tutNext"]');
    await until(async () => (await step(page)).say === 'seeHand');
    // Next of "seeHand" is tapped twice where it stands: the second tap lands on Skip, which took its place
    const box = await page.locator('#tut [data-act="tutNext"]').boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await page.mouse.click(x, y);
    await until(async () => (await step(page)).say === 'r1Draw');
    const under = await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.closest('[data-act]')?.dataset.act ?? null, [x, y]);
    await page.mouse.click(x, y);
    assert.equal(await page.locator('#tut .tut-skip').count(), 0, `no skip question (under the finger: ${under})`);
    // the press is over: Skip asks
    await page.clock.runFor(1000);
    await page.click('#tut [data-act="tutSkip"]');
    await page.waitForSelector('#tut .tut-skip');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the tutorial\'s own seat card shows the account\'s showcase', async () => {
  const { page, context, errors } = await signIn(standIn, 'show@test', { name: 'Shelly' }, { opts: { reducedMotion: true } });
  try {
    // saved as the profile's showcase picker saves it
    await page.evaluate(async () => {
      const api = await import('/client/api.js');
      await api.equip('showcase', ['fireball', 'heal']);
    });
    assert.deepEqual(await page.evaluate(() => __tarn.me.equipped.showcase), ['fireball', 'heal']);
    await page.evaluate(async () => (await import('/client/input.js')).actOf('tutorial')(document.body, new Event('click')));
    await page.click('#tut [data-act="tutStart"]');
    await page.waitForSelector('#app .seat.me[data-act="seatCard"]');
    await page.click('#app .seat.me[data-act="seatCard"]');
    await page.waitForSelector('#app .player-card .showcase-mini');
    const keys = await page.$$eval('#app .player-card .showcase-mini [data-key]', (els) => els.map((e) => e.dataset.key));
    assert.deepEqual(keys, ['fireball', 'heal']);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
