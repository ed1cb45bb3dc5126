import test from 'node:test';
import assert from 'node:assert/strict';
import { logLine, cardName, STR } from '../../public/i18n.js';

const NAMES = ['Ann', 'Bo', 'Cy', 'Di'];
const nameOf = (pid) => NAMES[pid];

// Every kind at least once, and each variant the sentences branch on.
const ENGLISH = [
  [{ k: 'turn', p: 0, round: 3 }, 'Round 3 · Ann’s turn'],
  [{ k: 'draw', p: 1, card: 'heal', only: [1] }, 'Bo drew Heal'],
  [{ k: 'draw', p: 1, only: [1] }, 'Bo drew a card'],
  [{ k: 'place', p: 2 }, 'Cy placed a card face-down'],
  [{ k: 'shieldUp', p: 2 }, 'Cy raised Protection: 2 bonus HP!'],
  [{ k: 'voidUp', p: 0 }, 'Ann raised Void Shield: no damage until the end of their next turn!'],
  [{ k: 'voidDown', p: 0 }, 'Ann’s Void Shield faded'],
  [{ k: 'discard', p: 3, card: 'snipe' }, 'Di discarded Snipe'],
  [{ k: 'play', p: 0, card: 'fireball', to: 1 }, 'Ann played Fireball at Bo'],
  [{ k: 'play', p: 0, card: 'fireball', to: 0 }, 'Ann played Fireball'],
  [{ k: 'play', p: 1, card: 'heal', to: 1 }, 'Bo played Heal'],
  [{ k: 'play', p: 2, card: 'chrono' }, 'Cy played Chrono Reversal'],
  [{ k: 'play', p: 1, card: 'coldsnap', to: 0, forced: true }, 'Bo played Cold snap at Ann'],
  [{ k: 'respond', p: 1, card: 'protection', spent: true }, 'Bo’s Protection absorbed the damage'],
  [{ k: 'respond', p: 1, card: 'voidshield' }, 'Bo’s Void Shield stopped the damage'],
  [{ k: 'respond', p: 1, card: 'barrier' }, 'Bo revealed Defensive barrier!'],
  [{ k: 'respond', p: 1, card: 'mirror', back: 0, attack: 'fireball' }, 'Bo revealed Magic mirror!'],
  [{ k: 'respond', p: 0, card: 'snipe', recounter: true }, 'Ann revealed Snipe!'],
  [{ k: 'countered', p: 0, card: 'steal' }, 'Ann’s Steal was sniped away'],
  [{ k: 'dmg', p: 1, n: 1, hp: 6, by: 0 }, 'Bo took 1 damage (6 left)'],
  // A killing hit can take HP below 0: the sentence prints it as logged.
  [{ k: 'dmg', p: 1, n: 2, hp: -1, by: 0 }, 'Bo took 2 damage (-1 left)'],
  [{ k: 'dmg', p: 1, n: 4, hp: -3, by: 0 }, 'Bo took 4 damage (-3 left)'],
  [{ k: 'dmg', p: 2, n: 1, hp: 0, sudden: true }, 'Cy took 1 damage (0 left) · sudden death'],
  [{ k: 'freeze', p: 3, by: 0 }, 'Di is frozen'],
  [{ k: 'skip', p: 3 }, 'Di skips this turn'],
  [{ k: 'meteorRandom', p: 2, from: 0 }, 'Meteor’s random hit lands on Cy'],
  [{ k: 'ensnare', p: 0, from: 3 }, 'Ann grabbed Di’s Ensnare!'],
  [{ k: 'steal', p: 0, from: 1, card: 'barrier', only: [0, 1] }, 'Ann stole Defensive barrier from Bo'],
  [{ k: 'steal', p: 0, from: 1, only: [0, 1] }, 'Ann stole a card from Bo'],
  [{ k: 'javelinStrike', p: 1, from: 0 }, 'Lightning strikes the Javelin in Bo!'],
  [{ k: 'arrowrain', p: 2, card: 'mirror' }, 'Cy’s Magic mirror was shot down'],
  [{ k: 'sniped', p: 3, from: 0, card: 'heal' }, 'Di sniped Heal from Ann’s hand'],
  [{ k: 'moonfall', p: 1, card: 'meteor' }, 'Moonfall: Bo lost Meteor'],
  [{ k: 'moonfall', p: 1 }, 'Moonfall: Bo has no card to lose'],
  [{ k: 'heal', p: 0, hp: 7, by: 0 }, 'Ann healed to 7 HP'],
  [{ k: 'chrono' }, 'Chrono Reversal! Every card goes back to the deck'],
  [{ k: 'reckless', p: 2, card: 'iceblast' }, 'Cy pulled Ice blast from the discard pile'],
  [{ k: 'reshuffle', n: 1 }, 'Discard pile shuffled into the deck (1)'],
  [{ k: 'reshuffle', n: 2 }, 'Discard pile shuffled into the deck (2) · sudden death!'],
  [{ k: 'reshuffle', n: 3 }, 'Discard pile shuffled into the deck (3) · sudden death!'],
  [{ k: 'event', event: 'naturesgift' }, 'New event: Nature\'s Gift'],
  [{ k: 'event', event: 'null' }, 'New event: Null Event'],
  [{ k: 'eventHit', event: 'meteorveil', p: 0 }, 'Meteor Veil: a meteor falls on Ann'],
  [{ k: 'eventHit', event: 'coldwave', p: 1 }, 'Cold Wave: a freezing wind hits Bo'],
  [{ k: 'eventHit', event: 'naturesgift', p: 2 }, 'Nature\'s Gift: Cy draws an extra card'],
  [{ k: 'taunt', p: 1, from: 3 }, 'Shout! Every aim goes at Bo until Di’s next turn'],
  [{ k: 'tauntEnd', p: 1 }, 'The Shout on Bo has faded'],
  [{ k: 'out', p: 2 }, 'Cy is out!'],
  [{ k: 'win', p: 3 }, 'Di wins!'],
  [{ k: 'win', p: 0, team: 0 }, 'Red team wins!'],
  [{ k: 'win', p: 1, team: 1 }, 'Blue team wins!'],
  [{ k: 'win', p: 2, team: 2 }, 'Green team wins!'],
  [{ k: 'reflected', p: 0 }, 'reflected'],
  [{ k: 'toString' }, 'toString'],
  [{ k: 'constructor' }, 'constructor'],
  [{ k: '__proto__' }, '__proto__'],
];

