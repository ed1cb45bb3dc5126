// Attack effects in their first looks (the page with `?first`): the impact moment and the resolve
// of each, callbacks started early by their lead or awaited when slow, the
// held rock and the stuck spear, the arrow volley, and pieces per level.
// Moments are read on the page's own clock (`clocked`), exact at any load.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fxSuite, within } from './static-pages.js';

const fx = fxSuite({ first: true });

// Runs `call` (with FX, seat boxes a/b, and the callback cb) and notes when the
// callback ran and when the promise settled.
async function timed(call, { lead = 0, quick = false, slow = 0 } = {}) {
  return fx.page.evaluate(({ call, lead, quick, slow }) => clocked(async () => {
    const t = startMark();
    const hits = [];
    const cb = () => {
      hits.push(performance.now() - t);
      return slow ? sleep(slow) : undefined;
    };
    if (lead) cb.lead = lead;
    if (quick) cb.quick = true;
    const run = new Function('FX', 'a', 'b', 'cb', `return ${call}`)(FX, seatBox(1), seatBox(0), cb);
    await run;
    const ms = performance.now() - t;
    return { hits, ms, left: await settled(), alive: alive() };
  }), { call, lead, quick, slow });
}

// [call, impact, resolve] in base ms at pace 1.
const TABLE = [
  ['FX.meteor(b, cb)', 400, 870],
  ["FX.meteor(b, cb, 'fireball')", 400, 870],
  ["FX.ricochet(a, b, 'meteor', cb)", 340, 740],
  ['FX.ice(b, cb)', 250, 750],
  ['FX.ice(b, cb, true)', 250, 2050],
  ['FX.beam(a, b, cb)', 400, 790],
  ['FX.javelin(a, b, cb)', 560, 940],
  ['FX.javelin(null, b, cb)', 560, 940],
  ['FX.javelinStrike(b, cb, null)', 90, 520],
  ['FX.vines(b, seat(0), cb)', 750, 930],
];

for (const [call, hit, end] of TABLE) {
  test(`${call}: impact at ${hit} ms, resolves at ${end} ms, nothing left`, async () => {
    const r = await timed(call);
    assert.equal(r.hits.length, 1, 'the callback runs once');
    within(r.hits[0], hit, hit, 'impact');
    within(r.ms, end, end, 'resolve');
    assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
    assert.equal(r.alive, 0);
  });
}

test('a leading callback starts early by its lead; a quick one makes a rock leave 60 ms after impact', async () => {
  const early = await timed('FX.meteor(b, cb)', { lead: 230 });
  within(early.hits[0], 170, 170, 'a barrier stands up 230 ms before the impact');
  const strike = await timed('FX.javelinStrike(b, cb, null)', { lead: 230 });
  assert.ok(strike.hits[0] < strike.ms - 430, `the strike starts a leading defence at once (${strike.hits[0]})`);
  // lead − 90 ms of wait, then its bolt: impact 90 ms on, resolved 430 ms after that
  within(strike.ms, 140 + 90 + 430, 140 + 90 + 430, 'then waits lead − 90 before its bolt');
  const quick = await timed('FX.meteor(b, cb)', { quick: true });
  within(quick.ms, 460, 460, 'a quick rock resolves 60 ms after impact');
});

test('a callback returning a slow promise holds the resolve until it settles', async () => {
  const r = await timed('FX.meteor(b, cb)', { slow: 900 });
  within(r.ms, 1300, 1300, 'after impact + 900 ms');
  const v = await timed('FX.vines(b, seat(0), cb)', { slow: 600 });
  within(v.ms, 750 + 600, 750 + 600, 'the vine too');
});

test('ice with a standing Freeze charm rises halfway and resolves with the charm', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const p = seatBox(0);
    const t = startMark();
    let charmDone = 0;
    const guard = Object.assign(() => FX.charm(p).then(() => { charmDone = performance.now() - t; }), { lead: 420 });
    await FX.ice(p, guard);
    const ms = performance.now() - t;
    const crystal = rec.anims.find((a) => a.cls === 'fx crystal');
    return { ms, charmDone, rise: crystal.frames.at(-1).transform, chips: kinds()['fx ice-chip'], frost: kinds()['fx frost'] };
  }));
  assert.match(r.rise, /scale\(1, 0\.55\)/);
  assert.equal(r.chips, 14);
  assert.equal(r.frost, undefined, 'no frost panel: the ice never closes on the seat');
  within(r.ms, r.charmDone, r.charmDone, 'resolved with the charm');
});

test('deep ice turns the cluster blue and throws dark chips', async () => {
  const r = await fx.page.evaluate(async () => {
    await FX.ice(seatBox(0), null, true);
    const filters = rec.anims.filter((a) => a.cls === 'fx crystal' && a.frames.some((f) => f.filter)).map((a) => a.frames.at(-1).filter);
    const chips = [...new Set(rec.anims.filter((a) => a.cls === 'fx ice-chip').map((a) => a.duration))];
    return { filters, chips, colour: document.querySelector('#fx .ice-chip')?.style.background };
  });
  assert.ok(r.filters.some((f) => /hue-rotate\(30deg\)/.test(f)));
  assert.deepEqual(r.chips, [420]);
  assert.match(r.colour, /rgb\(63, 127, 216\)/);
});

