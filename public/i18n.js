// Interface texts in English and Thai, and the sentences of the game log.
import { CARDS, EVENTS } from './game/engine.js';

export const STR = { en: {}, th: {} };

// Card and event names stay English in both languages.
export function cardName(k) {
  if (Object.hasOwn(CARDS, k)) return CARDS[k].name;
  if (Object.hasOwn(EVENTS, k)) return EVENTS[k].name;
  return k;
}

// ── Game-log sentences ──────────────────────────────────────────────────────

// Team names for the winner line; kept here so the log does not lean on the
// interface table while it grows. Same words as teamRed/teamBlue/teamGreen.
const LOG_TEAMS = {
  en: ['Red team', 'Blue team', 'Green team'],
  th: ['ทีมแดง', 'ทีมน้ำเงิน', 'ทีมเขียว'],
};

const logHas = (v) => v !== undefined && v !== null;

// One small function per log kind. `x` carries the record (`e`), the names of
// its players (`p`, `from`, `to`), whether the play names another player
// (`aimed`), its card's name (`c`, null when this seat may not see the card)
// and the winning team's name (`team`, or null).
const LOG_EN = {
  turn: (x) => `Round ${x.e.round} · ${x.p}’s turn`,
  draw: (x) => (logHas(x.c) ? `${x.p} drew ${x.c}` : `${x.p} drew a card`),
  place: (x) => `${x.p} placed a card face-down`,
  shieldUp: (x) => `${x.p} raised Protection: 2 bonus HP!`,
  voidUp: (x) => `${x.p} raised Void Shield: no damage until the end of their next turn!`,
  voidDown: (x) => `${x.p}’s Void Shield faded`,
  discard: (x) => `${x.p} discarded ${x.c ?? 'a card'}`,
  play: (x) => (x.aimed ? `${x.p} played ${x.c ?? 'a card'} at ${x.to}` : `${x.p} played ${x.c ?? 'a card'}`),
  respond: (x) => {
    if (x.e.card === 'protection') return `${x.p}’s Protection absorbed the damage`;
    if (x.e.card === 'voidshield') return `${x.p}’s Void Shield stopped the damage`;
    return `${x.p} revealed ${x.c ?? 'a card'}!`;
  },
  countered: (x) => `${x.p}’s ${x.c ?? 'card'} was sniped away`,
  dmg: (x) => `${x.p} took ${x.e.n} damage (${x.e.hp} left)` + (x.e.sudden ? ' · sudden death' : ''),
  freeze: (x) => `${x.p} is frozen`,
  skip: (x) => `${x.p} skips this turn`,
  meteorRandom: (x) => `Meteor’s random hit lands on ${x.p}`,
  ensnare: (x) => `${x.p} grabbed ${x.from}’s Ensnare!`,
  steal: (x) => (logHas(x.c) ? `${x.p} stole ${x.c} from ${x.from}` : `${x.p} stole a card from ${x.from}`),
  javelinStrike: (x) => `Lightning strikes the Javelin in ${x.p}!`,
  arrowrain: (x) => `${x.p}’s ${x.c ?? 'card'} was shot down`,
  sniped: (x) => `${x.p} sniped ${x.c ?? 'a card'} from ${x.from}’s hand`,
  moonfall: (x) => (logHas(x.c) ? `Moonfall: ${x.p} lost ${x.c}` : `Moonfall: ${x.p} has no card to lose`),
  heal: (x) => `${x.p} healed to ${x.e.hp} HP`,
  chrono: () => 'Chrono Reversal! Every card goes back to the deck',
  reckless: (x) => `${x.p} pulled ${x.c ?? 'a card'} from the discard pile`,
  reshuffle: (x) => `Discard pile shuffled into the deck (${x.e.n})` + (x.e.n >= 2 ? ' · sudden death!' : ''),
  event: (x) => `New event: ${cardName(x.e.event)}`,
  eventHit: (x) => {
    if (x.e.event === 'meteorveil') return `Meteor Veil: a meteor falls on ${x.p}`;
    if (x.e.event === 'coldwave') return `Cold Wave: a freezing wind hits ${x.p}`;
    return `Nature's Gift: ${x.p} draws an extra card`;
  },
  taunt: (x) => `Shout! Every aim goes at ${x.p} until ${x.from}’s next turn`,
  tauntEnd: (x) => `The Shout on ${x.p} has faded`,
  out: (x) => `${x.p} is out!`,
  win: (x) => (logHas(x.team) ? `${x.team} wins!` : `${x.p} wins!`),
};

