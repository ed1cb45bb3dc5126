// The table's dialogs in the page, from positions the engine made: answer
// prompts, the hand card's sheet, the steal picker, the Reckless pick and
// the results with their awards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { act } from '../../public/game/engine.js';
import { room, show as showRoom } from './drawn-room.js';
import { table as position, field, inHand, play, give } from '../engine/helper.js';
import { pageSuite, standStill, sharedBootPage } from './harness.js';

const standIn = pageSuite();
// One page for the file, put back to its boot before each test (out of the room, the fields
// `show` sets, the page's own clock); the results with their awards, at a player's default
// effects level, share one of their own.
const FIELDS = ['room', 'ws', 'msg', 'ui', 'sent'];
const on = sharedBootPage(() => standIn.open(), FIELDS);
const onFx = sharedBootPage(() => standIn.open({ storage: { 'tw.fxLevel': null } }), FIELDS);

/** Draws `m` as the applied state, the results as first shown now; moves sent are recorded in `window.__sent`. */
const show = (page, m, extra = {}) => showRoom(page, m, { pickAt: 0, ...extra }, { socket: true, results: true });

const promptOf = (page) =>
  page.evaluate(() => {
    const el = document.querySelector('.sheet.prompt');
    if (!el) return null;
    return {
      title: el.querySelector('h2').textContent,
      closes: el.closest('.overlay').hasAttribute('data-act'),
      captions: [...el.querySelectorAll('figcaption')].map((f) => f.textContent),
      outcome: el.querySelector('.outcome')?.textContent ?? null,
      note: el.querySelector('.muted')?.textContent ?? null,
      buttons: [...el.querySelectorAll('[data-act="respond"]')].map(
        (b) => `${b.dataset.use}${b.classList.contains('primary') ? '*' : ''}:${b.textContent}`,
      ),
    };
  });

