// Small drawing helpers every screen may import: generated faces and the
// drawn interface icons. Pure: no state, no DOM.
import { S, esc, own } from './core.js';
import { COSMETICS, FREE_AVATARS, cosmeticArt } from '../game/cosmetics.js';

const INK = '#141c38';

// The community's mark (Discord's), inline: the desktop page policy allows
// images only from the page and data:.
const DISCORD_PATH =
  'M107.7 8.07A105.15 105.15 0 0 0 81.47 0a72.06 72.06 0 0 0-3.36 6.83 97.68 97.68 0 0 0-29.11 0A72.37 72.37 0 0 0 45.64 0 ' +
  '105.89 105.89 0 0 0 19.39 8.09C2.79 32.65-1.71 56.6.54 80.21a105.73 105.73 0 0 0 32.17 16.15 77.7 77.7 0 0 0 6.89-11.11 ' +
  '68.42 68.42 0 0 1-10.85-5.18c.91-.66 1.8-1.34 2.66-2a75.57 75.57 0 0 0 64.32 0c.87.71 1.76 1.39 2.66 2a68.68 68.68 0 0 1-10.87 ' +
  '5.19 77 77 0 0 0 6.89 11.1 105.25 105.25 0 0 0 32.19-16.14c2.64-27.38-4.51-51.11-18.9-72.15ZM42.45 65.69C36.18 65.69 31 60 31 ' +
  '53s5-12.74 11.43-12.74S54 46 53.89 53s-5.05 12.69-11.44 12.69Zm42.24 0C78.41 65.69 73.25 60 73.25 53s5-12.74 11.44-12.74S96.23 ' +
  '46 96.12 53s-5.04 12.69-11.43 12.69Z';

/** The community's mark at a size, in one colour (`currentColor` follows the text). */
export const discordMark = (w, h, fill) =>
  `<svg width="${w}" height="${h}" viewBox="0 0 127.14 96.36" aria-hidden="true"><path fill="${fill}" d="${DISCORD_PATH}"/></svg>`;

/** The currency's picture; sized in the markup too, so a control the style does not size keeps it small. */
export const crystal = (cls = 'ico crystal') =>
  `<img class="${cls}" src="/currency/crystal.webp" width="18" height="18" alt="" aria-hidden="true">`;

