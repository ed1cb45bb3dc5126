// Screens that hold together on a phone and on a wide window, in English and
// Thai: each screen is drawn in the real page and its boxes are measured
// (inside their parent and the window, no sideways scroll, controls that stay
// put while a banner or a longer hint comes and goes, Thai lines that break
// between words).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { room, show as showRoom } from './drawn-room.js';
import { table as position, field } from '../engine/helper.js';
import { pageSuite, sharedPage, signIn } from './harness.js';
import { strayMarks, unreachable } from './drawn-checks.js';

const standIn = pageSuite();

const SIZES = [
  { width: 390, height: 844 },
  { width: 1280, height: 800 },
];
const LANGS = ['en', 'th'];
const CASES = LANGS.flatMap((lang) => SIZES.map((size) => ({ lang, size, tag: `${lang} ${size.width}x${size.height}` })));

const NAMES = {
  en: ['Rowan', 'Marigold', 'Bartholomew', 'Varorad', 'Quill', 'Ravenholm'],
  th: ['ต้นกล้า', 'มะลิวัลย์', 'ประเสริฐศักดิ์', 'Varorad', 'บุญเรือน', 'ศรีสุดา'],
};

/** Switches the page's language as a player does: Settings, then the language. */
async function speak(page, lang) {
  await page.evaluate(async () => (await import('/client/account/settings.js')).ACTS.settings());
  await page.click(`#settings [data-act="lang"][data-l="${lang}"]`);
  await page.evaluate(async () => (await import('/client/account/settings.js')).ACTS.settingsClose());
  // a switch that did not take would let the Thai cases pass on English
  assert.deepEqual(await page.evaluate(() => [__tarn.lang, document.documentElement.lang]), [lang, lang], `the page in ${lang}`);
}

const onShared = sharedPage(async () => {
  const p = await standIn.open();
  await helpers(p.page);
  return p;
});

/**
 * Puts the shared page at case `c`: out of any room (its session and the
 * tutorial go with it), the tutorial's invitation and the settings closed,
 * in `c.lang`, at `c.size`, scrolled to the top, fonts loaded.
 */
async function at(page, { lang, size }) {
  await page.setViewportSize(size);
  await page.evaluate(async () => {
    (await import('/client/input.js')).leave();
    __tarn.tutIntro = false;
    (await import('/client/screens/tutorial.js')).renderTut();
  });
  await speak(page, lang);
  await page.evaluate(async () => {
    scrollTo(0, 0);
    await document.fonts.ready;
  });
}

/** Draws room state `m` as the applied state, fonts loaded. */
async function show(page, m) {
  await showRoom(page, m);
  await page.evaluate(() => document.fonts.ready.then(() => null));
}

/** Page-side helpers, installed once per page. */
async function helpers(page) {
  await page.evaluate(() => {
    window.__box = (el) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, top: r.top + scrollY, right: r.right, bottom: r.bottom + scrollY, width: r.width, height: r.height };
    };
    window.__sideways = () => document.scrollingElement.scrollWidth - innerWidth;
    // the tops of the lines a text node is laid on
    window.__lines = (el) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      return [...new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)))];
    };
  });
}

const near = (a, b, d = 0.75) => Math.abs(a - b) <= d;

