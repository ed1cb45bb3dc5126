// The game table drawn in the page from positions the engine made: seats,
// chips, HP meters, the own area, the log's unread count and target mode.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { room, show } from './drawn-room.js';
import { table as position, field } from '../engine/helper.js';
import { pageSuite, sharedBootPage } from './harness.js';

const standIn = pageSuite();
// One booted page for the file, put back to its boot before each test (the fields `show` and
// the tests set among them): each draws its positions afresh.
const on = sharedBootPage(() => standIn.open(), ['room', 'ws', 'msg', 'ui', 'sent', 'fxLevel']);

test('HP meter: widths and tones at their boundaries, and bonus HP on the bar', async () => {
  await on(async (page, { errors }) => {
    // three players: 10 HP each
    const rows = [
      [7, 'ok', '70%'],
      [6, 'hurt', '60%'],
      [4, 'hurt', '40%'],
      [3, 'crit', '30%'],
      [0, 'crit', '0%'],
      [-2, 'crit', '0%'],
    ];
    for (const [hp, tone, width] of rows) {
      const s = position({ n: 3 });
      s.players[1].hp = hp;
      await show(page, room(s));
      const got = await page.evaluate(() => {
        const m = document.querySelector('.seat[data-pid="1"] .hp');
        return { cls: m.className, w: m.querySelector('i').style.width, now: m.getAttribute('aria-valuenow'), text: m.querySelector('span').textContent };
      });
      assert.equal(got.cls, `hp ${tone}`, `hp ${hp}`);
      assert.equal(got.w, width, `hp ${hp}`);
      assert.equal(got.now, String(hp));
      assert.equal(got.text, `${hp}/10`);
    }
    // 61% and 31% need a maximum of 100
    for (const [hp, tone] of [[61, 'ok'], [60, 'hurt'], [31, 'hurt'], [30, 'crit']]) {
      const s = position({ n: 3 });
      Object.assign(s.players[2], { hp, maxHp: 100 });
      await show(page, room(s));
      assert.equal(await page.getAttribute('.seat[data-pid="2"] .hp', 'class'), `hp ${tone}`, `${hp}/100`);
    }
    // four players: 7 HP; Protection placed gives 2 bonus HP
    const s = position({ n: 4 });
    field(s, 1, 'protection');
    s.players[1].hp = 3;
    await show(page, room(s));
    const bar = await page.evaluate(() => {
      const m = document.querySelector('.seat[data-pid="1"] .hp');
      const b = m.querySelector('.hp-bonus');
      return { i: m.querySelector('i').style.width, left: b.style.left, width: b.style.width, text: m.querySelector('span').textContent };
    });
    assert.deepEqual(bar, { i: '60%', left: '60%', width: '40%', text: '3/7 +2' });
    assert.deepEqual(errors, []);
  });
});

test('chips: frozen ×2, out without frozen, hidden, teammate, bot, and the connection chips for people only', async () => {
  await on(async (page) => {
    const s = position({ n: 6, teams: [0, 1, 0, 1, 0, 1] });
    s.players[1].skip = 2;
    Object.assign(s.players[3], { out: true, skip: 1, hp: 0 });
    s.players[5].camo = true;
    // by the page's clock: a busy machine may take seconds between here and the drawing
    const back = (await page.evaluate(() => Date.now())) + 61_500;
    const seats = [
      { name: 'P0', bot: null, online: true },
      { name: 'P1', bot: 'brute', online: false }, // a bot: never a connection chip
      { name: 'P2', bot: null, online: false, backBy: back },
      { name: 'P3', bot: null, online: true, weak: true },
      { name: 'P4', bot: null, online: false, away: true, left: true },
      { name: 'P5', bot: null, online: false, away: true },
    ];
    await show(page, room(s, 0, { seats }));
    const chips = await page.evaluate(() =>
      Object.fromEntries(
        [...document.querySelectorAll('.opps .seat')].map((el) => [
          el.dataset.pid,
          [...el.querySelectorAll('.chip-s')].map((c) => `${c.className.replace('chip-s ', '')}:${c.textContent}`),
        ]),
      ),
    );
    assert.deepEqual(chips['1'], ['ice:Frozen ×2', 'bot:Bot']);
    assert.match(chips['2'][1], /^net off:Reconnecting (1:0[0-2]|0:5\d)$/);
    assert.deepEqual(chips['2'].slice(0, 1), ['ally:Teammate']);
    assert.deepEqual(chips['3'], ['out:Out', 'net weak:Bad connection']);
    assert.deepEqual(chips['4'], ['ally:Teammate', 'net left:Left']);
    assert.deepEqual(chips['5'], ['camo:Hidden', 'net left:Bot playing']);
    const cls = await page.evaluate(() => ({
      p2: document.querySelector('.seat[data-pid="2"]').className,
      p3: document.querySelector('.seat[data-pid="3"]').className,
      back: document.querySelector('.seat[data-pid="2"] [data-back]').dataset.back,
    }));
    assert.match(cls.p2, /\bis-offline\b/);
    assert.match(cls.p2, /\bteam-0\b/);
    assert.match(cls.p3, /\bis-out\b/);
    assert.equal(cls.back, String(back));
  });
});

