// The tutorial end to end for a signed-in player, only by clicking: from the
// title screen's Tutorial button through every step (Next, or what glows) to
// the finish screen, whose reward of 30 crystals the account gets once; a
// second run, invited as collected, finishes without a reward. Its screens
// are checked by axe too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, watchNetwork, axeCheck, until } from './harness.js';
import { effectsGone, signInByClicking, enterName, closeDaily, ALLOWED } from './e2e-play.js';

const standIn = pageSuite();
const EMAIL = 'pupil@test';

const account = async () => (await standIn.ctl('accounts/get', { email: EMAIL })).account;

/**
 * Waits for the lesson to answer what was just done: the finish, a new guide
 * line, or the pressed control `el` gone or no longer lit; without a pressed
 * control, for a control to press. A step that waits for the game (a bot's
 * turn) waits here for its end; a press the page missed is tried again.
 */
async function changed(page, line, el = null) {
  await page
    .waitForFunction(
      ([line, el]) =>
        document.querySelector('#tut .tut-ready') != null ||
        (document.querySelector('#tut .tut-text')?.textContent ?? '') !== line ||
        (el
          ? !el.isConnected || !el.matches('.tut-glow, [data-act="tutNext"]')
          : document.querySelector('#tut [data-act="tutNext"], #app .tut-glow') != null),
      [line, el],
      { polling: 'raf', timeout: 10_000 },
    )
    .catch(() => {});
}

/**
 * Takes the lesson from the title screen: the invitation, then Next or the
 * glowing control until the finish screen. Returns the axe findings of the
 * invitation, a guide step and the finish screen, and how many steps it saw.
 */
async function takeLesson(page) {
  const found = {};
  const check = async (what) => {
    const v = await axeCheck(page, { allow: ALLOWED });
    if (v.length) found[what] = v;
  };
  await page.click('.title-links [data-act="tutorial"]');
  await page.waitForSelector('#tut .tut-invite');
  await check('invitation');
  const invite = await page.evaluate(() => ({
    prize: document.querySelector('#tut .tut-prize').textContent,
    note: document.querySelector('#tut .tut-note').textContent,
  }));
  await page.click('#tut [data-act="tutStart"]');
  await page.waitForSelector('#tut .tut-guide');
  const t0 = Date.now();
  const said = [];
  let clicks = 0;
  for (let looks = 0; ; looks++) {
    assert.ok(looks < 2000, `the lesson did not finish; last lines: ${said.slice(-3).join(' | ')}`);
    assert.ok(clicks < 400, `no finish after ${clicks} clicks; last lines: ${said.slice(-3).join(' | ')}`);
    if (await page.$('#tut .tut-ready')) break;
    const line = await page.evaluate(() => document.querySelector('#tut .tut-text')?.textContent ?? '');
    if (line && said.at(-1) !== line) {
      said.push(line);
      if (process.env.E2E_LOG) console.log(Date.now() - t0, line);
      if (said.length === 15) await check('guide with a prompt');
    }
    const next = await page.$('#tut [data-act="tutNext"]');
    const glow = next ?? (await page.$('#app .tut-glow'));
    if (glow && (await glow.evaluate((el) => el.classList.contains('close-hint')))) {
      // "Click anywhere to close": the hint itself takes no clicks, the backdrop under it does
      const box = await page.$eval('#app .overlay[data-act="close"]', (el) => el.getBoundingClientRect().toJSON()).catch(() => null);
      if (box) await page.mouse.click(box.x + 8, box.y + box.height - 8);
      clicks++;
      await changed(page, line, glow);
      continue;
    }
    if (glow) {
      // a redraw may take it away under the pointer: the next look finds its successor
      await glow.click({ timeout: 3000 }).catch(() => {});
      clicks++;
      await changed(page, line, glow);
      continue;
    }
    await changed(page, line);
  }
  await page.waitForSelector('#tut .tut-ready');
  return { found, invite, said };
}

