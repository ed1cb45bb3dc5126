// Readers of the media files' own headers, for the inventory checks.
import { inflateSync } from 'node:zlib';

/** WebP: size, whether it is lossless and whether it carries alpha. */
export function webpInfo(buf) {
  if (buf.toString('latin1', 0, 4) !== 'RIFF' || buf.toString('latin1', 8, 12) !== 'WEBP') throw new Error('not a WebP file');
  if (buf.readUInt32LE(4) + 8 !== buf.length) throw new Error('RIFF size does not match the file');
  const chunks = [];
  for (let p = 12; p + 8 <= buf.length;) {
    const id = buf.toString('latin1', p, p + 4), size = buf.readUInt32LE(p + 4);
    chunks.push({ id, data: buf.subarray(p + 8, p + 8 + size) });
    p += 8 + size + (size & 1);
  }
  const ids = chunks.map((c) => c.id);
  const info = { chunks: ids, lossless: ids.includes('VP8L'), alpha: false };
  const vp8x = chunks.find((c) => c.id === 'VP8X');
  const vp8l = chunks.find((c) => c.id === 'VP8L');
  const vp8 = chunks.find((c) => c.id === 'VP8 ');
  if (vp8l) {
    const d = vp8l.data;
    if (d[0] !== 0x2f) throw new Error('bad VP8L signature');
    const bits = d.readUInt32LE(1);
    info.width = (bits & 0x3fff) + 1;
    info.height = ((bits >>> 14) & 0x3fff) + 1;
    info.alpha = Boolean((bits >>> 28) & 1);
  } else if (vp8) {
    const d = vp8.data;
    if (d[3] !== 0x9d || d[4] !== 0x01 || d[5] !== 0x2a) throw new Error('bad VP8 start code');
    info.width = d.readUInt16LE(6) & 0x3fff;
    info.height = d.readUInt16LE(8) & 0x3fff;
  } else throw new Error('no image chunk');
  if (vp8x) {
    const d = vp8x.data;
    const cw = d.readUIntLE(4, 3) + 1, ch = d.readUIntLE(7, 3) + 1;
    if (cw !== info.width || ch !== info.height) throw new Error('canvas and frame sizes differ');
    info.alpha = info.alpha || (Boolean(d[0] & 0x10) && ids.includes('ALPH'));
    info.alphaFlag = Boolean(d[0] & 0x10);
  }
  return info;
}

/** PNG: IHDR fields. */
export function pngInfo(buf) {
  if (buf.readUInt32BE(0) !== 0x89504e47 || buf.toString('latin1', 12, 16) !== 'IHDR') throw new Error('not a PNG file');
  return { width: buf.readUInt32BE(16), height: buf.readUInt32BE(20), depth: buf[24], colorType: buf[25], interlace: buf[28] };
}

/** Decodes an 8-bit, non-interlaced RGB or RGBA PNG to RGBA pixels. */
export function pngPixels(buf) {
  const { width, height, depth, colorType, interlace } = pngInfo(buf);
  if (depth !== 8 || interlace || ![2, 6].includes(colorType)) throw new Error('unsupported PNG layout');
  const idat = [];
  for (let p = 8; p < buf.length;) {
    const len = buf.readUInt32BE(p), type = buf.toString('latin1', p + 4, p + 8);
    if (type === 'IDAT') idat.push(buf.subarray(p + 8, p + 8 + len));
    p += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const bpp = colorType === 6 ? 4 : 3, stride = width * bpp;
  const cur = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= bpp ? cur[y * stride + x - bpp] : 0, b = y ? cur[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y ? cur[(y - 1) * stride + x - bpp] : 0;
      const pred = f === 0 ? 0 : f === 1 ? a : f === 2 ? b : f === 3 ? (a + b) >> 1
        : (() => { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c); return pa <= pb && pa <= pc ? a : pb <= pc ? b : c; })();
      cur[y * stride + x] = (line[x] + pred) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    cur.copy(rgba, i * 4, i * bpp, i * bpp + bpp);
    if (bpp === 3) rgba[i * 4 + 3] = 255;
  }
  return { width, height, rgba };
}