test('the held rock climbs, spins in real time, lands from where it is, and drop removes it unseen', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const a = seatBox(0);
    const b = seatBox(1);
    const none = FX.ricochetHold(a, null);
    const h = FX.ricochetHold(a, b);
    await sleep(900);
    const spin = h.el.getAnimations().find((x) => x.effect.getTiming().iterations === Infinity);
    const spinTiming = spin && [spin.effect.getTiming().duration, spin.effect.getTiming().iterations];
    const before = new DOMMatrixReadOnly(getComputedStyle(h.el).transform);
    const t = startMark();
    const hits = [];
    const landing = h.land(() => hits.push(performance.now() - t));
    const fall = rec.anims.at(-1).frames[0].transform;
    await landing;
    const ms = performance.now() - t;
    reset();
    const h2 = FX.ricochetHold(a, b);
    await sleep(500);
    h2.drop();
    return { none, spinTiming, before: [before.f], fall, hits, ms, dropped: leftover(), dropPieces: rec.pieces.length };
  }));
  assert.equal(r.none, null);
  assert.deepEqual(r.spinTiming, [1800, Infinity], 'an endless spin of 1800 ms a turn');
  const y = Number(/translate\([^,]+, (-?[\d.]+)px\)/.exec(r.fall)[1]);
  assert.ok(Math.abs(y - r.before[0]) < 1.5, `the fall starts at the rock's height ${r.before[0]} (got ${y})`);
  within(r.hits[0], 220, 220, 'landing impact');
  within(r.ms, 620, 620, 'landing resolve');
  assert.deepEqual(r.dropped, { fx: 0, spot: 0, frames: 0 });
  assert.equal(r.dropPieces, 1, 'drop shows no strike');
});

test('stuck spear rides its seat and crackles; the second strike removes it at 370 ms, not before', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const p = seatBox(0);
    const spear = FX.stuckJavelin(p, 0, seat(0));
    const inFrame = !!spear.closest('.fx-frame');
    const rect = spear.getBoundingClientRect();
    await sleep(600);
    const bits = rec.pieces.filter((x) => x.cls === 'fx sprite').length - 1;
    const t = startMark();
    let gone = 0;
    const obs = new MutationObserver(() => { if (!spear.isConnected && !gone) gone = performance.now() - t; });
    obs.observe(seat(0), { childList: true, subtree: true });
    const run = FX.javelinStrike(p, null, spear);
    await sleep(300);
    const at300 = spear.isConnected;
    await run;
    obs.disconnect();
    const loose = FX.stuckJavelin(p, 1);
    const onFx = loose.parentElement.id;
    loose.drop();
    return { inFrame, rect: [rect.width, rect.height], bits, at300, gone, onFx, left: await settled(), none: FX.stuckJavelin(null) };
  }));
  assert.equal(r.inFrame, true);
  assert.ok(r.bits >= 1, 'crackle bits flash while it is stuck');
  assert.equal(r.at300, true);
  within(r.gone, 370, 370, 'spear removed');
  assert.equal(r.onFx, 'fx', 'without a seat element it goes on the effects layer');
  assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
  assert.equal(r.none, null);
});

test('arrow rain: nine arrows 62 ms apart, the card breaks at 706 ms, resolving 250 ms later', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const t = startMark();
    await FX.arrowRain('fireball', seatBox(0), place('[data-fx=discard]'));
    const ms = performance.now() - t;
    const flights = rec.anims.filter((a) => a.cls === 'fx volley' && a.duration === 170).map((a) => a.delay);
    const holds = rec.anims.filter((a) => a.cls === 'fx volley' && a.duration !== 170).map((a) => a.duration);
    const crack = rec.pieces.find((x) => x.cls === 'fx crack');
    const sparks = rec.pieces.filter((x) => x.cls === 'fx spark arrow').length;
    return { ms, flights, holds, crackAt: crack?.born, sparks, left: await settled() };
  }));
  assert.deepEqual(r.flights, [0, 62, 124, 186, 248, 310, 372, 434, 496]);
  assert.deepEqual(r.holds.sort((a, b) => a - b), [260, 260, 260, 620, 620, 620, 620, 620, 620]);
  within(r.crackAt, 706, 706, 'the card breaks');
  within(r.ms, 706 + 250, 706 + 250, 'resolve');
  assert.equal(r.sparks, 9 * 5 + 8);
  assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
});

test('bullet, shout and steal resolve on their beats', async () => {
  const cases = [
    ['FX.bullet(a, b)', 230],
    ['FX.shout(b)', 710],
    ['FX.steal(b, a)', 660],
  ];
  for (const [call, end] of cases) {
    const r = await timed(call);
    within(r.ms, end, end, call);
    assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 }, call);
  }
});

