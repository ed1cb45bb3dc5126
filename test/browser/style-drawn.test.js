// The style sheet against what the client really draws: each page is driven
// into its state (as a player would, or through the page's own modules) and
// the computed styles and boxes of the drawn markup are read in chromium.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, sharedPage, pauseSoon, wipe, signIn } from './harness.js';
import { table as position } from '../../public/game/position.js';
import { room, show } from './drawn-room.js';

const standIn = pageSuite();
// The tests that draw a room from a state share one booted page; the team
// stripes test, which lowers the effects level, comes last on it.
const onShared = sharedPage(() => standIn.open());

/** The shared page as a new one stands: default window, English, no chat menu. */
const fresh = async (page) => {
  await page.setViewportSize({ width: 1280, height: 720 });
  await page.evaluate(() => {
    __tarn.lang = 'en';
    document.documentElement.lang = 'en';
    __tarn.session.chatOpen = false;
  });
};

/** Ends every finite animation and transition, so boxes show where things come to rest. */
const settle = (page) =>
  page.evaluate(() => {
    for (const a of document.getAnimations()) if (a.effect?.getComputedTiming().endTime !== Infinity) a.finish();
  });

const rectOf = (page, sel) =>
  page.evaluate((sel) => {
    const r = document.querySelector(sel)?.getBoundingClientRect();
    return r ? { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height } : null;
  }, sel);

