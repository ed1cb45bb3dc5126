// Named actions and input in the page: room codes, the join form, the
// two-tap windows, the Escape chain, pointer-down disarming, the keyboard,
// and every data-act the built screens draw having a handler.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, sharedPage, until, pauseSoon } from './harness.js';

const standIn = pageSuite();
// The tests share two booted pages: one at the title and one with the
// installed clock. The ones that take over the render hook come last on theirs.
const onHome = sharedPage(() => standIn.open({ storage: { 'tw.name': 'Ann' } }));
const onClocked = sharedPage(() => standIn.open({ clock: true, storage: { 'tw.name': 'Ann' } }));

/** Back at the title as a player who leaves the room the last test entered. */
const home = (page) =>
  page.evaluate(async () => {
    if (__tarn.room != null) (await import('/client/input.js')).leave();
  });

/** A socket stand-in that records what the page sends. */
function fakeSocket(page) {
  return page.evaluate(() => {
    window.__sent = [];
    __tarn.ws = { readyState: 1, send: (s) => __sent.push(JSON.parse(s)), close() {} };
  });
}

/** Redraws go to a counter: the hand-built game states here are not whole tables. */
function quietRender(page) {
  return page.evaluate(async () => {
    const { setHooks } = await import('/client/hooks.js');
    window.__renders = 0;
    setHooks({ render: () => window.__renders++ });
  });
}

test('enter makes room codes from the 32-letter alphabet: 8 for a bots room, 6 for a private one', () =>
  onHome(async (page) => {
    const codes = await page.evaluate(async () => {
      const m = await import('/client/input.js');
      const out = { bots: [], priv: [] };
      for (let i = 0; i < 300; i++) {
        out.bots.push(m.newRoomCode(true));
        out.priv.push(m.newRoomCode(false));
      }
      return out;
    });
    const all = codes.bots.join('') + codes.priv.join('');
    assert.ok(codes.bots.every((c) => c.length === 8));
    assert.ok(codes.priv.every((c) => c.length === 6));
    assert.match(all, /^[ABCDEFGHJKLMNPQRSTUVWXYZ23456789]+$/);
    assert.equal(new Set(all).size, 32, 'every letter of the alphabet turns up');

    // Play vs bots: the address carries the code and the room socket opens to it
    await page.evaluate(async () => {
      __tarn.ui = { panel: 'play' };
      (await import('/client/render.js')).render();
    });
    await page.locator('[data-act="bots"]').dispatchEvent('click');
    await until(() => page.evaluate(() => __tarn.msg != null));
    const where = await page.evaluate(() => [location.search, __tarn.room, __tarn.solo, __tarn.rejoin]);
    assert.match(where[0], /^\?room=[A-Z2-9]{8}$/);
    assert.equal(where[0], '?room=' + where[1]);
    assert.deepEqual(where.slice(2), [true, null]);
    await until(() => page.evaluate(() => document.querySelector('.room') != null));
  }));

test('the join form: trimmed and upper-cased 4 to 6 letters join; anything else toasts', () =>
  onHome(async (page) => {
    await home(page);
    await page.evaluate(async () => {
      __tarn.ui = { panel: 'play' };
      (await import('/client/render.js')).render();
    });
    // the submit and the read in one step: a toast leaves after a few seconds of the page's time
    const submit = (value) =>
      page.evaluate((v) => {
        document.getElementById('code').value = v;
        document.querySelector('[data-form="join"] button[type="submit"]').click();
        return [__tarn.room, document.getElementById('toast')?.textContent ?? null];
      }, value);
    for (const bad of ['ABCDEFG', 'abc', 'AB-CD', '', 'ÄBCD']) {
      assert.deepEqual(await submit(bad), [null, 'Room codes are 4 to 6 letters'], bad);
    }
    assert.equal(await page.evaluate(() => location.pathname + location.search), '/');
    const [room] = await submit('  ab2c ');
    assert.equal(room, 'AB2C');
    assert.equal(await page.evaluate(() => location.search), '?room=AB2C');
    await until(() => page.evaluate(() => __tarn.msg?.seats != null));
  }));

