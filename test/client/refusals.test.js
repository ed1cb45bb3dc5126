// The engine's refusals as a player reads them: every reason the table maps
// is one the engine really gives, and no reason of the engine reaches a
// player as its own words.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { act } from '../../public/game/engine.js';
import { S } from '../../public/client/core.js';
import { STR } from '../../public/i18n.js';
import { refusalText, REFUSAL_WHY, REFUSAL_TEXT } from '../../public/client/refusals.js';
import { plainText } from '../../public/client/thai.js';
import { table, inHand } from '../engine/helper.js';

const ENGINE = readFileSync(new URL('../../public/game/engine.js', import.meta.url), 'utf8');
/** Every reason the engine's source returns, in source order. */
const REASONS = [...new Set([...ENGINE.matchAll(/return '([^']+)';/g)].map((m) => m[1]).filter((r) => /^[a-z]/.test(r)))];

test('each mapped reason is one the engine gives, and maps to a text of both languages', () => {
  assert.ok(REASONS.length > 20, `reasons found: ${REASONS.length}`);
  for (const [reason, id] of Object.entries(REFUSAL_WHY)) {
    assert.ok(REASONS.includes(reason), `the engine gives "${reason}"`);
    for (const lang of ['en', 'th']) assert.equal(typeof STR[lang].why[id], 'string', `${lang} why.${id}`);
  }
  for (const [reason, key] of Object.entries(REFUSAL_TEXT)) {
    assert.ok(REASONS.includes(reason), `the engine gives "${reason}"`);
    for (const lang of ['en', 'th']) assert.equal(typeof STR[lang][key], 'string', `${lang} ${key}`);
  }
});

test('no engine reason is shown as it is, in either language; a server sentence is', () => {
  for (const lang of ['en', 'th']) {
    S.lang = lang;
    for (const reason of REASONS) {
      const text = refusalText(reason);
      assert.notEqual(text, reason, `${lang}: "${reason}"`);
      assert.ok(text.length > 0, `${lang}: "${reason}"`);
    }
    // drawn Thai carries the line-break pass's invisible marks
    assert.equal(plainText(refusalText('')), STR[lang].why.other);
    assert.equal(plainText(refusalText(null)), STR[lang].why.other);
  }
  S.lang = 'en';
  assert.equal(refusalText('The game has started.'), 'The game has started.');
  assert.equal(refusalText('constructor'), STR.en.why.other);
});

test('refusals of real moves read as the interface says them', () => {
  S.lang = 'en';
  const s = table({ n: 2, round: 1, hands: { 0: ['fireball'] } });
  const cases = [
    [() => act(s, 1, { type: 'draw' }), 'Not your turn'],
    [() => act(s, 0, { type: 'play', id: inHand(s, 0, 'fireball'), to: 1 }), 'First round: draw only'],
    [() => act(s, 0, { type: 'respond', use: true }), 'You can’t do that right now'],
  ];
  for (const [move, want] of cases) {
    const reason = move();
    assert.equal(typeof reason, 'string');
    assert.equal(refusalText(reason), want, reason);
  }
});