test('English sentences, one per kind and variant', () => {
  for (const [e, want] of ENGLISH) assert.equal(logLine('en', e, nameOf), want, JSON.stringify(e));
});

test('the table covers all 30 kinds of the engine log', () => {
  const kinds = new Set(ENGLISH.map(([e]) => e.k));
  for (const k of ['reflected', 'toString', 'constructor', '__proto__']) kinds.delete(k);
  assert.equal(kinds.size, 30);
  // A known kind never falls back to its own name, in either language.
  for (const k of kinds) {
    const e = ENGLISH.find(([r]) => r.k === k)[0];
    assert.notEqual(logLine('en', e, nameOf), k);
    assert.notEqual(logLine('th', e, nameOf), k);
  }
});

test('any language but th gives English', () => {
  const e = { k: 'out', p: 0 };
  for (const lang of ['en', 'fr', undefined, 'TH']) assert.equal(logLine(lang, e, nameOf), 'Ann is out!');
});

test('seat 0 is named, not dropped', () => {
  assert.equal(logLine('en', { k: 'play', p: 1, card: 'fireball', to: 0 }, nameOf), 'Bo played Fireball at Ann');
  assert.equal(logLine('en', { k: 'steal', p: 1, from: 0 }, nameOf), 'Bo stole a card from Ann');
});

test('a win with a team outside the known three names the player', () => {
  assert.equal(logLine('en', { k: 'win', p: 3, team: 5 }, nameOf), 'Di wins!');
  assert.equal(logLine('en', { k: 'win', p: 3, team: 'length' }, nameOf), 'Di wins!');
});

