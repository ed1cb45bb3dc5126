// Generated faces and drawn icons.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakes } from './fakes.js';

const { avatar, faceOf, nameHash, icon, DRAWN_ICONS } = await import('../../public/client/faces.js');
const { FREE_AVATARS } = await import('../../public/game/cosmetics.js');

test('FNV-1a over code points', () => {
  // published FNV-1a 32-bit values for ASCII text
  assert.equal(nameHash(''), 2166136261);
  assert.equal(nameHash('a'), 0xe40c292c);
  assert.equal(nameHash('foobar'), 0xbf9cf968);
  // a character outside the BMP counts once, by its code point, not as two halves
  let h = 2166136261;
  h = Math.imul((h ^ 0x1f600) >>> 0, 16777619) >>> 0;
  assert.equal(nameHash('😀'), h);
  let units = 2166136261;
  for (const u of [0xd83d, 0xde00]) units = Math.imul((units ^ u) >>> 0, 16777619) >>> 0;
  assert.notEqual(nameHash('😀'), units);
});

test('the look of a name follows the hash bits', () => {
  for (const name of ['Ann', 'Varorad', 'ณัฐ', 'Guest 1000']) {
    const h = nameHash(name);
    assert.deepEqual(faceOf(name), { hue: h % 360, eyes: (h >>> 9) % 3, mouth: (h >>> 12) % 3, hat: (h >>> 15) % 4 });
  }
});

test('free avatars are spread apart and ignore the name', () => {
  const looks = FREE_AVATARS.map((id) => JSON.stringify(faceOf('anything', id)));
  assert.equal(new Set(looks).size, 24);
  assert.deepEqual(faceOf('x', 'face.1'), { hue: 0, eyes: 0, mouth: 0, hat: 0 });
  // f = 6: hue 822 mod 360, eyes 0, mouth (6 + 1) mod 3, hat 2
  assert.deepEqual(faceOf('x', 'face.7'), { hue: 102, eyes: 0, mouth: 1, hat: 2 });
  assert.equal(avatar('Ann', 44, 'face.5'), avatar('Bob', 44, 'face.5'));
});

