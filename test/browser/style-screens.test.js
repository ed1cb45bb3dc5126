// Computed styles of the windows, notices, title, Play, room and results
// screens and of the menu pages: the numbers the layout depends on, read in
// chromium from markup built here against the real style.css.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './harness.js';
import { openFixture } from '../fixtures/style/serve.js';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

async function at(size, fn) {
  const { page, context } = await openFixture(browser, 'probe.html', size);
  try {
    return await fn(page);
  } finally {
    await context.close();
  }
}

/** Replaces #app's markup and puts `body` markup after it; ends entrances so styles show at rest. */
async function fill(page, { app = '', body = '', bodyClass = '' }) {
  await page.evaluate(
    ({ app, body, bodyClass }) => {
      document.querySelectorAll('body > :not(#app)').forEach((e) => e.remove());
      document.body.className = bodyClass;
      document.getElementById('app').innerHTML = app;
      document.body.insertAdjacentHTML('beforeend', body);
      document.getAnimations().filter((a) => a.effect?.getComputedTiming().iterations !== Infinity).forEach((a) => a.finish());
    },
    { app, body, bodyClass },
  );
}

function styleOf(page, sel, props) {
  return page.evaluate(
    ({ sel, props }) => {
      const el = document.querySelector(sel);
      if (!el) throw new Error('no element ' + sel);
      const cs = getComputedStyle(el);
      return Object.fromEntries(props.map((p) => [p, cs.getPropertyValue(p)]));
    },
    { sel, props },
  );
}

// Every layer of the page's stacking order that these screens own: markup, the element read, its z-index.
const LAYERS = [
  ['<div id="toast" class="show">Saved</div>', '#toast', '1001'],
  ['<div id="notes"><div class="note good">x</div></div>', '#notes', '1003'],
  ['<div id="invites"><div class="invite"><div class="invite-text"><b>Ann</b></div><i class="invite-time"></i></div></div>', '#invites', '1004'],
  ['<div id="update-bar"><div class="update-bar">Update in <b>0:30</b></div></div>', '#update-bar', '1005'],
  ['<div class="reconnect-pill"><i class="spinner"></i>Reconnecting</div>', '.reconnect-pill', '60'],
  ['<img class="fly-crystal" alt="">', '.fly-crystal', '1002'],
  ['<div class="fly-balance">12</div>', '.fly-balance', '1002'],
  ['<div class="overlay mode-overlay"><div class="sheet mode-window"></div></div>', '.mode-overlay', '30'],
  ['<div class="overlay daily-wrap"><div class="sheet daily-ask"></div></div>', '.daily-wrap', '40'],
  ['<div class="overlay wn-wrap"><div class="sheet wn-ask"></div></div>', '.wn-wrap', '44'],
  ['<div class="overlay signin-wrap"><div class="sheet signin-ask"></div></div>', '.signin-wrap', '45'],
  ['<div class="overlay name-ask-overlay"><div class="sheet name-ask"></div></div>', '.name-ask-overlay', '1000'],
  ['<div id="settings"><div class="overlay"><div class="sheet set-sheet"></div></div></div>', '#settings .overlay', '1000'],
  ['<div id="emotes-screen"><div class="overlay"><div class="sheet emote-sheet"></div></div></div>', '#emotes-screen .overlay', '1000'],
  ['<div id="tut"><div class="overlay"><div class="sheet tut-invite"></div></div></div>', '#tut .overlay', '40'],
  ['<div class="tut-guide"><p>Tap</p></div>', '.tut-guide', '30'],
  ['<div id="quit-ask"><div class="overlay"><div class="sheet quit-sheet"></div></div></div>', '#quit-ask .overlay', '2000'],
  ['<div class="upd-wrap"><div class="sheet upd-sheet"></div></div>', '.upd-wrap', '3000'],
  ['<div class="pop" id="chatbox"></div>', '.pop', '25'],
  ['<div class="overlay shop-detail-wrap"><div class="sheet shop-detail"></div></div>', '.shop-detail-wrap', '21'],
];

