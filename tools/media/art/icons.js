// Drawn icon stickers (128), shop tab pictures (96), badges (128) and the
// page doodles (256).
import { C, o, line, svg, g, star, sparkle, stickerFilter, blob } from './kit.js';
import { crystalGem } from './faces.js';
import { miniCard } from './symbols.js';

const sticker = (size, body, { band = 4, edge = 3, fit = 0.84 } = {}) =>
  svg(size, size, `<g filter="url(#st)"><g transform="translate(${size / 2} ${size / 2}) scale(${(size / 128) * fit})">${body}</g></g>`, {
    defs: stickerFilter('st', band * size / 128, edge * size / 128),
  });

const speaker = (fill) => `<path d="M-44 -16 H -24 L 4 -40 V 40 L -24 16 H -44Z" ${o(fill, 7)}/>`;
const head = (x, y, r, fill) => `<circle cx="${x}" cy="${y}" r="${r}" ${o(fill, 7)}/>`;
const bodyArc = (x, y, w, fill) => `<path d="M${x - w} ${y + w * 0.9} C ${x - w} ${y - w * 0.2} ${x + w} ${y - w * 0.2} ${x + w} ${y + w * 0.9}Z" ${o(fill, 7)}/>`;
const door = (fill) => `<rect x="-44" y="-46" width="54" height="92" rx="6" ${o(fill, 7)}/><circle cx="0" cy="2" r="5" fill="${C.ink}"/>`;
const outArrow = (fill) => `<path d="M-6 0 H 30 M18 -16 L 36 0 L 18 16" ${line(20)}/><path d="M-6 0 H 30 M18 -16 L 36 0 L 18 16" ${line(9, fill)}/>`;

export const ICONS = {
  chat: `<path d="M-46 -34 C -46 -44 -40 -48 -30 -48 H 34 C 44 -48 48 -44 48 -34 V 14 C 48 24 44 28 34 28 H -6 L -30 48 L -26 28 H -30 C -40 28 -46 24 -46 14Z" ${o('#fff', 7)}/>
<circle cx="-20" cy="-10" r="7" fill="${C.ink}"/><circle cx="2" cy="-10" r="7" fill="${C.ink}"/><circle cx="24" cy="-10" r="7" fill="${C.ink}"/>`,
  close: `<path d="M-32 -32 L 32 32 M32 -32 L -32 32" ${line(30)}/><path d="M-32 -32 L 32 32 M32 -32 L -32 32" ${line(14, '#fff')}/>`,
  fav: star(5, 50, 22, o(C.butter, 7)) + `<path d="M-18 -14 L -6 -16" ${line(6, '#fff')}/>`,
  unfav: star(5, 50, 22, o('#fff', 7)) + star(5, 30, 13, `fill="none" stroke="${C.grey}" stroke-width="5" stroke-linejoin="round"`),
  friends: head(22, -20, 18, C.green) + bodyArc(22, 24, 30, C.green) + head(-16, -14, 20, C.blue) + bodyArc(-16, 34, 34, C.blue),
  gear: `<g>${Array.from({ length: 8 }, (_, i) => `<rect x="-10" y="-52" width="20" height="26" rx="4" transform="rotate(${i * 45})" ${o(C.grey, 7)}/>`).join('')}</g>
<circle r="36" ${o(C.grey, 7)}/><circle r="14" ${o(C.navy, 7)}/>`,
  gift: `<rect x="-40" y="-10" width="80" height="54" rx="6" ${o(C.red, 7)}/><rect x="-46" y="-28" width="92" height="22" rx="5" ${o('#f47d6a', 7)}/>
<rect x="-9" y="-28" width="18" height="72" ${o(C.butter, 6)}/><path d="M0 -28 C -20 -56 -44 -40 -24 -28Z M0 -28 C 20 -56 44 -40 24 -28Z" ${o(C.butter, 6)}/>`,
  leave: door(C.blue) + outArrow('#fff'),
  leaveRed: door(C.red) + outArrow('#fff'),
  log: `<rect x="-38" y="-46" width="76" height="92" rx="8" ${o('#fff', 7)}/><path d="M-22 -24 H 22 M-22 -4 H 22 M-22 16 H 8" ${line(8)}/>
<path d="M-38 -30 H -46 M-38 0 H -46 M-38 30 H -46" ${line(6)}/>`,
  megaphone: `<path d="M-36 -14 L 22 -40 V 40 L -36 14Z" ${o(C.red, 7)}/><rect x="-50" y="-16" width="18" height="32" rx="6" ${o('#fff', 7)}/>
<path d="M-24 14 l -6 26 h 16 l 6 -20" ${o('#fff', 6)}/><path d="M34 -18 q 12 18 0 36" ${line(7)}/><path d="M44 -30 q 20 30 0 60" ${line(7)}/>`,
  mute: speaker('#fff') + `<path d="M16 -18 L 46 14 M46 -18 L 16 14" ${line(20)}/><path d="M16 -18 L 46 14 M46 -18 L 16 14" ${line(8, C.red)}/>`,
  pencil: g(`<rect x="-12" y="-50" width="24" height="76" ${o(C.butter, 7)}/><path d="M-12 26 L 0 50 L 12 26Z" ${o(C.skin, 7)}/>
<rect x="-12" y="-58" width="24" height="14" rx="5" ${o(C.pink, 7)}/><path d="M-4 42 L 0 50 L 4 42Z" fill="${C.ink}"/>`, { r: 40 }),
  sound: speaker('#fff') + `<path d="M18 -16 q 12 16 0 32" ${line(8)}/><path d="M30 -30 q 22 30 0 60" ${line(8)}/>`,
  tick: `<path d="M-36 2 L -10 28 L 38 -26" ${line(30)}/><path d="M-36 2 L -10 28 L 38 -26" ${line(14, C.green)}/>`,
};

