// A Thai player never sees a card's printed English texts: every card the page
// draws is a live face in the player's language or, where it is small or
// passing, the card's text-free art. Read are the pictures the page has drawn:
// image sources, inline backgrounds and the card-back custom property.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { room, show } from './drawn-room.js';
import { table as position, field, inHand, play } from '../engine/helper.js';
import { pageSuite, until, signIn } from './harness.js';
import { playToResults } from './e2e-play.js';
import { HAND_MAX } from '../../public/game/engine.js';

const standIn = pageSuite();

const THAI = { 'tw.lang': 'th' };
const SIZES = [
  { width: 1280, height: 800 },
  { width: 390, height: 844 },
];

/**
 * Runs in the page: every card picture under `root` (selector) as
 * `{where, url}`, and `printed`: those that are a card's printed face
 * (`cards/<key>.webp` or `cards/big/<key>.webp`, the back and the logo aside).
 */
function picturesIn(sel = 'body') {
  const PRINTED = /(?:^|\/)cards\/(?:big\/)?(?!back\.|logo\.)[a-z]+\.webp/;
  const out = [];
  for (const root of document.querySelectorAll(sel)) {
    for (const el of [root, ...root.querySelectorAll('*')]) {
      const refs = [el.getAttribute('src'), el.style.backgroundImage, el.style.getPropertyValue('--card-back'), getComputedStyle(el).backgroundImage];
      for (const r of refs) {
        const m = /cards\/[a-z/]+\.webp/.exec(r ?? '');
        if (m) out.push({ where: `${el.tagName.toLowerCase()}.${String(el.className).split(' ').join('.')}`, url: m[0] });
      }
    }
  }
  return { all: out, printed: out.filter((p) => PRINTED.test(p.url)) };
}

/** Runs in the page: each element of `sel` as a card: live face with its name, or the art it draws. */
function cardsIn(sel) {
  return [...document.querySelectorAll(sel)].map((el) => {
    const face = el.classList.contains('cardface') ? el : el.querySelector('.cardface');
    const img = el.tagName === 'IMG' ? el : null;
    const bg = /cards\/[a-z/]+\.webp/.exec(el.style.backgroundImage || el.style.getPropertyValue('--card-back'))?.[0] ?? null;
    return {
      face: face != null,
      name: face?.querySelector('.cf-name')?.textContent ?? null,
      art: face?.querySelector(':scope > img')?.getAttribute('src') ?? img?.getAttribute('src') ?? bg,
    };
  });
}

const isThai = (s) => /[\u0E00-\u0E7F]/.test(s ?? '');
const isArt = (u) => /^\/?cards\/art\/[a-z]+\.webp$/.test(u ?? '');

/** Asserts every card of `sel` is a live face with a Thai name over its text-free art. */
async function liveThai(page, sel, what) {
  const got = await page.evaluate(cardsIn, sel);
  assert.ok(got.length > 0, `${what}: cards drawn`);
  for (const c of got) {
    assert.ok(c.face, `${what}: a live face ${JSON.stringify(c)}`);
    assert.ok(isThai(c.name), `${what}: a Thai name ${JSON.stringify(c)}`);
    assert.ok(isArt(c.art), `${what}: over the text-free art ${JSON.stringify(c)}`);
  }
  return got;
}

/** Asserts every card of `sel` draws the text-free art. */
async function artOnly(page, sel, what) {
  const got = await page.evaluate(cardsIn, sel);
  assert.ok(got.length > 0, `${what}: cards drawn`);
  for (const c of got) assert.ok(isArt(c.art), `${what}: the text-free art ${JSON.stringify(c)}`);
  return got;
}

const noPrinted = async (page, what, sel = 'body') => assert.deepEqual((await page.evaluate(picturesIn, sel)).printed, [], `${what}: no printed card`);

