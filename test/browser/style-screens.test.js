// Computed styles of the windows, notices, title, room and results screens and
// of the menu pages: the numbers the layout depends on, read in chromium on
// what the real page draws. One booted page serves the guest's screens and one
// signed-in page the account's; each test draws its state through the page's
// own code or reaches it as a player does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, sharedPage, signIn } from './harness.js';
import { room, show } from './drawn-room.js';
import { table as position } from '../engine/helper.js';

// no reset between tests: the shared pages' accounts live on the stand-in
const standIn = pageSuite({ reset: false });

const onShared = sharedPage(() => standIn.open());

/** The z-index and position the first element matching `sel` is drawn with. */
function layerOf(page, sel) {
  return page.evaluate((sel) => {
    const cs = getComputedStyle(document.querySelector(sel));
    return [cs.zIndex, cs.position];
  }, sel);
}

function styleOf(page, sel, props, pseudo = null) {
  return page.evaluate(
    ({ sel, props, pseudo }) => {
      const el = document.querySelector(sel);
      if (!el) throw new Error('no element ' + sel);
      const cs = getComputedStyle(el, pseudo);
      return Object.fromEntries(props.map((p) => [p, cs.getPropertyValue(p)]));
    },
    { sel, props, pseudo },
  );
}

/** Ends every finite animation and transition, so styles show where things come to rest. */
const settle = (page) =>
  page.evaluate(() => {
    for (const a of document.getAnimations()) if (a.effect?.getComputedTiming().endTime !== Infinity) a.finish();
  });

/** The shared page at `size`, on the title in `lang`, out of any room, windows closed, fonts loaded. */
async function at(page, size, lang = 'en') {
  await page.mouse.move(0, 0);
  await page.setViewportSize(size);
  await page.evaluate(async (lang) => {
    (await import('/client/input.js')).leave();
    const settings = (await import('/client/account/settings.js')).ACTS;
    if (document.querySelector('#settings .sheet')) settings.settingsClose();
    __tarn.lang = lang;
    document.documentElement.lang = lang;
    (await import('/client/render.js')).render();
    scrollTo(0, 0);
    await document.fonts.ready;
  }, lang);
}

const openSettings = async (page) => {
  await page.evaluate(async () => (await import('/client/account/settings.js')).ACTS.settings());
  await page.waitForSelector('#settings .set-sheet');
  await settle(page);
};

test('stacking order of windows and notices', async () => {
  await onShared(async (page) => {
    await at(page, { width: 1280, height: 800 });
    const layer = (sel) => styleOf(page, sel, ['z-index', 'position']);
    const got = {};
    // notices made by the page's own code, read at once
    got.toast = await page.evaluate(async () => {
      (await import('/client/notices.js')).toast('Saved');
      const cs = getComputedStyle(document.getElementById('toast'));
      return [cs.zIndex, cs.position];
    });
    got.notes = await page.evaluate(async () => {
      (await import('/client/notices.js')).note('Saved');
      const cs = getComputedStyle(document.getElementById('notes'));
      return [cs.zIndex, cs.position];
    });
    await openSettings(page);
    got.settings = Object.values(await layer('#settings .overlay'));
    await page.evaluate(async () => (await import('/client/account/settings.js')).ACTS.settingsClose());
    // the tutorial's invitation
    await page.click('[data-act="tutorial"]');
    await page.waitForSelector('#tut .tut-invite');
    got.tut = Object.values(await layer('#tut .overlay'));
    await page.evaluate(async () => {
      __tarn.tutIntro = false;
      (await import('/client/screens/tutorial.js')).renderTut();
    });
    // the chat menu over the table
    const s = position({ n: 3 });
    await show(page, room(s), { chatOpen: true });
    await page.evaluate(async () => (await import('/client/screens/chat.js')).syncChat());
    await page.waitForSelector('#chatbox.pop:not([hidden])');
    got.chat = Object.values(await layer('#chatbox'));
    assert.deepEqual(got, {
      toast: ['1001', 'fixed'],
      notes: ['1003', 'fixed'],
      settings: ['1000', 'fixed'],
      tut: ['40', 'fixed'],
      chat: ['25', 'fixed'],
    });
  });
});

test('notes stack downwards with 8px gaps, take no taps and start below the deploy countdown', async () => {
  await onShared(async (page) => {
    await at(page, { width: 1280, height: 800 });
    // five notes made and measured in one task: none can leave before it is read
    const got = await page.evaluate(async () => {
      const { note } = await import('/client/notices.js');
      document.getElementById('notes')?.replaceChildren();
      for (const i of [1, 2, 3, 4, 5]) note(`Note ${i}`, i % 2 ? 'good' : 'bad');
      const boxes = [...document.querySelectorAll('#notes .note')].map((e) => e.getBoundingClientRect());
      const r = boxes[0];
      return {
        boxes: boxes.map((b) => ({ top: b.top, bottom: b.bottom })),
        events: getComputedStyle(document.getElementById('notes')).pointerEvents,
        hit: document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)?.closest('#notes') != null,
        badge: getComputedStyle(document.querySelector('#notes .note.bad'), '::before').content,
      };
    });
    for (let i = 1; i < got.boxes.length; i++) assert.equal(Math.round(got.boxes[i].top - got.boxes[i - 1].bottom), 8);
    assert.equal(got.boxes[0].top, 16);
    assert.equal(got.events, 'none');
    assert.equal(got.hit, false, 'a tap on a note reaches the page');
    assert.equal(got.badge, '"!"');
  });
});

