// The look switch under node: what the client's namespace exports, which
// functions are switched and which are the first looks' own, and the pure
// parts of the second looks (the eased fall, the arc table, the ice block).
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

assert.equal(globalThis.document, undefined);
const FX = await import('../../public/fx-look.js');
const First = await import('../../public/fx.js');
const Second = await import('../../public/fx-new.js');

beforeEach(() => Object.assign(FX.settings, { shake: true, back: null, pace: 1, lite: false, trail: false, zoom: 1 }));

const SWITCHED = {
  fire: ['meteor', 'ricochet'],
  ice: ['ice'],
  bolt: ['beam', 'shout'],
  shot: ['bullet', 'steal', 'arrowRain'],
  guard: ['barrier', 'shield'],
  light: ['heal'],
  form: ['form'],
  land: ['slam'],
};

test('every family is switched on', () => {
  assert.deepEqual(FX.NEW, { fire: true, ice: true, bolt: true, shot: true, guard: true, light: true, form: true, moon: true, land: true });
  assert.ok(Object.isFrozen(FX.NEW));
});

test('the namespace is the runtime plus NEW, moonDrop and landSmoke', () => {
  const extra = Object.keys(FX).filter((k) => !(k in First)).sort();
  assert.deepEqual(extra, ['NEW', 'landSmoke', 'moonDrop']);
  for (const k of Object.keys(First)) assert.ok(k in FX, `${k} is re-exported`);
});

test('switched families play the second looks; everything else is the first looks own function', () => {
  const names = Object.values(SWITCHED).flat();
  for (const n of names) {
    assert.equal(FX[n], Second[n], `${n} is the second look`);
    assert.notEqual(FX[n], First[n]);
  }
  for (const k of Object.keys(First)) {
    if (!names.includes(k)) assert.equal(FX[k], First[k], `${k} is unchanged`);
  }
  // The settings object is one and the same.
  assert.equal(FX.settings, First.settings);
  assert.equal(FX.moonDrop, Second.moonDrop);
  assert.equal(FX.landSmoke, Second.landSmoke);
});

test('switched operations keep the first looks parameters', () => {
  // form's `kind` is the second look's; the first takes it too (and ignores it),
  // so the card back that follows it stands in the same place in both
  for (const n of Object.values(SWITCHED).flat()) assert.equal(FX[n].length, First[n].length, n);
  assert.equal(FX.form.length, 4);
});

test('the eased fall follows cubic-bezier(.55,0,1,.6) from 1.25 × FALL to the target', () => {
  assert.ok(Math.abs(Second.fallAt(0) - 1.25) < 1e-4);
  assert.ok(Math.abs(Second.fallAt(1)) < 1e-4);
  // Monotonic toward the target.
  let last = 2;
  for (let t = 0; t <= 1; t += 0.05) {
    const g = Second.fallAt(t);
    assert.ok(g <= last + 1e-9);
    last = g;
  }
  // The easing at the curve's end points and a mid value checked by hand.
  assert.equal(Second.bezierAt(0.55, 0, 1, 0.6, 0).toFixed(4), '0.0000');
  assert.equal(Second.bezierAt(0.55, 0, 1, 0.6, 1).toFixed(4), '1.0000');
  assert.ok(Math.abs(Second.bezierAt(0, 0, 1, 1, 0.3) - 0.3) < 0.02, 'a symmetric curve stays near the diagonal');
});

test('the hook rides the curve by arc length', () => {
  const on = Second.arcTable({ x: 0, y: 0 }, { x: 100, y: -60 }, { x: 200, y: 0 });
  const start = on(0);
  const mid = on(0.5);
  const end = on(1);
  assert.deepEqual([start.x, start.y], [0, 0]);
  assert.ok(Math.abs(mid.x - 100) < 1 && Math.abs(mid.y + 30) < 1, `${mid.x}, ${mid.y}`);
  assert.ok(Math.abs(end.x - 200) < 1e-9 && Math.abs(end.y) < 1e-9);
  assert.ok(start.heading < 0 && end.heading > 0, 'up on the way out, down on the way in');
});

test('the ice block fits the seat: 8 px beyond it above and below for a wide seat', () => {
  const p = { x: 0, y: 0, w: 220, h: 96 };
  const hh = Second.blockHalf(p);
  assert.ok(Math.abs(hh - (50 * 112) / 236) < 1e-9);
  // Fitted into a square of seat width + 16, the block's height is seat height + 16.
  assert.ok(Math.abs(((2 * hh) / 100) * (p.w + 16) - (p.h + 16)) < 1e-9);
});

test('second looks given no box resolve at once without touching the page', async () => {
  await Promise.all([
    FX.meteor(null), FX.ricochet(null, null), FX.ice(null), FX.beam(null, null), FX.shout(null), FX.bullet(null, null),
    FX.steal(null, null), FX.arrowRain('fireball', null, null), FX.barrier(null), FX.shield(null, 'barrier'), FX.heal(null, true),
    FX.form('fireball', null, null, 'reckless'), FX.moonDrop(null), FX.landSmoke(null), FX.slam('fireball', null, null),
  ]);
  assert.equal(globalThis.document, undefined);
});
