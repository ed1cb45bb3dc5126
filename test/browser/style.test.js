// Computed styles of the style sheet's foundation: tokens, the table grid and
// its breakpoints, the table's parts, the stacking order, keyframes, the state
// classes and the drawn buttons. Each check builds its own markup in a page that
// links the real style.css, so it does not depend on the screens.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './harness.js';
import { openFixture } from '../fixtures/style/serve.js';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

/** Runs `fn(page)` on a fixture page at a size, closing the context after. */
async function at(name, size, fn, opts = {}) {
  const { page, context } = await openFixture(browser, name, { ...size, ...opts });
  try {
    return await fn(page);
  } finally {
    await context.close();
  }
}

/** Puts markup into #app (or the body with `body: true`). */
function fill(page, html, { body = false, htmlClass = '' } = {}) {
  return page.evaluate(
    ({ html, body, htmlClass }) => {
      if (htmlClass) document.documentElement.className = htmlClass;
      if (body) document.body.insertAdjacentHTML('beforeend', html);
      else document.getElementById('app').innerHTML = html;
    },
    { html, body, htmlClass },
  );
}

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

/** Ends every running transition and animation, so computed styles show where they come to rest. */
const settle = (page) => page.evaluate(() => document.getAnimations().forEach((a) => { try { a.finish(); } catch { /* infinite loops cannot finish */ } }));

const nextFrames = (page) =>
  page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 20)))));

test('tokens resolve to their values through a probe element', async () => {
  await at('probe.html', { width: 1280, height: 800 }, async (page) => {
    const got = await page.evaluate(() => {
      const probe = document.createElement('div');
      document.body.append(probe);
      const read = (prop, value) => {
        probe.style.cssText = `${prop}: ${value}`;
        return getComputedStyle(probe).getPropertyValue(prop);
      };
      const colours = ['--navy', '--navy-deep', '--navy-up', '--line', '--ink', '--muted', '--butter', '--red', '--green', '--ice',
        '--ink-edge', '--edge-deep', '--edge', '--edge-soft', '--night'];
      const out = Object.fromEntries(colours.map((t) => [t, read('color', `var(${t})`)]));
      out['--radius'] = read('border-top-left-radius', 'var(--radius)');
      out['--card-r'] = read('border-top-left-radius', 'var(--card-r)');
      out['--shadow'] = read('box-shadow', 'var(--shadow)');
      out['--ease'] = read('transition-timing-function', 'var(--ease)');
      out['--dots'] = read('background-image', 'var(--dots)');
      out['--en'] = read('font-family', 'var(--en)');
      out['--th'] = read('font-family', 'var(--th)');
      out.scheme = getComputedStyle(document.documentElement).colorScheme;
      return out;
    });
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
      '--shadow': 'rgba(5, 10, 30, 0.45) 0px 8px 22px 0px',
      '--ease': 'cubic-bezier(0.22, 1, 0.36, 1)',
      '--dots': 'radial-gradient(rgba(255, 255, 255, 0.13) 1.5px, rgba(0, 0, 0, 0) 2px)',
      '--en': 'Oswald, "DIN Condensed", "Arial Narrow", sans-serif',
      '--th': 'Prompt, Kanit, sans-serif',
      scheme: 'dark',
    });
  });
});

