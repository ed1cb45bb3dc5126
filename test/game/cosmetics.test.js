import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  COSMETICS, COSMETIC_TYPES, EQUIP_SLOTS, FREE_AVATARS, FREE_EMOTES, FREE_PHRASES,
  CHAT_EMOTES, CHAT_PHRASES, SHOWCASE_SIZE, NAME_PRICE,
  forSale, questRewards, cosmeticArt, emoteArt, canEquip, defaultPhrases, cleanPhrases, cleanEmotes,
} from '../../public/game/cosmetics.js';

const PHRASES = Object.keys(COSMETICS).filter(id => COSMETICS[id].type === 'phrase');

test('catalogue: 33 items, every one named in both languages, prices in their ranges', () => {
  const ids = Object.keys(COSMETICS);
  assert.equal(ids.length, 33);
  assert.equal(ids[0], 'emote.dinosaur');
  assert.equal(ids[32], 'back.ocean');
  const ranges = { phrase: [15, 15], emote: [50, 80], avatar: [100, 150], back: [400, 600] };
  for (const id of ids) {
    const it = COSMETICS[id];
    assert.equal(id.split('.')[0], it.type);
    assert.ok(it.name.en && it.name.th, id);
    if (it.quest) { assert.equal(it.price, undefined); continue; }
    assert.ok(it.price >= ranges[it.type][0] && it.price <= ranges[it.type][1], id);
  }
  assert.deepEqual(COSMETICS['emote.crystal'].quest, { stat: 'earned', at: 1000, ach: 'fortune' });
});

test('constants and free sets', () => {
  assert.deepEqual(COSMETIC_TYPES, ['avatar', 'emote', 'phrase', 'back']);
  assert.deepEqual(EQUIP_SLOTS, ['avatar', 'back']);
  assert.equal(FREE_AVATARS.length, 24);
  assert.equal(FREE_AVATARS[0], 'face.1');
  assert.equal(FREE_AVATARS[23], 'face.24');
  assert.equal(FREE_EMOTES.length, 8);
  assert.deepEqual(FREE_PHRASES, ['q0', 'q1', 'q2', 'q3', 'q4', 'q5', 'q6', 'q7']);
  assert.deepEqual([CHAT_EMOTES, CHAT_PHRASES, SHOWCASE_SIZE, NAME_PRICE], [8, 12, 6, 20]);
});

test('forSale and questRewards', () => {
  assert.equal(forSale('emote.crystal'), false);
  assert.equal(forSale('back.red'), true);
  for (const bad of ['constructor', '__proto__', 'nope', 7, null, undefined]) assert.equal(forSale(bad), false);
  assert.deepEqual(questRewards({ earned: 1000 }), ['emote.crystal']);
  assert.deepEqual(questRewards({ earned: 999 }), []);
  assert.deepEqual(questRewards(null), []);
  assert.deepEqual(questRewards(JSON.parse('{"__proto__": {"earned": 5000}}')), []);
});

test('art paths', () => {
  assert.equal(cosmeticArt('back.red'), '/cosmetics/back.red.webp');
  assert.equal(emoteArt('love'), '/emotes/love.webp');
  assert.equal(emoteArt('emote.sigma'), '/cosmetics/emote.sigma.webp');
});

test('canEquip', () => {
  const cases = [
    ['avatar', 'face.7', [], true],
    ['back', 'back.red', [], false],
    ['back', 'back.red', ['back.red'], true],
    ['avatar', 'back.red', ['back.red'], false],
    ['avatar', 'avatar.timekeeper', ['avatar.timekeeper'], true],
    ['back', 'face.7', [], false],
    ['back', 'constructor', ['constructor'], false],
    ['back', 'back.red', 'back.red', false],
    ['back', 'back.red', null, false],
  ];
  for (const [slot, id, owned, want] of cases) assert.equal(canEquip(slot, id, owned), want, `${slot} ${id}`);
});

test('cleanEmotes drops repeats, unknown and inherited names, and stops at the cap', () => {
  assert.deepEqual(cleanEmotes(['love', 'love', 'angry', 'emote.notreal', 'constructor', 7], []), ['love', 'angry']);
  assert.deepEqual(cleanEmotes('love', []), []);
  assert.deepEqual(cleanEmotes([...FREE_EMOTES, 'love'], []), FREE_EMOTES);
  assert.deepEqual(cleanEmotes(['emote.sigma', 'emote.emo', 'sus'], ['emote.sigma']), ['emote.sigma', 'sus']);
  assert.deepEqual(cleanEmotes(['phrase.boo', 'back.red'], ['phrase.boo', 'back.red']), []);
  assert.equal(cleanEmotes([...FREE_EMOTES, 'emote.sigma'], ['emote.sigma']).length, CHAT_EMOTES);
});