test('leave stops the old game: epoch raised, effect layer emptied, room state reset, the visit’s session dropped whole', () =>
  onHome(async (page) => {
    await home(page);
    const after = await page.evaluate(async () => {
      const { leave } = await import('/client/input.js');
      __tarn.room = 'GONE01';
      __tarn.msg = { game: null, seats: [] };
      __tarn.session.inLobby = true;
      __tarn.session.voteShow = 'weekly';
      __tarn.ui = { panel: 'log' };
      document.getElementById('fx').innerHTML = '<i class="spark"></i>';
      __tarn.session.logSeen = 40;
      __tarn.session.bubbles = { 1: { m: 2, until: Date.now() + 3000 } };
      const epoch = __tarn.epoch;
      const was = __tarn.session;
      history.replaceState(null, '', '/?room=GONE01');
      leave();
      const s = __tarn.session;
      return {
        epoch: __tarn.epoch - epoch, fx: document.getElementById('fx').innerHTML, room: __tarn.room, msg: __tarn.msg,
        ui: __tarn.ui, fresh: s !== was, inLobby: s.inLobby, voteShow: s.voteShow, logSeen: s.logSeen, bubbles: s.bubbles,
        address: location.pathname + location.search,
      };
    });
    assert.deepEqual(after, {
      epoch: 1, fx: '', room: null, msg: null, ui: {}, fresh: true, inLobby: false, voteShow: null, logSeen: null, bubbles: {}, address: '/',
    });
  }));

test('Escape runs the first step that applies, in order', () =>
  onHome(async (page) => {
    await home(page);
    const steps = await page.evaluate(async () => {
      const { escape } = await import('/client/input.js');
      const { setHooks } = await import('/client/hooks.js');
      setHooks({ invClose: () => (__tarn.inv = null) }); // the inventory saves and closes itself
      const S = __tarn;
      Object.assign(S, {
        friendCard: { name: 'Kit' }, buyArm: 'slot', tutIntro: true, inv: { tab: 'emotes' },
        avatarPick: {}, showcaseEdit: {}, settingsOpen: true, bookOpen: true, room: null,
      });
      S.ui = { dd: 'bot1', mp: true, mpMode: 'team' };
      const look = () =>
        JSON.stringify([S.friendCard != null, S.ui.dd ?? null, S.buyArm, S.tutIntro, S.ui.mp ?? false, S.ui.mpMode ?? null,
          S.inv != null, S.avatarPick != null, S.showcaseEdit != null, S.bookOpen, S.settingsOpen]);
      const seen = [look()];
      for (let i = 0; i < 11; i++) {
        escape();
        seen.push(look());
      }
      return seen.map((s) => JSON.parse(s));
    });
    // each Escape clears exactly one more thing, in the stated order
    const order = ['friendCard', 'dd', 'buyArm', 'tutIntro', 'mpMode', 'mp', 'inv', 'avatarPick', 'showcaseEdit', 'book', 'settings'];
    const idx = { friendCard: 0, dd: 1, buyArm: 2, tutIntro: 3, mp: 4, mpMode: 5, inv: 6, avatarPick: 7, showcaseEdit: 8, book: 9, settings: 10 };
    for (let i = 0; i < order.length; i++) {
      const before = steps[i];
      const after = steps[i + 1];
      const changed = after.map((v, k) => (JSON.stringify(v) !== JSON.stringify(before[k]) ? k : -1)).filter((k) => k >= 0);
      assert.deepEqual(changed, [idx[order[i]]], `Escape ${i + 1} closes ${order[i]}`);
    }
  }));

test('keyboard: Enter and Space on a mode card pick it; Escape then clears the pick and closes the window', () =>
  onHome(async (page) => {
    await home(page);
    await page.evaluate(async () => {
      __tarn.ui = { panel: 'play', mp: true, mpMode: null, mpPick: null };
      (await import('/client/render.js')).render();
    });
    await page.focus('.mode.team');
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => __tarn.ui.mpMode), 'team');
    await page.focus('.mode.ffa');
    await page.keyboard.press(' ');
    assert.equal(await page.evaluate(() => __tarn.ui.mpMode), 'ffa');
    assert.equal(await page.evaluate(() => document.querySelectorAll('.mode-choose').length), 1);
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => [__tarn.ui.mp, __tarn.ui.mpMode]), [true, null]);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.querySelector('.mode-window')), null);
  }));

