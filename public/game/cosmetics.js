// Cosmetics catalogue and the rules for what is sold, worn and put in the
// chat menu. The game server runs the clean functions on network input, so
// they look up own keys only, never throw, and stay linear on any array.

const item = (type, price, en, th, quest) =>
  quest ? { type, quest, name: { en, th } } : { type, price, name: { en, th } };

export const COSMETICS = {
  'emote.dinosaur': item('emote', 80, 'Dinosaur', 'ไดโนเสาร์'),
  'emote.emo': item('emote', 70, 'Emo', 'อีโม'),
  'emote.proud': item('emote', 60, 'Proud', 'ภูมิใจ'),
  'emote.smile_teeth': item('emote', 50, 'Big grin', 'ยิ้มเห็นฟัน'),
  'emote.biting_finger': item('emote', 60, 'Biting Finger', 'กัดนิ้ว'),
  'emote.monkey_thinking': item('emote', 70, 'Monkey Thinking', 'ลิงครุ่นคิด'),
  'emote.sigma': item('emote', 80, 'Sigma', 'ซิกม่า'),
  'emote.crystal': item('emote', null, 'Crystal', 'คริสตัล', { stat: 'earned', at: 1000, ach: 'fortune' }),
  'avatar.little_monster': item('avatar', 120, 'Little Monster', 'ปีศาจน้อย'),
  'avatar.timekeeper': item('avatar', 120, 'Time Keeper', 'ผู้รักษาเวลา'),
  'phrase.well_played': item('phrase', 15, 'Well played', 'เล่นได้ดี'),
  'phrase.lucky': item('phrase', 15, 'So lucky!', 'ดวงดีจัง!'),
  'phrase.watch_this': item('phrase', 15, 'Watch this', 'ดูนี่นะ'),
  'phrase.not_again': item('phrase', 15, 'Not again…', 'อีกแล้วเหรอ…'),
  'phrase.too_easy': item('phrase', 15, 'Too easy', 'กล้วย ๆ'),
  'phrase.good_luck': item('phrase', 15, 'Good luck', 'โชคดีนะ'),
  'phrase.shields_up': item('phrase', 15, 'Shields up!', 'ตั้งรับ!'),
  'phrase.remember': item('phrase', 15, 'I’ll remember that', 'จำไว้เลย'),
  'phrase.fabulous': item('phrase', 15, 'Fabulous!', 'เริ่ด!'),
  'phrase.67': item('phrase', 15, '67', '67'),
  'phrase.roses': item('phrase', 15, 'Roses are red, violets are blue..', 'กุหลาบสีแดง ไวโอเล็ตสีฟ้า…'),
  'phrase.whos_next': item('phrase', 15, '..guess who’s out next? You?', '…ทายสิใครจะเป็นรายต่อไป? เธอไง?'),
  'phrase.boo': item('phrase', 15, 'Boo!', 'แฮ่!'),
  'phrase.meow': item('phrase', 15, 'Meow', 'เมี้ยว'),
  'back.brown': item('back', 450, 'Brown', 'สีน้ำตาล'),
  'back.green': item('back', 450, 'Green', 'สีเขียว'),
  'back.grey': item('back', 450, 'Grey', 'สีเทา'),
  'back.pink': item('back', 450, 'Pink', 'สีชมพู'),
  'back.purple': item('back', 450, 'Purple', 'สีม่วง'),
  'back.red': item('back', 450, 'Red', 'สีแดง'),
  'back.teal': item('back', 450, 'Teal', 'สีเขียวอมฟ้า'),
  'back.grass_field': item('back', 600, 'Grass Field', 'ทุ่งหญ้า'),
  'back.ocean': item('back', 600, 'Ocean', 'มหาสมุทร'),
};