test('a signed-in player takes the tutorial from the title screen: +30 crystals once, nothing the second time', async () => {
  const { page, errors } = await standIn.open({ reducedMotion: true });
  const net = watchNetwork(page);
  await page.waitForSelector('.title .title-main');
  await signInByClicking(page, standIn, EMAIL);
  await enterName(page, 'Pupil');
  await closeDaily(page);
  const before = (await account()).coins;
  assert.equal((await account()).tutorial, false);

  // first run: the reward is open and gets paid
  const first = await takeLesson(page);
  assert.deepEqual(first.invite, { prize: '+30 for finishing', note: 'For finishing it, the first time only' });
  assert.ok(first.said.length >= 30, `${first.said.length} guide lines seen`);
  await page.waitForSelector('#tut .tut-reward.added');
  const box = await page.evaluate(() => ({
    amount: document.querySelector('#tut .tut-reward b').textContent,
    note: document.querySelector('#tut .tut-reward small').textContent,
  }));
  assert.deepEqual(box, { amount: '+30 crystals', note: 'Added to your crystals' });
  // the lesson's game ended as written: won by the player, who has 2 HP left, and no results sheet
  const fin = await page.evaluate(() => ({
    title: document.querySelector('#tut .tut-ready h2').textContent,
    done: localStorage.getItem('tw.tutDone'),
    results: document.querySelector('#app .sheet.results') != null,
    winner: __tarn.session.latest.winner,
    hp: __tarn.session.latest.players[0].hp,
    on: document.documentElement.classList.contains('tut-on'),
  }));
  assert.deepEqual(fin, { title: 'You’re ready!', done: '1', results: false, winner: 0, hp: 2, on: true });
  const paid = await account();
  assert.equal(paid.tutorial, true);
  assert.equal(paid.coins, before + 30);
  const finish1 = await axeCheck(page, { allow: ALLOWED });
  if (finish1.length) first.found['finish screen'] = finish1;
  // Main screen: the title again, its coin count up by 30
  await page.click('#tut [data-act="leave"]');
  await until(() => page.evaluate(() => document.getElementById('tut').innerHTML === '' && document.querySelector('.title .title-main') != null));
  assert.equal(await page.evaluate(() => __tarn.tut === null && !document.documentElement.classList.contains('tut-on')), true);
  assert.match(await page.textContent('.account .coins-pill'), new RegExp(`\\b${before + 30}\\b`));

  // second run: the invitation says it is collected; the lesson's steps were
  // walked above, so this run ends as its last step does, and the finish it
  // reaches has settled (nothing owed: no reward call) without a reward box
  await page.click('.title-links [data-act="tutorial"]');
  await page.waitForSelector('#tut .tut-invite');
  const again = await page.evaluate(() => ({
    prize: document.querySelector('#tut .tut-prize').textContent,
    note: document.querySelector('#tut .tut-note').textContent,
  }));
  assert.deepEqual(again, { prize: '✓ Reward collected', note: 'Play it again any time' });
  await page.click('#tut [data-act="tutStart"]');
  await page.waitForSelector('#tut .tut-guide');
  const settled = await page.evaluate(async () => {
    const m = await import('/client/screens/tutorial.js');
    await m.finishTut();
    m.renderTut();
    const { owed, state } = __tarn.tut.done;
    return { done: { owed, state }, box: document.querySelector('#tut .tut-reward') != null, ready: document.querySelector('#tut .tut-ready') != null };
  });
  assert.deepEqual(settled, { done: { owed: false, state: null }, box: false, ready: true });
  assert.equal((await account()).coins, before + 30);
  await page.click('#tut [data-act="leave"]');
  await until(() => page.evaluate(() => document.getElementById('tut').innerHTML === ''));

  assert.deepEqual(first.found, {}, 'axe findings');
  await effectsGone(page);
  assert.deepEqual(errors, []);
  assert.deepEqual(net.bad, []);
});


test('the finish screen plays its entrance on its first drawing only, and drawing leaves the finish as it was', async () => {
  // a page of its own, signed out: the entrance exists only at the default effects level
  const { page, context, errors } = await standIn.open({ storage: { 'tw.fxLevel': null } });
  try {
    await page.click('.title-links [data-act="tutorial"]');
    await page.waitForSelector('#tut .tut-invite');
    await page.click('#tut [data-act="tutStart"]');
    await page.waitForSelector('#tut .tut-guide');
    const r = await page.evaluate(async () => {
      const m = await import('/client/screens/tutorial.js');
      const anim = (el) => getComputedStyle(el).animationName;
      const look = () => {
        const sheet = document.querySelector('#tut .tut-ready');
        if (!sheet) return null;
        const wrap = sheet.closest('.overlay');
        return [wrap.classList.contains('settled'), anim(wrap), anim(sheet), anim(sheet.querySelector('.tut-fan img'))];
      };
      // as the lesson's last step ends it
      await m.finishTut();
      const finished = JSON.stringify(__tarn.tut.done);
      m.renderTut();
      const first = look();
      m.renderTut();
      const second = look();
      m.renderTut();
      return { finished, first, second, third: look(), after: JSON.stringify(__tarn.tut.done) };
    });
    assert.deepEqual(r, {
      finished: '{"owed":true,"state":"guest"}',
      first: [false, 'fade', 'rise', 'tut-deal'],
      second: [true, 'none', 'none', 'none'],
      third: [true, 'none', 'none', 'none'],
      after: '{"owed":true,"state":"guest"}',
    });
    await page.click('#tut [data-act="leave"]');
    await until(() => page.evaluate(() => document.getElementById('tut').innerHTML === ''));
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
