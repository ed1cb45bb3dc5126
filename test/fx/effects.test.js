// Pure parts of the card, defence and attack effects under node: cell
// geometry, the shimmer markup, spear placement, bolt paths and the vine's
// stem. Importing the library touches no DOM.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

assert.equal(globalThis.document, undefined);
const FX = await import('../../public/fx-look.js');
const { settings } = FX;

beforeEach(() => Object.assign(settings, { shake: true, back: null, pace: 1, lite: false, trail: false, zoom: 1 }));

const close = (a, b, eps, what) => assert.ok(Math.abs(a - b) <= eps, `${what}: ${a} vs ${b}`);

test('honeycomb: 13 cells, three in the middle and outer columns, bowed over a dome', () => {
  assert.equal(FX.HONEY_CELLS.length, 13);
  const perCol = {};
  for (const [c] of FX.HONEY_CELLS) perCol[c] = (perCol[c] || 0) + 1;
  assert.deepEqual(perCol, { '-2': 3, '-1': 2, 0: 3, 1: 2, 2: 3 });
  const R = 40;
  const cells = FX.honeyCells(R);
  // The middle cell is unmoved; the outer columns are pulled in and bowed.
  assert.deepEqual([cells[1].x, cells[1].y], [0, 0]);
  close(cells[0].y, -Math.sqrt(3) * R, 1e-9, 'top middle cell');
  const outer = cells[11];
  close(outer.x, 4 * R * Math.sin((3 * R) / (4 * R)), 1e-9, 'outer column x');
  assert.ok(outer.x < 3 * R);
  const topRight = cells[10];
  close(topRight.y, -Math.sqrt(3) * R * (1 - 0.16 * 0.75 ** 2), 1e-9, 'rows bow in');
  for (const c of cells) assert.equal(c.d.match(/[ML]/g).length, 6);
});

test('voidCells: markup of 13 edge/cell groups whose cells\' delays follow the clock', () => {
  const a = FX.voidCells(50_000);
  const b = FX.voidCells(51_000);
  assert.match(a, /^<svg class="void-cells" viewBox="-100 -80 200 160" aria-hidden="true">/);
  assert.equal(a.match(/<g /g).length, 13);
  assert.equal(a.match(/class="edge"/g).length, 13);
  assert.equal(a.match(/class="cell" d="[^"]*" style="animation-duration/g).length, 13);
  const cyc = (s) => [...s.matchAll(/animation-duration:(\d+)ms;animation-delay:(-?\d+)ms/g)].map((m) => [Number(m[1]), Number(m[2])]);
  const ca = cyc(a);
  const cb = cyc(b);
  ca.forEach(([cycle, delay], i) => {
    assert.equal(cycle, 4200 + ((577 * i) % 2600));
    assert.equal(delay, -((50_000 + 1709 * i) % cycle));
    // A second later every cell is a second further on (modulo its cycle).
    const moved = (((delay - cb[i][1]) % cycle) + cycle) % cycle;
    assert.equal(moved, 1000);
  });
});

test('count keeps n at the full level and a third, rounded up, at the potato level', () => {
  assert.deepEqual([1, 8, 14, 22].map(FX.count), [1, 8, 14, 22]);
  settings.lite = true;
  assert.deepEqual([1, 8, 14, 22].map(FX.count), [1, 3, 5, 8]);
});

test('the mist outline has 64 points breathing round the ellipse', () => {
  const d = FX.mistD(100, 50, 0);
  assert.equal(d.match(/[ML]/g).length, 64);
  assert.notEqual(FX.mistD(100, 50, 1), d);
  const pts = [...d.matchAll(/(-?[\d.]+) (-?[\d.]+)/g)].map((m) => Math.hypot(Number(m[1]) / 100, Number(m[2]) / 50));
  assert.ok(pts.every((k) => k > 0.75 && k < 1.25));
});

