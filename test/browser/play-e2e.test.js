// A whole game against a bot on the stand-in, played only by clicking the
// page's own controls: from the title screen to the results.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';

const standIn = pageSuite();

// Generous: a game is about 40 turns with quick bots.
const GAME_MS = 240_000;

/** What the page offers now, read from its markup. */
function look(page) {
  return page.evaluate(() => {
    const q = (s) => document.querySelector(s);
    const on = (s) => {
      const el = q(s);
      return el != null && !el.disabled;
    };
    return {
      results: q('.sheet.results') != null,
      sending: q('.table.sending') != null,
      prompt: q('.sheet.prompt') != null,
      respond: [...document.querySelectorAll('.sheet.prompt [data-act="respond"]')].map((b) => b.dataset.use),
      shed: q('.shed [data-act="shed"]') != null,
      pick: q('.sheet.wide [data-act="pick"]') != null,
      steal: q('.steal-card') != null,
      target: q('.seat.targetable') != null,
      sheet: q('.sheet-actions [data-act="discard"]') != null,
      play: on('.sheet-actions [data-act="play"]'),
      discard: on('.sheet-actions [data-act="discard"]'),
      draw: on('.actions [data-act="draw"]'),
      end: on('.actions [data-act="end"]'),
      hand: document.querySelectorAll('.hand .hand-card').length,
      closeable: q('.overlay[data-act="close"]') != null,
    };
  });
}

test('a 2-seat game against a bot, played to the results by clicking', { timeout: GAME_MS + 60_000 }, async () => {
  await standIn.ctl('config', { botMs: 60, answerMs: 1500, snipeMs: 800 });
  const { page, errors } = await standIn.open({ reducedMotion: true });
  await page.click('[data-act="panel"][data-p="play"]');
  await page.click('[data-act="bots"]');
  await page.waitForSelector('[data-act="start"]:not([disabled])');
  assert.match(await page.evaluate(() => location.search), /^\?room=[A-Z2-9]{8}$/);
  await page.click('[data-act="start"]');
  await page.waitForSelector('.table .hand');

  // a control may be redrawn away under the pointer as a state lands: the loop just looks again
  const tap = (sel, opts = {}) =>
    page.click(sel, { timeout: 3000, ...opts }).then(
      () => true,
      () => false,
    );
  const counts = { draw: 0, play: 0, end: 0, discard: 0, respond: 0, shed: 0, pick: 0 };
  const end = Date.now() + GAME_MS;
  let cardAt = 0; // which hand card to look at next, so a card that cannot be played is not opened forever
  for (;;) {
    assert.ok(Date.now() < end, `no result in time: ${JSON.stringify(counts)}`);
    const v = await look(page);
    if (v.results) break;
    if (v.sending) {
      await page.waitForTimeout(40);
      continue;
    }
    if (v.prompt) {
      if (v.respond.length) {
        await tap('.sheet.prompt [data-act="respond"][data-use="0"]');
        counts.respond++;
      } else await page.waitForTimeout(60);
      continue;
    }
    if (v.shed) {
      await tap('.shed [data-act="shed"]');
      counts.shed++;
      continue;
    }
    if (v.pick) {
      await tap('.sheet.wide [data-act="pick"]');
      counts.pick++;
      continue;
    }
    if (v.steal) {
      await tap('.steal-card');
      counts.play++;
      continue;
    }
    if (v.target) {
      await tap('.seat.targetable');
      counts.play++;
      continue;
    }
    if (v.sheet) {
      if (v.play) {
        await tap('.sheet-actions [data-act="play"]');
      } else if (v.discard && !v.draw && !v.end) {
        // a full hand of cards that cannot be played now: throw one away
        await tap('.sheet-actions [data-act="discard"]');
        counts.discard++;
      } else {
        if (!(await tap('.overlay[data-act="close"]', { position: { x: 4, y: 4 } }))) await page.keyboard.press('Escape');
        cardAt++;
      }
      continue;
    }
    if (v.end) {
      await tap('.actions [data-act="end"]');
      counts.end++;
      cardAt = 0;
      continue;
    }
    if (cardAt < v.hand) {
      // my turn: look at a card first, play it when the sheet allows
      const myTurn = await page.evaluate(() => document.querySelector('.mine.on') != null);
      if (myTurn) {
        await tap(`.hand .hand-card >> nth=${cardAt}`);
        continue;
      }
    }
    if (v.draw) {
      await tap('.actions [data-act="draw"]');
      counts.draw++;
      cardAt = 0;
      continue;
    }
    if (v.closeable) {
      if (!(await tap('.overlay[data-act="close"]', { position: { x: 4, y: 4 } }))) await page.keyboard.press('Escape');
      continue;
    }
    await page.waitForTimeout(60);
  }

  const res = await page.evaluate(() => ({
    title: document.querySelector('.sheet.results h2').textContent,
    rows: document.querySelectorAll('.results-list li').length,
    winner: __tarn.msg.game.winner,
    actions: [...document.querySelectorAll('.results-actions [data-act]')].map((b) => b.dataset.act),
  }));
  assert.equal(res.rows, 2);
  assert.equal(res.title, res.winner === 0 ? 'You win!' : `${await page.evaluate(() => __tarn.msg.table[1].name)} wins!`);
  assert.deepEqual(res.actions, ['rematch', 'lobby', 'leave']);
  assert.ok(counts.draw + counts.play > 0, JSON.stringify(counts));
  assert.deepEqual(errors, []);
  console.log('clicks', JSON.stringify(counts));
});
