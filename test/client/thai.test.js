// The Thai pass: a break only between words, game words whole, numbers beside their words.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { thaiLines, thaiText, thaiPieces, plainText, THAI_WORDS } from '../../public/client/thai.js';
import { thaiTexts } from '../../tools/thai-texts.js';
import { readSegments } from '../../tools/thai-breaks.js';

const WJ = '\u2060';
const ZWSP = '\u200b';
const NBSP = '\u00a0';
// the pass's output with its marks made visible: | where a line may break inside Thai, _ a no-break space
const shown = (s) => s.replaceAll(WJ, '').replaceAll(ZWSP, '|').replaceAll(NBSP, '_');

test('in text the game does not own, game words stay whole wherever the segmenter would cut them, and the words beside them too', () => {
  const rows = [
    ['เริ่มเทิร์นของคุณ', 'เริ่ม|เทิร์น|ของ|คุณ'],
    ['กันดาเมจ', 'กัน|ดาเมจ'],
    ['แชทด่วน', 'แชทด่วน'],
    ['ไม่กันซัดเดนเดธ', 'ไม่|กัน|ซัดเดนเดธ'],
    ['สตรีคของเพื่อน', 'สตรีค|ของ|เพื่อน'],
  ];
  for (const [from, to] of rows) assert.equal(shown(thaiLines(from)), to, from);
});

test('every Thai text of the game breaks exactly where its reviewed line breaks say, not where the segmenter guesses', () => {
  const reviewed = readSegments();
  const wrong = [];
  for (const { where, text } of thaiTexts()) {
    const drawn = shown(thaiLines(text)).replaceAll('_', ' ');
    const want = reviewed.get(where).replaceAll(NBSP, ' ');
    if (drawn !== want) wrong.push(`${where}: ${drawn} (reviewed: ${want})`);
  }
  assert.deepEqual(wrong, []);
});

test('numbers stay beside their Thai words; ๆ stays with its word; text without Thai stays', () => {
  const rows = [
    ['อีเวนต์แรกจะเริ่มในรอบที่ 3', 'อีเวนต์|แรก|จะ|เริ่ม|ใน|รอบ|ที่_3'],
    ['ใช้ Snipe 1 ครั้ง', 'ใช้ Snipe 1_ครั้ง'],
    ['ได้ 1,000 คริสตัล', 'ได้_1,000_คริสตัล'],
    ['ทุก 3 รอบ', 'ทุก_3_รอบ'],
    ['บทสอนสั้น ๆ', 'บท|สอน|สั้น_ๆ'],
    ['Round 3 of 12 cards', 'Round 3 of 12 cards'],
  ];
  for (const [from, to] of rows) assert.equal(shown(thaiLines(from)), to, from);
  for (const v of [null, undefined, 3, { a: 1 }]) assert.equal(thaiLines(v), v);
});

test('every letter of a Thai word is bound to the next, so no dictionary can cut it', () => {
  const out = thaiLines('ดาเมจ');
  assert.equal(out, ['ด', 'า', 'เ', 'ม', 'จ'].join(WJ));
  // a mark above or below stays on its letter: nothing comes between them
  assert.equal(thaiLines('ผู้เล่น'), `ผู้${WJ}เ${WJ}ล่${WJ}น`);
});

test('the pass is idempotent and changes only invisible marks of every Thai text', () => {
  for (const { where, text } of thaiTexts()) {
    const once = thaiLines(text);
    assert.equal(thaiLines(once), once, where);
    assert.equal(plainText(once).replaceAll(NBSP, ' '), text.replaceAll(NBSP, ' '), where);
  }
});

test('thaiText reaches nested tables, lists and the texts their functions return', () => {
  const table = { a: 'ดาเมจ', list: ['เทิร์น', 3], nested: { f: (n) => `ทุก ${n} รอบ` } };
  const out = thaiText(table);
  assert.equal(out.a, thaiLines('ดาเมจ'));
  assert.deepEqual(out.list, [thaiLines('เทิร์น'), 3]);
  assert.equal(shown(out.nested.f(3)), 'ทุก_3_รอบ');
  assert.equal(thaiText(table), out, 'a table is passed once');
  assert.equal(plainText(thaiLines('ตั้งค่า')), 'ตั้งค่า');
});

test('the list holds each game word once', () => {
  assert.equal(new Set(THAI_WORDS).size, THAI_WORDS.length);
});

test('thaiPieces sets pieces drawn side by side as one text and cuts it back where they met', () => {
  const parts = ['ติดต่อเราได้', 'ผ่านเซิร์ฟเวอร์ Discord ของเกม', ' เมื่อนโยบายนี้เปลี่ยน'];
  const pieces = thaiPieces(parts);
  assert.equal(pieces.join(''), thaiLines(parts.join('')));
  assert.deepEqual(pieces.map(plainText), parts);
  // the seam between two Thai words is a break, and it stays outside the link's words
  assert.ok(pieces[0].endsWith(ZWSP));
  assert.deepEqual(thaiPieces(['Go ', 'there', '.']), ['Go ', 'there', '.']);
});