test('the Javelin: its angle, size limits, tip on the seat centre, shifted spears, zoom', () => {
  close(FX.JAV_ANGLE, 33.18, 0.01, 'angle');
  const a = (FX.JAV_ANGLE * Math.PI) / 180;
  const cases = [
    { p: { x: 500, y: 300, w: 100, h: 90 }, zoom: 1, w: 140 },
    { p: { x: 500, y: 300, w: 200, h: 90 }, zoom: 1, w: 170 },
    { p: { x: 500, y: 300, w: 400, h: 90 }, zoom: 1, w: 200 },
    { p: { x: 500, y: 300, w: 200, h: 90 }, zoom: 1.5, w: 1.5 * 140 },
  ];
  for (const c of cases) {
    settings.zoom = c.zoom;
    const j = FX.javelinPlace(c.p);
    close(j.w, c.w, 1e-9, `width for ${c.p.w} at zoom ${c.zoom}`);
    close(j.h, (c.w * 60) / 160, 1e-9, 'height');
    // The tip, 70 w/160 ahead of the centre along the angle, is on the seat centre.
    close(j.x + Math.cos(a) * ((70 * j.w) / 160), c.p.x, 1e-9, 'tip x');
    close(j.y + Math.sin(a) * ((70 * j.w) / 160), c.p.y, 1e-9, 'tip y');
    const s = FX.javelinPlace(c.p, 2);
    close(s.x - j.x, 44 * c.zoom, 1e-9, 'shift right');
    close(s.y - j.y, -20 * c.zoom, 1e-9, 'shift up');
  }
});

test('zigzag and jagged: the right number of points, ends on target, pushes alternate', () => {
  const rand = () => 0.5;
  const d = FX.zigzag({ x: 0, y: 0 }, { x: 700, y: 0 }, 7, 16, 30, rand);
  const pts = [...d.matchAll(/(-?[\d.]+) (-?[\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
  assert.equal(pts.length, 8);
  assert.deepEqual(pts.at(-1), [700, 0]);
  assert.deepEqual(pts.slice(1, 7).map(([x]) => x), [100, 200, 300, 400, 500, 600]);
  assert.deepEqual(pts.slice(1, 7).map(([, y]) => y), [23, -23, 23, -23, 23, -23]);
  const j = FX.jagged(0, 0, 0, 120, 6, 15, rand);
  const jp = [...j.d.matchAll(/(-?[\d.]+) (-?[\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
  assert.equal(jp.length, 7);
  assert.deepEqual(jp.at(-1), [120, 0], 'the last point is not pushed');
  assert.deepEqual(j.mid, { x: 66, y: 0 });
});

test('the vine: how much stem shows, the held beat at the hit, the drag back', () => {
  const len = 300;
  const aim = 0.8;
  const back = -1;
  const at = (t) => FX.vineShape(t, len, aim, back);
  assert.ok(at(0).shown <= 0.001 + 1e-12);
  close(at(230).shown, 1 - 0.5 ** 3, 1e-9, 'half way up');
  assert.equal(at(600).shown, 1);
  close(at(1080).shown, 1 - 0.5 ** 2, 1e-9, 'half way back');
  assert.equal(at(1170).shown, 0.001);
  // Time stands still on contact.
  assert.equal(at(770).t, 750);
  assert.deepEqual(at(770).mid.at(-1), at(750).mid.at(-1));
  // Before rearing the stem waves upward; once fallen it lies along the aim.
  const tip = at(790).mid.at(-1);
  const dir = Math.atan2(tip.x, -tip.y);
  close(dir, aim, 0.15, 'stem lies toward the seat');
  close(Math.hypot(tip.x, tip.y), len, len * 0.15, 'full length');
  assert.equal(at(100).mid.length, 49);
  close(at(750).half(0), 22.5, 1e-9, 'base half-width');
  close(at(750).half(1), 1.5, 1e-9, 'tip half-width');
});

test('attack constants', () => {
  assert.equal(FX.DEEP, 'hue-rotate(30deg) saturate(1.9) brightness(.8)');
  assert.deepEqual([FX.ARROW_STEP, FX.ARROW_FLIGHT], [62, 170]);
  assert.deepEqual(FX.VINE, { RISE: 460, COIL: 170, SLAM: 120, STOP: 50, HOLD: 190, OUT: 180 });
  assert.equal(FX.ARROW_SPOTS.length, 9);
  assert.deepEqual(FX.ARROW_SPOTS.at(-1), [0, -0.05]);
  assert.deepEqual(FX.SHOUT, { edge: '#5A69FF', fill: '#D2E6FF' });
  for (const d of [FX.FIREBALL, FX.ROCK, FX.BULLET, FX.JAVELIN, FX.ARROW, FX.HAT, FX.CRYSTAL]) assert.match(d, /^<(path|g|circle)/);
  assert.equal(FX.CRYSTAL.match(/<g class="(small-left|main|right|front)">/g).length, 4);
});
