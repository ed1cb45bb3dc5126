import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

const PUB = new URL('../../public/', import.meta.url).pathname;
const THAI = 'U+02D7,U+0303,U+0331,U+0E01-0E5B,U+200C-200D,U+25CC';
const LATIN = 'U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD';

// family, weight, subset in the order the sheet must declare them
const EXPECTED = [
  ...[400, 500, 600, 700].flatMap((w) => [['Kanit', w, 'thai'], ['Kanit', w, 'latin']]),
  ...[500, 600, 700].flatMap((w) => [['Prompt', w, 'thai'], ['Prompt', w, 'latin']]),
  ['Oswald', 500, 'latin'], ['Oswald', 600, 'latin'],
];

function parseFaces(css) {
  return [...css.matchAll(/@font-face\s*{([^}]*)}/g)].map(([, body]) => {
    const prop = (name) => body.match(new RegExp(`(?:^|;|\\s)${name}\\s*:\\s*([^;]+);`))?.[1].trim();
    return {
      family: prop('font-family')?.replace(/['"]/g, ''),
      weight: Number(prop('font-weight')),
      style: prop('font-style'),
      display: prop('font-display'),
      src: prop('src'),
      range: prop('unicode-range'),
    };
  });
}

test('fonts.css declares the 16 faces in order, Thai before Latin per weight', () => {
  const faces = parseFaces(readFileSync(join(PUB, 'fonts.css'), 'utf8'));
  assert.equal(faces.length, EXPECTED.length);
  faces.forEach((f, i) => {
    const [family, weight, subset] = EXPECTED[i];
    const file = `${family.toLowerCase()}-${subset}-${weight}-normal.woff2`;
    assert.deepEqual(f, {
      family, weight, style: 'normal', display: 'swap',
      src: `url(fonts/${file}) format('woff2')`,
      range: subset === 'thai' ? THAI : LATIN,
    }, `face ${i}`);
  });
});

test('public/fonts holds exactly the 16 WOFF2 files', () => {
  const want = EXPECTED.map(([f, w, s]) => `${f.toLowerCase()}-${s}-${w}-normal.woff2`).sort();
  const have = readdirSync(join(PUB, 'fonts')).sort();
  assert.deepEqual(have, want);
  for (const name of have) {
    const head = readFileSync(join(PUB, 'fonts', name)).subarray(0, 4).toString('latin1');
    assert.equal(head, 'wOF2', name);
  }
});
