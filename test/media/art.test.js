// The drawings' words: text-free art carries none, printed faces carry the
// game's own English name, type and rules, and only the logo draws letters.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { CARDS, EVENTS } from '../../public/game/engine.js';
import { CARD_TEXT } from '../../public/cardtext.js';
import { cardArt, printedFace, CARD_KEYS } from '../../tools/media/art/cards.js';
import { webPictures } from '../../tools/media/pictures.js';

const WORDS = /<text\b|<tspan\b|<foreignObject\b|<textPath\b/i;
const CAPTION = { off: 'Offensive', def: 'Defensive', util: 'Utility' };

// the words a printed face shows, tags and the embedded art taken out
const shownText = (html) => html.replace(/<img[^>]*>/g, ' ').replace(/<[^>]+>/g, ' ')
  .replace(/&lt;/g, '<').replace(/&amp;/g, '&').replace(/\s+/g, ' ').trim();

test('the generator draws exactly the cards and events of the game', () => {
  assert.deepEqual([...CARD_KEYS].sort(), [...Object.keys(CARDS), ...Object.keys(EVENTS)].sort());
});

test('text-free card art holds no text at all', () => {
  for (const key of CARD_KEYS) assert.doesNotMatch(cardArt(key), WORDS, key);
});

test('printed faces carry the English name, type captions and rules, small and big', () => {
  const cases = [
    ...Object.entries(CARDS).map(([key, c]) => [key, c.name, c.field && c.type === 'off' ? [CAPTION.off, CAPTION.def] : [CAPTION[c.type]]]),
    ...Object.entries(EVENTS).map(([key, e]) => [key, e.name, ['– Event –']]),
  ];
  for (const [key, name, captions] of cases) {
    for (const w of [320, 700]) {
      const words = shownText(printedFace(key, w));
      assert.ok(words.includes(name), `${key} at ${w}: name "${name}" in "${words}"`);
      assert.ok(words.includes(CARD_TEXT[key][1]), `${key} at ${w}: rules`);
      const shown = Object.values(CAPTION).concat('– Event –').filter((c) => words.includes(c));
      assert.deepEqual(shown.sort(), [...captions].sort(), `${key} at ${w}: type captions`);
    }
  }
});

test('Snipe prints both captions and the Null Event its rules twice', () => {
  assert.match(shownText(printedFace('snipe', 700)), /^Offensive Defensive Snipe /);
  assert.equal(shownText(printedFace('null', 700)).split('Nothing happens').length, 3);
});

test('no web picture but the logo and the printed faces draws letters', () => {
  const printed = new Set(CARD_KEYS.flatMap((k) => [`cards/${k}.webp`, `cards/big/${k}.webp`]));
  const lettered = webPictures().filter(({ rel, draw }) => !printed.has(rel) && WORDS.test(draw())).map((p) => p.rel);
  assert.deepEqual(lettered, ['cards/logo.webp']);
});
