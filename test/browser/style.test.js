// Computed styles of the style sheet's foundation, read on what the real page
// draws: tokens and keyframes from the page's own sheet, the table grid and its
// breakpoints, the table's parts, the stacking order, the state classes and the
// drawn buttons. One booted page serves the file; each test draws its state
// into it through the page's renderer, as a game update would.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, sharedPage } from './harness.js';
import { room, show } from './drawn-room.js';
import { table as position } from '../engine/helper.js';

const standIn = pageSuite();

const onShared = sharedPage(() => standIn.open());

/** Computed properties of the first element matching `sel` (with an optional pseudo-element). */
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

/** Ends every finite animation and transition, so computed styles show where they come to rest. */
const settle = (page) =>
  page.evaluate(() => {
    for (const a of document.getAnimations()) if (a.effect?.getComputedTiming().endTime !== Infinity) a.finish();
  });

/** Two animation frames: style and layout have caught up with a change. */
const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))));

/**
 * Puts the shared page at `size` and out of any room, in English, with the
 * html classes the page set itself (a test's own classes gone), motion as the
 * system asks (`reducedMotion`) and the fonts loaded.
 */
async function at(page, size, { reducedMotion = 'no-preference' } = {}) {
  await page.emulateMedia({ reducedMotion });
  await page.mouse.move(0, 0); // no hover left from an earlier test
  await page.setViewportSize(size);
  await page.evaluate(async () => {
    window.__htmlClass ??= document.documentElement.className;
    (await import('/client/input.js')).leave();
    document.documentElement.className = window.__htmlClass;
    document.documentElement.removeAttribute('style');
    __tarn.lang = 'en';
    document.documentElement.lang = 'en';
    (await import('/client/render.js')).render();
    scrollTo(0, 0);
    await document.fonts.ready;
  });
}

const SEATS = [
  { name: 'You', bot: null, online: true },
  { name: 'Mali', bot: 'easy', online: true, card: { back: 'back.red' } },
  { name: 'Somchai the very long name', bot: null, online: true },
  { name: 'Nok', bot: null, online: true, weak: true },
  { name: 'Ploy', bot: null, online: true },
  { name: 'Ton', bot: null, online: false, backBy: 42 },
];

/**
 * A six-seat table on Mali's turn: Somchai frozen twice, Nok shouting with a
 * Protection open on the field and two bonus HP, Ploy out, Ton gone offline;
 * your two cards and a Barrier, a Fireball on the discard, Cold Wave the event.
 */
function busyTable({ hand = ['iceblast', 'snipe'], n = 6 } = {}) {
  const hands = { 0: hand, 1: ['heal', 'heal'], ...(n > 2 ? { 2: ['meteor'] } : {}), ...(n > 5 ? { 5: ['heal', 'meteor'] } : {}) };
  const s = position({ n, hands, fields: { 0: 'barrier', ...(n > 3 ? { 3: 'protection' } : {}) } });
  s.turn = 1;
  s.players[1].hp = s.players[1].maxHp;
  if (n > 2) s.players[2].skip = 2;
  if (n > 3) {
    s.taunt = 3;
    Object.assign(s.players[3], { hp: 3, shield: 2 });
  }
  if (n > 4) Object.assign(s.players[4], { hp: 0, out: true });
  const fire = s.deck.findIndex((id) => s.cards[id] === 'fireball');
  s.discard.push(...s.deck.splice(fire, 1));
  s.event = 'coldwave';
  return s;
}

/** Draws the busy table (see `busyTable`) at `size`, at rest. */
async function drawTable(page, size, opts = {}) {
  await at(page, size, opts);
  const s = busyTable(opts);
  const m = room(s, 0, { seats: SEATS.slice(0, s.players.length) });
  await show(page, m, { bubbles: { 1: { until: Date.now() + 3_600_000, m: 0 } } });
  await page.waitForSelector('#app .table .mine .actions');
  await page.evaluate(() => document.fonts.ready.then(() => null));
  await settle(page);
  return m;
}

/** Hex colours of the sheet as chromium computes them. */
const rgb = (hex) => {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
};

test('tokens: the values the page’s sheet gives them', async () => {
  await onShared(async (page) => {
    await at(page, { width: 1280, height: 800 });
    const got = await page.evaluate(() => {
      const cs = getComputedStyle(document.documentElement);
      const names = ['--navy', '--navy-deep', '--navy-up', '--line', '--ink', '--muted', '--butter', '--red', '--green', '--ice',
        '--ink-edge', '--edge-deep', '--edge', '--edge-soft', '--night', '--radius', '--card-r', '--shadow', '--ease', '--dots', '--en', '--th'];
      return { ...Object.fromEntries(names.map((n) => [n, cs.getPropertyValue(n).trim()])), scheme: cs.colorScheme };
    });
    const colour = (v) => (v.startsWith('#') ? rgb(v) : v);
    for (const k of Object.keys(got)) if (k !== '--shadow' && k !== '--dots') got[k] = colour(got[k]);
    assert.deepEqual(got, {
      '--navy': 'rgb(32, 46, 86)',
      '--navy-deep': 'rgb(24, 34, 63)',
      '--navy-up': 'rgb(42, 58, 108)',
      '--line': 'rgba(249, 249, 249, 0.12)',
      '--ink': 'rgb(249, 249, 249)',
      '--muted': 'rgba(249, 249, 249, 0.64)',
      '--butter': 'rgb(239, 233, 153)',
      '--red': 'rgb(232, 80, 60)',
      '--green': 'rgb(95, 207, 106)',
      '--ice': 'rgb(159, 227, 255)',
      '--ink-edge': 'rgb(16, 23, 47)',
      '--edge-deep': 'rgb(14, 22, 48)',
      '--edge': 'rgb(90, 109, 178)',
      '--edge-soft': 'rgb(56, 76, 136)',
      '--night': 'rgb(24, 34, 63)',
      '--radius': '14px',
      '--card-r': '9px',
      '--shadow': '0 8px 22px rgba(5, 10, 30, 0.45)',
      '--ease': 'cubic-bezier(0.22, 1, 0.36, 1)',
      '--dots': 'radial-gradient(rgba(255, 255, 255, .13) 1.5px, transparent 2px)',
      '--en': "'Oswald', 'DIN Condensed', 'Arial Narrow', sans-serif",
      '--th': "'Prompt', 'Kanit', sans-serif",
      scheme: 'dark',
    });
    // where the page draws them, resolved: the card font and the ease
    await drawTable(page, { width: 1280, height: 800 });
    await page.click('.hand-card');
    await page.waitForSelector('.overlay .sheet-card');
    await settle(page);
    const used = await page.evaluate(() => ({
      ease: getComputedStyle(document.querySelector('.hand-card .card-img, .pile .card-img')).transitionTimingFunction,
      family: getComputedStyle(document.querySelector('.overlay .sheet-card')).fontFamily,
    }));
    assert.equal(used.family, 'Oswald, "DIN Condensed", "Arial Narrow", sans-serif');
    assert.match(used.ease, /cubic-bezier\(0\.22, 1, 0\.36, 1\)/);
  });
});