test('stacking order of windows and notices', async () => {
  await at({ width: 1280, height: 800 }, async (page) => {
    for (const [html, sel, z] of LAYERS) {
      await fill(page, { body: html });
      assert.deepEqual(await styleOf(page, sel, ['z-index', 'position']), { 'z-index': z, position: 'fixed' }, sel);
    }
  });
});

test('notes stack downwards with 8px gaps, take no taps and start below the deploy countdown', async () => {
  await at({ width: 1280, height: 800 }, async (page) => {
    const notes = '<div id="notes">' + [1, 2, 3, 4, 5].map((i) => `<div class="note${i % 2 ? ' good' : ' bad'}">Note ${i}</div>`).join('') + '</div>';
    await fill(page, { body: notes });
    const boxes = await page.$$eval('.note', (els) => els.map((e) => e.getBoundingClientRect()).map((r) => ({ top: r.top, bottom: r.bottom })));
    for (let i = 1; i < boxes.length; i++) assert.equal(Math.round(boxes[i].top - boxes[i - 1].bottom), 8);
    assert.equal(boxes[0].top, 16);
    assert.equal((await styleOf(page, '#notes', ['pointer-events']))['pointer-events'], 'none');
    const hit = await page.evaluate(() => {
      const r = document.querySelector('.note').getBoundingClientRect();
      return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)?.closest('#notes') != null;
    });
    assert.equal(hit, false, 'a tap on a note reaches the page');
    const badge = await page.evaluate(() => getComputedStyle(document.querySelector('.note.bad'), '::before').content);
    assert.equal(badge, '"!"');
    // with the countdown shown the notes start at 60px and never meet it
    await fill(page, { body: notes + '<div id="update-bar"><div class="update-bar">Update in <b>0:30</b></div></div>', bodyClass: 'has-update' });
    const [bar, first] = await page.evaluate(() => [
      document.querySelector('#update-bar').getBoundingClientRect().bottom,
      document.querySelector('.note').getBoundingClientRect().top,
    ]);
    assert.equal(first, 60);
    assert.ok(bar <= first, `bar ends at ${bar}, notes start at ${first}`);
  });
});

test('title: stickers only above 1100px; the top bar stays one row on a 360px phone', async () => {
  const title = `<section class="title"><div class="doodles on-title">${'<img class="doodle star" alt="">'.repeat(14)}</div>
    <header class="title-top"><div class="title-left"><button class="icon">g</button><button class="icon">n</button>
    <a class="btn ghost small friends-btn discord-btn" href="#"><svg></svg><span>Join our Discord</span></a></div>
    <div class="title-settings"><button class="icon">s</button><button class="icon">c</button></div>
    <div class="account"><button class="friends-btn">f</button><button class="coins-pill">120</button><button class="avatar-btn"><svg class="av" width="40" height="40"></svg></button></div></header>
    <div class="title-main"><button class="btn primary title-play">Play</button></div></section>`;
  for (const [width, shown] of [[1100, 'none'], [1101, 'block']]) {
    await at({ width, height: 800 }, async (page) => {
      await fill(page, { app: title });
      assert.equal((await styleOf(page, '.doodles.on-title', ['display'])).display, shown, `at ${width}px`);
    });
  }
  await at({ width: 360, height: 740 }, async (page) => {
    await fill(page, { app: title });
    const rows = await page.evaluate(() => {
      const kids = [...document.querySelectorAll('.title-top > *')].map((e) => e.getBoundingClientRect());
      return { tops: kids.map((r) => Math.round(r.top)), right: Math.max(...kids.map((r) => r.right)), left: Math.min(...kids.map((r) => r.left)) };
    });
    assert.equal(new Set(rows.tops).size, 1, JSON.stringify(rows));
    assert.ok(rows.left >= 0 && rows.right <= 360, JSON.stringify(rows));
    assert.equal((await styleOf(page, '.discord-btn span', ['display'])).display, 'none');
    assert.deepEqual(await styleOf(page, '.title-top', ['padding-top', 'column-gap']), { 'padding-top': '10px', 'column-gap': '8px' });
  });
});

