// The Profile page, the showcase picker, another player's card at the table,
// the name prompt after a first sign-in, the account corner and the support
// window, against the stand-in over real sockets.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, until, signInOn } from './harness.js';
import { keptPage } from './kept-page.js';

const standIn = pageSuite();
// one page for the file, wiped and signed in afresh for each test
const kept = keptPage(standIn);

const signedIn = (email, fields, { ask = false, storage = {} } = {}) => kept.signIn(email, fields, { ask, storage });

const goPage = (page, name) => page.evaluate(async (n) => (await import('/client/routes.js')).go(n), name);
const text = (page, sel) => page.evaluate((s) => document.querySelector(s)?.textContent ?? null, sel);

test('profile page: who, record, showcase shelf and achievements', async () => {
  const { page, errors } = await signedIn('me@test', {
    name: 'Mira', coins: 140, earned: 900, games: 8, wins: 6, slots: 3, owned: ['javelin', 'fireball'],
  });
  try {
    await goPage(page, 'profile');
    await page.waitForSelector('#app .profile-page');
    assert.equal(await page.evaluate(() => location.pathname), '/profile');
    assert.equal(await text(page, '.me-name'), 'Mira');
    const info = await page.$$eval('.me-info li', (li) => li.map((l) => l.textContent.trim()));
    assert.equal(info.length, 2);
    assert.match(info[0], /^Crystals\s*140$/);
    assert.match(info[1], /^Emailme@test\s*Google · only you can see this$/);
    const stats = await page.$$eval('.profile-record .stat', (s) => s.map((x) => [x.querySelector('span').textContent, x.querySelector('b').textContent]));
    assert.deepEqual(stats, [['Games', '8'], ['Wins', '6'], ['Win rate', '75%'], ['Crystals earned', '900']]);
    assert.equal(await page.getAttribute('.profile-record .stat-bar i', 'style'), '--p:0.75');
    assert.match(await text(page, '.slots-row'), /Deck slots\s*3 \/ 10\s*My decks/);
    assert.match(await text(page, '.profile-show h3'), /Showcase\s*0 of 6/);
    assert.equal(await text(page, '.profile-show .owned-chip'), 'Bought 1 of 4');
    assert.equal(await page.locator('.shelf .sc-empty').count(), 6);
    assert.match(await text(page, '.profile-ach h3'), /Achievements\s*\d of 9/);
    assert.equal(await page.locator('.profile-ach .ach-badge').count(), 9);
    // the e-mail travels only with the first load; a later answer keeps it
    assert.equal(await page.evaluate(() => __tarn.me.email), 'me@test');
    // a "+" on the shelf opens the picker; My decks goes to its page and closes the picker on the way
    await page.click('.shelf .sc-empty');
    await page.waitForSelector('.sc-picker');
    await page.keyboard.press('Escape');
    await until(() => page.evaluate(() => __tarn.showcaseEdit == null && !document.querySelector('.sc-picker')));
    assert.deepEqual(errors, []);
  } finally {
    await kept.park();
  }
});

test('profile page: the e-mail line, else the provider line', async () => {
  const { page } = await signedIn('who@test', { name: 'Who' });
  try {
    await page.evaluate(async () => {
      delete __tarn.me.email;
      __tarn.provider = 'discord';
      (await import('/client/routes.js')).go('profile');
    });
    await page.waitForSelector('#app .profile-page');
    const info = await page.$$eval('.me-info li', (li) => li.map((l) => l.textContent.trim()));
    assert.match(info[1], /^Signed in with\s*Discord$/);
    // Sign out: back on the title screen, signed out
    await page.evaluate(() => (__tarn.deckEdit = { slot: 0, cards: {} })); // an editor left open on another page
    await page.click('.profile-actions [data-act="signOut"]');
    await until(() => page.evaluate(() => __tarn.me == null && location.pathname === '/'));
    // what the account had open goes with it
    const left = await page.evaluate(() => ({ deckEdit: __tarn.deckEdit, social: __tarn.social, inv: __tarn.inv }));
    assert.deepEqual(left, { deckEdit: null, social: null, inv: null });
    await page.waitForSelector('.title-top .account [data-act="signIn"]');
  } finally {
    await kept.park();
  }
});

