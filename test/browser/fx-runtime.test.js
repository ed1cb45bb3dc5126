// The effects runtime in the browser: the paced player and its timer, trails,
// seat frames, shakes, and the shared impact parts at each level.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fxSuite, within } from './static-pages.js';

const fx = fxSuite();

const near = (got, want, slack, what) =>
  assert.ok(Math.abs(got - want) <= slack, `${what}: ${got} should be within ${slack} of ${want}`);

test('the page loads the effects namespace without errors', () => {
  assert.deepEqual(fx.errors, []);
});

// The pieces as the real style sheet draws them: one row per kind, the
// properties its look depends on. Chromium snaps a border wider than 1px down
// to whole pixels, so the 1.5px edges read as 1px (and a 2px one as 2px).
const PIECES = [
  ['spark', { width: '10px', height: '10px', 'border-top-width': '2px', 'border-top-color': 'rgb(16, 22, 12)' }],
  ['ring', { width: '46px', height: '46px', 'border-top-width': '5px', 'border-top-left-radius': '50%' }],
  ['ring shout', { width: '90px', height: '90px' }],
  ['ice-chip', { width: '11px', height: '17px', 'clip-path': 'polygon(50% 0px, 100% 70%, 40% 100%, 0px 60%)', 'background-color': 'rgb(159, 227, 255)' }],
  ['frost', { 'border-top-width': '3px', 'background-color': 'rgba(159, 227, 255, 0.35)', 'border-top-left-radius': '14px' }],
  ['clod', { 'border-top-width': '1px', 'border-top-color': 'rgb(28, 21, 13)', 'background-color': 'rgb(90, 70, 48)' }],
  ['leaf', { width: '16px', height: '9px', 'border-top-width': '1px', 'background-color': 'rgb(79, 158, 52)' }],
  ['dust', { 'background-color': 'rgb(138, 143, 124)' }],
  ['speck', { 'background-color': 'rgb(63, 107, 255)' }],
  ['piece', { 'border-top-left-radius': '2px', 'background-color': 'rgb(255, 255, 255)', 'box-shadow': 'rgba(0, 0, 0, 0.25) 0px 0px 0px 0.5px' }],
  ['piece fine', { 'box-shadow': 'none' }],
  ['pillar', { 'border-top-width': '2px', 'background-color': 'rgba(255, 226, 122, 0.8)', translate: '-50% -100%' }],
  ['flyback', { width: '44px', height: '64px', 'border-top-left-radius': '5px', 'border-top-width': '2px' }],
  ['crack', { 'outline-width': '2px', 'outline-color': 'rgb(255, 255, 255)' }],
  ['stage', { translate: 'none', width: '1280px', height: '800px' }],
];

test('every piece is fixed, centred, takes no taps and is prepared to move; each kind as the style sheet draws it', async () => {
  const got = await fx.page.evaluate((rows) => {
    const out = {};
    for (const [cls, want] of rows) {
      const el = FX.add(cls);
      const cs = getComputedStyle(el);
      out[cls] = {
        base: [cs.position, cs.pointerEvents, cs.willChange, cls === 'pillar' || cls === 'stage' ? 'own' : cs.translate],
        look: Object.fromEntries(Object.keys(want).map((k) => [k, cs.getPropertyValue(k)])),
      };
      el.remove();
    }
    return out;
  }, PIECES);
  for (const [cls, want] of PIECES) {
    assert.deepEqual(got[cls].base, ['fixed', 'none', 'transform, opacity', cls === 'pillar' || cls === 'stage' ? 'own' : '-50% -50%'], cls);
    assert.deepEqual(got[cls].look, want, cls);
  }
  // the potato level: no piece casts a shadow
  const potato = await fx.page.evaluate(() => {
    document.documentElement.classList.add('potato');
    const el = FX.add('whole');
    const shadow = getComputedStyle(el).boxShadow;
    el.remove();
    document.documentElement.classList.remove('potato');
    return shadow;
  });
  assert.equal(potato, 'none');
});

test('box measures centre and size; a missing element gives null', async () => {
  const r = await fx.page.evaluate(() => [seatBox(0), FX.box(null), FX.box(document.querySelector('.nothing'))]);
  assert.deepEqual(r[0], { x: 190, y: 168, w: 220, h: 96 });
  assert.equal(r[1], null);
  assert.equal(r[2], null);
});

