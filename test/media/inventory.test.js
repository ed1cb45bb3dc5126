// The media inventory: every font, picture and sound of the web root (and the
// desktop program's icons), checked from each file's own header.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { webpInfo, pngInfo, pngPixels, jpegInfo, icoInfo, mp4Info, pageLoopData } from './headers.js';

// ---- pictures ----

const ROOT = new URL('../../', import.meta.url).pathname;
const PUB = join(ROOT, 'public');

const CARD_KEYS = ['arrowrain', 'barrier', 'blessing', 'camouflage', 'chrono', 'coldsnap', 'coldwave', 'ensnare',
  'fireball', 'freezecharm', 'heal', 'iceblast', 'javelin', 'meteor', 'meteorveil', 'mirror', 'moonfall',
  'naturesgift', 'null', 'protection', 'reckless', 'revelation', 'secondwind', 'shout', 'snipe', 'spellstrike',
  'steal', 'voidshield'];
const BACKS = ['brown', 'grass_field', 'green', 'grey', 'ocean', 'pink', 'purple', 'red', 'teal'];
const ITEM_EMOTES = ['biting_finger', 'crystal', 'dinosaur', 'emo', 'monkey_thinking', 'proud', 'sigma', 'smile_teeth'];
const FREE_EMOTES = ['little_laugh', 'love', 'sus', 'crying', 'angry', 'freeze', 'thumb_up', 'thumb_down'];
const BADGES = ['champion', 'collector', 'firstBuy', 'firstWin', 'fortune', 'legend', 'ready', 'regular', 'veteran'];
const DOODLES = ['coconut', 'confetti1', 'confetti2', 'doll', 'star'];
const ICONS = ['chat', 'close', 'fav', 'friends', 'gear', 'gift', 'leave', 'leaveRed', 'log', 'megaphone', 'mute',
  'pencil', 'sound', 'tick', 'unfav'];
const SHOP = ['avatar', 'back', 'card', 'emote'];

// path under public/ -> [width, height, 'opaque' | 'alpha' | 'lossless']
const WEBP = {};
const put = (names, w, h, kind) => names.forEach((n) => { WEBP[n] = [w, h, kind]; });
put(CARD_KEYS.map((k) => `cards/${k}.webp`), 320, 467, 'opaque');
put(['cards/back.webp'], 320, 467, 'opaque');
put(['cards/logo.webp'], 554, 412, 'alpha');
put([...CARD_KEYS, 'back'].map((k) => `cards/big/${k}.webp`), 700, 1022, 'opaque');
put(CARD_KEYS.map((k) => `cards/art/${k}.webp`), 700, 1022, 'opaque');
put(['avatar.little_monster', 'avatar.timekeeper', ...ITEM_EMOTES.map((e) => `emote.${e}`)].map((id) => `cosmetics/${id}.webp`), 384, 384, 'alpha');
put(BACKS.map((b) => `cosmetics/back.${b}.webp`), 640, 934, 'opaque');
put(FREE_EMOTES.map((e) => `emotes/${e}.webp`), 256, 256, 'alpha');
put(['currency/crystal.webp'], 96, 96, 'alpha');
put(['currency/crystals.webp'], 128, 160, 'alpha');
put(['ui/main_bg.webp'], 1920, 1080, 'opaque');
put(['blue', 'yellow', 'red', 'grey'].flatMap((c) => [`ui/button_${c}.webp`, `ui/button_${c}_down.webp`]), 400, 120, 'opaque');
put(['ui/tear_step1.webp', 'ui/tear_step2.webp'], 120, 120, 'lossless');
put(['ui/arrow.webp'], 96, 112, 'alpha');
put(BADGES.map((b) => `ui/badges/${b}.webp`), 128, 128, 'alpha');
put(DOODLES.map((d) => `ui/doodles/${d}.webp`), 256, 256, 'alpha');
put(ICONS.map((i) => `ui/icons/${i}.webp`), 128, 128, 'alpha');
put(SHOP.flatMap((t) => [`ui/icons/shop_${t}.webp`, `ui/icons/shop_${t}_un.webp`]), 96, 96, 'alpha');

