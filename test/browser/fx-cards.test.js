// Card movement, healing and table effects in their first looks (the page with `?first`): the
// keyframes and timings each effect asks for (read back from the animations),
// piece counts at both levels, and nothing left behind. Moments are read on
// the page's own clock (`clocked`), exact at any load.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fxSuite, within } from './static-pages.js';

const fx = fxSuite({ first: true });

// The slam's impact, its 70% frame of 440 ms; a camouflage's last puff ends
// at 720 ms after a start of 8 × 9 ms; a drawn card's copy stays 220 ms.
const THUD = 308;
const CAMO = 720 + 8 * 9;
const LINGER = 220;

test('fly and spinFly: keyframes, durations and turns', async () => {
  const r = await fx.page.evaluate(async () => {
    const from = place('.hand-slot');
    const to = place('.center');
    const a = FX.fly('fireball', from, to, 170, 1.3);
    const b = FX.spinFly('fireball', to, place('[data-fx=discard]'), 320, 0.8, 2);
    await Promise.all([a, b]);
    return { anims: rec.anims, kinds: kinds(), left: await settled() };
  });
  const [fly, spin] = r.anims;
  assert.equal(fly.duration, 170);
  assert.equal(fly.easing, 'cubic-bezier(0.3, 0.1, 0.2, 1)');
  assert.match(fly.frames[0].transform, /rotate\(-4deg\) scale\(0?\.9\)/);
  assert.match(fly.frames[1].transform, /^translate\(10px, -376px\) rotate\(0deg\) scale\(1\.3\)$/);
  assert.equal(fly.frames[1].opacity, '0.85');
  assert.equal(spin.duration, 320);
  assert.equal(spin.frames.length, 9, 'two flips: nine keyframes');
  assert.match(spin.frames[8].transform, /rotateY\(720deg\)/);
  assert.match(spin.frames[4].transform, /rotateY\(360deg\)/);
  assert.deepEqual(r.kinds, { 'fx whole': 1, 'fx whole flip': 1 });
  assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
});

test('drawFly: a hidden card slides off in 520 ms; a card for this player reveals in 240 + 760 ms and lingers', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const deck = place('[data-fx=deck]');
    const hand = place('.hand-slot');
    let t = startMark();
    await FX.drawFly('back', deck, hand);
    const back = { ms: performance.now() - t, anims: rec.anims.map((a) => a.duration) };
    reset();
    t = startMark();
    const el = [];
    const obs = new MutationObserver(() => el.push(...document.querySelectorAll('#fx .whole')));
    obs.observe(document.getElementById('fx'), { childList: true });
    await FX.drawFly('fireball', deck, hand, 6, true);
    obs.disconnect();
    const mine = {
      ms: performance.now() - t,
      anims: rec.anims.map((a) => a.duration),
      still: el[0]?.isConnected,
      picture: el[0]?.style.backgroundImage,
      last: rec.anims[1]?.frames.at(-1).transform,
    };
    mine.gone = await goneAt(el[0], t);
    reset();
    await FX.drawFly('fireball', deck, { x: 400, y: 400, w: 320, h: 100 }, 0, true);
    const wide = rec.anims[1].frames.at(-1).transform;
    reset();
    await FX.drawFly('fireball', deck, seatBox(1), 0, false);
    const other = rec.anims[1].frames.map((f) => [f.offset, f.opacity]);
    const big = Math.min(460, 0.4 * innerHeight, 0.6 * innerWidth) / FX.CARD_W;
    return { back, mine, wide, other, big, left: await settled() };
  }));
  assert.deepEqual(r.back.anims, [520]);
  within(r.back.ms, 520, 520, 'hidden draw');
  assert.deepEqual(r.mine.anims, [240, 760]);
  within(r.mine.ms, 1000, 1000, 'revealed draw');
  assert.equal(r.mine.still, true, 'the copy stays on top of the hand card for a moment');
  within(r.mine.gone, 1000 + LINGER, 1000 + LINGER, 'the copy leaves');
  assert.match(r.mine.picture, /cards\/big\/fireball\.webp/);
  assert.match(r.mine.last, /rotate\(6deg\)/);
  // s1 = 70 / 92 for a card slot, relative to the reveal size.
  const s = Number(/scale\(([\d.]+)\)/.exec(r.mine.last)[1]);
  assert.ok(Math.abs(s - 70 / 92 / r.big) < 0.002, `hand scale ${s}`);
  const w = Number(/scale\(([\d.]+)\)/.exec(r.wide)[1]);
  assert.ok(Math.abs(w - 1.4 / r.big) < 0.002, `a wide box lands at 1.4 (${w})`);
  assert.deepEqual(r.other.slice(-2), [[0.92, '1'], [1, '0']]);
  assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
});