test('answer prompts: titles, outcome lines and buttons for each kind of question', async () => {
  await on(async (page, { errors }) => {
    const rows = [
      {
        what: 'Defensive barrier against a freezing hit',
        make() {
          const s = position({ n: 2, hands: { 0: ['iceblast'] }, fields: { 1: 'barrier' } });
          play(s, 0, 'iceblast', { to: 1 });
          return room(s, 1);
        },
        want: {
          title: 'P0 plays Ice blast at you',
          captions: ['Their card', 'Your field'],
          outcome: 'Blocks the damage. The freeze still lands.',
          note: null,
          buttons: ['1*:Use Defensive barrier', '0:Pass'],
        },
      },
      {
        what: 'Magic mirror',
        make() {
          const s = position({ n: 2, hands: { 0: ['fireball'] }, fields: { 1: 'mirror' } });
          play(s, 0, 'fireball', { to: 1 });
          return room(s, 1);
        },
        want: { title: 'P0 plays Fireball at you', captions: ['Their card', 'Your field'], outcome: 'Sends it back at P0.', note: null, buttons: ['1*:Use Magic mirror', '0:Pass'] },
      },
      {
        what: 'the field cannot answer, a Freeze charm in hand can: no Use, the charm is primary',
        make() {
          const s = position({ n: 2, hands: { 0: ['coldsnap'], 1: ['freezecharm'] }, fields: { 1: 'ensnare' } });
          play(s, 0, 'coldsnap', { to: 1 });
          return room(s, 1);
        },
        want: {
          title: 'P0 plays Cold snap at you',
          captions: ['Their card', 'Your field', 'In your hand'],
          outcome: 'Blocks the freeze.',
          note: null,
          buttons: ['1*:Discard Freeze charm from hand', '0:Pass'],
        },
      },
      {
        what: 'a chance to cancel a card aimed at someone else',
        make() {
          const s = position({ n: 3, hands: { 0: ['fireball'] }, fields: { 2: 'snipe' } });
          play(s, 0, 'fireball', { to: 1 });
          return room(s, 2);
        },
        want: { title: 'P0 plays Fireball', captions: ['Their card', 'Your field'], outcome: 'Cancels it. Their card is discarded.', note: null, buttons: ['1*:Use Snipe', '0:Pass'] },
      },
      {
        what: 'a counter to the own card',
        make() {
          const s = position({ n: 3, hands: { 0: ['fireball', 'snipe'] }, fields: { 2: 'snipe' } });
          play(s, 0, 'fireball', { to: 1 });
          act(s, 2, { type: 'snipe' });
          return room(s, 0);
        },
        want: {
          title: 'P2 is countering your Fireball with Snipe!',
          captions: ['Your field', 'Their card'],
          outcome: 'Cancels their Snipe. Your Fireball goes through.',
          note: null,
          buttons: ['1*:Use Snipe', '0:Pass'],
        },
      },
      {
        what: 'nothing can answer',
        make() {
          const s = position({ n: 2, hands: { 0: ['fireball'] }, fields: { 1: 'ensnare' } });
          play(s, 0, 'fireball', { to: 1 });
          return room(s, 1);
        },
        want: { title: 'P0 plays Fireball at you', captions: ['Their card', 'Your field'], outcome: null, note: 'Nothing on your field can answer this one.', buttons: [] },
      },
      {
        what: 'a Snipe striking a hand card',
        make() {
          // a Defensive barrier cannot stop a Snipe, so the question is asked with no answer
          const s = position({ n: 2, hands: { 0: ['snipe'], 1: ['fireball'] }, fields: { 1: 'barrier' } });
          play(s, 0, 'snipe', { to: 1 });
          return room(s, 1);
        },
        want: { title: 'P0 plays Snipe at you', captions: ['Their card', 'Card being hit'], outcome: null, note: 'This card will be discarded.', buttons: [] },
      },
    ];
    for (const { what, make, want } of rows) {
      await show(page, make());
      assert.deepEqual(await promptOf(page), { ...want, closes: false }, what);
    }
    // while a move is in flight the prompt is not drawn, so the answer goes once
    const s = position({ n: 2, hands: { 0: ['fireball'] }, fields: { 1: 'mirror' } });
    play(s, 0, 'fireball', { to: 1 });
    await show(page, room(s, 1));
    await page.click('.sheet.prompt [data-use="1"]');
    assert.deepEqual(await page.evaluate(() => window.__sent), [{ t: 'act', a: { type: 'respond', use: true } }]);
    assert.equal(await promptOf(page), null);
    assert.deepEqual(errors, []);
  });
});

test('a prompt nobody can answer: its deadline bar runs across the sheet, full at the start', async () => {
  await on(async (page, { errors }) => {
    const s = position({ n: 2, hands: { 0: ['fireball'] }, fields: { 1: 'ensnare' } });
    play(s, 0, 'fireball', { to: 1 });
    for (const size of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
      await page.setViewportSize(size);
      // the page's clock stands still: the bar reads its start whatever the machine's load
      const until = (await standStill(page)) + 15000;
      await show(page, room(s, 1, { deadline: until }));
      const got = await page.evaluate(() => {
        const sheet = document.querySelector('.sheet.prompt');
        const cs = getComputedStyle(sheet);
        const bar = sheet.querySelector('.timer[data-deadline]');
        return { bar: bar.getBoundingClientRect().width, inner: sheet.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight), p: Number(bar.style.getPropertyValue('--p')) };
      });
      assert.ok(got.bar >= got.inner - 1, `${size.width}: a ${got.bar} px bar in a ${got.inner} px sheet`);
      assert.equal(got.p, 1, `${size.width}: --p`);
    }
    assert.deepEqual(errors, []);
  });
});