test('play divides duration and delay by the pace read at its start', async () => {
  const cases = [
    { pace: 1, duration: 400, delay: 0, want: 400, wantDelay: 0 },
    { pace: 2.5, duration: 400, delay: 100, want: 160, wantDelay: 40 },
    { pace: 0.65, duration: 400, delay: 0, want: 400 / 0.65, wantDelay: 0 },
  ];
  for (const c of cases) {
    const r = await fx.page.evaluate(async (c) => {
      reset();
      FX.settings.pace = c.pace;
      const el = FX.add('ring', FX.at({ x: 100, y: 100 }));
      const done = FX.play(el, [{ opacity: 1 }, { opacity: 0 }], { duration: c.duration, delay: c.delay, easing: 'ease-in' });
      FX.settings.pace = 9; // a later change must not touch a running step
      const t = el.getAnimations()[0].effect.getTiming();
      await done;
      return { duration: t.duration, delay: t.delay, fill: t.fill, easing: t.easing, gone: !el.isConnected };
    }, c);
    near(r.duration, c.want, 0.01, `duration at pace ${c.pace}`);
    near(r.delay, c.wantDelay, 0.01, `delay at pace ${c.pace}`);
    assert.equal(r.fill, c.delay > 0 ? 'both' : 'forwards', 'a late step holds its first frame through its wait');
    assert.equal(r.easing, 'ease-in');
    assert.equal(r.gone, true);
  }
});

test('a piece that starts late waits unseen when its first frame is transparent, and as asked when a fill is given', async () => {
  const r = await fx.page.evaluate(async () => {
    reset();
    const frames = [{ opacity: 0 }, { offset: 0.2, opacity: 1 }, { opacity: 0 }];
    const late = FX.add('speck', FX.at({ x: 200, y: 200 }, { width: '6px', height: '6px' }));
    const asked = FX.add('speck', FX.at({ x: 220, y: 200 }, { width: '6px', height: '6px' }));
    const done = [FX.play(late, frames, { duration: 300, delay: 400 }), FX.play(asked, frames, { duration: 300, delay: 400, fill: 'forwards' })];
    await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
    const waiting = [late, asked].map((el) => ({ opacity: getComputedStyle(el).opacity, waits: el.getAnimations()[0].currentTime < 400 }));
    await Promise.all(done);
    // the barrier's specks drift off 0 to 300 ms late: none shows before it starts
    reset();
    const run = FX.barrier(seatBox(0));
    await new Promise((res) => requestAnimationFrame(res));
    const specks = [...document.querySelectorAll('#fx .speck')].map((el) => {
      const a = el.getAnimations()[0];
      return { waits: a.currentTime < a.effect.getTiming().delay, opacity: getComputedStyle(el).opacity };
    });
    await run;
    return { waiting, specks };
  });
  assert.deepEqual(r.waiting, [{ opacity: '0', waits: true }, { opacity: '1', waits: true }]);
  assert.equal(r.specks.length, 22);
  const waiting = r.specks.filter((s) => s.waits);
  assert.ok(waiting.length > 0, 'some specks still wait a frame in');
  assert.ok(waiting.every((s) => s.opacity === '0'), JSON.stringify(waiting));
});

test('a stalled animation resolves by the timer, (duration + delay + 40) / pace, and is removed', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    FX.settings.pace = 2.5;
    const el = FX.add('ring', FX.at({ x: 100, y: 100 }));
    // the timers the player sets while it starts
    const delays = [];
    const real = window.setTimeout;
    window.setTimeout = (f, ms, ...rest) => (delays.push(ms), real(f, ms, ...rest));
    const t = startMark();
    let done;
    try {
      done = FX.play(el, [{ opacity: 1 }, { opacity: 0 }], { duration: 400 });
    } finally {
      window.setTimeout = real;
    }
    el.getAnimations()[0].pause();
    await done;
    return { ms: performance.now() - t, delays, gone: !el.isConnected };
  }));
  // 176 ms by the timer, on the page's own clock; the animation itself never ends
  assert.ok(r.delays.some((d) => Math.abs(d - 176) < 1), `timers set: ${r.delays}`);
  within(r.ms, 176, 176, 'resolved by the timer');
  assert.equal(r.gone, true);
});

