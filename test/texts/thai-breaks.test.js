// The reviewed line breaks of the game's Thai: how two dictionaries and the
// hand review settle them, and the check that keeps them standing for every
// Thai text the game ships.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settle, marked, thaiProblems, runsOf, pageTable, checkThai } from '../../tools/thai-breaks.js';

/** Each run as settled, or WAIT and the proposal where it waits for a verdict. */
function settled(runs, review) {
  const { cutsOf, waiting } = settle(runs, { words: [], verdicts: new Map(), ...review });
  return runs.map((r) => (cutsOf.has(r) ? marked(r, cutsOf.get(r).cuts) : `WAIT ${waiting.find((w) => w[0].replaceAll('|', '') === r)[2]}`));
}

test('a line breaks where both dictionaries cut, count words stay with their classifier and a prefix with its word', () => {
  const rows = [
    // the game's loanword is cut out before either dictionary reads the rest
    ['เทิร์นของคุณ', 'เทิร์น|ของ|คุณ'],
    // numbers written as words, and ทุก and กี่, stay with the word they count
    ['โดนแช่แข็งสองครั้ง', 'โดน|แช่แข็ง|สองครั้ง'],
    ['เล่นได้ทุกใบ', 'เล่น|ได้|ทุกใบ'],
    // an ordinal counts nothing after it
    ['ใบที่สองของ', 'ใบ|ที่สอง|ของ'],
    // ความ makes one word of the word after it
    ['เป็นความเสี่ยงของคุณ', 'เป็น|ความเสี่ยง|ของ|คุณ'],
  ];
  assert.deepEqual(settled(rows.map(([r]) => r)), rows.map(([, want]) => want));
});

test('where the dictionaries disagree the run waits for a verdict, proposed whole where either reads one word, and the verdict decides', () => {
  // Intl.Segmenter reads แล้วก|ลับ, libthai แล้ว|กลับ
  const run = 'รีเฟรชหน้าแล้วกลับมา';
  assert.deepEqual(settled([run]), ['WAIT รีเฟรช|หน้า|แล้วกลับ|มา']);
  const { waiting } = settle([run], { words: [], verdicts: new Map() });
  const [icu, thai] = waiting[0];
  const verdicts = new Map([[run, { icu, thai, drawn: 'รีเฟรช|หน้า|แล้ว|กลับ|มา', pending: false }]]);
  assert.deepEqual(settled([run], { verdicts }), ['รีเฟรช|หน้า|แล้ว|กลับ|มา']);
  // a verdict still marked pending settles nothing
  verdicts.get(run).pending = true;
  assert.deepEqual(settled([run], { verdicts }), ['WAIT รีเฟรช|หน้า|แล้วกลับ|มา']);
});

test('a word both dictionaries cut stays whole once the review lists it, and a stretch read with its cuts is cut there alone', () => {
  const run = 'ยอมรับข้อกำหนดเหล่านี้';
  assert.deepEqual(settled([run]), ['ยอมรับ|ข้อ|กำหนด|เหล่า|นี้']);
  assert.deepEqual(settled([run], { words: ['ข้อกำหนด', 'เหล่านี้'] }), ['ยอมรับ|ข้อกำหนด|เหล่านี้']);
  assert.deepEqual(settled([run], { words: ['ยอมรับข้อ|กำหนดเหล่านี้'] }), ['ยอมรับข้อ|กำหนดเหล่านี้']);
});

test('the check names a text without reviewed breaks, a changed text, an entry for no text, a run cut two ways and a stale page table', () => {
  const texts = [
    { where: 'a', text: 'ยอมรับข้อกำหนด' },
    { where: 'b', text: 'ทุก 3 รอบ' },
  ];
  const segments = new Map([
    ['a', 'ยอมรับ|ข้อกำหนด'],
    ['b', 'ทุก 3 รอบ'],
  ]);
  const table = pageTable(runsOf(segments).runs);
  assert.deepEqual(thaiProblems(texts, segments, table), []);
  const cases = [
    ['a new text', [...texts, { where: 'c', text: 'ถัดไป' }], segments, table, /^c: no reviewed line breaks/],
    ['a changed text', [texts[0], { where: 'b', text: 'ทุก 4 รอบ' }], segments, table, /^b: the text changed/],
    ['a text gone', [texts[0]], segments, table, /^b: reviewed line breaks for a text the game no longer ships/],
    ['a text holding the mark', [...texts, { where: 'c', text: 'ก|ข' }], new Map([...segments, ['c', 'ก|ข']]), table, /^c: a Thai text may not hold \|/],
    ['a run cut two ways', [...texts, { where: 'c', text: 'ยอมรับข้อกำหนด!' }], new Map([...segments, ['c', 'ยอม|รับข้อกำหนด!']]), table, /ยอมรับข้อกำหนด is cut/],
    ['a stale page table', texts, segments, table.replace('ยอมรับ|ข้อกำหนด', 'ยอมรับข้อกำหนด'), /thai-runs\.js is not the data's table/],
  ];
  for (const [what, t, s, tb, want] of cases) {
    const problems = thaiProblems(t, s, tb);
    assert.ok(problems.some((p) => want.test(p)), `${what}: ${JSON.stringify(problems)}`);
  }
});

test('the reviewed data covers every Thai text the game ships, and the page draws from the data', () => {
  assert.deepEqual(checkThai(), []);
});