/** JPEG: the frame marker kind (0xc0 baseline, 0xc2 progressive) and size. */
export function jpegInfo(buf) {
  if (buf[0] !== 0xff || buf[1] !== 0xd8) throw new Error('not a JPEG file');
  for (let p = 2; p < buf.length;) {
    if (buf[p] !== 0xff) throw new Error('lost marker sync');
    const m = buf[p + 1];
    if (m >= 0xc0 && m <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(m))
      return { sof: m, height: buf.readUInt16BE(p + 5), width: buf.readUInt16BE(p + 7) };
    p += 2 + buf.readUInt16BE(p + 2);
  }
  throw new Error('no frame header');
}

/** ICO: the directory entries. */
export function icoInfo(buf) {
  if (buf.readUInt16LE(0) !== 0 || buf.readUInt16LE(2) !== 1) throw new Error('not an icon file');
  return Array.from({ length: buf.readUInt16LE(4) }, (_, i) => {
    const e = 6 + i * 16;
    const size = buf.readUInt32LE(e + 8), offset = buf.readUInt32LE(e + 12);
    const data = buf.subarray(offset, offset + size);
    const png = data.readUInt32BE(0) === 0x89504e47;
    return {
      width: buf[e] || 256, height: buf[e + 1] || 256, bits: buf.readUInt16LE(e + 6), png,
      imageWidth: png ? pngInfo(data).width : data.readInt32LE(4),
      imageBits: png ? 32 : data.readUInt16LE(14),
      pngLayout: png ? (({ depth, colorType }) => ({ depth, colorType }))(pngInfo(data)) : null,
      inBounds: offset + size <= buf.length,
    };
  });
}

// ---- MP4 (ISO base media) ----

function boxes(buf, start = 0, end = buf.length) {
  const out = [];
  for (let p = start; p + 8 <= end;) {
    let size = buf.readUInt32BE(p), head = 8;
    const type = buf.toString('latin1', p + 4, p + 8);
    if (size === 1) { size = Number(buf.readBigUInt64BE(p + 8)); head = 16; } else if (size === 0) size = end - p;
    if (size < head || p + size > end) throw new Error(`bad box ${type}`);
    out.push({ type, start: p, body: p + head, end: p + size });
    p += size;
  }
  return out;
}
const child = (buf, box, type, skip = 0) => boxes(buf, box.body + skip, box.end).find((b) => b.type === type);
function path(buf, box, types) {
  for (const t of types) { box = box && child(buf, box, t, box.type === 'meta' ? 4 : 0); }
  return box;
}

const RATES = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350];

// The elementary stream descriptor: the object type (0x40: MPEG-4 audio) and
// the AAC AudioSpecificConfig, which holds the real rate and channel layout.
function audioConfig(buf, esds) {
  let p = esds.body + 4;
  const desc = () => {
    const tag = buf[p++];
    let len = 0;
    for (let i = 0; i < 4; i++) { const b = buf[p++]; len = (len << 7) | (b & 0x7f); if (!(b & 0x80)) break; }
    return { tag, len };
  };
  if (desc().tag !== 0x03) throw new Error('no ES descriptor');
  const flags = buf[p + 2];
  p += 3;
  if (flags & 0x80) p += 2;
  if (flags & 0x40) p += 1 + buf[p];
  if (flags & 0x20) p += 2;
  if (desc().tag !== 0x04) throw new Error('no decoder config');
  const objectType = buf[p];
  p += 13;
  if (desc().tag !== 0x05) throw new Error('no decoder specific info');
  const bits = (buf[p] << 24) | (buf[p + 1] << 16) | (buf[p + 2] << 8) | buf[p + 3];
  const aot = bits >>> 27, fi = (bits >>> 23) & 0xf;
  if (fi === 15) throw new Error('explicit sampling rate not handled');
  return { objectType, audioObjectType: aot, sampleRate: RATES[fi], channels: (bits >>> 19) & 0xf };
}

