// The effects runtime's pure parts under node: constants, paths, levels,
// and the paced timers under mock timers. Importing it must touch no DOM.
import { test, mock, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

assert.equal(globalThis.document, undefined);
const FX = await import('../../public/fx-look.js');
const { settings } = FX;

beforeEach(() => Object.assign(settings, { shake: true, back: null, pace: 1, lite: false, trail: false, zoom: 1 }));

test('constants', () => {
  assert.equal(FX.INK, '#10160c');
  assert.deepEqual(FX.BITS, {
    fire: '#ffb02e', ice: '#bfefff', magic: '#e08bff', lead: '#f0c050', gold: '#ffe27a',
    vine: '#8fce5a', arrow: '#2ad9b0', heal: '#8fd8ff', shadow: '#8a8b92',
  });
  assert.equal(FX.CARD_W, 92);
  assert.equal(FX.CARD_H, 134);
  assert.equal(FX.STAR.length, 16);
  assert.deepEqual(FX.STAR[0], [0, -50]);
  assert.deepEqual(FX.STAR[15], [-8, -26]);
  assert.ok(FX.STAR.every(([x, y]) => Math.abs(x) <= 50 && Math.abs(y) <= 50));
  assert.match(FX.STAR_D, /^M0 -50 L12 -22 .* L-8 -26 Z$/);
  assert.deepEqual(FX.FALL, { x: 190, y: -300 });
  assert.ok(Math.abs(FX.FALL_ANGLE - 122.35) < 0.01);
  assert.deepEqual([FX.HONEY_LEAD, FX.CHARM_LEAD, FX.MIRROR_LEAD], [230, 420, 230]);
  assert.deepEqual({ ...settings }, { shake: true, back: null, pace: 1, lite: false, trail: false, zoom: 1 });
  assert.equal('look' in settings, false);
});

test('small drawing helpers', () => {
  assert.equal(FX.px(12.5), '12.5px');
  assert.deepEqual(FX.at({ x: 3, y: 4, w: 1, h: 1 }, { width: '2px' }), { left: '3px', top: '4px', width: '2px' });
  assert.equal(FX.f1(1.26), '1.3');
  assert.equal(FX.f1(-2), '-2.0');
  assert.deepEqual([-1, 0.4, 2].map(FX.clamp01), [0, 0.4, 1]);
  const s = FX.sticker('M0 0 L1 1', '#fff', '#abc', 3);
  assert.match(s, /stroke="#abc" stroke-width="9"/);
  assert.match(s, /fill="#fff" stroke="#10160c" stroke-width="3"/);
  assert.ok(s.indexOf('#abc') < s.indexOf('#10160c'), 'the halo lies under the outline');
  const b = FX.boltPaths('M0 0 L9 9', [['#e08bff', 20], ['#10160c', 14]]);
  assert.equal((b.match(/pathLength="1" stroke-dasharray="1 1"/g) || []).length, 2);
  assert.ok(b.indexOf('"20"') < b.indexOf('"14"'), 'widest first');
});

test('cardUrl draws only card keys or the back', () => {
  assert.equal(FX.cardUrl('fireball'), 'url("/cards/fireball.webp")');
  assert.equal(FX.cardUrl('moonfall'), 'url("/cards/moonfall.webp")');
  assert.equal(FX.cardUrl('back'), 'url("/cards/back.webp")');
  for (const bad of ['constructor', '__proto__', '../x', 'x") ; color: red', null, 7]) {
    assert.equal(FX.cardUrl(bad), 'url("/cards/back.webp")', String(bad));
  }
  settings.back = 'cosmetics/back.red.webp';
  assert.equal(FX.cardUrl('back'), 'url("cosmetics/back.red.webp")');
  assert.equal(FX.cardUrl('fireball'), 'url("/cards/fireball.webp")');
  assert.equal(FX.bigUrl('fireball'), 'url("/cards/big/fireball.webp")');
  settings.back = 'a"b\\c';
  assert.equal(FX.cardUrl('back'), 'url("a\\22 b\\5c c")');
  // a back handed in (the card owner's, for one flight) wins over the shared one; null is the standard back
  settings.back = 'cosmetics/back.red.webp';
  assert.equal(FX.cardUrl('back', 'cosmetics/back.teal.webp'), 'url("cosmetics/back.teal.webp")');
  assert.equal(FX.bigUrl('back', 'cosmetics/back.teal.webp'), 'url("cosmetics/back.teal.webp")');
  assert.equal(FX.cardUrl('back', null), 'url("/cards/back.webp")');
  assert.equal(FX.cardUrl('fireball', 'cosmetics/back.teal.webp'), 'url("/cards/fireball.webp")');
});

test('jagged: n segments, alternate pushes within 0.6..1.2 of amp, the last point on the line', () => {
  for (const r of [0, 0.5, 0.999]) {
    const { d, mid } = FX.jagged(10, 20, 0, 100, 5, 10, () => r);
    const pts = d.match(/-?[\d.]+ -?[\d.]+/g).map((s) => s.split(' ').map(Number));
    assert.equal(pts.length, 6);
    assert.deepEqual(pts[0], [10, 20]);
    assert.deepEqual(pts[5], [110, 20]);
    for (let i = 1; i < 5; i++) {
      assert.ok(Math.abs(pts[i][0] - (10 + 20 * i)) < 0.11);
      const push = pts[i][1] - 20;
      assert.equal(Math.sign(push), i % 2 ? 1 : -1);
      assert.ok(Math.abs(Math.abs(push) - 10 * (0.6 + 0.6 * r)) < 0.11);
    }
    assert.deepEqual(mid, { x: 65, y: 20 });
  }
  // Along a vertical line, pushes are sideways.
  const { d } = FX.jagged(0, 0, Math.PI / 2, 60, 2, 8, () => 0.5);
  assert.equal(d, 'M0.0 0.0 L-7.2 30.0 L0.0 60.0');
});

test('crackD: seven cracks, each a bent line to its end; k grows them from the centre', () => {
  const p = { x: 100, y: 50 };
  const d = FX.crackD(p, 0, 70, 1);
  const subs = d.split('M').filter(Boolean);
  assert.equal(subs.length, 7);
  // crack 0: a = 0, r = 70 × 0.65, bend j = -0.25
  const r0 = 70 * 0.65;
  const [s, m, e] = subs[0].trim().split(' L').map((q) => q.split(' ').map(Number));
  assert.deepEqual(s, [100, 50]);
  assert.ok(Math.abs(m[0] - (100 + (Math.cos(-0.25) * r0) / 2)) < 0.06);
  assert.ok(Math.abs(m[1] - (50 + Math.sin(-0.25) * 0.32 * r0)) < 0.06);
  assert.ok(Math.abs(e[0] - (100 + r0)) < 0.06);
  assert.equal(e[1], 50);
  // crack 3: r = reach × (0.65 + 1/22)
  const e3 = subs[3].trim().split(' L')[2].split(' ').map(Number);
  const a3 = (3 / 7) * 2 * Math.PI;
  const r3 = 70 * (0.65 + 1 / 22);
  assert.ok(Math.abs(e3[0] - (100 + Math.cos(a3) * r3)) < 0.06);
  assert.ok(Math.abs(e3[1] - (50 + (Math.sin(a3) * r3) / 2)) < 0.06);
  const zero = FX.crackD(p, 0, 70, 0);
  assert.equal(zero.split('M').filter(Boolean).every((q) => q.trim() === '100.0 50.0 L100.0 50.0 L100.0 50.0'), true);
  assert.match(FX.cracks(p, 0, 70, 1), /stroke="#0b1226" stroke-width="3.5" stroke-linecap="round" stroke-linejoin="round"/);
});

test('levels: what each sets and which html classes go with it', () => {
  const cases = [
    ['off', true, { played: false, lite: false, shake: false, classes: ['calm', 'no-shake'] }],
    ['potato', true, { played: true, lite: true, shake: false, classes: ['potato', 'no-shake'] }],
    ['performance', true, { played: true, lite: false, shake: true, classes: [] }],
    ['performance', false, { played: true, lite: false, shake: false, classes: ['no-shake'] }],
    ['constructor', true, { played: true, lite: false, shake: true, classes: [] }],
  ];
  for (const [level, shakeOn, want] of cases) {
    const r = FX.applyLevel(level, shakeOn);
    assert.deepEqual({ played: r.played, lite: settings.lite, shake: settings.shake, classes: r.classes }, want, `${level} ${shakeOn}`);
  }
  assert.equal(FX.POTATO_PACE, 1.25);
});

test('pacedWait and armGuard are paced, under mock timers', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const seen = [];
  settings.pace = 2.5;
  FX.pacedWait(400).then(() => seen.push('wait'));
  settings.pace = 1; // read at the call
  const guard = Object.assign(() => (seen.push('guard'), 'up'), { lead: 230 });
  settings.pace = 2;
  const armed = FX.armGuard(guard, 400); // (400 - 230) / 2 = 85 ms
  t.mock.timers.tick(84);
  await Promise.resolve();
  assert.deepEqual(seen, []);
  t.mock.timers.tick(1);
  assert.equal(await armed, 'up');
  assert.deepEqual(seen, ['guard']);
  t.mock.timers.tick(74);
  await Promise.resolve();
  assert.deepEqual(seen, ['guard']);
  t.mock.timers.tick(1); // 160 ms
  await Promise.resolve();
  assert.deepEqual(seen, ['guard', 'wait']);

  const long = Object.assign(() => 'now', { lead: 900 });
  const p = FX.armGuard(long, 400);
  t.mock.timers.tick(0);
  assert.equal(await p, 'now');
  assert.equal(FX.armGuard(() => 1, 400), null);
  assert.equal(FX.armGuard(Object.assign(() => 1, { lead: -5 }), 400), null);
  assert.equal(FX.armGuard(null, 400), null);
});

test('a broken pace counts as 1; a throwing guard resolves instead of rejecting', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  for (const bad of [0, -1, NaN, Infinity, '2']) {
    settings.pace = bad;
    let done = false;
    FX.pacedWait(100).then(() => (done = true));
    t.mock.timers.tick(99);
    await Promise.resolve();
    assert.equal(done, false, String(bad));
    t.mock.timers.tick(1);
    await Promise.resolve();
    assert.equal(done, true, String(bad));
  }
  settings.pace = 1;
  const err = mock.method(console, 'error', () => {});
  const thrower = Object.assign(() => { throw new Error('boom'); }, { lead: 100 });
  const p = FX.armGuard(thrower, 100);
  t.mock.timers.tick(0);
  assert.equal(await p, undefined);
  assert.equal(await FX.callGuard(() => Promise.reject(new Error('no'))), undefined);
  assert.equal(await FX.impact(null, null), undefined);
  assert.equal(await FX.impact(() => 5, null), 5);
  assert.equal(err.mock.callCount(), 2);
  err.mock.restore();
});