test('Multiplayer window: the tile not chosen is dimmed, the chosen one shows only its chooser', async () => {
  await at({ width: 1280, height: 800 }, async (page) => {
    await fill(page, {
      body: `<div class="overlay mode-overlay"><div class="sheet mode-window"><div class="modes">
        <div class="mode ffa on"><div class="mode-art"></div><div class="mode-copy"><h3>Free for all</h3></div>
          <div class="mode-choose"><div class="mode-sizes"><button>2</button><button class="on">3</button></div></div></div>
        <div class="mode team off"><div class="mode-art"></div><div class="mode-copy"><h3>Teams</h3></div></div></div></div></div>`,
    });
    assert.deepEqual(await styleOf(page, '.mode.off', ['opacity', 'filter']), { opacity: '0.32', filter: 'grayscale(0.6)' });
    assert.equal((await styleOf(page, '.mode.on .mode-copy', ['visibility'])).visibility, 'hidden');
    assert.deepEqual(await styleOf(page, '.mode-choose', ['position', 'z-index', 'top', 'display']), { position: 'absolute', 'z-index': '5', top: '0px', display: 'grid' });
    assert.equal((await styleOf(page, '.mode-sizes', ['grid-template-columns']))['grid-template-columns'].split(' ').length, 5);
    assert.equal((await styleOf(page, '.mode.ffa', ['--glow']))['--glow'].trim(), 'rgba(232, 80, 60, .38)');
    assert.equal((await styleOf(page, '.mode.team', ['--glow']))['--glow'].trim(), 'rgba(159, 227, 255, .32)');
  });
});

test('results: six players with awards never scroll sideways; rows follow the pace', async () => {
  const row = (i) => `<li style="--i:${i}" class="${i === 0 ? 'me' : ''}"><b class="place">${i + 1}</b><svg class="av" width="34" height="34"></svg>
    <span>A rather long player name number ${i} that goes on</span><span class="award"><span class="award-pic"><img class="award-icon" alt=""><img class="award-star" alt=""></span><b>Sharpshooter of the round</b></span>
    <span class="tag presence here"><i></i>In room</span></li>`;
  await at({ width: 390, height: 844 }, async (page) => {
    await fill(page, {
      body: `<div class="overlay"><div class="sheet results won" style="--pace:2"><div class="results-hero"><h2>You win!</h2></div>
        <ol class="results-list rows-in">${[0, 1, 2, 3, 4, 5].map(row).join('')}</ol></div></div>`,
    });
    const list = await page.evaluate(() => {
      const l = document.querySelector('.results-list');
      return { sw: l.scrollWidth, cw: l.clientWidth, ox: getComputedStyle(l).overflowX, gutter: getComputedStyle(l).scrollbarGutter };
    });
    assert.ok(list.sw <= list.cw, JSON.stringify(list));
    assert.deepEqual([list.ox, list.gutter], ['hidden', 'stable']);
    assert.equal((await styleOf(page, '.results', ['width']))['width'], '358px'); // min(440px, 100%) inside 16px padding
    assert.equal((await styleOf(page, '.results-hero h2', ['color']))['color'], 'rgb(239, 233, 153)');
    // at pace 2 the third row waits (0.3s + 2 * 0.07s) / 2 and runs 0.16s
    const timing = await page.evaluate(() => {
      const cs = getComputedStyle(document.querySelectorAll('.results-list > li')[2]);
      return [cs.animationName, cs.animationDuration, cs.animationDelay];
    });
    assert.equal(timing[0], 'row-in');
    assert.ok(Math.abs(parseFloat(timing[1]) - 0.16) < 1e-6, timing[1]);
    assert.ok(Math.abs(parseFloat(timing[2]) - 0.22) < 1e-6, timing[2]);
  });
});