test('play with keep leaves the element; a cancelled animation counts as finished', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    const a = FX.add('ring', FX.at({ x: 100, y: 100 }));
    await FX.play(a, [{ opacity: 1 }, { opacity: 0.5 }], { duration: 60 }, true);
    const kept = a.isConnected;
    a.remove();
    const b = FX.add('ring', FX.at({ x: 100, y: 100 }));
    const t = startMark();
    const done = FX.play(b, [{ opacity: 1 }, { opacity: 0 }], { duration: 5000 });
    b.getAnimations()[0].cancel();
    await done;
    return { kept, cancelMs: performance.now() - t, gone: !b.isConnected };
  }));
  assert.equal(r.kept, true);
  within(r.cancelMs, 0, 0, 'a cancelled animation resolves at once');
  assert.equal(r.gone, true);
});

test('play never rejects: a missing element or bad keyframes resolve', async () => {
  const r = await fx.page.evaluate(async () => {
    await FX.play(null, [], { duration: 100 });
    const el = FX.add('ring', FX.at({ x: 1, y: 1 }));
    await FX.play(el, [{ opacity: 1, offset: 0.8 }, { opacity: 0, offset: 0.2 }], { duration: 100 });
    return !el.isConnected;
  });
  assert.equal(r, true);
});

test('trail: three copies under a whole or sprite piece, 0.32/0.22/0.12, lagging 70 ms each; none when lite', async () => {
  const r = await fx.page.evaluate(async () => {
    FX.settings.trail = true;
    const el = FX.card('fireball', { x: 300, y: 300 });
    const done = FX.play(el, [{ transform: 'translate(0px, 0px)' }, { transform: 'translate(200px, 0px)' }], { duration: 300, delay: 10 });
    const copies = [];
    for (let n = el.previousElementSibling; n; n = n.previousElementSibling) {
      const t = n.getAnimations()[0].effect.getTiming();
      copies.push({ filter: n.style.filter, delay: t.delay, duration: t.duration, fill: t.fill });
    }
    await done;
    await FX.pacedWait(700);
    const left = document.getElementById('fx').childElementCount;
    reset();
    FX.settings.trail = true;
    FX.settings.lite = true;
    const b = FX.card('fireball', { x: 300, y: 300 });
    const ring = FX.add('ring', FX.at({ x: 100, y: 100 }));
    FX.settings.lite = false;
    FX.play(ring, [{ opacity: 1 }, { opacity: 0 }], { duration: 50 });
    FX.settings.lite = true;
    const p = FX.play(b, [{ opacity: 1 }, { opacity: 0 }], { duration: 50 });
    const liteCount = document.getElementById('fx').childElementCount;
    await p;
    return { copies, left, liteCount };
  });
  assert.deepEqual(
    r.copies.map((c) => c.filter),
    ['opacity(0.32)', 'opacity(0.22)', 'opacity(0.12)'],
  );
  assert.deepEqual(r.copies.map((c) => c.delay), [80, 150, 220]);
  assert.ok(r.copies.every((c) => c.fill === 'both' && c.duration === 300));
  assert.equal(r.left, 0, 'trail copies remove themselves');
  assert.equal(r.liteCount, 2, 'no copies at the potato level, none for a ring');
});

