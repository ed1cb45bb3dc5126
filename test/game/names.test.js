// Names as the client and the game server both clean them: what is removed,
// what a blank name becomes, and where a long name is cut.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { NAME_MAX, cleanName, clip, fitName, nameLength } from '../../public/game/names.js';

const FAMILY = '\u{1F468}\u200D\u{1F469}\u200D\u{1F467}\u200D\u{1F466}'; // 7 code points, one picture
const ENGLAND = '\u{1F3F4}\u{E0067}\u{E0062}\u{E0065}\u{E006E}\u{E0067}\u{E007F}';

test('the marks that turn or break the text, and the characters that draw as nothing, are removed', () => {
  const cases = [
    ['A\u200eB\u200fC', 'ABC'], // direction marks
    ['\u061cNoor\u202e', 'Noor'], // the Arabic letter mark, an override
    ['\u202dnamex1', 'namex1'],
    ['\u2066Iso\u2069', 'Iso'],
    ['Li\u2028ne\u2029s', 'Lines'], // line and paragraph separators
    ['\u0085Pat\u009f', 'Pat'], // C1 controls
    ['Tab\there ', 'Tabhere'],
    ['Ze\u200Bro', 'Zero'], // zero-width space
    ['\uFEFFBom', 'Bom'],
    ['Wo\u2060rd', 'Word'], // word joiner
    ['Soft\u00ADly', 'Softly'],
    ['Ta\u{E0041}\u{E0042}g', 'Tag'], // tag characters outside a flag
    ['\uFFF9An\uFFFAno\uFFFB', 'Anno'], // interlinear annotation
    ['Ha\u3164n', 'Han'], // Hangul filler
    ['\u115F\u1160Ki\uFFA0m', 'Kim'],
    ['Br\u2800aille', 'Braille'], // the blank braille pattern
    ['Mon\u180Egol', 'Mongol'],
    ['\u{1D173}Bar', 'Bar'], // musical format marks
  ];
  for (const [raw, clean] of cases) assert.equal(cleanName(raw), clean, JSON.stringify(raw));
});

test('what emoji and scripts are written with stays', () => {
  for (const name of ['😀 Joy', FAMILY, `${ENGLAND} Eng`, '❤\uFE0F Love', 'ที่นี่', 'می\u200Cخواهم', 'Zoë', 'José', '李小龍', 'Ōtani']) {
    assert.equal(cleanName(name), name, JSON.stringify(name));
  }
});

test('a name with nothing left to see is empty; so is one with a lone surrogate or no text', () => {
  const empty = [
    '', '    ', '\u3164\u3164', '\u2800\u2800', '\u200B', '\u200D\u200D', '\uFE0F', '\u0301\u0301', '\u00A0\u3000',
    '\u{E0041}\u{E0042}', '\u202E', 'Bad\ud800', '\udc00Bad', 42, null, undefined, ['Ann'],
  ];
  for (const v of empty) assert.equal(cleanName(v), '', JSON.stringify(v));
  assert.equal(cleanName(' \u3164Ann\u2800 '), 'Ann', 'trimmed after the removal');
});

test('a cut at NAME_MAX code points never leaves half a character', () => {
  assert.equal(NAME_MAX, 16);
  const cases = [
    // [name, what fits]
    ['Abcdefghijklmnop', 'Abcdefghijklmnop'],
    ['Abcdefghijklmnopq', 'Abcdefghijklmnop'],
    [`Joe ${FAMILY}${FAMILY}`, `Joe ${FAMILY}`], // 4 + 7 fits, the second family does not
    [`Abcdefghijklm${FAMILY}`, 'Abcdefghijklm'], // 13 + 7: the family goes whole
    [`Abcdefghijklmno${ENGLAND}`, 'Abcdefghijklmno'],
    ['กกกกกกกกกกกกกกกที่', 'กกกกกกกกกกกกกกก'], // a letter keeps both its marks
    ['Abcdefghijklmnoe\u0301', 'Abcdefghijklmno'],
  ];
  for (const [raw, fits] of cases) {
    assert.equal(clip(raw), fits, JSON.stringify(raw));
    assert.ok(nameLength(clip(raw)) <= NAME_MAX);
  }
  assert.equal(clip('abcdef', 3), 'abc');
});

test('a name from outside: cleaned, cut, and trimmed after the cut', () => {
  const cases = [
    ['\u202EAdmin\u200B', 'Admin'],
    ['Abcdefghijklmno pq', 'Abcdefghijklmno'], // the cut leaves a blank at the end
    [`\u200B${FAMILY}${FAMILY}${FAMILY}`, `${FAMILY}${FAMILY}`],
    ['\u3164\u3164', ''],
    [`e${'\u0301'.repeat(20)}`, ''], // one character longer than a name: nothing fits
  ];
  for (const [raw, fit] of cases) assert.equal(fitName(raw), fit, JSON.stringify(raw));
});