test('the own area: full hand, empty hand, and a shed prompt over the limit never breaks the slots', async () => {
  await on(async (page, { errors }) => {
    const rows = [
      ['two cards: no slot, Draw off', ['fireball', 'heal'], null, 0, true],
      ['no cards: two slots, Draw on', [], null, 2, false],
      ['five cards while shedding: no slot', ['fireball', 'heal', 'meteor', 'steal', 'barrier'], 'shed', 0, true],
    ];
    for (const [what, keys, pend, slots, drawOff] of rows) {
      const s = position({ n: 2, hands: { 0: keys } });
      if (pend === 'shed') s.pending = { p: 0, o: { op: 'shed' }, shed: true };
      await show(page, room(s));
      const got = await page.evaluate(() => ({
        cards: document.querySelectorAll('.hand .hand-card').length,
        slots: document.querySelectorAll('.hand .hand-slot').length,
        draw: document.querySelector('[data-act="draw"]').disabled,
        shed: document.querySelectorAll('.shed [data-act="shed"]').length,
        status: document.querySelector('.top .status').textContent,
      }));
      assert.equal(got.cards, keys.length, what);
      assert.equal(got.slots, slots, what);
      assert.equal(got.draw, drawOff, what);
      if (pend === 'shed') {
        assert.equal(got.shed, 5);
        assert.equal(got.status, 'Hand full: choose a card to discard');
      }
    }
    assert.deepEqual(errors, []);
  });
});

test('status line: whose turn, waiting, round 1, drew, played', async () => {
  await on(async (page) => {
    const rows = [
      ['round 1', (s) => (s.round = 1), 'Your turn · First round: draw only'],
      ['drew', (s) => (s.acted = 'draw'), 'Your turn · You drew. Place a defense or end your turn'],
      ['played', (s) => (s.acted = 'use'), 'Your turn · Play more cards or end your turn'],
      ['another turn', (s) => (s.turn = 1), 'P1’s turn'],
      ['waiting on an answer', (s) => (s.pending = { p: 1, o: { op: 'aim' } }), 'Waiting for P1…'],
      ['seat 0 wins, seen by seat 0', (s) => (s.winner = 0), 'You win!'],
    ];
    for (const [what, set, want] of rows) {
      const s = position({ n: 2 });
      set(s);
      await show(page, room(s));
      assert.equal(await page.textContent('.top .status'), want, what);
    }
  });
});

test('the unread count follows the log total, not the tail’s length; 9+ above nine; none while the log is open', async () => {
  await on(async (page) => {
    const s = position({ n: 2 });
    const m = room(s);
    m.game.logTotal = 40;
    // states come in as from the room socket; effects off, so each applies at once
    const arrive = (m) =>
      page.evaluate(async (m) => {
        __tarn.fxLevel = 'off';
        __tarn.room = 'ABCD';
        (await import('/client/moves.js')).onMessage(m);
      }, m);
    const applied = (total) => page.waitForFunction((total) => __tarn.seen === total, total);
    await arrive(m);
    await applied(40);
    assert.equal(await page.$('.log-new'), null, 'everything counts as seen when first drawn');
    // the server sends a tail of the same length with a larger total
    const later = structuredClone(m);
    later.game.logTotal = 43;
    await arrive(later);
    await applied(43);
    assert.equal(await page.textContent('.log-new'), '3');
    later.game.logTotal = 60;
    await arrive(later);
    await applied(60);
    assert.equal(await page.textContent('.log-new'), '9+');
    await page.click('.log-rail');
    assert.equal(await page.$('.log-new'), null);
    assert.equal(await page.evaluate(() => __tarn.session.logSeen), 60);
    assert.match(await page.getAttribute('.log', 'class'), /\bopen\b/);
    // read while open: closing the panel shows nothing new
    later.game.logTotal = 64;
    await arrive(later);
    await applied(64);
    await page.click('.log-head [data-act="panel"]');
    assert.doesNotMatch(await page.getAttribute('.log', 'class'), /\bopen\b/);
    assert.equal(await page.$('.log-new'), null);
  });
});