export const icon = (name) => sticker(128, ICONS[name]);

const SHOP = {
  avatar: (on) => `<circle r="44" ${o(on ? C.purple : '#5a6db2', 7)}/><circle cy="-8" r="18" ${o(on ? C.skin : '#9aa5cc', 6)}/>${bodyArc(0, 22, 26, on ? C.blue : '#7886b8')}`,
  back: (on) => g(miniCard(58, on ? C.navy : '#3a4770', on ? C.butter : '#7886b8', 6), { r: -8 }),
  card: (on) => g(miniCard(52, on ? C.red : '#7886b8', '#fff', 6), { x: -12, y: 4, r: -14 }) + g(miniCard(52, on ? C.blue : '#5a6db2', '#fff', 6), { x: 14, y: -2, r: 10 }),
  emote: (on) => `<circle r="42" ${o(on ? '#ffd34d' : '#9aa5cc', 7)}/><circle cx="-14" cy="-8" r="6" fill="${C.ink}"/><circle cx="14" cy="-8" r="6" fill="${C.ink}"/><path d="M-18 12 Q 0 30 18 12" ${line(7)}/>`,
};
export const SHOP_TYPES = Object.keys(SHOP);
export const shopTab = (type, on) => sticker(96, SHOP[type](on), { fit: 0.9 });

// badges: a medal in its tier's metal with the kind's emblem
const METAL = { bronze: ['#d9925a', '#b56f3c'], silver: ['#d7dde8', '#9ea7ba'], gold: [C.gold, '#c99a32'], green: [C.green, '#3ea84b'], blue: [C.blue, '#2f7fd6'], purple: [C.purple, C.violet] };
const trophy = `<path d="M-24 -22 C -42 -22 -42 4 -18 6 M24 -22 C 42 -22 42 4 18 6" ${line(14)}/><path d="M-24 -22 C -42 -22 -42 4 -18 6 M24 -22 C 42 -22 42 4 18 6" ${line(6, C.butter)}/>
<path d="M-24 -30 H 24 V -8 C 24 12 12 22 0 22 C -12 22 -24 12 -24 -8Z" ${o(C.butter, 6)}/>
<rect x="-6" y="20" width="12" height="10" fill="${C.ink}"/><rect x="-18" y="28" width="36" height="10" rx="3" ${o(C.butter, 5)}/>`;
const cards = g(miniCard(30, C.red, '#fff', 5), { x: -10, r: -14 }) + g(miniCard(30, C.navy, C.butter, 5), { x: 10, r: 12 });
const EMBLEM = { star: star(5, 30, 13, o(C.butter, 6)), trophy: g(trophy, { y: -3, s: 0.7 }), crystal: crystalGem(0.5), cards };
const BADGES = {
  ready: ['green', 'star'], firstWin: ['bronze', 'trophy'], firstBuy: ['blue', 'crystal'], regular: ['bronze', 'cards'],
  champion: ['silver', 'trophy'], collector: ['purple', 'cards'], fortune: ['gold', 'crystal'], veteran: ['silver', 'cards'], legend: ['gold', 'trophy'],
};
export const BADGE_IDS = Object.keys(BADGES);
export function badge(id) {
  const [metal, kind] = BADGES[id];
  const [light, deep] = METAL[metal];
  return sticker(128, `<path d="M-30 20 L -40 58 L -24 50 L -16 64 L -8 28Z M30 20 L 40 58 L 24 50 L 16 64 L 8 28Z" ${o(C.red, 6)}/>
${star(12, 50, 43, o(deep, 6))}<circle r="36" ${o(light, 6)}/><circle r="28" fill="${C.navy}" stroke="${C.ink}" stroke-width="4"/>${EMBLEM[kind]}
<path d="M-30 -20 Q -24 -34 -10 -40" ${line(5, '#fff')} opacity=".7"/>`);
}