/** WCAG contrast of two sRGB colours given as [r, g, b]. */
function contrast(a, b) {
  const lum = ([r, g, b]) =>
    [r, g, b].map((c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4)).reduce((s, c, i) => s + c * [0.2126, 0.7152, 0.0722][i], 0);
  const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

test('signed in: small deck-editor cards keep their names above the picture, the switch is drawn, Delete account reads clearly', async () => {
  // one signed-in page reads both languages, the account named in each
  const email = 'layout@test';
  const { page, context } = await signIn(standIn, email, { name: NAMES.en[0] });
  try {
    for (const lang of LANGS) {
      await standIn.ctl('accounts/set', { email, name: NAMES[lang][0] });
      await page.evaluate(async () => {
        await (await import('/client/api.js')).loadMe();
        (await import('/client/render.js')).render();
      });
      await speak(page, lang);
      for (const size of SIZES) {
        const tag = `${lang} ${size.width}x${size.height}`;
        await page.setViewportSize(size);
        await page.evaluate(async () => (await import('/client/routes.js')).go('decks'));
        await page.click('[data-act="deckOpen"][data-slot="0"]');
        await page.waitForSelector('.deck-grid .cardface');
        const cards = await page.evaluate(async () => {
          await document.fonts.ready;
          return [...document.querySelectorAll('.deck-grid .deck-card:not([hidden]) .cardface')].map((f) => {
            const r = f.getBoundingClientRect();
            const name = f.querySelector('.cf-name');
            const n = name.getBoundingClientRect();
            const range = document.createRange();
            range.selectNodeContents(name);
            const ink = [...range.getClientRects()].filter((b) => b.width > 0);
            const type = f.querySelector('.cf-type:not(.event)');
            return {
              text: name.textContent,
              width: r.width,
              // the picture's frame starts at 24% of the card's height
              frame: r.top + r.height * 0.24,
              top: Math.min(...ink.map((b) => b.top)),
              bottom: Math.max(...ink.map((b) => b.bottom)),
              lines: new Set(ink.map((b) => Math.round(b.top))).size,
              cardTop: r.top,
              cut: name.scrollWidth > name.clientWidth + 1,
              type: type ? type.getBoundingClientRect().height : 0,
            };
          });
        });
        assert.ok(cards.length >= 20, tag);
        for (const c of cards) {
          // a Thai name keeps a size its marks read at, and takes a second line above when it must
          assert.ok(c.lines <= (lang === 'th' ? 2 : 1), `${tag}: “${c.text}” on ${c.lines} lines`);
          assert.ok(c.top >= c.cardTop, `${tag}: “${c.text}” inside the card`);
          assert.ok(!c.cut, `${tag}: “${c.text}” not cut`);
          assert.ok(c.bottom <= c.frame + 0.5, `${tag}: “${c.text}” ends at ${c.bottom.toFixed(1)}, over the picture from ${c.frame.toFixed(1)}`);
          if (c.width <= 110) assert.ok(c.type < 1, `${tag}: no type label on a ${c.width} px card`);
        }
        const track = await page.evaluate(() => {
          const i = document.querySelector('.deck-owned i');
          const r = i?.getBoundingClientRect();
          return r ? [Math.round(r.width), Math.round(r.height)] : null;
        });
        assert.deepEqual(track, [32, 18], `${tag}: the Owned only switch`);
        // copies in the deck, one at its limit: every badge and limit tab sits on its card's art
        await page.evaluate(async () => {
          __tarn.deckEdit.cards = { fireball: 2, chrono: 1, heal: 3 };
          (await import('/client/render.js')).render();
        });
        assert.equal(await page.locator('.deck-badge').count(), 3, tag);
        assert.deepEqual(await strayMarks(page, [['.deck-badge, .deck-cap', '.deck-card']]), [], tag);
        await page.click('[data-act="deckClose"]');
        // the profile page's Delete account on its drawn blue button (the picture's fill is rgb(63, 102, 207))
        await page.evaluate(async () => (await import('/client/routes.js')).go('profile'));
        await page.waitForSelector('[data-act="deleteAsk"]');
        const color = await page.$eval('[data-act="deleteAsk"]', (b) => getComputedStyle(b).color.match(/\d+/g).slice(0, 3).map(Number));
        const ratio = contrast(color, [63, 102, 207]);
        assert.ok(ratio >= 4.5, `${tag}: Delete account at ${ratio.toFixed(2)}:1`);
        // the achievements' See all: its letters (Thai tone marks too) clear the button's highlight stripe
        const see = await labelsAgainstStripe(page, '[data-act="achOpen"]');
        assert.equal(see.length, 1, tag);
        for (const x of see) {
          assert.equal(x.lines, 1, `${tag}: “${x.text}” on one line`);
          assert.ok(x.inkTop >= x.stripe - 0.5, `${tag}: “${x.text}” ink from ${x.inkTop.toFixed(1)} over the stripe to ${x.stripe.toFixed(1)}`);
          assert.ok(x.inkBottom <= x.foot + 0.5, `${tag}: “${x.text}” ink to ${x.inkBottom.toFixed(1)} over the foot at ${x.foot.toFixed(1)}`);
        }
        await page.evaluate(async () => (await import('/client/routes.js')).go('decks'));
      }
    }
  } finally {
    await context.close();
  }
});

test('the "All cards" grid of the handbook: every picture inside its cell, no sideways scroll', async () => {
  await onShared(async (page) => {
    for (const c of CASES) {
      await at(page, c);
      const got = await page.evaluate(async () => {
        Object.assign(__tarn, { settingsOpen: true, bookOpen: true });
        (await import('/client/account/settings.js')).renderSettings();
        const imgs = [...document.querySelectorAll('.book .grid .card-btn img')];
        await Promise.all(imgs.map((i) => (i.loading = 'eager', i.decode().catch(() => {}))));
        const grid = document.querySelector('.book .grid');
        return {
          n: imgs.length,
          grid: __box(grid),
          cells: imgs.map((i) => ({ img: __box(i), cell: __box(i.closest('.card-btn')) })),
          sheetOver: document.querySelector('.sheet.book').scrollWidth - document.querySelector('.sheet.book').clientWidth,
          sideways: __sideways(),
        };
      });
      assert.ok(got.n > 10, c.tag);
      for (const { img, cell } of got.cells) {
        assert.ok(img.width > 40 && img.width <= cell.width + 0.5, `${c.tag}: picture ${img.width} px in a ${cell.width} px cell`);
        assert.ok(img.left >= cell.left - 0.5 && img.right <= cell.right + 0.5, `${c.tag}: picture inside its cell`);
        assert.ok(near(img.height / img.width, 2032 / 1392, 0.02), `${c.tag}: the card's shape`);
        assert.ok(cell.left >= got.grid.left - 0.5 && cell.right <= got.grid.right + 0.5, `${c.tag}: cell inside the grid`);
      }
      assert.equal(got.sheetOver, 0, c.tag);
      assert.equal(got.sideways, 0, c.tag);
    }
  });
});

test('the phone and wide table with six players: every seat in view at once, the hand on screen, nothing scrolls sideways', async () => {
  await onShared(async (page) => {
    for (const c of CASES) {
      await at(page, c);
      const s = position({ n: 6, hands: { 0: ['fireball', 'heal'] } });
      s.players.forEach((P, i) => (P.name = NAMES[c.lang][i]));
      await show(page, room(s));
      const got = await page.evaluate(() => ({
        seats: [...document.querySelectorAll('.opps .seat')].map((el) => {
          const r = el.getBoundingClientRect();
          // the seat is what the point at its middle hits: nothing covers it, nothing clips it
          const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
          return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, hit: el.contains(hit), name: el.querySelector('.name').scrollWidth <= el.querySelector('.name').clientWidth + 1 };
        }),
        hand: [...document.querySelectorAll('.hand > *')].map((el) => el.getBoundingClientRect().toJSON()),
        width: innerWidth,
        sideways: __sideways(),
        oppsScroll: document.querySelector('.opps').scrollWidth - document.querySelector('.opps').clientWidth,
      }));
      assert.equal(got.seats.length, 5, c.tag);
      for (const [i, st] of got.seats.entries()) {
        assert.ok(st.left >= 0 && st.right <= got.width, `${c.tag}: seat ${i + 1} inside the window (${st.left}–${st.right})`);
        assert.ok(st.width >= 100, `${c.tag}: seat ${i + 1} is ${st.width} px`);
        assert.ok(st.hit, `${c.tag}: seat ${i + 1} is not covered`);
      }
      // a short name fits whole on a compact seat
      assert.ok(got.seats[2].name, `${c.tag}: a seven-letter name fits whole`);
      assert.equal(got.oppsScroll, 0, `${c.tag}: the seats row does not scroll`);
      for (const h of got.hand) assert.ok(h.left >= 0 && h.right <= got.width, `${c.tag}: hand place inside the window`);
      assert.equal(got.sideways, 0, c.tag);
    }
  });
});

