// A redraw never takes a field from the player typing in it: a friends
// snapshot arriving mid-word leaves the friend-code field and the deck
// editor's name and search fields with their text, caret and focus, and the
// next key lands where the player left off. A code pasted with spaces is
// trimmed before the field's length limit can cut it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, recordMessages, signInWithFriends } from './harness.js';
import { closeDaily } from '../../tools/screen-drivers.js';

const standIn = pageSuite();

const social = (op, body = {}) => standIn.ctl('social', { op, ...body });

/** A friend request from a new puppet: the stand-in pushes the page a fresh snapshot. */
async function snapshot(page, me) {
  const before = await page.evaluate(() => __tarn.social.incoming?.length ?? 0);
  const p = await social('player', { name: 'Puppet' + before });
  await social('act', { uid: p.uid, msg: { t: 'add', code: me.code } });
  await until(() => page.evaluate((n) => (__tarn.social.incoming?.length ?? 0) > n, before));
}

/** The focused element's id, value and selection. */
const field = (page) =>
  page.evaluate(() => {
    const el = /** @type {HTMLInputElement} */ (document.activeElement);
    return { id: el?.id ?? null, value: el?.value ?? null, sel: [el?.selectionStart ?? null, el?.selectionEnd ?? null] };
  });

test('a snapshot mid-word: the friend code keeps its text, caret and focus; the text is in state; sending empties it', async () => {
  const { page, context, errors, me } = await signInWithFriends(standIn, 'ann@test', 'Ann');
  try {
    await page.evaluate(async () => (await import('/client/routes.js')).go('friends'));
    await page.click('.friend-nav [data-tab="add"]');
    await page.click('#friendcode');
    await page.keyboard.type('AB12');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await snapshot(page, me);
    // the page was drawn again: the Requests tab counts the new request
    assert.equal(await page.textContent('.friend-nav [data-tab="requests"] .count-badge'), '1');
    assert.deepEqual(await field(page), { id: 'friendcode', value: 'AB12', sel: [2, 2] });
    await page.keyboard.type('Z');
    assert.equal(await page.inputValue('#friendcode'), 'ABZ12');
    assert.equal(await page.evaluate(() => __tarn.ui.friendCode), 'ABZ12');
    // a tab change and back draws the field from state
    await page.click('.friend-nav [data-tab="friends"]');
    await page.click('.friend-nav [data-tab="add"]');
    assert.equal(await page.inputValue('#friendcode'), 'ABZ12');
    // a selection survives too
    await page.click('#friendcode');
    await page.keyboard.press('End');
    await page.keyboard.press('Shift+ArrowLeft');
    await page.keyboard.press('Shift+ArrowLeft');
    await snapshot(page, me);
    assert.deepEqual(await field(page), { id: 'friendcode', value: 'ABZ12', sel: [3, 5] });
    await page.keyboard.type('3');
    assert.equal(await page.inputValue('#friendcode'), 'ABZ3');
    // sent with Enter while focused: the field and the state are emptied, the next snapshot brings nothing back
    await page.keyboard.type('4D');
    await page.keyboard.press('Enter');
    await until(async () => (await standIn.frames('social')).some((f) => f.msg?.t === 'add' && f.msg.code === 'ABZ34D'));
    assert.equal(await page.inputValue('#friendcode'), '');
    assert.equal(await page.evaluate(() => __tarn.ui.friendCode), '');
    await snapshot(page, me);
    assert.equal(await page.inputValue('#friendcode'), '');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a snapshot while editing a deck: the name and the search keep their text and focus, and typing goes on', async () => {
  const { page, context, errors, me } = await signInWithFriends(standIn, 'deb@test', 'Deb');
  try {
    await page.evaluate(async () => (await import('/client/routes.js')).go('decks'));
    await page.click('.deck-tiles [data-act="deckOpen"]');
    await page.waitForSelector('.deck-sheet #deckname');
    await page.click('#deckname', { clickCount: 3 });
    await page.keyboard.type('Fire');
    await snapshot(page, me);
    assert.deepEqual(await field(page), { id: 'deckname', value: 'Fire', sel: [4, 4] });
    await page.keyboard.type(' pile');
    assert.equal(await page.inputValue('#deckname'), 'Fire pile');
    assert.equal(await page.evaluate(() => __tarn.deckEdit.name), 'Fire pile');

    await page.click('#decksearch');
    await page.keyboard.type('fire');
    await snapshot(page, me);
    assert.deepEqual(await field(page), { id: 'decksearch', value: 'fire', sel: [4, 4] });
    await page.keyboard.type('ball');
    assert.equal(await page.inputValue('#decksearch'), 'fireball');
    // the search still filters: only Fireball is left in the card list
    const shown = () =>
      page.$$eval('.deck-pool .deck-grid > .deck-card', (els) => els.filter((e) => !e.hidden).map((e) => e.dataset.key));
    await until(async () => (await shown()).length === 1);
    assert.deepEqual(await shown(), ['fireball']);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a friend code pasted with spaces and a line break is trimmed, not cut, and sent', async () => {
  const { page, context, errors } = await signInWithFriends(standIn, 'pat@test', 'Pat');
  try {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const bob = await social('player', { name: 'Bob' });
    await page.evaluate(async () => (await import('/client/routes.js')).go('friends'));
    await page.click('.friend-nav [data-tab="add"]');
    await page.click('#friendcode');
    await page.evaluate((code) => navigator.clipboard.writeText(`  ${code}\n`), bob.code);
    await page.keyboard.press('Control+V');
    assert.equal(await page.inputValue('#friendcode'), bob.code);
    assert.equal(await page.evaluate(() => __tarn.ui.friendCode), bob.code);
    const shown = await recordMessages(page);
    await page.click('.friend-form button[type="submit"]');
    await until(async () => (await shown.texts('note')).includes('Friend request sent'));
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a room code pasted with spaces into the Play sheet is trimmed, not cut', async () => {
  const { page, context, errors } = await standIn.open();
  try {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.click('.title-play');
    await page.click('.play-screen #code');
    await page.evaluate(() => navigator.clipboard.writeText(' K7QP2X '));
    await page.keyboard.press('Control+V');
    assert.equal(await page.inputValue('#code'), 'K7QP2X');
    assert.equal(await page.evaluate(() => __tarn.joinCode), 'K7QP2X');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a code typed with spaces around it keeps all its characters: the friend code is sent, the room code joins', async () => {
  const { page, context, errors } = await signInWithFriends(standIn, 'tia@test', 'Tia');
  try {
    const bob = await social('player', { name: 'Bob' });
    await page.evaluate(async () => (await import('/client/routes.js')).go('friends'));
    await page.click('.friend-nav [data-tab="add"]');
    await page.click('#friendcode');
    // as typed from a chat: lower case, a space before and after
    await page.keyboard.type(` ${bob.code.toLowerCase()} `);
    assert.equal(await page.inputValue('#friendcode'), bob.code.toLowerCase());
    const shown = await recordMessages(page);
    await page.keyboard.press('Enter');
    await until(async () => (await standIn.frames('social')).some((f) => f.msg?.t === 'add' && f.msg.code === bob.code));
    await until(async () => (await shown.texts('note')).includes('Friend request sent'));
    assert.deepEqual(await shown.texts('note', { bad: true }), []);

    // the Play sheet's room code, typed with spaces, joins that room
    await page.evaluate(async () => (await import('/client/routes.js')).go(''));
    await closeDaily(page);
    await page.click('.title-play');
    await page.click('.play-screen #code');
    await page.keyboard.type(' ab2c ');
    assert.equal(await page.inputValue('#code'), 'ab2c');
    await page.keyboard.press('Enter');
    await until(() => page.evaluate(() => __tarn.room === 'AB2C'));
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