test('title: stickers only above 1100px; the top bar stays one row on a 360px phone', async () => {
  await onShared(async (page) => {
    for (const [width, shown] of [[1100, 'none'], [1101, 'block']]) {
      await at(page, { width, height: 800 });
      await page.waitForSelector('.title .doodles.on-title', { state: 'attached' });
      assert.equal((await styleOf(page, '.doodles.on-title', ['display'])).display, shown, `at ${width}px`);
    }
    await at(page, { width: 360, height: 740 });
    const rows = await page.evaluate(() => {
      const kids = [...document.querySelectorAll('.title-top > *')].map((e) => e.getBoundingClientRect()).filter((r) => r.width > 0);
      return { n: kids.length, tops: kids.map((r) => Math.round(r.top)), right: Math.max(...kids.map((r) => r.right)), left: Math.min(...kids.map((r) => r.left)) };
    });
    assert.ok(rows.n > 1, JSON.stringify(rows));
    assert.equal(new Set(rows.tops).size, 1, JSON.stringify(rows));
    assert.ok(rows.left >= 0 && rows.right <= 360, JSON.stringify(rows));
    const discord = await page.$('.discord-btn span');
    if (discord) assert.equal((await styleOf(page, '.discord-btn span', ['display'])).display, 'none');
    assert.deepEqual(await styleOf(page, '.title-top', ['padding-top', 'column-gap']), { 'padding-top': '10px', 'column-gap': '8px' });
  });
});

const LONG = ['A rather long player name number 0', 'A rather long player name number 1', 'A rather long player name number 2',
  'A rather long player name number 3', 'A rather long player name number 4', 'A rather long player name number 5'];

test('results: six players with awards never scroll sideways; rows follow the pace', async () => {
  await onShared(async (page) => {
    await at(page, { width: 390, height: 844 });
    await page.evaluate(async () => {
      __tarn.fxLevel = 'performance';
      (await import('/client/core.js')).applyFx();
      (await import('/fx.js')).settings.pace = 2;
    });
    try {
      const s = position({ n: 6 });
      s.winner = 0;
      for (const P of s.players.slice(1)) Object.assign(P, { hp: 0, out: true });
      s.log.push({ k: 'dmg', p: 1, n: 2, by: 0 }, { k: 'dmg', p: 2, n: 1, by: 3 }, { k: 'heal', p: 4, hp: 3 });
      const m = room(s, 0, { seats: LONG.map((name) => ({ name, bot: null, online: true })) });
      // an award on every row, as the longest results draw them
      m.game.awards = ['damage', 'wall', 'thief', 'survivor', 'healer', 'firstOut'].map((id, p) => ({ id, p, n: 3 }));
      await show(page, m, {}, { results: true });
      await page.waitForSelector('#app .results .results-list > li:nth-child(6)');
      const timing = await page.evaluate(() => {
        const cs = getComputedStyle(document.querySelectorAll('.results-list > li')[2]);
        return [cs.animationName, cs.animationDuration, cs.animationDelay];
      });
      await settle(page);
      const list = await page.evaluate(() => {
        const l = document.querySelector('.results-list');
        return { rows: l.children.length, awards: l.querySelectorAll('.award, .award-pic').length, sw: l.scrollWidth, cw: l.clientWidth, ox: getComputedStyle(l).overflowX, gutter: getComputedStyle(l).scrollbarGutter };
      });
      assert.ok(list.sw <= list.cw, JSON.stringify(list));
      assert.ok(list.awards > 0, 'awards are drawn: ' + JSON.stringify(list));
      assert.deepEqual([list.ox, list.gutter], ['hidden', 'stable']);
      assert.equal((await styleOf(page, '.results', ['width'])).width, '358px'); // min(440px, 100%) inside 16px padding
      assert.equal((await styleOf(page, '.results-hero h2', ['color'])).color, 'rgb(239, 233, 153)');
      // at pace 2 the third row waits (0.3s + 2 * 0.07s) / 2 and runs 0.16s
      assert.equal(timing[0], 'row-in');
      assert.ok(Math.abs(parseFloat(timing[1]) - 0.16) < 1e-6, timing[1]);
      assert.ok(Math.abs(parseFloat(timing[2]) - 0.22) < 1e-6, timing[2]);
    } finally {
      await page.evaluate(async () => {
        (await import('/fx.js')).settings.pace = 1;
        __tarn.fxLevel = 'off';
        (await import('/client/core.js')).applyFx();
      });
    }
  });
});

