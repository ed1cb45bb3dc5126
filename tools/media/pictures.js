// Draws every picture of the web root (and the desktop program's icons) and
// encodes it in its format. The list here is the whole picture inventory.
import { mkdirSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT } from './paths.js';
import { openRenderer, writeWebp, writePng, writeJpeg, scalePng, rgbaOf } from './render.js';
import { icoFile } from './ico.js';
import { C, svg, g } from './art/kit.js';
import { CARD_KEYS, CARD_W, CARD_H, cardArt, printedFace, cardBack } from './art/cards.js';
import { FREE_EMOTES, ITEM_IDS, freeEmote, itemArt } from './art/faces.js';
import { ICONS, icon, SHOP_TYPES, shopTab, BADGE_IDS, badge, DOODLE_NAMES, doodle } from './art/icons.js';
import { button, tear, backArrow, mainBackground, crystal, crystals, logo, appIcon } from './art/ui.js';
import { backScene } from './art/backs.js';

const SMALL_W = 320;
const SMALL_H = 467;
const BACKS = {
  brown: { field: '#7a5233', deep: '#5a3a22', accent: '#f2c28e' },
  green: { field: '#2f8a3e', deep: '#1f6a2c', accent: C.butter },
  grey: { field: '#5d6272', deep: '#43475a', accent: '#e6e8ee' },
  pink: { field: '#e06a9a', deep: '#b84a78', accent: '#fff' },
  purple: { field: '#6c47c9', deep: '#4f2fa0', accent: C.butter },
  red: { field: '#c8412f', deep: '#9a2e20', accent: C.butter },
  teal: { field: '#1f8f8a', deep: '#146b67', accent: '#bff5ee' },
  grass_field: { field: '#5fcf6a', deep: '#2f8a3e', accent: '#fff', scene: 'grass' },
  ocean: { field: '#2f7fd6', deep: '#1d5aa6', accent: '#fff', scene: 'ocean' },
};

/** Every web picture: {rel (under public/), w, h, kind, draw (its markup), q}. */
export function webPictures() {
  const list = [];
  const add = (rel, w, h, kind, draw, opts = {}) => list.push({ rel, w, h, kind, draw, ...opts });
  for (const key of CARD_KEYS) {
    add(`cards/${key}.webp`, SMALL_W, SMALL_H, 'opaque', () => printedFace(key, SMALL_W), { q: 82 });
    add(`cards/big/${key}.webp`, CARD_W, CARD_H, 'opaque', () => printedFace(key, CARD_W), { q: 74 });
    add(`cards/art/${key}.webp`, CARD_W, CARD_H, 'opaque', () => cardArt(key), { q: 74 });
  }
  add('cards/back.webp', SMALL_W, SMALL_H, 'opaque', () => cardBack(SMALL_W, SMALL_H), { q: 82 });
  add('cards/big/back.webp', CARD_W, CARD_H, 'opaque', () => cardBack(CARD_W, CARD_H), { q: 74 });
  add('cards/logo.webp', 554, 412, 'alpha', logo, { q: 86 });
  for (const [name, look] of Object.entries(BACKS))
    add(`cosmetics/back.${name}.webp`, 640, 934, 'opaque', () => cardBack(640, 934, { ...look, scene: look.scene ? backScene(look.scene, 640, 934) : '' }), { q: 74 });
  for (const id of ITEM_IDS) add(`cosmetics/${id}.webp`, 384, 384, 'alpha', () => itemArt(id), { q: 84 });
  for (const name of FREE_EMOTES) add(`emotes/${name}.webp`, 256, 256, 'alpha', () => freeEmote(name), { q: 84 });
  add('currency/crystal.webp', 96, 96, 'alpha', crystal, { q: 88 });
  add('currency/crystals.webp', 128, 160, 'alpha', crystals, { q: 88 });
  add('ui/main_bg.webp', 1920, 1080, 'opaque', mainBackground, { q: 88 });
  for (const colour of ['blue', 'yellow', 'red', 'grey']) {
    add(`ui/button_${colour}.webp`, 400, 120, 'opaque', () => button(colour), { q: 90 });
    add(`ui/button_${colour}_down.webp`, 400, 120, 'opaque', () => button(colour, true), { q: 90 });
  }
  add('ui/tear_step1.webp', 120, 120, 'lossless', () => tear(1));
  add('ui/tear_step2.webp', 120, 120, 'lossless', () => tear(2));
  add('ui/arrow.webp', 96, 112, 'alpha', backArrow, { q: 88 });
  for (const id of BADGE_IDS) add(`ui/badges/${id}.webp`, 128, 128, 'alpha', () => badge(id), { q: 86 });
  for (const name of DOODLE_NAMES) add(`ui/doodles/${name}.webp`, 256, 256, 'alpha', () => doodle(name), { q: 84 });
  for (const name of Object.keys(ICONS)) add(`ui/icons/${name}.webp`, 128, 128, 'alpha', () => icon(name), { q: 88 });
  for (const type of SHOP_TYPES) {
    add(`ui/icons/shop_${type}.webp`, 96, 96, 'alpha', () => shopTab(type, true), { q: 88 });
    add(`ui/icons/shop_${type}_un.webp`, 96, 96, 'alpha', () => shopTab(type, false), { q: 88 });
  }
  return list;
}