test('records without a usable kind give no crash', () => {
  assert.equal(logLine('en', null, nameOf), '');
  assert.equal(logLine('en', {}, nameOf), '');
  assert.equal(logLine('th', { k: 42 }, nameOf), '42');
});

// Card and event names, and game terms, stay English in Thai.
const THAI = [
  [{ k: 'turn', p: 0, round: 3 }, 'รอบที่ 3 · ตาของ Ann'],
  [{ k: 'draw', p: 1, card: 'heal' }, 'Bo จั่วได้ Heal'],
  [{ k: 'draw', p: 1 }, 'Bo จั่วการ์ด 1 ใบ'],
  [{ k: 'play', p: 0, card: 'fireball', to: 1 }, 'Ann ใช้ Fireball ใส่ Bo'],
  [{ k: 'play', p: 1, card: 'heal', to: 1 }, 'Bo ใช้ Heal'],
  [{ k: 'respond', p: 1, card: 'protection' }, 'Protection ของ Bo ดูดซับดาเมจไว้'],
  [{ k: 'respond', p: 1, card: 'voidshield' }, 'Void Shield ของ Bo กันดาเมจไว้'],
  [{ k: 'respond', p: 1, card: 'freezecharm', hand: true, spent: true }, 'Bo เปิด Freeze charm!'],
  [{ k: 'dmg', p: 1, n: 2, hp: -1 }, 'Bo โดนดาเมจ 2 (เหลือ -1)'],
  [{ k: 'dmg', p: 1, n: 1, hp: 4, sudden: true }, 'Bo โดนดาเมจ 1 (เหลือ 4) · ซัดเดนเดธ'],
  [{ k: 'steal', p: 0, from: 1, card: 'ensnare' }, 'Ann ขโมย Ensnare จาก Bo'],
  [{ k: 'steal', p: 0, from: 1 }, 'Ann ขโมยการ์ด 1 ใบจาก Bo'],
  [{ k: 'moonfall', p: 2, card: 'spellstrike' }, 'Moonfall: Cy เสีย Spellstrike'],
  [{ k: 'moonfall', p: 2 }, 'Moonfall: Cy ไม่มีการ์ดให้เสีย'],
  [{ k: 'reshuffle', n: 1 }, 'สับกองทิ้งกลับเข้ากองจั่ว (1)'],
  [{ k: 'reshuffle', n: 3 }, 'สับกองทิ้งกลับเข้ากองจั่ว (3) · ซัดเดนเดธ!'],
  [{ k: 'event', event: 'revelation' }, 'อีเวนต์ใหม่: Revelation'],
  [{ k: 'eventHit', event: 'meteorveil', p: 0 }, 'Meteor Veil: อุกกาบาตตกใส่ Ann'],
  [{ k: 'eventHit', event: 'coldwave', p: 0 }, 'Cold Wave: ลมเยือกแข็งพัดใส่ Ann'],
  [{ k: 'eventHit', event: 'naturesgift', p: 0 }, 'Nature\'s Gift: Ann ได้จั่วการ์ดเพิ่ม 1 ใบ'],
  [{ k: 'win', p: 0, team: 0 }, 'ทีมแดงชนะ!'],
  [{ k: 'win', p: 0, team: 2 }, 'ทีมเขียวชนะ!'],
  [{ k: 'win', p: 3 }, 'Di ชนะ!'],
  [{ k: 'voidUp', p: 1 }, 'Bo ตั้ง Void Shield: ไม่รับดาเมจจนจบเทิร์นถัดไปของตัวเอง!'],
  [{ k: 'freeze', p: 1 }, 'Bo โดนแช่แข็ง'],
  [{ k: 'skip', p: 1 }, 'Bo ข้ามเทิร์นนี้'],
  [{ k: 'sniped', p: 0, from: 1, card: 'heal' }, 'Ann ใช้ Snipe ยิง Heal ออกจากมือของ Bo'],
  // An unknown card leaves no stray blank inside the Thai.
  [{ k: 'sniped', p: 0, from: 1 }, 'Ann ใช้ Snipe ยิงการ์ด 1 ใบออกจากมือของ Bo'],
  [{ k: 'discard', p: 1 }, 'Bo ทิ้งการ์ด 1 ใบ'],
  [{ k: 'discard', p: 1, card: 'heal' }, 'Bo ทิ้ง Heal'],
  [{ k: 'play', p: 0, to: 1 }, 'Ann ใช้การ์ดใส่ Bo'],
  [{ k: 'play', p: 0 }, 'Ann ใช้การ์ด 1 ใบ'],
  [{ k: 'respond', p: 1 }, 'Bo เปิดการ์ด!'],
  [{ k: 'reckless', p: 1 }, 'Bo ดึงการ์ด 1 ใบจากกองทิ้ง'],
  [{ k: 'taunt', p: 1, from: 0 }, 'Shout! ทุกการโจมตีต้องเล็งไปที่ Bo จนถึงเทิร์นถัดไปของ Ann'],
  [{ k: 'reflected' }, 'reflected'],
];