test('showcase picker: picks in place, full at six, locked cards lead to the shop, save only when changed', async () => {
  const { page, errors } = await signedIn('show@test', { name: 'Shelf', owned: ['javelin'] });
  try {
    await goPage(page, 'profile');
    await page.click('.profile-show [data-act="showcaseOpen"]');
    await page.waitForSelector('.sc-picker');
    // the sheet must survive every pick: updated in place, never redrawn
    await page.evaluate(() => (document.querySelector('.sc-picker').__kept = true));
    const pick = (k) => page.click(`.sc-pool [data-key="${k}"]`);
    for (const k of ['fireball', 'javelin', 'heal']) await pick(k);
    const slots = () => page.$$eval('.sc-slots .sc-slot', (s) => s.map((x) => x.querySelector('.sc-card')?.dataset.key ?? '+'));
    assert.deepEqual(await slots(), ['fireball', 'javelin', 'heal', '+', '+', '+']);
    assert.deepEqual(await page.$$eval('.sc-pool .on', (b) => b.map((x) => x.dataset.key)), ['fireball', 'javelin', 'heal']);
    // taking one out from its slot
    await page.click('.sc-slots [data-key="javelin"]');
    assert.deepEqual(await slots(), ['fireball', 'heal', '+', '+', '+', '+']);
    for (const k of ['meteor', 'steal', 'snipe', 'barrier']) await pick(k);
    // a seventh pick is refused with the toast
    await pick('mirror');
    await page.waitForFunction(() => document.getElementById('toast')?.textContent === 'Your showcase is full. Take a card out first.');
    assert.deepEqual(await slots(), ['fireball', 'heal', 'meteor', 'steal', 'snipe', 'barrier']);
    // a filter swaps only the pool and the pill, and the pool starts at its top
    await page.evaluate(() => (document.querySelector('.sc-pool').scrollTop = 200));
    await page.click('.sc-tabs [data-tab="bought"]');
    const bought = await page.evaluate(() => ({
      pool: [...document.querySelectorAll('.sc-pool [data-key]')].map((b) => [b.dataset.key, b.dataset.act, b.title]),
      lit: [...document.querySelectorAll('.sc-tabs .on')].map((b) => b.dataset.tab),
      top: document.querySelector('.sc-pool').scrollTop,
      kept: document.querySelector('.sc-picker').__kept === true,
    }));
    assert.deepEqual(bought.pool, [
      ['javelin', 'showcasePick', 'Lightning Javelin'],
      ['protection', 'showcaseShop', 'Protection: not bought yet'],
      ['voidshield', 'showcaseShop', 'Void Shield: not bought yet'],
      ['shout', 'showcaseShop', 'Shout: not bought yet'],
    ]);
    assert.deepEqual(bought.lit, ['bought']);
    assert.equal(bought.top, 0);
    assert.equal(bought.kept, true, 'the picker was redrawn');
    await page.click('.sc-tabs [data-tab="def"]');
    const def = await page.$$eval('.sc-pool [data-key]', (b) => b.map((x) => x.dataset.key));
    assert.deepEqual(def, ['barrier', 'protection', 'voidshield', 'freezecharm', 'ensnare', 'mirror']);

    // saving sends the list; the shelf shows it once the server has it
    let equips = 0;
    page.on('request', (r) => r.url().endsWith('/api/equip') && (equips += 1));
    await page.click('.sc-foot [data-act="showcaseSave"]');
    await page.waitForFunction(() => document.getElementById('toast')?.textContent === 'Showcase saved');
    await until(() => page.evaluate(() => __tarn.me.equipped.showcase.length === 6));
    assert.deepEqual(await page.evaluate(() => __tarn.me.equipped.showcase), ['fireball', 'heal', 'meteor', 'steal', 'snipe', 'barrier']);
    assert.equal(equips, 1);
    await until(async () => (await page.locator('.shelf .sc-card').count()) === 6);
    assert.match(await text(page, '.profile-show h3'), /6 of 6/);

    // unchanged: the toast without a request
    await page.evaluate(() => (document.getElementById('toast').textContent = ''));
    await page.click('.profile-show [data-act="showcaseOpen"]');
    await page.click('.sc-foot [data-act="showcaseSave"]');
    await page.waitForFunction(() => document.getElementById('toast')?.textContent === 'Showcase saved');
    assert.equal(equips, 1);

    // a locked card closes the picker and opens the shop
    await page.click('.profile-show [data-act="showcaseOpen"]');
    await page.click('.sc-tabs [data-tab="bought"]');
    await page.click('.sc-pool [data-key="shout"]');
    await until(() => page.evaluate(() => location.pathname === '/shop' && __tarn.showcaseEdit == null));
    assert.deepEqual(errors, []);
  } finally {
    await kept.park();
  }
});

