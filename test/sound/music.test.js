// The music's loop points: the gapless tag read from the real file and from
// crafted boxes, and the loop chosen for each way a decoder may trim.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { mp4Info } from '../media/headers.js';
import { gaplessTag, loopPoints, MUSIC_FILE, MUSIC_LEVEL, PRESS_MS, PRESS_ART } from '../../public/client/music.js';

const MUSIC = readFileSync(new URL('../../public/' + MUSIC_FILE, import.meta.url));

// The tag's value as encoders write it: zero, delay, padding, length, then zeros.
const smpb = (delay, padding, length) =>
  ' 00000000 ' + [delay, padding].map((v) => v.toString(16).toUpperCase().padStart(8, '0')).join(' ') +
  ' ' + length.toString(16).toUpperCase().padStart(16, '0') + ' 00000000'.repeat(7);

function box(type, ...body) {
  const inner = Buffer.concat(body.map((b) => (typeof b === 'string' ? Buffer.from(b, 'latin1') : b)));
  const head = Buffer.alloc(8);
  head.writeUInt32BE(8 + inner.length);
  head.write(type, 4, 'latin1');
  return Buffer.concat([head, inner]);
}

// A media header of either version; `decoy` fills the field the other version would read.
function mdhd(version, rate, decoy = 1000) {
  const b = Buffer.alloc(version === 1 ? 32 : 20);
  b[0] = version;
  if (version === 1) {
    b.writeUInt32BE(decoy, 12); // where a version 0 reader would look: inside the modification time
    b.writeUInt32BE(rate, 20);
  } else {
    b.writeUInt32BE(rate, 12);
    b.writeUInt32BE(decoy, 16);
  }
  return box('mdhd', b);
}

function file({ version = 0, rate = 48000, value = smpb(1024, 600, 480000), header = true, tag = true } = {}) {
  const ilst = tag ? box('ilst', box('----', box('mean', '\0\0\0\0com.apple.iTunes'), box('name', '\0\0\0\0iTunSMPB'),
    box('data', '\0\0\0\x01\0\0\0\0' + value))) : Buffer.alloc(0);
  return Buffer.concat([box('ftyp', 'M4A \0\0\0\0'), box('moov', box('trak', box('mdia', header ? mdhd(version, rate) : Buffer.alloc(0))),
    box('udta', box('meta', '\0\0\0\0', ilst))), box('mdat', Buffer.alloc(64, 0x21))]);
}

// The file's own box tree, read by the media inventory's reader, not the page's.
const TAG = mp4Info(MUSIC).smpb.trim().split(' ').map((h) => parseInt(h, 16));
const REAL = { delay: TAG[1], padding: TAG[2], length: TAG[3], rate: mp4Info(MUSIC).timescale };

test('the shipped music: its tag and rate, read from the raw bytes', () => {
  assert.deepEqual(gaplessTag(MUSIC), REAL);
  // the whole coded file is 1,332,224 samples at 44.1 kHz
  assert.equal(REAL.delay + REAL.length + REAL.padding, 1332224);
  assert.equal(REAL.rate, 44100);
  // as an ArrayBuffer too, the form a fetch gives
  const copy = MUSIC.buffer.slice(MUSIC.byteOffset, MUSIC.byteOffset + MUSIC.length);
  assert.deepEqual(gaplessTag(copy), REAL);
});

// Durations a decoder may give, and the loop each must get.
function trims({ delay, padding, length, rate }) {
  const end = delay + length;
  return [
    ['delay and padding kept', (end + padding) / rate, { start: delay / rate, end: end / rate }],
    ['within 0.02 s of that', (end + padding) / rate + 0.019, { start: delay / rate, end: end / rate }],
    // a decoder that trims only the delay gives the music then the padding
    ['delay trimmed, padding kept', (length + padding) / rate, { start: 0, end: length / rate }],
    ['near that', (length + padding) / rate + 0.015, { start: 0, end: length / rate }],
    // one that trimmed both needs no help
    ['both trimmed', length / rate, { start: 0, end: 0 }],
    ['near that', length / rate - 0.015, { start: 0, end: 0 }],
    ['something else', 12, { start: 0, end: 0 }],
  ];
}

function expectLoops(bytes, tag) {
  for (const [name, duration, want] of trims(tag)) {
    const got = loopPoints(bytes, duration);
    assert.ok(Math.abs(got.start - want.start) < 1e-12 && Math.abs(got.end - want.end) < 1e-12, `${name}: ${JSON.stringify(got)}`);
    if (got.end) assert.equal(Math.round((got.end - got.start) * tag.rate), tag.length, `${name}: the loop is the music exactly`);
  }
}

test('the shipped music loops only its music, whichever way the decoder trims', () => {
  expectLoops(MUSIC, REAL);
});

test('a track tagged 2112 / 545 / 1,329,567 loops from sample 2112 to 1,331,679 when kept whole', () => {
  const tag = { delay: 2112, padding: 545, length: 1329567, rate: 44100 };
  const f = file({ rate: 44100, value: smpb(2112, 545, 1329567) });
  assert.deepEqual(gaplessTag(f), tag);
  expectLoops(f, tag);
  const kept = loopPoints(f, 30.2092);
  assert.ok(Math.abs(kept.start - 0.0479) < 1e-4 && Math.abs(kept.end - 30.1968) < 1e-4);
  assert.deepEqual(loopPoints(f, 30.149), { start: 0, end: 0 });
});

test('crafted files: the rate comes from the media header of its version', () => {
  for (const version of [0, 1]) {
    const f = file({ version, rate: 48000 });
    assert.deepEqual(gaplessTag(f), { delay: 1024, padding: 600, length: 480000, rate: 48000 }, `version ${version}`);
    assert.deepEqual(loopPoints(f, (1024 + 480000 + 600) / 48000), { start: 1024 / 48000, end: 481024 / 48000 });
    assert.deepEqual(loopPoints(f, 480600 / 48000), { start: 0, end: 10 });
  }
  // a view into a larger buffer reads from its own start
  const f = file({ version: 1, rate: 22050 });
  const wide = new Uint8Array(f.length + 11);
  wide.set(f, 11);
  assert.equal(gaplessTag(wide.subarray(11)).rate, 22050);
});

test('without a readable tag or header the whole track loops', () => {
  const bad = [
    ['no tag', file({ tag: false })],
    ['no media header', file({ header: false })],
    ['lower-case hex in the delay', file({ value: smpb(0xabc, 600, 480000).replace('00000ABC', '00000abc') })],
    ['too few fields', file({ value: ' 00000000 00000400 00000258' })],
    ['a run too far from the name', file({ value: ' '.repeat(150) + smpb(1024, 600, 480000) })],
    ['a zero rate', file({ rate: 0 })],
    ['header cut short', Buffer.concat([box('ilst', box('data', smpb(1, 2, 3))), Buffer.from('mdhd\0')])],
    ['nothing', Buffer.alloc(0)],
  ];
  for (const [name, f] of bad) {
    assert.equal(gaplessTag(f), null, name);
    assert.deepEqual(loopPoints(f, 10), { start: 0, end: 0 }, name);
  }
  // the 16-digit length may be written in lower case
  assert.equal(gaplessTag(file({ value: smpb(1024, 600, 0xabcdef).replace('ABCDEF', 'abcdef') })).length, 0xabcdef);
});

test('the constants', () => {
  assert.equal(MUSIC_FILE, '/audio/tap-2.m4a');
  assert.ok(Math.abs(MUSIC_LEVEL - 0.1406) < 1e-4);
  assert.equal(PRESS_MS, 220);
  assert.equal(PRESS_ART.split(', ').length, 20);
});
