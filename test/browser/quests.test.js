// Daily rewards, the weekly track and achievements against the stand-in,
// signed in through its sign-in service: the daily window by itself and its
// claim, the tiles' states, the snake rows at 600 px, the reset texts, a
// claim of every finished step, and the achievements' order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, signInFlow } from './harness.js';
import { keptPage } from './kept-page.js';

const standIn = pageSuite();
// one page for the file, signed in afresh for each test
const kept = keptPage(standIn);
const EMAIL = 'quests@test';

async function signedIn(fields = {}, storage = {}) {
  const p = await kept.fresh(storage);
  await signInFlow(standIn, p, EMAIL);
  await until(() => p.page.evaluate(() => window.__tarn.quests != null));
  await standIn.ctl('accounts/set', { email: EMAIL, name: 'Quester', ...fields });
  await p.page.evaluate(async (reload) => {
    // a reload also fetches the quests again, which would land over a test's own record
    if (reload) await (await import('/client/api.js')).loadMe();
    else __tarn.me.name = 'Quester';
    // named by the control: the name prompt of a new account is not wanted here
    __tarn.nameAsk = null;
    (await import('/client/hooks.js')).hooks.renderNameAsk();
  }, Object.keys(fields).length > 0);
  return p;
}

/** Replaces the quest record with `q` and redraws. */
const withQuests = (page, q) =>
  page.evaluate(async (q) => {
    __tarn.quests = q;
    (await import('/client/render.js')).render();
  }, q);

const LADDER = [10, 15, 20, 25, 30, 40, 75];

test('the daily window opens by itself, shows the ladder, and a claim pays once with an empty POST', async () => {
  const { page } = await signedIn();
  const posts = [];
  page.on('request', (r) => {
    if (r.url().endsWith('/api/daily')) posts.push([r.method(), r.postData()]);
  });
  try {
    await page.waitForSelector('.daily-ask[role="dialog"]');
    assert.equal(await page.getAttribute('.daily-ask', 'aria-label'), 'Daily rewards');
    const tiles = await page.$$eval('.daily-ask .day', (els) => els.map((e) => [e.className, e.getAttribute('aria-label')]));
    assert.deepEqual(tiles[0], ['day now', 'Day 1: 10']);
    assert.deepEqual(tiles[6], ['day later big', 'Day 7: 75']);
    assert.match(await page.textContent('[data-act="dailyClaim"]'), /^Claim reward · 10$/);
    assert.equal(await page.getAttribute('.daily-btn', 'aria-label'), 'Daily rewards (1)');
    assert.equal(await page.locator('.daily-btn .dot-badge').count(), 1);
    const before = await page.evaluate(() => __tarn.me.coins);
    await page.click('[data-act="dailyClaim"]');
    await until(() => page.evaluate(() => __tarn.dailyAsk == null && __tarn.quests.daily.today === true));
    assert.deepEqual(posts, [['POST', '{}']]);
    assert.equal(await page.evaluate(() => __tarn.me.coins), before + 10);
    assert.equal(await page.getAttribute('.daily-btn', 'aria-label'), 'Daily rewards');
    assert.equal(await page.locator('.daily-btn .dot-badge').count(), 0);
    // opened again: claimed, with the line for tomorrow
    await page.click('.daily-btn');
    assert.match(await page.textContent('.daily-ask'), /Already claimed.*Come back tomorrow for your next reward/);
    assert.equal(await page.getAttribute('.daily-ask .day', 'aria-label'), 'Day 1: 10 ✓');
  } finally {
    await kept.park();
  }
});

test('the daily window plays its entrance on its first drawing only, and drawing leaves its ask as it was', async () => {
  // the entrance exists only at the default effects level
  const { page } = await signedIn({}, { 'tw.fxLevel': null });
  try {
    await page.waitForSelector('.daily-ask[role="dialog"]');
    const r = await page.evaluate(async () => {
      const { render } = await import('/client/render.js');
      const look = () => {
        const wrap = document.querySelector('#app .daily-wrap');
        if (!wrap) return null;
        const sheet = wrap.querySelector('.daily-ask');
        return [wrap.classList.contains('settled'), getComputedStyle(wrap).animationName, getComputedStyle(sheet).animationName];
      };
      document.querySelector('#app .daily-x').click();
      const shut = look();
      document.querySelector('#app .daily-btn').click();
      const asked = JSON.stringify(__tarn.dailyAsk);
      const first = look();
      render();
      const second = look();
      render();
      return { shut, asked, first, second, third: look(), after: JSON.stringify(__tarn.dailyAsk) };
    });
    assert.deepEqual(r, {
      shut: null,
      asked: '{}',
      first: [false, 'fade', 'rise'],
      second: [true, 'none', 'none'],
      third: [true, 'none', 'none'],
      after: '{}',
    });
  } finally {
    await kept.park();
  }
});