test('base rules: interface font, grain, focus ring, images, hidden', async () => {
  await onShared(async (page) => {
    await drawTable(page, { width: 1280, height: 800 });
    const body = await styleOf(page, 'body', ['font-family', 'font-size', 'line-height', 'margin-top', 'overflow-x']);
    assert.equal(body['font-family'], 'Kanit, system-ui, sans-serif');
    assert.equal(body['font-size'], '15px');
    assert.equal(body['line-height'], '21.75px');
    assert.equal(body['margin-top'], '0px');
    assert.equal(body['overflow-x'], 'clip');
    const grain = await styleOf(page, 'body', ['position', 'z-index', 'pointer-events', 'background-size', 'opacity'], '::before');
    assert.deepEqual(grain, { position: 'fixed', 'z-index': '-1', 'pointer-events': 'none', 'background-size': '9px 9px', opacity: '0.8' });
    const img = await styleOf(page, '.pile .card-img', ['pointer-events', 'user-select', '-webkit-user-drag']);
    assert.deepEqual(img, { 'pointer-events': 'none', 'user-select': 'none', '-webkit-user-drag': 'none' });
    // the closed chat menu keeps its box, hidden: the attribute beats the box's own display
    const m = room(busyTable(), 0, { seats: SEATS });
    for (const chatOpen of [true, false]) {
      await show(page, m, { chatOpen });
      await page.evaluate(async () => (await import('/client/screens/chat.js')).syncChat());
    }
    await page.waitForSelector('#chatbox[hidden]', { state: 'attached' });
    assert.equal((await styleOf(page, '#chatbox', ['display'])).display, 'none');
    // a keyboard focus ring on a drawn control
    await page.focus('.top [data-act="chat"]');
    await page.keyboard.press('Tab');
    const ring = await page.evaluate(() => {
      void getComputedStyle(document.activeElement).outlineColor;
      for (const a of document.activeElement.getAnimations()) a.finish(); // the ring's own transition
      const cs = getComputedStyle(document.activeElement);
      return { act: document.activeElement.dataset.act, 'outline-style': cs.outlineStyle, 'outline-width': cs.outlineWidth, 'outline-color': cs.outlineColor, 'outline-offset': cs.outlineOffset };
    });
    assert.deepEqual(ring, { act: 'leaveGame', 'outline-style': 'solid', 'outline-width': '2px', 'outline-color': 'rgb(239, 233, 153)', 'outline-offset': '2px' });
  });
});

// The table grid on either side of 980/981px.
const GRID = [
  {
    size: { width: 981, height: 800 },
    areas: '"top top" "banner log" "opps log" "center log" "mine log"',
    padding: '10px 14px 12px',
    lastColumn: '52px',
    height: '800px',
    rail: 'flex',
    narrowButton: 'none',
  },
  {
    size: { width: 980, height: 800 },
    areas: '"top" "banner" "opps" "center" "mine"',
    padding: '8px 10px 12px',
    lastColumn: null,
    height: null,
    rail: 'none',
    // shown as inline-flex; as an item of the header's flex row it computes to flex
    narrowButton: 'flex',
  },
];
for (const c of GRID) {
  test(`table grid at ${c.size.width}x${c.size.height}`, async () => {
    await onShared(async (page) => {
      await drawTable(page, c.size);
      const s = await styleOf(page, '.table', ['grid-template-areas', 'grid-template-columns', 'padding', 'height', 'min-height', 'row-gap', 'isolation']);
      assert.equal(s['grid-template-areas'], c.areas);
      assert.equal(s.padding, c.padding);
      assert.equal(s['row-gap'], '10px');
      assert.equal(s.isolation, 'isolate');
      const cols = s['grid-template-columns'].split(' ');
      if (c.lastColumn) {
        assert.equal(cols.length, 2);
        assert.equal(cols[1], c.lastColumn);
        assert.equal(s.height, c.height);
      } else {
        assert.equal(cols.length, 1);
        assert.equal(s['min-height'], '800px');
      }
      assert.equal((await styleOf(page, '.log-rail', ['display'])).display, c.rail);
      assert.equal((await styleOf(page, '.top .only-narrow', ['display'])).display, c.narrowButton);
    });
  });
}

test('opponent seats: rows of three on phones, at least the band\'s width in the middle band, one shrinking row when wide', async () => {
  const widths = (page) =>
    page.$$eval('.opps .seat', (els) => els.map((e) => ({ w: e.getBoundingClientRect().width, top: e.getBoundingClientRect().top, right: e.getBoundingClientRect().right })));
  await onShared(async (page) => {
    // five opponents on a phone: every seat in view at once, three to a row, none scrolled off
    await drawTable(page, { width: 620, height: 800 });
    let seats = await widths(page);
    assert.ok(seats.every((s) => s.w === seats[0].w && s.right <= 620), JSON.stringify(seats));
    assert.deepEqual(seats.map((s) => s.top === seats[0].top), [true, true, true, false, false], JSON.stringify(seats));
    assert.ok(await page.$eval('.opps', (el) => el.scrollWidth <= el.clientWidth));
    assert.equal((await styleOf(page, '.table-mark', ['display'])).display, 'none');
    // the middle area stays above the strip the row reaches down over
    assert.equal((await styleOf(page, '.center', ['z-index']))['z-index'], '1');

    await drawTable(page, { width: 621, height: 800 });
    seats = await widths(page);
    // at least the band's width, and wider only as far as a long name needs
    assert.ok(seats.every((s) => s.w >= 200 && s.w <= 300), JSON.stringify(seats));
    assert.equal((await styleOf(page, '.opps', ['flex-wrap']))['flex-wrap'], 'wrap');
    assert.equal((await styleOf(page, '.table-mark', ['display'])).display, 'block');

    await drawTable(page, { width: 1280, height: 800 });
    seats = await widths(page);
    assert.equal(seats.length, 5);
    assert.ok(seats.every((s) => s.w <= 240 && s.top === seats[0].top), JSON.stringify(seats));

    // six players on a narrow wide window: five opponents still share one row
    await drawTable(page, { width: 1000, height: 800 });
    seats = await widths(page);
    assert.ok(seats.every((s) => s.top === seats[0].top && s.w < 200), JSON.stringify(seats));
  });
});

test('the turn banner needs more than 780px of height on a wide window', async () => {
  await onShared(async (page) => {
    for (const [height, banner, status, pad] of [[780, 'none', 'block', '0px'], [781, 'block', 'none', '46px']]) {
      await drawTable(page, { width: 1280, height });
      assert.equal((await styleOf(page, '.turn-banner', ['display'])).display, banner, `banner at ${height}`);
      assert.equal((await styleOf(page, '.top .status', ['display'])).display, status, `status at ${height}`);
      assert.equal((await styleOf(page, '.center', ['padding-top']))['padding-top'], pad);
    }
    // on my turn the banner carries `mine`, as the player's area does: it keeps its own one-line look
    await at(page, { width: 1280, height: 800 });
    const s = busyTable();
    s.turn = 0;
    await show(page, room(s, 0, { seats: SEATS }));
    await page.waitForSelector('.turn-banner.mine');
    const r = await page.evaluate(() => {
      const p = document.querySelector('.turn-banner');
      const cs = getComputedStyle(p);
      const b = p.querySelector('b');
      return { display: cs.display, border: cs.borderTopStyle, b: b ? getComputedStyle(b).display : 'no b' };
    });
    assert.deepEqual(r, { display: 'block', border: 'none', b: 'inline' });
  });
});

