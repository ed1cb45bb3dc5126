// Pieces drawn ahead of their start: made off the page, nothing of them shown,
// played or shaken until the start, then put on their layers in the order they
// were drawn and started at the pace of that moment; a dropped build never
// shows. An impact that is drawn ahead throws out the same pieces as before.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fxSuite } from './static-pages.js';

const fx = fxSuite();

test('a build makes its pieces off the page and starts nothing until its start, then starts them in order at that pace', async () => {
  const r = await fx.page.evaluate(async () => {
    const p = seatBox(0);
    let made = [];
    const build = FX.ahead(() => {
      made = [FX.add('spark', FX.at(p)), FX.sprite(p, '-10 -10 20 20', 20, '<circle r="9"/>'), FX.add('ring', FX.at(p))];
      FX.play(made[0], [{ opacity: 1 }, { opacity: 0 }], { duration: 400 });
      FX.play(made[1], [{ opacity: 1 }, { opacity: 0 }], { duration: 400, delay: 100 });
      FX.shakeTable(6, 240);
    });
    const held = {
      attached: made.map((el) => el.isConnected),
      pieces: document.querySelectorAll('#fx .fx').length,
      animations: made.map((el) => el.getAnimations().length),
      shakes: document.getElementById('app').getAnimations().length,
      started: rec.anims.length,
      drawn: made[1].querySelector('circle') != null,
    };
    FX.settings.pace = 2; // the start's pace counts, not the build's
    build.start();
    const order = [...document.querySelectorAll('#fx .fx')].map((el) => made.indexOf(el));
    const started = rec.anims.map((a) => ({ cls: a.cls, duration: a.duration, delay: a.delay, id: a.id }));
    build.start(); // once only
    const again = rec.anims.length;
    made[2].remove(); // the one piece given no animation
    await settled();
    return { held, order, started, again };
  });
  assert.deepEqual(r.held, { attached: [false, false, false], pieces: 0, animations: [0, 0, 0], shakes: 0, started: 0, drawn: true });
  assert.deepEqual(r.order, [0, 1, 2], 'on the layer in the order drawn');
  assert.deepEqual(r.started, [
    { cls: 'fx spark', duration: 200, delay: 0, id: '' },
    { cls: 'fx sprite', duration: 200, delay: 50, id: '' },
    { cls: 'MAIN', duration: 240, delay: 0, id: 'app' },
  ]);
  assert.equal(r.again, 3);
});

test('a dropped build never reaches the page; a build given no drawing starts nothing', async () => {
  const r = await fx.page.evaluate(async () => {
    const p = seatBox(1);
    const seen = [];
    const mo = new MutationObserver((l) => l.forEach((m) => seen.push(...m.addedNodes)));
    mo.observe(document.body, { childList: true, subtree: true });
    let settled = false;
    const build = FX.ahead(() => {
      FX.pop(p, 'fire');
      FX.burst(p, 'fire', 6, 60).then(() => (settled = true));
      FX.shakeTable(9);
    });
    build.drop();
    build.start();
    FX.ahead(() => {}).start();
    await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
    mo.disconnect();
    return { added: seen.length, anims: rec.anims.length, settled };
  });
  assert.deepEqual(r, { added: 0, anims: 0, settled: false });
});

test('drawAhead draws each part in a task of its own before the start, and a part not drawn yet at the start is drawn then', async () => {
  const r = await fx.page.evaluate(async () => {
    const p = seatBox(2);
    // a part runs in a task of its own when a microtask checkpoint came between it and what ran before
    let checkpoint = false;
    const mark = () => {
      checkpoint = false;
      queueMicrotask(() => (checkpoint = true));
    };
    const own = [];
    let drawnAll;
    const both = new Promise((res) => (drawnAll = res));
    const parts = [
      () => {
        own.push(checkpoint);
        mark();
        FX.add('spark', FX.at(p));
      },
      () => {
        own.push(checkpoint);
        FX.add('ring', FX.at(p));
        drawnAll();
      },
    ];
    mark();
    const later = FX.drawAhead(parts, 60);
    const before = [...document.querySelectorAll('#fx .fx')].map((el) => el.className).join();
    await both;
    const waiting = document.querySelectorAll('#fx .fx').length;
    later.start();
    const shown = [...document.querySelectorAll('#fx .fx')].map((el) => el.className);
    // started at once: the parts are drawn in the start itself, in order
    const now = [];
    FX.drawAhead([() => now.push('a'), () => now.push('b')], 60000).start();
    await settled();
    return { own, before, waiting, shown, now };
  });
  assert.equal(r.before, '');
  assert.deepEqual(r.own, [true, true], 'each part in a task after the one before it');
  assert.equal(r.waiting, 0, 'drawn, not shown');
  assert.deepEqual(r.shown, ['fx spark', 'fx ring']);
  assert.deepEqual(r.now, ['a', 'b']);
});

