// Tables drawn and left again and again in one page: what a left table drew
// (its seats, the spears stuck in them, the labels still on their timers) must
// not stay alive detached.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { room, show } from './drawn-room.js';
import { table as position } from '../engine/helper.js';
import { pageSuite, sharedBootPage } from './harness.js';

const standIn = pageSuite();
// One page for the tests that draw and leave tables on it, put back to its boot before each and
// its record of left tables emptied; the test that holds the page's timers boots its own.
const shared = sharedBootPage(() => standIn.open(), ['room', 'msg', 'ui', 'sent']);
const on = (fn) =>
  shared(async (page, p) => {
    await page.evaluate(() => delete window.__left);
    const cdp = await p.context.newCDPSession(page);
    try {
      return await fn(page, { ...p, cdp });
    } finally {
      await cdp.detach().catch(() => {});
    }
  });

// The animation timeline holds the animations of just-removed nodes (the
// table's own pulses, a crackle on a spear) until it next lets go of them,
// which takes a few frames on a slow page: only a left table that stays alive
// beyond that is held by something.
const SETTLE_FRAMES = 60;

/**
 * Live DOM nodes (chromium's counter, detached ones included) once every left
 * table in `window.__left` has been collected; fails naming the tables still
 * alive after SETTLE_FRAMES frames, each followed by a garbage collection.
 */
async function liveNodes(page, cdp) {
  let alive = [];
  for (let i = 0; i < SETTLE_FRAMES; i++) {
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await cdp.send('HeapProfiler.collectGarbage');
    alive = await page.evaluate(() => window.__left.flatMap((r, n) => (r.deref() === undefined ? [] : [n])));
    if (!alive.length) return (await cdp.send('Memory.getDOMCounters')).nodes;
  }
  assert.fail(`left tables still alive after ${SETTLE_FRAMES} frames: ${alive.join(', ')}`);
}

test('a table left with a spear stuck in a seat keeps nothing of itself alive', async () => {
  await on(async (page, { errors, cdp }) => {
    const s = position({ n: 3 });
    const m = room(s);
    m.game.players[1].stuck = 2;
    const round = async () => {
      await show(page, m);
      await page.waitForFunction(() => document.querySelectorAll('.seat[data-pid="1"] .fx-seat > *').length >= 2);
      // a crackle flashing on a spear as the room goes
      await page.waitForFunction(() => document.querySelectorAll('.seat[data-pid="1"] .fx-seat .sprite').length > 2);
      // leaving: the room goes and the title is drawn in the table's place
      await page.evaluate(async () => {
        const { render } = await import('/client/render.js');
        (window.__left ??= []).push(new WeakRef(document.querySelector('.table')));
        Object.assign(__tarn, { room: null, msg: null });
        render();
      });
      await page.locator('.title').waitFor();
      assert.equal(await page.evaluate(() => document.querySelector('.table') == null), true);
    };
    await round();
    const first = await liveNodes(page, cdp);
    for (let i = 0; i < 6; i++) await round();
    const last = await liveNodes(page, cdp);
    // one drawn table is hundreds of nodes: six held ones would be thousands
    assert.ok(last - first < 150, `live nodes after the first table left ${first}, after six more ${last}`);
    assert.deepEqual(errors, []);
  });
});

test('a spear pulled out of a seat takes its crackles with it', async () => {
  await on(async (page, { errors }) => {
    const m = room(position({ n: 3 }));
    m.game.players[1].stuck = 1;
    await show(page, m);
    m.game.players[1].stuck = 0;
    const left = await page.evaluate(async (m) => {
      const { render } = await import('/client/render.js');
      const layer = () => document.querySelector('.seat[data-pid="1"] .fx-seat');
      // the moment a crackle flashes on the spear, the spear goes
      await new Promise((resolve) => {
        const seen = new MutationObserver(() => {
          if (layer().querySelectorAll('.sprite').length < 2) return;
          seen.disconnect();
          resolve();
        });
        seen.observe(layer(), { childList: true, subtree: true });
      });
      __tarn.msg = m;
      __tarn.session.latest = m.game;
      render();
      return layer()?.querySelectorAll('.sprite').length ?? 0;
    }, m);
    assert.equal(left, 0, 'nothing of the spear stays in the seat');
    assert.deepEqual(errors, []);
  });
});

test('a rock held over the table goes with the effects when the room is left', async () => {
  await on(async (page, { errors, cdp }) => {
    await show(page, room(position({ n: 2 })));
    await page.evaluate(async () => {
      const FX = await import('/fx.js');
      const box = (sel) => FX.box(document.querySelector(sel));
      const hold = FX.ricochetHold(box('.seat[data-pid="0"]'), box('.seat[data-pid="1"]'), 'meteor');
      window.__rock = new WeakRef(hold.el);
    });
    // hanging: its endless spin has begun
    await page.waitForFunction(() => window.__rock.deref()?.getAnimations().some((a) => a.effect.getTiming().iterations === Infinity));
    await page.evaluate(async () => (await import('/client/choreography.js')).dropEffects());
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await cdp.send('HeapProfiler.collectGarbage');
    assert.equal(await page.evaluate(() => window.__rock.deref() === undefined), true, 'the dropped rock is collected');
    assert.deepEqual(errors, []);
  });
});