test('a disabled control and an unknown name do nothing; stay keeps a sheet, the backdrop closes it', () =>
  onHome(async (page) => {
    await home(page);
    await page.evaluate(async () => {
      __tarn.ui = { panel: 'play', mp: true, mpMode: 'ffa', mpPick: null };
      (await import('/client/render.js')).render();
    });
    // the Find match button is disabled until a size is picked
    await page.locator('.mode-go').dispatchEvent('click');
    assert.equal(await page.evaluate(() => __tarn.queue), null);
    // a click on the play sheet's blank part finds `stay`; the mode window's backdrop closes it
    await page.locator('.play-screen h2').dispatchEvent('click');
    assert.equal(await page.evaluate(() => __tarn.ui.panel), 'play');
    await page.locator('.mode-overlay').dispatchEvent('click');
    assert.equal(await page.evaluate(() => __tarn.ui.mp), false);
    assert.equal(await page.evaluate(() => __tarn.ui.panel), 'play');
  }));

test('Escape during a game clears the view state and the chat menu; with nothing open it does nothing', () =>
  onHome(async (page) => {
    await home(page);
    await quietRender(page);
    const r = await page.evaluate(async () => {
      const { escape } = await import('/client/input.js');
      const none = escape();
      __tarn.room = 'ESC001';
      __tarn.msg = { game: { me: 0, winner: null }, seats: [] };
      __tarn.ws = { readyState: 3, send() {}, close() {} };
      __tarn.ui = { sel: 4, mode: 'target' };
      __tarn.session.chatOpen = true;
      const ran = escape();
      return [none, ran, __tarn.ui, __tarn.session.chatOpen];
    });
    assert.deepEqual(r, [false, true, {}, false]);
  }));

test('a list box opens, closes on a pointer-down outside, and a pick sends what a select would', () =>
  onHome(async (page) => {
    await home(page);
    await fakeSocket(page);
    await page.evaluate(async () => {
      const { dropdown } = await import('/client/listbox.js');
      window.__draw = () => {
        document.getElementById('app').innerHTML =
          dropdown('bot2', 'bot', 'turtle', [{ v: '', label: 'Open' }, { v: 'brute', label: 'Bot · Brute' }, { v: 'turtle', label: 'Bot · Turtle', off: false }], { seat: 2, label: 'Bot' }) +
          '<p id="away">elsewhere</p>';
      };
      const { setHooks } = await import('/client/hooks.js');
      setHooks({ render: () => __draw() });
      __draw();
    });
    const btn = page.locator('[data-act="dd"]');
    // it shows the option picked; its label is there for a screen reader alone
    assert.equal(await btn.locator('.dd-val').textContent(), 'Bot · Turtle');
    assert.equal(await btn.locator('.sr-only').textContent(), 'Bot: ');
    assert.equal(await btn.getAttribute('aria-expanded'), 'false');
    await btn.click();
    assert.equal(await page.locator('.dd.open [role="listbox"] [role="option"]').count(), 3);
    assert.equal(await page.locator('[aria-selected="true"]').textContent(), 'Bot · Turtle');
    // the open list covers the page until the style sheet places it: events go to the elements themselves
    await page.locator('#away').dispatchEvent('pointerdown');
    assert.equal(await page.locator('[role="listbox"]').count(), 0);
    await btn.click();
    await page.locator('[data-act="ddPick"][data-v="brute"]').dispatchEvent('click');
    await btn.click();
    await page.locator('[data-act="ddPick"][data-v=""]').dispatchEvent('click');
    assert.deepEqual(await page.evaluate(() => __sent), [
      { t: 'bot', seat: 2, style: 'brute' },
      { t: 'bot', seat: 2, style: null },
    ]);
  }));

test('a purchase stays armed 2500 ms; arming anew restarts the one timer', () =>
  onClocked(async (page) => {
    await pauseSoon(page, 1000); // from the page's own time
    const armed = () => page.evaluate(() => __tarn.buyArm);
    const arm = (id) => page.evaluate(async (id) => (await import('/client/input.js')).arm(id), id);
    await arm('item:avatar1');
    await page.clock.runFor(2000);
    await arm('slot');
    await page.clock.runFor(2499);
    assert.equal(await armed(), 'slot');
    await page.clock.runFor(1);
    assert.equal(await armed(), null);
  }));

