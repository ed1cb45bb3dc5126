// Accessibility of every screen a player reaches, checked by axe-core in the
// page, in English and in Thai: the title and Play menu as a guest, the sign-in
// choice, the first-name window, the daily window, the lobby, the table with an
// answer prompt open, the results and every menu page. No violation of impact
// serious or critical may remain.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { room } from './drawn-room.js';
import { table as position, play } from '../engine/helper.js';
import { pageSuite, axeCheck, watchNetwork, until } from './harness.js';
import { ALLOWED } from './e2e-play.js';
import { plainText } from '../../public/client/thai.js';

const standIn = pageSuite();


const MENU_PAGES = ['shop', 'decks', 'inventory', 'profile', 'friends', 'quests', 'privacy', 'terms'];

/** A room message for seat `me` of engine state `s`, with the seat infos the game server sends. */
const roomState = (s, me) =>
  room(s, me, {
    seats: s.players.map((P) => ({ name: P.name, bot: null, online: true, away: false, host: P.i === 0, card: null })),
    host: me === 0,
    deck: null,
  });

/**
 * The page's menu page, drawn: loaded at its own address when `load`, else
 * opened in the running page the way its own links open one (a reload per
 * page would boot the whole app again for the same drawing).
 */
async function goPage(page, name, load) {
  if (load) {
    await page.goto(`${standIn.url}${name}`);
    await page.waitForFunction(() => document.getElementById('tut') !== null);
  } else {
    await page.evaluate(async (name) => (await import('/client/routes.js')).go(name), name);
  }
  await page.waitForFunction((name) => location.pathname === '/' + name, name);
  await page.waitForSelector('.overlay.page-view .sheet, #emotes-screen .overlay');
}

/** The accessible name the browser gives the element `selector` matches. */
async function nameOf(context, page, selector) {
  const cdp = await context.newCDPSession(page);
  try {
    const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
    return nodes[0]?.name?.value ?? null;
  } finally {
    await cdp.detach();
  }
}

for (const lang of ['en', 'th']) {
  test(`axe finds nothing serious on any screen (${lang})`, async () => {
    const email = `a11y-${lang}@test`;
    const { page, context, errors } = await standIn.open({ reducedMotion: true, storage: { 'tw.lang': lang } });
    const net = watchNetwork(page);
    const found = {};
    const check = async (screen, include) => {
      const v = await axeCheck(page, { include, allow: ALLOWED });
      if (v.length) found[screen] = v;
      if (process.env.A11Y_LOG) console.log(screen, Date.now(), JSON.stringify(v));
    };
    // a Thai page says so to screen readers and to the browser's fonts
    assert.equal(await page.evaluate(() => document.documentElement.lang), lang);

    await page.waitForSelector('.title .title-main');
    await check('title (guest)');
    await page.click('[data-act="panel"][data-p="play"]');
    await page.waitForSelector('.play-screen');
    await check('play menu');
    await page.click('[data-act="mpOpen"]');
    await page.waitForSelector('.mode-window');
    await page.click('.mode.ffa');
    await page.waitForSelector('.mode-choose');
    await check('mode window');
    await page.click('.overlay.mode-overlay', { position: { x: 4, y: 4 } });
    await page.waitForSelector('.mode-window', { state: 'detached' });
    await page.click('.play-screen [data-act="close"]');
    await page.waitForSelector('.play-screen', { state: 'detached' });

    // sign in the way a player does: the corner button, then the provider tile
    await standIn.ctl('auth/user', { email, provider: 'google' });
    await page.click('.account [data-act="signIn"]');
    await page.waitForSelector('.signin-tile.google');
    await check('sign-in choice');
    await page.click('.signin-tile.google');
    await until(() => page.evaluate(() => window.__tarn?.me != null).catch(() => false));
    // a new account is asked for its name first
    await page.waitForSelector('.sheet.name-ask');
    await check('first-name window');
    await page.fill('.sheet.name-ask input', lang === 'th' ? 'ต้นกล้า' : 'Rowan');
    await page.click('.sheet.name-ask [type="submit"]');
    await page.waitForSelector('.sheet.name-ask', { state: 'detached' });
    // then the daily window of a new account
    await page.waitForSelector('.daily-wrap');
    await check('daily window');
    await page.click('.daily-x[data-act="dailyNo"]');
    await page.waitForSelector('.daily-wrap', { state: 'detached' });
    await check('title (signed in)');

    // a private room's lobby with a bot seated
    await page.click('[data-act="panel"][data-p="play"]');
    await page.click('.play-screen [data-act="create"]');
    await page.waitForSelector('.room-top');
    await page.click('[data-act="fill"]');
    await page.waitForSelector('[data-act="start"]:not([disabled])');
    await check('lobby');
    // a list box is named by its label and the option it shows, as the browser
    // computes the name (the marks that set where drawn Thai may break set aside)
    const shown = await page.$eval('.dd-btn[data-id="bot1"] .dd-val', (s) => s.textContent);
    assert.equal(plainText(await nameOf(context, page, '.dd-btn[data-id="bot1"]')), `${lang === 'th' ? 'บอท' : 'Bot'}: ${plainText(shown)}`);

    // the table with an answer prompt open, then the results: states sent down the room socket
    const room = await page.evaluate(() => __tarn.room);
    // no state of the room's own, but the pings answered: a slow check between two pushes
    // must not leave the line silent long enough for the page to dial again
    await standIn.ctl('silent', { on: true, pongs: true });
    const s = position({ n: 2, hands: { 0: ['iceblast'] }, fields: { 1: 'barrier' } });
    play(s, 0, 'iceblast', { to: 1 });
    await standIn.ctl('push', { room, msg: roomState(s, 1) });
    await page.waitForSelector('.sheet.prompt [data-act="respond"]');
    await check('table with a prompt');
    s.pending = null;
    s.players[0].hp = 0;
    s.players[0].out = true;
    s.winner = 1;
    await standIn.ctl('push', { room, msg: roomState(s, 1) });
    await page.waitForSelector('.sheet.results .results-actions');
    await check('results');
    await standIn.ctl('silent', { on: false });

    // the first by its address (which also leaves the room), the rest from there
    for (const [i, name] of MENU_PAGES.entries()) {
      await goPage(page, name, i === 0);
      await check(`${name} page`);
    }
    // the language holds on every page
    assert.equal(await page.evaluate(() => document.documentElement.lang), lang);
    assert.deepEqual(found, {}, JSON.stringify(found, null, 1));
    assert.deepEqual(errors, []);
    assert.deepEqual(net.bad, []);
    await context.close();
  });
}