test('pacedWait is paced; armGuard starts a leading guard early, at once when the lead exceeds the flight', async () => {
  const r = await fx.page.evaluate(() => clocked(async () => {
    // Timers fire in the order they fall due however busy the machine is: markers
    // set beside a wait or a guard tell when it ran without a margin on the clock.
    let fired = new Set();
    const mark = (ms) => {
      const into = fired;
      setTimeout(() => into.add(ms), ms);
    };
    FX.settings.pace = 2;
    let t = startMark();
    const paced = FX.pacedWait(300);
    mark(250);
    await paced;
    const waited = performance.now() - t;
    const pacedBefore = !fired.has(250);
    FX.settings.pace = 1;
    fired = new Set();
    const calls = [];
    const guard = Object.assign(() => { calls.push([...fired]); return 'stood'; }, { lead: 230 });
    mark(100);
    t = startMark();
    const armed = FX.armGuard(guard, 400);
    mark(240);
    const v = await armed;
    const early = performance.now() - t;
    fired = new Set();
    const late = Object.assign(() => { calls.push([...fired]); }, { lead: 900 });
    const armedLate = FX.armGuard(late, 400);
    mark(1);
    await armedLate;
    return { waited, pacedBefore, early, calls, v, none: FX.armGuard(() => 1, 400), zero: FX.armGuard(Object.assign(() => 1, { lead: 0 }), 400) };
  }));
  within(r.waited, 150, 150, 'a paced wait of 300 at pace 2');
  assert.ok(r.pacedBefore, 'at pace 2 a paced wait of 300 ends before a 250 ms timer');
  within(r.early, 170, 170, 'the guard 230 ms before a 400 ms flight');
  assert.deepEqual(r.calls[0], [100], 'the guard runs at 170 ms: after the 100 ms mark, before the 240 ms one');
  assert.equal(r.v, 'stood');
  assert.deepEqual(r.calls[1], [], 'an over-long lead starts at once, before a 1 ms timer set after it');
  assert.equal(r.none, null);
  assert.equal(r.zero, null);
});

test('shakes move the app root in real time, and do nothing while shaking is off', async () => {
  const r = await fx.page.evaluate(() => {
    const app = document.getElementById('app');
    FX.settings.pace = 2.5;
    const a = FX.shakeTable(8, 300);
    const on = { ok: !!a, frames: a.effect.getKeyframes().map((k) => k.transform), duration: a.effect.getTiming().duration };
    const q = FX.quake();
    const quake = { frames: q.effect.getKeyframes().map((k) => k.transform), duration: q.effect.getTiming().duration };
    a.cancel();
    q.cancel();
    FX.settings.shake = false;
    const off = [FX.shakeTable(), FX.shake(3, 100), FX.quake(), app.getAnimations().length];
    return { on, quake, off };
  });
  assert.equal(r.on.duration, 300, 'shakes are not paced');
  assert.deepEqual(r.on.frames, ['translate(0px, 0px)', 'translate(0px, 8px)', 'translate(0px, -4px)', 'translate(0px, 2px)', 'translate(0px, 0px)']);
  assert.equal(r.quake.duration, 480);
  assert.equal(r.quake.frames.length, 7);
  assert.equal(r.quake.frames[1], 'translate(14px, 8.4px)');
  assert.equal(r.quake.frames[2], 'translate(11.9px, -7.14px)');
  assert.deepEqual(r.off, [false, false, false, 0]);
});

test('two shakes at once add up: the app root moves by both', async () => {
  const r = await fx.page.evaluate(() => {
    const app = document.getElementById('app');
    // each shake held at 100 ms in: where it leaves the app root
    const hold = (list) => {
      for (const a of list) {
        a.pause();
        a.currentTime = 100;
      }
      const m = new DOMMatrix(getComputedStyle(app).transform);
      for (const a of list) a.cancel();
      return [m.e, m.f].map((v) => Math.round(v * 100) / 100);
    };
    FX.settings.shake = true;
    const shake = hold([FX.shakeTable(8, 400)]);
    const quake = hold([FX.quake()]);
    const both = hold([FX.shakeTable(8, 400), FX.quake()]);
    return { shake, quake, both };
  });
  assert.notDeepEqual(r.shake, [0, 0]);
  assert.notDeepEqual(r.quake, [0, 0]);
  assert.deepEqual(r.both, [r.shake[0] + r.quake[0], Math.round((r.shake[1] + r.quake[1]) * 100) / 100]);
});

test('pin keeps one layer per seat, frames map the viewport, empty frames go at the next pin', async () => {
  const r = await fx.page.evaluate(() => {
    const s = seat(1);
    s.style.transform = 'scale(1.5)';
    s.style.transformOrigin = '0 0';
    const f1 = FX.pin(s);
    const dot = FX.add('speck', FX.at({ x: 700, y: 400 }, { width: '4px', height: '4px', translate: 'none' }), f1);
    const r1 = dot.getBoundingClientRect();
    const f2 = FX.pin(s);
    const layersAfterTwo = s.querySelectorAll('.fx-seat').length;
    const framesAfterTwo = s.querySelectorAll('.fx-frame').length;
    FX.pin(s);
    const framesAfterThree = s.querySelectorAll('.fx-frame').length; // f2 was empty
    dot.remove();
    FX.pin(s);
    const framesEnd = s.querySelectorAll('.fx-frame').length;
    s.style.transform = '';
    const pos = getComputedStyle(dot).position;
    return { at: [r1.left, r1.top, r1.width], layersAfterTwo, framesAfterTwo, framesAfterThree, framesEnd, f2: !!f2, pos, none: FX.pin(null) };
  });
  assert.deepEqual(r.at.map((v) => Math.round(v * 10) / 10), [700, 400, 4]);
  assert.equal(r.layersAfterTwo, 1);
  assert.equal(r.framesAfterTwo, 2);
  assert.equal(r.framesAfterThree, 2);
  assert.equal(r.framesEnd, 1);
  assert.equal(r.none, null);
});