test('piles take their size from the middle area height on wide tables', async () => {
  await onShared(async (page) => {
    await drawTable(page, { width: 1280, height: 900 });
    const { center, deck, event } = await page.evaluate(() => {
      const box = (s) => document.querySelector(s).getBoundingClientRect();
      const c = document.querySelector('.center');
      const cs = getComputedStyle(c);
      return {
        center: c.clientHeight - parseFloat(cs.paddingTop) - parseFloat(cs.paddingBottom),
        deck: box('.pile[data-fx="deck"]').width,
        event: box('.pile.event').width,
      };
    });
    const expect = Math.min(184, Math.max(44, (center - 46) / 1.46));
    assert.ok(Math.abs(deck - expect) < 1, `deck ${deck} vs ${expect}`);
    assert.ok(event >= deck - 1 && event <= 212);
    for (const [width, deck, event] of [[620, 64, 78], [800, 76, 92]]) {
      await drawTable(page, { width, height: 800 });
      const got = await page.evaluate(() => [
        document.querySelector('.pile[data-fx="deck"]').getBoundingClientRect().width,
        document.querySelector('.pile.event').getBoundingClientRect().width,
      ]);
      assert.deepEqual(got, [deck, event], `at ${width}px`);
    }
  });
});

/** Draws the table with a Fireball chosen, so its card sheet shows the live face; the face's measures. */
async function chosenFace(page, size, lang = 'en') {
  await at(page, size);
  const s = busyTable({ hand: ['fireball', 'snipe'] });
  s.turn = 0;
  const m = room(s, 0, { seats: SEATS });
  const id = m.game.players[0].hand.find((c) => c.key === 'fireball').id;
  await page.evaluate((lang) => {
    __tarn.lang = lang;
    document.documentElement.lang = lang;
  }, lang);
  await show(page, m, { ui: { sel: id } });
  await page.waitForSelector('.overlay .sheet-card.cardface .cf-rule', { state: 'attached' });
  await page.evaluate(() => document.fonts.ready.then(() => null));
  await settle(page);
  return page.evaluate(() => {
    const face = document.querySelector('.overlay .sheet-card.cardface');
    const g = (s, p) => getComputedStyle(face.querySelector(s)).getPropertyValue(p);
    return {
      width: face.getBoundingClientRect().width,
      height: face.getBoundingClientRect().height,
      fit: Number(face.querySelector('.cf-name').style.getPropertyValue('--fit')),
      story: g('.cf-story', 'display'),
      rule: g('.cf-rule', 'display'),
      name: parseFloat(g('.cf-name', 'font-size')),
      nameTop: parseFloat(g('.cf-name', 'top')),
      type: parseFloat(g('.cf-type', 'font-size')),
      family: getComputedStyle(face).fontFamily,
    };
  });
}

test('the card face hides detail by its own width and switches fonts for Thai', async () => {
  const close = (a, b) => Math.abs(a - b) < 0.05;
  await onShared(async (page) => {
    // the card sheet's face: min(300px, 62vw, 70dvh * 0.685)
    let r = await chosenFace(page, { width: 1280, height: 800 });
    assert.equal(r.width, 300);
    assert.equal(r.fit, 1);
    assert.equal(r.story, 'block');
    assert.ok(close(r.name, 30), String(r.name));
    assert.ok(close(r.type, 19.8), String(r.type));
    assert.match(r.family, /^Oswald/);
    // either side of 190px: 62vw of 307px and of 306px
    r = await chosenFace(page, { width: 307, height: 900 });
    assert.ok(r.width > 190 && r.width < 191, String(r.width));
    assert.equal(r.story, 'block');
    r = await chosenFace(page, { width: 306, height: 900 });
    assert.ok(r.width <= 190 && r.width > 189, String(r.width));
    assert.deepEqual([r.story, r.rule], ['none', 'block']);
    assert.ok(close(r.name, 0.11 * r.width), String(r.name)); // 11cqw: a long name stays on its line
    // either side of 110px: 62vw of 178px and of 177px
    r = await chosenFace(page, { width: 178, height: 900 });
    assert.ok(r.width > 110 && r.width < 111, String(r.width));
    assert.equal(r.rule, 'block');
    r = await chosenFace(page, { width: 177, height: 900 });
    assert.ok(r.width <= 110 && r.width > 109, String(r.width));
    assert.deepEqual([r.story, r.rule], ['none', 'none']);
    assert.ok(close(r.name, 0.11 * r.width), String(r.name));
    assert.equal(r.type, 0);
    r = await chosenFace(page, { width: 1280, height: 800 }, 'th');
    assert.match(r.family, /^Prompt/);
    assert.ok(close(r.name, 8.2 * 3 * r.fit), String(r.name));
    // top is a share of the face's height: 16% of 300 * 2032 / 1392
    assert.ok(close(r.nameTop, 0.16 * 300 * 2032 / 1392), String(r.nameTop));
  });
});

test('the live card face: enlarged sizes', async () => {
  await onShared(async (page) => {
    const r = await chosenFace(page, { width: 1280, height: 800 });
    assert.ok(Math.abs(r.width - Math.min(300, 0.62 * 1280, 0.7 * 800 * 0.685)) < 0.5, String(r.width));
    // the enlarged card over the table
    await show(page, room(busyTable(), 0, { seats: SEATS }), { ui: { zoom: 'fireball' } });
    await page.waitForSelector('.overlay .cardface.zoom');
    await settle(page);
    const zoom = await page.$eval('.overlay .cardface.zoom', (e) => e.getBoundingClientRect().width);
    assert.ok(Math.abs(zoom - Math.min(520, 0.92 * 1280, (800 - 96) * 0.685)) < 0.5, String(zoom));
  });
});

test('HP fill: green on your own seat, red on every other, bonus joined flat', async () => {
  await onShared(async (page) => {
    await drawTable(page, { width: 1280, height: 800 });
    assert.equal((await styleOf(page, '.seat.me .hp i', ['background-color']))['background-color'], 'rgb(95, 207, 106)');
    const others = await page.$$eval('.opps .hp i', (els) => els.map((e) => getComputedStyle(e).backgroundColor));
    assert.ok(others.length === 5 && others.every((c) => c === 'rgb(232, 80, 60)'), others.join());
    // Nok's HP runs into the bonus: its end is flat
    const nok = await styleOf(page, '.seat[data-pid="3"] .hp i', ['border-top-right-radius', 'border-top-left-radius']);
    assert.equal(nok['border-top-right-radius'], '0px');
    assert.notEqual(nok['border-top-left-radius'], '0px');
    assert.equal((await styleOf(page, '.seat[data-pid="1"] .hp i', ['border-top-right-radius']))['border-top-right-radius'], '999px');
    const bar = await styleOf(page, '.hp', ['height', 'box-shadow', 'background-color']);
    assert.deepEqual(bar, { height: '16px', 'box-shadow': 'rgb(255, 255, 255) 0px 0px 0px 2px, rgb(16, 23, 47) 0px 0px 0px 4px', 'background-color': 'rgb(25, 35, 74)' });
  });
});