test('the room lobby: code, seats and team stripes', async () => {
  await onShared(async (page) => {
    await at(page, { width: 1280, height: 800 });
    const seats = [{ name: 'Ann', online: true }, null, null, null];
    await show(page, { t: 'state', game: null, table: seats, seats, size: 4, seat: 0, host: true, team: '2v2', deadline: null, match: null });
    await page.waitForSelector('#app .room-seats.teams .team-group');
    await settle(page);
    assert.deepEqual(await styleOf(page, '.room-code b', ['font-size', 'letter-spacing', 'color']), {
      'font-size': '26px', 'letter-spacing': '3.64px', color: 'rgb(239, 233, 153)',
    });
    const stripes = await page.$$eval('.team-group', (els) => els.map((e) => [getComputedStyle(e).boxShadow, getComputedStyle(e.querySelector('h4')).color]));
    assert.deepEqual(stripes[1], ['rgb(74, 163, 255) 4px 0px 0px 0px inset', 'rgb(124, 192, 255)']);
    assert.deepEqual(await styleOf(page, '.av-empty', ['width', 'height', 'border-top-style']), { width: '44px', height: '44px', 'border-top-style': 'dashed' });
    assert.equal((await styleOf(page, '.room-seats .room-seats > li', ['min-height']))['min-height'], '56px');
    // a seat's cartoon label is a tag as well, and must not become a pill
    assert.deepEqual(await styleOf(page, '.room-seats .tag:not(.float)', ['background-color', 'padding-left', 'font-size']), {
      'background-color': 'rgba(255, 255, 255, 0.1)', 'padding-left': '8px', 'font-size': '11px',
    });
    const s = position({ n: 3 });
    await show(page, room(s));
    await page.waitForSelector('.seat[data-pid="1"] .seat-body');
    const label = await page.evaluate(async () => {
      (await import('/client/choreography.js')).extraTag(1, 'lost');
      const cs = getComputedStyle(document.querySelector('.float.tag'));
      return { 'background-color': cs.backgroundColor, 'padding-left': cs.paddingLeft, 'font-size': cs.fontSize };
    });
    assert.deepEqual(label, { 'background-color': 'rgba(0, 0, 0, 0)', 'padding-left': '0px', 'font-size': '21px' });
  });
});

test('page header, settings rows and legal text', async () => {
  await onShared(async (page) => {
    await at(page, { width: 1280, height: 800 });
    await openSettings(page);
    assert.deepEqual(await styleOf(page, '.set-sheet', ['width', 'padding-top']), { width: '440px', 'padding-top': '22px' });
    assert.equal((await styleOf(page, '.set-row', ['min-height']))['min-height'], '52px');
    // effects off: the shake row is off
    assert.equal((await styleOf(page, '.set-row.off > span', ['color'])).color, 'rgba(249, 249, 249, 0.64)');
    const dot = await page.evaluate(() => getComputedStyle(document.querySelectorAll('.set-legal > button')[1], '::before').content);
    assert.equal(dot, '"·"');
    // the privacy page, from its link in Settings
    await page.click('.set-legal > button');
    await page.waitForSelector('#app .legal-page .screen-head h2');
    await settle(page);
    assert.deepEqual(await styleOf(page, '.screen-head h2', ['font-size', 'white-space']), { 'font-size': '26px', 'white-space': 'nowrap' });
    assert.equal((await styleOf(page, '.legal-page', ['line-height']))['line-height'], '24.75px');
    // the longest paragraph runs to 68 of its font's "0" widths
    const p = await page.evaluate(() => {
      const el = [...document.querySelectorAll('.legal-page p')].sort((a, b) => b.textContent.length - a.textContent.length)[0];
      const cs = getComputedStyle(el);
      const ctx = document.createElement('canvas').getContext('2d');
      ctx.font = `${cs.fontWeight} ${cs.fontSize} ${cs.fontFamily}`;
      return [el.getBoundingClientRect().width, 68 * ctx.measureText('0').width];
    });
    assert.ok(Math.abs(p[0] - p[1]) < 0.5, JSON.stringify(p));
    const pill = await page.$('.page-tools .pill');
    if (pill) {
      assert.deepEqual(await styleOf(page, '.page-tools .pill', ['height', 'border-top-color', 'color']), {
        height: '34px', 'border-top-color': 'rgb(239, 233, 153)', color: 'rgb(239, 233, 153)',
      });
    }
  });
});

test('a volume slider stays on its label’s row on a phone, even beside a long Thai label', async () => {
  await onShared(async (page) => {
    await at(page, { width: 390, height: 844 }, 'th');
    await openSettings(page);
    const rows = await page.evaluate(() =>
      [...document.querySelectorAll('#settings .set-row:has(.set-slider)')].map((r) => {
        const [label, slider] = [...r.children].map((el) => el.getBoundingClientRect());
        return { sameLine: Math.abs(label.top + label.height / 2 - (slider.top + slider.height / 2)) < 4, inside: slider.right <= r.getBoundingClientRect().right + 0.5 };
      }),
    );
    assert.ok(rows.length >= 2, JSON.stringify(rows));
    assert.ok(rows.every((r) => r.sameLine && r.inside), JSON.stringify(rows));
    await page.evaluate(async () => (await import('/client/account/settings.js')).ACTS.settingsClose());
  });
});

