// One Thai word per game idea. The text tests read this table, so a word
// listed under `avoid` cannot creep back into the Thai texts.
//
// `avoid`: phrases that say the idea the wrong way. `except`: files where that
// phrase means something else and stays (e.g. legal losses in the legal texts).

/** @typedef {{ text: string, except?: string[] }} Avoid */
/** @typedef {{ idea: string, use: string, note?: string, avoid: Avoid[] }} GlossaryRow */

/** @type {GlossaryRow[]} */
export const GLOSSARY_TH = [
  { idea: 'damage', use: 'ดาเมจ', note: 'ความเสียหาย only for legal losses',
    avoid: [{ text: 'ความเสียหาย', except: ['public/legal.js'] }] },
  { idea: 'a turn (length, next turn, skip a turn)', use: 'เทิร์น', note: 'ตาของ X / ตาคุณ stay for whose turn',
    avoid: [{ text: 'ตาถัดไป' }, { text: 'ข้ามตา' }, { text: 'ทุกตา' }, { text: '1 ตา' }, { text: 'เปลี่ยนตาแบบ' }] },
  { idea: 'the draw pile on the table', use: 'กองจั่ว', note: 'เด็ค only for a built deck',
    avoid: [{ text: 'เข้าเด็ค' }, { text: 'ของเด็คหงาย' }, { text: 'เด็คหมด' }] },
  { idea: 'sign in', use: 'เข้าสู่ระบบ', avoid: [{ text: 'ลงชื่อเข้าใช้' }] },
  { idea: 'play a card, in a sentence', use: 'ใช้', note: 'เล่น stays on buttons and quests',
    avoid: [{ text: 'เล่น ${c}' }] },
  { idea: 'frozen', use: 'โดนแช่แข็ง', avoid: [{ text: 'ถูกแช่แข็ง' }] },
  { idea: 'guest', use: 'เกสต์ / ไม่ได้เข้าสู่ระบบ', avoid: [{ text: 'ผู้เยี่ยมชม' }, { text: 'ไม่ลงชื่อ' }] },
  // The card stories may say มัน of a creature or a spell; the rules may not.
  { idea: 'a card in how-to-play and rules lines', use: 'การ์ดนี้ / การ์ดนั้น', note: 'not มัน (it)',
    avoid: [{ text: 'มัน', except: ['public/cardtext.js'] }] },
];

// Words that contain an avoided phrase but are a different word.
export const GLOSSARY_TH_KEEP = ['ตัวใครตัวมัน', 'มันฝรั่ง'];
