// What a hostile game server's room states do to the table on a phone: names
// that carry an unclosed direction override or a right-to-left script, HP
// above the maximum and a hand count past any real hand. The states come down
// the page's real room socket from the stand-in; the page draws them as it
// would any state.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { room } from './drawn-room.js';
import { table as position, play } from '../engine/helper.js';
import { pageSuite, dial, until } from './harness.js';

const standIn = pageSuite();

// an unclosed right-to-left override, a left-to-right one, a Hebrew name, an override after markup-looking text
const NAMES = ['\u202Enamex1', 'Evil\u202D', 'שלום', '<b>x\u202E'];
// letters each name shows, whatever is removed around them
const SHOWN = ['namex1', 'Evil', 'שלום', '<b>x'];

const roomState = (s, me) =>
  room(s, me, {
    seats: s.players.map((P) => ({ name: P.name, bot: null, online: true, away: false, host: P.i === 0, card: null })),
    host: me === 0,
    deck: null,
  });

/**
 * Every text node under the page that shows one of `shown` and shares its
 * nearest isolating element (a <bdi>, or a block: the browser's own style
 * isolates those) with other text: a line per such node. A name alone in its
 * isolate cannot turn the words around it.
 */
const unisolated = (page, shown) =>
  page.evaluate((shown) => {
    const out = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      if (!shown.some((s) => n.data.includes(s))) continue;
      let el = n.parentElement;
      while (el && !/isolate/.test(getComputedStyle(el).unicodeBidi)) el = el.parentElement;
      if (el?.textContent.trim() !== n.data.trim()) out.push(`"${n.data}" in ${n.parentElement.closest('[class]')?.className ?? n.parentElement.localName}`);
    }
    return out;
  }, shown);

/**
 * The left edges of the characters of `text` where it stands in the first
 * element matching `sel` whose text holds it: rising when it is drawn left to right.
 */
const drawnOrder = (page, sel, text) =>
  page.evaluate(
    ([sel, text]) => {
      for (const el of document.querySelectorAll(sel)) {
        const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
        for (let n = walker.nextNode(); n; n = walker.nextNode()) {
          const at = n.data.indexOf(text);
          if (at < 0) continue;
          const xs = [];
          for (let i = at; i < at + text.length; i++) {
            if (text[i - at] === ' ') continue;
            const r = document.createRange();
            r.setStart(n, i);
            r.setEnd(n, i + 1);
            xs.push(Math.round(r.getBoundingClientRect().left));
          }
          return xs;
        }
      }
      return null;
    },
    [sel, text],
  );

const rising = (xs) => xs.every((x, i) => i === 0 || x > xs[i - 1]);

test('a hostile server’s names and numbers on a phone: every name set apart from the text around it, bars and backs inside their seats', async () => {
  const { page, context, errors } = await standIn.open({ phone: true });
  try {
    await dial(page, 'HOSTIL');
    await page.waitForFunction(() => __tarn.ws?.readyState === 1);
    // the stand-in's own states for this room would take the table back: only the pushed ones, and the pongs
    await standIn.ctl('silent', { on: true, pongs: true });

    // seat 0's turn, seen from seat 2: the header names the overriding name
    const s = position({ n: 4, hands: { 0: ['fireball'] }, fields: { 2: 'mirror' } });
    s.players.forEach((P, i) => (P.name = NAMES[i]));
    const m = roomState(s, 2);
    const opp = m.game.players[1];
    opp.hp = 400; // far above its maximum
    m.game.players[3].hand = 5000; // no hand holds that many
    m.game.players[3].skip = 3;
    await standIn.ctl('push', { room: 'HOSTIL', msg: m });
    await page.waitForSelector('.table .opps .seat[data-pid="3"] .backs', { state: 'attached' });

    assert.deepEqual(await unisolated(page, SHOWN), [], 'every drawn name is set apart');
    // the header reads the name, then "’s turn" left to right
    const header = await drawnOrder(page, '.top .status', '’s turn');
    assert.ok(header && rising(header), `the header's words in order: ${header}`);

    const box = await page.evaluate(() => {
      const seat = (pid) => document.querySelector(`.opps .seat[data-pid="${pid}"]`);
      const r = (el) => el.getBoundingClientRect();
      const hp = seat(1).querySelector('.hp');
      const backs = seat(3).querySelector('.backs');
      return {
        sideways: document.scrollingElement.scrollWidth - innerWidth,
        bar: r(hp.querySelector('i')).width,
        track: r(hp).width,
        backsOut: r(backs).right - r(seat(3)).right,
        drawn: backs.querySelectorAll('i').length,
        label: backs.getAttribute('aria-label'),
        frozen: seat(3).querySelector('.chip-s.ice')?.textContent,
      };
    });
    assert.ok(box.bar <= box.track + 0.5, `the HP bar (${box.bar} px) stays in its track (${box.track} px)`);
    assert.ok(box.sideways <= 0, `no sideways scroll (${box.sideways} px)`);
    assert.ok(box.backsOut <= 0.5, `the hand's backs stay in the seat (${box.backsOut} px past it)`);
    assert.ok(box.drawn < 10, `a few backs stand for a hand no game deals (${box.drawn} drawn)`);
    assert.equal(box.label, 'Hand: 5000 cards');
    assert.equal(box.frozen, 'Frozen ×3');

    // an attack from the overriding name: the prompt's title and the log say who, in order
    play(s, 0, 'fireball', { to: 2 });
    const hit = roomState(s, 2);
    await standIn.ctl('push', { room: 'HOSTIL', msg: hit });
    await page.waitForSelector('.sheet.prompt h2');
    assert.deepEqual(await unisolated(page, SHOWN), []);
    const title = await drawnOrder(page, '.sheet.prompt h2', 'plays Fireball at you');
    assert.ok(title && rising(title), `the prompt's title in order: ${title}`);

    // the results: every row and the title
    s.pending = null;
    s.winner = 0;
    await standIn.ctl('push', { room: 'HOSTIL', msg: roomState(s, 2) });
    await page.waitForSelector('.sheet.results .results-list li');
    assert.deepEqual(await unisolated(page, SHOWN), []);
    const won = await drawnOrder(page, '.sheet.results h2', 'wins!');
    assert.ok(won && rising(won), `the results' title in order: ${won}`);
    await until(() => page.evaluate(() => document.querySelectorAll('.results-list li').length === 4));
    assert.deepEqual(errors, []);
  } finally {
    await standIn.ctl('silent', { on: false });
    await context.close();
  }
});
