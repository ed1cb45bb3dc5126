// Where a Thai line may break. Browsers break Thai with a dictionary that does
// not know the game's words: it splits loanwords (เทิร์|นข|อง, ดาเมจ) and
// compounds (ข้อ|กำหนด, พรุ่ง|นี้), and its cuts move with whatever stands
// beside the word. So the pass decides every break itself: the game's own texts
// break where their reviewed cuts say (`RUNS`, made once from two dictionaries
// that had to agree and a hand review), and text the game does not own (names,
// chat) where the runtime's segmenter guesses, with the game's words kept whole.
// Each word is bound with a word joiner between its letters and a zero-width
// space goes between two Thai words, the one place a line may break. A number
// and the word it counts are tied by a no-break space.
import { RUNS } from './thai-runs.js';

const WJ = '\u2060';
const ZWSP = '\u200b';
const NBSP = '\u00a0';

/**
 * Words read as one, which a segmenter may cut: the game's loanwords and terms
 * and the compounds of its interface. Longest first wins where two overlap.
 */
export const THAI_WORDS = [
  // loanwords of the game
  'เทิร์น', 'ดาเมจ', 'แชทด่วน', 'แชท', 'สตรีค', 'อวาตาร์', 'เกสต์', 'บอท', 'ไอเทม', 'ซิกม่า', 'สายทาร์น',
  'ทาร์น', 'การ์ด', 'เด็ค', 'คริสตัล', 'อีเวนต์', 'เควสต์', 'อีโมต', 'สติกเกอร์', 'ปาร์ตี้', 'โปรไฟล์',
  'แมตช์', 'รีแมตช์', 'ล็อบบี้', 'โหวต', 'คูปอง', 'โค้ด', 'ลิงก์', 'เซิร์ฟเวอร์', 'เวอร์ชัน', 'อัปเดต',
  'ดาวน์โหลด', 'ออนไลน์', 'ออฟไลน์', 'เบราว์เซอร์', 'อินเทอร์เน็ต', 'เว็บไซต์', 'แอนิเมชัน', 'เอฟเฟกต์',
  'โบนัส', 'ทีม', 'โฮสต์', 'แชร์', 'ฟาร์ม', 'ไฟล์', 'คุกกี้', 'อีเมล', 'แอป', 'บล็อก', 'โชว์', 'ตู้โชว์',
  'สไตล์', 'การ์ตูน', 'คอมพิวเตอร์', 'ไดโนเสาร์', 'อีโม', 'ซัดเดนเดธ', 'ชัฟเฟิล', 'เลเวล', 'คอมโบ',
  // the game's Thai terms and interface compounds
  'กองจั่ว', 'กองทิ้ง', 'แช่แข็ง', 'เข้าสู่ระบบ', 'ออกจากระบบ', 'ผู้เล่น', 'ผู้ชนะ', 'ผู้ใช้', 'ผู้พัฒนา',
  'ผู้สร้าง', 'ผู้ทดสอบ', 'เรียนรู้', 'กู้คืน', 'ตั้งค่า', 'ส่วนตัว', 'รายวัน', 'รายสัปดาห์', 'ร้านค้า',
  'ปานกลาง', 'คู่แข่ง', 'เครือข่าย', 'เต็มที่', 'หน้าปก', 'ฐานข้อมูล', 'ข้อมูล', 'ความสำเร็จ', 'บางครั้ง',
  'สัปดาห์', 'เป้าหมาย', 'รางวัล', 'ครั้ง', 'วินาที', 'นาที', 'ชั่วโมง',
];

const THAI = /[\u0E00-\u0E7F]/;
const THAI_LETTER = /^[\u0E00-\u0E7F]$/;
// Marks that sit on the letter before them (above, below, sara am): never split from it.
const MARK = /^[\u0E31\u0E33-\u0E3A\u0E47-\u0E4E]$/;
// Repetition and abbreviation marks stay with the word before them.
const TAIL = /^[\u0E46\u0E2F]$/;
// a blank between a number (1, 12, 1/4, 3.5, 1,000) and Thai on either side,
// and the blank before ๆ
const NUM_BEFORE = /([0-9][0-9,./]*) (?=[\u0E00-\u0E7F])/g;
const NUM_AFTER = /([\u0E00-\u0E7F]) (?=[0-9])/g;
const BLANK_TAIL = / (?=[\u0E46])/g;
const BOUND = /[\u2060\u200b]/g;
const IS_BOUND = /^[\u2060\u200b]$/;
const WORDS = new RegExp([...THAI_WORDS].sort((a, b) => b.length - a.length).join('|'), 'g');