test('the hand card’s sheet: reasons, a defensive card’s buttons, the full field', async () => {
  await on(async (page) => {
    const sheet = () =>
      page.evaluate(() => {
        const el = document.querySelector('.overlay .sheet:has(.sheet-actions)');
        return {
          closes: el.closest('.overlay').dataset.act ?? null,
          buttons: [...el.querySelectorAll('.sheet-actions button')].map((b) => `${b.dataset.act}${b.disabled ? '-off' : ''}`),
          lines: [...el.querySelectorAll('p.muted')].map((p) => p.textContent),
        };
      });
    const rows = [
      ['round 1', { round: 1, hands: { 0: ['fireball'] } }, () => {}, 'fireball', ['play-off', 'discard'], ['First round: draw only']],
      ['every rival hidden', { n: 3, hands: { 0: ['fireball'] } }, (s) => s.players.forEach((P) => P.i && (P.camo = true)), 'fireball', ['play-off', 'discard'], ['No valid target right now']],
      ['Reckless draw with an empty pile', { hands: { 0: ['reckless'] } }, () => {}, 'reckless', ['play-off', 'discard'], ['The discard pile is empty']],
      ['not my turn', { hands: { 0: ['heal'] } }, (s) => (s.turn = 1), 'heal', ['play-off', 'discard-off'], ['Not your turn']],
      ['a defensive card: Place and Discard only, no reason', { hands: { 0: ['barrier'] } }, (s) => (s.acted = 'draw'), 'barrier', ['place', 'discard'], []],
      ['a field card while the field is taken', { hands: { 0: ['mirror'] }, fields: { 0: 'barrier' } }, () => {}, 'mirror', ['place-off', 'discard'], ['Your field has a card']],
      ['Snipe in hand can go on the field or be played', { hands: { 0: ['snipe'], 1: ['fireball'] } }, () => {}, 'snipe', ['play', 'place', 'discard'], []],
    ];
    for (const [what, opts, set, key, buttons, lines] of rows) {
      const s = position({ n: 2, ...opts });
      set(s);
      await show(page, room(s), { ui: { sel: inHand(s, 0, key) } });
      assert.deepEqual(await sheet(page), { closes: 'close', buttons, lines }, what);
    }
  });
});

test('Steal: one hand card and a field card opens the picker; a lone face-down field card is taken at once', async () => {
  await on(async (page) => {
    const s = position({ n: 3, hands: { 0: ['steal'], 1: ['fireball'] }, fields: { 1: 'barrier', 2: 'mirror' } });
    const id = inHand(s, 0, 'steal');
    await show(page, room(s));
    await page.click(`.hand-card[data-id="${id}"]`);
    await page.click('[data-act="play"]');
    await page.click('.seat[data-pid="1"]');
    const picker = await page.evaluate(() =>
      [...document.querySelectorAll('.steal-card')].map((b) => `${b.dataset.z}:${b.dataset.slot ?? '-'}:${b.getAttribute('aria-label')}`),
    );
    assert.deepEqual(picker, ['hand:0:Hand 1', 'field:-:Field']);
    assert.equal(await page.textContent('.steal-row ~ .close-hint, .sheet h3'), 'Steal from P1: pick a card');
    await page.click('.steal-card[data-z="hand"]');
    assert.deepEqual(await page.evaluate(() => window.__sent), [{ t: 'act', a: { type: 'play', id, to: 1, zone: 'hand', slot: 0 } }]);

    await show(page, room(s));
    await page.click(`.hand-card[data-id="${id}"]`);
    await page.click('[data-act="play"]');
    await page.click('.seat[data-pid="2"]');
    assert.deepEqual(await page.evaluate(() => window.__sent), [{ t: 'act', a: { type: 'play', id, to: 2, zone: 'field' } }]);
  });
});

test('Reckless draw: the pick grid waits for pickAt, cannot be closed, and picks by id', async () => {
  await on(async (page) => {
    const s = position({ n: 2, hands: { 0: ['reckless'] } });
    for (const k of ['fireball', 'heal']) s.discard.push(s.deck.splice(s.deck.findIndex((id) => s.cards[id] === k), 1)[0]);
    assert.equal(play(s, 0, 'reckless'), null);
    const m = room(s);
    assert.equal(m.game.pending.pick, true);
    await show(page, m, { pickAt: Date.now() + 60_000 });
    assert.equal(await page.$('.sheet.wide'), null, 'the damage shows first');
    await show(page, m, { pickAt: Date.now() - 1 });
    const grid = await page.evaluate(() => ({
      head: document.querySelector('.sheet.wide h3').textContent,
      closes: document.querySelector('.sheet.wide').closest('.overlay').hasAttribute('data-act'),
      acts: [...document.querySelectorAll('.sheet.wide .grid button')].map((b) => `${b.dataset.act}:${b.dataset.key}`),
      hint: document.querySelector('.sheet.wide .close-hint') != null,
    }));
    assert.deepEqual(grid, { head: 'Reckless draw: pick a card to take', closes: false, acts: ['pick:heal', 'pick:fireball'], hint: false });
    await page.click('.overlay:has(.sheet.wide)', { position: { x: 5, y: 5 } });
    assert.notEqual(await page.$('.sheet.wide'), null, 'a tap outside does not close it');
    const heal = m.game.discard.find((c) => c.key === 'heal').id;
    await page.click(`.sheet.wide [data-id="${heal}"]`);
    assert.deepEqual(await page.evaluate(() => window.__sent), [{ t: 'act', a: { type: 'pick', id: heal } }]);
  });
});

