// Defence effects in their first looks (the page with `?first`): which defence each key plays,
// the honeycomb's cell timings, the charm's two endings, the mirror's early
// resolve and the pieces each draws, with nothing left behind. Moments are
// read on the page's own clock (`clocked`), exact at any load.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fxSuite, within } from './static-pages.js';

const fx = fxSuite({ first: true });

// What a honeycomb run asked of its cells: snap, ripple and break timings.
async function honeycomb(call) {
  return fx.page.evaluate((call) => clocked(async () => {
    const t = startMark();
    let stageGone = null;
    const run = new Function('FX', 'p', `return ${call}`)(FX, seatBox(1));
    const st = document.querySelector('#fx .stage');
    const gone = new MutationObserver(() => {
      if (!st.isConnected && stageGone == null) stageGone = performance.now() - t;
    });
    gone.observe(document.getElementById('fx'), { childList: true });
    const edges = [...st.querySelectorAll('path.e')];
    const faces = [...st.querySelectorAll('path.f')];
    const timing = (el) => el.getAnimations().map((a) => {
      const k = a.effect.getKeyframes();
      return { delay: a.effect.getTiming().delay, duration: a.effect.getTiming().duration, last: k.at(-1).transform || null, lastOpacity: k.at(-1).opacity, fill: a.effect.getTiming().fill };
    });
    const cells = edges.map((e, i) => ({ edge: timing(e), face: timing(faces[i]) }));
    await run;
    const ms = performance.now() - t;
    gone.disconnect();
    const specks = kinds()['fx speck'];
    return { ms, stageGone, cells, specks, left: await settled(), alive: alive() };
  }), call);
}

test('barrier: 13 cells snap by rank, ripple, break from 530 + 14 × rank; the stage goes at 1052 ms', async () => {
  const r = await honeycomb("FX.shield(p, 'barrier')");
  assert.equal(r.cells.length, 13);
  const snaps = r.cells.map((c) => c.edge[0].delay).sort((a, b) => a - b);
  assert.deepEqual(snaps, [0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60]);
  assert.ok(r.cells.every((c) => c.edge[0].duration === 150 && c.edge[0].fill === 'backwards'));
  const breaks = r.cells.map((c) => c.edge[1].delay).sort((a, b) => a - b);
  assert.equal(breaks[0], 530);
  assert.equal(breaks.at(-1), 698, 'the last cell starts falling at 530 + 12 × 14');
  assert.ok(r.cells.every((c) => /translate/.test(c.edge[1].last) && c.edge[1].duration === 340));
  const ripples = r.cells.map((c) => c.face[2].delay).sort((a, b) => a - b);
  assert.deepEqual([ripples[0], ripples.at(-1)], [230, 230 + 16 * 12]);
  assert.equal(r.specks, 22);
  within(r.stageGone, 1052, 1052, 'stage removed');
  within(r.ms, 1052, 1052, 'resolved');
  assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
});

test('shield picks by key: Void Shield fades in place; any other key is the Barrier', async () => {
  const v = await honeycomb("FX.shield(p, 'voidshield')");
  assert.ok(v.cells.every((c) => c.edge[1].delay === 530 && c.edge[1].last === null && Number(c.edge[1].lastOpacity) === 0), 'cells fade together where they are');
  const other = await honeycomb("FX.shield(p, 'somethingelse')");
  assert.ok(other.cells.some((c) => /translate/.test(c.edge[1].last)));
  const picks = await fx.page.evaluate(() => clocked(async () => {
    const out = {};
    for (const key of ['freezecharm', 'mirror', 'protection']) {
      reset();
      const run = FX.shield(seatBox(0), key, true);
      await sleep(0);
      out[key] = kinds();
      await run;
    }
    return { out, left: await settled() };
  }));
  assert.ok(picks.out.freezecharm['fx sprite'] >= 2, 'mist and amulet');
  assert.equal(picks.out.mirror['fx sprite'], 1);
  assert.equal(picks.out.protection['fx speck'], 26);
  assert.deepEqual(picks.left, { fx: 0, spot: 0, frames: 0 });
});