test('daily tiles: got, lost, now, later; day 7 claimed reads a new week', async () => {
  const { page } = await signedIn();
  try {
    const track = { steps: [], step: 0, n: 0, ends: Date.now() + 3600000 };
    await withQuests(page, { daily: { today: false, day: 3, days: 1, ladder: LADDER }, track });
    await page.evaluate(async () => (await import('/client/account/quests.js')).ACTS.dailyOpen());
    const states = await page.$$eval('.daily-ask .day', (els) => els.map((e) => e.className.replace('day ', '')));
    assert.deepEqual(states, ['got', 'lost', 'now', 'later', 'later', 'later', 'later big']);
    assert.match(await page.textContent('[data-act="dailyClaim"]'), /· 20$/);
    await withQuests(page, { daily: { today: true, day: 7, days: 127, ladder: LADDER }, track });
    assert.match(await page.textContent('.daily-ask'), /Come back tomorrow to start a new week of rewards/);
  } finally {
    await kept.park();
  }
});

test('the track at 600 px: 3 columns in snake rows with bends; steps done, ready, now and locked', async () => {
  const { page } = await signedIn();
  try {
    await page.setViewportSize({ width: 600, height: 800 });
    const fresh = await page.evaluate(() => __tarn.quests.track);
    const steps = fresh.steps.map((s, i) => ({ ...s, claimed: i < 2 }));
    await withQuests(page, { ...(await page.evaluate(() => __tarn.quests)), track: { ...fresh, steps, step: 4, n: 1 } });
    await page.evaluate(async () => {
      __tarn.dailyAsk = null;
      (await import('/client/routes.js')).go('quests');
    });
    await page.waitForSelector('.track');
    // the board is one grid: tiles and road pieces row by row, a bend closing each row
    const rowsOf = () =>
      page.$eval('.track', (ol) => {
        const rows = [[]];
        for (const el of ol.children) {
          if (el.classList.contains('step-turn')) rows.push([]);
          else if (el.classList.contains('step')) rows[rows.length - 1].push(Number(el.dataset.i));
        }
        return rows;
      });
    const rows = await rowsOf();
    assert.deepEqual(rows, [[0, 1, 2], [5, 4, 3], [6, 7, 8], [11, 10, 9]]);
    const bends = await page.$$eval('.step-turn', (els) => els.map((e) => e.className));
    assert.deepEqual(bends, ['step-turn at-end on', 'step-turn at-start', 'step-turn at-end']);
    const kinds = await page.$$eval('.step', (els) => els.sort((a, b) => a.dataset.i - b.dataset.i).map((e) => e.className));
    assert.deepEqual(kinds.slice(0, 6), ['step done', 'step done', 'step ready', 'step ready', 'step now', 'step locked']);
    assert.equal(kinds[11], 'step locked big');
    assert.match(await page.textContent('.track-head'), /Step 5 of 12/);
    // two finished, unclaimed steps: the badge counts 2, and one tap claims both
    assert.equal(await page.textContent('.quest-tabs .count-badge'), '2');
    // at 900 px the board has 4 columns
    await page.setViewportSize({ width: 900, height: 800 });
    await until(async () => JSON.stringify(await rowsOf()) === '[[0,1,2,3],[7,6,5,4],[8,9,10,11]]');
    assert.equal(await page.getAttribute('.track', 'style'), '--cols:4');
  } finally {
    await kept.park();
  }
});

