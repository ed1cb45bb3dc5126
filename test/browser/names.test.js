// Names against the stand-in: control characters removed, the length in code
// points (Thai marks and emoji count once each), the profile editor's free
// first rename then the price, Save disabled when short, and deleting the
// account only with its exact confirm word.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, recordMessages, signInFlow } from './harness.js';

const standIn = pageSuite();
const EMAIL = 'names@test';

async function signedIn(fields = {}) {
  // from a blank page: the sign-in's return is the app's only boot
  const p = await standIn.open({ blank: true });
  await signInFlow(standIn, p, EMAIL);
  await standIn.ctl('accounts/set', { email: EMAIL, ...fields });
  await p.page.evaluate(async () => {
    await (await import('/client/api.js')).loadMe();
    __tarn.dailyAsk = null;
    // the account got its name behind the first load's back: no prompt
    __tarn.nameAsk = null;
    (await import('/client/account/profile.js')).renderNameAsk();
  });
  return p;
}

test('names in the page: control characters, direction marks and what draws as nothing removed, a lone surrogate refused, length in code points', async () => {
  const { page, context } = await standIn.open();
  try {
    const THAI16 = 'ที่นี่น้ำใสมากกก'; // base letters with marks above
    const out = await page.evaluate(async (thai) => {
      const m = await import('/game/names.js');
      return {
        tab: m.cleanName('A\tB '),
        ctl: m.cleanName('\u0000x\u007fy\n'),
        spaces: m.cleanName('    '),
        thai: m.nameLength(thai),
        thai17: m.nameLength(thai + 'ก'),
        utf16: thai.length,
        emoji: m.nameLength('😀'),
        emojiUnits: '😀'.length,
        max: m.NAME_MAX,
        marks: m.cleanName('\u200eA\u200fB\u061cC\u2028D\u2029\u202eE\u2066\u0085'),
        unseen: m.cleanName('\u200bF\ufeffG\u{E0041}H\ufff9I\u2800J\u3164'),
        blank: m.cleanName('\u3164\u3164'),
        pair: m.cleanName('😀 Joy'),
        lone: [m.cleanName('Bad\ud800'), m.cleanName('\udc00Bad')],
        // the page's own segmenter cuts where node's does
        cut: m.clip('Joe \u{1F468}\u200D\u{1F469}\u200D\u{1F467}\u200D\u{1F466}\u{1F468}\u200D\u{1F469}\u200D\u{1F467}\u200D\u{1F466}'),
      };
    }, THAI16);
    assert.deepEqual(out, {
      tab: 'AB', ctl: 'xy', spaces: '', thai: 16, thai17: 17, utf16: 16, emoji: 1, emojiUnits: 2, max: 16,
      marks: 'ABCDE', unseen: 'FGHIJ', blank: '', pair: '😀 Joy', lone: ['', ''],
      cut: 'Joe \u{1F468}\u200D\u{1F469}\u200D\u{1F467}\u200D\u{1F466}',
    });
  } finally {
    await context.close();
  }
});

/** Opens the profile editor with the name field open and types `text`. */
async function typeName(page, text) {
  await page.evaluate(async () => (await import('/client/input.js')).actOf('avatarOpen')(document.body, new Event('click')));
  await page.waitForSelector('#emotes-screen .avatar-sheet');
  await page.click('#emotes-screen [data-act="nameChange"]');
  await page.fill('#emotes-screen #epname', text);
}

const editorState = (page) =>
  page.evaluate(() => {
    const r = document.getElementById('emotes-screen');
    const save = r.querySelector('[data-act="profileSave"]');
    return { fee: r.querySelector('.ep-fee')?.textContent, count: r.querySelector('.ep-count')?.textContent, save: save.textContent, off: save.disabled };
  });

test('rename: the first change is free, the next costs 20, short of crystals Save is disabled', async () => {
  const { page, context, errors } = await signedIn({ name: 'Old', coins: 25, freeRename: true });
  try {
    await typeName(page, 'A\tB ');
    let st = await editorState(page);
    assert.match(st.fee, /Costs.*20.*0.*First change free/);
    assert.equal(st.count, '4/16');
    assert.equal(st.save, 'Save · 0');
    assert.equal(st.off, false);
    await page.click('#emotes-screen [data-act="profileSave"]');
    await until(() => page.evaluate(() => __tarn.avatarPick == null));
    assert.deepEqual(await page.evaluate(() => [__tarn.me.name, __tarn.me.coins, __tarn.me.freeRename]), ['AB', 25, false]);

    await typeName(page, 'Second');
    st = await editorState(page);
    assert.match(st.fee, /Costs.*20 · Balance: 25/);
    assert.equal(st.save, 'Save · 20');
    await page.click('#emotes-screen [data-act="profileSave"]');
    await until(() => page.evaluate(() => __tarn.avatarPick == null));
    assert.deepEqual(await page.evaluate(() => [__tarn.me.name, __tarn.me.coins]), ['Second', 5]);

    // 5 crystals left: a new name cannot be paid, the same name costs nothing
    await typeName(page, 'Third');
    st = await editorState(page);
    assert.equal(st.fee, 'You need 20 crystals to change your name');
    // the shortfall is drawn in the warning colour
    assert.equal(await page.$eval('#emotes-screen .ep-fee .warn-text', (e) => getComputedStyle(e).color), 'rgb(255, 156, 140)');
    assert.equal(st.off, true);
    await page.fill('#emotes-screen #epname', 'Second');
    st = await editorState(page);
    assert.equal(st.off, false);
    assert.equal(st.save, 'Save');
    await page.fill('#emotes-screen #epname', '');
    assert.equal((await editorState(page)).off, true, 'empty field');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('rename: a server refusal says why and keeps the account', async () => {
  const { page, context } = await signedIn({ name: 'Old', coins: 100, freeRename: false });
  try {
    await typeName(page, 'Newer');
    // the balance drops on the server behind the page's back
    await standIn.ctl('accounts/set', { email: EMAIL, coins: 0 });
    const shown = await recordMessages(page);
    await page.click('#emotes-screen [data-act="profileSave"]');
    await until(async () => (await shown.texts('toast')).includes('Not enough crystals'));
    assert.deepEqual(await page.evaluate(() => [__tarn.me.name, __tarn.avatarPick != null]), ['Old', true]);
  } finally {
    await context.close();
  }
});

test('delete account: only the exact word DELETE removes it', async () => {
  const { page, context } = await signedIn({ name: 'Gone', coins: 10 });
  try {
    let calls = 0;
    page.on('request', (r) => r.url().endsWith('/api/delete-account') && (calls += 1));
    for (const word of ['delete', 'DELETE ', '']) {
      assert.equal(await page.evaluate(async (w) => (await import('/client/account/profile.js')).deleteAccount(w), word), false);
    }
    assert.equal(calls, 0);
    // the answer and the read in one step: a toast leaves after a few seconds of the page's time
    const [deleted, toast] = await page.evaluate(async () => [
      await (await import('/client/account/profile.js')).deleteAccount('DELETE'),
      document.getElementById('toast')?.textContent,
    ]);
    assert.equal(deleted, true);
    assert.equal(calls, 1);
    assert.equal(await page.evaluate(() => __tarn.me), null);
    assert.equal(toast, 'Account deleted');
    const again = await page.evaluate(async () => (await import('/client/api.js')).getMe());
    assert.ok(again.error, 'the account is gone on the server');
  } finally {
    await context.close();
  }
});