const PNG_ICONS = { 'icons/icon-192.png': 192, 'icons/icon-512.png': 512, 'icons/maskable-512.png': 512, 'icons/apple-touch-icon.png': 180 };

function walk(dir) {
  return readdirSync(dir).flatMap((f) => {
    const p = join(dir, f);
    return statSync(p).isDirectory() ? walk(p) : [p];
  });
}

// Counts fully transparent pixels by decoding with libwebp's own tool.
function transparentPixels(file) {
  const pam = execFileSync('dwebp', ['-quiet', '-pam', file, '-o', '-'], { maxBuffer: 1 << 26 });
  const head = pam.indexOf('ENDHDR\n') + 7;
  let n = 0;
  for (let i = head + 3; i < pam.length; i += 4) if (pam[i] === 0) n++;
  return n;
}

test('the picture table counts 165 WebP files', () => {
  assert.equal(Object.keys(WEBP).length, 165);
});

test('every WebP picture has its size and alpha rule', () => {
  for (const [rel, [w, h, kind]] of Object.entries(WEBP)) {
    const file = join(PUB, rel);
    assert.ok(existsSync(file), `${rel} is missing`);
    const info = webpInfo(readFileSync(file));
    assert.deepEqual([info.width, info.height], [w, h], `${rel} size`);
    if (kind === 'opaque') {
      assert.equal(info.alpha || info.alphaFlag || info.chunks.includes('ALPH'), false, `${rel} must be opaque`);
    } else {
      assert.ok(info.alpha, `${rel} must carry alpha`);
      assert.ok(transparentPixels(file) > 0, `${rel} must have a transparent background`);
    }
    if (kind === 'lossless') assert.ok(info.lossless, `${rel} must be lossless`);
  }
});

test('the picture folders hold no stray files', () => {
  const want = new Set([...Object.keys(WEBP), ...Object.keys(PNG_ICONS)]);
  const have = ['cards', 'cosmetics', 'emotes', 'currency', 'ui', 'icons']
    .flatMap((d) => walk(join(PUB, d))).map((p) => relative(PUB, p));
  assert.deepEqual(have.filter((p) => !want.has(p)), []);
});

test('page icons are square PNGs of their sizes', () => {
  for (const [rel, size] of Object.entries(PNG_ICONS)) {
    const info = pngInfo(readFileSync(join(PUB, rel)));
    assert.deepEqual([info.width, info.height], [size, size], rel);
  }
});

test('the maskable icon fills the square and keeps its drawing inside the safe circle', () => {
  const { width, rgba } = pngPixels(readFileSync(join(PUB, 'icons/maskable-512.png')));
  const at = (x, y) => [...rgba.subarray((y * width + x) * 4, (y * width + x) * 4 + 4)];
  const bg = at(0, 0);
  assert.equal(bg[3], 255, 'no transparent corners');
  let outside = 0, differing = 0;
  for (let y = 0; y < width; y += 2) for (let x = 0; x < width; x += 2) {
    if (Math.hypot(x + 0.5 - width / 2, y + 0.5 - width / 2) <= width * 0.4) continue;
    outside++;
    if (at(x, y).some((v, i) => Math.abs(v - bg[i]) > 3)) differing++;
  }
  assert.ok(outside > 1000);
  assert.equal(differing, 0, 'pixels outside the safe zone differ from the background');
  assert.notDeepEqual(at(width / 2, width / 2), bg, 'the centre holds the drawing');
});

test('the link preview is a progressive JPEG of 1200 by 630', () => {
  const info = jpegInfo(readFileSync(join(PUB, 'og.jpg')));
  assert.deepEqual(info, { sof: 0xc2, width: 1200, height: 630 });
});