test('the showcase picker plays its entrance on its first drawing only, and drawing leaves its edit as it was', async () => {
  // the entrance exists only at the default effects level
  const { page } = await signedIn('enter@test', { name: 'Enter' }, { storage: { 'tw.fxLevel': null } });
  try {
    await goPage(page, 'profile');
    await page.waitForSelector('#app .profile-show [data-act="showcaseOpen"]');
    const r = await page.evaluate(async () => {
      const { render } = await import('/client/render.js');
      const look = () => {
        const wrap = document.querySelector('#app .sc-wrap');
        if (!wrap) return null;
        const sheet = wrap.querySelector('.sc-picker');
        return [wrap.classList.contains('settled'), getComputedStyle(wrap).animationName, getComputedStyle(sheet).animationName];
      };
      document.querySelector('#app .profile-show [data-act="showcaseOpen"]').click();
      const asked = JSON.stringify(__tarn.showcaseEdit);
      const first = look();
      render();
      const second = look();
      render();
      const third = look();
      const after = JSON.stringify(__tarn.showcaseEdit);
      document.querySelector('#app .sc-picker [data-act="showcaseClose"]').click();
      const shut = look();
      document.querySelector('#app .profile-show [data-act="showcaseOpen"]').click();
      return { asked, first, second, third, after, shut, again: look() };
    });
    assert.deepEqual(r, {
      asked: '{"picks":[],"tab":"all"}',
      first: [false, 'fade', 'rise'],
      second: [true, 'none', 'none'],
      third: [true, 'none', 'none'],
      after: '{"picks":[],"tab":"all"}',
      shut: null,
      again: [false, 'fade', 'rise'],
    });
  } finally {
    await kept.park();
  }
});