/**
 * Six-seat states a phone must hold with Draw and End turn above the fold: the
 * first turn, two cards drawn, and a later turn as a bots room draws it (every
 * hand holding cards, fields set, a shield, the turn's deadline, your field
 * card with its discard button, and with Snipe's button too).
 */
function sixSeats(lang) {
  const named = (s) => (s.players.forEach((P, i) => (P.name = NAMES[lang][i])), s);
  const later = (mine) => {
    const s = named(position({ n: 6, round: 2, hands: { 0: ['heal'], 1: ['fireball', 'meteor'], 2: ['meteor'], 3: ['fireball', 'steal'], 4: ['snipe'], 5: ['coldsnap', 'iceblast'] } }));
    field(s, 0, mine, { turns: 1 });
    field(s, 2, 'barrier');
    field(s, 5, 'protection');
    s.players[3].shield = 2;
    const seats = s.players.map((P, i) => ({ name: P.name, bot: i === 0 ? null : 'tarn', online: true }));
    return room(s, 0, { seats, deadline: Date.now() + 60_000 });
  };
  return [
    { tag: 'first turn, empty hand', m: room(named(position({ n: 6 }))) },
    { tag: 'two cards', m: room(named(position({ n: 6, hands: { 0: ['fireball', 'heal'] } }))) },
    { tag: 'a later turn of a bots room', m: later('barrier'), real: true },
    { tag: 'a later turn, Snipe on my field', m: later('snipe'), real: true },
  ];
}

