// Thai line breaks: compounds held together, numbers kept beside their words.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { thaiLines, THAI_COMPOUNDS } from '../../public/client/thai.js';
import { STR } from '../../public/i18n.js';

const WJ = '\u2060';
const NBSP = '\u00a0';

test('each compound is joined wherever the dictionary would break it', () => {
  const seg = new Intl.Segmenter('th', { granularity: 'word' });
  for (const c of THAI_COMPOUNDS) {
    const plain = c.replaceAll('|', '');
    const cuts = [];
    let at = 0;
    for (const { segment } of seg.segment(plain)) {
      at += segment.length;
      if (at < plain.length) cuts.push(at);
    }
    const marked = [];
    at = 0;
    for (const part of c.split('|').slice(0, -1)) marked.push((at += part.length));
    assert.deepEqual(marked, cuts, `${plain}: the marks must be the dictionary's breaks`);
    assert.equal(thaiLines(plain), c.replaceAll('|', WJ));
  }
});

test('numbers stay beside their Thai words; other blanks and other text stay', () => {
  const rows = [
    ['อีเวนต์แรกจะเริ่มในรอบที่ 3', `อีเวนต์แรกจะเริ่มในรอบที่${NBSP}3`],
    ['เหลือ 12 ใบ', `เหลือ${NBSP}12${NBSP}ใบ`],
    ['พบผู้เล่นแล้ว 1/4 คน', `พบผู้${WJ}เล่นแล้ว${NBSP}1/4${NBSP}คน`],
    ['ได้ 1,000 คริสตัล', `ได้${NBSP}1,000${NBSP}คริสตัล`],
    ['เลือกการ์ด ทิ้งได้', 'เลือกการ์ด ทิ้งได้'],
    ['Round 3 of 12 cards', 'Round 3 of 12 cards'],
    ['Fireball 2 ใบ', `Fireball 2${NBSP}ใบ`],
  ];
  for (const [from, to] of rows) assert.equal(thaiLines(from), to, from);
  for (const v of [null, undefined, 3, { a: 1 }]) assert.equal(thaiLines(v), v);
});

test('only line breaks change: the visible characters of every Thai text stay as written', () => {
  for (const v of Object.values(STR.th)) {
    if (typeof v !== 'string') continue;
    const shown = thaiLines(v).replaceAll(WJ, '').replaceAll(NBSP, ' ');
    assert.equal(shown, v);
  }
});