/** A finished 4-seat game that seat 0 won; awards damage (0), wall (1), thief (2), first out (3). */
function finished() {
  const s = position({ n: 4 });
  s.log.push(
    { k: 'dmg', p: 3, by: 0, n: 3, r: 2 },
    { k: 'respond', p: 1, card: 'barrier', r: 2 },
    { k: 'respond', p: 1, card: 'mirror', r: 2 },
    { k: 'steal', p: 2, to: 1, r: 2 },
    { k: 'steal', p: 2, to: 1, r: 2 },
    { k: 'out', p: 3, r: 3 },
    { k: 'out', p: 1, r: 3 },
    { k: 'out', p: 2, r: 4 },
  );
  for (const p of [1, 2, 3]) Object.assign(s.players[p], { out: true, hp: 0 });
  s.winner = 0;
  return s;
}

test('results: seat 0 wins; rows in order; pay line; actions by role; awards land in turn and keep their place', async () => {
  // the awards land at a player's default effects level
  await onFx(async (page, { errors }) => {
    const s = finished();
    const m = room(s, 1, { host: false });
    assert.deepEqual(m.game.awards.map((a) => `${a.id}:${a.p}`), ['damage:0', 'wall:1', 'thief:2', 'firstOut:3']);
    // the page's clock stands still, so the delays read exactly; time passes by moving the start back
    await standStill(page);
    await show(page, m, { reward: { earned: 30, daily: 10 } });
    const res = () =>
      page.evaluate(() => {
        const el = document.querySelector('.sheet.results');
        return {
          title: el.querySelector('h2').textContent,
          won: el.classList.contains('won'),
          rows: [...el.querySelectorAll('.results-list li')].map((li) => `${li.querySelector('.place').textContent}:${li.dataset.pid}`),
          coins: el.querySelector('.results-coins')?.textContent ?? null,
          actions: [...el.querySelectorAll('.results-actions > *')].map((b) => b.dataset.act ?? b.textContent),
          d: [...el.querySelectorAll('.award')].map((a) => `${a.closest('li').dataset.pid}:${a.style.getPropertyValue('--d')}:${a.classList.contains('land')}`),
          me: el.querySelector('li.me').dataset.pid,
        };
      });
    let r = await res();
    assert.equal(r.title, 'P0 wins!');
    assert.equal(r.won, false);
    // winner, then the knocked out latest first (2, then 1, then 3)
    assert.deepEqual(r.rows, ['1:0', '2:2', '3:1', '4:3']);
    assert.equal(r.coins, '+30 crystals, including a +10 daily bonus!');
    assert.deepEqual(r.actions, ['Waiting for the host', 'leave']);
    assert.equal(r.me, '1');
    // the third award starts landing 1.2 s after the results appear
    // rows are 0, 2, 1, 3; each award's delay comes from its place in the award list
    assert.deepEqual(r.d, ['0:0.50s:true', '2:1.20s:true', '1:0.85s:true', '3:1.55s:true']);

    // drawn afresh 2 s later (the table left and shown again): the same landing, further along
    await page.evaluate(async () => {
      __tarn.session.awardsAt.at -= 2000;
      const { render } = await import('/client/render.js');
      __tarn.session.rowsFor = null;
      document.getElementById('app').replaceChildren();
      render();
    });
    r = await res();
    assert.deepEqual(r.d, ['0:-1.50s:false', '2:-0.80s:true', '1:-1.15s:false', '3:-0.45s:true']);
    // long after: drawn still
    await page.evaluate(async () => {
      __tarn.session.awardsAt.at -= 60_000;
      __tarn.session.rowsFor = null;
      const { render } = await import('/client/render.js');
      document.getElementById('app').replaceChildren();
      render();
    });
    r = await res();
    assert.ok(r.d.every((d) => d.endsWith(':false')), r.d.join(' '));

    // the winner sees "You win!", the host gets Rematch and Back to lobby; a matched room Play again
    await show(page, room(s, 0), { reward: { earned: 0, cut: 'repeat' } });
    r = await res();
    assert.equal(r.title, 'You win!');
    assert.equal(r.won, true);
    assert.equal(r.coins, 'Less pay: you’ve played these rivals a lot today');
    assert.deepEqual(r.actions, ['rematch', 'lobby', 'leave']);
    await show(page, room(s, 0, { match: { vote: null, started: true }, team: null }));
    r = await res();
    assert.deepEqual(r.actions, ['requeue', 'leave']);
    assert.equal(await page.getAttribute('[data-act="requeue"]', 'data-n'), '4');
    assert.deepEqual(errors, []);
  });
});