test('a phone at six seats: every control of the table on screen and uncovered, in the first turn and a later one', async () => {
  await onShared(async (page) => {
    for (const lang of LANGS) {
      await at(page, { lang, size: { width: 390, height: 844 } });
      for (const { tag: what, m, real } of sixSeats(lang)) {
        const tag = `${lang} 390x844, ${what}`;
        await show(page, m);
        assert.deepEqual(await unreachable(page, '.table', { scroll: false }), [], tag);
        const got = await page.evaluate(() => {
          const box = (el) => el.getBoundingClientRect().toJSON();
          const text = (el) => {
            const range = document.createRange();
            range.selectNodeContents(el);
            return range.getBoundingClientRect().toJSON();
          };
          return {
            height: innerHeight,
            draw: box(document.querySelector('[data-act="draw"]')),
            end: box(document.querySelector('[data-act="end"]')),
            hand: box(document.querySelector('.hand')),
            field: box(document.querySelector('.my-field')),
            fieldBtns: document.querySelectorAll('.my-field > .btn').length,
            clock: document.querySelectorAll('.actions .timer[data-deadline]').length,
            seats: [...document.querySelectorAll('.opps .seat')].map((el) => ({
              seat: box(el),
              hp: box(el.querySelector('.hp')),
              hpText: text(el.querySelector('.hp span')),
              zones: box(el.querySelector('.zones')),
              backs: el.querySelectorAll('.backs i').length,
            })),
          };
        });
        assert.ok(got.draw.bottom <= got.height && got.end.bottom <= got.height, `${tag}: Draw at ${got.draw.top}–${got.draw.bottom}, End turn at ${got.end.top}–${got.end.bottom}`);
        if (real) {
          // the state is the one a real game draws
          assert.equal(got.clock, 1, `${tag}: the turn's clock`);
          assert.ok(got.fieldBtns >= 1, `${tag}: the field card's buttons`);
          assert.ok(got.seats.every((st) => st.backs > 0), `${tag}: every opponent holds cards`);
          // the field column, buttons and all, within the hand's row
          assert.ok(got.field.top >= got.hand.top - 0.5 && got.field.bottom <= got.hand.bottom + 0.5, `${tag}: field ${got.field.top}–${got.field.bottom}, hand ${got.hand.top}–${got.hand.bottom}`);
        }
        for (const [i, st] of got.seats.entries()) {
          // a seat's hidden hand and field stand beside its HP bar, on no line of their own
          assert.ok(st.zones.left >= st.hp.right && st.zones.top < st.hp.bottom && st.zones.bottom > st.hp.top, `${tag}: seat ${i + 1}'s zones ${JSON.stringify(st.zones)} beside its HP bar ${JSON.stringify(st.hp)}`);
          assert.ok(st.zones.right <= st.seat.right && st.zones.bottom <= st.seat.bottom, `${tag}: seat ${i + 1}'s zones inside the seat`);
          assert.ok(st.hpText.left >= st.hp.left && st.hpText.right <= st.hp.right, `${tag}: seat ${i + 1}'s HP figures inside the bar`);
        }
      }
    }
  });
});

test('the table holds still: the target banner and a longer turn hint move no seat, pile or button', async () => {
  await onShared(async (page) => {
    for (const c of CASES) {
      await at(page, c);
      // four players: on a phone Draw and End turn fit above the fold
      const s = position({ n: 4, round: 3, hands: { 0: ['fireball'] } });
      s.players.forEach((P, i) => (P.name = NAMES[c.lang][i]));
      const boxes = () =>
        page.evaluate(() =>
          Object.fromEntries(
            [
              ...[...document.querySelectorAll('.opps .seat')].map((el, i) => [`seat${i}`, el]),
              ['center', document.querySelector('.center')],
              ['hand', document.querySelector('.hand')],
              ['draw', document.querySelector('[data-act="draw"]')],
              ['end', document.querySelector('[data-act="end"]')],
            ].map(([k, el]) => [k, __box(el)]),
          ),
        );
      // a short status, then the longest hint of the turn
      const quiet = structuredClone(s);
      quiet.turn = 1;
      await show(page, room(quiet));
      const before = await boxes();
      const full = structuredClone(s);
      for (const k of ['heal']) full.players[0].hand.push(full.deck.splice(full.deck.findIndex((id) => full.cards[id] === k), 1)[0]);
      const m = room(full);
      await show(page, m);
      const hinted = await boxes();
      // then aiming the Fireball
      const id = m.game.players[0].hand.find((h) => h.key === 'fireball').id;
      await page.click(`.hand-card[data-id="${id}"]`);
      await page.click('.sheet [data-act="play"]');
      await page.waitForSelector('.banner');
      const aiming = await boxes();
      const banner = await page.evaluate(() => __box(document.querySelector('.banner')));
      for (const [k, b] of Object.entries(before)) {
        for (const [when, now] of [['with the hint', hinted[k]], ['with the banner', aiming[k]]]) {
          if (k === 'hand') continue; // the hand itself gains a card
          assert.ok(near(now.top, b.top) && near(now.left, b.left), `${c.tag}: ${k} moved ${when} (${b.left},${b.top} → ${now.left},${now.top})`);
        }
      }
      assert.ok(near(aiming.hand.top, hinted.hand.top), `${c.tag}: the hand moved with the banner`);
      assert.ok(banner.left >= 0 && banner.right <= c.size.width && banner.top >= 0, `${c.tag}: banner inside the window`);
      if (c.size.width === 390) {
        // on a phone the player's buttons are on screen without scrolling
        assert.ok(aiming.end.bottom <= c.size.height, `${c.tag}: End turn at ${aiming.end.bottom} px, below the fold`);
      }
    }
  });
});