test('slam: the thud callback runs once at the impact frame; burst and shake come with it', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const calls = [];
    const t = startMark();
    const p = place('.center');
    await FX.slam('fireball', p, () => calls.push(performance.now() - t), 1.2);
    const ms = performance.now() - t;
    const card = rec.anims[0];
    return { calls, ms, card: [card.duration, card.frames.length, card.frames[5].transform], kinds: kinds(), shakes: rec.anims.filter((a) => a.id === 'app').map((a) => a.duration) };
  }));
  assert.equal(r.calls.length, 1);
  within(r.calls[0], THUD, THUD, 'thud');
  within(r.ms, 440, 440, 'settled');
  assert.deepEqual(r.card.slice(0, 2), [440, 8]);
  assert.match(r.card[2], /scale\(1\.12, 0\.86\)/);
  assert.equal(r.kinds['fx whole'], 1);
  assert.equal(r.kinds['fx spark'], 10);
  assert.deepEqual(r.shakes, [280]);
});

test('shatter and form: pieces per level; shatter without a destination breaks in place', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const out = {};
    for (const lite of [false, true]) {
      reset();
      FX.settings.lite = lite;
      const c = place('.center');
      const t = startMark();
      await FX.shatter('fireball', c);
      const ms = performance.now() - t;
      const pieces = rec.anims.filter((a) => a.cls === 'fx piece');
      const ends = pieces.map((a) => a.frames.at(-1).transform);
      const arrived = Math.max(...pieces.map((a) => a.at + a.delay + a.duration));
      const shatterKinds = kinds();
      reset();
      FX.settings.lite = lite;
      await FX.form('fireball', c, place('.hand-slot'));
      // The gold burst outlives the glide by a little; it removes itself.
      out[lite ? 'lite' : 'full'] = { ms, arrived, shatterKinds, ends, formKinds: kinds(), left: await settled(), alive: alive() };
    }
    return out;
  }));
  assert.deepEqual(r.full.shatterKinds, { 'fx crack': 1, 'fx piece': 20 });
  assert.deepEqual(r.lite.shatterKinds, { 'fx crack': 1, 'fx piece': 6 });
  // pieces fly 720 ms from 160 ms, each starting 0..60 ms late; it resolves as the last arrives
  for (const l of ['full', 'lite']) {
    within(r[l].arrived, 160 + 720, 160 + 60 + 720, `${l}: the last piece arrives`);
    within(r[l].ms, r[l].arrived, r[l].arrived, `${l}: shatter`);
  }
  // In place: each piece ends within 8 px of going back to its own cell.
  for (const t of r.full.ends) {
    const [, x, y] = /translate\((-?[\d.]+)px, (-?[\d.]+)px\)/.exec(t).map(Number);
    assert.ok(Math.abs(x) <= 46 + 8 && Math.abs(y) <= 67 + 8, t);
  }
  assert.equal(r.full.formKinds['fx piece fine'], 48);
  assert.equal(r.full.formKinds['fx whole'], 1);
  assert.equal(r.lite.formKinds['fx piece fine'], undefined, 'no fragments at the potato level');
  assert.equal(r.lite.formKinds['fx whole'], 1);
  for (const l of ['full', 'lite']) assert.deepEqual(r[l].left, { fx: 0, spot: 0, frames: 0 });
});

test('heal: the orb or the gold pillar, eight risers, a burst at 180 ms, resolving after 950 ms', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const out = {};
    for (const blessed of [false, true]) {
      reset();
      const t = startMark();
      await FX.heal(seatBox(0), blessed);
      const ms = performance.now() - t;
      const risers = rec.anims.filter((a) => a.cls === 'fx sprite' && a.duration === 800);
      out[blessed ? 'bless' : 'heal'] = {
        ms,
        kinds: kinds(),
        delays: risers.map((a) => a.delay),
        ring: rec.anims.find((a) => a.cls === 'fx ring')?.at,
        main: rec.anims[0].duration,
      };
      out[blessed ? 'bless' : 'heal'].left = await settled();
    }
    return out;
  }));
  for (const k of ['heal', 'bless']) {
    within(r[k].ms, 950, 950, k);
    assert.equal(r[k].main, 950);
    assert.deepEqual(r[k].delays, [60, 105, 150, 195, 240, 285, 330, 375]);
    within(r[k].ring, 180, 180, `${k} burst`);
    assert.deepEqual(r[k].left, { fx: 0, spot: 0, frames: 0 });
  }
  assert.equal(r.heal.kinds['fx pillar'], undefined);
  assert.equal(r.bless.kinds['fx pillar'], 1);
});

