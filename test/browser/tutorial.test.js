// The tutorial in the page: the gate refuses all but the asked move, and the
// finish's reward box for guests and accounts. (The whole lesson taken by
// clicking is the end-to-end tutorial test.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, startSignIn, recordMessages } from './harness.js';

const standIn = pageSuite();

async function begin(page) {
  await page.click('[data-act="tutorial"]');
  await page.waitForSelector('#tut .tut-invite');
  await page.click('#tut [data-act="tutStart"]');
  await page.waitForSelector('#tut .tut-guide');
}

test('the gate: only the asked move and looking around pass; Skip asks first', async () => {
  const { page } = await standIn.open({ reducedMotion: true, storage: { 'tw.lang': 'th' } });
  await begin(page);
  // a Next-only step: the game's buttons stay quiet
  const gate = await page.evaluate(async () => {
    const { tutAllows } = await import('/client/screens/tutorial.js');
    const el = (act, data = {}) => {
      const b = document.createElement('button');
      b.dataset.act = act;
      for (const [k, v] of Object.entries(data)) b.dataset[k] = v;
      return b;
    };
    return {
      step: __tarn.tut.step.say,
      draw: tutAllows(el('draw')),
      end: tutAllows(el('end')),
      settings: tutAllows(el('settings')),
      zoom: tutAllows(el('zoom')),
      panel: tutAllows(el('panel', { p: 'log' })),
      unknown: tutAllows(el('buy')),
      wait: document.documentElement.classList.contains('tut-wait'),
    };
  });
  assert.deepEqual(gate, { step: 'welcome', draw: false, end: false, settings: true, zoom: true, panel: true, unknown: false, wait: true });
  // the guide speaks Thai
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'th');
  const line = await page.textContent('#tut .tut-text');
  const { TUT } = await import('../../public/tutorial-texts.js');
  const { thaiLines } = await import('../../public/client/thai.js');
  // with its line breaks between words
  assert.equal(line, thaiLines(TUT.th.welcome));
  // Skip opens the question; Keep playing closes it
  await page.click('#tut [data-act="tutSkip"]');
  await page.waitForSelector('#tut .tut-skip');
  assert.equal(await page.textContent('#tut .tut-skip h2'), thaiLines(TUT.th.skipTitle));
  await page.click('#tut .tut-skip [data-act="tutStay"]');
  assert.equal(await page.$('#tut .tut-skip'), null);
  // a click on Draw during the Next-only step sends nothing
  await page.evaluate(() => document.querySelector('#app [data-act="draw"]')?.click());
  assert.equal(await page.evaluate(() => __tarn.sent), false);
  // skipping for real leaves and stores no finish
  await page.click('#tut [data-act="tutSkip"]');
  await page.click('#tut .tut-skip [data-act="leave"]');
  await until(() => page.evaluate(() => __tarn.tut === null));
  assert.equal(await page.evaluate(() => localStorage.getItem('tw.tutDone')), null);
});

const EMAIL = 'tutor@test';

/** Signs the page in as EMAIL (named by the control, so no name prompt) and waits for the account. */
async function signIn(page) {
  await standIn.ctl('auth/user', { email: EMAIL, provider: 'google' });
  await startSignIn(page);
  await until(() => page.evaluate(() => window.__tarn?.me != null).catch(() => false));
  await standIn.ctl('accounts/set', { email: EMAIL, name: 'Tutor' });
  await page.evaluate(async () => {
    __tarn.me.name = 'Tutor';
    __tarn.nameAsk = null;
    (await import('/client/hooks.js')).hooks.renderNameAsk();
    __tarn.dailyAsk = null;
  });
}

/** Starts the lesson and ends it at once, as its last step does; resolves when the reward call is over. */
async function finishNow(page) {
  await page.evaluate(async () => {
    // through its part, as the page takes it: loaded means wired (leaving the room drops the lesson)
    const m = await (await import('/client/parts.js')).need('tutorial');
    __tarn.tutIntro = false;
    m.startTut();
    await m.finishTut();
    m.renderTut();
  });
  await page.waitForSelector('#tut .tut-ready');
  return page.evaluate(() => ({
    box: document.querySelector('#tut .tut-reward')?.className ?? null,
    text: document.querySelector('#tut .tut-reward b')?.textContent ?? null,
    note: document.querySelector('#tut .tut-reward small')?.textContent ?? null,
    coins: __tarn.me?.coins ?? null,
    paid: __tarn.me?.tutorial ?? null,
  }));
}