test('the hand card’s sheet: "Click anywhere to close" reads on its own backing wherever it lies over a card', async () => {
  await onShared(async (page) => {
    for (const c of CASES) {
      await at(page, c);
      const s = position({ n: 4, hands: { 0: ['fireball', 'heal', 'snipe'] } });
      await show(page, room(s));
      await page.click('.hand .hand-card');
      await page.waitForSelector('.sheet .sheet-card');
      const got = await page.evaluate(async () => {
        // the sheet's entrance moves the hint with it until it ends
        const sheet = document.querySelector('.overlay .sheet');
        await Promise.all(sheet.getAnimations({ subtree: true }).filter((a) => a.effect?.getTiming().iterations !== Infinity).map((a) => a.finished));
        const hint = document.querySelector('.sheet .close-hint');
        const h = hint.getBoundingClientRect();
        const cards = [...document.querySelectorAll('.hand .hand-card, .sheet .sheet-card')].filter((el) => {
          const r = el.getBoundingClientRect();
          return r.left < h.right && r.right > h.left && r.top < h.bottom && r.bottom > h.top;
        });
        const alpha = Number((getComputedStyle(hint).backgroundColor.match(/[\d.]+/g) ?? [0, 0, 0, 0])[3] ?? 1);
        return { over: cards.map((el) => el.className), alpha, bottom: innerHeight - h.bottom, lines: Math.round(h.height / parseFloat(getComputedStyle(hint).lineHeight)) };
      });
      // its place: 16px above the window's foot, on one line
      assert.equal(Math.round(got.bottom), 16, c.tag);
      assert.equal(got.lines, 1, c.tag);
      if (got.over.length) assert.ok(got.alpha >= 0.9, `${c.tag}: the hint over ${got.over.join(', ')} with a backing of alpha ${got.alpha}`);
      await page.evaluate(async () => {
        __tarn.ui.sel = null;
        (await import('/client/render.js')).render();
      });
    }
  });
});

test('between a phone and the wide table, Draw and End turn stand beside a full hand and on screen', async () => {
  await onShared(async (page) => {
    for (const lang of LANGS) {
      const tag = `${lang} 980x800`;
      await at(page, { lang, size: { width: 980, height: 800 } });
      const s = position({ n: 4, round: 3, hands: { 0: ['fireball', 'meteor', 'heal'] } });
      s.players.forEach((P, i) => (P.name = NAMES[lang][i]));
      await show(page, room(s));
      const got = await page.evaluate(() => ({
        hand: __box(document.querySelector('.hand')),
        draw: __box(document.querySelector('[data-act="draw"]')),
        end: __box(document.querySelector('[data-act="end"]')),
        sideways: __sideways(),
      }));
      assert.ok(got.end.bottom <= 800 && got.draw.bottom <= 800, `${tag}: Draw at ${got.draw.bottom} px, End turn at ${got.end.bottom} px`);
      assert.ok(got.draw.left >= got.hand.right - 1, `${tag}: the buttons beside the hand, not under it`);
      assert.equal(got.sideways, 0, tag);
    }
  });
});

// windows from a phone to a laptop: the bands' edges, a tablet on its side, short laptops
const FIT_SIZES = ['390x844', '621x800', '900x700', '980x800', '1024x768', '1100x700', '1280x800'];
const ONE = ['heal'];
const FULL = ['fireball', 'heal', 'meteor', 'snipe', 'barrier', 'iceblast', 'coldsnap'];
// seats and hands: a full hand is the widest, five opponents the tallest; a
// field card with its two buttons (Snipe) the tallest own area, in a team game
// also under a teammate's chip
const FIT_TABLES = [[2, FULL], [4, ONE], [6, ONE], [6, FULL], [2, ONE, 'snipe'], [4, ONE, 'snipe', [0, 1, 0, 1]], [6, FULL, 'snipe']];

// Between a phone and the wide table the seats (at least 200 px) and the piles
// keep their sizes and the page may scroll: five opponents there take rows
// enough to push your area down, and it is reached by scrolling.
const mayScroll = (width, n) => width > 620 && width <= 980 && n >= 6;

