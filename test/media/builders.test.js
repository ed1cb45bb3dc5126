// Each media builder of `make media` run once into a temporary folder: it
// runs to its end, writes what the web root holds, removes what it no longer
// makes, and leaves the repository alone. A few sounds and pictures stand for the rest (the whole set takes
// minutes); the builders refuse a name they do not make.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { buildFonts } from '../../tools/media/fonts.js';
import { buildSounds, MUSIC } from '../../tools/media/sounds.js';
import { buildPictures } from '../../tools/media/pictures.js';
import { webpInfo, pngInfo, jpegInfo, icoInfo, mp4Info } from './headers.js';

const REPO = new URL('../../', import.meta.url).pathname;
const OUT = mkdtempSync(join(tmpdir(), 'tw-builders-'));
after(() => rmSync(OUT, { recursive: true, force: true }));

/** Every file below `dir` (relative to it), or none when it does not exist. */
function files(dir) {
  let names;
  try {
    names = readdirSync(dir);
  } catch {
    return [];
  }
  return names.flatMap((f) => (statSync(join(dir, f)).isDirectory() ? files(join(dir, f)).map((g) => join(f, g)) : [f])).sort();
}

// What a builder may never touch in the repository: the time each file there
// was last written, read before and after the runs.
const GUARDED = ['public', 'desktop/shell/icons', 'tools/media/licenses'];
const stamps = () => Object.fromEntries(GUARDED.flatMap((d) => files(join(REPO, d)).map((f) => [join(d, f), statSync(join(REPO, d, f)).mtimeMs])));
const before = stamps();

// A file left by an older build in each folder a builder owns: the build removes it.
const STALE = ['public/fonts/old-latin-400-normal.woff2', 'public/audio/old_sfx.m4a', 'public/cards/old.webp', 'public/ui/icons/old.webp'];
for (const f of STALE) {
  mkdirSync(dirname(join(OUT, f)), { recursive: true });
  writeFileSync(join(OUT, f), 'stale');
}
const gone = (f) => !existsSync(join(OUT, f));

test('fonts: every face and fonts.css as the web root has them, and the licences', () => {
  assert.equal(buildFonts({ root: OUT }), 16);
  assert.ok(gone(STALE[0]), 'a stale font is removed');
  const made = files(join(OUT, 'public/fonts'));
  assert.deepEqual(made, files(join(REPO, 'public/fonts')));
  for (const f of [...made.map((m) => `public/fonts/${m}`), 'public/fonts.css']) {
    assert.ok(readFileSync(join(OUT, f)).equals(readFileSync(join(REPO, f))), `${f} differs from the committed file`);
  }
  assert.deepEqual(files(join(OUT, 'tools/media/licenses')), files(join(REPO, 'tools/media/licenses')));
});

test('sounds: a sample and the looped music, coded as the committed files are', () => {
  const r = buildSounds({ root: OUT, only: ['button_sfx', MUSIC] });
  assert.equal(r.files, 2);
  assert.ok(gone(STALE[1]), 'a stale sound is removed');
  const made = files(join(OUT, 'public/audio'));
  assert.deepEqual(made, ['button_sfx.m4a', `${MUSIC}.m4a`]);
  for (const f of made) {
    const got = mp4Info(readFileSync(join(OUT, 'public/audio', f)));
    const want = mp4Info(readFileSync(join(REPO, 'public/audio', f)));
    const fields = ({ codec, timescale, duration, entryChannels, entryRate, frames, smpb }) => ({ codec, timescale, duration, entryChannels, entryRate, frames, smpb });
    assert.deepEqual(fields(got), fields(want), f);
  }
  assert.ok(mp4Info(readFileSync(join(OUT, 'public/audio', `${MUSIC}.m4a`))).smpb, 'the music carries its gapless tag');
});

test('pictures: one of each kind, the page icons, the share picture and the desktop icons', async () => {
  const only = ['cards/fireball.webp', 'ui/arrow.webp', 'ui/tear_step1.webp'];
  assert.equal(await buildPictures({ root: OUT, only }), only.length);
  assert.ok(gone(STALE[2]) && gone(STALE[3]), 'stale pictures are removed');
  const shape = (buf) => (({ width, height, lossless, alpha }) => ({ width, height, lossless, alpha }))(webpInfo(buf));
  for (const rel of only) {
    assert.deepEqual(shape(readFileSync(join(OUT, 'public', rel))), shape(readFileSync(join(REPO, 'public', rel))), rel);
  }
  assert.deepEqual(files(join(OUT, 'public/icons')), files(join(REPO, 'public/icons')));
  for (const f of files(join(OUT, 'public/icons'))) {
    const size = ({ width, height }) => ({ width, height });
    assert.deepEqual(size(pngInfo(readFileSync(join(OUT, 'public/icons', f)))), size(pngInfo(readFileSync(join(REPO, 'public/icons', f)))), f);
  }
  const og = jpegInfo(readFileSync(join(OUT, 'public/og.jpg')));
  assert.deepEqual([og.width, og.height], [1200, 630]);
  assert.deepEqual(files(join(OUT, 'desktop/shell/icons')), files(join(REPO, 'desktop/shell/icons')));
  const ico = icoInfo(readFileSync(join(OUT, 'desktop/shell/icons/icon.ico')));
  assert.deepEqual(ico.map((e) => e.imageWidth), [16, 24, 32, 48, 64, 256]);
});

test('a name the builders do not make is refused before anything is written', async () => {
  const empty = mkdtempSync(join(tmpdir(), 'tw-builders-none-'));
  try {
    assert.throws(() => buildSounds({ root: empty, only: ['bogus'] }), /sounds: no sound named bogus/);
    await assert.rejects(buildPictures({ root: empty, only: ['cards/bogus.webp'] }), /pictures: no picture named cards\/bogus\.webp/);
    assert.deepEqual(files(empty), []);
  } finally {
    rmSync(empty, { recursive: true, force: true });
  }
});

test('no builder wrote into the repository', () => {
  const now = stamps();
  const changed = Object.keys({ ...before, ...now }).filter((f) => before[f] !== now[f]);
  assert.deepEqual(changed, [], 'a builder wrote into the repository');
});