test('the hand fans from 621px: two cards at -5 and +5 degrees, one card straight, same height', async () => {
  await onShared(async (page) => {
    await drawTable(page, { width: 1280, height: 800 });
    const two = await page.evaluate(() => {
      const h = document.querySelector('.hand');
      const cards = [...h.querySelectorAll('.hand-card')];
      return {
        rot: cards.map((c) => getComputedStyle(c).rotate),
        // overlap on the untransformed layout
        margin: getComputedStyle(cards[1]).marginLeft,
        height: h.getBoundingClientRect().height,
        pad: getComputedStyle(h).paddingTop,
      };
    });
    assert.deepEqual(two.rot, ['-5deg', '5deg']);
    assert.equal(two.pad, '14px');
    assert.equal(two.margin, '-14px');
    await drawTable(page, { width: 1280, height: 800 }, { hand: ['iceblast'] });
    const one = await page.evaluate(() => {
      const h = document.querySelector('.hand');
      return { n: h.querySelectorAll('.hand-card').length, slots: h.querySelectorAll('.hand-slot').length, rot: getComputedStyle(h.querySelector('.hand-card')).rotate, height: h.getBoundingClientRect().height };
    });
    assert.deepEqual([one.n, one.rot], [1, 'none']);
    assert.ok(one.slots > 0, 'an empty slot stands beside the one card');
    assert.equal(one.height, two.height);
    await drawTable(page, { width: 620, height: 800 });
    const rot = await page.$$eval('.hand-card', (els) => els.map((e) => getComputedStyle(e).rotate));
    assert.deepEqual(rot, ['none', 'none']);
  });
});

test('nothing makes the table scroll sideways', async () => {
  await onShared(async (page) => {
    for (const width of [360, 390, 620, 980, 1280]) {
      await drawTable(page, { width, height: 800 });
      const over = await page.evaluate(() => document.scrollingElement.scrollWidth - innerWidth);
      assert.ok(over <= 0, `${width}: ${over}px wider`);
    }
  });
});

test('card backs fall back to the default back without an equipped one', async () => {
  await onShared(async (page) => {
    await drawTable(page, { width: 1280, height: 800 });
    // Somchai wears no back; Mali wears the red one
    const plain = await styleOf(page, '.seat[data-pid="2"] .backs i', ['background-image']);
    assert.match(plain['background-image'], /\/cards\/back\.webp"\)$/);
    assert.match((await styleOf(page, '.seat[data-pid="1"] .backs i', ['background-image']))['background-image'], /\/cosmetics\/back\.red\.webp"\)$/);
  });
});

/** The page's effect modules, kept on the page so a later call runs in one task with its measuring. */
const effectModules = (page) =>
  page.evaluate(async () => {
    window.__fx = {
      ch: await import('/client/choreography.js'),
      notices: await import('/client/notices.js'),
      chat: await import('/client/screens/chat.js'),
      FX: await import('/fx.js'),
    };
  });

test('stacking order of the table layers', async () => {
  await onShared(async (page) => {
    const m = await drawTable(page, { width: 1280, height: 800 });
    await effectModules(page);
    // each layer made by the page's own code, read in the same task (before any timer can take it away)
    const layers = await page.evaluate((g) => {
      const { ch, notices, chat } = window.__fx;
      notices.turnBanner('Mali’s turn', false);
      notices.interrupted(g, [{ k: 'dmg', p: 0, n: 1 }]);
      ch.spotlight('fireball', 'Mali plays Fireball');
      const read = (sel) => {
        const el = document.querySelector(sel);
        if (!el) return null;
        const cs = getComputedStyle(el);
        return [cs.zIndex, cs.position, cs.pointerEvents];
      };
      const out = Object.fromEntries(['#fx', '#spot', '#turnbar', '#alert', '.overlay'].map((s) => [s, read(s)]));
      return out;
    }, m.game);
    assert.deepEqual(layers['#fx'], ['16', 'fixed', 'none']);
    assert.deepEqual(layers['#spot'], ['15', 'fixed', 'none']);
    assert.deepEqual(layers['#turnbar'], ['14', 'fixed', 'none']);
    assert.deepEqual(layers['#alert'], ['30', 'fixed', 'none']);
    // the window's picture: a fixed layer under the dots covering the window, the page's own
    // background a plain colour (a pictured one is redrawn slowly by a compositor without a GPU)
    const backdrop = await page.evaluate(() => {
      const pick = (cs) => [cs.position, cs.zIndex, /main_bg\.webp/.test(cs.backgroundImage), cs.width, cs.height];
      return {
        picture: pick(getComputedStyle(document.body, '::after')),
        dots: getComputedStyle(document.body, '::before').zIndex,
        page: [getComputedStyle(document.body).backgroundImage, getComputedStyle(document.documentElement).backgroundImage],
      };
    });
    assert.deepEqual(backdrop, { picture: ['fixed', '-2', true, '1280px', '800px'], dots: '-1', page: ['none', 'none'] });
    // the open log: a fixed panel at 15
    await show(page, m, { ui: { panel: 'log' } });
    await page.waitForSelector('.log.open');
    assert.deepEqual(await styleOf(page, '.log', ['z-index', 'position', 'width']), { 'z-index': '15', position: 'fixed', width: '330px' });
    // a window over the table
    await show(page, m, { ui: { zoom: 'fireball' } });
    await page.waitForSelector('.overlay .cardface.zoom');
    assert.deepEqual(await styleOf(page, '#app .overlay', ['z-index', 'position']), { 'z-index': '20', position: 'fixed' });
    // inspecting a card: the layers above the table hide, the open log comes above the window
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('inspecting')), true);
    await settle(page);
    const hidden = await page.evaluate(() => ['fx', 'spot', 'turnbar'].map((id) => [id, getComputedStyle(document.getElementById(id)).visibility]));
    assert.deepEqual(hidden, [['fx', 'hidden'], ['spot', 'hidden'], ['turnbar', 'hidden']]);
    await show(page, m, { ui: { panel: 'log', zoom: 'fireball' } });
    await page.waitForSelector('.overlay .cardface.zoom');
    assert.equal((await styleOf(page, '.log', ['z-index']))['z-index'], '21');
    // the finishing blow's dimmer
    await drawTable(page, { width: 1280, height: 800 });
    const dim = await page.evaluate(() => {
      __tarn.session.lastHit = { pid: 1 };
      window.__fx.ch.lastHitIn();
      const cs = getComputedStyle(document.documentElement, '::after');
      return { on: document.documentElement.classList.contains('last-hit'), 'z-index': cs.zIndex, position: cs.position, 'pointer-events': cs.pointerEvents };
    });
    assert.deepEqual(dim, { on: true, 'z-index': '15', position: 'fixed', 'pointer-events': 'none' });
    await page.evaluate(() => window.__fx.ch.lastHitOut());
    // inside the table: bubbles 5, labels 7, numbers 6, Void Shield 2, watermark -1, shout badge 2
    const v = structuredClone(m);
    v.game.players[2].void = true;
    await show(page, v, { bubbles: { 1: { until: Date.now() + 3_600_000, m: 0 } } });
    await page.waitForSelector('.seat[data-pid="2"] .void-cells');
    const inner = await page.evaluate(() => {
      window.__fx.ch.extraTag(4, 'lost');
      window.__fx.ch.effects([{ k: 'heal', p: 5, hp: 7 }], __tarn.msg.game);
      return ['.bubble', '.float.tag.hit', '.float.tag.num', '.void-cells', '.table-mark', '.taunt-badge'].map((s) => document.querySelector(s) && getComputedStyle(document.querySelector(s)).zIndex);
    });
    assert.deepEqual(inner, ['5', '7', '6', '2', '-1', '2']);
    // the edge chip: a phone with the opponents scrolled away
    await drawTable(page, { width: 390, height: 500 });
    // at full effects, so the chip's own animation runs at its length
    const chip = await page.evaluate(async () => {
      const core = await import('/client/core.js');
      const was = __tarn.fxLevel;
      __tarn.fxLevel = 'performance';
      core.applyFx();
      scrollTo(0, document.scrollingElement.scrollHeight);
      const seat = document.querySelector('.seat[data-pid="1"]');
      const el = window.__fx.chat.edgeChip(seat, 1, { m: 0 });
      const cs = el && getComputedStyle(el);
      const out = el && [cs.zIndex, cs.position, cs.pointerEvents, cs.animationName, cs.animationDuration];
      el?.remove();
      scrollTo(0, 0);
      __tarn.fxLevel = was;
      core.applyFx();
      return out;
    });
    // it pops in as it comes
    assert.deepEqual(chip, ['17', 'fixed', 'none', 'pop', '0.25s']);
  });
});