test('cleanPhrases and defaultPhrases', () => {
  assert.deepEqual(cleanPhrases(undefined, ['phrase.boo']), [...FREE_PHRASES, 'phrase.boo']);
  assert.deepEqual(defaultPhrases(PHRASES), [...FREE_PHRASES, ...PHRASES.slice(0, 4)]);
  assert.deepEqual(defaultPhrases(['phrase.boo', 'phrase.boo', 'emote.sigma', 'toString']), [...FREE_PHRASES, 'phrase.boo']);
  assert.deepEqual(defaultPhrases('junk'), FREE_PHRASES);
  assert.deepEqual(cleanPhrases(['q3', 'phrase.meow', 'q3', 'phrase.boo', 'hasOwnProperty'], ['phrase.boo']), ['q3', 'phrase.boo']);
  assert.equal(cleanPhrases([...FREE_PHRASES, ...PHRASES], PHRASES).length, CHAT_PHRASES);
});

test('hostile input: huge arrays, odd values and JSON-made prototypes never throw and stay linear', () => {
  const huge = new Array(2_000_000).fill('love');
  const owned = new Array(2_000_000).fill('emote.sigma');
  assert.deepEqual(cleanEmotes(huge, owned), ['love']);
  assert.deepEqual(cleanPhrases(new Array(2_000_000).fill('q1'), owned), ['q1']);
  const mixed = [null, undefined, {}, [], 1.5, NaN, Symbol('x'), 'q0', { toString: () => 'q1' }, '__proto__'];
  assert.deepEqual(cleanPhrases(mixed, mixed), ['q0']);
  assert.deepEqual(cleanEmotes(mixed, mixed), []);
  const parsed = JSON.parse('{"list": ["__proto__", "constructor", "love"], "owned": ["__proto__"]}');
  assert.deepEqual(cleanEmotes(parsed.list, parsed.owned), ['love']);
  assert.equal(canEquip('back', '__proto__', parsed.owned), false);
  assert.deepEqual(defaultPhrases(mixed), FREE_PHRASES);
});

test('questRewards never throws on odd statistics', () => {
  assert.deepEqual(questRewards(JSON.parse('{"earned": {"toString": 5, "valueOf": 1}}')), []);
  assert.deepEqual(questRewards({ earned: '5000' }), []);
  assert.deepEqual(questRewards([]), []);
});

test('catalogue order and prices follow the shop listing', () => {
  const rows = Object.entries(COSMETICS).map(([id, it]) => `${id} ${it.price ?? '-'}`);
  assert.deepEqual(rows, [
    'emote.dinosaur 80', 'emote.emo 70', 'emote.proud 60', 'emote.smile_teeth 50', 'emote.biting_finger 60',
    'emote.monkey_thinking 70', 'emote.sigma 80', 'emote.crystal -', 'avatar.little_monster 120', 'avatar.timekeeper 120',
    'phrase.well_played 15', 'phrase.lucky 15', 'phrase.watch_this 15', 'phrase.not_again 15', 'phrase.too_easy 15',
    'phrase.good_luck 15', 'phrase.shields_up 15', 'phrase.remember 15', 'phrase.fabulous 15', 'phrase.67 15',
    'phrase.roses 15', 'phrase.whos_next 15', 'phrase.boo 15', 'phrase.meow 15',
    'back.brown 450', 'back.green 450', 'back.grey 450', 'back.pink 450', 'back.purple 450', 'back.red 450',
    'back.teal 450', 'back.grass_field 600', 'back.ocean 600',
  ]);
  // Names with typographic marks, as the chat bubble shows them.
  const names = [
    ['phrase.not_again', 'Not again…', 'อีกแล้วเหรอ…'],
    ['phrase.remember', 'I’ll remember that', 'จำไว้เลย'],
    ['phrase.whos_next', '..guess who’s out next? You?', '…ทายสิใครจะเป็นรายต่อไป? เธอไง?'],
    ['emote.smile_teeth', 'Big grin', 'ยิ้มเห็นฟัน'],
    ['avatar.timekeeper', 'Time Keeper', 'ผู้รักษาเวลา'],
  ];
  for (const [id, en, th] of names) assert.deepEqual(COSMETICS[id].name, { en, th }, id);
  assert.equal(Object.hasOwn(COSMETICS['emote.crystal'], 'price'), false);
});