test('the room lobby: code, seats and team stripes', async () => {
  await at({ width: 1280, height: 800 }, async (page) => {
    await fill(page, {
      app: `<div class="room"><header class="room-top"><div class="room-code"><span>Room</span><b>AB12CD</b></div></header>
        <div class="room-body"><section class="room-panel"><ul class="room-seats teams"><li class="team-group team-1"><h4>Blue</h4>
        <ul class="room-seats"><li><svg class="av" width="44" height="44"></svg><div class="who"><b>Ann</b><span class="tag">Host</span></div></li>
        <li class="open"><i class="av-empty"></i></li></ul></li></ul></section></div><footer class="room-foot"><p class="muted">Waiting</p><button class="btn primary">Start</button></footer></div>`,
    });
    assert.deepEqual(await styleOf(page, '.room-code b', ['font-size', 'letter-spacing', 'color']), {
      'font-size': '26px', 'letter-spacing': '3.64px', color: 'rgb(239, 233, 153)',
    });
    assert.equal((await styleOf(page, '.team-group', ['box-shadow']))['box-shadow'], 'rgb(74, 163, 255) 4px 0px 0px 0px inset');
    assert.equal((await styleOf(page, '.team-group h4', ['color'])).color, 'rgb(124, 192, 255)');
    assert.deepEqual(await styleOf(page, '.av-empty', ['width', 'height', 'border-top-style']), { width: '44px', height: '44px', 'border-top-style': 'dashed' });
    assert.equal((await styleOf(page, '.room-seats .room-seats > li', ['min-height']))['min-height'], '56px');
    // a seat's cartoon label is a tag as well, and must not become a pill
    await fill(page, { app: '<span class="tag">Host</span><span class="float tag hit"><i>x</i><i>x</i><i>x</i></span>' });
    assert.deepEqual(await styleOf(page, '.tag:not(.float)', ['background-color', 'padding-left', 'font-size']), {
      'background-color': 'rgba(255, 255, 255, 0.1)', 'padding-left': '8px', 'font-size': '11px',
    });
    assert.deepEqual(await styleOf(page, '.float.tag', ['background-color', 'padding-left', 'font-size']), {
      'background-color': 'rgba(0, 0, 0, 0)', 'padding-left': '0px', 'font-size': '21px',
    });
  });
});

test('profile page: fills a wide screen, one scrolling column at 1100px and below', async () => {
  const markup = `<div class="overlay page-view"><div class="sheet profile-page"><div class="profile-cols">
    <section class="profile-panel profile-me"></section><section class="profile-panel profile-show"></section>
    <section class="profile-panel profile-ach"></section><section class="profile-panel profile-record"></section></div></div></div>`;
  const cases = [
    [1101, '"me show" "me ach" "rec ach"', 'hidden'],
    [1100, '"me" "show" "ach" "rec"', 'auto'],
    [760, '"me" "rec" "show" "ach"', 'auto'],
  ];
  for (const [width, areas, overflow] of cases) {
    await at({ width, height: 800 }, async (page) => {
      await fill(page, { app: markup });
      assert.equal((await styleOf(page, '.profile-cols', ['grid-template-areas']))['grid-template-areas'], areas, `at ${width}px`);
      assert.equal((await styleOf(page, '.profile-page', ['overflow-y']))['overflow-y'], overflow, `at ${width}px`);
    });
  }
});

