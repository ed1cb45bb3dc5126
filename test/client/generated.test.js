// The generated files are up to date with what they are made from, and the
// title's sheet is judged stale when the whole sheet it was taken from moved on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { stale, titleSheetAgainst } from '../../tools/generated.js';
import { HEAD, WAIT_RULE } from '../../tools/title-css.js';

test('every generated file is up to date (else: make generated)', async () => {
  assert.deepEqual(await stale(), []);
});

test("the title's sheet: its rules must be the whole sheet's, as written, in order, with every at-rule", () => {
  const whole = [
    '@font-face { font-family: X; src: url(x.woff2); }',
    '.title { color: red; }',
    '.table { color: blue; }',
    '@media (max-width: 600px) {\n.title { color: pink; }\n.table { color: green; }\n}',
    '.title-logo { width: 10px; }',
  ].join('\n');
  const small = (...parts) => HEAD + parts.join('') + WAIT_RULE + '\n';
  const made = small('@font-face { font-family: X; src: url(x.woff2); }\n', '.title { color: red; }\n', '@media (max-width: 600px) {\n.title { color: pink; }\n}\n', '.title-logo { width: 10px; }\n');
  const cases = [
    { name: 'as made', whole, small: made, want: null },
    { name: 'a carried rule changed in the whole sheet', whole: whole.replace('width: 10px', 'width: 12px'), small: made, want: /rule "\.title-logo" is no longer style\.css's as written/ },
    { name: 'a carried rule moved in the whole sheet', whole: whole.replace('.title { color: red; }\n', '').replace('.title-logo { width: 10px; }', '.title-logo { width: 10px; }\n.title { color: red; }'), small: made, want: /not style\.css's in its order/ },
    { name: 'an at-rule added to the whole sheet', whole: '@keyframes spin { to { rotate: 1turn; } }\n' + whole, small: made, want: /with its at-rules/ },
    { name: 'a rule of a media block changed', whole: whole.replace('color: pink', 'color: plum'), small: made, want: /"\.title" is no longer/ },
    { name: 'a rule the title does not carry changed', whole: whole.replace('color: blue', 'color: navy'), small: made, want: null },
    { name: 'edited by hand', whole, small: made.replace('color: red', 'color: orange'), want: /no longer style\.css's as written/ },
  ];
  for (const c of cases) {
    const got = titleSheetAgainst(c.whole, c.small);
    if (c.want == null) assert.equal(got, null, c.name);
    else assert.match(got ?? '', c.want, c.name);
  }
});
