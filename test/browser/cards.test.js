// Card faces in both languages, the handbook, and the inventory against the
// stand-in's account routes: what it shows, the order it saves in, and a
// failed save putting the old emotes back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { CARDS, EVENTS } from '../../public/game/engine.js';
import { pageSuite, sharedPage, until, recordMessages, signIn } from './harness.js';

const standIn = pageSuite();
// the faces and the handbook are drawn apart from the screen: one booted page for both
const onShared = sharedPage(() => standIn.open());
const EMAIL = 'inv@test';
const DOWN = 'Accounts are unavailable right now. You can still play.';

/** Draws card faces in `lang` into a probe and reads their texts. */
function faces(page, lang, keys) {
  return page.evaluate(
    async ({ lang, keys }) => {
      const { cardFace } = await import('/client/pieces/cards.js');
      __tarn.lang = lang;
      const out = {};
      for (const k of keys) {
        const box = document.createElement('div');
        box.innerHTML = cardFace(k, 'zoom');
        const el = box.firstElementChild;
        out[k] = {
          tag: el.tagName,
          label: el.getAttribute('aria-label'),
          types: [...el.querySelectorAll('.cf-type')].map((x) => x.textContent),
          name: el.querySelector('.cf-name')?.textContent ?? null,
          fit: el.querySelector('.cf-name')?.style.getPropertyValue('--fit') ?? null,
          nul: el.querySelector('.cf-null')?.textContent ?? null,
          story: el.querySelector('.cf-story')?.textContent ?? null,
          rule: el.querySelector('.cf-rule')?.textContent ?? null,
        };
      }
      __tarn.lang = 'en';
      return out;
    },
    { lang, keys },
  );
}

test('card faces: captions, names and rules in English and Thai, Snipe on two sides, the Null Event twice', () =>
  onShared(async (page, { errors }) => {
    const en = await faces(page, 'en', ['fireball', 'snipe', 'barrier', 'heal', 'null', 'moonfall']);
    assert.deepEqual(en.fireball.types, ['Offensive']);
    assert.equal(en.fireball.name, 'Fireball');
    assert.equal(en.fireball.fit, '1.00');
    assert.equal(en.fireball.rule, 'Deal 1 damage to the target');
    assert.match(en.fireball.story, /^Story : A common magic/);
    assert.deepEqual(en.snipe.types, ['Offensive', 'Defensive']);
    assert.deepEqual(en.barrier.types, ['Defensive']);
    assert.deepEqual(en.heal.types, ['Utility']);
    assert.deepEqual(en.moonfall.types, ['– Event –']);
    assert.equal(en.null.nul, `[${en.null.rule}]`, 'the Null Event shows its rules bracketed too');
    assert.equal(en.fireball.nul, null);

    const th = await faces(page, 'th', ['fireball', 'null']);
    // read as a reader does: the Thai pass's marks only set where lines break
    const bare = (s) => s.replace(/[\u2060\u200b]/g, '');
    assert.equal(bare(th.fireball.name), 'ลูกไฟ');
    assert.equal(th.fireball.label, 'Fireball', 'the label keeps the table name');
    assert.match(th.fireball.rule, /[\u0E00-\u0E7F]/);
    assert.match(bare(th.fireball.story), /^เรื่องราว: /);
    assert.equal(th.null.nul, `[${th.null.rule}]`);
    assert.deepEqual(errors, []);
  }));

test('the handbook: its sections, every card once in its group, and Tutorial only outside a room', () =>
  onShared(async (page) => {
    const read = (room) =>
      page.evaluate(async (room) => {
        const { handbook } = await import('/client/pieces/handbook.js');
        __tarn.room = room;
        const box = document.createElement('div');
        box.innerHTML = handbook();
        __tarn.room = null;
        return {
          dialog: box.querySelector('.book').getAttribute('aria-label'),
          sections: box.querySelectorAll('.book > section').length,
          groups: [...box.querySelectorAll('.book h4')].map((h) => [h.textContent, h.nextElementSibling.querySelectorAll('.card-btn').length]),
          keys: [...box.querySelectorAll('.card-btn')].map((b) => b.dataset.key),
          tutorial: box.querySelector('[data-act="tutorial"]') != null,
          sections0: (await import('/i18n.js')).STR.en.howSections.length,
        };
      }, room);
    const out = await read(null);
    assert.equal(out.dialog, 'How to play');
    assert.equal(out.sections, out.sections0 + 1, 'one section per entry, then All cards');
    const count = (type) => Object.values(CARDS).filter((c) => c.type === type).length;
    assert.deepEqual(out.groups, [
      ['Offensive', count('off')],
      ['Defensive', count('def')],
      ['Utility', count('util')],
      ['Events', Object.keys(EVENTS).length],
    ]);
    assert.deepEqual([...out.keys].sort(), [...Object.keys(CARDS), ...Object.keys(EVENTS)].sort());
    assert.equal(out.tutorial, true);
    assert.equal((await read('ABCD')).tutorial, false);
  }));