test('weekly track: a road between neighbours, turns under the end or start tile', async () => {
  await at({ width: 1280, height: 800 }, async (page) => {
    const steps = (n) => Array.from({ length: n }, (_, i) => `<li class="step${i === 0 ? ' done' : i === 1 ? ' now' : ' locked'}">${i}</li>`).join('<li class="step-link"></li>');
    await fill(page, {
      app: `<ol class="track" style="--cols:4; width: 700px">${steps(4)}<li class="step-turn at-end"></li>${steps(4)}<li class="step-turn at-start on"></li>${steps(4)}</ol>`,
    });
    const cols = (await styleOf(page, '.track', ['grid-template-columns']))['grid-template-columns'].split(' ');
    assert.equal(cols.length, 7);
    assert.deepEqual([cols[1], cols[3], cols[5]], ['28px', '28px', '28px']);
    // (700 - 3 * 28) / 4 / 2 - 5 = 72px from the edge: under the middle of the last or first tile
    const turns = await page.evaluate(() =>
      [...document.querySelectorAll('.step-turn')].map((e) => {
        const cs = getComputedStyle(e, '::before');
        return [cs.right, cs.left, cs.backgroundColor];
      }),
    );
    assert.equal(turns[0][0], '72px');
    assert.deepEqual([turns[1][1], turns[1][2]], ['72px', 'rgb(239, 233, 153)']);
    assert.equal(turns.length, 2);
    assert.deepEqual(await styleOf(page, '.step.done', ['background-color', 'border-top-color']), { 'background-color': 'rgb(42, 58, 112)', 'border-top-color': 'rgb(233, 196, 106)' });
    assert.deepEqual(await styleOf(page, '.step.now', ['border-top-color', 'animation-name']), { 'border-top-color': 'rgb(253, 224, 71)', 'animation-name': 'day-pulse' });
  });
});

test('deck builder at 700px: one panel at a time', async () => {
  await at({ width: 700, height: 800 }, async (page) => {
    await fill(page, {
      app: `<div class="overlay page-view"><div class="sheet wide deck-sheet"><div class="deck-cols show-pool">
        <div class="deck-meters"></div><div class="deck-view"><button>Deck</button><button class="on">Cards</button></div>
        <div class="deck-mine"></div><div class="deck-pool"><div class="deck-grid"><div class="deck-card"></div></div></div></div></div></div>`,
    });
    assert.equal((await styleOf(page, '.deck-mine', ['display'])).display, 'none');
    assert.equal((await styleOf(page, '.deck-pool', ['display'])).display, 'flex');
    assert.equal((await styleOf(page, '.deck-view', ['display'])).display, 'grid');
    await page.evaluate(() => document.querySelector('.deck-cols').classList.replace('show-pool', 'show-mine'));
    assert.deepEqual([(await styleOf(page, '.deck-mine', ['display'])).display, (await styleOf(page, '.deck-pool', ['display'])).display], ['grid', 'none']);
  });
});

test('deck tiles: a ribbon on one tile lines up every pile', async () => {
  await at({ width: 1280, height: 800 }, async (page) => {
    await fill(page, {
      app: `<ul class="deck-tiles"><li class="main"><span class="main-ribbon">Main</span><button class="deck-tile"><i class="deck-pile"></i><b>One</b></button></li>
        <li><button class="deck-tile"><i class="deck-pile"></i><b>Two</b></button></li></ul>`,
    });
    const tops = await page.$$eval('.deck-pile', (els) => els.map((e) => e.getBoundingClientRect().top));
    assert.equal(tops[0], tops[1]);
    assert.equal((await styleOf(page, 'li:not(.main) .deck-tile', ['padding-top']))['padding-top'], '38px');
  });
});

test('phones: shop tab labels wrap, friend rows wrap to keep names whole', async () => {
  await at({ width: 360, height: 740 }, async (page) => {
    await fill(page, {
      app: `<div class="shop-tabs" style="width:336px"><button><img class="tab-ico" alt=""><span>Card backs and more</span></button><button><span>Avatars</span></button><button><span>Quick chats</span></button></div>
        <ul class="friend-list" style="width:330px"><li class="friend"><span class="face-ring online"><svg width="40" height="40"></svg></span>
        <div class="friend-who"><span class="friend-name">Somebody With A Long Name</span><span class="status online"><i class="dot"></i>Online</span></div>
        <div class="friend-acts"><button class="btn small">Invite</button><button class="btn small danger">Remove</button></div></li></ul>`,
    });
    const tab = await styleOf(page, '.shop-tabs button span', ['white-space', 'font-size']);
    assert.deepEqual(tab, { 'white-space': 'normal', 'font-size': '12px' });
    const name = await page.evaluate(() => {
      const n = document.querySelector('.friend-name');
      return { sw: n.scrollWidth, cw: n.clientWidth };
    });
    assert.ok(name.sw <= name.cw, JSON.stringify(name));
    const [who, acts] = await page.evaluate(() => ['.friend-who', '.friend-acts'].map((s) => document.querySelector(s).getBoundingClientRect().top));
    assert.ok(acts > who, 'the buttons move below the name');
    assert.equal((await styleOf(page, '.face-ring.online', ['box-shadow']))['box-shadow'], 'rgb(95, 207, 106) 0px 0px 0px 2px');
  });
});