/** 32-bit FNV-1a over the text's code points. */
export function nameHash(name) {
  let h = 2166136261;
  for (const ch of String(name)) {
    h ^= ch.codePointAt(0);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return h >>> 0;
}

/** The look of a face: from the free avatar's place when given, else from the name. */
export function faceOf(name, item) {
  const f = typeof item === 'string' ? FREE_AVATARS.indexOf(item) : -1;
  if (f >= 0) return { hue: (f * 137) % 360, eyes: f % 3, mouth: (f + (f >>> 2)) % 3, hat: f % 4 };
  const h = nameHash(name ?? '');
  return { hue: h % 360, eyes: (h >>> 9) % 3, mouth: (h >>> 12) % 3, hat: (h >>> 15) % 4 };
}

const HATS = [
  () => '',
  (hue) => `<path d="M30 30L50 -2L70 30Z" fill="hsl(${(hue + 180) % 360},45%,45%)"/>`,
  () => '<path d="M24 26q-6-16 4-22q2 12 10 16M76 26q6-16-4-22q-2 12-10 16" fill="#efe999"/>',
  () => '<path d="M50 20q-2-14 12-18q-2 14-12 18" fill="#5fbf5a"/>',
];

const EYES = [
  `<circle cx="38" cy="50" r="5" fill="${INK}"/><circle cx="62" cy="50" r="5" fill="${INK}"/>`,
  `<path d="M32 50h12M56 50h12" stroke-width="5" fill="${INK}"/>`,
  `<circle cx="38" cy="50" r="7" fill="#fff"/><circle cx="62" cy="50" r="7" fill="#fff"/>` +
    `<circle cx="39" cy="51" r="3.5" fill="${INK}"/><circle cx="63" cy="51" r="3.5" fill="${INK}"/>`,
];

const MOUTHS = [
  '<path d="M40 64q10 9 20 0" fill="none"/>',
  `<ellipse cx="50" cy="66" rx="5" ry="6" fill="${INK}"/>`,
  '<path d="M41 66h18" fill="none"/>',
];

/** The HTML of a face `size` pixels square: a bought avatar's picture, else a drawn face. */
export function avatar(name, size = 44, item) {
  const px = Number.isFinite(Number(size)) ? Number(size) : 44;
  if (typeof item === 'string' && Object.hasOwn(COSMETICS, item) && COSMETICS[item].type === 'avatar') {
    return `<img class="av av-img" src="${esc(cosmeticArt(item))}" width="${px}" height="${px}" alt="">`;
  }
  const { hue, eyes, mouth, hat } = faceOf(name, item);
  return (
    `<svg class="av" width="${px}" height="${px}" viewBox="0 -6 100 108" aria-hidden="true">` +
    `<g stroke="${INK}" stroke-width="4" stroke-linejoin="round" stroke-linecap="round">` +
    `<path d="M50 4L92 28V72L50 96L8 72V28Z" fill="hsl(${hue},58%,62%)"/>` +
    HATS[hat](hue) +
    EYES[eyes] +
    MOUTHS[mouth] +
    '</g></svg>'
  );
}

// ── Icons ──────────────────────────────────────────────────────────────────

export const DRAWN_ICONS = ['chat', 'gear', 'mute', 'sound', 'leave', 'leaveRed', 'close', 'log'];

/** The HTML of a drawn interface icon; an unknown name draws nothing. */
export function icon(name) {
  if (!DRAWN_ICONS.includes(name)) return '';
  return `<img class="ico" src="/ui/icons/${name}.webp" alt="" aria-hidden="true">`;
}

// ── Stickers ───────────────────────────────────────────────────────────────

/** The stickers of a page header's spray, in drawing order. */
export const SCATTER = [
  'confetti1', 'star', 'confetti2', 'doll', 'confetti1', 'coconut',
  'confetti2', 'star', 'confetti1', 'confetti2', 'doll', 'confetti1',
];

/** A spray of the SCATTER stickers whose places depend only on `seed`, so redraws never shuffle it. */
export function scatter(seed) {
  let h = 2166136261;
  for (const ch of String(seed ?? '')) h = Math.imul(h ^ ch.charCodeAt(0), 16777619);
  const rnd = () => {
    h = (Math.imul(h ^ (h >>> 15), 2246822507) + 0x9e3779b9) | 0;
    return (h >>> 0) / 4294967296;
  };
  let out = '<span class="doodles on-page" aria-hidden="true">';
  for (const name of SCATTER) {
    const x = Math.round(rnd() * 94);
    const y = Math.round(rnd() * 90);
    const r = Math.round(rnd() * 80 - 40);
    const s = Math.round((name.startsWith('confetti') ? 34 : 52) + rnd() * 22);
    out +=
      `<img class="doodle ${name}" src="/ui/doodles/${name}.webp" alt=""` +
      ` style="--x:${x}%;--y:${y}%;--r:${r}deg;--s:${s}px">`;
  }
  return out + '</span>';
}

/** A row of named stickers placed by the style sheet; `star-b` shows the `star` picture. */
export function doodles(names, cls = '') {
  let out = `<span class="doodles${cls ? ' ' + esc(cls) : ''}" style="--n:${names.length}" aria-hidden="true">`;
  names.forEach((name, i) => {
    const pic = String(name).split('-')[0];
    out += `<img class="doodle ${esc(name)}" src="/ui/doodles/${esc(pic)}.webp" alt="" style="--i:${i}">`;
  });
  return out + '</span>';
}

/** A free emote's label: its id with blanks for underscores; an item's name. */
export function emoteName(id) {
  const it = typeof id === 'string' ? own(COSMETICS, id) : null;
  return it && it.type === 'emote' ? own(it.name, S.lang) ?? it.name.en : String(id).replace(/_/g, ' ');
}