test('a quest claim takes every finished step at once, from the stand-in', async () => {
  const { page } = await signedIn();
  try {
    const { steps } = await page.evaluate(() => __tarn.quests.track);
    // the first steps of every week: 2 games, then 1 win
    await standIn.ctl('accounts/stat', { email: EMAIL, stat: steps[0].stat, n: steps[0].at });
    await standIn.ctl('accounts/stat', { email: EMAIL, stat: steps[1].stat, n: steps[1].at });
    await page.evaluate(async () => {
      __tarn.dailyAsk = null;
      await (await import('/client/account/quests.js')).loadQuests();
      (await import('/client/routes.js')).go('quests');
    });
    await page.waitForSelector('.step.ready');
    assert.equal(await page.locator('.step.ready').count(), 2);
    const before = await page.evaluate(() => __tarn.me.coins);
    await page.click('.step.ready[data-i="1"] button');
    await until(() => page.evaluate(() => __tarn.quests.track.steps[1].claimed === true));
    assert.equal(await page.locator('.step.done').count(), 2);
    assert.equal(await page.evaluate(() => __tarn.me.coins), before + steps[0].pay + steps[1].pay);
  } finally {
    await kept.park();
  }
});

test('reset texts, a step name for an unknown statistic, all done, and quests off', async () => {
  const { page } = await signedIn();
  try {
    const out = await page.evaluate(async () => {
      const q = await import('/client/account/quests.js');
      const now = Date.UTC(2026, 0, 1);
      return {
        hourHalf: q.resetsText(now + 90 * 60000, now),
        dayTwelve: q.resetsText(now + 86400000 + 12 * 60000, now),
        past: q.resetsText(now - 5, now),
        unknown: q.stepName({ stat: 'constructor', at: 3 }, 4, 12),
        known: q.stepName({ stat: 'games', at: 3 }),
      };
    });
    assert.deepEqual(out, {
      hourHalf: 'Resets in 2h',
      dayTwelve: 'Resets in 1d 1h',
      past: 'Resets in 0h',
      unknown: 'Step 5 of 12',
      known: 'Play 3 games',
    });
    const track = await page.evaluate(() => __tarn.quests.track);
    await withQuests(page, {
      ...(await page.evaluate(() => __tarn.quests)),
      track: { ...track, step: 12, steps: track.steps.map((s, i) => ({ ...s, claimed: i % 2 === 0 })) },
    });
    await page.evaluate(async () => {
      __tarn.dailyAsk = null;
      (await import('/client/routes.js')).go('quests');
    });
    assert.match(await page.textContent('.track-head'), /All done this week/);
    const kinds = await page.$$eval('.step', (els) => [...new Set(els.map((e) => e.className.split(' ')[1]))].sort());
    assert.deepEqual(kinds, ['done', 'ready']);
    assert.equal(/undefined/.test(await page.textContent('.track')), false);

    await standIn.ctl('accounts/quests', { off: true });
    await page.evaluate(async () => {
      __tarn.quests = null;
      await (await import('/client/account/quests.js')).loadQuests();
      (await import('/client/render.js')).render();
    });
    assert.match(await page.textContent('.quests-page'), /Accounts are unavailable right now\. You can still play\./);
    await page.evaluate(async () => (await import('/client/routes.js')).go(''));
    assert.equal(await page.locator('.daily-btn').count(), 0);
  } finally {
    await kept.park();
  }
});

test('achievements: done first, then by progress, ties in table order; numbers grouped', async () => {
  const { page } = await signedIn({ games: 10, wins: 25, earned: 500, tutorial: true });
  try {
    await page.evaluate(async () => {
      __tarn.dailyAsk = null;
      (await import('/client/routes.js')).go('quests');
    });
    await page.click('[data-act="questTab"][data-tab="ach"]');
    await page.waitForSelector('.ach-grid');
    const ids = await page.$$eval('.ach-card', (els) => els.map((e) => e.dataset.id));
    // done: ready, firstWin, champion (table order); then fortune 500/1000, legend 25/100,
    // regular 10/50, veteran 10/200; then no progress: firstBuy, collector in table order
    assert.deepEqual(ids, ['ready', 'firstWin', 'champion', 'fortune', 'legend', 'regular', 'veteran', 'firstBuy', 'collector']);
    assert.equal(await page.textContent('.ach-card[data-id="legend"] .ach-n'), '25 / 100');
    assert.equal(await page.textContent('.ach-card[data-id="fortune"] .ach-n'), '500 / 1,000');
    assert.equal(await page.textContent('.ach-card[data-id="champion"] .ach-n'), '✓');
    assert.match(await page.textContent('.achs h3'), /3 of 9/);
    const rows = await page.evaluate(async () => (await import('/client/account/questspage.js')).achievements({ earned: 1234 }));
    assert.equal(rows.find((a) => a.id === 'fortune').n, 1234);
  } finally {
    await kept.park();
  }
});