export const COSMETIC_TYPES = ['avatar', 'emote', 'phrase', 'back'];
export const EQUIP_SLOTS = ['avatar', 'back'];
export const FREE_AVATARS = Array.from({ length: 24 }, (_, i) => `face.${i + 1}`);
// The chat sends a free emote or phrase by its position: append only.
export const FREE_EMOTES = ['little_laugh', 'love', 'sus', 'crying', 'angry', 'freeze', 'thumb_up', 'thumb_down'];
export const FREE_PHRASES = Array.from({ length: 8 }, (_, i) => `q${i}`);
export const CHAT_EMOTES = 8;
export const CHAT_PHRASES = 12;
export const SHOWCASE_SIZE = 6;
export const NAME_PRICE = 20;

const FREE_AVATAR_SET = new Set(FREE_AVATARS);
const FREE_EMOTE_SET = new Set(FREE_EMOTES);
const FREE_PHRASE_SET = new Set(FREE_PHRASES);

function itemOf(id) {
  return typeof id === 'string' && Object.hasOwn(COSMETICS, id) ? COSMETICS[id] : null;
}

function ownedSet(owned) {
  const set = new Set();
  if (Array.isArray(owned)) for (const id of owned) if (typeof id === 'string') set.add(id);
  return set;
}

/**
 * What a chat message may carry, or null: a free quick chat `m` 0–7, a free
 * emote `m` 100–107, or an emote `e` / quick chat `p` of the catalogue of that
 * type (and, when `owned` is given, one the sender owns).
 */
export function chatItem(m, owned) {
  if (!m || typeof m !== 'object') return null;
  const n = m.m;
  if (Number.isInteger(n)) {
    const ok = (n >= 0 && n < FREE_PHRASES.length) || (n >= 100 && n < 100 + FREE_EMOTES.length);
    return ok ? { m: n } : null;
  }
  const mine = (id) => owned === undefined || ownedSet(owned).has(id);
  if (itemOf(m.e)?.type === 'emote' && mine(m.e)) return { e: m.e };
  if (itemOf(m.p)?.type === 'phrase' && mine(m.p)) return { p: m.p };
  return null;
}

export function forSale(id) {
  const it = itemOf(id);
  return it != null && it.quest == null;
}

export function questRewards(record) {
  const rec = record != null && typeof record === 'object' ? record : {};
  const ids = [];
  for (const id of Object.keys(COSMETICS)) {
    const q = COSMETICS[id].quest;
    if (q == null) continue;
    const v = Object.hasOwn(rec, q.stat) ? rec[q.stat] : 0;
    if (typeof v === 'number' && v >= q.at) ids.push(id);
  }
  return ids;
}

export function cosmeticArt(id) {
  return `/cosmetics/${id}.webp`;
}

export function emoteArt(id) {
  return FREE_EMOTE_SET.has(id) ? `/emotes/${id}.webp` : cosmeticArt(id);
}

export function canEquip(slot, id, owned) {
  if (slot === 'avatar' && FREE_AVATAR_SET.has(id)) return true;
  const it = itemOf(id);
  return it != null && it.type === slot && Array.isArray(owned) && owned.includes(id);
}

// Keeps list entries that are free or owned items of `type`, without repeats,
// stopping at `cap`. Walks the list once.
function cleanList(list, ownedIds, free, type, cap) {
  const out = [];
  const seen = new Set();
  for (const id of list) {
    if (out.length >= cap) break;
    if (typeof id !== 'string' || seen.has(id)) continue;
    const it = itemOf(id);
    if (free.has(id) || (it != null && it.type === type && ownedIds.has(id))) {
      seen.add(id);
      out.push(id);
    }
  }
  return out;
}

/** The free phrases, then owned phrases up to the bar's size. */
export function defaultPhrases(owned) {
  const list = Array.isArray(owned) ? owned : [];
  return cleanList([...FREE_PHRASES, ...list], ownedSet(list), FREE_PHRASE_SET, 'phrase', CHAT_PHRASES);
}

export function cleanPhrases(list, owned) {
  if (!Array.isArray(list)) return defaultPhrases(owned);
  return cleanList(list, ownedSet(owned), FREE_PHRASE_SET, 'phrase', CHAT_PHRASES);
}

export function cleanEmotes(list, owned) {
  if (!Array.isArray(list)) return [];
  return cleanList(list, ownedSet(owned), FREE_EMOTE_SET, 'emote', CHAT_EMOTES);
}
