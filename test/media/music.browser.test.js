// The music loop as it plays: what the file holds around its tagged loop
// points, and the loop that Debian's chromium decodes and the page then uses.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { launchTestBrowser } from '../../tools/chromium.js';
import { pageLoopData } from './headers.js';

const FILE = new URL('../../public/audio/tap-2.m4a', import.meta.url).pathname;
const BYTES = readFileSync(FILE);
const TAG = pageLoopData(BYTES);
const EDGE = 1024;

// The first channel of every coded sample: the tag is hidden from ffmpeg so
// that it keeps the encoder's delay and padding.
function decodeWhole() {
  const blind = Buffer.from(BYTES);
  const at = blind.indexOf('iTunSMPB');
  if (at >= 0) blind.write('xxxxxxxx', at, 'latin1');
  const raw = execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-i', 'pipe:0', '-map_channel', '0.0.0', '-f', 'f32le', '-'],
    { input: blind, maxBuffer: 1 << 28 });
  return new Float32Array(raw.buffer, raw.byteOffset, raw.length / 4);
}

// Normalized correlation of two runs of samples: 1 for the same signal.
function likeness(a, b) {
  let ab = 0, aa = 0, bb = 0;
  for (let i = 0; i < a.length; i++) { ab += a[i] * b[i]; aa += a[i] * a[i]; bb += b[i] * b[i]; }
  return ab / Math.sqrt(aa * bb || 1);
}

let browser, whole;
before(async () => {
  whole = decodeWhole();
  browser = await launchTestBrowser(['--autoplay-policy=no-user-gesture-required']);
});
after(async () => { await browser?.close(); });

test('the file joins the loop end to the loop start on both sides', () => {
  assert.ok(TAG, 'the page finds the tag');
  const { delay, length, padding } = TAG;
  assert.ok(whole.length >= delay + length + padding, `decoded ${whole.length} samples`);
  // after the loop end comes the loop's start again...
  const tail = Math.min(EDGE, padding);
  assert.ok(tail > 256, 'some tail after the loop end');
  assert.ok(likeness(whole.subarray(delay + length, delay + length + tail), whole.subarray(delay, delay + tail)) > 0.99, 'tail');
  // ...and before the loop start its end, coded less exactly as the stream's
  // first frame but never played
  const lead = Math.min(EDGE / 2, delay - EDGE);
  assert.ok(lead >= 256, 'some lead-in before the loop start');
  assert.ok(likeness(whole.subarray(delay - lead, delay), whole.subarray(delay + length - lead, delay + length)) > 0.9, 'lead-in');
  // the music itself is no silence
  assert.ok(likeness(whole.subarray(delay, delay + EDGE), whole.subarray(delay + 4 * EDGE, delay + 5 * EDGE)) < 0.9);
});

test('in chromium the page loops exactly the tagged music', async () => {
  const page = await browser.newPage();
  try {
    await page.goto('about:blank');
    const got = await page.evaluate(async (b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      window.track = await new OfflineAudioContext(2, 1, 44100).decodeAudioData(bytes.buffer);
      return { duration: track.duration, length: track.length, rate: track.sampleRate };
    }, BYTES.toString('base64'));
    const { loop: [from, to] } = pageLoopData(BYTES, got.duration);
    const start = Math.round(from * got.rate);
    const end = to ? Math.round(to * got.rate) : got.length;
    assert.equal(end - start, TAG.length, `loop of ${end - start} samples (decoded ${got.length})`);
    const runs = await page.evaluate(([s, e, n]) => {
      const ch = window.track.getChannelData(0);
      return [Array.from(ch.subarray(s, s + n)), Array.from(ch.subarray(e - n, e))];
    }, [start, end, EDGE]);
    const music = whole.subarray(TAG.delay, TAG.delay + TAG.length);
    assert.ok(likeness(runs[0], music.subarray(0, EDGE)) > 0.99, 'loop start');
    assert.ok(likeness(runs[1], music.subarray(TAG.length - EDGE)) > 0.99, 'loop end');
  } finally { await page.close(); }
});