test('chrono: the hourglass always plays; three backs per box fly to the deck, missing boxes skipped', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const t = startMark();
    await FX.chrono([seatBox(0), null, seatBox(1)], place('[data-fx=deck]'), place('.center'));
    const ms = performance.now() - t;
    const backs = rec.anims.filter((a) => a.cls === 'fx flyback').map((a) => a.delay);
    const full = kinds();
    const left = await settled();
    reset();
    await FX.chrono([seatBox(0)], null, null);
    return { ms, backs, full, left, bare: kinds(), hourglass: rec.anims[0].duration };
  }));
  within(r.ms, 2000, 2000, 'chrono');
  assert.deepEqual(r.backs, [200, 530, 860, 320, 650, 980]);
  assert.equal(r.full['fx flyback'], 6);
  assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
  assert.equal(r.bare['fx flyback'], undefined);
  assert.equal(r.bare['fx sprite'], 1);
  assert.equal(r.bare['fx ring'], 1, 'the gold burst still comes');
  assert.equal(r.hourglass, 2000);
});

test('camo, turnPop and riffle: the seat animations and the pieces per level', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const s = seat(0);
    const t = startMark();
    await FX.camo(seatBox(0), s);
    const camo = { ms: performance.now() - t, kinds: kinds(), seat: rec.anims.find((a) => a.cls === 'seat')?.duration };
    reset();
    FX.settings.pace = 2.5;
    FX.turnPop(s);
    const pop = rec.anims[0];
    FX.settings.pace = 1;
    const counts = [];
    for (const lite of [false, true]) {
      reset();
      FX.settings.lite = lite;
      FX.riffle(place('[data-fx=deck]'));
      counts.push(rec.anims.map((a) => [a.duration, a.delay]));
    }
    return { camo, pop: [pop.duration, pop.frames.length, pop.easing], counts, left: await settled(), none: [FX.turnPop(null) === undefined, FX.riffle(null) === undefined] };
  }));
  within(r.camo.ms, CAMO, CAMO, 'camo');
  assert.equal(r.camo.kinds['fx sprite'], 10);
  assert.equal(r.camo.seat, 780, 'the seat fades in real time');
  assert.deepEqual(r.pop, [168, 5, 'ease-out']);
  assert.deepEqual(r.counts[0], [[340, 0], [340, 80], [340, 160]]);
  assert.deepEqual(r.counts[1], [[340, 0], [340, 80]]);
  assert.deepEqual(r.left, { fx: 0, spot: 0, frames: 0 });
  assert.deepEqual(r.none, [true, true]);
});

test('missing boxes: every card effect resolves at once and draws nothing', async () => {
  const r = await fx.page.evaluate(async () => {
    const b = seatBox(0);
    const now = await atOnce([
      FX.fly('fireball', null, b), FX.fly('fireball', b, null), FX.spinFly('fireball', b, null), FX.drawFly('fireball', null, b),
      FX.drawFly('back', b, null), FX.slam('fireball', null, () => {}), FX.shatter('fireball', null, b), FX.form('fireball', null, b),
      FX.heal(null), FX.camo(null, seat(0)), FX.glide(null, b, b),
    ]);
    return { now, n: rec.pieces.length };
  });
  assert.equal(r.now, true, 'settled before any timer');
  assert.equal(r.n, 0);
});

test('pace 2.5 divides every paced duration of a card effect', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    FX.settings.pace = 2.5;
    const t = startMark();
    await FX.shatter('fireball', place('.center'), place('[data-fx=discard]'));
    const ms = performance.now() - t;
    const arrived = Math.max(...rec.anims.filter((a) => a.cls === 'fx piece').map((a) => a.at + a.delay + a.duration));
    return { ms, arrived, crack: rec.anims[0].duration, piece: rec.anims.find((a) => a.cls === 'fx piece').duration };
  }));
  assert.equal(r.crack, 80);
  assert.equal(r.piece, 288);
  within(r.arrived, (160 + 720) / 2.5, (160 + 60 + 720) / 2.5, 'the last piece arrives at pace 2.5');
  within(r.ms, r.arrived, r.arrived, 'shatter at pace 2.5');
});

test('no page errors', () => {
  assert.deepEqual(fx.errors, []);
});