test('player card: another seat at the table shows its stats, showcase and folded achievements', async () => {
  const a = await signedIn('seat-a@test', { name: 'Ana' });
  // the other seat needs storage of its own: a second context, for this test only
  const b = await standIn.open({ blank: true });
  try {
    await signInOn(standIn, b, 'seat-b@test', { name: 'Bo', games: 30, wins: 12, owned: ['javelin'], slots: 2, tutorial: true });
    await b.page.evaluate(async () => (await import('/client/api.js')).equip('showcase', ['javelin', 'heal']));
    const code = 'PCARD' + String(Math.floor(Math.random() * 9));
    await a.page.evaluate(async (c) => (await import('/client/input.js')).enter(false, c), code);
    await a.page.waitForSelector('#app .room');
    await b.page.evaluate(async (c) => (await import('/client/input.js')).enter(false, c), code);
    // both seats signed in: each carries its public card
    await until(() => a.page.evaluate(() => (__tarn.msg?.table ?? []).filter((s) => s?.card).length === 2));
    await a.page.click('[data-act="fill"]');
    await a.page.click('[data-act="start"]:not([disabled])');
    await a.page.waitForSelector('#app .table');
    const pid = await a.page.evaluate(() => __tarn.msg.table.findIndex((s) => s?.name === 'Bo'));
    await a.page.click(`.seat[data-pid="${pid}"][data-act="seatCard"]`);
    await a.page.waitForSelector('.player-card .profile-sheet');
    const card = await a.page.evaluate(() => {
      const c = document.querySelector('.player-card');
      return {
        name: c.querySelector('.profile-name').textContent,
        stats: [...c.querySelectorAll('.stat')].map((s) => s.textContent),
        minis: [...c.querySelectorAll('.sc-mini')].map((m) => m.dataset.key),
        collection: c.querySelector('h4')?.textContent,
        badges: [...c.querySelectorAll('.ach-badge:not(.more)')].map((x) => [x.dataset.id, x.classList.contains('on')]),
        more: c.querySelector('.ach-badge.more')?.textContent,
        hint: c.querySelector('.close-hint')?.textContent,
        close: c.getAttribute('data-act'),
      };
    });
    assert.equal(card.name, 'Bo');
    assert.deepEqual(card.stats, ['30Games', '12Wins', '40%Win rate']);
    assert.deepEqual(card.minis, ['javelin', 'heal']);
    assert.match(card.collection, /^Achievements\s*3 of 9$/);
    // earned first (table order within each group), five shown
    assert.deepEqual(card.badges, [['ready', true], ['firstWin', true], ['firstBuy', true], ['regular', false], ['champion', false]]);
    assert.equal(card.more, 'and 4 more');
    assert.equal(card.hint, 'Click anywhere to close');
    assert.equal(card.close, 'close');
    // the eighth badge shows only once unfolded
    assert.equal(await a.page.locator('.player-card .ach-badge[data-id="veteran"]').count(), 0);
    await a.page.click('.player-card .ach-badge.more');
    await a.page.waitForSelector('.player-card .ach-badge[data-id="veteran"]');
    assert.equal(await a.page.locator('.player-card .ach-badge:not(.more)').count(), 9);
    // a mini card enlarges and closes back to the player card
    await a.page.click('.player-card .sc-mini[data-key="heal"]');
    await a.page.waitForSelector('#app .zoom');
    await a.page.click('#app .zoom');
    await a.page.waitForSelector('.player-card');
    // a tap on the sheet stays; the backdrop closes
    await a.page.click('.player-card .profile-name');
    assert.equal(await a.page.locator('.player-card').count(), 1);
    await a.page.mouse.click(5, 5);
    await until(async () => (await a.page.locator('.player-card').count()) === 0);
    assert.deepEqual(a.errors, []);
  } finally {
    await b.context.close();
    await kept.park();
  }
});

test('player card: a card without an achievement list shows no achievements; no owned cards says so', async () => {
  // the card is markup from the module: no app is booted for it
  const { page } = await kept.fresh();
  try {
    const out = await page.evaluate(async () => {
      const m = await import('/client/pieces/playercard.js');
      const el = document.createElement('div');
      el.innerHTML = m.profileCard('Old <b>', { games: 0, wins: 0, owned: ['avatar_x', 'fireball', 'fireball'], slots: 4, showcase: ['nope'] }, 'friendCardClose');
      const empty = document.createElement('div');
      empty.innerHTML = m.profileCard('New', { games: 3, wins: 0, owned: [], slots: 1, showcase: [], ach: [] }, 'close');
      return {
        name: el.querySelector('.profile-name').textContent,
        close: el.firstElementChild.getAttribute('data-act'),
        ach: el.querySelectorAll('.ach-badge').length,
        heads: [...el.querySelectorAll('h4')].map((h) => h.textContent),
        owned: [...el.querySelectorAll('.collection [data-key]')].map((b) => b.dataset.key),
        slots: el.querySelector('.collection + p')?.textContent,
        rate: el.querySelectorAll('.stat b')[2].textContent,
        emptyText: empty.querySelector('h4 + p')?.textContent,
        emptyAch: empty.querySelectorAll('.ach-badge:not(.more)').length,
        none: m.profileCard('X', null, 'close'),
      };
    });
    assert.deepEqual(out, {
      name: 'Old <b>',
      close: 'friendCardClose',
      ach: 0,
      heads: ['Collection'],
      owned: ['fireball'],
      slots: '4 of 10 deck slots',
      rate: '0%',
      emptyText: 'No bought cards yet',
      emptyAch: 5,
      none: '',
    });
  } finally {
    await kept.park();
  }
});