test('stacking order of the passing layers, the asks, the tutorial strip and the desktop screens', async () => {
  // a page of its own: it ends in a match under the update screen
  const { page, context } = await standIn.open();
  try {
    await at(page, { width: 1280, height: 800 });
    const layer = (sel) => layerOf(page, sel);
    const got = {};
    // the deploy countdown, drawn from the stand-in's notice: its bar, and notes starting 60px down, clear of it
    await standIn.ctl('notice', { updateAt: Date.now() + 600_000 });
    try {
      await page.evaluate(async () => (await import('/client/social/deploy.js')).checkUpdate());
      await page.waitForSelector('#update-bar .update-bar b');
      got.updateBar = await layer('#update-bar');
      const under = await page.evaluate(async () => {
        document.getElementById('notes')?.replaceChildren();
        (await import('/client/notices.js')).note('Saved');
        return {
          bar: document.querySelector('#update-bar .update-bar').getBoundingClientRect().bottom,
          first: document.querySelector('#notes .note').getBoundingClientRect().top,
        };
      });
      assert.equal(under.first, 60);
      assert.ok(under.bar > 0 && under.bar <= under.first, `bar ends at ${under.bar}, notes start at ${under.first}`);
    } finally {
      await standIn.ctl('notice', { updateAt: null });
    }
    await page.evaluate(async () => (await import('/client/social/deploy.js')).checkUpdate());
    await page.waitForSelector('#update-bar .update-bar', { state: 'detached' });
    // a room's line down: the reconnect pill
    await page.evaluate(async () => {
      Object.assign(__tarn, { room: 'ABCD', down: true });
      (await import('/client/render.js')).showReconnecting();
    });
    got.reconnect = await layer('#reconnect .reconnect-pill');
    await page.evaluate(async () => {
      Object.assign(__tarn, { room: null, down: false });
      (await import('/client/render.js')).showReconnecting();
    });
    // crystals flown at full effects with no balance in view: the gems and the borrowed balance, read as they start
    got.fly = await page.evaluate(async () => {
      const was = __tarn.fxLevel;
      const core = await import('/client/core.js');
      __tarn.fxLevel = 'performance';
      core.applyFx();
      (await import('/client/account/settings.js')).flyCrystals(null, 100, 160);
      const z = (sel) => {
        const cs = getComputedStyle(document.querySelector(sel));
        return [cs.zIndex, cs.position];
      };
      const out = { crystal: z('.fly-crystal'), balance: z('.fly-balance') };
      __tarn.fxLevel = was;
      core.applyFx();
      return out;
    });
    // What's new, then the sign-in window from the title's Sign in
    await page.evaluate(async () => {
      await (await import('/client/hooks.js')).hooks.loadChanges();
      __tarn.whatsNew = {};
      (await import('/client/account/whatsnew.js')).renderWhatsNew();
    });
    await page.waitForSelector('#whats-new .wn-wrap');
    got.whatsNew = await layer('#whats-new .wn-wrap');
    await page.evaluate(async () => {
      __tarn.whatsNew = null;
      (await import('/client/account/whatsnew.js')).renderWhatsNew();
    });
    await page.click('.account [data-act="signIn"]');
    await page.waitForSelector('#sign-in .signin-wrap');
    got.signIn = await layer('#sign-in .signin-wrap');
    await page.click('#sign-in .signin-x');
    await page.waitForSelector('#sign-in .signin-wrap', { state: 'detached' });
    // the tutorial's guide strip once the lesson has begun
    await page.click('[data-act="tutorial"]');
    await page.click('#tut [data-act="tutStart"]');
    await page.waitForSelector('#tut .tut-guide');
    got.guide = await layer('#tut .tut-guide');
    // the desktop program's close asked for: its quit question
    await page.evaluate(async () => (await import('/client/desktop.js')).tarnClose(true));
    await page.waitForSelector('#quit-ask .quit-sheet');
    got.quit = await layer('#quit-ask .overlay');
    await page.click('#quit-ask [data-quit="stay"]');
    await page.waitForSelector('#quit-ask .quit-sheet', { state: 'detached' });
    // the desktop program's update screen, then its Quit's question over it while a match runs
    await page.evaluate(async () => {
      const d = await import('/client/desktop.js');
      window.__TARN_BRIDGE = {
        invoke: (cmd) => (cmd === 'app.version' ? Promise.resolve('0.0.1') : Promise.reject(new Error('not allowed'))),
        updater: { check: () => Promise.reject(new Error('offline')) },
      };
      d.nav.quit = () => {};
      d.runUpdate(true);
    });
    await page.waitForSelector('#update-screen .upd-acts [data-upd="quit"]');
    got.update = await layer('#update-screen .upd-wrap');
    // a match running under it (the lesson put aside: a lesson is no match)
    await page.evaluate(() => {
      __tarn.tut = null;
      __tarn.room = 'ABCD';
      __tarn.msg = { game: { winner: null, players: [] } };
    });
    await page.click('#update-screen [data-upd="quit"]');
    await page.waitForSelector('#quit-ask .over-upd');
    got.quitOverUpdate = await layer('#quit-ask .overlay');
    // the question takes the taps in the middle of the update screen
    got.quitOnTop = await page.evaluate(() => document.elementFromPoint(innerWidth / 2, innerHeight / 2)?.closest('#quit-ask') != null);
    assert.deepEqual(got, {
      updateBar: ['1005', 'fixed'],
      reconnect: ['60', 'fixed'],
      fly: { crystal: ['1002', 'fixed'], balance: ['1002', 'fixed'] },
      whatsNew: ['44', 'fixed'],
      signIn: ['45', 'fixed'],
      guide: ['30', 'fixed'],
      update: ['3000', 'fixed'],
      quit: ['2000', 'fixed'],
      quitOverUpdate: ['3001', 'fixed'],
      quitOnTop: true,
    });
  } finally {
    await context.close().catch(() => {});
  }
});

// ── Account pages: one signed-in page, moved between them by their addresses ──

const onAccount = sharedPage(() => signIn(standIn, 'style-screens@test', { name: 'Ann' }));