test('What’s new: its own window above the daily one, the title, notes and Got it in one column', async () => {
  const { page, errors, context } = await standIn.open({ storage: { 'tw.seenVersion': '0.0.1' } });
  try {
    await page.waitForSelector('#whats-new [role="dialog"]');
    await settle(page);
    const got = await page.evaluate(() => {
      const q = (s) => document.querySelector('#whats-new ' + s);
      const r = (s) => q(s).getBoundingClientRect();
      return {
        z: Number(getComputedStyle(q('.overlay')).zIndex),
        column: getComputedStyle(q('.sheet')).flexDirection,
        width: r('.sheet').width,
        headRow: Math.abs(r('.wn-head h2').top + r('.wn-head h2').height / 2 - (r('.wn-tag').top + r('.wn-tag').height / 2)) < 4,
        listUnderHead: r('.wn-list').top >= r('.wn-head').bottom,
        okUnderList: r('.wn-ok').top >= r('.wn-list').bottom,
        okFull: Math.round(r('.wn-ok').width) === Math.round(q('.sheet').clientWidth - 44),
        dot: getComputedStyle(q('.wn-list li'), '::before').backgroundColor,
      };
    });
    assert.ok(got.z > 40, `What's new (z ${got.z}) stays above the daily window (40)`);
    assert.deepEqual(
      { ...got, z: undefined, width: undefined },
      { z: undefined, width: undefined, column: 'column', headRow: true, listUnderHead: true, okUnderList: true, okFull: true, dot: 'rgb(239, 233, 153)' },
    );
    assert.ok(got.width <= 440 && got.width > 300, `sheet ${got.width}px wide`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});


test('the update screen: the breathing logo, a sliding block on the indeterminate bar, full width with effects off, Quit above it', async () => {
  // the logo breathes at a player's default effects level
  const { page, errors, context } = await standIn.open({ clock: true, storage: { 'tw.fxLevel': null } });
  try {
    // the page's clock stands still: the check's own time limit cannot end it between two looks
    await pauseSoon(page, 1000);
    // the desktop build's page bridge: an update check that never answers
    await page.evaluate(async () => {
      window.__quits = 0;
      window.__TARN_BRIDGE = {
        invoke: (cmd) => (cmd === 'app.version' ? Promise.resolve('0.0.1') : Promise.reject(new Error('not allowed'))),
        updater: { check: () => new Promise(() => {}) },
      };
      const d = await import('/client/desktop.js');
      d.nav.quit = () => window.__quits++;
      d.runUpdate(true);
    });
    await page.waitForSelector('#update-screen .upd-wrap.chk');
    const checking = await page.evaluate(() => {
      const logo = document.querySelector('#update-screen img');
      return { cls: logo.className, width: logo.getBoundingClientRect().width, anims: logo.getAnimations().map((a) => a.animationName) };
    });
    assert.deepEqual(checking, { cls: 'upd-logo', width: 120, anims: ['upd-breathe'] });
    // the download starts: the bar with no size known yet
    await page.evaluate(async () => {
      const d = await import('/client/desktop.js');
      window.__TARN_BRIDGE.updater.check = () => Promise.resolve({ version: '0.9.0', downloadAndInstall: () => new Promise(() => {}) });
      d.runUpdate(true);
    });
    await page.waitForSelector('#update-screen .upd-bar.ind');
    const bar = () =>
      page.evaluate(() => {
        const b = document.querySelector('#update-screen .upd-bar');
        const i = b.querySelector('i');
        return {
          bar: b.getBoundingClientRect().width,
          block: i.getBoundingClientRect().width,
          slides: i.getAnimations().map((a) => a.animationName),
          transform: getComputedStyle(i).transform,
        };
      });
    const moving = await bar();
    assert.deepEqual(moving.slides, ['upd-slide']);
    assert.ok(Math.abs(moving.block - 0.35 * moving.bar) < 2, `a 35% block: ${moving.block} of ${moving.bar}`);
    // effects off: drawn full width and still
    await page.evaluate(async () => {
      __tarn.fxLevel = 'off';
      (await import('/client/core.js')).applyFx();
      (await import('/client/render.js')).render();
    });
    const still = await bar();
    assert.deepEqual({ slides: still.slides, full: Math.round(still.block) === Math.round(still.bar) }, { slides: [], full: true });
    // a match is running under it: Quit asks on a sheet the player can see
    await page.evaluate(() => {
      __tarn.room = 'ABCD';
      __tarn.msg = { game: { winner: null, players: [] } };
    });
    await page.evaluate(() => {
      window.__TARN_BRIDGE.updater.check = () => Promise.resolve(null);
      return import('/client/desktop.js').then((d) => d.runUpdate(true));
    });
    await page.waitForSelector('#update-screen [data-upd="quit"]');
    await page.click('#update-screen [data-upd="quit"]');
    await page.waitForSelector('#quit-ask .quit-sheet');
    const top = await page.evaluate(() => {
      const r = document.querySelector('#quit-ask .quit-sheet').getBoundingClientRect();
      return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)?.closest('#quit-ask') != null;
    });
    assert.equal(top, true, 'the leave sheet is drawn over the update screen');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('tutorial: the guide strip’s progress line, and a finishing fan leaning evenly left and right above its heading', async () => {
  const { page, errors, context } = await standIn.open({ reducedMotion: true });
  try {
    await page.click('[data-act="tutorial"]');
    await page.waitForSelector('#tut .tut-invite');
    await page.click('#tut [data-act="tutStart"]');
    await page.waitForSelector('#tut .tut-guide');
    const strip = await page.evaluate(async () => {
      const { STEPS } = await import('/tutorial.js');
      const line = document.querySelector('#tut .tut-progress').getBoundingClientRect();
      const guide = document.querySelector('#tut .tut-guide').getBoundingClientRect();
      return { done: (STEPS.indexOf(__tarn.tut.step) + 1) / STEPS.length, line: line.width, guide: guide.width, bottom: Math.round(guide.bottom - line.bottom) };
    });
    assert.ok(strip.done > 0 && Math.abs(strip.line - strip.done * strip.guide) < 2, JSON.stringify(strip));
    assert.ok(strip.bottom >= 0 && strip.bottom <= 2, 'the line runs along the strip’s bottom edge, over its 2px border');

    // the finish
    await page.evaluate(async () => {
      const m = await import('/client/screens/tutorial.js');
      await m.finishTut();
      m.renderTut();
    });
    await page.waitForSelector('#tut .tut-ready .tut-fan img');
    // every card picture in, so the fan is measured as it finally stands
    await page.waitForFunction(() => [...document.querySelectorAll('#tut .tut-fan img')].every((i) => i.complete));
    await settle(page);
    const fan = await page.evaluate(() => {
      const imgs = [...document.querySelectorAll('#tut .tut-fan img')];
      const h2 = document.querySelector('#tut .tut-ready h2').getBoundingClientRect();
      const fanBox = document.querySelector('#tut .tut-fan').getBoundingClientRect();
      const turns = imgs.map((i) => parseFloat(getComputedStyle(i).rotate) || 0);
      const boxes = imgs.map((i) => i.getBoundingClientRect());
      return {
        turns,
        lowest: Math.max(...boxes.map((b) => b.bottom)),
        h2Top: h2.top,
        centre: (Math.min(...boxes.map((b) => b.left)) + Math.max(...boxes.map((b) => b.right))) / 2,
        fanCentre: fanBox.left + fanBox.width / 2,
      };
    });
    assert.ok(Math.abs(fan.turns[0] + fan.turns.at(-1)) < 0.01, `first and last lean alike: ${fan.turns}`);
    assert.ok(Math.abs(fan.turns.reduce((a, b) => a + b, 0)) < 0.01, 'the fan is even about the middle');
    assert.ok(Math.abs(fan.centre - fan.fanCentre) < 2, 'the fan is centred on the sheet');
    assert.ok(fan.lowest <= fan.h2Top, `no card falls onto the heading: ${fan.lowest} > ${fan.h2Top}`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('title bar: the left group takes the free space, sound and settings 14px apart, the account at the right edge', async () => {
  const p = await signIn(standIn, 'titlebar@example.com', { name: 'Ann' });
  try {
    await p.page.waitForSelector('.title-top .account');
    const got = await p.page.evaluate(() => {
      const r = (s) => document.querySelector(s).getBoundingClientRect();
      const [sound, settings] = document.querySelectorAll('.title-settings > *');
      return {
        groups: [...document.querySelector('.title-top').children].map((c) => c.className),
        pair: Math.round(settings.getBoundingClientRect().left - sound.getBoundingClientRect().right),
        between: Math.round(r('.title-top .account').left - r('.title-settings').right),
        rightEdge: Math.round(innerWidth - r('.title-top .account').right),
        oneRow: Math.abs(r('.title-left').top - r('.title-top .account').top) < 12,
      };
    });
    assert.deepEqual(got, { groups: ['title-left', 'title-settings', 'account'], pair: 14, between: 14, rightEdge: 18, oneRow: true });
    assert.deepEqual(p.errors, []);
  } finally {
    await p.context.close();
  }
});

test('the Play screen’s tutorial ticket tears off a stub; the shop’s featured eyebrow is butter and its card has no button frame', async () => {
  const p = await signIn(standIn, 'ticket@example.com', { name: 'Bo' });
  try {
    await p.page.evaluate(async () => {
      __tarn.ui.panel = 'play';
      (await import('/client/render.js')).render();
    });
    await p.page.waitForSelector('.play-tut .play-tut-stub');
    const stub = await p.page.evaluate(() => {
      const s = document.querySelector('.play-tut-stub');
      const cs = getComputedStyle(s);
      return { edge: `${cs.borderLeftStyle} ${cs.borderLeftWidth}`, holds: [...s.children].map((c) => c.className), icon: getComputedStyle(document.querySelector('.play-tut-icon')).backgroundColor };
    });
    // drawn 1.5px: chromium snaps borders wider than 1px down to whole pixels
    assert.deepEqual(stub, { edge: 'dashed 1px', holds: ['tut-prize play-tut-prize', 'btn small play-tut-go'], icon: 'rgb(239, 233, 153)' });
    await p.page.evaluate(async () => (await import('/client/routes.js')).go('shop'));
    await p.page.waitForSelector('.shop-top .eyebrow');
    const eyebrow = await p.page.evaluate(() => {
      const cs = getComputedStyle(document.querySelector('.shop-top .eyebrow'));
      return [cs.color, cs.fontWeight];
    });
    assert.deepEqual(eyebrow, ['rgb(239, 233, 153)', '500']);
    // the featured card is a button (it zooms): only the picture shows, no grey box behind it
    const card = await p.page.evaluate(() => {
      const b = document.querySelector('.shop-top button.shop-card');
      const cs = getComputedStyle(b);
      const img = b.querySelector('img');
      // layout sizes: the card is turned, so its drawn box is wider than its own
      return { background: cs.backgroundColor, border: cs.borderTopWidth, padding: cs.paddingTop, fills: b.clientWidth > 0 && img.offsetWidth === b.clientWidth };
    });
    assert.deepEqual(card, { background: 'rgba(0, 0, 0, 0)', border: '0px', padding: '0px', fills: true });
  } finally {
    await p.context.close();
  }
});

test('the shed picker: a column of its heading, the cards and a whole countdown', () =>
  onShared(async (page, { errors }) => {
    const s = position({ n: 3, hands: { 0: ['fireball', 'heal', 'barrier', 'snipe', 'iceblast', 'meteor', 'steal'] } });
    s.pending = { p: 0, o: { op: 'shed' }, shed: true };
    const m = room(s);
    m.deadline = Date.now() + 15000;
    await show(page, m);
    await page.waitForSelector('.sheet.shed .timer b');
    await settle(page);
    const got = await page.evaluate(() => {
      const sheet = document.querySelector('.sheet.shed');
      const b = sheet.querySelector('.timer b');
      const r = (e) => e.getBoundingClientRect();
      return {
        column: getComputedStyle(sheet).flexDirection,
        whole: b.scrollWidth <= Math.ceil(r(b).width) + 1,
        text: b.textContent,
        order: r(sheet.querySelector('h3')).bottom <= r(sheet.querySelector('.duel')).top && r(sheet.querySelector('.duel')).bottom <= r(sheet.querySelector('.timer')).top,
        // every card can be reached: none runs past the sheet's sides
        inside: [...sheet.querySelectorAll('.card-btn')].every((c) => r(c).left >= r(sheet).left && r(c).right <= r(sheet).right),
      };
    });
    assert.deepEqual({ ...got, text: /^\d+s$/.test(got.text) }, { column: 'column', whole: true, text: true, order: true, inside: true });
    assert.deepEqual(errors, []);
  }));

test('the chat menu beside the results stays on screen from 981px up', () =>
  onShared(async (page, { errors }) => {
    await fresh(page);
    for (const width of [981, 1100, 1280]) {
      await page.setViewportSize({ width, height: 800 });
      const s = position({ n: 4 });
      s.winner = 0;
      const m = room(s);
      m.game.winner = 0;
      await show(page, m, { chatOpen: true });
      await page.evaluate(async () => (await import('/client/screens/chat.js')).syncChat());
      await page.waitForSelector('#chatbox.on-results');
      await settle(page);
      // the menu is placed again the frame after the card's slide has ended
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const got = await page.evaluate(() => {
        const box = document.getElementById('chatbox').getBoundingClientRect();
        const card = document.querySelector('#app .results').getBoundingClientRect();
        return { right: box.right, width: innerWidth, gap: Math.round(box.left - card.right), top: Math.round(box.top - card.top) };
      });
      assert.ok(got.right <= got.width, `${width}px: the menu ends at ${got.right}`);
      assert.ok(Math.abs(got.gap - 24) <= 1 && Math.abs(got.top) <= 1, `${width}px: ${JSON.stringify(got)}`);
    }
    assert.deepEqual(errors, []);
  }));

test('card faces: the first type caption starts right of its icon, in both languages', () =>
  onShared(async (page, { errors }) => {
    await fresh(page);
    const s = position({ n: 3, hands: { 0: ['fireball'] } });
    const m = room(s);
    const id = m.game.players[0].hand.find((c) => c.key === 'fireball').id;
    for (const lang of ['en', 'th']) {
      await page.evaluate((lang) => {
        __tarn.lang = lang;
        document.documentElement.lang = lang;
      }, lang);
      await show(page, m, { ui: { sel: id } });
      await page.waitForSelector('.sheet-card.cardface .cf-type');
      await settle(page);
      const got = await page.evaluate(() => {
        const face = document.querySelector('.sheet-card.cardface');
        const box = face.getBoundingClientRect();
        const [first] = face.querySelectorAll('.cf-type');
        const r = first.getBoundingClientRect();
        return { at: (r.left - box.left) / box.width, align: getComputedStyle(first).textAlign, lang: face.closest('[lang]')?.lang };
      });
      assert.ok(Math.abs(got.at - 0.182) < 0.005, `${lang}: the caption starts at ${got.at} of the card`);
      assert.equal(got.align, 'left');
    }
    assert.deepEqual(errors, []);
  }));

test('team stripes stay under the turn glow and the heal ring, and at the potato level', () =>
  onShared(async (page, { errors }) => {
    await fresh(page);
    const s = position({ n: 4, teams: [0, 1, 0, 1] });
    s.turn = 1;
    await show(page, room(s));
    await page.evaluate(() => document.querySelector('.seat[data-pid="2"]').classList.add('heal'));
    await settle(page);
    const shadows = () =>
      page.evaluate(() => Object.fromEntries([1, 2, 3].map((p) => [p, getComputedStyle(document.querySelector(`.seat[data-pid="${p}"]`)).boxShadow])));
    const red = 'rgb(232, 80, 60) 4px 0px 0px 0px inset';
    const blue = 'rgb(74, 163, 255) 4px 0px 0px 0px inset';
    const on = await shadows();
    assert.ok(on[1].startsWith(blue) && /239, 233, 153/.test(on[1]), `the seat on turn keeps its stripe and glows: ${on[1]}`);
    assert.ok(on[2].startsWith(red) && /95, 207, 106/.test(on[2]), `a healed seat keeps its stripe and rings: ${on[2]}`);
    assert.ok(on[3].startsWith(blue), on[3]);
    await page.evaluate(async () => {
      __tarn.fxLevel = 'potato';
      (await import('/client/core.js')).applyFx();
    });
    await settle(page); // the glow and ring fade out: read where they come to rest
    assert.deepEqual(await shadows(), { 1: blue, 2: red, 3: blue });
    assert.deepEqual(errors, []);
  }));

test('the not-found page follows the stored effects level: its card floats, stops at potato, and is still when off', async () => {
  // one blank page: the stored level is what the not-found page reads as it loads
  const { page, errors, context, origin } = await standIn.open({ blank: true });
  try {
    for (const [level, float, flip] of [
      ['performance', 'nf-float', true],
      ['potato', 'none', true],
      ['off', 'none', false],
    ]) {
      await wipe(page, origin, { 'tw.fxLevel': level });
      await page.goto(origin + '/no/such/page');
      await page.waitForSelector('.nf-card');
      // the module script has run once the page has loaded
      await page.waitForFunction(() => document.readyState === 'complete');
      const got = await page.evaluate(() => ({
        float: getComputedStyle(document.querySelector('.nf-card')).animationName,
        flip: getComputedStyle(document.querySelector('.nf-flip')).transitionDuration !== '0s',
      }));
      assert.deepEqual(got, { float, flip }, level);
      assert.deepEqual(errors, []);
    }
  } finally {
    await context.close();
  }
});