test('name prompt: a first sign-in asks; control characters go, empty is refused, the name is saved', async () => {
  const { page, errors } = await signedIn('first@test', {}, { ask: true, storage: { 'tw.name': 'Guest 4321' } });
  try {
    await page.waitForSelector('#name-ask form[data-form="nameAsk"]');
    const first = await page.evaluate(() => ({
      value: document.getElementById('askname').value,
      focused: document.activeElement?.id,
      count: document.querySelector('.name-ask-count').textContent,
      max: document.getElementById('askname').hasAttribute('maxlength'),
      modal: document.querySelector('#name-ask [role="dialog"]').getAttribute('aria-modal'),
    }));
    assert.deepEqual(first, { value: 'Guest 4321', focused: 'askname', count: '10 / 16', max: false, modal: 'true' });
    // the offered name is selected: what the player types takes its place
    await page.keyboard.type('Tester');
    assert.equal(await page.inputValue('#askname'), 'Tester');
    // only spaces: refused, nothing sent
    let posts = 0;
    page.on('request', (r) => r.url().endsWith('/api/name') && (posts += 1));
    await page.fill('#askname', '    ');
    await page.press('#askname', 'Enter');
    await page.waitForFunction(() => document.getElementById('toast')?.textContent === 'Enter your name first');
    assert.equal(posts, 0);
    // a name of characters that draw as nothing is just as empty
    await page.evaluate(() => document.getElementById('toast').replaceChildren());
    await page.fill('#askname', '\u3164\u200B\u2800\u3164');
    await page.press('#askname', 'Enter');
    await page.waitForFunction(() => document.getElementById('toast')?.textContent === 'Enter your name first');
    assert.equal(posts, 0);
    // typing redraws the counter and the face, not the field
    await page.evaluate(() => (document.getElementById('askname').__kept = true));
    await page.fill('#askname', 'A\tB ');
    assert.equal(await text(page, '.name-ask-count'), '4 / 16');
    assert.equal(await page.evaluate(() => document.getElementById('askname').__kept), true);
    // the server fails once: the prompt stays, says why and takes the name again
    await standIn.ctl('fail', { path: '/api/name' });
    await page.click('#name-ask button[type="submit"]');
    await page.waitForFunction(() => document.getElementById('toast')?.textContent === 'Accounts are unavailable right now. You can still play.');
    await until(() => page.evaluate(() => __tarn.nameAsk?.saving === false && !document.querySelector('#name-ask button[type="submit"]').disabled));
    assert.equal(await page.inputValue('#askname'), 'A\tB ');
    await page.click('#name-ask button[type="submit"]');
    await until(() => page.evaluate(() => __tarn.nameAsk == null));
    await page.waitForFunction(() => document.getElementById('toast')?.textContent === 'Name saved');
    const after = await page.evaluate(() => ({
      me: __tarn.me.name,
      name: __tarn.name,
      stored: localStorage.getItem('tw.name'),
      from: localStorage.getItem('tw.nameFrom'),
      root: document.getElementById('name-ask').innerHTML,
    }));
    assert.deepEqual(after, { me: 'AB', name: 'AB', stored: 'AB', from: 'account', root: '' });
    assert.equal(posts, 2);
    assert.deepEqual(errors, []);
  } finally {
    await kept.park();
  }
});