test('the table in Thai: hand, next draw, discard, event and own field are live faces filling their places; opponents\' open cards the art', async () => {
  for (const size of SIZES) {
    const { page, context, errors } = await standIn.open({ storage: THAI });
    await page.setViewportSize(size);
    const s = position({ n: 3, hands: { 0: ['fireball', 'heal', 'steal'], 1: ['iceblast'] } });
    field(s, 0, 'barrier');
    s.discard.push(s.deck.splice(s.deck.findIndex((id) => s.cards[id] === 'meteor'), 1)[0]);
    const m = room(s);
    Object.assign(m.game, { event: 'revelation', deckTop: 'snipe' });
    m.game.players[1].field = { key: 'mirror', open: true };
    // the tutorial's open-handed bot
    m.game.shown = { 2: { hand: ['chrono', 'shout'], field: 'coldsnap' } };
    await show(page, m);
    await page.waitForSelector('.table .hand .hand-card');
    const hand = await liveThai(page, '.hand .hand-card', `${size.width}: hand`);
    assert.equal(hand.length, 3);
    await liveThai(page, '[data-fx="deck"] .card-btn', `${size.width}: next draw`);
    await liveThai(page, '[data-fx="discard"] .card-btn', `${size.width}: discard pile`);
    await liveThai(page, '[data-fx="event"] .card-btn', `${size.width}: event`);
    await liveThai(page, '.card-btn.mini', `${size.width}: own field`);
    await artOnly(page, '.seat[data-pid="1"] .field-back.open', `${size.width}: an opponent's open field`);
    await artOnly(page, '.zones.open .backs i, .zones.open .field-back.open', `${size.width}: an open hand`);
    await noPrinted(page, `${size.width}: table`);
    // each face fills its button's box, as the picture did
    const fit = await page.evaluate(() =>
      [...document.querySelectorAll('.hand-card, .pile > .card-btn, .card-btn.mini')].map((b) => {
        // layout boxes: the fan's tilt leaves them alone
        const f = b.querySelector('.cardface');
        return { w: Math.abs(b.offsetWidth - f.offsetWidth), h: Math.abs(b.offsetHeight - f.offsetHeight), ratio: f.offsetWidth / f.offsetHeight };
      }),
    );
    for (const f of fit) {
      assert.ok(f.w < 1 && f.h < 1, `${size.width}: face fills its button ${JSON.stringify(f)}`);
      assert.ok(Math.abs(f.ratio - 1392 / 2032) < 0.01, `${size.width}: card shape ${JSON.stringify(f)}`);
    }

    // the discard pile opened by a tap, and a hand card's sheet
    await page.click('[data-fx="discard"] .card-btn');
    await liveThai(page, '.sheet.wide .grid .card-btn', `${size.width}: discard panel`);
    await noPrinted(page, `${size.width}: discard panel`);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.sheet.wide', { state: 'detached' });
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test('the table\'s dialogs in Thai: an answer prompt, the shed picker and the Steal picker', async () => {
  const { page, errors } = await standIn.open({ storage: THAI });
  // a Fireball at a seat holding Magic mirror: the prompt shows both cards
  let s = position({ n: 2, hands: { 0: ['fireball'] }, fields: { 1: 'mirror' } });
  assert.equal(play(s, 0, 'fireball', { to: 1 }), null);
  await show(page, room(s, 1));
  await page.waitForSelector('.sheet.prompt');
  await liveThai(page, '.sheet.prompt figure', 'prompt');
  await noPrinted(page, 'prompt');

  // a hand over the limit sheds one
  const keys = ['fireball', 'heal', 'iceblast', 'meteor', 'barrier', 'snipe', 'chrono'].slice(0, HAND_MAX + 1);
  s = position({ n: 2, hands: { 0: keys } });
  s.pending = { p: 0, o: { op: 'shed' }, shed: true };
  await show(page, room(s));
  await page.waitForSelector('.shed [data-act="shed"]');
  await liveThai(page, '.shed [data-act="shed"]', 'shed picker');
  await noPrinted(page, 'shed picker');

  // Steal from a seat whose field card lies open: the picker shows its art
  s = position({ n: 2, hands: { 0: ['steal'], 1: ['fireball'] }, fields: { 1: 'barrier' } });
  const m = room(s);
  m.game.players[1].field = { key: 'barrier', open: true };
  await show(page, m, {}, { socket: true });
  await page.click(`.hand-card[data-id="${inHand(s, 0, 'steal')}"]`);
  await page.click('[data-act="play"]');
  await page.click('.seat[data-pid="1"]');
  await page.waitForSelector('.steal-card');
  await artOnly(page, '.steal-card.on-field', 'steal picker');
  await noPrinted(page, 'steal picker');
  assert.deepEqual(errors, []);
});

test('a bots game in Thai with effects on: the spotlight shows live faces, the flying cards the art, never a printed card', async () => {
  await standIn.ctl('config', { botMs: 60, answerMs: 1500, snipeMs: 800, startHp: 3 });
  const { page, errors } = await standIn.open({ storage: { ...THAI, 'tw.fxLevel': 'performance' } });
  // every card picture the page puts up, however briefly, as it puts it up
  await page.evaluate(() => {
    window.__printed = [];
    window.__spots = [];
    window.__fxArt = 0;
    const PRINTED = /cards\/(?:big\/)?(?!back\.|logo\.)[a-z]+\.webp/;
    const look = (el) => {
      for (const e of [el, ...el.querySelectorAll('*')]) {
        const refs = [e.getAttribute('src'), e.style.backgroundImage, e.style.getPropertyValue('--card-back')];
        for (const r of refs) if (r && PRINTED.test(r)) window.__printed.push(`${e.tagName}.${e.className}: ${r}`);
        if (e.closest('#fx') && /cards\/art\//.test(e.style.backgroundImage)) window.__fxArt++;
      }
      if (el.closest('#spot')) {
        for (const f of el.querySelectorAll('.cardface')) window.__spots.push({ name: f.querySelector('.cf-name')?.textContent, art: f.querySelector(':scope > img')?.getAttribute('src') });
      }
    };
    new MutationObserver((records) => {
      for (const r of records) {
        if (r.type === 'attributes') look(r.target);
        else for (const n of r.addedNodes) if (n.nodeType === 1) look(n);
      }
    }).observe(document.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: ['src', 'style'] });
  });
  await page.click('.title-play');
  await page.click('.play-screen [data-act="bots"]');
  await page.waitForSelector('[data-act="start"]:not([disabled])');
  await page.click('[data-act="start"]');
  await page.waitForSelector('.table .hand');
  await playToResults([page]);
  const seen = await page.evaluate(() => ({ printed: window.__printed, spots: window.__spots, fxArt: window.__fxArt }));
  assert.deepEqual(seen.printed, []);
  assert.ok(seen.spots.length > 0, 'the spotlight showed a card');
  for (const f of seen.spots) assert.ok(isThai(f.name) && isArt(f.art), `spotlight: ${JSON.stringify(f)}`);
  assert.ok(seen.fxArt > 0, 'a card flew as its art');
  await until(() => page.$('.sheet.results'));
  assert.deepEqual(errors, []);
});

test('the title in Thai: the two big cards are live faces, the Play menu\'s tiles the art', async () => {
  for (const size of SIZES) {
    const { page, context, errors } = await standIn.open({ storage: THAI });
    await page.setViewportSize(size);
    await page.waitForSelector('.title .title-main');
    await liveThai(page, '.title > .title-card', `${size.width}: title cards`);
    const box = await page.evaluate(() => [...document.querySelectorAll('.title > .title-card')].map((c) => c.offsetWidth / c.offsetHeight));
    for (const r of box) assert.ok(Math.abs(r - 1392 / 2032) < 0.01, `${size.width}: card shape ${r}`);
    await noPrinted(page, `${size.width}: title`);
    await page.click('.title-play');
    await page.waitForSelector('.play-screen .pt-art img', { state: 'attached' });
    await artOnly(page, '.play-screen .pt-art img', `${size.width}: play tiles`);
    await noPrinted(page, `${size.width}: play menu`);
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test('How to play in Thai: every card of "All cards" is a live face inside its own grid cell', async () => {
  for (const size of SIZES) {
    const { page, context, errors } = await standIn.open({ storage: THAI });
    await page.setViewportSize(size);
    await page.click('[data-act="settings"]');
    await page.click('[data-act="bookOpen"]');
    await page.waitForSelector('.sheet.book .grid .card-btn');
    const cards = await liveThai(page, '.sheet.book .grid .card-btn', `${size.width}: handbook`);
    assert.ok(cards.length >= 20);
    await noPrinted(page, `${size.width}: handbook`);
    // no card overlaps the next one in its row
    const rows = await page.evaluate(() =>
      [...document.querySelectorAll('.sheet.book .grid')].map((g) => [...g.children].map((b) => b.querySelector('.cardface').getBoundingClientRect().toJSON())),
    );
    for (const row of rows) {
      for (let i = 1; i < row.length; i++) {
        if (row[i].top !== row[i - 1].top) continue;
        assert.ok(row[i].left >= row[i - 1].right - 0.5, `${size.width}: cards ${i - 1} and ${i} overlap`);
      }
    }
    // a card opened large is a live face too
    await page.click('.sheet.book .grid .card-btn >> nth=0');
    await liveThai(page, '.book-zoom .cardface', `${size.width}: enlarged`);
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test('the shop in Thai: the featured card and the card tiles are live faces', async () => {
  for (const size of SIZES) {
    const { page, context, errors } = await signIn(standIn, `shop-th-${size.width}@test`, {}, { opts: { storage: THAI } });
    await page.setViewportSize(size);
    await page.evaluate(async () => (await import('/client/routes.js')).go('shop'));
    await page.waitForSelector('.shop-sheet .shop-items');
    await liveThai(page, '.shop-top .shop-card', `${size.width}: featured card`);
    await liveThai(page, '.shop-items .shop-art.card', `${size.width}: card tiles`);
    await noPrinted(page, `${size.width}: shop`);
    // the featured face fills its tilted frame
    const fit = await page.evaluate(() => {
      const b = document.querySelector('.shop-top .shop-card');
      const f = b.querySelector('.cardface');
      return { bw: b.offsetWidth, bh: b.offsetHeight, fw: f.offsetWidth, fh: f.offsetHeight };
    });
    assert.ok(Math.abs(fit.bw - fit.fw) <= 1 && Math.abs(fit.bh - fit.fh) <= 1, `${size.width}: ${JSON.stringify(fit)}`);
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test('the tutorial in Thai: the invitation\'s lessons and the finish\'s fan draw the text-free art', async () => {
  const { page, errors } = await standIn.open({ reducedMotion: true, storage: THAI });
  await page.click('[data-act="tutorial"]');
  await page.waitForSelector('#tut .tut-invite .tut-lessons img');
  await artOnly(page, '#tut .tut-lessons img', 'lessons');
  await noPrinted(page, 'invitation', '#tut');
  await page.evaluate(async () => {
    const m = await import('/client/screens/tutorial.js');
    __tarn.tutIntro = false;
    m.startTut();
    await m.finishTut();
    m.renderTut();
  });
  await page.waitForSelector('#tut .tut-ready .tut-fan img');
  const fan = await artOnly(page, '#tut .tut-fan img', 'finish fan');
  assert.ok(fan.length >= 3);
  await noPrinted(page, 'finish', '#tut');
  assert.deepEqual(errors, []);
});

test('the not-found page in Thai: the card in the "0" flips to text-free fronts', async () => {
  const { page, errors } = await standIn.open({ blank: true, storage: THAI });
  await page.goto(`http://127.0.0.1:${standIn.port}/no-such-page`);
  await page.waitForSelector('#card');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'th');
  for (let i = 0; i < 3; i++) {
    await artOnly(page, '#front', `front ${i}`);
    await noPrinted(page, `not-found ${i}`);
    const was = await page.getAttribute('#front', 'src');
    // up, then back down: the front changes once hidden
    await page.click('#card');
    await page.click('#card');
    await until(() => page.getAttribute('#front', 'src').then((src) => src !== was));
  }
  assert.deepEqual(errors, []);
});