// The page icons: a rounded one, two full-bleed ones (home screen, maskable).
/** @type {Array<[string, number, { bleed?: boolean, safe?: boolean }]>} */
const PAGE_ICONS = [['icons/icon-192.png', 192, {}], ['icons/icon-512.png', 512, {}],
  ['icons/maskable-512.png', 512, { bleed: true, safe: true }], ['icons/apple-touch-icon.png', 180, { bleed: true }]];

// The folders this generator owns: a file in them it does not make is removed.
const OWNED = ['cards', 'cosmetics', 'emotes', 'currency', 'ui', 'icons'];

/** Every file below `dir`, relative to `base`. */
function walk(base, dir) {
  let entries;
  try {
    entries = readdirSync(join(base, dir), { withFileTypes: true });
  } catch {
    return [];
  }
  return entries.flatMap((e) => (e.isDirectory() ? walk(base, join(dir, e.name)) : [join(dir, e.name)]));
}

function ogMarkup() {
  // inline, not as an image: an SVG image cannot reach the page's fonts
  const logoSvg = `<div style="position:absolute;left:28px;top:128px;width:480px;height:357px">${logo().replace('width="554" height="412"', 'width="480" height="357"')}</div>`;
  const cards = ['iceblast', 'mirror', 'snipe', 'fireball'].map((k, i) =>
    `<div style="position:absolute;left:${520 + i * 160}px;top:${150 + Math.abs(i - 1.5) * 26}px;transform:rotate(${(i - 1.5) * 6}deg);border-radius:12px;overflow:hidden;box-shadow:0 14px 30px rgba(5,10,30,.55)">${printedFace(k, 210)}</div>`).join('');
  return `<div style="position:relative;width:1200px;height:630px;overflow:hidden">
<img src="data:image/svg+xml;base64,${Buffer.from(mainBackground()).toString('base64')}" style="position:absolute;left:-360px;top:-225px;width:1920px">${logoSvg}${cards}</div>`;
}

/**
 * Draws every picture into `root`'s `public/` and the desktop program's icons
 * into its `desktop/shell/icons/` (the repository's by default). `only` names
 * the web pictures to draw (paths under public/; the others are left as they
 * are); the icons are always made. A file it does not make in the folders it
 * owns is removed, so no stale picture survives.
 * @param {{ root?: string, only?: string[] }} [what]
 */
export async function buildPictures({ root = ROOT, only } = {}) {
  const pub = join(root, 'public');
  const all = webPictures();
  const unknown = (only ?? []).filter((rel) => !all.some((p) => p.rel === rel));
  if (unknown.length) throw new Error(`pictures: no picture named ${unknown.join(', ')}`);
  const made = new Set([...all.map((p) => p.rel), ...PAGE_ICONS.map(([rel]) => rel)]);
  for (const rel of OWNED.flatMap((dir) => walk(pub, dir))) if (!made.has(rel)) rmSync(join(pub, rel), { force: true });
  const r = await openRenderer(8);
  try {
    const list = only ? all.filter((p) => only.includes(p.rel)) : all;
    await Promise.all(list.map(async ({ rel, w, h, kind, draw, q }) => {
      const png = await r.png(draw(), w, h, { alpha: kind !== 'opaque' });
      writeWebp(join(pub, rel), png, kind, { q });
    }));

    for (const [rel, size, opts] of PAGE_ICONS) {
      const png = await r.png(appIcon(size, opts), size, size, { alpha: !opts.bleed });
      writePng(join(pub, rel), png, { alpha: !opts.bleed });
    }
    writeJpeg(join(pub, 'og.jpg'), await r.png(ogMarkup(), 1200, 630));

    // the desktop program's icons
    const desk = join(root, 'desktop/shell/icons');
    mkdirSync(desk, { recursive: true });
    const big = await r.png(appIcon(512), 512, 512, { alpha: true });
    const at = (size) => scalePng(big, size, size);
    writePng(join(desk, '32x32.png'), at(32), { alpha: true });
    writePng(join(desk, '128x128.png'), at(128), { alpha: true });
    writePng(join(desk, '128x128@2x.png'), at(256), { alpha: true });
    const sizes = [16, 24, 32, 48, 64, 256];
    const images = Object.fromEntries(sizes.map((size) => {
      const png = at(size);
      return [size, { size, png, rgba: rgbaOf(png) }];
    }));
    writeFileSync(join(desk, 'icon.ico'), icoFile(sizes.map((size) => images[size])));
    // the site's own: browsers ask for /favicon.ico whatever icon a page links
    writeFileSync(join(pub, 'favicon.ico'), icoFile([16, 32, 48].map((size) => images[size])));
    return list.length;
  } finally { await r.close(); }
}

if (import.meta.url === `file://${process.argv[1]}`) console.log(`pictures: ${await buildPictures()} web pictures`);