test('a click whose pointer-down disarms a purchase still acts: the armed look goes in place', () =>
  onClocked(async (page) => {
    // a paused clock: the arm's own 2500 ms can never be what drops it here
    await pauseSoon(page, 1000); // from the page's own time
    await page.evaluate(async () => {
      const { arm } = await import('/client/input.js');
      const { render } = await import('/client/render.js');
      render();
      // an armed purchase control elsewhere on the page, as the shop draws it
      document.body.insertAdjacentHTML(
        'beforeend',
        '<div id="shopfix"><button class="btn armed" data-act="buy"><span class="lab" data-idle="Buy">Tap again</span>' +
          '<i class="buy-fill"></i></button><p class="buy-left">You’ll have 5 left</p></div>',
      );
      arm('item:x');
      window.__play = document.querySelector('.title-play');
    });
    await page.click('.title-play');
    const r = await page.evaluate(() => ({
      arm: __tarn.buyArm,
      panel: __tarn.ui.panel,
      armedLeft: document.querySelectorAll('#shopfix .armed, #shopfix .buy-fill, #shopfix .buy-left').length,
      label: document.querySelector('#shopfix .lab').textContent,
    }));
    assert.deepEqual(r, { arm: null, panel: 'play', armedLeft: 0, label: 'Buy' });
  }));

test('Leave game arms for 3000 ms; a second tap inside leaves and sends leave; after a win one tap leaves', () =>
  onClocked(async (page) => {
    await pauseSoon(page, 1000); // from the page's own time
    await quietRender(page);
    await page.evaluate(() => {
      __tarn.room = 'LEAVE1';
      __tarn.msg = { game: { winner: null, me: 0 }, seats: [], size: 2 };
    });
    await fakeSocket(page);
    const tap = () => page.evaluate(async () => (await import('/client/input.js')).actOf('leaveGame')());
    await tap();
    assert.equal(await page.evaluate(() => __tarn.session.leaveArmed), true);
    await page.clock.runFor(2999);
    assert.equal(await page.evaluate(() => __tarn.session.leaveArmed), true);
    await page.clock.runFor(1);
    assert.equal(await page.evaluate(() => __tarn.session.leaveArmed), false, 'the arm drops after 3000 ms');
    assert.deepEqual(await page.evaluate(() => __sent), []);

    await tap();
    await page.clock.runFor(2500);
    await tap();
    assert.deepEqual(await page.evaluate(() => [__sent, __tarn.room, __tarn.session.leaveArmed, location.search]), [
      [{ t: 'leave' }], null, false, '',
    ]);

    await page.evaluate(() => {
      __tarn.room = 'LEAVE2';
      __tarn.msg = { game: { winner: 1, me: 0 }, seats: [], size: 2 };
    });
    await fakeSocket(page);
    await tap();
    assert.deepEqual(await page.evaluate(() => [__sent, __tarn.room]), [[{ t: 'leave' }], null]);
  }));