test('the table fits its window: every card of the hand, Draw and End turn inside it, none over another; only five opponents between a phone and the wide table scroll', async () => {
  await onShared(async (page) => {
    for (const lang of LANGS) {
      await at(page, { lang, size: { width: 390, height: 844 } });
      for (const size of FIT_SIZES) {
        const [width, height] = size.split('x').map(Number);
        await page.setViewportSize({ width, height });
        for (const [n, hand, own = null, teams = null] of FIT_TABLES) {
          const tag = `${lang} ${size}, ${n} seats${teams ? ' in teams' : ''}, ${hand.length} in hand${own ? `, ${own} on the field` : ''}`;
          // this player's turn in a bots room, the turn's clock running
          const s = position({ n, round: 3, teams, hands: { 0: hand }, fields: own ? { 0: own } : {} });
          s.players.forEach((P, i) => (P.name = NAMES[lang][i]));
          const seats = s.players.map((P, i) => ({ name: P.name, bot: i === 0 ? null : 'tarn', online: true }));
          await show(page, room(s, 0, { seats, deadline: Date.now() + 60_000, team: teams ? `${n / 2}v${n / 2}` : null }));
          // a seat kept from the case before eases to its new size
          await page.evaluate(() => Promise.all(document.getAnimations().filter((a) => a instanceof CSSTransition).map((a) => a.finished.catch(() => null))));
          const got = await page.evaluate(() => {
            // where it lies on the page: scrolled to, it comes into the window
            const box = (el) => {
              const r = el.getBoundingClientRect();
              return { left: r.left, right: r.right, top: r.top + scrollY, bottom: r.bottom + scrollY, height: r.height };
            };
            const btn = (el) => ({ ...box(el), cut: el.scrollWidth > el.clientWidth + 1 });
            return {
              cards: [...document.querySelectorAll('.hand > .hand-card')].map(box),
              draw: btn(document.querySelector('[data-act="draw"]')),
              end: btn(document.querySelector('[data-act="end"]')),
              clock: document.querySelectorAll('.actions .timer[data-deadline]').length,
              over: document.scrollingElement.scrollHeight - innerHeight,
              // what reaches below the window, when something does: the table's parts, top to bottom
              below: [...document.querySelectorAll('.table > *, .opps > .seat, section.mine > *')]
                .filter((el) => el.getClientRects().length)
                .map((el) => `${el.localName}.${[...el.classList].join('.')} ${Math.round(el.getBoundingClientRect().top + scrollY)}–${Math.round(el.getBoundingClientRect().bottom + scrollY)}`),
              tall: document.scrollingElement.scrollHeight,
            };
          });
          assert.equal(got.cards.length, hand.length, tag);
          assert.equal(got.clock, 1, `${tag}: the turn's clock`);
          const bottom = mayScroll(width, n) ? got.tall : height;
          const inside = (r) => r.left >= -0.5 && r.top >= -0.5 && r.right <= width + 0.5 && r.bottom <= bottom + 0.5 && r.height <= height;
          const meet = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
          const where = (r) => `${Math.round(r.left)},${Math.round(r.top)}–${Math.round(r.right)},${Math.round(r.bottom)}`;
          for (const [i, c] of got.cards.entries()) {
            assert.ok(inside(c), `${tag}: card ${i + 1} at ${where(c)}`);
            for (const [name, b] of [['Draw', got.draw], ['End turn', got.end]]) assert.ok(!meet(c, b), `${tag}: card ${i + 1} at ${where(c)} over ${name} at ${where(b)}`);
          }
          for (const [name, b] of [['Draw', got.draw], ['End turn', got.end]]) {
            assert.ok(inside(b), `${tag}: ${name} at ${where(b)}`);
            assert.ok(!b.cut, `${tag}: ${name}'s label cut`);
            assert.ok(b.height >= 44, `${tag}: ${name} is ${b.height} px tall`);
          }
          assert.ok(!meet(got.draw, got.end), `${tag}: Draw at ${where(got.draw)}, End turn at ${where(got.end)}`);
          if (!mayScroll(width, n)) assert.ok(got.over <= 0, `${tag}: the page scrolls by ${got.over} px (below the window: ${got.below.join(', ') || 'no element'})`);
          // and what the eye takes for a card or a button is what a tap finds
          assert.deepEqual(await unreachable(page, 'section.mine', { scroll: mayScroll(width, n) }), [], tag);
          if (own && !mayScroll(width, n)) {
            // won: the results over the table, which stands still behind them, Draw and End turn in the window
            const won = room(s, 0, { seats, team: teams ? `${n / 2}v${n / 2}` : null });
            won.game.winner = 0;
            if (teams) won.game.winTeam = 0;
            await show(page, won);
            const feet = await page.evaluate(() => [...document.querySelectorAll('.actions .btn')].map((b) => Math.round(b.getBoundingClientRect().bottom)));
            assert.equal(feet.length, 2, `${tag}, at the results`);
            assert.ok(feet.every((b) => b <= height), `${tag}, at the results: Draw and End turn end at ${feet} of ${height}`);
          }
        }
      }
    }
  });
});

/**
 * For each drawn button matching `sel` that holds text: where its letters' ink
 * starts and ends (from the font's own metrics) against the highlight stripe
 * painted across the top of its picture and the outline at its foot.
 */