test('page header, settings rows and legal text', async () => {
  await at({ width: 1280, height: 800 }, async (page) => {
    await fill(page, {
      app: `<div class="overlay page-view"><div class="sheet legal-page"><header class="screen-head"><div class="page-title"><h2>Privacy</h2></div>
        <div class="page-tools"><span class="pill">3 / 5</span><button class="btn ghost small page-back">Back</button></div></header>
        <section><h3>Data</h3><p>${'word '.repeat(80)}</p></section></div></div>`,
      body: `<div id="settings"><div class="overlay"><div class="sheet set-sheet"><h2>Settings</h2><div class="set-row off"><span>Shake</span><button class="set-switch"><i></i></button></div>
        <button class="set-link"><span>How to play</span><span>›</span></button><div class="set-legal"><button>Privacy</button><button>Terms</button></div></div></div></div>`,
    });
    assert.deepEqual(await styleOf(page, '.screen-head h2', ['font-size', 'white-space']), { 'font-size': '26px', 'white-space': 'nowrap' });
    assert.deepEqual(await styleOf(page, '.page-tools .pill', ['height', 'border-top-color', 'color']), {
      height: '34px', 'border-top-color': 'rgb(239, 233, 153)', color: 'rgb(239, 233, 153)',
    });
    assert.equal((await styleOf(page, '.legal-page', ['line-height']))['line-height'], '24.75px');
    const p = await page.evaluate(() => {
      const el = document.querySelector('.legal-page p');
      const probe = document.createElement('span');
      probe.style.cssText = 'position:absolute;width:68ch';
      el.append(probe);
      return [el.getBoundingClientRect().width, probe.getBoundingClientRect().width];
    });
    assert.ok(Math.abs(p[0] - p[1]) < 0.5, JSON.stringify(p));
    assert.deepEqual(await styleOf(page, '.set-sheet', ['width', 'padding-top']), { width: '440px', 'padding-top': '22px' });
    assert.equal((await styleOf(page, '.set-row', ['min-height']))['min-height'], '52px');
    assert.equal((await styleOf(page, '.set-row.off > span', ['color'])).color, 'rgba(249, 249, 249, 0.64)');
    const dot = await page.evaluate(() => getComputedStyle(document.querySelectorAll('.set-legal > button')[1], '::before').content);
    assert.equal(dot, '"·"');
  });
});

test('a volume slider stays on its label’s row on a phone, even beside a long Thai label', async () => {
  await at({ width: 390, height: 844 }, async (page) => {
    const row = (label) =>
      `<div class="set-row"><span>${label}</span><span class="set-slider"><input type="range" min="0" max="100" value="100"><output>100%</output></span></div>`;
    await fill(page, {
      body: `<div id="settings"><div class="overlay"><div class="sheet set-sheet"><h2>ตั้งค่า</h2>${row('เพลง')}${row('เสียงเอฟเฟกต์')}</div></div></div>`,
    });
    const rows = await page.evaluate(() =>
      [...document.querySelectorAll('.set-row')].map((r) => {
        const [label, slider] = [...r.children].map((el) => el.getBoundingClientRect());
        return { sameLine: Math.abs(label.top + label.height / 2 - (slider.top + slider.height / 2)) < 4, inside: slider.right <= r.getBoundingClientRect().right + 0.5 };
      }),
    );
    assert.deepEqual(rows, [{ sameLine: true, inside: true }, { sameLine: true, inside: true }]);
  });
});