const RUN = /[\u0E01-\u0E3A\u0E40-\u0E4E]+/g;

const MEMO_MAX = 4000;
// @view caches of the text pass, filled while drawing: dropping them changes nothing drawn
const memo = new Map();
// @view made on first need
let segmenter = null;
// @view the reviewed runs read into a map on first need
/** @type {Map<string, string>|null} */
let reviewed = null;

/** The reviewed runs of Thai letters the game's texts hold: each run → itself with | where a line may break. */
function reviewedRuns() {
  if (!reviewed) {
    reviewed = new Map();
    for (const line of RUNS.split('\n')) if (line) reviewed.set(line.replaceAll('|', ''), line);
  }
  return reviewed;
}

// Where words start in Thai the game does not own: the game's words are cut
// out first, and the segmenter cuts only what lies between them, so its
// guesses never cross a game word.
function guessedStarts(run, at, starts) {
  segmenter ??= new Intl.Segmenter('th', { granularity: 'word' });
  const cut = (from, to) => {
    for (const { index } of segmenter.segment(run.slice(from, to))) starts.add(at + from + index);
  };
  let from = 0;
  for (const m of run.matchAll(WORDS)) {
    if (m.index > from) cut(from, m.index);
    starts.add(at + m.index);
    from = m.index + m[0].length;
  }
  if (from < run.length) cut(from, run.length);
}

function wordStarts(text) {
  const starts = new Set();
  const known = reviewedRuns();
  for (const m of text.matchAll(RUN)) {
    const marked = known.get(m[0]);
    if (marked === undefined) {
      guessedStarts(m[0], m.index, starts);
      continue;
    }
    let at = m.index;
    for (const c of marked) {
      if (c === '|') starts.add(at);
      else at++;
    }
  }
  return starts;
}

function bind(text) {
  const plain = text
    .replace(BOUND, '')
    .replace(NUM_BEFORE, `$1${NBSP}`)
    .replace(NUM_AFTER, `$1${NBSP}`)
    .replace(BLANK_TAIL, NBSP);
  const starts = wordStarts(plain);
  let out = plain[0];
  for (let i = 1; i < plain.length; i++) {
    const a = plain[i - 1];
    const b = plain[i];
    if (THAI_LETTER.test(a) && THAI_LETTER.test(b) && !MARK.test(b)) {
      out += starts.has(i) && !TAIL.test(b) ? ZWSP : WJ;
    }
    out += b;
  }
  return out;
}

/**
 * `text` as drawn in Thai: a line may break only between two words or at a
 * blank, never inside a word and never between a number and its word. Only
 * invisible marks change; text without Thai comes back as it is.
 */
export function thaiLines(text) {
  if (typeof text !== 'string' || !THAI.test(text)) return text;
  let out = memo.get(text);
  if (out === undefined) {
    out = bind(text);
    if (memo.size >= MEMO_MAX) memo.clear();
    memo.set(text, out);
  }
  return out;
}

// @view a cache of the text pass over a whole table of texts
const deep = new WeakMap();

/**
 * A table value with the Thai pass over every text in it, at any depth: texts,
 * lists, nested tables and the texts their functions return.
 */
export function thaiText(v) {
  if (typeof v === 'string') return thaiLines(v);
  if (typeof v === 'function') {
    let f = deep.get(v);
    if (!f) deep.set(v, (f = (...a) => thaiText(v(...a))));
    return f;
  }
  if (!v || typeof v !== 'object') return v;
  let d = deep.get(v);
  if (!d) {
    d = Array.isArray(v) ? v.map(thaiText) : Object.fromEntries(Object.entries(v).map(([k, x]) => [k, thaiText(x)]));
    deep.set(v, d);
  }
  return d;
}

/**
 * Texts drawn one after another as one line (a sentence and a link inside it):
 * passed as a whole, so the seams between them break like the rest, and cut
 * back into pieces of the same letters. A mark at a seam ends the piece before.
 */
export function thaiPieces(parts) {
  const whole = thaiLines(parts.join(''));
  const out = [];
  let at = 0;
  for (const part of parts) {
    let end = at;
    for (let n = 0; n < part.length && end < whole.length; end++) if (!IS_BOUND.test(whole[end])) n++;
    while (end < whole.length && IS_BOUND.test(whole[end])) end++;
    out.push(whole.slice(at, end));
    at = end;
  }
  return out;
}

/** `text` without the pass's invisible marks: for titles, labels and the document title, which never wrap. */
export function plainText(text) {
  return typeof text === 'string' ? text.replace(BOUND, '') : text;
}