function labelsAgainstStripe(page, sel) {
  return page.evaluate(async (sel) => {
    // the stripe's last row and the fill's rows in the 120-row button picture, under its 16-row frame
    const STRIPE_END = 31;
    const FILL = [16, 104];
    const ctx = document.createElement('canvas').getContext('2d');
    const out = [];
    for (const el of document.querySelectorAll(sel)) {
      const r = el.getBoundingClientRect();
      if (!r.width || getComputedStyle(el).visibility === 'hidden') continue;
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const text = n.nodeValue.trim();
        // text kept for screen readers only is not drawn on the button
        if (!text || !/[A-Za-z\u0E00-\u0E7F]/.test(text) || n.parentElement.closest('.sr-only')) continue;
        const cs = getComputedStyle(n.parentElement);
        await document.fonts.load(`${cs.fontWeight} ${cs.fontSize} ${cs.fontFamily}`, text);
        ctx.font = `${cs.fontWeight} ${cs.fontSize} ${cs.fontFamily}`;
        const m = ctx.measureText(text);
        const range = document.createRange();
        range.selectNodeContents(n);
        const lines = [...range.getClientRects()].filter((b) => b.width > 0);
        const bw = parseFloat(getComputedStyle(el, '::before').borderTopWidth) || 6;
        const fill = r.height - 2 * bw;
        const stripe = r.top + bw + ((STRIPE_END - FILL[0]) / (FILL[1] - FILL[0])) * fill;
        const first = lines[0];
        const last = lines[lines.length - 1];
        out.push({
          text,
          lines: new Set(lines.map((b) => Math.round(b.top))).size,
          inkTop: first.top + m.fontBoundingBoxAscent - m.actualBoundingBoxAscent,
          stripe,
          inkBottom: last.top + m.fontBoundingBoxAscent + m.actualBoundingBoxDescent,
          foot: r.bottom - bw,
        });
      }
    }
    return out;
  }, sel);
}

const P = (name, more = {}) => ({ name, bot: null, host: false, online: true, card: null, ...more });
const B = (name, style) => ({ name, bot: style, host: false, online: true, card: null });

test('drawn buttons: one line, and their letters (Thai marks too) clear the picture’s highlight stripe', async () => {
  await onShared(async (page) => {
    for (const c of CASES) {
      await at(page, c);
      const bad = [];
      const check = (where, rows) => {
        assert.ok(rows.length > 0, `${c.tag}: ${where} has labels`);
        for (const x of rows) {
          if (x.lines !== 1) bad.push(`${where} “${x.text}” on ${x.lines} lines`);
          if (x.inkTop < x.stripe - 0.5) bad.push(`${where} “${x.text}” ink from ${x.inkTop.toFixed(1)} over the stripe to ${x.stripe.toFixed(1)}`);
          if (x.inkBottom > x.foot + 0.5) bad.push(`${where} “${x.text}” ink to ${x.inkBottom.toFixed(1)} over the foot at ${x.foot.toFixed(1)}`);
        }
      };
      // the lobby of a host with an open seat: the copy button, the bots' boxes, the footer
      await page.evaluate(async (seats) => {
        __tarn.room = 'ROOM42';
        __tarn.ws = { readyState: 1, send() {}, close() {} };
        __tarn.msg = { seats, size: 5, seat: 0, host: true, solo: false, team: null, level: 'balanced', deck: null, game: null, match: null };
        (await import('/client/render.js')).render();
      }, [P(NAMES[c.lang][0], { host: true }), B('Varorad', 'brute'), B('Vex', 'turtle'), B('Pip', 'tarn'), null]);
      check('lobby', await labelsAgainstStripe(page, '.room .btn, .room .dd-btn'));
      // a team room's open seats: Join
      await page.evaluate(async (seats) => {
        __tarn.msg = { seats, size: 4, seat: 1, host: false, solo: false, team: '2v2', level: 'balanced', deck: null, game: null, match: null };
        (await import('/client/render.js')).render();
      }, [P(NAMES[c.lang][1], { host: true }), P(NAMES[c.lang][0]), null, null]);
      check('team lobby', await labelsAgainstStripe(page, '.room .seat-join'));
      const sideways = await page.evaluate(() => document.scrollingElement.scrollWidth - innerWidth);
      assert.equal(sideways, 0, `${c.tag}: lobby sideways`);
      // the settings: effect levels, the language buttons
      await page.evaluate(async () => {
        __tarn.settingsOpen = true;
        (await import('/client/account/settings.js')).renderSettings();
      });
      check('settings', await labelsAgainstStripe(page, '#settings .btn, #settings .lang button'));
      assert.deepEqual(bad, [], c.tag);
    }
  });
});