test('the site\'s favicon.ico holds the page icon at 16, 32 and 48, the same pictures as the desktop icon', () => {
  const entries = icoInfo(readFileSync(join(PUB, 'favicon.ico')));
  assert.deepEqual(entries.map((e) => [e.width, e.height, e.bits, e.inBounds]), [[16, 16, 32, true], [32, 32, 32, true], [48, 48, 32, true]]);
  // drawn from the same art: each picture's bytes are the desktop icon's of that size
  const pictures = (buf) => {
    const n = buf.readUInt16LE(4);
    return Object.fromEntries(Array.from({ length: n }, (_, i) => {
      const e = 6 + 16 * i;
      return [buf.readUInt8(e) || 256, buf.subarray(buf.readUInt32LE(e + 12), buf.readUInt32LE(e + 12) + buf.readUInt32LE(e + 8)).toString('hex')];
    }));
  };
  const site = pictures(readFileSync(join(PUB, 'favicon.ico')));
  const desk = pictures(readFileSync(join(ROOT, 'desktop/shell/icons/icon.ico')));
  for (const size of [16, 32, 48]) assert.equal(site[size], desk[size], `${size}`);
});

test('the desktop icons have their sizes, and icon.ico six 32-bit pictures', () => {
  const dir = join(ROOT, 'desktop/shell/icons');
  for (const [name, size] of [['32x32.png', 32], ['128x128.png', 128], ['128x128@2x.png', 256]]) {
    const info = pngInfo(readFileSync(join(dir, name)));
    assert.deepEqual([info.width, info.height], [size, size], name);
    // the desktop build takes only 8-bit RGBA pictures
    assert.deepEqual([info.depth, info.colorType], [8, 6], `${name} is 8-bit RGBA`);
  }
  const entries = icoInfo(readFileSync(join(dir, 'icon.ico')));
  assert.deepEqual(entries.map((e) => e.width), [16, 24, 32, 48, 64, 256]);
  for (const e of entries) {
    assert.equal(e.height, e.width);
    assert.equal(e.bits, 32);
    assert.equal(e.imageBits, 32);
    assert.equal(e.imageWidth, e.width);
    assert.ok(e.inBounds);
    if (e.png) assert.deepEqual(e.pngLayout, { depth: 8, colorType: 6 }, 'the 256 picture is 8-bit RGBA');
  }
});

// ---- sounds ----

const AUDIO = join(PUB, 'audio');

// file -> [length in the container (s), sample rate, channels, the sound set's playback gain (dB)]
const SOUNDS = {
  'tap-2.m4a': [30.21, 44100, 2],
  'your_turn_sfx.m4a': [0.70, 48000, 2, 5],
  'your_turn_secret_sfx.m4a': [2.30, 48000, 2, 5],
  'button_sfx.m4a': [0.36, 48000, 2, -2],
  'emote1_sfx.m4a': [0.65, 48000, 2, 0.5],
  'emote2_sfx.m4a': [0.54, 48000, 2, 4.5],
  'emote3_sfx.m4a': [0.61, 48000, 2, 4.5],
  'draw1_sfx.m4a': [0.64, 48000, 1, -7.3],
  'draw2_sfx.m4a': [1.10, 48000, 1, -6.5],
  'draw4_sfx.m4a': [1.08, 48000, 1, -6.4],
  'draw5_sfx.m4a': [1.10, 48000, 1, -7],
  'draw7_sfx.m4a': [1.07, 48000, 1, -9.4],
  'draw8_sfx.m4a': [0.70, 48000, 2, -8],
};
const AAC_FRAME = 1024;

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

// The highest absolute decoded sample, in dB of full scale.
function peakDb(file) {
  const raw = execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-i', file, '-f', 'f32le', '-'], { maxBuffer: 1 << 28 });
  const pcm = new Float32Array(raw.buffer, raw.byteOffset, raw.length / 4);
  return 20 * Math.log10(pcm.reduce((m, v) => Math.max(m, Math.abs(v)), 1e-9));
}