/** Records every gem that starts flying: where it starts (its middle), from now on. */
const watchGems = (page) =>
  page.evaluate(() => {
    window.__gems = [];
    new MutationObserver((recs) => {
      for (const r of recs) {
        for (const n of r.addedNodes) {
          if (n instanceof HTMLElement && n.classList.contains('fly-crystal')) {
            window.__gems.push({ x: parseFloat(n.style.left) + 13, y: parseFloat(n.style.top) + 13 });
          }
        }
      }
    }).observe(document.body, { childList: true });
  });

const boxOf = (page, sel) =>
  page.$eval(sel, (el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  });

// a pressed button sits a few pixels lower, and a window may still be settling
const inside = (g, b, slack = 8) =>
  g.x >= b.left - slack && g.x <= b.right + slack && g.y >= b.top - slack && g.y <= b.bottom + slack;

test('crystals fly from the tapped claim into the balance: daily and quest claims; a failed claim flies none', async () => {
  const { page } = await signedIn();
  try {
    await page.evaluate(() => (__tarn.fxLevel = 'performance'));
    await page.waitForSelector('[data-act="dailyClaim"]');
    // the window's entrance moves the button: measure once it stands still
    let from = null;
    await until(async () => {
      const b = await boxOf(page, '[data-act="dailyClaim"]');
      const still = from && JSON.stringify(b) === JSON.stringify(from);
      from = b;
      return still;
    }, 15000, 100);
    const before = await page.evaluate(() => __tarn.me.coins);
    await watchGems(page);
    await page.click('[data-act="dailyClaim"]');
    await until(() => page.evaluate(() => window.__gems.length > 0));
    const gems = await page.evaluate(() => window.__gems);
    // 10 crystals: the fewest gems, 8, each starting on the claim button
    assert.equal(gems.length, 8);
    for (const g of gems) assert.ok(inside(g, from), JSON.stringify([g, from]));
    // the balance pill ends on the new amount once the gems land
    await until(() => page.evaluate((n) => document.querySelector('.coins-pill, .fly-balance')?.textContent.includes(String(n)), before + 10));
    await until(() => page.evaluate(() => document.querySelectorAll('.fly-crystal').length === 0));

    // a quest claim flies from the step's button
    const { steps } = await page.evaluate(() => __tarn.quests.track);
    await standIn.ctl('accounts/stat', { email: EMAIL, stat: steps[0].stat, n: steps[0].at });
    await page.evaluate(async () => {
      await (await import('/client/account/quests.js')).loadQuests();
      (await import('/client/routes.js')).go('quests');
    });
    await page.waitForSelector('.step.ready button');
    const stepAt = await boxOf(page, '.step.ready button');
    await watchGems(page);
    await page.click('.step.ready button');
    await until(() => page.evaluate(() => window.__gems.length > 0));
    const g = (await page.evaluate(() => window.__gems))[0];
    assert.ok(inside(g, stepAt), JSON.stringify([g, stepAt]));
    // not from the middle of the screen, where gems start when there is no control
    const mid = await page.evaluate(() => ({ x: innerWidth / 2, y: innerHeight / 2 }));
    assert.ok(!inside(mid, stepAt, 0), 'the step button lies off the middle of the screen');

    // a refused claim: the bad note, and nothing flies
    await until(() => page.evaluate(() => document.querySelectorAll('.fly-crystal').length === 0));
    await page.evaluate(async () => {
      __tarn.quests = { ...__tarn.quests, daily: { ...__tarn.quests.daily, today: false } };
      (await import('/client/routes.js')).go('');
      (await import('/client/account/quests.js')).ACTS.dailyOpen();
    });
    await standIn.ctl('fail', { path: '/api/daily' });
    await watchGems(page);
    await page.click('[data-act="dailyClaim"]');
    await until(() => page.evaluate(() => /Accounts are unavailable/.test(document.body.textContent)));
    await until(() => page.evaluate(() => __tarn.quests.daily.today === true && !__tarn.claiming));
    assert.deepEqual(await page.evaluate(() => window.__gems), []);
  } finally {
    await kept.park();
  }
});