/** Opens the menu page `name` by its address at `size`, as a visitor typing it would; fonts loaded. */
async function menuPage(page, origin, name, size, ready) {
  await page.setViewportSize(size);
  await page.goto(`${origin}/${name}`);
  await page.waitForSelector(ready);
  await page.evaluate(() => document.fonts.ready.then(() => null));
  await settle(page);
}

test('Multiplayer window: the tile not chosen is dimmed, the chosen one shows only its chooser', async () => {
  await onAccount(async (page) => {
    await page.setViewportSize({ width: 1280, height: 800 });
    // the daily window a new account's day opens with, once its first quests answer is in: calm, today's tile rests on its ring
    // (asked for with the answer, and drawn once the page can: on a loaded machine the whole sheet may come later)
    await page.waitForFunction(() => __tarn.questsOff || (__tarn.quests != null && !__tarn.dailyAsk === !document.querySelector('.overlay.daily-wrap')));
    if (await page.$('.overlay.daily-wrap .day.now')) {
      await settle(page);
      assert.deepEqual(await styleOf(page, '.daily-wrap .day.now', ['animation-name', 'box-shadow']), { 'animation-name': 'none', 'box-shadow': 'rgba(253, 224, 71, 0.18) 0px 0px 0px 4px' });
      assert.deepEqual(await styleOf(page, '.overlay.daily-wrap', ['z-index', 'position']), { 'z-index': '40', position: 'fixed' });
      await page.click('.daily-x[data-act="dailyNo"]');
      await page.waitForSelector('.overlay.daily-wrap', { state: 'detached' });
    }
    await page.evaluate(async () => {
      __tarn.ui.panel = 'play';
      (await import('/client/render.js')).render();
    });
    await page.click('[data-act="mpOpen"]');
    await page.click('.mode.ffa[data-act="mpMode"]');
    await page.waitForSelector('.mode.ffa.on .mode-choose .mode-sizes');
    await settle(page);
    assert.deepEqual(await styleOf(page, '.mode-overlay', ['z-index', 'position']), { 'z-index': '30', position: 'fixed' });
    assert.deepEqual(await styleOf(page, '.mode.off', ['opacity', 'filter']), { opacity: '0.32', filter: 'grayscale(0.6)' });
    assert.equal((await styleOf(page, '.mode.on .mode-copy', ['visibility'])).visibility, 'hidden');
    assert.deepEqual(await styleOf(page, '.mode-choose', ['position', 'z-index', 'top', 'display']), { position: 'absolute', 'z-index': '5', top: '0px', display: 'grid' });
    assert.equal((await styleOf(page, '.mode-sizes', ['grid-template-columns']))['grid-template-columns'].split(' ').length, 5);
    assert.equal((await styleOf(page, '.mode.ffa', ['--glow']))['--glow'].trim(), 'rgba(232, 80, 60, .38)');
    assert.equal((await styleOf(page, '.mode.team', ['--glow']))['--glow'].trim(), 'rgba(159, 227, 255, .32)');
  });
});

test('profile page: fills a wide screen, one scrolling column at 1100px and below', async () => {
  await onAccount(async (page, { origin }) => {
    await menuPage(page, origin, 'profile', { width: 1101, height: 800 }, '.profile-page .profile-cols');
    for (const [width, areas, overflow] of [
      [1101, '"me show" "me ach" "rec ach"', 'hidden'],
      [1100, '"me" "show" "ach" "rec"', 'auto'],
      [760, '"me" "rec" "show" "ach"', 'auto'],
    ]) {
      await page.setViewportSize({ width, height: 800 });
      assert.equal((await styleOf(page, '.profile-cols', ['grid-template-areas']))['grid-template-areas'], areas, `at ${width}px`);
      assert.equal((await styleOf(page, '.profile-page', ['overflow-y']))['overflow-y'], overflow, `at ${width}px`);
    }
  });
});

test('weekly track: a road between neighbours, turns under the end or start tile', async () => {
  await onAccount(async (page, { origin }) => {
    await menuPage(page, origin, 'quests', { width: 1280, height: 800 }, '.track .step');
    const got = await page.evaluate(() => {
      const track = document.querySelector('.track');
      const n = Number(track.style.getPropertyValue('--cols'));
      const cols = getComputedStyle(track).gridTemplateColumns.split(' ');
      const turns = [...document.querySelectorAll('.step-turn')].map((e) => {
        const cs = getComputedStyle(e, '::before');
        return { end: e.classList.contains('at-end'), on: e.classList.contains('on'), right: cs.right, left: cs.left, bg: cs.backgroundColor };
      });
      return { n, cols, width: track.clientWidth, turns };
    });
    assert.equal(got.cols.length, 2 * got.n - 1);
    assert.ok(got.cols.filter((_, i) => i % 2).every((c) => c === '28px'), got.cols.join(' '));
    // under the middle of the last or first tile: (width - 28px per road) / tiles / 2 - 5px
    const edge = `${(got.width - (got.n - 1) * 28) / got.n / 2 - 5}px`;
    assert.ok(got.turns.length > 0, JSON.stringify(got));
    for (const t of got.turns) assert.equal(t.end ? t.right : t.left, edge, JSON.stringify(t));
    // the day's pulse plays with effects on
    await page.evaluate(async () => {
      __tarn.fxLevel = 'performance';
      (await import('/client/core.js')).applyFx();
    });
    assert.deepEqual(await styleOf(page, '.step.now', ['border-top-color']), { 'border-top-color': 'rgb(253, 224, 71)' });
    // the ring pulses on a layer of its own: only its opacity moves, so the compositor runs it
    assert.deepEqual(await styleOf(page, '.step.now', ['animation-name', 'box-shadow'], '::before'), {
      'animation-name': 'day-pulse',
      'box-shadow': 'rgba(253, 224, 71, 0.18) 0px 0px 0px 5px',
    });
    await page.evaluate(async () => {
      __tarn.fxLevel = 'off';
      (await import('/client/core.js')).applyFx();
    });
  });
});