test('the tutorial: the invitation’s cards sit in their columns; the guide strip never covers the table’s top buttons', async () => {
  await onShared(async (page) => {
    for (const c of CASES) {
      await at(page, c);
      await page.click('.title-links [data-act="tutorial"]');
      await page.waitForSelector('.tut-lessons figure');
      await page.evaluate(() => document.fonts.ready);
      const intro = await page.evaluate(() =>
        [...document.querySelectorAll('.tut-lessons figure')].map((f) => ({
          fig: __box(f),
          img: __box(f.querySelector('img')),
          cap: __box(f.querySelector('figcaption')),
          lines: __lines(f.querySelector('figcaption')).length,
          sheet: __box(f.closest('.sheet')),
        })),
      );
      assert.equal(intro.length, 3, c.tag);
      for (const f of intro) {
        // turned cards (±6°) reach a little past their column
        assert.ok(f.img.left >= f.fig.left - 6 && f.img.right <= f.fig.right + 6, `${c.tag}: card inside its column (${f.img.left}–${f.img.right} in ${f.fig.left}–${f.fig.right})`);
        assert.ok(f.lines <= 2, `${c.tag}: caption on ${f.lines} lines`);
        assert.ok(f.fig.left >= f.sheet.left && f.fig.right <= f.sheet.right, `${c.tag}: column inside the window`);
      }
      await page.click('[data-act="tutStart"]');
      await page.waitForSelector('#tut .tut-guide');
      await page.waitForSelector('.table .top');
      // through the first steps: each guide text has its own length
      for (let step = 0; step < 3; step++) {
        await page.evaluate(() => document.fonts.ready);
        // a step may scroll the page to its card; the header is seen from the top of the page
        const got = await page.evaluate(() => {
          scrollTo(0, 0);
          const guide = document.querySelector('#tut .tut-guide').getBoundingClientRect();
          const tops = [...document.querySelectorAll('.table .top :is(button, .pill)')]
            .filter((b) => b.getClientRects().length)
            .map((b) => ({ what: b.dataset.act ?? b.className, top: b.getBoundingClientRect().top }));
          return { guide: guide.bottom, tops };
        });
        for (const b of got.tops) assert.ok(b.top >= got.guide - 0.5, `${c.tag}: step ${step}: ${b.what} at ${b.top} under the guide ending at ${got.guide}`);
        const next = await page.$('#tut [data-act="tutNext"]');
        if (!next) break;
        await next.click();
      }
    }
  });
});

test('Thai is never spaced out or set sideways: the bots room’s level and the log rail', async () => {
  await onShared(async (page) => {
    for (const c of CASES) {
      await at(page, c);
      // a bots room: its level stands where a room code would
      const level = await page.evaluate(async () => {
        __tarn.room = 'ROOM42';
        __tarn.ws = { readyState: 1, send() {}, close() {} };
        __tarn.msg = { seats: [{ name: 'A', bot: null, host: true, online: true, card: null }, null], size: 2, seat: 0, host: true, solo: true, team: null, level: 'balanced', deck: null, game: null, match: null };
        (await import('/client/render.js')).render();
        await document.fonts.ready;
        const b = document.querySelector('.room-code b');
        const cs = getComputedStyle(b);
        const ctx = document.createElement('canvas').getContext('2d');
        ctx.font = `${cs.fontWeight} ${cs.fontSize} ${cs.fontFamily}`;
        const range = document.createRange();
        range.selectNodeContents(b);
        return { text: b.textContent, drawn: range.getBoundingClientRect().width, natural: ctx.measureText(b.textContent).width };
      });
      assert.ok(level.drawn <= level.natural + 2, `${c.tag}: “${level.text}” drawn ${level.drawn} px wide, ${level.natural} px as written`);
      if (c.size.width > 980) {
        const s = position({ n: 3 });
        await show(page, room(s));
        const rail = await page.evaluate(() => {
          const span = document.querySelector('.log-rail span');
          const text = span.firstChild;
          const at = (i) => {
            const r = document.createRange();
            r.setStart(text, i);
            r.setEnd(text, i + 1);
            return r.getBoundingClientRect();
          };
          const a = at(0);
          const b = at(2);
          const rail = document.querySelector('.log-rail').getBoundingClientRect();
          const box = span.getBoundingClientRect();
          return { sideways: Math.abs(a.top - b.top) > 1, inside: box.left >= rail.left - 0.5 && box.right <= rail.right + 0.5 };
        });
        if (c.lang === 'th') assert.equal(rail.sideways, false, `${c.tag}: the log rail’s Thai word is set upright`);
        assert.ok(rail.inside, `${c.tag}: the log rail’s word inside the rail`);
      }
    }
  });
});

test('the open game log: its close button shares the heading’s row', async () => {
  await onShared(async (page) => {
    for (const c of CASES) {
      await at(page, c);
      await show(page, room(position({ n: 3 })));
      await page.evaluate(async () => {
        __tarn.ui.panel = 'log';
        (await import('/client/render.js')).render();
      });
      const got = await page.evaluate(() => {
        const h = document.querySelector('.log.open h3').getBoundingClientRect();
        const x = document.querySelector('.log.open h3 + button, .log.open .log-x').getBoundingClientRect();
        const panel = document.querySelector('.log.open').getBoundingClientRect();
        return { rowOverlap: Math.min(h.bottom, x.bottom) - Math.max(h.top, x.top), xRight: x.right, panelRight: panel.right };
      });
      assert.ok(got.rowOverlap > 0, `${c.tag}: the close button sits on the heading's row`);
      assert.ok(got.xRight <= got.panelRight + 0.5, `${c.tag}: the close button inside the panel`);
    }
  });
});