test('the log on a narrow table: a hidden panel at 22 that shows when opened', async () => {
  await onShared(async (page) => {
    const m = await drawTable(page, { width: 980, height: 800 });
    assert.deepEqual(await styleOf(page, '.log', ['z-index', 'position', 'visibility']), { 'z-index': '22', position: 'fixed', visibility: 'hidden' });
    await show(page, m, { ui: { panel: 'log' } });
    await page.waitForSelector('.log.open');
    await settle(page);
    await frames(page);
    assert.equal((await styleOf(page, '.log', ['visibility'])).visibility, 'visible');
  });
});

// Every keyframe the sheet names, with the offsets that shape it.
const KEYFRAMES = {
  fade: ['0%'], rise: ['0%'], pop: ['0%'], 'chip-pop': ['0%'], 'dd-in': ['0%'], 'mode-in': ['0%'], 'note-in': ['0%'],
  'rejoin-in': ['0%'], 'tut-in': ['0%'], 'upd-in': ['0%'], 'upd-swap': ['0%'], 'results-pop': ['0%', '60%'],
  'row-in': ['0%', '70%', '100%'], 'doodle-wiggle': ['0%', '30%', '55%', '80%', '100%'], 'tut-deal': ['0%'],
  'varorad-in': ['0%', '60%'], 'bubble-in': ['0%'], 'lesson-in': ['0%'], 'award-pop': ['0%', '45%', '100%'],
  'award-star': ['0%', '60%', '100%'], 'taunt-in': ['0%', '60%', '100%'],
  'spot-pop': ['0%', '60%', '100%'], 'spot-pop-lite': ['0%', '100%'], 'alert-edge': ['0%', '100%'],
  'alert-pill': ['0%', '8%, 85%', '100%'], flip: ['0%', '100%'], 'turn-over': ['0%', '45%', '100%'],
  'hit-squash': ['12%, 36%', '52%', '70%'], 'hit-squash-still': ['12%, 36%', '52%', '70%'], 'hit-ring': ['0%', '12%, 36%', '100%'],
  float: ['0%', '100%'], 'num-pop': ['0%', '14%', '28%', '62%', '100%'], 'num-fade': ['0%, 60%', '100%'],
  gain: ['0%, 40%'], 'gain-glow': ['0%, 40%'], 'bonus-shine': ['0%', '100%'],
  beckon: ['50%'], reveal: ['50%'], 'day-pulse': ['50%'], 'tut-glow': ['50%'], 'tut-star': ['50%'],
  'void-flicker': ['0%, 80%, 100%', '89%'], 'taunt-pulse': ['0%', '100%'], spin: ['100%'], 'star-saving': ['100%'],
  'upd-slide': ['100%'], 'upd-breathe': ['50%'], 'doodle-bob': ['50%'], 'nf-float': ['0%, 100%', '50%'],
  'invite-time': ['100%'], 'buy-drain': ['0%', '100%'], 'btn-tear': ['0%', '50%, 100%'],
};
test('keyframes: every named animation exists once, with its offsets', async () => {
  await onShared(async (page) => {
    const found = await page.evaluate(() => {
      const out = {};
      const sheet = [...document.styleSheets].find((s) => s.href?.endsWith('/style.css'));
      for (const r of sheet.cssRules) {
        if (r instanceof CSSKeyframesRule) {
          if (out[r.name]) out[r.name].dup = true;
          out[r.name] = {
            keys: [...r.cssRules].map((k) => k.keyText),
            last: Object.fromEntries([...r.cssRules].map((k) => [k.keyText, k.style.cssText])),
          };
        }
      }
      return out;
    });
    assert.deepEqual(Object.keys(found).sort(), Object.keys(KEYFRAMES).sort());
    for (const [name, keys] of Object.entries(KEYFRAMES)) {
      assert.ok(!found[name].dup, `${name} declared twice`);
      assert.deepEqual(found[name].keys, keys, name);
    }
    assert.match(found['alert-pill'].last['100%'], /opacity: 0/);
    assert.match(found['void-flicker'].last['89%'], /opacity: 0\.9/);
    assert.match(found['void-flicker'].last['0%, 80%, 100%'], /opacity: 0\.07/);
    assert.match(found['num-pop'].last['100%'], /translate\(-16px, -48px\) scale\(0\.9\)/);
    assert.match(found['btn-tear'].last['50%, 100%'], /tear_step2/);
  });
});

/** Sets the page's effects level as Settings does. */
const level = (page, fxLevel) =>
  page.evaluate(async (fxLevel) => {
    __tarn.fxLevel = fxLevel;
    (await import('/client/core.js')).applyFx();
  }, fxLevel);

/** Animation name and duration of `sel` (and a pseudo-element), read in the task that made it. */
const RUN_READ = `(sel, pseudo) => {
  const el = document.querySelector(sel);
  if (!el) return null;
  const cs = getComputedStyle(el, pseudo || null);
  return [cs.animationName, cs.animationDuration];
}`;

