import test from 'node:test';
import assert from 'node:assert/strict';
import { CARD_TEXT } from '../../public/cardtext.js';
import { CARDS, EVENTS } from '../../public/game/engine.js';

// The printed English, exactly, typographic marks included.
const ENGLISH = {
  fireball: ['Deal 1 damage to the target', 'A common magic casting spell from apprentice magicians'],
  meteor: ['Deal 1 damage to the target and a random player takes 1 damage', 'A couple of falling stars landed on the surface'],
  coldsnap: ['Target 1 player cannot move for 1 turn', 'The cold mist shall freeze all it touches'],
  iceblast: ['The target takes 1 damage and cannot move for 1 turn', 'Take this! Blast of the northern from far away'],
  steal: ['Take 1 card from the target player’s hand or field', 'The night has fallen. You did lock your door…didn’t you?'],
  spellstrike: ['Deal 2 damage to the target but skip your next turn', 'The powerful spell burns both foe and caster'],
  arrowrain: ['Destroy 1 card on the field', 'Everything in the path of the arrows will be swept away'],
  snipe: ['Choose a player to discard 1 card from their hand', 'Ready. Aim. Fire.'],
  javelin: ['Deal 1 damage to the target now and again on your next turn', 'Take this! The power of lightning!'],
  barrier: ['Prevent all damage once', 'The shield of pure magic protects its bearer from all harm'],
  freezecharm: ['Prevents up to 2 Freeze effects / 1 if used from hand', null],
  ensnare: ['If this card is stolen from the field, deal 3 damage / from the hand, 1 damage to the thief', 'Keep off the grass! You should trust the Dryad'],
  mirror: ['Reflect all attacks or effects back to the attacker once', 'All aggression finds its way back through the glass'],
  protection: ['Absorb up to 2 damage', 'Behind this barrier, fear has no place'],
  voidshield: ['Prevent all incoming damage for 1 turn', 'Within this shield, nothing can harm you'],
  heal: ['Restore 1 HP to target player', 'The holy light embraces all wounds in mercy'],
  blessing: ['Fully restores your HP', 'The divine light renews both body and spirit'],
  chrono: ['Return all cards from hands, fields, and discard pile to the drawing deck, except this card', 'All shall sink beneath the tides of time'],
  reckless: ['Draw 1 card from the discard pile but take 1 damage', 'As a legend has it, every power comes at a price'],
  camouflage: ['Become untargetable for 1 turn but you cannot attack', 'Shadow covers me, until the time to strike'],
  secondwind: ['Draw 1 additional card', 'What falls will rise again, carried by the gentlest breeze'],
  shout: ['Taunt the target for 1 turn', 'Hey! I’m right here! Don’t look away!'],
  moonfall: ['Every turn, a random player must discard 1 card from their hand', 'When the moon descends, something precious quietly slips away'],
  meteorveil: ['Every turn, a random player takes 1 damage', 'Through the burning veil, be ready for what follows'],
  naturesgift: ['Every turn, a random player draws 1 additional card', 'The forest offers its blessing to an unsuspecting soul'],
  revelation: ['Reveal the draw pile while this event is active', 'In the light of revelation, nothing remains hidden'],
  null: ['Nothing happens', 'Even the universe pauses… if only for a breath'],
  coldwave: ['Double the duration of Freeze effects during this period', 'Winter has come…'],
};

const THAI_SCRIPT = /[\u0E00-\u0E7F]/;

test('a row for exactly the keys of the card and event tables', () => {
  const want = [...Object.keys(CARDS), ...Object.keys(EVENTS)].sort();
  assert.deepEqual(Object.keys(CARD_TEXT).sort(), want);
  assert.equal(want.length, 28);
});

test('every row has five non-empty texts, Thai where Thai is due', () => {
  for (const [key, row] of Object.entries(CARD_TEXT)) {
    assert.equal(row.length, 5, key);
    for (const s of row) assert.ok(typeof s === 'string' && s.trim() !== '', key);
    for (const i of [0, 2, 4]) assert.match(row[i], THAI_SCRIPT, `${key}[${i}]`);
    for (const i of [1, 3]) assert.doesNotMatch(row[i], THAI_SCRIPT, `${key}[${i}]`);
  }
});

test('the English rules and stories as printed', () => {
  for (const [key, [rules, story]] of Object.entries(ENGLISH)) {
    assert.equal(CARD_TEXT[key][1], rules, key);
    if (story !== null) assert.equal(CARD_TEXT[key][3], story, key);
  }
  assert.equal(CARD_TEXT.null[1], 'Nothing happens');
});

test('the Thai names as printed', () => {
  const THAI_NAMES = {
    fireball: 'ลูกไฟ', meteor: 'อุกกาบาต', coldsnap: 'ลมเย็นเฉียบ', iceblast: 'ระเบิดน้ำแข็ง', steal: 'ขโมย',
    spellstrike: 'เวทพิฆาต', arrowrain: 'ฝนธนู', snipe: 'ซุ่มยิง', javelin: 'หอกสายฟ้า', barrier: 'เกราะป้องกัน',
    freezecharm: 'เครื่องรางเยือกแข็ง', ensnare: 'พันธนาการ', mirror: 'กระจกเวท', protection: 'การคุ้มครอง',
    voidshield: 'โล่แห่งความว่างเปล่า', heal: 'ฟื้นฟู', blessing: 'พรแห่งชีวิต', chrono: 'ย้อนกาลเวลา',
    reckless: 'จั่วบ้าบิ่น', camouflage: 'พรางตัว', secondwind: 'สายลมครั้งที่สอง', shout: 'ตะโกน',
    moonfall: 'จันทร์ถล่ม', meteorveil: 'ม่านอุกกาบาต', naturesgift: 'ของขวัญจากธรรมชาติ', revelation: 'การเปิดเผย',
    null: 'อีเวนต์ว่างเปล่า', coldwave: 'คลื่นความหนาว',
  };
  assert.deepEqual(Object.keys(THAI_NAMES).sort(), Object.keys(CARD_TEXT).sort());
  for (const [key, name] of Object.entries(THAI_NAMES)) assert.equal(CARD_TEXT[key][0], name, key);
});

test('the Freeze charm story is one quoted line of speech in both languages', () => {
  for (const s of [CARD_TEXT.freezecharm[3], CARD_TEXT.freezecharm[4]]) {
    assert.match(s, /^“[^“”\n]+”$/);
  }
});

test('English texts use typographic apostrophes only', () => {
  for (const [key, row] of Object.entries(CARD_TEXT)) {
    for (const s of row) assert.ok(!s.includes("'"), `${key}: ${s}`);
  }
});

test('keys without a row give nothing, inherited names included', () => {
  for (const k of ['back', 'logo', 'toString', 'constructor', '__proto__', 'hasOwnProperty']) {
    assert.equal(CARD_TEXT[k], undefined, k);
  }
});
