import test from 'node:test';
import assert from 'node:assert/strict';
import { LEGAL, CONTACT, SUPPORT, UPDATED } from '../../public/legal.js';
import { STR } from '../../public/i18n.js';

const PRIVACY = [
  ['What we keep', 3], ['What we use it for', 2], ['What other players see', 1], ['Who else handles it', 2],
  ['Deleting your account', 1], ['Children', 1], ['Questions and changes', 1],
];
const TERMS = [
  ['The game', 1], ['Crystals and items', 2], ['Playing fair', 2], ['Your account', 1],
  ['Coupons', 1], ['No guarantees', 1], ['Art and content', 1], ['Law and changes', 1],
];

const count = (s, sub) => s.split(sub).length - 1;

test('English titles, leads, headings and paragraph counts', () => {
  const { privacy, terms } = LEGAL.en;
  assert.equal(privacy.title, 'Privacy policy');
  assert.equal(privacy.lead, 'Tarn Wick is a free online card game. This page says what we keep about you, why, and how to have it removed.');
  assert.equal(terms.title, 'Terms of service');
  assert.equal(terms.lead, 'By playing Tarn Wick you agree to these terms. They are short, so please read them.');
  assert.deepEqual(privacy.sections.map(([h, ps]) => [h, ps.length]), PRIVACY);
  assert.deepEqual(terms.sections.map(([h, ps]) => [h, ps.length]), TERMS);
  assert.equal(LEGAL.en.contactFallback, 'through the game\'s Discord server');
  assert.equal(LEGAL.en.updated(UPDATED.en), 'Last updated 16 November 2026');
});

test('Thai has the same documents in the same shape, in Thai', () => {
  for (const doc of ['privacy', 'terms']) {
    const en = LEGAL.en[doc];
    const th = LEGAL.th[doc];
    assert.deepEqual(th.sections.map(([, ps]) => ps.length), en.sections.map(([, ps]) => ps.length), doc);
    for (const s of [th.title, th.lead, ...th.sections.flatMap(([h, ps]) => [h, ...ps])]) {
      assert.match(s, /[\u0E00-\u0E7F]/, s);
    }
    assert.notEqual(th.title, en.title);
  }
  assert.match(LEGAL.th.contactFallback, /Discord/);
  assert.equal(LEGAL.th.updated(UPDATED.th), 'อัปเดตล่าสุด 16 พฤศจิกายน 2569');
});

test('each document holds {contact} in exactly one paragraph, once', () => {
  for (const lang of ['en', 'th']) {
    for (const doc of ['privacy', 'terms']) {
      const { lead, sections } = LEGAL[lang][doc];
      const paras = sections.flatMap(([, ps]) => ps);
      assert.equal(count(lead, '{contact}'), 0);
      assert.deepEqual(paras.map((p) => count(p, '{contact}')).filter((n) => n > 0), [1], `${lang} ${doc}`);
      for (const [h] of sections) assert.equal(count(h, '{'), 0);
    }
    // The privacy policy's questions paragraph is the one that carries it.
    const last = LEGAL[lang].privacy.sections.at(-1)[1].at(-1);
    assert.ok(last.includes('{contact}'), lang);
  }
});

test('texts are plain words: no markup, no stray placeholders', () => {
  for (const lang of ['en', 'th']) {
    for (const doc of ['privacy', 'terms']) {
      const { title, lead, sections } = LEGAL[lang][doc];
      for (const s of [title, lead, ...sections.flatMap(([h, ps]) => [h, ...ps])]) {
        assert.ok(typeof s === 'string' && s.trim() === s && s !== '', s);
        assert.doesNotMatch(s.replace('{contact}', ''), /[<>{}]/, s);
      }
    }
  }
});

test('dates per language, and the links are empty or web addresses', () => {
  assert.deepEqual(UPDATED, { en: '16 November 2026', th: '16 พฤศจิกายน 2569' });
  for (const link of [CONTACT, SUPPORT]) {
    assert.equal(typeof link, 'string');
    if (link !== '') assert.match(link, /^https:\/\//);
  }
});

test('the documents use the interface’s own words', () => {
  for (const lang of ['en', 'th']) {
    // Page titles and the Settings links come from the text table.
    assert.equal(LEGAL[lang].privacy.title, STR[lang].privacy, lang);
    assert.equal(LEGAL[lang].terms.title, STR[lang].terms, lang);
  }
  const [, [seen]] = LEGAL.th.privacy.sections[2];
  assert.ok(seen.includes(STR.th.showcase), seen);
  const [, [, chat]] = LEGAL.th.terms.sections[2];
  assert.ok(chat.includes(STR.th.chat), chat);
});