/** Signs in through the stand-in's sign-in service and waits for the account. */
async function signedIn(owned = []) {
  // named, so the first-name prompt stays shut
  const p = await signIn(standIn, EMAIL, { owned, name: 'Tess' });
  await until(() => p.page.evaluate((n) => window.__tarn.me.owned.length === n, owned.length));
  return p;
}

/** The equip calls the page makes, in order: [slot, item]. */
function equipCalls(page) {
  const calls = [];
  // counted once answered, so the stand-in has stored the save by then
  page.on('requestfinished', (r) => {
    if (r.url().endsWith('/api/equip') && r.method() === 'POST') {
      const b = JSON.parse(r.postData());
      calls.push([b.slot, b.item]);
    }
  });
  return calls;
}

/** Counts the equip calls as they leave the page (`n`), answered or not. */
function equipAsked(page) {
  const asked = { n: 0 };
  page.on('request', (r) => r.url().endsWith('/api/equip') && r.method() === 'POST' && (asked.n += 1));
  return asked;
}

/**
 * Resolves once an account call the page makes now is on its way. Calls go
 * out in the order the page makes them, so a save the page started before
 * this has left by then too.
 */
async function pastSaves(page) {
  let seen = false;
  const mark = (r) => r.url().endsWith('/api/me') && (seen = true);
  page.on('request', mark);
  await page.evaluate(async () => (await import('/client/api.js')).getMe());
  await until(() => seen);
  page.off('request', mark);
}

const inChat = (page, cls = '') =>
  page.evaluate((cls) => [...document.querySelectorAll(`#emotes-screen .emote-slots${cls} .emote-tile`)].map((b) => b.dataset.id), cls);
const tap = (page, sel) => page.locator(sel).first().click();

test('the inventory page: an empty list shows the free emotes, and closing unchanged saves nothing', async () => {
  const { page, errors, context } = await signedIn();
  const calls = equipCalls(page);
  const asked = equipAsked(page);
  await page.evaluate(async () => (await import('/client/routes.js')).go('inventory'));
  await page.waitForSelector('#emotes-screen .emote-sheet');
  assert.deepEqual(await inChat(page), ['little_laugh', 'love', 'sus', 'crying', 'angry', 'freeze', 'thumb_up', 'thumb_down']);
  const page0 = await page.evaluate(() => ({
    back: document.querySelector('#emotes-screen [data-act="pageBack"]') != null,
    done: document.querySelector('#emotes-screen [data-act="invClose"]') != null,
    title: document.querySelector('#emotes-screen h2').textContent,
  }));
  assert.deepEqual(page0, { back: true, done: false, title: 'Inventory' });
  await tap(page, '#emotes-screen [data-act="pageBack"]');
  await until(() => page.evaluate(() => window.__tarn.inv === null && document.querySelector('#emotes-screen').childElementCount === 0));
  await pastSaves(page);
  assert.equal(asked.n, 0);
  assert.deepEqual(calls, [], 'nothing changed: no save, and never an empty list');
  assert.deepEqual(errors, []);
  await context.close();
});

test('on a phone the inventory page fits the screen: no part reaches past its right edge', async () => {
  const { page, context } = await signedIn();
  await page.setViewportSize({ width: 390, height: 844 });
  await page.evaluate(async () => (await import('/client/routes.js')).go('inventory'));
  await page.waitForSelector('#emotes-screen .emote-sheet .emote-tile');
  const past = await page.evaluate(() =>
    [...document.querySelectorAll('#emotes-screen .emote-sheet *')]
      .filter((el) => el.getBoundingClientRect().right > innerWidth + 0.5 && !el.closest('.doodles'))
      .map((el) => el.className),
  );
  assert.deepEqual(past, []);
  await context.close();
});

