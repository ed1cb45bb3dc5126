import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { mp4Info } from './headers.js';

const AUDIO = new URL('../../public/audio/', import.meta.url).pathname;

// file -> [length in the container (s), sample rate, channels]
const SOUNDS = {
  'tap-2.m4a': [30.21, 44100, 2],
  'your_turn_sfx.m4a': [0.70, 48000, 2],
  'your_turn_secret_sfx.m4a': [2.30, 48000, 2],
  'button_sfx.m4a': [0.36, 48000, 2],
  'emote1_sfx.m4a': [0.65, 48000, 2],
  'emote2_sfx.m4a': [0.54, 48000, 2],
  'emote3_sfx.m4a': [0.61, 48000, 2],
  'draw1_sfx.m4a': [0.64, 48000, 1],
  'draw2_sfx.m4a': [1.10, 48000, 1],
  'draw4_sfx.m4a': [1.08, 48000, 1],
  'draw5_sfx.m4a': [1.10, 48000, 1],
  'draw7_sfx.m4a': [1.07, 48000, 1],
  'draw8_sfx.m4a': [0.70, 48000, 2],
};
const AAC_FRAME = 1024;

// Reads the loop data the way the page does: as Latin-1 text, the first
// iTunSMPB and the first mdhd, the rate from the media header's version.
function pageLoopData(buf) {
  const text = buf.toString('latin1');
  const tag = text.indexOf('iTunSMPB'), mdhd = text.indexOf('mdhd');
  const run = text.slice(tag + 8, tag + 160).match(/ [0-9A-F]{8} ([0-9A-F]{8}) ([0-9A-F]{8}) ([0-9A-Fa-f]{16})/);
  if (tag < 0 || mdhd < 0 || !run) return null;
  const rate = buf.readUInt32BE(mdhd + 8 + (buf[mdhd + 4] === 1 ? 16 : 8));
  return { delay: parseInt(run[1], 16), padding: parseInt(run[2], 16), length: parseInt(run[3], 16), rate };
}

test('the audio folder holds exactly the 13 sounds', () => {
  assert.deepEqual(readdirSync(AUDIO).sort(), Object.keys(SOUNDS).sort());
});

test('every sound is AAC-LC in MP4 at its rate, channels and length', () => {
  for (const [name, [seconds, rate, channels]] of Object.entries(SOUNDS)) {
    const buf = readFileSync(join(AUDIO, name));
    const info = mp4Info(buf);
    assert.equal(info.handler, 'soun', name);
    assert.equal(info.codec, 'mp4a', name);
    assert.equal(info.objectType, 0x40, `${name} is MPEG-4 audio`);
    assert.equal(info.audioObjectType, 2, `${name} is AAC-LC`);
    assert.equal(info.sampleRate, rate, `${name} rate`);
    assert.equal(info.timescale, rate, `${name} timescale`);
    assert.equal(info.channels, channels, `${name} channels`);
    assert.ok(Math.abs(info.duration - seconds * rate) <= AAC_FRAME, `${name}: ${info.duration / rate} s, want ${seconds} s`);
    for (const off of info.chunkOffsets) assert.ok(off >= info.mdat.body && off < info.mdat.end, `${name}: chunk offset outside the media data`);
    if (name !== 'tap-2.m4a') assert.ok(buf.length < 60 * 1024, `${name} is ${buf.length} bytes`);
  }
});

test('the music carries its gapless tag, consistent with the encoded frames', () => {
  const buf = readFileSync(join(AUDIO, 'tap-2.m4a'));
  const info = mp4Info(buf);
  assert.match(info.smpb, /^ 00000000 [0-9A-F]{8} [0-9A-F]{8} [0-9A-F]{16}( 00000000){8}$/);
  const loop = pageLoopData(buf);
  assert.ok(loop, 'the page finds the tag and the media header');
  assert.equal(loop.rate, 44100);
  assert.ok(loop.delay >= AAC_FRAME, 'the delay covers at least the encoder priming');
  assert.ok(loop.padding >= 0 && loop.padding < 2 * AAC_FRAME);
  assert.equal(loop.delay + loop.length + loop.padding, info.frames * AAC_FRAME, 'delay + music + padding fill the frames');
  assert.ok(Math.abs(loop.length / loop.rate - 30.15) < 0.05, `music of ${loop.length / loop.rate} s`);
  // the movie box comes first, so the first "mdhd" and "iTunSMPB" bytes are the boxes themselves
  assert.deepEqual(info.order.slice(0, 2), ['ftyp', 'moov']);
  assert.ok(buf.indexOf('iTunSMPB') < info.mdat.body);
});