test('name prompt: a name left by another account is dropped for a new guest name', async () => {
  const { page } = await signedIn('second@test', {}, { ask: true, storage: { 'tw.name': 'Someone', 'tw.nameFrom': 'account' } });
  try {
    await page.waitForSelector('#askname');
    const v = await page.inputValue('#askname');
    assert.match(v, /^Guest \d{4}$/);
    assert.equal(await page.evaluate(() => localStorage.getItem('tw.nameFrom')), 'guest');
  } finally {
    await kept.park();
  }
});

test('names: 16 code points in both name fields, Thai with its marks and emoji counted once', async () => {
  const { page } = await signedIn('len@test', { coins: 0 }, { ask: true });
  try {
    await page.waitForSelector('#askname');
    const THAI16 = 'ที่นี่น้ำใสมากกก';
    const EMOJI17 = '😀'.repeat(17);
    const FAMILY = '\u{1F468}\u200D\u{1F469}\u200D\u{1F467}\u200D\u{1F466}';
    const rows = [
      [THAI16, THAI16, '16 / 16'],
      [THAI16 + 'ก', THAI16, '16 / 16'],
      [EMOJI17, '😀'.repeat(16), '16 / 16'],
      ['😀😀', '😀😀', '2 / 16'],
      // a family is one picture of 7 code points: cut before it, never through it
      [`Abcdefghijklm${FAMILY}`, 'Abcdefghijklm', '13 / 16'],
      [`Joe ${FAMILY}${FAMILY}`, `Joe ${FAMILY}`, '11 / 16'],
    ];
    for (const [typed, kept, count] of rows) {
      await page.fill('#askname', typed);
      assert.equal(await page.inputValue('#askname'), kept, typed);
      assert.equal(await text(page, '.name-ask-count'), count, typed);
    }
    await page.fill('#askname', THAI16);
    await page.click('#name-ask button[type="submit"]');
    await until(() => page.evaluate(() => __tarn.nameAsk == null));
    assert.equal(await page.evaluate(() => __tarn.me.name), THAI16);
    // the editor's field: no maxlength, the same count
    await page.evaluate(async () => (await import('/client/input.js')).actOf('avatarOpen')(document.body, new Event('click')));
    await page.click('#emotes-screen [data-act="nameChange"]');
    assert.equal(await page.evaluate(() => document.getElementById('epname').hasAttribute('maxlength')), false);
    await page.fill('#epname', EMOJI17);
    assert.equal(await page.inputValue('#epname'), '😀'.repeat(16));
    assert.equal(await text(page, '#emotes-screen .ep-count'), '16/16');
  } finally {
    await kept.park();
  }
});

test('delete account from the page: the box, a close folds it, a lower-case word does nothing, DELETE removes it', async () => {
  const { page, errors } = await signedIn('del@test', { name: 'Gone', coins: 5 });
  try {
    await goPage(page, 'profile');
    // a card on the shelf, to enlarge below
    await page.click('.profile-show [data-act="showcaseOpen"]');
    await page.click('.sc-pool [data-key="fireball"]');
    await page.click('.sc-foot [data-act="showcaseSave"]');
    await page.waitForSelector('.shelf .sc-card[data-key="fireball"]');
    await page.click('[data-act="deleteAsk"]');
    await page.waitForSelector('form[data-form="delete"]');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'deleteword');
    assert.match(await text(page, '.delete-box'), /Type DELETE to confirm\.\s*Delete forever/);
    // closing anything on the page (here a card enlarged from the showcase) folds the box too
    await page.click('.shelf .sc-card[data-key="fireball"]');
    await page.click('.overlay[data-act="close"]');
    await page.waitForSelector('.delete-box', { state: 'detached' });
    await page.click('[data-act="deleteAsk"]');
    await page.waitForSelector('form[data-form="delete"]');
    let posts = 0;
    page.on('request', (r) => r.url().endsWith('/api/delete-account') && (posts += 1));
    await page.fill('#deleteword', 'delete');
    await page.click('.delete-box button[type="submit"]');
    // the count after DELETE below proves this one sent nothing: requests are seen in order
    assert.equal(posts, 0);
    assert.ok(await page.evaluate(() => __tarn.me != null));
    await page.fill('#deleteword', 'DELETE');
    await page.click('.delete-box button[type="submit"]');
    await page.waitForFunction(() => document.getElementById('toast')?.textContent === 'Account deleted');
    assert.equal(posts, 1);
    assert.deepEqual(await page.evaluate(() => [__tarn.me, __tarn.profileEdit, location.pathname]), [null, null, '/']);
    assert.equal((await standIn.ctl('accounts/get', { email: 'del@test' })).account, null);
    assert.deepEqual(errors, []);
  } finally {
    await kept.park();
  }
});