test('avatar markup: the face of a name, with each part drawn by the table', () => {
  const svg = avatar('Ann');
  const f = faceOf('Ann');
  assert.match(svg, /^<svg class="av" width="44" height="44" viewBox="0 -6 100 108" aria-hidden="true">/);
  assert.ok(svg.includes('stroke="#141c38" stroke-width="4" stroke-linejoin="round" stroke-linecap="round"'));
  assert.ok(svg.includes(`<path d="M50 4L92 28V72L50 96L8 72V28Z" fill="hsl(${f.hue},58%,62%)"/>`));
  assert.equal(avatar('Ann', 22), svg.replace('width="44" height="44"', 'width="22" height="22"'));

  // every part of the table appears for the free avatar that picks it
  const parts = {
    'face.2': ['M30 30L50 -2L70 30Z', `fill="hsl(${(137 + 180) % 360},45%,45%)"`, 'M32 50h12M56 50h12', 'stroke-width="5"', 'rx="5" ry="6"'],
    'face.3': ['M24 26q-6-16 4-22q2 12 10 16M76 26q6-16-4-22q-2 12-10 16', '#efe999', 'r="7" fill="#fff"', 'cx="39" cy="51" r="3.5"', 'M41 66h18'],
    'face.4': ['M50 20q-2-14 12-18q-2 14-12 18', '#5fbf5a', 'cx="38" cy="50" r="5"', 'M40 64q10 9 20 0" fill="none"'],
  };
  for (const [id, bits] of Object.entries(parts)) {
    const s = avatar('x', 44, id);
    for (const b of bits) assert.ok(s.includes(b), `${id} lacks ${b}`);
  }
  // face.1 has no hat: the body is followed straight by the eyes
  assert.match(avatar('x', 44, 'face.1'), /V28Z" fill="hsl\(0,58%,62%\)"\/><circle/);
});

test('a bought avatar is its picture; other items fall back to the drawn face', () => {
  assert.equal(
    avatar('Ann', 56, 'avatar.timekeeper'),
    '<img class="av av-img" src="/cosmetics/avatar.timekeeper.webp" width="56" height="56" alt="">',
  );
  for (const item of ['back.red', '__proto__', 'avatar.nope', null, undefined]) {
    assert.equal(avatar('Ann', 44, item), avatar('Ann'), String(item));
  }
});

test('icons', () => {
  assert.deepEqual(DRAWN_ICONS, ['chat', 'gear', 'mute', 'sound', 'leave', 'leaveRed', 'close', 'log']);
  assert.equal(icon('leaveRed'), '<img class="ico" src="/ui/icons/leaveRed.webp" alt="" aria-hidden="true">');
  assert.equal(icon('constructor'), '');
  assert.equal(icon('<x>'), '');
});

test('keepRoom writes only changes', async () => {
  installFakes();
  const { keepRoom } = await import('../../public/client/moves.js');
  const writes = [];
  const real = globalThis.localStorage;
  globalThis.localStorage = {
    getItem: (k) => real.getItem(k),
    setItem: (k, v) => (writes.push(['set', k, v]), real.setItem(k, v)),
    removeItem: (k) => (writes.push(['del', k]), real.removeItem(k)),
  };
  try {
    keepRoom(null);
    keepRoom('AB12CD');
    keepRoom('AB12CD');
    keepRoom(false);
    keepRoom(undefined);
  } finally {
    globalThis.localStorage = real;
  }
  assert.deepEqual(writes, [['set', 'tw.room', 'AB12CD'], ['del', 'tw.room']]);
});

// The shapes of a face in drawing order, attributes normalised; looks worked
// out by hand from the formulas (hashes from a separate FNV-1a run).
function shapes(svg) {
  const out = [];
  for (const m of svg.matchAll(/<(path|circle|ellipse)\b([^>]*?)\/?>/g)) {
    const a = {};
    for (const [, k, v] of m[2].matchAll(/([\w-]+)="([^"]*)"/g)) a[k] = v.trim().replace(/\s*,\s*/g, ',').replace(/\s+/g, ' ');
    out.push([m[1], a]);
  }
  return out;
}

const INK = '#141c38';
const HAT = [
  () => [],
  (hue) => [['path', { d: 'M30 30L50 -2L70 30Z', fill: `hsl(${(hue + 180) % 360},45%,45%)` }]],
  () => [['path', { d: 'M24 26q-6-16 4-22q2 12 10 16M76 26q6-16-4-22q-2 12-10 16', fill: '#efe999' }]],
  () => [['path', { d: 'M50 20q-2-14 12-18q-2 14-12 18', fill: '#5fbf5a' }]],
];
const EYES = [
  [['circle', { cx: '38', cy: '50', r: '5', fill: INK }], ['circle', { cx: '62', cy: '50', r: '5', fill: INK }]],
  [['path', { d: 'M32 50h12M56 50h12', 'stroke-width': '5' }]],
  [
    ['circle', { cx: '38', cy: '50', r: '7', fill: '#fff' }],
    ['circle', { cx: '62', cy: '50', r: '7', fill: '#fff' }],
    ['circle', { cx: '39', cy: '51', r: '3.5', fill: INK }],
    ['circle', { cx: '63', cy: '51', r: '3.5', fill: INK }],
  ],
];
const MOUTH = [
  [['path', { d: 'M40 64q10 9 20 0', fill: 'none' }]],
  [['ellipse', { cx: '50', cy: '66', rx: '5', ry: '6', fill: INK }]],
  [['path', { d: 'M41 66h18', fill: 'none' }]],
];

test('faces of names and free avatars, shape by shape', () => {
  const cases = [
    { name: 'Bob', look: [220, 2, 1, 3] },
    { name: 'Tarn', look: [286, 1, 0, 2] },
    { name: 'ณัฐ', look: [187, 0, 0, 0] },
    { name: '😀x', look: [341, 0, 0, 3] },
    { name: 'Bob', item: 'face.2', look: [137, 1, 1, 1] },
    { name: 'Ann', item: 'face.12', look: [67, 2, 1, 3] },
  ];
  for (const c of cases) {
    const [hue, eyes, mouth, hat] = c.look;
    const want = [
      ['path', { d: 'M50 4L92 28V72L50 96L8 72V28Z', fill: `hsl(${hue},58%,62%)` }],
      ...HAT[hat](hue),
      ...EYES[eyes],
      ...MOUTH[mouth],
    ];
    const got = shapes(avatar(c.name, 44, c.item));
    assert.equal(got.length, want.length, `${c.name} ${c.item ?? ''}`);
    want.forEach(([tag, attrs], i) => {
      assert.equal(got[i][0], tag, `${c.name} shape ${i}`);
      for (const [k, v] of Object.entries(attrs)) assert.equal(got[i][1][k], v, `${c.name} shape ${i} ${k}`);
    });
  }
});