function chunkOffsets(buf, stbl) {
  const stco = child(buf, stbl, 'stco'), co64 = child(buf, stbl, 'co64');
  const b = stco || co64, n = buf.readUInt32BE(b.body + 4);
  return Array.from({ length: n }, (_, i) => (stco ? buf.readUInt32BE(b.body + 8 + i * 4) : Number(buf.readBigUInt64BE(b.body + 8 + i * 8))));
}

/** MP4 audio: brand, mdhd timescale and duration, the sample entry, the gapless tag. */
export function mp4Info(buf) {
  const top = boxes(buf);
  const ftyp = top.find((b) => b.type === 'ftyp');
  const moov = top.find((b) => b.type === 'moov');
  if (!ftyp || !moov) throw new Error('not an MP4 file');
  const traks = boxes(buf, moov.body, moov.end).filter((b) => b.type === 'trak');
  if (traks.length !== 1) throw new Error('expected one track');
  const mdia = child(buf, traks[0], 'mdia');
  const mdhd = child(buf, mdia, 'mdhd');
  const v = buf[mdhd.body];
  const timescale = buf.readUInt32BE(mdhd.body + (v === 1 ? 20 : 12));
  const duration = v === 1 ? Number(buf.readBigUInt64BE(mdhd.body + 24)) : buf.readUInt32BE(mdhd.body + 16);
  const hdlr = child(buf, mdia, 'hdlr');
  const stsd = path(buf, mdia, ['minf', 'stbl', 'stsd']);
  const entry = boxes(buf, stsd.body + 8, stsd.end)[0];
  const channels = buf.readUInt16BE(entry.body + 16);
  const sampleRate = buf.readUInt32BE(entry.body + 24) >>> 16;
  const esds = boxes(buf, entry.body + 28, entry.end).find((b) => b.type === 'esds');
  const asc = audioConfig(buf, esds);
  let smpb = null;
  const ilst = path(buf, moov, ['udta', 'meta', 'ilst']);
  if (ilst) for (const item of boxes(buf, ilst.body, ilst.end).filter((b) => b.type === '----')) {
    const parts = boxes(buf, item.body, item.end);
    const name = parts.find((b) => b.type === 'name');
    const data = parts.find((b) => b.type === 'data');
    if (name && buf.toString('latin1', name.body + 4, name.end) === 'iTunSMPB') smpb = buf.toString('latin1', data.body + 8, data.end);
  }
  return {
    brand: buf.toString('latin1', ftyp.body, ftyp.body + 4), handler: buf.toString('latin1', hdlr.body + 8, hdlr.body + 12),
    timescale, duration, codec: entry.type, entryChannels: channels, entryRate: sampleRate, ...asc, smpb,
    frames: buf.readUInt32BE(path(buf, mdia, ['minf', 'stbl', 'stsz']).body + 8),
    chunkOffsets: chunkOffsets(buf, path(buf, mdia, ['minf', 'stbl'])),
    mdat: (({ body, end }) => ({ body, end }))(top.find((b) => b.type === 'mdat')),
    order: top.map((b) => b.type),
  };
}

/**
 * The music's loop points the way the page works them out: the first
 * iTunSMPB and the first mdhd of the bytes read as Latin-1 text, the rate from
 * the media header's version; `decoded` is the decoded track's length in
 * seconds. Returns null without the tag or header (the page then loops whole).
 */
export function pageLoopData(buf, decoded) {
  const text = buf.toString('latin1');
  const tag = text.indexOf('iTunSMPB'), mdhd = text.indexOf('mdhd');
  const run = tag < 0 ? null : text.slice(tag + 8, tag + 160).match(/ [0-9A-F]{8} ([0-9A-F]{8}) ([0-9A-F]{8}) ([0-9A-Fa-f]{16})/);
  if (mdhd < 0 || !run) return null;
  const rate = buf.readUInt32BE(mdhd + 8 + (buf[mdhd + 4] === 1 ? 16 : 8));
  const delay = parseInt(run[1], 16), padding = parseInt(run[2], 16), length = parseInt(run[3], 16);
  const end = delay + length, full = end + padding;
  const kept = decoded === undefined || Math.abs(decoded - full / rate) <= 0.02;
  return { delay, padding, length, rate, loop: kept ? [delay / rate, end / rate] : [0, 0] };
}
