// Adds the iTunes gapless tag (iTunSMPB) to an MP4 audio file, and moves the
// movie box in front of the media data so the tag and the media header come
// first in the file (chunk offsets are shifted to match).

function boxes(buf, start = 0, end = buf.length) {
  const out = [];
  for (let p = start; p + 8 <= end;) {
    let size = buf.readUInt32BE(p), head = 8;
    const type = buf.toString('latin1', p + 4, p + 8);
    if (size === 1) { size = Number(buf.readBigUInt64BE(p + 8)); head = 16; } else if (size === 0) size = end - p;
    if (size < head || p + size > end) throw new Error(`malformed box ${type} at ${p}`);
    out.push({ type, start: p, body: p + head, end: p + size });
    p += size;
  }
  return out;
}

const box = (type, ...parts) => {
  const body = Buffer.concat(parts);
  const head = Buffer.alloc(8);
  head.writeUInt32BE(8 + body.length, 0);
  head.write(type, 4, 'latin1');
  return Buffer.concat([head, body]);
};
const fullBox = (type, version, flags, ...parts) => {
  const vf = Buffer.alloc(4);
  vf.writeUInt32BE(((version & 0xff) << 24) | (flags & 0xffffff), 0);
  return box(type, vf, ...parts);
};

/** The tag's text: delay, padding and the real length in samples, as iTunes writes it. */
export function smpbText(delay, padding, length) {
  const h8 = (n) => n.toString(16).toUpperCase().padStart(8, '0');
  return ` ${h8(0)} ${h8(delay)} ${h8(padding)} ${length.toString(16).toUpperCase().padStart(16, '0')}${` ${h8(0)}`.repeat(8)}`;
}

function udta(text) {
  const hdlr = fullBox('hdlr', 0, 0, Buffer.alloc(4), Buffer.from('mdirappl', 'latin1'), Buffer.alloc(9));
  const freeform = box('----',
    fullBox('mean', 0, 0, Buffer.from('com.apple.iTunes', 'latin1')),
    fullBox('name', 0, 0, Buffer.from('iTunSMPB', 'latin1')),
    fullBox('data', 0, 1, Buffer.alloc(4), Buffer.from(text, 'latin1')));
  return box('udta', fullBox('meta', 0, 0, hdlr, box('ilst', freeform)));
}

/** Rewrites `src` with a fresh udta holding the tag, movie box first. */
export function addGaplessTag(src, { delay, padding, length }) {
  const top = boxes(src);
  const moov = top.find((b) => b.type === 'moov');
  if (!moov) throw new Error('no moov box');
  const kids = boxes(src, moov.body, moov.end).filter((b) => b.type !== 'udta');
  let newMoov = box('moov', ...kids.map((b) => src.subarray(b.start, b.end)), udta(smpbText(delay, padding, length)));
  const ftyp = top.find((b) => b.type === 'ftyp');
  const rest = top.filter((b) => b.type !== 'moov' && b.type !== 'ftyp');
  const mdat = top.find((b) => b.type === 'mdat');
  const newMdatAt = ftyp.end - ftyp.start + newMoov.length + rest.filter((b) => b.start < mdat.start).reduce((n, b) => n + b.end - b.start, 0);
  const shift = newMdatAt - mdat.start;
  // chunk offsets point into mdat, which moves by `shift`
  const walk = (start, end) => {
    for (const b of boxes(newMoov, start, end)) {
      if (['trak', 'mdia', 'minf', 'stbl'].includes(b.type)) walk(b.body, b.end);
      else if (b.type === 'stco') {
        const n = newMoov.readUInt32BE(b.body + 4);
        for (let i = 0; i < n; i++) { const p = b.body + 8 + i * 4; newMoov.writeUInt32BE(newMoov.readUInt32BE(p) + shift, p); }
      } else if (b.type === 'co64') {
        const n = newMoov.readUInt32BE(b.body + 4);
        for (let i = 0; i < n; i++) { const p = b.body + 8 + i * 8; newMoov.writeBigUInt64BE(newMoov.readBigUInt64BE(p) + BigInt(shift), p); }
      }
    }
  };
  newMoov = Buffer.from(newMoov);
  walk(8, newMoov.length);
  return Buffer.concat([src.subarray(ftyp.start, ftyp.end), newMoov, ...rest.map((b) => src.subarray(b.start, b.end))]);
}

/** The number of coded frames (samples in MP4 terms) of the one track. */
export function frameCount(buf) {
  const find = (start, end, path) => {
    const b = boxes(buf, start, end).find((x) => x.type === path[0]);
    return !b || path.length === 1 ? b : find(b.body, b.end, path.slice(1));
  };
  const stsz = find(0, buf.length, ['moov', 'trak', 'mdia', 'minf', 'stbl', 'stsz']);
  return buf.readUInt32BE(stsz.body + 8);
}
