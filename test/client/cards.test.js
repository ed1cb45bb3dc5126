// Card-face arithmetic and what a chat message may carry, in node.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fitOf } from '../../public/client/pieces/cards.js';
import { chatItem } from '../../public/game/cosmetics.js';

test('a card name shrinks past 17 characters; Thai marks above and below take no width', () => {
  const rows = [
    ['Fireball', '1.00'],
    ['x'.repeat(17), '1.00'],
    ['x'.repeat(20), '0.85'],
    ['x'.repeat(34), '0.50'],
    // 17 letters with a mark on each: still 17 wide
    ['กิ'.repeat(17), '1.00'],
    // 20 letters, marks not counted
    ['ดั'.repeat(20), '0.85'],
    // a vowel that takes its own width counts
    ['กา'.repeat(10), '0.85'],
    ['', '1.00'],
  ];
  for (const [name, want] of rows) assert.equal(fitOf(name), want, name);
});

test('a chat carries only a free line or emote, or a catalogue item of its own kind', () => {
  const rows = [
    [{ m: 0 }, { m: 0 }],
    [{ m: 7 }, { m: 7 }],
    [{ m: 8 }, null],
    [{ m: 100 }, { m: 100 }],
    [{ m: 107 }, { m: 107 }],
    [{ m: 108 }, null],
    [{ m: -1 }, null],
    [{ m: 1e300 }, null],
    [{ m: '1' }, null],
    [{ m: 1.5 }, null],
    [{ e: '__proto__' }, null],
    [{ e: 'constructor' }, null],
    [{ e: '<img src=x onerror=alert(1)>' }, null],
    [{ p: 'nope' }, null],
    [{ e: 'emote.dinosaur' }, { e: 'emote.dinosaur' }],
    [{ p: 'phrase.lucky' }, { p: 'phrase.lucky' }],
    // an item of another kind
    [{ e: 'phrase.lucky' }, null],
    [{ p: 'back.green' }, null],
    [null, null],
    ['chat', null],
  ];
  for (const [m, want] of rows) assert.deepEqual(chatItem(m), want, JSON.stringify(m));
  // with the sender's items: only what they own
  assert.deepEqual(chatItem({ e: 'emote.dinosaur' }, ['emote.dinosaur']), { e: 'emote.dinosaur' });
  assert.equal(chatItem({ e: 'emote.emo' }, ['emote.dinosaur']), null);
  assert.equal(chatItem({ p: 'phrase.lucky' }, 'not a list'), null);
});