test('every data-act the built screens draw has a handler: title, lobby, vote, table, every dialog and the results', async () => {
  const { page, context } = await standIn.open({ desktop: true });
  const { names, known } = await page.evaluate(async () => {
    const { actOf } = await import('/client/input.js');
    const title = await import('/client/screens/title.js');
    const lobby = await import('/client/screens/lobby.js');
    const routes = await import('/client/routes.js');
    const S = __tarn;
    const html = [];
    const seats = [
      { name: 'Ann', bot: null, host: true, online: true, card: null },
      { name: 'Tarn', bot: 'tarn', host: false, online: true, card: null },
      null,
      null,
    ];
    S.me = { decks: [{ slot: 0, name: 'Mine', cards: {} }], owned: [] };
    S.social = { ready: true, friends: [{ uid: 'u1', name: 'Kit', state: 'online', avatar: null }] };
    S.rejoin = { room: 'ABCD', solo: false };
    S.room = null;
    for (const ui of [{}, { panel: 'play' }, { panel: 'play', mp: true, mpMode: 'team', mpPick: '3v3' }, { panel: 'play', mp: true, mpMode: 'ffa' }]) {
      S.ui = ui;
      html.push(title.home());
    }
    S.queue = { size: 4, team: '2v2', ws: null, party: 'p', partySize: 2, heard: 0, tries: 0, rejoin: 0, until: Date.now() + 5000 };
    html.push(title.home());
    S.queue = null;
    S.room = 'ROOM01';
    S.ui = {};
    for (const m of [
      { seats, size: 4, seat: 0, host: true, solo: false, team: null, deck: null, game: null, match: null },
      { seats, size: 4, seat: 2, host: false, solo: false, team: '2v2', deck: null, game: null, match: null },
      { seats: [seats[0], seats[1]], size: 2, seat: 0, host: true, solo: true, level: 'gentle', team: null, deck: null, game: null, match: null },
      {
        seats: [seats[0], seats[1]], size: 2, seat: 0, host: false, game: null,
        match: { vote: { options: [{ id: 'regular', name: 'Regular deck', weekly: false, cards: {}, votes: 0 }], mine: null, until: 0 }, show: null, started: false },
      },
    ]) {
      S.ui = { dd: 'bot1' };
      html.push(lobby.lobby(m));
    }
    html.push((await import('/client/screens/pages.js')).legalPage('privacy'), routes.pageHead('Shop'), routes.signInModal());

    // the table with each of its dialogs, and the results for the host, a guest and a matched room
    const { game } = await import('/client/screens/table.js');
    const { view } = await import('/game/engine.js');
    const { table: position, field } = await import('/game/position.js');
    const roomOf = (s, extra = {}) => {
      const g = view(s, 0);
      g.logTotal = s.log.length;
      const table = s.players.map((P) => ({ name: P.name, bot: null, online: true, card: { avatar: null, games: 3, wins: 1 } }));
      return { game: g, table, seats: table, size: s.players.length, seat: 0, host: true, deadline: Date.now() + 9000, match: null, ...extra };
    };
    const s = position({ n: 3, hands: { 0: ['fireball', 'steal', 'barrier', 'snipe'], 1: ['heal'] }, fields: { 0: 'snipe', 1: 'barrier' } });
    s.turn = 0;
    s.discard.push(s.deck.pop(), s.deck.pop());
    const hand = s.players[0].hand;
    S.sent = false;
    S.session.seatCard = 1;
    for (const ui of [{}, { sel: hand[0] }, { sel: hand[1], mode: 'target' }, { mode: 'zone', stealTo: 1 }, { panel: 'discard' },
      { panel: 'player' }, { zoom: 'fireball' }, { panel: 'log' }, { mode: 'snipe' }]) {
      S.ui = ui;
      html.push(game(roomOf(s)));
    }
    S.ui = {};
    const asked = structuredClone(s);
    asked.turn = 1;
    const pm = roomOf(asked);
    pm.game.pending = { p: 0, me: true, can: true, card: 'fireball', from: 1, to: 0, field: true, hand: true };
    html.push(game(pm));
    pm.game.pending = { p: 0, me: true, shed: true };
    html.push(game(pm));
    pm.game.pending = { p: 0, me: true, pick: true };
    html.push(game(pm));
    const won = structuredClone(s);
    won.winner = 0;
    won.awards = [{ p: 0, id: 'damage', n: 4 }];
    for (const extra of [{}, { host: false }, { match: { started: true }, team: '2v2', size: 4 }]) html.push(game(roomOf(won, extra)));
    const box = document.createElement('div');
    box.innerHTML = html.join('');
    const names = [...new Set([...box.querySelectorAll('[data-act]')].map((el) => el.dataset.act))].sort();
    return { names, known: names.filter((n) => actOf(n) != null) };
  });
  // `stay` is answered by the close sheet's own listener
  const missing = names.filter((n) => n !== 'stay' && !known.includes(n));
  assert.deepEqual(missing, []);
  assert.ok(names.length > 30, 'the walk saw the screens');
  for (const n of ['card', 'play', 'target', 'zone', 'pick', 'respond', 'shed', 'rematch', 'lobby', 'requeue', 'leave', 'draw', 'end']) {
    assert.ok(names.includes(n), `the walk drew ${n}`);
  }
  await context.close();
});