test('weekly track: a finished, claimed step', async () => {
  await onAccount(async (page, { origin }) => {
    await menuPage(page, origin, 'quests', { width: 1280, height: 800 }, '.track .step');
    // the account plays the week's first step through, then claims it as a player does
    const first = await page.evaluate(() => __tarn.quests.track.steps[0]);
    await standIn.ctl('accounts/stat', { email: 'style-screens@test', stat: first.stat, n: first.at });
    await page.evaluate(async () => {
      __tarn.dailyAsk = null;
      await (await import('/client/account/quests.js')).loadQuests();
      (await import('/client/routes.js')).go('quests');
    });
    await page.click('.step.ready[data-i="0"] button');
    await page.waitForSelector('.step.done[data-i="0"]');
    await settle(page);
    assert.deepEqual(await styleOf(page, '.step.done[data-i="0"]', ['background-color', 'border-top-color']), { 'background-color': 'rgb(42, 58, 112)', 'border-top-color': 'rgb(233, 196, 106)' });
  });
});

test('deck builder at 700px: one panel at a time', async () => {
  await onAccount(async (page, { origin }) => {
    await menuPage(page, origin, 'decks', { width: 700, height: 800 }, '[data-act="deckOpen"]');
    await page.click('[data-act="deckOpen"]');
    await page.waitForSelector('.deck-cols.show-pool');
    await settle(page);
    assert.equal((await styleOf(page, '.deck-mine', ['display'])).display, 'none');
    assert.equal((await styleOf(page, '.deck-pool', ['display'])).display, 'flex');
    assert.equal((await styleOf(page, '.deck-view', ['display'])).display, 'grid');
    await page.click('.deck-view [data-v="mine"]');
    await page.waitForSelector('.deck-cols.show-mine');
    assert.deepEqual([(await styleOf(page, '.deck-mine', ['display'])).display, (await styleOf(page, '.deck-pool', ['display'])).display], ['grid', 'none']);
  });
});

test('phones: shop tab labels wrap, the page never scrolls sideways', async () => {
  await onAccount(async (page, { origin }) => {
    await menuPage(page, origin, 'shop', { width: 360, height: 740 }, '.shop-tabs button span');
    assert.deepEqual(await styleOf(page, '.shop-tabs button span', ['white-space', 'font-size']), { 'white-space': 'normal', 'font-size': '12px' });
    const over = await page.evaluate(() => document.scrollingElement.scrollWidth - innerWidth);
    assert.ok(over <= 0, `${over}px wider`);
  });
});

test('deck tiles: a ribbon on one tile lines up every pile', async () => {
  await onAccount(async (page, { origin }) => {
    await standIn.ctl('accounts/set', { email: 'style-screens@test', slots: 2 });
    await page.evaluate(async () => {
      const api = await import('/client/api.js');
      const full = { fireball: 8, barrier: 4, meteor: 4, iceblast: 4, heal: 4, steal: 4, coldsnap: 4, spellstrike: 4, arrowrain: 4, mirror: 2, camouflage: 2, reckless: 2 };
      await api.saveDeck(0, 'Embers', full);
      await api.saveDeck(1, 'Spears', full);
      await api.equip('mainDeck', 0);
    });
    await menuPage(page, origin, 'decks', { width: 1280, height: 800 }, '.deck-tiles li.main .main-ribbon');
    const tiles = await page.$$eval('.deck-tiles > li', (els) => els.map((e) => ({ main: e.classList.contains('main'), pile: e.querySelector('.deck-pile')?.getBoundingClientRect().top ?? null })));
    const piles = tiles.filter((t) => t.pile != null);
    assert.ok(piles.length >= 2 && piles.some((t) => !t.main), JSON.stringify(tiles));
    assert.ok(piles.every((t) => t.pile === piles[0].pile), JSON.stringify(tiles));
    assert.equal((await styleOf(page, '.deck-tiles > li:not(.main) .deck-tile', ['padding-top']))['padding-top'], '38px');
  });
});