test('the inventory saves emotes, then quick chats, then the card back; limits are refused with their notes', async () => {
  const owned = ['emote.dinosaur', 'phrase.lucky', 'back.green'];
  const { page, errors, context } = await signedIn(owned);
  const calls = equipCalls(page);
  await page.evaluate(async () => (await import('/client/routes.js')).go('inventory'));
  await page.waitForSelector('#emotes-screen .emote-sheet');

  // the chat is full: a ninth emote is refused
  const shown = await recordMessages(page);
  await tap(page, '#emotes-screen .emote-all [data-id="emote.dinosaur"]');
  await until(async () => (await shown.texts('toast')).some((x) => x.includes('Your chat is full')));
  // take one out, then put the owned one in
  await tap(page, '#emotes-screen .emote-slots [data-id="love"]');
  await tap(page, '#emotes-screen .emote-all [data-id="emote.dinosaur"]');
  const want = ['little_laugh', 'sus', 'crying', 'angry', 'freeze', 'thumb_up', 'thumb_down', 'emote.dinosaur'];
  assert.deepEqual(await inChat(page), want);

  await tap(page, '#emotes-screen [data-act="invTab"][data-tab="phrases"]');
  // an owned quick chat joins the default list by itself; take a free one out
  await tap(page, '#emotes-screen .emote-slots [data-id="q7"]');
  await tap(page, '#emotes-screen [data-act="invTab"][data-tab="backs"]');
  await tap(page, '#emotes-screen [data-act="backPick"][data-id="back.green"]');

  await tap(page, '#emotes-screen [data-act="pageBack"]');
  await until(() => calls.length === 3);
  assert.deepEqual(calls, [
    ['emotes', want],
    ['phrases', ['q0', 'q1', 'q2', 'q3', 'q4', 'q5', 'q6', 'phrase.lucky']],
    ['back', 'back.green'],
  ]);
  const { account } = await standIn.ctl('accounts/get', { email: EMAIL });
  assert.deepEqual(account.equipped.emotes, want);
  assert.equal(account.equipped.back, 'back.green');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a failed emote save puts the old emotes back, shows the toast and saves nothing else', async () => {
  const { page, context } = await signedIn(['emote.dinosaur', 'back.green']);
  const calls = equipCalls(page);
  const asked = equipAsked(page);
  await page.evaluate(async () => (await import('/client/routes.js')).go('inventory'));
  await page.waitForSelector('#emotes-screen .emote-sheet');
  await tap(page, '#emotes-screen .emote-slots [data-id="love"]');
  await tap(page, '#emotes-screen [data-act="invTab"][data-tab="backs"]');
  await tap(page, '#emotes-screen [data-act="backPick"][data-id="back.green"]');
  // the last emote can never be taken out: checked on the way
  await standIn.ctl('fail', { path: '/api/equip' });
  const shown = await recordMessages(page);
  await tap(page, '#emotes-screen [data-act="pageBack"]');
  await until(async () => (await shown.texts('toast')).some((x) => x.includes(DOWN)));
  await pastSaves(page);
  assert.equal(asked.n, 1, 'the back is not saved after a failed emote save');
  await until(() => calls.length >= 1); // the failed save's answer counted
  assert.equal(calls.length, 1, 'the back is not saved after a failed emote save');
  assert.deepEqual(await page.evaluate(() => window.__tarn.me.equipped.emotes), []);
  await context.close();
});

test('inside a room the inventory is a dialog with Done, and the last emote stays', async () => {
  const { page, context } = await signedIn();
  await page.evaluate(async () => {
    __tarn.room = 'ABCD';
    (await import('/client/account/inventory.js')).openInv(null);
  });
  const shape = await page.evaluate(() => ({
    dialog: document.querySelector('#emotes-screen .emote-sheet').getAttribute('role'),
    done: document.querySelector('#emotes-screen [data-act="invClose"].btn') != null,
    more: document.querySelector('#emotes-screen [data-act="invShop"]') != null,
  }));
  assert.deepEqual(shape, { dialog: 'dialog', done: true, more: false });
  for (const id of ['love', 'sus', 'crying', 'angry', 'freeze', 'thumb_up', 'thumb_down']) {
    await tap(page, `#emotes-screen .emote-slots [data-id="${id}"]`);
  }
  const shown = await recordMessages(page);
  await tap(page, '#emotes-screen .emote-slots [data-id="little_laugh"]');
  await until(async () => (await shown.texts('toast')).some((x) => x.includes('Keep at least one emote')));
  assert.deepEqual(await inChat(page), ['little_laugh']);
  await context.close();
});
