// Renders SVG or HTML documents to PNG in Debian's headless chromium and
// encodes them with the Debian command-line tools (cwebp, ImageMagick).
import { launchChromium } from '../chromium.js';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { PUBLIC, scratch } from './paths.js';

// Only the faces the drawings use, inlined so the page never loads a file.
const FACES = [['Oswald', 'oswald-latin', 500], ['Oswald', 'oswald-latin', 600],
  ['Kanit', 'kanit-latin', 600], ['Kanit', 'kanit-latin', 700]];

function fontCss() {
  return FACES.map(([family, stem, w]) => {
    const data = readFileSync(join(PUBLIC, 'fonts', `${stem}-${w}-normal.woff2`)).toString('base64');
    return `@font-face{font-family:'${family}';font-weight:${w};src:url(data:font/woff2;base64,${data}) format('woff2')}`;
  }).join('\n');
}

export async function openRenderer(pages = 6) {
  const browser = await launchChromium(['--font-render-hinting=none']);
  const ctx = await browser.newContext({ deviceScaleFactor: 1 });
  // a busy machine only makes a picture slower: playwright's 30 s limits failed whole runs
  ctx.setDefaultTimeout(0);
  const css = fontCss();
  const idle = await Promise.all(Array.from({ length: pages }, () => ctx.newPage()));
  const waiting = [];
  const take = () => idle.length ? Promise.resolve(idle.pop()) : new Promise((r) => waiting.push(r));
  const give = (p) => (waiting.length ? waiting.shift()(p) : idle.push(p));

  /** Renders `markup` (an SVG or HTML fragment) at w by h; resolves to a PNG buffer. */
  async function png(markup, w, h, { alpha = false } = {}) {
    const page = await take();
    try {
      await page.setViewportSize({ width: w, height: h });
      await page.setContent(`<!doctype html><html><head><style>${css}
html,body{margin:0;padding:0;width:${w}px;height:${h}px;overflow:hidden;background:${alpha ? 'transparent' : '#fff'}}
svg{display:block}</style></head><body>${markup}</body></html>`);
      await page.evaluate(() => document.fonts.ready);
      return await page.screenshot({ type: 'png', omitBackground: alpha, clip: { x: 0, y: 0, width: w, height: h } });
    } finally { give(page); }
  }
  return { png, close: () => browser.close() };
}

let seq = 0;

function tmpFile(buf, ext) {
  const f = join(scratch(), `${seq++}.${ext}`);
  writeFileSync(f, buf);
  return f;
}

/** The file's folder made; the file's path. */
function out(file) {
  mkdirSync(dirname(file), { recursive: true });
  return file;
}

/** PNG buffer -> WebP file. kind: 'opaque' | 'alpha' | 'lossless'. */
/**
 * @param {string} file
 * @param {Buffer} pngBuf
 * @param {'opaque' | 'alpha' | 'lossless'} kind
 * @param {{ q?: number, resize?: [number, number] }} [how]
 */
export function writeWebp(file, pngBuf, kind, { q = 80, resize } = {}) {
  const src = tmpFile(pngBuf, 'png');
  const args = ['-quiet', '-mt', '-m', '6'];
  if (resize) args.push('-resize', String(resize[0]), String(resize[1]));
  if (kind === 'lossless') args.push('-lossless', '-exact', '-z', '9');
  else args.push('-q', String(q), '-sharp_yuv');
  if (kind === 'opaque') args.push('-noalpha');
  if (kind === 'alpha') args.push('-alpha_q', '100', '-exact');
  execFileSync('cwebp', [...args, src, '-o', out(file)]);
}

/** Scales a PNG buffer with ImageMagick (Lanczos). */
export function scalePng(pngBuf, w, h) {
  const src = tmpFile(pngBuf, 'png');
  return execFileSync('/usr/bin/convert', [src, '-filter', 'Lanczos', '-resize', `${w}x${h}!`, '-strip', 'png:-'], { maxBuffer: 1 << 28 });
}

/** Writes a PNG; opaque ones lose their alpha channel. */
export function writePng(file, pngBuf, { alpha = false } = {}) {
  const src = tmpFile(pngBuf, 'png');
  execFileSync('/usr/bin/convert', [src, ...(alpha ? [] : ['-background', 'white', '-alpha', 'remove', '-alpha', 'off']),
    '-strip', '-define', 'png:compression-level=9', `png:${out(file)}`]);
}

/** Writes a progressive JPEG. */
export function writeJpeg(file, pngBuf, q = 84) {
  const src = tmpFile(pngBuf, 'png');
  execFileSync('/usr/bin/convert', [src, '-strip', '-interlace', 'Plane', '-sampling-factor', '4:2:0',
    '-quality', String(q), `jpeg:${out(file)}`]);
}

/** Raw RGBA pixels of a PNG buffer (for the icon writer). */
export function rgbaOf(pngBuf) {
  const src = tmpFile(pngBuf, 'png');
  return execFileSync('/usr/bin/convert', [src, '-depth', '8', 'rgba:-'], { maxBuffer: 1 << 28 });
}
