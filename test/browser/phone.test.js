// What a player trips over on a phone, driven on the real page with touch, a
// slow processor and a slow line that drops requests.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, signInOn, until } from './harness.js';
import { room, show } from './drawn-room.js';
import { table as position } from '../engine/helper.js';
import { openPhone, touch, SIDEWAYS } from './phone.js';
import { unreachable, smallTargets } from './drawn-checks.js';
import { closeDaily } from '../../tools/screen-drivers.js';

const standIn = pageSuite({ args: ['--bot-ms', '0'] });

test('held sideways, "Your turn" brings the own seat, Draw and End turn into view', async () => {
  // the whole style sheet's first request is lost on the way: the page asks again
  const { page, context, errors, dropped } = await openPhone(standIn, { size: SIDEWAYS, drop: ['**/style.css'] });
  try {
    await touch(page, '.title-play');
    await touch(page, '[data-act="bots"]');
    await touch(page, '[data-act="start"]:not(:disabled)');
    // the turn comes to this player (first, or after the bots): Draw is enabled
    await page.waitForSelector('.table .actions [data-act="draw"]:not(:disabled)');
    await page.waitForFunction(() => document.getElementById('turnbar')?.classList.contains('is-you'));
    // the page may glide there: what it shows is read once it is at rest in view, or once it gives up
    const inView = () =>
      ['section.mine', '[data-act="draw"]', '[data-act="end"]'].every((sel) => {
        const r = document.querySelector(sel)?.getBoundingClientRect();
        return r != null && r.top >= 0 && r.bottom <= innerHeight;
      });
    await page.waitForFunction(inView, null, { timeout: 60_000 }).catch(() => {});
    const seen = await page.evaluate(() => {
      const box = (sel) => {
        const r = document.querySelector(sel).getBoundingClientRect();
        return { top: Math.round(r.top), bottom: Math.round(r.bottom) };
      };
      return { area: box('section.mine'), draw: box('[data-act="draw"]'), end: box('[data-act="end"]'), height: innerHeight };
    });
    for (const [what, r] of Object.entries({ 'your area': seen.area, Draw: seen.draw, 'End turn': seen.end })) {
      assert.ok(r.top >= 0 && r.bottom <= seen.height, `${what} at ${r.top}–${r.bottom} of a ${seen.height} px window`);
    }
    assert.equal(dropped.length, 1, 'a request was dropped');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a party invite card on a phone leaves the Friends page\'s tabs and Back, and the title\'s top bar, within reach, in English and Thai', async () => {
  const email = 'invited@test';
  const p = await openPhone(standIn, { path: null });
  const { page, context, errors } = p;
  const social = (op, body = {}) => standIn.ctl('social', { op, ...body });
  try {
    await signInOn(standIn, p, email, { name: 'Ann' });
    await until(() => page.evaluate(() => __tarn.social?.ready === true));
    const me = await social('who', { email });
    // a friend, who asks this player into a party
    const pip = await social('player', { name: 'Pip' });
    await social('act', { uid: pip.uid, msg: { t: 'add', code: me.code } });
    await page.evaluate(async (uid) => (await import('/client/protocol.js')).socialSend({ t: 'accept', uid }), pip.uid);
    await until(() => page.evaluate(() => (__tarn.social?.friends?.length ?? 0) > 0));
    await social('act', { uid: pip.uid, msg: { t: 'invite', uid: me.uid } });
    await page.waitForSelector('#invites .invite.party');
    for (const lang of ['en', 'th']) {
      await page.evaluate(async (lang) => {
        const { ACTS } = await import('/client/account/settings.js');
        ACTS.lang(/** @type {any} */ ({ dataset: { l: lang } }));
        await document.fonts.ready;
      }, lang);
      await page.evaluate(async () => (await import('/client/routes.js')).go('friends'));
      await page.waitForSelector('.friends-sheet .friend-nav');
      assert.equal(await page.locator('#invites .invite').count(), 1, `${lang}: the card still runs`);
      assert.deepEqual(await unreachable(page, '.friends-sheet'), [], `${lang}: the Friends page`);
      // a card drops in as it is drawn
      await page.evaluate(() => Promise.all(document.querySelector('#invites').getAnimations({ subtree: true }).map((a) => a.finished.catch(() => null))));
      assert.deepEqual(await unreachable(page, '#invites'), [], `${lang}: the card`);
      await page.evaluate(async () => (await import('/client/routes.js')).go(''));
      await page.waitForSelector('.title .title-top');
      await closeDaily(page);
      await page.waitForSelector('.overlay.daily-wrap', { state: 'detached' });
      assert.deepEqual(await unreachable(page, '.title-top'), [], `${lang}: the title's top bar`);
    }
    // the card answered: the rows come back up to the top
    await touch(page, '#invites [data-act="partyDecline"]');
    await page.waitForSelector('#invites .invite', { state: 'detached' });
    assert.equal(await page.evaluate(() => document.querySelector('.title-top').getBoundingClientRect().top), 0);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('while the line is down, the target banner\'s words and Cancel stay in view and it says it reconnects; without a banner the pill does', async () => {
  const { page, context, errors } = await standIn.open();
  try {
    const s = position({ n: 3, round: 3, hands: { 0: ['fireball'] } });
    const m = room(s, 0, { deadline: Date.now() + 60_000 });
    const id = m.game.players[0].hand[0].id;
    // the line drops, as the room socket's loss marks it and redraws
    const down = (mode) =>
      page.evaluate(
        async ([id, mode]) => {
          __tarn.ui = mode ? { sel: id, mode } : {};
          __tarn.down = true;
          const r = await import('/client/render.js');
          r.render();
          r.showReconnecting();
          await document.fonts.ready;
        },
        [id, mode],
      );
    for (const lang of ['en', 'th']) {
      for (const size of [{ width: 390, height: 844 }, { width: 1280, height: 800 }]) {
        const tag = `${lang} ${size.width}x${size.height}`;
        await page.setViewportSize(size);
        await page.evaluate(async (lang) => (await import('/client/account/settings.js')).ACTS.lang(/** @type {any} */ ({ dataset: { l: lang } })), lang);
        await show(page, m);
        await down('target');
        const seen = await page.evaluate(() => {
          const words = document.querySelector('.table > .banner > span:not(.spinner)');
          const r = words.getBoundingClientRect();
          // what a look at the middle of the words and near each end finds
          const over = [0.1, 0.5, 0.9].map((f) => document.elementFromPoint(r.left + r.width * f, r.top + r.height / 2)).filter((el) => !words.contains(el)).map((el) => el.className || el.tagName);
          const says = [...document.querySelectorAll('.reconnect-pill, .table > .banner [role="img"]')].map((el) => el.getAttribute('aria-label') ?? el.textContent);
          return { over, says };
        });
        assert.deepEqual(seen.over, [], `${tag}: the banner's words covered`);
        assert.equal(seen.says.length, 1, `${tag}: one reconnecting sign`);
        assert.match(seen.says[0], lang === 'en' ? /^Reconnecting…$/ : /^กำลังเชื่อมต่อใหม่…$/, tag);
        assert.deepEqual(await unreachable(page, '.table > .banner', { scroll: false }), [], tag);
        // the mode cancelled, still down: the pill shows
        await down(null);
        assert.equal(await page.locator('.reconnect-pill').count(), 1, `${tag}: the pill`);
      }
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the tester-access, download and not-found pages: every link and button takes a 44 px tap, in English and Thai', async () => {
  const { page, context, errors, origin } = await openPhone(standIn, { path: null });
  try {
    for (const lang of ['en', 'th']) {
      // the not-found page reads the game's stored language, the others their address
      await page.goto(`${origin}/__ctl/blank`);
      await page.evaluate((lang) => localStorage.setItem('tw.lang', lang), lang);
      // the consent view, the neutral one, the download page and the not-found page
      for (const path of ['/tester/stand-in-tester', '/tester', '/welcome', '/no/such/page']) {
        await page.goto(`${origin}${path}?lang=${lang}`);
        await page.waitForFunction((lang) => document.documentElement.lang === lang && document.readyState === 'complete', lang);
        await page.evaluate(() => document.fonts.ready);
        const tag = `${lang} ${path}`;
        assert.deepEqual(await smallTargets(page, 'body'), [], tag);
        assert.deepEqual(await unreachable(page, 'body'), [], tag);
      }
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
