// The screenshot tool's command line: an unknown screen, language or size is
// refused at once with a clear message and exit code 2, before any browser starts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from '../../tools/screenshots.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

test('what the command line refuses, and what it takes', () => {
  const refused = [
    [['--only', 'bogus'], /^--only: no screen named bogus \(known: title-guest, .*table.*\)$/],
    [['--only', 'title,bogus,lobby'], /^--only: no screen named bogus /],
    [['--only', ','], /^--only needs a list/],
    [['--lang', 'fr'], /^--lang: no language named fr \(known: en, th\)$/],
    [['--lang', 'en,TH'], /^--lang: no language named TH /],
    [['--sizes', '12x'], /^--sizes: "12x" is not WIDTHxHEIGHT/],
    [['--sizes', '1280x800,390'], /^--sizes: "390" is not/],
    [['--sizes', '0x0'], /^--sizes: "0x0" is not/],
    [['--sizes', '99x800'], /^--sizes: "99x800" is not/],
    [['--sizes', '1280x800x2'], /^--sizes: "1280x800x2" is not/],
    [['--only'], /^--only needs a value$/],
    [['--lang', '--only', 'title'], /^--lang needs a value$/],
    [['--bogus'], /^unknown argument --bogus$/],
    [['--out', REPO], /^write the pictures outside the repository/],
    [['--out', path.join(REPO, 'docs')], /^write the pictures outside the repository/],
  ];
  for (const [argv, message] of refused) {
    const r = parseArgs(argv);
    assert.ok('error' in r, argv.join(' '));
    assert.match(r.error, message, argv.join(' '));
  }
  const taken = parseArgs(['--only', 'title,table', '--sizes', '1280x800,390x844', '--lang', 'th', '--out', '/tmp/x', '--strict']);
  assert.deepEqual(taken, {
    out: '/tmp/x',
    only: new Set(['title', 'table']),
    sizes: [{ width: 1280, height: 800 }, { width: 390, height: 844 }],
    langs: ['th'],
    strict: true,
  });
});

test('a refused command line exits 2 with its message, and pictures nothing', async () => {
  const r = await new Promise((resolve) => {
    const child = spawn(process.execPath, ['tools/screenshots.js', '--only', 'title', '--lang', 'fr'], { cwd: REPO, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (b) => (out += b));
    child.stderr.on('data', (b) => (err += b));
    child.on('close', (code) => resolve({ code, out, err }));
  });
  assert.equal(r.code, 2);
  assert.match(r.err, /^screenshots: --lang: no language named fr \(known: en, th\)\nusage: /);
  assert.equal(r.out, '');
});
