// The title screen's pure parts: the sticker spray, the title cards and the re-join back-off.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pickTitleCards, TITLE_CARDS } from '../../public/client/screens/title.js';
import { scatter, SCATTER } from '../../public/client/faces.js';
import { rejoinDelay } from '../../public/client/matchmaking.js';

const spray = (html) =>
  [...html.matchAll(/class="doodle (\w+)"[^>]*style="--x:(\d+)%;--y:(\d+)%;--r:(-?\d+)deg;--s:(\d+)px"/g)].map((m) => ({
    name: m[1], x: +m[2], y: +m[3], r: +m[4], s: +m[5],
  }));

test('scatter: the same seed gives the same spray; other seeds move it', () => {
  assert.equal(scatter('play'), scatter('play'));
  assert.notEqual(scatter('play'), scatter('Shop'));
  const items = spray(scatter('play'));
  assert.deepEqual(items.map((d) => d.name), SCATTER);
  assert.match(scatter('x'), /^<span class="doodles on-page" aria-hidden="true">/);
});

test('scatter: values stay in range for many seeds; sizes follow the sticker kind', () => {
  for (const seed of ['', 'play', 'ร้านค้า', '😀 emoji', 'a'.repeat(200)]) {
    for (const d of spray(scatter(seed))) {
      assert.ok(d.x >= 0 && d.x <= 94, `x ${d.x}`);
      assert.ok(d.y >= 0 && d.y <= 90, `y ${d.y}`);
      assert.ok(d.r >= -40 && d.r <= 40, `r ${d.r}`);
      const base = d.name.startsWith('confetti') ? 34 : 52;
      assert.ok(d.s >= base && d.s <= base + 22, `${d.name} s ${d.s}`);
    }
  }
});

test('scatter: a seed keeps its places from one version to the next', () => {
  // known places, taken once from the spray players see: a change of the
  // seeding (each UTF-16 unit, Thai too) or of the mixing moves the stickers
  const cases = [
    ['a', [['confetti1', 60, 62, 17, 40], ['star', 32, 44, 33, 55], ['confetti2', 4, 79, -5, 52]]],
    ['play', [['confetti1', 68, 51, 22, 47], ['star', 55, 62, -13, 56], ['confetti2', 13, 1, 1, 52]]],
    ['ร้านค้า', [['confetti1', 77, 17, -9, 47], ['star', 21, 17, 37, 68], ['confetti2', 76, 31, 7, 41]]],
  ];
  for (const [seed, want] of cases) {
    assert.deepEqual(spray(scatter(seed)).slice(0, 3).map((d) => [d.name, d.x, d.y, d.r, d.s]), want, seed);
  }
});

test('title cards: two different cards of the pool, the right one 1 to 6 places on', () => {
  const pool = ['ensnare', 'arrowrain', 'fireball', 'meteor', 'iceblast', 'barrier', 'heal'];
  const seen = new Set();
  for (let a = 0; a < 7; a++) {
    for (let k = 0; k < 6; k++) {
      const vals = [(a + 0.5) / 7, (k + 0.5) / 6];
      const [l, r] = pickTitleCards(() => vals.shift());
      assert.equal(l, pool[a]);
      assert.equal(r, pool[(a + 1 + k) % 7]);
      assert.notEqual(l, r);
      seen.add(l + r);
    }
  }
  assert.equal(seen.size, 42);
  // the edge of the random range stays inside the pool
  assert.deepEqual(pickTitleCards(() => 0.9999999), ['heal', 'barrier']);
  assert.notEqual(TITLE_CARDS[0], TITLE_CARDS[1]);
});

test('matchmaking re-joins after 500, 1000, 2000, 4000, then 5000 ms', () => {
  assert.deepEqual([0, 1, 2, 3, 4, 5].map(rejoinDelay), [500, 1000, 2000, 4000, 5000, 5000]);
});