// Piece counts of the shared parts at the two playing levels.
test('pop, burst, scar and spray: pieces per level, timings, all removed', async () => {
  const counts = await fx.page.evaluate(async () => {
    const out = {};
    for (const lite of [false, true]) {
      reset();
      FX.settings.lite = lite;
      const p = seatBox(0);
      await Promise.all([FX.pop(p, 'fire'), FX.burst(p, 'fire', 12, 70), FX.scar(p, 70), FX.spray(p, 'clod', 12, 80, 46, 480), FX.spray(p, 'dust', 5, 80, 20, 300)]);
      const kinds = {};
      for (const x of rec.pieces) kinds[x.cls] = (kinds[x.cls] || 0) + 1;
      out[lite ? 'lite' : 'full'] = { kinds, alive: rec.pieces.filter((x) => x.died == null).length, left: (await settled()).fx, anims: rec.anims.map((a) => [a.cls, a.duration, a.easing]) };
    }
    return out;
  });
  assert.deepEqual(counts.full.kinds, { 'fx sprite': 1, 'fx ring': 1, 'fx spark': 12, 'fx stage': 1, 'fx clod': 12, 'fx dust': 5 });
  assert.deepEqual(counts.lite.kinds, { 'fx sprite': 1, 'fx ring': 1, 'fx spark': 4, 'fx clod': 4, 'fx dust': 2 });
  for (const l of ['full', 'lite']) {
    assert.equal(counts[l].alive, 0);
    assert.equal(counts[l].left, 0);
  }
  const first = Object.fromEntries(counts.full.anims.map(([c, d, e]) => [c, [d, e]]));
  assert.deepEqual(first['fx sprite'], [280, 'ease-out']);
  assert.deepEqual(first['fx ring'], [480, 'ease-out']);
  assert.deepEqual(first['fx spark'], [500, 'cubic-bezier(0.2, 0.8, 0.2, 1)']);
  assert.deepEqual(first['fx stage'], [420, 'linear']);
  assert.deepEqual(first['fx clod'], [480, 'cubic-bezier(0.2, 0.7, 0.4, 1)']);
});

test('impact parts given no box draw nothing and resolve at once', async () => {
  const r = await fx.page.evaluate(async () => {
    const now = await atOnce([FX.pop(null, 'fire'), FX.burst(null, 'ice'), FX.scar(null, 60), FX.spray(null, 'leaf', 5, 10, 10, 100)]);
    return { now, n: rec.pieces.length };
  });
  assert.equal(r.now, true, 'settled before any timer');
  assert.equal(r.n, 0);
});

test('card pictures go through style properties; unknown keys show the back', async () => {
  const r = await fx.page.evaluate(() => {
    const a = FX.card('fireball', { x: 10, y: 10 });
    const b = FX.card('"><img src=x onerror=alert(1)>', { x: 10, y: 10 });
    FX.settings.back = 'cosmetics/back.red.webp';
    const c = FX.card('back', { x: 10, y: 10 });
    const out = [a, b, c].map((e) => [e.style.backgroundImage, e.innerHTML, e.style.width, e.style.height]);
    for (const e of [a, b, c]) e.remove();
    return out;
  });
  assert.match(r[0][0], /cards\/fireball\.webp/);
  assert.match(r[1][0], /cards\/back\.webp/);
  assert.match(r[2][0], /cosmetics\/back\.red\.webp/);
  assert.ok(r.every((x) => x[1] === ''));
  assert.deepEqual(r[0].slice(2), ['92px', '134px']);
});
