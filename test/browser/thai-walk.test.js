// A walk through every screen in Thai and once in English: no English word may
// be left on a Thai screen and no Thai on an English one. Read are the text
// nodes a player can see and the title, aria-label and placeholder attributes,
// which screen readers and tooltips say.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, startSignIn } from './harness.js';
import { unpassed, labelledOverThai } from './thai-marks.js';
import { reviewedRuns, unreviewed } from '../texts/thai-reviewed.js';
import { CARDS, EVENTS } from '../../public/game/engine.js';
import { BOT_NAMES } from '../../public/game/bot.js';
import { FREE_EMOTES } from '../../public/game/cosmetics.js';

const standIn = pageSuite();

/**
 * Latin words that stay on a Thai screen, each with its reason. Words are
 * compared whole and case-sensitively.
 */
const KEEP = new Map([
  // the game's name is a brand, written the same in every language
  ['Tarn', 'the game’s name'], ['Wick', 'the game’s name'],
  // outside the card face, card and event names stay English: the printed cards carry them
  ...[...Object.values(CARDS), ...Object.values(EVENTS)]
    .flatMap((c) => String(c.name).split(/[^A-Za-z’']+/).map((w) => w.replace(/[’']s$/, '')))
    .filter((w) => w.length > 1)
    .map((w) => [w, 'a card or event name']),
  // game terms kept in English by the text rules
  ['HP', 'a game term kept in English'], ['GG', 'a game term kept in English'], ['VS', 'a game term kept in English'],
  ['EN', 'the language buttons'], ['TH', 'the language buttons'],
  // sign-in providers are brands
  ['Google', 'a sign-in provider'], ['Discord', 'a sign-in provider'],
  // bots and the tutorial's host are players with names
  ...BOT_NAMES.map((n) => [n, 'a bot’s name']),
  // the services the privacy text names are companies
  ['Supabase', 'a service named in the privacy text'], ['Cloudflare', 'a service named in the privacy text'],
  // a free emote is labelled by its id (underscores as blanks) in every language
  ...FREE_EMOTES.flatMap((e) => e.split('_')).map((w) => [w, 'a free emote’s id, its label']),
]);

const EMAIL = 'walker@test';
const THAI = /[\u0E00-\u0E7F]/;

/**
 * The words a player can see or hear on the page now: visible text nodes and
 * the title, aria-label and placeholder attributes of elements that are drawn.
 * Codes (letters and digits mixed, or all capitals of 4 to 8) are left out.
 */
function seen(page) {
  return page.evaluate(() => {
    const out = [];
    const drawn = (el) => {
      for (let e = el; e && e.nodeType === 1; e = e.parentElement) {
        const cs = getComputedStyle(e);
        if (cs.display === 'none' || cs.visibility === 'hidden') return false;
        if (e.classList.contains('sr-only')) return true;
      }
      return el.getClientRects().length > 0;
    };
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const text = n.nodeValue.trim();
      const el = n.parentElement;
      if (!text || !el || el.closest('script, style, template, noscript')) continue;
      if (drawn(el)) out.push({ where: el.className ? `${el.tagName.toLowerCase()}.${String(el.className).split(' ')[0]}` : el.tagName.toLowerCase(), text });
    }
    for (const el of document.body.querySelectorAll('[title], [aria-label], [placeholder]')) {
      if (!drawn(el)) continue;
      for (const a of ['title', 'aria-label', 'placeholder']) {
        const v = el.getAttribute(a);
        if (v && v.trim()) out.push({ where: `${el.tagName.toLowerCase()}[${a}]`, text: v.trim() });
      }
    }
    return out;
  });
}

