// Where a Thai line may break. The browser breaks Thai between the words of
// its dictionary, which is finer than a reader's: it splits compounds (ผู้|เล่น,
// เรียน|รู้) and loanwords (ดา|เมจ), and lets a number end a line apart from
// the word it counts ("12 / ใบ"). Thai texts are set with a word joiner inside
// each of these compounds and a no-break space between a number and the word
// beside it, when they are looked up for drawing.

const JOIN = '\u2060';
const NBSP = '\u00a0';

/**
 * Compounds read as one word, each written with `|` where the browser's
 * dictionary would break it (a test checks these against the dictionary).
 */
export const THAI_COMPOUNDS = [
  'ผู้|เล่น', 'ผู้|ชนะ', 'ผู้|ใช้', 'ผู้|พัฒนา', 'เรียน|รู้', 'กู้|คืน', 'ตั้ง|ค่า',
  'เข้า|สู่|ระบบ', 'ออก|จาก|ระบบ', 'ซัด|เดน|เดธ', 'ส่วน|ตัว', 'ราย|วัน', 'ร้าน|ค้า',
  'สติ|ก|เกอร์', 'อี|โมต', 'ดา|เมจ', 'แช่|แข็ง', 'กอง|ทิ้ง', 'กอง|จั่ว', 'ปาน|กลาง',
  'คู่|แข่ง', 'เครือ|ข่าย', 'เต็ม|ที่', 'หน้า|ปก',
];

const JOINED = THAI_COMPOUNDS.map((c) => [c.replaceAll('|', ''), c.replaceAll('|', JOIN)]);
const THAI = /[\u0E00-\u0E7F]/;
// a blank between a number (1, 12, 1/4, 3.5, 1,000) and Thai on either side
const NUM_BEFORE = /([0-9][0-9,./]*) (?=[\u0E00-\u0E7F])/g;
const NUM_AFTER = /([\u0E00-\u0E7F]) (?=[0-9])/g;

/** `text` with Thai compounds held together and numbers kept beside their words; other text unchanged. */
export function thaiLines(text) {
  if (typeof text !== 'string' || !THAI.test(text)) return text;
  let out = text;
  for (const [plain, joined] of JOINED) if (out.includes(plain)) out = out.replaceAll(plain, joined);
  return out.replace(NUM_BEFORE, `$1${NBSP}`).replace(NUM_AFTER, `$1${NBSP}`);
}