async function leave(page) {
  await page.click('#tut [data-act="leave"]');
  await until(() => page.evaluate(() => __tarn.tut === null));
}

test('signed in: the first finish pays 30 crystals once; a second finish pays nothing and shows no reward box', async () => {
  const { page, context, errors } = await standIn.open({ reducedMotion: true });
  const posts = [];
  page.on('request', (r) => r.url().endsWith('/api/tutorial') && posts.push(r.method()));
  try {
    await signIn(page);
    const start = await page.evaluate(() => __tarn.me.coins);
    assert.equal(await page.evaluate(() => __tarn.me.tutorial), false);
    const first = await finishNow(page);
    assert.deepEqual(first, {
      box: 'tut-reward added',
      text: '+30 crystals',
      note: 'Added to your crystals',
      coins: start + 30,
      paid: true,
    });
    assert.deepEqual(posts, ['POST']);
    await leave(page);
    // the invitation now says the reward is collected
    await page.evaluate(async () => (await import('/client/screens/tutorial.js')).openIntro());
    await page.waitForSelector('#tut .tut-invite');
    assert.match(await page.textContent('#tut .tut-prize'), /Reward collected/);
    const again = await finishNow(page);
    assert.deepEqual(again, { box: null, text: null, note: null, coins: start + 30, paid: true });
    // the account already says paid: no second call
    assert.deepEqual(posts, ['POST']);
    const rec = await standIn.ctl('accounts/get', { email: EMAIL });
    assert.equal(rec.account.coins, start + 30);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a page that missed the payment made elsewhere: the server pays nothing and the box promises nothing', async () => {
  const { page, context } = await standIn.open({ reducedMotion: true });
  try {
    await signIn(page);
    await standIn.ctl('accounts/set', { email: EMAIL, tutorial: true });
    const start = await page.evaluate(() => __tarn.me.coins);
    // this page still holds the account from before the other device's finish
    assert.equal(await page.evaluate(() => __tarn.me.tutorial), false);
    const fin = await finishNow(page);
    assert.deepEqual(fin, { box: null, text: null, note: null, coins: start, paid: true });
  } finally {
    await context.close();
  }
});

test('a guest gets no crystals for finishing; signing in afterwards pays 30 once, with one toast', async () => {
  const { page, context } = await standIn.open({ reducedMotion: true });
  const posts = [];
  page.on('request', (r) => r.url().endsWith('/api/tutorial') && posts.push(r.method()));
  try {
    const fin = await finishNow(page);
    assert.deepEqual(fin, {
      box: 'tut-reward guest',
      text: '+30 crystals',
      note: 'Sign in to collect them',
      coins: null,
      paid: null,
    });
    assert.deepEqual(posts, []);
    // the guest's box offers the sign-in that collects them
    assert.equal(await page.evaluate(() => document.querySelector('#tut .tut-reward [data-act="signIn"]') != null), true);
    await leave(page);
    // the account load after signing in claims what this device finished
    await standIn.ctl('auth/user', { email: EMAIL, provider: 'google' });
    const shown = await recordMessages(page);
    await startSignIn(page);
    await until(() => page.evaluate(() => window.__tarn?.me?.tutorial === true).catch(() => false));
    const rec = await standIn.ctl('accounts/get', { email: EMAIL });
    const start = rec.account.coins - 30;
    assert.equal(await page.evaluate(() => __tarn.me.coins), rec.account.coins);
    await until(async () => (await shown.texts('toast')).includes('Tutorial reward: +30 crystals!'));
    assert.deepEqual(posts, ['POST']);
    // a later account load pays nothing more and says nothing
    const before = await shown.count();
    await page.evaluate(async () => {
      await (await import('/client/api.js')).loadMe();
    });
    assert.deepEqual(posts, ['POST']);
    assert.deepEqual(await shown.texts('toast', { after: before }), []);
    assert.deepEqual(await shown.texts('toast'), ['Tutorial reward: +30 crystals!'], 'one toast');
    assert.equal((await standIn.ctl('accounts/get', { email: EMAIL })).account.coins, start + 30);
  } finally {
    await context.close();
  }
});