/** English words left on a Thai screen: each {where, word, text}. */
function englishLeft(items, also = []) {
  const bad = [];
  for (const { where, text } of items) {
    // an e-mail address is the account's own data, shown as it is
    // and a code mixing capitals and digits (room, friend code) is not a word
    const bare = text.replace(/\S+@\S+/g, ' ').replace(/(?<![A-Za-z0-9])(?=[A-Z]*[0-9])[A-Z0-9]{4,8}(?![A-Za-z0-9])/g, ' ');
    for (const m of bare.matchAll(/[A-Za-z][A-Za-z’']*/g)) {
      const w = m[0].replace(/[’']s$/, '');
      if (w.length < 2) continue;
      if (KEEP.has(w) || also.includes(w)) continue;
      // a code: a room code or a friend code, letters in capitals with digits
      if (/^[A-Z0-9]{4,8}$/.test(w)) continue;
      bad.push({ where, word: w, text });
    }
  }
  return bad;
}

const thaiLeft = (items) => items.filter(({ text }) => THAI.test(text));

/** Signs in as EMAIL, named `name` by the control (no name prompt), with the daily window shut. */
async function signedIn(lang, name) {
  await standIn.ctl('auth/user', { email: EMAIL, provider: 'google' });
  const p = await standIn.open({ storage: { 'tw.lang': lang }, reducedMotion: true });
  await startSignIn(p.page);
  await until(() => p.page.evaluate(() => window.__tarn?.me != null).catch(() => false));
  await standIn.ctl('accounts/set', { email: EMAIL, name, coins: 450 });
  await p.page.evaluate(async () => {
    await (await import('/client/api.js')).loadMe();
    __tarn.nameAsk = null;
    (await import('/client/hooks.js')).hooks.renderNameAsk();
  });
  // today's reward taken: the daily window then stays shut whenever the quests load again
  await until(() => p.page.evaluate(() => window.__tarn.quests != null));
  await p.page.evaluate(async () => (await import('/client/account/quests.js')).claim('daily'));
  // each account load asks for the quests again, and an answer sent before the claim can come in
  // after it, bringing back the unclaimed day and its window: then ask again, and shut the window
  await until(() =>
    p.page.evaluate(async () => {
      if (__tarn.quests?.daily?.today !== true) {
        await (await import('/client/account/quests.js')).loadQuests();
        return false;
      }
      if (__tarn.dailyAsk != null) (await import('/client/input.js')).actOf('dailyNo')(document.body, new Event('click'));
      return __tarn.dailyAsk == null;
    }),
  );
  return p;
}

/** Goes to a menu page by its path, as the client's own links do. */
async function page_(page, name, ready) {
  await page.evaluate(async (name) => (await import('/client/routes.js')).go(name), name);
  await page.waitForSelector(ready, { state: 'attached' });
  // let entrances and late answers (quests, friends) settle into the drawing
  await page.evaluate(() => document.fonts.ready);
}

/** Makes `name` a friend of the signed-in player, the way a request is sent and taken. */
async function befriend(page, name) {
  await until(() => page.evaluate(() => __tarn.social?.ready === true));
  const social = (op, body = {}) => standIn.ctl('social', { op, ...body });
  const me = await social('who', { email: EMAIL });
  const p = await social('player', { name });
  await social('act', { uid: p.uid, msg: { t: 'add', code: me.code } });
  await page.evaluate(async (uid) => (await import('/client/protocol.js')).socialSend({ t: 'accept', uid }), p.uid);
  await until(() => page.evaluate(() => (__tarn.social?.friends?.length ?? 0) > 0));
}

/**
 * Walks the screens and calls `check(name, items)` on each. The order builds
 * a game: title, play menu, a bots room, its table with a card sheet, the
 * results, then the menu pages.
 */
async function walk(page, check) {
  await page.evaluate(async () => (await import('/client/routes.js')).go(''));
  await page.waitForSelector('.title .title-main');
  await check('title', await seen(page));

  await page.click('[data-act="panel"][data-p="play"]');
  await page.waitForSelector('.play-screen');
  await check('play menu', await seen(page));

  await page.click('[data-act="mpOpen"]');
  await page.waitForSelector('.mode-window, .modes');
  await check('multiplayer window', await seen(page));
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');

  await page.click('[data-act="create"]');
  await page.waitForSelector('.room-top');
  await page.click('[data-act="fill"]');
  await until(() => page.evaluate(() => (__tarn.msg?.seats ?? []).filter((x) => x?.bot != null).length > 0));
  await page.waitForSelector('[data-act="start"]:not([disabled])');
  await check('lobby', await seen(page));

  await page.click('[data-act="start"]');
  await page.waitForSelector('#app .table', { state: 'attached' });
  // the hand starts empty (the first round only draws): draw when it is this player's turn
  const card = await until(async () => {
    const c = await page.$('#app .hand-card');
    if (c) return c;
    const draw = await page.$('#app [data-act="draw"]:not([disabled])');
    if (draw) await draw.click({ timeout: 2000 }).catch(() => {});
    return null;
  }, 120000, 250);
  // the own card opens its sheet: the prompt of what it can do
  await card.click();
  await until(() => page.evaluate(() => __tarn.ui.sel != null));
  await check('table with a card sheet', await seen(page));

  // Leave, tapped once, asks again in words on the button itself (set as the tap
  // sets it, without the tap's timer that takes the question back)
  await page.keyboard.press('Escape');
  await until(() => page.evaluate(() => __tarn.ui.sel == null));
  const armLeave = (on) =>
    page.evaluate(async (on) => {
      __tarn.session.leaveArmed = on;
      (await import('/client/hooks.js')).hooks.render();
    }, on);
  await armLeave(true);
  await page.waitForSelector('.top .icon.leave.armed');
  await check('table, Leave armed', await seen(page));
  await armLeave(false);

  // the end, as the game server sends it: the last state, won by this player.
  // The stand-in goes quiet first, so no later state of the running game lands
  // over it; what it sent before comes first on the same socket.
  await standIn.ctl('silent', { on: true });
  const room = await page.evaluate(() => __tarn.room);
  const msg = await page.evaluate(() => {
    const out = structuredClone(__tarn.msg);
    out.game.winner = out.me ?? out.game.me ?? 0;
    return out;
  });
  await standIn.ctl('push', { room, msg });
  await page.waitForSelector('.results');
  await check('results', await seen(page));
  await page.evaluate(async () => {
    (await import('/client/room.js')).closeRoom?.();
    __tarn.room = null;
    __tarn.msg = null;
  });
  await standIn.ctl('silent', { on: false });

  // a friend, so the Friends page draws a friend's row and its buttons
  await befriend(page, 'Pip');
  for (const [name, ready] of [
    ['shop', '.shop-sheet'],
    ['decks', '.overlay.page-view .sheet'],
    ['inventory', '#emotes-screen .overlay, .overlay.page-view .sheet'],
    ['profile', '.overlay.page-view .sheet'],
    ['quests', '.quests-page .track, .quests-page'],
    ['privacy', '.legal-page'],
    ['terms', '.legal-page'],
    ['friends', '.overlay.page-view .sheet'],
  ]) {
    await page_(page, name, ready);
    await check(name, await seen(page));
  }
  // the achievements tab of the quests page
  await page_(page, 'quests', '.quests-page');
  await page.click('[data-act="questTab"][data-tab="ach"]');
  await page.waitForSelector('.ach-grid');
  await check('achievements', await seen(page));
  // each tab of the shop
  await page_(page, 'shop', '.shop-sheet');
  for (const tab of await page.$$eval('.shop-tabs [data-act="shopTab"]', (bs) => bs.map((b) => b.dataset.tab))) {
    await page.click(`.shop-tabs [data-tab="${tab}"]`);
    await page.waitForSelector(`.shop-tabs [data-tab="${tab}"].on`);
    await check(`shop ${tab}`, await seen(page));
  }
  // Settings and its handbook, over the title
  await page.evaluate(async () => (await import('/client/routes.js')).go(''));
  await page.waitForSelector('.title .title-main');
  await page.click('[data-act="settings"]');
  await page.waitForSelector('.sheet.set-sheet');
  await check('settings', await seen(page));
  await page.click('#settings [data-act="bookOpen"]');
  await page.waitForSelector('#settings .book');
  await check('handbook', await seen(page));
}

test('Thai: every screen speaks Thai, but for names that stay Latin', async () => {
  const NAME = 'ต้นกล้า';
  const runs = reviewedRuns();
  const { page, context, errors } = await signedIn('th', NAME);
  try {
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'th');
    const found = [];
    await walk(page, async (name, items) => {
      assert.ok(items.some(({ text }) => THAI.test(text)), `${name}: no Thai at all`);
      for (const b of englishLeft(items)) found.push(`${name}: “${b.word}” in ${b.where}: ${b.text}`);
      // the game's own Thai breaks where it was reviewed; only the player's name is left to a guess
      for (const b of unreviewed(items, runs, [NAME])) found.push(`${name}: no reviewed line breaks: ${b}`);
      // drawn Thai went through the line-break pass; titles and labels carry none of its marks
      for (const b of await unpassed(page)) found.push(`${name}: ${b}`);
      // and a control that draws Thai is named by what it draws, marks and all
      for (const b of await labelledOverThai(page)) found.push(`${name}: ${b}`);
    });
    assert.deepEqual([...new Set(found)], []);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('English: no Thai on any screen', async () => {
  const { page, context, errors } = await signedIn('en', 'Rowan');
  try {
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
    const found = [];
    await walk(page, (name, items) => {
      for (const b of thaiLeft(items)) found.push(`${name}: ${b.where}: ${b.text}`);
    });
    assert.deepEqual([...new Set(found)], []);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the word check itself: English is found, kept names and codes pass', () => {
  const items = [
    { where: 'p', text: 'ใช้ Fireball ใส่ Vex' },
    { where: 'b', text: 'ห้อง K7Q2 · Tarn Wick · HP 3' },
    { where: 'button', text: 'Claim รางวัล' },
    { where: 'span', text: 'ของ Varorad’s' },
    { where: 'b', text: 'อีเมล walker@test' },
    { where: 'b', text: 'รหัส 3BFR2Y' },
  ];
  assert.deepEqual(englishLeft(items).map((b) => b.word), ['Claim']);
  assert.deepEqual(thaiLeft(items).length, 6);
  assert.deepEqual(thaiLeft([{ where: 'p', text: 'Play' }]), []);
});
