// The page starts with title.css, the title's own rules, and loads the whole
// sheet after the first frame. On the real page: the title (and a guest's
// account gate) drawn with only its own sheet is what the whole sheet draws,
// in every title state; nothing else shows until the whole sheet is in; a sheet that does not come is asked
// again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, holdOnItsWay, until, pauseSoon } from './harness.js';
import { TITLE_STATES, drawnIn, enterTitleState } from '../../tools/title-css.js';

const standIn = pageSuite();

const styled = (page) => page.waitForSelector('html.styled', { state: 'attached' });

// Text measured while its font is still on its way is measured in the
// fallback's widths, and a picture still on its way is 0 high: the fonts the
// page has laid out with and its pictures are in first.
const fontsIn = (page) =>
  page.evaluate(async () => {
    void document.body.offsetHeight;
    await document.fonts.ready;
    await Promise.all([...document.images].map((img) => img.decode().catch(() => {})));
  });

// In the page: every computed value of the page's root, body and main and of
// the elements of what `#app` shows (`root`), and of their pseudo-elements,
// with the animations held at their start.
function lookOf(root) {
  // a page left alone rests (`--rest` on <html>): on a slow machine the two
  // looks can be more than the rest period apart, so both are taken awake
  dispatchEvent(new PointerEvent('pointermove'));
  for (const a of document.getAnimations()) {
    a.pause();
    a.currentTime = 0;
  }
  const look = {};
  const shown = document.querySelector(root);
  const page = [document.documentElement, document.body, document.getElementById('app')];
  [...page, shown, ...shown.querySelectorAll('*')].forEach((el, i) => {
    // <html> carries `styled` once the whole sheet is in
    const classes = [...el.classList].filter((c) => c !== 'styled');
    const name = `${i} ${el.tagName.toLowerCase()}${classes.map((c) => '.' + c).join('')}`;
    for (const pseudo of ['', '::before', '::after']) {
      const cs = getComputedStyle(el, pseudo || null);
      if (pseudo && cs.content === 'none') continue;
      const values = {};
      // the doodles' bob starts with the whole sheet (html.styled), after the first frame:
      // neither it nor what it moves is compared
      const moving = new Set(
        el
          .getAnimations()
          .filter((a) => (a.effect?.pseudoElement ?? null) === (pseudo || null))
          .flatMap((a) => a.effect.getKeyframes().flatMap((k) => Object.keys(k)))
          .map((k) => k.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase())),
      );
      for (const p of cs) if (!p.startsWith('animation') && !moving.has(p)) values[p] = cs.getPropertyValue(p);
      look[name + pseudo] = values;
    }
  });
  return look;
}

function differences(before, after) {
  const out = [];
  for (const el of new Set([...Object.keys(before), ...Object.keys(after)])) {
    if (!before[el] || !after[el]) {
      out.push(`${el}: ${before[el] ? 'gone' : 'new'} with the whole sheet`);
      continue;
    }
    for (const p of Object.keys(after[el])) {
      if (before[el][p] !== after[el][p]) out.push(`${el} ${p}: ${before[el][p]} → ${after[el][p]}`);
    }
  }
  return out;
}

for (const state of TITLE_STATES) {
  test(`the ${state.name} title drawn with its own sheet is the title the whole sheet draws`, async () => {
    const { page, context, errors, origin } = await standIn.open({ blank: true, cold: true, storage: {} });
    await enterTitleState(page, origin, standIn.ctl, state, `sheet-${state.name}@test`);
    // the same title again, the whole sheet held back this time
    const release = await holdOnItsWay(page, '**/style.css');
    await page.reload({ waitUntil: 'commit' });
    const drawn = drawnIn(state);
    await page.waitForSelector(drawn.ready, { state: 'attached' }); // the client's own drawing
    if (state.signedIn) await page.waitForSelector('#app .daily-wrap', { state: 'attached' });
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('styled')), false);
    assert.deepEqual(await page.evaluate(() => document.getAnimations().length), 0, 'nothing runs in the first frame');
    await fontsIn(page);
    const before = await page.evaluate(lookOf, drawn.root);
    release();
    await styled(page);
    if (!state.signedIn && !state.path) {
      // the stickers' bob comes in with the whole sheet (the daily window covers them when signed in)
      await until(() => page.evaluate(() => document.getAnimations().some((a) => a.animationName === 'doodle-bob')));
    }
    await fontsIn(page);
    const after = await page.evaluate(lookOf, drawn.root);
    const off = differences(before, after);
    assert.deepEqual(off.slice(0, 12), [], `title.css no longer draws the title as style.css does (${off.length} values): run node tools/title-css.js`);
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('until the whole sheet is in only the title shows; a window opened meanwhile shows when it arrives', async () => {
  const { page, context, errors, origin } = await standIn.open({ blank: true, cold: true, storage: {} });
  const release = await holdOnItsWay(page, '**/style.css');
  await page.goto(origin + '/', { waitUntil: 'commit' });
  // shown (a wait for a selector waits for it to be visible); the title may be drawn again meanwhile
  await page.waitForSelector('.title .title-play');
  await page.click('.title [data-act="settings"]');
  await page.waitForSelector('#settings .sheet', { state: 'attached' });
  assert.equal(await page.locator('#settings .sheet').isVisible(), false, 'Settings is drawn but not shown without its rules');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('settings')).display), 'none');
  release();
  await styled(page);
  await page.waitForSelector('#settings .sheet', { state: 'visible' });
  assert.deepEqual(errors, []);
  await context.close();
});

test("a window asked to take the focus before the whole sheet is in takes it when it is shown", async () => {
  // the desktop build's Quit asks first, with Stay focused
  const { page, context, errors, origin } = await standIn.open({ blank: true, cold: true, storage: {}, desktop: true });
  const release = await holdOnItsWay(page, '**/style.css');
  await page.goto(origin + '/', { waitUntil: 'commit' });
  await page.waitForSelector('.title .title-play');
  await page.click('.title [data-act="quitAsk"]');
  await page.waitForSelector('.quit-sheet [data-quit="stay"]', { state: 'attached' });
  const focused = () => page.evaluate(() => document.activeElement?.getAttribute('data-quit') ?? null);
  assert.equal(await focused(), null, 'a hidden button takes no focus');
  release();
  await styled(page);
  assert.equal(await focused(), 'stay');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a whole sheet that does not come is asked for again after a moment', async () => {
  const { page, context, errors, origin } = await standIn.open({ blank: true, cold: true, storage: {}, clock: true });
  let asked = 0;
  let drop = () => {};
  const dropped = new Promise((r) => (drop = r));
  // the first ask is held, then dropped once the page's clock stands still
  await page.route('**/style.css', async (route) => {
    // the code tag's check asks for the sheet's headers too: only the sheet's loads count
    if (route.request().resourceType() !== 'stylesheet' || ++asked > 1) return route.continue();
    await dropped;
    await route.abort();
  });
  await page.goto(origin + '/', { waitUntil: 'commit' });
  await page.waitForSelector('.title .title-play', { state: 'attached' });
  await until(() => asked === 1);
  await pauseSoon(page, 50);
  drop();
  await until(() => page.evaluate(() => document.querySelectorAll('link[href$="/style.css"]').length === 0));
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('styled')), false);
  // the next try waits for the page's clock
  await page.clock.runFor(999);
  assert.equal(asked, 1);
  await page.clock.runFor(1);
  await styled(page);
  assert.equal(asked, 2);
  // the failed load showed nothing to the player
  assert.deepEqual(errors, []);
  await context.close();
});