test('base rules: interface font, grain, focus ring, images, hidden', async () => {
  await at('probe.html', { width: 1280, height: 800 }, async (page) => {
    await fill(page, '<button class="plain">x</button><img class="pic" src="/cards/back.webp" alt=""><p class="gone" hidden style="display:block">x</p><h2>T</h2>');
    const body = await styleOf(page, 'body', ['font-family', 'font-size', 'line-height', 'margin-top', 'overflow-x']);
    assert.equal(body['font-family'], 'Kanit, system-ui, sans-serif');
    assert.equal(body['font-size'], '15px');
    assert.equal(body['line-height'], '21.75px');
    assert.equal(body['margin-top'], '0px');
    assert.equal(body['overflow-x'], 'clip');
    const grain = await styleOf(page, 'body', ['position', 'z-index', 'pointer-events', 'background-size', 'opacity'], '::before');
    assert.deepEqual(grain, { position: 'fixed', 'z-index': '-1', 'pointer-events': 'none', 'background-size': '9px 9px', opacity: '0.8' });
    const img = await styleOf(page, '.pic', ['pointer-events', 'user-select', '-webkit-user-drag']);
    assert.deepEqual(img, { 'pointer-events': 'none', 'user-select': 'none', '-webkit-user-drag': 'none' });
    assert.equal((await styleOf(page, '.gone', ['display'])).display, 'none');
    assert.deepEqual(await styleOf(page, 'h2', ['font-size', 'font-weight', 'margin-bottom']), { 'font-size': '18px', 'font-weight': '600', 'margin-bottom': '12px' });
    await page.keyboard.press('Tab');
    assert.deepEqual(await styleOf(page, '.plain', ['outline-style', 'outline-width', 'outline-color', 'outline-offset']), {
      'outline-style': 'solid', 'outline-width': '2px', 'outline-color': 'rgb(239, 233, 153)', 'outline-offset': '2px',
    });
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
    await at('table.html', c.size, async (page) => {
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

test('opponent seats: rows of three on phones, clamped in the middle band, one shrinking row when wide', async () => {
  const widths = async (page) =>
    page.$$eval('.opps .seat', (els) => els.map((e) => ({ w: e.getBoundingClientRect().width, top: e.getBoundingClientRect().top, right: e.getBoundingClientRect().right })));
  await at('table.html', { width: 620, height: 800 }, async (page) => {
    // five opponents on a phone: every seat in view at once, three to a row, none scrolled off
    const seats = await widths(page);
    assert.ok(seats.every((s) => s.w === seats[0].w && s.right <= 620), JSON.stringify(seats));
    assert.deepEqual(seats.map((s) => s.top === seats[0].top), [true, true, true, false, false], JSON.stringify(seats));
    assert.ok(await page.$eval('.opps', (el) => el.scrollWidth <= el.clientWidth));
    assert.equal((await styleOf(page, '.table-mark', ['display'])).display, 'none');
    // the middle area stays above the strip the row reaches down over
    assert.equal((await styleOf(page, '.center', ['z-index'])).z_index ?? (await styleOf(page, '.center', ['z-index']))['z-index'], '1');
  });
  await at('table.html', { width: 621, height: 800 }, async (page) => {
    const seats = await widths(page);
    assert.ok(seats.every((s) => s.w === 200), JSON.stringify(seats));
    assert.equal((await styleOf(page, '.opps', ['flex-wrap']))['flex-wrap'], 'wrap');
    assert.equal((await styleOf(page, '.table-mark', ['display'])).display, 'block');
  });
  await at('table.html', { width: 1280, height: 800 }, async (page) => {
    const seats = await widths(page);
    assert.equal(seats.length, 5);
    assert.ok(seats.every((s) => s.w <= 240 && s.top === seats[0].top), JSON.stringify(seats));
  });
  // six players on a narrow wide window: five opponents still share one row
  await at('table.html', { width: 1000, height: 800 }, async (page) => {
    const seats = await widths(page);
    assert.ok(seats.every((s) => s.top === seats[0].top && s.w < 200), JSON.stringify(seats));
  });
});

test('the turn banner needs more than 780px of height on a wide window', async () => {
  for (const [height, banner, status, pad] of [[780, 'none', 'block', '0px'], [781, 'block', 'none', '46px']]) {
    await at('table.html', { width: 1280, height }, async (page) => {
      assert.equal((await styleOf(page, '.turn-banner', ['display'])).display, banner, `banner at ${height}`);
      assert.equal((await styleOf(page, '.top .status', ['display'])).display, status, `status at ${height}`);
      assert.equal((await styleOf(page, '.center', ['padding-top']))['padding-top'], pad);
    });
  }
  // on my turn the banner carries `mine`, as the player's area does: it keeps its own one-line look
  await at('table.html', { width: 1280, height: 800 }, async (page) => {
    const r = await page.evaluate(() => {
      const p = document.querySelector('.turn-banner');
      p.classList.add('mine');
      p.innerHTML = '<b>Your turn</b> · You drew';
      const cs = getComputedStyle(p);
      return { display: cs.display, border: cs.borderTopStyle, b: getComputedStyle(p.querySelector('b')).display };
    });
    assert.deepEqual(r, { display: 'block', border: 'none', b: 'inline' });
  });
});

test('piles take their size from the middle area height on wide tables', async () => {
  await at('table.html', { width: 1280, height: 900 }, async (page) => {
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
  });
  for (const [width, deck, event] of [[620, 64, 78], [800, 76, 92]]) {
    await at('table.html', { width, height: 800 }, async (page) => {
      const got = await page.evaluate(() => [
        document.querySelector('.pile[data-fx="deck"]').getBoundingClientRect().width,
        document.querySelector('.pile.event').getBoundingClientRect().width,
      ]);
      assert.deepEqual(got, [deck, event]);
    });
  }
});

test('the card face hides detail by its own width and switches fonts for Thai', async () => {
  const face = (w, fit = '') => `<div class="cardface" style="width:${w}px"><img src="/cards/art/fireball.webp" alt="">
    <span class="cf-type">Offensive</span><b class="cf-name" style="${fit}">Fireball</b><p class="cf-null">[x]</p>
    <p class="cf-story">Story : hot</p><p class="cf-rule">Deal 1 damage</p></div>`;
  await at('probe.html', { width: 1280, height: 800 }, async (page) => {
    const read = async (w, fit) => {
      await fill(page, face(w, fit));
      return page.evaluate(() => {
        const g = (s, p) => getComputedStyle(document.querySelector(s)).getPropertyValue(p);
        return {
          story: g('.cf-story', 'display'),
          rule: g('.cf-rule', 'display'),
          nul: g('.cf-null', 'display'),
          name: parseFloat(g('.cf-name', 'font-size')),
          nameTop: g('.cf-name', 'top'),
          type: parseFloat(g('.cf-type', 'font-size')),
          family: g('.cardface', 'font-family'),
        };
      });
    };
    const close = (a, b) => Math.abs(a - b) < 0.05;
    let r = await read(300);
    assert.equal(r.story, 'block');
    assert.ok(close(r.name, 30), String(r.name));
    assert.ok(close(r.type, 19.8));
    assert.match(r.family, /^Oswald/);
    r = await read(300, '--fit: 0.5');
    assert.ok(close(r.name, 15));
    r = await read(191);
    assert.equal(r.story, 'block');
    r = await read(190);
    assert.deepEqual([r.story, r.rule], ['none', 'block']);
    assert.ok(close(r.name, 20.9), String(r.name)); // 11cqw: a long name stays on its line
    r = await read(111);
    assert.deepEqual([r.rule, r.nul], ['block', 'block']);
    r = await read(110);
    assert.deepEqual([r.story, r.rule, r.nul], ['none', 'none', 'none']);
    assert.ok(close(r.name, 12.1), String(r.name));
    assert.equal(r.type, 0);
    await page.evaluate(() => document.documentElement.setAttribute('lang', 'th'));
    r = await read(300);
    assert.match(r.family, /^Prompt/);
    assert.ok(close(r.name, 24.6), String(r.name));
    // top is a share of the face's height: 16% of 300 * 2032 / 1392
    assert.ok(close(parseFloat(r.nameTop), 0.16 * 300 * 2032 / 1392), r.nameTop);
  });
});

test('the live card face: enlarged sizes', async () => {
  await at('probe.html', { width: 1280, height: 800 }, async (page) => {
    await fill(page, '<div class="overlay"><div class="cardface zoom"></div><div class="cardface sheet-card"></div></div>');
    const [zoom, sheet] = await page.$$eval('.cardface', (els) => els.map((e) => e.getBoundingClientRect().width));
    assert.ok(Math.abs(zoom - Math.min(520, 0.92 * 1280, (800 - 96) * 0.685)) < 0.5, String(zoom));
    assert.ok(Math.abs(sheet - Math.min(300, 0.62 * 1280, 0.7 * 800 * 0.685)) < 0.5, String(sheet));
  });
});

test('HP fill: green on your own seat, red on every other, bonus joined flat', async () => {
  await at('table.html', { width: 1280, height: 800 }, async (page) => {
    assert.equal((await styleOf(page, '.seat.me .hp i', ['background-color']))['background-color'], 'rgb(95, 207, 106)');
    const others = await page.$$eval('.opps .hp i', (els) => els.map((e) => getComputedStyle(e).backgroundColor));
    assert.ok(others.every((c) => c === 'rgb(232, 80, 60)'), others.join());
    const nok = await styleOf(page, '.seat[data-pid="3"] .hp i', ['border-top-right-radius', 'border-top-left-radius']);
    assert.equal(nok['border-top-right-radius'], '0px');
    assert.notEqual(nok['border-top-left-radius'], '0px');
    assert.equal((await styleOf(page, '.seat[data-pid="1"] .hp i', ['border-top-right-radius']))['border-top-right-radius'], '999px');
    const bar = await styleOf(page, '.hp', ['height', 'box-shadow', 'background-color']);
    assert.deepEqual(bar, { height: '16px', 'box-shadow': 'rgb(255, 255, 255) 0px 0px 0px 2px, rgb(16, 23, 47) 0px 0px 0px 4px', 'background-color': 'rgb(25, 35, 74)' });
  });
});

test('the hand fans from 621px: two cards at -5 and +5 degrees, one card straight, same height', async () => {
  await at('table.html', { width: 1280, height: 800 }, async (page) => {
    const two = await page.evaluate(() => {
      const h = document.querySelector('.hand');
      h.querySelector('.sel').classList.remove('sel');
      const cards = [...h.querySelectorAll('.hand-card')];
      return {
        rot: cards.map((c) => getComputedStyle(c).rotate),
        overlap: cards[0].getBoundingClientRect().right - cards[1].getBoundingClientRect().left,
        height: h.getBoundingClientRect().height,
        pad: getComputedStyle(h).paddingTop,
      };
    });
    assert.deepEqual(two.rot, ['-5deg', '5deg']);
    assert.equal(two.pad, '14px');
    const one = await page.evaluate(() => {
      const h = document.querySelector('.hand');
      h.querySelector('.hand-card + .hand-card').remove();
      h.insertAdjacentHTML('beforeend', '<div class="slot hand-slot"></div>');
      document.getAnimations().filter((a) => a instanceof CSSTransition).forEach((a) => a.finish());
      return { rot: getComputedStyle(h.querySelector('.hand-card')).rotate, height: h.getBoundingClientRect().height };
    });
    assert.equal(one.rot, 'none');
    assert.equal(one.height, two.height);
    // overlap measured on the untransformed layout: 14px
    const margin = await page.evaluate(() => {
      const h = document.querySelector('.hand');
      h.insertAdjacentHTML('afterbegin', '<button class="card-btn hand-card"><img class="card-img" src="/cards/heal.webp" alt=""></button>');
      return getComputedStyle(h.querySelectorAll('.hand-card')[1]).marginLeft;
    });
    assert.equal(margin, '-14px');
  });
  await at('table.html', { width: 620, height: 800 }, async (page) => {
    const rot = await page.$$eval('.hand-card', (els) => els.map((e) => getComputedStyle(e).rotate));
    assert.deepEqual(rot, ['none', 'none']);
  });
});

test('nothing makes the table scroll sideways', async () => {
  for (const width of [360, 390, 620, 980, 1280]) {
    await at('table.html', { width, height: 800 }, async (page) => {
      const over = await page.evaluate(() => document.scrollingElement.scrollWidth - innerWidth);
      assert.ok(over <= 0, `${width}: ${over}px wider`);
    });
  }
});

test('card backs fall back to the default back without an equipped one', async () => {
  await at('table.html', { width: 1280, height: 800 }, async (page) => {
    const plain = await styleOf(page, '.backs i', ['background-image']);
    assert.match(plain['background-image'], /\/cards\/back\.webp"\)$/);
    await page.evaluate(() => document.documentElement.style.setProperty('--card-back', 'url(/cosmetics/back.red.webp)'));
    assert.match((await styleOf(page, '.backs i', ['background-image']))['background-image'], /back\.red\.webp/);
  });
});

// z-index of every layer of the table's stacking order, as built on the page body.
const LAYERS = [
  ['#fx', '<div id="fx"></div>', '16'],
  ['#spot', '<div id="spot"></div>', '15'],
  ['#turnbar', '<div id="turnbar"></div>', '14'],
  ['#alert', '<div id="alert"><div class="alert-pill">x</div></div>', '30'],
  ['.edge-chip', '<div class="edge-chip left">x</div>', '17'],
  ['.overlay', '<div class="overlay"><div class="sheet"></div></div>', '20'],
];
test('stacking order of the table layers', async () => {
  await at('table.html', { width: 1280, height: 800 }, async (page) => {
    await page.evaluate(() => document.querySelectorAll('#fx, #spot').forEach((e) => e.remove()));
    for (const [sel, html, z] of LAYERS) {
      await fill(page, html, { body: true });
      const s = await styleOf(page, sel, ['z-index', 'position']);
      assert.deepEqual(s, { 'z-index': z, position: 'fixed' }, sel);
    }
    const noPointer = await page.$$eval('#fx, #spot, #turnbar, #alert, .edge-chip', (els) => els.map((e) => getComputedStyle(e).pointerEvents));
    assert.ok(noPointer.every((p) => p === 'none'));
    // the log: a rail, a fixed panel at 15 when open, above the window while a card is inspected
    await page.evaluate(() => document.querySelector('.log').classList.add('open'));
    assert.deepEqual(await styleOf(page, '.log', ['z-index', 'position', 'width']), { 'z-index': '15', position: 'fixed', width: '330px' });
    await page.evaluate(() => document.documentElement.classList.add('inspecting'));
    assert.equal((await styleOf(page, '.log', ['z-index']))['z-index'], '21');
    const hidden = await page.$$eval('#fx, #spot, #turnbar', (els) => els.map((e) => getComputedStyle(e).visibility));
    assert.deepEqual(hidden, ['hidden', 'hidden', 'hidden']);
    await page.evaluate(() => document.documentElement.className = 'last-hit');
    assert.deepEqual(await styleOf(page, 'html', ['z-index', 'position', 'pointer-events'], '::after'), { 'z-index': '15', position: 'fixed', 'pointer-events': 'none' });
    // inside the table: bubbles 5, Void Shield 2, labels 7, numbers 6, watermark -1
    await fill(page, '<span class="float tag hit"><i>x</i><i>x</i><i>x</i></span><span class="float tag num heal"><i>1</i><i>1</i><i>1</i></span><svg class="void-cells"></svg>', { body: true });
    const inner = await page.evaluate(() => ['.bubble', '.float.tag.hit', '.float.tag.num', '.void-cells', '.table-mark', '.taunt-badge']
      .map((s) => getComputedStyle(document.querySelector(s)).zIndex));
    assert.deepEqual(inner, ['5', '7', '6', '2', '-1', '2']);
  });
  await at('table.html', { width: 980, height: 800 }, async (page) => {
    assert.deepEqual(await styleOf(page, '.log', ['z-index', 'position', 'visibility']), { 'z-index': '22', position: 'fixed', visibility: 'hidden' });
    await page.evaluate(() => document.querySelector('.log').classList.add('open'));
    await nextFrames(page);
    assert.equal((await styleOf(page, '.log', ['visibility'])).visibility, 'visible');
    await page.evaluate(() => document.documentElement.classList.add('tut-on'));
    assert.equal((await styleOf(page, '.log', ['display'])).display, 'none');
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
  await at('probe.html', { width: 1280, height: 800 }, async (page) => {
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

// Which animation runs where, with its duration (and what the state classes change).
const RUNS = [
  ['<div class="overlay"><div class="sheet"></div></div>', '.overlay', '', 'fade', '0.18s'],
  ['<div class="overlay"><div class="sheet"></div></div>', '.sheet', '', 'rise', '0.22s'],
  ['<div class="overlay settled"><div class="sheet"></div></div>', '.sheet', '', 'none', '0s'],
  ['<div class="seat hit"></div>', '.seat', '', 'hit-squash', '0.46s'],
  ['<div class="seat hit" style="--t: 230ms"></div>', '.seat', '', 'hit-squash', '0.23s'],
  ['<div class="seat hit"></div>', '.seat', 'no-shake', 'hit-squash-still', '0.46s'],
  ['<div class="seat targetable"></div>', '.seat', '', 'beckon', '1.2s', '::after'],
  ['<div class="seat is-taunt"></div>', '.seat', '', 'taunt-pulse', '0.9s', '::before'],
  ['<span class="float tag hit"></span>', '.float', '', 'float', '1.2s'],
  ['<span class="float tag num hit"></span>', '.float', '', 'num-pop', '1.05s'],
  ['<div class="pile flip"><img class="card-img" alt=""></div>', '.card-img', '', 'flip', '0.7s'],
  ['<div class="pile turn-over"><img class="card-img" alt=""></div>', '.card-img', '', 'turn-over', '0.85s'],
  ['<div id="spot" class="show"><figure></figure></div>', 'figure', '', 'spot-pop', '0.32s'],
  ['<div id="spot" class="show"><figure></figure></div>', 'figure', 'potato', 'spot-pop-lite', '0.32s'],
  ['<div id="alert"><div class="alert-pill">x</div></div>', '.alert-pill', '', 'alert-pill', '2.6s'],
  ['<div id="alert"></div>', '#alert', '', 'alert-edge', '1.1s', '::before'],
  ['<span class="turn-badge">x</span>', '.turn-badge', '', 'pop', '0.3s'],
  ['<span class="bubble">x</span>', '.bubble', '', 'pop', '0.25s'],
  ['<span class="bubble settled">x</span>', '.bubble', '', 'none', '0s'],
  ['<div class="edge-chip">x</div>', '.edge-chip', '', 'pop', '0.25s'],
  ['<button class="btn pressing">x</button>', '.btn', '', 'btn-tear', '0.2s', '::after'],
];
test('animations run on their elements; no-shake and potato swap them', async () => {
  await at('probe.html', { width: 1280, height: 800 }, async (page) => {
    for (const [html, sel, cls, name, dur, pseudo] of RUNS) {
      await fill(page, html, { htmlClass: cls });
      const s = await styleOf(page, sel, ['animation-name', 'animation-duration'], pseudo);
      assert.deepEqual([s['animation-name'], s['animation-duration']], [name, dur], `${html} ${cls}`);
    }
  });
});

test('reduced motion: hit seats hold still, numbers fade in place', async () => {
  await at('probe.html', { width: 1280, height: 800 }, async (page) => {
    await fill(page, '<div class="seat hit"><span class="float tag num hit"></span></div>');
    assert.equal((await styleOf(page, '.seat', ['animation-name']))['animation-name'], 'none');
    assert.equal((await styleOf(page, '.float', ['animation-name']))['animation-name'], 'num-fade');
  }, { reducedMotion: 'reduce' });
});

test('calm: everything jumps to its end, and the alert, its pill and the labels stay visible', async () => {
  await at('probe.html', { width: 1280, height: 800 }, async (page) => {
    await fill(page, `<div class="overlay"><div class="sheet"></div></div>
      <div id="alert"><div class="alert-pill">Mali plays Fireball at you</div></div>
      <div class="seat is-taunt"><div class="seat-body"><span class="float tag hit"><i>−1 card</i><i>−1 card</i><i>−1 card</i></span>
      <span class="float tag num hit"><i>2</i><i>2</i><i>2</i></span>
      <svg class="void-cells"><path class="cell" d="M0 0h10v10z"/></svg></div></div>
      <ol class="days"><li class="day now">Day 3</li></ol>
      <button class="btn armed"><span class="buy-fill" style="animation-duration: 2500ms"></span><span class="lab">Buy</span></button>`,
    { htmlClass: 'calm' });
    await nextFrames(page);
    const sheet = await styleOf(page, '.sheet', ['animation-duration', 'animation-iteration-count', 'transition-duration']);
    assert.deepEqual(sheet, { 'animation-duration': '1e-05s', 'animation-iteration-count': '1', 'transition-duration': '1e-05s' });
    // the fault: these ended on their invisible last frame at once
    for (const [sel, pseudo] of [['#alert', '::before'], ['.alert-pill', null], ['.float.tag.hit', null], ['.float.tag.num', null]]) {
      const s = await styleOf(page, sel, ['animation-name', 'opacity'], pseudo);
      assert.deepEqual(s, { 'animation-name': 'none', opacity: '1' }, sel + (pseudo || ''));
    }
    const pill = await page.evaluate(() => document.querySelector('.alert-pill').getBoundingClientRect());
    assert.ok(pill.width > 0 && pill.top === 72);
    assert.equal((await styleOf(page, '.seat.is-taunt', ['box-shadow', 'animation-name'], '::before'))['box-shadow'], 'rgba(226, 86, 74, 0.6) 0px 0px 0px 3px');
    assert.deepEqual(await styleOf(page, '.void-cells .cell', ['animation-name', 'opacity']), { 'animation-name': 'none', opacity: '0.3' });
    assert.deepEqual(await styleOf(page, '.day.now', ['animation-name', 'box-shadow']), { 'animation-name': 'none', 'box-shadow': 'rgba(253, 224, 71, 0.18) 0px 0px 0px 4px' });
    assert.equal((await styleOf(page, '.buy-fill', ['transform'])).transform, 'matrix(0, 0, 0, 1, 0, 0)');
    // without calm the same elements animate
    await page.evaluate(() => document.documentElement.classList.remove('calm'));
    assert.equal((await styleOf(page, '.alert-pill', ['animation-name']))['animation-name'], 'alert-pill');
    assert.equal((await styleOf(page, '.float.tag.hit', ['animation-name']))['animation-name'], 'float');
  });
});

test('state classes: alerted rings your seat, tut-wait switches buttons off, tut-on makes room for the strip', async () => {
  await at('table.html', { width: 1280, height: 800 }, async (page) => {
    await page.evaluate(() => {
      document.documentElement.className = 'alerted tut-on tut-wait';
      document.documentElement.style.setProperty('--tut-h', '60px');
    });
    await settle(page);
    assert.equal((await styleOf(page, '.seat.me', ['box-shadow']))['box-shadow'], 'rgb(232, 80, 60) 0px 0px 0px 3px, rgba(232, 80, 60, 0.7) 0px 0px 24px 0px');
    const off = await styleOf(page, '.actions .btn', ['opacity', 'pointer-events', 'background-color']);
    assert.deepEqual(off, { opacity: '0.5', 'pointer-events': 'none', 'background-color': 'rgba(0, 0, 0, 0)' });
    assert.equal((await styleOf(page, '.actions .btn', ['content'], '::before')).content, 'none');
    assert.deepEqual(await styleOf(page, '.table', ['height', 'margin-top']), { height: '740px', 'margin-top': '60px' });
  });
});

// The drawn buttons: picture by colour and state, the tear, the drop.
const BUTTONS = [
  ['<button class="btn">Go</button>', '.btn', 'button_blue.webp', 'rgb(249, 249, 249)', 'none'],
  ['<button class="btn primary">Go</button>', '.btn', 'button_yellow.webp', 'rgb(24, 34, 63)', 'none'],
  ['<button class="btn danger">Go</button>', '.btn', 'button_red.webp', 'rgb(255, 255, 255)', 'none'],
  ['<button class="btn primary" disabled>Go</button>', '.btn', 'button_grey.webp', 'rgb(86, 92, 112)', 'none'],
  ['<button class="btn primary pressing" disabled>Go</button>', '.btn', 'button_grey.webp', 'rgb(86, 92, 112)', 'none'],
  ['<button class="btn pressing">Go</button>', '.btn', 'button_blue_down.webp', 'rgb(249, 249, 249)', 'matrix(1, 0, 0, 1, 0, 3)'],
  ['<button class="btn ghost pressing">Go</button>', '.btn', 'button_blue_down.webp', 'rgb(249, 249, 249)', 'matrix(1, 0, 0, 1, 0, 2)'],
  ['<button class="btn primary pressing">Go</button>', '.btn', 'button_yellow_down.webp', 'rgb(24, 34, 63)', 'matrix(1, 0, 0, 1, 0, 3)'],
  ['<button class="btn danger pressing">Go</button>', '.btn', 'button_red_down.webp', 'rgb(255, 255, 255)', 'matrix(1, 0, 0, 1, 0, 3)'],
  ['<button class="icon leave armed">x</button>', '.icon', 'button_red.webp', 'rgb(255, 255, 255)', 'none'],
  ['<button class="icon leave armed pressing">x</button>', '.icon', 'button_red_down.webp', 'rgb(255, 255, 255)', 'matrix(1, 0, 0, 1, 0, 3)'],
  ['<div class="shop-tabs"><button class="on pressing">x</button></div>', 'button', 'button_yellow_down.webp', 'rgb(24, 34, 63)', 'matrix(1, 0, 0, 1, 0, 2)'],
  ['<div class="shop-tabs"><button class="pressing">x</button></div>', 'button', 'button_blue_down.webp', 'rgb(249, 249, 249)', 'matrix(1, 0, 0, 1, 0, 2)'],
  ['<div class="size-chips"><button class="on">4</button></div>', 'button', 'button_yellow.webp', 'rgb(24, 34, 63)', 'none'],
  ['<div class="dd open"><button class="dd-btn">x</button></div>', '.dd-btn', 'button_yellow.webp', 'rgb(24, 34, 63)', 'none'],
  ['<div class="mode-sizes"><button disabled>2</button></div>', 'button', 'button_grey.webp', 'rgb(86, 92, 112)', 'none'],
  ['<div class="title-links"><button class="pressing">x</button></div>', 'button', 'button_blue_down.webp', 'rgb(249, 249, 249)', 'matrix(1, 0, 0, 1, 0, 3)'],
];
test('drawn buttons: 9-slice picture, colour by state, tear while pressed', async () => {
  await at('probe.html', { width: 1280, height: 800 }, async (page) => {
    for (const [html, sel, picture, color, transform] of BUTTONS) {
      await fill(page, html);
      const b = await styleOf(page, sel, ['border-image-source', 'border-image-slice', 'border-image-width', 'box-shadow', 'z-index', 'inset'], '::before');
      assert.ok(b['border-image-source'].endsWith(`/ui/${picture}")`), `${html}: ${b['border-image-source']}`);
      assert.equal(b['border-image-slice'], '16 fill');
      assert.equal(b['box-shadow'], 'rgb(16, 23, 47) 0px 0px 0px 3px');
      assert.equal(b['z-index'], '-1');
      const el = await styleOf(page, sel, ['color', 'transform', 'opacity', 'background-image', 'isolation']);
      assert.deepEqual([el.color, el.transform, el.opacity, el['background-image'], el.isolation], [color, transform, '1', 'none', 'isolate'], html);
      const tear = await styleOf(page, sel, ['content', 'background-image', 'background-position', 'background-size'], '::after');
      if (transform === 'none') {
        assert.equal(tear.content, 'none', html);
      } else {
        assert.match(tear['background-image'], /tear_step/, html);
        assert.equal(tear['background-size'], 'auto 100%');
        assert.equal(tear['background-position'], sel === '.icon' ? '50% 50%' : '72% 50%', html);
      }
    }
  });
});

test('drawn outline keeps its thickness from a 40px icon to the Play button; settings rows are never drawn', async () => {
  await at('probe.html', { width: 1280, height: 800 }, async (page) => {
    await fill(page, `<button class="icon">x</button><button class="btn title-play">Play</button>
      <button class="set-link pressing">How to play</button><button class="btn small">s</button>`);
    const icon = await page.evaluate(() => {
      const r = document.querySelector('.icon').getBoundingClientRect();
      return [r.width, r.height];
    });
    assert.deepEqual(icon, [40, 40]);
    const play = await page.evaluate(() => document.querySelector('.title-play').getBoundingClientRect().width);
    assert.equal(play, 340);
    const a = await styleOf(page, '.icon', ['box-shadow', 'border-image-width'], '::before');
    const b = await styleOf(page, '.title-play', ['box-shadow', 'border-image-width'], '::before');
    assert.equal(a['box-shadow'], b['box-shadow']);
    assert.deepEqual([a['border-image-width'], b['border-image-width']], ['6px', '9px']);
    for (const pseudo of ['::before', '::after']) {
      assert.equal((await styleOf(page, '.set-link', ['content'], pseudo)).content, 'none');
    }
    assert.deepEqual(await styleOf(page, '.btn.small', ['min-height', 'padding-left', 'font-size']), { 'min-height': '34px', 'padding-left': '14px', 'font-size': '14px' });
  });
});

test('form controls: fields, switches and the dropdown list', async () => {
  await at('probe.html', { width: 1280, height: 800 }, async (page) => {
    await fill(page, `<input class="f"><button class="set-switch on"><i></i></button>
      <div class="dd open"><button class="dd-btn">x</button><ul class="dd-list"><li><button>a</button></li></ul></div>`);
    assert.deepEqual(await styleOf(page, '.f', ['min-height', 'border-top-left-radius', 'box-shadow']), {
      'min-height': '44px', 'border-top-left-radius': '12px', 'box-shadow': 'rgba(0, 0, 0, 0.25) 0px 3px 0px 0px inset',
    });
    await page.focus('.f');
    assert.equal((await styleOf(page, '.f', ['border-top-color']))['border-top-color'], 'rgb(239, 233, 153)');
    const sw = await page.evaluate(() => {
      const s = document.querySelector('.set-switch');
      return [s.getBoundingClientRect().width, s.getBoundingClientRect().height, getComputedStyle(s).backgroundColor, getComputedStyle(s.querySelector('i')).transform];
    });
    assert.deepEqual(sw, [50, 28, 'rgb(239, 233, 153)', 'matrix(1, 0, 0, 1, 22, 0)']);
    assert.deepEqual(await styleOf(page, '.dd-list', ['z-index', 'max-height', 'animation-name', 'margin-top', 'top']), {
      'z-index': '30', 'max-height': '240px', 'animation-name': 'dd-in', 'margin-top': '0px', top: '50px',
    });
  });
});
