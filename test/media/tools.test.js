import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { addGaplessTag, smpbText, frameCount } from '../../tools/media/mp4tag.js';
import { measureDelay } from '../../tools/media/sounds.js';
import { icoFile } from '../../tools/media/ico.js';
import { mp4Info, icoInfo } from './headers.js';

const SAMPLE = new URL('../../public/audio/button_sfx.m4a', import.meta.url).pathname;

test('smpbText writes the iTunes layout in upper-case hexadecimal', () => {
  assert.equal(smpbText(2112, 545, 1329567),
    ' 00000000 00000840 00000221 000000000014499F 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000');
});

test('addGaplessTag puts the movie box first and keeps every chunk pointing at its bytes', () => {
  const src = readFileSync(SAMPLE);
  const before = mp4Info(src);
  const out = addGaplessTag(src, { delay: 1024, padding: 100, length: 5000 });
  const after = mp4Info(out);
  assert.deepEqual(after.order.slice(0, 2), ['ftyp', 'moov']);
  assert.equal(after.smpb, smpbText(1024, 100, 5000));
  assert.equal(frameCount(out), before.frames);
  assert.equal(after.chunkOffsets.length, before.chunkOffsets.length);
  before.chunkOffsets.forEach((off, i) => {
    assert.deepEqual(out.subarray(after.chunkOffsets[i], after.chunkOffsets[i] + 16), src.subarray(off, off + 16), `chunk ${i}`);
  });
  // tagging twice replaces the tag instead of adding a second one
  const again = addGaplessTag(out, { delay: 2048, padding: 0, length: 7000 });
  assert.equal(mp4Info(again).smpb, smpbText(2048, 0, 7000));
  assert.equal(again.toString('latin1').split('iTunSMPB').length, 2);
});

test('measureDelay finds the lag of a delayed copy', () => {
  let s = 12345;
  const source = Float32Array.from({ length: 60000 }, () => ((s = (s * 1103515245 + 12345) >>> 0) / 2 ** 31) - 1);
  for (const lag of [0, 1024, 2112, 3000]) {
    const decoded = new Float32Array(source.length + lag);
    decoded.set(source.map((v) => v * 0.8), lag);
    assert.equal(measureDelay(source, decoded), lag);
  }
});

test('icoFile writes bitmaps with masks and a PNG for 256', () => {
  const rgba = (n) => Buffer.alloc(n * n * 4, 0xff);
  const png = readFileSync(new URL('../../desktop/shell/icons/128x128@2x.png', import.meta.url));
  const entries = icoInfo(icoFile([{ size: 16, rgba: rgba(16) }, { size: 32, rgba: rgba(32) }, { size: 256, png }]));
  assert.deepEqual(entries.map((e) => [e.width, e.png, e.imageWidth, e.imageBits, e.inBounds]),
    [[16, false, 16, 32, true], [32, false, 32, 32, true], [256, true, 256, 32, true]]);
});