test('animations run on their elements; no-shake and potato swap them', async () => {
  await onShared(async (page) => {
    await drawTable(page, { width: 1280, height: 800 });
    await effectModules(page);
    await level(page, 'performance');
    await page.evaluate(() => (__tarn.shakeOn = true));
    await level(page, 'performance');
    // runs `setup`, then reads the animation of `sel` the moment it is there: pieces an effect
    // adds a little later are read as they come, which a busy machine can put off
    const run = (setup, sel, pseudo = null) =>
      page.evaluate(`new Promise((resolve) => {
        const read = ${RUN_READ};
        const found = () => document.querySelector(${JSON.stringify(sel)}) !== null;
        const done = () => {
          watch.disconnect();
          clearTimeout(guard);
          resolve(read(${JSON.stringify(sel)}, ${JSON.stringify(pseudo)}));
        };
        const watch = new MutationObserver(() => found() && done());
        const guard = setTimeout(done, 60000); // only a guard: a piece that never comes reads as null
        watch.observe(document.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
        ${setup};
        if (found()) done();
      })`);
    const got = {};
    // a window's first drawing, and its redraw while on screen
    const s = busyTable({ hand: ['fireball', 'snipe'] });
    s.turn = 0;
    const mine = room(s, 0, { seats: SEATS });
    const id = mine.game.players[0].hand[0].id;
    await show(page, mine, { ui: { sel: id } });
    await page.waitForSelector('#app .overlay .sheet');
    got.overlay = await run('', '#app .overlay');
    got.sheet = await run('', '#app .overlay .sheet');
    got.badge = await run('', '.turn-badge');
    await show(page, mine, { ui: { sel: id } });
    got.settled = [await page.evaluate(() => document.querySelector('#app .overlay').classList.contains('settled')), ...(await run('', '#app .overlay .sheet'))];
    // aiming: the seats that can be aimed at beckon
    await show(page, mine, { ui: { sel: id, mode: 'target' } });
    await page.waitForSelector('.seat.targetable');
    got.beckon = await run('', '.seat.targetable', '::after');
    await drawTable(page, { width: 1280, height: 800 });
    await effectModules(page);
    await level(page, 'performance');
    got.taunt = await run('', '.seat.is-taunt', '::before');
    got.bubble = await run('', '.bubble.settled');
    got.hit = await run(`__fx.ch.effects([{ k: 'dmg', p: 1, n: 2 }], __tarn.msg.game)`, '.seat[data-pid="1"].hit');
    // a number lives about a second: one of its own, so a slow step between the reads cannot miss it
    got.num = await run(`__fx.ch.effects([{ k: 'dmg', p: 1, n: 2 }], __tarn.msg.game)`, '.seat[data-pid="1"] .float.tag.num.hit');
    got.tag = await run(`__fx.ch.extraTag(2, 'lost')`, '.seat[data-pid="2"] .float.tag.hit:not(.num)');
    got.flip = await run(`__fx.ch.effects([{ k: 'event', event: 'coldwave' }], __tarn.msg.game)`, '.pile.event.flip .card-img');
    got.turnOver = await run(`__tarn.session.deckTop = 'fireball'; __fx.ch.effects([], __tarn.msg.game)`, '.pile[data-fx="deck"].turn-over .card-img');
    got.spot = await run(`__fx.ch.spotlight('fireball', 'Fireball')`, '#spot.show figure');
    got.pill = await run(`__fx.notices.interrupted(__tarn.msg.game, [{ k: 'dmg', p: 0, n: 1 }])`, '#alert .alert-pill');
    got.edge = await run(`__fx.notices.interrupted(__tarn.msg.game, [{ k: 'dmg', p: 0, n: 1 }])`, '#alert', '::before');
    got.newBubble = await run(`__tarn.session.bubbles[4] = { until: Date.now() + 3600000, m: 0 }; __fx.chat.showBubble(4)`, '.seat[data-pid="4"] .bubble:not(.settled)');
    // pace 2: the squash runs in half the time
    got.fast = await run(`__fx.FX.settings.pace = 2; __fx.ch.effects([{ k: 'dmg', p: 5, n: 1 }], __tarn.msg.game); __fx.FX.settings.pace = 1`, '.seat[data-pid="5"].hit');
    // without shake the squash holds still; potato pops the spotlight lightly
    await page.evaluate(() => (__tarn.shakeOn = false));
    await level(page, 'performance');
    got.still = await run(`__fx.ch.effects([{ k: 'dmg', p: 3, n: 1 }], __tarn.msg.game)`, '.seat[data-pid="3"].hit');
    await level(page, 'potato');
    // the fireball's spotlight may still hold the queue on a busy machine: Heal's is read the moment
    // it shows (a watcher on the page's changes, which a frame-by-frame look can miss when frames are slow)
    got.lite = await page.evaluate(`new Promise((resolve) => {
      const read = ${RUN_READ};
      const look = () => {
        if (!document.querySelector('#spot.show figure img[src$="/heal.webp"]')) return;
        watch.disconnect();
        resolve(read('#spot.show figure', null));
      };
      const watch = new MutationObserver(look);
      watch.observe(document.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
      void __fx.ch.spotlight('heal', 'Heal');
      look();
    })`);
    await page.evaluate(() => (__tarn.shakeOn = true));
    await level(page, 'off');
    assert.deepEqual(got, {
      overlay: ['fade', '0.18s'],
      sheet: ['rise', '0.22s'],
      badge: ['pop', '0.3s'],
      settled: [true, 'none', '0s'],
      beckon: ['beckon', '1.2s'],
      taunt: ['taunt-pulse', '0.9s'],
      bubble: ['none', '0s'],
      hit: ['hit-squash', '0.46s'],
      num: ['num-pop', '1.05s'],
      tag: ['float', '1.2s'],
      flip: ['flip', '0.7s'],
      turnOver: ['turn-over', '0.85s'],
      spot: ['spot-pop', '0.32s'],
      pill: ['alert-pill', '2.6s'],
      edge: ['alert-edge', '1.1s'],
      newBubble: ['pop', '0.25s'],
      fast: ['hit-squash', '0.23s'],
      still: ['hit-squash-still', '0.46s'],
      lite: ['spot-pop-lite', '0.32s'],
    });
  });
});

test('reduced motion: hit seats hold still, numbers fade in place', async () => {
  await onShared(async (page) => {
    await drawTable(page, { width: 1280, height: 800 }, { reducedMotion: 'reduce' });
    await effectModules(page);
    await level(page, 'performance');
    const got = await page.evaluate(() => {
      __fx.ch.effects([{ k: 'dmg', p: 1, n: 2 }], __tarn.msg.game);
      return [
        getComputedStyle(document.querySelector('.seat[data-pid="1"].hit')).animationName,
        getComputedStyle(document.querySelector('.seat[data-pid="1"] .float.tag.num')).animationName,
      ];
    });
    await level(page, 'off');
    assert.deepEqual(got, ['none', 'num-fade']);
  });
});

test('calm: everything jumps to its end, and the alert, its pill and the labels stay visible', async () => {
  await onShared(async (page) => {
    // the test pages' level: effects off, the page is calm
    const m = await drawTable(page, { width: 1280, height: 800 });
    await effectModules(page);
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('calm')), true);
    const v = structuredClone(m);
    v.game.players[2].void = true;
    v.game.turn = 0;
    const id = v.game.players[0].hand[0].id;
    await show(page, v, { ui: { sel: id } });
    await page.waitForSelector('#app .overlay .sheet');
    const got = await page.evaluate(() => {
      __fx.ch.extraTag(2, 'lost');
      __fx.ch.effects([{ k: 'dmg', p: 1, n: 2 }], __tarn.msg.game);
      __fx.notices.interrupted(__tarn.msg.game, [{ k: 'dmg', p: 0, n: 1 }]);
      const cs = (sel, pseudo = null) => getComputedStyle(document.querySelector(sel), pseudo);
      const sheet = cs('#app .overlay .sheet');
      const pill = document.querySelector('.alert-pill').getBoundingClientRect();
      const anim = (sel, pseudo) => ({ 'animation-name': cs(sel, pseudo).animationName, opacity: cs(sel, pseudo).opacity });
      return {
        sheet: { 'animation-duration': sheet.animationDuration, 'animation-iteration-count': sheet.animationIterationCount, 'transition-duration': sheet.transitionDuration },
        edge: anim('#alert', '::before'),
        pill: anim('.alert-pill'),
        tag: anim('.float.tag.hit:not(.num)'),
        num: anim('.float.tag.num'),
        pillBox: [pill.width > 0, pill.top],
        taunt: cs('.seat.is-taunt', '::before').boxShadow,
        cell: anim('.void-cells .cell'),
      };
    });
    assert.deepEqual(got.sheet, { 'animation-duration': '1e-05s', 'animation-iteration-count': '1', 'transition-duration': '1e-05s' });
    // the fault: these ended on their invisible last frame at once
    for (const k of ['edge', 'pill', 'tag', 'num']) assert.deepEqual(got[k], { 'animation-name': 'none', opacity: '1' }, k);
    assert.deepEqual(got.pillBox, [true, 72]);
    assert.equal(got.taunt, 'rgba(226, 86, 74, 0.6) 0px 0px 0px 3px');
    assert.deepEqual(got.cell, { 'animation-name': 'none', opacity: '0.3' });
    // at the full level the same elements animate
    await level(page, 'performance');
    const live = await page.evaluate(() => {
      __fx.ch.extraTag(2, 'lost');
      __fx.notices.interrupted(__tarn.msg.game, [{ k: 'dmg', p: 0, n: 1 }]);
      return [getComputedStyle(document.querySelector('.alert-pill')).animationName, getComputedStyle(document.querySelector('.float.tag.hit:not(.num)')).animationName];
    });
    await level(page, 'off');
    assert.deepEqual(live, ['alert-pill', 'float']);
  });
});