test('at a fast pace a defence keeps one clock: its cells break before the stage goes, the mirror flashes before it resolves', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    FX.settings.pace = 2.5;
    const t = startMark();
    const run = FX.shield(seatBox(1), 'barrier');
    const st = document.querySelector('#fx .stage');
    let stageGone = null;
    const mo = new MutationObserver(() => {
      if (!st.isConnected && stageGone == null) stageGone = performance.now() - t;
    });
    mo.observe(document.getElementById('fx'), { childList: true });
    const ends = [...st.querySelectorAll('path')].flatMap((p) => p.getAnimations().map((a) => a.effect.getComputedTiming().endTime));
    await run;
    mo.disconnect();
    const mirror = FX.shield(seatBox(0), 'mirror');
    const glass = document.querySelector('#fx .sprite .glass');
    await mirror;
    const flashed = glass.getAnimations().length > 0;
    return { lastEnd: Math.max(...ends), stageGone, flashed, left: await settled() };
  }));
  // every cell has broken by 1038 / 2.5 ms, before the stage goes at 1052 / 2.5
  assert.ok(Math.abs(r.lastEnd - (698 + 340) / 2.5) < 1, `last cell ends at ${r.lastEnd}`);
  within(r.stageGone, 1052 / 2.5, 1052 / 2.5, 'stage removed');
  assert.equal(r.flashed, true, 'the glass flashes while the mirror stands, before the attack goes back');
  assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
});

test('the cell radius is 16% of the seat width, never below 28 px', async () => {
  const r = await fx.page.evaluate(async () => {
    const out = [];
    for (const w of [120, 175, 300]) {
      reset();
      const p = { x: 400, y: 400, w, h: 90 };
      const run = FX.barrier(p);
      // The middle cell's outline spans 2R across.
      const mid = document.querySelectorAll('#fx path.f')[1].getAttribute('d');
      const xs = mid.match(/M(-?[\d.]+)|L(-?[\d.]+)/g).map((s) => Number(s.slice(1)));
      out.push(Math.max(...xs) - Math.min(...xs));
      await run;
    }
    return out;
  });
  // The outline's corners at ±R are wrapped over the dome: 2 × 4R sin(1/4).
  const across = (R) => 8 * R * Math.sin(0.25);
  assert.deepEqual(r.map((d) => Math.round(d)), [across(28), across(28), across(48)].map(Math.round));
});

test('charm: spent cracks the amulet and bursts 14 shards; not spent floats it away', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const out = {};
    for (const spent of [false, true]) {
      reset();
      const t = startMark();
      await FX.charm(seatBox(0), spent);
      out[spent ? 'spent' : 'kept'] = {
        ms: performance.now() - t,
        kinds: kinds(),
        crack: rec.anims.some((a) => a.cls === 'crack'),
        sparkles: rec.anims.filter((a) => a.duration === 900).map((a) => a.delay),
      };
      out[spent ? 'spent' : 'kept'].left = await settled();
    }
    // A seat near the top hangs the amulet at 80 px from the top.
    reset();
    const run = FX.charm(seatBox(2));
    const amulet = [...document.querySelectorAll('#fx .sprite')].find((e) => e.style.zIndex === '2');
    const top = amulet.style.top;
    await run;
    return { out, top };
  }));
  within(r.out.kept.ms, 1190, 1190, 'charm');
  within(r.out.spent.ms, 1220, 1220, 'spent charm');
  assert.equal(r.out.spent.kinds['fx ice-chip'], 14);
  assert.equal(r.out.spent.crack, true);
  assert.equal(r.out.kept.kinds['fx ice-chip'], undefined);
  assert.equal(r.out.kept.crack, false);
  assert.deepEqual(r.out.kept.sparkles, [200, 230, 260, 290, 320, 350, 380]);
  for (const k of ['kept', 'spent']) assert.deepEqual(r.out[k].left, { fx: 0, spot: 0, frames: 0 });
  assert.equal(r.top, '80px');
});