test('results: a redraw after the first showing keeps the card, the keyboard focus on Rematch and the list\'s scroll', async () => {
  // with effects, so the first drawing slides in and later ones do not
  await onFx(async (page, { errors }) => {
    await page.setViewportSize({ width: 390, height: 500 });
    const m = room(finished(), 0);
    await show(page, m);
    assert.equal(await page.locator('.sheet.results.win-in').count(), 1, 'the first drawing plays the entrance');
    await page.focus('.results [data-act="rematch"]');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    const before = await page.evaluate(() => {
      const sheet = document.querySelector('.sheet.results');
      sheet.scrollTop = 40;
      window.__card = sheet;
      return { focus: document.activeElement.dataset.act, top: sheet.scrollTop };
    });
    assert.equal(before.focus, 'rematch');
    // the state queue notes the first showing, then anything asks for a redraw
    const after = await page.evaluate(async () => {
      __tarn.session.rowsFor = __tarn.msg.game.logTotal;
      (await import('/client/render.js')).render();
      const sheet = document.querySelector('.sheet.results');
      return { same: sheet === window.__card, focus: document.activeElement.dataset.act ?? document.activeElement.tagName, top: sheet.scrollTop, settled: sheet.parentElement.classList.contains('settled') };
    });
    assert.deepEqual(after, { same: true, focus: 'rematch', top: before.top, settled: true });
    // a redraw long after the awards landed keeps it too
    const later = await page.evaluate(async () => {
      __tarn.session.awardsAt.at -= 60_000;
      (await import('/client/render.js')).render();
      return document.querySelector('.sheet.results') === window.__card && document.activeElement.dataset.act === 'rematch';
    });
    assert.equal(later, true);
    assert.deepEqual(errors, []);
  });
});

test('results of a team game: the winning team on top with stars', async () => {
  await on(async (page) => {
    const s = position({ n: 4, teams: [0, 1, 0, 1] });
    s.log.push({ k: 'out', p: 0, r: 3 }, { k: 'out', p: 2, r: 3 });
    for (const p of [0, 2]) Object.assign(s.players[p], { out: true, hp: 0 });
    s.winner = 1;
    s.winTeam = 1;
    await show(page, room(s, 0));
    const r = await page.evaluate(() => ({
      title: document.querySelector('.results h2').textContent,
      rows: [...document.querySelectorAll('.results-list li')].map((li) => `${li.querySelector('.place').textContent}:${li.dataset.pid}:${li.className}`),
      byTeam: document.querySelector('.results-list').classList.contains('by-team'),
    }));
    assert.equal(r.title, 'Blue team wins!');
    assert.equal(r.byTeam, true);
    assert.deepEqual(r.rows, ['★:1:team-1', '★:3:team-1', ':2:team-0', ':0:me team-0']);
    give(s, 1, 'heal');
  });
});