const LOG_TH = {
  turn: (x) => `รอบ ${x.e.round} · ตาของ ${x.p}`,
  draw: (x) => (logHas(x.c) ? `${x.p} จั่วได้ ${x.c}` : `${x.p} จั่วการ์ด 1 ใบ`),
  place: (x) => `${x.p} คว่ำการ์ด 1 ใบลงสนาม`,
  shieldUp: (x) => `${x.p} ตั้ง Protection: ได้ HP โบนัส 2!`,
  voidUp: (x) => `${x.p} ตั้ง Void Shield: ไม่รับความเสียหายจนจบตาถัดไป!`,
  voidDown: (x) => `Void Shield ของ ${x.p} สลายไปแล้ว`,
  discard: (x) => `${x.p} ทิ้ง ${x.c ?? 'การ์ด 1 ใบ'}`,
  play: (x) => (x.aimed ? `${x.p} ใช้ ${x.c ?? 'การ์ด'} ใส่ ${x.to}` : `${x.p} ใช้ ${x.c ?? 'การ์ด'}`),
  respond: (x) => {
    if (x.e.card === 'protection') return `Protection ของ ${x.p} ดูดซับความเสียหายไว้`;
    if (x.e.card === 'voidshield') return `Void Shield ของ ${x.p} กันความเสียหายไว้`;
    return `${x.p} เปิด ${x.c ?? 'การ์ด'}!`;
  },
  countered: (x) => `${x.c ?? 'การ์ด'} ของ ${x.p} โดน Snipe ยกเลิก`,
  dmg: (x) => `${x.p} โดนดาเมจ ${x.e.n} (เหลือ ${x.e.hp})` + (x.e.sudden ? ' · ซัดเดนเดธ' : ''),
  freeze: (x) => `${x.p} ถูกแช่แข็ง`,
  skip: (x) => `${x.p} ข้ามตานี้`,
  meteorRandom: (x) => `Meteor สุ่มตกใส่ ${x.p}`,
  ensnare: (x) => `${x.p} คว้า Ensnare ของ ${x.from} ไป!`,
  steal: (x) => (logHas(x.c) ? `${x.p} ขโมย ${x.c} จาก ${x.from}` : `${x.p} ขโมยการ์ด 1 ใบจาก ${x.from}`),
  javelinStrike: (x) => `สายฟ้าฟาดลง Lightning Javelin ที่ปักอยู่ใน ${x.p}!`,
  arrowrain: (x) => `${x.c ?? 'การ์ด'} ของ ${x.p} ถูกยิงร่วง`,
  sniped: (x) => `${x.p} Snipe ${x.c ?? 'การ์ด'} ออกจากมือของ ${x.from}`,
  moonfall: (x) => (logHas(x.c) ? `Moonfall: ${x.p} เสีย ${x.c}` : `Moonfall: ${x.p} ไม่มีการ์ดให้เสีย`),
  heal: (x) => `${x.p} ฟื้นเป็น ${x.e.hp} HP`,
  chrono: () => 'Chrono Reversal! การ์ดทุกใบกลับเข้ากองจั่ว',
  reckless: (x) => `${x.p} ดึง ${x.c ?? 'การ์ด'} จากกองทิ้ง`,
  reshuffle: (x) => `สับกองทิ้งกลับเข้ากองจั่ว (${x.e.n})` + (x.e.n >= 2 ? ' · ซัดเดนเดธ!' : ''),
  event: (x) => `อีเวนต์ใหม่: ${cardName(x.e.event)}`,
  eventHit: (x) => {
    if (x.e.event === 'meteorveil') return `Meteor Veil: อุกกาบาตตกใส่ ${x.p}`;
    if (x.e.event === 'coldwave') return `Cold Wave: ลมเยือกแข็งพัดใส่ ${x.p}`;
    return `Nature's Gift: ${x.p} ได้จั่วการ์ดเพิ่ม 1 ใบ`;
  },
  taunt: (x) => `Shout! ทุกการเล็งต้องไปที่ ${x.p} จนถึงตาถัดไปของ ${x.from}`,
  tauntEnd: (x) => `Shout ที่ ${x.p} หมดผลแล้ว`,
  out: (x) => `${x.p} ตกรอบ!`,
  win: (x) => (logHas(x.team) ? `${x.team}ชนะ!` : `${x.p} ชนะ!`),
};

// The sentence for one log record, in `lang` ('th' or English). `n(pid)` names
// a player. The text is not escaped; the caller escapes it.
export function logLine(lang, e, n) {
  if (!e || typeof e !== 'object') return '';
  const th = lang === 'th';
  const table = th ? LOG_TH : LOG_EN;
  // Kinds come over the network: only own keys, so 'toString' stays 'toString'.
  if (typeof e.k !== 'string' || !Object.hasOwn(table, e.k)) return String(e.k ?? '');
  const name = (pid) => (logHas(pid) ? (typeof n === 'function' ? n(pid) : String(pid)) : '');
  const teams = th ? LOG_TEAMS.th : LOG_TEAMS.en;
  // Team 0 is a real team, so presence is tested, not truthiness.
  const team = e.k === 'win' && Number.isInteger(e.team) && e.team >= 0 && e.team < teams.length
    ? teams[e.team]
    : null;
  return table[e.k]({
    e,
    p: name(e.p),
    from: name(e.from),
    to: name(e.to),
    aimed: logHas(e.to) && e.to !== e.p,
    c: logHas(e.card) ? cardName(e.card) : null,
    team,
  });
}