test('a meteor draws its strike during the fall: at the impact only the start, with the same pieces', async () => {
  const r = await fx.page.evaluate(async () => {
    // a slow fall, so the drawing's turns come well before the impact on a busy machine too
    FX.settings.pace = 0.25;
    // the task a piece is made in: the count goes up once a microtask checkpoint has come since the last look
    let task = 0;
    let same = false;
    const stamp = () => {
      if (!same) {
        same = true;
        task++;
        queueMicrotask(() => (same = false));
      }
      return task;
    };
    const made = new Map();
    const create = Document.prototype.createElement;
    Document.prototype.createElement = function (...a) {
      const el = create.apply(this, a);
      made.set(el, stamp());
      return el;
    };
    // the impact: the task that puts the first spark on the effect layer
    const layer = document.getElementById('fx');
    let impact = null;
    const append = Element.prototype.append;
    Element.prototype.append = function (...nodes) {
      if (impact == null && this === layer && nodes.some((n) => n.classList?.contains('spark') || n.querySelector?.('.spark'))) impact = stamp();
      return append.apply(this, nodes);
    };
    const first = stamp();
    try {
      await FX.meteor(seatBox(0), null);
    } finally {
      Document.prototype.createElement = create;
      Element.prototype.append = append;
    }
    const sparks = rec.pieces.filter((x) => x.cls === 'fx spark').length;
    const tasks = (cls) => [...new Set([...made].filter(([el]) => el.classList?.contains(cls)).map(([, t]) => t))];
    return { sparks, first, impact, spark: tasks('spark'), clod: tasks('clod'), kinds: kinds() };
  });
  assert.equal(r.sparks, 8);
  assert.ok(r.impact != null, 'the sparks were put on the layer');
  // drawn one part a task, each in a task of the fall's own: not with the rock, not at the impact
  assert.equal(r.spark.length, 1, `the sparks in one task: ${JSON.stringify(r)}`);
  assert.equal(r.clod.length, 1, `the clods in one task: ${JSON.stringify(r)}`);
  const during = (t) => t > r.first && t < r.impact;
  assert.ok(during(r.spark[0]), `the sparks were made during the fall: ${JSON.stringify(r)}`);
  assert.ok(during(r.clod[0]), `the clods were made during the fall: ${JSON.stringify(r)}`);
  assert.notEqual(r.spark[0], r.clod[0], 'the sparks and the clods in tasks of their own');
  assert.equal(r.kinds['fx clod'], 6);
  assert.equal(r.kinds['fx stage'], 1);
});

test("a hit's callback runs before the pieces of its impact go on the page, in the same task: a redraw it makes reads a page the last frame laid out", async () => {
  const r = await fx.page.evaluate(async () => {
    const out = {};
    for (const [name, run] of [
      ['meteor', (cb) => FX.meteor(seatBox(0), cb)],
      ['ricochet', (cb) => FX.ricochet(seatBox(1), seatBox(0), 'meteor', cb)],
      ['ice blast', (cb) => FX.ice(seatBox(0), cb)],
      ['cold snap', (cb) => FX.ice(seatBox(0), cb, false, 'coldsnap')],
      ['spellstrike', (cb) => FX.beam(seatBox(1), seatBox(0), cb)],
    ]) {
      const pieces = () => document.querySelectorAll('#fx .fx').length;
      let at = null;
      await run(() => {
        at = { pieces: pieces(), after: null };
        // what the same task has put on the page once the callback returned
        queueMicrotask(() => (at.after = pieces()));
      });
      out[name] = at;
    }
    return out;
  });
  for (const [name, at] of Object.entries(r)) assert.ok(at.after > at.pieces, `${name}: the impact's pieces come after the callback, ${JSON.stringify(at)}`);
});

test('a Barrier made ahead, part by part, shows nothing until it starts, then plays its cells as one made at its start; made at another pace, it is made again', async () => {
  const r = await fx.page.evaluate(async () => {
    const p = seatBox(1);
    // each cell animation's delay and end, in the order of the cells
    const timing = () =>
      [...document.querySelectorAll('#fx .stage path')].flatMap((el) =>
        el.getAnimations().map((a) => {
          const t = a.effect.getComputedTiming();
          return [Math.round(t.delay), Math.round(t.endTime)];
        }),
      );
    const honey = () => document.querySelectorAll('#fx .stage, #fx .speck').length;
    const out = {};
    for (const [name, ahead, at] of [['made at its start', 1, 1], ['made ahead', 1, 1], ['made ahead at another pace', 1, 2.5], ['made at its start, fast', 2.5, 2.5]]) {
      // the last one's specks gone
      while (honey()) await new Promise((res) => setTimeout(res, 50));
      FX.settings.pace = ahead;
      // made ahead whole, part by part; at another pace, only its first part
      if (name === 'made ahead') for (const more = FX.shield.ahead(p, 'barrier'); more?.(); );
      if (name === 'made ahead at another pace') FX.shield.ahead(p, 'barrier');
      const early = honey();
      FX.settings.pace = at;
      const run = FX.shield(p, 'barrier');
      out[name] = { early, specks: document.querySelectorAll('#fx .speck').length, timing: timing() };
      await run;
    }
    return out;
  });
  assert.equal(r['made ahead'].early, 0, 'nothing on the page before its start');
  assert.equal(r['made ahead'].timing.length, 65);
  assert.deepEqual(r['made ahead'], { ...r['made at its start'], early: 0 });
  assert.deepEqual(r['made ahead at another pace'], r['made at its start, fast']);
  assert.notDeepEqual(r['made ahead at another pace'].timing, r['made ahead'].timing);
});