test('target mode: only valid seats are buttons with target; others dim; a valid target’s open field cannot be zoomed', async () => {
  await on(async (page) => {
    const s = position({ n: 4, hands: { 0: ['fireball'] } });
    field(s, 1, 'protection');
    field(s, 3, 'protection');
    s.players[2].camo = true;
    const m = room(s);
    const id = m.game.players[0].hand[0].id;
    await show(page, m);
    assert.equal(await page.getAttribute('.seat[data-pid="3"] .field-back.open', 'data-act'), 'zoom', 'zoomable outside a mode');
    await page.click(`.hand-card[data-id="${id}"]`);
    await page.click('.sheet [data-act="play"]');
    const seats = await page.evaluate(() =>
      [...document.querySelectorAll('.opps .seat')].map((el) => ({
        pid: el.dataset.pid,
        tag: el.tagName,
        act: el.dataset.act ?? null,
        to: el.dataset.to ?? null,
        dim: el.classList.contains('dim'),
        can: el.classList.contains('targetable'),
        zoom: el.querySelector('.field-back.open')?.getAttribute('data-act') ?? null,
      })),
    );
    assert.deepEqual(seats, [
      { pid: '1', tag: 'BUTTON', act: 'target', to: '1', dim: false, can: true, zoom: null },
      { pid: '2', tag: 'DIV', act: null, to: null, dim: true, can: false, zoom: null },
      { pid: '3', tag: 'BUTTON', act: 'target', to: '3', dim: false, can: true, zoom: null },
    ]);
    assert.equal(await page.textContent('.banner span'), 'Choose a target for Fireball');
    await page.click('.banner [data-act="cancel"]');
    assert.equal(await page.$('.seat.dim'), null);
  });
});

test('names from the network are escaped everywhere on the table', async () => {
  await on(async (page, { errors }) => {
    const evil = '<img src=x onerror="window.__owned=1">';
    const s = position({ n: 2, hands: { 0: ['fireball'] } });
    s.players[1].name = evil;
    s.turn = 1;
    s.log.push({ k: 'draw', p: 1, r: 2 });
    const m = room(s, 0, { seats: [{ name: 'Me', online: true }, { name: evil, online: true }] });
    await show(page, m);
    const got = await page.evaluate(() => ({
      owned: window.__owned ?? null,
      imgs: document.querySelectorAll('#app img[src="x"]').length,
      name: document.querySelector('.seat[data-pid="1"] .name').textContent,
      status: document.querySelector('.top .status').textContent,
    }));
    assert.deepEqual(got, { owned: null, imgs: 0, name: evil, status: `${evil}’s turn` });
    assert.deepEqual(errors, []);
  });
});

test('the Snipe button: live for a cancel question, off for an ordinary answer', async () => {
  await on(async (page) => {
    // seat 2 holds a field Snipe and is asked whether to cancel seat 0's Fireball at seat 1
    const { act } = await import('../../public/game/engine.js');
    const s = position({ n: 3, hands: { 0: ['fireball'] } });
    field(s, 2, 'snipe');
    const id = s.players[0].hand[0];
    assert.equal(act(s, 0, { type: 'play', id, to: 1 }), null);
    await show(page, room(s, 2));
    assert.equal(await page.isDisabled('.my-field [data-act="snipe"]'), false);
    // seat 1 lets its own cancel chance pass; the Cold snap then asks about the Freeze charm in hand:
    // that prompt is answered by its own buttons, never by the field Snipe
    const t = position({ n: 2, hands: { 0: ['coldsnap'], 1: ['freezecharm'] } });
    field(t, 1, 'snipe', { turns: 1 });
    assert.equal(act(t, 0, { type: 'play', id: t.players[0].hand[0], to: 1 }), null);
    let m = room(t, 1);
    assert.equal(m.game.pending.nope, true, 'first the cancel question');
    await show(page, m);
    assert.equal(await page.isDisabled('.my-field [data-act="snipe"]'), false);
    assert.equal(act(t, 1, { type: 'respond', use: false }), null);
    m = room(t, 1);
    assert.equal(m.game.pending.me, true);
    assert.equal(m.game.pending.hand, true);
    assert.equal(m.game.pending.nope, undefined);
    await show(page, m);
    assert.equal(await page.isDisabled('.my-field [data-act="snipe"]'), true);
    // and the action itself sends nothing for such a prompt
    await page.evaluate(async () => {
      const { actOf } = await import('/client/input.js');
      actOf('snipe')(document.querySelector('.my-field [data-act="snipe"]'));
    });
    assert.equal(await page.evaluate(() => __tarn.sent), false);
  });
});

test('hostile values from the server: a team value stays inside the class attribute, a player id breaks no selector', async () => {
  await on(async (page, { errors }) => {
    const s = position({ n: 2 });
    const m = room(s);
    m.game.teams = true;
    m.game.players.forEach((P, i) => (P.team = i === 1 ? '1" onclick="window.hit=1" data-x="' : 0));
    m.game.players[1].i = '"]) bad [x="';
    await show(page, m);
    const seat = await page.evaluate(() => {
      const el = document.querySelector('.seat[data-pid="1"]');
      return { cls: el.getAttribute('class'), click: el.getAttribute('onclick'), x: el.getAttribute('data-x') };
    });
    assert.match(seat.cls, /team-1" onclick="window\.hit=1" data-x="/, 'the whole value is one class attribute');
    assert.deepEqual([seat.click, seat.x], [null, null]);
    assert.deepEqual(errors, []);
  });
});