test('the samples sit together once the sound set plays them at their gains', () => {
  const played = {};
  for (const [name, [, , , gain]] of Object.entries(SOUNDS)) {
    if (gain === undefined) continue;
    const peak = peakDb(join(AUDIO, name));
    assert.ok(peak <= -1, `${name} peaks at ${peak.toFixed(1)} dBFS in the file`);
    played[name] = peak + gain;
  }
  // like the synthesized sounds: none driven into the limiter, none lost under them
  for (const [name, db] of Object.entries(played)) assert.ok(db >= -13 && db <= -5, `${name} plays at ${db.toFixed(1)} dBFS`);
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

// ---- fonts ----

const THAI = 'U+02D7,U+0303,U+0331,U+0E01-0E5B,U+200C-200D,U+25CC';
const LATIN = 'U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD';

// family, weight, subset in the order the sheet must declare them
const EXPECTED = [
  ...[400, 500, 600, 700].flatMap((w) => [['Kanit', w, 'thai'], ['Kanit', w, 'latin']]),
  ...[500, 600, 700].flatMap((w) => [['Prompt', w, 'thai'], ['Prompt', w, 'latin']]),
  ['Oswald', 500, 'latin'], ['Oswald', 600, 'latin'],
];

function parseFaces(css) {
  return [...css.matchAll(/@font-face\s*{([^}]*)}/g)].map(([, body]) => {
    const prop = (name) => body.match(new RegExp(`(?:^|;|\\s)${name}\\s*:\\s*([^;]+);`))?.[1].trim();
    return {
      family: prop('font-family')?.replace(/['"]/g, ''),
      weight: Number(prop('font-weight')),
      style: prop('font-style'),
      display: prop('font-display'),
      src: prop('src'),
      range: prop('unicode-range'),
    };
  });
}

test('fonts.css declares the 16 faces in order, Thai before Latin per weight', () => {
  const faces = parseFaces(readFileSync(join(PUB, 'fonts.css'), 'utf8'));
  assert.equal(faces.length, EXPECTED.length);
  faces.forEach((f, i) => {
    const [family, weight, subset] = EXPECTED[i];
    const file = `${family.toLowerCase()}-${subset}-${weight}-normal.woff2`;
    assert.deepEqual(f, {
      family, weight, style: 'normal', display: 'swap',
      src: `url(fonts/${file}) format('woff2')`,
      range: subset === 'thai' ? THAI : LATIN,
    }, `face ${i}`);
  });
});

test('public/fonts holds exactly the 16 WOFF2 files', () => {
  const want = EXPECTED.map(([f, w, s]) => `${f.toLowerCase()}-${s}-${w}-normal.woff2`).sort();
  const have = readdirSync(join(PUB, 'fonts')).sort();
  assert.deepEqual(have, want);
  for (const name of have) {
    const head = readFileSync(join(PUB, 'fonts', name)).subarray(0, 4).toString('latin1');
    assert.equal(head, 'wOF2', name);
  }
});

// ---- the whole web root ----

const MEDIA = /\.(webp|png|jpe?g|gif|svg|ico|avif|bmp|m4a|mp3|ogg|opus|wav|aac|woff2?|ttf|otf)$/i;

test('every media file anywhere in public/ is one of the listed files', () => {
  const listed = new Set([...Object.keys(WEBP), ...Object.keys(PNG_ICONS), 'og.jpg', 'favicon.ico',
    ...Object.keys(SOUNDS).map((n) => `audio/${n}`),
    ...EXPECTED.map(([f, w, s]) => `fonts/${f.toLowerCase()}-${s}-${w}-normal.woff2`)]);
  const media = walk(PUB).map((p) => relative(PUB, p)).filter((p) => MEDIA.test(p));
  assert.deepEqual(media.filter((p) => !listed.has(p)), []);
  assert.deepEqual([...listed].filter((p) => !media.includes(p)), []);
});

test('each face of fonts.css has exactly its six properties', () => {
  const css = readFileSync(join(PUB, 'fonts.css'), 'utf8');
  for (const [, body] of css.matchAll(/@font-face\s*{([^}]*)}/g)) {
    const names = body.split(';').map((d) => d.split(':')[0].trim()).filter(Boolean).sort();
    assert.deepEqual(names, ['font-display', 'font-family', 'font-style', 'font-weight', 'src', 'unicode-range']);
  }
  // nothing outside the faces but comments
  assert.equal(css.replace(/\/\*[^]*?\*\//g, '').replace(/@font-face\s*{[^}]*}/g, '').trim(), '');
});