test('Thai sentences', () => {
  for (const [e, want] of THAI) assert.equal(logLine('th', e, nameOf), want, JSON.stringify(e));
});

test('every kind has a Thai sentence that keeps card names English', () => {
  for (const [e] of ENGLISH) {
    if (['reflected', 'toString', 'constructor', '__proto__'].includes(e.k)) continue;
    const th = logLine('th', e, nameOf);
    assert.match(th, /[\u0E00-\u0E7F]/, `${e.k}: ${th}`);
    if (e.card != null) assert.ok(th.includes(cardName(e.card)), th);
    if (e.event != null && e.k === 'event') assert.ok(th.includes(cardName(e.event)), th);
  }
});

test('the same record reads in either language with no new data', () => {
  const e = Object.freeze({ k: 'play', p: 0, card: 'meteor', to: 2 });
  assert.equal(logLine('en', e, nameOf), 'Ann played Meteor at Cy');
  assert.equal(logLine('th', e, nameOf), 'Ann ใช้ Meteor ใส่ Cy');
  assert.equal(logLine('en', e, nameOf), 'Ann played Meteor at Cy');
});

test('player names are inserted unescaped', () => {
  assert.equal(logLine('en', { k: 'out', p: 0 }, () => '<b>&'), '<b>& is out!');
});

test('the log speaks the interface table’s words for teams, rounds and sudden death', () => {
  for (const lang of ['en', 'th']) {
    const T = STR[lang];
    ['teamRed', 'teamBlue', 'teamGreen'].forEach((key, team) => {
      assert.ok(logLine(lang, { k: 'win', p: 0, team }, nameOf).startsWith(T[key]), `${lang} ${key}`);
    });
    const turn = logLine(lang, { k: 'turn', p: 1, round: 4 }, nameOf);
    assert.equal(turn, `${T.round(4)} · ${T.turnOf('Bo')}`, lang);
    // The banner's name for sudden death is the one the log appends.
    const term = T.suddenDeath.split(':')[0].toLowerCase();
    assert.ok(logLine(lang, { k: 'dmg', p: 0, n: 1, hp: 3, sudden: true }, nameOf).endsWith(` · ${term}`), lang);
    assert.ok(logLine(lang, { k: 'reshuffle', n: 2 }, nameOf).endsWith(` · ${term}!`), lang);
  }
});

test('a Thai team win has no blank before the word for wins', () => {
  assert.equal(logLine('th', { k: 'win', p: 1, team: 1 }, nameOf), `${STR.th.teamBlue}ชนะ!`);
  assert.equal(STR.th.teamWins(STR.th.teamBlue), logLine('th', { k: 'win', p: 1, team: 1 }, nameOf));
});

test('a hidden card in Thai is the card of its player, written as one phrase', () => {
  const rows = [
    [{ k: 'countered', p: 0 }, 'การ์ดของ Ann โดน Snipe ยกเลิก'],
    [{ k: 'arrowrain', p: 0 }, 'การ์ดของ Ann ถูกยิงร่วง'],
    [{ k: 'countered', p: 0, card: 'fireball' }, 'Fireball ของ Ann โดน Snipe ยกเลิก'],
  ];
  for (const [e, want] of rows) assert.equal(logLine('th', e, () => 'Ann'), want);
});