test('a drawing shown at many sizes is kept parsed once', async () => {
  await on(async (page, { errors, cdp }) => {
    const draw = (n) =>
      page.evaluate(async (n) => {
        const FX = await import('/fx.js');
        const star = FX.sticker(FX.STAR_D, '#ffd23f', '#fff');
        // as a hit throws out its sparks: each of its own random size, gone a moment later
        for (let i = 0; i < n; i++) FX.sprite({ x: 100, y: 100 }, '-58 -58 116 116', 20 + Math.random() * 20, star).remove();
      }, n);
    const nodes = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      return (await cdp.send('Memory.getDOMCounters')).nodes;
    };
    await draw(1);
    const first = await nodes();
    await draw(100);
    const after = await nodes();
    // a parsed copy per size would be three nodes or more each
    assert.ok(after - first < 50, `live nodes after one star ${first}, after a hundred more ${after}`);
    assert.deepEqual(errors, []);
  });
});

test('the parsed drawings the effects keep across rooms are bounded: hundreds of different ones hold no more than a few hundred', async () => {
  await on(async (page, { errors, cdp }) => {
    await show(page, room(position({ n: 2 })));
    // live nodes once garbage is gone: a count taken too soon still holds the last sweep's leftovers
    const settled = async (below) => {
      let n = Infinity;
      for (let i = 0; i < SETTLE_FRAMES && !(n < below); i++) {
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        await cdp.send('HeapProfiler.collectGarbage');
        n = Math.min(n, (await cdp.send('Memory.getDOMCounters')).nodes);
      }
      return n;
    };
    // `count` different drawings, as games' hits throw out: each piece gone a moment later
    const draw = (from, count) =>
      page.evaluate(async ({ from, count }) => {
        const FX = await import('/fx.js');
        for (let i = from; i < from + count; i++) FX.sprite({ x: 100, y: 100 }, '-58 -58 116 116', 30, FX.sticker(FX.STAR_D, `hsl(${i} 80% 60%)`, '#fff')).remove();
      }, { from, count });
    const before = await settled(-1);
    await draw(0, 40);
    const some = await settled(-1);
    // what one kept drawing holds: its template, its content and the drawing's own nodes
    const each = Math.max(1, (some - before) / 40);
    await draw(40, 600);
    await page.evaluate(async () => (await import('/client/choreography.js')).dropEffects());
    const after = await settled(before + each * 160);
    assert.ok(after - before < each * 160 + 50, `live nodes ${before} before, ${some} after 40 drawings, ${after} after 640 (${each.toFixed(1)} a drawing)`);
    assert.equal(await page.evaluate(() => document.getElementById('fx')?.childElementCount ?? 0), 0, 'the room\'s effect pieces go');
    assert.deepEqual(errors, []);
  });
});

test('a table left while its hit numbers, labels and HP ghosts still show is let go at once', async () => {
  const { page, context, errors } = await standIn.open();
  const cdp = await context.newCDPSession(page);
  const m = room(position({ n: 2 }));
  await show(page, m);
  const shown = await page.evaluate(async (g) => {
    // the page's timers of a second or more stay pending for the test, held as the browser holds a pending
    // timer: a loaded machine could otherwise run them before the count, and their hold is what is tested
    const pending = new Map();
    const { setTimeout: set, clearTimeout: clear } = window;
    let next = 1e9;
    window.setTimeout = (fn, ms, ...args) => (ms >= 1000 ? (pending.set(next, fn), next++) : set(fn, ms, ...args));
    window.clearTimeout = (id) => (pending.delete(id) ? undefined : clear(id));
    const C = await import('/client/choreography.js');
    // seat 1 just lost two HP: its number and its bar's ghost; seat 0 a label
    __tarn.session.hpPrev[1] = g.players[1].hp + 2;
    C.effects([{ k: 'dmg', p: 1, n: 2 }], g);
    C.seatTag(0, 'heal', '+1');
    (window.__left = []).push(new WeakRef(document.querySelector('.table')));
    return { floats: document.querySelectorAll('.seat .float').length, ghosts: document.querySelectorAll('.hp .ghost').length };
  }, m.game);
  assert.deepEqual(shown, { floats: 2, ghosts: 1 });
  await page.evaluate(async () => {
    (await import('/client/session.js')).leaveRoom();
    (await import('/client/render.js')).render();
  });
  await page.locator('.title').waitFor();
  await liveNodes(page, cdp); // fails naming the table if it stays alive
  assert.deepEqual(errors, []);
});