test('phones: friend rows wrap to keep names whole', async () => {
  await onAccount(async (page, { origin }) => {
    const social = (op, body = {}) => standIn.ctl('social', { op, ...body });
    await page.waitForFunction(() => __tarn.social?.ready === true);
    const me = await social('who', { email: 'style-screens@test' });
    const p = await social('player', { name: 'Somebody With A Long Name' });
    await social('act', { uid: p.uid, msg: { t: 'add', code: me.code } });
    await page.evaluate(async (uid) => (await import('/client/protocol.js')).socialSend({ t: 'accept', uid }), p.uid);
    await menuPage(page, origin, 'friends', { width: 360, height: 740 }, '.friend-list .friend .friend-acts');
    const name = await page.evaluate(() => {
      const n = document.querySelector('.friend .friend-name');
      return { sw: n.scrollWidth, cw: n.clientWidth };
    });
    assert.ok(name.sw <= name.cw, JSON.stringify(name));
    const [who, acts] = await page.evaluate(() => ['.friend .friend-who', '.friend .friend-acts'].map((s) => document.querySelector(s).getBoundingClientRect().top));
    assert.ok(acts > who, 'the buttons move below the name');
    assert.equal((await styleOf(page, '.friend .face-ring.online', ['box-shadow']))['box-shadow'], 'rgb(95, 207, 106) 0px 0px 0px 2px');
    // Remove, tapped once, turns into the red button that asks again: read as it turns (the ask times out)
    await page.click('.friend [data-act="friendDrop"]');
    const red = await page.waitForFunction(() => {
      const b = document.querySelector('.friend .btn.danger[data-act="friendDrop"]');
      if (!b) return null;
      for (const a of b.getAnimations({ subtree: true })) if (a.effect?.getComputedTiming().endTime !== Infinity) a.finish();
      return [getComputedStyle(b, '::before').borderImageSource.match(/\/ui\/([\w.]+)"\)$/)?.[1], getComputedStyle(b).color];
    });
    assert.deepEqual(await red.jsonValue(), ['button_red.webp', 'rgb(255, 255, 255)']);
    // the friend code field: the fields' rounded, shaded look; butter edges once focused
    await page.click('[data-act="friendTab"][data-tab="add"]');
    await page.waitForSelector('.friend-form input');
    await page.evaluate(() => document.activeElement?.blur());
    await settle(page);
    const field = () => styleOf(page, '.friend-form input', ['border-top-left-radius', 'box-shadow', 'border-top-color']);
    const rest = await field();
    assert.deepEqual([rest['border-top-left-radius'], rest['box-shadow']], ['12px', 'rgba(0, 0, 0, 0.25) 0px 3px 0px 0px inset']);
    assert.notEqual(rest['border-top-color'], 'rgb(239, 233, 153)');
    await page.focus('.friend-form input');
    await settle(page);
    assert.equal((await field())['border-top-color'], 'rgb(239, 233, 153)');
  });
});

/** The drawn-button look of `sel`, at rest: its picture, colour and offset. */
const buttonLook = (page, sel) =>
  page.evaluate((sel) => {
    const el = document.querySelector(sel);
    if (!el) return null;
    for (const a of el.getAnimations({ subtree: true })) if (a.effect?.getComputedTiming().endTime !== Infinity) a.finish();
    const cs = getComputedStyle(el);
    return [getComputedStyle(el, '::before').borderImageSource.match(/\/ui\/([\w.]+)"\)$/)?.[1], cs.color, cs.transform];
  }, sel);

/** The tear a drawn button shows over its picture while pressed, or 'none'. */
const tearOf = (page, sel) =>
  page.evaluate((sel) => {
    const t = getComputedStyle(document.querySelector(sel), '::after');
    // at rest the layer is the hit area alone, with no picture
    return t.content === 'none' || t.backgroundImage === 'none' ? 'none' : [/tear_step/.test(t.backgroundImage) ? 'tear' : t.backgroundImage, t.backgroundSize, t.backgroundPosition];
  }, sel);

/** Waits until the answers a freshly loaded page redraws for are in: the friends socket's first snapshot and the quests. */
const quiet = (page) => page.waitForFunction(() => __tarn.social?.ready === true && (__tarn.quests != null || __tarn.questsOff));

/** Presses `sel` as a pointer does, reads its look and tear while held, and lets go without a click. */
async function pressed(page, sel) {
  const button = page.locator(sel).first();
  await button.scrollIntoViewIfNeeded();
  const box = await button.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.waitForSelector(sel + '.pressing', { state: 'attached' });
  const got = { look: await buttonLook(page, sel + '.pressing'), tear: await tearOf(page, sel + '.pressing') };
  await page.evaluate(() => dispatchEvent(new PointerEvent('pointercancel')));
  await page.mouse.move(0, 0);
  await page.mouse.up();
  return got;
}

const TEAR = ['tear', 'auto 100%', '72% 50%'];

test('profile page: the Delete account confirm is a red button that sinks and tears while pressed', async () => {
  await onAccount(async (page, { origin }) => {
    await menuPage(page, origin, 'profile', { width: 1280, height: 800 }, '[data-act="deleteAsk"]');
    await page.click('[data-act="deleteAsk"]');
    await page.waitForSelector('.delete-box .btn.danger');
    await settle(page);
    assert.deepEqual(await buttonLook(page, '.delete-box .btn.danger'), ['button_red.webp', 'rgb(255, 255, 255)', 'none']);
    assert.equal(await tearOf(page, '.delete-box .btn.danger'), 'none');
    assert.deepEqual(await pressed(page, '.delete-box .btn.danger'), { look: ['button_red_down.webp', 'rgb(255, 255, 255)', 'matrix(1, 0, 0, 1, 0, 3)'], tear: TEAR });
    // let go away from it: the account stays
    assert.ok(await page.$('.delete-box .btn.danger'));
  });
});

test('account windows: a pressed shop tab, the name prompt and its field, the inventory', async () => {
  await onAccount(async (page, { origin }) => {
    await standIn.ctl('accounts/set', { email: 'style-screens@test', coins: 100000 });
    await menuPage(page, origin, 'shop', { width: 1280, height: 800 }, '.shop-tabs button.on + button');
    assert.deepEqual(await buttonLook(page, '.shop-tabs button.on'), ['button_yellow.webp', 'rgb(24, 34, 63)', 'none']);
    // a Buy tapped once arms; effects off, its draining bar stands empty at once
    // read as the armed bar is drawn: the arm lasts 2.5 s, which a loaded machine can spend
    // before a wait started after the tap first looks
    const fill = page.evaluate(
      () =>
        new Promise((resolve) => {
          const look = () => {
            const f = document.querySelector('.shop-grid .armed .buy-fill');
            if (f) resolve(getComputedStyle(f).transform);
            return f != null;
          };
          if (look()) return;
          const seen = new MutationObserver(() => look() && seen.disconnect());
          seen.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
        }),
    );
    await page.click('.shop-grid [data-act="buy"]');
    assert.equal(await fill, 'matrix(0, 0, 0, 1, 0, 0)');
    // the page redraws whole when the arm runs out: a press straddling that redraw loses its button
    await page.waitForSelector('.shop-grid .armed', { state: 'detached' });
    await quiet(page);
    // pressed as a pointer does, the chosen tab and another; let go without a click
    assert.deepEqual(await pressed(page, '.shop-tabs button:not(.on)'), { look: ['button_blue_down.webp', 'rgb(249, 249, 249)', 'matrix(1, 0, 0, 1, 0, 2)'], tear: TEAR });
    assert.deepEqual(await pressed(page, '.shop-tabs button.on'), { look: ['button_yellow_down.webp', 'rgb(24, 34, 63)', 'matrix(1, 0, 0, 1, 0, 2)'], tear: TEAR });
    // the name prompt over everything, and its text field
    await page.evaluate(async () => (await import('/client/account/profile.js')).openNameAsk('Ann'));
    await page.waitForSelector('#name-ask .name-ask-overlay #askname');
    await page.evaluate(() => document.activeElement?.blur()); // the prompt focuses its field: read it at rest first
    await settle(page);
    assert.deepEqual(await styleOf(page, '.name-ask-overlay', ['z-index', 'position']), { 'z-index': '1000', position: 'fixed' });
    assert.deepEqual(await styleOf(page, '#askname', ['min-height', 'border-top-left-radius', 'box-shadow']), {
      // the prompt's field rings itself in butter instead of the fields' inset shade
      'min-height': '44px', 'border-top-left-radius': '12px', 'box-shadow': 'rgba(239, 233, 153, 0.15) 0px 0px 0px 3px',
    });
    await page.evaluate(async () => {
      __tarn.nameAsk = null;
      (await import('/client/account/profile.js')).renderNameAsk();
    });
    // the inventory, in its own root
    await page.evaluate(async () => (await import('/client/account/inventory.js')).ACTS.invOpen());
    await page.waitForSelector('#emotes-screen .overlay');
    assert.deepEqual(await styleOf(page, '#emotes-screen .overlay', ['z-index', 'position']), { 'z-index': '1000', position: 'fixed' });
  });
});

test('account layers: a friend\'s invitation and the shop\'s item window; the worn card back on the page', async () => {
  await onAccount(async (page, { origin }) => {
    const email = 'style-screens@test';
    const layer = (sel) => layerOf(page, sel);
    const got = {};
    await standIn.ctl('accounts/set', { email, coins: 5000, owned: ['back.red'] });
    await menuPage(page, origin, 'shop', { width: 1280, height: 800 }, '.shop-grid [data-act="shopOpen"]');
    // a friend asks this player into a party: the invitation
    const social = (op, body = {}) => standIn.ctl('social', { op, ...body });
    await page.waitForFunction(() => __tarn.social?.ready === true);
    const me = await social('who', { email });
    const bea = await social('player', { name: 'Bea' });
    await social('act', { uid: bea.uid, msg: { t: 'add', code: me.code } });
    await page.evaluate(async (uid) => (await import('/client/protocol.js')).socialSend({ t: 'accept', uid }), bea.uid);
    await page.waitForFunction((uid) => __tarn.social?.friends?.some((f) => f.uid === uid), bea.uid);
    await social('act', { uid: bea.uid, msg: { t: 'invite', uid: me.uid } });
    await page.waitForSelector('#invites .invite');
    got.invite = await layer('#invites');
    // an item's window over the shop
    await page.click('.shop-grid [data-act="shopOpen"]');
    await page.waitForSelector('.shop-detail-wrap .shop-detail');
    got.item = await layer('.shop-detail-wrap');
    await page.click('.shop-detail .btn[data-act="shopBack"]');
    await page.waitForSelector('.shop-detail', { state: 'detached' });
    assert.deepEqual(got, { invite: ['1004', 'fixed'], item: ['21', 'fixed'] });
    // the own card back: none worn, then the red one
    const back = () => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--card-back'));
    await page.evaluate(async () => {
      const api = await import('/client/api.js');
      await api.equip('back', null);
      (await import('/client/render.js')).render();
    });
    assert.doesNotMatch(await back(), /back\.red/);
    await page.evaluate(async () => {
      const api = await import('/client/api.js');
      await api.equip('back', 'back.red');
      (await import('/client/render.js')).render();
    });
    assert.match(await back(), /^url\(.*back\.red.*\)$/);
    await page.evaluate(async () => {
      await (await import('/client/api.js')).equip('back', null);
      (await import('/client/render.js')).render();
    });
  });
});