test('state classes: alerted rings your seat', async () => {
  await onShared(async (page) => {
    await drawTable(page, { width: 1280, height: 800 });
    await effectModules(page);
    const ring = await page.evaluate(() => {
      __fx.notices.interrupted(__tarn.msg.game, [{ k: 'dmg', p: 0, n: 1 }]);
      const seat = document.querySelector('.seat.me');
      void getComputedStyle(seat).boxShadow; // the ring's transition starts here; end it
      for (const a of seat.getAnimations()) a.finish();
      return [document.documentElement.classList.contains('alerted'), getComputedStyle(seat).boxShadow];
    });
    assert.deepEqual(ring, [true, 'rgb(232, 80, 60) 0px 0px 0px 3px, rgba(232, 80, 60, 0.7) 0px 0px 24px 0px']);
  });
});

/** The drawn-button look of `sel`: its picture, edges and colours, its tear. */
const buttonLook = (page, sel) =>
  page.evaluate((sel) => {
    const el = document.querySelector(sel);
    if (!el) return null;
    // where the press comes to rest: its transitions ended
    for (const a of el.getAnimations({ subtree: true })) if (a.effect?.getComputedTiming().endTime !== Infinity) a.finish();
    const b = getComputedStyle(el, '::before');
    const cs = getComputedStyle(el);
    const tear = getComputedStyle(el, '::after');
    return {
      picture: b.borderImageSource.match(/\/ui\/([\w.]+)"\)$/)?.[1] ?? b.borderImageSource,
      slice: b.borderImageSlice,
      ring: b.boxShadow,
      z: b.zIndex,
      color: cs.color,
      transform: cs.transform,
      opacity: cs.opacity,
      background: cs.backgroundImage,
      isolation: cs.isolation,
      // at rest the layer is the hit area alone, with no picture
      tear: tear.content === 'none' || tear.backgroundImage === 'none' ? 'none' : [tear.backgroundImage.match(/tear_step/) ? 'tear' : tear.backgroundImage, tear.backgroundSize, tear.backgroundPosition],
    };
  }, sel);

/** Presses `sel` as a pointer does (the press mark shows while held), reads its look, and lets go without a click. */
async function pressed(page, sel) {
  assert.equal(await page.$eval(sel, (b) => b.disabled), false, `${sel} can be pressed`);
  const box = await page.locator(sel).first().boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.waitForSelector(sel + '.pressing', { state: 'attached' });
  const look = await buttonLook(page, sel + '.pressing');
  await page.evaluate(() => dispatchEvent(new PointerEvent('pointercancel')));
  await page.mouse.move(0, 0);
  await page.mouse.up();
  return look;
}

/**
 * Puts a pointer down on the disabled `sel` as a player would, reads its look
 * once the page has handled that press, and lets go.
 */
async function pressedDisabled(page, sel) {
  assert.equal(await page.$eval(sel, (b) => b.disabled), true, `${sel} is disabled`);
  const box = await page.locator(sel).first().boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  // listened for after the page's own press handler, so it has run by then
  await page.evaluate(() => {
    window.__downOn = null;
    addEventListener('pointerdown', (e) => (window.__downOn = e.target), { capture: true, once: true });
  });
  await page.mouse.down();
  await page.waitForFunction((sel) => window.__downOn?.closest?.(sel) != null, sel);
  const look = await buttonLook(page, sel);
  await page.mouse.move(0, 0);
  await page.mouse.up();
  return look;
}

const BLUE = 'rgb(249, 249, 249)';
const NAVY = 'rgb(24, 34, 63)';
const WHITE = 'rgb(255, 255, 255)';
const GREY = 'rgb(86, 92, 112)';
const DOWN3 = 'matrix(1, 0, 0, 1, 0, 3)';
const DOWN2 = 'matrix(1, 0, 0, 1, 0, 2)';

test('drawn buttons: 9-slice picture, colour by state, tear while pressed', async () => {
  await onShared(async (page) => {
    // my turn, drawn already: End turn is a plain button, the armed Leave a red one
    await at(page, { width: 1280, height: 800 });
    const s = busyTable({ hand: ['fireball', 'heal'] });
    s.turn = 0;
    s.acted = 'draw';
    const m = room(s, 0, { seats: SEATS });
    m.game.players[0].field = { ...m.game.players[0].field, turns: 2, canDiscard: true };
    await show(page, m, { leaveArmed: true });
    await page.waitForSelector('.actions [data-act="end"]:not(:disabled)');
    await settle(page);
    const rows = [];
    const PRESS = { rest: buttonLook, pressed, disabled: pressedDisabled };
    const look = async (label, sel, picture, color, transform, press = 'rest') => rows.push([label, await PRESS[press](page, sel), picture, color, transform]);
    await look('btn', '.actions [data-act="end"]', 'button_blue.webp', BLUE, 'none');
    await look('primary disabled', '.actions [data-act="draw"]', 'button_grey.webp', GREY, 'none');
    // a pointer put down on it leaves it as it rests: no sinking, no tear
    await look('primary disabled pressed', '.actions [data-act="draw"]', 'button_grey.webp', GREY, 'none', 'disabled');
    await look('leave armed', '.top .icon.leave.armed', 'button_red.webp', WHITE, 'none');
    await look('btn pressing', '.actions [data-act="end"]', 'button_blue_down.webp', BLUE, DOWN3, 'pressed');
    await look('ghost pressing', '.my-field [data-act="discardField"]', 'button_blue_down.webp', BLUE, DOWN2, 'pressed');
    await look('leave armed pressing', '.top .icon.leave.armed', 'button_red_down.webp', WHITE, DOWN3, 'pressed');
    // not drawn yet: Draw is the yellow one
    const fresh = structuredClone(m);
    fresh.game.acted = null;
    fresh.game.players[0].hand = fresh.game.players[0].hand.slice(0, 1);
    await show(page, fresh);
    await page.waitForSelector('.actions [data-act="draw"]:not(:disabled)');
    await settle(page);
    await look('primary', '.actions [data-act="draw"]', 'button_yellow.webp', NAVY, 'none');
    await look('primary pressing', '.actions [data-act="draw"]', 'button_yellow_down.webp', NAVY, DOWN3, 'pressed');
    // a guest in a room lobby sees the table's size but cannot change it: grey chips,
    // drawn by the rule every size chooser shares
    await at(page, { width: 1280, height: 800 });
    const lobby = room(position({ n: 2 }), 1, { host: false, seats: [{ name: 'Host', online: true }, { name: 'You', online: true }, null] });
    lobby.game = null;
    lobby.size = 3;
    lobby.seats = lobby.table = [{ name: 'Host', online: true }, { name: 'You', online: true }, null];
    await show(page, lobby);
    await page.waitForSelector('.size-chips button[data-n="2"]:disabled');
    await settle(page);
    await look('size chip disabled', '.size-chips button[data-n="2"]', 'button_grey.webp', GREY, 'none');
    await look('size chip disabled pressed', '.size-chips button[data-n="2"]', 'button_grey.webp', GREY, 'none', 'disabled');
    // the title's links are drawn ghost buttons: they sink 2px
    await at(page, { width: 1280, height: 800 });
    await page.waitForSelector('.title-links button.ghost[data-act="tutorial"]');
    await look('title link pressing', '.title-links button.ghost[data-act="tutorial"]', 'button_blue_down.webp', BLUE, DOWN2, 'pressed');
    for (const [label, got, picture, color, transform] of rows) {
      assert.ok(got, `${label}: not drawn`);
      assert.equal(got.picture, picture, label);
      assert.equal(got.slice, '16 fill', label);
      assert.equal(got.ring, 'rgb(16, 23, 47) 0px 0px 0px 3px', label);
      assert.equal(got.z, '-1', label);
      assert.deepEqual([got.color, got.transform, got.opacity, got.background, got.isolation], [color, transform, '1', 'none', 'isolate'], label);
      if (transform === 'none') assert.equal(got.tear, 'none', label);
      else assert.deepEqual(got.tear, ['tear', 'auto 100%', label.startsWith('leave') ? '50% 50%' : '72% 50%'], label);
    }
  });
});

test('drawn outline keeps its thickness from a 40px icon to the Play button; settings rows are never drawn', async () => {
  await onShared(async (page) => {
    await drawTable(page, { width: 1280, height: 800 });
    const icon = await page.evaluate(() => {
      const r = document.querySelector('.top [data-act="chat"]').getBoundingClientRect();
      return [r.width, r.height];
    });
    const a = await styleOf(page, '.top [data-act="chat"]', ['box-shadow', 'border-image-width'], '::before');
    await at(page, { width: 1280, height: 800 });
    await page.waitForSelector('.title .title-play');
    const sizes = await page.evaluate(() => {
      const icon = document.querySelector('.title .title-play').getBoundingClientRect();
      return { icon: [icon.width, icon.height], play: document.querySelector('.title-play').getBoundingClientRect().width };
    });
    assert.deepEqual({ ...sizes, icon }, { icon: [40, 40], play: 340 });
    const b = await styleOf(page, '.title-play', ['box-shadow', 'border-image-width'], '::before');
    assert.equal(a['box-shadow'], b['box-shadow']);
    assert.deepEqual([a['border-image-width'], b['border-image-width']], ['6px', '9px']);
    await page.evaluate(async () => (await import('/client/account/settings.js')).ACTS.settings());
    await page.waitForSelector('#settings .set-link');
    await settle(page);
    for (const pseudo of ['::before', '::after']) {
      assert.equal((await styleOf(page, '#settings .set-link', ['content'], pseudo)).content, 'none');
    }
    assert.equal((await pressed(page, '#settings .set-link')).tear, 'none');
    await page.evaluate(async () => (await import('/client/account/settings.js')).ACTS.settingsClose());
    // a small button: the discard button under my field
    await drawTable(page, { width: 1280, height: 800 });
    assert.deepEqual(await styleOf(page, '.my-field .btn.small', ['min-height', 'padding-left', 'font-size']), { 'min-height': '34px', 'padding-left': '14px', 'font-size': '14px' });
  });
});

test('form controls: switches and the dropdown list', async () => {
  await onShared(async (page) => {
    await at(page, { width: 1280, height: 800 });
    await level(page, 'performance');
    await page.evaluate(() => (__tarn.shakeOn = true));
    await page.evaluate(async () => (await import('/client/account/settings.js')).ACTS.settings());
    await page.waitForSelector('#settings .set-switch.on');
    await settle(page);
    const sw = await page.evaluate(() => {
      const s = document.querySelector('#settings .set-switch.on');
      return [s.getBoundingClientRect().width, s.getBoundingClientRect().height, getComputedStyle(s).backgroundColor, getComputedStyle(s.querySelector('i')).transform];
    });
    assert.deepEqual(sw, [50, 28, 'rgb(239, 233, 153)', 'matrix(1, 0, 0, 1, 22, 0)']);
    await page.evaluate(async () => (await import('/client/account/settings.js')).ACTS.settingsClose());
    await level(page, 'off');
    // the lobby's bot chooser, opened
    await at(page, { width: 1280, height: 800 });
    const lobby = room(position({ n: 2 }), 0, { seats: [{ name: 'You', bot: null, online: true }, null] });
    lobby.game = null;
    lobby.size = 3;
    lobby.seats = [{ name: 'You', online: true }, null, null];
    lobby.table = lobby.seats;
    await show(page, lobby);
    await page.waitForSelector('.dd .dd-btn');
    await page.click('.dd .dd-btn');
    await page.waitForSelector('.dd.open .dd-list');
    await settle(page);
    assert.deepEqual(await styleOf(page, '.dd.open .dd-list', ['z-index', 'max-height', 'animation-name', 'margin-top', 'top']), {
      'z-index': '30', 'max-height': '240px', 'animation-name': 'dd-in', 'margin-top': '0px', top: '50px',
    });
    const open = await buttonLook(page, '.dd.open .dd-btn');
    assert.deepEqual([open.picture, open.color], ['button_yellow.webp', NAVY]);
    const chip = await buttonLook(page, '.size-chips button.on');
    assert.deepEqual(chip && [chip.picture, chip.color], ['button_yellow.webp', NAVY]);
  });
});

test('the tutorial: tut-wait switches buttons off, tut-on makes room for the strip and hides the narrow log', async () => {
  await onShared(async (page) => {
    await at(page, { width: 1280, height: 800 });
    await page.click('[data-act="tutorial"]');
    await page.waitForSelector('#tut .tut-invite');
    await page.click('#tut [data-act="tutStart"]');
    await page.waitForSelector('#tut .tut-guide');
    await page.waitForFunction(() => document.documentElement.classList.contains('tut-wait') && document.querySelector('#app .table .actions .btn'));
    await settle(page);
    const off = await styleOf(page, '.actions .btn', ['opacity', 'pointer-events', 'background-color']);
    assert.deepEqual(off, { opacity: '0.5', 'pointer-events': 'none', 'background-color': 'rgba(0, 0, 0, 0)' });
    assert.equal((await styleOf(page, '.actions .btn', ['content'], '::before')).content, 'none');
    const room = await page.evaluate(() => {
      const h = parseFloat(document.documentElement.style.getPropertyValue('--tut-h'));
      const cs = getComputedStyle(document.querySelector('#app .table'));
      return { h, height: parseFloat(cs.height), top: parseFloat(cs.marginTop) };
    });
    assert.ok(room.h > 0, JSON.stringify(room));
    assert.deepEqual([room.height, room.top], [800 - room.h, room.h]);
    await page.setViewportSize({ width: 980, height: 800 });
    await frames(page);
    assert.equal((await styleOf(page, '.log', ['display'])).display, 'none');
    // out of the lesson, as the other tests expect the page
    await page.evaluate(async () => {
      (await import('/client/input.js')).leave();
      __tarn.tutIntro = false;
      (await import('/client/screens/tutorial.js')).renderTut();
    });
  });
});