test('mirror resolves at 290 ms while it stands, flashes at 230 ms and shatters into 18 chips at 750 ms', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const t = startMark();
    await FX.mirror(seatBox(0));
    const ms = performance.now() - t;
    const standing = document.querySelectorAll('#fx .sprite').length;
    const chipsEarly = document.querySelectorAll('#fx .ice-chip').length;
    const left = await settled();
    const star = rec.pieces.filter((p) => p.cls === 'fx sprite')[1];
    const chip = rec.pieces.find((p) => p.cls === 'fx ice-chip');
    return { ms, standing, chipsEarly, chips: kinds()['fx ice-chip'], starAt: star?.born, chipAt: chip?.born, left };
  }));
  within(r.ms, 290, 290, 'mirror resolve');
  assert.ok(r.standing >= 1, 'the mirror still stands when it resolves');
  assert.equal(r.chipsEarly, 0);
  assert.equal(r.chips, 18);
  within(r.starAt, 230, 230, 'contact star');
  within(r.chipAt, 750, 750, 'shatter');
  assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
});

test('protection: the arch sits on the seat, 26 motes, resolving when the arch and every mote are done', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const p = seatBox(3);
    const t = startMark();
    const run = FX.protection(p);
    const arch = document.querySelector('#fx .sprite');
    const size = parseFloat(arch.style.width);
    const top = parseFloat(arch.style.top);
    const motes = rec.anims.filter((a) => a.cls === 'fx speck').map((a) => a.duration + a.delay);
    await run;
    return { ms: performance.now() - t, size, top, p, longest: Math.max(...motes), arch: rec.anims[0].duration, left: await settled() };
  }));
  const want = Math.max(((r.p.w + 40) * 240) / 212, 240);
  assert.ok(Math.abs(r.size - want) < 0.01);
  assert.ok(Math.abs(r.top - (r.p.y + r.p.h / 2 + 10 - (72 * want) / 240)) < 0.01);
  assert.equal(r.arch, 1050);
  within(r.ms, Math.max(1050, r.longest), Math.max(1050, r.longest), 'protection');
  assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
});

test('bonusChip: 8 white chips, 16 when the bar breaks; fire and forget', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const b = { x: 300, y: 300, w: 60, h: 8 };
    const v = FX.bonusChip(b, false);
    const small = document.querySelectorAll('#fx .spark').length;
    reset();
    FX.bonusChip(b, true);
    const broke = rec.anims.map((a) => a.duration);
    return { v: v === undefined, small, broke, left: await settled() };
  }));
  assert.equal(r.v, true);
  assert.equal(r.small, 8);
  assert.equal(r.broke.length, 16);
  assert.ok(r.broke.every((d) => d >= 620 && d <= 860));
  assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
});

test('defences given no box resolve at once and draw nothing', async () => {
  const r = await fx.page.evaluate(async () => {
    const now = await atOnce(['barrier', 'voidshield', 'freezecharm', 'mirror', 'protection'].map((k) => FX.shield(null, k)));
    FX.bonusChip(null, true);
    return { now, n: rec.pieces.length };
  });
  assert.equal(r.now, true, 'settled before any timer');
  assert.equal(r.n, 0);
});

test('the Void Shield shimmer lights up in the page: one group per cell, running on its own clock', async () => {
  const r = await fx.page.evaluate(() => {
    const host = document.createElement('div');
    host.innerHTML = FX.voidCells();
    document.body.append(host);
    const svg = host.querySelector('svg.void-cells');
    const out = { cells: svg.querySelectorAll('g').length, edges: svg.querySelectorAll('path.edge').length, hidden: svg.getAttribute('aria-hidden'), scripts: host.querySelectorAll('script').length };
    host.remove();
    return out;
  });
  assert.deepEqual(r, { cells: 13, edges: 13, hidden: 'true', scripts: 0 });
});

test('no page errors', () => {
  assert.deepEqual(fx.errors, []);
});