test('the vine grows on the table side of the seat, never higher than 205 px', async () => {
  const r = await fx.page.evaluate(async () => {
    const out = [];
    for (const i of [2, 1]) {
      reset();
      const p = seatBox(i);
      const run = FX.vines(p, seat(i), null);
      const pit = document.querySelector('#fx .vines .pit');
      out.push({ seat: p.x, cx: Number(pit.getAttribute('cx')), cy: Number(pit.getAttribute('cy')) });
      await run;
    }
    return { out, left: await settled() };
  });
  // Seat 2 is in the right half: the vine comes up on its left; seat 1 in the left half: on its right.
  assert.ok(r.out[0].cx < r.out[0].seat);
  assert.ok(r.out[1].cx > r.out[1].seat);
  for (const o of r.out) assert.ok(o.cy >= 207 - 0.01, `pit at ${o.cy}`);
  assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
});

test('with animation frames stopped (a hidden page) the vine and the charm mist still end on time by their timers', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const raf = window.requestAnimationFrame;
    window.requestAnimationFrame = () => 0;
    try {
      const t = startMark();
      const p = seatBox(0);
      await FX.vines(p, seat(0), null);
      const vine = performance.now() - t;
      // from its own mark: its animations start on the frame's clock, which a busy page leaves behind
      const t2 = startMark();
      await FX.charm(p, false);
      const charm = performance.now() - t2;
      return { vine, charm, left: await settled(), stage: !!document.querySelector('#fx .vines') };
    } finally {
      window.requestAnimationFrame = raf;
    }
  }));
  // without frames the vine's drawing steps on its 60 ms timer, so its whip may land a step late
  within(r.vine, 930, 930 + 60, 'vine resolve');
  within(r.charm, 1190, 1190, 'charm resolve');
  assert.equal(r.stage, false, 'the vine removed itself at 1170 ms');
  assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
});

test('a frame that comes only after the vine is over still lands its whip, and the vine resolves', async () => {
  const r = await fx.page.evaluate(async () => {
    let hits = 0;
    const onImpact = () => {
      hits++;
    };
    const t = performance.now();
    const run = FX.vines(seatBox(0), seat(0), onImpact);
    const st = document.querySelector('#fx .vines');
    const gone = new Promise((res) => new MutationObserver((_, mo) => !st.isConnected && (mo.disconnect(), res())).observe(document.getElementById('fx'), { childList: true }));
    // the main thread held past the vine's end: its next frame or timer is its last
    while (performance.now() - t < 1300);
    await gone;
    const hitWhenGone = hits;
    if (!hitWhenGone) return { hitWhenGone, hits }; // without the whip the vine never resolves
    await run;
    return { hitWhenGone, hits, left: await settled() };
  });
  assert.equal(r.hitWhenGone, 1, 'the whip landed on the late frame, before the vine went');
  assert.equal(r.hits, 1);
  assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
});

test('potato level: fewer sparks, no scorch; shaking off leaves the table still', async () => {
  const r = await fx.page.evaluate(async () => {
    const out = {};
    for (const lite of [false, true]) {
      reset();
      FX.settings.lite = lite;
      FX.settings.shake = !lite;
      await FX.meteor(seatBox(0), null);
      await sleep(0);
      out[lite ? 'lite' : 'full'] = { kinds: kinds(), shakes: rec.anims.filter((a) => a.id === 'app').length };
    }
    return out;
  });
  assert.equal(r.full.kinds['fx spark'], 12);
  assert.equal(r.full.kinds['fx stage'], 1);
  assert.equal(r.lite.kinds['fx spark'], 4);
  assert.equal(r.lite.kinds['fx stage'], undefined);
  assert.equal(r.full.shakes, 1);
  assert.equal(r.lite.shakes, 0);
});

test('attacks given no box resolve at once and draw nothing', async () => {
  const r = await fx.page.evaluate(async () => {
    const b = seatBox(0);
    const calls = [];
    const cb = () => calls.push(1);
    const now = await atOnce([
      FX.meteor(null, cb), FX.ricochet(null, b, 'meteor', cb), FX.ricochet(b, null), FX.ice(null, cb), FX.beam(b, null, cb),
      FX.bullet(null, b), FX.javelin(b, null, cb), FX.javelinStrike(null, cb, null), FX.vines(null, null, cb),
      FX.arrowRain('fireball', null, b), FX.shout(null), FX.steal(b, null),
    ]);
    return { now, n: rec.pieces.length, calls: calls.length };
  });
  assert.equal(r.now, true, 'settled before any timer');
  assert.equal(r.n, 0);
  assert.equal(r.calls, 0);
});

test('pace 2.5: a meteor hits at 160 ms with its flight at 160 ms', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    FX.settings.pace = 2.5;
    const t = startMark();
    let hit = 0;
    await FX.meteor(seatBox(0), () => { hit = performance.now() - t; });
    return { hit, ms: performance.now() - t, flight: rec.anims[0].duration };
  }));
  assert.equal(r.flight, 160);
  within(r.hit, 160, 160, 'paced impact');
  within(r.ms, 870 / 2.5, 870 / 2.5, 'paced resolve');
});

test('no page errors', () => {
  assert.deepEqual(fx.errors, []);
});