// page doodles (256)
const DOODLES = {
  coconut: `<path d="${blob(0, 14, 40, 9, 0.06, 4)}" ${o(C.brown, 7)}/><circle cx="-12" cy="4" r="5" fill="${C.ink}"/><circle cx="10" cy="4" r="5" fill="${C.ink}"/><circle cx="0" cy="20" r="5" fill="${C.ink}"/>
${[-60, -20, 20, 60].map((r, i) => g(`<path d="M0 0 C 10 -20 30 -30 50 -24 C 36 -14 20 -6 0 0Z" ${o(i % 2 ? C.green : C.leaf, 6)}/>`, { y: -24, r: r - 90 })).join('')}
<path d="M20 -28 L 44 -52" ${line(7, C.pink)}/>`,
  confetti1: [[-30, -30, 20, C.red], [24, -34, -30, C.butter], [34, 18, 50, C.blue], [-26, 26, -10, C.green], [0, -2, 30, C.pink]]
    .map(([x, y, r, f]) => g(`<rect x="-12" y="-6" width="24" height="12" rx="3" ${o(f, 5)}/>`, { x, y, r })).join('') + sparkle(-46, 0, 9, '#fff', 4),
  confetti2: /** @type {Array<[string, number]>} */ ([[C.red, -40], [C.butter, -10], [C.blue, 20]]).map(([f, x]) =>
    `<path d="M${x} -44 q 16 14 0 28 q -16 14 0 28 q 16 14 0 28" ${line(14)}/><path d="M${x} -44 q 16 14 0 28 q -16 14 0 28 q 16 14 0 28" ${line(7, f)}/>`).join('') +
    star(5, 12, 5, o(C.green, 4)).replace('<polygon', '<polygon transform="translate(44 -30)"'),
  doll: `<path d="M-30 56 L -22 6 H 22 L 30 56Z" ${o(C.pink, 7)}/><circle cy="-18" r="26" ${o(C.skin, 7)}/>
<path d="M-28 -22 C -30 -52 30 -52 28 -22 C 20 -36 -20 -36 -28 -22Z" ${o(C.brown, 6)}/><circle cx="-9" cy="-16" r="4" fill="${C.ink}"/><circle cx="9" cy="-16" r="4" fill="${C.ink}"/>
<path d="M-6 -4 Q 0 2 6 -4" ${line(4)}/><circle cx="-16" cy="-6" r="5" fill="${C.pink}" opacity=".7"/><circle cx="16" cy="-6" r="5" fill="${C.pink}" opacity=".7"/>
<path d="M-22 14 L -40 30 M22 14 L 40 30" ${line(8)}/>`,
  star: star(5, 52, 24, o(C.butter, 7)) + `<circle cx="-10" cy="0" r="4" fill="${C.ink}"/><circle cx="10" cy="0" r="4" fill="${C.ink}"/><path d="M-8 12 Q 0 18 8 12" ${line(4)}/>`,
};
export const DOODLE_NAMES = Object.keys(DOODLES);
export const doodle = (name) => sticker(256, DOODLES[name], { band: 3, edge: 2, fit: 0.8 });