test('account corner and support window', async () => {
  const { page } = await kept.load();
  try {
    // signed out: Sign in; accounts down: the line
    assert.equal(await text(page, '.title-top .account .btn'), 'Sign in');
    await page.evaluate(async () => {
      __tarn.accountDown = true;
      (await import('/client/render.js')).render();
    });
    assert.equal(await text(page, '.title-top .account'), 'Accounts are unavailable right now. You can still play.');
    const parts = await page.evaluate(async () => {
      const m = await import('/client/account/corner.js');
      return { plain: m.coinsPill(12, ''), linked: m.coinsPill(12, 'https://example.org/give'), bad: m.coinsPill(1, 'javascript:alert(1)'), button: m.supportButton('') };
    });
    assert.match(parts.plain, /^<span class="pill coins-pill">.*<span>12<\/span><\/span>$/);
    assert.match(parts.linked, /^<button class="coins-pill" data-act="support" title="Support the creator"/);
    assert.match(parts.bad, /^<span/);
    assert.equal(parts.button, '');
    // the window: opens once, its link opens a new browsing context without an opener, Escape and the backdrop close it
    const opened = await page.evaluate(async () => {
      const m = await import('/client/account/corner.js');
      return [m.openSupport(''), m.openSupport('https://example.org/give'), m.openSupport('https://example.org/give')];
    });
    assert.deepEqual(opened, [false, true, false]);
    const link = await page.evaluate(() => {
      const a = document.querySelector('#support-ask a.support-go');
      return [a.getAttribute('href'), a.target, a.rel, a.textContent];
    });
    assert.deepEqual(link, ['https://example.org/give', '_blank', 'noopener', 'Open support page']);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.getElementById('support-ask').innerHTML), '');
    await page.evaluate(async () => (await import('/client/account/corner.js')).openSupport('https://example.org/give'));
    // a click on the sheet keeps it; one on the backdrop closes it
    await page.evaluate(() => document.querySelector('#support-ask .support-sheet p').click());
    assert.ok(await page.evaluate(async () => (await import('/client/account/corner.js')).supportOpen()));
    await page.evaluate(() => document.querySelector('#support-ask .support-wrap').click());
    assert.equal(await page.evaluate(async () => (await import('/client/account/corner.js')).supportOpen()), false);
    // Close closes it too, and Escape after that finds nothing to close
    await page.evaluate(async () => (await import('/client/account/corner.js')).openSupport('https://example.org/give'));
    await page.evaluate(() => document.querySelector('#support-ask .support-close').click());
    assert.equal(await page.evaluate(() => document.getElementById('support-ask').innerHTML), '');
  } finally {
    await kept.park();
  }
  const p = await signedIn('corner@test', { name: 'Cora', coins: 77 });
  try {
    await p.page.evaluate(async () => (await import('/client/render.js')).render());
    assert.equal(await text(p.page, '.title-top .account .coins-pill'), '77');
    // the daily window a new account opens may cover the corner: the face is clicked where it is
    await p.page.evaluate(() => document.querySelector('.title-top .account .avatar-btn').click());
    await p.page.waitForSelector('#app .profile-page');
    assert.equal(await p.page.evaluate(() => location.pathname), '/profile');
  } finally {
    await kept.park();
  }
});
